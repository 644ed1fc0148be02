// Pages of a run: the page-level bands, page numbers with one and two passes, page copies and
// pages without rows.

#include <gtest/gtest.h>

#include "BuilderHarness.h"

using namespace vemora::test;

namespace {

// The 100 rows of Nums are there to fill more than one page. Empty has the same column, so the
// same query and the same bands run over it without rows.
const char* kNumbers =
    "CREATE TABLE Nums (N INTEGER);"
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100) INSERT INTO Nums SELECT x FROM c;"
    "CREATE TABLE Empty (N INTEGER);";

// Title, page header, a data band over the table, summary and a page footer with the page
// number and an expression reading the total pages.
std::string NumbersReport(const std::string& Table, const std::string& FooterExtra = "",
                          const std::string& ReportAttrs = "", const std::string& PageAttrs = "") {
  // FooterExtra ends up as attributes of the page footer band. mPageNo uses the total as a plain
  // macro in the text, while mTotal reads it inside an expression that is evaluated during the
  // run, and the two can differ.
  const std::string bands =
      BandXml("TfrxReportTitle", "ReportTitle1", 0, 40, "", MemoXml("mTitle", 0, 0, 200, 20, "Title")) +
      BandXml("TfrxPageHeader", "PageHeader1", 60, 30, "", MemoXml("mHeader", 0, 0, 200, 20, "Header")) +
      BandXml("TfrxMasterData", "MasterData1", 120, 20, "DataSet=\"q\" DataSetName=\"q\"",
              MemoXml("mN", 0, 0, 100, 20, "[q.\"N\"]")) +
      BandXml("TfrxReportSummary", "ReportSummary1", 180, 30, "", MemoXml("mSummary", 0, 0, 200, 20, "Summary")) +
      BandXml("TfrxPageFooter", "PageFooter1", 240, 30, FooterExtra,
              MemoXml("mPageNo", 0, 0, 200, 20, "[Page#] из [TotalPages#]") +
                  MemoXml("mTotal", 200, 0, 200, 20, "[IIF(<TotalPages#> = 0, 'zero', <TotalPages#>)]"));
  // ORDER BY fixes the order of the rows, so that the texts can be compared as a list.
  return ReportXml({{"q", "SELECT N FROM " + Table + " ORDER BY N", ""}}, bands, ReportAttrs, PageAttrs);
}

}  // namespace

// The page-level bands are counted by name on each page. PrintOnLastPage="False" takes the footer
// off the last page only, and the summary has to appear there and nowhere else.
TEST(BuilderPages, TitleOnceHeaderOnEveryPageSummaryLastFooterNotOnTheLast) {
  BuilderHarness h(kNumbers);
  ASSERT_TRUE(h.Load(NumbersReport("Nums", "PrintOnLastPage=\"False\""))) << h.Errors();
  ASSERT_TRUE(h.Prepare()) << h.Errors();
  const auto pages = h.Pages();
  ASSERT_GE(pages.size(), 2u);
  for (size_t i = 0; i < pages.size(); ++i) {
    const bool first = i == 0, last = i + 1 == pages.size();
    EXPECT_EQ(pages[i].Count("ReportTitle1"), first ? 1 : 0) << "page " << i;
    EXPECT_EQ(pages[i].Count("PageHeader1"), 1) << "page " << i;
    EXPECT_EQ(pages[i].Count("ReportSummary1"), last ? 1 : 0) << "page " << i;
    EXPECT_EQ(pages[i].Count("PageFooter1"), last ? 0 : 1) << "page " << i;
  }
  std::vector<std::string> numbers;
  for (int n = 1; n <= 100; ++n) numbers.push_back(std::to_string(n));
  // Comparing the whole list shows that no number is lost or printed twice where a page ends.
  EXPECT_EQ(h.Texts("mN"), numbers);
  // Rows follow the header on every page and stay above the footer.
  for (const BuiltPage& page : pages) {
    // Find gives null for a band that is not on the page, as for the footer on the last one, and
    // the check against that band is then skipped. The 0.01 allows for rounding of the
    // coordinates.
    const BuiltObject* header = page.Find("PageHeader1");
    const BuiltObject* footer = page.Find("PageFooter1");
    for (const BuiltObject& o : page.Objects)
      if (o.Name == "MasterData1") {
        if (header) EXPECT_GE(o.Top, header->Top + header->Height - 0.01);
        if (footer) EXPECT_LE(o.Top + o.Height, footer->Top + 0.01);
      }
  }
}

class BuilderPagesPasses : public ::testing::TestWithParam<bool> {};

// Runs the same report with one and with two passes. The page total in mPageNo is right in both,
// as it can be filled in once the pages are known. The expression in mTotal needs the value while
// the footer is being built, so with one pass it sees 0 and prints the word zero.
TEST_P(BuilderPagesPasses, PageNumbersAndTotalPagesInExpressions) {
  const bool doublePass = GetParam();
  BuilderHarness h(kNumbers);
  ASSERT_TRUE(h.Load(NumbersReport("Nums", "", doublePass ? "EngineOptions.DoublePass=\"True\"" : "")))
      << h.Errors();
  ASSERT_TRUE(h.Prepare()) << h.Errors();
  const auto pages = h.Pages();
  ASSERT_GE(pages.size(), 2u);
  // The expected total comes from the pages built, so the test does not depend on how many rows
  // fit on a page.
  const std::string total = std::to_string(pages.size());
  std::vector<std::string> pageNumbers, totals;
  for (size_t i = 0; i < pages.size(); ++i) {
    // With three pages the first text would be "1 из 3".
    pageNumbers.push_back(std::to_string(i + 1) + " из " + total);
    // The first pass counted the pages; a single pass has no count while it runs.
    totals.push_back(doublePass ? total : "zero");
  }
  EXPECT_EQ(h.Texts("mPageNo"), pageNumbers);
  EXPECT_EQ(h.Texts("mTotal"), totals);
}

INSTANTIATE_TEST_SUITE_P(OneAndTwoPasses, BuilderPagesPasses, ::testing::Bool());

// The page has only a header band and no data, so the three pages can only come from PageCount.
// Page numbers run on through the copies and do not start again at 1.
TEST(BuilderPages, PageCountGivesThatManyCopies) {
  BuilderHarness h;
  const std::string bands =
      BandXml("TfrxPageHeader", "PageHeader1", 0, 30, "", MemoXml("mPage", 0, 0, 200, 20, "Page [Page#]"));
  ASSERT_TRUE(h.Load(ReportXml({}, bands, "", "PageCount=\"3\""))) << h.Errors();
  ASSERT_TRUE(h.Prepare()) << h.Errors();
  EXPECT_EQ(h.Pages().size(), 3u);
  EXPECT_EQ(h.Texts("mPage"), (std::vector<std::string>{"Page 1", "Page 2", "Page 3"}));
}

// The same report over a table without rows, first with PrintIfEmpty off and then with its
// default.
TEST(BuilderPages, AnEmptyDatasetGivesNoPageWithoutPrintIfEmpty) {
  {
    BuilderHarness h(kNumbers);
    ASSERT_TRUE(h.Load(NumbersReport("Empty", "", "", "PrintIfEmpty=\"False\""))) << h.Errors();
    // The result is not checked, because only the number of pages matters here.
    h.Prepare();
    EXPECT_EQ(h.Pages().size(), 0u) << h.Errors();
  }
  {
    BuilderHarness h(kNumbers);
    ASSERT_TRUE(h.Load(NumbersReport("Empty"))) << h.Errors();
    ASSERT_TRUE(h.Prepare()) << h.Errors();
    const auto pages = h.Pages();
    // By default the page stays, with its title but without a single data band.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].Count("ReportTitle1"), 1);
    EXPECT_EQ(pages[0].Count("MasterData1"), 0);
  }
}
