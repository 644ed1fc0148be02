// The standalone preview window over a report whose prepared pages are written through the
// store's own interface (memo rows on a data band), on the offscreen platform. Modal windows are
// inspected and closed from a timer.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "../engine/PreparedPagesFixtures.h"
#include "engine/frxPreviewPages.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/rtl/SysUtils.h"
#include "preview/frxPreview.h"
#include "preview/frxPreviewForm.h"
#include "report/Resources.h"
#include "report/frxBands.h"
#include "report/frxExportFilter.h"
#include "report/frxRegistries.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "report/frxReport.h"

using namespace vemora;

namespace {

// Export filters under the class names the window looks for.
class TfrxPDFExport : public TfrxCustomExportFilter {
 public:
  VEMORA_CLASS_INFO(TfrxPDFExport)
  using TfrxCustomExportFilter::TfrxCustomExportFilter;
  UnicodeString GetDescription() override { return u"Документ PDF"; }
};
// The local static builds the class description on the first call and keeps it for later ones.
// Asking the base class for its description inside the initialiser means the base one exists
// first, whatever the order of static initialisation between files.
const TClassInfo& TfrxPDFExport::StaticClassInfo() {
  static const TClassInfo* info =
      TClassBuilder<TfrxPDFExport>("TfrxPDFExport", &TfrxCustomExportFilter::StaticClassInfo()).Build();
  return *info;
}

class TfrxMailExport : public TfrxCustomExportFilter {
 public:
  VEMORA_CLASS_INFO(TfrxMailExport)
  using TfrxCustomExportFilter::TfrxCustomExportFilter;
  UnicodeString GetDescription() override { return u"E-mail"; }
};
const TClassInfo& TfrxMailExport::StaticClassInfo() {
  static const TClassInfo* info =
      TClassBuilder<TfrxMailExport>("TfrxMailExport", &TfrxCustomExportFilter::StaticClassInfo()).Build();
  return *info;
}

// Unlike the two filters above, this one declares no class information of its own, so a lookup by
// their class names cannot match it. The export menu test uses it as an ordinary filter that
// appears just under its description.
class TestCsvExport : public TfrxCustomExportFilter {
 public:
  using TfrxCustomExportFilter::TfrxCustomExportFilter;
  UnicodeString GetDescription() override { return u"Файл CSV"; }
};

// A builder that writes Pages pages of memo rows into the report's store, with the progress
// calls of a real run.
class WritingEngine : public test::StubEngine {
 public:
  WritingEngine(TfrxReport* Report, std::function<void()> Write) : StubEngine(Report), FWrite(std::move(Write)) {}
  // The three arguments are ignored. The running flag goes up before the progress start and comes
  // down before the progress stop, so everything FWrite does, DuringRun included, sees a report in
  // preparation. Returning true reports success; the failing engine further down returns false
  // instead.
  bool Run(bool, bool, TfrxPage*) override {
    SetFinalPass(true);
    SetRunning(true);
    Report()->InternalOnProgressStart(ptRunning);
    FWrite();
    SetRunning(false);
    Report()->InternalOnProgressStop(ptRunning);
    return true;
  }

 private:
  std::function<void()> FWrite;
};

// Each test gets a fresh report with a small template and an engine whose run calls WritePages.
// Tests either write the pages themselves and show them, or call ShowReport and let the engine do
// the writing. The object pointers kept here are not owned by the fixture.
class PreviewForm : public ::testing::Test {
 protected:
  void SetUp() override {
    Application();
    frxRegisterPreviewPages();
    frxRegisterPreviewForm();
    // The factory is global and outlives the test, so the old one is kept here and put back in
    // TearDown. The replacement captures this fixture and must not be called after the fixture is
    // gone.
    SavedFactory = frxEngineFactory();
    frxEngineFactory() = [this](TfrxReport* r) -> std::unique_ptr<TfrxCustomEngine> {
      auto e = std::make_unique<WritingEngine>(r, [this] { WritePages(); });
      // Ownership goes to the caller with the return, so the fixture keeps a plain pointer.
      // WritePages needs it to set the final pass, and tests for null because it may run before
      // the factory has been called.
      Engine = e.get();
      return e;
    };
    Report = std::make_unique<TfrxReport>();
    Report->EngineOptions()->SetNewSilentMode(simSilent);
    Report->SetShowProgress(false);
    Report->PreviewOptions()->FMaximized = false;
    Report->ReportOptions()->FName = u"Спецификация лотков";
    // WritePages needs the concrete store, not the general interface. A failed assertion in SetUp
    // keeps the test body from running, so no test works with a null store.
    Pages = dynamic_cast<TfrxPreviewPages*>(Report->PreviewPages());
    ASSERT_NE(Pages, nullptr);
    BuildTemplate();
  }
  void TearDown() override {
    // The report goes while the fixture's factory is still installed. Page, Title, Data, Cells and
    // Pages all point into it and must not be used after this line.
    Report.reset();
    frxEngineFactory() = SavedFactory;
  }

  void BuildTemplate() {
    Page = new TfrxReportPage(Report.get());
    Page->SetName(u"Page1");
    Page->SetLeftMargin(10);
    Page->SetTopMargin(10);
    Title = new TfrxReportTitle(Page);
    Title->SetName(u"ReportTitle1");
    Title->SetHeight(40);
    auto* titleMemo = new TfrxMemoView(Title);
    titleMemo->SetName(u"TitleMemo");
    titleMemo->SetBounds(0, 0, 600, 30);
    titleMemo->Font()->SetSize(14);
    titleMemo->SetText(u"Спецификация лотков и систем крепления");
    Data = new TfrxMasterData(Page);
    Data->SetName(u"MasterData1");
    Data->SetHeight(22);
    // The widths add up to 600, the same as the title memo. With x summing them up, the cells
    // start at 0, 60 and 480 and leave no gap.
    const double widths[3] = {60, 420, 120};
    double x = 0;
    for (int c = 0; c < 3; ++c) {
      Cells[c] = new TfrxMemoView(Data);
      Cells[c]->SetName(u"Cell" + IntToStr(c + 1));
      Cells[c]->SetBounds(x, 0, widths[c], 22);
      Cells[c]->Frame()->SetTyp(0xF);
      x += widths[c];
    }
  }

  // Three pages of twelve rows each through the store's interface.
  void WritePages() {
    // Objects keep their texts in the final pass only.
    if (Engine) Engine->SetFinalPass(true);
    // The order matters: the store is reset, the template page is registered as a source, and the
    // pass is opened before the first AddPage. Finish closes the sequence after the last page.
    Pages->Initialize();
    Pages->AddSourcePage(Page);
    Pages->BeginPass();
    // The counter lives outside the page loop, so the rows are numbered 1 to 36 across the three
    // pages.
    int row = 1;
    for (int p = 0; p < 3; ++p) {
      Pages->AddPage(Page);
      double y = 0;
      // The title appears on the first page alone. There the rows start below it at 40 and the
      // twelfth ends at 40 + 12 * 22 = 304; on the other pages they start at 0 and end at 264.
      if (p == 0) {
        Title->SetTop(0);
        Pages->AddObject(Title);
        y = Title->Height();
      }
      for (int r = 0; r < 12; ++r, ++row) {
        // One band and three cells serve for all rows, so the top and the texts have to be set
        // before AddObject is called; the next turn overwrites them.
        Data->SetTop(y);
        Cells[0]->SetText(IntToStr(row));
        // The size cycles with the row number: row 1 gives 50 * 2 = 100, row 5 gives 300, row 6
        // gives 50, and then it repeats.
        Cells[1]->SetText(u"Лоток кабельный перфорированный " + IntToStr(50 * (row % 6 + 1)) + u"x50");
        Cells[2]->SetText(IntToStr(row * 3) + u" шт.");
        Pages->AddObject(Data);
        y += Data->Height();
      }
      if (Engine) Report->InternalOnProgress(ptRunning, p + 1);
      // Called after the first page's progress report, while two pages are still to be written, so
      // the callback sees a half-finished run. It fires once per WritePages call.
      if (p == 0 && DuringRun) DuringRun();
    }
    Pages->Finish();
  }

  // Runs Check once the window is up and shows prepared pages (from a timer inside its modal
  // loop), then closes it; a window that never gets there is closed after ten seconds.
  void WhenShown(std::function<void(TfrxPreviewForm&)> Check) {
    // The timer has to be armed before the report is shown, because a modal show does not return
    // until the window closes. It is a member so that it outlives this method.
    Timer = std::make_unique<TTimer>(nullptr);
    Timer->SetInterval(100);
    // The tick count is held in the closure itself, which is why the lambda is mutable: the value
    // carries over from one timer call to the next.
    Timer->OnTimer = [this, Check = std::move(Check), ticks = 0](TComponent*) mutable {
      auto* form = static_cast<TfrxPreviewForm*>(Report->PreviewForm());
      const bool ready = form != nullptr && !form->Preview()->Running() && form->Preview()->PageCount() > 0;
      // At 100 ms a tick, the hundredth unready tick is reached after ten seconds and falls
      // through to the forced close. A ready window skips the count because the first condition is
      // already false.
      if (!ready && ++ticks < 100) return;
      // Stopped before Check runs, so that a message loop started inside Check cannot enter this
      // handler a second time.
      Timer->SetEnabled(false);
      // With no window after the time limit there is nothing to close, and both flags stay false.
      // Tests that expect a window notice it through Seen.
      if (form == nullptr) return;
      Seen = ready;
      ForcedClose = !ready;
      if (ready) Check(*form);
      // The window's own cancel handler is tried first. If the window is still up afterwards, the
      // modal result ends its loop, so that a broken handler cannot hang the test run.
      form->CancelBClick();
      if (form->Showing()) form->SetModalResult(mrCancel);
    };
    Timer->SetEnabled(true);
  }

  TfrxEngineFactory SavedFactory;
  std::unique_ptr<TfrxReport> Report;
  TfrxPreviewPages* Pages = nullptr;
  TfrxCustomEngine* Engine = nullptr;
  TfrxReportPage* Page = nullptr;
  TfrxReportTitle* Title = nullptr;
  TfrxMasterData* Data = nullptr;
  TfrxMemoView* Cells[3] = {};
  std::unique_ptr<TTimer> Timer;
  // Seen means that Check was started on a window with pages, ForcedClose that the time ran out
  // with a window still open. At most one of them becomes true.
  bool Seen = false;
  bool ForcedClose = false;
  // Runs while the builder writes, after the first page.
  std::function<void()> DuringRun;
};

TEST_F(PreviewForm, ShowPreparedReportOpensTheWindowAndItsToolsDriveThePreview) {
  WritePages();
  // Counted so the test can tell that the event fires exactly once. By then the window must
  // already be attached to the report.
  int previews = 0;
  Report->OnPreview = [&](TfrxReport* r) {
    ++previews;
    EXPECT_NE(r->PreviewForm(), nullptr);
  };
  WhenShown([&](TfrxPreviewForm& f) {
    EXPECT_EQ(f.Caption(), u"Спецификация лотков");
    EXPECT_EQ(Report->Preview(), f.Preview());
    EXPECT_EQ(f.Preview()->PageCount(), 3);
    EXPECT_EQ(f.ZoomCB->Text(), u"100%");
    EXPECT_EQ(f.StatusBar->PanelText(0), u"Страница 1 из 3");
    EXPECT_EQ(f.OfNL->Caption(), u"из 3");
    EXPECT_EQ(f.PageE->Text(), u"1");
    EXPECT_EQ(f.CancelB->Caption(), u"Закрыть");
    EXPECT_TRUE(f.PrintB->Enabled());

    // Navigation.
    struct Step {
      TToolButton* Button;
      int Page;
    };
    // Starting on page 1, the steps cover both ends: next on page 3 stays at 3 and previous on
    // page 1 stays at 1. The page box has to follow after each click.
    for (const Step s : {Step{f.NextB, 2}, Step{f.LastB, 3}, Step{f.NextB, 3}, Step{f.PriorB, 2},
                         Step{f.FirstB, 1}, Step{f.PriorB, 1}}) {
      s.Button->Click();
      EXPECT_EQ(f.Preview()->PageNo(), s.Page) << UnicodeToUtf8(s.Button->Name());
      EXPECT_EQ(f.PageE->Text(), IntToStr(s.Page));
    }
    f.PageE->SetText(u"3");
    f.PageEClick();
    EXPECT_EQ(f.Preview()->PageNo(), 3);
    EXPECT_EQ(f.StatusBar->PanelText(0), u"Страница 3 из 3");
    // An empty text cannot be converted to a number. Calling the handler directly lets the
    // exception reach the test, and the page must be the one from before the call.
    f.PageE->SetText(u"");
    EXPECT_THROW(f.PageEClick(), EConvertError);
    EXPECT_EQ(f.Preview()->PageNo(), 3);
    // Enter in the empty box: the application shows the error in its error box; the page stays.
    std::vector<UnicodeString> shown;
    uint32_t shownFlags = 0;
    // The hook takes the place of the real message box, which would wait for a user and block the
    // test. It records the text and flags and answers OK.
    SetMessageBoxHook([&](const UnicodeString& text, const UnicodeString&, uint32_t flags) {
      shown.push_back(text);
      shownFlags = flags;
      return IDOK;
    });
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(f.PageE->Widget(), &enter);
    // The hook holds references to locals of this lambda, so it is removed before they go out of
    // scope. sendEvent delivers the key at once, so the box has already been answered here.
    SetMessageBoxHook({});
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shownFlags & MB_ICONERROR);
    EXPECT_EQ(f.Preview()->PageNo(), 3);

    // Zoom: buttons, typed values, fitted entries; the page stays.
    f.ZoomPlusB->Click();
    EXPECT_DOUBLE_EQ(f.Preview()->Zoom(), 1.25);
    EXPECT_EQ(f.ZoomCB->Text(), u"125%");
    f.ZoomMinusB->Click();
    // The second click is what passes below the starting value: 1.25 goes to 1.0 and then to 0.75.
    f.ZoomMinusB->Click();
    EXPECT_DOUBLE_EQ(f.Preview()->Zoom(), 0.75);
    EXPECT_EQ(f.ZoomCB->Text(), u"75%");
    // The box accepts a number with or without a percent sign and with blanks anywhere, and then
    // rewrites its text in the plain form. The first entry starts from 75%, so it also proves that
    // the zoom really changes.
    for (const char16_t* typed : {u"150", u" 150 %", u"1 5 0%"}) {
      f.ZoomCB->SetText(typed);
      f.ZoomCBClick();
      EXPECT_DOUBLE_EQ(f.Preview()->Zoom(), 1.5) << UnicodeToUtf8(typed);
      EXPECT_EQ(f.ZoomCB->Text(), u"150%");
    }
    EXPECT_EQ(f.Preview()->PageNo(), 3);
    // Entries 6 and 7 choose a fitting mode instead of a fixed percentage, so the mode is checked
    // here and not the zoom value, which depends on the window's size.
    f.ZoomCB->SelectItem(6);
    EXPECT_EQ(f.Preview()->ZoomMode(), zmPageWidth);
    f.ZoomCB->SelectItem(7);
    EXPECT_EQ(f.Preview()->ZoomMode(), zmWholePage);
    EXPECT_EQ(f.Preview()->PageNo(), 3);

    // Side panels follow their buttons, and the buttons follow the panels.
    f.OutlineB->SetDown(true);
    f.OutlineBClick();
    EXPECT_TRUE(f.Preview()->OutlineVisible());
    // The outline is still open from the step above, so this also shows that the two panels
    // exclude each other: opening the thumbnails releases the outline button.
    f.Preview()->SetThumbnailVisible(true);
    EXPECT_TRUE(f.ThumbB->Down());
    EXPECT_FALSE(f.OutlineB->Down());
    f.Preview()->SetThumbnailVisible(false);
    f.Preview()->SetFindFmVisible(true);
    EXPECT_TRUE(f.FindB->Down());
    f.Preview()->SetFindFmVisible(false);
    EXPECT_FALSE(f.FindB->Down());
  });
  // Blocks in the modal loop until the timer has run the checks above and closed the window. The
  // expectations below therefore look at the state after closing, when the report must have
  // dropped both pointers.
  Report->ShowPreparedReport();
  EXPECT_TRUE(Seen);
  EXPECT_EQ(previews, 1);
  EXPECT_EQ(Report->PreviewForm(), nullptr);
  EXPECT_EQ(Report->Preview(), nullptr);
}

TEST_F(PreviewForm, ShowReportPreparesTheReportIntoTheWindow) {
  Report->SetPreviewPages(Pages);
  std::vector<UnicodeString> cancelCaptions;
  WhenShown([&](TfrxPreviewForm& f) {
    EXPECT_FALSE(f.Preview()->Running());
    EXPECT_EQ(f.Preview()->PageCount(), 3);
    EXPECT_EQ(f.CancelB->Caption(), u"Закрыть");
    EXPECT_EQ(f.StatusBar->PanelText(0), u"Страница 1 из 3");
    for (TToolButton* b : {f.PrintB, f.SaveB, f.FindB, f.OpenB}) EXPECT_TRUE(b->Enabled()) << UnicodeToUtf8(b->Name());
    f.NextB->Click();
    EXPECT_EQ(f.Preview()->PageNo(), 2);
  });
  // The expectations in DuringRun would be skipped silently if it were not called or met a null
  // window, since a failed ASSERT leaves just the lambda. This flag makes the test body notice.
  bool checked = false;
  DuringRun = [&] {
    auto* f = static_cast<TfrxPreviewForm*>(Report->PreviewForm());
    ASSERT_NE(f, nullptr);
    checked = true;
    EXPECT_TRUE(f->Preview()->Running());
    EXPECT_EQ(f->CancelB->Caption(), u"Отмена");
    for (TToolButton* b : {f->PrintB, f->SaveB, f->PdfB, f->EmailB, f->FindB, f->PageSettingsB, f->OpenB, f->DesignerB})
      EXPECT_FALSE(b->Enabled()) << UnicodeToUtf8(b->Name());
    // The window cannot be closed while the report is being prepared.
    f->Close();
    EXPECT_TRUE(f->Showing());
  };
  Report->ShowReport();
  EXPECT_TRUE(Seen);
  EXPECT_TRUE(checked);
  EXPECT_EQ(Report->PreviewForm(), nullptr);
}

TEST_F(PreviewForm, AFailedPreparationClosesTheWindow) {
  // The factory is replaced before the new report is made, so that this report gets the refusing
  // engine. TearDown still restores the factory saved in SetUp.
  frxEngineFactory() = [](TfrxReport* r) -> std::unique_ptr<TfrxCustomEngine> {
    struct Refusing : test::StubEngine {
      using StubEngine::StubEngine;
      bool Run(bool, bool, TfrxPage*) override { return false; }
    };
    return std::make_unique<Refusing>(r);
  };
  // This destroys the report from SetUp, so the fixture's Pages, Page, Title, Data and Cells
  // pointers are stale from here on. The test uses none of them.
  Report = std::make_unique<TfrxReport>();
  Report->EngineOptions()->SetNewSilentMode(simSilent);
  Report->PreviewOptions()->FMaximized = false;
  // A safety net: the window would otherwise stay until the timer closes it.
  WhenShown([&](TfrxPreviewForm&) { ADD_FAILURE() << "the window shows pages"; });
  // The window has to close because Run returned false. If it stayed open with no pages, the timer
  // would close it after ten seconds and set ForcedClose.
  Report->ShowReport();
  EXPECT_FALSE(ForcedClose) << "the window stayed open";
  EXPECT_EQ(Report->PreviewForm(), nullptr);
  EXPECT_EQ(Report->Preview(), nullptr);
}

TEST_F(PreviewForm, AModelessWindowFreesItselfWhenClosed) {
  WritePages();
  Report->PreviewOptions()->FModal = false;
  // With FModal off the call returns while the window is still up, so the test can look at it
  // directly and needs no timer.
  Report->ShowPreparedReport();
  auto* form = static_cast<TfrxPreviewForm*>(Report->PreviewForm());
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->Showing());
  EXPECT_TRUE(form->FreeOnClose());
  EXPECT_EQ(Report->Preview(), form->Preview());
  int closed = 0;
  Report->OnClosePreview = [&](TfrxReport*) { ++closed; };
  form->CancelBClick();
  // Lets the work queued by the close run before the checks. The form may be freed by now, so the
  // checks read the report and not the form pointer.
  ProcessMessages();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(Report->PreviewForm(), nullptr);
  EXPECT_EQ(Report->Preview(), nullptr);
}

TEST_F(PreviewForm, AFreedReportClosesItsModelessWindow) {
  WritePages();
  Report->PreviewOptions()->FModal = false;
  Report->ShowPreparedReport();
  ASSERT_NE(Report->PreviewForm(), nullptr);
  // No expectation follows: the test passes if destroying the report with an open window, and then
  // handling the queued messages, does not crash. TearDown resets the pointer again, which does
  // nothing on null.
  Report.reset();
  ProcessMessages();
}

// A window built by hand for one set of options, without showing it.
class PreviewFormOptions : public PreviewForm {
 protected:
  // The options are set before Init, and the preview is attached to the report before Init as
  // well. Each call replaces the previous window, so a pointer returned earlier is invalid after
  // the next Open.
  TfrxPreviewForm* Open(TfrxPreviewButtons Buttons) {
    Report->PreviewOptions()->FButtons = Buttons;
    Form = std::make_unique<TfrxPreviewForm>(nullptr);
    Report->SetPreview(Form->Preview());
    Form->Init();
    return Form.get();
  }
  void TearDown() override {
    // The window is destroyed while the report its preview is attached to still exists; the base
    // TearDown then frees the report.
    Form.reset();
    PreviewForm::TearDown();
  }
  // Sets the low twelve bits. Options that take something away, such as pbNoClose or pbNoEmail,
  // are not part of it and are added through With.
  static TfrxPreviewButtons All() { return 0x0FFF; }
  // The option's ordinal is its bit position: for ordinal 3 the mask is 1 << 3 = 8, and 0x0FFF
  // becomes 0x0FF7. The operators widen to unsigned int, hence the cast back.
  static TfrxPreviewButtons Without(TfrxPreviewButtons b, TfrxPreviewButton x) {
    return static_cast<TfrxPreviewButtons>(b & ~(1u << x));
  }
  static TfrxPreviewButtons With(TfrxPreviewButtons b, TfrxPreviewButton x) {
    return static_cast<TfrxPreviewButtons>(b | (1u << x));
  }
  std::unique_ptr<TfrxPreviewForm> Form;
};

TEST_F(PreviewFormOptions, ButtonsFollowThePreviewOptions) {
  TfrxPreviewForm* f = Open(Without(All(), pbNavigator));
  for (TToolButton* b : {f->FirstB, f->PriorB, f->NextB, f->LastB, f->Sep5})
    EXPECT_FALSE(b->Visible()) << UnicodeToUtf8(b->Name());
  // A separator disappears with the group of buttons it belongs to, so that two of them do not end
  // up side by side. Sep3 and Sep2 are checked the same way below.
  EXPECT_FALSE(f->Sep4->Visible());
  EXPECT_TRUE(f->ZoomPlusB->Visible());
  EXPECT_TRUE(f->FullScreenBtn->Visible());
  EXPECT_TRUE(f->CancelB->Visible());

  f = Open(Without(With(All(), pbNoClose), pbZoom));
  for (TToolButton* b : {f->Sep1, f->ZoomPlusB, f->ZoomMinusB, f->FullScreenBtn})
    EXPECT_FALSE(b->Visible()) << UnicodeToUtf8(b->Name());
  EXPECT_FALSE(f->Sep3->Visible());
  EXPECT_FALSE(f->CancelB->Visible());
  EXPECT_TRUE(f->FirstB->Visible());

  f = Open(With(All(), pbNoFullScreen));
  EXPECT_FALSE(f->FullScreenBtn->Visible());
  EXPECT_FALSE(f->ToolBar->ShowCaptions());
  Report->PreviewOptions()->FShowCaptions = true;
  // A new window is opened after changing the caption option, since the option is applied when a
  // window is set up.
  f = Open(All());
  EXPECT_TRUE(f->ToolBar->ShowCaptions());
  EXPECT_EQ(f->PrintB->Caption(), u"Печать");
  Report->PreviewOptions()->FShowCaptions = false;
  f = Open(Without(Without(All(), pbPageSetup), pbEdit));
  EXPECT_FALSE(f->Sep2->Visible());
}

TEST_F(PreviewFormOptions, TheExportMenuListsTheRegisteredFilters) {
  // The order of creation matters: the menu is expected to list the CSV filter before the PDF one.
  // The mail filter is found by the window but gets no menu entry.
  TestCsvExport csv(nullptr);
  TfrxPDFExport pdf(nullptr);
  TfrxMailExport mail(nullptr);
  auto captions = [](TPopupMenu* m) {
    std::vector<UnicodeString> out;
    for (int i = 0; i < m->Count(); ++i) out.push_back(m->Items(i)->Caption());
    return out;
  };

  const TfrxPreviewButtons base = Without(All(), pbExportQuick);
  TfrxPreviewForm* f = Open(base);
  EXPECT_EQ(captions(f->ExportPopup),
            (std::vector<UnicodeString>{u"Готовый отчет...", u"-", u"Файл CSV...", u"Документ PDF..."}));
  EXPECT_EQ(f->PDFExport(), &pdf);
  EXPECT_EQ(f->EmailExport(), &mail);
  // Quick exports stay hidden without pbExportQuick.
  EXPECT_FALSE(f->PdfB->Visible());
  EXPECT_FALSE(f->EmailB->Visible());

  f = Open(All());
  EXPECT_TRUE(f->PdfB->Visible());
  EXPECT_TRUE(f->EmailB->Visible());
  f = Open(With(All(), pbNoEmail));
  EXPECT_TRUE(f->PdfB->Visible());
  EXPECT_FALSE(f->EmailB->Visible());

  // Leaving out either half of the menu also removes the separator, so it never starts or ends
  // with one.
  f = Open(Without(base, pbExport));
  EXPECT_EQ(captions(f->ExportPopup), (std::vector<UnicodeString>{u"Готовый отчет..."}));
  f = Open(Without(base, pbSave));
  EXPECT_EQ(captions(f->ExportPopup), (std::vector<UnicodeString>{u"Файл CSV...", u"Документ PDF..."}));
  // Each export item carries its filter's registry position.
  TfrxExportFilterCollection& registry = frxExportFilterRegistry();
  // The lambda captures f by reference and so reads the menu of the window opened last, the one
  // without the prepared report entry. That is why position 0 is already the first filter.
  const auto at = [&](int i) { return registry.GetExportFilterItem(static_cast<int>(f->ExportPopup->Items(i)->Tag())).Filter; };
  EXPECT_EQ(at(0), &csv);
  EXPECT_EQ(at(1), &pdf);
}

TEST_F(PreviewFormOptions, TheContextMenuRepeatsTheToolsUpToTheSecondSeparator) {
  TfrxPreviewForm* f = Open(All());
  std::vector<UnicodeString> got;
  for (int i = 0; i < f->RightMenu->Count(); ++i) got.push_back(f->RightMenu->Items(i)->Caption());
  // Hidden entries count too: the collapse and expand items hold positions 0 and 1 although they
  // are not shown. This puts print at 3 and save at 5, the positions used below and in the next
  // test.
  EXPECT_EQ(got, (std::vector<UnicodeString>{u"Свернуть все", u"Раскрыть все", u"-", u"Печать", u"Открыть",
                                             u"Сохранить", u"-", u"Увеличить", u"Уменьшить", u"Во весь экран"}));
  // No drill-down group headers: the expand and collapse items stay hidden.
  EXPECT_FALSE(f->CollapseMI->Visible());
  EXPECT_FALSE(f->ExpandMI->Visible());
  // The save item carries the export menu.
  EXPECT_EQ(f->RightMenu->Items(5)->Count(), f->ExportPopup->Count());
}

TEST_F(PreviewFormOptions, ToolsAreDisabledWithoutPages) {
  TfrxPreviewForm* f = Open(All());
  EXPECT_EQ(f->Preview()->PageCount(), 0);
  for (TToolButton* b : {f->PrintB, f->SaveB, f->FindB, f->PageSettingsB})
    EXPECT_FALSE(b->Enabled()) << UnicodeToUtf8(b->Name());
  // Opening a prepared file needs no pages, so this button stays enabled while those that work on
  // pages do not.
  EXPECT_TRUE(f->OpenB->Enabled());
  EXPECT_FALSE(f->RightMenu->Items(3)->Enabled());  // the print item follows its button
}

TEST_F(PreviewFormOptions, StatusTextsAndFullScreen) {
  TfrxPreviewForm* f = Open(All());
  // The second argument chooses the panel: false writes panel 1, true writes the hint panel 2.
  // Clearing the hint must leave the message in panel 1 alone, as checked at the end of this
  // block.
  f->SetMessageText(u"Подготовка", false);
  EXPECT_EQ(f->StatusBar->PanelText(1), u"Подготовка");
  f->SetMessageText(u"", true);
  EXPECT_EQ(f->StatusBar->PanelText(2), u"");
  f->SetMessageText(u"Подсказка", true);
  EXPECT_EQ(f->StatusBar->PanelText(2), u"Подсказка");
  f->SetMessageText(u"", true);
  EXPECT_EQ(f->StatusBar->PanelText(2), u"");
  EXPECT_EQ(f->StatusBar->PanelText(1), u"Подготовка");

  f->FormResize();
  // Integer division gives 603 / 2 = 301, and the added 1 brings it to the rounded width.
  EXPECT_EQ(f->StatusBar->PanelWidth(1), (803 - 200) / 2 + 1);  // 301.5 rounds to the even 302
  EXPECT_EQ(f->StatusBar->PanelWidth(2), 302);

  f->Show();
  f->SwitchToFullScreen();
  EXPECT_TRUE(f->FullScreen());
  EXPECT_FALSE(f->ToolBar->Visible());
  EXPECT_FALSE(f->StatusBar->Visible());
  EXPECT_EQ(f->BorderStyle(), bsNone);
  // A double click is the way back out of full screen. It must restore the tool bar and the
  // sizeable border as well as the flag.
  f->PreviewDoubleClick();
  EXPECT_FALSE(f->FullScreen());
  EXPECT_TRUE(f->ToolBar->Visible());
  EXPECT_EQ(f->BorderStyle(), bsSizeable);
  f->Hide();
}

// The first control of class C inside Owner whose caption is Caption, or null.
template <class C>
C* FindByCaption(TComponent* Owner, const UnicodeString& Caption) {
  // The search goes depth first: a child is tested, then everything below it, and then its next
  // sibling. The class test comes first, so Caption is read just on controls of class C.
  for (int i = 0; i < Owner->ComponentCount(); ++i) {
    TComponent* c = Owner->Components(i);
    if (auto* found = dynamic_cast<C*>(c); found != nullptr && found->Caption() == Caption) return found;
    if (C* inner = FindByCaption<C>(c, Caption)) return inner;
  }
  return nullptr;
}

TEST_F(PreviewFormOptions, PageSettingsTurnTheCurrentPreparedPage) {
  WritePages();
  TfrxPreviewForm* f = Open(All());
  // Page numbers in the preview count from 1 and those in the store from 0, so this is the page
  // read back below as index 1.
  f->Preview()->SetPageNo(2);
  bool answered = false;
  TTimer timer(nullptr);
  timer.SetInterval(50);
  // The click on the page settings button blocks inside the modal dialog, so the answers have to
  // come from a timer started beforehand. Ticks before the dialog is active do nothing.
  timer.OnTimer = [&](TComponent*) {
    TForm* dialog = Application().ActiveForm();
    if (dialog == nullptr) return;
    timer.SetEnabled(false);
    answered = true;
    auto* landscape = FindByCaption<TRadioButton>(dialog, u"Альбомная");
    auto* ok = FindByCaption<TButton>(dialog, u"ОК");
    // If a control is missing, the dialog is cancelled so that the test cannot hang. The page then
    // keeps its orientation and the check after the click fails.
    if (landscape == nullptr || ok == nullptr) {
      dialog->SetModalResult(mrCancel);
      return;
    }
    landscape->SetChecked(true);
    ok->Click();
  };
  timer.SetEnabled(true);
  f->PageSettingsB->Click();
  ASSERT_TRUE(answered);
  EXPECT_EQ(Pages->GetPage(1)->Orientation(), poLandscape);
  const TPoint turned = Pages->GetPageSize(1);
  EXPECT_GT(turned.X, turned.Y);
  // The first page must still be taller than wide: the dialog turns the current page and not the
  // whole report.
  const TPoint kept = Pages->GetPageSize(0);
  EXPECT_LT(kept.X, kept.Y);
}

TEST_F(PreviewFormOptions, ScreenshotOfTheWindow) {
  TfrxPDFExport pdf(nullptr);
  WritePages();
  Report->PreviewOptions()->FButtons = With(All(), pbExportQuick);
  Report->PreviewOptions()->FOutlineVisible = false;
  Form = std::make_unique<TfrxPreviewForm>(nullptr);
  Report->SetPreview(Form->Preview());
  Form->Init();
  Form->Show();
  // Handles pending messages so that the window is laid out before its thumbnails are opened. The
  // second call below does the same before the picture is taken.
  ProcessMessages();
  Form->Preview()->SetThumbnailVisible(true);
  Form->SetMessageText(u"Готово", false);
  ProcessMessages();
  const std::filesystem::path out = std::filesystem::temp_directory_path() / "vemora-preview-window.png";
  ASSERT_TRUE(Form->SaveScreenshot(Utf8ToUnicode(out.string())));
  EXPECT_GT(std::filesystem::file_size(out), 10000u);
  // VEMORA_WRITE_DOCS=1 refreshes the picture kept with the documentation.
  if (const char* docs = std::getenv("VEMORA_WRITE_DOCS"); docs != nullptr && docs[0] == '1')
    std::filesystem::copy_file(out, std::filesystem::path(VEMORA_SOURCE_DIR) / "docs" / "preview-window.png",
                               std::filesystem::copy_options::overwrite_existing);
  // The temporary picture is deleted after the optional copy, which needs it as its source.
  std::filesystem::remove(out);
  Form->Hide();
}

}  // namespace
