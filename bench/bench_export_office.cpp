// The word-processing and OpenDocument spreadsheet exports over the 100,000-row bill of
// materials prepared from the shipped template (about 3,220 pages), after preparation. Both
// hold one page's grid at a time (a single ODS sheet, argument 1, keeps one grid over all
// pages). BM_PageWalkAndGrid is the part the writers do not own: the pages rebuilt from the
// prepared store and a grid made and prepared per page, nothing written; the writers' own
// cost is the difference.
// Goal: under 3 s each on one core.

#include <benchmark/benchmark.h>

#include "BenchSample.h"
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "engine/frxDBXComponents.h"
#include "engine/frxEngine.h"
#include "export/office/frxExportDOCX.h"
#include "export/common/frxExportMatrix.h"
#include "export/office/frxExportODF.h"
#include "platform/db/SqlExpr.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxReport.h"
#include "report/frxReportClasses.h"
#include "report/frxView.h"

namespace {

const int kRows = vemora::bench::BenchRows();

using vemora::bench::ReadText;

using vemora::bench::PeakRssKb;

// Prepares the sample once per run and exports it through the filter.
void RunExport(benchmark::State& state, vemora::TfrxCustomExportFilter& filter) {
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
  char outName[] = "/tmp/vemora-bench-office-outXXXXXX";
  const int fd = mkstemp(outName);
  if (fd >= 0) close(fd);
  filter.SetShowDialog(false);
  filter.SetShowProgress(false);
  filter.SetFileName(Utf8ToUnicode(outName));
  const long rssBefore = PeakRssKb();
  for (auto _ : state) {
    if (!report.Export(&filter)) {
      state.SkipWithError("export failed");
      break;
    }
  }
  std::ifstream out(outName, std::ios::binary | std::ios::ate);
  state.counters["pages"] = static_cast<double>(report.PreviewPages()->Count());
  state.counters["fileMB"] = static_cast<double>(out.tellg()) / (1024.0 * 1024.0);
  state.counters["peakRSSGrowthMB"] = static_cast<double>(PeakRssKb() - rssBefore) / 1024.0;
  // VEMORA_BENCH_KEEP=1 keeps the exported file to look at; its name goes to stderr.
  if (std::getenv("VEMORA_BENCH_KEEP"))
    std::fprintf(stderr, "kept %s\n", outName);
  else
    unlink(outName);
  unlink(dbPath.c_str());
}

// Walks the pages and builds each page's grid as the word-processing export sets it up.
class TGridOnlyFilter : public vemora::TfrxCustomExportFilter {
 public:
  TGridOnlyFilter() : vemora::TfrxCustomExportFilter(vemora::TfrxNoRegister{}) {}
  void StartPage(vemora::TfrxReportPage*, int32_t) override {
    FMatrix = std::make_unique<vemora::TfrxIEMatrix>(false, vemora::UnicodeString());
    FMatrix->SetBackground(false);
    FMatrix->SetBackgroundImage(false);
    FMatrix->SetRichText(false);
    FMatrix->SetPlainRich(false);
    FMatrix->SetInaccuracy(2);
    FMatrix->SetDeleteHTMLTags(false);
    FMatrix->SetImages(true);
    FMatrix->SetWrapText(false);
    FMatrix->SetShowProgress(false);
    FMatrix->SetEmptyLines(true);
    FMatrix->SetBrushAsBitmap(false);
    FMatrix->SetEMFPictures(true);
    FMatrix->SetMaxCellWidth(500);
    FMatrix->SetMaxCellHeight(500);
  }
  void ExportObject(vemora::TfrxComponent* Obj) override {
    auto* view = dynamic_cast<vemora::TfrxView*>(Obj);
    if (FMatrix && view && Obj->Name() != u"_pagebackground" && (view->Visibility() & (1u << vemora::vsExport)) != 0)
      FMatrix->AddObject(view);
  }
  void FinishPage(vemora::TfrxReportPage*, int32_t) override {
    if (FMatrix) FMatrix->Prepare();
    FMatrix.reset();
  }

 private:
  std::unique_ptr<vemora::TfrxIEMatrix> FMatrix;
};

void BM_PageWalkAndGrid(benchmark::State& state) {
  TGridOnlyFilter grid;
  RunExport(state, grid);
}

void BM_DocxExport(benchmark::State& state) {
  vemora::TfrxDOCXExport docx(vemora::TfrxNoRegister{});
  RunExport(state, docx);
}

// Argument: 0 one table per page, 1 a single table.
void BM_OdsExport(benchmark::State& state) {
  vemora::TfrxODSExport ods(vemora::TfrxNoRegister{});
  ods.SetSingleSheet(state.range(0) == 1);
  RunExport(state, ods);
}

}  // namespace

BENCHMARK(BM_DocxExport)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OdsExport)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(0)->Arg(1);
BENCHMARK(BM_PageWalkAndGrid)->Unit(benchmark::kMillisecond)->Iterations(1);
