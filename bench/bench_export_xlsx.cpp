// The spreadsheet export over the 100,000-row bill of materials prepared from the shipped
// template (about 3,220 pages, some 800,000 cells), beside libxlsxwriter in constant-memory mode
// writing the same cells from plain arrays.
// Goal: at least libxlsxwriter's cells per second, with memory flat in the number of pages.
//
// What each figure holds (the report is prepared once, outside every timing):
// - BM_XlsxGrid: the page walk and the export grid alone (objects collected, rows and columns
//   built, cleared), one page at a time, with the grid settings of the spreadsheet export. The
//   grid is shared with the other exports; its cost is not the sheet writer's.
// - BM_XlsxExport: the whole export after preparation: page walk, grid, sheet writer, styles,
//   shared strings and the ZIP package at the output file. Argument 1: one sheet per page (the
//   grid holds one page); 0: one sheet for everything (the grid keeps its objects in a
//   temporary file and lays the rows out about a page at a time).
//   Its counter writerCells/s is the sheet writer alone from the grid: the cells over the
//   whole export's CPU time less the best BM_XlsxGrid CPU time of this run.
// - BM_LibXlsxWriterConstantMemory: libxlsxwriter writing as many cells, with the texts and
//   numbers made before the timing, and packing its file: a writer from values already at hand,
//   like ours from the grid. Both pack with zlib at the default level (6).
// userS and sysS split the (best) export's CPU time into user and system seconds.
//
// VEMORA_BENCH_ROWS sets the rows (default 100,000); VEMORA_BENCH_KEEP_XLSX names a file that
// keeps the last export's package.

#include <benchmark/benchmark.h>

#include "BenchSample.h"
#include <sqlite3.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/frxDBXComponents.h"
#include "engine/frxEngine.h"
#include "export/common/frxExportMatrix.h"
#include "export/office/frxExportXLSX.h"
#include "platform/db/SqlExpr.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxPages.h"
#include "report/frxReport.h"
#include "report/frxReportClasses.h"
#include "report/frxView.h"
#ifdef VEMORA_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

namespace {

using namespace vemora;

const int kRows = vemora::bench::BenchRows();

using vemora::bench::ReadText;

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

using vemora::bench::StatusKb;

// User and system CPU seconds of the process so far, apart.
struct TCpuSplit {
  double user = 0, sys = 0;
};
TCpuSplit CpuSplit() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return {static_cast<double>(ru.ru_utime.tv_sec) + static_cast<double>(ru.ru_utime.tv_usec) * 1e-6,
          static_cast<double>(ru.ru_stime.tv_sec) + static_cast<double>(ru.ru_stime.tv_usec) * 1e-6};
}

// Resets the peak resident size to the current one, so the peak after a run is that run's.
void ResetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The prepared sample, made once for every benchmark of the file.
bool RegisterClasses() {
  frxRegisterReportClasses();
  frxRegisterDBXClasses();
  frxRegisterEngine();
  return true;
}

struct TPreparedSample {
  TPreparedSample() {
    dbPath = vemora::bench::MakeSampleDatabase(kRows);
    connection.SetConnectionName(u"SQLITECONNECTION");
    connection.SetDriverName(u"Sqlite");
    connection.SetLoginPrompt(false);
    connection.Params().Add(u"DriverName=Sqlite");
    connection.Params().Add(u"Database=" + Utf8ToUnicode(dbPath));
    components.SetDefaultDatabase(&connection);
    report.EngineOptions()->SetSilentMode(true);
    report.EngineOptions()->SetEnableThreadSafe(true);
    ok = report.LoadFromFile(Utf8ToUnicode(VEMORA_SOURCE_DIR "/samples/bill_of_materials.xml"), true) &&
         report.PrepareReport(true);
  }
  ~TPreparedSample() { unlink(dbPath.c_str()); }
  bool registered = RegisterClasses();
  std::string dbPath;
  TSQLConnection connection;
  TfrxDBXComponents components{nullptr};
  TfrxReport report{nullptr};
  bool ok = false;
};

TPreparedSample& Sample() {
  static TPreparedSample sample;
  return sample;
}

// The export grid as the spreadsheet export fills it, one page at a time, and nothing written.
class TGridOnlyExport : public TfrxCustomExportFilter {
 public:
  TGridOnlyExport() : TfrxCustomExportFilter(TfrxNoRegister{}) {}
  bool Start() override {
    FMatrix = std::make_unique<TfrxIEMatrix>(UseFileCache(), UnicodeString());
    FMatrix->SetBackground(false);
    FMatrix->SetBackgroundImage(false);
    FMatrix->SetPrintable(ExportNotPrintable());
    FMatrix->SetRichText(false);
    FMatrix->SetPlainRich(false);
    FMatrix->SetDeleteHTMLTags(true);
    FMatrix->SetImages(true);
    FMatrix->SetWrapText(false);
    FMatrix->SetShowProgress(false);
    FMatrix->SetBrushAsBitmap(false);
    FMatrix->SetEMFPictures(true);
    FMatrix->SetEmptyLines(true);
    FMatrix->SetInaccuracy(2);
    FMatrix->SetDotMatrix(false);
    return true;
  }
  void ExportObject(TfrxComponent* Obj) override {
    if (TfrxPage* page = Obj->Page()) page->SetTop(FMatrix->Inaccuracy());
    if (Obj->Name() == u"_pagebackground") return;
    auto* view = dynamic_cast<TfrxView*>(Obj);
    if (view && (view->Visibility() & (1u << vsExport)) != 0) FMatrix->AddObject(view);
  }
  void FinishPage(TfrxReportPage* Page, int32_t Index) override {
    if (Page)
      FMatrix->AddPage(Page->Orientation(), Page->Width(), Page->Height(), Page->LeftMargin(), Page->TopMargin(),
                       Page->RightMargin(), Page->BottomMargin(), Page->MirrorMargins(), Index);
    else
      FMatrix->AddPage(poPortrait, 0, 0, 0, 0, 0, 0, false, Index);
    FMatrix->Prepare();
    for (int32_t y = 0; y < FMatrix->Height() - 1; ++y)
      for (int32_t x = 0; x < FMatrix->Width() - 1; ++x) Cells += FMatrix->GetCell(x, y) >= 0;
    FMatrix->Clear();
  }
  void Finish() override { FMatrix.reset(); }
  int64_t Cells = 0;

 private:
  std::unique_ptr<TfrxIEMatrix> FMatrix;
};

// The best CPU seconds of one grid pass seen in this run, for the writer's own rate.
double gBestGridSeconds = 0;
// The cells written by the last report export, for the yardstick to write as many.
int64_t gReportCells = 0;

void BM_XlsxGrid(benchmark::State& state) {
  TPreparedSample& sample = Sample();
  if (!sample.ok) {
    state.SkipWithError("sample not prepared");
    return;
  }
  TGridOnlyExport grid;
  grid.SetShowDialog(false);
  grid.SetShowProgress(false);
  const long rssBefore = StatusKb("VmRSS:");
  ResetPeakRss();
  for (auto _ : state) {
    grid.Cells = 0;
    const double start = ProcessCpuSeconds();
    if (!sample.report.Export(&grid)) {
      state.SkipWithError("export failed");
      break;
    }
    const double spent = ProcessCpuSeconds() - start;
    if (gBestGridSeconds == 0 || spent < gBestGridSeconds) gBestGridSeconds = spent;
  }
  state.counters["cells"] = static_cast<double>(grid.Cells);
  state.counters["cells/s"] = benchmark::Counter(static_cast<double>(grid.Cells) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
  state.counters["peakRSSGrowthMB"] = static_cast<double>(StatusKb("VmHWM:") - rssBefore) / 1024.0;
}

// Argument: 1 one sheet per page, 0 one sheet for everything (laid out a window of rows at a time).
void BM_XlsxExport(benchmark::State& state) {
  TPreparedSample& sample = Sample();
  if (!sample.ok) {
    state.SkipWithError("sample not prepared");
    return;
  }
  char outName[] = "/tmp/vemora-bench-xlsx-outXXXXXX";
  const int fd = mkstemp(outName);
  if (fd >= 0) close(fd);
  TfrxXLSXExport xlsx(TfrxNoRegister{});
  xlsx.SetShowDialog(false);
  xlsx.SetShowProgress(false);
  xlsx.SetSingleSheet(state.range(0) == 0);
  xlsx.SetFileName(Utf8ToUnicode(outName));
  const long rssBefore = StatusKb("VmRSS:");
  ResetPeakRss();
  double best = 0;
  TCpuSplit bestSplit;
  for (auto _ : state) {
    const double start = ProcessCpuSeconds();
    const TCpuSplit splitStart = CpuSplit();
    if (!sample.report.Export(&xlsx)) {
      state.SkipWithError("export failed");
      break;
    }
    const double spent = ProcessCpuSeconds() - start;
    const TCpuSplit splitEnd = CpuSplit();
    if (best == 0 || spent < best) {
      best = spent;
      bestSplit = {splitEnd.user - splitStart.user, splitEnd.sys - splitStart.sys};
    }
  }
  const long peak = StatusKb("VmHWM:");
  // An export that could not start reports no error to the bench; it writes no cells.
  if (xlsx.CellsWritten() == 0) state.SkipWithError("nothing exported");
  gReportCells = xlsx.CellsWritten();
  std::ifstream out(outName, std::ios::binary | std::ios::ate);
  const auto cells = static_cast<double>(xlsx.CellsWritten());
  state.counters["cells"] = cells;
  state.counters["cells/s"] =
      benchmark::Counter(cells * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  if (gBestGridSeconds > 0 && best > gBestGridSeconds && state.range(0) == 1)
    state.counters["writerCells/s"] = cells / (best - gBestGridSeconds);
  state.counters["xlsxMB"] = static_cast<double>(out.tellg()) / (1024.0 * 1024.0);
  state.counters["peakRSSGrowthMB"] = static_cast<double>(peak - rssBefore) / 1024.0;
  state.counters["userS"] = bestSplit.user;
  state.counters["sysS"] = bestSplit.sys;
  if (const char* keep = std::getenv("VEMORA_BENCH_KEEP_XLSX"))
    std::filesystem::copy_file(outName, keep, std::filesystem::copy_options::overwrite_existing);
  unlink(outName);
}

#ifdef VEMORA_HAVE_XLSXWRITER
// Eight cells a row as the bill of materials has them: position, article, name, unit and
// quantity as text, mass, price and sum as numbers (column G stays empty).
void BM_LibXlsxWriterConstantMemory(benchmark::State& state) {
  const int64_t cells = gReportCells > 0 ? gReportCells : 800000;
  const int64_t rows = cells / 8;
  std::vector<std::string> position(static_cast<size_t>(rows)), article(400), name(400), quantity(13);
  for (int64_t r = 0; r < rows; ++r) position[static_cast<size_t>(r)] = std::to_string(r + 1);
  for (int i = 0; i < 400; ++i) {
    article[static_cast<size_t>(i)] = "ART-" + std::to_string(i + 1);
    name[static_cast<size_t>(i)] = "Лоток кабельный перфорированный " + std::to_string(i + 1);
  }
  for (int i = 0; i < 13; ++i) quantity[static_cast<size_t>(i)] = std::to_string(i + 1);
  char outName[] = "/tmp/vemora-bench-libxlsxXXXXXX";
  const int fd = mkstemp(outName);
  if (fd >= 0) close(fd);
  const long rssBefore = StatusKb("VmRSS:");
  ResetPeakRss();
  const TCpuSplit splitStart = CpuSplit();
  for (auto _ : state) {
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(outName, &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* money = workbook_add_format(wb);
    format_set_num_format(money, "0.00");
    for (int64_t r = 0; r < rows; ++r) {
      const auto row = static_cast<lxw_row_t>(r);
      const auto p = static_cast<size_t>(r % 400), q = static_cast<size_t>(r % 13);
      worksheet_write_string(ws, row, 0, position[static_cast<size_t>(r)].c_str(), nullptr);
      worksheet_write_string(ws, row, 1, article[p].c_str(), nullptr);
      worksheet_write_string(ws, row, 2, name[p].c_str(), nullptr);
      worksheet_write_string(ws, row, 3, "шт", nullptr);
      worksheet_write_string(ws, row, 4, quantity[q].c_str(), nullptr);
      worksheet_write_number(ws, row, 5, 1.25 * static_cast<double>(q + 1), money);
      worksheet_write_number(ws, row, 7, 100.0 + static_cast<double>(r % 300), money);
      worksheet_write_number(ws, row, 8, (100.0 + static_cast<double>(r % 300)) * static_cast<double>(q + 1), money);
    }
    workbook_close(wb);
  }
  const TCpuSplit splitEnd = CpuSplit();
  std::ifstream out(outName, std::ios::binary | std::ios::ate);
  state.counters["cells"] = static_cast<double>(rows * 8);
  state.counters["cells/s"] = benchmark::Counter(static_cast<double>(rows * 8) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
  state.counters["xlsxMB"] = static_cast<double>(out.tellg()) / (1024.0 * 1024.0);
  state.counters["peakRSSGrowthMB"] = static_cast<double>(StatusKb("VmHWM:") - rssBefore) / 1024.0;
  state.counters["userS"] = (splitEnd.user - splitStart.user) / static_cast<double>(state.iterations());
  state.counters["sysS"] = (splitEnd.sys - splitStart.sys) / static_cast<double>(state.iterations());
  unlink(outName);
}
#endif

}  // namespace

BENCHMARK(BM_XlsxGrid)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_XlsxExport)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(1)->Arg(0);
#ifdef VEMORA_HAVE_XLSXWRITER
BENCHMARK(BM_LibXlsxWriterConstantMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif
