/*
 * Checks how bands and their memos are placed when content grows, does not fit the page or runs
 * sideways. A test adds bands to the fixture's report, prepares it once, then looks up the
 * prepared objects by page number and memo name and compares positions, counts or texts. Page
 * breaks are forced by arithmetic on the printable height, either with a title that uses up most
 * of the first page or with enough rows to overrun it. Two free functions build the band sets
 * shared by several tests.
 */
#include "EngineTestReport.h"

#include "platform/rtl/SysUtils.h"

using namespace vemora;
using namespace vemora::test;

namespace {

// A memo whose content needs Grow pixels more than its height.
class GrowingMemo : public TfrxMemoView {
 public:
  GrowingMemo(TComponent* AOwner, double AGrow) : TfrxMemoView(AOwner), FGrow(AGrow) {}
  // The growth is added to the current height, so a memo 20 high with a growth of 40 asks for 60.
  double CalcHeight() override { return Height() + FGrow; }

 private:
  double FGrow;
};

class EngineShow : public EngineTest {
 protected:
  // 277 units of fr01cm hold 52 rows of 20 pixels but not 53; the row counts in the tests below
  // depend on this.
  double PageHeight() const { return (297 - 20) * fr01cm; }
  // A title that leaves Free pixels of the first page.
  void FillFirstPage(double Free) {
    // The band after the title starts at PageHeight() - Free.
    auto* title = AddBand<TfrxReportTitle>(u"Title", 0, PageHeight() - Free);
    AddMemo(title, u"mTitle", u"T");
  }
};

TEST_F(EngineShow, GrowingMemoShiftsNeighboursByTheirMode) {
  auto* data = AddBand<TfrxMasterData>(u"Data", 20, 100);
  data->SetRowCount(1);
  auto* grow = new GrowingMemo(data, 40);
  grow->SetName(u"mGrow");
  // The width of 300 spans the left edges of all the memos below, so each of them lies under the
  // growing one.
  grow->SetBounds(0, 0, 300, 20);
  grow->SetStretchMode(smActualHeight);
  struct Case {
    const char16_t* Name;
    TfrxShiftMode Mode;
    double Left, Top, ExpectedTop;
  };
  // The memo's bottom moves from 20 to 60. smAlways adds the whole growth of 40 (30 to 70),
  // smWhenOverlapped moves just clear of the new bottom (50 to 60), and smDontShift stays at 30
  // although it is now covered.
  const Case cases[] = {{u"mAlways", smAlways, 0, 30, 70},
                        {u"mOverlapped", smWhenOverlapped, 100, 50, 60},
                        {u"mDontShift", smDontShift, 200, 30, 30}};
  for (const Case& c : cases) AddMemo(data, c.Name, u"x", c.Left, c.Top, 50, 20)->SetShiftMode(c.Mode);
  ASSERT_TRUE(Prepare()) << Errors();
  ASSERT_NE(Find(0, "mGrow"), nullptr);
  EXPECT_DOUBLE_EQ(Find(0, "mGrow")->Height, 60);
  for (const Case& c : cases) {
    const PreparedObject* o = Find(0, UnicodeToUtf8(c.Name));
    ASSERT_NE(o, nullptr) << UnicodeToUtf8(c.Name);
    EXPECT_NEAR(o->Top, c.ExpectedTop, 0.001) << UnicodeToUtf8(c.Name);
  }
}

TEST_F(EngineShow, TallBandMovesWholeOrSplits) {
  for (bool allowSplit : {false, true}) {
    // Each pass needs a fresh report, or its bands would join those of the pass before.
    SetUp();
    FillFirstPage(105);
    auto* data = AddBand<TfrxMasterData>(u"Data", PageHeight(), 300);
    data->SetRowCount(1);
    data->SetAllowSplit(allowSplit);
    AddMemo(data, u"mA", u"a", 0, 0, 100, 90);
    AddMemo(data, u"mB", u"b", 0, 100, 100, 90);
    AddMemo(data, u"mC", u"c", 0, 200, 100, 90);
    ASSERT_TRUE(Prepare()) << Errors();
    ASSERT_EQ(PageCount(), 2);
    if (!allowSplit) {
      EXPECT_EQ(Find(0, "mA"), nullptr);
      ASSERT_NE(Find(1, "mA"), nullptr);
      EXPECT_NEAR(Find(1, "mA")->Top, 0, 0.001);
      EXPECT_NEAR(Find(1, "mC")->Top, 200, 0.001);
    } else {
      // With 105 pixels left, mA (0 to 90) fits and mB (100 to 190) would be cut, so mB opens the
      // next page. Positions there count from mB's top, which puts mC at 200 - 100 = 100.
      ASSERT_NE(Find(0, "mA"), nullptr);
      EXPECT_NEAR(Find(0, "mA")->Top, PageHeight() - 105, 0.001);
      EXPECT_EQ(Find(0, "mB"), nullptr);
      ASSERT_NE(Find(1, "mB"), nullptr);
      EXPECT_NEAR(Find(1, "mB")->Top, 0, 0.001);
      EXPECT_NEAR(Find(1, "mC")->Top, 100, 0.001);
    }
  }
}

// Masters 1 and 2 with Details[0] and Details[1] details (20 pixels a row), kept together.
void BuildKeptMasters(EngineShow& t, std::vector<int> Details) {
  TfrxUserDataSet* masters = t.AddTable(u"M", {u"ID"}, {{Variant(1)}, {Variant(2)}});
  TfrxUserDataSet* details = t.AddTable(u"D", {u"N"}, {});
  // Sets the detail count anew whenever the details are rewound for a master. RecNo is zero-based,
  // so master 2 reads Details[1], and Details needs an entry for both masters. It is captured by
  // value because the handler outlives this call.
  details->OnFirst = [masters, details, Details](TPersistent*) {
    details->SetRangeEndCount(Details[static_cast<size_t>(masters->RecNo())]);
  };
  details->OnGetValue = [details](const UnicodeString&, Variant& Value) { Value = Variant(details->RecNo() + 1); };
  // The design tops of 2000 and 2100 just order these bands below a title nearly a page tall; they
  // do not set the printed position.
  auto* master = t.AddBand<TfrxMasterData>(u"Master", 2000, 20);
  master->SetDataSet(masters);
  master->SetKeepTogether(true);
  t.AddMemo(master, u"mMaster", u"[M.\"ID\"]");
  auto* detail = t.AddBand<TfrxDetailData>(u"Detail", 2100, 20);
  detail->SetDataSet(details);
  t.AddMemo(detail, u"mDetail", u"[D.\"N\"]");
}

TEST_F(EngineShow, KeptMasterMovesWithItsDetails) {
  // The first master and its three details take 4 * 20 = 80 pixels. The 50 left would hold two
  // rows of the second block, which also needs 80, so it moves whole.
  FillFirstPage(80 + 50);
  BuildKeptMasters(*this, {3, 3});
  ASSERT_TRUE(Prepare()) << Errors();
  ASSERT_EQ(PageCount(), 2);
  EXPECT_EQ(Texts(0, "mMaster"), std::vector<std::string>{"1"});
  EXPECT_EQ(Texts(0, "mDetail"), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(Texts(1, "mMaster"), std::vector<std::string>{"2"});
  EXPECT_EQ(Texts(1, "mDetail"), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_NEAR(Find(1, "mMaster")->Top, 0, 0.001);
}

TEST_F(EngineShow, BlockTallerThanAPageIsNotKept) {
  // The first master fills the first page; the second starts the next one and runs over it.
  BuildKeptMasters(*this, {51, 60});
  // 1 + 51 rows fill the first page exactly. The second block has 61 rows against room for 52, so
  // no page could hold it and it has to break.
  ASSERT_TRUE(Prepare()) << Errors();
  ASSERT_EQ(PageCount(), 3);
  EXPECT_EQ(Texts(0, "mMaster"), std::vector<std::string>{"1"});
  EXPECT_EQ(Texts(1, "mMaster"), std::vector<std::string>{"2"});
  EXPECT_NEAR(Find(1, "mMaster")->Top, 0, 0.001);
  EXPECT_EQ(CountOf(1, "mDetail") + CountOf(2, "mDetail"), 60);
}

TEST_F(EngineShow, FooterLeftOffTheLastPage) {
  auto* data = AddBand<TfrxMasterData>(u"Data", 20, 20);
  data->SetRowCount(120);
  AddMemo(data, u"mRow", u"[Line]");
  auto* footer = AddBand<TfrxPageFooter>(u"Footer", 100, 20);
  footer->SetPrintOnLastPage(false);
  AddMemo(footer, u"mFooter", u"F");
  ASSERT_TRUE(Prepare()) << Errors();
  // With a single page the loop below would check nothing.
  ASSERT_GT(PageCount(), 1);
  for (int i = 0; i + 1 < PageCount(); ++i) EXPECT_EQ(CountOf(i, "mFooter"), 1) << i;
  EXPECT_EQ(CountOf(PageCount() - 1, "mFooter"), 0);
}

TEST_F(EngineShow, TotalPagesInsideAnExpression) {
  for (bool doublePass : {false, true}) {
    SetUp();
    report->EngineOptions()->SetDoublePass(doublePass);
    auto* data = AddBand<TfrxMasterData>(u"Data", 20, 20);
    data->SetRowCount(150);
    AddMemo(data, u"mRow", u"[Line]");
    auto* footer = AddBand<TfrxPageFooter>(u"Footer", 100, 20);
    // The expression is evaluated while the footer is being built, so it needs the total at that
    // moment. A single pass does not know it yet and gives 0; the second of two passes has the
    // count from the first.
    AddMemo(footer, u"mTotal", u"[IIF(True, <TotalPages#>, -1)]");
    ASSERT_TRUE(Prepare()) << Errors();
    ASSERT_GT(PageCount(), 1);
    EXPECT_EQ(Texts(0, "mTotal"), std::vector<std::string>{doublePass ? std::to_string(PageCount()) : "0"});
  }
}

// A horizontal band crossed by a vertical data band of Rows rows, each Width pixels wide.
void BuildCrossed(EngineShow& t, int Rows, double Width) {
  // AddBand sets top and height, which a vertical band does not need here; its left and width are
  // set separately. The cell is as wide as the column, so its copies stand side by side.
  auto* columns = t.AddBand<TfrxMasterData>(u"Columns", 0, 0);
  columns->SetVertical(true);
  columns->SetLeft(0);
  columns->SetWidth(Width);
  columns->SetRowCount(Rows);
  auto* rows = t.AddBand<TfrxMasterData>(u"Rows", 20, 20);
  rows->SetRowCount(1);
  t.AddMemo(rows, u"mCell", u"c", 0, 0, Width, 20);
}

TEST_F(EngineShow, VerticalCellsContinueOnAPageToTheRight) {
  BuildCrossed(*this, 12, 100);
  ASSERT_TRUE(Prepare()) << Errors();
  ASSERT_EQ(PageCount(), 2);
  // The page takes seven columns of 100 pixels but not an eighth, leaving 12 - 7 = 5 for the next
  // one.
  EXPECT_EQ(CountOf(0, "mCell"), 7);
  EXPECT_EQ(CountOf(1, "mCell"), 5);
}

TEST_F(EngineShow, TooManyVerticalColumnsIsAnError) {
  // Endless width keeps the columns on one page, where 1001 of them exceed the limit by one.
  // Prepare reports this by returning false with the text in Errors().
  page->SetEndlessWidth(true);
  BuildCrossed(*this, 1001, 1);
  EXPECT_FALSE(Prepare());
  EXPECT_NE(Errors().find("Too many vertical columns: more than 1000"), std::string::npos) << Errors();
}

}  // namespace
