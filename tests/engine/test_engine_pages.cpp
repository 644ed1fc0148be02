#include "EngineTestReport.h"

using namespace vemora;
using namespace vemora::test;

namespace {

class EnginePages : public EngineTest {
 protected:
  // Title, page header, 200 rows of 20 px from the band's own row counter, summary, footer.
  void BuildList(int Rows) {
    auto* title = AddBand<TfrxReportTitle>(u"Title", 0, 40);
    AddMemo(title, u"mTitle", u"Title");
    auto* header = AddBand<TfrxPageHeader>(u"Header", 50, 20);
    AddMemo(header, u"mHeader", u"Header");
    data = AddBand<TfrxMasterData>(u"Data", 100, 20);
    data->SetRowCount(Rows);
    AddMemo(data, u"mRow", u"Row [Line]");
    auto* summary = AddBand<TfrxReportSummary>(u"Summary", 150, 30);
    AddMemo(summary, u"mSummary", u"Summary");
    footer = AddBand<TfrxPageFooter>(u"Footer", 200, 20);
    AddMemo(footer, u"mPageNo", u"[Page#] из [TotalPages#]", 0, 0, 200, 20);
  }
  TfrxMasterData* data = nullptr;
  TfrxPageFooter* footer = nullptr;
};

TEST_F(EnginePages, TitleOnceHeaderEachPageSummaryLast) {
  BuildList(200);
  report->EngineOptions()->SetDoublePass(true);
  ASSERT_TRUE(Prepare()) << Errors();
  const int count = PageCount();
  ASSERT_GT(count, 2);
  EXPECT_EQ(CountOf(0, "mTitle"), 1);
  for (int i = 1; i < count; ++i) EXPECT_EQ(CountOf(i, "mTitle"), 0) << i;
  for (int i = 0; i < count; ++i) EXPECT_EQ(CountOf(i, "mHeader"), 1) << i;
  for (int i = 0; i + 1 < count; ++i) EXPECT_EQ(CountOf(i, "mSummary"), 0) << i;
  EXPECT_EQ(CountOf(count - 1, "mSummary"), 1);
  int rows = 0;
  for (int i = 0; i < count; ++i) rows += CountOf(i, "mRow");
  EXPECT_EQ(rows, 200);
  EXPECT_EQ(Texts(0, "mRow").front(), "Row 1");
  // The total is put in when the page is drawn.
  EXPECT_EQ(Texts(0, "mPageNo"), std::vector<std::string>{"1 из [TotalPages#]"});
}

// The builder keeps the footers it found while the page's object list stays the same: a footer
// added or removed while the page is being built counts from then on.
TEST_F(EnginePages, FooterAddedOrRemovedWhileBuildingCountsAtOnce) {
  AddBand<TfrxPageHeader>(u"Header", 0, 20);
  std::vector<double> heights;
  report->OnManualBuild = [&](TfrxReport* r) {
    TfrxCustomEngine* engine = r->Engine();
    heights.push_back(engine->FooterHeight());
    auto* added = AddBand<TfrxPageFooter>(u"Footer", 200, 30);
    heights.push_back(engine->FooterHeight());
    auto* column = AddBand<TfrxColumnFooter>(u"ColumnFooter", 180, 12);
    heights.push_back(engine->FooterHeight());
    delete added;
    heights.push_back(engine->FooterHeight());
    delete column;
    heights.push_back(engine->FooterHeight());
  };
  ASSERT_TRUE(Prepare()) << Errors();
  EXPECT_EQ(heights, (std::vector<double>{0, 30, 42, 12, 0}));
}

}  // namespace
