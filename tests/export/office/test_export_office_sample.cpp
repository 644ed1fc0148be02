// The bundled sample report exported to the word-processing document and the OpenDocument
// spreadsheet, read back by outside readers (python-docx, odfpy) and converted to PDF by
// LibreOffice: the section names, the bill-of-materials rows and the section sums of the
// database must all be there, in order.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "engine/frxDBXComponents.h"
#include "engine/frxEngine.h"
#include "export/office/frxExportDOCX.h"
#include "export/office/frxExportODF.h"
#include "export/office/frxExportXLSX.h"
#include "export/common/frxFileUtils.h"
#include "platform/db/SqlExpr.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxPages.h"
#include "report/frxReport.h"
#include "report/frxReportClasses.h"

using namespace vemora;

namespace {

// Reads the whole file unchanged, line ends included. A file that cannot be opened gives an empty
// string and no error, so the caller has to notice it by other means.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Returns standard output alone, which is why callers add 2>&1 when they want the messages too. rc
// receives the raw wait status of pclose, not the exit code: on Linux an exit with 1 arrives as
// 256. Compare it with 0 or take it apart with WIFEXITED and WEXITSTATUS; -1 means that the pipe
// could not be opened.
std::string RunCommand(const std::string& command, int* rc) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) {
    *rc = -1;
    return out;
  }
  // The pipe is read to its end before pclose, since a child with more to write than the pipe
  // holds would otherwise not finish normally. Appending by length keeps zero bytes in the output.
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  *rc = pclose(p);
  return out;
}

// Expected tokens from the database; the reader of the format gives the texts in reading order
// (tokens(path)), and every expected token must be found among them as a subsequence. With
// "--pdf" the text of a converted PDF must hold every section name and sum.
const char* kChecker = R"py(
import sqlite3, sys, re
kind, path, db_path = sys.argv[1], sys.argv[2], sys.argv[3]
db = sqlite3.connect(db_path)
rows = db.execute("""SELECT s.NAME, q.POS, p.ARTICLE, p.PRICE * q.QUANTITY
  FROM TbSpecification q JOIN TbProducts p ON p.ID = q.PRODUCT_ID JOIN TbSections s ON s.ID = p.SECTION_ID
  ORDER BY s.SORTORDER, q.POS""").fetchall()
def money(v):
    return ("%.2f" % v).replace(".", ",")
expected, summary, section, total = [], [], None, 0.0
for name, pos, article, amount in rows:
    if name != section:
        if section is not None:
            expected.append(money(total)); summary.append(money(total))
        expected.append(name); summary.append(name)
        section, total = name, 0.0
    expected += [str(pos), article]
    total += amount
expected.append(money(total)); summary.append(money(total))
def squeeze(s):
    return re.sub(r"\s+", "", s)
if kind == "--pdf":
    text = squeeze(open(path, encoding="utf-8").read())
    # A spreadsheet shows its numbers in the document language's form ("en": a decimal point).
    missing = [s for s in summary if squeeze(s) not in text and squeeze(s).replace(",", ".") not in text]
    if missing:
        print("missing from the PDF: %r" % missing[:5]); sys.exit(1)
    print("pdf sections and sums=%d" % len(summary)); sys.exit(0)
fields = []
if kind == "--docx":
    import docx
    d = docx.Document(path)
    print("tables=%d" % len(d.tables))
    for t in d.tables:
        for r in t.rows:
            seen = None
            for c in r.cells:
                if c._tc is seen:
                    continue
                seen = c._tc
                fields += [l.strip() for l in c.text.split("\n") if l.strip()]
elif kind == "--ods":
    from odf.opendocument import load
    from odf import table, text, teletype
    d = load(path)
    tables = d.spreadsheet.getElementsByType(table.Table)
    print("tables=%d first=%s" % (len(tables), tables[0].getAttribute("name")))
    floats = 0
    for t in tables:
        for c in t.getElementsByType(table.TableCell):
            if c.getAttribute("valuetype") == "float":
                float(c.getAttribute("value")); floats += 1
            for p in c.getElementsByType(text.P):
                s = teletype.extractText(p).strip()
                if s:
                    fields.append(s)
    print("floats=%d" % floats)
i = 0
for f in fields:
    if i < len(expected) and f == expected[i]:
        i += 1
if i != len(expected):
    print("missing from position %d: %r" % (i, expected[i])); sys.exit(1)
print("rows=%d tokens=%d" % (len(rows), len(expected)))
)py";

// The pages of pdftotext's word boxes: their count, the first page's size in points and the
// words that reach past the margins (millimetres: left, top, right, bottom; 1 pt of slack).
const char* kMargins = R"py(
import re, sys
html = open(sys.argv[1], encoding="utf-8").read()
left, top, right, bottom = (float(v) * 72 / 25.4 for v in sys.argv[2:6])
pages = re.findall(r'<page width="([\d.]+)" height="([\d.]+)">(.*?)</page>', html, re.S)
outside = []
for w, h, body in pages:
    w, h = float(w), float(h)
    for x0, y0, x1, y1, word in re.findall(
            r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>', body):
        x0, y0, x1, y1 = map(float, (x0, y0, x1, y1))
        if x0 < left - 1 or y0 < top - 1 or x1 > w - right + 1 or y1 > h - bottom + 1:
            outside.append((word, x0, y0, x1, y1))
for o in outside[:5]:
    print("outside", o)
print("pages=%d size=%dx%d outside=%d" % (len(pages), round(float(pages[0][0])), round(float(pages[0][1])), len(outside)))
)py";

// Gives each test its own folder with a fresh database and the checker script. A test calls Run
// with a callback that exports and, where it needs the report, checks while the report is alive;
// CheckPdf follows once Run has returned and works from the saved file and the remembered numbers.
// The folder's path goes into shell commands without quotes, so it must stay free of blanks and
// shell characters.
class OfficeSample : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique letters over the six X in place, so this has to be a writable
    // array and not a pointer to a literal.
    char tmpl[] = "/tmp/officesampleXXXXXX";
    folder = ::mkdtemp(tmpl);
    dbPath = folder + "/sample.db";
    sqlite3* db = nullptr;
    // A fatal failure in SetUp keeps the test body from running, so no test works on a half-built
    // database; TearDown still runs.
    ASSERT_EQ(sqlite3_open(dbPath.c_str(), &db), SQLITE_OK);
    // The order matters: the data goes into the tables that the schema creates.
    for (const char* file : {"/samples/schema.sql", "/samples/data.sql"}) {
      const std::string sql = ReadText(std::string(VEMORA_SOURCE_DIR) + file);
      ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << file;
    }
    // Closed before the report opens the same file through its own connection.
    sqlite3_close(db);
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // script before python reads it.
    std::ofstream(folder + "/check.py") << kChecker;
  }
  void TearDown() override {
    // Setting the variable keeps the database, the exported files and the PDF for a look by hand.
    if (!std::getenv("VEMORA_KEEP_OFFICE_SAMPLE")) RemoveDirectoryTree(Utf8ToUnicode(folder));
  }

  // Prepares the sample and hands the report to the export.
  void Run(const std::function<void(TfrxReport&)>& exportTo) {
    // The classes have to be known before LoadFromFile can build the report's objects from their
    // names in the file. Each test comes through here, so the calls are repeated within one
    // process.
    frxRegisterReportClasses();
    frxRegisterDBXClasses();
    frxRegisterEngine();
    // Declared before the components and the report, so it is destroyed after them and they do not
    // outlive the connection they use.
    TSQLConnection connection;
    connection.SetConnectionName(u"SQLITECONNECTION");
    connection.SetDriverName(u"Sqlite");
    connection.SetLoginPrompt(false);
    connection.Params().Add(u"DriverName=Sqlite");
    connection.Params().Add(u"Database=" + Utf8ToUnicode(dbPath));
    TfrxDBXComponents components(nullptr);
    components.SetDefaultDatabase(&connection);
    TfrxReport report(nullptr);
    // Nobody can answer a message box in a test run; problems are read from the report's error
    // list further down.
    report.EngineOptions()->SetSilentMode(true);
    report.EngineOptions()->SetEnableThreadSafe(true);
    // An ASSERT in a helper leaves just the helper. The test goes on after Run, with pages still 0
    // and no exported file.
    ASSERT_TRUE(report.LoadFromFile(Utf8ToUnicode(VEMORA_SOURCE_DIR "/samples/bill_of_materials.xml"), true));
    ASSERT_TRUE(report.PrepareReport(true)) << UnicodeToUtf8(report.Errors()->Text());
    // The report and its prepared pages exist only until Run returns, so whatever a test needs
    // from them later has to be copied inside the callback; Remember does that.
    exportTo(report);
    EXPECT_EQ(report.Errors()->Count(), 0) << UnicodeToUtf8(report.Errors()->Text());
  }

  // The reader's check; false when the reader is not installed.
  bool Check(const std::string& kind, const std::string& file, const std::string& module, std::string* out) {
    int rc = 0;
    *out = RunCommand("/usr/bin/python3 " + folder + "/check.py " + kind + " " + file + " " + dbPath + " 2>&1", &rc);
    // Two cases count as not installed: python names the missing module, or the shell ends with
    // 127 because there is no python3 at that path. Any other non-zero status is a real failure of
    // the check. It is recorded without leaving the function, and true is still returned, so the
    // caller goes on to look at the output.
    if (out->find("No module named '" + module + "'") != std::string::npos ||
        (WIFEXITED(rc) && WEXITSTATUS(rc) == 127))
      return false;
    EXPECT_EQ(rc, 0) << *out;
    return true;
  }

  // LibreOffice converts the file to PDF and pdftotext's text holds the section names and sums;
  // with Pages above 0 the PDF has that many A4 pages and every word lies within the margins
  // (millimetres) of the report's page.
  void CheckPdf(const std::string& name, int Pages = 0, const TfrxRect& Margins = {}) {
    if (std::getenv("VEMORA_SKIP_LIBREOFFICE")) return;
    int which = 0, rc = 0;
    // The status is 0 just when both programs are found. Without them the PDF part is left out
    // quietly and the rest of the test still counts.
    RunCommand("command -v soffice >/dev/null 2>&1 && command -v pdftotext >/dev/null 2>&1", &which);
    if (which != 0) return;
    // HOME and the profile folder both point into the test's folder, so the conversion neither
    // reads the user's LibreOffice settings nor runs into the lock of an instance already open.
    // The exit status is not looked at here; the PDF having been written is what counts.
    const std::string lo = RunCommand("cd " + folder + " && HOME=" + folder + " soffice -env:UserInstallation=file://" +
                                          folder + "/lo --headless --convert-to pdf --outdir " + folder + "/pdf " +
                                          name + " 2>&1",
                                      &rc);
    // The converter keeps the base name: for "sample.docx" the last dot is at 6, so the path ends
    // in /pdf/sample.pdf.
    const std::string pdf = folder + "/pdf/" + name.substr(0, name.rfind('.')) + ".pdf";
    ASSERT_TRUE(std::filesystem::exists(pdf)) << lo;
    RunCommand("pdftotext -enc UTF-8 " + pdf + " " + folder + "/pdf.txt 2>&1", &rc);
    ASSERT_EQ(rc, 0);
    std::string out;
    // The --pdf branch of the script loads nothing beyond python's standard library, so "none"
    // merely fills the module parameter.
    Check("--pdf", folder + "/pdf.txt", "none", &out);
    EXPECT_NE(out.find("pdf sections and sums="), std::string::npos) << out;
    // Without a page count the text check is all; the layout is examined just for callers that
    // pass the report's pages and margins.
    if (Pages == 0) return;
    RunCommand("pdftotext -bbox " + pdf + " " + folder + "/bbox.html 2>&1", &rc);
    ASSERT_EQ(rc, 0);
    std::ofstream(folder + "/margins.py") << kMargins;
    // The order is the one the script reads from its arguments. %g gives at most 13 characters for
    // a double, so four numbers with their blanks take 56 characters and fit with room to spare.
    char margins[128];
    std::snprintf(margins, sizeof margins, " %g %g %g %g", Margins.Left, Margins.Top, Margins.Right, Margins.Bottom);
    out = RunCommand("/usr/bin/python3 " + folder + "/margins.py " + folder + "/bbox.html" + margins + " 2>&1", &rc);
    EXPECT_EQ(rc, 0) << out;
    // An A4 page of 210 x 297 mm is 595.28 x 841.89 points, rounded to 595 x 842. The whole output
    // is compared, so a word printed as lying outside would fail this too.
    EXPECT_EQ(out, "pages=" + std::to_string(Pages) + " size=595x842 outside=0\n") << name;
  }

  // The number of prepared pages and the margins of the first report page.
  void Remember(TfrxReport& report) {
    // Call this inside Run's callback. The count is that of the prepared pages, which follows the
    // data, while the margins come from the report's design.
    pages = report.PreviewPages()->Count();
    for (int i = 0; i < report.PagesCount(); ++i)
      if (auto* page = dynamic_cast<TfrxReportPage*>(report.Pages(i))) {
        // Same order as the script's arguments: left, top, right, bottom. Pages of other types are
        // passed over and the search ends at the first report page; if there is none, the margins
        // keep their old values.
        margins = {page->LeftMargin(), page->TopMargin(), page->RightMargin(), page->BottomMargin()};
        break;
      }
  }

  std::string folder, dbPath;
  // Stays 0 when Run ends before Remember is called, and CheckPdf reads 0 as no layout check.
  int pages = 0;
  TfrxRect margins;
};

TEST_F(OfficeSample, DocxHoldsEveryRowInOrderAndConvertsToPdf) {
  Run([&](TfrxReport& report) {
    TfrxDOCXExport docx(TfrxNoRegister{});
    // With the dialog off, Export does not wait for a user, and the file name has to be given
    // here.
    docx.SetShowDialog(false);
    docx.SetShowProgress(false);
    docx.SetFileName(Utf8ToUnicode(folder + "/sample.docx"));
    ASSERT_TRUE(report.Export(&docx));
    std::string out;
    // Done inside the callback because the number of tables is compared with the prepared pages:
    // the document holds one table for each of them. If python-docx is missing, this part is
    // passed over and the PDF check remains.
    if (Check("--docx", folder + "/sample.docx", "docx", &out)) {
      EXPECT_NE(out.find("tables=" + std::to_string(report.PreviewPages()->Count())), std::string::npos) << out;
      EXPECT_NE(out.find("rows="), std::string::npos) << out;
    }
    Remember(report);
  });
  CheckPdf("sample.docx", pages, margins);
}

// No cells are read back here. The proof is the printed form: the PDF must have as many pages as
// the report prepared, with its words inside the report's margins, which ties the sheet's page
// setup, breaks and column widths together.
TEST_F(OfficeSample, XlsxPrintsOnThePagesOfTheReportWithinItsMargins) {
  Run([&](TfrxReport& report) {
    TfrxXLSXExport xlsx(TfrxNoRegister{});
    xlsx.SetShowDialog(false);
    xlsx.SetShowProgress(false);
    xlsx.SetFileName(Utf8ToUnicode(folder + "/sample.xlsx"));
    ASSERT_TRUE(report.Export(&xlsx));
    Remember(report);
  });
  CheckPdf("sample.xlsx", pages, margins);
}

TEST_F(OfficeSample, OdsHoldsEveryRowInOrderWithNumbersAndConvertsToPdf) {
  Run([&](TfrxReport& report) {
    TfrxODSExport ods(TfrxNoRegister{});
    ods.SetShowDialog(false);
    ods.SetShowProgress(false);
    ods.SetFileName(Utf8ToUnicode(folder + "/sample.ods"));
    ASSERT_TRUE(report.Export(&ods));
    std::string out;
    if (Check("--ods", folder + "/sample.ods", "odf", &out)) {
      // One sheet for each prepared page, the first carrying the page name in the language of the
      // string tables.
      EXPECT_NE(out.find("tables=" + std::to_string(report.PreviewPages()->Count()) + " first=Страница 1"),
                std::string::npos)
          << out;
      // At least one cell must be stored as a number and not as text. The count is printed without
      // leading zeros, so this text can appear only for a count of exactly 0.
      EXPECT_EQ(out.find("floats=0"), std::string::npos) << out;
      EXPECT_NE(out.find("rows="), std::string::npos) << out;
    }
  });
  // Called without a page count, so just the section names and sums are looked for in the PDF.
  CheckPdf("sample.ods");
}

}  // namespace
