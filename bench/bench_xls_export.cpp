// The 100,000-row bill of materials, prepared once, exported to a workbook: the export alone is
// timed, without worker threads and with 4 (argument: threads). Goal: under 3 s on one core, at
// least 1.7 times faster with 4 workers, memory flat with the file cache, and 1,000,000 cells a
// second or more (counter cells/s: the cell records written over the export's time). The
// viewer's own XLS export runs without workers (ParallelPages 0, Inaccuracy 10, file cache on):
// argument 0 is the viewer's mode, and the one the goal is measured in.

#include <benchmark/benchmark.h>

#include "BenchSample.h"
#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <sstream>
#include <string>

#include "engine/frxDBXComponents.h"
#include "engine/frxEngine.h"
#include "export/xls/frxExportBIFF.h"
#include "platform/db/SqlExpr.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxReport.h"
#include "report/frxReportClasses.h"

namespace {

const int kRows = vemora::bench::BenchRows();

using vemora::bench::ReadText;

// Bytes the allocator hands out at the moment.
double HeapInUseMb() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

// The resident set now (not its peak), in megabytes.
double RssMb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Samples the resident set every 5 ms while it lives: the highest value seen.
class TRssSampler {
 public:
  TRssSampler() : FThread([this] {
    while (!FStop.load()) {
      const double now = RssMb();
      if (now > FMax.load()) FMax = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }) {}
  ~TRssSampler() { Stop(); }
  double Stop() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
    return FMax.load();
  }

 private:
  std::atomic<bool> FStop{false};
  std::atomic<double> FMax{0};
  std::thread FThread;
};

using vemora::bench::PeakRssKb;

// The prepared sample, made on first use and kept for every run.
vemora::TfrxReport* PreparedReport() { return vemora::bench::PreparedSampleReport(); }

void BM_ExportXls(benchmark::State& state) {
  using namespace vemora;
  TfrxReport* report = PreparedReport();
  if (!report) {
    state.SkipWithError("the sample did not prepare");
    return;
  }
  char tmpl[] = "/tmp/vemora-bench-xls-outXXXXXX";
  const int fd = mkstemp(tmpl);
  if (fd >= 0) close(fd);
  const long rssBefore = PeakRssKb();
  const double heapBefore = HeapInUseMb();
  const double rssAtStart = RssMb();
  TRssSampler sampler;
  int64_t cells = 0;
  for (auto _ : state) {
    TfrxBIFFExport xls(TfrxNoRegister{});
    xls.SetShowDialog(false);
    xls.SetShowProgress(false);
    xls.SetUseFileCache(true);
    xls.SetInaccuracy(10);
    xls.SetParallelPages(state.range(0));
    xls.SetFileName(Utf8ToUnicode(tmpl));
    if (!report->Export(&xls)) {
      state.SkipWithError("export failed");
      break;
    }
    cells = xls.CellsWritten();
  }
  const double rssHighest = sampler.Stop();
  unlink(tmpl);
  state.counters["rows"] = kRows;
  // The cell records written, per export and per second of the export (preparation is outside).
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["cells/s"] =
      benchmark::Counter(static_cast<double>(cells) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // How far the resident set rose above where it stood before the exports: flat when the
  // pages' memory does not pile up.
  state.counters["exportRSSRiseMB"] = rssHighest - rssAtStart;
  state.counters["pages"] = report->PreviewPages()->Count();
  state.counters["peakRSSGrowthMB"] = static_cast<double>(PeakRssKb() - rssBefore) / 1024.0;
  // What the exports left allocated: nothing, when every page's memory went with its page.
  state.counters["heapHeldMB"] = HeapInUseMb() - heapBefore;
}

}  // namespace

BENCHMARK(BM_ExportXls)->Unit(benchmark::kMillisecond)->Iterations(2)->Arg(0)->Arg(4)->UseRealTime();
