// The run of the report builder: initialization and checks, dialog pages, one or two passes
// over the report pages, page copies, starting and ending output pages and page columns, the
// free-space arithmetic and endless pages.

#include "engine/frxEngine.h"
#include "engine/frxEngineKinds_p.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/frxAggregate.h"
#include "engine/frxPreviewPages.h"
#include "engine/frxPrinter.h"
#include "platform/forms/Application.h"
#include "platform/rtl/SysUtils.h"
#include "report/Utils.h"
#include "report/frxBands.h"
#include "report/frxDataSet.h"
#include "report/frxPages.h"
#include "report/frxReport.h"
#include "report/frxReportOptions.h"

namespace vemora {

namespace {

constexpr int kModalCancel = 2;

// Sets a flag for the length of a scope, also when the scope is left by an exception.
class TFlagScope {
 public:
  TFlagScope(bool& Flag, bool Value) : FFlag(Flag), FSaved(Flag) { Flag = Value; }
  ~TFlagScope() { FFlag = FSaved; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& FFlag;
  bool FSaved;
};

}  // namespace

// ---- header list -----------------------------------------------------------------------------

void TfrxHeaderList::AddItem(TfrxBand* ABand, double ALeft, bool AInKeepList) {
  auto item = std::make_unique<TfrxHeaderListItem>();
  item->Band = ABand;
  item->Left = ALeft;
  item->IsInKeepList = AInKeepList;
  FList.push_back(std::move(item));
}

// The search goes by band pointer. An item whose Band was set to null while its title printed is
// no longer found here and stays in the list, where the loops over it skip it.
void TfrxHeaderList::RemoveItem(TfrxBand* ABand) {
  for (auto it = FList.begin(); it != FList.end(); ++it)
    if ((*it)->Band == ABand) {
      FList.erase(it);
      return;
    }
}

// ---- the builder -----------------------------------------------------------------------------

TfrxEngine::TfrxEngine(TfrxReport* AReport)
    : TfrxCustomEngine(AReport),
      FAggregates(std::make_unique<TfrxAggregateList>(AReport)),
      FHeaderList(std::make_unique<TfrxHeaderList>()),
      FVHeaderList(std::make_unique<TfrxHeaderList>()) {}

// Defined here because the header merely declares TfrxAggregateList, and destroying the unique_ptr
// needs the complete type.
TfrxEngine::~TfrxEngine() = default;

const TClassInfo& TfrxEngine::StaticClassInfo() {
  static const TClassInfo* info =
      TClassBuilder<TfrxEngine>("TfrxEngine", &TfrxCustomEngine::StaticClassInfo()).Build();
  return *info;
}

void frxRegisterEngine() {
  frxRegisterPreviewPages();
  // Report pages take the current printer's paper; the report selects printers by name.
  frxPrinterServices().DefaultPaper = [] {
    TfrxDefaultPaper paper;
    // Without a current printer the default-constructed paper goes back unchanged.
    if (TfrxCustomPrinter* printer = frxPrinterList().Printer()) {
      paper.Paper = printer->DefPaper();
      paper.Width = printer->DefPaperWidth();
      paper.Height = printer->DefPaperHeight();
      paper.Orientation = printer->DefOrientation();
    }
    return paper;
  };
  frxPrinterServices().SelectPrinter = [](const UnicodeString& Name) {
    TfrxPrinters& printers = frxPrinterList();
    const int index = printers.IndexOf(Name);
    // An unknown name leaves the current printer selected.
    if (index >= 0) printers.SetPrinterIndex(index);
  };
  frxEngineFactory() = [](TfrxReport* report) -> std::unique_ptr<TfrxCustomEngine> {
    return std::make_unique<TfrxEngine>(report);
  };
}

bool TfrxEngine::EndlessHeight() const { return FPage && FPage->EndlessHeight(); }

double TfrxEngine::GetPageHeight() const {
  // The cast is needed because FooterHeight is not const in the interface, although it changes
  // nothing but the band cache, which is mutable.
  if (EndlessHeight()) return FCurY + const_cast<TfrxEngine*>(this)->FooterHeight();
  return FPageHeight;
}

TfrxBand* TfrxEngine::FindPageBand(const TClassInfo& BandClass) const {
  if (!FPage) return nullptr;
  TfrxPageBandCache& cache = FPageBands;
  // The cache holds for one page and one state of its object list, compared with a saved copy, so
  // adding, removing or reordering objects on the page starts it afresh.
  if (cache.Page != FPage || cache.Objects != FPage->Objects()) {
    cache.Page = FPage;
    cache.Objects = FPage->Objects();
    cache.Found.clear();
  }
  for (const auto& [cls, band] : cache.Found)
    if (cls == &BandClass) return band;
  TfrxBand* band = FPage->FindBand(BandClass);
  // A missing band is remembered as null too, so asking again for a class the page lacks does not
  // search its objects again.
  cache.Found.emplace_back(&BandClass, band);
  return band;
}

double TfrxEngine::ColumnPositionX(int32_t Column) const {
  TStringList& positions = FPage->ColumnPositions();
  // Columns count from 1 and positions from 0: column 2 reads positions[1]. A column without a
  // position starts at X 0.
  const int index = Column - 1;
  if (index < 0 || index >= positions.Count()) return 0;
  try {
    // A position that is no finite number is as good as none: layout never meets NaN.
    const double x = frxParseFloatAnySep(positions[index]) * fr01cm;
    return std::isfinite(x) ? x : 0;
  } catch (const Exception&) {
    return 0;
  }
}

void TfrxEngine::PumpMessages() {
  if (FReport->EngineOptions()->EnableThreadSafe()) return;
  // Asking the queue costs microseconds and the loop comes here for every row: a few times a
  // second keeps the window responsive at a fraction of the cost.
  const auto now = std::chrono::steady_clock::now();
  if (now - FLastPump < std::chrono::milliseconds(10)) return;
  FLastPump = now;
  ProcessMessages();
}

double TfrxEngine::FreeSpace() {
  if (EndlessHeight()) return 1000000;
  // Nonzero after EndPage has put a footer on a last page. A report page that continues on that
  // sheet then keeps clear of the footer already there: height 1000, footer 40 and FCurY 300 leave
  // 660. AddPageWithHeaders sets it back to 0.
  if (FPrevFooterHeight != 0) return FPageHeight - FPrevFooterHeight - FCurY;
  return FPageHeight - FooterHeight() - FCurY;
}

double TfrxEngine::HeaderHeight() {
  // Heights count whether or not a band is visible, and the child chains are followed, which
  // FooterHeight does not do.
  double result = 0;
  for (const TClassInfo* cls : {&TfrxColumnHeader::StaticClassInfo(), &TfrxPageHeader::StaticClassInfo()})
    for (TfrxBand* band = FindPageBand(*cls); band; band = band->Child()) result += band->Height();
  return result;
}

double TfrxEngine::FooterHeight() {
  double result = 0;
  if (TfrxBand* band = FindPageBand(TfrxColumnFooter::StaticClassInfo())) result += band->Height();
  if (TfrxBand* band = FindPageBand(TfrxPageFooter::StaticClassInfo())) result += band->Height();
  return result;
}

Variant TfrxEngine::GetAggregateValue(const UnicodeString& Name, const UnicodeString& Expression, TfrxBand* Band,
                                      int32_t Flags) {
  return FAggregates->GetValue(FCurBand, FCurVColumn, Name, Expression, Band, Flags);
}

// ---- run -------------------------------------------------------------------------------------

bool TfrxEngine::Run(bool ARunDialogs, bool, TfrxPage* APage) {
  // The result turns true once the checks and the dialogs are passed, not when pages come out. A
  // cancelled dialog still leads to OnStopReport, whereas failed checks go straight to Finalize.
  bool result = false;
  if (Initialize()) {
    try {
      FReport->DataSets()->Initialize();
      FReport->DoNotifyEvent(FReport, FReport->OnStartReport());
      if (!ARunDialogs || RunDialogs()) {
        result = true;
        auto prepareSource = [this](TfrxReportPage* page) {
          FPage = page;
          FPreviewPages->AddSourcePage(page);
          FAggregates->AddItems(page);
        };
        if (auto* page = As<TfrxReportPage>(APage)) {
          prepareSource(page);
        } else if (!APage) {
          for (int i = 0; i < FReport->PagesCount(); ++i)
            if (auto* page = As<TfrxReportPage>(FReport->Pages(i))) prepareSource(page);
        }

        auto* store = dynamic_cast<TfrxPreviewPages*>(FPreviewPages);
        // With a single pass the first run is already the final one. With two, the first run
        // serves to count pages and the bands' fill memos wait for the second.
        FFinalPass = !DoublePass();
        FTotalPages = 0;
        FPreviewPages->BeginPass();
        int32_t lastColumn = 0;
        double lastColumnX = 0;
        // The first pass can overwrite the column position stored with the last page already in
        // the store. It is saved here and written back before the second pass, so that both passes
        // continue that page from the same place.
        if (store && FPreviewPages->Count() > 0 && DoublePass()) store->GetLastColumnPos(lastColumn, lastColumnX);
        RunOnePass(APage);

        if (DoublePass()) {
          // Taken before the first pass is cleared away, because the second pass needs the count
          // while it prints. Pages that were in the store before this run are included.
          FTotalPages = FPreviewPages->Count();
          FPreviewPages->SetCurPage(FTotalPages - 1);
          FPreviewPages->ClearFirstPassPages();
          if (store && FPreviewPages->CurPage() >= 0) store->UpdatePageLastColumn(lastColumn, lastColumnX, true);
          // The totals gathered in the first pass would otherwise be counted twice.
          FAggregates->ClearValues();
          FFinalPass = true;
          RunOnePass(APage);
        }
      }
    } catch (...) {
      try {
        FReport->DoNotifyEvent(FReport, FReport->OnStopReport());
      } catch (...) {
        // The first failure is the one to report.
      }
      Finalize();
      throw;
    }
    FReport->DoNotifyEvent(FReport, FReport->OnStopReport());
  }
  Finalize();
  return result;
}

bool TfrxEngine::Initialize() {
  FPrevFooterHeight = 0;
  FPreviewPages->Initialize();
  FPreviewPages->SetAddPageAction(apAdd);
  FStartDate = Date();
  FStartTime = Now();
  FRunning = true;
  FKeeping = false;
  FCurVColumn = 0;
  FOutputTo = nullptr;
  FAggregates->Clear();
  // These caches are keyed by band address, and a template edited between runs may have a new band
  // at an old address.
  FBandObjects.clear();
  FLastObjectsBand = nullptr;
  FLastObjects = nullptr;
  FPageBands = TfrxPageBandCache();

  TStringList* errors = FReport->Errors();
  for (int i = 0; i < FReport->PagesCount(); ++i) {
    auto* page = As<TfrxReportPage>(FReport->Pages(i));
    if (!page) continue;
    FPage = page;
    // Horizontal bands first, then the vertical ones; problems from both go to the same list.
    BuildBandTree(page, false, *errors);
    BuildBandTree(page, true, *errors);
  }

  // The report, page and band datasets are walked by nested loops. If two levels shared one
  // dataset, the inner loop would rewind and exhaust it under the outer one, so sharing is refused
  // before anything runs.
  TfrxDataSet* reportDataSet = FReport->DataSet();
  for (int i = 0; i < FReport->PagesCount(); ++i) {
    auto* page = As<TfrxReportPage>(FReport->Pages(i));
    if (!page) continue;
    if (reportDataSet && reportDataSet == page->DataSet()) {
      errors->Add(u"Cannot use the same dataset for Report.DataSet and Page.DataSet");
      // This ends the check of the remaining pages too, while the breaks below leave just the
      // bands of the current page.
      break;
    }
    for (TfrxBand* band : page->FSubBands) {
      auto* data = As<TfrxDataBand>(band);
      if (!data || !data->DataSet()) continue;
      if (data->DataSet() == reportDataSet) {
        errors->Add(u"Cannot use the same dataset for Report.DataSet and Band.DataSet");
        break;
      }
      if (data->DataSet() == page->DataSet()) {
        errors->Add(u"Cannot use the same dataset for Page.DataSet and Band.DataSet");
        break;
      }
    }
  }
  // The list is not emptied here, so lines already in it stop the run as well.
  return errors->Count() == 0;
}

void TfrxEngine::Finalize() {
  try {
    FReport->DataSets()->Finalize();
  } catch (...) {
    FPreviewPages->Finish();
    FRunning = false;
    throw;
  }
  FPreviewPages->Finish();
  FRunning = false;
}

bool TfrxEngine::RunDialogs() {
  bool result = true;
  const UnicodeString handler = FReport->OnRunDialogs();
  // A script handler replaces the built-in dialog loop altogether. Its parameter starts as true,
  // and the value it leaves there decides whether the report runs.
  if (!Trim(handler).empty()) {
    std::vector<Variant> params{Variant(true)};
    FReport->DoParamEvent(handler, params, true);
    return params[0].AsBoolean();
  }
  for (int i = 0; i < FReport->PagesCount() && result; ++i) {
    auto* page = As<TfrxDialogPage>(FReport->Pages(i));
    if (!page || !page->Visible() || !page->HasControls()) continue;
    int modalResult = 0;
    // An installed callback shows the page in place of ShowModal. Clearing its flag counts as
    // cancel, whatever modal result the page holds.
    if (OnRunDialog) {
      bool shown = true;
      OnRunDialog(page, shown);
      modalResult = shown ? page->ModalResult() : kModalCancel;
    } else {
      modalResult = page->ShowModal();
    }
    if (modalResult == kModalCancel) result = false;
  }
  return result;
}

void TfrxEngine::RunOnePass(TfrxPage* APage) {
  // Stays set until the first page has run, so that StartPage records which output page this pass
  // began on. The second pass sets it again.
  FFirstReportPage = true;
  if (TfrxDataSet* ds = FReport->DataSet()) {
    ds->First();
    // The whole set of report pages is run once per row of the report's dataset.
    while (!ds->Eof() && !FReport->Terminated()) {
      RunReportPages(APage);
      ds->Next();
    }
  } else {
    RunReportPages(APage);
  }
}

void TfrxEngine::RunReportPages(TfrxPage* APage) {
  // A page asked for by name of the caller runs even when it is not visible; one that is no report
  // page prints nothing.
  if (APage) {
    if (auto* page = As<TfrxReportPage>(APage)) {
      FPage = page;
      RunReportPage(page);
    }
    FFirstReportPage = false;
    return;
  }
  for (int i = 0; i < FReport->PagesCount(); ++i) {
    auto* page = As<TfrxReportPage>(FReport->Pages(i));
    if (!page) continue;
    FPage = page;
    // Subreport pages are not printed on their own here.
    if (!page->IsSubReport() && page->Visible()) RunReportPage(page);
    if (FReport->Terminated()) break;
    FFirstReportPage = false;
  }
}

void TfrxEngine::RunReportPage(TfrxReportPage* Page) {
  // A subreport page gets its data bands run without a page start, page events or copies.
  if (Page->IsSubReport()) {
    RunDataBands(Page);
    return;
  }
  FIsFirstBand = true;
  FReport->DoNotifyEvent(Page, Page->OnBeforePrint());
  // With a dataset there is one copy per row and PageCount is not consulted; without one,
  // PageCount sets the number of copies.
  if (TfrxDataSet* ds = Page->DataSet()) {
    ds->First();
    while (!ds->Eof() && !FReport->Terminated()) {
      RunPageCopy(Page);
      ds->Next();
    }
  } else {
    for (int i = 0; i < Page->PageCount() && !FReport->Terminated(); ++i) RunPageCopy(Page);
  }
  FReport->DoNotifyEvent(Page, Page->OnAfterPrint());
}

void TfrxEngine::RunPageCopy(TfrxReportPage* Page) {
  // Tested before StartPage, so a page with nothing to print leaves no empty sheet. Both the page
  // and the engine options must ask for empty pages to get one.
  if (!HasDetailRows(Page, Page->PrintIfEmpty() && FReport->EngineOptions()->PrintIfEmpty())) return;
  StartPage();
  ShowPageObjects();
  if (FReport->OnManualBuild)
    FReport->OnManualBuild(FReport);
  else if (!Trim(Page->OnManualBuild()).empty())
    FReport->DoNotifyEvent(Page, Page->OnManualBuild());
  else
    RunDataBands(Page);
  // Set after the body has run: page breaks inside the body must not count as the last page, or
  // EndPage would print the summary at each of them.
  FIsLastPage = true;
  UpdateEndlessPageSize();
  EndPage();
  FIsLastPage = false;
}

void TfrxEngine::UpdateEndlessPageSize() {
  if (!FPage->EndlessWidth() && !FPage->EndlessHeight()) return;
  // FPageWidth is the area between the margins, so the margins are added back to get the paper
  // width. A side that is not endless keeps the paper size of the template.
  const double width = FPage->EndlessWidth()
                           ? FPageWidth + (FPage->LeftMargin() + FPage->RightMargin()) * fr01cm
                           : FPage->PaperWidth() * fr01cm;
  double height = FPage->PaperHeight() * fr01cm;
  if (FPage->EndlessHeight()) {
    // The page ends right below its contents and footers: FCurY 500 with footers of 40 gives 540,
    // and the margins go on top for the paper height.
    FPageHeight = FCurY + FooterHeight();
    height = FPageHeight + (FPage->TopMargin() + FPage->BottomMargin()) * fr01cm;
  }
  if (auto* store = dynamic_cast<TfrxPreviewPages*>(FPreviewPages)) store->UpdatePageDimensions(FPage, width, height);
}

// ---- pages -----------------------------------------------------------------------------------

void TfrxEngine::StartPage() {
  // The list is built anew for each report page copy, in the order in which title and page header
  // are to appear. The column header joins later, once it has been shown.
  FHeaderList->Clear();
  TfrxBand* title = FindPageBand(TfrxReportTitle::StaticClassInfo());
  TfrxBand* header = FindPageBand(TfrxPageHeader::StaticClassInfo());
  for (TfrxBand* band : FPage->TitleBeforeHeader() ? std::vector<TfrxBand*>{title, header}
                                                   : std::vector<TfrxBand*>{header, title})
    if (band) FHeaderList->AddItem(band, 0, false);

  // The working area in pixels: paper 297 high with margins of 10 and 10 leaves 277, times fr01cm.
  FPageHeight = (FPage->PaperHeight() - FPage->TopMargin() - FPage->BottomMargin()) * fr01cm;
  FPageWidth = (FPage->PaperWidth() - FPage->LeftMargin() - FPage->RightMargin()) * fr01cm;
  FCurX = 0;
  FCurY = 0;
  FCurColumn = 1;
  FPageCurX = 0;
  FVMasterBand = nullptr;
  FIsFirstPage = true;
  FIsLastPage = false;
  if (TfrxCustomOutline* outline = FPreviewPages->Outline()) outline->LevelRoot();
  if (FPage->ResetPageNumbers()) FPreviewPages->ResetLogicalPageNumber();

  // Continue on the last stored page instead of adding one, starting from the column and X
  // recorded when that page ended.
  if (FPreviewPages->Count() > 0 && FPage->PrintOnPreviousPage()) {
    FPreviewPages->SetCurPage(FPreviewPages->Count() - 1);
    int32_t column = 0;
    if (auto* store = dynamic_cast<TfrxPreviewPages*>(FPreviewPages)) store->GetLastColumnPos(column, FCurX);
    // On a one-column page, or when the title is wanted here, printing restarts at the left edge
    // below what is already there. Otherwise it goes on in the column where the previous page
    // stopped.
    const bool showTitle = FPage->Columns() <= 1 || (title && FPage->ShowTitleOnPreviousPage());
    if (showTitle) {
      FCurX = 0;
      column = 0;
    }
    FCurY = FPreviewPages->GetLastY(FCurX);
    if (column == 0)
      FFirstColumnY = FCurY;
    else
      FCurColumn = column;
    // Removed before it is shown, so a page break during the title does not print it again as a
    // reprinted header.
    FHeaderList->RemoveItem(title);
    if (showTitle) {
      // While the title prints, the current column is set to the last one, so a NewColumn call
      // made meanwhile opens a new page instead of moving the title into the second column.
      FCurColumn = FPage->Columns();
      ShowBand(title);
      FCurColumn = 1;
      // The columns begin below the title, and StartNextColumn returns to this height.
      FFirstColumnY = FCurY;
    }
  } else {
    AddPageWithHeaders();
    FFirstColumnY = FCurY;
  }

  if (FFirstReportPage) FPreviewPages->SetFirstPage(FPreviewPages->CurPage());
  TfrxBand* columnHeader = FindPageBand(TfrxColumnHeader::StaticClassInfo());
  ShowBand(columnHeader);
  // Added after it is shown: both branches above reach this place, and a header already listed
  // would have been printed by AddPageWithHeaders and then again here.
  if (columnHeader) FHeaderList->AddItem(columnHeader, 0, false);
  // The title belongs to the start of the report page, so later pages must not find it in the
  // list.
  FHeaderList->RemoveItem(title);
  AddPageOutline();
}

void TfrxEngine::AddPageWithHeaders() {
  FPrevFooterHeight = 0;
  FPreviewPages->AddPage(FPage);
  FCurY = 0;
  // An overlay that is not on top goes out first, beneath the bands that follow. FCurY then
  // returns to 0 because the overlay takes no room.
  if (auto* overlay = As<TfrxOverlay>(FindPageBand(TfrxOverlay::StaticClassInfo())))
    if (!overlay->PrintOnTop()) ShowBand(overlay);
  FCurY = 0;

  const double savedX = FCurX;
  FFirstColumnY = 0;
  for (int i = 0; i < FHeaderList->Count(); ++i) {
    TfrxHeaderListItem* item = FHeaderList->GetItems(i);
    FCurX = item->Left;
    TfrxBand* band = item->Band;
    // The band that asked for the new page is left out of the reprint.
    if (!band || band == FStartNewPageBand) continue;
    // A page header switched off for the first page can still hand its place to its child.
    if (FIsFirstPage) {
      if (auto* pageHeader = As<TfrxPageHeader>(band); pageHeader && !pageHeader->PrintOnFirstPage()) {
        if (!pageHeader->PrintChildIfInvisible()) continue;
        band = pageHeader->Child();
      }
    }
    if (!band) continue;
    const bool isHeader = As<TfrxHeader>(band) != nullptr;
    // These headers are part of the block that NewPage pastes after this loop; printing them here
    // would show them twice. A kept footer is the exception.
    if (((FKeepHeader && isHeader) || (item->IsInKeepList && FKeeping)) && !FKeepFooter) continue;
    if (isHeader && (FDontShowHeaders || band == FLastBandOnPage)) continue;
    if (As<TfrxGroupHeader>(band) && FDontShowHeaders) continue;

    const bool isPageHeader = As<TfrxPageHeader>(band) != nullptr;
    const bool isTitle = As<TfrxReportTitle>(band) != nullptr;
    // The overflow flag marks this show as a reprint at the top of a page and is taken off again
    // below.
    band->SetOverflow(true);
    // A reprinted band shows the line numbers it had when first printed, and the running counters
    // are put back afterwards.
    const int32_t savedLine = FCurLine, savedLineThrough = FCurLineThrough;
    FCurLine = band->FLineN;
    FCurLineThrough = band->FLineThrough;
    {
      TFlagScope fromAddPage(FCallFromAddPage, true);
      TFlagScope fromPageHeader(FCallFromPHeader, isPageHeader);
      // The item is emptied before the title shows, so that a page break inside the title does not
      // come back to it.
      if (isTitle) item->Band = nullptr;
      ShowBand(band);
      // Later columns start right under the page header, because StartNextColumn prints the other
      // listed headers itself but leaves out page headers.
      if (isPageHeader) FFirstColumnY = band->FStretchedHeight;
      if (isTitle && FIsFirstBand) FTitlePrinted = true;
    }
    FCallFromAddPage = false;
    FCallFromPHeader = false;
    band->SetOverflow(false);
    FCurLine = savedLine;
    FCurLineThrough = savedLineThrough;
  }
  FCurX = savedX;
}

void TfrxEngine::ShowPageObjects() {
  std::vector<TfrxComponent*> loose;
  for (TfrxComponent* c : FPage->Objects())
    if (!As<TfrxBand>(c)) loose.push_back(c);
  if (loose.empty()) return;
  // Objects lying directly on the page are shown through a temporary band the size of the page.
  // They are borrowed: the list is emptied before the band is destroyed, also after an exception,
  // so the band does not still hold the page's objects at that point.
  auto band = std::make_unique<TfrxNullBand>(nullptr);
  band->SetWidth(FPageWidth);
  band->SetHeight(FPageHeight);
  band->ObjectList() = loose;
  const double savedY = FCurY;
  try {
    band->AlignChildren();
    ShowBand(band.get());
  } catch (...) {
    band->ObjectList().clear();
    throw;
  }
  // The objects form a background and take no room, so the bands start where they would have
  // started without them.
  FCurY = savedY;
  band->ObjectList().clear();
}

void TfrxEngine::AddPageOutline() {
  if (FPage->OutlineText().empty()) return;
  TfrxCustomOutline* outline = FPreviewPages->Outline();
  if (!outline) return;
  outline->LevelRoot();
  outline->AddItem(VarToStr(FReport->Calc(FPage->OutlineText())), 0);
}

void TfrxEngine::ShowColumnFooter() {
  TfrxBand* band = FindPageBand(TfrxColumnFooter::StaticClassInfo());
  if (!band) return;
  PrintBand(band, [&] {
    PrepareBandToShow(band);
    // An invisible footer takes no room but still has its totals reset, since the body answers
    // true.
    if (!band->Visible()) return true;
    band->SetLeft(FCurX - FPageCurX);
    band->SetTop(FCurY);
    AddBandToStore(band);
    FCurY += band->Height();
    return true;
  });
}

void TfrxEngine::ShowPageEndBand(TfrxBand* Band) {
  if (!Band) return;
  auto* footer = As<TfrxPageFooter>(Band);
  // Page footers and top overlays go to the store without a free-space test, as their room was
  // already reserved. FCallFromEndPage is set while the summary prints; if the summary runs over,
  // the page ended then is not really the last one, so its footer appears even with
  // PrintOnLastPage off.
  PrintBand(Band, [&] {
    PrepareBandToShow(Band);
    if (!Band->Visible()) return true;
    Band->SetLeft(0);
    Band->SetTop(FCurY);
    // A footer left out of this page keeps its totals for the page that gets it.
    if (footer && ((FIsFirstPage && !footer->PrintOnFirstPage()) ||
                   (FIsLastPage && !footer->PrintOnLastPage() && !FCallFromEndPage)))
      return false;
    if (FFinalPass) Band->CreateFillMemo();
    // A page continued by another report page may already carry this band; it is not added a
    // second time.
    if (!FPreviewPages->BandExists(Band)) FPreviewPages->AddObject(Band);
    FCurY += Band->Height();
    return true;
  });
}

void TfrxEngine::EndPage() {
  // When the summary itself forces a page end, this method runs again inside its own call. The
  // flag then keeps the column footer and the summary from being repeated.
  if (!FCallFromEndPage) ShowColumnFooter();
  // A page break goes back to the first column. The last page keeps its column, which is stored
  // below for a report page that continues on the same sheet.
  if (!FIsLastPage) {
    FCurX = FPageCurX;
    FCurColumn = 1;
  }
  if (FPage->Columns() > 1)
    if (auto* store = dynamic_cast<TfrxPreviewPages*>(FPreviewPages))
      store->UpdatePageLastColumn(FCurColumn, FCurX, false);

  if (FIsLastPage && !FCallFromEndPage) {
    TfrxBand* summary = FindPageBand(TfrxReportSummary::StaticClassInfo());
    TFlagScope fromEndPage(FCallFromEndPage, true);
    const double savedY = FCurY;
    ShowBand(summary);
    if (summary && EndlessHeight()) {
      FPageHeight = GetPageHeight() + (FCurY - savedY);
      if (auto* store = dynamic_cast<TfrxPreviewPages*>(FPreviewPages))
        store->UpdatePageDimensions(FPage, FPageWidth + (FPage->LeftMargin() + FPage->RightMargin()) * fr01cm,
                                    GetPageHeight() + (FPage->TopMargin() + FPage->BottomMargin()) * fr01cm);
    }
  }

  if (auto* footer = As<TfrxPageFooter>(FindPageBand(TfrxPageFooter::StaticClassInfo()))) {
    // The footer sits at the bottom of the page whatever the content height: height 1000 and
    // footer 40 put it at 960.
    FCurY = GetPageHeight() - footer->Height();
    // Remembered for FreeSpace, in case the next report page continues on this sheet. A page ended
    // from within the summary is followed by a fresh one and needs no reservation.
    FPrevFooterHeight = (FIsLastPage && footer->PrintOnLastPage() && !FCallFromEndPage) ? footer->Height() : 0;
    ShowPageEndBand(footer);
  }
  // The top overlay goes last and from Y 0, so that it lies over everything stored before it.
  if (auto* overlay = As<TfrxOverlay>(FindPageBand(TfrxOverlay::StaticClassInfo())))
    if (overlay->PrintOnTop()) {
      FCurY = 0;
      ShowPageEndBand(overlay);
    }
  FIsFirstPage = false;
}

void TfrxEngine::NewPage() {
  TfrxBand* keptDataHeader = nullptr;
  if (FKeeping) {
    double extra = FKeepBand ? FKeepBand->Height() : 0;
    if (As<TfrxGroupHeader>(FKeepBand) && FCurBand) extra = FCurBand->Height();
    // A keep block is moved just when it fits on an empty page. With height 1000, footers 40 and
    // headers 60 the limit is 900: a block of 850 plus a band of 80 makes 930, so keeping is given
    // up and what is printed stays where it is.
    if (FCurY - FKeepCurY + extra > GetPageHeight() - FooterHeight() - HeaderHeight()) {
      FKeeping = false;
      FAggregates->EndKeep();
      if (auto* group = As<TfrxGroupHeader>(FKeepBand)) {
        // The group header was listed as part of the keep block, which would suppress its reprint.
        // It is listed again without that mark if it is to be reprinted, and dropped otherwise.
        FHeaderList->RemoveItem(group);
        if (group->ReprintOnNewPage()) FHeaderList->AddItem(group, FPageCurX, false);
      }
    }
  }
  if (FKeeping) {
    // The kept band's value leaves the totals before the old page prints its footers and is added
    // again after the paste, so it counts on the page where the block ends up.
    if (FKeepFooter) FAggregates->DeleteValue(FKeepBand);
    // The block must be cut before EndPage, or it would remain on the old page above the footer.
    FPreviewPages->CutObjects(FKeepPosition);
    if (std::abs(FPreviewPages->GetLastY(0) - FCurY) >= 0.0001)
      if (auto* data = As<TfrxDataBand>(FCurBand); data && data->KeepHeader() && data->FHeader) {
        // The data band's header is held back from the reprint on the new page and returns to the
        // list after the block has been pasted.
        keptDataHeader = data->FHeader;
        FHeaderList->RemoveItem(keptDataHeader);
      }
  }

  // Lets AddPageWithHeaders and StartNextColumn pass over a header that is itself the band being
  // shown; cleared as soon as the headers are done.
  FLastBandOnPage = FCurBand;
  EndPage();
  if (EndlessHeight() && FPreviewPages->Count() > 0) {
    const int32_t last = FPreviewPages->Count() - 1;
    // The finished endless page gets its final size in the store, not in the template. Pixels are
    // divided by fr01cm to return to paper units, and ModifyPage writes the change back.
    if (TfrxReportPage* page = FPreviewPages->GetPage(last)) {
      page->SetPaperWidth(FPageWidth / fr01cm + FPage->LeftMargin() + FPage->RightMargin());
      page->SetPaperHeight((FCurY + FooterHeight()) / fr01cm + FPage->TopMargin() + FPage->BottomMargin());
      page->SetSizeAndDimensions(256, page->PaperWidth(), page->PaperHeight());
      FPreviewPages->ModifyPage(last, page);
    }
  }
  AddPageWithHeaders();
  FLastBandOnPage = nullptr;

  if (FKeeping) {
    FAggregates->EndKeep();
    // Records where the block landed: the height here and the page number after the paste.
    FSubSaveCurY = FCurY;
    // Pasted after the reprinted headers, so the block begins at the height they left.
    FPreviewPages->PasteObjects(0, FCurY);
    FSubSavePageN = FPreviewPages->CurPage();
    // Outline and anchor positions are whole numbers, so the shift is rounded: 120.6 becomes 121.
    // Both must move with the block or they would point to its old place.
    const int32_t top = static_cast<int32_t>(std::lround(FCurY));
    if (TfrxCustomOutline* outline = FPreviewPages->Outline()) outline->ShiftItems(FKeepOutline, top);
    FPreviewPages->ShiftAnchors(FKeepAnchor, top);
    // Printing goes on below the pasted block.
    FCurY = FPreviewPages->GetLastY(0);
    if (FKeepFooter) FAggregates->AddValue(FKeepBand, 0);
    if (keptDataHeader) AddToReprintList(keptDataHeader);
  }
  // A block is moved once; keeping ends with the page break, even if the block has not reached its
  // end.
  FKeeping = false;
  FKeepHeader = false;
  FKeepCurY = 0;
  AddPageOutline();
}

void TfrxEngine::NewColumn() {
  // The last column leads to a new page, which on a one-column page is the case each time.
  if (FCurColumn >= FPage->Columns()) {
    NewPage();
    return;
  }
  if (FKeeping) {
    if (FKeepFooter) FAggregates->DeleteValue(FKeepBand);
    FPreviewPages->CutObjects(FKeepPosition);
    // With the block cut out, the column footer goes directly below what remains.
    FCurY = FPreviewPages->GetLastY(0);
  }
  FLastBandOnPage = FCurBand;
  ShowColumnFooter();
  StartNextColumn();
  FLastBandOnPage = nullptr;
  if (FKeeping) {
    FAggregates->EndKeep();
    // The paste uses the X of the new column, where NewPage uses the left edge.
    FPreviewPages->PasteObjects(FCurX, FCurY);
    const int32_t top = static_cast<int32_t>(std::lround(FCurY));
    if (TfrxCustomOutline* outline = FPreviewPages->Outline()) outline->ShiftItems(FKeepOutline, top);
    FPreviewPages->ShiftAnchors(FKeepAnchor, top);
    FCurY = FPreviewPages->GetLastY(FCurX);
    if (FKeepFooter) FAggregates->AddValue(FKeepBand, 0);
  }
  FKeeping = false;
  FKeepHeader = false;
}

void TfrxEngine::StartNextColumn() {
  ++FCurColumn;
  const double columnX = ColumnPositionX(FCurColumn);
  // Back to the height at which the columns of this page begin, below the page header or title.
  FCurY = FFirstColumnY;
  for (int i = 0; i < FHeaderList->Count(); ++i) {
    TfrxHeaderListItem* item = FHeaderList->GetItems(i);
    TfrxBand* first = item->Band;
    // A page header stands once above the columns, so it is not repeated per column.
    if (!first || As<TfrxPageHeader>(first)) continue;
    // The header keeps its own offset inside the column: Left 20 in a column at 300 prints at 320.
    FCurX = item->Left + columnX;
    // The current band's own header and headers travelling with a keep block are not printed
    // again.
    if (first == FLastBandOnPage || item->IsInKeepList || FKeepHeader) continue;
    // The child chain is walked here and written straight to the store, without ShowBand and so
    // without its handling of page breaks. The print is finished with FinishBandPrint rather than
    // through PrintBand, which leaves the totals untouched.
    for (TfrxBand* band = first; band;) {
      band->SetOverflow(true);
      try {
        PrepareBandToShow(band);
        if (band->Visible()) {
          if (FFinalPass) band->CreateFillMemo();
          band->SetLeft(FCurX);
          band->SetTop(FCurY);
          AddBandToStore(band);
          FCurY += band->Height();
        }
      } catch (...) {
        // An error must not leave the band marked as overflowing for its next show.
        FinishBandPrint(band);
        band->SetOverflow(false);
        throw;
      }
      FinishBandPrint(band);
      band->SetOverflow(false);
      // An invisible band ends its chain unless it lets its child print in its place.
      band = (band->Visible() || band->PrintChildIfInvisible()) ? band->Child() : nullptr;
    }
  }
  // Rows continue at the left edge of the new column, whatever X the last header had.
  FCurX = FPageCurX + columnX;
}

void TfrxEngine::ShowBand(const TClassInfo& BandClass) { ShowBand(FindPageBand(BandClass)); }

}  // namespace vemora
