// The preview tabs over a preview, reports and prepared pages that record what is done to
// them, with real workspaces and a real tab strip on the offscreen platform.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/forms/Application.h"
#include "platform/forms/Form.h"
#include "preview/frxPreviewTabs.h"

using namespace vemora;

namespace {

// Raised by the fakes' destructors, since the objects are gone by the time a test checks them.
// SetUp zeroes both, because the previous fixture's own MainPages and Main count here too when
// they are destroyed.
int gPagesFreed = 0;
int gReportsFreed = 0;

struct FakePages : TfrxPreviewPagesLink {
  int PageCount = 3;
  ~FakePages() override { ++gPagesFreed; }
  int Count() override { return PageCount; }
  TPoint GetPageSize(int) override { return TPoint{794, 1123}; }
  bool GetPageTopMargin(int, double& m) override {
    m = 0;
    return true;
  }
  void DrawPage(int, TCanvas*, double, double, double, double) override {}
  void ObjectOver(int, int, int, TMouseButton, TShiftState, double, double, double, TCursor&,
                  TfrxMouseIntEvents) override {}
};

// Deletes whatever Pages points to at destruction, but only when OwnsPages is set. It stays false
// for the fixture's report, whose pages are a member of the fixture and must not go through
// delete.
struct FakeReport : TfrxReportLink {
  TfrxPreviewPagesLink* Pages = nullptr;
  TfrxPreviewLink* Preview = nullptr;
  UnicodeString File, Name = u"Отчет";
  bool OwnsPages = false;
  ~FakeReport() override {
    ++gReportsFreed;
    if (OwnsPages) delete Pages;
  }
  TfrxPreviewPagesLink* PreviewPages() override { return Pages; }
  void SetPreviewPages(TfrxPreviewPagesLink* v) override { Pages = v; }
  void SetPreview(TfrxPreviewLink* v) override { Preview = v; }
  UnicodeString FileName() override { return File; }
  UnicodeString ReportName() override { return Name; }
};

struct FakePreview : TfrxPreviewLink {
  TfrxPreviewWorkspace* Ws = nullptr;
  TfrxPreviewWorkspace* Thumb = nullptr;
  TfrxReportLink* Rep = nullptr;
  TfrxPreviewPagesLink* Pages = nullptr;
  TfrxZoomMode Mode = zmDefault;
  double Z = 1.0;
  int Page = 1;
  bool Guard = false;
  int Outlines = 0;
  int PageNo() override { return Page; }
  void SetPageNo(int v) override { Page = v; }
  void SetCurrentPage(int v) override { Page = v; }
  int SavedPageNo() override { return -1; }
  void DoClick() override {}
  void DoDblClick() override {}
  bool RightClickTakenByMenu() override { return false; }
  TfrxZoomMode ZoomMode() override { return Mode; }
  void SetZoomMode(TfrxZoomMode v) override { Mode = v; }
  double Zoom() override { return Z; }
  // A zoom given as a number also ends a fitted mode. Code that restores both has to set the mode
  // last, or the saved mode is lost.
  void SetZoom(double v) override {
    Z = v;
    Mode = zmDefault;
  }
  TfrxReportLink* Report() override { return Rep; }
  void SetReport(TfrxReportLink* v) override { Rep = v; }
  TfrxPreviewPagesLink* PreviewPages() override { return Pages; }
  void SetPreviewPages(TfrxPreviewPagesLink* v) override { Pages = v; }
  void SetCalledFromPreview(bool v) override { Guard = v; }
  TfrxPreviewWorkspace* Workspace() override { return Ws; }
  TfrxPreviewWorkspace* Thumbnail() override { return Thumb; }
  void UpdateOutline() override { ++Outlines; }
};

// Strip and the workspaces are constructed with the form as owner, and the fixture never deletes
// them. Members are destroyed in reverse order: Main and MainPages before Tabs, then Preview, and
// Form last. The tabs therefore outlive the first report, which is why the detaching happens in
// TearDown and not in a destructor.
struct TabsFixture : ::testing::Test {
  std::unique_ptr<TForm> Form = std::make_unique<TForm>();
  TTabControl* Strip = new TTabControl(Form.get());
  FakePreview Preview;
  std::unique_ptr<TfrxPreviewTabs> Tabs;
  FakePages MainPages;
  FakeReport Main;

  void SetUp() override {
    gPagesFreed = gReportsFreed = 0;
    Form->SetBounds(0, 0, 600, 400);
    Strip->SetBounds(0, 0, 600, 22);
    // Hidden before any tab exists, so a test can tell whether adding a tab is what shows the
    // strip.
    Strip->SetVisible(false);
    Preview.Ws = new TfrxPreviewWorkspace(Form.get());
    Preview.Ws->SetBounds(0, 22, 600, 378);
    Preview.Thumb = new TfrxPreviewWorkspace(Form.get());
    Preview.Thumb->SetIsThumbnail(true);
    Preview.Thumb->SetVisible(false);
    Form->Show();
    ProcessMessages();
    Tabs = std::make_unique<TfrxPreviewTabs>(&Preview);
    Tabs->SetTabStrip(Strip);
    // The strip knows nothing of the tabs; these two handlers stand in for the preview's
    // forwarding. ClickTab in the tests reaches TabChange only through this one.
    Strip->OnChange = [this](TComponent*) { Tabs->TabChange(); };
    Strip->OnMouseUp = [this](TComponent*, TMouseButton b, TShiftState s, int x, int y) { Tabs->TabMouseUp(b, s, x, y); };
    // Must come before the add, because the tab records the pages that the report has at that
    // moment.
    Main.Pages = &MainPages;
    // What the preview's first Init does.
    Tabs->AddPreviewTab(&Main, u"Отчет", u"", true, u"");
    LayOut(10);
  }
  // Runs while Main and MainPages are still alive, so clearing can write to the report. It also
  // frees the detail reports that a test left open.
  void TearDown() override { Tabs->ClearAllTabs(); }
  // Enough of the preview's page-layout update for scrolling to have room.
  void LayOut(int pages) {
    // Emptied first, so that a second call replaces the pages and does not pile them up. The
    // bounds have to be known before the scroll ranges are updated from them.
    Preview.Ws->ClearPageList();
    for (int i = 0; i < pages; ++i) Preview.Ws->AddPage(794, 1123);
    Preview.Ws->CalcPageBounds(Preview.Ws->ClientWidth());
    Preview.Ws->UpdateScrollRanges();
  }
  // A detail report that the hit test created for a hyperlink; the tab frees it.
  FakeReport* DetailReport() {
    // Made on the heap because the tab deletes it. OwnsPages passes that on to the pages, so
    // closing one such tab raises both counters by one.
    auto* r = new FakeReport;
    r->Pages = new FakePages;
    r->OwnsPages = true;
    r->Name = u"Детали";
    return r;
  }
};

}  // namespace

TEST_F(TabsFixture, FirstTabKeepsTheStripHidden) {
  EXPECT_EQ(Tabs->Count(), 1);
  EXPECT_EQ(Strip->TabCount(), 1);
  EXPECT_FALSE(Strip->Visible());
  EXPECT_FALSE(Tabs->HasVisibleTabs());
  // The caption argument was empty, so the strip shows the tab's name. The next test gives both,
  // and there the caption is shown.
  EXPECT_EQ(Strip->TabCaption(0), u"Отчет");
  // Each strip entry carries the report of its tab.
  EXPECT_EQ(Strip->TabObject(0), &Main);
  EXPECT_EQ(Tabs->GetItems(0).PreviewPages, &MainPages);
  EXPECT_EQ(Preview.Rep, &Main);
  EXPECT_EQ(Main.Preview, &Preview);
  EXPECT_FALSE(Preview.Guard);  // the guard is set only while attaching
  EXPECT_EQ(Strip->ImageCount(), 1);
}

// The strip is visible from two tabs on and hidden again at one. The added tab becomes current at
// once, and removing it hands the preview back to the first report.
TEST_F(TabsFixture, SecondTabShowsTheStripAndClosingItHidesIt) {
  FakeReport* detail = DetailReport();
  Tabs->AddPreviewTab(detail, u"detail.xml", u"Детали", true, u"");
  EXPECT_TRUE(Strip->Visible());
  EXPECT_TRUE(Tabs->HasVisibleTabs());
  EXPECT_EQ(Strip->TabCaption(1), u"Детали");
  EXPECT_EQ(Strip->TabIndex(), 1);
  EXPECT_EQ(Preview.Rep, detail);
  // The page view and the thumbnails have to change together, or one would still point at the
  // pages of the tab that was left.
  EXPECT_EQ(Preview.Ws->PreviewPages(), detail->Pages);
  EXPECT_EQ(Preview.Thumb->PreviewPages(), detail->Pages);
  // Closing the detail report's tab frees the report it owns, and its pages with it.
  Tabs->RemoveTab(1);
  EXPECT_EQ(gReportsFreed, 1);
  EXPECT_EQ(gPagesFreed, 1);
  EXPECT_FALSE(Strip->Visible());
  EXPECT_EQ(Tabs->Count(), 1);
  EXPECT_EQ(Preview.Rep, &Main);
  EXPECT_EQ(Main.Preview, &Preview);
}

// Two tabs share one report here, each with its own prepared pages. A detail page name marks the
// second tab as owner of the pages but not of the report, even though it is added with the same
// true that lets a detail report be freed.
TEST_F(TabsFixture, DetailPageTabFreesOnlyItsPages) {
  auto* detailPages = new FakePages;
  Main.Pages = detailPages;  // the hit test gave the report new pages for the detail page
  Tabs->AddPreviewTab(&Main, u"Раздел", u"", true, u"Page2");
  EXPECT_EQ(Tabs->GetItems(1).DetailPage, u"Page2");
  Tabs->RemoveTab(1);
  EXPECT_EQ(gReportsFreed, 0);  // the report is the first tab's
  EXPECT_EQ(gPagesFreed, 1);
  // Without this the report would keep a pointer to the pages just deleted.
  EXPECT_EQ(Main.Pages, &MainPages);  // the first tab's pages are the report's again
}

TEST_F(TabsFixture, TheFirstTabCannotBeClosedByTheMouse) {
  const TRect r = Strip->TabRect(0);
  // The same place in a later tab would belong to its close mark; in tab 0 it does nothing.
  Tabs->TabMouseUp(mbLeft, 0, r.Left + 10, 10);
  EXPECT_EQ(Tabs->Count(), 1);
  Tabs->AddPreviewTab(DetailReport(), u"d", u"", true, u"");
  // Taken once and used for three clicks. It stays valid because the first two must leave the tabs
  // as they are, so the closing click comes last.
  const TRect r1 = Strip->TabRect(1);
  Tabs->TabMouseUp(mbRight, 0, r1.Left + 10, 10);  // only the left button closes
  EXPECT_EQ(Tabs->Count(), 2);
  Tabs->TabMouseUp(mbLeft, 0, r1.Left + 19, 10);   // beside the mark
  EXPECT_EQ(Tabs->Count(), 2);
  Tabs->TabMouseUp(mbLeft, 0, r1.Left + 18, 18);   // the mark's last pixel
  EXPECT_EQ(Tabs->Count(), 1);
}

TEST_F(TabsFixture, ExistingNamesSwitchInsteadOfAdding) {
  Tabs->AddPreviewTab(DetailReport(), u"detail.xml", u"", true, u"");
  // Leaves the added tab, so that the search below has to find one that is not current.
  Strip->ClickTab(0);
  EXPECT_EQ(Preview.Rep, &Main);
  EXPECT_TRUE(Tabs->HasTab(u"detail.xml"));
  EXPECT_FALSE(Tabs->HasTab(u"DETAIL.xml"));  // names compare with case
  Tabs->SwitchToTab(u"detail.xml");
  EXPECT_EQ(Strip->TabIndex(), 1);
  Tabs->SwitchToTab(u"nothing");  // no such tab: nothing happens
  EXPECT_EQ(Strip->TabIndex(), 1);
  // By report: the tab whose pages are the report's current pages.
  Tabs->AddPreviewTabOrSwitch(&Main, u"", u"", false, u"");
  // Main.Pages is still &MainPages, which tab 0 recorded, so the call selects tab 0 and the count
  // stays at two.
  EXPECT_EQ(Strip->TabIndex(), 0);
  EXPECT_EQ(Tabs->Count(), 2);
}

// With no name given, the tab is named after the report's file without its directory, or after the
// report when it has no file. fromFile also carries the default report name, so its result shows
// that the file comes first.
TEST_F(TabsFixture, NameOfAFurtherReport) {
  FakeReport fromFile;
  FakePages pages;
  fromFile.Pages = &pages;
  fromFile.File = u"/data/reports/specification.xml";
  Tabs->AddPreviewTabOrSwitch(&fromFile, u"", u"", false, u"");
  EXPECT_EQ(Tabs->GetItems(1).Name, u"specification.xml");
  FakeReport unnamed;
  FakePages pages2;
  unnamed.Pages = &pages2;
  unnamed.Name = u"Спецификация";
  Tabs->AddPreviewTabOrSwitch(&unnamed, u"", u"", false, u"");
  EXPECT_EQ(Tabs->GetItems(2).Name, u"Спецификация");
  // The higher index goes first, so index 1 still means the same tab. Both must go before the
  // local reports leave scope, or TearDown would meet pointers to destroyed objects.
  Tabs->RemoveTab(2);
  Tabs->RemoveTab(1);
  EXPECT_EQ(gPagesFreed, 0);  // neither tab frees anything
}

// Leaving a tab stores the preview's zoom, mode, scroll position and page in it, and entering one
// puts them back. Adding a tab counts as leaving the current one: the 500 and page 2 set here are
// saved by the add.
TEST_F(TabsFixture, EachTabKeepsItsZoomAndPlace) {
  Preview.SetZoomMode(zmWholePage);
  Preview.Ws->SetVertPosition(500);
  Preview.Page = 2;
  Tabs->AddPreviewTab(DetailReport(), u"d", u"", true, u"");
  // The new tab took the preview's mode when it was added; the user sets 1.5 by hand.
  Preview.SetZoom(1.5);
  // Ten pages leave room for position 1200; with too few, the scroll range would cut it short and
  // the later comparison would fail.
  LayOut(10);
  Preview.Ws->SetVertPosition(1200);
  Preview.Page = 3;
  Strip->ClickTab(0);
  // The fake's SetZoom resets the mode, so this also fails if the number is restored after the
  // mode.
  EXPECT_EQ(Preview.Mode, zmWholePage);
  EXPECT_EQ(Preview.Ws->VertPosition(), 500);
  EXPECT_EQ(Preview.Page, 2);
  Strip->ClickTab(1);
  EXPECT_EQ(Preview.Mode, zmDefault);
  EXPECT_DOUBLE_EQ(Preview.Z, 1.5);
  EXPECT_EQ(Preview.Ws->VertPosition(), 1200);
  EXPECT_EQ(Preview.Page, 3);
  // The add in SetUp, the add here and the two clicks make four changes of tab, of which at least
  // three must have refreshed the outline.
  EXPECT_GE(Preview.Outlines, 3);
}

TEST_F(TabsFixture, SavedPageZeroOpensOnPageOne) {
  Tabs->AddPreviewTab(DetailReport(), u"d", u"", true, u"");
  // GetItems gives access to the stored tab itself. Tab 0 is not current now, so leaving tab 1
  // does not overwrite the zero before it is read.
  Tabs->GetItems(0).PageNo = 0;
  Strip->ClickTab(0);
  EXPECT_EQ(Preview.Page, 1);
  EXPECT_EQ(Preview.Ws->PageNo(), 1);
}

TEST_F(TabsFixture, ClearItemsKeepsTheFirstTab) {
  Tabs->AddPreviewTab(DetailReport(), u"a", u"", true, u"");
  Tabs->AddPreviewTab(DetailReport(), u"b", u"", true, u"");
  Strip->ClickTab(0);  // the preview shows the first report again before the others go
  Tabs->ClearItems();
  EXPECT_EQ(Tabs->Count(), 1);
  // Both detail reports are freed, while Main, which is not on the heap, is left alone.
  EXPECT_EQ(gReportsFreed, 2);
  EXPECT_EQ(Tabs->GetItems(0).Report, &Main);
}

// Clears while the detail page's tab is current, the case in which the report still points at
// pages about to be freed. The first tab stays but its report is detached from the preview.
// TearDown then calls ClearAllTabs again on that single tab, so a repeated call has to work.
TEST_F(TabsFixture, ClearAllTabsGivesTheFirstReportItsPagesBack) {
  auto* detailPages = new FakePages;
  Main.Pages = detailPages;
  Tabs->AddPreviewTab(&Main, u"p", u"", true, u"Page2");
  Tabs->ClearAllTabs();
  EXPECT_EQ(Main.Pages, &MainPages);
  EXPECT_EQ(Main.Preview, nullptr);
  EXPECT_EQ(Tabs->Count(), 1);
  // Only detailPages; the first tab's pages are left to the fixture.
  EXPECT_EQ(gPagesFreed, 1);
}

TEST_F(TabsFixture, StripRendersOffscreen) {
  Tabs->AddPreviewTab(DetailReport(), u"d", u"Детали раздела", true, u"");
  const char* dir = std::getenv("VEMORA_SCREENSHOT_DIR");
  const std::filesystem::path out =
      std::filesystem::path(dir != nullptr ? dir : std::filesystem::temp_directory_path().string()) /
      "preview-tabs.png";
  // Stops the test on failure, since file_size throws for a missing file. The size check only
  // rules out an empty image and does not compare the look.
  ASSERT_TRUE(Strip->SaveScreenshot(Utf8ToUnicode(out.string())));
  EXPECT_GT(std::filesystem::file_size(out), 100u);
  // One image for each tab, as the first test has one for one.
  EXPECT_EQ(Strip->ImageCount(), 2);
}
