// Whole reports exported to PDF and read back by outside readers: poppler's pdffonts,
// pdftotext and pdfimages, and pypdf for the outline and the links.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "PdfFixtures.h"
#include "engine/frxDBXComponents.h"
#include "engine/frxEngine.h"
#include "engine/frxPreviewPages.h"
#include "platform/graphics/Graphic.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxHyperlink.h"
#include "report/frxMemoView.h"
#include "report/frxPictureView.h"
#include "report/frxReport.h"
#include "report/frxReportClasses.h"

namespace vemora {
namespace {

using namespace pdf_testing;

// Exports reports and hand-made pages to PDF and checks the files through outside programs. Each
// test gets the PDF as bytes, writes them to a temporary file and compares what the poppler tools
// or a Python script print about it. SampleDatabase feeds the sample report, and PreparedTexts
// gives the texts that its PDF must contain. Tests skip themselves where a tool they need is not
// installed, and the fixture registers the report classes before a test loads a template.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Tries the system interpreter first and then the one on the path, and returns the first that can
// import pypdf. An empty result means that neither can, and callers then skip their Python checks.
std::string Python() {
  for (const char* py : {"/usr/bin/python3", "python3"}) {
    int rc = -1;
    RunCommand(std::string(py) + " -c 'import pypdf' >/dev/null 2>&1", &rc);
    if (rc == 0) return py;
  }
  return {};
}

// The sample database in a scratch file, and a connection to it.
class SampleDatabase {
 public:
  SampleDatabase() {
    char tmpl[] = "/tmp/vemora-pdf-sampleXXXXXX";
    // mkstemp creates the file and writes its final name into tmpl. Only the name is needed, so
    // the descriptor is closed at once; SQLite takes the empty file as a new database.
    const int fd = mkstemp(tmpl);
    if (fd >= 0) close(fd);
    FPath = tmpl;
    sqlite3* db = nullptr;
    sqlite3_open(FPath.c_str(), &db);
    // The order matters: the schema script has to run before the data script.
    for (const char* file : {"/samples/schema.sql", "/samples/data.sql"}) {
      const std::string sql = ReadText(std::string(VEMORA_SOURCE_DIR) + file);
      sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    // The handle used for filling is closed before Connection is pointed at the same file.
    sqlite3_close(db);
    Connection.SetConnectionName(u"SQLITECONNECTION");
    Connection.SetDriverName(u"Sqlite");
    Connection.SetLoginPrompt(false);
    Connection.Params().Add(u"DriverName=Sqlite");
    Connection.Params().Add(u"Database=" + Utf8ToUnicode(FPath));
  }
  ~SampleDatabase() {
    // Closed first, so that this connection no longer has the file open when it is removed.
    Connection.Close();
    unlink(FPath.c_str());
  }
  TSQLConnection Connection;

 private:
  std::string FPath;
};

// Exports to memory and returns the bytes of the PDF. A failed export is recorded with the
// report's error list, but the function still returns what was written, so the caller goes on.
std::string Export(TfrxReport& report, TfrxPDFExport& pdf) {
  TMemoryStream out;
  pdf.SetShowDialog(false);
  pdf.SetStream(&out);
  EXPECT_TRUE(report.Export(&pdf)) << UnicodeToUtf8(report.Errors()->Text());
  // The filter outlives this local stream and must not keep a pointer to it.
  pdf.SetStream(nullptr);
  return out.DataString();
}

// Every text of the memos of the prepared pages, page by page, top to bottom, left to right.
std::vector<std::string> PreparedTexts(TfrxReport& report) {
  std::vector<std::string> texts;
  TfrxCustomPreviewPages* pages = report.PreviewPages();
  for (int i = 0; i < pages->Count(); ++i) {
    TfrxReportPage* page = pages->GetPage(i);
    for (TfrxComponent* c : page->AllObjects())
      if (auto* m = dynamic_cast<TfrxCustomMemoView*>(c)) {
        for (int k = 0; k < m->Memo()->Count(); ++k) {
          std::string t = UnicodeToUtf8(m->Memo()->Get(k));
          // Resolved when the page is drawn or exported.
          const size_t macro = t.find("[TotalPages#]");
          // The macro is 13 characters long. The first one in a line becomes the page count, as it
          // does in the exported text: with 3 pages "1/[TotalPages#]" is expected as "1/3".
          if (macro != std::string::npos) t.replace(macro, 13, std::to_string(pages->Count()));
          if (!t.empty()) texts.push_back(t);
        }
      }
  }
  return texts;
}

// Drops form feeds too, because pdftotext ends each page with one; a text search can then run on
// across line and page ends.
std::string NoSpace(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t' && c != '\f') out += c;
  return out;
}

class PdfReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    frxRegisterReportClasses();
    frxRegisterDBXClasses();
    frxRegisterEngine();
  }
};

TEST_F(PdfReaders, SampleReportFontsAndTextInReadingOrder) {
  if (!HaveTool("pdffonts") || !HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils not installed";
  // Declared before the components and the report, so it is destroyed after both and the database
  // file stays until they are gone.
  SampleDatabase db;
  TfrxDBXComponents components(nullptr);
  components.SetDefaultDatabase(&db.Connection);
  TfrxReport report(nullptr);
  report.EngineOptions()->SetSilentMode(true);
  ASSERT_TRUE(report.LoadFromFile(Utf8ToUnicode(VEMORA_SOURCE_DIR "/samples/bill_of_materials.xml"), true));
  ASSERT_TRUE(report.PrepareReport(true));

  TfrxPDFExport pdf(TfrxNoRegister{});
  // The check of the font list below expects every font to be embedded.
  pdf.SetEmbeddedFonts(true);
  const std::string bytes = Export(report, pdf);
  TempFile file(".pdf");
  WriteBytes(file.Path(), bytes);
  // Set VEMORA_KEEP_PDF to a path to get a copy of the PDF there.
  if (const char* keep = std::getenv("VEMORA_KEEP_PDF")) WriteBytes(keep, bytes);

  int rc = -1;
  const std::string fonts = RunCommand("pdffonts " + file.Path() + " 2>&1", &rc);
  ASSERT_EQ(rc, 0) << fonts;
  std::istringstream lines(fonts);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    // Skips the heading lines of pdffonts as well as fonts of other types.
    if (line.find("CID TrueType") == std::string::npos) continue;
    ++count;
    // With Identity-H the two-byte codes in the page text are the CIDs themselves.
    EXPECT_NE(line.find("Identity-H"), std::string::npos) << line;
    EXPECT_TRUE(std::regex_search(line, std::regex("yes +yes +yes"))) << line;  // emb sub uni
    // Six capital letters and a plus sign are the tag that PDF puts before the name of a subset
    // font. The name after it shows that Liberation Sans stands in for Arial here.
    EXPECT_TRUE(std::regex_search(line, std::regex("^[A-Z]{6}\\+Liberation Sans"))) << line;
  }
  EXPECT_EQ(count, 2) << fonts;  // Arial and Arial bold

  // Wrapped memo lines come out as lines of their own: texts are compared without white space.
  const std::string text = NoSpace(RunCommand("pdftotext -enc UTF-8 -raw " + file.Path() + " - 2>&1", &rc));
  ASSERT_EQ(rc, 0);
  // Each search starts where the last match ended, so a text that is in the PDF but too early
  // counts as missing. This is what tests the reading order, and it also makes a repeated text
  // match once for each time it was prepared.
  size_t at = 0;
  int cyrillic = 0;
  for (const std::string& prepared : PreparedTexts(report)) {
    const std::string t = NoSpace(prepared);
    // D0 and D1 are the UTF-8 lead bytes of the letters U+0400 to U+047F. The count makes sure
    // that the sample really put Cyrillic text to the test.
    if (t.find("\xD0") != std::string::npos || t.find("\xD1") != std::string::npos) ++cyrillic;
    const size_t found = text.find(t, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << t;
    at = found + t.size();
  }
  EXPECT_GT(cyrillic, 50);

  // fontTools reads every embedded program inflated from the file; each glyph the widths name is
  // drawn and advanced as in the font file it came from.
  const std::string py = Python();
  // A successful import prints nothing, so any output means that fontTools is missing. The test
  // then ends with the results so far and is not marked as skipped.
  if (py.empty() || RunCommand(py + " -c 'import fontTools' 2>&1") != "") return;
  // The slice [8:] cuts the slash, the six-letter tag and the plus sign off the font name. Every
  // second entry of /W is read as a glyph number, which holds only while the export writes one
  // width array after each number. The same number is looked up in the subset and in the source
  // font, so the subset must keep the original glyph numbering. The expand calls are needed
  // because fontTools parses glyphs lazily.
  const std::string script =
      "import io, sys\n"
      "from pypdf import PdfReader\n"
      "from fontTools.ttLib import TTFont\n"
      "sources = {'Liberation Sans': sys.argv[2], 'Liberation Sans,Bold': sys.argv[3]}\n"
      "r = PdfReader(sys.argv[1])\n"
      "seen = set()\n"
      "for page in r.pages:\n"
      "    for f in page['/Resources']['/Font'].values():\n"
      "        f = f.get_object()\n"
      "        name = f['/BaseFont'][8:]\n"
      "        if name in seen: continue\n"
      "        seen.add(name)\n"
      "        d = f['/DescendantFonts'][0].get_object()\n"
      "        data = d['/FontDescriptor']['/FontFile2'].get_object().get_data()\n"
      "        sub = TTFont(io.BytesIO(data)); src = TTFont(sources[name])\n"
      "        w = d['/W']; gids = [w[i] for i in range(0, len(w), 2)]\n"
      "        so, oo = sub.getGlyphOrder(), src.getGlyphOrder()\n"
      "        for g in gids:\n"
      "            a = sub['glyf'][so[g]]; b = src['glyf'][oo[g]]\n"
      "            a.expand(sub['glyf']); b.expand(src['glyf'])\n"
      "            assert a.compile(sub['glyf']) == b.compile(src['glyf']), (name, g)\n"
      "            assert sub['hmtx'][so[g]] == src['hmtx'][oo[g]], (name, g)\n"
      "        print('font', name, len(gids))\n";
  TempFile check(".py");
  WriteBytes(check.Path(), script);
  const std::string out =
      RunCommand(py + " " + check.Path() + " " + file.Path() + " /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
                 " /usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf 2>&1", &rc);
  EXPECT_EQ(rc, 0) << out;
  // The script also ends with 0 when it finds no fonts at all, so its output must name both.
  EXPECT_NE(out.find("font Liberation Sans "), std::string::npos) << out;
  EXPECT_NE(out.find("font Liberation Sans,Bold "), std::string::npos) << out;
}

// Two equal pictures on a page share one image; on the next page the picture is written anew.
TEST_F(PdfReaders, PicturesSharedWithinAPage) {
  if (!HaveTool("pdfimages")) GTEST_SKIP() << "poppler-utils not installed";
  TBitmap bmp(40, 30);
  bmp.Canvas().Brush().SetColor(RGB(200, 30, 30));
  bmp.Canvas().FillRect(TRect{0, 0, 40, 30});
  TMemoryStream s;
  bmp.SaveToStream(s);
  auto page1 = A4Page(10), page2 = A4Page(10);
  std::vector<std::unique_ptr<TfrxPictureView>> views;
  for (int i = 0; i < 3; ++i) {
    views.push_back(std::make_unique<TfrxPictureView>(nullptr));
    // Left edges are 20, 120 and 220. The first two views go on page 1 and the third on page 2.
    views.back()->SetBounds(20 + 100 * i, 20, 40, 30);
    views.back()->Picture()->SetGraphic(gkBitmap, s.DataString());
  }
  TfrxPDFExport pdf(TfrxNoRegister{});
  const std::string bytes =
      ExportPages(pdf, {page1.get(), page2.get()}, {{views[0].get(), views[1].get()}, {views[2].get()}});
  TempFile file(".pdf");
  WriteBytes(file.Path(), bytes);
  int rc = -1;
  const std::string list = RunCommand("pdfimages -list " + file.Path() + " 2>&1", &rc);
  ASSERT_EQ(rc, 0) << list;
  // Matches the rows for 40 by 30 RGB images in JPEG encoding and captures the page and the object
  // number; the heading lines do not match.
  std::regex row("^ +([0-9]+) +[0-9]+ +image +40 +30 +rgb +3 +8 +jpeg +no +([0-9]+) ");
  std::vector<std::pair<int, int>> images;  // page, object
  std::istringstream lines(list);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch m;
    if (std::regex_search(line, m, row)) images.emplace_back(std::stoi(m[1]), std::stoi(m[2]));
  }
  // pdfimages lists an image once for each use, so the shared one has two rows with the same
  // object number.
  ASSERT_EQ(images.size(), 3u) << list;
  EXPECT_EQ(images[0].first, 1);
  EXPECT_EQ(images[0].second, images[1].second);
  EXPECT_EQ(images[2].first, 2);
  EXPECT_NE(images[2].second, images[0].second);
}

// A three-page report: an outline item per page ("Пункт 1" ...), a URL link and a link to page 3
// on each. The declaration with "standalone" marks the current format, whose attribute text is UTF-8.
const char* kLinkedReport =
    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>"
    "<TfrxReport Version=\"5.6.18\" ScriptLanguage=\"PascalScript\" ScriptText.Text=\"begin&#13;&#10;&#13;&#10;end.\">"
    "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" LeftMargin=\"10\""
    " RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">"
    "<TfrxMasterData Name=\"MasterData1\" Height=\"40\" Top=\"20\" Width=\"718\" RowCount=\"3\" StartNewPage=\"True\""
    " OutlineText=\"'\xD0\x9F\xD1\x83\xD0\xBD\xD0\xBA\xD1\x82 ' + IntToStr(&lt;Line&gt;)\">"
    "<TfrxMemoView Name=\"mText\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"20\" Font.Name=\"Arial\""
    " Font.Height=\"-13\" Text=\"\xD0\xA1\xD1\x82\xD1\x80\xD0\xBE\xD0\xBA\xD0\xB0 [Line]\"/>"
    "<TfrxMemoView Name=\"mLink\" Left=\"300\" Top=\"0\" Width=\"200\" Height=\"20\" Font.Name=\"Arial\""
    " Font.Height=\"-13\" Hyperlink.Kind=\"hkURL\" Hyperlink.Value=\"https://example.com/a?b=1\" Text=\"site\"/>"
    "<TfrxMemoView Name=\"mPage\" Left=\"500\" Top=\"0\" Width=\"100\" Height=\"20\" Font.Name=\"Arial\""
    " Font.Height=\"-13\" Hyperlink.Kind=\"hkPageNumber\" Hyperlink.Value=\"3\" Text=\"3\"/>"
    "</TfrxMasterData></TfrxReportPage></TfrxReport>";

// pypdf reads the outline as bookmarks and the links with their targets; with PDF/A the
// metadata claims part 2 level B and the output intent carries a profile, and no passwords
// are applied.
TEST_F(PdfReaders, OutlineLinksAndPdfAInPypdf) {
  const std::string py = Python();
  if (py.empty()) GTEST_SKIP() << "pypdf not installed";
  TfrxReport report(nullptr);
  report.EngineOptions()->SetSilentMode(true);
  // The braces matter: with parentheses this line would declare a function.
  TMemoryStream xml{std::string(kLinkedReport)};
  report.LoadFromStream(xml);
  ASSERT_TRUE(report.PrepareReport(true)) << UnicodeToUtf8(report.Errors()->Text());
  // Three rows, each starting a new page, give the three pages that the link targets below count
  // on.
  ASSERT_EQ(report.PreviewPages()->Count(), 3);

  TfrxPDFExport pdf(TfrxNoRegister{});
  pdf.SetOutline(true);
  pdf.SetPdfA(true);
  pdf.SetUserPassword("secret");
  pdf.SetOwnerPassword("owner");
  const std::string bytes = Export(report, pdf);
  TempFile file(".pdf");
  WriteBytes(file.Path(), bytes);
  // The sample report test writes to the same path, so when both run the later one leaves its
  // file.
  if (const char* keep = std::getenv("VEMORA_KEEP_PDF")) WriteBytes(keep, bytes);
  // Prints one line for each fact, and the checks below look for those lines. An annotation with
  // /A is a URL link; any other is taken as a link into the document, whose target page is found
  // by its object number and printed as an index from zero.
  const std::string script =
      "import sys\n"
      "from pypdf import PdfReader\n"
      "r = PdfReader(sys.argv[1])\n"
      "assert not r.is_encrypted\n"
      "pages = [p.indirect_reference.idnum for p in r.pages]\n"
      "for o in r.outline:\n"
      "    print('outline', o.title, r.get_destination_page_number(o))\n"
      "for i, p in enumerate(r.pages):\n"
      "    for a in p.get('/Annots', []):\n"
      "        a = a.get_object()\n"
      "        if '/A' in a: print('uri', i, a['/A']['/URI'], a.get('/F'))\n"
      "        else: print('goto', i, pages.index(a['/Dest'][0].idnum), a.get('/F'))\n"
      "raw = r.trailer['/Root']['/Metadata'].get_object().get_data().decode('utf-8')\n"
      "print('part', '<pdfaid:part>2</pdfaid:part>' in raw, '<pdfaid:conformance>B</pdfaid:conformance>' in raw)\n"
      "oi = r.trailer['/Root']['/OutputIntents'][0].get_object()\n"
      "print('intent', oi['/S'], len(oi['/DestOutputProfile'].get_object().get_data()) > 0)\n"
      "print('encrypt', '/Encrypt' in r.trailer)\n";
  TempFile check(".py");
  WriteBytes(check.Path(), script);
  int rc = -1;
  // PYTHONIOENCODING makes Python print UTF-8 whatever the locale is, so the titles can be
  // compared byte by byte.
  const std::string out =
      RunCommand("PYTHONIOENCODING=utf-8 " + py + " " + check.Path() + " " + file.Path() + " 2>&1", &rc);
  ASSERT_EQ(rc, 0) << out;
  // The first row's item is titled with 1 and leads to page index 0, the third with 3 to index 2.
  EXPECT_NE(out.find("outline \xD0\x9F\xD1\x83\xD0\xBD\xD0\xBA\xD1\x82 1 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("outline \xD0\x9F\xD1\x83\xD0\xBD\xD0\xBA\xD1\x82 3 2\n"), std::string::npos) << out;
  // The last number is the annotation's flags: 4 is the Print flag, which PDF/A requires.
  EXPECT_NE(out.find("uri 0 https://example.com/a?b=1 4\n"), std::string::npos) << out;
  // The hyperlink value 3 counts pages from one, so the target has index 2 from every page.
  EXPECT_NE(out.find("goto 0 2 4\n"), std::string::npos) << out;
  EXPECT_NE(out.find("goto 1 2 4\n"), std::string::npos) << out;
  EXPECT_NE(out.find("part True True\n"), std::string::npos) << out;
  // The subtype keeps the name GTS_PDFA1 for part 2 of the standard as well.
  EXPECT_NE(out.find("intent /GTS_PDFA1 True\n"), std::string::npos) << out;
  EXPECT_NE(out.find("encrypt False\n"), std::string::npos) << out;
}

// A Cyrillic string literal in an outline expression reaches the bookmark title in both template
// formats: UTF-8 in the current one, the ANSI code page (1251) in the old one (a declaration of
// version 1.0 without "standalone"), where only memo texts are stored as UTF-8.
TEST_F(PdfReaders, CyrillicOutlineLiteralInBothTemplateFormats) {
  const std::string py = Python();
  if (py.empty()) GTEST_SKIP() << "pypdf not installed";
  struct Case {
    const char* Declaration;
    const char* Literal;  // "Раздел №" in the document's encoding
  };
  const Case cases[] = {
      {"<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>",
       "\xD0\xA0\xD0\xB0\xD0\xB7\xD0\xB4\xD0\xB5\xD0\xBB \xE2\x84\x96"},
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?>", "\xD0\xE0\xE7\xE4\xE5\xEB \xB9"},
  };
  for (const Case& c : cases) {
    // The literal goes in as raw bytes, so the second document holds code page 1251 text although
    // it declares UTF-8. The numero sign, for instance, is E2 84 96 in the first case and the
    // single byte B9 in the second.
    const std::string xml =
        std::string(c.Declaration) +
        "<TfrxReport Version=\"5.6.18\" ScriptLanguage=\"PascalScript\">"
        "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\">"
        "<TfrxMasterData Name=\"MasterData1\" Height=\"40\" Top=\"20\" Width=\"718\" RowCount=\"2\""
        " OutlineText=\"'" + c.Literal + " ' + IntToStr(&lt;Line&gt;)\">"
        "<TfrxMemoView Name=\"m\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"20\" Text=\"[Line]\"/>"
        "</TfrxMasterData></TfrxReportPage></TfrxReport>";
    TfrxReport report(nullptr);
    report.EngineOptions()->SetSilentMode(true);
    TMemoryStream stream{xml};
    report.LoadFromStream(stream);
    ASSERT_TRUE(report.PrepareReport(true)) << UnicodeToUtf8(report.Errors()->Text());
    TfrxPDFExport pdf(TfrxNoRegister{});
    pdf.SetOutline(true);
    TempFile file(".pdf");
    WriteBytes(file.Path(), Export(report, pdf));
    int rc = -1;
    const std::string out = RunCommand(
        "PYTHONIOENCODING=utf-8 " + py +
            " -c \"import sys; from pypdf import PdfReader; print([o.title for o in PdfReader(sys.argv[1]).outline])\" " +
            file.Path() + " 2>&1",
        &rc);
    ASSERT_EQ(rc, 0) << out;
    // Both cases must print the same list, with one title for each of the two rows.
    EXPECT_EQ(out, "['\xD0\xA0\xD0\xB0\xD0\xB7\xD0\xB4\xD0\xB5\xD0\xBB \xE2\x84\x96 1', "
                   "'\xD0\xA0\xD0\xB0\xD0\xB7\xD0\xB4\xD0\xB5\xD0\xBB \xE2\x84\x96 2']\n")
        << c.Declaration;
  }
}

// A URL with a backslash and Cyrillic letters in a protected document: decrypted, the link
// holds the bytes the unprotected file shows.
TEST_F(PdfReaders, ProtectedLinksDecryptToTheSameTarget) {
  const std::string py = Python();
  if (py.empty() || !HaveTool("qpdf")) GTEST_SKIP() << "pypdf or qpdf not installed";
  auto page = A4Page(10);
  TfrxMemoView memo(nullptr);
  memo.SetBounds(10, 10, 200, 20);
  memo.Memo()->SetText(u"link");
  memo.Hyperlink()->SetKind(hkURL);
  // The backslash and the parentheses have a meaning of their own in a PDF literal string, so they
  // come back intact only if the writer escapes them.
  memo.Hyperlink()->SetValue(u"file:///c:\\\u041F\u0430\u043F\u043A\u0430\\a(b).txt");
  // Exports the same memo with the given user password and returns the link target as Python shows
  // it. An empty password means no protection; otherwise qpdf decrypts the file first, so that
  // pypdf reads a plain file in both cases.
  auto uriOf = [&](const std::string& password) {
    TfrxPDFExport pdf(TfrxNoRegister{});
    pdf.SetUserPassword(password);
    const std::string bytes = ExportPages(pdf, {page.get()}, {{&memo}});
    TempFile in(".pdf"), out(".pdf");
    WriteBytes(in.Path(), bytes);
    std::string path = in.Path();
    if (!password.empty()) {
      int rc = -1;
      RunCommand("qpdf --password=" + password + " --decrypt " + in.Path() + " " + out.Path() + " 2>&1", &rc);
      EXPECT_EQ(rc, 0);
      path = out.Path();
    }
    // repr turns the target into printable text whether pypdf returns a string or bytes.
    return RunCommand(py + " -c \"import sys; from pypdf import PdfReader; "
                      "a = PdfReader(sys.argv[1]).pages[0]['/Annots'][0].get_object(); "
                      "sys.stdout.buffer.write(repr(a['/A']['/URI']).encode())\" " + path + " 2>&1");
  };
  const std::string plain = uriOf(""), decrypted = uriOf("secret");
  // Not printable ASCII: the target is written as its UTF-16 code units, high byte first.
  EXPECT_EQ(plain.rfind("b'\\x00f\\x00i\\x00l\\x00e", 0), 0u) << plain;
  // The outputs include Python's error messages, and two equal errors would match here; the check
  // of plain above rules that out.
  EXPECT_EQ(decrypted, plain);
}

}  // namespace
}  // namespace vemora
