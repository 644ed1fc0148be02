#pragma once
// Small stand-ins for the report builder and the prepared-pages store, for tests of the
// report's run time: the builder runs a test-given step per run, the store keeps report pages
// in memory and exports them through the report layer's export driver.

#include <functional>
#include <memory>
#include <vector>

#include "report/frxExportFilter.h"
#include "report/frxInterfaces.h"
#include "report/frxPages.h"
#include "report/frxReport.h"

namespace vemora::test {

class RunEngine : public TfrxCustomEngine {
 public:
  using TfrxCustomEngine::TfrxCustomEngine;
  void EndPage() override {}
  void NewColumn() override {}
  void NewPage() override {}
  void ShowBand(TfrxBand*) override {}
  void ShowBand(const TClassInfo&) override {}
  double HeaderHeight() override { return 0; }
  double FooterHeight() override { return 0; }
  double FreeSpace() override { return 0; }
  // Records the call; returns AggregateResult.
  Variant GetAggregateValue(const UnicodeString& Name, const UnicodeString& Expression, TfrxBand* Band,
                            int32_t Flags) override;
  // Sets Running for the call's duration and calls Step (when set); returns its result (true
  // without one).
  bool Run(bool ARunDialogs, bool AClearLast, TfrxPage* APage) override;

  std::function<bool(RunEngine& Engine)> Step;
  int Runs = 0;
  struct Aggregate {
    UnicodeString Name, Expression;
    TfrxBand* Band;
    int32_t Flags;
  };
  std::vector<Aggregate> Aggregates;
  Variant AggregateResult = Variant(0);
};

class RunPages : public TfrxCustomPreviewPages {
 public:
  using TfrxCustomPreviewPages::TfrxCustomPreviewPages;
  int32_t Count() const override { return static_cast<int32_t>(Pages.size()); }
  TfrxReportPage* GetPage(int32_t Index) override;
  TPoint GetPageSize(int32_t) override { return TPoint{}; }
  void Clear() override {
    Pages.clear();
    FCurPage = -1;
  }
  void Initialize() override {}
  void AddObject(TfrxComponent*) override {}
  // Appends a page with default margins (10 mm).
  void AddPage(TfrxReportPage*) override;
  void AddSourcePage(TfrxReportPage*) override {}
  void AddToSourcePage(TfrxComponent*) override {}
  void BeginPass() override {}
  void ClearFirstPassPages() override {}
  void CutObjects(int32_t) override {}
  void Finish() override {}
  void IncLogicalPageNumber() override {}
  void ResetLogicalPageNumber() override {}
  void PasteObjects(double, double) override {}
  void ShiftAnchors(int32_t, int32_t) override {}
  void AddPicture(TfrxPictureView*) override {}
  bool BandExists(TfrxBand*) override { return false; }
  int32_t GetCurPosition() override { return 0; }
  int32_t GetAnchorCurPosition() override { return 0; }
  double GetLastY(double) override { return 0; }
  int32_t GetLogicalPageNo() override { return LogicalPageNo; }
  int32_t GetLogicalTotalPages() override { return LogicalTotalPages; }
  void AddEmptyPage(int32_t) override {}
  void DeletePage(int32_t) override {}
  void ModifyPage(int32_t, TfrxReportPage*) override {}
  void DrawPage(int32_t, TCanvas*, double, double, double, double) override {}
  void ObjectOver(int32_t, int32_t, int32_t, int32_t, uint32_t, double, double, double, int16_t&,
                  TfrxMouseIntEvents) override {}
  void AddFrom(TfrxReport*) override {}
  void LoadFromStream(TStream&, bool) override {}
  void SaveToStream(TStream&) override {}
  bool LoadFromFile(const UnicodeString&, bool) override { return false; }
  void SaveToFile(const UnicodeString&) override {}
  bool Print() override { return false; }
  bool Export(TfrxCustomExportFilter* Filter) override {
    return frxRunExport(*this, Filter, [this](int32_t i) { Released.push_back(i); });
  }

  std::vector<std::unique_ptr<TfrxReportPage>> Pages;
  std::vector<int32_t> Released;
  int32_t LogicalPageNo = 1;
  int32_t LogicalTotalPages = 1;
};

// Installs the fakes as the factories of reports created while it lives (and puts the previous
// factories back afterwards).
class RunFactories {
 public:
  RunFactories();
  ~RunFactories();

 private:
  TfrxEngineFactory FSavedEngine;
  TfrxPreviewPagesFactory FSavedPages;
};

inline RunEngine* EngineOf(TfrxReport& R) { return static_cast<RunEngine*>(R.Engine()); }
inline RunPages* PagesOf(TfrxReport& R) { return static_cast<RunPages*>(R.PreviewPages()); }

// Captures what the error box shows while it lives.
class ErrorBoxCapture {
 public:
  ErrorBoxCapture();
  ~ErrorBoxCapture();
  std::vector<UnicodeString> Captions, Messages;
};

}  // namespace vemora::test
