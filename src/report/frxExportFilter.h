#pragma once
// The base of every export and the export protocol. A filter is a component with common
// settings and a fixed set of steps; the prepared pages drive it page by page and object by
// object through frxRunExport, which every store's Export uses, so every filter sees the same
// order of calls: options dialog, Start, and per selected page StartPage, the page background
// "_pagebackground", one ExportObject per band and per object of a band, FinishPage; last
// Finish, which follows every Start that returned true, also after an error.

#include <functional>
#include <memory>

#include "platform/components/Component.h"
#include "platform/forms/Form.h"
#include "platform/rtl/Classes.h"
#include "report/frxInterfaces.h"

namespace vemora {

class TfrxCustomExportFilter;
using TfrxExportFilterEvent = std::function<void(TfrxCustomExportFilter* Sender)>;

// The stop signal of an export whose report was terminated. It is no error, so it does not
// derive from Exception: only the export driver catches it.
struct EExportTerminated {};

// Selects CreateNoRegister: a filter made without owner and kept out of the registry.
struct TfrxNoRegister {};

class TfrxCustomExportFilter : public TComponent {
 public:
  VEMORA_CLASS_INFO(TfrxCustomExportFilter)
  // Registers the filter in the export-filter registry; ShowDialog, UseFileCache and
  // ShowProgress on, SlaveExport and OverwritePrompt off, no Files.
  explicit TfrxCustomExportFilter(TComponent* AOwner);
  // CreateNoRegister: no owner, not in the registry; used for one export.
  explicit TfrxCustomExportFilter(TfrxNoRegister);
  // Leaves the registry (unless made with CreateNoRegister); frees Files.
  ~TfrxCustomExportFilter() override;

  // The format's description for menus and lists; the base gives "".
  virtual UnicodeString GetDescription() { return UnicodeString(); }
  // The options dialog; the base shows nothing and gives mrOk.
  virtual TModalResult ShowModal() { return mrOk; }
  // Prepares the output; false means the export is not performed (no error).
  virtual bool Start() { return true; }
  virtual void ExportObject(TfrxComponent* Obj) {}
  virtual void Finish() {}
  virtual void FinishPage(TfrxReportPage* Page, int32_t Index) {}
  virtual void StartPage(TfrxReportPage* Page, int32_t Index) {}

  // ---- settings ----
  bool CurPage() const { return FCurPage; }
  void SetCurPage(bool v) { FCurPage = v; }
  bool ExportNotPrintable() const { return FExportNotPrintable; }
  void SetExportNotPrintable(bool v) { FExportNotPrintable = v; }
  const UnicodeString& FileName() const { return FName; }
  void SetFileName(const UnicodeString& v) { FName = v; }
  // Not in the export-filter registry.
  bool NoRegister() const { return FNoRegister; }
  // "1,3,5-12"; "" means every page.
  const UnicodeString& PageNumbers() const { return FPageNumbers; }
  void SetPageNumbers(const UnicodeString& v) { FPageNumbers = v; }
  TfrxReport* Report() const { return FReport; }
  void SetReport(TfrxReport* v) { FReport = v; }
  bool ShowDialog() const { return FShowDialog; }
  void SetShowDialog(bool v) { FShowDialog = v; }
  // A caller-supplied output stream instead of a file (not owned).
  TStream* Stream() const { return FStream; }
  void SetStream(TStream* v) { FStream = v; }
  bool UseFileCache() const { return FUseFileCache; }
  void SetUseFileCache(bool v) { FUseFileCache = v; }
  const UnicodeString& DefaultPath() const { return FDefaultPath; }
  void SetDefaultPath(const UnicodeString& v) { FDefaultPath = v; }
  bool SlaveExport() const { return FSlaveExport; }
  void SetSlaveExport(bool v) { FSlaveExport = v; }
  bool ShowProgress() const { return FShowProgress; }
  void SetShowProgress(bool v) { FShowProgress = v; }
  const UnicodeString& DefaultExt() const { return FDefaultExt; }
  void SetDefaultExt(const UnicodeString& v) { FDefaultExt = v; }
  const UnicodeString& FilterDesc() const { return FFilterDesc; }
  void SetFilterDesc(const UnicodeString& v) { FFilterDesc = v; }
  // Page headers only on the first page, page footers only on the last.
  bool SuppressPageHeadersFooters() const { return FSuppressPageHeadersFooters; }
  void SetSuppressPageHeadersFooters(bool v) { FSuppressPageHeadersFooters = v; }
  const UnicodeString& ExportTitle() const { return FTitle; }
  void SetExportTitle(const UnicodeString& v) { FTitle = v; }
  bool OverwritePrompt() const { return FOverwritePrompt; }
  void SetOverwritePrompt(bool v) { FOverwritePrompt = v; }
  // The files written; none until a filter makes the list (owned once set).
  TStrings* Files() const { return FFiles.get(); }
  void SetFiles(std::unique_ptr<TStrings> v) { FFiles = std::move(v); }
  double CreationTime() const { return FCreationTime; }
  void SetCreationTime(double v) { FCreationTime = v; }
  // Only objects placed on data bands.
  bool DataOnly() const { return FDataOnly; }
  void SetDataOnly(bool v) { FDataOnly = v; }
  // Open the written file in its program once the export ends. Every file format has the
  // setting, but each publishes it itself: the base filter's published properties stay its own.
  bool OpenAfterExport() const { return FOpenAfterExport; }
  void SetOpenAfterExport(bool v) { FOpenAfterExport = v; }

  // Raised before the options dialog / after it, before Start.
  TfrxExportFilterEvent OnBeforeExport, OnBeginExport;

 protected:
  bool FOpenAfterExport = false;

 private:
  void Init();

  bool FCurPage = false;
  bool FExportNotPrintable = false;
  UnicodeString FName;
  bool FNoRegister = false;
  UnicodeString FPageNumbers;
  TfrxReport* FReport = nullptr;
  bool FShowDialog = true;
  TStream* FStream = nullptr;
  bool FUseFileCache = true;
  UnicodeString FDefaultPath;
  bool FSlaveExport = false;
  bool FShowProgress = true;
  UnicodeString FDefaultExt;
  UnicodeString FFilterDesc;
  bool FSuppressPageHeadersFooters = false;
  UnicodeString FTitle;
  bool FOverwritePrompt = false;
  std::unique_ptr<TStrings> FFiles;
  double FCreationTime = 0;
  bool FDataOnly = false;
};

// CreateNoRegister of a filter class (T offers a constructor taking TfrxNoRegister).
template <class T>
std::unique_ptr<T> frxCreateNoRegister() {
  return std::make_unique<T>(TfrxNoRegister{});
}

// The export driver over a store: runs the protocol with Filter over Pages' prepared pages.
// ReleasePage, when given, is called for page index i after its step when the report has no
// preview (the store may drop its cached page). False without a filter, when the dialog was
// cancelled, or when a page step failed (that error is reported through the report's silent
// mode); true otherwise, also when Start refused or the report was terminated.
bool frxRunExport(TfrxCustomPreviewPages& Pages, TfrxCustomExportFilter* Filter,
                  const std::function<void(int32_t Index)>& ReleasePage = {});

// An export's error or notice for the user: it goes into the report's error list (so a silent
// run keeps it for the caller) and then through the report's silent mode (box, nothing, or
// raised). Without a report the message is raised.
void frxReportExportError(TfrxReport* Report, const UnicodeString& Message);

// The page whose paper and margins the one empty page (or sheet) of an export of a report
// without prepared pages takes: the report's first report page, else Default (a page of the
// default paper), so that every reader gets a page it can lay out.
TfrxReportPage& frxPaperOfEmptyReport(TfrxReport* Report, TfrxReportPage& Default);

}  // namespace vemora
