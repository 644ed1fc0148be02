// The spreadsheet export over the 100,000-row bill of materials prepared from the shipped
// template (about 3,220 pages, some 800,000 cells), after preparation, one sheet per page so the
// grid holds one page at a time; beside it libxlsxwriter in constant-memory mode writing the
// same number of cells (text and numbers as the report has them) from a plain array.
// Goal: at least libxlsxwriter's cells per second, with memory flat in the number of pages.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/frxDBXComponents.h"
#include "engine/frxEngine.h"
#include "export/frxExportXLSX.h"
#include "platform/db/SqlExpr.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxReport.h"
#include "report/frxReportClasses.h"
#ifdef VEMORA_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

namespace {

const int kRows = [] {
  const char* rows = std::getenv("VEMORA_BENCH_ROWS");
  return rows && std::atoi(rows) > 0 ? std::atoi(rows) : 100000;
}();

std::string ReadText(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The sample schema with 20 sections, 400 products and kRows lines, as the builder benchmark
// makes it.
std::string MakeDatabase() {
  char tmpl[] = "/tmp/vemora-bench-xlsxXXXXXX";
  const int fd = mkstemp(tmpl);
  if (fd < 0) std::abort();
  close(fd);
  sqlite3* db = nullptr;
  sqlite3_open(tmpl, &db);
  const std::string schema = ReadText(VEMORA_SOURCE_DIR "/samples/schema.sql");
  sqlite3_exec(db, schema.c_str(), nullptr, nullptr, nullptr);
  const std::string fill =
      "BEGIN;"
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 20)"
      " INSERT INTO TbSections SELECT x, x, 'Раздел ' || x FROM c;"
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 400)"
      " INSERT INTO TbProducts SELECT x, (x % 20) + 1, 'ART-' || x, 'Лоток кабельный перфорированный ' || x,"
      " 'шт', 1.25 + x % 7, 100 + x % 300 FROM c;"
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
      std::to_string(kRows) +
      ")"
      " INSERT INTO TbSpecification SELECT x, x, (x % 400) + 1, 1 + x % 13, 'Примечание ' || (x % 10) FROM c;"
      "COMMIT;";
  sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return tmpl;
}

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}


// The cells written by the last report export, for the yardstick to write as many.
int64_t gReportCells = 0;

// Argument: 1 one sheet per page, 0 one sheet for everything (the grid then holds all pages).
void BM_XlsxExport(benchmark::State& state) {
  using namespace vemora;
  frxRegisterReportClasses();
  frxRegisterDBXClasses();
  frxRegisterEngine();
  const std::string dbPath = MakeDatabase();
  TSQLConnection connection;
  connection.SetConnectionName(u"SQLITECONNECTION");
  connection.SetDriverName(u"Sqlite");
  connection.SetLoginPrompt(false);
  connection.Params().Add(u"DriverName=Sqlite");
  connection.Params().Add(u"Database=" + Utf8ToUnicode(dbPath));
  TfrxDBXComponents components(nullptr);
  components.SetDefaultDatabase(&connection);
  TfrxReport report(nullptr);
  report.EngineOptions()->SetSilentMode(true);
  report.EngineOptions()->SetEnableThreadSafe(true);
  if (!report.LoadFromFile(Utf8ToUnicode(VEMORA_SOURCE_DIR "/samples/bill_of_materials.xml"), true) ||
      !report.PrepareReport(true)) {
    state.SkipWithError("sample not prepared");
    unlink(dbPath.c_str());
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
  const long rssBefore = PeakRssKb();
  for (auto _ : state) {
    if (!report.Export(&xlsx)) {
      state.SkipWithError("export failed");
      break;
    }
  }
  gReportCells = xlsx.CellsWritten();
  std::ifstream out(outName, std::ios::binary | std::ios::ate);
  state.counters["cells"] = static_cast<double>(xlsx.CellsWritten());
  state.counters["cells/s"] = benchmark::Counter(
      static_cast<double>(xlsx.CellsWritten()) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["xlsxMB"] = static_cast<double>(out.tellg()) / (1024.0 * 1024.0);
  state.counters["peakRSSGrowthMB"] = static_cast<double>(PeakRssKb() - rssBefore) / 1024.0;
  unlink(outName);
  unlink(dbPath.c_str());
}

#ifdef VEMORA_HAVE_XLSXWRITER
// Nine cells a row as the bill of materials has them: position, article, name, unit and
// quantity as text, mass, price and sum as numbers, one empty column.
void BM_LibXlsxWriterConstantMemory(benchmark::State& state) {
  const int64_t cells = gReportCells > 0 ? gReportCells : 800000;
  const int64_t rows = cells / 8;
  std::vector<std::string> names(400);
  for (int i = 0; i < 400; ++i) names[i] = "Лоток кабельный перфорированный " + std::to_string(i + 1);
  char outName[] = "/tmp/vemora-bench-libxlsxXXXXXX";
  const int fd = mkstemp(outName);
  if (fd >= 0) close(fd);
  for (auto _ : state) {
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(outName, &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* money = workbook_add_format(wb);
    format_set_num_format(money, "0.00");
    for (int64_t r = 0; r < rows; ++r) {
      const auto row = static_cast<lxw_row_t>(r);
      worksheet_write_string(ws, row, 0, std::to_string(r + 1).c_str(), nullptr);
      worksheet_write_string(ws, row, 1, ("ART-" + std::to_string(r % 400 + 1)).c_str(), nullptr);
      worksheet_write_string(ws, row, 2, names[static_cast<size_t>(r % 400)].c_str(), nullptr);
      worksheet_write_string(ws, row, 3, "шт", nullptr);
      worksheet_write_string(ws, row, 4, std::to_string(1 + r % 13).c_str(), nullptr);
      worksheet_write_number(ws, row, 5, 1.25 * static_cast<double>(1 + r % 13), money);
      worksheet_write_number(ws, row, 7, 100.0 + static_cast<double>(r % 300), money);
      worksheet_write_number(ws, row, 8, (100.0 + static_cast<double>(r % 300)) * static_cast<double>(1 + r % 13), money);
    }
    workbook_close(wb);
  }
  state.counters["cells"] = static_cast<double>(rows * 8);
  state.counters["cells/s"] = benchmark::Counter(static_cast<double>(rows * 8) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
  unlink(outName);
}
#endif

}  // namespace

BENCHMARK(BM_XlsxExport)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(1)->Arg(0);
#ifdef VEMORA_HAVE_XLSXWRITER
BENCHMARK(BM_LibXlsxWriterConstantMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif
