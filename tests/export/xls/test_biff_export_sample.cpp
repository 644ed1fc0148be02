// The bundled sample report exported to a workbook and read back by outside readers: xlrd must
// find every section heading, position, article and amount in database order, the amounts as
// numbers, merged ranges and column widths; the office suite must open it and show its texts.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "ExternalTools.h"
#include "engine/frxDBXComponents.h"
#include "engine/frxEngine.h"
#include "export/xls/frxExportBIFF.h"
#include "platform/db/SqlExpr.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxReport.h"
#include "report/frxMemoView.h"
#include "report/frxReportClasses.h"
#include "report/frxView.h"

using namespace vemora;
using namespace vemora::testing_tools;

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

const char* kChecker = R"py(
import sqlite3, sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
cells = []
merges = 0
widths = set()
for s in book.sheets():
    merges += len(s.merged_cells)
    widths |= set(c.width for c in s.colinfo_map.values())
    for r in range(s.nrows):
        for c in range(s.ncols):
            t = s.cell_type(r, c)
            v = s.cell_value(r, c)
            if t == xlrd.XL_CELL_TEXT and v.strip():
                cells.append(('T', v.strip()))
            elif t == xlrd.XL_CELL_NUMBER:
                cells.append(('N', v))
db = sqlite3.connect(sys.argv[2])
rows = db.execute("""SELECT s.NAME, q.POS, p.ARTICLE, p.PRICE * q.QUANTITY
  FROM TbSpecification q JOIN TbProducts p ON p.ID = q.PRODUCT_ID JOIN TbSections s ON s.ID = p.SECTION_ID
  ORDER BY s.SORTORDER, q.POS""").fetchall()
expected, section, total = [], None, 0.0
for name, pos, article, amount in rows:
    if name != section:
        if section is not None:
            expected.append(('N', total))
        expected.append(('T', name))
        section, total = name, 0.0
    expected += [('P', pos), ('T', article), ('N', amount)]
    total += amount
expected.append(('N', total))
def same(e, c):
    if e[0] == 'P':
        return (c[0] == 'T' and c[1] == str(e[1])) or (c[0] == 'N' and c[1] == e[1])
    if e[0] == 'N':
        return c[0] == 'N' and abs(c[1] - e[1]) < 0.005
    return c == e
i = 0
for c in cells:
    if i < len(expected) and same(expected[i], c):
        i += 1
if i != len(expected):
    print("missing from position %d: %r" % (i, expected[i]))
    sys.exit(1)
if merges == 0:
    print("no merged ranges")
    sys.exit(1)
if len(widths) < 3:
    print("column widths: %r" % widths)
    sys.exit(1)
print("rows=%d sheets=%d" % (len(rows), book.nsheets))
)py";

class BiffExportSample : public ::testing::Test {
 protected:
  void SetUp() override {
    dbPath = Dir.File("sample.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath.c_str(), &db), SQLITE_OK);
    for (const char* file : {"/samples/schema.sql", "/samples/data.sql"}) {
      const std::string sql = ReadText(std::string(VEMORA_SOURCE_DIR) + file);
      ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << file;
    }
    sqlite3_close(db);
    connection.SetConnectionName(u"SQLITECONNECTION");
    connection.SetDriverName(u"Sqlite");
    connection.SetLoginPrompt(false);
    connection.Params().Add(u"DriverName=Sqlite");
    connection.Params().Add(u"Database=" + Utf8ToUnicode(dbPath));
    components.SetDefaultDatabase(&connection);
    report.EngineOptions()->SetSilentMode(true);
    report.EngineOptions()->SetEnableThreadSafe(true);
    ASSERT_TRUE(report.LoadFromFile(Utf8ToUnicode(VEMORA_SOURCE_DIR "/samples/bill_of_materials.xml"), true));
    ASSERT_TRUE(report.PrepareReport(true)) << UnicodeToUtf8(report.Errors()->Text());
  }
  // The workbook of the prepared sample with Threads workers.
  std::string Export(const std::string& name, int Threads, bool FileCache = true) {
    // The file holds the moment of the export: one fixed moment lets runs compare.
    TScopedClock clock(44000.5);
    TfrxBIFFExport xls(TfrxNoRegister{});
    xls.SetShowDialog(false);
    xls.SetShowProgress(false);
    xls.SetCreationTime(44000.5);
    xls.SetParallelPages(Threads);
    xls.SetUseFileCache(FileCache);
    xls.SetFileName(Utf8ToUnicode(Dir.File(name)));
    EXPECT_TRUE(report.Export(&xls));
    return ReadText(Dir.File(name));
  }

  // The classes are registered before the report and the data components are made.
  static bool Register() {
    frxRegisterReportClasses();
    frxRegisterDBXClasses();
    frxRegisterEngine();
    return true;
  }

  bool registered = Register();
  TempDir Dir;
  std::string dbPath;
  TSQLConnection connection;
  TfrxDBXComponents components{nullptr};
  TfrxReport report{nullptr};
};

TEST_F(BiffExportSample, XlrdReadsEveryValueAndTwoWorkersChangeNoByte) {
  const std::string none = Export("sample.xls", 0);
  ASSERT_GT(none.size(), 4096u);
  // The workers build the pages' objects from the store's elements and lay out their grids.
  // Neither their number nor the file cache changes a byte, and the store keeps its pages.
  EXPECT_TRUE(Export("threads.xls", 2) == none);
  EXPECT_TRUE(Export("four.xls", 4, false) == none);
  EXPECT_TRUE(Export("again.xls", 0, false) == none);
  if (const char* keep = std::getenv("VEMORA_KEEP_SAMPLE_XLS")) RunCommand("cp " + Dir.File("*.xls") + " " + keep);

  const std::string python = FindPython("xlrd");
  if (python.empty()) GTEST_SKIP() << "python3 xlrd is not available";
  std::ofstream(Dir.File("check.py")) << kChecker;
  int rc = -1;
  const std::string out = RunCommand(python + " " + Dir.File("check.py") + " " + Dir.File("sample.xls") + " " + dbPath + " 2>&1", &rc);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_EQ(out.rfind("rows=", 0), 0u) << out;
}

TEST_F(BiffExportSample, PagesWhoseObjectsTheDriverFinishesChangeNoByte) {
  // A store that keeps its pages in a file hands the workers copies of its elements; a memo of
  // automatic width is measured on the driver, and a shape (on every page, in the footer) is
  // laid out there: each page goes back to the driver after its objects were built.
  auto prepareWith = [this](const std::function<void()>& change) {
    ASSERT_TRUE(report.LoadFromFile(Utf8ToUnicode(VEMORA_SOURCE_DIR "/samples/bill_of_materials.xml"), true));
    change();
    ASSERT_TRUE(report.PrepareReport(true)) << UnicodeToUtf8(report.Errors()->Text());
    ASSERT_GT(report.PreviewPages()->Count(), 1);
  };
  const std::function<void()> changes[] = {
      [this] {
        report.EngineOptions()->SetUseFileCache(true);
        report.EngineOptions()->SetTempDir(Utf8ToUnicode(Dir.Path()));
      },
      [this] {
        auto* memo = dynamic_cast<TfrxMemoView*>(report.FindObject(u"mSection"));
        ASSERT_NE(memo, nullptr);
        memo->SetAutoWidth(true);
      },
      [this] {
        TfrxComponent* footer = report.FindObject(u"PageFooter1");
        ASSERT_NE(footer, nullptr);
        auto* shape = new TfrxShapeView(footer);
        shape->SetName(u"FooterShape");
        shape->SetBounds(0, 2, 200, 10);
      },
  };
  int n = 0;
  for (const auto& change : changes) {
    SCOPED_TRACE(n);
    prepareWith(change);
    const std::string none = Export("none" + std::to_string(n) + ".xls", 0);
    ASSERT_GT(none.size(), 4096u);
    EXPECT_TRUE(Export("four" + std::to_string(n) + ".xls", 4) == none);
    EXPECT_TRUE(Export("two" + std::to_string(n) + ".xls", 2, false) == none);
    ++n;
  }
}

TEST_F(BiffExportSample, TheOfficeSuiteOpensTheWorkbook) {
  Export("sample.xls", 0);
  if (RunCommand("command -v soffice").empty()) GTEST_SKIP() << "soffice is not installed";
  TempDir profile;
  int rc = -1;
  RunCommand("cd '" + Dir.Path() + "' && HOME='" + profile.Path() + "' timeout 120 soffice -env:UserInstallation=file://" +
                 profile.Path() + "/profile --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir '" +
                 Dir.File("out") + "' '" + Dir.File("sample.xls") + "' >/dev/null 2>&1",
             &rc);
  ASSERT_EQ(rc, 0);
  const std::string csv = ReadText(Dir.File("out/sample.csv"));
  EXPECT_NE(csv.find("Спецификация оборудования, изделий и материалов"), std::string::npos) << csv.substr(0, 400);
  EXPECT_NE(csv.find("Артикул"), std::string::npos);
  EXPECT_NE(csv.find("Кабельные лотки и системы крепления"), std::string::npos);
}

}  // namespace
