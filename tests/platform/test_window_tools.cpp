// Services of the windowing layer for small windows: progress bar, paint box, mirroring,
// keeping a window on a monitor, password edits, the combo box base's key events.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>

#include "platform/forms/Application.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/CustomComboBox.h"
#include "platform/forms/PaintBox.h"
#include "platform/forms/WindowTools.h"

namespace vemora {
namespace {

TEST(ProgressBar, RangeAndSteps) {
  TForm form;
  TProgressBar bar(&form);
  EXPECT_EQ(bar.Min(), 0);
  EXPECT_EQ(bar.Max(), 100);
  bar.SetPosition(150);
  EXPECT_EQ(bar.Position(), 100) << "clamped";
  // Lowering the maximum pulls the position of 100 down with it, so the position stays inside the
  // range without another SetPosition.
  bar.SetMax(10);
  EXPECT_EQ(bar.Position(), 10);
  bar.SetStep(4);
  bar.SetPosition(8);
  // 8 + 4 is 12, past the maximum of 10. Counted over the eleven values 0 to 10 that is 1, so the
  // bar wraps and doesn't stop at 10.
  bar.StepIt();
  EXPECT_EQ(bar.Position(), 1) << "past the maximum it starts again";
  bar.SetRange(0, 0);
  EXPECT_EQ(bar.Position(), 0);
}

TEST(PaintBox, PaintsThroughItsHandlerOnItsColour) {
  TForm form;
  TPaintBox box(&form);
  box.SetBounds(0, 0, 10, 8);
  EXPECT_THROW(box.Canvas(), Exception) << "no canvas outside a paint";
  int paints = 0;
  // The handler runs once for each paint below, so the counter also shows that neither route
  // paints twice.
  box.OnPaint = [&](TComponent* sender) {
    EXPECT_EQ(sender, &box);
    ++paints;
    box.Canvas().Brush().SetColor(clRed);
    box.Canvas().FillRect(TRect{0, 0, 2, 2});
  };
  auto c = box.PaintToCanvas();
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(c->Pixel(1, 1), clRed);
  // Outside the filled corner the control's own colour shows. clBtnFace is a system colour and has
  // to be resolved to RGB before it can match a pixel.
  EXPECT_EQ(c->Pixel(5, 5), ColorToRGB(clBtnFace));
  box.SetColor(clWhite);
  EXPECT_EQ(GrabControl(box)->Pixel(5, 5), clWhite) << "the shown control paints the same way";
  EXPECT_EQ(paints, 2);
}

TEST(WindowTools, FlipChildrenMirrorsEveryLevel) {
  TForm form;
  form.SetClientWidth(200);
  form.SetClientHeight(100);
  auto* button = new TButton(&form);
  button->SetBounds(10, 5, 50, 20);
  auto* panel = new TPanel(&form);
  panel->SetBounds(100, 40, 80, 50);
  auto* inner = new TButton(panel);
  inner->SetBounds(5, 5, 30, 20);
  FlipChildren(form, false);
  // The mirrored left edge is the parent's width less the old left and the control's width: 200 -
  // 10 - 50 is 140, and 200 - 100 - 80 is 20 for the panel.
  EXPECT_EQ(button->Left(), 140);
  EXPECT_EQ(panel->Left(), 20);
  // With false only the form's direct children move; what lies inside the panel keeps its place.
  EXPECT_EQ(inner->Left(), 5);
  FlipChildren(form, true);
  EXPECT_EQ(button->Left(), 10);
  EXPECT_EQ(panel->Left(), 100);
  // The second flip returns the outer controls to their start, while the inner button is mirrored
  // for the first time within the panel's 80: 80 - 5 - 30 is 45.
  EXPECT_EQ(inner->Left(), 45);
}

TEST(WindowTools, RightToLeftFollowsTheApplication) {
  {
    TForm form;
    EXPECT_FALSE(UseRightToLeftAlignment(form));
  }
  QGuiApplication::setLayoutDirection(Qt::RightToLeft);
  {
    TForm form;
    EXPECT_TRUE(UseRightToLeftAlignment(form));
  }
  // The layout direction belongs to the whole process, so it is put back for the tests that
  // follow.
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST(WindowTools, MakeFullyVisibleOnMovesTheLeastAmount) {
  Application();  // the screens are known once the application runs
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect area = screen->availableGeometry();
  TForm other;
  other.SetBounds(area.x() + 10, area.y() + 10, 100, 100);
  other.Show();
  TForm window;
  // The window starts across the lower right corner of the usable area, so it has to move both
  // left and up.
  window.SetBounds(area.right() - 20, area.bottom() - 10, 120, 60);
  window.Show();
  ProcessMessages();
  MakeFullyVisibleOn(window, other);
  // The frame is measured here because the window's border must fit on the screen as well as its
  // contents.
  const QRect r = window.Widget()->frameGeometry();
  EXPECT_EQ(r.right(), area.right());
  EXPECT_EQ(r.bottom(), area.bottom());
  EXPECT_EQ(window.Widget()->width(), 120) << "the size is kept";
  window.SetBounds(area.x() + 30, area.y() + 40, 120, 60);
  MakeFullyVisibleOn(window, other);
  EXPECT_EQ(window.Widget()->geometry().topLeft(), QPoint(area.x() + 30, area.y() + 40)) << "already inside: stays";
}

TEST(WindowTools, PasswordEditHidesItsText) {
  TForm form;
  TEdit edit(&form);
  SetPasswordChar(edit, u'*');
  edit.SetText(u"secret");
  // Only the display is masked; the program still reads the real text.
  EXPECT_EQ(edit.Text(), u"secret");
  EXPECT_EQ(static_cast<QLineEdit*>(edit.Widget())->echoMode(), QLineEdit::Password);
  // A zero character turns masking off again.
  SetPasswordChar(edit, 0);
  EXPECT_EQ(static_cast<QLineEdit*>(edit.Widget())->echoMode(), QLineEdit::Normal);
}

TEST(WindowTools, NoUserOnTheOffscreenPlatform) { EXPECT_FALSE(GuiAvailable()); }

TEST(CustomComboBox, KeyDownComesFirstAndMaySwallowTheKey) {
  TForm form;
  TCustomComboBox box(&form);
  box.Items().Add(u"Alpha");
  std::vector<uint16_t> keys;
  box.OnKeyDown = [&](TComponent*, uint16_t& key, TShiftState) {
    keys.push_back(key);
    // Setting the key to 0 in the handler stops it from reaching the edit.
    if (key == 'X') key = 0;
  };
  box.TypeText(u"x\ra");
  // The handler sees key codes, which are capital letters even though the typed text is in lower
  // case.
  EXPECT_EQ(keys, (std::vector<uint16_t>{'X', VK_RETURN, 'A'}));
  EXPECT_EQ(box.Text(), u"alpha") << "completed from the item; the swallowed x never arrived";
  EXPECT_EQ(box.ItemIndex(), 0);
}

}  // namespace
}  // namespace vemora
