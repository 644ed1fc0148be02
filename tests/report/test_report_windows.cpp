// The report's small windows: progress, password and inheritance conflict, driven as a user
// would drive them (button clicks, typing) from timers while they are shown.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "ReportFixtures.h"
#include "WindowDriving.h"
#include "platform/forms/Application.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/WindowTools.h"
#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"
#include "report/frxInheritError.h"
#include "report/frxPassword.h"
#include "report/frxProgress.h"
#include "report/frxReport.h"

namespace vemora {
namespace {

using test::LoadReportBytes;
using test::SaveReportBytes;
using test::ScreenshotPath;
using test::WhenModal;

// The prompts as the library starts with them, before any test replaces them.
TfrxPasswordPrompt gStartPasswordPrompt;
TfrxInheritConflictPrompt gStartInheritPrompt;

// googletest calls this SetUp after static initialisation and before the first test, so it sees
// the prompts that the library installed itself. Reading them in a global initialiser would depend
// on the order in which source files are initialised.
class StartPrompts : public ::testing::Environment {
 public:
  void SetUp() override {
    gStartPasswordPrompt = frxPasswordPrompt();
    gStartInheritPrompt = frxInheritConflictPrompt();
  }
};
// googletest takes ownership of the object. The variable exists so that the registration runs
// during static initialisation, ahead of the test run.
const auto* const gStartPrompts = ::testing::AddGlobalTestEnvironment(new StartPrompts);

// button is the one whose state changes, buttons are those held down afterwards. A move during a
// drag therefore passes NoButton and LeftButton, a release LeftButton and NoButton. The global
// position is worked out from where the widget is at the time of the call.
void SendMouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// ---- progress window ----------------------------------------------------------------------

TEST(ProgressWindow, CaptionsAndLayout) {
  TfrxProgress p;
  EXPECT_EQ(p.CancelB->Caption(), U8("Отмена"));
  EXPECT_EQ(p.BorderStyle(), bsNone);
  EXPECT_EQ(p.ClientWidth(), 271);
  EXPECT_EQ(p.ClientHeight(), 101);
  // The panel covers the whole client area. The label and the bar share the left edge 16 and the
  // width 237, so their right edges line up at 253.
  EXPECT_EQ(p.Panel1->Width(), 271);
  EXPECT_EQ(p.Panel1->Height(), 101);
  EXPECT_EQ(p.LMessage->Left(), 16);
  EXPECT_EQ(p.LMessage->Width(), 237);
  EXPECT_EQ(p.LMessage->Height(), 20);
  EXPECT_EQ(p.Bar->Left(), 16);
  EXPECT_EQ(p.Bar->Top(), 37);
  EXPECT_EQ(p.Bar->Width(), 237);
  EXPECT_EQ(p.Bar->Height(), 17);
  EXPECT_EQ(p.Bar->Min(), 0);
  EXPECT_EQ(p.Bar->Max(), 100);
  EXPECT_EQ(p.Bar->Step(), 1);
  EXPECT_EQ(p.CancelB->Left(), 100);
  EXPECT_EQ(p.CancelB->Top(), 64);
  EXPECT_EQ(p.CancelB->Width(), 75);
  EXPECT_EQ(p.CancelB->Height(), 25);
  EXPECT_TRUE(p.CancelB->Cancel());
  EXPECT_EQ(p.CancelB->ModalResult(), mrCancel);
  EXPECT_EQ(p.Position(), 0);
  EXPECT_FALSE(p.Showing());
}

TEST(ProgressWindow, MessageOnlyRunHidesTheBar) {
  TfrxProgress p;
  // The arguments are the bar's maximum, the message, whether there is a cancel button and whether
  // there is a bar. Without a bar the label moves down, to 35 instead of 15.
  p.Execute(0, u"", true, false);
  EXPECT_TRUE(p.Showing());
  EXPECT_FALSE(p.Bar->Visible());
  EXPECT_EQ(p.LMessage->Top(), 35);
  EXPECT_TRUE(p.CancelB->Visible());
  EXPECT_FALSE(p.Terminated());
  EXPECT_EQ(p.Bar->Max(), 0);
  p.Tick();
  EXPECT_EQ(p.Position(), 0) << "no room on a bar of maximum 0";
  p.SetMessage(u"Готовится страница 3");
  EXPECT_EQ(p.Message(), u"Готовится страница 3");
  EXPECT_EQ(p.LMessage->Caption(), u"Готовится страница 3");
}

TEST(ProgressWindow, TicksStopAtTheMaximum) {
  TfrxProgress p;
  p.Execute(3, U8("Подождите..."), false, true);
  EXPECT_TRUE(p.Bar->Visible());
  EXPECT_EQ(p.LMessage->Top(), 15);
  EXPECT_FALSE(p.CancelB->Visible());
  EXPECT_EQ(p.LMessage->Caption(), U8("Подождите..."));
  // Five ticks against a maximum of 3 leave the position at 3. The window's own position and the
  // bar's must agree.
  for (int i = 0; i < 5; ++i) p.Tick();
  EXPECT_EQ(p.Position(), 3);
  EXPECT_EQ(p.Bar->Position(), 3);
  p.Reset();
  EXPECT_EQ(p.Position(), 0);
  // A new run starts again from 0 with its own maximum.
  p.Tick();
  p.Execute(10, u"", true, true);
  EXPECT_EQ(p.Position(), 0);
  p.Tick();
  EXPECT_EQ(p.Position(), 1);
}

TEST(ProgressWindow, CancelTerminatesUntilTheNextRun) {
  TfrxProgress p;
  p.Execute(0, u"", true, false);
  p.CancelB->Click();
  EXPECT_TRUE(p.Terminated());
  EXPECT_FALSE(p.Showing()) << "terminating hides the window";
  // A tick must not clear the terminated flag. Only Execute does that, and it shows the window
  // again as well.
  p.Tick();
  EXPECT_TRUE(p.Terminated());
  p.Execute(0, u"", true, false);
  EXPECT_FALSE(p.Terminated());
  EXPECT_TRUE(p.Showing());
}

TEST(ProgressWindow, DisablesTheActiveFormWhileItExists) {
  TForm owner;
  owner.SetClientWidth(400);
  owner.SetClientHeight(300);
  bool checked = false;
  // The callback has to be set before ShowModal, which blocks until the form gets a modal result.
  // The progress window is created inside it because only then is there an active form to remember
  // and disable.
  WhenModal([&](TForm& active) {
    EXPECT_EQ(&active, &owner);
    {
      auto p = std::make_unique<TfrxProgress>(nullptr);
      EXPECT_EQ(p->RememberedForm(), &owner);
      EXPECT_FALSE(owner.Enabled());
      p->Execute(0, u"", true, false);
      p->Hide();
      EXPECT_TRUE(owner.Enabled()) << "hiding enables the form again";
      p->Execute(0, u"", true, false);
      // The form is disabled by hand so that the following check proves that the destructor
      // enables it, whatever state Hide and Execute left behind.
      owner.SetEnabled(false);
      p.reset();
      EXPECT_TRUE(owner.Enabled()) << "freeing enables the form again";
    }
    // Setting this flag shows that the callback ran to its end; otherwise a callback that never
    // ran would leave its checks unnoticed.
    checked = true;
    owner.SetModalResult(mrOk);
  });
  EXPECT_EQ(owner.ShowModal(), mrOk);
  EXPECT_TRUE(checked);
}

TEST(ProgressWindow, OutlivesTheFormItDisabled) {
  auto owner = std::make_unique<TForm>(nullptr);
  std::unique_ptr<TfrxProgress> p;
  WhenModal([&](TForm&) {
    p = std::make_unique<TfrxProgress>(nullptr);
    owner->SetModalResult(mrOk);
  });
  owner->ShowModal();
  ASSERT_EQ(p->RememberedForm(), owner.get());
  owner.reset();
  // The remembered pointer has to be cleared when the form is destroyed. Hide and the destructor
  // both enable that form again and would otherwise touch freed memory.
  EXPECT_EQ(p->RememberedForm(), nullptr);
  p->Hide();
  p.reset();  // nothing to enable any more
}

TEST(ProgressWindow, DraggedByAnyPointOfItsFace) {
  TfrxProgress p;
  p.Execute(0, u"", true, false);
  QWidget* window = p.Widget();
  QWidget* label = p.LMessage->Widget();
  const QPoint before = window->pos();
  // The events go to the label, yet the whole window has to move. From (5, 5) to (35, 25) is a
  // distance of 30 by 20, which is exactly how far the window must travel.
  SendMouse(label, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
  SendMouse(label, QEvent::MouseMove, QPoint(35, 25), Qt::NoButton, Qt::LeftButton);
  SendMouse(label, QEvent::MouseButtonRelease, QPoint(35, 25), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(window->pos(), before + QPoint(30, 20));
  // A press that the button takes is a click, not a drag.
  const QPoint after = window->pos();
  QWidget* button = p.CancelB->Widget();
  SendMouse(button, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
  SendMouse(button, QEvent::MouseMove, QPoint(40, 15), Qt::NoButton, Qt::LeftButton);
  // The release is back inside the button, so the press counts as a click and terminates the run,
  // while the move in between leaves the window where it was.
  SendMouse(button, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(window->pos(), after);
  EXPECT_TRUE(p.Terminated());
}

TEST(ProgressWindow, Screenshot) {
  TfrxProgress p;
  p.Execute(0, u"", true, false);
  p.SetMessage(Format(frxResources().Get(u"prRunning"), {Variant(12)}));
  // Pending layout and paint events are handled first, so that the picture shows the new message.
  ProcessMessages();
  EXPECT_TRUE(p.SaveScreenshot(UnicodeString(ScreenshotPath("progress-window.png").u16string())));
}

// ---- how a report drives it ---------------------------------------------------------------

// A builder that only tells which pass runs.
class PassEngine : public TfrxCustomEngine {
 public:
  using TfrxCustomEngine::TfrxCustomEngine;
  // The overrides do nothing because the tests below never build a page. They only need an engine
  // whose final-pass flag can be set.
  void EndPage() override {}
  void NewColumn() override {}
  void NewPage() override {}
  void ShowBand(TfrxBand*) override {}
  void ShowBand(const TClassInfo&) override {}
  double HeaderHeight() override { return 0; }
  double FooterHeight() override { return 0; }
  double FreeSpace() override { return 0; }
  Variant GetAggregateValue(const UnicodeString&, const UnicodeString&, TfrxBand*, int32_t) override { return {}; }
  bool Run(bool, bool, TfrxPage*) override { return true; }
};

TEST(ReportProgress, WhichRunsGetAWindow) {
  // The table follows one rule: a window needs show to be true and threadSafe to be false, and for
  // ptRunning also oldStyle. Exporting and printing don't depend on oldStyle.
  struct Case {
    bool oldStyle, show, threadSafe;
    TfrxProgressType type;
    bool window;
  } cases[] = {
      {false, true, false, ptRunning, false},   // preparation shows in the preview instead
      {true, true, false, ptRunning, true},     // old-style preparation
      {false, true, false, ptExporting, true},
      {false, true, false, ptPrinting, true},
      {false, false, false, ptExporting, false},
      {true, false, false, ptRunning, false},
      {true, true, true, ptRunning, false},     // thread-safe: no window, ever
      {false, true, true, ptPrinting, false},
  };
  for (const Case& c : cases) {
    TfrxReport r;
    r.SetOldStyleProgress(c.oldStyle);
    r.SetShowProgress(c.show);
    r.EngineOptions()->SetEnableThreadSafe(c.threadSafe);
    // The rule is checked twice, as a plain question and through Start. Stop is called in each
    // case, so it also has to cope with a run that never had a window.
    EXPECT_EQ(TfrxReportProgressWindow::UsesWindow(r, c.type), c.window)
        << c.oldStyle << c.show << c.threadSafe << int(c.type);
    TfrxReportProgressWindow holder;
    holder.Start(r, c.type);
    EXPECT_EQ(holder.Window() != nullptr, c.window);
    holder.Stop(r, c.type);
    EXPECT_EQ(holder.Window(), nullptr);
  }
}

TEST(ReportProgress, MessagesPerPage) {
  TfrxReport plain;
  EXPECT_EQ(TfrxReportProgressWindow::MessageFor(plain, ptRunning, 3), U8("Готовится страница 3"));
  EXPECT_EQ(TfrxReportProgressWindow::MessageFor(plain, ptExporting, 4), U8("Экспорт страницы 4"));
  EXPECT_EQ(TfrxReportProgressWindow::MessageFor(plain, ptPrinting, 5), U8("Печатается страница 5"));

  TfrxEngineFactory saved = frxEngineFactory();
  // A report gets its engine from this global factory, so it must be replaced before twoPass is
  // created. The inner block destroys that report before the factory is put back.
  frxEngineFactory() = [](TfrxReport* r) { return std::make_unique<PassEngine>(r); };
  {
    TfrxReport twoPass;
    ASSERT_NE(twoPass.Engine(), nullptr);
    twoPass.EngineOptions()->SetDoublePass(true);
    twoPass.Engine()->SetFinalPass(false);
    // The first-pass text needs both conditions, double pass on and final pass not reached. With
    // either one changed, as in the next two checks, page 2 gets the ordinary text.
    EXPECT_EQ(TfrxReportProgressWindow::MessageFor(twoPass, ptRunning, 2), U8("Первый проход: страница 2"));
    twoPass.Engine()->SetFinalPass(true);
    EXPECT_EQ(TfrxReportProgressWindow::MessageFor(twoPass, ptRunning, 2), U8("Готовится страница 2"));
    twoPass.EngineOptions()->SetDoublePass(false);
    twoPass.Engine()->SetFinalPass(false);
    EXPECT_EQ(TfrxReportProgressWindow::MessageFor(twoPass, ptRunning, 2), U8("Готовится страница 2"));
  }
  frxEngineFactory() = saved;
}

TEST(ReportProgress, CancelStopsTheRun) {
  TfrxReport r;
  TfrxReportProgressWindow holder;
  holder.Start(r, ptExporting);
  TfrxProgress* w = holder.Window();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->Showing());
  EXPECT_TRUE(w->CancelB->Visible());
  EXPECT_FALSE(w->Bar->Visible());
  EXPECT_EQ(w->Message(), u"");
  holder.Progress(r, ptExporting, 1);
  EXPECT_EQ(w->Message(), U8("Экспорт страницы 1"));
  EXPECT_FALSE(r.Terminated());
  w->CancelB->Click();
  // The window and the report each have their own terminated flag. After the click, this Progress
  // call must have carried the cancellation over to the report.
  holder.Progress(r, ptExporting, 2);
  EXPECT_TRUE(r.Terminated());
  // A new run frees the old window and shows a fresh one.
  holder.Start(r, ptPrinting);
  // The window is read from the holder again because w points to the one just freed.
  ASSERT_NE(holder.Window(), nullptr);
  EXPECT_FALSE(holder.Window()->Terminated());
  holder.Stop(r, ptPrinting);
  EXPECT_EQ(holder.Window(), nullptr);
}

// ---- password window ----------------------------------------------------------------------

TEST(PasswordWindow, CaptionsAndLayout) {
  TfrxPasswordForm f;
  // The built-in table has no texts for 5000 and 5001: they read as their keys.
  EXPECT_EQ(f.Caption(), u"5000");
  EXPECT_EQ(f.PasswordL->Caption(), u"5001");
  EXPECT_EQ(f.OkB->Caption(), U8("ОК"));
  EXPECT_EQ(f.CancelB->Caption(), U8("Отмена"));
  EXPECT_EQ(f.BorderStyle(), bsDialog);
  EXPECT_EQ(f.Position(), poScreenCenter);
  EXPECT_EQ(f.ClientWidth(), 252);
  EXPECT_EQ(f.ClientHeight(), 92);
  // Left, top, width and height of each control. The buttons stand on one line with a gap of 5: OK
  // ends at 88 + 75 = 163 and Cancel begins at 168.
  const struct { TControl* c; int l, t, w, h; } boxes[] = {
      {f.PasswordL, 88, 8, 157, 13}, {f.Image1, 8, 8, 43, 48}, {f.PasswordE, 88, 28, 157, 21},
      {f.OkB, 88, 60, 75, 25},       {f.CancelB, 168, 60, 75, 25},
  };
  for (const auto& b : boxes) {
    EXPECT_EQ(b.c->Left(), b.l);
    EXPECT_EQ(b.c->Top(), b.t);
    EXPECT_EQ(b.c->Width(), b.w);
    EXPECT_EQ(b.c->Height(), b.h);
  }
  // Default makes Enter press this button and Cancel makes Escape press the other. Their modal
  // results are what end the dialog.
  EXPECT_TRUE(f.OkB->Default());
  EXPECT_EQ(f.OkB->ModalResult(), mrOk);
  EXPECT_TRUE(f.CancelB->Cancel());
  EXPECT_EQ(f.CancelB->ModalResult(), mrCancel);
  EXPECT_FALSE(f.Image1->Empty());
}

TEST(PasswordWindow, OkGivesTheTypedTextCancelGivesNothing) {
  // The window is modal, so the typing and the click must be arranged before the prompt is called.
  // The click sets the modal result, which lets the prompt return.
  WhenModal([](TForm& form) {
    auto* f = dynamic_cast<TfrxPasswordForm*>(&form);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(form.Widget()->focusWidget(), f->PasswordE->Widget()) << "the edit is first in the tab order";
    f->PasswordE->SetText(u"Пароль1");
    f->OkB->Click();
  });
  UnicodeString typed;
  EXPECT_TRUE(frxPasswordFormPrompt(typed));
  EXPECT_EQ(typed, u"Пароль1");

  WhenModal([](TForm& form) {
    static_cast<TfrxPasswordForm&>(form).PasswordE->SetText(u"Пароль1");
    static_cast<TfrxPasswordForm&>(form).CancelB->Click();
  });
  // Cleared so that the text of the first run can't be mistaken for something the cancelled prompt
  // returned.
  typed.clear();
  EXPECT_FALSE(frxPasswordFormPrompt(typed));
  EXPECT_EQ(typed, u"");
}

TEST(PasswordWindow, ProtectedTemplateOpensWithTheRightPasswordOnly) {
  TfrxReport source;
  source.ReportOptions()->FPassword = u"Пароль1";
  const std::string bytes = SaveReportBytes(source);

  TfrxPasswordPrompt saved = frxPasswordPrompt();
  // Puts the real window behind the report's hook, so the load below goes through the whole chain:
  // load, prompt, window, comparison. The previous hook is restored at the end.
  frxPasswordPrompt() = frxPasswordFormPrompt;
  int shown = 0;
  WhenModal([&](TForm& form) {
    ++shown;
    auto& f = static_cast<TfrxPasswordForm&>(form);
    f.PasswordE->SetText(u"Пароль1");
    f.OkB->Click();
  });
  TfrxReport r;
  LoadReportBytes(r, bytes);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(r.PagesCount(), 1);

  WhenModal([&](TForm& form) {
    ++shown;
    auto& f = static_cast<TfrxPasswordForm&>(form);
    f.PasswordE->SetText(u"пароль1");  // letter case counts
    f.OkB->Click();
  });
  TfrxReport refused;
  // Keeps the refusal in Errors() instead of throwing, so that the page count and the message can
  // be checked.
  refused.EngineOptions()->SetNewSilentMode(simSilent);
  LoadReportBytes(refused, bytes);
  EXPECT_EQ(shown, 2) << "one wrong entry ends the attempt";
  EXPECT_EQ(refused.PagesCount(), 0);
  EXPECT_GE(refused.Errors()->IndexOf(frxResources().Get(u"Invalid password")), 0);
  frxPasswordPrompt() = saved;
}

TEST(PasswordWindow, IsTheDefaultPromptAndAnswersCancelWithoutAUser) {
  using Fn = bool (*)(UnicodeString&);
  // target returns a pointer only if the stored callable has exactly the type asked for, so Fn
  // must match the function's signature. The copy taken at the start is examined because other
  // tests replace the live hook.
  ASSERT_NE(gStartPasswordPrompt.target<Fn>(), nullptr);
  EXPECT_EQ(*gStartPasswordPrompt.target<Fn>(), &frxDefaultPasswordPrompt);
  // Tests run on the off-screen platform: nobody could answer, so nothing is shown.
  EXPECT_FALSE(GuiAvailable());
  // GuiAvailable() is false here, so the prompt must return false at once and not wait in a modal
  // loop. No form may be left active afterwards.
  UnicodeString typed = u"x";
  EXPECT_FALSE(frxDefaultPasswordPrompt(typed));
  EXPECT_EQ(ActiveForm(), nullptr);
}

TEST(PasswordWindow, Screenshot) {
  TfrxPasswordForm f;
  WhenModal([](TForm& form) {
    auto& pf = static_cast<TfrxPasswordForm&>(form);
    pf.PasswordE->SetText(u"secret");
    ProcessMessages();
    EXPECT_TRUE(pf.SaveScreenshot(UnicodeString(ScreenshotPath("password-window.png").u16string())));
    // Without this click ShowModal would not return and the test would hang.
    pf.CancelB->Click();
  });
  f.ShowModal();
}

// ---- inheritance-conflict window ----------------------------------------------------------

TEST(InheritErrorWindow, IsTheDefaultPromptAndAnswersCancelWithoutAUser) {
  using Fn = bool (*)(bool&);
  // The same check as for the password prompt: the stored function is compared by address, using
  // the copy made before any test ran.
  ASSERT_NE(gStartInheritPrompt.target<Fn>(), nullptr);
  EXPECT_EQ(*gStartInheritPrompt.target<Fn>(), &frxDefaultInheritConflictPrompt);
  bool deleteMode = true;
  // False means cancel, so the value of deleteMode carries no decision in this case.
  EXPECT_FALSE(frxDefaultInheritConflictPrompt(deleteMode));
}

}  // namespace
}  // namespace vemora
