#pragma once
// The bill-of-materials sample the export and builder benchmarks share: the shipped schema
// filled with 20 sections, 400 products and a chosen number of lines, in a scratch SQLite file.

#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/frxDBXComponents.h"
#include "engine/frxEngine.h"
#include "platform/db/DB.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxReport.h"
#include "report/frxReportClasses.h"

namespace vemora::bench {

// VEMORA_BENCH_ROWS sets a smaller count for profiling under an instruction counter.
inline int BenchRows() {
  const char* rows = std::getenv("VEMORA_BENCH_ROWS");
  return rows && std::atoi(rows) > 0 ? std::atoi(rows) : 100000;
}

inline std::string ReadText(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A new scratch database of Rows lines; the caller removes it.
inline std::string MakeSampleDatabase(int Rows) {
  char tmpl[] = "/tmp/vemora-bench-sampleXXXXXX";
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
      std::to_string(Rows) +
      ")"
      " INSERT INTO TbSpecification SELECT x, x, (x % 400) + 1, 1 + x % 13, 'Примечание ' || (x % 10) FROM c;"
      "COMMIT;";
  sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return tmpl;
}

// One database of BenchRows() lines per process, made on first use and removed at exit.
inline const std::string& SampleDatabasePath() {
  static const std::string path = [] {
    std::string made = MakeSampleDatabase(BenchRows());
    static const std::string keep = made;
    std::atexit([] { unlink(keep.c_str()); });
    return made;
  }();
  return path;
}

inline long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The report, data and engine classes a template of the sample needs, registered once.
inline void RegisterSampleClasses() {
  frxRegisterReportClasses();
  frxRegisterDBXClasses();
  frxRegisterEngine();
}

// The sample database as the default connection of the templates loaded while this lives.
struct TSampleConnection {
  explicit TSampleConnection(const std::string& DatabasePath = SampleDatabasePath()) {
    connection.SetConnectionName(u"SQLITECONNECTION");
    connection.SetDriverName(u"Sqlite");
    connection.SetLoginPrompt(false);
    connection.Params().Add(u"DriverName=Sqlite");
    connection.Params().Add(u"Database=" + Utf8ToUnicode(DatabasePath));
    components.SetDefaultDatabase(&connection);
  }
  TSQLConnection connection;
  TfrxDBXComponents components{nullptr};
};

// The sample prepared once for the life of the process, its pages in memory or (PageFile) in
// the page file; null when it does not prepare.
inline TfrxReport* PreparedSampleReport(bool PageFile = false) {
  const auto prepare = [](bool pageFile) {
    RegisterSampleClasses();
    // Kept for the life of the process, as the prepared report is.
    new TSampleConnection;
    auto* r = new TfrxReport(nullptr);
    r->EngineOptions()->SetSilentMode(true);
    r->EngineOptions()->SetEnableThreadSafe(true);
    r->EngineOptions()->SetUseFileCache(pageFile);
    if (!r->LoadFromFile(Utf8ToUnicode(VEMORA_SOURCE_DIR "/samples/bill_of_materials.xml"), true) ||
        !r->PrepareReport(true))
      return static_cast<TfrxReport*>(nullptr);
    return r;
  };
  if (PageFile) {
    static TfrxReport* paged = prepare(true);
    return paged;
  }
  static TfrxReport* inMemory = prepare(false);
  return inMemory;
}

// A field of /proc/self/status ("VmRSS:", "VmHWM:") in kilobytes.
inline long StatusKb(const char* Field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t n = std::char_traits<char>::length(Field);
  while (std::getline(status, line))
    if (line.compare(0, n, Field) == 0) return std::atol(line.c_str() + n + 1);
  return 0;
}

}  // namespace vemora::bench
