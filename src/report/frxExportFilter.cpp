/*
 * Drives an export filter through a report's prepared pages. frxRunExport lets the filter's events
 * and dialog settle the options, expands the page selection and starts the filter, then hands page
 * after page to TExportRun, which feeds it a made-up background, the page's objects and their
 * direct children. A stop travels as EExportTerminated and counts as success, while an Exception
 * becomes a message that is reported only after Finish has run. Pages are changed on the way:
 * their Left and Top hold the margins while objects are exported.
 */
#include "report/frxExportFilter.h"

#include <algorithm>

#include "platform/forms/Application.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"
#include "report/Utils.h"
#include "report/frxBands.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "report/frxPictureView.h"
#include "report/frxRegistries.h"
#include "report/frxReport.h"
#include "report/frxScratchCanvas_p.h"

namespace vemora {

namespace {

// Pixels per millimetre of page margins.
constexpr double kPixelsPerMM = 3.77953;

}  // namespace

const TClassInfo& TfrxCustomExportFilter::StaticClassInfo() {
  using T = TfrxCustomExportFilter;
  // Built on the first call and then shared. The true and false arguments equal the starting
  // values in Init and the header, so change them together.
  static const TClassInfo* info =
      TClassBuilder<T>("TfrxCustomExportFilter", &TComponent::StaticClassInfo())
          .Bool<&T::ExportNotPrintable, &T::SetExportNotPrintable>("ExportNotPrintable", false)
          .String<&T::FileName, &T::SetFileName>("FileName")
          .Bool<&T::ShowDialog, &T::SetShowDialog>("ShowDialog", true)
          .Bool<&T::UseFileCache, &T::SetUseFileCache>("UseFileCache", true)
          .String<&T::DefaultPath, &T::SetDefaultPath>("DefaultPath")
          .Bool<&T::ShowProgress, &T::SetShowProgress>("ShowProgress", true)
          .Bool<&T::OverwritePrompt, &T::SetOverwritePrompt>("OverwritePrompt", false)
          .Bool<&T::DataOnly, &T::SetDataOnly>("DataOnly", false)
          .Build();
  return *info;
}

TfrxCustomExportFilter::TfrxCustomExportFilter(TComponent* AOwner) : TComponent(AOwner) { Init(); }

TfrxCustomExportFilter::TfrxCustomExportFilter(TfrxNoRegister) : TComponent(nullptr) {
  // Must be set before Init, which reads it to decide on registration; the destructor reads it
  // again to undo exactly that.
  FNoRegister = true;
  Init();
}

void TfrxCustomExportFilter::Init() {
  if (!FNoRegister) frxExportFilterRegistry().Register(this);
  FShowDialog = true;
  FUseFileCache = true;
  FDefaultPath.clear();
  FShowProgress = true;
  FSlaveExport = false;
  FOverwritePrompt = false;
  FFiles.reset();
}

TfrxCustomExportFilter::~TfrxCustomExportFilter() {
  if (!FNoRegister) frxExportFilterRegistry().Unregister(this);
}

// ---- the driver ------------------------------------------------------------------------------

namespace {

// Lives for one frxRunExport call and owns none of what it refers to.
class TExportRun {
 public:
  TExportRun(TfrxCustomPreviewPages& Pages, TfrxCustomExportFilter& Filter, TfrxReport* Report)
      : FPages(Pages), FFilter(Filter), FReport(Report) {}

  void Page(int32_t i, const std::vector<int32_t>& Selection, int32_t PageCount,
            const std::function<void(int32_t)>& ReleasePage) {
    // Selection holds page numbers from 1 while i counts from 0: with {2, 5} only i = 1 and i = 4
    // get through. An empty selection lets every page pass.
    if (!Selection.empty() && std::find(Selection.begin(), Selection.end(), i + 1) == Selection.end()) return;
    if (i >= PageCount) return;
    TfrxReportPage* page = FPages.GetPage(i);
    if (!page) return;
    if (FFilter.ShowProgress() && FReport) FReport->InternalOnProgress(ptExporting, i + 1);

    // Stands outside the try, so a StartPage that throws gets no FinishPage. It also sees the page
    // before its margins are applied.
    FFilter.StartPage(page, i);
    try {
      // With mirrored margins, every second page (i = 1, 3, ...) takes its right margin on the
      // left side.
      const bool mirrored = page->MirrorMargins() && i % 2 == 1;
      page->SetLeft((mirrored ? page->RightMargin() : page->LeftMargin()) * kPixelsPerMM);
      page->SetTop(page->TopMargin() * kPixelsPerMM);

      {
        // A temporary that dies at the end of this block, so a filter must not keep the pointer it
        // gets in ExportObject.
        TfrxPictureView background(nullptr);
        background.SetName(u"_pagebackground");
        background.SetColor(page->Color());
        background.SetFrame(page->Frame());
        if (TfrxPicture* picture = page->BackPicture()) background.SetPicture(picture);
        background.SetStretched(true);
        background.SetKeepAspectRatio(false);
        background.SetLeft(page->Left());
        background.SetTop(page->Top());
        // Margins are in millimetres, the page size in pixels: a width of 800 with 10 mm on both
        // sides leaves 800 - 20 * 3.77953, about 724.4.
        background.SetWidth(page->Width() - (page->LeftMargin() + page->RightMargin()) * kPixelsPerMM);
        background.SetHeight(page->Height() - (page->TopMargin() + page->BottomMargin()) * kPixelsPerMM);
        Object(&background, PageCount);
      }

      const bool suppress = FFilter.SuppressPageHeadersFooters();
      // Copies: an export may not change the page, but the lists must not move under us. The
      // copies keep their room from page to page.
      FBands.assign(page->Objects().begin(), page->Objects().end());
      for (TfrxComponent* c : FBands) {
        // First and last refer to the whole report, not to the selection: exporting pages 2 and 3
        // of 5 gives neither headers nor footers. Skipping a band skips its children too.
        if (suppress && dynamic_cast<TfrxPageHeader*>(c) && i != 0) continue;
        if (suppress && dynamic_cast<TfrxPageFooter*>(c) && i != PageCount - 1) continue;
        Object(c, PageCount);
        FChildren.assign(c->Objects().begin(), c->Objects().end());
        for (TfrxComponent* child : FChildren) Object(child, PageCount);
      }
    } catch (...) {
      // Catches everything because EExportTerminated is no Exception; the filter can close its
      // page on a stop as well as on an error.
      FFilter.FinishPage(page, i);
      throw;
    }
    FFilter.FinishPage(page, i);

    // A previewed page stays in use, so its position goes back to zero. Otherwise the store may
    // drop the page, and it must not be touched after ReleasePage.
    if (FReport && FReport->Preview()) {
      page->SetLeft(0);
      page->SetTop(0);
    } else if (ReleasePage) {
      ReleasePage(i);
    }
  }

 private:
  // Kept out of line: inlined for the page background, the compiler warns about the memo
  // branch it cannot rule out for a picture.
  [[gnu::noinline]] void Object(TfrxComponent* O, int32_t PageCount) {
    // Asked for every object of every page: the class information answers without the
    // type-name comparisons of a dynamic cast.
    if (FFilter.DataOnly() && !(O->Parent() && O->Parent()->InheritsFrom(TfrxDataBand::StaticClassInfo()))) return;
    auto* view = O->InheritsFrom(TfrxView::StaticClassInfo()) ? static_cast<TfrxView*>(O) : nullptr;
    // vsExport is a bit position in the visibility set, not a mask. Objects that are no views have
    // no such set and pass.
    if (view && (view->Visibility() & (1 << vsExport)) == 0) return;
    if (view && O->InheritsFrom(TfrxCustomMemoView::StaticClassInfo())) {
      auto* memo = static_cast<TfrxCustomMemoView*>(O);
      // Set ahead of ExtractMacros so that the values are in place when it runs. TotalPages is the
      // count of the whole report, even if only some pages are selected.
      memo->TotalPages = PageCount;
      memo->CopyNo = 1;
      memo->ExtractMacros();
      if (memo->AutoWidth()) {
        frxDrawOnScratchCanvas(memo);
      }
    }
    FFilter.ExportObject(O);
    // Tested after the object is delivered, so a stop never cuts off the object in hand.
    if (FReport && FReport->Terminated()) throw EExportTerminated();
  }

  TfrxCustomPreviewPages& FPages;
  TfrxCustomExportFilter& FFilter;
  TfrxReport* FReport;
  std::vector<TfrxComponent*> FBands;
  std::vector<TfrxComponent*> FChildren;
};

}  // namespace

bool frxRunExport(TfrxCustomPreviewPages& Pages, TfrxCustomExportFilter* Filter,
                  const std::function<void(int32_t Index)>& ReleasePage) {
  if (!Filter) return false;
  TfrxReport* report = Pages.Report();
  Filter->SetCreationTime(Now());
  Filter->SetReport(report);
  // Runs before ShowDialog is read, so a handler can still switch the dialog off or preset its
  // options.
  if (Filter->OnBeforeExport) Filter->OnBeforeExport(Filter);
  if (Filter->ShowDialog() && Filter->ShowModal() != mrOk) return false;
  // Read after the dialog, which may have changed it, and replaces any page numbers entered.
  // Without a preview the current page is page 1.
  if (Filter->CurPage())
    Filter->SetPageNumbers(report && report->Preview() ? IntToStr(Pages.CurPreviewPage()) : UnicodeString(u"1"));

  bool result = true;
  // Clears a stop left from an earlier run, which would otherwise end this one at its first
  // exported object.
  if (report) report->SetTerminated(false);
  const int32_t pageCount = Pages.Count();
  std::vector<int32_t> selection;
  {
    TStringList list;
    frxExpandPageRanges(Filter->PageNumbers(), list, pageCount);
    for (int k = 0; k < list.Count(); ++k) selection.push_back(StrToInt(list.Get(k)));
  }

  bool failed = false;
  UnicodeString message;
  // A start that raises (a file that cannot be made, say) is reported like any failed export;
  // one that declines to start has said what it had to and ends the export as it is.
  bool started = false;
  // If OnBeginExport raises, Start is not called; started stays false, so the loop and Finish are
  // both skipped and only the message is reported.
  try {
    if (Filter->OnBeginExport) Filter->OnBeginExport(Filter);
    started = Filter->Start();
  } catch (const Exception& E) {
    failed = true;
    message = E.Message();
  }
  if (!started && !failed) return result;

  const bool threadSafe = report && report->EngineOptions()->EnableThreadSafe();
  TfrxCustomPreview* preview = report ? report->Preview() : nullptr;
  if (started) {
  try {
    if (preview) preview->Lock();
    if (Filter->ShowProgress() && report) report->InternalOnProgressStart(ptExporting);
    TExportRun run(Pages, *Filter, report);
    for (int32_t i = 0; i < pageCount; ++i) {
      run.Page(i, selection, pageCount, ReleasePage);
      // Handling pending messages between pages lets the user's stop request arrive; a thread-safe
      // engine does without it.
      if (!threadSafe) ProcessMessages();
    }
  } catch (const EExportTerminated&) {
    // A stop requested by the user: the pages so far are written, no error.
  } catch (const Exception& E) {
    failed = true;
    message = E.Message();
  }
  }
  if (started) {
    // The pages on screen come back whatever ended the loop.
    if (preview) preview->Unlock();
    // Finish follows every Start that succeeded, so the output is closed before any message.
    try {
      if (Filter->ShowProgress() && report) report->InternalOnProgressStop(ptExporting);
      Filter->Finish();
    } catch (const Exception& E) {
      // The first error wins: a failure in Finish is often a consequence of the page error already
      // held in message.
      if (!failed) message = E.Message();
      failed = true;
    }
  }
  if (failed) {
    result = false;
    if (report) {
      // Earlier entries are dropped, so the list and the text shown hold this export's error
      // alone. Without a report, the false result is the only sign of failure.
      report->Errors()->Clear();
      report->Errors()->Add(message);
      frxHandleReportError(report->EngineOptions()->NewSilentMode(),
                           frxResources().Get(u"clErrors") + u"\r\n" + report->Errors()->Text());
    }
  }
  return result;
}

void frxReportExportError(TfrxReport* Report, const UnicodeString& Message) {
  if (!Report) throw Exception(Message);
  // Adds to the list without clearing it, unlike the end of frxRunExport, so several notices of
  // one export can pile up.
  Report->Errors()->Add(Message);
  frxHandleReportError(Report->EngineOptions()->NewSilentMode(), Message);
}

// The result refers to the report's own page or to Default, not to a copy, so it is valid only as
// long as that page. Pages of other kinds are passed over.
TfrxReportPage& frxPaperOfEmptyReport(TfrxReport* Report, TfrxReportPage& Default) {
  if (Report)
    for (int i = 0; i < Report->PagesCount(); ++i)
      if (auto* page = dynamic_cast<TfrxReportPage*>(Report->Pages(i))) return *page;
  return Default;
}

}  // namespace vemora
