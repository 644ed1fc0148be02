// The preview control over a report and a small store of prepared pages that draws one line of
// text per page, on the offscreen platform.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Form.h"
#include "platform/forms/ComCtrls.h"
#include "platform/rtl/SysUtils.h"
#include "preview/frxPreview.h"
#include "report/frxPages.h"
#include "report/frxReport.h"

using namespace vemora;

namespace {

// Pages of 794 x 1123 pixels; page i draws "Страница i" and, on page 2, "Кабельный лоток".
class TestPages : public TfrxCustomPreviewPages {
 public:
  // The store starts with n pages. Passing the report to the base class does not attach the store
  // to it; the fixture does that with SetPreviewPages.
  explicit TestPages(TfrxReport* r, int n) : TfrxCustomPreviewPages(r), N(n) {}
  // Current page count, and the sole source for Count, GetPage and GetPageSize. Tests write it
  // directly to stand for a report with more or fewer pages.
  int N;
  int Cleared = 0;
  // File names in the order the preview passed them, so a test sees the name after the preview has
  // adjusted its extension.
  std::vector<UnicodeString> Saved, Loaded;
  std::vector<int> Deleted;
  std::unique_ptr<TfrxReportPage> Page = std::make_unique<TfrxReportPage>(nullptr);

  int32_t Count() const override { return N; }
  // One page object serves each valid index. The index is zero-based: with N = 5, indexes 0 to 4
  // give the page and 5 gives null.
  TfrxReportPage* GetPage(int32_t i) override { return i >= 0 && i < N ? Page.get() : nullptr; }
  TPoint GetPageSize(int32_t i) override { return i >= 0 && i < N ? TPoint{794, 1123} : TPoint{0, 0}; }
  // Leaves the store empty, so a test that goes on after a clear must set N again, as the progress
  // test does.
  void Clear() override {
    ++Cleared;
    N = 0;
  }
  // ox and oy are the page origin on the canvas, sx and sy the scale. Only the position scales: at
  // sy = 0.5 the first line starts 20 below the origin, while the font height stays 13.
  void DrawPage(int32_t i, TCanvas* c, double sx, double sy, double ox, double oy) override {
    c->Font().SetName(u"Arial");
    c->Font().SetHeight(-13);
    c->TextOut(static_cast<int>(ox + 40 * sx), static_cast<int>(oy + 40 * sy), u"Страница " + IntToStr(i + 1));
    // Index 1 is page 2. The word is in capitals here, which the case-sensitive searches depend
    // on.
    if (i == 1) c->TextOut(static_cast<int>(ox + 40 * sx), static_cast<int>(oy + 400 * sy), u"Кабельный ЛОТОК 100");
  }
  void SaveToFile(const UnicodeString& f) override { Saved.push_back(f); }
  // Reads no file. It sets two pages, a count different from the fixture's five, so a test can
  // tell that the preview took up the new count.
  bool LoadFromFile(const UnicodeString& f, bool) override {
    Loaded.push_back(f);
    N = 2;
    return true;
  }
  void DeletePage(int32_t i) override {
    Deleted.push_back(i);
    --N;
  }
  // Not used by the preview here.
  void Initialize() override {}
  void AddObject(TfrxComponent*) override {}
  void AddPage(TfrxReportPage*) override {}
  void AddSourcePage(TfrxReportPage*) override {}
  void AddToSourcePage(TfrxComponent*) override {}
  void BeginPass() override {}
  void ClearFirstPassPages() override {}
  void CutObjects(int32_t) override {}
  void Finish() override {}
  void IncLogicalPageNumber() override {}
  void ResetLogicalPageNumber() override {}
  void PasteObjects(double, double) override {}
  void ShiftAnchors(int32_t, int32_t) override {}
  void AddPicture(TfrxPictureView*) override {}
  bool BandExists(TfrxBand*) override { return false; }
  int32_t GetCurPosition() override { return 0; }
  int32_t GetAnchorCurPosition() override { return 0; }
  double GetLastY(double) override { return 0; }
  int32_t GetLogicalPageNo() override { return 0; }
  int32_t GetLogicalTotalPages() override { return 0; }
  void AddEmptyPage(int32_t) override { ++N; }
  void ModifyPage(int32_t, TfrxReportPage*) override {}
  void ObjectOver(int32_t, int32_t, int32_t, int32_t, uint32_t, double, double, double, int16_t&,
                  TfrxMouseIntEvents) override {}
  void AddFrom(TfrxReport*) override {}
  void LoadFromStream(TStream&, bool) override {}
  void SaveToStream(TStream&) override {}
  bool Print() override { return false; }
  bool Export(TfrxCustomExportFilter*) override { return false; }
};

// Each test gets a shown form with the preview on it, attached to a report whose five pages come
// from TestPages. The message box and file dialog hooks are global, so tests set them as needed
// and TearDown clears them.
class PreviewControl : public ::testing::Test {
 protected:
  void SetUp() override {
    Application();
    Form = std::make_unique<TForm>();
    Form->SetBounds(0, 0, 900, 1300);
    // Created with the form as its owner, so TearDown has no delete for it and the raw pointer is
    // valid only while Form lives.
    Preview = new TfrxPreview(Form.get());
    Preview->SetBorder(false);
    // Chosen to fit one page at zoom 1 with 26 pixels to spare each way: 794 + 26 = 820 and 1123 +
    // 26 = 1149. The zoom test relies on these numbers.
    Preview->SetBounds(0, 0, 820, 1149);
    Report = std::make_unique<TfrxReport>();
    Pages = std::make_unique<TestPages>(Report.get(), 5);
    Report->SetPreviewPages(Pages.get());
    // Set before the report is attached, so Changes may already hold entries when a test begins.
    // Tests that compare the whole list clear it first.
    Preview->OnPageChanged = [this](TComponent*, int p) { Changes.push_back(p); };
    Report->SetPreview(Preview);
    Form->Show();
    ProcessMessages();
  }
  // The hooks go first because their lambdas may capture locals of a test that has ended. The
  // preview is then detached while the report still exists, the report goes before the pages it
  // points to, and the form goes last.
  void TearDown() override {
    SetMessageBoxHook({});
    SetFileDialogHook({});
    Report->SetPreview(nullptr);
    Report.reset();
    Pages.reset();
    Form.reset();
  }
  std::unique_ptr<TForm> Form;
  TfrxPreview* Preview = nullptr;
  std::unique_ptr<TfrxReport> Report;
  std::unique_ptr<TestPages> Pages;
  std::vector<int> Changes;
};

TEST_F(PreviewControl, InitShowsTheFirstPageInOneTab) {
  EXPECT_EQ(Preview->PageCount(), 5);
  EXPECT_EQ(Preview->PageNo(), 1);
  EXPECT_EQ(Preview->TabItems().Count(), 1);
  EXPECT_FALSE(Preview->Tabs()->Visible());
  EXPECT_EQ(Preview->Workspace()->PageList().Count(), 5);
}

TEST_F(PreviewControl, FindPanelShowsItsCheckBoxCaptionsWhole) {
  // The viewer's outline width: the find panel grows to what its captions need.
  Form->SetFont(u"Tahoma", 8);
  Preview->SetOutlineWidth(120);
  Preview->SetFindFmVisible(true);
  ProcessMessages();
  TfrxSearchForm* f = Preview->SearchFrm();
  EXPECT_EQ(f->chkCase->Caption(), u"Различать регистр");
  EXPECT_GE(f->Width(), 120);
  // Each box must be at least as wide as its caption needs and must end inside the group box;
  // either check alone would miss a caption cut off by the other.
  for (TCheckBox* c : {f->chkBeg, f->chkCase, f->chkFindAll}) {
    EXPECT_GE(c->Width(), c->NaturalWidth()) << UnicodeToUtf8(c->Caption());
    EXPECT_LE(c->Left() + c->Width(), f->gbSearch->Width()) << UnicodeToUtf8(c->Caption());
  }
  // A wide outline keeps its width.
  Preview->SetOutlineWidth(400);
  EXPECT_EQ(f->Width(), 400);
}

TEST_F(PreviewControl, PageNumberIsClampedAndEveryWriteIsReported) {
  Changes.clear();
  struct Case {
    int Write, Expect;
  };
  // Covers a write above the range, below it, inside it, the same value twice, and zero, which is
  // also raised to 1.
  for (const Case c : {Case{7, 5}, Case{-3, 1}, Case{3, 3}, Case{3, 3}, Case{0, 1}}) {
    Preview->SetPageNo(c.Write);
    EXPECT_EQ(Preview->PageNo(), c.Expect) << c.Write;
  }
  // The handler gets the clamped number, not the written one, and the second write of 3 is
  // reported although the page did not change.
  EXPECT_EQ(Changes, (std::vector<int>{5, 1, 3, 3, 1}));
  // With no pages there is no page 1 to fall back on, so the number becomes 0.
  Pages->N = 0;
  Preview->SetPageNo(4);
  EXPECT_EQ(Preview->PageNo(), 0);
}

TEST_F(PreviewControl, ZoomFloorsAndWheelSteps) {
  Preview->SetZoom(0.1);
  EXPECT_DOUBLE_EQ(Preview->Zoom(), 0.25);
  EXPECT_EQ(Preview->ZoomMode(), zmDefault);
  // Wheel zoom has its own floor: one step down from 0.35 gives 0.3 and the next stays there,
  // although SetZoom goes as low as 0.25.
  Preview->SetZoom(0.35);
  Preview->MouseWheelScroll(-120, false, true);
  EXPECT_NEAR(Preview->Zoom(), 0.3, 1e-9);
  Preview->MouseWheelScroll(-120, false, true);
  EXPECT_NEAR(Preview->Zoom(), 0.3, 1e-9);
  Preview->SetZoom(1.0);
  const int before = Preview->Workspace()->VertPosition();
  // With the last flag false the wheel scrolls instead of zooming. A delta of -360 moves the view
  // by 20 in total, and a delta of 0 must not move it.
  Preview->MouseWheelScroll(-360, false, false);
  EXPECT_EQ(Preview->Workspace()->VertPosition(), before + 20);
  Preview->MouseWheelScroll(0, false, false);
  EXPECT_EQ(Preview->Workspace()->VertPosition(), before + 20);
}

TEST_F(PreviewControl, WholePageFitsOnePageWithoutScrollBarAllowance) {
  Pages->N = 1;
  // The expected zooms below hold only for this workspace size, so a different size stops the test
  // here.
  ASSERT_EQ(Preview->Workspace()->Width(), 820);
  ASSERT_EQ(Preview->Workspace()->Height(), 1149);
  // Both directions give 1: (820 - 26) / 794 and (1149 - 26) / 1123. Page width mode also
  // subtracts the scroll bar, so its zoom comes out below 1.
  Preview->SetZoomMode(zmWholePage);
  EXPECT_NEAR(Preview->Zoom(), 1.0, 1e-9);
  Preview->SetZoomMode(zmPageWidth);
  EXPECT_NEAR(Preview->Zoom(), (820.0 - TCustomScrollingControl::VerticalScrollBarWidth() - 26) / 794, 1e-9);
}

TEST_F(PreviewControl, KeysNavigateAndRespectTheButtons) {
  struct Case {
    uint16_t Key;
    TShiftState Shift;
    int From, Expect;
  };
  // Ctrl+PgUp on page 1 stays there, and End reaches page 5 with or without Ctrl.
  for (const Case c : {Case{VK_PRIOR, ssCtrl, 1, 1}, Case{VK_NEXT, ssCtrl, 2, 3}, Case{VK_END, 0, 1, 5},
                       Case{VK_HOME, ssShift, 4, 1}, Case{VK_END, ssCtrl, 2, 5}}) {
    Preview->SetPageNo(c.From);
    uint16_t k = c.Key;
    Preview->KeyDown(k, c.Shift);
    EXPECT_EQ(Preview->PageNo(), c.Expect) << c.Key;
  }
  int dialogs = 0;
  // Returning false acts as a cancelled dialog, so the test counts openings without saving or
  // loading.
  SetFileDialogHook([&](TOpenDialog&) {
    ++dialogs;
    return false;
  });
  // With no button bits set, Ctrl+S and Ctrl+O must not open a dialog. 4095 sets the low twelve
  // bits, and Ctrl+S works again.
  Report->PreviewOptions()->FButtons = 0;
  uint16_t k = 'S';
  Preview->KeyDown(k, ssCtrl);
  k = 'O';
  Preview->KeyDown(k, ssCtrl);
  EXPECT_EQ(dialogs, 0);
  Report->PreviewOptions()->FButtons = 4095;
  k = 'S';
  Preview->KeyDown(k, ssCtrl);
  EXPECT_EQ(dialogs, 1);
}

TEST_F(PreviewControl, SaveAndOpenGoThroughThePreparedPagesWithTheirExtension) {
  SetFileDialogHook([](TOpenDialog& d) {
    // The name is given only when the filter offers *.za3, so the test also checks the filter. The
    // .txt ending is deliberate: the preview must replace it.
    d.FileName = d.Filter.find(u"*.za3") != UnicodeString::npos ? u"/tmp/отчет.txt" : u"";
    return true;
  });
  uint16_t k = 'S';
  Preview->KeyDown(k, ssCtrl);
  ASSERT_EQ(Pages->Saved.size(), 1u);
  EXPECT_EQ(Pages->Saved[0], u"/tmp/отчет.za3");
  EXPECT_FALSE(Preview->Locked());
  EXPECT_FALSE(Preview->MessagePanel()->Visible());
  // Moves off page 1 first; otherwise the check that opening a file returns to page 1 would prove
  // nothing.
  Preview->SetPageNo(4);
  k = 'O';
  Preview->KeyDown(k, ssCtrl);
  ASSERT_EQ(Pages->Loaded.size(), 1u);
  EXPECT_EQ(Preview->PageNo(), 1);
  EXPECT_EQ(Preview->PageCount(), 2);
}

TEST_F(PreviewControl, DeletePageStepsBackFromTheLastPages) {
  Preview->SetPageNo(4);
  // Deleting page 4 of 5 leaves four pages and steps back to 3. Deleting page 2 of the remaining
  // four keeps the number at 2.
  Preview->DeletePage();
  EXPECT_EQ(Preview->PageCount(), 4);
  EXPECT_EQ(Preview->PageNo(), 3);
  Preview->SetPageNo(2);
  Preview->DeletePage();
  EXPECT_EQ(Preview->PageNo(), 2);
}

TEST_F(PreviewControl, FindLocatesAWordOnPageTwoAndHighlightsIt) {
  int boxes = 0;
  // Checks the text of every box and counts them, so the counts below show exactly which searches
  // failed.
  SetMessageBoxHook([&](const UnicodeString& text, const UnicodeString&, uint32_t) {
    EXPECT_EQ(text, u"Текст не найден");
    ++boxes;
    return IDOK;
  });
  uint16_t k = VK_F1 + 2;
  Preview->KeyDown(k, 0);  // F3 before any find: nothing
  EXPECT_EQ(boxes, 0);
  EXPECT_TRUE(Preview->FindText(u"лоток", true, false));
  // Zero-based, so 1 means page 2.
  EXPECT_EQ(Preview->Workspace()->LastFoundPage(), 1);
  EXPECT_FALSE(Preview->Workspace()->FoundRect().IsEmpty());
  // The word is drawn at 400 down the page and the page title at 40, so this bound tells the two
  // lines apart.
  EXPECT_GT(Preview->Workspace()->FoundRect().Top, 380);
  // Case-sensitive: the page holds the word in capitals only.
  EXPECT_FALSE(Preview->FindText(u"лоток", true, true));
  EXPECT_EQ(boxes, 1);
  // F3 after the last occurrence: the not-found message.
  EXPECT_TRUE(Preview->FindText(u"ЛОТОК", true, true));
  Preview->FindNext();
  EXPECT_EQ(boxes, 2);
  std::vector<int> pages;
  // The lower-case word matches the capitalised title on each page because case is ignored. Item
  // page numbers are zero-based, and the callback returns true each time so that all five pages
  // are collected.
  Preview->FindAllText(
      u"страница", false,
      [&](const TfrxFindAllTextItem& item, const UnicodeString&, void*) {
        pages.push_back(item.PageNo);
        return true;
      },
      nullptr);
  EXPECT_EQ(pages, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(PreviewControl, ZoomingStopsFindNextUntilANewFind) {
  SetMessageBoxHook([](const UnicodeString&, const UnicodeString&, uint32_t) { return IDOK; });
  Preview->FindText(u"Страница", true, false);
  EXPECT_TRUE(Preview->AllowF3());
  Preview->SetZoom(2);
  EXPECT_FALSE(Preview->AllowF3());
}

TEST_F(PreviewControl, ProgressStartEmptiesThePagesAndStopReportsThePage) {
  Preview->SetPageNo(3);
  Changes.clear();
  // Starting a run clears the store once, leaving N at 0.
  Preview->InternalOnProgressStart(Report.get(), ptRunning, 0);
  EXPECT_EQ(Pages->Cleared, 1);
  EXPECT_TRUE(Preview->Running());
  Preview->Clear();  // ignored while running
  EXPECT_EQ(Pages->Cleared, 1);
  // Stands for the two pages the run prepares. The stop call must then rebuild the page list from
  // this count and go to page 1, not back to page 3.
  Pages->N = 2;
  Preview->InternalOnProgress(Report.get(), ptRunning, 0);
  Preview->InternalOnProgress(Report.get(), ptRunning, 1);
  Preview->InternalOnProgressStop(Report.get(), ptRunning, 0);
  EXPECT_FALSE(Preview->Running());
  EXPECT_EQ(Preview->PageNo(), 1);
  EXPECT_EQ(Changes.back(), 1);
  EXPECT_EQ(Preview->Workspace()->PageList().Count(), 2);
}

TEST_F(PreviewControl, SidePanelsAndMessagePanel) {
  // Thumbnails and outline exclude each other and share one splitter, which is hidden once neither
  // is shown.
  Preview->SetThumbnailVisible(true);
  EXPECT_TRUE(Preview->ThumbnailVisible());
  EXPECT_TRUE(Preview->Splitter()->Visible());
  Preview->SetOutlineVisible(true);
  EXPECT_FALSE(Preview->ThumbnailVisible());
  Preview->SetOutlineVisible(false);
  EXPECT_FALSE(Preview->Splitter()->Visible());
  // Find toggles the panel: the first call opens it, the second closes it.
  Preview->Find();
  EXPECT_TRUE(Preview->FindFmVisible());
  EXPECT_EQ(Preview->SearchFrm()->btnFind->Caption(), u"Искать текст");
  Preview->Find();
  EXPECT_FALSE(Preview->FindFmVisible());
  Preview->ShowMessage(u"Сохраняется файл...");
  EXPECT_TRUE(Preview->MessagePanel()->Visible());
  // The message panel is centred for a width of 260: (820 - 260) / 2 = 280.
  EXPECT_EQ(Preview->MessagePanel()->Left(), (Preview->Width() - 260) / 2);
  Preview->HideMessage();
  EXPECT_FALSE(Preview->MessagePanel()->Visible());
}

TEST_F(PreviewControl, InitIsIgnoredWhileThePreviewAttachesAReport) {
  TfrxReport other;
  // While this flag is set, Init returns false and keeps the current report. That matters here
  // because other is a local that is destroyed before TearDown runs.
  Preview->SetCalledFromPreview(true);
  EXPECT_FALSE(Preview->Init(&other, nullptr));
  EXPECT_EQ(Preview->TfrxCustomPreview::Report(), Report.get());
  Preview->SetCalledFromPreview(false);
}

}  // namespace
