// Events of any control through TControlEvents, and the generic control properties.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "platform/components/Font.h"
#include "platform/forms/Application.h"
#include "platform/forms/ControlEvents.h"
#include "platform/forms/ControlProperties.h"
#include "platform/forms/Form.h"
#include "platform/forms/MoreControls.h"
#include "platform/forms/StdCtrls.h"

namespace vemora {
namespace {

// Sends a key press and then its release straight to the widget. sendEvent delivers at once, so
// the handlers have already run when this returns. The key code and the text travel separately:
// the code feeds the key-down and key-up checks, the text is the character an edit would insert.
void Type(QWidget* w, Qt::Key key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(w, &release);
}

// The point is in the widget's own coordinates and is also mapped to global ones, since a Qt mouse
// event carries both. The release names the left button as its cause but passes no button as still
// held, which is the state after the button has gone up.
void Click(QWidget* w, QPoint p) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

TEST(ControlEvents, KeyHandlersSwallowOrReplaceKeys) {
  Application();
  TForm form;
  auto* edit = new TEdit(&form);
  edit->SetBounds(0, 0, 100, 20);
  TControlEvents events(edit);
  ASSERT_TRUE(events.Windowed());
  std::vector<uint16_t> downs, ups;
  // The handler gets the key by reference, so writing 0 to it swallows the keystroke. It records
  // the code first, which is why the swallowed Shift+D still shows up in downs.
  events.OnKeyDown = [&](TComponent* sender, uint16_t& key, TShiftState shift) {
    EXPECT_EQ(sender, edit);
    downs.push_back(key);
    if (key == 'D' && (shift & ssShift)) key = 0;
  };
  events.OnKeyUp = [&](TComponent*, uint16_t& key, TShiftState) { ups.push_back(key); };
  // Sees the character rather than the key code. Typing a, c, Shift+D, e runs like this: a is
  // replaced by b, c is dropped, D was already stopped in OnKeyDown, and e passes unchanged, so
  // the edit ends with "be".
  events.OnKeyPress = [&](TComponent*, char16_t& key) {
    if (key == u'a') key = u'b';
    if (key == u'c') key = 0;
  };
  QWidget* w = edit->Widget();
  Type(w, Qt::Key_A, "a");
  Type(w, Qt::Key_C, "c");
  Type(w, Qt::Key_D, "D", Qt::ShiftModifier);
  Type(w, Qt::Key_E, "e");
  EXPECT_EQ(UnicodeToUtf8(edit->Text()), "be");
  // The codes are capital letters even where the typed text was lower case. A swallowed key still
  // reports its release, so ups holds the same four codes as downs.
  EXPECT_EQ(downs, (std::vector<uint16_t>{'A', 'C', 'D', 'E'}));
  EXPECT_EQ(ups, (std::vector<uint16_t>{'A', 'C', 'D', 'E'}));
}

TEST(ControlEvents, KeyPreviewLetsTheFormSeeKeysFirst) {
  Application();
  TForm form;
  auto* edit = new TEdit(&form);
  TControlEvents formEvents(&form);
  // With the preview on, a character meant for the edit reaches the form's handler before the
  // edit's own.
  formEvents.SetKeyPreview(true);
  TControlEvents editEvents(edit);
  std::vector<std::string> order;
  formEvents.OnKeyPress = [&](TComponent* sender, char16_t& key) {
    EXPECT_EQ(sender, &form);
    order.push_back("form");
    if (key == u'x') key = 0;
  };
  editEvents.OnKeyPress = [&](TComponent*, char16_t&) { order.push_back("edit"); };
  Type(edit->Widget(), Qt::Key_Y, "y");
  Type(edit->Widget(), Qt::Key_X, "x");
  // The y passes through the form and then the edit, giving two entries. The x is zeroed by the
  // form, so the edit's handler is not called and the text stays "y".
  EXPECT_EQ(order, (std::vector<std::string>{"form", "edit", "form"}));
  EXPECT_EQ(UnicodeToUtf8(edit->Text()), "y");
}

TEST(ControlEvents, PressAndReleaseInsideIsAClick) {
  Application();
  TForm form;
  auto* label = new TLabel(&form);
  // Automatic sizing is turned off so that the label keeps the 80 by 20 bounds set next and the
  // point (5, 6) lies inside it.
  label->SetAutoSize(false);
  label->SetBounds(0, 0, 80, 20);
  TControlEvents events(label);
  EXPECT_FALSE(events.Windowed());
  int clicks = 0, downs = 0, ups = 0;
  events.OnClick = [&](TComponent*) { ++clicks; };
  events.OnMouseDown = [&](TComponent*, TMouseButton b, TShiftState, int x, int y) {
    EXPECT_EQ(b, mbLeft);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    ++downs;
  };
  events.OnMouseUp = [&](TComponent*, TMouseButton, TShiftState, int, int) { ++ups; };
  Click(label->Widget(), QPoint(5, 6));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 1);
  // The same press and release on the label must no longer count as a click, so the counter stays
  // at 1.
  events.SetMouseClicks(false);
  Click(label->Widget(), QPoint(5, 6));
  EXPECT_EQ(clicks, 1);
}

TEST(ControlProperties, TextColourHintTabStopAndFont) {
  Application();
  TForm form;
  auto* button = new TButton(&form);
  auto* memo = new TMemo(&form);
  auto* label = new TLabel(&form);
  SetControlText(*button, u"OK");
  EXPECT_EQ(ControlText(*button), u"OK");
  SetControlText(*memo, u"a\r\nb");
  EXPECT_EQ(ControlText(*memo), u"a\r\nb");
  // No colour has been set on the button yet, so the second argument comes back as the default.
  EXPECT_EQ(ControlColor(*button, 7), 7);
  // The value does not fit a positive int32_t and becomes negative through the cast. The check
  // shows that the high byte survives being stored and read back.
  SetControlColor(*button, static_cast<int32_t>(0xFF00000F));
  EXPECT_EQ(ControlColor(*button, 7), static_cast<int32_t>(0xFF00000F));
  SetControlHint(*label, u"short|long");
  EXPECT_EQ(ControlHint(*label), u"short|long");
  EXPECT_TRUE(label->Widget()->toolTip().isEmpty());  // not shown while ShowHint is off
  SetControlShowHint(*label, true);
  EXPECT_EQ(label->Widget()->toolTip(), QStringLiteral("short|long"));
  EXPECT_TRUE(ControlTabStop(*label));
  // A label does not take this setting: it still reads true after being set to false, while the
  // button below does change.
  SetControlTabStop(*label, false);
  EXPECT_TRUE(ControlTabStop(*label));
  SetControlTabStop(*button, false);
  EXPECT_FALSE(ControlTabStop(*button));
  TFont font;
  font.SetName(u"Arial");
  font.SetSize(12);
  // The style is a set of bits, and fsBold is the number of a bit, hence the shift.
  font.SetStyle(1 << fsBold);
  SetControlFont(*label, font);
  EXPECT_TRUE(label->Widget()->font().bold());
  // Giving the label a font of its own ends its use of the parent's font, until
  // SetControlParentFont turns that on again.
  EXPECT_FALSE(ControlParentFont(*label));
  SetControlParentFont(*label, true);
  EXPECT_TRUE(ControlParentFont(*label));
  EXPECT_FALSE(ControlPicture(*button, 40, 20, 0xFFFFFF).empty());
}

TEST(ControlProperties, SetParentMovesTheWidgetAndKeepsTheOwner) {
  Application();
  TForm form;
  auto* group = new TGroupBox(&form);
  // The edit lives on the stack and has no owner, so parent and owner can be told apart: SetParent
  // changes the first and leaves the second null.
  TEdit edit(nullptr);
  EXPECT_EQ(edit.Parent(), nullptr);
  edit.SetParent(group);
  EXPECT_EQ(edit.Parent(), group);
  // Children of a group box sit in its client widget, while children of the form sit directly in
  // the form's widget, as the second move shows.
  EXPECT_EQ(edit.Widget()->parentWidget(), group->ClientWidget());
  EXPECT_EQ(edit.ParentForm(), &form);
  EXPECT_EQ(edit.Owner(), nullptr);
  edit.SetParent(&form);
  EXPECT_EQ(edit.Widget()->parentWidget(), form.Widget());
  edit.SetParent(nullptr);
}

TEST(MoreControls, DateEditAndBevel) {
  Application();
  TForm form;
  auto* date = new TDateEdit(&form);
  // Dates count days from 30.12.1899, so day 45000 is 15.03.2023.
  date->SetDate(45000);
  EXPECT_EQ(date->Date(), 45000);
  EXPECT_EQ(UnicodeToUtf8(date->Text()), "15.03.2023");
  auto* bevel = new TBevel(&form);
  bevel->SetShape(bsTopLine);
  bevel->SetStyle(bsRaised);
  EXPECT_EQ(bevel->Shape(), bsTopLine);
  EXPECT_EQ(bevel->Style(), bsRaised);
}

}  // namespace
}  // namespace vemora
