// Templates the builder refuses: bands that do not form a tree, and more vertical columns than
// totals are kept for.

#include <gtest/gtest.h>

#include "BuilderHarness.h"

using namespace vemora::test;

namespace {

// One refused template. Bands is the XML that follows a report title on the page, so the order and
// kind of the bands in it, together with their Top values, make the fault. Expected is searched
// for inside the error text, so other text around it does not matter.
struct BandTreeCase {
  const char* Label;
  std::string Bands;
  std::string Expected;  // one error line
};

// googletest finds this by argument-dependent lookup, so a failing case is reported by its label
// and not as a dump of the struct's bytes.
void PrintTo(const BandTreeCase& c, std::ostream* os) { *os << c.Label; }

// RowCount="1" gives the band one row without a dataset, so these templates need no SQL tables.
std::string Data(const std::string& Class, const std::string& Name, double Top) {
  return BandXml(Class, Name, Top, 20, "RowCount=\"1\"", MemoXml("m" + Name, 0, 0, 100, 20, "row"));
}

// The same band without RowCount, for titles, headers and footers, which have no rows of their
// own.
std::string Plain(const std::string& Class, const std::string& Name, double Top) {
  return BandXml(Class, Name, Top, 20, "", MemoXml("m" + Name, 0, 0, 100, 20, Name));
}

}  // namespace

class BuilderBandTree : public ::testing::TestWithParam<BandTreeCase> {};

// Loading has to succeed, which shows that a wrong band order is found by Prepare and not by the
// XML reader. The title in front is correct and could be printed by itself, so zero pages proves
// that the run stops before any band is shown.
TEST_P(BuilderBandTree, ErrorsNameTheBandAndNothingIsBuilt) {
  const BandTreeCase& c = GetParam();
  BuilderHarness h;
  ASSERT_TRUE(h.Load(ReportXml({}, Plain("TfrxReportTitle", "ReportTitle1", 0) + c.Bands))) << h.Errors();
  EXPECT_FALSE(h.Prepare());
  const std::string errors = h.Errors();
  EXPECT_NE(errors.find(c.Expected), std::string::npos) << errors;
  EXPECT_EQ(h.Pages().size(), 0u);
}

// The Top values decide how the bands relate. A footer at 40 has no data band above it when the
// data starts at 80, and a header at 80 has none below it when the data is at 40. The label also
// becomes the test's name, so it may hold only letters, digits and underscores and must differ
// from the other labels.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuilderBandTree,
    ::testing::Values(
        BandTreeCase{"FooterAboveItsData", Plain("TfrxFooter", "Footer1", 40) + Data("TfrxMasterData", "MasterData1", 80),
                     "Не подключенный header/footer Footer1"},
        BandTreeCase{"HeaderWithoutData", Data("TfrxMasterData", "MasterData1", 40) + Plain("TfrxHeader", "Header1", 80),
                     "Не подключенный header/footer Header1"},
        BandTreeCase{"GroupWithoutData",
                     Data("TfrxMasterData", "MasterData1", 40) +
                         BandXml("TfrxGroupHeader", "GroupHeader1", 80, 20, "Condition=\"1\""),
                     "Нет дата-бэнда для группы GroupHeader1"},
        BandTreeCase{"GroupFooterWithoutHeader",
                     Data("TfrxMasterData", "MasterData1", 40) + Plain("TfrxGroupFooter", "GroupFooter1", 80),
                     "Нет заголовка группы GroupFooter1"},
        BandTreeCase{"DetailWithoutMaster", Data("TfrxDetailData", "DetailData1", 40),
                     "Неправильно расположен бэнд: DetailData1"}),
    [](const auto& info) { return std::string(info.param.Label); });

namespace {

// A horizontal data band crossed by a vertical one with Columns rows, and a footer total whose
// text lies in the vertical band's column, so it is counted per vertical column.
std::string VerticalColumns(int Columns) {
  // The horizontal band has a single row, so each vertical column crosses exactly one row and has
  // to count 1. mCount spans 0 to 20 px, the same as VData, which ties the total to the column.
  const std::string bands =
      BandXml("TfrxMasterData", "MasterData1", 0, 20, "RowCount=\"1\"", MemoXml("mCell", 0, 0, 20, 20, "x")) +
      BandXml("TfrxFooter", "Footer1", 40, 20, "", MemoXml("mCount", 0, 0, 20, 20, "[COUNT(MasterData1)]")) +
      "<TfrxMasterData Name=\"VData\" Vertical=\"True\" Left=\"0\" Top=\"0\" Width=\"20\" Height=\"100\" RowCount=\"" +
      std::to_string(Columns) + "\"/>\n";
  return ReportXml({}, bands);
}

}  // namespace

// Checks both sides of the limit: 1000 columns still print a total each, 1001 make Prepare fail.
TEST(BuilderVertical, AThousandColumnsAreCountedAndMoreGiveAnError) {
  {
    BuilderHarness h;
    ASSERT_TRUE(h.Load(VerticalColumns(1000))) << h.Errors();
    ASSERT_TRUE(h.Prepare()) << h.Errors();
    const std::vector<std::string> counts = h.Texts("mCount");
    // One footer text per column. A total shared by the columns would show up as a wrong number of
    // texts or as a value other than 1.
    ASSERT_EQ(counts.size(), 1000u);
    EXPECT_EQ(counts.front(), "1");
    EXPECT_EQ(counts.back(), "1");
  }
  {
    BuilderHarness h;
    ASSERT_TRUE(h.Load(VerticalColumns(1001))) << h.Errors();
    EXPECT_FALSE(h.Prepare());
    // The error names the limit and the vertical band.
    EXPECT_NE(h.Errors().find("1000"), std::string::npos) << h.Errors();
    EXPECT_NE(h.Errors().find("VData"), std::string::npos) << h.Errors();
  }
}
