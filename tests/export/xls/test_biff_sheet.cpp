/*
 * Fills sheets with cells, row heights, column widths, merged ranges and page breaks, then
 * compares the BIFF records they write with expected bytes. A typical test builds a workbook and a
 * sheet on it, flushes the sheet into a stream held in memory, splits the bytes into records and
 * picks them out by record number. Integers in the expected hex are little-endian, so "2c01" reads
 * as 0x012C. The last test flushes two equally filled sheets, one of them sealed first, and
 * compares whole streams instead of single records.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BiffRecords.h"
#include "ExternalTools.h"
#include "export/xls/BiffSheet.h"
#include "export/xls/BiffWorkbook.h"

using namespace vemora;
using namespace vemora::testing_tools;

namespace {

std::vector<TRec> SheetRecords(TBiffSheet& sheet) {
  TBiffStream s(false);
  // Flushing does not use the sheet up: one test below calls this helper twice on the same sheet
  // and expects its rows both times.
  sheet.Flush(s);
  return SplitRecords(StreamBytes(s));
}

// Keeps stream order, so index n is the nth record with that number. The result is empty when
// there is none, so a caller that indexes it relies on at least one match.
std::vector<TRec> Only(const std::vector<TRec>& recs, uint16_t id) {
  std::vector<TRec> out;
  for (const TRec& r : recs)
    if (r.Id == id) out.push_back(r);
  return out;
}

TEST(BiffSheet, EmptySheetRecordSequence) {
  TBiffWorkbook wb;
  TBiffSheet sheet(&wb);
  const auto recs = SheetRecords(sheet);
  std::vector<uint16_t> ids;
  for (const TRec& r : recs) ids.push_back(r.Id);
  const std::vector<uint16_t> expected = {0x0809, 0x000D, 0x000C, 0x000F, 0x0011, 0x0010, 0x005F, 0x002A,
                                          0x002B, 0x0082, 0x0080, 0x0225, 0x0081, 0x0014, 0x0015, 0x0083,
                                          0x0084, 0x0026, 0x0028, 0x0027, 0x0029, 0x00A1, 0x0055, 0x0200,
                                          0x023E, 0x000A};
  EXPECT_EQ(ids, expected);
  // A sheet without cells still writes its dimensions record, with every bound at zero.
  EXPECT_EQ(Hex(Only(recs, 0x0200)[0].Data.data(), 14), "0000000000000000000000000000");
  EXPECT_EQ(Hex(Only(recs, 0x00A1)[0].Data.data(), 34),
            "0900" "6400" "0000" "0100" "0100" "8204" "2c01" "2c01" "0000000000000000" "0000000000000000" "0100");
  EXPECT_EQ(Hex(Only(recs, 0x023E)[0].Data.data(), 18), "b606" "0000" "0000" "4000" "0000" "0000" "0000" "00000000");
  EXPECT_EQ(Hex(Only(recs, 0x0010)[0].Data.data(), 8), "fca9f1d24d62503f");
}

TEST(BiffSheet, RowBlocksAndDbCells) {
  TBiffWorkbook wb;
  TBiffSheet sheet(&wb);
  sheet.AddCell(new TBiffNumberCell(0, 0, 15, 1.5));
  sheet.AddCell(new TBiffTextCell(1, 2, 16, 7));
  sheet.AddCell(new TBiffNumberCell(40, 1, 15, 2));
  sheet.AddCell(new TBiffCell(1, 0, 15));  // an earlier row after a later one
  EXPECT_EQ(sheet.TextCellsCount(), 1);
  EXPECT_EQ(sheet.LastRowIndex(), 40);
  const auto recs = SheetRecords(sheet);
  const auto rows = Only(recs, 0x0208);
  // Four cells lie in rows 0, 1 and 40, and the late cell for row 1 joins the row that already
  // exists.
  ASSERT_EQ(rows.size(), 3u);
  // Row 1 holds columns 2 and 0, so the first column is 0 and the last column plus one is 3,
  // whatever order the cells came in. The height field 0x8000 stands for a height that was not
  // set.
  EXPECT_EQ(Hex(rows[1].Data.data(), 16), "0100" "0000" "0300" "0080" "0000" "0000" "00010f00");
  const auto dbcells = Only(recs, 0x00D7);
  // Blocks follow row numbers, not the count of rows present: rows 0 and 1 belong to 0-31 and row
  // 40 to 32-63, which gives two blocks.
  ASSERT_EQ(dbcells.size(), 2u);
  // Block 1: two ROW records (40 bytes), NUMBER (18), LABELSST (14), BLANK (10).
  EXPECT_EQ(Le32(dbcells[0].Data, 0), 40u + 18 + 14 + 10);
  EXPECT_EQ(Le16(dbcells[0].Data, 4), 20);  // from the start of the second ROW record
  EXPECT_EQ(Le16(dbcells[0].Data, 6), 18);  // row 1's first cell follows row 0's NUMBER
  // The distance runs from the DBCELL back to the first ROW of its block, here one ROW of 20 bytes
  // and one NUMBER of 18.
  EXPECT_EQ(Le32(dbcells[1].Data, 0), 20u + 18);
  EXPECT_EQ(Le16(dbcells[1].Data, 4), 0);
  // Four bytes of distance plus one two-byte offset for each row present, so a block with one row
  // takes 6 bytes.
  EXPECT_EQ(dbcells[1].Data.size(), 6u);
  EXPECT_EQ(dbcells[1].Offset, rows[2].Offset + 20 + 18);
  const auto cells = Only(recs, 0x00FD);
  EXPECT_EQ(Hex(cells[0].Data.data(), 10), "0100" "0200" "1000" "07000000");
  EXPECT_EQ(Hex(Only(recs, 0x0201)[0].Data.data(), 6), "0100" "0000" "0f00");
  EXPECT_EQ(Hex(Only(recs, 0x0203)[0].Data.data(), 14), "0000" "0000" "0f00" "000000000000f83f");
  // Upper bounds are one past the last used index: the last row 40 gives 41 (0x29) and the last
  // column 2 gives 3.
  EXPECT_EQ(Hex(Only(recs, 0x0200)[0].Data.data(), 14), "00000000" "29000000" "0000" "0300" "0000");
}

TEST(BiffSheet, ThirtyTwoRowNumbersPerBlock) {
  TBiffWorkbook wb;
  TBiffSheet sheet(&wb);
  // Rows 0 to 32 are 33 rows, so the last one opens a second block.
  for (int r = 0; r <= 32; ++r) sheet.AddCell(new TBiffNumberCell(uint16_t(r), 0, 15, r));
  const auto recs = SheetRecords(sheet);
  const auto dbcells = Only(recs, 0x00D7);
  ASSERT_EQ(dbcells.size(), 2u);
  EXPECT_EQ(dbcells[0].Data.size(), 4u + 2 * 32);
  // 32 ROW records take 640 bytes and 32 NUMBER records 576, so the DBCELL lies 1,216 bytes after
  // the first ROW.
  EXPECT_EQ(Le32(dbcells[0].Data, 0), 32u * 20 + 32 * 18);
  // Counted from the second ROW record, 31 ROW records (620 bytes) come before the first cell.
  EXPECT_EQ(Le16(dbcells[0].Data, 4), 31 * 20);
  EXPECT_EQ(dbcells[1].Data.size(), 6u);
}

TEST(BiffSheet, RowHeights) {
  TBiffWorkbook wb;
  TBiffSheet sheet(&wb);
  sheet.AddCell(new TBiffNumberCell(2, 3, 15, 1));
  sheet.SetRowHeight(2, 300);
  sheet.SetRowHeight(5, 0);  // a row without cells gets a BLANK at column 0
  sheet.SetRowHeight(65535, 400);  // out of range
  EXPECT_EQ(sheet.RowHeight(2), 300);
  EXPECT_EQ(sheet.RowHeight(7), 0);
  const auto recs = SheetRecords(sheet);
  const auto rows = Only(recs, 0x0208);
  // Rows 2 and 5 only: the height for row 65535 is dropped without an exception and makes no row.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Le16(rows[0].Data, 6), 300);
  // A height that was set shows as 0x0040 in the low word. The high word is format 15.
  EXPECT_EQ(Le32(rows[0].Data, 12), 0x000F0140u);
  // A height of 0 creates the row but is written like an unset one: 0x8000 here, and no 0x0040 in
  // the options below.
  EXPECT_EQ(Le16(rows[1].Data, 6), 0x8000);
  EXPECT_EQ(Le32(rows[1].Data, 12), 0x000F0100u);
  EXPECT_EQ(Hex(Only(recs, 0x0201)[0].Data.data(), 6), "0500" "0000" "0f00");
}

TEST(BiffSheet, RowsStayInOrderWhateverTheOrderTheyCome) {
  // Rows made by cells and by heights, before, between and after each other: the ROW records
  // come out in row order, each row once, with the cells that went to it.
  TBiffWorkbook wb;
  TBiffSheet sheet(&wb);
  for (int r : {10, 20, 30}) sheet.AddCell(new TBiffNumberCell(uint16_t(r), 1, 15, r));
  // Covers each place a new row can go: 40 at the end, 5 and 0 at the front, 25 and 35 in between.
  // Row 20 exists already and just gets its height.
  for (int r : {40, 5, 25, 20, 0, 35}) sheet.SetRowHeight(r, 100 + r);
  sheet.AddCell(new TBiffNumberCell(25, 2, 15, 1));
  sheet.AddCell(new TBiffNumberCell(15, 2, 15, 1));
  const int expected[] = {0, 5, 10, 15, 20, 25, 30, 35, 40};
  // Three rows come from the first cells, five from heights and one from the cell in row 15. The
  // later cell in row 25 adds none.
  ASSERT_EQ(sheet.RowsCount(), 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(sheet.Rows(i)->Row, expected[i]);
  EXPECT_EQ(sheet.RowHeight(25), 125);
  EXPECT_EQ(sheet.RowHeight(20), 120);
  EXPECT_EQ(sheet.RowHeight(15), 0);
  EXPECT_EQ(sheet.Rows(5)->Cells.size(), 2u);  // the placeholder and the later cell
  // Three first cells, five placeholders for the rows made by heights (40, 5, 25, 0, 35) and two
  // later cells make ten.
  EXPECT_EQ(sheet.CellsCount(), 3 + 5 + 2);
}

TEST(BiffSheet, ColumnWidthsMergesAndBreaks) {
  TBiffWorkbook wb;
  TBiffSheet sheet(&wb);
  sheet.SetColWidth(3, 2000);
  sheet.SetColWidth(3, 2500);
  sheet.SetColWidth(255, 100);
  EXPECT_EQ(sheet.ColWidth(3), 2500);
  EXPECT_EQ(sheet.ColWidth(4), 0);
  // A range of a single cell is dropped without an error.
  sheet.MergeCells({1, 1, 1, 1});
  EXPECT_EQ(sheet.MergedCount(), 0);
  // The fields go left, top, right, bottom, so each range covers columns 0 and 1 of two rows and
  // none overlap.
  for (int i = 0; i < 2000; ++i) sheet.MergeCells({0, 2 * i, 1, 2 * i + 1});
  // The left column 2 lies beyond the right column 1, and such a reversed range is refused.
  EXPECT_THROW(sheet.MergeCells({2, 0, 1, 0}), EBiffAssertion);
  sheet.AddPageBreak(40);
  sheet.AddPageBreak(80);
  const auto recs = SheetRecords(sheet);
  const auto cols = Only(recs, 0x007D);
  // Column 3 was set twice but gets one record; column 255 gets the other.
  ASSERT_EQ(cols.size(), 2u);
  EXPECT_EQ(Hex(cols[0].Data.data(), 12), "0300" "0300" "d007" "0f00" "0000" "0000");
  const auto merged = Only(recs, 0x00E5);
  ASSERT_EQ(merged.size(), 2u);
  // One record takes at most 1,026 ranges, so 2,000 ranges leave 974 for the second.
  EXPECT_EQ(Le16(merged[0].Data, 0), 1026);
  EXPECT_EQ(Le16(merged[1].Data, 0), 974);
  // The second record starts with range 1026: rows 2052 (0x0804) and 2053, then columns 0 and 1.
  // In the record, rows come before columns.
  EXPECT_EQ(Hex(merged[1].Data.data() + 2, 8), "0408" "0508" "0000" "0100");
  EXPECT_EQ(Hex(Only(recs, 0x001B)[0].Data.data(), 14), "0200" "2800" "0000" "fe00" "5000" "0000" "fe00");
}

TEST(BiffSheet, FormulaCellCarriesItsTokens) {
  TBiffWorkbook wb;
  TBiffSheet sheet(&wb);
  // The token bytes contain a zero, so the string needs its explicit length of 3; without it the
  // text would end before the zero.
  auto tokens = std::make_unique<TMemoryStream>(std::string("\x1E\x05\x00", 3));
  auto* cell = new TBiffFormulaCell(std::move(tokens));
  cell->Row = 4;
  cell->Col = 1;
  sheet.AddCell(cell);
  const auto f = Only(SheetRecords(sheet), 0x0006);
  ASSERT_EQ(f.size(), 1u);
  // The cell was given no format and is written with 15 (0x0f). The token length 3 stands directly
  // before the tokens.
  EXPECT_EQ(Hex(f[0].Data.data(), f[0].Data.size()),
            "0400" "0100" "0f00" "0000000000000000" "0000" "00000000" "0300" "1e0500");
}

// A row keeps its cells in the order they came, whether given as values or as objects, and a
// formula among them writes its own record in its place.
TEST(BiffSheet, CellsGivenAsValuesAndObjectsKeepTheirOrder) {
  TBiffWorkbook wb;
  TBiffSheet sheet(&wb);
  TBiffCellData text;
  text.Kind = TBiffCellData::ckText;
  text.Col = 3;
  text.XF = 17;
  text.SST = 9;
  sheet.AddCell(2, text);
  auto* formula = new TBiffFormulaCell(std::make_unique<TMemoryStream>(std::string("\x1E\x05\x00", 3)));
  formula->Row = 2;
  formula->Col = 1;
  sheet.AddCell(formula);
  TBiffCellData number;
  number.Kind = TBiffCellData::ckNumber;
  number.Col = 0;
  number.Number = 2.5;
  sheet.AddCell(2, number);
  sheet.AddCell(new TBiffTextCell(2, 5, 15, 4));
  TBiffCellData blank;
  // Neither kind nor format is set here: the defaults make it a BLANK with format 15.
  blank.Col = 6;
  // Row 0 is given last but comes out first: rows are sorted, while cells within a row are not.
  sheet.AddCell(0, blank);
  EXPECT_EQ(sheet.CellsCount(), 5);
  EXPECT_EQ(sheet.TextCellsCount(), 2);
  std::vector<std::pair<uint16_t, std::string>> cells;
  for (const TRec& r : SheetRecords(sheet))
    if (r.Id == 0x00FD || r.Id == 0x0006 || r.Id == 0x0203 || r.Id == 0x0201)
      cells.emplace_back(r.Id, Hex(r.Data.data(), 6));
  const std::vector<std::pair<uint16_t, std::string>> expected = {{0x0201, "0000" "0600" "0f00"},
                                                                  {0x00FD, "0200" "0300" "1100"},
                                                                  {0x0006, "0200" "0100" "0f00"},
                                                                  {0x0203, "0200" "0000" "0f00"},
                                                                  {0x00FD, "0200" "0500" "0f00"}};
  EXPECT_EQ(cells, expected);
  const auto rows = Only(SheetRecords(sheet), 0x0208);
  ASSERT_EQ(rows.size(), 2u);
  // Columns 3, 1, 0 and 5 give the bounds 0 and 6, although neither the first nor the last cell
  // given sets the lower one.
  EXPECT_EQ(Hex(rows[1].Data.data(), 6), "0200" "0000" "0600");  // first and last column + 1
}

}  // namespace

// A sealed sheet writes the very records it would have written unsealed, wherever its substream
// lands, and its cells are gone from memory.
TEST(BiffSheet, SealedSheetWritesTheSameRecords) {
  for (bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "cache file" : "memory");
    TBiffWorkbook wb;
    auto fill = [](TBiffSheet& sheet) {
      // 70 rows make three row blocks (0-31, 32-63 and 64-69), so block offsets are compared as
      // well.
      for (int r = 0; r < 70; ++r) {
        sheet.AddCell(new TBiffTextCell(uint16_t(r), 0, 15, uint32_t(r)));
        sheet.AddCell(new TBiffNumberCell(uint16_t(r), 2, 15, r * 1.5));
      }
      sheet.SetRowHeight(3, 400);
      sheet.SetColWidth(1, 3000);
      sheet.MergeCells({0, 5, 1, 6});
      sheet.AddPageBreak(40);
    };
    TBiffSheet plain(&wb), sealed(&wb);
    fill(plain);
    fill(sealed);
    TBiffStream store(cached);
    store.AddRecord(0x0099, "xyz", 3);  // the store does not start with the sheet
    sealed.Seal(store);
    EXPECT_TRUE(sealed.Sealed());
    EXPECT_EQ(sealed.RowsCount(), 0);
    EXPECT_EQ(sealed.MergedCount(), 0);
    // The text count outlives sealing, although the rows and merged ranges now report zero.
    EXPECT_EQ(sealed.TextCellsCount(), 70);
    EXPECT_THROW(sealed.Seal(store), EBiffAssertion);

    TBiffStream a(false), b(cached);
    // A record ahead of the sheet puts it at a position other than the one it had in the store, so
    // a copy that kept store positions would show.
    a.AddRecord(0x0001, "ab", 2);
    b.AddRecord(0x0001, "ab", 2);
    plain.Flush(a);
    sealed.Flush(b);
    // Checks that the stream still takes records after the sealed sheet has been copied in.
    b.AddEOF();
    a.AddEOF();
    EXPECT_EQ(StreamBytes(b), StreamBytes(a));
  }
}
