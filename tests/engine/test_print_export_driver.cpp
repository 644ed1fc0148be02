// The prepared pages driving an export filter: the order of the filter's calls, page ranges,
// a stop request and a failing filter.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PreparedPagesFixtures.h"
#include "platform/rtl/Exception.h"
#include "report/frxExportFilter.h"

namespace vemora {
namespace {

// Writes down every protocol call; can stop the report or fail at a chosen object.
class RecordingFilter : public TfrxCustomExportFilter {
 public:
  // With the dialog off, Export goes straight to the calls that the tests record.
  RecordingFilter() : TfrxCustomExportFilter(TfrxNoRegister{}) { SetShowDialog(false); }
  bool Start() override {
    // Recorded before the throw, so a start that raises still leaves exactly one "Start" to
    // compare against.
    calls.push_back("Start");
    if (failStart) throw Exception(u"cannot create file");
    return startResult;
  }
  void StartPage(TfrxReportPage*, int32_t Index) override { calls.push_back("StartPage " + std::to_string(Index)); }
  void ExportObject(TfrxComponent* Obj) override {
    const std::string name = UnicodeToUtf8(Obj->Name());
    // The name goes in before the stop and failure checks, so the object that triggers either is
    // itself part of the record.
    calls.push_back(name);
    // This only raises a flag on the report and returns normally; leaving the object loop is up to
    // the driver.
    if (name == stopAt) Report()->SetTerminated(true);
    if (name == failAt) throw Exception(u"disk full");
  }
  void FinishPage(TfrxReportPage*, int32_t Index) override { calls.push_back("FinishPage " + std::to_string(Index)); }
  void Finish() override { calls.push_back("Finish"); }

  std::vector<std::string> calls;
  // False refuses the export without an error, unlike failStart, which raises from the same call.
  bool startResult = true;
  bool failStart = false;
  std::string stopAt, failAt;
};

class ExportDriverTest : public test::PreparedPagesTest {};

// Expected calls for one page with a zero-based index: 11 entries with the title band, 9 without
// it.
std::vector<std::string> PageCalls(int Index, bool WithTitle) {
  std::vector<std::string> out = {"StartPage " + std::to_string(Index), "_pagebackground"};
  if (WithTitle) out.insert(out.end(), {"ReportTitle1", "TitleMemo"});
  out.insert(out.end(), {"MasterData1", "Cell1", "Cell2", "Cell3", "Cell4", "PageFooter1"});
  out.push_back("FinishPage " + std::to_string(Index));
  return out;
}

TEST_F(ExportDriverTest, EveryPageBandAndObjectInOrder) {
  Prepare(2, 1);
  RecordingFilter filter;
  EXPECT_TRUE(pages->Export(&filter));
  std::vector<std::string> expected = {"Start"};
  for (const auto& c : PageCalls(0, true)) expected.push_back(c);
  for (const auto& c : PageCalls(1, false)) expected.push_back(c);
  expected.push_back("Finish");
  // Comparing whole lists catches extra, missing and swapped calls alike: 1 + 11 + 9 + 1 = 22
  // entries.
  EXPECT_EQ(filter.calls, expected);
  EXPECT_EQ(filter.Report(), report.get());
  EXPECT_EQ(pages->CopyNo(), 0);
}

TEST_F(ExportDriverTest, PageRangesAreHonoured) {
  Prepare(4, 1);
  struct Case {
    const char16_t* numbers;
    std::vector<int> pages;
  };
  // Ranges count pages from 1 while StartPage counts from 0, so "1,3-4" gives 0, 2, 3, and the
  // open "3-" runs to the last page. "7" lies past the four pages: no page starts, yet Export
  // returns true and Finish is still called.
  for (const Case& c : {Case{u"2", {1}}, Case{u"1,3-4", {0, 2, 3}}, Case{u"3-", {2, 3}}, Case{u"", {0, 1, 2, 3}},
                        Case{u"7", {}}}) {
    RecordingFilter filter;
    filter.SetPageNumbers(c.numbers);
    EXPECT_TRUE(pages->Export(&filter));
    std::vector<int> started;
    // rfind at position 0 is a prefix test, and the prefix is 10 characters long, so "StartPage 2"
    // yields 2.
    for (const auto& call : filter.calls)
      if (call.rfind("StartPage ", 0) == 0) started.push_back(std::stoi(call.substr(10)));
    EXPECT_EQ(started, c.pages) << UnicodeToUtf8(c.numbers);
    EXPECT_EQ(filter.calls.back(), "Finish");
  }
}

TEST_F(ExportDriverTest, AStopRequestEndsAfterTheObjectAndStillFinishes) {
  Prepare(3, 1);
  RecordingFilter filter;
  filter.stopAt = "Cell2";
  // A stop is not an error: the result stays true and the error list stays empty.
  EXPECT_TRUE(pages->Export(&filter));
  // Cell3, Cell4 and the footer are skipped, but the open page is closed; pages 1 and 2 never
  // start.
  const std::vector<std::string> expected = {"Start",  "StartPage 0",  "_pagebackground", "ReportTitle1",
                                             "TitleMemo", "MasterData1", "Cell1",           "Cell2",
                                             "FinishPage 0", "Finish"};
  EXPECT_EQ(filter.calls, expected);
  EXPECT_EQ(report->Errors()->Count(), 0);
}

TEST_F(ExportDriverTest, AFailingFilterIsReportedAndStillFinished) {
  Prepare(2, 1);
  report->EngineOptions()->SetNewSilentMode(simSilent);
  RecordingFilter filter;
  filter.failAt = "Cell1";
  EXPECT_FALSE(pages->Export(&filter));
  // Guards the size() - 2 index below, which would wrap around on a shorter list.
  ASSERT_GE(filter.calls.size(), 3u);
  // The page that was open when the filter raised is closed before Finish.
  EXPECT_EQ(filter.calls[filter.calls.size() - 2], "FinishPage 0");
  EXPECT_EQ(filter.calls.back(), "Finish");
  EXPECT_NE(report->Errors()->Text().find(u"disk full"), UnicodeString::npos);
}

TEST_F(ExportDriverTest, NoFilterOrARefusedStartDoesNothing) {
  Prepare(1, 1);
  EXPECT_FALSE(pages->Export(nullptr));
  RecordingFilter filter;
  filter.startResult = false;
  // A refused start counts as success, while a null filter gives false.
  EXPECT_TRUE(pages->Export(&filter));
  EXPECT_EQ(filter.calls, std::vector<std::string>{"Start"});
}

// A start that raises is a failed export: reported through the error list, nothing written, no Finish.
TEST_F(ExportDriverTest, AStartThatRaisesIsAFailedExport) {
  Prepare(1, 1);
  report->EngineOptions()->SetNewSilentMode(simSilent);
  RecordingFilter filter;
  filter.failStart = true;
  EXPECT_FALSE(pages->Export(&filter));
  EXPECT_EQ(filter.calls, std::vector<std::string>{"Start"});
  EXPECT_NE(report->Errors()->Text().find(u"cannot create file"), UnicodeString::npos);
}

}  // namespace
}  // namespace vemora
