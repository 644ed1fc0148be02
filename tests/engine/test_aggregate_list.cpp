/*
 * Checks how aggregate calls are collected from memo texts, fed with rows and read back. The
 * fixture links a band tree by hand and answers value requests from the row map. A test adds its
 * memos, calls Collect to scan the page, feeds rows through Row and then reads totals with
 * FooterValue or GetValue. That order matters, since the scan sees just the memos present at the
 * time and each new Collect replaces the list together with its totals.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "engine/frxAggregate.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxBands.h"
#include "report/frxCollections.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "report/frxReport.h"

using namespace vemora;

namespace {

// A page whose band tree is filled by hand the way the builder links it: a master band with a
// group run, a data footer, a detail band with its own footer, and the page-level bands.
class AggregateListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    report = std::make_unique<TfrxReport>();
    report->OnGetValue = [this](const UnicodeString& Name, Variant& Value) {
      UnicodeString key = Name;
      // Names may arrive with their brackets, so both <V> and V find the entry V. The length test
      // leaves a bare <> as it is.
      if (key.size() > 2 && key.front() == u'<' && key.back() == u'>') key = key.substr(1, key.size() - 2);
      auto it = row.find(key);
      // An unknown name leaves Value as the caller passed it.
      if (it != row.end()) Value = it->second;
    };
    page = new TfrxReportPage(report.get());
    page->SetName(u"Page1");
    title = Band<TfrxReportTitle>(u"ReportTitle1");
    pageHeader = Band<TfrxPageHeader>(u"PageHeader1");
    header = Band<TfrxHeader>(u"Header1");
    groupHeader = Band<TfrxGroupHeader>(u"GroupHeader1");
    master = Band<TfrxMasterData>(u"MasterData1");
    detail = Band<TfrxDetailData>(u"DetailData1");
    detailFooter = Band<TfrxFooter>(u"Footer2");
    groupFooter = Band<TfrxGroupFooter>(u"GroupFooter1");
    footer = Band<TfrxFooter>(u"Footer1");
    footerChild = Band<TfrxChild>(u"Child1");
    footer->SetChild(footerChild);
    columnFooter = Band<TfrxColumnFooter>(u"ColumnFooter1");
    summary = Band<TfrxReportSummary>(u"ReportSummary1");
    pageFooter = Band<TfrxPageFooter>(u"PageFooter1");

    // These links, and not the order in which the bands were created, tell the collector which
    // data band a footer belongs to. The group header's run holds the header itself, as a run of
    // one group does.
    page->FSubBands = {master};
    master->FHeader = header;
    master->FFooter = footer;
    master->FGroup = groupHeader;
    groupHeader->FSubBands = {groupHeader};
    groupHeader->FFooter = groupFooter;
    master->FSubBands = {detail};
    detail->FFooter = detailFooter;
  }

  template <class T>
  T* Band(const UnicodeString& Name) {
    auto* band = new T(page);
    band->SetName(Name);
    return band;
  }

  TfrxMemoView* Memo(TfrxBand* Band, const UnicodeString& Text) {
    auto* memo = new TfrxMemoView(Band);
    // The counter keeps growing even when a test deletes a memo, so a name is not used twice
    // within one test.
    memo->SetName(u"Memo" + IntToStr(++memoCount));
    memo->SetText(Text);
    return memo;
  }

  // Feeds one row of V to the band's items.
  void Row(const Variant& Value, TfrxBand* Band = nullptr, int32_t VColumn = 0) {
    // The value goes into the map first because AddValue evaluates the items' expressions, which
    // ask OnGetValue for it. Without a band the row counts for master.
    row[u"V"] = Value;
    list->AddValue(Band ? Band : master, VColumn);
  }

  void Collect() {
    // A fresh list starts with no items and no totals, so a test can change memos and scan again.
    list = std::make_unique<TfrxAggregateList>(report.get());
    list->AddItems(page);
  }

  Variant FooterValue(const char16_t* Name, int32_t Flags = 0, TfrxBand* Parent = nullptr) {
    const UnicodeString name(Name);
    // COUNT is looked up with an empty expression because it is collected with one. The name is
    // compared exactly here, so callers must pass it in capitals. The null band leaves the choice
    // of data band to the lookup.
    return list->GetValue(Parent ? Parent : footer, 0, name, name == u"COUNT" ? u"" : u"<V>", nullptr, Flags);
  }

  std::unique_ptr<TfrxReport> report;
  std::unique_ptr<TfrxAggregateList> list;
  std::map<UnicodeString, Variant> row;
  int memoCount = 0;
  TfrxReportPage* page = nullptr;
  TfrxReportTitle* title = nullptr;
  TfrxPageHeader* pageHeader = nullptr;
  TfrxHeader* header = nullptr;
  TfrxGroupHeader* groupHeader = nullptr;
  TfrxMasterData* master = nullptr;
  TfrxDetailData* detail = nullptr;
  TfrxFooter* detailFooter = nullptr;
  TfrxGroupFooter* groupFooter = nullptr;
  TfrxFooter* footer = nullptr;
  TfrxChild* footerChild = nullptr;
  TfrxColumnFooter* columnFooter = nullptr;
  TfrxReportSummary* summary = nullptr;
  TfrxPageFooter* pageFooter = nullptr;
};

// One memo text and the calls expected from it, in the order in which they stand in the text. An
// empty list means that nothing may be collected.
struct ParseCase {
  const char* Text;
  // One line per collected call: function, expression, band, flags, call text.
  std::vector<const char*> Items;
};

const char* FunctionName(TfrxAggregateFunction Fn) {
  static const char* names[] = {"SUM", "AVG", "MIN", "MAX", "COUNT"};
  // The enum value is the index, so the table must follow the order of TfrxAggregateFunction.
  return names[Fn];
}

std::string Describe(const TfrxAggregateItem& Item) {
  // Puts the two item switches back into the number written in the call: 1 for counting invisible
  // bands, 2 for not resetting, 3 for both. An item without a band is shown as a dash, which keeps
  // it apart from one that fell back to the default band.
  const int flags = (Item.FCountInvisibleBands ? 1 : 0) | (Item.FDontReset ? 2 : 0);
  return std::string(FunctionName(Item.FAggregateFunction)) + "|" + UnicodeToUtf8(Item.FExpression) + "|" +
         (Item.FBand ? UnicodeToUtf8(Item.FBand->Name()) : std::string("-")) + "|" + std::to_string(flags) + "|" +
         UnicodeToUtf8(Item.FOriginalName);
}

}  // namespace

TEST_F(AggregateListTest, ParsesCallsOfAFooterText) {
  // This memo gives the cases a name that exists but is no band. Such a call is collected with a
  // null band, while a name that matches nothing falls back to the footer's own data band.
  auto* memoOnMaster = new TfrxMemoView(master);
  memoOnMaster->SetName(u"NotABand");
  // A variable's text is scanned in place of its name, so [Total] yields the SUM written inside
  // it, with that call's own band and text.
  report->Variables()->SetVariable(u"Total", Variant(u"SUM(<W>, DetailData1)"));
  // Loop mentions itself. The scan must stop at the repeated name and still collect the COUNT
  // once.
  report->Variables()->SetVariable(u"Loop", Variant(u"Loop + COUNT()"));
  const ParseCase cases[] = {
      {"[SUM(<V>)]", {"SUM|<V>|MasterData1|0|SUM(<V>)"}},
      {"Total: [SUM(<V>, DetailData1, 3)] end", {"SUM|<V>|DetailData1|3|SUM(<V>, DetailData1, 3)"}},
      {"[COUNT(DetailData1, 1)]", {"COUNT||DetailData1|1|COUNT(DetailData1, 1)"}},
      {"[COUNT()]", {"COUNT||MasterData1|0|COUNT()"}},
      {"[IIF(<X> > 0, Sum(<V>), 0)]", {"SUM|<V>|MasterData1|0|Sum(<V>)"}},
      {"[Format('%d', [avg( <A> + 1 )])]", {"AVG|<A> + 1|MasterData1|0|avg( <A> + 1 )"}},
      {"[MIN(IIF(<A>, 1, 2), MasterData1)] [MAX(\"a,b\")]",
       {"MIN|IIF(<A>, 1, 2)|MasterData1|0|MIN(IIF(<A>, 1, 2), MasterData1)", "MAX|\"a,b\"|MasterData1|0|MAX(\"a,b\")"}},
      {"[SUM(<V>,,2)]", {"SUM|<V>|MasterData1|2|SUM(<V>,,2)"}},
      {"[SUM(<V>, NotABand)]", {"SUM|<V>|-|0|SUM(<V>, NotABand)"}},
      {"[SUM(<V>, NoSuchObject)]", {"SUM|<V>|MasterData1|0|SUM(<V>, NoSuchObject)"}},
      {"[SUM(<V>)] and [SUM(<V>)]", {"SUM|<V>|MasterData1|0|SUM(<V>)", "SUM|<V>|MasterData1|0|SUM(<V>)"}},
      {"[Total]", {"SUM|<W>|DetailData1|0|SUM(<W>, DetailData1)"}},
      {"[<Total> * 2]", {"SUM|<W>|DetailData1|0|SUM(<W>, DetailData1)"}},
      {"[Loop]", {"COUNT||MasterData1|0|COUNT()"}},
      {"['SUM(<V>)'] [\"MAX(<V>)\"]", {}},
      {"SUM(<V>) outside the brackets", {}},
      {"[SUMMARY] [SUM] [MAXIMUM(<V>)] [<V>] [SUM(]", {}},
      {"[sum(<V>) + Count(MasterData1)]", {"SUM|<V>|MasterData1|0|sum(<V>)", "COUNT||MasterData1|0|Count(MasterData1)"}},
  };
  for (const ParseCase& c : cases) {
    // Each case owns the page's single aggregate memo for one round. It is deleted at the end of
    // the round, after the item checks that still read its name, so that the next Collect does not
    // find it.
    TfrxMemoView* memo = Memo(footer, Utf8ToUnicode(c.Text));
    Collect();
    std::vector<std::string> got;
    for (int i = 0; i < list->Count(); ++i) {
      got.push_back(Describe(*list->Items(i)));
      EXPECT_EQ(list->Items(i)->FParentBand, footer) << c.Text;
      EXPECT_EQ(list->Items(i)->FMemoName, memo->Name()) << c.Text;
      EXPECT_FALSE(list->Items(i)->FIsPageFooter);
    }
    EXPECT_EQ(got, std::vector<std::string>(c.Items.begin(), c.Items.end())) << c.Text;
    delete memo;
  }
}

TEST_F(AggregateListTest, HonoursTheMemosDelimitersAndExpressionSwitch) {
  TfrxMemoView* custom = Memo(footer, u"<%SUM(<V>)%> [MAX(<V>)]");
  // With these delimiters the SUM part is an expression and the bracketed MAX is plain text.
  custom->SetExpressionDelimiters(u"<%,%>");
  TfrxMemoView* off = Memo(footer, u"[MIN(<V>)]");
  off->SetAllowExpressions(false);
  // Odd delimiters end the scan instead of looping (an empty opening one takes the whole text).
  Memo(footer, u"[AVG(<V>)]")->SetExpressionDelimiters(u"");
  Memo(footer, u"[AVG(<V>)] [")->SetExpressionDelimiters(u"[");
  Memo(footer, u"[[[")->SetExpressionDelimiters(u"[,]");
  Collect();
  // The first item is the SUM between the custom delimiters. The second is an AVG from one of the
  // two memos holding that text, so the other one adds nothing, and neither do the MIN memo and
  // the run of opening brackets.
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(Describe(*list->Items(0)), "SUM|<V>|MasterData1|0|SUM(<V>)");
  EXPECT_EQ(Describe(*list->Items(1)), "AVG|<V>|MasterData1|0|AVG(<V>)");
}

TEST_F(AggregateListTest, AFlagsArgumentThatIsNoNumberFailsTheCollection) {
  Memo(footer, u"[SUM(<V>, MasterData1, x)]");
  // The list is built outside the check so that the exception can come from the scan alone.
  // Collect would hide which of the two steps threw.
  list = std::make_unique<TfrxAggregateList>(report.get());
  EXPECT_THROW(list->AddItems(page), EConvertError);
}

TEST_F(AggregateListTest, CollectsOnlyFooterLikeBandsWithTheirDefaultBands) {
  // Pairs a band that carries a COUNT memo with the data band its call should get when it names
  // none.
  struct Where {
    TfrxBand* Band;
    TfrxBand* DefaultBand;  // none: not collected
  };
  const Where places[] = {
      {footer, master},     {footerChild, master},  {groupFooter, master}, {detailFooter, detail},
      {pageFooter, master}, {columnFooter, master}, {summary, master},     {title, nullptr},
      {pageHeader, nullptr}, {header, nullptr},     {groupHeader, nullptr}, {master, nullptr},
      {detail, nullptr},
  };
  for (const Where& w : places) Memo(w.Band, u"[COUNT()]");
  Collect();
  std::map<TfrxBand*, TfrxBand*> collected;
  // The map keeps one entry per parent band, so a call collected twice would vanish in it. The
  // count of seven further down, one for each row of the table with a default band, catches that.
  for (int i = 0; i < list->Count(); ++i) collected[list->Items(i)->FParentBand] = list->Items(i)->FBand;
  for (const Where& w : places) {
    auto it = collected.find(w.Band);
    if (!w.DefaultBand) {
      EXPECT_EQ(it, collected.end()) << UnicodeToUtf8(w.Band->Name());
    } else {
      ASSERT_NE(it, collected.end()) << UnicodeToUtf8(w.Band->Name());
      EXPECT_EQ(it->second, w.DefaultBand) << UnicodeToUtf8(w.Band->Name());
    }
  }
  EXPECT_EQ(list->Count(), 7);
  for (int i = 0; i < list->Count(); ++i)
    EXPECT_EQ(list->Items(i)->FIsPageFooter, list->Items(i)->FParentBand == pageFooter);

  // Without a top-level data band the page-level bands are not looked at.
  page->FSubBands.clear();
  // The memos are all still in place; clearing the page's sub-bands alone is enough to empty the
  // result.
  Collect();
  EXPECT_EQ(list->Count(), 0);
}

TEST_F(AggregateListTest, AVerticalBandIsScannedAndHorizontalFootersKeepTheirTexts) {
  auto* vband = Band<TfrxMasterData>(u"VMasterData1");
  // The band must be marked vertical and also be linked through FVSubBands, the page's separate
  // list for such bands.
  vband->SetVertical(true);
  page->FVSubBands = {vband};
  Memo(vband, u"[COUNT()]");
  // An object moved from the summary into the vertical band belongs to the summary still.
  TfrxMemoView* moved = Memo(vband, u"[SUM(<V>)]");
  moved->SetOriginalBand(summary);
  // One moved from a data band stays with the vertical band.
  TfrxMemoView* fromData = Memo(vband, u"[MAX(<V>)]");
  fromData->SetOriginalBand(master);
  Collect();
  // Items follow the order of the memos. The vertical band is both parent and default data band of
  // its own COUNT, whereas the moved SUM answers to the summary although its memo sits in the
  // vertical band.
  ASSERT_EQ(list->Count(), 3);
  EXPECT_EQ(list->Items(0)->FParentBand, vband);
  EXPECT_EQ(list->Items(0)->FBand, vband);
  EXPECT_EQ(list->Items(1)->FParentBand, summary);
  EXPECT_EQ(list->Items(2)->FParentBand, vband);
}

TEST_F(AggregateListTest, FunctionsOverRowsWithNulls) {
  Memo(footer, u"[SUM(<V>)] [AVG(<V>)] [MIN(<V>)] [MAX(<V>)] [COUNT()]");
  // The rows fed to the footer's data band and the five results expected from them.
  struct ValueCase {
    std::vector<Variant> Rows;
    double Sum, Avg, Min, Max;
    int Count;
  };
  // Nulls are left out of SUM, AVG, MIN and MAX but still count as rows. In the first case 5 + 3 +
  // 7 = 15 is divided by the three values, not the four rows, giving 5, while COUNT is 4. With no
  // values at all the results are zero and not null. A true value adds 1, so true and 3 give 4.
  const ValueCase cases[] = {
      {{Variant(5), Variant::Null(), Variant(3), Variant(7)}, 15, 5, 3, 7, 4},
      {{Variant::Null(), Variant::Null()}, 0, 0, 0, 0, 2},
      {{}, 0, 0, 0, 0, 0},
      {{Variant(2.5), Variant(-1)}, 1.5, 0.75, -1, 2.5, 2},
      {{Variant(true), Variant(3)}, 4, 2, 1, 3, 2},
      {{Variant::Null(), Variant(4)}, 4, 4, 4, 4, 2},
  };
  Collect();
  for (const ValueCase& c : cases) {
    // All cases share one collection, so the totals of the case before must go first.
    list->Reset(footer);
    for (const Variant& v : c.Rows) Row(v);
    const std::string label = std::to_string(c.Rows.size()) + " rows, sum " + std::to_string(c.Sum);
    EXPECT_DOUBLE_EQ(FooterValue(u"SUM").AsDouble(), c.Sum) << label;
    EXPECT_DOUBLE_EQ(FooterValue(u"AVG").AsDouble(), c.Avg) << label;
    EXPECT_DOUBLE_EQ(FooterValue(u"MIN").AsDouble(), c.Min) << label;
    EXPECT_DOUBLE_EQ(FooterValue(u"MAX").AsDouble(), c.Max) << label;
    EXPECT_EQ(FooterValue(u"COUNT").AsInteger(), c.Count) << label;
  }
}

TEST_F(AggregateListTest, LookupMatchesFunctionExpressionBandAndFlags) {
  Memo(footer, u"[SUM(<V>)] [SUM(<V>, DetailData1)] [SUM(<V>,, 2)]");
  Collect();
  Row(Variant(4));
  // The second row belongs to detail, so it reaches just the item that names DetailData1: that one
  // holds 6 and the two items on master hold 4.
  Row(Variant(6), detail);
  // Letter case and surrounding spaces do not matter in the function or the expression, and a null
  // band finds the item on master here.
  EXPECT_EQ(list->GetValue(footer, 0, u"sum", u"  <v> ", nullptr, 0).AsInteger(), 4);
  EXPECT_EQ(list->GetValue(footer, 0, u"SUM", u"<V>", master, 0).AsInteger(), 4);
  EXPECT_EQ(list->GetValue(footer, 0, u"SUM", u"<V>", detail, 0).AsInteger(), 6);
  EXPECT_EQ(list->GetValue(footer, 0, u"SUM", u"<V>", nullptr, 2).AsInteger(), 4);
  // A lookup that matches no item gives null, which a caller can tell from an item whose total is
  // zero. Each of these four calls differs from the collected items in one part: flags,
  // expression, function or parent band.
  EXPECT_TRUE(list->GetValue(footer, 0, u"SUM", u"<V>", nullptr, 1).IsNull());
  EXPECT_TRUE(list->GetValue(footer, 0, u"SUM", u"<W>", nullptr, 0).IsNull());
  EXPECT_TRUE(list->GetValue(footer, 0, u"MAX", u"<V>", nullptr, 0).IsNull());
  EXPECT_TRUE(list->GetValue(summary, 0, u"SUM", u"<V>", nullptr, 0).IsNull());
  // By call text.
  EXPECT_EQ(list->GetValue(footer, u" sum(<v>, detaildata1) ", 0).AsInteger(), 6);
  // This form compares the text of the whole call. Writing the default flags out makes a different
  // text, so it finds nothing even though an item with the same band and flags exists.
  EXPECT_TRUE(list->GetValue(footer, u"SUM(<V>, DetailData1, 0)", 0).IsNull());
}

TEST_F(AggregateListTest, ResetByParentBandAndRunningTotals) {
  Memo(groupFooter, u"[SUM(<V>)] [SUM(<V>,,2)]");
  Memo(summary, u"[SUM(<V>)]");
  Collect();
  // The first group sums to 3 and the second to 30. The item with flag 2 passes over the reset
  // between them, so it shows 3 and then 3 + 30 = 33.
  const int groups[][2] = {{1, 2}, {10, 20}};
  const int expected[][2] = {{3, 3}, {30, 33}};
  for (int g = 0; g < 2; ++g) {
    for (int v : groups[g]) Row(Variant(v));
    EXPECT_EQ(FooterValue(u"SUM", 0, groupFooter).AsInteger(), expected[g][0]);
    EXPECT_EQ(FooterValue(u"SUM", 2, groupFooter).AsInteger(), expected[g][1]);
    // The totals are read before the reset, as a group footer prints before the next group starts.
    // The reset touches items whose parent is this footer, so the summary's sum goes on to 33.
    list->Reset(groupFooter);
  }
  EXPECT_EQ(FooterValue(u"SUM", 0, summary).AsInteger(), 33);
  // Between the passes of a double pass even running totals start again.
  list->ClearValues();
  EXPECT_EQ(FooterValue(u"SUM", 2, groupFooter).AsInteger(), 0);
  EXPECT_EQ(FooterValue(u"SUM", 0, summary).AsInteger(), 0);
  // Item 1 is the running total. Its values were cleared, but its flag stays for the next pass.
  EXPECT_TRUE(list->Items(1)->FDontReset);
}

TEST_F(AggregateListTest, InvisibleBandsCountOnlyWithFlagOne) {
  Memo(footer, u"[COUNT(MasterData1)] [COUNT(MasterData1, 1)] [SUM(<V>,,1)]");
  Collect();
  Row(Variant(1));
  // Visibility is looked at when a row is added, so the first row counts for all three items and
  // the second just for those with flag 1. That gives counts of 1 and 2 and a sum of 1 + 2 = 3.
  master->SetVisible(false);
  Row(Variant(2));
  EXPECT_EQ(list->GetValue(footer, 0, u"COUNT", u"", master, 0).AsInteger(), 1);
  EXPECT_EQ(list->GetValue(footer, 0, u"COUNT", u"", master, 1).AsInteger(), 2);
  EXPECT_EQ(FooterValue(u"SUM", 1).AsInteger(), 3);
}

TEST_F(AggregateListTest, DeleteValueTakesTheLastRowBack) {
  Memo(footer, u"[SUM(<V>)] [COUNT()] [MAX(<V>)]");
  Collect();
  Row(Variant(2));
  Row(Variant(9));
  list->DeleteValue(detail);  // not the items' band
  EXPECT_EQ(FooterValue(u"SUM").AsInteger(), 11);
  // Taking back the row with 9 brings the sum from 11 to 2 and the maximum from 9 to 2. A maximum
  // cannot be undone by subtraction, so the item has to remember its earlier state.
  list->DeleteValue(master);
  EXPECT_EQ(FooterValue(u"SUM").AsInteger(), 2);
  EXPECT_EQ(FooterValue(u"COUNT").AsInteger(), 1);
  EXPECT_EQ(FooterValue(u"MAX").AsInteger(), 2);
  Row(Variant(5));
  // The next row builds on the restored total: 2 + 5 = 7.
  EXPECT_EQ(FooterValue(u"SUM").AsInteger(), 7);
}

TEST_F(AggregateListTest, PageFooterItemsCountKeptRowsOnTheNextPage) {
  Memo(pageFooter, u"[SUM(<V>)] [MIN(<V>)]");
  Memo(footer, u"[SUM(<V>)]");
  Collect();
  Row(Variant(1));
  Row(Variant(2));
  // From here on rows go to a separate total for page footer items, because the block may still
  // move to the next page as a whole.
  list->StartKeep();
  Row(Variant(3));
  Row(Variant(4));
  // The kept rows moved on: the first page's footer shows what was there before the block.
  EXPECT_EQ(FooterValue(u"SUM", 0, pageFooter).AsInteger(), 3);
  list->Reset(pageFooter);
  // The reset cleared the first page's 1 + 2, and ending the block brings the kept 3 + 4 into the
  // new page's total. Resetting after EndKeep would lose them.
  list->EndKeep();
  EXPECT_EQ(FooterValue(u"SUM", 0, pageFooter).AsInteger(), 7);
  EXPECT_EQ(FooterValue(u"MIN", 0, pageFooter).AsInteger(), 3);
  // Other items never keep apart.
  EXPECT_EQ(FooterValue(u"SUM").AsInteger(), 10);

  // Ending a block on top of rows merges by function.
  Row(Variant(0));
  // The second StartKeep must not disturb the block already open, and the second EndKeep must not
  // merge it again. The sum is 7 + 0 - 5 = 2; merging twice would give -3. The minimum is the
  // smaller of the two sides and not their sum.
  list->StartKeep();
  list->StartKeep();
  Row(Variant(-5));
  list->EndKeep();
  list->EndKeep();
  EXPECT_EQ(FooterValue(u"SUM", 0, pageFooter).AsInteger(), 2);
  EXPECT_EQ(FooterValue(u"MIN", 0, pageFooter).AsInteger(), -5);
}

TEST_F(AggregateListTest, VerticalColumnsKeepTotalsApart) {
  Memo(footer, u"[SUM(<V>)] [AVG(<V>)] [COUNT()]");
  Collect();
  // Column 1 gets the values 1 and 2, column 2 just a null and column 1000 a single 10, so each
  // has its own sum, average and count.
  Row(Variant(1), master, 1);
  Row(Variant(2), master, 1);
  Row(Variant::Null(), master, 2);
  Row(Variant(10), master, 1000);
  auto value = [&](const char16_t* Fn, int32_t Column) {
    return list->GetValue(footer, Column, Fn, UnicodeString(Fn) == u"COUNT" ? u"" : u"<V>", nullptr, 0);
  };
  EXPECT_EQ(value(u"SUM", 1).AsInteger(), 3);
  EXPECT_DOUBLE_EQ(value(u"AVG", 1).AsDouble(), 1.5);
  EXPECT_EQ(value(u"COUNT", 1).AsInteger(), 2);
  EXPECT_EQ(value(u"SUM", 2).AsInteger(), 0);
  // A column with no values but one counted row has an average of zero, so the division by the
  // number of values must be avoided.
  EXPECT_EQ(value(u"AVG", 2).AsInteger(), 0);
  EXPECT_EQ(value(u"COUNT", 2).AsInteger(), 1);
  EXPECT_EQ(value(u"SUM", 1000).AsInteger(), 10);
  // A column inside the range that got no row reads as zero.
  EXPECT_EQ(value(u"SUM", 3).AsInteger(), 0);
  // Column 1000 is the highest index the totals accept; the next one raises an error.
  EXPECT_THROW(Row(Variant(1), master, 1001), EVariantError);
  list->Reset(footer);
  // The reset drops the per-column storage altogether, and reading a column afterwards still gives
  // zero.
  EXPECT_TRUE(list->Items(0)->FItemsArray.IsNull());
  EXPECT_EQ(value(u"SUM", 1).AsInteger(), 0);
}

TEST_F(AggregateListTest, EvaluatesWithTheMemoAsCurrentObject) {
  Memo(footer, u"[SUM(<V>)]");
  Collect();
  UnicodeString seen;
  // Replaces the fixture's handler to record which object is current at the moment the expression
  // asks for its value. The handler refers to the local variable seen, so it must not be called
  // after this test body ends.
  report->OnGetValue = [&](const UnicodeString&, Variant& Value) {
    seen = report->CurObject();
    Value = Variant(1);
  };
  list->AddValue(master);
  EXPECT_EQ(seen, list->Items(0)->FMemoName);
}
