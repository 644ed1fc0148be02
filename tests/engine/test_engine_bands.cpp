/*
 * Builds reports directly from C++ objects, without XML or SQL, and checks which band texts the
 * engine prints. A test adds user datasets, bands and memos to the fixture's report, runs Prepare
 * and then reads pages, texts or errors. The bands' positions decide how they belong together, and
 * aggregates refer to a data band by its name. Tests that run several cases call SetUp again
 * before each one, so that every case starts from a fresh report and must add its tables and bands
 * anew.
 */
#include "EngineTestReport.h"

#include <functional>

#include "platform/rtl/SysUtils.h"

using namespace vemora;
using namespace vemora::test;

namespace {

// Adds a small grouped report and a reader for its texts to the common fixture.
class EngineBands : public EngineTest {
 protected:
  // Sections A (3 rows: 1, null, 5), B (1 row: 7), C (2 rows: 2, 4).
  TfrxUserDataSet* Items() {
    // The rows of a section stand next to each other, because a group ends where the value of its
    // condition changes. The null in A tells apart aggregates that skip nulls from those that
    // count rows.
    return AddTable(u"T", {u"SECTION", u"QTY"},
                    {{Variant(u"A"), Variant(1)},
                     {Variant(u"A"), Variant::Null()},
                     {Variant(u"A"), Variant(5)},
                     {Variant(u"B"), Variant(7)},
                     {Variant(u"C"), Variant(2)},
                     {Variant(u"C"), Variant(4)}});
  }
  // Group by section with a footer holding Text.
  TfrxGroupFooter* Grouped(const UnicodeString& FooterText) {
    // The bands are placed as header, data and footer from top to bottom, which ties the group to
    // the data band. The band's name "Data" is the one that the footer's aggregates use. The
    // footer is returned so that a test can change it before the run.
    TfrxUserDataSet* t = Items();
    auto* group = AddBand<TfrxGroupHeader>(u"Group", 20, 20);
    group->SetCondition(u"T.\"SECTION\"");
    AddMemo(group, u"mGroup", u"[T.\"SECTION\"]");
    data = AddBand<TfrxMasterData>(u"Data", 50, 20);
    data->SetDataSet(t);
    AddMemo(data, u"mRow", u"[T.\"QTY\"]");
    auto* footer = AddBand<TfrxGroupFooter>(u"GroupFooter", 80, 20);
    AddMemo(footer, u"mSum", FooterText, 0, 0, 300, 20);
    return footer;
  }
  // Joins the texts of one memo from page to page, so the result does not depend on where the
  // pages break.
  std::vector<std::string> AllTexts(const std::string& Name) {
    std::vector<std::string> result;
    for (int i = 0; i < PageCount(); ++i)
      for (const std::string& s : Texts(i, Name)) result.push_back(s);
    return result;
  }
  // Null until a test or Grouped adds the band. It points into the current report, so it has to be
  // set again after each SetUp.
  TfrxMasterData* data = nullptr;
};

TEST_F(EngineBands, GroupsWithAggregates) {
  struct Case {
    const char16_t* Text;
    std::vector<std::string> Expected;
  };
  // In A the values are 1, null and 5. The sum is 6 and the average 6 / 2 = 3, since the null is
  // left out, but COUNT gives 3 because it counts rows. With the last argument 2 the sum is not
  // reset between groups: 6, then 6 + 7 = 13, then 13 + 6 = 19.
  const Case cases[] = {
      {u"[SUM(<T.\"QTY\">, Data)]", {"6", "7", "6"}},
      {u"[AVG(<T.\"QTY\">, Data)]", {"3", "7", "3"}},
      {u"[MIN(<T.\"QTY\">, Data)]", {"1", "7", "2"}},
      {u"[MAX(<T.\"QTY\">, Data)]", {"5", "7", "4"}},
      {u"[COUNT(Data)]", {"3", "1", "2"}},
      {u"[SUM(<T.\"QTY\">, Data, 2)]", {"6", "13", "19"}},
  };
  for (const Case& c : cases) {
    SetUp();
    // Nulls stay null (otherwise they arrive as 0).
    report->EngineOptions()->SetConvertNulls(false);
    Grouped(c.Text);
    ASSERT_TRUE(Prepare()) << Errors();
    EXPECT_EQ(AllTexts("mGroup"), (std::vector<std::string>{"A", "B", "C"})) << UnicodeToUtf8(c.Text);
    EXPECT_EQ(AllTexts("mSum"), c.Expected) << UnicodeToUtf8(c.Text);
  }
}

// A sum that meets no value at all still prints 0 and not an empty text.
TEST_F(EngineBands, SumOfNullsIsZero) {
  AddTable(u"N", {u"V"}, {{Variant::Null()}, {Variant::Null()}});
  data = AddBand<TfrxMasterData>(u"Data", 50, 20);
  data->SetDataSet(tables.back().get());
  auto* footer = AddBand<TfrxFooter>(u"Footer", 80, 20);
  AddMemo(footer, u"mSum", u"[SUM(<N.\"V\">, Data)]");
  ASSERT_TRUE(Prepare()) << Errors();
  EXPECT_EQ(AllTexts("mSum"), std::vector<std::string>{"0"});
}

// Only B has a single row, so its count of 1 is missing while A and C keep their footers.
TEST_F(EngineBands, FooterOfSingleRowGroupHidden) {
  TfrxGroupFooter* footer = Grouped(u"[COUNT(Data)]");
  footer->SetHideIfSingleDataRecord(true);
  ASSERT_TRUE(Prepare()) << Errors();
  EXPECT_EQ(AllTexts("mSum"), (std::vector<std::string>{"3", "2"}));
}

// All 120 rows are in one section, so the group starts only once. Any header after the first page
// is there because of ReprintOnNewPage.
TEST_F(EngineBands, ReprintedGroupHeaderOnNewPage) {
  std::vector<std::vector<Variant>> rows;
  for (int i = 0; i < 120; ++i) rows.push_back({Variant(u"S"), Variant(i)});
  TfrxUserDataSet* t = AddTable(u"T", {u"SECTION", u"QTY"}, rows);
  auto* group = AddBand<TfrxGroupHeader>(u"Group", 20, 20);
  group->SetCondition(u"T.\"SECTION\"");
  group->SetReprintOnNewPage(true);
  AddMemo(group, u"mGroup", u"[T.\"SECTION\"]");
  data = AddBand<TfrxMasterData>(u"Data", 50, 20);
  data->SetDataSet(t);
  AddMemo(data, u"mRow", u"[T.\"QTY\"]");
  ASSERT_TRUE(Prepare()) << Errors();
  ASSERT_GT(PageCount(), 1);
  for (int i = 0; i < PageCount(); ++i) {
    EXPECT_EQ(Texts(i, "mGroup"), std::vector<std::string>{"S"}) << i;
    // The header comes first on the page.
    EXPECT_EQ(Objects(i).front().Name, "mGroup") << i;
  }
}

// Master 2 has no details. It is left out by default and printed when PrintIfDetailEmpty is set.
TEST_F(EngineBands, MastersWithoutDetailsSkippedUnlessAsked) {
  for (bool printIfDetailEmpty : {false, true}) {
    SetUp();
    TfrxUserDataSet* masters = AddTable(u"M", {u"ID"}, {{Variant(1)}, {Variant(2)}, {Variant(3)}});
    // The details of each master, as a query with the master's key as parameter would give them.
    const std::vector<std::vector<UnicodeString>> byMaster = {{u"a"}, {}, {u"b", u"c"}};
    TfrxUserDataSet* details = AddTable(u"D", {u"NAME"}, {});
    // Runs when the details are started for a master and sets how many rows they have: 1, 0 and 2
    // for the three masters. The table itself is empty, so this count alone makes rows. The
    // lambdas hold their own copy of byMaster and do not depend on the local one.
    details->OnFirst = [masters, details, byMaster](TPersistent*) {
      details->SetRangeEndCount(static_cast<int32_t>(byMaster[static_cast<size_t>(masters->RecNo())].size()));
    };
    // Supplies the value for the current pair of rows. Both record numbers count from 0 and serve
    // as indexes, so this may be asked only for rows within the count set above.
    details->OnGetValue = [masters, details, byMaster](const UnicodeString&, Variant& Value) {
      Value = Variant(byMaster[static_cast<size_t>(masters->RecNo())][static_cast<size_t>(details->RecNo())]);
    };
    data = AddBand<TfrxMasterData>(u"Master", 20, 20);
    data->SetDataSet(masters);
    data->SetPrintIfDetailEmpty(printIfDetailEmpty);
    AddMemo(data, u"mMaster", u"[M.\"ID\"]");
    auto* detail = AddBand<TfrxDetailData>(u"Detail", 50, 20);
    detail->SetDataSet(details);
    AddMemo(detail, u"mDetail", u"[D.\"NAME\"]");
    ASSERT_TRUE(Prepare()) << Errors();
    EXPECT_EQ(AllTexts("mMaster"), printIfDetailEmpty ? (std::vector<std::string>{"1", "2", "3"})
                                                      : (std::vector<std::string>{"1", "3"}));
    // The details are the same in both runs, as the extra master has none to add.
    EXPECT_EQ(AllTexts("mDetail"), (std::vector<std::string>{"a", "b", "c"}));
  }
}

// Each case builds one wrong band tree. Build takes the fixture as an argument, so the table of
// cases can be written before the reports exist.
TEST_F(EngineBands, BandTreeErrorsStopTheRun) {
  struct Case {
    const char* Expected;
    std::function<void(EngineBands&)> Build;
  };
  const Case cases[] = {
      {"Не подключенный header/footer Header1",
       [](EngineBands& t) { t.AddBand<TfrxHeader>(u"Header1", 20, 20); }},
      {"Нет дата-бэнда для группы GroupHeader1",
       [](EngineBands& t) { t.AddBand<TfrxGroupHeader>(u"GroupHeader1", 20, 20); }},
      {"Нет заголовка группы GroupFooter1",
       [](EngineBands& t) {
         auto* d = t.AddBand<TfrxMasterData>(u"Data", 20, 20);
         // Gives the data band rows without a dataset, so that the group footer is the only thing
         // wrong with the report.
         d->SetRowCount(2);
         t.AddBand<TfrxGroupFooter>(u"GroupFooter1", 50, 20);
       }},
      {"Неправильно расположен бэнд: Detail1",
       [](EngineBands& t) {
         auto* d = t.AddBand<TfrxDetailData>(u"Detail1", 20, 20);
         d->SetRowCount(2);
       }},
  };
  for (const Case& c : cases) {
    SetUp();
    c.Build(*this);
    EXPECT_FALSE(Prepare());
    // The first error is compared as a whole, including the name of the band.
    EXPECT_EQ(UnicodeToUtf8(report->Errors()->Get(0)), c.Expected);
    EXPECT_EQ(PageCount(), 0);
  }
}

// The first report has no data band at all and still prints all its copies.
TEST_F(EngineBands, PageCopiesAndEmptyPages) {
  page->SetPageCount(3);
  AddMemo(AddBand<TfrxReportTitle>(u"Title", 0, 20), u"mTitle", u"T");
  ASSERT_TRUE(Prepare()) << Errors();
  EXPECT_EQ(PageCount(), 3);

  // Starts over with a new report, so the page count of 3 is gone.
  SetUp();
  page->SetPrintIfEmpty(false);
  data = AddBand<TfrxMasterData>(u"Data", 20, 20);
  data->SetDataSet(AddTable(u"E", {u"V"}, {}));
  // The title has a text of its own, but that does not make the page count as filled: without data
  // rows nothing is kept.
  AddMemo(AddBand<TfrxReportTitle>(u"Title", 0, 20), u"mTitle", u"T");
  ASSERT_TRUE(Prepare()) << Errors();
  EXPECT_EQ(PageCount(), 0);
}

// Without a dataset RowCount alone drives the band, and Line counts its rows from 1.
TEST_F(EngineBands, RowCountWithoutDataset) {
  data = AddBand<TfrxMasterData>(u"Data", 20, 20);
  data->SetRowCount(5);
  AddMemo(data, u"mRow", u"[Line]");
  ASSERT_TRUE(Prepare()) << Errors();
  EXPECT_EQ(AllTexts("mRow"), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
}

}  // namespace
