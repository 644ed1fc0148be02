// The 100,000-row bill of materials prepared from SQLite with the shipped template and exported to
// PDF with embedded subset fonts, preparation included. Goal: under 5 s on one core and a peak
// under 200 MB, flat in the number of pages.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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

// VEMORA_BENCH_ROWS sets a smaller count for profiling under an instruction counter.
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

// The sample schema with 20 sections, 400 products and kRows bill-of-materials lines, in a scratch
// file made once per run and removed at exit.
const std::string& DatabasePath() {
  static const std::string path = [] {
    char tmpl[] = "/tmp/vemora-bench-pdfXXXXXX";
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
    static const std::string keep = tmpl;
    std::atexit([] { unlink(keep.c_str()); });
    return std::string(tmpl);
  }();
  return path;
}

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_SpecificationToPdf(benchmark::State& state) {
  using namespace vemora;
  frxRegisterReportClasses();
  frxRegisterDBXClasses();
  frxRegisterEngine();
  TSQLConnection connection;
  connection.SetConnectionName(u"SQLITECONNECTION");
  connection.SetDriverName(u"Sqlite");
  connection.SetLoginPrompt(false);
  connection.Params().Add(u"DriverName=Sqlite");
  connection.Params().Add(u"Database=" + Utf8ToUnicode(DatabasePath()));
  TfrxDBXComponents components(nullptr);
  components.SetDefaultDatabase(&connection);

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
  for (auto _ : state) {
    if (!report.PrepareReport(true)) {
      state.SkipWithError(UnicodeToUtf8(report.Errors()->Text()).c_str());
      return;
    }
    TfrxPDFExport pdf(TfrxNoRegister{});
    pdf.SetShowDialog(false);
    pdf.SetShowProgress(false);
    pdf.SetEmbeddedFonts(true);
    pdf.SetFileName(Utf8ToUnicode(out));
    report.Export(&pdf);
    pages = report.PreviewPages()->Count();
    std::ifstream f(out, std::ios::binary | std::ios::ate);
    bytes = static_cast<long long>(f.tellg());
  }
  // VEMORA_BENCH_PDF_OUT keeps the written file there, to look at.
  if (const char* keep = std::getenv("VEMORA_BENCH_PDF_OUT")) std::rename(out, keep);
  unlink(out);
  state.counters["rows"] = kRows;
  state.counters["pages"] = pages;
  state.counters["fileMB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
  state.counters["peakRSSMB"] = static_cast<double>(PeakRssKb()) / 1024.0;
  state.counters["peakRSSGrowthMB"] = static_cast<double>(PeakRssKb() - rssBefore) / 1024.0;
}

}  // namespace

BENCHMARK(BM_SpecificationToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);
