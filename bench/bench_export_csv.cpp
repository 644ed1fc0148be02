// The export grid and the CSV export over the 100,000-row bill of materials prepared from the
// shipped template (about 3,220 pages). The preparation is done once, outside the timing; each
// iteration lays every page out on the grid and writes the CSV file.
// Goal: under 1 s for grid + CSV on one core, with memory flat in the number of pages (the grid
// holds one page at a time).

#include <benchmark/benchmark.h>

#include "BenchSample.h"
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/frxDBXComponents.h"
#include "engine/frxEngine.h"
#include "export/csv/frxExportCSV.h"
#include "platform/db/SqlExpr.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxReport.h"
#include "report/frxReportClasses.h"

namespace {

const int kRows = vemora::bench::BenchRows();

using vemora::bench::ReadText;

using vemora::bench::PeakRssKb;

// A filter that takes every page and object and does nothing: the cost of walking the prepared
// pages, which the CSV figure includes and the grid does not cause.
class TNullExport : public vemora::TfrxCustomExportFilter {
 public:
  TNullExport() : TfrxCustomExportFilter(vemora::TfrxNoRegister{}) {}
  void ExportObject(vemora::TfrxComponent* Obj) override { ++Objects; }
  int64_t Objects = 0;
};

// Argument 0: the CSV export; 1: the page walk alone.
void BM_GridAndCsvExport(benchmark::State& state) {
  using namespace vemora;
  vemora::bench::RegisterSampleClasses();
  const std::string dbPath = vemora::bench::MakeSampleDatabase(kRows);
  vemora::bench::TSampleConnection sample(dbPath);

  TfrxReport report(nullptr);
  report.EngineOptions()->SetSilentMode(true);
  report.EngineOptions()->SetEnableThreadSafe(true);
  if (!report.LoadFromFile(Utf8ToUnicode(VEMORA_SOURCE_DIR "/samples/bill_of_materials.xml"), true) ||
      !report.PrepareReport(true)) {
    state.SkipWithError("sample not prepared");
    unlink(dbPath.c_str());
    return;
  }
  const int pages = report.PreviewPages()->Count();

  char outName[] = "/tmp/vemora-bench-csv-outXXXXXX";
  const int fd = mkstemp(outName);
  if (fd >= 0) close(fd);
  TfrxCSVExport csv(TfrxNoRegister{});
  csv.SetShowDialog(false);
  csv.SetShowProgress(false);
  csv.SetSeparator(u";");
  csv.SetFileName(Utf8ToUnicode(outName));

  TNullExport walk;
  walk.SetShowDialog(false);
  walk.SetShowProgress(false);
  TfrxCustomExportFilter* filter = state.range(0) == 0 ? static_cast<TfrxCustomExportFilter*>(&csv) : &walk;
  const long rssBefore = PeakRssKb();
  for (auto _ : state) {
    if (!report.Export(filter)) {
      state.SkipWithError("export failed");
      break;
    }
  }
  // VEMORA_BENCH_CSV_COPY names a file that receives the CSV written, to compare outputs.
  if (const char* copy = std::getenv("VEMORA_BENCH_CSV_COPY"); copy && state.range(0) == 0) {
    std::ifstream from(outName, std::ios::binary);
    std::ofstream to(copy, std::ios::binary | std::ios::trunc);
    to << from.rdbuf();
  }
  std::ifstream out(outName, std::ios::binary | std::ios::ate);
  state.counters["pages"] = pages;
  state.counters["csvMB"] = static_cast<double>(out.tellg()) / (1024.0 * 1024.0);
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(pages) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peakRSSGrowthMB"] = static_cast<double>(PeakRssKb() - rssBefore) / 1024.0;
  unlink(outName);
  unlink(dbPath.c_str());
}

}  // namespace

BENCHMARK(BM_GridAndCsvExport)->Unit(benchmark::kMillisecond)->Iterations(2)->Arg(0)->Arg(1);
