// The bundled sample report exported to CSV and read back by an outside reader: python's csv
// module (delimiter ";", cp1251) must find every section heading, every bill-of-materials row
// and every section sum, in the order of the database, the product names word for word.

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
#include "export/csv/frxExportCSV.h"
#include "export/office/frxExportXLSX.h"
#include "export/common/frxFileUtils.h"
#include "platform/db/SqlExpr.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxReport.h"
#include "report/frxReportClasses.h"

using namespace vemora;

namespace {

// Binary mode keeps the bytes as written, which the byte-order mark check relies on. A file that
// cannot be opened gives an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Returns what the command writes to standard output, and its error output too where the command
// ends in 2>&1. rc receives the wait status of pclose, not the exit code: exit code 1 arrives as
// 256, so use WEXITSTATUS to compare with anything but 0. It is -1 when no process could be
// started.
std::string RunCommand(const std::string& command, int* rc) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) {
    *rc = -1;
    return out;
  }
  // The pipe is read to its end before pclose waits. A child with more output than the pipe holds
  // would otherwise block, and both sides would wait for each other.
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
rows = db.execute("""SELECT s.NAME, q.POS, p.ARTICLE, p.NAME, p.PRICE * q.QUANTITY
  FROM TbSpecification q JOIN TbProducts p ON p.ID = q.PRODUCT_ID JOIN TbSections s ON s.ID = p.SECTION_ID
  ORDER BY s.SORTORDER, q.POS""").fetchall()
def money(v):
    return ("%.2f" % v).replace(".", ",")
expected, section, total = [], None, 0.0
for name, pos, article, product, amount in rows:
    if name != section:
        if section is not None:
            expected.append(money(total))
        expected.append(name)
        section, total = name, 0.0
    # The product's name word for word, however its memo wraps it on the page.
    expected += [str(pos), article, product]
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

// Flattens both exports into their non-empty values in reading order (blanks dropped, amounts
// normalised) and compares them.
const char* kCompare = R"py(
import csv, re, sys
def norm(v):
    if v is None:
        return None
    if isinstance(v, (int, float)):
        return "%.2f" % v
    s = re.sub(r"\s+", "", str(v))
    if re.fullmatch(r"-?\d+[,.]\d+", s):
        return "%.2f" % float(s.replace(",", "."))
    return s or None
def from_csv(path, encoding, delimiter):
    with open(path, encoding=encoding, newline="") as f:
        return [n for row in csv.reader(f, delimiter=delimiter) for n in map(norm, row) if n]
if sys.argv[1] == "--csv":
    got = from_csv(sys.argv[2], "utf-8", ";")
else:
    import openpyxl
    wb = openpyxl.load_workbook(sys.argv[1])
    print("sheets=%s" % wb.sheetnames)
    ws = wb.worksheets[0]
    numbers = sum(1 for row in ws.iter_rows() for c in row if isinstance(c.value, float))
    if numbers == 0:
        print("no numeric cells")
        sys.exit(1)
    got = [n for row in ws.iter_rows() for n in (norm(c.value) for c in row) if n]
want = from_csv(sys.argv[-1], "cp1251", ";")
if sys.argv[1] == "--csv":
    # A converter shows a merged area's text in each of its cells: repeats side by side count once.
    def collapse(values):
        return [v for i, v in enumerate(values) if i == 0 or v != values[i - 1]]
    got, want = collapse(got), collapse(want)
for i, (a, b) in enumerate(zip(got, want)):
    if a != b:
        print("value %d differs: %r vs %r" % (i, a, b))
        sys.exit(1)
if len(got) != len(want):
    print("counts differ: %d vs %d" % (len(got), len(want)))
    sys.exit(1)
print("values=%d" % len(got))
)py";

// One pass through the whole chain: a fresh SQLite file, the report prepared on it, then the CSV
// and the spreadsheet exported from the same prepared pages, each judged by outside tools. The
// later steps need the files of the earlier ones, so failures there end the test with ASSERT.
TEST(CsvSample, ThePreparedSampleReadsBackInOrder) {
  // mkdtemp writes the generated name over the X characters, so the template has to be a writable
  // array.
  char tmpl[] = "/tmp/csvsampleXXXXXX";
  const std::string folder = ::mkdtemp(tmpl);
  // Declared ahead of the connection and the report, so it is destroyed after them and the folder
  // goes last. It also runs when an ASSERT or a skip leaves the test early. Setting
  // VEMORA_KEEP_CSV_SAMPLE keeps the files for a look.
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
    for (const char* file : {"/samples/schema.sql", "/samples/data.sql"}) {
      const std::string sql = ReadText(std::string(VEMORA_SOURCE_DIR) + file);
      ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << file;
    }
    // This handle is closed before the report opens the same file through its own connection.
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
  // Only the address is handed over, so the connection is declared first and outlives both the
  // components and the report.
  components.SetDefaultDatabase(&connection);
  TfrxReport report(nullptr);
  report.EngineOptions()->SetSilentMode(true);
  report.EngineOptions()->SetEnableThreadSafe(true);
  ASSERT_TRUE(report.LoadFromFile(Utf8ToUnicode(VEMORA_SOURCE_DIR "/samples/bill_of_materials.xml"), true));
  ASSERT_TRUE(report.PrepareReport(true)) << UnicodeToUtf8(report.Errors()->Text());

  TfrxCSVExport csv(TfrxNoRegister{});
  csv.SetShowDialog(false);
  csv.SetShowProgress(false);
  csv.SetSeparator(u";");
  csv.SetFileName(Utf8ToUnicode(folder + "/sample.csv"));
  ASSERT_TRUE(report.Export(&csv));

  const std::string bytes = ReadText(folder + "/sample.csv");
  ASSERT_FALSE(bytes.empty());
  EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF");  // no byte-order mark
  {
    // The unnamed stream closes at the end of the statement, so the script is complete on disk
    // before python opens it.
    std::ofstream(folder + "/check.py") << kChecker;
  }
  int rc = 0;
  // The checker expects, for each section, its heading, then position, article and name of each
  // row, then the sum. Two rows of 10.00 and 5.50 make eight tokens: the heading, six row values
  // and "15,50". Other fields, such as page titles, may stand between them, but the order must
  // hold. The first token not found is printed and the script exits with 1.
  const std::string out = RunCommand("python3 " + folder + "/check.py " + folder + "/sample.csv " + dbPath + " 2>&1", &rc);
  // The shell's "not found" status: no reader to check with.
  if (WIFEXITED(rc) && WEXITSTATUS(rc) == 127) GTEST_SKIP() << "python3 not installed";
  EXPECT_EQ(rc, 0) << out;
  // This line is printed only after the last token has matched, so it shows that the script ran to
  // its end.
  EXPECT_NE(out.find("rows="), std::string::npos) << out;

  // The same pages as a spreadsheet: openpyxl finds the CSV's values in the same order, the
  // amounts as numbers; LibreOffice converts it to the same texts.
  TfrxXLSXExport xlsx(TfrxNoRegister{});
  xlsx.SetShowDialog(false);
  xlsx.SetShowProgress(false);
  xlsx.SetFileName(Utf8ToUnicode(folder + "/sample.xlsx"));
  ASSERT_TRUE(report.Export(&xlsx));
  {
    std::ofstream(folder + "/compare.py") << kCompare;
  }
  // The comparison drops white space and writes amounts with two decimals, so the CSV text "1
  // 234,50" and the numeric cell 1234.5 both become "1234.50". Values are then compared pair by
  // pair, and the counts last. A sheet without a numeric cell fails at once.
  const std::string cmp = RunCommand("/usr/bin/python3 " + folder + "/compare.py " + folder + "/sample.xlsx " + folder +
                                         "/sample.csv 2>&1",
                                     &rc);
  // Without openpyxl only these two checks are left out. The LibreOffice part below still runs, as
  // the --csv mode does not import that module.
  if (cmp.find("No module named 'openpyxl'") == std::string::npos) {
    EXPECT_EQ(rc, 0) << cmp;
    EXPECT_NE(cmp.find("sheets=['Page 1']"), std::string::npos) << cmp;
  }
  if (std::getenv("VEMORA_SKIP_LIBREOFFICE") == nullptr) {
    int which = 0;
    // The shell's own lookup gives status 0 when soffice is on the path. Any other status, -1
    // included, leaves the conversion out.
    RunCommand("command -v soffice >/dev/null 2>&1", &which);
    if (which == 0) {
      // HOME and the user profile point into the test folder, so the conversion neither reads nor
      // changes the settings of whoever runs the test, and the profile goes with the folder. The
      // filter options have to fit what compare.py reads under --csv: UTF-8 with ";" between the
      // fields.
      const std::string lo = RunCommand("cd " + folder + " && HOME=" + folder +
                                            " soffice -env:UserInstallation=file://" + folder +
                                            "/lo --headless --convert-to 'csv:Text - txt - csv (StarCalc):59,34,76' "
                                            "--outdir " + folder + "/lo-out sample.xlsx 2>&1",
                                        &rc);
      // The conversion is judged by the file it leaves, not by rc, and the comparison below cannot
      // run without that file.
      ASSERT_TRUE(std::filesystem::exists(folder + "/lo-out/sample.csv")) << lo;
      // Both sides are collapsed, so values A, A, B from a merged area equal A, B in the export,
      // and a genuine repeat in the export does not count as a difference.
      const std::string same = RunCommand("/usr/bin/python3 " + folder + "/compare.py --csv " + folder +
                                              "/lo-out/sample.csv " + folder + "/sample.csv 2>&1",
                                          &rc);
      EXPECT_EQ(rc, 0) << same;
    }
  }
}

}  // namespace
