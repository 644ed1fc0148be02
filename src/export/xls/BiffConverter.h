#pragma once
// One prepared export grid, or a window of its rows, becomes one worksheet of the workbook:
// sheet name, page setup and margins, a cell per grid cell that holds an object, merged
// ranges, column widths, row heights, page breaks and pictures.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/Types.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

class TBiffCell;
class TBiffSheet;
class TBiffWorkbook;
class TfrxBiffStyles;
class TfrxIEMatrix;
class TfrxIEMObject;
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

  // A new sheet of the options' workbook, filled; after a cancel the sheet as far as it got.
  TBiffSheet* GetSheet(int MaxRow);

  // Cell makers, also for callers that check them one by one.
  TBiffCell* MakeCell(TfrxIEMObject* Obj, int Row, int Col, TfrxBiffStyles& Styles);

 private:
  TBiffCell* TextCell(TfrxIEMObject* Obj);
  TBiffCell* RichTextCell(TfrxIEMObject* Obj, TfrxBiffStyles& Styles);
  TBiffCell* NumberCell(TfrxIEMObject* Obj);
  TBiffCell* DateCell(TfrxIEMObject* Obj);
  TBiffCell* FormulaCell(TfrxIEMObject* Obj);
  void FillCells(TBiffSheet* Sheet, int MaxRow);
  void ColumnWidths(TBiffSheet* Sheet);
  void RowHeights(TBiffSheet* Sheet);
  void AddPictures(TBiffSheet* Sheet);
  void StartPhase(int Count, int Step, const char16_t* Key);
  void EndPhase();
  void Step(int i, int Every);
  void CheckCancel();

  TfrxBiffPageOptions po;
  bool FShowprogress;
  std::unique_ptr<TfrxProgress> FProgressBar;
};

// Converts with a converter of its own; the caller adds the sheet to the workbook.
TBiffSheet* frxBiffConvertPage(const TfrxBiffPageOptions& Options, bool ShowProgress, int MaxRow);

// The display text of a number as the cell's value (separators, signs and exponents as the
// report wrote them).
double frxBiffTextToNumber(const UnicodeString& Text, const UnicodeString& DisplaySeparator);

}  // namespace vemora
