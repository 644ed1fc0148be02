// The mouse over prepared pages, on pages the real builder prepared: enter and leave in order,
// the top-most view only, OnMouseOverObject, hyperlinks to anchors, page numbers, detail reports
// and detail pages, and drill-down groups. A recording preview stands for the preview control.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BuilderHarness.h"
#include "engine/frxPreviewPages.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxPages.h"
#include "report/frxView.h"

using namespace vemora;
using namespace vemora::test;

namespace {

// Records what the store asks of the preview.
class RecordingPreview : public TfrxCustomPreview {
 public:
  bool Init(TfrxReport*, TfrxCustomPreviewPages*) override { return true; }
  void UnInit(TfrxCustomPreviewPages*) override {}
  void Lock() override {}
  void Unlock() override {}
  void RefreshReport() override { Calls.push_back("refresh"); }
  // Progress and locking leave no trace in Calls, so tests can compare the whole list with just
  // the requests a click causes.
  void InternalOnProgressStart(TfrxReport*, TfrxProgressType, int32_t) override {}
  void InternalOnProgress(TfrxReport*, TfrxProgressType, int32_t) override {}
  void InternalOnProgressStop(TfrxReport*, TfrxProgressType, int32_t) override {}
  void SetPosition(int PageN, int Top) override { Calls.push_back("position " + std::to_string(PageN) + " " + std::to_string(Top)); }
  int PageNo() const override { return Page; }
  // Takes any number without checking it against the pages, so a link to page 3 is recorded even
  // if the report is shorter.
  void SetPageNo(int Value) override {
    Page = Value;
    Calls.push_back("page " + std::to_string(Value));
  }
  // Answers from the tabs added so far. This is what makes a second click on the same detail link
  // switch to its tab instead of adding another.
  bool HasTab(const UnicodeString& Name) const override {
    for (const auto& t : Tabs)
      if (t.Name == Name) return true;
    return false;
  }
  void SwitchToTab(const UnicodeString& Name) override { Calls.push_back("switch " + UnicodeToUtf8(Name)); }
  void AddPreviewTab(TfrxReport* AReport, const UnicodeString& Name, const UnicodeString& Caption, bool Owns,
                     const UnicodeString& DetailPage) override {
    // A tab owns its report only if it was handed over and no detail page is named. With a detail
    // page the report is the main one, which belongs to the harness and must not be deleted here.
    Tabs.push_back({AReport, Name, DetailPage, Owns && DetailPage.empty() ? AReport : nullptr});
    Calls.push_back("tab " + UnicodeToUtf8(Name) + " " + UnicodeToUtf8(Caption) + " " + UnicodeToUtf8(DetailPage));
  }
  void DetachReport(TfrxReport* AReport) override { Calls.push_back("detach"); }
  ~RecordingPreview() override {
    for (auto& t : Tabs) delete t.Owned;
  }

  // Report is set for every tab; Owned is either the same pointer or null, and only Owned is
  // deleted.
  struct Tab {
    TfrxReport* Report;
    UnicodeString Name, DetailPage;
    TfrxReport* Owned;
  };
  std::vector<std::string> Calls;
  std::vector<Tab> Tabs;
  int Page = 1;
};

// Group a has two rows and group b one, so the drill-down test gets two group headers, the first
// of them for a.
const char* kData =
    "CREATE TABLE G (ID INTEGER, G VARCHAR(5), V INTEGER);"
    "INSERT INTO G VALUES (1, 'a', 1), (2, 'a', 2), (3, 'b', 3);";

// Memo boxes on the band: A at x 0..100, B at x 200..300, C over B's right half (drawn on top).
std::string Template(const std::string& LinkAttrs = "", const std::string& Extra = "") {
  // The link attributes go to A alone, which leaves B as the memo without a link to compare with.
  // C is written last and so lies on top where x runs from 250 to 300.
  const std::string memos = MemoXml("A", 0, 0, 100, 20, "A", LinkAttrs) + MemoXml("B", 200, 0, 100, 20, "B") +
                            MemoXml("C", 250, 0, 100, 20, "C");
  return ReportXml({{"q", "SELECT ID, G, V FROM G ORDER BY ID", ""}},
                   BandXml("TfrxReportTitle", "Title", 0, 20, "", memos) + Extra);
}

// Prepares a report and joins it to the recording preview. A test must check ok first, since after
// a failed load or preparation the report has no preview and store stays null.
struct Harness {
  explicit Harness(const std::string& Xml) : h(kData) {
    ok = h.Load(Xml) && h.Prepare();
    if (!ok) return;
    // The preview is set only after the preparation, so Calls starts empty and holds just what the
    // mouse events cause.
    h.Report().SetPreview(&preview);
    store = dynamic_cast<TfrxPreviewPages*>(h.Report().PreviewPages());
  }
  // Members are destroyed in reverse order, the preview before the report in h, so the report must
  // let go of it first.
  ~Harness() {
    if (h.Report().Preview() == &preview) h.Report().SetPreview(nullptr);
  }
  int16_t Event(int X, int Y, TfrxMouseIntEvents E) {
    // The cursor starts at 0, so a returned 0 means that nothing under the mouse changed it.
    int16_t cursor = 0;
    // Asks the report for its pages on each event instead of using store, because a click on a
    // detail page link replaces them.
    h.Report().PreviewPages()->ObjectOver(0, X, Y, 0, 0, 1, 0, 0, cursor, E);
    return cursor;
  }
  BuilderHarness h;
  RecordingPreview preview;
  TfrxPreviewPages* store = nullptr;
  bool ok = false;
};

}  // namespace

// The first move enters A and is over it, the second is only over it. Each change of memo gives
// the leave before the enter, and a place without a memo gives a leave alone.
TEST(MouseOver, EnterLeaveAndOverObjectFollowTheMouseInOrder) {
  Harness m(Template());
  ASSERT_TRUE(m.ok) << m.h.Errors();
  std::vector<std::string> events;
  TfrxReport& r = m.h.Report();
  r.OnMouseEnter = [&](TfrxView* v) { events.push_back("enter " + UnicodeToUtf8(v->Name())); };
  r.OnMouseLeave = [&](TfrxView* v) { events.push_back("leave " + UnicodeToUtf8(v->Name())); };
  r.OnMouseOverObject = [&](TfrxView* v) { events.push_back("over " + UnicodeToUtf8(v->Name())); };
  m.Event(10, 10, meMouseMove);
  m.Event(20, 10, meMouseMove);
  m.Event(210, 10, meMouseMove);
  // C lies over B's right half: only C, the later one, is under the mouse there.
  m.Event(260, 10, meMouseMove);
  // The right edge of C's box is outside it.
  m.Event(350, 10, meMouseMove);
  // C was already left at 350, so this move over empty space adds no event.
  m.Event(500, 10, meMouseMove);
  EXPECT_EQ(events, (std::vector<std::string>{"enter A", "over A", "over A", "leave A", "enter B", "over B",
                                               "leave B", "enter C", "over C", "leave C"}));
}

TEST(MouseOver, AHyperlinkGivesTheHandCursorAndItsTextAsStatus) {
  Harness m(Template("Hyperlink.Kind=\"hkPageNumber\" Hyperlink.Value=\"3\""));
  ASSERT_TRUE(m.ok) << m.h.Errors();
  EXPECT_EQ(m.Event(10, 10, meMouseMove), -21);
  // B has no hyperlink, so the cursor is left as it was.
  EXPECT_EQ(m.Event(210, 10, meMouseMove), 0);
  // A click jumps to the page number; OnMouseOverObject is not called for a followed click.
  int over = 0;
  // The handler is set after the two moves, so it can count nothing but the click.
  m.h.Report().OnMouseOverObject = [&](TfrxView*) { ++over; };
  m.Event(10, 10, meClick);
  // Comparing the whole list also shows that moving over the link asked nothing of the preview.
  EXPECT_EQ(m.preview.Calls, std::vector<std::string>{"page 3"});
  EXPECT_EQ(over, 0);
}

TEST(MouseOver, AnAnchorLinkScrollsToTheAnchor) {
  Harness m(Template("Hyperlink.Kind=\"hkAnchor\" Hyperlink.Value=\"Target\""));
  ASSERT_TRUE(m.ok) << m.h.Errors();
  // The anchor is added by hand after the preparation, since the template makes none.
  m.store->AddAnchor(u"Target");
  m.Event(10, 10, meClick);
  ASSERT_EQ(m.preview.Calls.size(), 1u);
  // Only the page is checked, not the height on it. The space after the 1 keeps a page such as 10
  // from matching.
  EXPECT_EQ(m.preview.Calls[0].rfind("position 1 ", 0), 0u) << m.preview.Calls[0];
}

TEST(MouseOver, ADetailReportOpensInATabOnceThenSwitches) {
  // The array must be writable, because mkdtemp puts the real name in place of the last six
  // characters.
  char dir[] = "/tmp/vemora-detailXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/detail.xml";
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the click reads it.
  std::ofstream(file) << ReportXml({}, BandXml("TfrxReportTitle", "T", 0, 20, "", MemoXml("D", 0, 0, 100, 20, "Деталь")));
  Harness m(Template("Hyperlink.Kind=\"hkDetailReport\" Hyperlink.Value=\"det\" Hyperlink.DetailReport=\"" + file +
                     "\" Hyperlink.TabCaption=\"Detail\""));
  ASSERT_TRUE(m.ok) << m.h.Errors();
  // A handler that does not load the template leaves it to the file.
  int asked = 0;
  m.h.Report().OnLoadDetailTemplate = [&](TfrxReport*, const UnicodeString& name, TfrxHyperlink*) {
    ++asked;
    EXPECT_EQ(UnicodeToUtf8(name), file);
    return false;
  };
  m.Event(10, 10, meClick);
  ASSERT_EQ(m.preview.Tabs.size(), 1u);
  EXPECT_EQ(asked, 1);
  // The text ends with a space because the detail page, the last part of the record, is empty for
  // a detail report.
  EXPECT_EQ(m.preview.Calls.back(), "tab det Detail ");
  TfrxReport* detail = m.preview.Tabs[0].Report;
  ASSERT_NE(detail->PreviewPages(), nullptr);
  // The report comes to the tab already prepared, with its single page.
  EXPECT_EQ(detail->PreviewPages()->Count(), 1);
  m.Event(10, 10, meClick);
  // The tab named det now exists, so the link leads back to it and the count stays at one.
  EXPECT_EQ(m.preview.Calls.back(), "switch det");
  EXPECT_EQ(m.preview.Tabs.size(), 1u);
  std::filesystem::remove_all(dir);
}

TEST(MouseOver, ADetailReportHandlerThatLoadsIsUsedAndAMissingFileOpensNothing) {
  Harness m(Template("Hyperlink.Kind=\"hkDetailReport\" Hyperlink.Value=\"det\" "
                     "Hyperlink.DetailReport=\"/tmp/vemora-no-such-detail.xml\""));
  ASSERT_TRUE(m.ok) << m.h.Errors();
  // Without a handler the link depends on the file alone; as that is missing, the click must pass
  // without an error and add no tab.
  m.Event(10, 10, meClick);
  EXPECT_TRUE(m.preview.Tabs.empty());
  // Returning true says the template is loaded, so the same missing file no longer matters. One
  // empty page in the report handed over is enough for a tab.
  m.h.Report().OnLoadDetailTemplate = [&](TfrxReport* r, const UnicodeString&, TfrxHyperlink*) {
    auto* page = new TfrxReportPage(r);
    page->SetName(u"P");
    return true;
  };
  m.Event(10, 10, meClick);
  EXPECT_EQ(m.preview.Tabs.size(), 1u);
}

TEST(MouseOver, ADetailPageIsPreparedAloneInANewTab) {
  const std::string detailPage =
      "<TfrxReportPage Name=\"Details\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\">" +
      BandXml("TfrxReportTitle", "T2", 0, 20, "", MemoXml("E", 0, 0, 100, 20, "Лист деталей")) + "</TfrxReportPage>";
  std::string xml = Template("Hyperlink.Kind=\"hkDetailPage\" Hyperlink.Value=\"dp\" Hyperlink.DetailPage=\"Details\"");
  // Put in before the closing tag, the second page belongs to the same report as the memo that
  // links to it.
  xml.insert(xml.rfind("</TfrxReport>"), detailPage);
  Harness m(xml);
  ASSERT_TRUE(m.ok) << m.h.Errors();
  // Kept because the click gives the report another store; the first one is needed again at the
  // end.
  TfrxCustomPreviewPages* main = m.h.Report().PreviewPages();
  m.Event(10, 10, meClick);
  ASSERT_EQ(m.preview.Tabs.size(), 1u);
  EXPECT_EQ(m.preview.Tabs[0].Report, &m.h.Report());
  EXPECT_EQ(m.preview.Tabs[0].DetailPage, u"Details");
  TfrxCustomPreviewPages* pages = m.h.Report().PreviewPages();
  ASSERT_NE(pages, main);
  // One page means the main page was not prepared along with the detail page.
  ASSERT_EQ(pages->Count(), 1);
  bool shown = false;
  // E stands only on the detail page, so finding it shows that the right page was prepared.
  for (TfrxComponent* c : pages->GetPage(0)->AllObjects()) shown |= c->Name() == u"E";
  EXPECT_TRUE(shown);
  // The tab would own the new store; here the test gives it back.
  delete pages;
  m.h.Report().SetPreviewPages(main);
}

TEST(MouseOver, AClickInADrillDownHeaderTogglesTheGroupInsteadOfTheLink) {
  // The header memo carries a link as well, so a click on it could either jump to page 2 or toggle
  // the group. The quotes in the condition are written as entities because it stands inside an XML
  // attribute.
  const std::string bands =
      BandXml("TfrxGroupHeader", "GH", 0, 20, "Condition=\"q.&quot;G&quot;\" DrillDown=\"True\"",
              MemoXml("H", 0, 0, 100, 20, "[q.\"G\"]", "Hyperlink.Kind=\"hkPageNumber\" Hyperlink.Value=\"2\"")) +
      BandXml("TfrxMasterData", "MD", 40, 20, "DataSet=\"q\" DataSetName=\"q\"", MemoXml("V", 0, 0, 100, 20, "[q.\"V\"]"));
  Harness m(ReportXml({{"q", "SELECT ID, G, V FROM G ORDER BY ID", ""}}, bands));
  ASSERT_TRUE(m.ok) << m.h.Errors();
  // The link still gives the hand cursor on a move; the group takes precedence only on a click.
  EXPECT_EQ(m.Event(10, 10, meMouseMove), -21);
  m.Event(10, 10, meClick);
  // A refresh and no "page 2": the link was not followed.
  EXPECT_EQ(m.preview.Calls, std::vector<std::string>{"refresh"});
  // The first click puts one entry into the drill state and the second takes it out again.
  ASSERT_EQ(m.h.Report().DrillState().Count(), 1);
  // The recording preview only notes the refresh and rebuilds nothing, so the same point still
  // hits the same header.
  m.Event(10, 10, meClick);
  EXPECT_EQ(m.h.Report().DrillState().Count(), 0);
}
