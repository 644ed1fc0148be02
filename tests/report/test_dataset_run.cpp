// Datasets during a run: the report's list initialised before and finalised after, rows walked
// with First, Next and Eof, and fields read by memo expressions through the report.

#include <gtest/gtest.h>

#include "RunFakes.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxBands.h"
#include "report/frxDataSet.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "report/frxReport.h"

namespace vemora::test {
namespace {

// Counts its initialisations; field "N" is the row number from 1.
class CountingDataSet : public TfrxUserDataSet {
 public:
  using TfrxUserDataSet::TfrxUserDataSet;
  void Initialize() override {
    ++Initializations;
    SetInitialized(true);
  }
  void Finalize() override {
    ++Finalizations;
    SetInitialized(false);
  }
  int Initializations = 0, Finalizations = 0;
};

TEST(DataSetRun, RowsAreWalkedAndReadByExpressions) {
  RunFactories factories;
  TfrxReport report;
  report.EngineOptions()->SetNewSilentMode(simSilent);
  // A host dataset: the report does not own it, so the run's restore leaves it alone.
  auto owned = std::make_unique<CountingDataSet>(nullptr);
  CountingDataSet* ds = owned.get();
  ds->SetName(u"Rows");
  ds->Fields().Add(u"N");
  ds->SetRangeEnd(reCount);
  ds->SetRangeEndCount(3);
  ds->OnGetValue = [ds](const UnicodeString& Name, Variant& Value) {
    if (SameText(Name, u"N")) Value = Variant(ds->RecNo() + 1);
  };
  report.DataSets()->Add(ds);
  auto* page = new TfrxReportPage(&report);
  page->SetName(u"Page1");
  auto* band = new TfrxMasterData(page);
  band->SetName(u"MasterData1");
  auto* memo = new TfrxMemoView(band);
  memo->SetName(u"Memo1");
  memo->SetText(u"row [Rows.\"N\"] of [<Rows.\"N\"> * 10]");

  std::vector<UnicodeString> texts;
  bool initializedDuringRun = false;
  EngineOf(report)->Step = [&](RunEngine&) {
    report.DataSets()->Initialize();
    auto* rows = static_cast<TfrxDataSet*>(report.DataSets()->GetItem(0)->DataSet());
    initializedDuringRun = rows->Initialized() && rows->ReportRef() == &report;
    auto* m = static_cast<TfrxMemoView*>(report.FindObject(u"Memo1"));
    rows->First();
    while (!rows->Eof()) {
      m->BeforePrint();
      m->GetData();
      UnicodeString t = m->Text();
      while (!t.empty() && (t.back() == u'\n' || t.back() == u'\r')) t.pop_back();
      texts.push_back(t);
      m->AfterPrint();
      rows->Next();
    }
    report.DataSets()->Finalize();
    return true;
  };
  ASSERT_TRUE(report.PrepareReport()) << UnicodeToUtf8(report.Errors()->Text());
  EXPECT_TRUE(initializedDuringRun);
  EXPECT_EQ(texts, (std::vector<UnicodeString>{u"row 1 of 10", u"row 2 of 20", u"row 3 of 30"}));
  EXPECT_EQ(ds->Initializations, 1);
  EXPECT_EQ(ds->Finalizations, 1);
  EXPECT_FALSE(ds->Initialized());
  // The template text is what the report holds after the run.
  EXPECT_EQ(static_cast<TfrxMemoView*>(report.FindObject(u"Memo1"))->Text(), u"row [Rows.\"N\"] of [<Rows.\"N\"> * 10]\r\n");
}

TEST(DataSetRun, EndTestHandlerEndsAnOpenRange) {
  TfrxUserDataSet ds(nullptr);
  int rows = 0;
  ds.OnCheckEOF = [&](TPersistent*, bool& Eof) { Eof = ds.RecNo() >= 4; };
  for (ds.First(); !ds.Eof(); ds.Next()) ++rows;
  EXPECT_EQ(rows, 4);
  EXPECT_EQ(ds.RecordCount(), 0);
}

}  // namespace
}  // namespace vemora::test
