/*
 * Drives forms, controls and dialogs with no user present. ShowModal blocks its caller, so
 * WhenShown sets up a timer beforehand that acts from inside the modal loop and ends it. Message
 * boxes and file dialogs are answered by hooks, and the test that sets them clears them again,
 * since the last test relies on no message box hook being left.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "platform/forms/Application.h"
#include "platform/forms/Cursors_p.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Form.h"
#include "platform/forms/StdCtrls.h"

namespace vemora {
namespace {

void WhenShown(TForm& form, std::function<void()> action) {
  auto* timer = new TTimer(&form);
  timer->SetInterval(1);
  // The timer and the action are captured by value, because the handler runs after this function
  // has returned.
  timer->OnTimer = [timer, action](TComponent*) {
    // The timer is stopped first, so that the action runs once even if it takes longer than the
    // interval.
    timer->SetEnabled(false);
    action();
  };
}

TEST(Forms, EveryCursorNumberHasAShape) {
  // Qt needs its application object before pixmaps can be created, and two of the cursors are
  // built from them.
  Application();
  struct Case {
    int cursor;
    Qt::CursorShape shape;
  };
  // Numbers without a shape of their own, such as 999, fall back to the arrow.
  for (Case c : {Case{0, Qt::ArrowCursor}, Case{-2, Qt::ArrowCursor}, Case{-21, Qt::PointingHandCursor},
                 Case{-22, Qt::SizeAllCursor}, Case{150, Qt::OpenHandCursor}, Case{999, Qt::ArrowCursor}})
    EXPECT_EQ(QtCursorOf(c.cursor).shape(), c.shape) << c.cursor;
  // The zoom and format cursors are pictures of their own.
  for (int cursor : {151, 152}) {
    const QCursor q = QtCursorOf(cursor);
    EXPECT_EQ(q.shape(), Qt::BitmapCursor) << cursor;
    EXPECT_FALSE(q.pixmap().isNull()) << cursor;
    EXPECT_TRUE(q.pixmap().rect().contains(q.hotSpot())) << cursor;
  }
}

TEST(Forms, ButtonsEndTheModalLoopWithTheirResult) {
  for (int result : {mrOk, mrCancel, mrYes}) {
    TForm form;
    form.SetClientWidth(200);
    form.SetClientHeight(100);
    auto* b = new TButton(&form);
    b->SetModalResult(result);
    bool shown = false, hidden = false;
    form.OnShow = [&](TComponent*) { shown = true; };
    form.OnHide = [&](TComponent*) { hidden = true; };
    // The click hands the button's modal result to the form, which ends the loop, and ShowModal
    // returns that result.
    WhenShown(form, [&] { b->Click(); });
    EXPECT_EQ(form.ShowModal(), result);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(form.ClientWidth(), 200);
  }
}

TEST(Forms, OnHideMayChangeTheResultAndCloseCancels) {
  TForm form;
  // OnHide runs before ShowModal returns its result, so the mrCancel set here replaces the mrOk
  // that ended the loop.
  form.OnHide = [&](TComponent*) { form.SetModalResult(mrCancel); };
  WhenShown(form, [&] { form.SetModalResult(mrOk); });
  EXPECT_EQ(form.ShowModal(), mrCancel);
  TForm other;
  WhenShown(other, [&] { other.Close(); });
  EXPECT_EQ(other.ShowModal(), mrCancel);
}

TEST(Forms, ControlsHoldTheirValues) {
  TForm form;
  auto* box = new TGroupBox(&form);
  box->SetBounds(4, 4, 150, 90);
  auto* combo = new TComboBox(box);
  // The pointers are just numbers used as tags and are never dereferenced.
  combo->Items().AddObject(u"один", reinterpret_cast<void*>(1));
  combo->Items().AddObject(u"два", reinterpret_cast<void*>(2));
  int clicks = 0;
  combo->OnClick = [&](TComponent*) { ++clicks; };
  // Setting the index from code raises no OnClick, while SelectItem raises it as a user's choice
  // would.
  combo->SetItemIndex(1);
  EXPECT_EQ(clicks, 0);
  combo->SelectItem(0);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(combo->Text(), u"один");
  EXPECT_EQ(combo->Items().Objects(1), reinterpret_cast<void*>(2));
  auto* edit = new TEdit(box);
  auto* updown = new TUpDown(box);
  updown->SetMin(1);
  updown->SetMax(3);
  updown->SetAssociate(edit);
  updown->SetPosition(2);
  updown->Step(true);
  // From position 2 the first step reaches the maximum of 3 and the second is held there; the
  // associated edit shows the position as text.
  updown->Step(true);
  EXPECT_EQ(edit->Text(), u"3");
  auto* a = new TRadioButton(box);
  auto* b = new TRadioButton(box);
  a->SetChecked(true);
  // Radio buttons in the same box exclude each other, so checking this one clears the first.
  b->SetChecked(true);
  EXPECT_FALSE(a->Checked());
  EXPECT_EQ(box->ComponentCount(), 5);
}

TEST(Forms, MessageBoxAndFileDialogHooks) {
  SetMessageBoxHook([](const UnicodeString& text, const UnicodeString& caption, uint32_t flags) {
    EXPECT_EQ(text, u"t");
    EXPECT_EQ(caption, u"c");
    EXPECT_EQ(flags, MB_YESNO | MB_ICONQUESTION);
    return IDNO;
  });
  EXPECT_EQ(MessageBox(u"t", u"c", MB_YESNO | MB_ICONQUESTION), IDNO);
  SetMessageBoxHook(nullptr);
  // The hook stands in for the user: it fills in the file name and returns true for an accepted
  // dialog.
  SetFileDialogHook([](TOpenDialog& d) {
    d.FileName = u"/tmp/a.csv";
    return true;
  });
  TSaveDialog dlg(nullptr);
  EXPECT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.FileName, u"/tmp/a.csv");
  SetFileDialogHook(nullptr);
}

// Without a hook and without a screen nobody could press a button: the box gives its first.
TEST(Forms, MessageBoxesAnswerThemselvesWithoutAScreen) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  // On other platforms the box would wait for someone to press a button. The variable may be
  // unset, so the null check comes before the string is built.
  if (!platform || std::string(platform) != "offscreen") GTEST_SKIP() << "runs on the offscreen platform";
  const std::pair<uint32_t, int> cases[] = {{MB_OK, IDOK},           {MB_OKCANCEL, IDOK},
                                            {MB_YESNO, IDYES},       {MB_YESNOCANCEL, IDYES},
                                            {MB_RETRYCANCEL, IDRETRY}, {MB_ABORTRETRYIGNORE, IDABORT}};
  // The icon flag is added to show that it does not disturb the choice of button.
  for (const auto& [flags, answer] : cases) EXPECT_EQ(MessageBox(u"?", u"c", flags | MB_ICONQUESTION), answer) << flags;
}

}  // namespace
}  // namespace vemora
