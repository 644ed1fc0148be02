// The word-processing export: fixed pieces with exact results, and whole documents read back by
// python-docx and checked.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "export/office/frxExportDOCX.h"
#include "export/common/frxFileUtils.h"
#include "platform/graphics/Colors.h"
#include "platform/rtl/SysUtils.h"
#include "../xls/ExternalTools.h"
#include "report/frxMemoView.h"
#include "report/frxView.h"

using namespace vemora;

namespace {

// rc gets the raw wait status, so Check takes it apart with WIFEXITED and WEXITSTATUS. The output
// is empty and rc is -1 when the command could not be started.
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

// The results are those of 1440 twips to an inch of 25.4 mm, rounded to the nearest whole: 210 *
// 1440 / 25.4 is 11905.5 and gives 11906, 297 gives 16837.8 and so 16838, and 10 gives 566.9 and
// so 567.
TEST(DocxPieces, PageRecordsCountFiftySixPointSevenNineTwipsPerMillimetre) {
  EXPECT_EQ(TfrxDOCXExport::MMToTwips(210), 11906);
  EXPECT_EQ(TfrxDOCXExport::MMToTwips(297), 16838);
  EXPECT_EQ(TfrxDOCXExport::MMToTwips(10), 567);
}

TEST(DocxPieces, SectionPropertiesMarkLandscapePages) {
  // The sizes are twips already and go into the markup unchanged. The exact comparison also shows
  // that a portrait page carries no w:orient attribute.
  TfrxDocxPage portrait{11926, 16867, 568, 568, 568, 568};
  EXPECT_EQ(TfrxDOCXExport::SectionProperties(portrait),
            u"<w:sectPr><w:pgSz w:w=\"11926\" w:h=\"16867\"/><w:pgMar w:top=\"568\" w:right=\"568\" w:bottom=\"568\" "
            u"w:left=\"568\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/><w:cols w:space=\"720\"/>"
            u"<w:noEndnote/></w:sectPr>");
  // The same sizes the other way round: a width greater than the height is what marks the page as
  // landscape.
  TfrxDocxPage landscape{16867, 11926, 0, 0, 0, 0};
  EXPECT_NE(TfrxDOCXExport::SectionProperties(landscape).find(u"w:orient=\"landscape\""), UnicodeString::npos);
}

// Lets a test write a memo as one brace list, the bounds first in the order SetBounds takes them
// and the text last.
struct Cell {
  double l, t, w, h;
  UnicodeString text;
};

// Gives each test an export that writes out.docx into a folder of its own. Memo and Add create the
// views, Export feeds them through the export page by page, and Check lets python-docx read the
// result. Settings on docx or on a view have to be made before Export.
class DocxTest : public ::testing::Test {
 protected:
  DocxTest() : docx(TfrxNoRegister{}) {
    char tmpl[] = "/tmp/docxtestXXXXXX";
    folder = ::mkdtemp(tmpl);
    docx.SetFileName(Utf8ToUnicode(folder + "/out.docx"));
  }
  ~DocxTest() override { RemoveDirectoryTree(Utf8ToUnicode(folder)); }

  // The returned pointer survives later additions: when the vector grows it moves the unique_ptrs,
  // not the views.
  TfrxView* Add(std::unique_ptr<TfrxView> v) {
    views.push_back(std::move(v));
    return views.back().get();
  }
  TfrxMemoView* Memo(const Cell& c) {
    auto m = std::make_unique<TfrxMemoView>(nullptr);
    m->SetBounds(c.l, c.t, c.w, c.h);
    m->SetText(c.text);
    return static_cast<TfrxMemoView*>(Add(std::move(m)));
  }
  // Plays the part of the report: Start, then for each page StartPage, its objects and FinishPage,
  // and Finish at the end. The pages are passed as null, so sizes and margins are not taken from a
  // report page. It returns void because ASSERT needs that, and a failed Start leaves only this
  // function, not the calling test.
  void Export(const std::vector<std::vector<TfrxView*>>& pages) {
    ASSERT_TRUE(docx.Start());
    for (size_t p = 0; p < pages.size(); ++p) {
      docx.StartPage(nullptr, static_cast<int32_t>(p));
      for (TfrxView* v : pages[p]) docx.ExportObject(v);
      docx.FinishPage(nullptr, static_cast<int32_t>(p));
    }
    docx.Finish();
  }
  // Runs a python check over the written document (doc, and the raw document part xml).
  std::string Check(const std::string& body) {
    const std::string script = folder + "/check.py";
    // The body can use sys, zipfile, doc and xml without defining them. The unnamed stream closes
    // with the statement, so the script is on disk before it is run.
    std::ofstream(script) << "import sys, zipfile, docx\ndoc = docx.Document(sys.argv[1])\n"
                             "xml = zipfile.ZipFile(sys.argv[1]).read('word/document.xml').decode()\n"
                          << body;
    int rc = 0;
    const std::string out = RunCommand("/usr/bin/python3 " + script + " " + folder + "/out.docx 2>&1", &rc);
    // A missing module, or the shell's status 127 for a missing python, is no failure of the
    // export. The caller has to look at skipped before it compares the returned text, which is
    // then only an error message.
    if (out.find("No module named 'docx'") != std::string::npos || (WIFEXITED(rc) && WEXITSTATUS(rc) == 127)) {
      skipped = true;
      return out;
    }
    EXPECT_EQ(rc, 0) << out;
    return out;
  }

  std::string folder;
  TfrxDOCXExport docx;
  // Owns the views of the test, so the raw pointers handed to Export stay valid until the fixture
  // is destroyed.
  std::vector<std::unique_ptr<TfrxView>> views;
  // Set by Check and read by the test, because GTEST_SKIP returns from the function it stands in
  // and so has to be written in the test body.
  bool skipped = false;
};

TEST_F(DocxTest, OneTablePerPageWithSpansMergesAndEscapedText) {
  // The edges at 100 and 300 make three columns and the edge at 20 makes two rows. The title
  // covers the first two columns, hence the gridSpan of 2, and "side" covers both rows, hence the
  // vMerge pair.
  std::vector<TfrxView*> page1 = {Memo({0, 0, 300, 20, u"Title & <co>"}), Memo({300, 0, 100, 40, u"side"}),
                                  Memo({0, 20, 100, 20, u"a"}), Memo({100, 20, 200, 20, u"b"})};
  std::vector<TfrxView*> page2 = {Memo({0, 0, 100, 20, u"second"})};
  Export({page1, page2});
  const std::string out = Check(R"py(
print("tables", len(doc.tables))
t = doc.tables[0]
print("|".join(c.text for c in t.rows[0].cells), "/", "|".join(c.text for c in t.rows[-1].cells))
print(doc.tables[1].rows[0].cells[0].text)
print('w:gridSpan w:val="2"' in xml, 'w:vMerge w:val="restart"' in xml, "<w:vMerge/>" in xml)
print("sections", len(doc.sections))
)py");
  if (skipped) GTEST_SKIP() << "python-docx not installed";
  EXPECT_NE(out.find("tables 2"), std::string::npos) << out;
  // python-docx gives a merged cell's text at each grid position it covers, so the title appears
  // twice in the first row and "side" in both rows.
  EXPECT_NE(out.find("Title & <co>|Title & <co>|side / a|b|side"), std::string::npos) << out;
  EXPECT_NE(out.find("second"), std::string::npos) << out;
  EXPECT_NE(out.find("True True True"), std::string::npos) << out;
  EXPECT_NE(out.find("sections 2"), std::string::npos) << out;
}

// Each page's grid has styles of its own; pages whose styles look alike share their markup,
// and a style differing in one font property is written as it is.
TEST_F(DocxTest, EveryPageWritesItsOwnStylesFonts) {
  TfrxMemoView* plain1 = Memo({0, 0, 200, 20, u"plain"});
  TfrxMemoView* bold = Memo({0, 0, 200, 20, u"bold"});
  // The style is a set of bits and fsBold is the number of its bit, hence the shift.
  bold->Font()->SetStyle(1u << fsBold);
  bold->Font()->SetColor(clRed);
  TfrxMemoView* big = Memo({0, 0, 200, 20, u"big"});
  big->Font()->SetSize(14);
  TfrxMemoView* plain2 = Memo({0, 0, 200, 20, u"plain again"});
  Export({{plain1}, {bold}, {big}, {plain2}});
  const std::string out = Check(R"py(
from docx.oxml.ns import qn
for t in doc.tables:
    r = t.rows[0].cells[0].paragraphs[0].runs[0]
    print(r.text, r.bold, r._element.rPr.find(qn('w:color')).get(qn('w:val')), r.font.size.pt, r.font.name)
)py");
  if (skipped) GTEST_SKIP() << "python-docx not installed";
  // Size and name are read from the memo, so the test does not depend on the default font.
  // python-docx gives the size as a float, hence the ".0".
  const std::string plainSize = std::to_string(plain1->Font()->Size()) + ".0";
  const std::string name = UnicodeToUtf8(plain1->Font()->Name());
  // A run without a bold property of its own reads as None, not False. The line end closes the
  // match, so a longer font name would not pass.
  EXPECT_NE(out.find("plain None 000000 " + plainSize + " " + name + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("bold True FF0000 " + plainSize + " " + name + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("big None 000000 14.0 " + name + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("plain again None 000000 " + plainSize + " " + name + "\n"), std::string::npos) << out;
}

TEST_F(DocxTest, ColumnsPastTheSixtyThirdAreWritten) {
  std::vector<TfrxView*> page;
  // Memos 20 wide, side by side, give each its own column, 70 in all, and the last cell must hold
  // c70.
  for (int i = 0; i < 70; ++i) page.push_back(Memo({i * 20.0, 0, 20, 20, u"c" + IntToStr(i + 1)}));
  Export({page});
  const std::string out = Check(R"py(
t = doc.tables[0]
print(len(t.columns), t.rows[0].cells[-1].text)
)py");
  if (skipped) GTEST_SKIP() << "python-docx not installed";
  EXPECT_NE(out.find("70 c70"), std::string::npos) << out;
}

TEST_F(DocxTest, PicturesArePngFilesTypedAsPng) {
  // A drawn shape gives the export a picture to write without needing an image file on disk.
  auto shape = std::make_unique<TfrxShapeView>(nullptr);
  shape->SetShape(skEllipse);
  shape->SetColor(clRed);
  shape->SetBounds(100, 20, 60, 40);
  TfrxView* picture = Add(std::move(shape));
  TfrxMemoView* link = Memo({0, 0, 100, 20, u"site"});
  // The ampersand has to be escaped in the relationships part, where the check looks for
  // "a=1&amp;b=2".
  link->SetURL(u"http://example.org/?a=1&b=2");
  Export({{link, picture}});
  const std::string out = Check(R"py(
z = zipfile.ZipFile(sys.argv[1])
print([n for n in z.namelist() if n.startswith("word/media/")])
print(z.read("word/media/image1.png")[:4] == b"\x89PNG")
print('Extension="png" ContentType="image/png"' in z.read("[Content_Types].xml").decode())
rels = z.read("word/_rels/document.xml.rels").decode()
print('Id="rURLId1"' in rels, "a=1&amp;b=2" in rels, len(doc.inline_shapes))
)py");
  if (skipped) GTEST_SKIP() << "python-docx not installed";
  EXPECT_NE(out.find("['word/media/image1.png']"), std::string::npos) << out;
  EXPECT_NE(out.find("True\nTrue\nTrue True 1"), std::string::npos) << out;
}

TEST_F(DocxTest, TheTemporaryFolderIsRemovedAndAStreamTakesThePackage) {
  const std::string temp = folder + "/temp";
  std::filesystem::create_directory(temp);
  const char* old = std::getenv("TMPDIR");
  // The value is copied, because setenv may invalidate what getenv returned. Afterwards old only
  // tells whether the variable was set at all.
  const std::string saved = old ? old : "";
  setenv("TMPDIR", temp.c_str(), 1);
  TMemoryStream stream;
  docx.SetStream(&stream);
  docx.SetFileName(UnicodeString());
  Export({{Memo({0, 0, 100, 20, u"x"})}});
  // Put back before the checks, because the variable belongs to the whole process and the folder
  // it names is deleted with the fixture.
  if (old) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
  EXPECT_TRUE(std::filesystem::is_empty(temp));
  // Checked with ASSERT, so the next line does not read bytes that are not there. A zip archive
  // begins with the letters PK.
  ASSERT_GT(stream.Size(), 4);
  EXPECT_EQ(std::string(static_cast<const char*>(stream.Memory()), 2), "PK");
  EXPECT_FALSE(std::filesystem::exists(folder + "/out.docx"));
}

TEST_F(DocxTest, WithoutFileOrStreamNothingStartsUnlessASlaveExportTakesATemporaryName) {
  docx.SetFileName(UnicodeString());
  EXPECT_FALSE(docx.Start());
  docx.SetSlaveExport(true);
  Export({{Memo({0, 0, 100, 20, u"x"})}});
  const std::string name = UnicodeToUtf8(docx.FileName());
  // A shorter name would make size() - 5 wrap around and substr throw.
  ASSERT_GT(name.size(), 5u);
  EXPECT_EQ(name.substr(name.size() - 5), ".docx");
  EXPECT_TRUE(std::filesystem::exists(name));
  // The export chose this name itself, so the file is removed here and not left to the fixture's
  // folder.
  std::filesystem::remove(name);
}

// Tagged text becomes runs of its own looks, and a linked cell a hyperlink around its runs.
TEST_F(DocxTest, TaggedTextBecomesRunsAndLinksWrapThem) {
  // The text splits where the look changes, into "bold" and " plain", and the space before the
  // second word has to survive.
  TfrxMemoView* tagged = Memo({0, 0, 300, 20, u"<b>bold</b> plain"});
  tagged->SetAllowHTMLTags(true);
  TfrxMemoView* linked = Memo({0, 20, 300, 20, u"site"});
  linked->SetURL(u"http://example.org/");
  Export({{tagged, linked}});
  const std::string out = Check(R"py(
p = doc.tables[0].rows[0].cells[0].paragraphs[0]
print("runs", [(r.text, bool(r.bold)) for r in p.runs if r.text])
print("link", '<w:hyperlink r:id="rURLId1"><w:r>' in xml, doc.tables[0].rows[1].cells[0].text)
)py");
  if (skipped) GTEST_SKIP() << "python-docx not installed";
  EXPECT_NE(out.find("runs [('bold', True), (' plain', False)]\nlink True"), std::string::npos) << out;
}

}  // namespace

namespace {

TEST_F(DocxTest, AStretchedMemoKeepsEveryLineInLibreOfficesPdfAndAPageIsA4) {
  // The memo's size is that of its lines: they fill its cell exactly, across and down.
  TfrxMemoView* memo = Memo({0, 0, 300, 100, u""});
  UnicodeString text;
  for (int i = 1; i <= 12; ++i) text += u"line" + IntToStr(i) + u" of a memo that is as wide as its lines\r\n";
  memo->SetText(text);
  memo->Font()->SetName(u"Arial");
  memo->Font()->SetSize(10);
  memo->SetWordWrap(true);
  // The width comes first, because with word wrap on the height depends on where the lines break.
  memo->SetWidth(memo->CalcWidth());
  memo->SetHeight(memo->CalcHeight());
  TfrxMemoView* below = Memo({0, memo->Height(), memo->Width(), 20, u"after"});
  // Memos beside it cut its cell into rows of their own, merged again for it.
  std::vector<TfrxView*> page = {memo, below};
  // Enough side memos to run past the memo's bottom edge: for a height of 190 the tops are 0, 40,
  // 80, 120 and 160, so five are made.
  for (int i = 0; i * 40 < memo->Height(); ++i) page.push_back(Memo({memo->Width(), i * 40.0, 100, 40, u"side"}));
  Export({page});
  const std::string out = Check(
      "s = doc.sections[0]\nprint(round(s.page_width.mm), round(s.page_height.mm))\n");
  // Without python-docx only this check is dropped, as the PDF part below does not need it. Export
  // passes no page, so A4 is the size the export uses on its own.
  if (!skipped) EXPECT_EQ(out, "210 297\n");
  const std::string pdf = testing_tools::ConvertToPdf(folder, "out.docx");
  if (pdf.empty()) GTEST_SKIP() << "LibreOffice is not installed";
  int rc = 0;
  const std::string text2 = RunCommand("pdftotext -layout '" + pdf + "' - 2>&1", &rc);
  ASSERT_EQ(rc, 0) << text2;
  for (int i = 1; i <= 12; ++i) {
    const std::string word = "line" + std::to_string(i);
    // The character after the number is part of the search, since a bare "line1" would also be
    // found in "line10", "line11" and "line12".
    EXPECT_TRUE(text2.find(word + "\n") != std::string::npos || text2.find(word + " ") != std::string::npos)
        << word << "\n" << text2;
  }
  EXPECT_NE(text2.find("after"), std::string::npos) << text2;
}

}  // namespace
