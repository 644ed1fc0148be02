// The message dialog: its geometry worked out from measured sizes (unit rows), and the built
// window on the offscreen platform: captions, icon, buttons, default and cancel buttons,
// copying, and a picture of the viewer's error dialog.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/forms/Desktop.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "preview/LwConsts.h"
#include "preview/LwDialogs.h"

using namespace vemora;

TEST(MessageDialogLayout, MulDivRoundsHalfAwayFromZero) {
  EXPECT_EQ(LwMulDiv(8, 7, 4), 14);
  EXPECT_EQ(LwMulDiv(10, 7, 4), 18);   // 17.5 -> 18
  EXPECT_EQ(LwMulDiv(10, 13, 8), 16);  // 16.25 -> 16
  EXPECT_EQ(LwMulDiv(14, 13, 8), 23);  // 22.75 -> 23
  EXPECT_EQ(LwMulDiv(-10, 7, 4), -18);
}

namespace {

// A font 7 pixels wide on average with 13-pixel lines: the derived sizes are
// margins 14 and 13, spacings 18 and 16, buttons 88 x 23 (50 * 7 / 4 = 87.5 -> 88), button gap 7.
TLwMessageInput Unit7x13() {
  TLwMessageInput in;
  in.UnitX = 7;
  in.UnitY = 13;
  in.ScreenWidth = 1024;
  in.ScreenHeight = 768;
  return in;
}

}  // namespace

TEST(MessageDialogLayout, ViewerErrorDialog) {
  TLwMessageInput in = Unit7x13();
  in.Buttons = MsgDlgButtons({mbOK});
  in.ButtonWidths[mbOK] = 26;  // "OK" is narrower than the 88-pixel start width
  in.TextWidth = 230;
  in.TextHeight = 13;
  in.HasIcon = true;
  const TLwMessageLayout L = LwLayoutMessageDialog(in);
  EXPECT_EQ(L.HorzMargin, 14);
  EXPECT_EQ(L.VertMargin, 13);
  EXPECT_EQ(L.HorzSpacing, 18);
  EXPECT_EQ(L.VertSpacing, 16);
  EXPECT_EQ(L.ButtonWidth, 88);
  EXPECT_EQ(L.ButtonHeight, 23);
  EXPECT_EQ(L.ButtonSpacing, 7);
  // The icon adds 32 + 18 to the width, and a one-line text (13) still leaves 32 rows for it.
  EXPECT_EQ(L.IconTextWidth, 280);
  EXPECT_EQ(L.IconTextHeight, 32);
  EXPECT_EQ(L.ClientWidth, 280 + 28);
  EXPECT_EQ(L.ClientHeight, 32 + 23 + 16 + 26);
  EXPECT_EQ(L.Left, 512 - 308 / 2);
  EXPECT_EQ(L.Top, 384 - 97 / 2);
  EXPECT_EQ(L.IconRect, (TRect{14, 13, 46, 45}));
  // The text stands right of the icon: 280 - 230 + 14 = 64.
  EXPECT_EQ(L.MessageRect, (TRect{64, 13, 294, 26}));
  ASSERT_EQ(L.Buttons.size(), 1u);
  // One button centred: (308 - 88) / 2 = 110; below the icon: 32 + 13 + 16 = 61.
  EXPECT_EQ(L.Buttons[0].Bounds, (TRect{110, 61, 198, 84}));
  // OK is both the default and the cancel button: Enter and Esc both press it.
  EXPECT_EQ(L.DefaultButton, mbOK);
  EXPECT_EQ(L.CancelButton, mbOK);
}

TEST(MessageDialogLayout, DefaultAndCancelButtons) {
  struct Row {
    const char* name;
    TMsgDlgButtons buttons;
    std::optional<TMsgDlgBtn> def, cancel;
    const char* why;
  } rows[] = {
      {"yes and no", MsgDlgButtons({mbYes, mbNo}), mbYes, mbNo, "no OK: Yes is the default; no Cancel: No cancels"},
      {"abort, retry, ignore", MsgDlgButtons({mbAbort, mbRetry, mbIgnore}), mbRetry, std::nullopt,
       "Retry is the last choice for the default; neither Cancel, No nor OK is there, so Esc presses nothing"},
      {"OK and cancel", MsgDlgButtons({mbOK, mbCancel}), mbOK, mbCancel, "the first choices are both present"},
      {"only help", MsgDlgButtons({mbHelp}), std::nullopt, std::nullopt, "no listed kind is in the set"},
      {"no buttons", 0, std::nullopt, std::nullopt, "an empty set marks nothing"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    (void)r.why;
    TLwMessageInput in = Unit7x13();
    in.Buttons = r.buttons;
    const TLwMessageLayout L = LwLayoutMessageDialog(in);
    EXPECT_EQ(L.DefaultButton, r.def);
    EXPECT_EQ(L.CancelButton, r.cancel);
  }
}

TEST(MessageDialogLayout, ButtonRowAndWideCaptions) {
  TLwMessageInput in = Unit7x13();
  in.Buttons = MsgDlgButtons({mbNoToAll, mbYes, mbNo});
  in.ButtonWidths[mbNoToAll] = 101;  // a caption wider than 88 widens every button
  in.TextWidth = 50;
  in.TextHeight = 26;
  const TLwMessageLayout L = LwLayoutMessageDialog(in);
  EXPECT_EQ(L.ButtonWidth, 101);
  // Three buttons and two gaps: 3 * 101 + 2 * 7 = 317, wider than the text, so it sets the width.
  EXPECT_EQ(L.ButtonGroupWidth, 317);
  EXPECT_EQ(L.ClientWidth, 317 + 28);
  // No icon: the text starts at the margin and keeps its own height.
  EXPECT_EQ(L.IconRect, TRect{});
  EXPECT_EQ(L.MessageRect, (TRect{14, 13, 64, 39}));
  // Buttons in kind order: Yes, No, NoToAll, from (345 - 317) / 2 = 14, at 26 + 13 + 16 = 55.
  ASSERT_EQ(L.Buttons.size(), 3u);
  EXPECT_EQ(L.Buttons[0].Kind, mbYes);
  EXPECT_EQ(L.Buttons[1].Kind, mbNo);
  EXPECT_EQ(L.Buttons[2].Kind, mbNoToAll);
  EXPECT_EQ(L.Buttons[0].Bounds, (TRect{14, 55, 115, 78}));
  EXPECT_EQ(L.Buttons[2].Bounds.Left, 14 + 2 * 108);
}

TEST(MessageDialogLayout, RightToLeftText) {
  TLwMessageInput in = Unit7x13();
  in.Buttons = MsgDlgButtons({mbOK});
  in.TextWidth = 230;
  in.TextHeight = 13;
  in.HasIcon = true;
  in.RightToLeft = true;
  const TLwMessageLayout L = LwLayoutMessageDialog(in);
  // 308 - 64 - 230: the text keeps its distance from the other edge.
  EXPECT_EQ(L.MessageRect.Left, 14);
}

namespace {

TButton* ButtonNamed(TForm& f, const char16_t* name) { return dynamic_cast<TButton*>(f.FindComponent(name)); }

}  // namespace

TEST(MessageDialog, ViewerErrorDialogWindow) {
  auto f = LwCreateMessageDialog(u"В базе данных нет доступного отчета", mtError, MsgDlgButtons({mbOK}));
  EXPECT_EQ(f->Caption(), u"Ошибка");
  ASSERT_NE(f->Message, nullptr);
  EXPECT_EQ(f->Message->Name(), u"Message");
  EXPECT_EQ(f->Message->Caption(), u"В базе данных нет доступного отчета");
  auto* image = dynamic_cast<TImage*>(f->FindComponent(u"Image"));
  ASSERT_NE(image, nullptr);
  EXPECT_FALSE(image->Empty());
  EXPECT_EQ(image->Width(), 32);
  TButton* ok = ButtonNamed(*f, u"OK");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->Caption(), u"OK");
  EXPECT_EQ(ok->ModalResult(), mrOk);
  EXPECT_TRUE(ok->Default());
  EXPECT_TRUE(ok->Cancel());
  // The text stands right of the icon and the button below both.
  EXPECT_GT(f->Message->Left(), image->Left() + 32);
  EXPECT_GE(ok->Top(), 32);
  EXPECT_LE(ok->Left() + ok->Width(), f->ClientWidth());
}

TEST(MessageDialog, CaptionsIconsAndButtonNames) {
  struct Row {
    TMsgDlgType type;
    const char16_t* caption;
    bool icon;
  } rows[] = {
      {mtWarning, u"Внимание", true}, {mtError, u"Ошибка", true}, {mtInformation, u"Информация", true},
      {mtConfirmation, u"Подтвердить", true},
  };
  for (const Row& r : rows) {
    auto f = LwCreateMessageDialog(u"x", r.type, MsgDlgButtons({mbYes}));
    EXPECT_EQ(f->Caption(), r.caption);
    EXPECT_EQ(f->FindComponent(u"Image") != nullptr, r.icon);
  }
  SetApplicationTitle(u"Просмотр");
  auto custom = LwCreateMessageDialog(u"x", mtCustom, MsgDlgButtons({mbOK}));
  EXPECT_EQ(custom->Caption(), u"Просмотр");
  EXPECT_EQ(custom->FindComponent(u"Image"), nullptr);

  const TMsgDlgButtons all = 0x0FFF;
  auto f = LwCreateMessageDialog(u"x", mtConfirmation, all);
  struct B {
    const char16_t* name;
    const char16_t* caption;
    int result;
  } buttons[] = {
      {u"Yes", u"&Да", mrYes}, {u"No", u"&Нет", mrNo}, {u"OK", u"OK", mrOk}, {u"Cancel", u"Отмена", mrCancel},
      {u"Abort", u"&Прервать", mrAbort}, {u"Retry", u"&Повторить", mrRetry},
      {u"Ignore", u"&Игнорировать", mrIgnore}, {u"All", u"&Все", mrAll},
      {u"NoToAll", u"Н&ет для всех", mrNoToAll}, {u"YesToAll", u"Да для &Всех", mrYesToAll},
      {u"Help", u"&Помощь", mrNone}, {u"mbClose", u"&Закрыть", mrClose},
  };
  int lastLeft = -1;
  for (const B& b : buttons) {
    TButton* button = ButtonNamed(*f, b.name);
    ASSERT_NE(button, nullptr) << UnicodeToUtf8(b.name);
    EXPECT_EQ(button->Caption(), b.caption);
    EXPECT_EQ(button->ModalResult(), b.result);
    EXPECT_GT(button->Left(), lastLeft);  // in kind order, left to right
    lastLeft = button->Left();
  }
}

TEST(MessageDialog, ButtonWidthsAreMeasuredOnce) {
  auto first = LwCreateMessageDialog(u"x", mtWarning, MsgDlgButtons({mbIgnore}));
  const int measured = LwCachedButtonWidth(mbIgnore);
  EXPECT_GT(measured, 8);
  // A later dialog in a larger font reuses the width measured first.
  auto second = LwCreateMessageDialog(u"x", mtWarning, MsgDlgButtons({mbIgnore}));
  EXPECT_EQ(LwCachedButtonWidth(mbIgnore), measured);
}

TEST(MessageDialog, LongTextWrapsAtHalfTheScreen) {
  UnicodeString text;
  for (int i = 0; i < 60; ++i) text += u"длинный текст ";
  auto f = LwCreateMessageDialog(text, mtInformation, MsgDlgButtons({mbOK}));
  EXPECT_LE(f->Message->Width(), ScreenWidth() / 2);
  EXPECT_GT(f->Message->Height(), 3 * ControlTextExtent(*f, u"A").cy);
}

TEST(MessageDialog, CtrlCCopiesTheFramedText) {
  auto f = LwCreateMessageDialog(u"Строка отчета", mtConfirmation, MsgDlgButtons({mbYes, mbNo}));
  SetClipboardText(u"before");
  uint16_t key = 'C';
  f->DispatchKeyDown(key, ssCtrl | ssShift);  // Ctrl+Shift+C is not the copy key
  EXPECT_EQ(ClipboardText(), u"before");
  key = 'C';
  f->DispatchKeyDown(key, ssCtrl);
  const UnicodeString divider = UnicodeString(27, u'-') + u"\r\n";
  EXPECT_EQ(ClipboardText(), divider + u"Подтвердить\r\n" + divider + u"Строка отчета\r\n" + divider +
                                 u"Да   Нет   \r\n" + divider);
}

TEST(MessageDialog, ShownDialogReturnsTheButtonsResult) {
  // The hook stands for the user: Esc presses the cancel button, here the single OK button.
  SetLwDialogHook([](TMessageForm& f) {
    for (int i = 0; i < f.ComponentCount(); ++i)
      if (auto* b = dynamic_cast<TButton*>(f.Components(i)); b != nullptr && b->Cancel()) return b->ModalResult();
    return static_cast<int>(mrNone);
  });
  EXPECT_EQ(LwMessageDlg(u"В базе данных нет доступного отчета", mtError, MsgDlgButtons({mbOK}), 0), mrOk);
  EXPECT_EQ(LwMessageDlg(u"?", mtConfirmation, MsgDlgButtons({mbYes, mbNo}), 0), mrNo);
  SetLwDialogHook(nullptr);
}

TEST(MessageDialog, PictureOfTheViewerErrorDialog) {
  auto f = LwCreateMessageDialog(u"В базе данных нет доступного отчета", mtError, MsgDlgButtons({mbOK}));
  f->Show();
  const char* dir = std::getenv("VEMORA_SCREENSHOT_DIR");
  const std::filesystem::path out =
      std::filesystem::path(dir != nullptr ? dir : std::filesystem::temp_directory_path().string()) /
      "message-dialog.png";
  ASSERT_TRUE(f->SaveScreenshot(Utf8ToUnicode(out.string())));
  EXPECT_GT(std::filesystem::file_size(out), 100u);
  f->Hide();
}
