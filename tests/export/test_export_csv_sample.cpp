// The bundled sample report exported to CSV and read back by an outside reader: python's csv
// module (delimiter ";", cp1251) must find every section heading, every bill-of-materials row
// and every section sum, in the order of the database.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/frxDBXComponents.h"
#include "engine/frxEngine.h"
#include "export/frxExportCSV.h"
#include "export/frxFileUtils.h"
#include "platform/db/SqlExpr.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxReport.h"
#include "report/frxReportClasses.h"

using namespace vemora;

namespace {

// An SQLite database is built from the sample's SQL files, the sample report is prepared from it
// and exported to CSV, and a python script compares the file with the same database. Everything
// lives in one temporary folder. The order matters: the database is closed before the report
// connects, and the report is prepared before it is exported.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// rc receives the raw status from pclose, which the caller takes apart with WIFEXITED and
// WEXITSTATUS, or -1 when no pipe could be opened.
std::string RunCommand(const std::string& command, int* rc) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) {
    *rc = -1;
    return out;
  }
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  *rc = pclose(p);
  return out;
}

// Expected tokens from the database, then a subsequence search over the fields the reader found.
const char* kChecker = R"py(
import csv, sqlite3, sys
csv_path, db_path = sys.argv[1], sys.argv[2]
with open(csv_path, encoding="cp1251", newline="") as f:
    fields = [c.strip() for row in csv.reader(f, delimiter=";") for c in row if c.strip()]
db = sqlite3.connect(db_path)
rows = db.execute("""SELECT s.NAME, q.POS, p.ARTICLE, p.PRICE * q.QUANTITY
  FROM TbSpecification q JOIN TbProducts p ON p.ID = q.PRODUCT_ID JOIN TbSections s ON s.ID = p.SECTION_ID
  ORDER BY s.SORTORDER, q.POS""").fetchall()
def money(v):
    return ("%.2f" % v).replace(".", ",")
expected, section, total = [], None, 0.0
for name, pos, article, amount in rows:
    if name != section:
        if section is not None:
            expected.append(money(total))
        expected.append(name)
        section, total = name, 0.0
    expected += [str(pos), article]
    total += amount
expected.append(money(total))
i = 0
for f in fields:
    if i < len(expected) and f == expected[i]:
        i += 1
if i != len(expected):
    print("missing from position %d: %r" % (i, expected[i]))
    sys.exit(1)
print("rows=%d tokens=%d" % (len(rows), len(expected)))
)py";

// The checker expects, per section, its name, then position and article of each row, then the sum.
// Rows of 10.00 and 5.50 end in "15,50". Other fields between these are passed over, but the order
// must hold.
TEST(CsvSample, ThePreparedSampleReadsBackInOrder) {
  // mkdtemp writes the final name over the X characters, so it needs a writable array.
  char tmpl[] = "/tmp/csvsampleXXXXXX";
  const std::string folder = ::mkdtemp(tmpl);
  // Runs on every way out, including a failed ASSERT. Being declared before the connection and the
  // report, it is destroyed after them, so the folder goes last.
  struct Cleanup {
    std::string Folder;
    ~Cleanup() {
      if (!std::getenv("VEMORA_KEEP_CSV_SAMPLE")) RemoveDirectoryTree(Utf8ToUnicode(Folder));
    }
  } cleanup{folder};
  const std::string dbPath = folder + "/sample.db";
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath.c_str(), &db), SQLITE_OK);
    // The schema must come first, since the data is inserted into its tables.
    for (const char* file : {"/samples/schema.sql", "/samples/data.sql"}) {
      const std::string sql = ReadText(std::string(VEMORA_SOURCE_DIR) + file);
      ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << file;
    }
    sqlite3_close(db);
  }

  frxRegisterReportClasses();
  frxRegisterDBXClasses();
  frxRegisterEngine();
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
  ASSERT_TRUE(report.LoadFromFile(Utf8ToUnicode(VEMORA_SOURCE_DIR "/samples/bill_of_materials.xml"), true));
  ASSERT_TRUE(report.PrepareReport(true)) << UnicodeToUtf8(report.Errors()->Text());

  TfrxCSVExport csv(TfrxNoRegister{});
  csv.SetShowDialog(false);
  csv.SetShowProgress(false);
  // Must equal the delimiter in the checker. It also leaves the decimal comma in amounts free of
  // conflict.
  csv.SetSeparator(u";");
  csv.SetFileName(Utf8ToUnicode(folder + "/sample.csv"));
  ASSERT_TRUE(report.Export(&csv));

  const std::string bytes = ReadText(folder + "/sample.csv");
  ASSERT_FALSE(bytes.empty());
  // The checker reads cp1251, where these three bytes would turn into characters stuck to the
  // first field.
  EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF");  // no byte-order mark
  {
    // The temporary stream closes at the end of the statement, so the script is complete before
    // python starts.
    std::ofstream(folder + "/check.py") << kChecker;
  }
  int rc = 0;
  // Error output is merged in, so a python traceback shows up in the failure message.
  const std::string out = RunCommand("python3 " + folder + "/check.py " + folder + "/sample.csv " + dbPath + " 2>&1", &rc);
  // The shell's "not found" status: no reader to check with.
  if (WIFEXITED(rc) && WEXITSTATUS(rc) == 127) GTEST_SKIP() << "python3 not installed";
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("rows="), std::string::npos) << out;
}

}  // namespace
