/*
 * Turns a window of an export grid into a worksheet in two stages. PrepareCells reads the grid and
 * leaves drafts of the cells, style copies, column and row sizes and picture indexes in the
 * converter, without touching the workbook. GetSheet then runs it if nobody has, and FillCells
 * takes the drafts from the front, registering strings and formats in the workbook in cell order
 * before sizes and pictures follow. Formulas, rich texts, pictures and page breaks are still read
 * from the grid in this second stage, so FNeedsGrid decides whether ReleaseGrid may forget it. A
 * cancel travels as ETerminated from CheckCancel to GetSheet, which keeps the partly filled sheet.
 */
#include "export/xls/BiffConverter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "export/common/Picture.h"
#include "export/common/frxExportMatrix.h"
#include "export/common/frxNumberText.h"
#include "export/common/frxrcExports.h"
#include "export/xls/BiffFormulaCompiler.h"
#include "export/xls/BiffStyles.h"
#include "export/xls/BiffWorkbook.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphic.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"
#include "report/HTMLTags.h"
#include "report/Resources.h"
#include "report/frxHighlight.h"
#include "report/frxProgress.h"

namespace vemora {

namespace {

// The memo's lines joined with CR LF, without one trailing CR LF pair.
UnicodeString MemoText(TfrxIEMObject* Obj) {
  // Only the last pair goes, so an empty line at the end survives: "a", CR LF, CR LF becomes "a",
  // CR LF.
  UnicodeString s = Obj->Memo()->Text();
  if (s.size() >= 2 && s[s.size() - 2] == u'\r' && s.back() == u'\n') s.resize(s.size() - 2);
  return s;
}

// Asked for every cell: the picture's size is known without loading it.
bool HasPicture(TfrxIEMObject* Obj) {
  const TSize size = Obj->MetafileSize();
  return size.cx > 0 && size.cy > 0;
}

// Two missing records count as equal, a missing and a present one as different. Just the fields
// that choose the run's font are compared, so neighbouring characters with equal fields share one
// run.
bool SameRecord(const TfrxHTMLTag* a, const TfrxHTMLTag* b) {
  if (!a || !b) return a == b;
  return a->Style == b->Style && a->Color == b->Color && a->SubType == b->SubType;
}

}  // namespace

// The options are copied because Window rewrites Source, Dest and Size for this conversion.
TfrxBiffConverter::TfrxBiffConverter(const TfrxBiffPageOptions& Options, bool ShowProgress)
    : po(Options), FShowprogress(ShowProgress) {}

// Defined here, where TfrxProgress and TfrxIEMStyle are complete types; the header only declares
// them, and the unique_ptr members need the full types to delete them.
TfrxBiffConverter::~TfrxBiffConverter() = default;

// The returned sheet belongs to the caller; the converter and its drafts are gone by then.
TBiffSheet* frxBiffConvertPage(const TfrxBiffPageOptions& Options, bool ShowProgress, int MaxRow) {
  TfrxBiffConverter converter(Options, ShowProgress);
  return converter.GetSheet(MaxRow);
}

// ---------------------------------------------------------------------------------------------
// Progress

void TfrxBiffConverter::StartPhase(int Count, int Step, const char16_t* Key) {
  // Without a progress bar, Step and CheckCancel do nothing, so such a conversion cannot be
  // cancelled.
  if (!FShowprogress) return;
  FProgressBar = std::make_unique<TfrxProgress>();
  FProgressBar->Execute(Count / Step, frxResources().Get(u"ProgressWait") + u" " + frxResources().Get(Key), true,
                        true);
}

void TfrxBiffConverter::EndPhase() { FProgressBar.reset(); }

void TfrxBiffConverter::Step(int i, int Every) {
  // Every must be the Step given to StartPhase, which sized the bar by it. With 128, the indexes
  // 0, 128 and 256 tick.
  if (FProgressBar && i % Every == 0) FProgressBar->Tick();
}

void TfrxBiffConverter::CheckCancel() {
  // Thrown between two cells, sizes or pictures, so that the sheet holds whole items when GetSheet
  // catches it.
  if (FProgressBar && FProgressBar->Terminated()) throw ETerminated();
}

// ---------------------------------------------------------------------------------------------
// The sheet

void TfrxBiffConverter::Window(int MaxRow) {
  TfrxIEMatrix& m = *po.Matrix;
  po.Source.X = std::max(po.Source.X, 0);
  po.Source.Y = std::max(po.Source.Y, 0);
  po.Dest.X = std::max(po.Dest.X, 0);
  po.Dest.Y = std::max(po.Dest.Y, 0);
  // The surrounding option leaves one free column and row before the cells. Everything later is
  // placed from Dest, so merged ranges, sizes and pictures shift along.
  if (po.Surr) {
    ++po.Dest.X;
    ++po.Dest.Y;
  }
  if (po.Size.X == 0) po.Size.X = 255;
  if (po.Size.Y == 0) po.Size.Y = MaxRow + 1;
  // The grid's Width counts column edges, one more than its columns. With Width 11, Source.X 3 and
  // no size given, the result is min(255, 7, 252) = 7 columns. A source beyond the grid gives 0,
  // not a negative size.
  po.Size.X = std::max(0, std::min({po.Size.X, m.Width() - 1 - po.Source.X, 255 - po.Source.X}));
  // MaxRow is the last row index, hence the 1 added to make a row count.
  po.Size.Y = std::max(0, std::min({po.Size.Y, m.Height() - 1 - po.Source.Y, MaxRow + 1 - po.Source.Y}));
}

void TfrxBiffConverter::PrepareCells(int MaxRow) {
  // A second pass would raise the objects' counters again and append every draft twice.
  if (FPrepared) return;
  FPrepared = true;
  Window(MaxRow);
  TfrxIEMatrix& m = *po.Matrix;
  FStylesCount = m.StylesCount();
  FStyles.resize(static_cast<size_t>(std::max(FStylesCount, 0)));
  // FillCells reads the page positions from the grid, so page breaks alone are enough to keep it.
  FNeedsGrid = po.PageBreaks;
  for (int j = 0; j < po.Size.Y; ++j)
    for (int k = (m.LoadRow(po.Source.Y + j), 0); k < po.Size.X; ++k) {
      // LoadRow runs once per row, in the loop's start expression, before the first cell of that
      // row is asked for. A cell without an object gets no draft.
      const int index = m.GetCell(po.Source.X + k, po.Source.Y + j);
      if (index < 0) continue;
      TfrxIEMObject* obj = m.GetObjectById(index);
      // The counter tells an object's first visited cell from the rest of its area. Later cells
      // become blank drafts that still carry the object's style, so the format covers the whole
      // merged range.
      obj->SetCounter(obj->Counter() + 1);
      TCellDraft& d = FCells.emplace_back();
      d.Row = po.Dest.Y + j;
      d.Col = po.Dest.X + k;
      d.Obj = obj;
      d.StyleIndex = obj->StyleIndex();
      d.RTL = obj->RTL();
      d.Background = !HasPicture(obj);
      KeepStyle(obj);
      if (obj->Counter() >= 2) {
        d.Kind = TCellDraft::ckBlank;
      } else {
        // What MakeCell does, up to the workbook: formulas and rich texts are left to it. A
        // memo of one line is read in place; only a text cell's text is copied.
        const TfrxWideStrings& memo = *obj->Memo();
        if (memo.Count() > 1) FJoined = MemoText(obj);
        // The view points into the memo or into FJoined, which the next memo of several lines
        // overwrites; it must not be kept beyond this cell.
        const UnicodeStringView text = memo.Count() == 1 ? UnicodeStringView(memo.Line(0))
                                       : memo.Count() > 1 ? UnicodeStringView(FJoined)
                                                          : UnicodeStringView();
        const bool formula = po.Formulas && !text.empty() && text[0] == u'=';
        if (formula || obj->HTMLTags()) {
          d.Kind = TCellDraft::ckMake;
          // Made once the block's rows are read: the object must outlast its rows.
          m.KeepObject(index);
          FNeedsGrid = true;
        } else {
          // Stays false when the text does not parse, and the cell then falls through to blank or
          // text.
          bool number = false;
          if (obj->Style()) {
            switch (obj->Style()->DisplayFormat()->Kind()) {
              case fkNumeric: number = NumberValue(obj, text, d.Number); break;
              case fkDateTime: number = DateValue(UnicodeString(text), d.Number); break;
              default: break;
            }
          }
          if (number) {
            d.Kind = TCellDraft::ckNumber;
          } else if (text.empty()) {
            d.Kind = TCellDraft::ckBlank;
          } else {
            // Kept in the converter's text buffer, without its carriage returns.
            d.TextAt = FTexts.size();
            for (char16_t c : text)
              if (c != u'\r') FTexts.push_back(c);
            // The draft keeps an offset and a length rather than a view, because FTexts may move
            // its characters as it grows.
            d.TextLength = FTexts.size() - d.TextAt;
            d.Kind = TCellDraft::ckText;
            // Working out the key here lets FillCells register the string without computing it
            // again while the workbook is being filled.
            d.Key = TBiffWorkbook::StringKey(UnicodeStringView(FTexts.data() + d.TextAt, d.TextLength));
          }
        }
      }
      if (obj->Counter() == 1) {
        int x, y, dx, dy;
        m.GetObjectPos(index, x, y, dx, dy);
        // Grid positions become sheet positions, and the range includes its last column and row.
        // With Source.X 2, Dest.X 0, x 3 and dx 2, the range runs from column 1 to column 2.
        const int sx = x - po.Source.X + po.Dest.X, sy = y - po.Source.Y + po.Dest.Y;
        d.Merge = true;
        d.Range = {sx, sy, sx + dx - 1, sy + dy - 1};
      }
    }  // The grid objects that hold a picture, in the order AddPictures places them.
  if (po.Pictures) {
    auto take = [&](int index) {
      // Indexes outside the grid's objects are skipped, so a caller's image list may hold them.
      TfrxIEMObject* obj = index >= 0 && index < m.ObjectsCount() ? m.GetObjectById(index) : nullptr;
      if (obj && HasPicture(obj)) FPictures.push_back(index);
    };
    if (po.Images)
      for (int index : *po.Images) take(index);
    else
      for (int i = 0; i < m.ObjectsCount(); ++i) take(i);
    // The pixels are loaded only in AddPictures, so the grid has to stay until then.
    if (!FPictures.empty()) FNeedsGrid = true;
  }
  ColumnWidths();
  RowHeights();
}

void TfrxBiffConverter::KeepStyle(TfrxIEMObject* Obj) {
  const int index = Obj->StyleIndex();
  // The first object met with a style fills its slot. An index outside the table or an object
  // without a style leaves no copy, and Style then returns null.
  if (index < 0 || index >= FStylesCount || FStyles[static_cast<size_t>(index)] || !Obj->Style()) return;
  auto copy = std::make_unique<TfrxIEMStyle>();
  copy->Assign(Obj->Style());
  FStyles[static_cast<size_t>(index)] = std::move(copy);
}

const TfrxIEMStyle* TfrxBiffConverter::Style(int StyleIndex) const {
  return StyleIndex >= 0 && StyleIndex < FStylesCount ? FStyles[static_cast<size_t>(StyleIndex)].get() : nullptr;
}

void TfrxBiffConverter::ReleaseGrid() {
  if (!FPrepared || FNeedsGrid) return;
  // Only the pointer is dropped; the grid is not deleted here. Drafts still hold object pointers,
  // but FillCells follows them for ckMake drafts alone, and those keep FNeedsGrid set.
  po.Matrix = nullptr;
}

TBiffSheet* TfrxBiffConverter::GetSheet(int MaxRow) {
  // Held by a unique_ptr until the end, so an exception other than a cancel deletes the sheet
  // before it reaches the caller.
  auto sheet = std::make_unique<TBiffSheet>(po.WorkBook);
  try {
    frxRegisterExportResources();
    sheet->Name = !po.Page.Name.empty() ? po.Page.Name : frxGet(9154) + u" " + IntToStr(po.PageId);
    if (!po.GridLines) sheet->View.Options &= static_cast<uint16_t>(~2);
    // Millimetres to inches: a margin of 12.7 becomes 0.5.
    sheet->Margin = {po.Page.LeftMargin / 25.4, po.Page.TopMargin / 25.4, po.Page.RightMargin / 25.4,
                     po.Page.BottomMargin / 25.4};
    sheet->PageSetup.Orient = po.Page.Orientation == 1 ? bpoLandscape : bpoPortrait;
    sheet->PageSetup.Size = static_cast<uint16_t>(po.Page.PaperSize >= 1 && po.Page.PaperSize <= 117 ? po.Page.PaperSize : 9);
    sheet->PageSetup.Copies = static_cast<uint16_t>(po.Page.PageCount);

    // Returns at once when a worker thread has already prepared this converter.
    PrepareCells(MaxRow);
    FillCells(sheet.get());
    StartPhase(static_cast<int>(FColWidths.size()), 100, u"BiffCol");
    for (size_t i = 0; i < FColWidths.size(); ++i) {
      sheet->SetColWidth(FColWidths[i].first, FColWidths[i].second);
      Step(static_cast<int>(i), 100);
      CheckCancel();
    }
    EndPhase();
    StartPhase(static_cast<int>(FRowHeights.size()), 100, u"BiffRow");
    for (size_t i = 0; i < FRowHeights.size(); ++i) {
      sheet->SetRowHeight(FRowHeights[i].first, FRowHeights[i].second);
      Step(static_cast<int>(i), 100);
      CheckCancel();
    }
    EndPhase();
    if (po.Pictures) AddPictures(sheet.get());
  } catch (const ETerminated&) {
    EndPhase();
  } catch (...) {
    EndPhase();
    throw;
  }
  return sheet.release();
}

void TfrxBiffConverter::FillCells(TBiffSheet* Sheet) {
  // FStylesCount comes from PrepareCells, so the style table can be built without the grid.
  TfrxBiffStyles styles(FStylesCount, po.WorkBook, po.TSW);
  StartPhase(po.Size.Y, 128, u"BiffCell");
  int page = po.PageId;
  int breaks = page;
  if (po.PageBreaks && po.Source.Y > 0) {
    // A sheet that goes on from an earlier one starts at the page its first row lies on, and
    // counts its own breaks.
    TfrxIEMatrix& m = *po.Matrix;
    const double first = m.GetCellYPos(po.Source.Y);
    // Skips the breaks at or above the first row. With breaks at 100, 200 and 300 and a first row
    // at 200, page ends at 2 and the next break to look for is 300. A position of 0 or less ends
    // the list.
    for (page = 0; m.GetPageBreak(page) > 0 && m.GetPageBreak(page) <= first;) ++page;
    breaks = 0;
  }
  for (int j = 0; j < po.Size.Y; ++j) {
    if (po.PageBreaks) {
      TfrxIEMatrix& m = *po.Matrix;
      const double top = m.GetCellYPos(po.Source.Y + j);
      // A break goes before the first row whose top reaches the page's end: with a break at 300,
      // the row starting at 300 begins the new page. One row takes at most one break; a second one
      // it has passed is set at the next row. The count limits how many a sheet gets.
      if (breaks < 1025 && m.GetPageBreak(page) > 0 && top >= m.GetPageBreak(page)) {
        Sheet->AddPageBreak(po.Dest.Y + j);
        ++page;
        ++breaks;
      }
    }
    // The row's cells in column order, registered as MakeCell would register them.
    for (; !FCells.empty() && FCells.front().Row == po.Dest.Y + j; FCells.pop_front()) {
      // Drafts lie in row order, so looking at the front is enough. The reference holds until the
      // loop's pop_front, which frees the draft.
      TCellDraft& d = FCells.front();
      if (d.Kind == TCellDraft::ckMake) {
        Sheet->AddCell(MakeCell(d.Obj, d.Row, d.Col, styles));
      } else {
        TBiffCellData cell;
        if (d.Kind == TCellDraft::ckText) {
          cell.Kind = TBiffCellData::ckText;
          // The string is registered before the style, as in MakeCell, so both paths hand out
          // workbook entries in the same order.
          cell.SST = po.WorkBook->AddString(UnicodeStringView(FTexts.data() + d.TextAt, d.TextLength), d.Key);
        } else if (d.Kind == TCellDraft::ckNumber) {
          cell.Kind = TBiffCellData::ckNumber;
          cell.Number = d.Number;
        }
        cell.Col = static_cast<uint16_t>(d.Col);
        // Blank cells get their format too; without it, the remaining cells of a merged area would
        // lose the object's style.
        cell.XF = static_cast<uint16_t>(styles.AddStyle(d.StyleIndex, Style(d.StyleIndex), d.Background, d.RTL));
        Sheet->AddCell(static_cast<uint16_t>(d.Row), cell);
      }
      if (d.Merge) Sheet->MergeCells(d.Range);
      CheckCancel();
    }
    Step(j, 128);
  }
  FCells.clear();
  // Swapping with an empty string gives the memory back at once, where clear would keep the
  // capacity.
  std::u16string().swap(FTexts);
  EndPhase();
}

// ---------------------------------------------------------------------------------------------
// Cells

TBiffCell* TfrxBiffConverter::MakeCell(TfrxIEMObject* Obj, int Row, int Col, TfrxBiffStyles& Styles) {
  TBiffCell* cell = nullptr;
  if (Obj->Counter() >= 2) {
    cell = new TBiffCell();
  } else {
    UnicodeString text = MemoText(Obj);
    // The makers are tried in turn, and each may return null to pass the cell on: formula, rich
    // text, number or date, and last plain text, which does not return null. A formula that fails
    // to compile can thus still become rich text or a text cell.
    if (po.Formulas && !text.empty() && text[0] == u'=') cell = FormulaCell(text);
    if (!cell && Obj->HTMLTags()) cell = RichTextCell(Obj, Styles);
    if (!cell && Obj->Style()) {
      switch (Obj->Style()->DisplayFormat()->Kind()) {
        case fkNumeric: cell = NumberCell(Obj, text); break;
        case fkDateTime: cell = DateCell(text); break;
        default: break;
      }
    }
    if (!cell) cell = TextCell(std::move(text));
  }
  // Owns the cell while AddStyle runs, so that an exception there does not leak it.
  std::unique_ptr<TBiffCell> owned(cell);
  cell->Row = static_cast<uint16_t>(Row);
  cell->Col = static_cast<uint16_t>(Col);
  cell->XF = static_cast<uint16_t>(Styles.AddStyle(Obj->StyleIndex(), Obj->Style(), !HasPicture(Obj), Obj->RTL()));
  return owned.release();
}

TBiffCell* TfrxBiffConverter::TextCell(UnicodeString text) {
  // An empty text makes a plain blank cell and registers no string.
  if (text.empty()) return new TBiffCell();
  RemoveCarriageReturns(text);
  return new TBiffTextCell(po.WorkBook->AddString(text));
}

TBiffCell* TfrxBiffConverter::RichTextCell(TfrxIEMObject* Obj, TfrxBiffStyles& Styles) {
  const TfrxIEMStyle* style = Obj->Style();
  TfrxHTMLTagsList tags;
  tags.SetAllowTags(true);
  // Characters outside tags take the style's colour and font style from these defaults.
  tags.SetDefaults(style->Font->Color(), 0, style->Font->Style());
  auto ucs = std::make_unique<TBiffUCS>();
  ucs->Len16 = true;
  UnicodeString result, run;
  const TfrxHTMLTag* current = nullptr;
  bool started = false;
  // Ends the collected run. The format is added before the text is appended, because result.size()
  // is then the run's first character. For "ab" followed by a bold "cd", the runs start at 0 and
  // 2.
  auto closeRun = [&]() {
    if (current) {
      TFont font;
      font.Assign(style->Font.get());
      font.SetColor(current->Color);
      font.SetStyle(current->Style);
      const int index = Styles.CreateFont(&font, current->SubType);
      ucs->AddFormat(static_cast<uint16_t>(result.size()), static_cast<uint16_t>(index));
    }
    result += run;
    run.clear();
  };
  TfrxWideStrings* memo = Obj->Memo();
  std::vector<TfrxHTMLTag> records;
  for (int i = 0; i < memo->Count(); ++i) {
    UnicodeString line = memo->Get(i);
    tags.StartLine();
    tags.ExpandHTMLTags(line);
    // Adds the CR LF that follows each line in the memo's joined text, so the tag positions keep
    // counting along it.
    tags.SetPosition(tags.Position() + 2);
    TfrxHTMLTags* lineTags = tags.Count() > 0 ? tags.GetItems(tags.Count() - 1) : nullptr;
    // Added before the new line's first character is compared, so the break belongs to the run
    // before it. It still counts as a character: with "ab" on one line and a bold "cd" on the
    // next, the second run starts at 3.
    if (i > 0) run += u"\n";  // the line break between memo lines, without its CR
    for (size_t c = 0; c < line.size(); ++c) {
      const TfrxHTMLTag* rec =
          lineTags && static_cast<int>(c) < lineTags->Count() ? lineTags->GetItems(static_cast<int>(c)) : nullptr;
      // The started flag keeps line breaks from empty leading lines in the run of the first real
      // character, instead of closing them off without a format.
      if (started && !SameRecord(rec, current)) closeRun();
      current = rec;
      started = true;
      if (line[c] != u'\r') run += line[c];
    }
  }
  // The loop closes a run only when the next one begins, so the last is closed here.
  closeRun();
  ucs->SetData(result);
  return new TBiffTextCell(po.WorkBook->AddString(ucs.release()));
}

TBiffCell* TfrxBiffConverter::NumberCell(TfrxIEMObject* Obj, UnicodeStringView text) {
  double number = 0;
  return NumberValue(Obj, text, number) ? new TBiffNumberCell(number) : nullptr;
}

bool TfrxBiffConverter::NumberValue(TfrxIEMObject* Obj, UnicodeStringView text, double& Value) {
  // A text that is not one number as a whole becomes a text cell: nothing it says is lost.
  const TfrxFormat& format = *Obj->Style()->DisplayFormat();
  std::string& value = FNumberScratch;
  value.clear();
  // The separators come from the cell's own format. The scratch must receive plain digits with a
  // point, since from_chars knows no thousand separators and ignores the locale.
  if (!frxNumberText(text, frxFormatThousandSeparator(format), frxFormatDecimalSeparator(format), value)) return false;
  double number = 0;
  // from_chars takes no leading plus sign.
  const size_t from = !value.empty() && value[0] == '+' ? 1 : 0;
  std::from_chars(value.data() + from, value.data() + value.size(), number);
  Value = number;
  return true;
}

TBiffCell* TfrxBiffConverter::DateCell(UnicodeString text) {
  double value = 0;
  return DateValue(std::move(text), value) ? new TBiffNumberCell(value) : nullptr;
}

bool TfrxBiffConverter::DateValue(UnicodeString text, double& Value) {
  if (text.empty()) return false;
  // A changed copy, so the program's own settings stay as they are. Slashes become dots below,
  // which lets dd/mm/yyyy and dd.mm.yyyy both match the one short format.
  TFormatSettings fs = FormatSettings();
  fs.DateSeparator = u'.';
  fs.TimeSeparator = u':';
  fs.ShortDateFormat = u"dd.mm.yyyy";
  fs.ShortTimeFormat = u"hh:nn:ss";
  std::replace(text.begin(), text.end(), u'/', u'.');
  try {
    Value = StrToDateTime(Trim(text), fs);
    return true;
  } catch (const Exception&) {
    // A text that is no date is an ordinary case: the caller makes a text cell of it.
    return false;
  }
}

TBiffCell* TfrxBiffConverter::FormulaCell(const UnicodeString& text) {
  try {
    TBiffFormulaCompiler compiler;
    // Compiling works with the workbook's link table, which is why PrepareCells leaves formulas to
    // the filling stage.
    compiler.SetLinkTable(po.WorkBook->LinkTable());
    // The leading equals sign marks the formula and is not part of it.
    compiler.SetFormula(text.substr(1));
    auto code = std::make_unique<TMemoryStream>();
    compiler.SaveToStream(*code);
    return new TBiffFormulaCell(std::move(code));
  } catch (const Exception&) {
    return nullptr;  // written as its text
  }
}

// ---------------------------------------------------------------------------------------------
// Sizes and pictures

void TfrxBiffConverter::ColumnWidths() {
  if (po.Size.X <= 0) return;
  TfrxIEMatrix& m = *po.Matrix;
  double factor = 1;
  if (po.FitPages) {
    // The window's width in pixels, 96 to the inch, turned into millimetres. With 254 mm of
    // columns and 190 mm between the margins, the factor is about 0.75; the cap at 1 means narrow
    // sheets are not stretched.
    const double w = (m.GetXPosById(po.Source.X + po.Size.X) - m.GetXPosById(po.Source.X) + po.Size.X) / 96 * 25.4;
    if (w > 0) factor = (po.Page.PaperWidth - po.Page.LeftMargin - po.Page.RightMargin) / w;
    factor = std::min(factor, 1.0);
  }
  const int last = m.Width() - 2;
  for (int i = 0; i < po.Size.X; ++i) {
    const int c = po.Source.X + i;
    // The last grid column has its right edge at the paper's right margin rather than at a grid
    // position. On paper 210 mm wide with a 10 mm margin, that is about pixel 756.
    const double next = c >= last ? (po.Page.PaperWidth - po.Page.RightMargin) / 25.4 * 96 : m.GetXPosById(c + 1);
    // With ZCW 7, a column of 64 pixels gives 64 * 24576 / 504, rounded to 3121. The lower bound
    // of 1 prevents a division by zero when ZCW is not set.
    double width = static_cast<double>(Round(next - m.GetXPosById(c))) * 24576.0 / (std::max(po.ZCW, 1) * 72.0);
    width = std::max(width, 0.0);
    FColWidths.emplace_back(po.Dest.X + i, static_cast<int>(Round(factor * width)));
  }
}

void TfrxBiffConverter::RowHeights() {
  if (po.Size.Y <= 0) return;
  TfrxIEMatrix& m = *po.Matrix;
  double factor = 1;
  // Page breaks rule out fitting the height, since the rows are then spread over several pages.
  if (po.FitPages && !po.PageBreaks) {
    const double h =
        (m.GetYPosById(po.Source.Y + po.Size.Y) - m.GetYPosById(po.Source.Y) + po.Size.Y + 2) / 96 * 25.4;
    factor = h > 0 ? (po.Page.PaperHeight - po.Page.TopMargin - po.Page.BottomMargin) / h : 0;
    factor = std::min(factor, 1.0);
  }
  const int last = m.Height() - 2;
  for (int i = 0; i < po.Size.Y; ++i) {
    const int r = po.Source.Y + i;
    const double next =
        r >= last ? (po.Page.PaperHeight - po.Page.BottomMargin - po.Page.TopMargin) / 25.4 * 96 : m.GetYPosById(r + 1);
    // At 96 pixels to the inch, one pixel is 15 twentieths of a point: 20 pixels give 300, and
    // RHScale and the factor scale that.
    const double height = std::max(static_cast<double>(Round(next - m.GetYPosById(r))) * 15, 0.0);
    FRowHeights.emplace_back(po.Dest.Y + i, static_cast<int>(Round(po.RHScale * factor * height)));
  }
}

void TfrxBiffConverter::AddPictures(TBiffSheet* Sheet) {
  if (FPictures.empty()) return;  // the grid may be gone then
  TfrxIEMatrix& m = *po.Matrix;
  const std::vector<int>& list = FPictures;
  StartPhase(static_cast<int>(list.size()), 128, u"BiffImg");
  for (size_t n = 0; n < list.size(); ++n) {
    const int index = list[n];
    TfrxIEMObject* obj = m.GetObjectById(index);
    {
      int x, y, dx, dy;
      m.GetObjectPos(index, x, y, dx, dy);
      // A picture is placed only if it lies wholly inside the window; one that crosses its edge is
      // left out.
      if (x >= po.Source.X && y >= po.Source.Y && x + dx <= po.Source.X + po.Size.X &&
          y + dy <= po.Source.Y + po.Size.Y) {
        TEscherShape* shape = Sheet->AddDrawing();
        TMemoryStream png;
        ConvertGraphicToStream(obj->PicturePixels(), png, gpPNG);
        // One picture in memory at a time: the grid keeps the rest in its cache.
        obj->UnloadImage();
        shape->Image = po.WorkBook->AddBitmap(ebkPNG, png);
        shape->Pos.Left = static_cast<uint16_t>(x - po.Source.X + po.Dest.X);
        shape->Pos.Top = static_cast<uint16_t>(y - po.Source.Y + po.Dest.Y);
        // Right and Bottom name the column and row after the picture, unlike a merged range's
        // inclusive end: x 3 and dx 2 with no offset give Left 3 and Right 5.
        shape->Pos.Right = static_cast<uint16_t>(x + dx - po.Source.X + po.Dest.X);
        shape->Pos.Bottom = static_cast<uint16_t>(y + dy - po.Source.Y + po.Dest.Y);
      }
    }
    Step(static_cast<int>(n), 128);
    CheckCancel();
  }
  EndPhase();
}

}  // namespace vemora
