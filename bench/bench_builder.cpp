// Preparing a 100,000-row bill of materials from SQLite with the shipped template: groups by section
// with sums, page header and the footer "Страница [Page#] из [TotalPages#]", two passes.
// Goal: under 2 s on one core, with memory flat in the number of pages.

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
#include "report/frxReport.h"
#include "report/frxReportClasses.h"

namespace {

const int kRows = vemora::bench::BenchRows();

using vemora::bench::ReadText;

using vemora::bench::PeakRssKb;

// Pages the process touched for the first time: in a virtual machine each such fault costs far
// more than the allocation that caused it, and the prepared pages are most of them.
long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

void BM_PrepareSpecification(benchmark::State& state) {
  using namespace vemora;
  vemora::bench::RegisterSampleClasses();
  vemora::bench::TSampleConnection sample;

  TfrxReport report(nullptr);
  report.EngineOptions()->SetSilentMode(true);
  report.EngineOptions()->SetEnableThreadSafe(true);
  // Argument 1: finished pages go to the temporary file past the memory limit.
  const bool fileCache = state.range(0) != 0;
  if (!report.LoadFromFile(Utf8ToUnicode(VEMORA_SOURCE_DIR "/samples/bill_of_materials.xml"), true)) {
    state.SkipWithError("template not loaded");
    return;
  }
  report.EngineOptions()->SetUseFileCache(fileCache);
  const long rssBefore = PeakRssKb();
  const long faultsBefore = MinorFaults();
  int pages = 0;
  for (auto _ : state) {
    if (!report.PrepareReport(true)) {
      state.SkipWithError(UnicodeToUtf8(report.Errors()->Text()).c_str());
      return;
    }
    pages = report.PreviewPages()->Count();
  }
  state.counters["rows"] = kRows;
  state.counters["pages"] = pages;
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kRows) * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
  state.counters["peakRSSGrowthMB"] = static_cast<double>(PeakRssKb() - rssBefore) / 1024.0;
  state.counters["minorFaults"] = benchmark::Counter(static_cast<double>(MinorFaults() - faultsBefore),
                                                     benchmark::Counter::kAvgIterations);
}

}  // namespace

// The file-cache run goes first: peak memory only grows, so its figure is not hidden by the other.
BENCHMARK(BM_PrepareSpecification)->Unit(benchmark::kMillisecond)->Iterations(2)->Arg(1)->Arg(0);
