// The shared path of every export over the 100,000-row bill of materials prepared from the
// shipped template (about 3,220 pages): rebuilding every prepared page and handing each object
// to an export that does nothing, with the pages in memory and through the temporary file.
// The preparation is done once, outside the timing. Goal: a small part of the exports' own
// goals (grid + CSV under 1 s, PDF under 5 s with preparation), memory flat in the pages.

#include <benchmark/benchmark.h>

#include "BenchSample.h"
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/frxDBXComponents.h"
#include "engine/frxEngine.h"
#include "platform/db/SqlExpr.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxExportFilter.h"
#include "report/frxReport.h"
#include "report/frxReportClasses.h"

namespace {

const int kRows = vemora::bench::BenchRows();

using vemora::bench::ReadText;

using vemora::bench::PeakRssKb;

// Takes every page and object and does nothing with them.
class TNullExport : public vemora::TfrxCustomExportFilter {
 public:
  TNullExport() : TfrxCustomExportFilter(vemora::TfrxNoRegister{}) {}
  void ExportObject(vemora::TfrxComponent*) override { ++Objects; }
  int64_t Objects = 0;
};

// Argument 0: the pages in memory; 1: finished pages in the temporary file, read back on the walk.
void BM_PreparedPagesSampleWalk(benchmark::State& state) {
  using namespace vemora;
  vemora::bench::RegisterSampleClasses();
  vemora::bench::TSampleConnection sample;

  TfrxReport report(nullptr);
  report.EngineOptions()->SetSilentMode(true);
  report.EngineOptions()->SetEnableThreadSafe(true);
  report.EngineOptions()->SetUseFileCache(state.range(0) != 0);
  if (!report.LoadFromFile(Utf8ToUnicode(VEMORA_SOURCE_DIR "/samples/bill_of_materials.xml"), true) ||
      !report.PrepareReport(true)) {
    state.SkipWithError("sample not prepared");
    return;
  }
  const int pages = report.PreviewPages()->Count();
  TNullExport walk;
  walk.SetShowDialog(false);
  walk.SetShowProgress(false);
  const long rssBefore = PeakRssKb();
  for (auto _ : state) {
    walk.Objects = 0;
    if (!report.Export(&walk)) {
      state.SkipWithError("walk failed");
      break;
    }
  }
  state.counters["pages"] = pages;
  state.counters["objects"] = static_cast<double>(walk.Objects);
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(pages) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peakRSSGrowthMB"] = static_cast<double>(PeakRssKb() - rssBefore) / 1024.0;
}

}  // namespace

BENCHMARK(BM_PreparedPagesSampleWalk)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(1)->Arg(0);
