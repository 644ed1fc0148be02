#include "export/xls/frxExportBIFF.h"

#include "export/common/frxFileUtils.h"
#include "export/common/frxOfficeOpen.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "export/common/frxrcExports.h"
#include "export/xls/Biff.h"
#include "export/xls/BiffSheet.h"
#include "export/xls/BiffWorkbook.h"
#include "export/xls/CompoundFile.h"
#include "export/xls/PropertySets.h"
#include "export/xls/frxExportBIFFDialog.h"
#include "platform/forms/Shell.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"
#include "platform/graphics/Graphic.h"
#include "report/frxInterfaces.h"
#include "report/frxPages.h"
#include "report/frxProgress.h"
#include "report/frxReport.h"
#include "report/frxReportOptions.h"
#include "report/frxView.h"
#include "report/frxLineView.h"
#include "report/frxMemoView.h"
#include "report/XMLItem.h"
#include "report/frxBands.h"
#include "report/frxExportFilter.h"
#include "report/frxScratchCanvas_p.h"
#include "engine/frxPreviewPages.h"

namespace vemora {

namespace {

// The last row a converted sheet may use.
constexpr int kMaxRow = 0xFFFE;

// Days between 1601-01-01 (the FILETIME origin) and 1899-12-30 (the date origin).
constexpr double kFileTimeDays = 109205.0;

uint64_t DateTimeToFileTime(double Value) {
  const double ticks = std::floor((Value + kFileTimeDays) * 864000000000.0 + 0.5);
  return ticks <= 0 ? 0 : static_cast<uint64_t>(ticks);
}

AnsiString Ansi(const UnicodeString& S) { return UnicodeToAnsi(S, GetACP()); }

// Drafts not yet turned into sheets, per worker, before the driver waits for the oldest: the
// pages and grids in flight stay few, whatever the number of pages.
constexpr size_t kDraftsInFlightPerWorker = 4;

// A view whose grid object a worker can make: texts and lines read only the view itself, while
// pictures are drawn, so those stay on the driver's thread. (The grids of this export have no
// report: links to anchors are not looked up in the prepared pages.)
bool AddsOnWorker(TfrxView* View) {
  if (dynamic_cast<TfrxCustomMemoView*>(View)) return View->ClassName() != u"TfrxRichView";
  return dynamic_cast<TfrxCustomLineView*>(View) && (View->Width() == 0 || View->Height() == 0);
}

}  // namespace

TfrxDraftSheet::~TfrxDraftSheet() = default;

const TClassInfo& TfrxBIFFExport::StaticClassInfo() {
  using T = TfrxBIFFExport;
  static const TClassInfo* info =
      TClassBuilder<T>("TfrxBIFFExport", &TfrxCustomExportFilter::StaticClassInfo())
          .Bool<&T::OpenAfterExport, &T::SetOpenAfterExport>("OpenAfterExport", false)
          .Bool<&T::SingleSheet, &T::SetSingleSheet>("SingleSheet", false)
          .Bool<&T::DeleteEmptyRows, &T::SetDeleteEmptyRows>("DeleteEmptyRows", false)
          .Float<&T::RowHeightScale, &T::SetRowHeightScale>("RowHeightScale")
          .Int<&T::ChunkSize, &T::SetChunkSize>("ChunkSize", 0)
          .Bool<&T::GridLines, &T::SetGridLines>("GridLines", true)
          .Float<&T::Inaccuracy, &T::SetInaccuracy>("Inaccuracy")
          .Bool<&T::FitPages, &T::SetFitPages>("FitPages", false)
          .Bool<&T::Pictures, &T::SetPictures>("Pictures", true)
          .Bool<&T::ExportFormulas, &T::SetExportFormulas>("ExportFormulas", true)
          .String<&T::Author, &T::SetAuthor>("Author")
          .String<&T::Comment, &T::SetComment>("Comment")
          .String<&T::Keywords, &T::SetKeywords>("Keywords")
          .String<&T::Revision, &T::SetRevision>("Revision")
          .String<&T::AppName, &T::SetAppName>("AppName")
          .String<&T::Subject, &T::SetSubject>("Subject")
          .String<&T::Category, &T::SetCategory>("Category")
          .String<&T::Company, &T::SetCompany>("Company")
          .String<&T::Title, &T::SetTitle>("Title")
          .String<&T::Manager, &T::SetManager>("Manager")
          .String<&T::Password, &T::SetPassword>("Password")
          .Int<&T::ParallelPages, &T::SetParallelPages>("ParallelPages", 0)
          .Build();
  return *info;
}

TfrxBIFFExport::TfrxBIFFExport(TComponent* AOwner) : TfrxCustomExportFilter(AOwner) { Init(); }

TfrxBIFFExport::TfrxBIFFExport(TfrxNoRegister tag) : TfrxCustomExportFilter(tag) { Init(); }

TfrxBIFFExport::~TfrxBIFFExport() {
  // A pool left by an export that never reached Finish: its threads are joined before the
  // drafts and the workbook they use go.
  FDraftPool.reset();
}

void TfrxBIFFExport::Init() {
  frxRegisterExportResources();
  SetDefaultExt(u".xls");
  SetFilterDesc(frxGet(9151) + u" (*.xls)|*.xls");
}

UnicodeString TfrxBIFFExport::GetDescriptionText() {
  frxRegisterExportResources();
  return frxGet(9151);
}

void TfrxBIFFExport::SetRowHeightScale(double v) {
  if (!(v > 0)) throw Exception(u"RowHeightScale must be positive");
  FRowHeightScale = v;
}

void TfrxBIFFExport::SetChunkSize(int64_t v) {
  if (v < 0) throw Exception(frxGet(9160));
  FChunkSize = v;
}

void TfrxBIFFExport::SetPassword(const UnicodeString& v) {
  if (static_cast<int64_t>(v.size()) > kMaxPasswordLength)
    throw Exception(Format(frxGet(9180), {Variant(static_cast<int32_t>(v.size())), Variant(kMaxPasswordLength)}));
  FPassword = v;
}

void TfrxBIFFExport::SetParallelPages(int64_t v) {
  if (v < 0 || v > 64)
    throw Exception(Format(u"Invalid value of ParallelPages property: %d", {Variant(static_cast<int32_t>(v))}));
  FParallelPages = v;
}

TModalResult TfrxBIFFExport::ShowModal() {
  if (Stream()) return mrOk;
  return frxShowBIFFExportDialog(*this);
}

bool TfrxBIFFExport::Start() {
  if (FChunkSize > 0 && FSingleSheet) throw Exception(frxGet(9161));
  if (!frxSettleExportFileName(*this, DefaultExt())) return false;
  SetSuppressPageHeadersFooters(FSingleSheet || FChunkSize > 0);

  FDraftPool.reset();
  FDrafts.clear();
  FCellsWritten = 0;
  FPending.reset();
  FCommitted = 0;
  StopObjectsApart();
  FBuildError = nullptr;
  FBuildErrorRaised = false;
  FRowsNotice.clear();
  FWB = std::make_unique<TBiffWorkbook>();
  FZCW = FWB->Font(0)->StrWidth(u"0");
  FTSW = FWB->Font(0)->StrWidth(u"   ");
  FLastPage = TfrxPageInfo{};
  if (UseParallelPages()) {
    // Driven without a report (by hand), the number of pages is not known in advance.
    const int pages = Report() && Report()->PreviewPages() ? Report()->PreviewPages()->Count() : 1 << 30;
    FDraftPool = std::make_unique<TDpDraftPool>(static_cast<int>(FParallelPages), pages,
                                                [this](TDpDraft* d) { ExportPage(d); });
    // Rebuilding every page on the driver's thread would keep the workers waiting: they build the
    // pages' objects themselves. Not under a preview, which keeps the pages the driver shows.
    auto* store = Report() ? dynamic_cast<TfrxPreviewPages*>(Report()->PreviewPages()) : nullptr;
    if (store && !Report()->Preview()) {
      FApartPages = store;
      FPageCount = store->Count();
      store->SetObjectsApart(true);
    }
  }
  FMatrix.reset();
  return true;
}

std::unique_ptr<TfrxIEMatrix> TfrxBIFFExport::CreateMatrix() {
  const UnicodeString tempDir = Report() ? Report()->EngineOptions()->TempDir() : UnicodeString();
  auto m = std::make_unique<TfrxIEMatrix>(UseFileCache(), tempDir);
  m->SetBackground(false);
  m->SetBackgroundImage(false);
  m->SetPrintable(ExportNotPrintable());
  m->SetRichText(false);
  m->SetPlainRich(false);
  m->SetInaccuracy(FInaccuracy);
  m->SetDeleteHTMLTags(false);
  m->SetImages(true);
  m->SetWrapText(false);
  m->SetEmptyLines(!FDeleteEmptyRows);
  m->SetBrushAsBitmap(false);
  m->SetEMFPictures(true);
  m->SetMaxCellWidth(2000);
  // 409.6 points, the tallest row a sheet holds, at 96 pixels per inch.
  m->SetMaxCellHeight(546 / FRowHeightScale);
  m->SetDotMatrix(Report() && Report()->DotMatrixReport());
  m->SetShowProgress(ShowProgress() && !UseParallelPages());
  // The grid of a whole report is laid out a window of rows at a time.
  m->SetStreaming((FSingleSheet || FChunkSize > 0) && FGridChunk >= 0);
  m->SetStreamChunk(FGridChunk);
  return m;
}

void TfrxBIFFExport::StartPage(TfrxReportPage* Page, int32_t Index) {
  if (!FMatrix) FMatrix = CreateMatrix();
  // With workers the page's views are collected: the grid is laid out on a worker when the
  // page can go there whole.
  FPending.reset();
  if (UseParallelPages()) FPending = std::make_unique<TfrxDraftSheet>();
}

void TfrxBIFFExport::ExportObject(TfrxComponent* Obj) {
  if (!FMatrix) FMatrix = CreateMatrix();
  if (TfrxPage* page = Obj->Page()) page->SetTop(FMatrix->Inaccuracy());
  if (FPending) {
    auto* view = dynamic_cast<TfrxView*>(Obj);
    if (view && Obj->Name() != u"_pagebackground" && (view->Visibility() & (1u << vsExport)) != 0) {
      FPending->Views.push_back(view);
      if (!AddsOnWorker(view)) FPending->Simple = false;
    }
    return;
  }
  auto* view = dynamic_cast<TfrxView*>(Obj);
  if (view && Obj->Name() != u"_pagebackground" && (view->Visibility() & (1u << vsExport)) != 0)
    FMatrix->AddObject(view);
}

TfrxBiffPageOptions TfrxBIFFExport::PageOptions(TfrxIEMatrix* Matrix) const {
  TfrxBiffPageOptions po;
  po.Matrix = Matrix;
  po.Pictures = FPictures;
  po.PageBreaks = FSingleSheet;
  po.WorkBook = FWB.get();
  po.Page = FLastPage;
  po.TSW = FTSW;
  po.ZCW = FZCW;
  po.FitPages = FFitPages;
  po.GridLines = FGridLines;
  po.RHScale = FRowHeightScale;
  po.Formulas = FExportFormulas;
  return po;
}

void TfrxBIFFExport::AddSheet(TBiffSheet* Sheet) {
  if (!Sheet) return;
  FWB->AddSheet(Sheet);
  FCellsWritten += Sheet->CellsCount();
  // Its records are final once the sheet is added: they leave memory (for the cache file when
  // the file cache is on) and the cells go.
  Sheet->Seal(FWB->SheetStore(UseFileCache()));
}

void TfrxBIFFExport::TakePaper(const TfrxReportPage& Page) {
  FLastPage.PaperWidth = Page.PaperWidth();
  FLastPage.PaperHeight = Page.PaperHeight();
  FLastPage.LeftMargin = Page.LeftMargin();
  FLastPage.RightMargin = Page.RightMargin();
  FLastPage.TopMargin = Page.TopMargin();
  FLastPage.BottomMargin = Page.BottomMargin();
  FLastPage.Orientation = Page.Orientation() == poLandscape ? 1 : 0;
  FLastPage.PageCount = Page.PageCount();
  FLastPage.PaperSize = Page.PaperSize();
  FLastPage.Name = UnicodeString();
}

void TfrxBIFFExport::FinishPage(TfrxReportPage* Page, int32_t Index) {
  if (!FMatrix) FMatrix = CreateMatrix();
  if (Page) TakePaper(*Page);
  std::unique_ptr<TfrxDraftSheet> draft = std::move(FPending);
  if (!draft && UseParallelPages()) draft = std::make_unique<TfrxDraftSheet>();
  if (draft) {
    draft->Index = Index;
    if (Page) {
      draft->HasPage = true;
      draft->Orientation = Page->Orientation();
      draft->Width = Page->Width();
      draft->Height = Page->Height();
      draft->LeftMargin = Page->LeftMargin();
      draft->TopMargin = Page->TopMargin();
      draft->RightMargin = Page->RightMargin();
      draft->BottomMargin = Page->BottomMargin();
      draft->MirrorMargins = Page->MirrorMargins();
    }
    draft->Grid = std::move(FMatrix);
    // The page goes along when the store can let it go: the driver frees its pages right
    // after this step only when no preview shows them.
    auto* pages = Report() ? dynamic_cast<TfrxPreviewPages*>(Report()->PreviewPages()) : nullptr;
    if (draft->Simple && Page && pages && !Report()->Preview()) {
      // The element is taken first: detaching the page may unload the store's own.
      if (pages == FApartPages && pages->ObjectsLeftOut(Index))
        draft->Item = pages->PageItemForBuild(Index, draft->ItemCopy);
      draft->Page = pages->DetachPage(Index);
    }
    if (draft->Item && !draft->Page) {
      // The store kept its page after all: its objects are built here.
      pages->BuildPageObjects(*draft->Item, Page);
      draft->Item = nullptr;
      draft->ItemCopy.reset();
      CollectViews(*draft, Page, true);
    }
    if (!draft->Page) FillGrid(*draft);
    draft->Options = PageOptions(draft->Grid.get());
    draft->Options.PageId = Index;
    draft->Converter = std::make_unique<TfrxBiffConverter>(draft->Options, false);
    // Listed only once the pool holds it: a draft the pool refuses is freed there.
    TfrxDraftSheet* added = draft.get();
    FDraftPool->AddDraft(draft.release());
    FDrafts.push_back(added);
    ThrottleDrafts();
    return;
  }
  // The grid gets its page record after the objects, as a draft's grid does.
  if (Page)
    FMatrix->AddPage(Page->Orientation(), Page->Width(), Page->Height(), Page->LeftMargin(), Page->TopMargin(),
                     Page->RightMargin(), Page->BottomMargin(), Page->MirrorMargins(), Index);
  else
    FMatrix->AddPage(poPortrait, 0, 0, 0, 0, 0, 0, false, Index);
  if (FChunkSize != 0 || FSingleSheet) return;

  std::unique_ptr<TfrxIEMatrix> grid = std::move(FMatrix);
  grid->Prepare();
  TfrxBiffPageOptions po = PageOptions(grid.get());
  po.PageId = Index;
  AddSheet(frxBiffConvertPage(po, false, kMaxRow));
}

void TfrxBIFFExport::FillGrid(TfrxDraftSheet& Draft) {
  TfrxIEMatrix& grid = *Draft.Grid;
  for (TfrxView* view : Draft.Views) {
    // The page stands where ExportObject puts it for every object.
    if (TfrxPage* page = view->Page()) page->SetTop(grid.Inaccuracy());
    grid.AddObject(view);
  }
  std::vector<TfrxView*>().swap(Draft.Views);
  if (Draft.HasPage)
    grid.AddPage(Draft.Orientation, Draft.Width, Draft.Height, Draft.LeftMargin, Draft.TopMargin, Draft.RightMargin,
                 Draft.BottomMargin, Draft.MirrorMargins, Draft.Index);
  else
    grid.AddPage(poPortrait, 0, 0, 0, 0, 0, 0, false, Draft.Index);
}

bool TfrxBIFFExport::CollectViews(TfrxDraftSheet& Draft, TfrxReportPage* Page, bool Draw) {
  auto visit = [&](TfrxComponent* O) {
    if (DataOnly() && !(O->Parent() && O->Parent()->InheritsFrom(TfrxDataBand::StaticClassInfo()))) return true;
    if (!O->InheritsFrom(TfrxView::StaticClassInfo())) return true;
    auto* view = static_cast<TfrxView*>(O);
    if ((view->Visibility() & (1u << vsExport)) == 0) return true;
    if (O->InheritsFrom(TfrxCustomMemoView::StaticClassInfo())) {
      auto* memo = static_cast<TfrxCustomMemoView*>(O);
      if (memo->AutoWidth() && !Draw) return false;
      memo->TotalPages = FPageCount;
      memo->CopyNo = 1;
      memo->ExtractMacros();
      if (memo->AutoWidth()) frxDrawOnScratchCanvas(memo);
    }
    if (O->Name() != u"_pagebackground") {
      Draft.Views.push_back(view);
      if (!AddsOnWorker(view)) Draft.Simple = false;
    }
    return true;
  };
  for (TfrxComponent* band : Page->Objects()) {
    if (!visit(band)) return false;
    for (TfrxComponent* child : band->Objects())
      if (!visit(child)) return false;
  }
  return true;
}

void TfrxBIFFExport::PrepareOnDriver(TfrxDraftSheet& Draft) {
  try {
    if (Draft.Undrawn) {
      Draft.Views.clear();
      Draft.Simple = true;
      CollectViews(Draft, Draft.Page.get(), true);
    }
    FillGrid(Draft);
    Draft.Grid->Prepare();
    Draft.Converter->PrepareCells(kMaxRow);
  } catch (...) {
    Draft.Failed = true;
  }
}

void TfrxBIFFExport::ExportPage(TDpDraft* Draft) {
  auto* d = static_cast<TfrxDraftSheet*>(Draft);
  try {
    const bool built = d->Item != nullptr;
    if (built) {
      try {
        FApartPages->BuildPageObjects(*d->Item, d->Page.get());
        d->Item = nullptr;
        d->ItemCopy.reset();
        d->Undrawn = !CollectViews(*d, d->Page.get(), false);
      } catch (...) {
        d->BuildError = std::current_exception();
      }
    }
    // What only the driver's thread may do waits for it, in page order.
    d->LeftToDriver = d->BuildError || d->Undrawn || (built && !d->Simple);
    if (!d->LeftToDriver) {
      d->Grid->SetShowProgress(false);
      if (d->Page) FillGrid(*d);
      d->Grid->Prepare();
      d->Converter->PrepareCells(kMaxRow);
      // Most pages need their grid no longer: it goes on the thread that made it, and so does a
      // page built here.
      if (!d->Converter->NeedsGrid()) {
        d->Converter->ReleaseGrid();
        d->Options.Matrix = nullptr;
        d->Grid.reset();
        if (built) d->Page.reset();
      }
    }
  } catch (...) {
    d->Failed = true;
  }
  {
    std::lock_guard lock(FPreparedLock);
    d->Prepared = true;
  }
  FPreparedCond.notify_all();
}

void TfrxBIFFExport::ThrottleDrafts() {
  // Every draft starts at once: a page waiting for a full queue keeps its page and grid in
  // memory, and the sheets behind it, for nothing.
  FDraftPool->WakeThreads();
  CommitDrafts(false);
  if (FDrafts.size() - FCommitted >= kDraftsInFlightPerWorker * static_cast<size_t>(FParallelPages)) {
    TfrxDraftSheet* oldest = FDrafts[FCommitted];
    {
      std::unique_lock lock(FPreparedLock);
      FPreparedCond.wait(lock, [oldest] { return oldest->Prepared.load(); });
    }
    CommitDrafts(false);
  }
  RaiseBuildError();
}

void TfrxBIFFExport::RaiseBuildError() {
  if (!FBuildError || FBuildErrorRaised) return;
  FBuildErrorRaised = true;
  std::rethrow_exception(FBuildError);
}

void TfrxBIFFExport::StopObjectsApart() {
  if (FApartPages) FApartPages->SetObjectsApart(false);
  FApartPages = nullptr;
}

void TfrxBIFFExport::CommitDrafts(bool Wait) {
  // The sheets are converted on this thread in page order, so the workbook's shared tables
  // (strings, fonts, formats) get the same indexes whatever the number of workers.
  if (Wait && FDraftPool) FDraftPool->WaitForThreads();
  while (FCommitted < FDrafts.size()) {
    TfrxDraftSheet* d = FDrafts[FCommitted];
    if (!d->Prepared.load()) break;
    ++FCommitted;
    if (d->BuildError && !FBuildError) FBuildError = d->BuildError;
    // After a page that could not be built no more sheets are made, as when the driver's
    // rebuild of that page stops the run.
    if (FBuildError) d->Failed = true;
    if (!d->Failed.load() && d->Converter && d->LeftToDriver) PrepareOnDriver(*d);
    if (!d->Failed.load() && d->Converter) {
      try {
        d->Options.Sheet = d->Converter->GetSheet(kMaxRow);
      } catch (...) {
        // The page's sheet is left out; the others keep their order.
        d->Options.Sheet = nullptr;
      }
      AddSheet(d->Options.Sheet);
    }
    // The page goes here, on the driver's thread, like every page of the store; so does the
    // draft, whose sheet is made.
    FDrafts[FCommitted - 1] = nullptr;
    FDraftPool->FreeDraft(static_cast<int>(FCommitted - 1));
  }
}

void TfrxBIFFExport::WriteSummary(TStream& Stream) const {
  TOlepsStream ps;
  TOlepsPropSet* set = ps.Add(FMTID_SummaryInformation);
  set->AddAnsi(2, Ansi(FTitle));
  set->AddAnsi(3, Ansi(FSubject));
  set->AddAnsi(4, Ansi(FAuthor));
  set->AddAnsi(5, Ansi(FKeywords));
  set->AddAnsi(8, Ansi(FAuthor));
  set->AddAnsi(9, Ansi(FRevision));
  set->AddAnsi(18, Ansi(FAppName));
  set->AddAnsi(6, Ansi(FComment));
  const uint64_t time = DateTimeToFileTime(CreationTime());
  set->AddTime(12, time);
  set->AddTime(13, time);
  TOlepsProp* access = set->Add(19, VT_I4);
  const uint32_t a = FAccess;
  access->Write(&a, 4);
  ps.Flush(Stream);
}

void TfrxBIFFExport::WriteDocSummary(TStream& Stream) const {
  TOlepsStream ps;
  TOlepsPropSet* set = ps.Add(FMTID_DocSummaryInformation);
  set->AddAnsi(2, Ansi(FCategory));
  set->AddAnsi(15, Ansi(FCompany));
  set->AddAnsi(14, Ansi(FManager));
  ps.Flush(Stream);
}

void TfrxBIFFExport::Finish() {
  if (!FWB) return;
  std::unique_ptr<TfrxProgress> progress;
  try {
    if (FDraftPool) {
      CommitDrafts(true);
      FDrafts.clear();
      FDraftPool.reset();
    }
    StopObjectsApart();
    if ((FSingleSheet || FChunkSize > 0) && FMatrix) {
      // One sheet holds at most kMaxRow + 1 rows: a longer single sheet goes on over further
      // sheets rather than losing its rows, and the user is told.
      const int rows = FSingleSheet ? kMaxRow + 1 : static_cast<int>(FChunkSize = std::min<int64_t>(FChunkSize, kMaxRow));
      FMatrix->Prepare();
      std::vector<int> images;
      if (FPictures && FMatrix->Streaming()) {
        for (const TfrxIEMatrix::TfrxIEMPicturePlace& place : FMatrix->PicturePlaces())
          if (place.MetafileSize.cx != 0) images.push_back(place.Index);
      } else if (FPictures) {
        for (int i = 0; i < FMatrix->ObjectsCount(); ++i) {
          TfrxIEMObject* obj = FMatrix->GetObjectById(i);
          if (obj && obj->MetafileSize().cx != 0) images.push_back(i);
        }
      }
      TfrxBiffPageOptions po = PageOptions(FMatrix.get());
      po.PageId = 0;
      po.Size.Y = rows;
      po.Images = &images;
      // The window of a sheet is cut at MaxRow + 1 rows from its first grid row: the grid's
      // own row count lets every block reach the end of the grid.
      const int gridRows = FMatrix->Height() - 1;
      do {
        AddSheet(frxBiffConvertPage(po, ShowProgress(), gridRows + rows));
        po.Source.Y += rows;
        ++po.PageId;
      } while (po.Source.Y < gridRows);
      if (FSingleSheet && po.PageId > 1)
        FRowsNotice = frxSheetRowsContinued(u"BiffRowsContinued", kMaxRow + 1, po.PageId);
      FMatrix->Clear();
    }
    FMatrix.reset();
    if (FWB->SheetsCount() == 0) {
      // A workbook needs a sheet: a report without pages gives one empty sheet of its paper.
      TfrxReportPage defaultPage(nullptr);
      const TfrxReportPage& paper = frxPaperOfEmptyReport(Report(), defaultPage);
      if (FLastPage.PaperWidth <= 0) TakePaper(paper);
      std::unique_ptr<TfrxIEMatrix> grid = CreateMatrix();
      grid->Prepare();
      AddSheet(frxBiffConvertPage(PageOptions(grid.get()), false, kMaxRow));
    }

    TCbffDocument doc;
    if (ShowProgress()) {
      progress = std::make_unique<TfrxProgress>(nullptr);
      progress->Execute(2, frxGet(9406), false, true);
    }
    // The workbook stream goes from its own store straight into the file.
    TBiffStream biff(UseFileCache());
    {
      TCbffDir* workbook = doc.Root->Add(u"Workbook");
      if (!FPassword.empty()) FWB->SetPassword(FPassword);
      FWB->Flush(biff);
      workbook->SetContent(biff.Size(), [&biff](TStream& Out) { biff.SaveToStream(Out); });
      if (progress) progress->Tick();
    }
    WriteSummary(doc.Root->Add(UnicodeString(1, char16_t(5)) + u"SummaryInformation")->Stream);
    WriteDocSummary(doc.Root->Add(UnicodeString(1, char16_t(5)) + u"DocumentSummaryInformation")->Stream);
    if (Stream()) {
      doc.Flush(*Stream());
    } else {
      TFileStream out(FileName(), fmCreate);
      doc.Flush(out);
    }
    if (progress) progress->Tick();
  } catch (...) {
    FDrafts.clear();
    FPending.reset();
    FDraftPool.reset();
    StopObjectsApart();
    FMatrix.reset();
    FWB.reset();
    throw;
  }
  progress.reset();
  FWB.reset();
  // A page that could not be built ends the export with its error once the file is written.
  RaiseBuildError();
  if (!FRowsNotice.empty() && Report()) frxReportExportError(Report(), std::exchange(FRowsNotice, UnicodeString()));
  FRowsNotice.clear();
  if (FOpenAfterExport && !Stream()) ShellOpen(FileName());
}

}  // namespace vemora
