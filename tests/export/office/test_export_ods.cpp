// The OpenDocument spreadsheet export: the text helpers with exact results, and whole packages
// read back by odfpy (python3) and checked.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "export/office/frxExportODF.h"
#include "export/common/frxFileUtils.h"
#include "platform/graphics/Colors.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxMemoView.h"
#include "report/frxView.h"
#include "report/frxReportOptions.h"
#include "report/frxReport.h"
#include "../common/WindowedSheetPages.h"

using namespace vemora;

namespace {

// The same contract as a shell call: the collected output is returned, and rc is 0 for success, a
// wait status otherwise, or -1 if nothing was started.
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

TEST(OdsPieces, SpacesBecomeMarkersWhereTheyWouldBeLost) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  };
  // Readers of the format fold runs of white space into one space and drop it at the edges of a
  // paragraph. So the first space inside a text stays as it is and the rest of the run becomes one
  // marker: three spaces give a space and a marker with the count 2. At the start or end there is
  // no literal space, and three spaces alone give the count 3. A count of 1 is left out.
  for (const Case& c : {Case{u"", u""}, Case{u"a b", u"a b"}, Case{u"a  b", u"a <text:s/>b"},
                        Case{u"a   b", u"a <text:s text:c=\"2\"/>b"}, Case{u" a", u"<text:s/>a"},
                        Case{u"a ", u"a<text:s/>"}, Case{u"   ", u"<text:s text:c=\"3\"/>"}})
    EXPECT_EQ(TfrxODFExport::ProcessSpaces(c.in), c.out) << UnicodeToUtf8(c.in);
}

TEST(OdsPieces, TextHelpers) {
  EXPECT_EQ(TfrxODFExport::EscapeText(u"a&\"<b>'\r\n"), u"a&amp;&quot;&lt;b&gt;'");
  // A line feed is dropped, but a carriage return standing alone stays. ProcessControlSymbols,
  // checked below, is the helper that takes that one out with the other control characters.
  EXPECT_EQ(TfrxODFExport::EscapeText(u"a\nb\rc"), u"ab\rc");
  EXPECT_EQ(TfrxODFExport::ProcessTabs(u"a\tb"), u"a<text:tab/>b");
  EXPECT_EQ(TfrxODFExport::ProcessControlSymbols(u"a\x01\rb"), u"ab");
  // The decimals are read from either kind of format: the digit after the point in "%2.2n", the
  // zeros after the point in "#,##0.00". A format with no point gives "0".
  EXPECT_EQ(TfrxODFExport::NumberDecimals(u"%2.2n"), u"2");
  EXPECT_EQ(TfrxODFExport::NumberDecimals(u"#,##0.00"), u"2");
  EXPECT_EQ(TfrxODFExport::NumberDecimals(u"%d"), u"0");
  TfrxIEMPage page;
  page.LeftMargin = 10;
  page.TopMargin = 5;
  page.BottomMargin = 7.5;
  page.RightMargin = 10;
  page.Orientation = poLandscape;
  page.Width = 1122.5;
  page.Height = 793.7;
  // The key is the plain joining of 10.00, 5.00, 7.50, 10.00, the orientation as 1, 1122.50 and
  // 793.70. Sizes have two decimals, so pages that differ by less than that can share a key.
  EXPECT_EQ(TfrxODFExport::PageStyleKey(page), u"10.005.007.5010.0011122.50793.70");
}

TEST(OdsPieces, NumberValues) {
  struct Case {
    const char16_t* text;
    const char16_t* sep;
    const char16_t* value;  // null: no number
  };
  // The no-break space between the thousands is dropped and the decimal comma becomes a point, so
  // the first text gives "1234.50". Letters after the number, or a minus sign inside it, make the
  // whole text no number. An exponent is accepted and kept as typed, not worked out.
  for (const Case& c : {Case{u"1\u00A0234,50", u",", u"1234.50"}, Case{u"-12.5 руб.", u".", nullptr},
                        Case{u"n/a", u",", nullptr}, Case{u"12-34", u",", nullptr}, Case{u"1e3", u",", u"1e3"}}) {
    TfrxFormat format;
    format.SetDecimalSeparator(c.sep);
    UnicodeString v;
    EXPECT_EQ(TfrxODFExport::NumberValue(c.text, format, v), c.value != nullptr) << UnicodeToUtf8(c.text);
    if (c.value) {
      EXPECT_EQ(v, c.value);
    }
  }
}

// Describes one memo for the fixture's Memo method. The flag comes last with a default, so plain
// text cells can leave it out.
struct Cell {
  double l, t, w, h;
  UnicodeString text;
  bool numeric = false;
};

// Pairs an export that writes out.ods into a folder of its own with the views it is fed. A test
// builds views with Memo or Add, sets options on ods, calls Export, and reads the package back
// through Check. The same ods object may be exported more than once in a test, so options carry
// over from one run to the next unless set again.
class OdsTest : public ::testing::Test {
 protected:
  OdsTest() : ods(TfrxNoRegister{}) {
    char tmpl[] = "/tmp/odstestXXXXXX";
    folder = ::mkdtemp(tmpl);
    ods.SetFileName(Utf8ToUnicode(folder + "/out.ods"));
  }
  ~OdsTest() override { RemoveDirectoryTree(Utf8ToUnicode(folder)); }

  // The fixture keeps the view and hands out a plain pointer, which stays valid when the vector
  // grows.
  TfrxView* Add(std::unique_ptr<TfrxView> v) {
    views.push_back(std::move(v));
    return views.back().get();
  }
  TfrxMemoView* Memo(const Cell& c) {
    auto m = std::make_unique<TfrxMemoView>(nullptr);
    m->SetBounds(c.l, c.t, c.w, c.h);
    m->SetText(c.text);
    // Only the format makes the cell a number: the text stays as given, and the comma set here
    // tells how "1 234,50" is to be read.
    if (c.numeric) {
      m->DisplayFormat()->SetKind(fkNumeric);
      m->DisplayFormat()->SetFormatStr(u"%2.2n");
      m->DisplayFormat()->SetDecimalSeparator(u",");
    }
    return static_cast<TfrxMemoView*>(Add(std::move(m)));
  }
  // Runs the calls in the order the export needs them: Start, the pages one after another, then
  // Finish. An exception from any of them passes straight through to the test, which the test with
  // the refusing stream relies on.
  void Export(const std::vector<std::vector<TfrxView*>>& pages) {
    ASSERT_TRUE(ods.Start());
    for (size_t p = 0; p < pages.size(); ++p) {
      ods.StartPage(nullptr, static_cast<int32_t>(p));
      for (TfrxView* v : pages[p]) ods.ExportObject(v);
      ods.FinishPage(nullptr, static_cast<int32_t>(p));
    }
    ods.Finish();
  }
  std::string Check(const std::string& body) {
    const std::string script = folder + "/check.py";
    // These lines give each body the loaded document d, the archive z, the text of content.xml as
    // xml, and the odfpy modules table, text and teletype.
    std::ofstream(script) << "import sys, zipfile\nfrom odf.opendocument import load\n"
                             "from odf import table, text, teletype\nd = load(sys.argv[1])\n"
                             "z = zipfile.ZipFile(sys.argv[1])\n"
                             "xml = z.read('content.xml').decode()\n"
                          << body;
    int rc = 0;
    const std::string out = RunCommand("/usr/bin/python3 " + script + " " + folder + "/out.ods 2>&1", &rc);
    // Missing tools set the flag instead of failing the test. What is returned then is an error
    // message, so the flag has to be looked at first.
    if (out.find("No module named 'odf'") != std::string::npos || (WIFEXITED(rc) && WEXITSTATUS(rc) == 127)) {
      skipped = true;
      return out;
    }
    EXPECT_EQ(rc, 0) << out;
    return out;
  }

  // Declared before ods because members are built in this order, and the constructor's body then
  // fills it and uses it for the file name.
  std::string folder;
  TfrxODSExport ods;
  std::vector<std::unique_ptr<TfrxView>> views;
  bool skipped = false;
};

TEST_F(OdsTest, TablesPerPageWithSpansCoveredCellsAndNumbers) {
  std::vector<TfrxView*> page1 = {Memo({0, 0, 300, 40, u"Wide & tall"}), Memo({300, 0, 100, 20, u"1 234,50", true}),
                                  Memo({300, 20, 100, 20, u"x  y"})};
  std::vector<TfrxView*> page2 = {Memo({0, 0, 100, 20, u"second"})};
  TfrxView* sep = Memo({0, 0, 100, 20, u"c"});  // a column boundary at 100 and 200 for the wide cell
  (void)sep;
  // This row puts column edges at 100 and 200 under the wide cell, which therefore spans three
  // columns. Its height of 40 is cut at 20 by the two cells beside it, so it spans two rows.
  std::vector<TfrxView*> cols = {Memo({0, 60, 100, 20, u"p"}), Memo({100, 60, 100, 20, u"q"}),
                                 Memo({200, 60, 100, 20, u"r"})};
  page1.insert(page1.end(), cols.begin(), cols.end());
  Export({page1, page2});
  const std::string out = Check(R"py(
infos = z.infolist()
print("first", infos[0].filename, infos[0].compress_type)
tables = d.spreadsheet.getElementsByType(table.Table)
print("names", [t.getAttribute("name") for t in tables])
cells = tables[0].getElementsByType(table.TableCell)
wide = [c for c in cells if c.getAttribute("numbercolumnsspanned")]
print("span", wide[0].getAttribute("numbercolumnsspanned"), wide[0].getAttribute("numberrowsspanned"))
print("repeats", [c.getAttribute("numbercolumnsrepeated") for c in tables[0].getElementsByType(table.CoveredTableCell)])
num = [c for c in cells if c.getAttribute("valuetype") == "float"][0]
print("value", num.getAttribute("value"), teletype.extractText(num))
print("spaces", "x <text:s/>y" in xml)
styles = set()
import re
defined = set(re.findall(r'style:name="([^"]+)"', xml)) | set(re.findall(r'style:name="([^"]+)"', z.read("styles.xml").decode()))
used = set(re.findall(r'(?:table:style-name|text:style-name|draw:style-name|draw:text-style-name|style:parent-style-name|style:data-style-name)="([^"]+)"', xml))
print("undefined", sorted(used - defined))
)py");
  if (skipped) GTEST_SKIP() << "odfpy not installed";
  // The format wants the mimetype entry first in the archive and stored without compression, which
  // zipfile reports as 0.
  EXPECT_NE(out.find("first mimetype 0"), std::string::npos) << out;
  EXPECT_NE(out.find("names ['Страница 1', 'Страница 2']"), std::string::npos) << out;
  EXPECT_NE(out.find("span 3 2"), std::string::npos) << out;
  // In its first row the wide cell hides two more positions, in its second row all three, and each
  // run is written as one repeated covered cell.
  EXPECT_NE(out.find("repeats ['2', '3']"), std::string::npos) << out;
  // The value attribute holds the number with a point, while the visible text keeps the spacing
  // and comma of the memo.
  EXPECT_NE(out.find("value 1234.50 1 234,50"), std::string::npos) << out;
  EXPECT_NE(out.find("spaces True"), std::string::npos) << out;
  // Each style name that content.xml refers to has to be defined there or in styles.xml, so the
  // difference of the two sets must be empty.
  EXPECT_NE(out.find("undefined []"), std::string::npos) << out;
}

TEST_F(OdsTest, PicturesArePngListedInTheManifestAndTheFolderIsRemoved) {
  const std::string temp = folder + "/temp";
  std::filesystem::create_directory(temp);
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  // The export is to work under an otherwise empty folder, so that anything it leaves behind can
  // be seen.
  setenv("TMPDIR", temp.c_str(), 1);
  auto shape = std::make_unique<TfrxShapeView>(nullptr);
  shape->SetShape(skEllipse);
  shape->SetColor(clRed);
  shape->SetBounds(100, 20, 60, 40);
  TfrxView* picture = Add(std::move(shape));
  Export({{Memo({0, 0, 100, 20, u"a"}), picture}});
  // Restored before Check, so that python starts with the usual environment. A variable that was
  // not set before is removed, not left empty.
  if (old) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
  // Qt keeps its runtime folder under TMPDIR when it starts while TMPDIR points here; that one
  // is Qt's, not the export's.
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(temp))
    if (e.path().filename() != "runtime-root") left.push_back(e.path().filename().string());
  // The message is evaluated only when the check fails, and then the vector has a first element.
  EXPECT_TRUE(left.empty()) << left.front();
  const std::string out = Check(R"py(
print([n for n in z.namelist() if n.startswith("Pictures/")])
m = z.read("META-INF/manifest.xml").decode()
print('manifest:media-type="image/png" manifest:full-path="Pictures/Pic0.png"' in m)
print(z.read("Pictures/Pic0.png")[:4] == b"\x89PNG", z.read("Thumbnails/thumbnail.jpg")[:2] == b"\xff\xd8")
print(len(d.spreadsheet.getElementsByType(__import__("odf.draw").draw.Frame)))
)py");
  if (skipped) GTEST_SKIP() << "odfpy not installed";
  EXPECT_NE(out.find("['Pictures/Pic0.png']\nTrue\nTrue True\n1"), std::string::npos) << out;
}

TEST_F(OdsTest, ASingleSheetMarksPageStartsWithBreakingRowStyles) {
  // Both pages go into one table, so the page start can only be kept as a break: the row that
  // begins the second page gets a style with a break before it.
  ods.SetSingleSheet(true);
  Export({{Memo({0, 0, 100, 20, u"one"})}, {Memo({0, 0, 100, 20, u"two"})}});
  const std::string out = Check(R"py(
tables = d.spreadsheet.getElementsByType(table.Table)
print(len(tables), [teletype.extractText(p) for p in tables[0].getElementsByType(text.P)])
print('fo:break-before="page"' in xml)
)py");
  if (skipped) GTEST_SKIP() << "odfpy not installed";
  EXPECT_NE(out.find("1 ['one', 'two']\nTrue"), std::string::npos) << out;
}

// A single sheet past the rows a table holds goes on over further tables named as the sheets
// are: every row once, a cell spanning the cut shown on both sides, and the error list says so.
TEST_F(OdsTest, ALongSingleSheetGoesOnOverFurtherTablesAndSaysSo) {
  TfrxReport report(nullptr);
  report.EngineOptions()->SetSilentMode(true);
  // The notice about the further sheets goes to the report's error list, so this test needs a
  // report, which the others do without.
  ods.SetReport(&report);
  ods.SetSingleSheet(true);
  // A low limit brings the cut about with few rows: 120 rows make sheets of 50, 50 and 20.
  ods.SetMaxSheetRows(50);
  std::vector<TfrxView*> page;
  for (int i = 0; i < 120; ++i) page.push_back(Memo({0, i * 20.0, 100, 20, u"r" + IntToStr(i + 1)}));
  // Reaches from 980 to 1020 and so lies across the cut at 50 * 20 = 1000, covering rows 50 and
  // 51. It has to show on the first two sheets and not on the third, hence the counts 1, 1, 0.
  page.push_back(Memo({100, 980, 100, 40, u"tall"}));
  Export({page});
  // Must hold before the entry is read, so it is an ASSERT.
  ASSERT_EQ(report.Errors()->Count(), 1);
  EXPECT_EQ(UnicodeToUtf8(report.Errors()->Get(0)),
            "Лист вмещает 50 строк: отчёт продолжен на следующих листах (всего листов: 3).");
  const std::string out = Check(R"py(
tables = d.spreadsheet.getElementsByType(table.Table)
print([t.getAttribute("name") for t in tables], [len(t.getElementsByType(table.TableRow)) for t in tables])
vals = [teletype.extractText(p) for t in tables for p in t.getElementsByType(text.P)]
print([v for v in vals if v != "tall"] == ["r%d" % (i + 1) for i in range(120)])
print([[teletype.extractText(p) for p in t.getElementsByType(text.P)].count("tall") for t in tables])
)py");
  if (skipped) GTEST_SKIP() << "odfpy not installed";
  EXPECT_NE(out.find("['Страница 1', 'Страница 2', 'Страница 3'] [50, 50, 20]\nTrue\n[1, 1, 0]"), std::string::npos)
      << out;
}

// Each page has a grid of its own: its table has the page's own columns, and a cell style met
// on several pages is one style of the content.
TEST_F(OdsTest, EachPageHasItsOwnColumnsAndSharesTheCellStyles) {
  // The first page has one inner edge, at 300, and so two columns. The second has edges at 100 and
  // 200 and so three. A grid shared by both pages would give each of them four.
  Export({{Memo({0, 0, 300, 20, u"a"}), Memo({300, 0, 100, 20, u"b"})},
          {Memo({0, 0, 100, 20, u"c"}), Memo({100, 0, 100, 20, u"d"}), Memo({200, 0, 200, 20, u"e"})}});
  const std::string out = Check(R"py(
tables = d.spreadsheet.getElementsByType(table.Table)
print("columns", [len(t.getElementsByType(table.TableColumn)) for t in tables])
print("styles", sorted({c.getAttribute("stylename") for t in tables for c in t.getElementsByType(table.TableCell) if c.getAttribute("stylename")}))
print("defined", xml.count('style:name="ce0"'), xml.count('style:name="ce1"'))
print("texts", [teletype.extractText(p) for t in tables for p in t.getElementsByType(text.P)])
)py");
  if (skipped) GTEST_SKIP() << "odfpy not installed";
  // The five cells look alike, so they share ce0 across both tables: it is defined once, and ce1
  // does not exist.
  EXPECT_NE(out.find("columns [2, 3]\nstyles ['ce0']\ndefined 1 0\ntexts ['a', 'b', 'c', 'd', 'e']"),
            std::string::npos)
      << out;
}

// Text with markup tags becomes spans; one colour and font style is one span style however
// often it is met.
TEST_F(OdsTest, TaggedTextBecomesSpansWithOneStylePerLook) {
  // "one" and "three" look the same and share ss-1, although " two " with its own style stands
  // between them. Three spans therefore need two styles, and ss-3 must not appear.
  TfrxMemoView* tagged = Memo({0, 0, 300, 20, u"<b>one</b> two <b>three</b>"});
  tagged->SetAllowHTMLTags(true);
  Export({{tagged}, {Memo({0, 0, 300, 20, u"plain"})}});
  const std::string out = Check(R"py(
spans = d.spreadsheet.getElementsByType(text.Span)
print("spans", [(s.getAttribute("stylename"), teletype.extractText(s)) for s in spans])
print("defined", xml.count('style:name="ss-1"'), xml.count('style:name="ss-2"'), xml.count('style:name="ss-3"'))
print("bold", 'style:name="ss-1" style:family="text"><style:text-properties fo:color="#000000" fo:font-weight="bold"' in xml)
)py");
  if (skipped) GTEST_SKIP() << "odfpy not installed";
  EXPECT_NE(out.find("spans [('ss-1', 'one'), ('ss-2', ' two '), ('ss-1', 'three')]\ndefined 1 1 0\nbold True"),
            std::string::npos)
      << out;
}

// A stream that refuses every byte, as a full disk would.
class TRefusingStream : public TStream {
 public:
  int64_t Read(void*, int64_t) override { return 0; }
  // Throws instead of returning a short count, so the failure comes up inside the export while its
  // temporary folder exists.
  int64_t Write(const void*, int64_t) override { throw Exception(u"No space left on device"); }
  int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
};

// The temporary folder goes also when the package cannot be written, and the error reaches the
// caller.
TEST_F(OdsTest, AFailedPackageLeavesNoTemporaryFolder) {
  const std::string temp = folder + "/temp";
  std::filesystem::create_directory(temp);
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  setenv("TMPDIR", temp.c_str(), 1);
  TRefusingStream refusing;
  ods.SetStream(&refusing);
  // One view serves both pages. The fixture owns it once, and the page lists only point to it.
  TfrxView* cell = Memo({0, 0, 100, 20, u"a"});
  bool failed = false;
  try {
    Export({{cell}, {cell}});
  } catch (const Exception&) {
    failed = true;
  }
  // The stream is a local of this test while ods belongs to the fixture and lives longer, so the
  // export must not keep the pointer.
  ods.SetStream(nullptr);
  // Placed after the catch, so the variable is put back whether or not the export threw.
  if (old) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
  EXPECT_TRUE(failed);
  std::vector<std::string> left;
  // Qt's own folder is passed over here as in the picture test.
  for (const auto& e : std::filesystem::directory_iterator(temp))
    if (e.path().filename() != "runtime-root") left.push_back(e.path().filename().string());
  EXPECT_TRUE(left.empty()) << left.front();
}

}  // namespace

// The single table laid out a few objects at a time is the one the whole grid gives, byte for
// byte in every part but the dated one.
TEST_F(OdsTest, ASingleTableLaidOutByWindowsEqualsTheWholeGrid) {
  // The shared helper decides what is on the pages, and these two callbacks create the views
  // through the fixture, which goes on owning them for all the runs below.
  const auto pages = vemora::testing::WindowedSheetPages(
      [this](double l, double t, double w, double h, const UnicodeString& text, bool numeric) {
        return Memo({l, t, w, h, text, numeric});
      },
      [this](std::unique_ptr<TfrxView> v) { return Add(std::move(v)); });
  // Empty rows kept, then deleted.
  for (const bool emptyLines : {true, false}) {
    const std::vector<std::string> runs =
        vemora::testing::CompareWindowsWithWholeGrid(folder, ".ods", [&](int32_t chunk) {
          // The options are set anew for each run because ods is reused. Between the runs of one
          // comparison only the chunk differs, so a difference in the package can come only from
          // the way the grid was laid out.
          ods.SetSingleSheet(true);
          ods.SetMaxSheetRows(40);
          ods.SetEmptyLines(emptyLines);
          ods.SetGridChunk(chunk);
          Export(pages);
        });
    // An empty result means that no comparison could be made, so it is a skip and must not pass as
    // success.
    if (runs.empty()) GTEST_SKIP() << "python3 not installed";
    // Each run has to match this text exactly, and emptyLines in the message tells which of the
    // two rounds failed.
    for (const std::string& run : runs) EXPECT_EQ(run, "True []\n") << emptyLines;
    // Two tables of 40 rows at most, and the three pictures framed (one again where it goes on).
    const std::string out =
        Check("print(len(d.spreadsheet.getElementsByType(table.Table)), xml.count('<draw:frame') >= 3)\n");
    // Check has read the out.ods left by the last run of this round. A skip here ends the whole
    // test, not just the round.
    if (skipped) GTEST_SKIP() << "odfpy not installed";
    EXPECT_NE(out.find("2 True"), std::string::npos) << out;
  }
}
