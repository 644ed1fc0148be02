// Page columns, subreports, outline items, overlays, continuing on the previous page and
// endless pages.

#include "EngineTestReport.h"

#include "platform/rtl/SysUtils.h"

using namespace vemora;
using namespace vemora::test;

namespace {

class EngineLayout : public EngineTest {
 protected:
  // A subreport "Sub" at (200, 20) on Parent, running a page whose data band "Inner" (30 pixels
  // high, 20 from the top) prints Rows rows of the memo "mInner" ("i" and the line number).
  void AddSubreport(TfrxBand* Parent, int Rows, bool PrintOnParent) {
    auto* subPage = new TfrxReportPage(report.get());
    subPage->SetName(u"Page2");
    auto* sub = new TfrxSubreport(Parent);
    sub->SetName(u"Sub");
    sub->SetBounds(200, 20, 100, 20);
    sub->SetPage(subPage);
    sub->SetPrintOnParent(PrintOnParent);
    auto* inner = new TfrxMasterData(subPage);
    inner->SetName(u"Inner");
    inner->SetBounds(0, 20, 100, 30);
    inner->SetRowCount(Rows);
    AddMemo(inner, u"mInner", u"i[Line]");
  }
};

TEST_F(EngineLayout, RowsFlowIntoTheNextPageColumn) {
  page->SetColumns(2);
  auto* data = AddBand<TfrxMasterData>(u"Data", 20, 20);
  data->SetRowCount(60);
  AddMemo(data, u"mRow", u"[Line]");
  ASSERT_TRUE(Prepare()) << Errors();
  ASSERT_EQ(PageCount(), 1);
  // 52 rows of 20 pixels fill a column; the rest start the second one at its top.
  const std::vector<PreparedObject> rows = Objects(0);
  int second = 0;
  for (const PreparedObject& o : rows)
    if (o.Left > 1) {
      ++second;
      if (o.Text == "53") {
        EXPECT_NEAR(o.Top, 0, 0.001);
      }
    }
  EXPECT_EQ(second, 8);
  EXPECT_EQ(CountOf(0, "mRow"), 60);
}

TEST_F(EngineLayout, SubreportRunsBelowItsBand) {
  auto* data = AddBand<TfrxMasterData>(u"Data", 20, 40);
  data->SetRowCount(2);
  AddMemo(data, u"mRow", u"[Line]");
  AddSubreport(data, 3, false);
  ASSERT_TRUE(Prepare()) << Errors();
  ASSERT_EQ(PageCount(), 1);
  // Each master row: its band at Y, the subreport's three rows from Y + 20 at X 200, the next
  // row below the lowest of them.
  const std::vector<std::string> rows = Texts(0, "mRow");
  EXPECT_EQ(rows, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(CountOf(0, "mInner"), 6);
  const PreparedObject* first = Find(0, "mInner");
  ASSERT_NE(first, nullptr);
  EXPECT_NEAR(first->Left, 200, 0.001);
  EXPECT_NEAR(first->Top, 20, 0.001);
  double secondRowTop = -1;
  for (const PreparedObject& o : Objects(0))
    if (o.Name == "mRow" && o.Text == "2") secondRowTop = o.Top;
  EXPECT_NEAR(secondRowTop, 20 + 3 * 30, 0.001);
}

// The views of a subreport printed on its parent band are copies that no template object
// stands behind: the prepared page keeps their names all the same.
TEST_F(EngineLayout, SubreportOnItsParentKeepsTheNamesOfItsViews) {
  auto* data = AddBand<TfrxMasterData>(u"Data", 20, 40);
  data->SetRowCount(1);
  AddMemo(data, u"mRow", u"[Line]");
  AddSubreport(data, 2, true);
  ASSERT_TRUE(Prepare()) << Errors();
  EXPECT_EQ(Texts(0, "mInner"), (std::vector<std::string>{"i1", "i2"}));
}

TEST_F(EngineLayout, OutlineItemsOfGroups) {
  AddTable(u"T", {u"S"}, {{Variant(u"A")}, {Variant(u"A")}, {Variant(u"B")}});
  auto* group = AddBand<TfrxGroupHeader>(u"Group", 20, 20);
  group->SetCondition(u"T.\"S\"");
  group->SetOutlineText(u"T.\"S\"");
  auto* data = AddBand<TfrxMasterData>(u"Data", 50, 20);
  data->SetDataSet(tables.back().get());
  AddMemo(data, u"mRow", u"[T.\"S\"]");
  ASSERT_TRUE(Prepare()) << Errors();
  TfrxCustomOutline* outline = report->PreviewPages()->Outline();
  outline->LevelRoot();
  ASSERT_EQ(outline->Count(), 2);
  UnicodeString text;
  int32_t pageNo = -1, top = -1;
  outline->GetItem(1, text, pageNo, top);
  EXPECT_EQ(text, u"B");
  EXPECT_EQ(pageNo, 0);
  EXPECT_EQ(top, 60);
}

TEST_F(EngineLayout, OverlayOnEveryPage) {
  auto* overlay = AddBand<TfrxOverlay>(u"Overlay", 0, 50);
  AddMemo(overlay, u"mOverlay", u"O");
  auto* data = AddBand<TfrxMasterData>(u"Data", 100, 20);
  data->SetRowCount(80);
  AddMemo(data, u"mRow", u"[Line]");
  ASSERT_TRUE(Prepare()) << Errors();
  ASSERT_EQ(PageCount(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(CountOf(i, "mOverlay"), 1) << i;
  // Bands are laid out from the top as if the overlay were not there.
  EXPECT_NEAR(Find(0, "mRow")->Top, 0, 0.001);
}

TEST_F(EngineLayout, SecondPageContinuesOnThePreviousOne) {
  auto* data = AddBand<TfrxMasterData>(u"Data", 20, 20);
  data->SetRowCount(3);
  AddMemo(data, u"mRow", u"[Line]");
  auto* second = new TfrxReportPage(report.get());
  second->SetName(u"Page2");
  second->SetPaperSize(9);
  second->SetPrintOnPreviousPage(true);
  auto* title = new TfrxReportTitle(second);
  title->SetName(u"Title2");
  title->SetBounds(0, 0, 100, 30);
  AddMemo(title, u"mTitle2", u"second");
  ASSERT_TRUE(Prepare()) << Errors();
  ASSERT_EQ(PageCount(), 1);
  ASSERT_NE(Find(0, "mTitle2"), nullptr);
  EXPECT_NEAR(Find(0, "mTitle2")->Top, 60, 0.001);
}

TEST_F(EngineLayout, EndlessPageTakesItsContentsHeight) {
  page->SetEndlessHeight(true);
  auto* data = AddBand<TfrxMasterData>(u"Data", 20, 20);
  data->SetRowCount(200);
  AddMemo(data, u"mRow", u"[Line]");
  ASSERT_TRUE(Prepare()) << Errors();
  ASSERT_EQ(PageCount(), 1);
  EXPECT_EQ(CountOf(0, "mRow"), 200);
  const TPoint size = report->PreviewPages()->GetPageSize(0);
  EXPECT_NEAR(size.Y, 200 * 20 + 20 * fr01cm, 2);
}

}  // namespace

namespace {

TEST_F(EngineLayout, DrillDownGroupsShowRowsOnlyWhenExpanded) {
  for (bool expand : {false, true}) {
    SetUp();
    AddTable(u"T", {u"S"}, {{Variant(u"A")}, {Variant(u"A")}, {Variant(u"B")}});
    auto* group = AddBand<TfrxGroupHeader>(u"Group", 20, 20);
    group->SetCondition(u"T.\"S\"");
    group->SetDrillDown(true);
    group->SetExpandDrillDown(expand);
    AddMemo(group, u"mGroup", u"[T.\"S\"]");
    auto* data = AddBand<TfrxMasterData>(u"Data", 50, 20);
    data->SetDataSet(tables.back().get());
    AddMemo(data, u"mRow", u"[T.\"S\"]");
    ASSERT_TRUE(Prepare()) << Errors();
    EXPECT_EQ(CountOf(0, "mGroup"), 2);
    EXPECT_EQ(CountOf(0, "mRow"), expand ? 3 : 0);
  }
}

// A drill-down group under a master band is named after the master rows it sits in.
TEST_F(EngineLayout, DrillDownNamesCarryTheMasterRows) {
  AddTable(u"T", {u"S"}, {{Variant(u"A")}, {Variant(u"A")}, {Variant(u"B")}});
  auto* master = AddBand<TfrxMasterData>(u"Master", 20, 20);
  master->SetRowCount(2);
  AddMemo(master, u"mMaster", u"[Line]");
  auto* group = AddBand<TfrxGroupHeader>(u"Group", 50, 20);
  group->SetCondition(u"T.\"S\"");
  group->SetDrillDown(true);
  AddMemo(group, u"mGroup", u"[T.\"S\"]");
  auto* detail = AddBand<TfrxDetailData>(u"Detail", 80, 20);
  detail->SetDataSet(tables.back().get());
  AddMemo(detail, u"mRow", u"[T.\"S\"]");
  report->DrillState().Add(u"Master.2.Group.1");
  ASSERT_TRUE(Prepare()) << Errors();
  EXPECT_EQ(CountOf(0, "mGroup"), 4);
  EXPECT_EQ(CountOf(0, "mRow"), 2);
}

TEST_F(EngineLayout, StoppingEndsTheRowsAndPumpingKeepsWorking) {
  // Without the thread-safe option the builder lets the message queue run while it works.
  report->EngineOptions()->SetEnableThreadSafe(false);
  auto* data = AddBand<TfrxMasterData>(u"Data", 20, 20);
  data->SetRowCount(100);
  AddMemo(data, u"mRow", u"[Line]");
  report->OnBeforePrint = [this, data](TfrxComponent* c) {
    if (c == data && data->FLineN == 10) report->Engine()->StopReport();
  };
  // A stopped run is no prepared report, though the rows made so far stay, and no error is told.
  EXPECT_FALSE(Prepare());
  EXPECT_EQ(Errors(), "");
  EXPECT_EQ(CountOf(0, "mRow"), 10);
  // The next preparation runs whole.
  report->OnBeforePrint = nullptr;
  EXPECT_TRUE(Prepare()) << Errors();
  int rows = 0;
  for (int i = 0; i < PageCount(); ++i) rows += CountOf(i, "mRow");
  EXPECT_EQ(rows, 100);
}

}  // namespace
