#pragma once
// The workbook export: the prepared pages become worksheets of a BIFF8 workbook, stored as the
// "Workbook" stream of a compound file beside the summary and document summary property sets.
// Pages go one per sheet (default), all onto one sheet (SingleSheet), or cut into sheets of
// ChunkSize grid rows. With ParallelPages the grids of the one-sheet-per-page layout are laid out
// on worker threads; the sheets are still made in page order, so the file does not depend on
// the number of threads.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "export/common/frxExportMatrix.h"
#include "export/xls/BiffConverter.h"
#include "export/xls/DraftPool.h"
#include "report/frxExportFilter.h"

namespace vemora {

class TBiffWorkbook;
class TfrxPreviewPages;
class TfrxXMLItem;

// One page on its way through the pool. The draft owns the grid until the sheet is made, and
// the page itself when the driver could hand it over: the worker then lays out the grid from the
// page's views too. When the store left the page's objects out, the draft carries a copy of the
// page's element and the worker builds them first.
class TfrxDraftSheet : public TDpDraft {
 public:
  ~TfrxDraftSheet() override;
  TfrxBiffPageOptions Options;
  std::unique_ptr<TfrxIEMatrix> Grid;
  // The page and its views in export order (the views still to be added to Grid).
  std::unique_ptr<TfrxReportPage> Page;
  std::vector<TfrxView*> Views;
  bool Simple = true;  // every view can be added to the grid away from the driver's thread
  // The page's element, its objects still to be built onto Page (by the worker); ItemCopy holds
  // it when the store may unload its own.
  const TfrxXMLItem* Item = nullptr;
  std::unique_ptr<TfrxXMLItem> ItemCopy;
  // Set by a worker that built the objects but found one to draw (a memo of automatic width):
  // the driver collects the views again, drawing.
  bool Undrawn = false;
  // What building the objects raised: the driver raises it again in page order.
  std::exception_ptr BuildError;
  // The worker left the grid to the driver (see BuildError, Undrawn, Simple).
  bool LeftToDriver = false;
  // The page record of the grid (none without a page).
  bool HasPage = false;
  TPrinterOrientation Orientation = poPortrait;
  double Width = 0, Height = 0, LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0;
  bool MirrorMargins = false;
  int32_t Index = 0;
  // The cells worked out on the worker; the sheet is made from them on the driver.
  std::unique_ptr<TfrxBiffConverter> Converter;
  // Set by the worker once the grid is laid out (Failed when that raised).
  std::atomic<bool> Prepared{false};
  std::atomic<bool> Failed{false};
};

class TfrxBIFFExport : public TfrxCustomExportFilter {
 public:
  VEMORA_CLASS_INFO(TfrxBIFFExport)
  explicit TfrxBIFFExport(TComponent* AOwner);
  explicit TfrxBIFFExport(TfrxNoRegister);
  ~TfrxBIFFExport() override;

  // "Документ Excel 97/2000/XP".
  static UnicodeString GetDescriptionText();
  UnicodeString GetDescription() override { return GetDescriptionText(); }
  TModalResult ShowModal() override;
  bool Start() override;
  void StartPage(TfrxReportPage* Page, int32_t Index) override;
  void ExportObject(TfrxComponent* Obj) override;
  void FinishPage(TfrxReportPage* Page, int32_t Index) override;
  void Finish() override;

  // The longest password the workbook encryption takes.
  static constexpr int kMaxPasswordLength = 255;

  bool SingleSheet() const { return FSingleSheet; }
  void SetSingleSheet(bool v) { FSingleSheet = v; }
  bool DeleteEmptyRows() const { return FDeleteEmptyRows; }
  void SetDeleteEmptyRows(bool v) { FDeleteEmptyRows = v; }
  // Test hook: how many objects the one-sheet grid reads back at a time (0 a page); below 0
  // it holds the whole report instead of laying the rows out a window at a time.
  void SetGridChunk(int32_t v) { FGridChunk = v; }
  double RowHeightScale() const { return FRowHeightScale; }
  // Raises "RowHeightScale must be positive" for 0 or less.
  void SetRowHeightScale(double v);
  int64_t ChunkSize() const { return FChunkSize; }
  // Raises string 9160 for a negative size.
  void SetChunkSize(int64_t v);
  bool GridLines() const { return FGridLines; }
  void SetGridLines(bool v) { FGridLines = v; }
  double Inaccuracy() const { return FInaccuracy; }
  void SetInaccuracy(double v) { FInaccuracy = v; }
  bool FitPages() const { return FFitPages; }
  void SetFitPages(bool v) { FFitPages = v; }
  bool Pictures() const { return FPictures; }
  void SetPictures(bool v) { FPictures = v; }
  bool ExportFormulas() const { return FExportFormulas; }
  void SetExportFormulas(bool v) { FExportFormulas = v; }
  const UnicodeString& Author() const { return FAuthor; }
  void SetAuthor(const UnicodeString& v) { FAuthor = v; }
  const UnicodeString& Comment() const { return FComment; }
  void SetComment(const UnicodeString& v) { FComment = v; }
  const UnicodeString& Keywords() const { return FKeywords; }
  void SetKeywords(const UnicodeString& v) { FKeywords = v; }
  const UnicodeString& Revision() const { return FRevision; }
  void SetRevision(const UnicodeString& v) { FRevision = v; }
  const UnicodeString& AppName() const { return FAppName; }
  void SetAppName(const UnicodeString& v) { FAppName = v; }
  const UnicodeString& Subject() const { return FSubject; }
  void SetSubject(const UnicodeString& v) { FSubject = v; }
  const UnicodeString& Category() const { return FCategory; }
  void SetCategory(const UnicodeString& v) { FCategory = v; }
  const UnicodeString& Company() const { return FCompany; }
  void SetCompany(const UnicodeString& v) { FCompany = v; }
  const UnicodeString& Title() const { return FTitle; }
  void SetTitle(const UnicodeString& v) { FTitle = v; }
  const UnicodeString& Manager() const { return FManager; }
  void SetManager(const UnicodeString& v) { FManager = v; }
  const UnicodeString& Password() const { return FPassword; }
  // Raises string 9180 for 256 characters or more.
  void SetPassword(const UnicodeString& v);
  int64_t ParallelPages() const { return FParallelPages; }
  // The cell records of the last export's sheets.
  int64_t CellsWritten() const { return FCellsWritten; }
  // Raises "Invalid value of ParallelPages property: %d" outside 0 to 64.
  void SetParallelPages(int64_t v);
  uint32_t Access() const { return FAccess; }
  void SetAccess(uint32_t v) { FAccess = v; }

  bool UseParallelPages() const { return FParallelPages > 0 && !FSingleSheet && FChunkSize == 0; }
  // A grid with this export's switches.
  std::unique_ptr<TfrxIEMatrix> CreateMatrix();
  // The pool's work routine: lays out the draft's grid.
  void ExportPage(TDpDraft* Draft);

  // The two property-set streams' bytes, as Finish writes them.
  void WriteSummary(TStream& Stream) const;
  void WriteDocSummary(TStream& Stream) const;

 private:
  void Init();
  // FLastPage from a page of the report.
  void TakePaper(const TfrxReportPage& Page);
  TfrxBiffPageOptions PageOptions(TfrxIEMatrix* Matrix) const;
  // Makes the sheets of the prepared drafts that are next in page order; with Wait, of all.
  void CommitDrafts(bool Wait);
  // Waits for the oldest draft while too many are in flight, then commits what it can.
  void ThrottleDrafts();
  void AddSheet(TBiffSheet* Sheet);
  // Adds a draft's views to its grid, then its page record.
  void FillGrid(TfrxDraftSheet& Draft);
  // What the driver's walk does for the objects of a page built apart, up to ExportObject: the
  // views of the bands and of their children, in that order, go to Draft.Views. A memo of
  // automatic width is measured by drawing it, which only the driver's thread may do (Draw);
  // without, the walk stops there and tells (false).
  bool CollectViews(TfrxDraftSheet& Draft, TfrxReportPage* Page, bool Draw);
  // A draft the worker left to this thread: its views collected and its grid laid out here.
  void PrepareOnDriver(TfrxDraftSheet& Draft);
  // The first page that could not be built stops the run, once, as the driver's own rebuild
  // would have.
  void RaiseBuildError();
  // The store builds whole pages again.
  void StopObjectsApart();

  bool FSingleSheet = false;
  bool FDeleteEmptyRows = false;
  int32_t FGridChunk = 0;
  double FRowHeightScale = 1.0;
  int64_t FChunkSize = 0;
  bool FGridLines = true;
  double FInaccuracy = 10.0;
  bool FFitPages = false;
  bool FPictures = true;
  bool FExportFormulas = true;
  UnicodeString FAuthor, FComment, FKeywords, FRevision, FAppName, FSubject, FCategory, FCompany, FTitle,
      FManager;
  UnicodeString FPassword;
  int64_t FParallelPages = 0;
  int64_t FCellsWritten = 0;
  uint32_t FAccess = 0;

  std::unique_ptr<TfrxIEMatrix> FMatrix;
  std::unique_ptr<TBiffWorkbook> FWB;
  int FZCW = 0;
  int FTSW = 0;
  TfrxPageInfo FLastPage;
  std::unique_ptr<TDpDraftPool> FDraftPool;
  std::vector<TfrxDraftSheet*> FDrafts;  // owned by the pool, in page order
  size_t FCommitted = 0;
  std::unique_ptr<TfrxDraftSheet> FPending;  // the page between StartPage and FinishPage
  // The store whose pages' objects the workers build (none when the driver builds them), and
  // its number of pages (what the driver's walk gives every memo as the total).
  TfrxPreviewPages* FApartPages = nullptr;
  int32_t FPageCount = 0;
  std::exception_ptr FBuildError;
  bool FBuildErrorRaised = false;
  // Said once the file is written: a single sheet went on over further sheets.
  UnicodeString FRowsNotice;
  // Signalled by a worker whenever a draft is prepared.
  std::mutex FPreparedLock;
  std::condition_variable FPreparedCond;
};

}  // namespace vemora
