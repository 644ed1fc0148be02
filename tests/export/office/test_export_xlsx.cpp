// The spreadsheet export: fixed pieces with exact results, and whole packages read back by
// openpyxl (python3) and checked.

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

#include "export/office/frxExportXLSX.h"
#include "export/common/frxFileUtils.h"
#include "platform/graphics/Colors.h"
#include "platform/rtl/SysUtils.h"
#include "../xls/ExternalTools.h"
#include "report/frxMemoView.h"
#include "report/frxView.h"
#include "report/frxReportOptions.h"
#include "report/frxReport.h"
#include "../common/WindowedSheetPages.h"

using namespace vemora;

namespace {

// Collects standard output by length, so binary output such as a picture survives. rc is the raw
// status of pclose, or -1 when the command could not be started through a pipe.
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

TEST(XlsxPieces, ColumnNames) {
  struct Case {
    int column;
    const char16_t* name;
  };
  // Columns count from 0, and the letters form a base of 26 without a zero digit. One letter
  // covers 0 to 25; two letters give 26 x 26 = 676 names, which are 26 to 701; so 702 is the first
  // with three. The cases stand on both sides of each step.
  for (const Case& c : {Case{0, u"A"}, Case{25, u"Z"}, Case{26, u"AA"}, Case{27, u"AB"}, Case{701, u"ZZ"},
                        Case{702, u"AAA"}})
    EXPECT_EQ(TfrxXLSXExport::ColumnName(c.column), c.name) << c.column;
}

TEST(XlsxPieces, FormatCodes) {
  struct Case {
    const char16_t* format;
    const char16_t* code;
  };
  // The letter decides the kind and the digit after the dot the decimals: "%2.2f" gives two
  // decimals, "%2.2n" adds the grouping. "%g", "%d" and an empty format give no code at all. A
  // text that already is a spreadsheet code, such as 0.00E+00, passes unchanged, while "abc",
  // which is neither, falls back to the grouped form with two decimals.
  for (const Case& c : {Case{u"%2.2f", u"0.00"}, Case{u"%2.2n", u"#,##0.00"}, Case{u"%g", u""}, Case{u"%2.3g", u".000"},
                        Case{u"%2.2m", u"#,##0.00"}, Case{u"%d", u""}, Case{u"", u""}, Case{u"0.00E+00", u"0.00E+00"},
                        Case{u"#,##0.00 р.", u"#,##0.00 ."}, Case{u"abc", u"#,##0.00"}})
    EXPECT_EQ(TfrxXLSXExport::ConvertFormat(c.format), c.code) << UnicodeToUtf8(c.format);
}

TEST(XlsxPieces, OnlyRealNumbersAreWrittenAsNumbers) {
  TfrxFormat spaced;
  spaced.SetDecimalSeparator(u",");
  spaced.SetThousandSeparator(u" ");
  // Left with the separators a new format has, to set beside the one with explicit separators.
  TfrxFormat plain;
  struct Case {
    const TfrxFormat* format;
    const char16_t* text;
    const char16_t* value;  // null: no number
  };
  // The value is written in the form the file needs: grouping blanks go, the non-breaking one too,
  // the decimal comma becomes a dot, and blanks and line ends around the number are cut, so "
  // -12,5" with a line end gives -12.5. A minus is accepted in front but not between digits, and
  // neither a lone minus nor an empty text is a number.
  for (const Case& c : {Case{&spaced, u"1 234,50", u"1234.50"}, Case{&spaced, u" -12,5\r\n", u"-12.5"},
                        Case{&plain, u"1\u00A0234,5", u"1234.5"}, Case{&plain, u"1E5", u"1E5"},
                        Case{&plain, u"n/a", nullptr}, Case{&plain, u"12-34", nullptr}, Case{&plain, u"", nullptr},
                        Case{&plain, u"-", nullptr}}) {
    UnicodeString value;
    const bool number = TfrxXLSXExport::NumberValue(c.text, *c.format, value);
    EXPECT_EQ(number, c.value != nullptr) << UnicodeToUtf8(c.text);
    // Compared only when a number is expected: value has no promised content otherwise, and
    // c.value is null then and must not reach the string comparison.
    if (c.value) EXPECT_EQ(value, c.value);
  }
}

TEST(XlsxPieces, PaletteNeverRepeatsAndHoldsFiftySix) {
  TfrxXLSXExport x(TfrxNoRegister{});
  // Eight colours go in and seven entries come out: black is entered as white at index 0, and the
  // white that follows finds that entry again.
  for (int32_t c : {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF}) x.GetColorIndex(c);
  // A TColor holds blue in its high byte, while the palette holds red there. So 0xFF0000, which is
  // blue, is stored as 0x0000FF.
  EXPECT_EQ(x.Palette(), (std::vector<int32_t>{0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00}));
  EXPECT_EQ(x.GetColorIndex(0), 0);  // black comes out white
  EXPECT_EQ(x.GetColorIndex(0xFF0000), 1);
  // Seven entries are taken, so 49 more are needed. The largest factor of 49 gives a low byte of
  // 49 x 3 = 147, still below 256, so no byte runs over and the colours all differ.
  for (int i = 1; x.Palette().size() < 56; ++i) x.GetColorIndex(i * 0x010203);
  const size_t full = x.Palette().size();
  // Not among the entries: the fill colours have bytes in the ratio 1 to 2 to 3, so none is an
  // even grey. With no room left the call must answer with an existing index, 0 to 55, and leave
  // the palette as it is.
  const int32_t nearest = x.GetColorIndex(0x7F7F7F);
  EXPECT_EQ(x.Palette().size(), full);
  EXPECT_LT(nearest, 56);
}

// What a memo needs to be placed: left, top, width and height in the report's units, then its
// text. Leaving out the last value gives a plain text memo.
struct Cell {
  double l, t, w, h;
  UnicodeString text;
  bool numeric = false;
};

// Builds views, exports them and reads the workbook back. Memo and Add make the views and keep
// them alive for the whole test, Export drives the filter by hand as a report would, and Check
// runs python over out.xlsx. A test may change the settings of xlsx before Export. The fixture is
// made anew for each test, so settings do not carry over.
class XlsxTest : public ::testing::Test {
 protected:
  XlsxTest() : xlsx(TfrxNoRegister{}) {
    char tmpl[] = "/tmp/xlsxtestXXXXXX";
    folder = ::mkdtemp(tmpl);
    xlsx.SetFileName(Utf8ToUnicode(folder + "/out.xlsx"));
  }
  ~XlsxTest() override { RemoveDirectoryTree(Utf8ToUnicode(folder)); }

  TfrxView* Add(std::unique_ptr<TfrxView> v) {
    // The pointer handed out stays valid when the vector grows: that moves the owning pointers,
    // not the views they point to.
    views.push_back(std::move(v));
    return views.back().get();
  }
  TfrxMemoView* Memo(const Cell& c) {
    auto m = std::make_unique<TfrxMemoView>(nullptr);
    m->SetBounds(c.l, c.t, c.w, c.h);
    m->SetText(c.text);
    // With a comma for decimals and a blank for groups, a text like "1 234,50" counts as the
    // number 1234.5. A text that is no number stays text in spite of the numeric format.
    if (c.numeric) {
      m->DisplayFormat()->SetKind(fkNumeric);
      m->DisplayFormat()->SetFormatStr(u"%2.2f");
      m->DisplayFormat()->SetDecimalSeparator(u",");
      m->DisplayFormat()->SetThousandSeparator(u" ");
    }
    return static_cast<TfrxMemoView*>(Add(std::move(m)));
  }
  // Keeps the order the filter needs: Start once, then the objects of a page followed by
  // FinishPage with the page's index counted from 0, and Finish once after the last page. Objects
  // are laid out with the page that the next FinishPage closes. The workbook can be read only
  // after Finish.
  void Export(const std::vector<std::vector<TfrxView*>>& pages) {
    ASSERT_TRUE(xlsx.Start());
    for (size_t p = 0; p < pages.size(); ++p) {
      for (TfrxView* v : pages[p]) xlsx.ExportObject(v);
      xlsx.FinishPage(nullptr, static_cast<int32_t>(p));
    }
    xlsx.Finish();
  }
  // Runs a python check over the written workbook (wb); its output, or a skip without openpyxl.
  std::string Check(const std::string& body) {
    const std::string script = folder + "/check.py";
    // The lines in front give each check sys, openpyxl and the loaded workbook as wb. The stream
    // is closed at the end of the statement, before python starts.
    std::ofstream(script) << "import sys, openpyxl\nwb = openpyxl.load_workbook(sys.argv[1])\n" << body;
    int rc = 0;
    const std::string out = RunCommand("/usr/bin/python3 " + script + " " + folder + "/out.xlsx 2>&1", &rc);
    if (out.find("No module named 'openpyxl'") != std::string::npos || (WIFEXITED(rc) && WEXITSTATUS(rc) == 127)) {
      // GTEST_SKIP leaves just the function it stands in and cannot be used in one that returns a
      // string. So the flag is set here, and each test asks for it right after the call, before it
      // compares any output.
      skipped = true;
      return out;
    }
    EXPECT_EQ(rc, 0) << out;
    return out;
  }

  std::string folder;
  TfrxXLSXExport xlsx;
  std::vector<std::unique_ptr<TfrxView>> views;
  bool skipped = false;
};

TEST_F(XlsxTest, OneSheetHoldsAllPagesWithValuesMergesBreaksAndWidths) {
  // The edges of the objects make the grid: 0, 100 and 300 across give columns A and B, and 0, 20
  // and 40 down give two rows. The title reaches over both columns, hence the merge A1:B1. The
  // second page has one row, which follows as row 3.
  std::vector<TfrxView*> page1 = {Memo({0, 0, 300, 20, u"Title & <co>"}), Memo({0, 20, 100, 20, u"a"}),
                                  Memo({100, 20, 200, 20, u"1 234,50", true})};
  std::vector<TfrxView*> page2 = {Memo({0, 0, 100, 20, u"a"}), Memo({100, 0, 200, 20, u"n/a", true})};
  Export({page1, page2});
  const std::string out = Check(R"py(
ws = wb["Page 1"]
print(wb.sheetnames)
print(ws["A1"].value, "|", ws["A2"].value, "|", repr(ws["B2"].value), "|", ws["A3"].value, "|", repr(ws["B3"].value))
print(sorted(str(r) for r in ws.merged_cells.ranges))
print([b.id for b in ws.row_breaks.brk])
print(round(ws.column_dimensions["A"].width, 2), round(ws.column_dimensions["B"].width, 2))
)py");
  if (skipped) GTEST_SKIP() << "openpyxl not installed";
  EXPECT_NE(out.find("['Page 1']"), std::string::npos) << out;
  // The numeric memo arrives as a number, while "n/a" in the same format stays a text.
  EXPECT_NE(out.find("Title & <co> | a | 1234.5 | a | 'n/a'"), std::string::npos) << out;
  EXPECT_NE(out.find("['A1:B1']"), std::string::npos) << out;
  EXPECT_NE(out.find("[2]"), std::string::npos) << out;  // a break after row 2: the second page starts at row 3
  // Widths of 100 and 200 in the report keep their ratio of one to two in the sheet's own unit.
  EXPECT_NE(out.find("11.13 22.26"), std::string::npos) << out;
}

TEST_F(XlsxTest, FormatCodesAndFontNamesAreEscaped) {
  // The comma is the decimal sign and the exponent is accepted, so the cell must hold 1500.
  TfrxMemoView* m = Memo({0, 0, 100, 20, u"1,5E+3", true});
  // Both the format code and the font name carry characters that have a meaning in XML. Written as
  // they are, they would break the style part and the workbook would not load.
  m->DisplayFormat()->SetFormatStr(u"0.0E+0 \"<&>\"");
  m->Font()->SetName(u"A&B <x>");
  Export({{m}});
  const std::string out = Check(R"py(
ws = wb["Page 1"]
print(repr(ws["A1"].value), ws["A1"].number_format, ws["A1"].font.name)
)py");
  if (skipped) GTEST_SKIP() << "openpyxl not installed";
  EXPECT_NE(out.find("1500.0 0.0E+0 \"<&>\" A&B <x>"), std::string::npos) << out;
}

TEST_F(XlsxTest, SharedStringsAreFilteredEscapedAndWrittenOnce) {
  // Controls other than CR and LF are dropped (a surrogate pair parted by one still joins), the
  // four XML specials become entities, lines are joined by CR LF, and equal texts share an entry.
  const UnicodeString emoji = u"\U0001F600";
  // The last "12-34" is marked numeric but is no number, so it must go the way of the texts. The
  // second memo puts one control character between letters and another between the two halves of
  // the emoji.
  std::vector<TfrxView*> page = {Memo({0, 0, 100, 20, u"a&b<c>\"d'"}),
                                 Memo({0, 20, 100, 20, UnicodeString(u"x") + char16_t(1) + u"y" + emoji.substr(0, 1) +
                                                           char16_t(2) + emoji.substr(1)}),
                                 Memo({0, 40, 100, 20, u"two\r\nlines"}), Memo({0, 60, 100, 20, u"a&b<c>\"d'"}),
                                 Memo({0, 80, 100, 20, u"12-34", true}), Memo({0, 100, 100, 20, u"Счёт"})};
  Export({page});
  // The part is read raw for its exact bytes, without the XML declaration, and then through
  // openpyxl for what a reader makes of it.
  const std::string out = Check(R"py(
import zipfile
print(zipfile.ZipFile(sys.argv[1]).read("xl/sharedStrings.xml").split(b"?>", 1)[1])
ws = wb["Page 1"]
print([ws.cell(row=r, column=1).value for r in range(1, 7)])
)py");
  if (skipped) GTEST_SKIP() << "openpyxl not installed";
  // Six cells refer to five entries, as the first text is used twice. Python prints the bytes in
  // its own notation, so the apostrophe appears with a backslash and the Cyrillic letters as pairs
  // of UTF-8 bytes.
  EXPECT_NE(out.find("b'<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"6\" "
                     "uniqueCount=\"5\"><si><t xml:space=\"preserve\">a&amp;b&lt;c&gt;&quot;d\\'</t></si>"
                     "<si><t xml:space=\"preserve\">xy\\xf0\\x9f\\x98\\x80</t></si>"
                     "<si><t xml:space=\"preserve\">two\\r\\nlines</t></si>"
                     "<si><t xml:space=\"preserve\">12-34</t></si>"
                     "<si><t xml:space=\"preserve\">\\xd0\\xa1\\xd1\\x87\\xd1\\x91\\xd1\\x82</t></si></sst>'"),
            std::string::npos)
      << out;
  // The line break comes back as a single LF because an XML parser turns CR LF into LF; the file
  // itself holds both.
  EXPECT_NE(out.find("['a&b<c>\"d\\'', 'xy\U0001F600', 'two\\nlines', 'a&b<c>\"d\\'', '12-34', 'Счёт']"),
            std::string::npos)
      << out;
}

TEST_F(XlsxTest, StylesRepeatedOnLaterPagesReuseTheirFontsFillsAndBorders) {
  // One sheet for each page, so that styles have to be found again across sheets.
  xlsx.SetSingleSheet(false);
  auto styled = [&](const char16_t* text, const char16_t* font, bool bold, TColor color) {
    TfrxMemoView* m = Memo({0, 0, 100, 20, text});
    m->Font()->SetName(font);
    m->Font()->SetStyle(bold ? TFontStyles(1u << fsBold) : TFontStyles(0));
    m->SetColor(color);
    return static_cast<TfrxView*>(m);
  };
  // Page 3 repeats page 1 exactly, page 2 differs in its font and page 4 only in its fill. A style
  // entered twice would show as a higher count below.
  Export({{styled(u"p1", u"Arial", true, clRed)},
          {styled(u"p2", u"Courier New", false, clRed)},
          {styled(u"p3", u"Arial", true, clRed)},
          {styled(u"p4", u"Arial", true, clBlue)}});
  const std::string out = Check(R"py(
import zipfile, re
styles = zipfile.ZipFile(sys.argv[1]).read("xl/styles.xml").decode()
fonts = re.findall(r"<font>.*?</font>", styles)
print(len(fonts), len(set(fonts)))
print([(ws["A1"].value, ws["A1"].font.name, ws["A1"].font.b, ws["A1"].fill.fgColor.index) for ws in wb.worksheets])
xfs = re.search(r"<cellXfs count=\"(\d+)\">", styles).group(1)
print("xfs", xfs)
)py");
  if (skipped) GTEST_SKIP() << "openpyxl not installed";
  EXPECT_NE(out.find("3 3"), std::string::npos) << out;  // the default font, Arial bold, Courier New
  // Red and blue fills by their own colour.
  EXPECT_NE(out.find("('p1', 'Arial', True, 'FFFF0000'), ('p2', 'Courier New', False, 'FFFF0000'), "
                     "('p3', 'Arial', True, 'FFFF0000'), ('p4', 'Arial', True, 'FF0000FF')"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("xfs 4"), std::string::npos) << out;  // the default, page 1 = page 3, page 2, page 4
}

TEST_F(XlsxTest, ChunksCutTheGridIntoSheetsOfFixedRows) {
  // With the single sheet off, a chunk size above 0 cuts by rows and no longer by pages.
  xlsx.SetChunkSize(50);
  xlsx.SetSingleSheet(false);
  std::vector<TfrxView*> page;
  // Each memo starts where the one above ends, so the grid has 120 rows without gaps.
  for (int i = 0; i < 120; ++i) page.push_back(Memo({0, i * 20.0, 100, 20, u"r" + IntToStr(i + 1)}));
  Export({page});
  const std::string out = Check(R"py(
print(wb.sheetnames)
print([ws.max_row for ws in wb.worksheets], [ws["A1"].value for ws in wb.worksheets])
print([len(ws.row_breaks.brk) for ws in wb.worksheets])
)py");
  if (skipped) GTEST_SKIP() << "openpyxl not installed";
  EXPECT_NE(out.find("['Page 1', 'Page 2', 'Page 3']"), std::string::npos) << out;
  // The 120 rows fall into 50, 50 and 20, so the sheets start with r1, r51 and r101. All come from
  // one page, and the sheet names count sheets, not pages.
  EXPECT_NE(out.find("[50, 50, 20] ['r1', 'r51', 'r101']"), std::string::npos) << out;
  EXPECT_NE(out.find("[0, 0, 0]"), std::string::npos) << out;
}

TEST_F(XlsxTest, AChunkedExportWithoutRowsStillHasOneSheet) {
  xlsx.SetChunkSize(10);
  xlsx.SetSingleSheet(false);
  // One page without objects. A workbook needs at least one sheet, so an empty one must be written
  // even though no row ever fills a chunk.
  Export({{}});
  const std::string out = Check("print(wb.sheetnames)\n");
  if (skipped) GTEST_SKIP() << "openpyxl not installed";
  EXPECT_NE(out.find("['Page 1']"), std::string::npos) << out;
}

// A single sheet past the rows a sheet holds goes on over further sheets named as the sheets
// are: every row once, page breaks counted from each sheet's own first row, and the error list
// says so.
TEST_F(XlsxTest, ALongSingleSheetGoesOnOverFurtherSheetsAndSaysSo) {
  TfrxReport report(nullptr);
  report.EngineOptions()->SetSilentMode(true);
  xlsx.SetReport(&report);
  // Brings the limit down to where 120 rows go past it twice.
  xlsx.SetMaxSheetRows(50);
  std::vector<std::vector<TfrxView*>> pages(3);
  // Forty memos to a page: i / 40 picks the page and i % 40 the place on it, so every page starts
  // again at the top while the sheet counts on.
  for (int i = 0; i < 120; ++i) pages[i / 40].push_back(Memo({0, (i % 40) * 20.0, 100, 20, u"r" + IntToStr(i + 1)}));
  // Pictures at grid rows 49 (across the first cut: it stays with the sheet it starts on) and 65.
  for (const double top : {180.0, 500.0}) {
    // The second page begins at grid row 40, counted from 0. A top of 180 is 9 rows down, giving
    // 49, and 500 is 25 rows down, giving 65. With a height of 40 the first picture covers rows 49
    // and 50, one on each side of the cut. Tops and heights are multiples of 20, so the pictures
    // add no rows of their own.
    auto shape = std::make_unique<TfrxShapeView>(nullptr);
    shape->SetShape(skEllipse);
    shape->SetColor(clRed);
    shape->SetBounds(100, top, 60, 40);
    pages[1].push_back(Add(std::move(shape)));
  }
  Export(pages);
  ASSERT_EQ(report.Errors()->Count(), 1);
  EXPECT_EQ(UnicodeToUtf8(report.Errors()->Get(0)),
            "Лист вмещает 50 строк: отчёт продолжен на следующих листах (всего листов: 3).");
  const std::string out = Check(R"py(
print(wb.sheetnames, [ws.max_row for ws in wb.worksheets])
vals = [c.value for ws in wb.worksheets for row in ws.iter_rows(max_col=1) for c in row if c.value is not None]
print(len(vals), vals == ["r%d" % (i + 1) for i in range(120)])
print([[b.id for b in ws.row_breaks.brk] for ws in wb.worksheets])
print([[(i.anchor._from.col, i.anchor._from.row) for i in ws._images] for ws in wb.worksheets])
)py");
  if (skipped) GTEST_SKIP() << "openpyxl not installed";
  // Page 1 ends after row 40 of the first sheet. Page 2 ends after row 80, which is 30 on the
  // second sheet, and nothing follows page 3. The picture at grid row 65 sits at 65 - 50 = 15 on
  // its sheet; the other keeps 49.
  EXPECT_NE(out.find("['Page 1', 'Page 2', 'Page 3'] [50, 50, 20]\n120 True\n[[40], [30], []]\n[[(1, 49)], [(1, 15)], []]"),
            std::string::npos)
      << out;
}

TEST_F(XlsxTest, PerPageSheetsAreNumberedByPage) {
  xlsx.SetSingleSheet(false);
  ASSERT_TRUE(xlsx.Start());
  xlsx.ExportObject(Memo({0, 0, 100, 20, u"second"}));
  // The index counts from 0, so 1 is the second page. Export would number from 0 without gaps, so
  // the calls are made by hand to leave pages out, as when a range of pages is exported.
  xlsx.FinishPage(nullptr, 1);
  xlsx.ExportObject(Memo({0, 0, 100, 20, u"fourth"}));
  xlsx.FinishPage(nullptr, 3);
  xlsx.Finish();
  const std::string out = Check("print(wb.sheetnames, [ws['A1'].value for ws in wb.worksheets])\n");
  if (skipped) GTEST_SKIP() << "openpyxl not installed";
  EXPECT_NE(out.find("['Page 2', 'Page 4'] ['second', 'fourth']"), std::string::npos) << out;
}

TEST_F(XlsxTest, PicturesArePngFilesAnchoredOnTheirCells) {
  auto shape = std::make_unique<TfrxShapeView>(nullptr);
  shape->SetShape(skEllipse);
  shape->SetColor(clRed);
  // The left edge of 100 and the top of 20 are where the memo ends, so the picture starts in the
  // second column and the second row.
  shape->SetBounds(100, 20, 60, 40);
  TfrxView* picture = Add(std::move(shape));
  Export({{Memo({0, 0, 100, 20, u"a"}), picture}});
  const std::string out = Check(R"py(
import zipfile
ws = wb["Page 1"]
names = zipfile.ZipFile(sys.argv[1]).namelist()
print([n for n in names if n.startswith("xl/media/")])
print(len(ws._images), ws._images[0].anchor._from.col, ws._images[0].anchor._from.row)
ct = zipfile.ZipFile(sys.argv[1]).read("[Content_Types].xml").decode()
print("image/png" in ct)
)py");
  if (skipped) GTEST_SKIP() << "openpyxl not installed";
  EXPECT_NE(out.find("['xl/media/image-s1-p1.png']"), std::string::npos) << out;
  // One picture, anchored at column 1 and row 1; anchors count from 0, unlike cell names.
  EXPECT_NE(out.find("1 1 1"), std::string::npos) << out;
  EXPECT_NE(out.find("True"), std::string::npos) << out;
}

TEST_F(XlsxTest, ASheetThatFailsIsReportedAndTheOtherSheetsAreWritten) {
  // A picture too wide for a metafile fails its sheet half-way, after its rows went out.
  TfrxReport report(nullptr);
  report.EngineOptions()->SetSilentMode(true);
  xlsx.SetReport(&report);
  xlsx.SetSingleSheet(false);
  xlsx.SetPictureType(gpWMF);
  auto shape = std::make_unique<TfrxShapeView>(nullptr);
  shape->SetShape(skEllipse);
  shape->SetColor(clRed);
  // The coordinates of a WMF picture are signed 16-bit numbers ending at 32767, and this width is
  // past that.
  shape->SetBounds(0, 20, 33000, 2);
  TfrxView* wide = Add(std::move(shape));
  std::vector<std::vector<TfrxView*>> pages = {
      {Memo({0, 0, 100, 20, u"first"})}, {Memo({0, 0, 100, 20, u"second"}), wide}, {Memo({0, 0, 100, 20, u"third"})}};
  Export(pages);
  // One entry for the failed sheet, and Finish still returns without an exception.
  EXPECT_EQ(report.Errors()->Count(), 1);
  EXPECT_NE(UnicodeToUtf8(report.Errors()->Text()).find("Picture too large"), std::string::npos)
      << UnicodeToUtf8(report.Errors()->Text());
  const std::string out = Check("print(wb.sheetnames, [ws['A1'].value for ws in wb.worksheets])\n");
  if (skipped) GTEST_SKIP() << "openpyxl not installed";
  // The failed sheet stays in the workbook under its name but without its rows, so the sheets
  // after it keep their places.
  EXPECT_NE(out.find("['Page 1', 'Page 2', 'Page 3'] ['first', None, 'third']"), std::string::npos) << out;
}

TEST_F(XlsxTest, EachPictureHasItsOwnDrawingIdAndName) {
  std::vector<TfrxView*> page = {Memo({0, 0, 100, 20, u"a"})};
  for (int i = 0; i < 2; ++i) {
    auto shape = std::make_unique<TfrxShapeView>(nullptr);
    shape->SetShape(skEllipse);
    shape->SetColor(clRed);
    // The second picture starts at 180 and the first ends at 160, so they do not touch.
    shape->SetBounds(100 + i * 80, 20, 60, 40);
    page.push_back(Add(std::move(shape)));
  }
  Export({page});
  const std::string out = Check(R"py(
import zipfile, re
drawing = zipfile.ZipFile(sys.argv[1]).read("xl/drawings/drawing1.xml").decode()
print(re.findall(r'<xdr:cNvPr id="(\d+)" name="([^"]*)"', drawing))
print(len(wb["Page 1"]._images))
)py");
  if (skipped) GTEST_SKIP() << "openpyxl not installed";
  // Each picture leaves two named entries in the drawing. The numbers run on through all four, so
  // no id is used twice within it.
  EXPECT_NE(out.find("[('1025', 'Picture 1'), ('1026', 'Picture 2'), ('1027', 'AutoShape 0'), ('1028', 'AutoShape 1')]"),
            std::string::npos)
      << out;
  // The line break in front ties the 2 to the start of the second printed line, where the number
  // of pictures stands, so a 2 inside the ids cannot match.
  EXPECT_NE(out.find("\n2"), std::string::npos) << out;
}

TEST_F(XlsxTest, ACallersStreamGetsThePackageAndNoFileIsWritten) {
  TMemoryStream stream;
  xlsx.SetStream(&stream);
  // Cleared because the fixture has already set a name; the stream alone is to receive the output.
  xlsx.SetFileName(UnicodeString());
  Export({{Memo({0, 0, 100, 20, u"x"})}});
  // Fatal, because the next line reads two bytes from the memory. A zip archive begins with the
  // letters PK.
  ASSERT_GT(stream.Size(), 4);
  EXPECT_EQ(std::string(static_cast<const char*>(stream.Memory()), 2), "PK");
  EXPECT_FALSE(std::filesystem::exists(folder + "/out.xlsx"));
}

TEST_F(XlsxTest, TheTemporaryFolderIsRemoved) {
  const std::string temp = folder + "/temp";
  std::filesystem::create_directory(temp);
  const char* old = std::getenv("TMPDIR");
  // Copied before setenv, which may invalidate the text that getenv pointed to. A null pointer is
  // kept apart from an empty value, so that an unset variable is unset again afterwards.
  const std::string saved = old ? old : "";
  setenv("TMPDIR", temp.c_str(), 1);
  Export({{Memo({0, 0, 100, 20, u"x"})}});
  // Put back before the checks, as the environment is shared by all tests of the process.
  if (old) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
  EXPECT_TRUE(std::filesystem::is_empty(temp));
  EXPECT_TRUE(std::filesystem::exists(folder + "/out.xlsx"));
}

// Sheets go into the package at the output as they are written, never into the temporary
// folder; the package opens with its relationships and core properties, and where every sheet
// is known beforehand (one sheet, chunks) with the content types and the workbook too, so
// that readers sniffing the first entries see the spreadsheet.
TEST_F(XlsxTest, SheetsGoStraightIntoThePackageWhichOpensWithItsSmallParts) {
  struct Case {
    bool single;
    int32_t chunk;
    const char* leading;
  };
  const std::string heads = "['_rels/.rels', 'docProps/core.xml', ";
  const std::string declared = "'[Content_Types].xml', 'xl/_rels/workbook.xml.rels', 'xl/workbook.xml', ";
  // The two pages give four rows in all: one sheet when single, two sheets of two rows with a
  // chunk of 2, and one sheet for each page in the last case. There the number of sheets is known
  // only at the end, so the content types follow the sheets instead of leading them.
  for (const Case& c : {Case{true, 0, "'xl/worksheets/sheet1.xml', 'xl/sharedStrings.xml'"},
                        Case{false, 2, "'xl/worksheets/sheet1.xml', 'xl/worksheets/sheet2.xml', 'xl/sharedStrings.xml'"},
                        Case{false, 0, "'xl/worksheets/sheet1.xml', 'xl/worksheets/sheet2.xml', '[Content_Types].xml'"}}) {
    SCOPED_TRACE(c.leading);
    // A new exporter for each case, so nothing is left over from the one before. It writes to the
    // fixture's file name because Check reads that file.
    TfrxXLSXExport x(TfrxNoRegister{});
    x.SetFileName(Utf8ToUnicode(folder + "/out.xlsx"));
    x.SetSingleSheet(c.single);
    x.SetChunkSize(c.chunk);
    const std::string temp = folder + "/temp";
    std::filesystem::create_directory(temp);
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    setenv("TMPDIR", temp.c_str(), 1);
    ASSERT_TRUE(x.Start());
    for (int p = 0; p < 2; ++p) {
      x.ExportObject(Memo({0, 0, 100, 20, u"top"}));
      x.ExportObject(Memo({0, 20, 100, 20, u"bottom"}));
      x.FinishPage(nullptr, p);
      // Looked at after each page, while the export is still under way; after Finish the folder is
      // empty and would show nothing. Searching backwards from position 0 matches only at the
      // start of a name.
      for (const auto& e : std::filesystem::recursive_directory_iterator(temp))
        EXPECT_EQ(e.path().filename().string().rfind("sheet", 0), std::string::npos) << e.path();
    }
    x.Finish();
    if (old) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
    EXPECT_TRUE(std::filesystem::is_empty(temp));
    // Gone before the next case creates it again.
    std::filesystem::remove(temp);
    const std::string out = Check("import zipfile\nprint(zipfile.ZipFile(sys.argv[1]).namelist())\n");
    if (skipped) GTEST_SKIP() << "openpyxl not installed";
    const std::string expected = heads + (c.single || c.chunk > 0 ? declared : std::string()) + c.leading;
    // Just the leading entries are fixed: the list must begin with the expected text, and what
    // follows is left open.
    EXPECT_EQ(out.rfind(expected, 0), 0u) << out;
  }
}

TEST_F(XlsxTest, AnOutputThatCannotBeCreatedFailsAtTheStartAndLeavesNothing) {
  const std::string temp = folder + "/temp";
  std::filesystem::create_directory(temp);
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  setenv("TMPDIR", temp.c_str(), 1);
  // The parent folder does not exist, so the file cannot be created.
  xlsx.SetFileName(Utf8ToUnicode(folder + "/missing/out.xlsx"));
  // The failure comes from Start, before any object is laid out, and neither FinishPage nor Finish
  // is called. What Start has put into the temporary folder must be gone by then.
  EXPECT_ANY_THROW(xlsx.Start());
  if (old) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
  EXPECT_TRUE(std::filesystem::is_empty(temp));
  EXPECT_FALSE(std::filesystem::exists(folder + "/missing"));
}

}  // namespace

namespace {

// The colours of a PPM picture (P6, 8 bits a sample) as RGB triples.
std::vector<std::array<int, 3>> PpmPixels(const std::string& bytes) {
  std::istringstream in(bytes);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  // Exactly one blank character parts the header from the samples. It is taken as a single byte,
  // since skipping blanks would also swallow samples whose value happens to be that of a blank.
  in.get();
  std::vector<std::array<int, 3>> pixels;
  // Any other format gives no pixels, which the caller sees as a picture without the colour it
  // looks for.
  if (magic != "P6" || max != 255) return pixels;
  for (int i = 0; i < w * h; ++i) {
    // Values in braces are evaluated from left to right, so the three reads are surely red, green
    // and blue. If the data ends within a pixel, the incomplete one is dropped by the check that
    // follows.
    std::array<int, 3> p{in.get(), in.get(), in.get()};
    if (!in) break;
    pixels.push_back(p);
  }
  return pixels;
}

TEST_F(XlsxTest, AHighlightedCellShowsItsFillInLibreOffice) {
  TfrxMemoView* highlighted = Memo({0, 0, 300, 100, u"highlight"});
  highlighted->SetColor(clYellow);
  Export({{highlighted}});
  // An empty path is the helper's sign that there is no converter.
  const std::string pdf = testing_tools::ConvertToPdf(folder, "out.xlsx");
  if (pdf.empty()) GTEST_SKIP() << "LibreOffice is not installed";
  int rc = 0;
  // The first page alone, at a low resolution to keep the picture small. The picture comes through
  // standard output, so messages are thrown away instead of being mixed into it.
  const std::string ppm = RunCommand("pdftoppm -r 20 -f 1 -l 1 '" + pdf + "' 2>/dev/null", &rc);
  ASSERT_EQ(rc, 0);
  int yellow = 0;
  // Full yellow is 255, 255, 0. The limits leave room for blended edges, and each matching pixel
  // adds 1.
  for (const auto& p : PpmPixels(ppm)) yellow += p[0] > 200 && p[1] > 200 && p[2] < 80;
  // The cell is about 80 x 26 pixels at 20 per inch.
  EXPECT_GT(yellow, 500);
}

}  // namespace

// The single sheet laid out a few objects at a time is the one the whole grid gives, byte for
// byte in every part but the dated one: cells, merges (also of objects over the window's and
// the sheets' edges), widths, styles, pictures and breaks.
TEST_F(XlsxTest, ASingleSheetLaidOutByWindowsEqualsTheWholeGrid) {
  // The pages are built through the two callbacks, so the fixture owns the views and the same ones
  // can be exported again in each run.
  const auto pages = vemora::testing::WindowedSheetPages(
      [this](double l, double t, double w, double h, const UnicodeString& text, bool numeric) {
        return Memo({l, t, w, h, text, numeric});
      },
      [this](std::unique_ptr<TfrxView> v) { return Add(std::move(v)); });
  // Empty rows kept, then deleted (the continuous sheet).
  for (const bool emptyLines : {true, false}) {
    const std::vector<std::string> runs =
        vemora::testing::CompareWindowsWithWholeGrid(folder, ".xlsx", [&](int32_t chunk) {
          // All three settings are given again before each export, as one exporter serves all the
          // runs. The limit of 40 rows makes the sheet go over to a second one, so the cuts
          // between sheets are compared as well.
          xlsx.SetMaxSheetRows(40);
          xlsx.SetEmptyLines(emptyLines);
          xlsx.SetGridChunk(chunk);
          Export(pages);
        });
    if (runs.empty()) GTEST_SKIP() << "python3 not installed";
    // One result for each comparison: True with an empty list means that no part differs.
    for (const std::string& run : runs) EXPECT_EQ(run, "True []\n") << emptyLines;
    // Equal files would prove little if they held nothing of interest, so the workbook must have a
    // second sheet, merged cells and three pictures. The rows drop from 75 to 72 without the empty
    // ones, which is one for each of three pages.
    const std::string out = Check(R"py(
print(wb.sheetnames, len(wb.worksheets[0].merged_cells.ranges) > 0, sum(len(ws._images) for ws in wb.worksheets),
      sum(ws.max_row for ws in wb.worksheets))
)py");
    if (skipped) GTEST_SKIP() << "openpyxl not installed";
    // The one empty row of each page goes.
    EXPECT_NE(out.find(emptyLines ? "['Page 1', 'Page 2'] True 3 75" : "['Page 1', 'Page 2'] True 3 72"),
              std::string::npos)
        << out;
  }
}
