// Data bands over SQL queries: master and detail, groups with their totals and headers printed
// again on new pages.

#include <gtest/gtest.h>

#include "BuilderHarness.h"
#include "engine/frxCustomDB.h"
#include "engine/frxDBXComponents.h"

using namespace vemora;
using namespace vemora::test;

namespace {

// Section C has no items, which makes it the master without details. In Grp, group a has no nulls,
// b has nothing else, c is a single row and d mixes values with a null. Nums holds a hundred rows
// so that a list of them runs over more than one page.
const char* kData =
    "CREATE TABLE Sections (ID INTEGER, NAME TEXT);"
    "INSERT INTO Sections VALUES (1, 'A'), (2, 'B'), (3, 'C');"
    "CREATE TABLE Items (ID INTEGER, SECTION_ID INTEGER, NAME TEXT);"
    "INSERT INTO Items VALUES (1, 1, 'a1'), (2, 1, 'a2'), (3, 2, 'b1');"
    "CREATE TABLE Grp (ID INTEGER, G TEXT, V INTEGER);"
    "INSERT INTO Grp VALUES (1, 'a', 1), (2, 'a', 2), (3, 'a', 3), (4, 'b', NULL), (5, 'b', NULL),"
    " (6, 'c', 5), (7, 'd', 4), (8, 'd', NULL), (9, 'd', 8);"
    "CREATE TABLE Nums (N INTEGER);"
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100) INSERT INTO Nums SELECT x FROM c;";

// Builds a report with a master band on query qS and a detail band on query qI. MasterExtra is put
// as it stands among the master band's attributes, so it must be valid attribute text or empty.
std::string MasterDetail(const std::string& MasterSql, const std::string& DetailSql, const std::string& MasterExtra) {
  const std::string bands =
      BandXml("TfrxMasterData", "MasterData1", 0, 20, "DataSet=\"qS\" DataSetName=\"qS\" " + MasterExtra,
              MemoXml("mS", 0, 0, 100, 20, "[qS.\"NAME\"]")) +
      BandXml("TfrxDetailData", "DetailData1", 40, 20, "DataSet=\"qI\" DataSetName=\"qI\"",
              MemoXml("mI", 20, 0, 100, 20, "[qI.\"NAME\"]"));
  // The Master attribute ties the detail query to qS, so its rows depend on the current master
  // row.
  return ReportXml({{"qS", MasterSql, ""}, {"qI", DetailSql, "Master=\"qS\""}}, bands);
}

// One way of linking the detail query, one set of extra master attributes, and the texts expected
// in printing order.
struct MasterDetailCase {
  const char* Label;
  bool ParameterExpression;  // the detail's parameter reads the master field by expression
  const char* MasterExtra;
  std::vector<std::string> Expected;
};

// Lets GoogleTest name a failing case by its label instead of dumping the bytes of the struct.
void PrintTo(const MasterDetailCase& c, std::ostream* os) { *os << c.Label; }

}  // namespace

class BuilderMasterDetail : public ::testing::TestWithParam<MasterDetailCase> {};

TEST_P(BuilderMasterDetail, DetailsFollowTheirMaster) {
  const MasterDetailCase& c = GetParam();
  BuilderHarness h(kData);
  // The two variants link the same data differently. With an expression, the parameter S has no
  // counterpart among the master's columns and is bound below. Without one, the master query
  // renames ID to SECTION_ID, so the detail's parameter finds its value by field name.
  const std::string xml =
      c.ParameterExpression
          ? MasterDetail("SELECT ID, NAME FROM Sections ORDER BY ID",
                         "SELECT NAME FROM Items WHERE SECTION_ID = :S ORDER BY ID", c.MasterExtra)
          : MasterDetail("SELECT ID AS SECTION_ID, NAME FROM Sections ORDER BY ID",
                         "SELECT NAME FROM Items WHERE SECTION_ID = :SECTION_ID ORDER BY ID", c.MasterExtra);
  ASSERT_TRUE(h.Load(xml)) << h.Errors();
  // The parameter exists once the report is loaded and needs its type and expression before
  // Prepare opens the queries. The expression reads the ID of the current master row.
  if (c.ParameterExpression) {
    auto* detail = dynamic_cast<TfrxDBXQuery*>(h.Report().FindObject(u"qI"));
    ASSERT_NE(detail, nullptr);
    detail->ParamByName(u"S")->SetDataType(ftInteger);
    detail->ParamByName(u"S")->SetExpression(u"<qS.\"ID\">");
  }
  ASSERT_TRUE(h.Prepare()) << h.Errors();
  // The texts of both memos are compared in one sequence, so a detail printed under the wrong
  // master fails as well as a missing one. Section C appears just in the cases with
  // PrintIfDetailEmpty, since it has no items.
  EXPECT_EQ(h.Sequence({"mS", "mI"}), c.Expected);
}

// The label becomes part of the test name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuilderMasterDetail,
    ::testing::Values(
        MasterDetailCase{"Parameter", true, "", {"A", "a1", "a2", "B", "b1"}},
        MasterDetailCase{"UnboundParameter", false, "", {"A", "a1", "a2", "B", "b1"}},
        MasterDetailCase{"ParameterPrintIfDetailEmpty", true, "PrintIfDetailEmpty=\"True\"",
                         {"A", "a1", "a2", "B", "b1", "C"}},
        MasterDetailCase{"UnboundPrintIfDetailEmpty", false, "PrintIfDetailEmpty=\"True\"",
                         {"A", "a1", "a2", "B", "b1", "C"}}),
    [](const auto& info) { return std::string(info.param.Label); });

namespace {

// Groups by G with every total of V in the group footer; nulls stay nulls.
std::string GroupReport(const std::string& FooterExtra, const std::string& ReportAttrs = "") {
  std::string footer;
  // Each total gets its own memo so that it can be read back by name. The last one repeats the
  // first with flag 2, which keeps it running from group to group.
  const std::pair<const char*, const char*> totals[] = {
      {"mSum", "[SUM(<qG.\"V\">,MasterData1)]"}, {"mAvg", "[AVG(<qG.\"V\">,MasterData1)]"},
      {"mMin", "[MIN(<qG.\"V\">,MasterData1)]"}, {"mMax", "[MAX(<qG.\"V\">,MasterData1)]"},
      {"mCount", "[COUNT(MasterData1)]"},         {"mRun", "[SUM(<qG.\"V\">,MasterData1,2)]"},
  };
  double left = 0;
  for (const auto& [name, text] : totals) {
    footer += MemoXml(name, left, 0, 60, 20, text);
    left += 60;
  }
  const std::string bands =
      BandXml("TfrxGroupHeader", "GroupHeader1", 0, 20, "Condition=\"qG.&quot;G&quot;\"",
              MemoXml("mG", 0, 0, 100, 20, "[qG.\"G\"]")) +
      BandXml("TfrxMasterData", "MasterData1", 40, 20, "DataSet=\"qG\" DataSetName=\"qG\"",
              MemoXml("mV", 20, 0, 100, 20, "[qG.\"V\"]")) +
      BandXml("TfrxGroupFooter", "GroupFooter1", 80, 20, FooterExtra, footer);
  // With ConvertNulls off the nulls in V reach the totals as nulls. Ordering by ID keeps the rows
  // of a group together, which the group condition relies on.
  return ReportXml({{"qG", "SELECT G, V FROM Grp ORDER BY ID", ""}}, bands,
                   "EngineOptions.ConvertNulls=\"False\" " + ReportAttrs);
}

// Joins the totals of one footer into one line, so a test compares whole footers. The lists are
// matched by index and the number of sums sets the number of lines; a shorter list shows a
// question mark instead of being read past its end.
std::vector<std::string> FooterRows(const BuilderHarness& h) {
  const auto sums = h.Texts("mSum"), avgs = h.Texts("mAvg"), mins = h.Texts("mMin"), maxs = h.Texts("mMax"),
             counts = h.Texts("mCount"), runs = h.Texts("mRun");
  std::vector<std::string> rows;
  for (size_t i = 0; i < sums.size(); ++i)
    rows.push_back(sums[i] + " " + (i < avgs.size() ? avgs[i] : "?") + " " + (i < mins.size() ? mins[i] : "?") +
                   " " + (i < maxs.size() ? maxs[i] : "?") + " " + (i < counts.size() ? counts[i] : "?") + " " +
                   (i < runs.size() ? runs[i] : "?"));
  return rows;
}

}  // namespace

class BuilderGroupTotals : public ::testing::TestWithParam<bool> {};

// A second pass starts every total again, running ones included.
TEST_P(BuilderGroupTotals, TotalsPerGroupWithNullsAndARunningTotal) {
  BuilderHarness h(kData);
  // The parameter turns the second pass on. The expected totals are the same either way: a total
  // carried over from the first pass would come out too large.
  ASSERT_TRUE(h.Load(GroupReport("", GetParam() ? "EngineOptions.DoublePass=\"True\"" : ""))) << h.Errors();
  ASSERT_TRUE(h.Prepare()) << h.Errors();
  EXPECT_EQ(h.Texts("mG"), (std::vector<std::string>{"a", "b", "c", "d"}));
  // sum avg min max count running-sum
  EXPECT_EQ(FooterRows(h), (std::vector<std::string>{"6 2 1 3 3 6", "0 0 0 0 2 6", "5 5 5 5 1 11", "12 6 4 8 3 23"}));
}

// Bool supplies false and true, for one pass and two.
INSTANTIATE_TEST_SUITE_P(OneAndTwoPasses, BuilderGroupTotals, ::testing::Bool());

TEST(BuilderTotals, InvisibleRowsCountWithFlagOneAndUnscannedBandsShowNothing) {
  BuilderHarness h(kData);
  // The first band runs over the nine rows of Grp without printing. The second prints the three
  // sections, and the footer after it asks for the totals of both.
  const std::string bands =
      BandXml("TfrxMasterData", "MasterData1", 0, 20, "DataSet=\"qG\" DataSetName=\"qG\" Visible=\"False\"",
              MemoXml("mV", 0, 0, 100, 20, "[qG.\"V\"]")) +
      BandXml("TfrxMasterData", "MasterData2", 40, 20, "DataSet=\"qS\" DataSetName=\"qS\"",
              MemoXml("mRowTotal", 0, 0, 100, 20, "[COUNT(MasterData2)]")) +
      BandXml("TfrxFooter", "Footer2", 80, 20, "",
              MemoXml("mVisibleOnly", 0, 0, 100, 20, "[COUNT(MasterData1)]") +
                  MemoXml("mAll", 100, 0, 100, 20, "[COUNT(MasterData1, 1)]") +
                  MemoXml("mOwn", 200, 0, 100, 20, "[COUNT(MasterData2)]"));
  ASSERT_TRUE(h.Load(ReportXml({{"qG", "SELECT V FROM Grp ORDER BY ID", ""},
                                {"qS", "SELECT NAME FROM Sections ORDER BY ID", ""}},
                               bands)))
      << h.Errors();
  ASSERT_TRUE(h.Prepare()) << h.Errors();
  // The hidden rows count as 0 without the flag and as 9 with it. The three rows of the visible
  // band need no flag.
  EXPECT_EQ(h.Texts("mVisibleOnly"), std::vector<std::string>{"0"});
  EXPECT_EQ(h.Texts("mAll"), std::vector<std::string>{"9"});
  EXPECT_EQ(h.Texts("mOwn"), std::vector<std::string>{"3"});
  // A total written on a data band is not collected: it has no value.
  EXPECT_EQ(h.Texts("mRowTotal"), (std::vector<std::string>{"", "", ""}));
}

TEST(BuilderGroups, HideIfSingleDataRecordDropsTheFooterAndRestartsItsTotals) {
  BuilderHarness h(kData);
  ASSERT_TRUE(h.Load(GroupReport("HideIfSingleDataRecord=\"True\""))) << h.Errors();
  ASSERT_TRUE(h.Prepare()) << h.Errors();
  EXPECT_EQ(h.Texts("mG"), (std::vector<std::string>{"a", "b", "c", "d"}));
  // Group c has one record, so its header prints and its footer does not. Its 5 must still leave
  // the group totals, or d would show 17 instead of 12. The running total keeps it: 6 + 5 + 12 =
  // 23.
  EXPECT_EQ(FooterRows(h), (std::vector<std::string>{"6 2 1 3 3 6", "0 0 0 0 2 6", "12 6 4 8 3 23"}));
}

TEST(BuilderGroups, HeadersMarkedForReprintStartEveryPage) {
  BuilderHarness h(kData);
  // The constant condition does not change from row to row, so all the rows form a single group. A
  // group header on a later page can then come just from the reprint setting and not from a new
  // group.
  const std::string bands =
      BandXml("TfrxHeader", "Header1", 0, 20, "ReprintOnNewPage=\"True\"", MemoXml("mHead", 0, 0, 100, 20, "Head")) +
      BandXml("TfrxGroupHeader", "GroupHeader1", 40, 20, "Condition=\"1\" ReprintOnNewPage=\"True\"",
              MemoXml("mGroup", 0, 0, 100, 20, "Group")) +
      BandXml("TfrxMasterData", "MasterData1", 80, 20, "DataSet=\"qN\" DataSetName=\"qN\"",
              MemoXml("mN", 0, 0, 100, 20, "[qN.\"N\"]")) +
      BandXml("TfrxGroupFooter", "GroupFooter1", 120, 20, "", MemoXml("mGroupEnd", 0, 0, 100, 20, "End")) +
      BandXml("TfrxFooter", "Footer1", 160, 20, "", MemoXml("mFoot", 0, 0, 100, 20, "Foot"));
  ASSERT_TRUE(h.Load(ReportXml({{"qN", "SELECT N FROM Nums ORDER BY N", ""}}, bands))) << h.Errors();
  ASSERT_TRUE(h.Prepare()) << h.Errors();
  const auto pages = h.Pages();
  // With a single page the reprint would go untested. The check is fatal, so the test ends here in
  // that case.
  ASSERT_GE(pages.size(), 2u);
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].Count("Header1"), 1) << "page " << i;
    EXPECT_EQ(pages[i].Count("GroupHeader1"), 1) << "page " << i;
    const BuiltObject* header = pages[i].Find("Header1");
    const BuiltObject* group = pages[i].Find("GroupHeader1");
    const BuiltObject* row = pages[i].Find("MasterData1");
    // The counts above do not stop the test, so a band may be absent here; the order is compared
    // when all three were found.
    if (header && group && row) {
      EXPECT_LT(header->Top, group->Top) << "page " << i;
      EXPECT_LT(group->Top, row->Top) << "page " << i;
    }
  }
  // Reprinting applies to the headers alone: the group footer and the data footer still appear
  // once, and no data row is lost or doubled at a page break.
  EXPECT_EQ(h.Texts("mGroupEnd").size(), 1u);
  EXPECT_EQ(h.Texts("mFoot").size(), 1u);
  EXPECT_EQ(h.Texts("mN").size(), 100u);
}

namespace {

// A column without a declared type (an expression over a table) holding integers, floats or
// texts, with a null in one row; printed per row and summed in the footer.
struct UntypedCase {
  const char* Label;
  const char* Expression;     // over T(ID, I INTEGER, R REAL, S TEXT)
  int NullRow;                // 0-based row whose columns are null
  // When true, a null prints as 0 in a numeric column and as nothing in a text column. When false,
  // it prints as nothing in both.
  bool ConvertNulls;
  std::vector<std::string> Rows;  // the printed values
  const char* Sum;            // the footer's sum; nullptr: no sum for texts
};

void PrintTo(const UntypedCase& c, std::ostream* os) { *os << c.Label; }

}  // namespace

class BuilderUntypedColumns : public ::testing::TestWithParam<UntypedCase> {};

TEST_P(BuilderUntypedColumns, NullsTakeTheEmptyValueOfWhatTheColumnHolds) {
  const UntypedCase& c = GetParam();
  std::string data = "CREATE TABLE T (ID INTEGER, I INTEGER, R REAL, S TEXT);";
  // The IDs start at 1 and the row index at 0, so row r has ID r + 1. The null row keeps its ID,
  // since the query sorts by it.
  const char* values[] = {"(1, 10, 1.5, 'a')", "(2, 20, 2.25, 'b')", "(3, 30, 4, 'c')"};
  for (int r = 0; r < 3; ++r)
    data += "INSERT INTO T VALUES " +
            (r == c.NullRow ? "(" + std::to_string(r + 1) + ", NULL, NULL, NULL)" : std::string(values[r])) + ";";
  BuilderHarness h(data);
  // Text columns get no sum memo, and their footer stays empty.
  const std::string sum = c.Sum ? MemoXml("mSum", 0, 0, 100, 20, "[SUM(<q.\"V\">,MasterData1)]") : "";
  // The same column is shown in two ways: mV evaluates an expression, while mField has no text and
  // is bound to the field directly.
  const std::string bands =
      BandXml("TfrxMasterData", "MasterData1", 0, 20, "DataSet=\"q\" DataSetName=\"q\"",
              MemoXml("mV", 0, 0, 100, 20, "[q.\"V\"]") +
                  MemoXml("mField", 100, 0, 100, 20, "", "DataSet=\"q\" DataSetName=\"q\" DataField=\"V\"")) +
      BandXml("TfrxFooter", "Footer1", 40, 20, "", sum);
  // SQLite reports a declared type just for plain table columns. Wrapping the column in an
  // expression removes it, so the kind of value has to come from the data itself.
  const std::string sql = std::string("SELECT ") + c.Expression + " AS V FROM T ORDER BY ID";
  ASSERT_TRUE(h.Load(ReportXml({{"q", sql, ""}}, bands,
                               std::string("EngineOptions.ConvertNulls=\"") + (c.ConvertNulls ? "True" : "False") +
                                   "\"")))
      << h.Errors();
  ASSERT_TRUE(h.Prepare()) << h.Errors();
  EXPECT_EQ(h.Texts("mV"), c.Rows);
  // The value through the data field shows a null as nothing, whatever the column holds.
  std::vector<std::string> shown = c.Rows;
  // NullRow is used as an index here, so it must lie between 0 and 2. In the cases without
  // conversion the entry is empty already and this changes nothing.
  shown[static_cast<size_t>(c.NullRow)] = "";
  EXPECT_EQ(h.Texts("mField"), shown);
  // The null adds nothing to the sum whether or not it is converted: with the first row null, 20 +
  // 30 gives 50 in both settings.
  if (c.Sum) EXPECT_EQ(h.Texts("mSum"), std::vector<std::string>{c.Sum});
}

// The null stands in the first, middle and last row in turn, because a column's kind cannot be
// read from a null and must not depend on where it stands. The expected fractions use a decimal
// comma, as in 1,5 + 4 = 5,5. Joining a null with || gives null in SQLite, and so does a CASE
// without a matching branch, so the text expressions stay null in that row.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuilderUntypedColumns,
    ::testing::Values(
        UntypedCase{"IntegerNullFirst", "I + 0", 0, true, {"0", "20", "30"}, "50"},
        UntypedCase{"IntegerNullMiddle", "I + 0", 1, true, {"10", "0", "30"}, "40"},
        UntypedCase{"IntegerNullLast", "I + 0", 2, true, {"10", "20", "0"}, "30"},
        UntypedCase{"IntegerNullKept", "I + 0", 0, false, {"", "20", "30"}, "50"},
        UntypedCase{"RealNullFirst", "R * 1", 0, true, {"0", "2,25", "4"}, "6,25"},
        UntypedCase{"RealNullMiddle", "R * 1", 1, true, {"1,5", "0", "4"}, "5,5"},
        UntypedCase{"RealNullLast", "R * 1", 2, true, {"1,5", "2,25", "0"}, "3,75"},
        UntypedCase{"RealNullKept", "R * 1", 2, false, {"1,5", "2,25", ""}, "3,75"},
        UntypedCase{"TextNullFirst", "S || ' / ' || ID", 0, true, {"", "b / 2", "c / 3"}, nullptr},
        UntypedCase{"TextNullMiddle", "S || ' / ' || ID", 1, true, {"a / 1", "", "c / 3"}, nullptr},
        UntypedCase{"TextNullLast", "CASE WHEN S IS NOT NULL THEN S END", 2, true, {"a", "b", ""}, nullptr},
        UntypedCase{"TextNullKept", "S || ' / ' || ID", 0, false, {"", "b / 2", "c / 3"}, nullptr}),
    [](const auto& info) { return std::string(info.param.Label); });
