#pragma once
// The report builder: walks the report pages of a template over their datasets and lays the
// bands out top to bottom (vertical bands left to right), writing every finished band to the
// prepared-pages store. The run, passes and pages live in frxEngine.cpp, the band tree, the
// data-band loop, groups and reprinted headers in frxEngineBands.cpp, showing, stretching,
// splitting and keeping bands in frxEngineShow.cpp, and vertical bands in frxEngineVertical.cpp.

#include <chrono>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/rtl/Classes.h"
#include "report/frxInterfaces.h"

namespace vemora {

class TfrxAggregateList;
class TfrxBand;
class TfrxDataBand;
class TfrxGroupHeader;
class TfrxNullBand;
class TfrxReportComponent;
class TfrxStretcheable;
class TfrxSubreport;
class TfrxReportPage;
class TfrxXMLItem;

// A band printed again at the top of every new page and column.
struct TfrxHeaderListItem {
  TfrxBand* Band = nullptr;
  // X at which it was printed.
  double Left = 0;
  // Added while a keep block was running.
  bool IsInKeepList = false;
};

class TfrxHeaderList {
 public:
  TfrxHeaderList() = default;
  ~TfrxHeaderList() { Clear(); }
  TfrxHeaderList(const TfrxHeaderList&) = delete;
  TfrxHeaderList& operator=(const TfrxHeaderList&) = delete;

  void Clear() { FList.clear(); }
  int32_t Count() const { return static_cast<int32_t>(FList.size()); }
  TfrxHeaderListItem* GetItems(int32_t Index) { return FList.at(static_cast<size_t>(Index)).get(); }
  TfrxHeaderListItem* operator[](int32_t Index) { return GetItems(Index); }
  void AddItem(TfrxBand* ABand, double ALeft, bool AInKeepList);
  // The first item holding ABand; nothing when none does.
  void RemoveItem(TfrxBand* ABand);

 private:
  std::vector<std::unique_ptr<TfrxHeaderListItem>> FList;
};

// The objects of a band sorted out by kind once, for the shows of every row.
struct TfrxBandObjects {
  std::vector<TfrxComponent*> Objects;
  // Per object: the report component, the stretchable object, the subreport (none when not).
  std::vector<TfrxReportComponent*> Components;
  std::vector<TfrxStretcheable*> Stretcheables;
  std::vector<TfrxSubreport*> Subreports;
  // Per object: whether it is a dot-matrix text object (its bottom frame line sits a row lower).
  std::vector<bool> DotMatrix;
  bool HasSubreports = false;
  // The band's class and kind (a band made at the address of a freed one is sorted out afresh).
  const TClassInfo* Class = nullptr;
  bool IsData = false;
  bool IsGroupHeader = false;
  bool IsPageHeader = false;
  bool IsNull = false;
  bool IsOverlay = false;
};

// The bands of a page found by class, kept while the page's object list stays as it was: the
// footers are asked for at every band shown.
struct TfrxPageBandCache {
  const TfrxReportPage* Page = nullptr;
  std::vector<TfrxComponent*> Objects;
  std::vector<std::pair<const TClassInfo*, TfrxBand*>> Found;
};

class TfrxEngine : public TfrxCustomEngine {
 public:
  VEMORA_CLASS_INFO(TfrxEngine)
  explicit TfrxEngine(TfrxReport* AReport);
  ~TfrxEngine() override;

  // ---- the builder interface ----
  // With an endless-height page: CurY + footer height.
  double GetPageHeight() const override;
  // Column footer, the summary on the last page, the page footer and a top overlay.
  void EndPage() override;
  void BreakAllKeep() override;
  // The next page column, or a new page after the last one.
  void NewColumn() override;
  // Ends the output page and starts the next one (moving a running keep block along).
  void NewPage() override;
  void ShowBand(TfrxBand* Band) override;
  void ShowBand(const TClassInfo& BandClass) override;
  // Column header and page header with their child chains.
  double HeaderHeight() override;
  // Column footer and page footer, children not counted.
  double FooterHeight() override;
  // Height still free above the footers (1000000 on an endless-height page).
  double FreeSpace() override;
  Variant GetAggregateValue(const UnicodeString& Name, const UnicodeString& Expression, TfrxBand* Band,
                            int32_t Flags) override;
  // One preparation appended to the store; false when stopped by a dialog or by errors found
  // at initialization. APage: run only that page.
  bool Run(bool ARunDialogs, bool AClearLast = false, TfrxPage* APage = nullptr) override;

  // ---- run ----
  // Run-start state and the band-tree and dataset checks; true when the error list is empty.
  bool Initialize();
  // Datasets finalized, store finished (also when finalizing fails).
  void Finalize();

  // ---- band tree, data bands, groups, reprinted headers ----
  // Links headers, footers, groups and nesting levels of the page's bands of one orientation;
  // problems become lines of Errors.
  void BuildBandTree(TfrxReportPage* Page, bool Vertical, TStrings& Errors);
  // The top-level data bands of a page / the sub-bands of a data band.
  void RunDataBands(TfrxReportPage* Page);
  void RunDataBands(TfrxBand* Band);
  // Whether a page or data band has something to print (PrintIfDetailEmpty answers true).
  bool HasDetailRows(TfrxComponent* PageOrBand, bool PrintIfDetailEmpty);
  void AddToReprintList(TfrxBand* Band);
  void RemoveFromReprintList(TfrxBand* Band);
  // Memos directly on the band forget their last value.
  void ClearMemoLastValues(TfrxBand* Band);
  void AddBandOutlineItem(TfrxBand* Band);
  void OutlineBandUp(TfrxBand* Band);
  // Tells the notify list of a shown data row.
  void NotifyObjects(TfrxBand* Band);

  // ---- showing bands ----
  void OutputBand(TfrxBand* Band);
  void PrepareBandToShow(TfrxBand* Band);
  void FinishBandPrint(TfrxBand* Band);
  // APosition 0: the store's current position.
  void BeginKeepBlock(TfrxBand* Band, int32_t APosition = 0);
  void EndKeepBlock(TfrxBand* Band);
  // Once per band: which objects lie directly below which.
  void FindShiftChildren(TfrxBand* Band);

  // ---- vertical bands ----
  // Fills a horizontal band with the cells of the vertical bands crossing it.
  void BuildVerticalBands(TfrxBand* Band);
  void ShowVerticalBand(TfrxBand* Band);
  // Puts the filled master band onto its vertical pages.
  void OutputVerticalPages(TfrxBand* Band);
  void AddToVReprintList(TfrxBand* Band);
  void RemoveFromVReprintList(TfrxBand* Band);

  // ---- state ----
  TfrxAggregateList* Aggregates() const { return FAggregates.get(); }
  TfrxHeaderList* HeaderList() const { return FHeaderList.get(); }
  TfrxReportPage* Page() const { return FPage; }
  TfrxBand* CurBand() const { return FCurBand; }
  bool Keeping() const { return FKeeping; }
  double PageCurX() const { return FPageCurX; }

 private:
  // frxEngine.cpp
  bool RunDialogs();
  void RunOnePass(TfrxPage* APage);
  void RunReportPages(TfrxPage* APage);
  void RunReportPage(TfrxReportPage* Page);
  void RunPageCopy(TfrxReportPage* Page);
  void StartPage();
  void AddPageWithHeaders();
  void ShowPageObjects();
  void ShowColumnFooter();
  void ShowPageEndBand(TfrxBand* Band);
  void StartNextColumn();
  void AddPageOutline();
  void UpdateEndlessPageSize();
  void PumpMessages();
  TfrxBand* FindPageBand(const TClassInfo& BandClass) const;
  // The page's column position number Column (millimetres) in pixels.
  double ColumnPositionX(int32_t Column) const;
  bool EndlessHeight() const;

  // frxEngineBands.cpp
  void RunDataBandList(const std::vector<TfrxBand*>& Bands);
  // First row, row counters 1, first column, memo last values cleared; the band's first group
  // header or none.
  TfrxGroupHeader* StartBandRows(TfrxDataBand* Band);
  void InitGroups(TfrxDataBand* Band, TfrxGroupHeader* Group, int32_t Level, bool First);
  void CheckGroups(TfrxDataBand* Band, TfrxGroupHeader* Group, int32_t ColumnPosition, double RowY);
  void FinishGroups(TfrxGroupHeader* Group, int32_t Level, TfrxDataBand* Band);
  void CheckDrill(TfrxDataBand* Band, TfrxGroupHeader* Group);
  void NextDataColumn(TfrxDataBand* Band, int32_t ColumnPosition, int32_t& HeaderPosition, double RowY,
                      double HeaderY);
  void ShowKeptFooter(TfrxDataBand* Band, int32_t FooterPosition, bool StartKeep);

  // frxEngineShow.cpp
  void ShiftObjects(TfrxReportComponent* Parent, double Offset);
  void SplitBand(TfrxBand* Band);
  void CheckSuppress(TfrxBand* Band);
  void RunSubReports(TfrxBand* Band);
  void RunPrintOnParentSubReports(TfrxBand* Band);
  void RunSubReportPage(TfrxReportPage* Page);
  void AddBandToStore(TfrxBand* Band);
  // The band's objects sorted out by kind; made again when the band's objects changed.
  const TfrxBandObjects& ObjectsOf(TfrxBand* Band);
  // Runs Body, then finishes the band's print (also when Body raises) and resets its totals
  // unless Body answers false.
  template <class TBody>
  void PrintBand(TfrxBand* Band, TBody&& Body) {
    bool reset = true;
    try {
      reset = Body();
    } catch (...) {
      FinishBandPrint(Band);
      throw;
    }
    EndBandPrint(Band, reset);
  }
  // The band's print finished; its totals reset when Reset.
  void EndBandPrint(TfrxBand* Band, bool Reset);

  // frxEngineVertical.cpp
  void RunVerticalDataBands(const std::vector<TfrxBand*>& Bands);
  void PrepareVerticalMaster(TfrxBand* Band);

  std::unique_ptr<TfrxAggregateList> FAggregates;
  std::unique_ptr<TfrxHeaderList> FHeaderList;
  std::unique_ptr<TfrxHeaderList> FVHeaderList;
  std::vector<int32_t> FVPageList;
  // (data band, row number) of the rows being shown, outermost first.
  std::vector<std::pair<const TfrxBand*, int32_t>> FHBandNamesTree;

  TfrxReportPage* FPage = nullptr;
  TfrxBand* FCurBand = nullptr;
  TfrxBand* FLastBandOnPage = nullptr;
  TfrxBand* FStartNewPageBand = nullptr;
  TfrxBand* FVMasterBand = nullptr;
  double FPageCurX = 0;
  double FFirstColumnY = 0;
  double FPrevFooterHeight = 0;
  TfrxNullBand* FOutputTo = nullptr;
  bool FIsFirstBand = false;
  bool FIsFirstPage = false;
  bool FIsLastPage = false;
  bool FFirstReportPage = false;
  bool FTitlePrinted = false;
  bool FCallFromAddPage = false;
  bool FCallFromEndPage = false;
  bool FCallFromPHeader = false;
  bool FDontShowHeaders = false;

  // The keep block.
  bool FKeeping = false;
  TfrxBand* FKeepBand = nullptr;
  double FKeepCurY = 0;
  bool FKeepFooter = false;
  bool FKeepHeader = false;
  int32_t FKeepPosition = 0;
  TfrxXMLItem* FKeepOutline = nullptr;
  int32_t FKeepAnchor = 0;
  int32_t FSubSavePageN = -1;
  double FSubSaveCurY = -1;

  // Vertical state saved while a band with vertical bands is prepared.
  std::vector<int32_t> FSavedVPageList;
  TfrxBand* FSavedVMasterBand = nullptr;
  double FVSavedCurX = 0;
  std::unordered_map<const TfrxBand*, TfrxBandObjects> FBandObjects;
  mutable TfrxPageBandCache FPageBands;
  // The band ObjectsOf answered for last and its entry: a band's show asks several times.
  const TfrxBand* FLastObjectsBand = nullptr;
  TfrxBandObjects* FLastObjects = nullptr;
  TfrxBandObjects FTransientObjects;
  // When the message queue was last let run.
  std::chrono::steady_clock::time_point FLastPump{};
};

// Installs the builder as the one every new report creates for itself (with the store of
// frxRegisterPreviewPages, which it also installs), and report expressions as the values of
// query parameters.
void frxRegisterEngine();

}  // namespace vemora
