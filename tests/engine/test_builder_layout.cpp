// Showing bands: objects pushed down by a growing text, bands moved whole or split at the page
// end, and master rows kept together with their details.

#include <gtest/gtest.h>

#include "BuilderHarness.h"

using namespace vemora::test;

namespace {

// A custom page 100 mm high (377.953 px) without margins.
const char* kShortPage = "PaperSize=\"256\" PaperHeight=\"100\"";
// Tests subtract the room they want from this height to size the title. A title of
// kShortPageHeight - 100 leaves 100 px for the bands below it.
constexpr double kShortPageHeight = 100 * 3.77953;

// The object's offset inside the band it was printed with, so expectations do not depend on where
// the band landed on the page. It gives -1 if the object or its band is not on this page, which no
// expected offset here can match, as they are all zero or more.
double RelativeTop(const BuiltPage& Page, const std::string& Name) {
  const BuiltObject* o = Page.Find(Name);
  const BuiltObject* band = o ? Page.Find(o->Band) : nullptr;
  return o && band ? o->Top - band->Top : -1;
}

}  // namespace

// One text grows and three neighbours below it react by their ShiftMode. All three lie within the
// text's 400 px width, so only the mode makes them differ.
TEST(BuilderLayout, AGrowingTextShiftsItsNeighboursByTheirShiftMode) {
  BuilderHarness h;
  // mGrow ends at 20 px in the design. mAlways and mStay start at 30, mOverlap at 40, so the gaps
  // under the text are 10 and 20 px.
  const std::string band = BandXml(
      "TfrxMasterData", "MasterData1", 0, 60, "RowCount=\"1\" Stretched=\"True\"",
      MemoXml("mGrow", 0, 0, 400, 20, "1\r\n2\r\n3\r\n4", "StretchMode=\"smActualHeight\"") +
          MemoXml("mAlways", 0, 30, 100, 20, "B", "ShiftMode=\"smAlways\"") +
          MemoXml("mOverlap", 150, 40, 100, 20, "C", "ShiftMode=\"smWhenOverlapped\"") +
          MemoXml("mStay", 300, 30, 100, 20, "D", "ShiftMode=\"smDontShift\""));
  ASSERT_TRUE(h.Load(ReportXml({}, band))) << h.Errors();
  ASSERT_TRUE(h.Prepare()) << h.Errors();
  const auto pages = h.Pages();
  ASSERT_EQ(pages.size(), 1u);
  const BuiltObject* grow = pages[0].Find("mGrow");
  ASSERT_NE(grow, nullptr);
  // The growth is measured, not fixed, because the height of four lines depends on the font. It
  // must exceed 20 px: with less, the text would not reach mOverlap at 40, which would then have
  // no reason to move to 20 + growth.
  const double growth = grow->Height - 20;
  ASSERT_GT(growth, 20) << "four lines must outgrow the 10 px gap below the text";
  EXPECT_NEAR(RelativeTop(pages[0], "mAlways"), 30 + growth, 0.01);
  // Only as far as the text's new bottom, not by the whole growth.
  EXPECT_NEAR(RelativeTop(pages[0], "mOverlap"), 20 + growth, 0.01);
  EXPECT_NEAR(RelativeTop(pages[0], "mStay"), 30, 0.01);
  // The band takes its new height.
  const BuiltObject* data = pages[0].Find("MasterData1");
  ASSERT_NE(data, nullptr);
  // The lowest object sets the height: mAlways ends at 30 + growth + 20. mOverlap ends 10 px
  // higher, and the designed height of 60 does not hold the stretched band open.
  EXPECT_NEAR(data->Height, 50 + growth, 0.01);
}

class BuilderSplit : public ::testing::TestWithParam<bool> {};

// The title leaves 100 px and the data band is 300 px high, so it cannot stay whole on the first
// page. The parameter turns AllowSplit on.
TEST_P(BuilderSplit, ABandWithoutRoomMovesWholeOrSplits) {
  const bool allowSplit = GetParam();
  BuilderHarness h;
  std::string parts;
  // Parts 40 px high start every 50 px: p0 ends at 40 and p1 at 90, within the 100 px left, while
  // p2 would run from 100 to 140.
  for (int i = 0; i < 6; ++i)
    parts += MemoXml("p" + std::to_string(i), 0, i * 50, 100, 40, "P" + std::to_string(i));
  // The data band's Top of 400 only puts it after the title. On the page it follows the title
  // directly, at kShortPageHeight - 100.
  const std::string bands =
      BandXml("TfrxReportTitle", "ReportTitle1", 0, kShortPageHeight - 100, "") +
      BandXml("TfrxMasterData", "MasterData1", 400, 300,
              std::string("RowCount=\"1\"") + (allowSplit ? " AllowSplit=\"True\"" : ""), parts);
  ASSERT_TRUE(h.Load(ReportXml({}, bands, "", kShortPage))) << h.Errors();
  ASSERT_TRUE(h.Prepare()) << h.Errors();
  const auto pages = h.Pages();
  ASSERT_EQ(pages.size(), 2u);
  // Without splitting no piece may remain on the first page, neither a part nor an empty band, and
  // the band keeps its full 300 px on the second.
  if (!allowSplit) {
    for (int i = 0; i < 6; ++i) EXPECT_EQ(h.PagesOf("p" + std::to_string(i)), std::vector<int>{1}) << i;
    EXPECT_EQ(pages[0].Count("MasterData1"), 0);
    const BuiltObject* band = pages[1].Find("MasterData1");
    ASSERT_NE(band, nullptr);
    EXPECT_NEAR(band->Top, 0, 0.01);
    EXPECT_NEAR(band->Height, 300, 0.01);
  } else {
    // The first 100 px hold the parts that fit; the rest continues at the next page's top.
    EXPECT_EQ(h.PagesOf("p0"), std::vector<int>{0});
    EXPECT_EQ(h.PagesOf("p1"), std::vector<int>{0});
    // Offsets start again from the first part carried over: p2 moves from 100 to 0 and p5 from 250
    // to 150.
    for (int i = 2; i < 6; ++i) {
      EXPECT_EQ(h.PagesOf("p" + std::to_string(i)), std::vector<int>{1}) << i;
      EXPECT_NEAR(RelativeTop(pages[1], "p" + std::to_string(i)), (i - 2) * 50, 0.01) << i;
    }
    const BuiltObject* first = pages[0].Find("MasterData1");
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(first->Top, kShortPageHeight - 100, 0.01);
    EXPECT_NEAR(RelativeTop(pages[0], "p1"), 50, 0.01);
  }
}

INSTANTIATE_TEST_SUITE_P(SplitOffAndOn, BuilderSplit, ::testing::Bool());

namespace {

// Sections A and B have three items each, for blocks that fit a page. Section L gets 25 generated
// items, l1 to l25 with IDs 101 to 125, for a block that does not.
const char* kBlocks =
    "CREATE TABLE Sections (ID INTEGER, NAME TEXT);"
    "INSERT INTO Sections VALUES (1, 'A'), (2, 'B'), (3, 'L');"
    "CREATE TABLE Items (ID INTEGER, SECTION_ID INTEGER, NAME TEXT);"
    "INSERT INTO Items VALUES (1, 1, 'a1'), (2, 1, 'a2'), (3, 1, 'a3'), (4, 2, 'b1'), (5, 2, 'b2'), (6, 2, 'b3');"
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 25)"
    " INSERT INTO Items SELECT 100 + x, 3, 'l' || x FROM c;";

// Builds a master and detail report on the short page. The master query renames ID to SECTION_ID
// because the detail query takes its :SECTION_ID parameter from the master's field of that name.
// Each row of either band is 20 px high. A TitleHeight of 0 leaves the title out, and PageFooter
// is band XML added at the end.
std::string KeptBlocks(const std::string& Where, double TitleHeight, bool KeepTogether,
                       const std::string& PageFooter = "") {
  const std::string title = TitleHeight > 0 ? BandXml("TfrxReportTitle", "ReportTitle1", 0, TitleHeight, "") : "";
  const std::string bands =
      title + BandXml("TfrxMasterData", "MasterData1", 400, 20,
              std::string("DataSet=\"qS\" DataSetName=\"qS\"") + (KeepTogether ? " KeepTogether=\"True\"" : ""),
              MemoXml("mS", 0, 0, 100, 20, "[qS.\"NAME\"]")) +
      BandXml("TfrxDetailData", "DetailData1", 440, 20, "DataSet=\"qI\" DataSetName=\"qI\"",
              MemoXml("mI", 20, 0, 100, 20, "[qI.\"NAME\"]")) +
      PageFooter;
  return ReportXml({{"qS", "SELECT ID AS SECTION_ID, NAME FROM Sections WHERE " + Where + " ORDER BY ID", ""},
                    {"qI", "SELECT NAME FROM Items WHERE SECTION_ID = :SECTION_ID ORDER BY ID", "Master=\"qS\""}},
                   bands, "", kShortPage);
}

}  // namespace

// A takes 20 + 3 * 20 = 80 px of the 150, which leaves 70. B with b1 and b2 needs 60 and fits, but
// b3 would need 80. Without keeping, only b3 goes to the second page; with it, B and its three
// rows go together.
TEST(BuilderKeep, KeepTogetherMovesAMasterWithItsDetails) {
  // 150 px are left under the title: A with its three rows fits, B's block of 80 px does not.
  for (const bool keep : {false, true}) {
    BuilderHarness h(kBlocks);
    ASSERT_TRUE(h.Load(KeptBlocks("ID <= 2", kShortPageHeight - 150, keep))) << h.Errors();
    ASSERT_TRUE(h.Prepare()) << h.Errors();
    // Moving a block must not lose, repeat or reorder rows, so the sequence is the same in both
    // runs.
    EXPECT_EQ(h.Sequence({"mS", "mI"}), (std::vector<std::string>{"A", "a1", "a2", "a3", "B", "b1", "b2", "b3"}));
    ASSERT_EQ(h.Pages().size(), 2u) << "keep " << keep;
    EXPECT_EQ(h.PagesOf("mS"), (std::vector<int>{0, keep ? 1 : 0})) << "keep " << keep;
    const std::vector<std::string> detailsOnFirst = h.Pages()[0].Texts("mI");
    EXPECT_EQ(detailsOnFirst, keep ? (std::vector<std::string>{"a1", "a2", "a3"})
                                   : (std::vector<std::string>{"a1", "a2", "a3", "b1", "b2"}))
        << "keep " << keep;
  }
}

// KeepTogether must give way here, since moving the block to a new page would not help and could
// go on without end.
TEST(BuilderKeep, ABlockTallerThanAPageIsNotKept) {
  // Without a title the master starts the page; with its 25 rows (520 px) it cannot fit any page.
  BuilderHarness h(kBlocks);
  ASSERT_TRUE(h.Load(KeptBlocks("ID = 3", 0, true))) << h.Errors();
  ASSERT_TRUE(h.Prepare()) << h.Errors();
  const auto pages = h.Pages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(h.PagesOf("mS"), std::vector<int>{0});
  // The page of 378 px holds 18 rows of 20 px: the master and 17 details. The other 8 details go
  // to the second page.
  EXPECT_EQ(pages[0].Count("mI"), 17);
  EXPECT_EQ(pages[1].Count("mI"), 8);
  EXPECT_EQ(h.Texts("mI").size(), 25u);
}

// The footer counts the details of its own page. A kept block may be moved after some of its rows
// were placed, and those rows must then count for the page they end up on: 3 and 3 when B moves, 5
// and 1 when only b3 does.
TEST(BuilderKeep, PageFooterTotalsCountMovedRowsOnTheirNewPage) {
  const std::string footer =
      BandXml("TfrxPageFooter", "PageFooter1", 600, 20, "", MemoXml("mRows", 0, 0, 100, 20, "[COUNT(DetailData1)]"));
  for (const bool keep : {false, true}) {
    // The title is 20 px lower than in the test above to make room for the footer, so the same
    // rows fit.
    BuilderHarness h(kBlocks);
    // 150 px between the title and the footer, as above.
    ASSERT_TRUE(h.Load(KeptBlocks("ID <= 2", kShortPageHeight - 170, keep, footer))) << h.Errors();
    ASSERT_TRUE(h.Prepare()) << h.Errors();
    ASSERT_EQ(h.Pages().size(), 2u) << "keep " << keep;
    EXPECT_EQ(h.Texts("mRows"), keep ? (std::vector<std::string>{"3", "3"}) : (std::vector<std::string>{"5", "1"}))
        << "keep " << keep;
  }
}
