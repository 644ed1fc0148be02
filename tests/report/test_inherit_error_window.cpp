// The inheritance-conflict window: its picture, its choices and how it looks.

#include <gtest/gtest.h>

#include "WindowDriving.h"
#include "platform/forms/Application.h"
#include "platform/forms/PaintBox.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/ImageList.h"
#include "report/frxInheritError.h"

namespace vemora {
namespace {

using test::ScreenshotPath;
using test::WhenModal;

TEST(InheritErrorWindow, CaptionsAndLayout) {
  TfrxInheritErrorForm f;
  EXPECT_EQ(f.Caption(), u"6000");
  EXPECT_EQ(f.MessageL->Caption(), u"6001");
  EXPECT_EQ(f.DeleteRB->Caption(), u"6002");
  EXPECT_EQ(f.RenameRB->Caption(), u"6003");
  EXPECT_EQ(f.OkB->Caption(), U8("ОК"));
  EXPECT_EQ(f.CancelB->Caption(), U8("Отмена"));
  EXPECT_EQ(f.ClientWidth(), 256);
  EXPECT_EQ(f.ClientHeight(), 152);
  // Each row holds left, top, width and height. The message, for instance, starts at 60 and is 185
  // wide, so it ends at 245, inside the client width of 256.
  const struct { TControl* c; int l, t, w, h; } boxes[] = {
      {f.MessageL, 60, 16, 185, 41}, {f.PaintBox1, 12, 16, 32, 32}, {f.DeleteRB, 12, 68, 229, 17},
      {f.RenameRB, 12, 88, 229, 17}, {f.OkB, 48, 120, 75, 25},      {f.CancelB, 128, 120, 75, 25},
  };
  for (const auto& b : boxes) {
    EXPECT_EQ(b.c->Left(), b.l);
    EXPECT_EQ(b.c->Top(), b.t);
    EXPECT_EQ(b.c->Width(), b.w);
    EXPECT_EQ(b.c->Height(), b.h);
  }
  EXPECT_TRUE(f.DeleteRB->Checked());
  EXPECT_FALSE(f.RenameRB->Checked());
  EXPECT_EQ(f.ImageList1->Count(), 1);
  EXPECT_EQ(f.ImageList1->Width(), 32);
}

TEST(InheritErrorWindow, PaintsTheWarningSignOnItsFace) {
  TfrxInheritErrorForm f;
  std::unique_ptr<TBitmapCanvas> c = f.PaintBox1->PaintToCanvas();
  ASSERT_EQ(c->DeviceSize().cx, 32);
  // clBtnFace names a system colour, so it has to be turned into a plain RGB value before it can
  // be compared with a pixel.
  const int32_t face = ColorToRGB(clBtnFace);
  EXPECT_EQ(c->Pixel(0, 0), face) << "outside the sign: the paint box's colour";
  EXPECT_EQ(c->Pixel(31, 0), face);
  const int32_t inside = c->Pixel(10, 24);  // the yellow body of the sign
  EXPECT_GT(GetRValue(inside), 200);
  EXPECT_GT(GetGValue(inside), 150);
  EXPECT_LT(GetBValue(inside), 80);
  EXPECT_LT(GetRValue(c->Pixel(16, 15)), 80) << "the exclamation mark";
}

TEST(InheritErrorWindow, ChoicesReachTheCaller) {
  // The row {true, true, true, false} clicks Rename and then OK: the prompt returns true and
  // deleteMode ends up false. Without the Rename click the form's default, Delete, stays chosen.
  struct Case {
    bool rename, ok;
    bool result, deleteMode;
  } cases[] = {{false, true, true, true}, {true, true, true, false}, {false, false, false, false}};
  for (const Case& c : cases) {
    // Registered before the prompt is called, because the prompt does not return until the form
    // has been closed.
    WhenModal([&](TForm& form) {
      auto* f = dynamic_cast<TfrxInheritErrorForm*>(&form);
      ASSERT_NE(f, nullptr);
      if (c.rename) f->RenameRB->Click();
      (c.ok ? f->OkB : f->CancelB)->Click();
    });
    bool deleteMode = false;
    EXPECT_EQ(frxInheritErrorFormPrompt(deleteMode), c.result);
    // After a cancel only the result counts, so the test makes no demand on what deleteMode holds.
    if (c.result) {
      EXPECT_EQ(deleteMode, c.deleteMode);
    }
  }
}

TEST(InheritErrorWindow, Screenshot) {
  TfrxInheritErrorForm f;
  WhenModal([](TForm& form) {
    // Pending messages are handled first so that the window is painted before its picture is
    // taken. Close then lets ShowModal return; without it the test would hang.
    ProcessMessages();
    EXPECT_TRUE(form.SaveScreenshot(UnicodeString(ScreenshotPath("inheritance-conflict-window.png").u16string())));
    form.Close();
  });
  f.ShowModal();
}

}  // namespace
}  // namespace vemora
