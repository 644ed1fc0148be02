// Prepared pages: writing 100,000 objects as differences and rebuilding every page from them
// (goal: at least 1 million objects per second each way), and the memory held after preparing
// more and more pages through the temporary file (goal: flat in the number of pages).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "engine/frxPreviewPages.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxBands.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "report/frxReport.h"

namespace vemora {
namespace {

// Stands in for a real engine so that pages can be filled without running a report. The band and
// page calls do nothing and the measurements return zero, so objects reach the pages solely
// through TBenchReport::Prepare.
class TBenchEngine : public TfrxCustomEngine {
 public:
  explicit TBenchEngine(TfrxReport* Report) : TfrxCustomEngine(Report) { SetFinalPass(true); }
  void EndPage() override {}
  void NewColumn() override {}
  void NewPage() override {}
  void ShowBand(TfrxBand*) override {}
  void ShowBand(const TClassInfo&) override {}
  double HeaderHeight() override { return 0; }
  double FooterHeight() override { return 0; }
  double FreeSpace() override { return 0; }
  Variant GetAggregateValue(const UnicodeString&, const UnicodeString&, TfrxBand*, int32_t) override {
    return Variant();
  }
  bool Run(bool, bool, TfrxPage*) override { return true; }
};

constexpr int kRowsPerPage = 20;
constexpr int kColumns = 4;
// A row counts as five objects, the band and its four memos. The throughput figures multiply by
// this, so it must follow what Prepare adds.
constexpr int kObjectsPerPage = kRowsPerPage * (1 + kColumns);  // 100

// A report whose template page has one data band of four memos, and a way to prepare it.
struct TBenchReport {
  explicit TBenchReport(bool fileCache) {
    frxRegisterPreviewPages();
    report = std::make_unique<TfrxReport>();
    if (fileCache) {
      report->EngineOptions()->SetUseFileCache(true);
      report->EngineOptions()->SetMaxMemSize(4);
    }
    // static_cast checks nothing at run time, so the report must really hold a TfrxPreviewPages
    // here.
    pages = static_cast<TfrxPreviewPages*>(report->PreviewPages());
    engine = std::make_unique<TBenchEngine>(report.get());
    pages->SetEngine(engine.get());
    // The page, band and memos get their parent in the constructor and are not deleted by this
    // struct. The pointers kept to them are for use while the report lives.
    page = new TfrxReportPage(report.get());
    page->SetName(u"Page1");
    data = new TfrxMasterData(page);
    data->SetName(u"MasterData1");
    data->SetHeight(20);
    for (int c = 0; c < kColumns; ++c) {
      cells[c] = new TfrxMemoView(data);
      cells[c]->SetName(u"Cell" + IntToStr(c + 1));
      cells[c]->SetBounds(c * 150, 0, 150, 20);
    }
  }
  // Members are destroyed in reverse order, which would take the engine before the report.
  // Resetting the report here makes it go first, after the pages have been told to forget the
  // engine.
  ~TBenchReport() {
    pages->SetEngine(nullptr);
    report.reset();
  }

  // Starts by clearing the pages, so it can be called repeatedly on one object. One band and its
  // four memos serve for all rows: their position and texts are overwritten, then AddObject
  // records that state before the next row changes it.
  void Prepare(int pageCount) {
    pages->Clear();
    pages->Initialize();
    pages->AddSourcePage(page);
    pages->BeginPass();
    engine->SetRunning(true);
    int row = 0;
    for (int p = 0; p < pageCount; ++p) {
      pages->AddPage(page);
      // The row number runs on across pages while the top restarts: row 20 is the first of the
      // second page, at top 0.
      for (int r = 0; r < kRowsPerPage; ++r, ++row) {
        data->SetTop(r * 20.0);
        cells[0]->SetText(IntToStr(row));
        // The texts mix changing, repeating and constant values. Row 334 gives 334, a name ending
        // in 43, the fixed unit and 1002 % 1000 = 2.
        cells[1]->SetText(u"Лоток перфорированный " + IntToStr(row % 97));
        cells[2]->SetText(u"шт.");
        cells[3]->SetText(IntToStr(row * 3 % 1000));
        pages->AddObject(data);
      }
    }
    engine->SetRunning(false);
    pages->Finish();
  }

  std::unique_ptr<TfrxReport> report;
  std::unique_ptr<TBenchEngine> engine;
  TfrxPreviewPages* pages;
  TfrxReportPage* page;
  TfrxMasterData* data;
  TfrxMemoView* cells[kColumns];
};

// Takes the second field of statm, resident memory pages, and multiplies by the page size: 25,600
// pages of 4,096 bytes give 100 MB. Returns 0 if the file can't be opened or parsed.
double RssMegabytes() {
  long resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    long size = 0;
    if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

constexpr int kBenchPages = 100000 / kObjectsPerPage;  // 100,000 objects

void BM_PreparedPagesWrite(benchmark::State& state) {
  TBenchReport r(false);
  // From the second iteration on, the time includes clearing the pages of the one before.
  for (auto _ : state) r.Prepare(kBenchPages);
  state.SetItemsProcessed(state.iterations() * kBenchPages * kObjectsPerPage);
}
BENCHMARK(BM_PreparedPagesWrite)->Unit(benchmark::kMillisecond);

void BM_PreparedPagesReadBack(benchmark::State& state) {
  TBenchReport r(false);
  r.Prepare(kBenchPages);
  for (auto _ : state) {
    for (int p = 0; p < kBenchPages; ++p) benchmark::DoNotOptimize(r.pages->GetPage(p));
    // Dropped inside the timed loop so that the next iteration rebuilds the pages instead of
    // getting kept ones.
    r.pages->DropCachedPages();
  }
  state.SetItemsProcessed(state.iterations() * kBenchPages * kObjectsPerPage);
}
BENCHMARK(BM_PreparedPagesReadBack)->Unit(benchmark::kMillisecond);

void BM_PreparedPagesLoad(benchmark::State& state) {
  TBenchReport r(false);
  r.Prepare(kBenchPages);
  TMemoryStream saved;
  r.pages->SaveToStream(saved);
  TBenchReport target(false);
  for (auto _ : state) {
    // Saving and loading both move the stream position, so it is rewound before the load.
    saved.SetPosition(0);
    target.pages->LoadFromStream(saved);
  }
  state.SetItemsProcessed(state.iterations() * kBenchPages * kObjectsPerPage);
}
BENCHMARK(BM_PreparedPagesLoad)->Unit(benchmark::kMillisecond);

// The same through the temporary file, for growing page counts: the resident size after
// preparing and reading every page back should not grow with the pages.
void BM_PreparedPagesFileCacheRss(benchmark::State& state) {
  const int pageCount = static_cast<int>(state.range(0));
  double rss = 0;
  for (auto _ : state) {
    TBenchReport r(true);
    r.Prepare(pageCount);
    for (int p = 0; p < pageCount; ++p) benchmark::DoNotOptimize(r.pages->GetPage(p));
    // Read while r is still alive, so what the report holds is counted. The figure covers the
    // whole process, including anything earlier benchmarks left resident.
    rss = RssMegabytes();
  }
  // Doubled because an object is written once and read back once: 1,000 pages make 200,000 items.
  state.SetItemsProcessed(state.iterations() * pageCount * kObjectsPerPage * 2);
  state.counters["rss_MB"] = rss;
}
BENCHMARK(BM_PreparedPagesFileCacheRss)->Arg(1000)->Arg(4000)->Arg(16000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vemora
