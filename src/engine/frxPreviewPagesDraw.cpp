// Output of the prepared pages: drawing one page on any canvas, printing the pages on the
// selected printer in the four print modes, and driving an export filter.

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/frxPrinter.h"
#include "engine/frxPreviewPages.h"
#include "platform/forms/Application.h"
#include "platform/graphics/Recording.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"
#include "report/Utils.h"
#include "report/frxExportFilter.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "report/frxReport.h"
#include "report/frxView.h"

namespace vemora {

namespace {

// Draws stored pages on a canvas, prints them and hands them to an export filter. Print settles
// the printer, the sheet size and the options, then gives them to a TPrintRun. Its Run loops over
// the copies and sends the positions of the print order through OnePage or SplitPage, or the whole
// order through JoinPages. Those three draw through DrawPage, which takes the page from the
// store's page cache. Page pointers end with DropCachedPages, so whatever is needed from a page is
// read before that call.
constexpr char16_t kPrinterNotValid[] = u"Printer selected is not valid";

// A device position, rounded halves to even.
int32_t Px(double v) { return static_cast<int32_t>(Round(v)); }

// Restores what a page drawing changed, also when a view fails.
struct TPageDrawState {
  TfrxReportPage* Page;
  TCanvas* Canvas;
  double LeftMargin, RightMargin;
  // False on a printer canvas, where DrawPage sets no clip of its own and the caller's clip must
  // stay in force.
  bool RestoreClip;
  std::optional<TRegion> Clip;
  ~TPageDrawState() {
    // The page stays in the cache after drawing, so swapped margins left on it would show up the
    // next time it is drawn.
    Page->SetLeftMargin(LeftMargin);
    Page->SetRightMargin(RightMargin);
    Page->SetIsPrinting(false);
    if (RestoreClip) Canvas->SetClipRegion(Clip);
  }
};

bool Intersects(const TRect& a, const TRect& b) {
  // Rectangles that only touch do not meet: 0..10 and 10..20 give 10 < 10, which is false. An
  // empty rectangle meets nothing for the same reason.
  return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) && std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
}

// A view is worth drawing when its rectangle, widened by 20 device units, meets what the
// canvas can show: its clip region, else the whole device (unknown when it has no size).
bool ViewVisible(TCanvas& Canvas, const TRect& r) {
  if (Canvas.ClipRegion()) {
    for (const TRect& c : Canvas.ClipRegion()->Rects())
      if (Intersects(c, r)) return true;
    // A clip region that is set but holds no rectangle shows nothing, so every view is skipped.
    return false;
  }
  const TSize size = Canvas.DeviceSize();
  if (size.cx <= 0 || size.cy <= 0) return true;
  return Intersects(TRect{0, 0, size.cx, size.cy}, r);
}

}  // namespace

void TfrxPreviewPages::DrawPage(int32_t Index, TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX,
                                double OffsetY) {
  if (Canvas == nullptr || Index < 0 || Index >= Count()) return;
  TfrxReportPage* P = GetPage(Index);
  if (P == nullptr) return;
  const bool printing = dynamic_cast<TfrxPrinterCanvas*>(Canvas) != nullptr;
  // Taken before the margins are swapped and the clip is narrowed, because its destructor puts
  // back exactly what is read here, on a normal return and on an exception.
  TPageDrawState state{P, Canvas, P->LeftMargin(), P->RightMargin(), !printing, Canvas->ClipRegion()};
  // Index counts from 0, so the odd ones are the even page numbers: index 1 is page 2 and gets its
  // left and right margins exchanged.
  if (P->MirrorMargins() && Index % 2 == 1) {
    P->SetLeftMargin(state.RightMargin);
    P->SetRightMargin(state.LeftMargin);
  }
  if (!printing)
    Canvas->IntersectClipRect(TRect{Px(OffsetX), Px(OffsetY),
                                    Px(OffsetX + P->PaperWidth() * fr01cm * ScaleX) - 1,
                                    Px(OffsetY + P->PaperHeight() * fr01cm * ScaleY) - 1});

  // Set before the page draws itself; the state object sets it back to false at the end.
  P->SetIsPrinting(printing);
  P->Draw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  // The page itself was drawn from the corner of the paper; views are placed from the corner
  // inside the margins, so the offsets move only after P->Draw. The left margin read here is the
  // mirrored one on mirrored pages.
  OffsetX += P->LeftMargin() * fr01cm * ScaleX;
  OffsetY += P->TopMargin() * fr01cm * ScaleY;

  // A recording keeps every view: it is searched and exported, not only shown.
  const bool recording = dynamic_cast<TRecordingCanvas*>(Canvas) != nullptr;
  // The offset is rounded by itself for the visibility test only; the views still draw with the
  // unrounded offsets. The 20 units of slack cover the small difference this can make.
  const int32_t ox = Round(OffsetX), oy = Round(OffsetY);
  const std::vector<TfrxComponent*> objects = P->AllObjects();
  for (TfrxComponent* c : objects) {
    auto* v = dynamic_cast<TfrxView*>(c);
    if (v == nullptr) continue;
    if (!recording) {
      const TRect r{Px(v->AbsLeft() * ScaleX) - 20 + ox, Px(v->AbsTop() * ScaleY) - 20 + oy,
                    Px((v->AbsLeft() + v->Width()) * ScaleX + 20) + ox,
                    Px((v->AbsTop() + v->Height()) * ScaleY + 20) + oy};
      if (!ViewVisible(*Canvas, r)) continue;
    }
    // Visibility is a bit set, and the bit tested depends on the target: a view without vsPrint is
    // left off paper but may still show on screen or in a recording.
    if ((v->Visibility() & (1 << (printing ? vsPrint : vsPreview))) == 0) continue;
    v->SetIsPrinting(printing);
    if (auto* memo = dynamic_cast<TfrxCustomMemoView*>(v)) {
      // These values are known only at output time, so they are handed to the memo just before
      // each drawing. Callers must therefore set the copy number and print scale before they call
      // DrawPage.
      memo->TotalPages = Count();
      memo->CopyNo = FCopyNo;
      memo->PrintScale = FPrintScale;
    }
    try {
      v->Draw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
    } catch (...) {
      // The view lives on in the cached page, so its printing flag is cleared on this path too
      // before the error goes on.
      v->SetIsPrinting(false);
      throw;
    }
    v->SetIsPrinting(false);
  }
}

// ---- printing ------------------------------------------------------------------------------

namespace {

// One call of Print from the printer's first page to its last: the print order, the mode
// loops and what the previous page set on the printer.
class TPrintRun {
 public:
  TPrintRun(TfrxPreviewPages& Pages, TfrxReport& Report, TfrxCustomPrinter& Printer, TfrxDuplexMode Duplex,
            double SheetWidth, double SheetHeight, double SplicingLine)
      : FPages(Pages), FReport(Report), FPrinter(Printer), FOptions(*Report.PrintOptions()), FDuplexChoice(Duplex),
        FSheetWidth(SheetWidth), FSheetHeight(SheetHeight), FSplicingLine(SplicingLine) {
    // The expanded list holds page numbers counted from 1, in the order they are to print. An
    // empty list means all pages, and FPagesCount then takes the count of the store.
    TStringList list;
    frxExpandPageRanges(FOptions.FPageNumbers, list, FPages.Count());
    for (int i = 0; i < list.Count(); ++i) FPageList.push_back(StrToInt(list.Get(i)));
    FPagesCount = FPageList.empty() ? FPages.Count() : static_cast<int32_t>(FPageList.size());
    FThreadSafe = FReport.EngineOptions()->EnableThreadSafe();
  }

  void Run() {
    // A stop asked for during an earlier run would otherwise end this one at its first page.
    FReport.SetTerminated(false);
    FReport.InternalOnProgressStart(ptPrinting);
    const UnicodeString& name = FReport.ReportOptions()->FName;
    FPrinter.SetTitle(name.empty() ? FReport.FileName() : name);
    FCopies = std::max(1, FOptions.FCopies);
    try {
      // Collated copies are made here, by running the whole print order once per copy in one
      // document. Without collating there is a single pass, and the copies are made by the printer
      // or, in pmJoin, by repeating each page in the cells of the sheets.
      if (FOptions.FCollate) {
        for (int32_t c = 1; c <= FCopies; ++c) {
          RunMode(c);
          if (FOddSide) {
            // The next copy starts on a sheet of its own.
            FOddSide = false;
            // An odd number of duplex sides leaves the back of the last sheet free. With 3 pages
            // the blank fourth side fills it, so page 1 of the next copy starts on a front side.
            FPrinter.BeginPage();
            FPrinter.EndPage();
          }
          if (FReport.Terminated()) break;
        }
      } else {
        RunMode(0);
      }
    } catch (...) {
      // A failed page leaves no document open on the printer.
      if (FStarted) FPrinter.Abort();
      FReport.InternalOnProgressStop(ptPrinting);
      throw;
    }
    if (FStarted) FPrinter.EndDoc();
    FReport.InternalOnProgressStop(ptPrinting);
  }

  // count(a, s): sheets of size s that a length a takes; a rest below 11 mm is dropped. A page
  // always takes at least one sheet.
  static int32_t SheetCount(double a, double s) {
    // Guards the division when the sheet or page size is unknown.
    if (s <= 0) return 1;
    const double q = a / s;
    // With s = 210, a length of 297 leaves 87 and takes 2 sheets, while 215 leaves only 5, so
    // Round(1.02) gives 1. A length of 5 rounds to 0, which the lower limit below turns into 1.
    const int32_t n = a - Trunc(q) * s < 11 ? Round(q) : static_cast<int32_t>(Trunc(q)) + 1;
    return std::max(1, n);
  }

 private:
  void RunMode(int32_t CopyNo) {
    // Kept for TakePage and JoinPages, which pass it to the store when copies are collated; 0
    // marks the single uncollated pass.
    FCopyNo = CopyNo;
    if (FOptions.FPrintMode == pmJoin) {
      JoinPages();
      return;
    }
    const bool split = FOptions.FPrintMode == pmSplit;
    for (int32_t k = 0; k < FPagesCount; ++k) {
      // Reversing turns round positions in the print order, not page indexes, so it also works on
      // a page list: for the list 2, 5, 9 position 2 comes first and page 9 prints first.
      const int32_t p = FOptions.FReverse ? FPagesCount - 1 - k : k;
      if (!(split ? SplitPage(p) : OnePage(p))) break;
    }
  }

  // The page index at position p of the print order, -1 for none.
  int32_t PageOf(int32_t p) const {
    if (!FPageList.empty()) {
      if (p < 0 || p >= static_cast<int32_t>(FPageList.size())) return -1;
      // List entries count from 1 and page indexes from 0. The upper test lets an index equal to
      // the page count through, so callers compare the result with Count() themselves.
      const int32_t v = FPageList[static_cast<size_t>(p)] - 1;
      return v < 0 || v > FPages.Count() ? -1 : v;
    }
    return p >= 0 && p < FPagesCount ? p : -1;
  }

  // Index, skips, stop test, page, copies and the page event of position p; false to stop,
  // a null page to skip.
  bool TakePage(int32_t p, int32_t& Index, TfrxReportPage*& Page, int32_t& Copies) {
    Page = nullptr;
    Index = PageOf(p);
    if (Index < 0 || Index >= FPages.Count()) return true;
    // Odd and even go by the page number in the report, not by the position in the print order:
    // index 3 is page 4 and is left out under ppOdd.
    if (FOptions.FPrintPages == ppOdd && (Index + 1) % 2 == 0) return true;
    if (FOptions.FPrintPages == ppEven && (Index + 1) % 2 == 1) return true;
    // Tested after the skips, so a stop takes effect at the next page that would really print.
    if (FReport.Terminated()) {
      FPrinter.Abort();
      return false;
    }
    Page = FPages.GetPage(Index);
    if (Page == nullptr) return true;
    if (FOptions.FCollate) {
      // A collated page goes out once per pass and carries the number of that pass. Otherwise the
      // printer is asked for all the copies at once, and they all carry the number 1.
      Copies = 1;
      FPages.SetCopyNo(FCopyNo);
    } else {
      Copies = FCopies;
      FPages.SetCopyNo(1);
    }
    // Called after the page is rebuilt and before it is drawn, so changes the handler makes to the
    // page reach the paper.
    if (FReport.OnPrintPage) FReport.OnPrintPage(Page, FPages.CopyNo());
    return true;
  }

  TfrxDuplexMode DuplexOf(const TfrxReportPage& Page) const {
    // A duplex mode chosen for the run overrides every page; dmNone leaves the choice to the page.
    return FDuplexChoice != dmNone ? FDuplexChoice : Page.Duplex();
  }

  void PageDone(int32_t Index) {
    FReport.InternalOnProgress(ptPrinting, Index + 1);
  }

  void AfterPage() {
    // Pending messages are handled between pages, which gives a request to stop a chance to be
    // seen by the next Terminated test. It is left out when the engine runs in thread-safe mode.
    if (!FThreadSafe) ProcessMessages();
    FStarted = true;
  }

  // Page for page (pmDefault) or scaled to the sheet (pmScale).
  bool OnePage(int32_t p) {
    int32_t index = -1, copies = 1;
    TfrxReportPage* page = nullptr;
    if (!TakePage(p, index, page, copies)) return false;
    if (page == nullptr) return true;
    int32_t bin;
    // The first page with a given Bin value prints from that bin; later pages with the same value
    // print from BinOtherPages.
    if (std::find(FBinsSeen.begin(), FBinsSeen.end(), page->Bin()) == FBinsSeen.end()) {
      bin = page->Bin();
      FBinsSeen.push_back(bin);
    } else {
      bin = page->BinOtherPages();
    }
    const TfrxDuplexMode duplex = DuplexOf(*page);
    // A change of duplex mode starts a new sheet, so the count of sides starts again. The toggle
    // below then makes the page a front side.
    if (duplex != FLastDuplex) FOddSide = false;
    if (duplex == dmVertical || duplex == dmHorizontal) FOddSide = !FOddSide;

    const bool scale = FOptions.FPrintMode == pmScale;
    // Paper sizes are compared in whole millimetres, so a difference such as 209.97 against 210
    // does not set up the printer again.
    const int32_t w = Round(page->PaperWidth()), h = Round(page->PaperHeight());
    if (scale) {
      if (!FStarted || bin != FLastBin || page->Orientation() != FLastOrientation || duplex != FLastDuplex) {
        FPrinter.SetPrintParams(FOptions.FPrintOnSheet, FSheetWidth, FSheetHeight, page->Orientation(), bin, duplex,
                                copies);
        // The size is read back because the printer settles the sheet really used; the scale
        // factors below are worked out from it.
        FSheetWidth = FPrinter.PaperWidth();
        FSheetHeight = FPrinter.PaperHeight();
      }
    } else if (!FStarted || page->PaperSize() != FLastPaper || w != FLastWidth || h != FLastHeight ||
               bin != FLastBin || page->Orientation() != FLastOrientation || duplex != FLastDuplex) {
      FPrinter.SetPrintParams(page->PaperSize(), page->PaperWidth(), page->PaperHeight(), page->Orientation(), bin,
                              duplex, copies);
    }
    if (!FStarted) FPrinter.BeginDoc();
    FPrinter.BeginPage();

    double kx = 1, ky = 1;
    if (scale) {
      // Width and height scale separately, so the page fills the sheet even when the proportions
      // differ. A page 420 wide on a sheet 210 wide gives kx = 0.5. Memos get the smaller factor
      // as their print scale.
      kx = FSheetWidth / page->PaperWidth();
      ky = FSheetHeight / page->PaperHeight();
      FPages.SetPrintScale(std::min(kx, ky));
    }
    const TfrxCustomPrinter::TDPI dpi = FPrinter.DPI();
    // Page units are 1/96 inch, so 600 dpi gives a scale of 6.25. Margins are in millimetres; the
    // negative offset puts the paper's corner outside the printable area, where the canvas starts.
    // A 5 mm margin at 600 dpi gives about -118.
    FPages.DrawPage(index, &FPrinter.Canvas(), dpi.X / 96.0 * kx, dpi.Y / 96.0 * ky,
                    -FPrinter.LeftMargin() * dpi.X / 25.4, -FPrinter.TopMargin() * dpi.Y / 25.4);
    PageDone(index);
    FPrinter.EndPage();
    AfterPage();
    // Read before DropCachedPages frees the page. The next page is compared with these values to
    // see whether the printer must be set up again.
    FLastPaper = page->PaperSize();
    FLastWidth = w;
    FLastHeight = h;
    FLastBin = bin;
    FLastOrientation = page->Orientation();
    FLastDuplex = duplex;
    FPages.DropCachedPages();
    return true;
  }

  // Columns and rows of sheets sw x sh over a page pw x ph, the sheet turned when that takes
  // fewer sheets.
  static void FitTiles(double pw, double ph, double sw, double sh, int32_t& Cols, int32_t& Rows, bool& Turned) {
    Cols = SheetCount(pw, sw);
    Rows = SheetCount(ph, sh);
    const int32_t c2 = SheetCount(pw, sh), r2 = SheetCount(ph, sw);
    // An equal count keeps the sheet upright. A 297 x 210 page on a 210 x 297 sheet takes 2 sheets
    // upright and 1 turned, so it is turned.
    Turned = c2 * r2 < Cols * Rows;
    if (Turned) {
      Cols = c2;
      Rows = r2;
    }
  }

  // The tiles of one large page (pmSplit).
  bool SplitPage(int32_t p) {
    int32_t index = -1, copies = 1;
    TfrxReportPage* page = nullptr;
    if (!TakePage(p, index, page, copies)) return false;
    if (page == nullptr) return true;
    const int32_t bin = index == 0 ? page->Bin() : page->BinOtherPages();
    const TfrxDuplexMode duplex = DuplexOf(*page);

    int32_t cols, rows;
    bool turned;
    // Tiles are counted twice. The first count shows which directions need more than one sheet;
    // only those give up room for splicing and margins, and the second count uses the reduced
    // sheet. A 420 x 297 page on a 210 x 297 sheet first takes 2 columns; with 20 mm given up in
    // width, 420 / 190 leaves 40, so it takes 3.
    FitTiles(page->PaperWidth(), page->PaperHeight(), FSheetWidth, FSheetHeight, cols, rows, turned);
    double extraW = cols > 1 ? FSplicingLine + FPrinter.TopMargin() + FPrinter.BottomMargin() : 0;
    double extraH = rows > 1 ? FSplicingLine + FPrinter.LeftMargin() + FPrinter.RightMargin() : 0;
    if (turned) std::swap(extraW, extraH);
    FitTiles(page->PaperWidth(), page->PaperHeight(), FSheetWidth - extraW, FSheetHeight - extraH, cols, rows, turned);

    const TPrinterOrientation orientation = turned ? poLandscape : poPortrait;
    if (!FStarted || orientation != FLastOrientation)
      FPrinter.SetPrintParams(FOptions.FPrintOnSheet, FSheetWidth, FSheetHeight, orientation, bin, duplex, copies);
    if (!FStarted) FPrinter.BeginDoc();

    const TfrxCustomPrinter::TDPI dpi = FPrinter.DPI();
    // The stored sheet size describes the upright sheet, so width and height change places when it
    // is turned.
    const double sheetW = (turned ? FSheetHeight : FSheetWidth) * dpi.X / 25.4;
    const double sheetH = (turned ? FSheetWidth : FSheetHeight) * dpi.Y / 25.4;
    // Read only after SetPrintParams, since the margins belong to the orientation just set.
    const double L = FPrinter.LeftMargin() * dpi.X / 25.4, R = FPrinter.RightMargin() * dpi.X / 25.4;
    const double T = FPrinter.TopMargin() * dpi.Y / 25.4, B = FPrinter.BottomMargin() * dpi.Y / 25.4;
    const double Sx = FSplicingLine * dpi.X / 25.4, Sy = FSplicingLine * dpi.Y / 25.4;
    const double pageW = page->PaperWidth() * fr01cm, pageH = page->PaperHeight() * fr01cm;
    TCanvas& canvas = FPrinter.Canvas();

    double offY = -T, y = 0, rowInset = 0;
    for (int32_t r = 0; r < rows; ++r) {
      double offX = -L, x = 0, colInset = 0;
      for (int32_t c = 0; c < cols; ++c) {
        // Intersecting can only shrink a clip, so each tile starts again from the saved one;
        // otherwise the insets of earlier tiles would stay in force.
        const std::optional<TRegion> saved = canvas.ClipRegion();
        try {
          canvas.IntersectClipRect(TRect{Px(colInset + L), Px(rowInset + T),
                                         Px(pageW * dpi.X / 96 - R) - 1, Px(pageH * dpi.Y / 96 - B) - 1});
          FPrinter.BeginPage();
          FPages.DrawPage(index, &canvas, dpi.X / 96.0, dpi.Y / 96.0, offX, offY);
          FPrinter.EndPage();
        } catch (...) {
          canvas.SetClipRegion(saved);
          throw;
        }
        canvas.SetClipRegion(saved);
        // From the second column on, the clip hides the strip the previous sheet already shows.
        // With sheetW 4960, L and R 100 and Sx 60, the second tile is drawn at -4700 and clipped
        // from 160, which is page position 4860. That is where the first tile ended: 4760
        // printable units from offset -100.
        colInset = Sx;
        x += sheetW - L - R - Sx;
        offX = -x;
      }
      rowInset = Sy;
      y += sheetH - T - B - Sy;
      offY = -y;
    }
    PageDone(index);
    AfterPage();
    FLastOrientation = orientation;
    FPages.DropCachedPages();
    return true;
  }

  // Several pages on one sheet (pmJoin), in print order; odd/even and reverse do not apply.
  void JoinPages() {
    auto pageAt = [&](int32_t p) {
      const int32_t i = PageOf(p);
      return i >= FPages.Count() ? -1 : i;
    };
    // The first page of the order settles cell size, bin and duplex mode for the whole run, so
    // without it nothing is printed.
    if (FPages.Count() == 0 || pageAt(0) < 0) return;
    TfrxReportPage* first = FPages.GetPage(pageAt(0));
    if (first == nullptr) return;
    const double pw = first->PaperWidth(), ph = first->PaperHeight();
    const int32_t firstBin = first->Bin();
    const TfrxDuplexMode duplex = DuplexOf(*first);
    // SheetCount is used the other way round here: the sheet is the length and the page the size,
    // so a sheet 420 wide takes two pages 210 wide.
    int32_t cols = SheetCount(FSheetWidth, pw), rows = SheetCount(FSheetHeight, ph);
    const int32_t c2 = SheetCount(FSheetWidth, ph), r2 = SheetCount(FSheetHeight, pw);
    const bool landscape = c2 * r2 < cols * rows;
    if (landscape) {
      // Across a turned sheet runs its height, so the columns come from r2, the count of page
      // widths in the sheet's height.
      cols = r2;
      rows = c2;
    }
    // The printer is asked for one copy only, because copies are made by the collated passes or by
    // repeated cells.
    FPrinter.SetPrintParams(FOptions.FPrintOnSheet, FSheetWidth, FSheetHeight, landscape ? poLandscape : poPortrait,
                            firstBin, duplex, 1);
    // A collated copy goes on in the document the first copy began.
    if (!FStarted) FPrinter.BeginDoc();
    FStarted = true;
    const TfrxCustomPrinter::TDPI dpi = FPrinter.DPI();
    const double stepX = pw * dpi.X / 25.4, stepY = ph * dpi.Y / 25.4;

    // Both counters run on across sheets. With 3 uncollated copies and 2 cells a sheet, the first
    // sheet holds copies 1 and 2 of the first page, and the second holds its copy 3 and copy 1 of
    // the next page.
    int32_t pos = 0, copy = 0;
    while (pageAt(pos) >= 0) {
      FPrinter.BeginPage();
      int32_t last = -1;
      bool sheetFull = true;
      double offY = -FPrinter.TopMargin() * dpi.Y / 25.4;
      for (int32_t r = 0; r < rows && sheetFull; ++r) {
        double offX = -FPrinter.LeftMargin() * dpi.X / 25.4;
        bool filled = false;
        for (int32_t c = 0; c < cols; ++c) {
          const int32_t index = pageAt(pos);
          if (index < 0) {
            // The pages ran out in the middle of a sheet. This ends the outer loop as well, and
            // the partly filled sheet is still finished below.
            sheetFull = false;
            break;
          }
          if (FOptions.FCollate) {
            FPages.SetCopyNo(FCopyNo);
            ++pos;
          } else {
            ++copy;
            if (copy > 1) FPages.DropCachedPages();
            FPages.SetCopyNo(copy);
            if (copy >= FCopies) {
              copy = 0;
              ++pos;
            }
          }
          FPages.DrawPage(index, &FPrinter.Canvas(), dpi.X / 96.0, dpi.Y / 96.0, offX, offY);
          last = index;
          offX += stepX;
          filled = true;
        }
        if (filled) offY += stepY;
      }
      FPrinter.EndPage();
      // At least one page was drawn by now: the loop condition found a page at pos, and SheetCount
      // never gives fewer than one row or column.
      PageDone(last);
      if (!FThreadSafe) ProcessMessages();
      if (FReport.Terminated()) {
        FPrinter.Abort();
        return;
      }
      FPages.DropCachedPages();
    }
  }

 private:
  TfrxPreviewPages& FPages;
  TfrxReport& FReport;
  TfrxCustomPrinter& FPrinter;
  TfrxPrintOptions& FOptions;
  TfrxDuplexMode FDuplexChoice;
  double FSheetWidth, FSheetHeight, FSplicingLine;
  std::vector<int32_t> FPageList;
  int32_t FPagesCount = 0;
  bool FThreadSafe = false;
  int32_t FCopies = 1;
  int32_t FCopyNo = 0;
  bool FStarted = false;
  bool FOddSide = false;
  std::vector<int32_t> FBinsSeen;
  int32_t FLastPaper = 0, FLastWidth = 0, FLastHeight = 0, FLastBin = 0;
  TPrinterOrientation FLastOrientation = poPortrait;
  TfrxDuplexMode FLastDuplex = dmNone;
};

}  // namespace

bool TfrxPreviewPages::Print() {
  TfrxReport* report = Report();
  TfrxPrinters& printers = frxPrinterList();
  if (!printers.HasPhysicalPrinters()) {
    frxShowErrorBox(frxResources().Get(u"clNoPrinters"));
    return false;
  }
  if (report == nullptr) return false;
  FPrintScale = 1;
  TfrxPrintOptions& options = *report->PrintOptions();
  TfrxPrintOptions saved;
  // The dialog and the code below may change the options for this run; finish copies these values
  // back.
  saved.Assign(&options);
  TfrxDuplexMode duplex = options.FDuplex;
  // The printer the options name, when the list has it.
  const int named = printers.IndexOf(options.FPrinter);
  if (named != -1) printers.SetPrinterIndex(named);

  if (options.FShowDialog && frxPrintDialogHook()) {
    // The dialog receives the duplex mode by reference, so its answer comes back in the variable
    // that is later passed to the print run.
    if (!frxPrintDialogHook()(report, duplex)) {
      FCopyNo = 0;
      return false;
    }
    options.FDuplex = duplex;
  }

  TfrxCustomPrinter* printer = printers.Printer();
  if (printer != nullptr && !options.FPrnOutFileName.empty()) printer->SetFileName(options.FPrnOutFileName);
  double sheetWidth = 0, sheetHeight = 0;
  // Only the modes that fit pages to a chosen sheet need its size; pmDefault uses the paper of
  // each page. The sheet is set upright, which is how the tile and cell counts read it.
  if (printer != nullptr && options.FPrintMode != pmDefault) {
    if (options.FPrintOnSheet == DMPAPER_USER)
      printer->SetViewParams(options.FPrintOnSheet, printer->PaperWidth(), printer->PaperHeight(), poPortrait);
    else
      printer->SetViewParams(options.FPrintOnSheet, 0, 0, poPortrait);
    // A printer that reports no current size falls back on its default paper.
    sheetWidth = printer->PaperWidth() != 0 ? printer->PaperWidth() : printer->DefPaperWidth();
    sheetHeight = printer->PaperHeight() != 0 ? printer->PaperHeight() : printer->DefPaperHeight();
  }
  const double splicingLine = options.FSplicingLine;

  if (report->OnPrintReport) report->OnPrintReport(report);
  report->DoNotifyEvent(report, report->OnReportPrint(), !report->EngineOptions()->DestroyForms());
  if (report->Preview() != nullptr) report->Preview()->Lock();

  // Runs once on either way out of printing, so the preview is unlocked, the copy number cleared
  // and the options put back even when a page fails.
  auto finish = [&] {
    // The pages on screen come back however printing ended.
    if (report->Preview() != nullptr) report->Preview()->Unlock();
    if (report->OnAfterPrintReport) report->OnAfterPrintReport(report);
    FCopyNo = 0;
    options.Assign(&saved);
  };
  try {
    // Without a usable printer only the message appears; the after-print event still follows and
    // the result is still true.
    if (printer != nullptr && printer->Initialized()) {
      // Pages rebuilt earlier are let go, so the run starts from freshly built ones.
      DropCachedPages();
      TPrintRun run(*this, *report, *printer, duplex, sheetWidth, sheetHeight, splicingLine);
      run.Run();
    } else {
      frxShowErrorBox(kPrinterNotValid);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return true;
}

bool TfrxPreviewPages::Export(TfrxCustomExportFilter* Filter) {
  FCopyNo = 0;
  // The memos of each page let go are built into again on the next pages.
  ForgetBuildSources();
  FRecycling = true;
  // Ends recycling on every way out, also when the export raises; kept memos and their records
  // would otherwise outlive the walk they were collected for.
  struct Stop {
    TfrxPreviewPages* pages;
    ~Stop() { pages->StopRecycling(); }
  } stop{this};
  // The callback ignores the page index and empties the whole cache, which is the point where
  // memos can be taken off the pages for use on the next ones.
  return frxRunExport(*this, Filter, [this](int32_t) { DropCachedPages(); });
}

}  // namespace vemora
