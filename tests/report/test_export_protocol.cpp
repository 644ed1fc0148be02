// The export protocol as a filter sees it: options dialog, Start, pages with their background
// first, bands and their objects, FinishPage, Finish also after an error or a stop.

#include <gtest/gtest.h>

#include "RunFakes.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"
#include "report/frxBands.h"
#include "report/frxExportFilter.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "report/frxRegistries.h"
#include "report/frxReport.h"

namespace vemora::test {
namespace {

// Writes every call it receives as one line.
class RecordingFilter : public TfrxCustomExportFilter {
 public:
  using TfrxCustomExportFilter::TfrxCustomExportFilter;
  // The call is recorded before the result is returned, so a cancelled dialog leaves its line in
  // Calls too.
  TModalResult ShowModal() override {
    Calls.push_back("dialog");
    return DialogResult;
  }
  bool Start() override {
    Calls.push_back("start");
    return StartResult;
  }
  // Index counts from 0 while SetPageNumbers counts from 1, so a request for page "2" is recorded
  // as "page 1".
  void StartPage(TfrxReportPage*, int32_t Index) override { Calls.push_back("page " + std::to_string(Index)); }
  void ExportObject(TfrxComponent* Obj) override {
    // The two leading spaces set objects apart from page lines, and expected lists have to repeat
    // them.
    Calls.push_back("  " + UnicodeToUtf8(Obj->Name()));
    // The text is copied during the call, so Texts holds what a filter can read at that moment,
    // with [TOTALPAGES#] already replaced.
    if (auto* m = dynamic_cast<TfrxCustomMemoView*>(Obj)) Texts.push_back(m->Text());
    // The hook runs last, so an object on which it throws or stops the report is already in Calls.
    if (OnObject) OnObject(Obj);
  }
  void FinishPage(TfrxReportPage*, int32_t Index) override { Calls.push_back("end page " + std::to_string(Index)); }
  void Finish() override { Calls.push_back("finish"); }

  std::vector<std::string> Calls;
  std::vector<UnicodeString> Texts;
  TModalResult DialogResult = mrOk;
  bool StartResult = true;
  std::function<void(TfrxComponent*)> OnObject;
};

// Each test gets a fresh report with three equal pages, so an expected list can be put together
// from PageCalls of the page indexes involved.
class ExportProtocol : public ::testing::Test {
 protected:
  ExportProtocol() : Report(std::make_unique<TfrxReport>()) {
    // Tests that check error messages switch to simMessageBoxes themselves.
    Report->EngineOptions()->SetNewSilentMode(simSilent);
    Report->SetShowProgress(false);
    RunPages* pages = PagesOf(*Report);
    for (int i = 0; i < 3; ++i) {
      pages->AddPage(nullptr);
      TfrxReportPage* page = pages->Pages.back().get();
      auto* header = new TfrxPageHeader(page);
      header->SetName(u"Header");
      auto* data = new TfrxMasterData(page);
      data->SetName(u"Data");
      // The memo belongs to the data band, not to the page, and is therefore expected directly
      // after Data.
      auto* memo = new TfrxMemoView(data);
      memo->SetName(u"Memo");
      memo->SetText(u"of [TOTALPAGES#]");
      auto* hidden = new TfrxMemoView(data);
      hidden->SetName(u"NotExported");
      // With only the preview bit set the object must not reach the filter. PageCalls leaves it
      // out, so a comparison of full lists fails if it is exported.
      hidden->SetVisibility(1 << vsPreview);
      auto* footer = new TfrxPageFooter(page);
      footer->SetName(u"Footer");
    }
  }

  // Gives the lines of one complete page. A test that breaks off in the middle of a page has to
  // spell out the shortened list instead.
  std::vector<std::string> PageCalls(int Index) {
    const std::string i = std::to_string(Index);
    return {"page " + i, "  _pagebackground", "  Header", "  Data", "  Memo", "  Footer", "end page " + i};
  }

  // Members are built in this order and destroyed in reverse, so Factories exists before the
  // report is created and until it is gone.
  RunFactories Factories;
  std::unique_ptr<TfrxReport> Report;
};

TEST_F(ExportProtocol, SelectedPageOnlyBetweenOneStartAndOneFinish) {
  RecordingFilter filter(nullptr);
  filter.SetPageNumbers(u"2");
  EXPECT_TRUE(Report->Export(&filter));
  std::vector<std::string> expected = {"dialog", "start"};
  for (const std::string& c : PageCalls(1)) expected.push_back(c);
  expected.push_back("finish");
  EXPECT_EQ(filter.Calls, expected);
  // The filter still points to its report after the export has returned.
  EXPECT_EQ(filter.Report(), Report.get());
  EXPECT_GT(filter.CreationTime(), 0);
}

TEST_F(ExportProtocol, EveryPageStartsWithItsBackgroundAndMemosGetThePageCount) {
  RecordingFilter filter(nullptr);
  filter.SetShowDialog(false);
  EXPECT_TRUE(Report->Export(&filter));
  std::vector<std::string> expected = {"start"};
  for (int i = 0; i < 3; ++i)
    for (const std::string& c : PageCalls(i)) expected.push_back(c);
  expected.push_back("finish");
  EXPECT_EQ(filter.Calls, expected);
  ASSERT_EQ(filter.Texts.size(), 3u);
  // The text set without a line break reads back with one at its end.
  for (const UnicodeString& t : filter.Texts) EXPECT_EQ(t, u"of 3\r\n");
  // Without a preview the store may drop each page after it is written.
  EXPECT_EQ(PagesOf(*Report)->Released, (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(ExportProtocol, CancelledDialogMeansNoStart) {
  RecordingFilter filter(nullptr);
  filter.DialogResult = mrCancel;
  // Cancelling gives false, and neither Start nor Finish is called.
  EXPECT_FALSE(Report->Export(&filter));
  EXPECT_EQ(filter.Calls, std::vector<std::string>{"dialog"});
}

TEST_F(ExportProtocol, RefusedStartIsNoErrorAndNothingFollows) {
  RecordingFilter filter(nullptr);
  filter.SetShowDialog(false);
  filter.StartResult = false;
  // A refused Start still counts as success, unlike a cancelled dialog, and Finish is not called
  // because nothing was started.
  EXPECT_TRUE(Report->Export(&filter));
  EXPECT_EQ(filter.Calls, std::vector<std::string>{"start"});
}

TEST_F(ExportProtocol, ErrorOnAPageStillFinishesAndIsReportedOnce) {
  ErrorBoxCapture box;
  Report->EngineOptions()->SetNewSilentMode(simMessageBoxes);
  RecordingFilter filter(nullptr);
  filter.SetShowDialog(false);
  int memos = 0;
  filter.OnObject = [&](TfrxComponent* Obj) {
    // The count reaches 2 at the memo of page index 1. That memo is already recorded, its footer
    // is skipped, the page and the filter are still finished, and page index 2 is never begun.
    if (Obj->Name() == u"Memo" && ++memos == 2) throw Exception(U8("диск полон"));
  };
  EXPECT_FALSE(Report->Export(&filter));
  std::vector<std::string> expected = {"start"};
  for (const std::string& c : PageCalls(0)) expected.push_back(c);
  for (const char* c : {"page 1", "  _pagebackground", "  Header", "  Data", "  Memo", "end page 1", "finish"})
    expected.push_back(c);
  EXPECT_EQ(filter.Calls, expected);
  ASSERT_EQ(box.Messages.size(), 1u);
  // The message is the heading from the resources, then the exception text, each ended by a line
  // break.
  EXPECT_EQ(box.Messages[0], frxResources().Get(u"clErrors") + u"\r\n" + U8("диск полон") + u"\r\n");
}

TEST_F(ExportProtocol, StopDuringAPageFinishesWithoutError) {
  ErrorBoxCapture box;
  Report->EngineOptions()->SetNewSilentMode(simMessageBoxes);
  RecordingFilter filter(nullptr);
  filter.SetShowDialog(false);
  filter.OnObject = [&](TfrxComponent* Obj) {
    // Page 0 leaves 8 lines with "start", and its own header was only the 4th. On page 1 the
    // header is the 11th line, so the stop happens there and not earlier.
    if (Obj->Name() == u"Header" && filter.Calls.size() > 10) Report->SetTerminated(true);
  };
  // A stop is not an error: the result is true and no message box appears, though the open page is
  // cut short.
  EXPECT_TRUE(Report->Export(&filter));
  std::vector<std::string> expected = {"start"};
  for (const std::string& c : PageCalls(0)) expected.push_back(c);
  for (const char* c : {"page 1", "  _pagebackground", "  Header", "end page 1", "finish"}) expected.push_back(c);
  EXPECT_EQ(filter.Calls, expected);
  EXPECT_TRUE(box.Messages.empty());
}

TEST_F(ExportProtocol, SuppressedHeadersAndFootersAndDataOnly) {
  RecordingFilter filter(nullptr);
  filter.SetShowDialog(false);
  filter.SetSuppressPageHeadersFooters(true);
  EXPECT_TRUE(Report->Export(&filter));
  auto count = [&](const std::string& name) { return std::count(filter.Calls.begin(), filter.Calls.end(), name); };
  // Suppression keeps the header of the first page and the footer of the last, so one of each
  // remains out of three.
  EXPECT_EQ(count("  Header"), 1);
  EXPECT_EQ(count("  Footer"), 1);
  // Index 3 follows "start", "page 0" and the background.
  EXPECT_EQ(filter.Calls[3], "  Header");  // page 0
  // Only the last "end page" and "finish" come after this footer.
  EXPECT_EQ(filter.Calls[filter.Calls.size() - 3], "  Footer");  // last page

  RecordingFilter dataOnly(nullptr);
  dataOnly.SetShowDialog(false);
  // Data only drops the background and the bands themselves, but still exports the memo inside the
  // data band.
  dataOnly.SetDataOnly(true);
  dataOnly.SetPageNumbers(u"1");
  EXPECT_TRUE(Report->Export(&dataOnly));
  EXPECT_EQ(dataOnly.Calls, (std::vector<std::string>{"start", "page 0", "  Memo", "end page 0", "finish"}));
}

TEST_F(ExportProtocol, PageBackgroundCoversThePrintableArea) {
  TfrxReportPage* page = PagesOf(*Report)->Pages[0].get();
  page->SetColor(0x00FFEE);
  // Even with mirroring on, the first page keeps its left margin of 20, which the expected left
  // edge below relies on.
  page->SetMirrorMargins(true);
  page->SetLeftMargin(20);
  page->SetRightMargin(5);
  RecordingFilter filter(nullptr);
  filter.SetShowDialog(false);
  std::vector<std::array<double, 4>> boxes;
  std::vector<int32_t> colors;
  filter.OnObject = [&](TfrxComponent* Obj) {
    if (Obj->Name() != u"_pagebackground") return;
    // The cast is unchecked and relies on the name test above it.
    auto* v = static_cast<TfrxView*>(Obj);
    boxes.push_back({v->Left(), v->Top(), v->Width(), v->Height()});
    colors.push_back(v->Color());
  };
  filter.SetPageNumbers(u"1");
  EXPECT_TRUE(Report->Export(&filter));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NEAR(boxes[0][0], 20 * 3.77953, 1e-9);
  EXPECT_NEAR(boxes[0][1], page->TopMargin() * 3.77953, 1e-9);
  // Both margins are taken off the width: 20 + 5 = 25 mm, about 94.49 pixels at 3.77953 pixels per
  // mm.
  EXPECT_NEAR(boxes[0][2], page->Width() - 25 * 3.77953, 1e-9);
  EXPECT_EQ(colors[0], 0x00FFEE);
}

TEST_F(ExportProtocol, FiltersEnterTheRegistryUnlessMadeNotTo) {
  const int before = frxExportFilterRegistry().Count();
  {
    RecordingFilter listed(nullptr);
    EXPECT_EQ(frxExportFilterRegistry().Count(), before + 1);
    // Items count from 0, so the old count is the index of the filter just added at the end.
    EXPECT_EQ(frxExportFilterRegistry().GetExportFilterItem(before).Filter, &listed);
    EXPECT_TRUE(listed.ShowDialog());
    EXPECT_TRUE(listed.UseFileCache());
    EXPECT_TRUE(listed.ShowProgress());
    EXPECT_FALSE(listed.OverwritePrompt());
    EXPECT_EQ(listed.Files(), nullptr);
    auto once = frxCreateNoRegister<RecordingFilter>();
    EXPECT_TRUE(once->NoRegister());
    // The count is still one higher because of the listed filter alone.
    EXPECT_EQ(frxExportFilterRegistry().Count(), before + 1);
  }
  // Leaving the block destroys the listed filter, which takes itself out of the registry.
  EXPECT_EQ(frxExportFilterRegistry().Count(), before);
}

TEST(ExportDriver, NoFilterIsFalse) {
  RunFactories factories;
  TfrxReport report;
  EXPECT_FALSE(report.Export(nullptr));
}

}  // namespace
}  // namespace vemora::test
