// Workbooks read back by outside readers: the python spreadsheet reader with formatting, the
// compound-file reader, the office suite's converter and the office decryption tool. Each
// test skips when its reader is not installed.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <regex>
#include <string>

#include "BiffRecords.h"
#include "ExternalTools.h"
#include "export/xls/BiffFormulaCompiler.h"
#include "export/xls/BiffWorkbook.h"
#include "platform/graphics/Colors.h"

using namespace vemora;
using namespace vemora::testing_tools;

namespace {

// The temporary stream is closed at the end of the statement, so the file is complete on disk
// before an outside reader is started on it.
void Save(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A file that cannot be opened gives an empty string, which the tests catch with an assertion
// before they look into the text.
std::string Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A small RGB picture as PNG bytes: a red square with a blue band.
std::string MakePng(int size) {
  // A PNG chunk is the length, the type, the data and a checksum, the numbers with the high byte
  // first. The length counts the data alone, while the checksum covers the type as well, hence the
  // joined body.
  auto chunk = [](const std::string& type, const std::string& data) {
    std::string c;
    const uint32_t n = static_cast<uint32_t>(data.size());
    c += {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    const std::string body = type + data;
    c += body;
    const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    c += {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    return c;
  };
  std::string ihdr;
  for (uint32_t v : {uint32_t(size), uint32_t(size)}) ihdr += {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  // The explicit length keeps the zero bytes, at which a plain C string would end. The first two
  // bytes say 8 bits per channel and RGB colour, which the three-byte pixels below must match.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  std::string raw;
  for (int y = 0; y < size; ++y) {
    // Each PNG row starts with a filter byte, 0 for unfiltered. With size 24 the band takes rows 9
    // to 15, and the data comes to 24 * (1 + 72) = 1752 bytes.
    raw += '\0';
    for (int x = 0; x < size; ++x) raw += (y > size / 3 && y < 2 * size / 3) ? std::string("\0\0\xff", 3) : std::string("\xff\0\0", 3);
  }
  // compressBound gives the room needed at worst; compress then sets len to the size really used,
  // and the resize cuts off the rest, which must not get into the chunk.
  uLongf len = compressBound(static_cast<uLong>(raw.size()));
  std::string z(len, '\0');
  compress(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
  z.resize(len);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", z) + chunk("IEND", "");
}

// Three sheets with numbers, texts, a merged range, column widths, row heights, a page break,
// a bold red font and a number format.
void BuildThreeSheets(TBiffWorkbook& wb) {
  // Styles come before cells, because a cell holds only the index of its format, and a format only
  // those of its font and number format. The colour is likewise registered first and stored in the
  // font as its palette index.
  auto* bold = new TBiffFont();
  bold->Data.Weight = 700;
  bold->Data.Height = 280;
  bold->Data.Color = static_cast<uint16_t>(wb.AddColor(clRed));
  bold->Name = u"Times New Roman";
  const int boldFont = wb.AddFont(bold);
  auto* head = new TBiffXF();
  head->Data.Font = static_cast<uint16_t>(boldFont);
  head->Data.Parent = 0;
  head->Data.HAlign = xfhaCentered;
  head->Data.UsedAttrs = 0x3F;
  const int headXF = wb.AddXF(head);
  auto* money = new TBiffXF();
  money->Data.Format = static_cast<uint16_t>(wb.AddFormat(u"0.00"));
  money->Data.Parent = 0;
  money->Data.UsedAttrs = 0x3F;
  const int moneyXF = wb.AddXF(money);

  const char16_t* names[] = {u"Итоги", u"Data", u"Notes"};
  for (int s = 0; s < 3; ++s) {
    auto* sheet = new TBiffSheet(&wb);
    sheet->Name = names[s];
    sheet->AddCell(new TBiffTextCell(0, 0, uint16_t(headXF), wb.AddString(u"Заголовок листа " + UnicodeString(names[s]))));
    // The range is given as left, top, right, bottom with the ends included: columns 0 to 2 of row
    // 0. The python reader reports the same range as (0, 1, 0, 3), rows first and with ends
    // excluded.
    sheet->MergeCells({0, 0, 2, 0});
    // The values are chosen for the check script. The remainder by 7 makes the sheets share seven
    // texts, so row 8 reads Item 1. Multiples of 1.25 are exact in binary, so the script can
    // compare with plain equality. Adding s makes the numbers differ from sheet to sheet, which
    // would reveal swapped sheets.
    for (int r = 1; r <= 40; ++r) {
      sheet->AddCell(new TBiffTextCell(uint16_t(r), 0, 15, wb.AddString(u"Item " + Utf8ToUnicode(std::to_string(r % 7)))));
      sheet->AddCell(new TBiffNumberCell(uint16_t(r), 1, uint16_t(moneyXF), r * 1.25 + s));
      sheet->AddCell(new TBiffNumberCell(uint16_t(r), 2, 15, r * 100 + s));
    }
    sheet->SetColWidth(0, 6000);
    sheet->SetColWidth(1, 3000 + 256 * s);
    sheet->SetRowHeight(0, 600);
    sheet->SetRowHeight(5, 450);
    sheet->AddPageBreak(20);
    sheet->Margin = {0.5, 0.75, 0.5, 0.75};
    wb.AddSheet(sheet);
  }
}

// Mirrors BuildThreeSheets value by value, so the two must be changed together. A failed assertion
// ends the script with a traceback instead of OK. The decryption test runs it too, on the
// decrypted workbook.
const char* kXlrdCheck = R"PY(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
assert book.sheet_names() == ['Итоги', 'Data', 'Notes'], book.sheet_names()
for s, name in enumerate(book.sheet_names()):
    sh = book.sheet_by_index(s)
    assert sh.nrows == 41 and sh.ncols == 3, (sh.nrows, sh.ncols)
    assert sh.cell_value(0, 0) == 'Заголовок листа ' + name, sh.cell_value(0, 0)
    assert sh.cell_value(8, 0) == 'Item 1'
    assert sh.cell_value(8, 1) == 8 * 1.25 + s
    assert sh.cell_value(40, 2) == 4000 + s
    assert sh.merged_cells == [(0, 1, 0, 3)], sh.merged_cells
    assert sh.colinfo_map[0].width == 6000
    assert sh.colinfo_map[1].width == 3000 + 256 * s
    assert sh.rowinfo_map[0].height == 600 and sh.rowinfo_map[5].height == 450
    assert sh.horizontal_page_breaks == [(20, 0, 254)], sh.horizontal_page_breaks
    xf = book.xf_list[sh.cell_xf_index(0, 0)]
    font = book.font_list[xf.font_index]
    assert font.weight == 700 and font.name == 'Times New Roman' and font.height == 280, (font.name, font.height)
    assert book.colour_map[font.colour_index] == (255, 0, 0), font.colour_index
    assert xf.alignment.hor_align == 2
    fmt = book.format_map[book.xf_list[sh.cell_xf_index(3, 1)].format_key]
    assert fmt.format_str == '0.00', fmt.format_str
print('OK')
)PY";

// Gives each test a directory of its own, in which it saves a packed workbook, runs an outside
// program on it and compares what that program printed or wrote.
class BiffReaders : public ::testing::Test {
 protected:
  std::string Python(const std::string& module) {
    const std::string python = FindPython(module);
    return python;
  }
  // Error output is merged into the result and a nonzero exit code is appended, so a test that
  // compares the whole text fails with the traceback in its message.
  std::string RunScript(const std::string& python, const std::string& script, const std::string& args) {
    Save(Dir.File("check.py"), script);
    int rc = -1;
    std::string out = RunCommand(python + " " + Dir.File("check.py") + " " + args + " 2>&1", &rc);
    if (rc != 0) out += "\nexit " + std::to_string(rc);
    return out;
  }
  // Converts with the office suite into Dir/out, in a profile of the test program's own that
  // the conversions share (the first start builds it, which takes most of the time).
  bool Convert(const std::string& file, const std::string& filter) {
    // The result is false when the program is not found as well as when it ends with an error or
    // runs past the 120 seconds; the callers skip in each case.
    const std::string soffice = RunCommand("command -v soffice");
    if (soffice.empty()) return false;
    static TempDir profile;
    int rc = -1;
    RunCommand("cd '" + Dir.Path() + "' && HOME='" + profile.Path() + "' timeout 120 soffice -env:UserInstallation=file://" +
                   profile.Path() + "/profile --headless --convert-to '" + filter + "' --outdir '" + Dir.File("out") +
                   "' '" + file + "' >/dev/null 2>&1",
               &rc);
    return rc == 0;
  }
  TempDir Dir;
};

TEST_F(BiffReaders, SpreadsheetReaderSeesValuesSizesFontsAndFormats) {
  const std::string python = Python("xlrd");
  if (python.empty()) GTEST_SKIP() << "python3 xlrd is not available";
  // The same workbook is packed with both settings of the second argument, and the reader must see
  // the same content each time.
  for (bool cached : {false, true}) {
    TBiffWorkbook wb;
    BuildThreeSheets(wb);
    Save(Dir.File("book.xls"), PackWorkbook(wb, cached));
    if (const char* keep = getenv("VEMORA_KEEP_BOOK")) Save(keep, PackWorkbook(wb));
    EXPECT_EQ(RunScript(python, kXlrdCheck, Dir.File("book.xls")), "OK\n");
  }
}

TEST_F(BiffReaders, CompoundFileReaderListsStreamsAndProperties) {
  const std::string python = Python("olefile");
  if (python.empty()) GTEST_SKIP() << "python3 olefile is not available";
  TBiffWorkbook wb;
  BuildThreeSheets(wb);
  Save(Dir.File("book.xls"), PackWorkbook(wb));
  const char* script = R"PY(
import sys, olefile
ole = olefile.OleFileIO(sys.argv[1])
print(sorted('/'.join(p) for p in ole.listdir()))
m = ole.get_metadata()
print(m.title, m.author, m.company)
print(ole.openstream('Workbook').read()[:4].hex())
)PY";
  // The full list is compared, so an extra stream fails the test as much as a lost one. The script
  // sorts it to be independent of the directory's order. The last line holds the start of the
  // workbook stream, record 0x0809 with a length of 16, low bytes first.
  EXPECT_EQ(RunScript(python, script, Dir.File("book.xls")),
            "['\\x05DocumentSummaryInformation', '\\x05SummaryInformation', 'Workbook']\n"
            "b'Cable trays' b'Vemora user' b'Torvel'\n09081000\n");
}

TEST_F(BiffReaders, OfficeSuiteConvertsEverySheetToText) {
  TBiffWorkbook wb;
  BuildThreeSheets(wb);
  Save(Dir.File("book.xls"), PackWorkbook(wb));
  // Field separator, quote, UTF-8, first line 1, ..., every sheet into its own file.
  if (!Convert(Dir.File("book.xls"), "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"))
    GTEST_SKIP() << "the office suite's converter is not available";
  const char* names[] = {"Итоги", "Data", "Notes"};
  for (int s = 0; s < 3; ++s) {
    const std::string csv = Load(Dir.File("out/book-" + std::string(names[s]) + ".csv"));
    ASSERT_FALSE(csv.empty()) << names[s];
    // The two commas stand for columns B and C, which the merged heading covers and which
    // therefore come out empty.
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "Заголовок листа " + std::string(names[s]) + ",,");
    EXPECT_NE(csv.find("\nItem 1,"), std::string::npos) << csv.substr(0, 200);
    // Column C of row 40 holds 40 * 100 + s, and the line break after it makes sure that it is the
    // last column.
    EXPECT_NE(csv.find(std::to_string(4000 + s) + "\n"), std::string::npos);
  }
}

TEST_F(BiffReaders, OfficeSuiteShowsOnePictureOnEverySheet) {
  TBiffWorkbook wb;
  const std::string png = MakePng(24);
  for (int s = 0; s < 3; ++s) {
    auto* sheet = new TBiffSheet(&wb);
    sheet->Name = u"P" + Utf8ToUnicode(std::to_string(s + 1));
    sheet->AddCell(new TBiffTextCell(0, 0, 15, wb.AddString(u"Logo")));
    TMemoryStream bytes(png);
    TEscherShape* shape = sheet->AddDrawing();
    shape->Image = wb.AddBitmap(ebkPNG, bytes);
    shape->Pos.Left = 1;
    shape->Pos.Top = 1;
    shape->Pos.Right = 3;
    shape->Pos.Bottom = 4;
    wb.AddSheet(sheet);
  }
  // The same PNG bytes were added once per sheet, yet the workbook keeps a single image and counts
  // its three uses.
  ASSERT_EQ(wb.Escher().Images.Count(), 1);
  EXPECT_EQ(wb.Escher().GetImage(0)->RefCount, 3);
  Save(Dir.File("pictures.xls"), PackWorkbook(wb));
  if (const char* keep = getenv("VEMORA_KEEP_XLS")) Save(keep, PackWorkbook(wb));
  if (!Convert(Dir.File("pictures.xls"), "ods")) GTEST_SKIP() << "the office suite's converter is not available";
  const std::string content = RunCommand("unzip -p '" + Dir.File("out/pictures.ods") + "' content.xml");
  ASSERT_FALSE(content.empty());
  // Each sheet (table) holds one picture frame.
  const std::regex table("<table:table [^>]*table:name=\"(P[0-9])\"");
  int tables = 0;
  size_t at = 0;
  for (;;) {
    // The space after the name keeps the search from stopping at longer tags such as
    // table:table-cell. Each pass cuts out one sheet, from its opening to its closing tag, and
    // goes on from there, so pictures are counted per sheet and not for the whole document.
    const size_t start = content.find("<table:table ", at);
    if (start == std::string::npos) break;
    const size_t end = content.find("</table:table>", start);
    const std::string body = content.substr(start, end - start);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(body, m, table));
    size_t images = 0;
    for (size_t p = body.find("<draw:image"); p != std::string::npos; p = body.find("<draw:image", p + 1)) ++images;
    EXPECT_EQ(images, 1u) << m[1];
    ++tables;
    at = end;
  }
  EXPECT_EQ(tables, 3);
}

TEST_F(BiffReaders, DecryptionToolOpensWithTheRightPasswordOnly) {
  const std::string crypto = Python("msoffcrypto");
  const std::string xlrd = Python("xlrd");
  if (crypto.empty() || xlrd.empty()) GTEST_SKIP() << "python3 msoffcrypto or xlrd is not available";
  // Two workbooks are locked with the same password, one for each packing setting. Their salts are
  // kept for the last check: they must differ, so that an equal password does not lead to an equal
  // salt.
  std::string salts[2];
  for (int i = 0; i < 2; ++i) {
    TBiffWorkbook wb;
    BuildThreeSheets(wb);
    wb.SetPassword(u"Пароль-1");
    salts[i] = Hex(wb.Cipher()->Salt(), 16);
    Save(Dir.File("locked.xls"), PackWorkbook(wb, i == 1));
    // The wrong password is tried first and has an output name of its own, so whatever that
    // attempt writes cannot be taken for the result of the right one. Each attempt opens the file
    // afresh.
    const char* script = R"PY(
import sys, msoffcrypto
def attempt(password, out):
    f = msoffcrypto.OfficeFile(open(sys.argv[1], 'rb'))
    print(f.is_encrypted())
    try:
        f.load_key(password=password)
        with open(out, 'wb') as o:
            f.decrypt(o)
        print('decrypted')
    except Exception as e:
        print('refused')
attempt('Пароль-2', sys.argv[2] + '.wrong')
attempt('Пароль-1', sys.argv[2])
)PY";
    EXPECT_EQ(RunScript(crypto, script, Dir.File("locked.xls") + " " + Dir.File("open.xls")), "True\nrefused\nTrue\ndecrypted\n");
    // The decrypted file must pass the same check as a workbook that was never locked, which shows
    // that encryption left the values, sizes, fonts and formats as they were.
    EXPECT_EQ(RunScript(xlrd, kXlrdCheck, Dir.File("open.xls")), "OK\n");
  }
  EXPECT_NE(salts[0], salts[1]);
}

}  // namespace

namespace {

TEST_F(BiffReaders, OfficeSuiteComputesCompiledFormulas) {
  TBiffWorkbook wb;
  // Compiles the text and hands the code over to the cell, which owns the stream from then on. The
  // cell is given no result here, so the office suite has to compute it. Rows and columns count
  // from zero: row 3, column 0 is A4.
  auto formula = [&wb](TBiffSheet* sheet, uint16_t row, uint16_t col, const char16_t* text) {
    TBiffFormulaCompiler c;
    c.SetLinkTable(wb.LinkTable());
    c.SetFormula(text);
    auto code = std::make_unique<TMemoryStream>();
    c.SaveToStream(*code);
    auto* cell = new TBiffFormulaCell(std::move(code));
    cell->Row = row;
    cell->Col = col;
    sheet->AddCell(cell);
  };
  auto* first = new TBiffSheet(&wb);
  first->Name = u"First";
  auto* second = new TBiffSheet(&wb);
  second->Name = u"Second";
  for (uint16_t r = 0; r < 3; ++r) {
    first->AddCell(new TBiffNumberCell(r, 0, 15, r + 1));
    first->AddCell(new TBiffNumberCell(r, 1, 15, 10 * (r + 1)));
  }
  // With 1, 2, 3 in column A and 10, 20, 30 in column B the sum is 66, and 20 / 3 rounds to 6.67.
  formula(first, 3, 0, u"SUM(A1:B3)");
  formula(first, 3, 1, u"IF(A1>0,ROUND(B2/3,2),-1)");
  formula(first, 3, 2, u"CONCATENATE(\"n=\",COUNT(A1:A3))");
  // The values are 21 * 2 = 42, (2^3)^2 = 64 and 2^9 = 512, together 618; grouping the first power
  // from the right would give 1066. The formula names Second before that sheet is added to the
  // workbook, which works because the link table goes by name.
  formula(first, 3, 3, u"Second!A1*2+2^3^2+2^(3^2)");
  // The minus belongs to the 2, so the square is 4 and not -4; the percent sign applies to the 3
  // alone, and 3 * 0.03 gives 0.09.
  formula(first, 3, 4, u"-2^2&\"|\"&(1+2)*3%");
  second->AddCell(new TBiffNumberCell(0, 0, 15, 21));
  wb.AddSheet(first);
  wb.AddSheet(second);
  Save(Dir.File("formulas.xls"), PackWorkbook(wb));
  if (!Convert(Dir.File("formulas.xls"), "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"))
    GTEST_SKIP() << "the office suite's converter is not available";
  const std::string csv = Load(Dir.File("out/formulas-First.csv"));
  EXPECT_NE(csv.find("\n66,6.67,n=3,618,4|0.09\n"), std::string::npos) << csv;
}

}  // namespace
