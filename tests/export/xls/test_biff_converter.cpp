/*
 * Places report views in an export matrix, turns the matrix into a BIFF sheet and checks the
 * result, largely by reading the workbook's binary records back. For a whole sheet, Memo fills the
 * shared grid, Convert prepares it and adds the new sheet to the shared workbook, and SheetRecords
 * then writes that workbook and splits it into records, so the three have to run in that order.
 * CellAt and NumberOf pick single cells out of those records. Number recognition and inline tags
 * are checked without the grid, by calling the code directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BiffRecords.h"
#include "ExternalTools.h"
#include "export/common/frxExportMatrix.h"
#include "export/common/frxNumberText.h"
#include "export/xls/BiffConverter.h"
#include "export/xls/BiffWorkbook.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxHighlight.h"
#include "report/frxMemoView.h"
#include "report/frxView.h"
#include "export/xls/BiffStyles.h"
#include "platform/graphics/Colors.h"
#include "platform/rtl/Classes.h"

using namespace vemora;
using namespace vemora::testing_tools;

namespace {

// Holds one grid and one workbook per test. The views are declared first, so they are destroyed
// last and outlive the grid that was given raw pointers to them.
class BiffConverterTest : public ::testing::Test {
 protected:
  BiffConverterTest() : grid(false, u"/tmp") { grid.SetShowProgress(false); }

  // Added to the grid at once unless add is false (a view's format must be set before).
  TfrxMemoView* Memo(double l, double t, double w, double h, const UnicodeString& text, bool add = true) {
    auto m = std::make_unique<TfrxMemoView>(nullptr);
    m->SetName(u"Memo" + IntToStr(static_cast<int64_t>(views.size())));
    m->SetBounds(l, t, w, h);
    m->SetText(text);
    // Taken before the move: the vector receives the pointer, not a new view, so p stays valid
    // when the vector grows.
    auto* p = m.get();
    views.push_back(std::move(m));
    if (add) grid.AddObject(p);
    return p;
  }
  TBiffSheet* Convert(bool formulas = false, bool pageBreaks = false, bool pictures = false) {
    grid.Prepare();
    TfrxBiffPageOptions o;
    o.Matrix = &grid;
    o.WorkBook = &wb;
    o.PageId = 0;
    o.TSW = 10;
    o.ZCW = 7;
    o.Formulas = formulas;
    o.PageBreaks = pageBreaks;
    o.Pictures = pictures;
    // A4 in millimetres. The height matters to AtMost255ColumnsWithTheirWidths: 297 / 25.4 * 96 =
    // 1122.5, the 1123 pixels its last row has to reach.
    o.Page.PaperWidth = 210;
    o.Page.PaperHeight = 297;
    o.Page.PaperSize = 9;
    o.Page.PageCount = 1;
    TBiffSheet* sheet = frxBiffConvertPage(o, false, 65534);
    wb.AddSheet(sheet);
    return sheet;
  }
  // Cell records of the written sheet: (id, row, col, payload).
  std::vector<TRec> SheetRecords() {
    std::vector<TRec> out;
    bool inSheet = false;
    for (const TRec& r : WorkbookRecords(wb)) {
      // 0x0809 is BOF, and type 0x0010 at offset 2 marks a worksheet, while the globals have
      // 0x0005. The flag stays set, so with several sheets the records of the later ones would
      // follow too.
      if (r.Id == 0x0809 && Le16(r.Data, 2) == 0x0010) inSheet = true;
      if (inSheet) out.push_back(r);
    }
    return out;
  }

  std::vector<std::unique_ptr<TfrxMemoView>> views;
  TfrxIEMatrix grid;
  TBiffWorkbook wb;
};

// Finds a cell by the row and column that open these records: 0x00FD shared string, 0x0203 number,
// 0x0201 blank, 0x0006 formula. Returns null when there is none. The result points into recs, so
// the vector must stay alive and unchanged while it is used.
const TRec* CellAt(const std::vector<TRec>& recs, int row, int col) {
  for (const TRec& r : recs)
    if ((r.Id == 0x00FD || r.Id == 0x0203 || r.Id == 0x0201 || r.Id == 0x0006) && Le16(r.Data, 0) == row &&
        Le16(r.Data, 2) == col)
      return &r;
  return nullptr;
}

// A number record is row, column and format, two bytes each, then an IEEE double, hence offset 6.
// memcpy copes with an unaligned address and takes the bytes in the host's order, which has to be
// little-endian.
double NumberOf(const TRec& r) {
  double v;
  std::memcpy(&v, r.Data.data() + 6, 8);
  return v;
}

// Brackets, a currency suffix or a dash make frxNumberText return false and leave value empty. On
// success value has a point as decimal separator whatever the input used, so 1,5e3 gives 1.5e3.
TEST(BiffConverterNumbers, OnlyWholeNumberTextsBecomeValues) {
  struct Case {
    const char16_t* text;
    char16_t decimal;
    const char* value;  // null: the text stays text
  };
  for (const Case& c : {Case{u"1 234,56", u',', "1234.56"}, Case{u"1,5e3", u',', "1.5e3"}, Case{u"42", u',', "42"},
                        Case{u"(12,5)", u',', nullptr}, Case{u"-7.25 р.", u'.', nullptr}, Case{u"none", u',', nullptr},
                        Case{u"see note", u',', nullptr}, Case{u"—", u',', nullptr}}) {
    std::string value;
    EXPECT_EQ(frxNumberText(c.text, u'\u00A0', c.decimal, value), c.value != nullptr) << UnicodeToUtf8(c.text);
    EXPECT_EQ(value, c.value ? c.value : "") << UnicodeToUtf8(c.text);
  }
}

TEST_F(BiffConverterTest, CellsOfEveryKind) {
  Memo(0, 0, 100, 20, u"plain");
  TfrxMemoView* n = Memo(100, 0, 100, 20, u"1 234,56", false);
  n->DisplayFormat()->SetKind(fkNumeric);
  n->DisplayFormat()->SetDecimalSeparator(u",");
  n->DisplayFormat()->SetFormatStr(u"%2.2n");
  grid.AddObject(n);
  TfrxMemoView* d = Memo(200, 0, 100, 20, u"05/03/2021 10:20:00", false);
  d->DisplayFormat()->SetKind(fkDateTime);
  grid.AddObject(d);
  Memo(0, 20, 100, 20, u"=SUM(A1:A3)");
  // An unknown function cannot become a formula, so this cell must fall back to a shared string
  // (0x00FD) even with formulas turned on.
  Memo(100, 20, 100, 20, u"=NOSUCH(1)");
  Memo(200, 20, 100, 40, u"a\r\nb");
  Convert(true);
  const auto recs = SheetRecords();
  ASSERT_NE(CellAt(recs, 0, 0), nullptr);
  EXPECT_EQ(CellAt(recs, 0, 0)->Id, 0x00FD);
  ASSERT_NE(CellAt(recs, 0, 1), nullptr);
  EXPECT_EQ(CellAt(recs, 0, 1)->Id, 0x0203);
  EXPECT_DOUBLE_EQ(NumberOf(*CellAt(recs, 0, 1)), 1234.56);
  ASSERT_NE(CellAt(recs, 0, 2), nullptr);
  EXPECT_EQ(CellAt(recs, 0, 2)->Id, 0x0203);
  // 10:20 is minute 620 of 1440, the fraction 0.4306 after day 44260. The text is read with the
  // day before the month.
  EXPECT_NEAR(NumberOf(*CellAt(recs, 0, 2)), 44260 + (10 * 60 + 20) / 1440.0, 1e-9);  // 5 March 2021 10:20
  EXPECT_EQ(CellAt(recs, 1, 0)->Id, 0x0006);
  EXPECT_EQ(CellAt(recs, 1, 1)->Id, 0x00FD);
  std::vector<UnicodeString> texts;
  // The string table shows which cells went through it: the number, the date and the working
  // formula add nothing, and CR LF is stored as a single LF.
  for (int i = 0; i < wb.SSTCount(); ++i) texts.push_back(wb.SSTItem(i)->Data());
  EXPECT_EQ(texts, (std::vector<UnicodeString>{u"plain", u"=NOSUCH(1)", u"a\nb"}));
}

TEST_F(BiffConverterTest, SpanningObjectGivesBlanksAndOneMergedRange) {
  Memo(0, 0, 300, 40, u"wide");
  // These neighbours supply the edges at x = 100 and 200 and y = 20 that cut the wide memo into 2
  // rows by 3 columns: one text cell and 2 * 3 - 1 = 5 blanks.
  Memo(300, 0, 100, 20, u"r1");
  Memo(300, 20, 100, 20, u"r2");
  Memo(0, 40, 100, 20, u"a");
  Memo(100, 40, 100, 20, u"b");
  Memo(200, 40, 100, 20, u"c");
  Memo(0, 60, 100, 20, u"d");
  Memo(0, 80, 100, 20, u"e");
  TBiffSheet* sheet = Convert();
  const auto recs = SheetRecords();
  const TRec* wide = CellAt(recs, 0, 0);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->Id, 0x00FD);
  int blanks = 0;
  for (int r = 0; r <= 1; ++r)
    for (int c = 0; c <= 2; ++c) {
      const TRec* cell = CellAt(recs, r, c);
      ASSERT_NE(cell, nullptr) << r << "," << c;
      if (r + c == 0) continue;
      EXPECT_EQ(cell->Id, 0x0201);
      EXPECT_EQ(Le16(cell->Data, 4), Le16(wide->Data, 4));  // the same format
      ++blanks;
    }
  EXPECT_EQ(blanks, 5);
  int merged = 0;
  for (const TRec& r : recs)
    if (r.Id == 0x00E5) {
      merged += Le16(r.Data, 0);
      // After the count, a range is first row, last row, first column, last column as
      // little-endian words: rows 0 to 1, columns 0 to 2.
      EXPECT_EQ(Hex(r.Data.data() + 2, 8), "0000" "0100" "0000" "0200");
    }
  EXPECT_EQ(sheet->MergedCount(), 1);
  EXPECT_EQ(merged, 1);
  EXPECT_EQ(sheet->Name, u"Страница 0");
}

TEST_F(BiffConverterTest, AtMost255ColumnsWithTheirWidths) {
  for (int c = 0; c < 300; ++c) Memo(c * 20.0, 0, 20, 30, u"c");
  Memo(0, 30, 20, 30, u"last row");
  TBiffSheet* sheet = Convert();
  EXPECT_EQ(sheet->Bounds.LC, 254);
  // 20 pixels with "0" 7 pixels wide: 20 * 24576 / (7 * 72) = 975.2 units of 1/256 "0".
  const int first = grid.GetXPosById(1) == 0 ? 1 : 0;  // the grid may open with an empty column
  EXPECT_EQ(sheet->ColWidth(first), 975);
  EXPECT_EQ(sheet->ColWidth(254), 975);
  EXPECT_EQ(sheet->RowHeight(0), 450);  // 30 pixels of 15 twips
  EXPECT_EQ(sheet->RowHeight(1), (1123 - 30) * 15);  // the last row reaches the paper's height
}

TEST_F(BiffConverterTest, InlineTagsBecomeFormattingRuns) {
  TfrxIEMPictureStore store(false, u"/tmp");
  TfrxIEMObject obj(&store);
  TfrxIEMStyle style;
  style.Font->SetName(u"Arial");
  obj.SetStyle(&style);
  obj.SetStyleIndex(0);
  obj.SetHTMLTags(true);
  TStringList lines;
  lines.Add(u"a<b>bc</b>d");
  lines.Add(u"<font color=\"#FF0000\">e</font>");
  obj.SetMemo(lines);
  TfrxBiffPageOptions o;
  o.WorkBook = &wb;
  TfrxBiffConverter converter(o, false);
  TfrxBiffStyles styles(1, &wb, 10);
  std::unique_ptr<TBiffCell> cell(converter.MakeCell(&obj, 2, 3, styles));
  auto* text = dynamic_cast<TBiffTextCell*>(cell.get());
  ASSERT_NE(text, nullptr);
  TBiffUCS* s = wb.SSTItem(static_cast<int>(text->SST));
  EXPECT_EQ(s->Data(), u"abcd\ne");
  // Runs count characters without the tags: a is 0, b 1, d 3, the line break 4 and e 5. A run
  // takes four bytes, position then font, so the four runs are the last 16 bytes of the flushed
  // string.
  ASSERT_EQ(s->RunsCount(), 4);
  TBiffStream stream(false);
  stream.Add(0x00FC);
  s->Flush(stream);
  const std::string b = StreamBytes(stream);
  // Runs (position, font): 0 normal, 1 bold, 3 normal (with the line break), 5 red.
  const std::string runs = b.substr(b.size() - 16);
  EXPECT_EQ(Le16(runs, 0), 0);
  EXPECT_EQ(Le16(runs, 4), 1);
  EXPECT_EQ(Le16(runs, 8), 3);
  EXPECT_EQ(Le16(runs, 12), 5);
  EXPECT_EQ(Le16(runs, 2), Le16(runs, 10));
  EXPECT_NE(Le16(runs, 2), Le16(runs, 6));
  // BIFF leaves font index 4 unused, so an index above 4 is one more than the font's position in
  // the list; hence the - 1.
  EXPECT_EQ(wb.Font(Le16(runs, 6) - 1)->Data.Weight, 700);
  EXPECT_EQ(wb.Font(Le16(runs, 14) - 1)->Data.Color, wb.AddColor(clRed));
  EXPECT_EQ(cell->Row, 2);
  EXPECT_EQ(cell->Col, 3);
}

TEST_F(BiffConverterTest, PicturesBecomeShapesAnchoredToTheirCells) {
  grid.SetImages(true);
  grid.SetEMFPictures(true);
  std::vector<std::unique_ptr<TfrxShapeView>> shapes;
  for (double left : {0.0, 100.0}) {
    auto shape = std::make_unique<TfrxShapeView>(nullptr);
    shape->SetBounds(left, 0, 40, 30);
    shape->SetShape(skEllipse);
    shape->SetColor(clRed);
    grid.AddObject(shape.get());
    shapes.push_back(std::move(shape));
  }
  Memo(0, 30, 200, 20, u"below");
  TBiffSheet* sheet = Convert(false, false, true);
  ASSERT_NE(sheet->DrawingGroup(), nullptr);
  EXPECT_EQ(sheet->DrawingGroup()->Count(), 2);
  EXPECT_EQ(wb.Escher().Images.Count(), 1);  // two equal ellipses: one picture
  EXPECT_EQ(wb.Escher().GetImage(0)->RefCount, 2);
  const TEscherShape* first = sheet->DrawingGroup()->GetShape(0);
  EXPECT_EQ(first->Pos.Left, 0);
  EXPECT_EQ(first->Pos.Top, 0);
  EXPECT_GT(first->Pos.Right, first->Pos.Left);
  EXPECT_GT(first->Pos.Bottom, first->Pos.Top);
  const std::string png = wb.Escher().GetImage(0)->Pict->DataString();
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST_F(BiffConverterTest, ThreePagesGiveTwoBreaks) {
  for (int p = 0; p < 3; ++p) {
    Memo(0, 0, 100, 20, u"page " + IntToStr(p));
    Memo(0, 20, 100, 20, u"more");
    // The memos of a page start at top 0 again, so AddPage has to come after the page's own memos
    // and before the next ones.
    grid.AddPage(poPortrait, 210, 297, 10, 10, 10, 10, false, p);
  }
  TBiffSheet* sheet = Convert(false, true);
  (void)sheet;
  std::vector<int> breaks;
  // Record 0x001B holds a count and then six-byte entries whose first word is the row, so entry i
  // begins at 2 + 6 * i: 2, then 8.
  for (const TRec& r : SheetRecords())
    if (r.Id == 0x001B)
      for (int i = 0; i < Le16(r.Data, 0); ++i) breaks.push_back(Le16(r.Data, 2 + 6 * i));
  ASSERT_EQ(breaks.size(), 2u);
  EXPECT_GT(breaks[0], 0);
  EXPECT_GT(breaks[1], breaks[0]);
}

}  // namespace
