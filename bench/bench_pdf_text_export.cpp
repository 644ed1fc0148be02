// The 100,000-row bill of materials prepared from SQLite with the shipped template and exported to
// PDF with the viewer's settings (EmbeddedFonts off, which still embeds every font as a subset),
// preparation included. Goal: under 5 s on one core and a peak
// under 200 MB, flat in the number of pages.

#include <benchmark/benchmark.h>

#include "BenchSample.h"
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/frxDBXComponents.h"
#include "engine/frxEngine.h"
#include "export/pdf/frxExportPDF.h"
#include "platform/db/SqlExpr.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxReport.h"
#include "report/frxReportClasses.h"

namespace {

const int kRows = vemora::bench::BenchRows();

using vemora::bench::ReadText;

using vemora::bench::PeakRssKb;

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_SpecificationToPdf(benchmark::State& state) {
  using namespace vemora;
  vemora::bench::RegisterSampleClasses();
  vemora::bench::TSampleConnection sample;

  TfrxReport report(nullptr);
  report.EngineOptions()->SetSilentMode(true);
  report.EngineOptions()->SetEnableThreadSafe(true);
  if (!report.LoadFromFile(Utf8ToUnicode(VEMORA_SOURCE_DIR "/samples/bill_of_materials.xml"), true)) {
    state.SkipWithError("template not loaded");
    return;
  }
  report.EngineOptions()->SetUseFileCache(true);
  char out[] = "/tmp/vemora-bench-pdf-outXXXXXX";
  const int fd = mkstemp(out);
  if (fd >= 0) close(fd);
  const long rssBefore = PeakRssKb();
  int pages = 0;
  long long bytes = 0;
  double prepareCpu = 0, exportCpu = 0;
  for (auto _ : state) {
    const double start = ProcessCpuSeconds();
    if (!report.PrepareReport(true)) {
      state.SkipWithError(UnicodeToUtf8(report.Errors()->Text()).c_str());
      return;
    }
    TfrxPDFExport pdf(TfrxNoRegister{});
    pdf.SetShowDialog(false);
    pdf.SetShowProgress(false);
    pdf.SetEmbeddedFonts(false);
    pdf.SetFileName(Utf8ToUnicode(out));
    const double prepared = ProcessCpuSeconds();
    report.Export(&pdf);
    prepareCpu += prepared - start;
    exportCpu += ProcessCpuSeconds() - prepared;
    pages = report.PreviewPages()->Count();
    std::ifstream f(out, std::ios::binary | std::ios::ate);
    bytes = static_cast<long long>(f.tellg());
  }
  // VEMORA_BENCH_PDF_OUT keeps the written file there, to look at.
  if (const char* keep = std::getenv("VEMORA_BENCH_PDF_OUT")) std::rename(out, keep);
  unlink(out);
  // The export's share (page rebuilding from the page cache included) apart from the preparation.
  state.counters["prepareCPUs"] = prepareCpu / static_cast<double>(state.iterations());
  state.counters["exportCPUs"] = exportCpu / static_cast<double>(state.iterations());
  state.counters["rows"] = kRows;
  state.counters["pages"] = pages;
  state.counters["fileMB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
  state.counters["peakRSSMB"] = static_cast<double>(PeakRssKb()) / 1024.0;
  state.counters["peakRSSGrowthMB"] = static_cast<double>(PeakRssKb() - rssBefore) / 1024.0;
}

}  // namespace

BENCHMARK(BM_SpecificationToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);
