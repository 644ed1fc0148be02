#pragma once
// One worksheet: rows of cells that carry the workbook's indexes, column widths, merged
// ranges, page breaks, margins, page setup, window options and the sheet's drawing. Flush
// writes the substream: settings, column information, rows in blocks of up to 32 row numbers
// each closed by a DBCELL, the drawing, the window and the merged ranges.

#include <cstdint>
#include <memory>
#include <vector>

#include "export/xls/Biff.h"
#include "export/xls/Storage.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

class TBiffWorkbook;
class TEscherGroup;
class TEscherShape;

struct TBiffCellData;

// An empty formatted cell (BLANK).
class TBiffCell : public TBiffObject {
 public:
  TBiffCell() = default;
  TBiffCell(uint16_t Row, uint16_t Col, uint16_t XF = 15) : Row(Row), Col(Col), XF(XF) {}
  void Flush(TBiffStream& Stream) override;
  virtual bool IsText() const { return false; }
  // Fills Data with what the cell's record holds, when a row can keep the cell by value (a
  // kind of cell whose record needs more says no).
  virtual bool Compact(TBiffCellData& Data) const;

  uint16_t Row = 0;
  uint16_t Col = 0;
  uint16_t XF = 15;
};

class TBiffTextCell : public TBiffCell {
 public:
  explicit TBiffTextCell(uint32_t SST) : SST(SST) {}
  TBiffTextCell(uint16_t Row, uint16_t Col, uint16_t XF, uint32_t SST) : TBiffCell(Row, Col, XF), SST(SST) {}
  void Flush(TBiffStream& Stream) override;
  bool IsText() const override { return true; }
  bool Compact(TBiffCellData& Data) const override;

  uint32_t SST = 0;
};

class TBiffNumberCell : public TBiffCell {
 public:
  explicit TBiffNumberCell(double Value) : Value(Value) {}
  TBiffNumberCell(uint16_t Row, uint16_t Col, uint16_t XF, double Value) : TBiffCell(Row, Col, XF), Value(Value) {}
  void Flush(TBiffStream& Stream) override;
  bool Compact(TBiffCellData& Data) const override;

  double Value = 0;
};

// A formula: the compiled tokens, owned by the cell. The cached result is always 0.
class TBiffFormulaCell : public TBiffCell {
 public:
  explicit TBiffFormulaCell(std::unique_ptr<TMemoryStream> Instructions) : FInst(std::move(Instructions)) {}
  void Flush(TBiffStream& Stream) override;
  bool Compact(TBiffCellData&) const override { return false; }
  TMemoryStream* Instructions() const { return FInst.get(); }

 private:
  std::unique_ptr<TMemoryStream> FInst;
};

// A cell as its row keeps it: BLANK, LABELSST and NUMBER cells by value (a report has
// hundreds of thousands, and one allocation each would cost more than writing them); any
// other cell is an object of the row's.
struct TBiffCellData {
  enum TKind : uint8_t { ckBlank, ckText, ckNumber, ckObject };
  uint16_t Col = 0;
  uint16_t XF = 15;
  TKind Kind = ckBlank;
  union {
    uint32_t SST;
    double Number;
    TBiffCell* Object;
  };
  TBiffCellData() : Number(0) {}
  void Flush(TBiffStream& Stream, uint16_t Row) const;
};

class TBiffRow : public TBiffObject {
 public:
  void Flush(TBiffStream& Stream) override;

  uint16_t Row = 0;
  // In the order added; the cells kept as objects are owned by Objects.
  std::vector<TBiffCellData> Cells;
  TObjList<TBiffCell> Objects;
  uint16_t FirstCol = 0;
  uint16_t LastCol = 0;
  int Height = 0;  // twips; 0 or less: the default height
  uint8_t Outline = 0;
  uint16_t XF = 15;
  bool Hidden = false;
  int64_t FirstCell = 0;
  int64_t Offset = 0;
};

class TBiffColInfo : public TBiffObject {
 public:
  TBiffColInfo(uint16_t Column, uint16_t XF, uint16_t Width) : First(Column), Last(Column), XF(XF), Width(Width) {}
  void Flush(TBiffStream& Stream) override;

  uint16_t First = 0;
  uint16_t Last = 0;
  uint16_t XF = 15;
  bool Hidden = false;
  bool Collapsed = false;
  uint8_t Outline = 0;
  uint16_t Width = 0;  // 1/256 of the width of the digit zero
};

class TBiffWindow2 : public TBiffObject {
 public:
  void Flush(TBiffStream& Stream) override;

  uint16_t Options = 0x06B6;
  uint16_t FirstRow = 0;
  uint16_t FirstCol = 0;
  uint16_t GridCol = 64;
  uint16_t MFPBP = 0;
  uint16_t CMFNV = 0;
};

enum TBiffPageOrientation { bpoLandscape = 0, bpoPortrait = 1 };

class TBiffPageSetup : public TBiffObject {
 public:
  void Flush(TBiffStream& Stream) override;

  uint16_t Size = 9;  // A4
  TBiffPageOrientation Orient = bpoPortrait;
  uint16_t Copies = 1;
  bool Colored = true;
  uint16_t Xdpi = 300;
  uint16_t Ydpi = 300;
  bool PrintInRows = false;
  bool Draft = false;
  bool CellNotes = false;
  bool SheetNotes = false;
};

struct TBiffMargin {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;  // inches
};

struct TBiffBounds {
  int FR = -1, LR = -1, FC = -1, LC = -1;
};

// A merged range: first and last column (Left, Right) and row (Top, Bottom), inclusive.
struct TRectangle {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

enum TBiffSheetVisibility : uint8_t { svVisible = 0, svHidden = 1, svVeryHidden = 2 };

class TBiffSheet : public TBiffObject {
 public:
  explicit TBiffSheet(TBiffWorkbook* Owner);
  ~TBiffSheet() override;

  // Takes ownership of Cell and places it in its row; a cell its row can keep by value
  // (Compact) is freed at once.
  void AddCell(TBiffCell* Cell);
  // A BLANK, LABELSST or NUMBER cell (Cell.Kind) placed in row Row without an object.
  void AddCell(uint16_t Row, const TBiffCellData& Cell);
  // Every cell added, the empty rows' placeholders included.
  int64_t CellsCount() const { return FCellCount; }
  int RowHeight(int i);
  void SetRowHeight(int i, int h);
  int ColWidth(int i) const;
  void SetColWidth(int i, int w);
  void MergeCells(const TRectangle& Rect);
  void AddPageBreak(int Row) { FPB.push_back(Row); }
  void AddColInfo(TBiffColInfo* Info) { FCols.Add(Info); }
  // A new picture shape in the sheet's drawing group, created on the first call.
  TEscherShape* AddDrawing();
  int LastRowIndex() const { return Bounds.LR; }

  // The substream's records; a sealed sheet copies the ones it wrote when sealed.
  void Flush(TBiffStream& Stream) override;
  // Writes the substream's records to Store now (they do not depend on where the substream
  // lands) and frees the rows, columns and merged ranges. Nothing may change the sheet after.
  void Seal(TBiffStream& Store);
  bool Sealed() const { return FStore != nullptr; }

  int TextCellsCount() const { return FStrCount; }
  TBiffSheetVisibility Visibility() const { return FVis; }
  void SetVisibility(TBiffSheetVisibility v) { FVis = v; }
  uint8_t Kind() const { return FKind; }
  int RowsCount() const { return FRows.Count(); }
  TBiffRow* Rows(int Index) const { return FRows[Index]; }
  int MergedCount() const { return static_cast<int>(FMrgCells.size()); }
  TEscherGroup* DrawingGroup() const { return FDGroup; }

  UnicodeString Name = u"Sheet";
  TBiffMargin Margin;
  TBiffPageSetup PageSetup;
  TBiffWindow2 View;
  TBiffBounds Bounds;
  int RecIndex = -1;

 private:
  // The index of the last row numbered Row or less (the rows are kept in order), or -1.
  int LastRowAtOrBefore(int Row) const;
  void FlushRowBlocks(TBiffStream& Stream);
  void WriteRecords(TBiffStream& Stream);

  TObjList<TBiffRow> FRows;
  TObjList<TBiffColInfo> FCols;
  std::vector<TRectangle> FMrgCells;
  TEscherGroup* FDGroup = nullptr;
  TBiffWorkbook* FOwner;
  uint8_t FKind = 0;
  TBiffSheetVisibility FVis = svVisible;
  std::vector<int> FPB;
  int FStrCount = 0;
  int64_t FCellCount = 0;
  TBiffStream* FStore = nullptr;  // set once sealed
  int64_t FSealedAt = 0;
  int64_t FSealedSize = 0;
};

}  // namespace vemora
