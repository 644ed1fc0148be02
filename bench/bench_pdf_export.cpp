// PDF export of the 100,000-row specification (3,220 pages): pages per second writing the
// frames of every view and the lines, with the document writer underneath (object numbers,
// deflated content streams, page objects, cross-reference table). Text belongs to the text
// writer and is left out here, so the figure is the writer's own. Goal: the writer holds one
// page's content at a time, so the memory it adds stays flat in the number of pages.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "BenchSample.h"
#include "engine/frxDBXComponents.h"
#include "engine/frxEngine.h"
#include "engine/frxPreviewPages.h"
#include "export/pdf/frxExportPDF.h"
#include "platform/db/DB.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxMemoView.h"
#include "report/frxReport.h"
#include "report/frxReportClasses.h"

namespace {

using namespace vemora;

using vemora::bench::PeakRssKb;

// The filter with memos reduced to their frames: what is measured is the frame, line and
// document writing, not text.
class TFramesAndLinesExport : public TfrxPDFExport {
 public:
  using TfrxPDFExport::TfrxPDFExport;
  void ExportObject(TfrxComponent* Obj) override {
    if (auto* memo = dynamic_cast<TfrxCustomMemoView*>(Obj)) {
      BeginView(memo);
      WriteFrame();
      ++Objects;
      return;
    }
    if (dynamic_cast<TfrxView*>(Obj)) ++Objects;
    TfrxPDFExport::ExportObject(Obj);
  }
  int64_t Objects = 0;
};

// The same walk over the prepared pages with a filter that writes nothing: what the driver and
// the rebuilding of pages cost, to set against the writer's figure.
class TNoOutputExport : public TfrxCustomExportFilter {
 public:
  using TfrxCustomExportFilter::TfrxCustomExportFilter;
  void ExportObject(TfrxComponent* Obj) override {
    if (dynamic_cast<TfrxView*>(Obj)) ++Objects;
  }
  int64_t Objects = 0;
};

template <class TFilter>
void BM_PdfExport(benchmark::State& state) {
  vemora::bench::RegisterSampleClasses();
  // The frames-and-lines figure was set at 100,000 lines whatever VEMORA_BENCH_ROWS says.
  const std::string database = vemora::bench::MakeSampleDatabase(100000);
  vemora::bench::TSampleConnection sample(database);

  TfrxReport report(nullptr);
  report.EngineOptions()->SetSilentMode(true);
  report.EngineOptions()->SetEnableThreadSafe(true);
  report.EngineOptions()->SetUseFileCache(true);
  if (!report.LoadFromFile(Utf8ToUnicode(VEMORA_SOURCE_DIR "/samples/bill_of_materials.xml"), true) ||
      !report.PrepareReport(true)) {
    state.SkipWithError("the sample report was not prepared");
    unlink(database.c_str());
    return;
  }
  const int pages = report.PreviewPages()->Count();

  char out[] = "/tmp/vemora-bench-pdf-outXXXXXX";
  const int fd = mkstemp(out);
  close(fd);
  const long rssBefore = PeakRssKb();
  int64_t bytes = 0, objects = 0;
  for (auto _ : state) {
    TFilter filter(TfrxNoRegister{});
    filter.SetShowDialog(false);
    filter.SetShowProgress(false);
    filter.SetFileName(Utf8ToUnicode(out));
    if (!report.PreviewPages()->Export(&filter)) {
      state.SkipWithError("export failed");
      break;
    }
    objects = filter.Objects;
    std::ifstream f(out, std::ios::binary | std::ios::ate);
    bytes = f.tellg();
  }
  state.counters["pages"] = pages;
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["fileMB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(pages) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peakRSSGrowthMB"] = static_cast<double>(PeakRssKb() - rssBefore) / 1024.0;
  // VEMORA_BENCH_PDF_OUT keeps the written file there, to look at.
  if (const char* keep = std::getenv("VEMORA_BENCH_PDF_OUT")) std::rename(out, keep);
  unlink(out);
  unlink(database.c_str());
}

}  // namespace

void BM_PdfFramesAndLines(benchmark::State& state) { BM_PdfExport<TFramesAndLinesExport>(state); }
void BM_PdfDriverOnly(benchmark::State& state) { BM_PdfExport<TNoOutputExport>(state); }

BENCHMARK(BM_PdfFramesAndLines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PdfDriverOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
