#pragma once
// One prepared export grid, or a window of its rows, becomes one worksheet of the workbook:
// sheet name, page setup and margins, a cell per grid cell that holds an object, merged
// ranges, column widths, row heights, page breaks and pictures.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "export/xls/BiffSheet.h"
#include "platform/graphics/Types.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

class TBiffCell;
class TBiffSheet;
class TBiffWorkbook;
class TfrxBiffStyles;
class TfrxIEMatrix;
class TfrxIEMObject;
class TfrxIEMStyle;
class TfrxProgress;

// The paper of the page a sheet comes from (millimetres).
struct TfrxPageInfo {
  double PaperWidth = 0, PaperHeight = 0;
  double LeftMargin = 0, RightMargin = 0, TopMargin = 0, BottomMargin = 0;
  int Orientation = 0;  // 0 portrait, 1 landscape
  int PageCount = 0;    // written as the number of copies
  int PaperSize = 0;
  UnicodeString Name;   // empty: the numbered default name
};

struct TfrxBiffPageOptions {
  TfrxIEMatrix* Matrix = nullptr;
  TBiffSheet* Sheet = nullptr;
  TfrxPageInfo Page;
  int PageId = 0;
  TPoint Source{0, 0};
  TPoint Dest{0, 0};
  TPoint Size{0, 0};                     // 0: as many as fit
  const std::vector<int>* Images = nullptr;  // grid objects that may be pictures; none: all
  bool Surr = false;
  bool Pictures = false;
  bool PageBreaks = false;
  TBiffWorkbook* WorkBook = nullptr;
  bool FitPages = false;
  int TSW = 0;
  int ZCW = 0;
  bool GridLines = false;
  double RHScale = 1;
  bool Formulas = false;
};

// A conversion that the user cancelled.
struct ETerminated {};

class TfrxBiffConverter {
 public:
  TfrxBiffConverter(const TfrxBiffPageOptions& Options, bool ShowProgress);
  ~TfrxBiffConverter();

  // The part of the conversion that leaves the workbook alone: the window, each cell's kind,
  // value and text, the merged ranges. It may run on a worker thread while other converters
  // work; GetSheet does it when nobody did.
  void PrepareCells(int MaxRow);
  // After PrepareCells: the grid may go when GetSheet no longer reads it (no formula, rich text,
  // picture or page break in the window); the converter then forgets it.
  void ReleaseGrid();
  bool NeedsGrid() const { return !FPrepared || FNeedsGrid; }
  // A new sheet of the options' workbook, filled; after a cancel the sheet as far as it got.
  // It registers strings and formats in cell order, so it runs where the workbook is filled
  // in sheet order.
  TBiffSheet* GetSheet(int MaxRow);

  // Cell makers, also for callers that check them one by one.
  TBiffCell* MakeCell(TfrxIEMObject* Obj, int Row, int Col, TfrxBiffStyles& Styles);

 private:
  // Each takes the memo's text (MemoText), worked out once per cell.
  TBiffCell* TextCell(UnicodeString Text);
  TBiffCell* RichTextCell(TfrxIEMObject* Obj, TfrxBiffStyles& Styles);
  TBiffCell* NumberCell(TfrxIEMObject* Obj, UnicodeStringView Text);
  TBiffCell* DateCell(UnicodeString Text);
  // The values NumberCell and DateCell hold, without making the cell; false where they make none.
  bool NumberValue(TfrxIEMObject* Obj, UnicodeStringView Text, double& Value);
  bool DateValue(UnicodeString Text, double& Value);
  TBiffCell* FormulaCell(const UnicodeString& Text);
  // One grid cell of the window, worked out by PrepareCells.
  struct TCellDraft {
    enum TKind : uint8_t { ckBlank, ckNumber, ckText, ckMake };
    int Row = 0, Col = 0;
    TfrxIEMObject* Obj = nullptr;
    TKind Kind = ckBlank;  // ckMake: MakeCell makes the cell (formulas, rich texts)
    double Number = 0;
    // A text cell's text in FTexts, registered when the sheet is filled.
    size_t TextAt = 0, TextLength = 0;
    uint32_t Key = 0;  // the text's look-up key in the shared strings
    int StyleIndex = 0;
    bool RTL = false;
    bool Background = true;  // the object holds no picture: its fill goes to the cell
    bool Merge = false;      // the object's first cell: its merged range follows
    TRectangle Range;
  };
  void Window(int MaxRow);
  void FillCells(TBiffSheet* Sheet);
  // The sizes of the window's columns and rows, kept for GetSheet.
  void ColumnWidths();
  void RowHeights();
  // A copy of the object's grid style, kept for the cells' formats.
  void KeepStyle(TfrxIEMObject* Obj);
  const TfrxIEMStyle* Style(int StyleIndex) const;
  void AddPictures(TBiffSheet* Sheet);
  void StartPhase(int Count, int Step, const char16_t* Key);
  void EndPhase();
  void Step(int i, int Every);
  void CheckCancel();

  TfrxBiffPageOptions po;
  bool FShowprogress;
  bool FPrepared = false;
  // In row order; FillCells takes them from the front, so drafts and cells are not all held at once.
  std::deque<TCellDraft> FCells;
  // The text cells' texts one after another: one buffer rather than a string per cell.
  std::u16string FTexts;
  // Scratch kept from cell to cell: a memo's joined lines and a number's plain text.
  UnicodeString FJoined;
  std::string FNumberScratch;
  std::vector<int> FPictures;  // grid objects with a picture, found by PrepareCells
  std::vector<std::pair<int, int>> FColWidths, FRowHeights;  // (column or row, size)
  std::vector<std::unique_ptr<TfrxIEMStyle>> FStyles;          // by grid style index
  int FStylesCount = 0;
  bool FNeedsGrid = false;
  std::unique_ptr<TfrxProgress> FProgressBar;
};

// Converts with a converter of its own; the caller adds the sheet to the workbook.
TBiffSheet* frxBiffConvertPage(const TfrxBiffPageOptions& Options, bool ShowProgress, int MaxRow);

}  // namespace vemora
