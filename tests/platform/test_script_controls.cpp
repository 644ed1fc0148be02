// What the controls offer to code that did not make them (the script bindings): class names and
// published properties, the scroll box, a memo's lines, list-box selection, the form's close
// query, destroy and paint events, and the size a control may refuse.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextDocument>
#include <QWidget>

#include "platform/components/Font.h"

#include "platform/forms/Application.h"
#include "platform/forms/Form.h"
#include "platform/forms/MoreControls.h"
#include "platform/forms/ScrollBox.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Exception.h"

namespace vemora {
namespace {

TEST(ScriptControls, ClassNamesParentsAndFactories) {
  Application().Initialize();
  struct Row {
    const TClassInfo& Info;
    const char16_t* Name;
    const char16_t* Parent;
  };
  // The parent is the one the class table reports: TEdit sits directly under TControl there, while
  // TForm and TScrollBox come under TWinControl.
  const Row Rows[] = {{TControl::StaticClassInfo(), u"TControl", u"TComponent"},
                      {TWinControl::StaticClassInfo(), u"TWinControl", u"TControl"},
                      {TEdit::StaticClassInfo(), u"TEdit", u"TControl"},
                      {TCheckBox::StaticClassInfo(), u"TCheckBox", u"TButtonControl"},
                      {TForm::StaticClassInfo(), u"TForm", u"TWinControl"},
                      {TScrollBox::StaticClassInfo(), u"TScrollBox", u"TWinControl"},
                      {TDataModule::StaticClassInfo(), u"TDataModule", u"TComponent"},
                      {TApplication::StaticClassInfo(), u"TApplication", u"TComponent"}};
  for (const Row& R : Rows) {
    EXPECT_EQ(R.Info.Name(), R.Name);
    ASSERT_NE(R.Info.Parent(), nullptr);
    EXPECT_EQ(R.Info.Parent()->Name(), R.Parent);
  }
  // a control made by class name inside a windowed owner lies in it; the application makes none
  TForm form;
  // The factory returns the base type TPersistent, hence the cast. The form passed in becomes both
  // owner and parent, so the test does not delete the edit.
  TPersistent* made = TEdit::StaticClassInfo().Create(&form);
  auto* edit = dynamic_cast<TEdit*>(made);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->Parent(), &form);
  EXPECT_EQ(edit->Owner(), &form);
  EXPECT_EQ(edit->ClassName(), u"TEdit");
  // A null factory is how a class says that it cannot be made by name, so callers have to check
  // for it before creating.
  EXPECT_EQ(TApplication::StaticClassInfo().Factory(), nullptr);
  // published properties are read and written through the table
  const TPropInfo* text = TEdit::StaticClassInfo().FindProp(u"Text");
  ASSERT_NE(text, nullptr);
  // The table entry belongs to the class and holds no object, so the control is passed with each
  // read or write.
  text->SetStr(edit, u"abc");
  EXPECT_EQ(edit->Text(), u"abc");
  EXPECT_NE(TEdit::StaticClassInfo().FindProp(u"Left"), nullptr);
}

// The first control of class T the form owns.
template <class T>
T& Owned(TForm& form) {
  // Components are searched in the order of the form's list. A missing control throws because a
  // reference cannot be null.
  for (int i = 0; i < form.ComponentCount(); ++i)
    if (auto* c = dynamic_cast<T*>(form.Components(i))) return *c;
  throw EListError(u"no such control");
}

// A published property of class T, set or read by name as a script does.
template <class T>
const TPropInfo& Published(const char16_t* Name) {
  const TPropInfo* p = T::StaticClassInfo().FindProp(Name);
  if (p == nullptr) throw EListError(u"no such property");
  return *p;
}

// The look and placement a script gives a control through its published properties, as the
// widget shows them.
TEST(ScriptControls, PublishedLookAndPlacementReachTheWidget) {
  Application().Initialize();
  const auto prop = [](const char16_t* Name) {
    const TPropInfo* p = TEdit::StaticClassInfo().FindProp(Name);
    EXPECT_NE(p, nullptr) << UnicodeToUtf8(Name);
    return p;
  };
  const int ppi = Application().ScreenPixelsPerInch();
  // Set runs first and Check then looks at the same form and edits. Controls that Set makes itself
  // are owned by the form, and Check finds them again with Owned.
  struct Row {
    const char* What;
    std::function<void(TForm&, TEdit&, TEdit&)> Set;
    std::function<void(TForm&, TEdit&, TEdit&)> Check;
  };
  const Row Rows[] = {
      {"font",
       [&](TForm&, TEdit& e, TEdit&) {
         auto* f = dynamic_cast<TFont*>(prop(u"Font")->GetObj(&e));
         ASSERT_NE(f, nullptr);
         f->SetName(u"Liberation Serif");
         f->SetSize(14);
         // The style is a set of bits, one for each font style, so bold and underline are combined
         // by shifting and or-ing.
         f->SetStyle((1 << fsBold) | (1 << fsUnderline));
         // Colours keep red in the lowest byte, so 0x0000FF is pure red and the palette must show
         // QColor(255, 0, 0).
         f->SetColor(0x0000FF);
       },
       [&](TForm&, TEdit& e, TEdit&) {
         const QFont q = e.Widget()->font();
         // Points become pixels as size * ppi / 72, and the added 36 rounds to the nearest. At 96
         // ppi, 14 points give (1344 + 36) / 72 = 19.
         EXPECT_EQ(q.pixelSize(), (14 * ppi + 36) / 72);
         EXPECT_TRUE(q.bold());
         EXPECT_TRUE(q.underline());
         EXPECT_FALSE(q.italic());
         EXPECT_TRUE(q.family().startsWith(QStringLiteral("Liberation Serif"))) << q.family().toStdString();
         EXPECT_EQ(e.Widget()->palette().color(QPalette::Text), QColor(255, 0, 0));
         // Changing the font object in place must also stop the control from following its
         // parent's font.
         EXPECT_FALSE(e.ParentFont());
       }},
      {"font copied in",
       [&](TForm&, TEdit& e, TEdit&) {
         // This font is gone when Set returns, before Check runs, so the control has to copy the
         // values and not keep the pointer.
         TFont f;
         f.SetSize(20);
         f.SetStyle(1 << fsItalic);
         prop(u"Font")->SetObj(&e, &f);
       },
       [&](TForm&, TEdit& e, TEdit&) {
         EXPECT_EQ(e.Widget()->font().pixelSize(), (20 * ppi + 36) / 72);
         EXPECT_TRUE(e.Widget()->font().italic());
       }},
      {"colour", [&](TForm&, TEdit& e, TEdit&) { prop(u"Color")->SetOrd(&e, 0x00FFFF); },
       [&](TForm&, TEdit& e, TEdit&) {
         // Red and green are the two low bytes of 0x00FFFF, which makes yellow. An edit paints its
         // background with the Base role, so the colour must arrive there.
         EXPECT_EQ(e.Widget()->palette().color(QPalette::Base), QColor(255, 255, 0));
       }},
      {"cursor", [&](TForm&, TEdit& e, TEdit&) { prop(u"Cursor")->SetOrd(&e, -21); },
       [&](TForm&, TEdit& e, TEdit&) {
         EXPECT_TRUE(e.Widget()->testAttribute(Qt::WA_SetCursor));
         EXPECT_EQ(e.Widget()->cursor().shape(), Qt::PointingHandCursor);
       }},
      {"cursor back to the default",
       [&](TForm&, TEdit& e, TEdit&) {
         // A cursor is set first because a new edit has none of its own; setting 0 must then take
         // the widget's cursor away, not merely choose an arrow.
         prop(u"Cursor")->SetOrd(&e, -4);
         prop(u"Cursor")->SetOrd(&e, 0);
       },
       [&](TForm&, TEdit& e, TEdit&) { EXPECT_FALSE(e.Widget()->testAttribute(Qt::WA_SetCursor)); }},
      {"align", [&](TForm&, TEdit& e, TEdit&) { prop(u"Align")->SetOrd(&e, alClient); },
       [&](TForm&, TEdit& e, TEdit&) {
         // Aligning to the client area overrides the bounds of 10, 10, 100, 20 that the edit had
         // before.
         EXPECT_EQ(e.Widget()->geometry(), e.Widget()->parentWidget()->contentsRect());
       }},
      {"tab stop", [&](TForm&, TEdit& e, TEdit&) { prop(u"TabStop")->SetOrd(&e, 0); },
       [&](TForm&, TEdit& e, TEdit&) { EXPECT_EQ(e.Widget()->focusPolicy(), Qt::ClickFocus); }},
      {"tab order", [&](TForm&, TEdit&, TEdit& second) { prop(u"TabOrder")->SetOrd(&second, 0); },
       [&](TForm& f, TEdit& e, TEdit& second) {
         // the one made second now comes first in the window's focus chain
         QWidget* w = f.Widget();
         // The focus chain is a ring, so the walk needs a limit. It stops at whichever of the two
         // edits comes first after the window.
         for (int i = 0; i < 100 && w != nullptr; ++i) {
           w = w->nextInFocusChain();
           if (w == e.Widget() || w == second.Widget()) break;
         }
         EXPECT_EQ(w, second.Widget());
         // Moving the second edit to place 0 pushes the first one from 0 to 1; the orders stay
         // distinct.
         EXPECT_EQ(prop(u"TabOrder")->GetOrd(&e), 1);
       }},
      {"hint kept while hidden",
       [&](TForm&, TEdit& e, TEdit&) {
         prop(u"Hint")->SetStr(&e, u"ввод");
         prop(u"ShowHint")->SetOrd(&e, 0);
       },
       [&](TForm&, TEdit& e, TEdit&) {
         // Hiding the hint empties only the widget's tool tip. The control keeps the text itself,
         // so it can still be read back.
         EXPECT_TRUE(e.Widget()->toolTip().isEmpty());
         EXPECT_EQ(prop(u"Hint")->GetStr(&e), u"ввод");
       }},
      {"char case",
       [&](TForm&, TEdit& e, TEdit&) {
         // The text is there before the case is set, so text already present must be converted as
         // well as what is inserted later.
         e.SetText(u"Итог Sum");
         prop(u"CharCase")->SetOrd(&e, 1);
         // The cursor goes to the end without selecting anything, so the insertion appends to the
         // text and replaces none of it.
         static_cast<QLineEdit*>(e.Widget())->end(false);
         static_cast<QLineEdit*>(e.Widget())->insert(QStringLiteral("ёx"));
       },
       [&](TForm&, TEdit& e, TEdit&) {
         EXPECT_EQ(static_cast<QLineEdit*>(e.Widget())->text(), QStringLiteral("ИТОГ SUMЁX"));
         EXPECT_EQ(prop(u"CharCase")->GetOrd(&e), 1);
         // Switching to lower case converts the whole text again, including the part that was
         // inserted.
         prop(u"CharCase")->SetOrd(&e, 2);
         EXPECT_EQ(e.Text(), u"итог sumёx");
       }},
      {"password character", [&](TForm&, TEdit& e, TEdit&) { prop(u"PasswordChar")->SetStr(&e, u"#"); },
       [&](TForm&, TEdit& e, TEdit&) {
         EXPECT_EQ(static_cast<QLineEdit*>(e.Widget())->echoMode(), QLineEdit::Password);
         EXPECT_EQ(prop(u"PasswordChar")->GetStr(&e), u"#");
       }},
      {"check box grayed",
       [&](TForm& f, TEdit&, TEdit&) {
         auto* c = new TCheckBox(&f);
         // State 2 is grayed. It can be set from code even though AllowGrayed is off, and Checked
         // then reads as false.
         Published<TCheckBox>(u"State").SetOrd(c, 2);
       },
       [&](TForm& f, TEdit&, TEdit&) {
         TCheckBox& c = Owned<TCheckBox>(f);
         auto* w = static_cast<QCheckBox*>(c.Widget());
         EXPECT_EQ(w->checkState(), Qt::PartiallyChecked);
         EXPECT_FALSE(c.Checked());
         EXPECT_FALSE(Published<TCheckBox>(u"AllowGrayed").GetOrd(&c));
         // without AllowGrayed a click leaves the grayed state for good
         w->click();
         // Three clicks are a full round of a three-state box: grayed, checked, unchecked, grayed.
         // A box left in that mode would be grayed again here.
         w->click();
         w->click();
         EXPECT_NE(w->checkState(), Qt::PartiallyChecked);
         EXPECT_FALSE(w->isTristate());
       }},
      {"check box allows grayed",
       [&](TForm& f, TEdit&, TEdit&) { Published<TCheckBox>(u"AllowGrayed").SetOrd(new TCheckBox(&f), 1); },
       [&](TForm& f, TEdit&, TEdit&) {
         TCheckBox& c = Owned<TCheckBox>(f);
         auto* w = static_cast<QCheckBox*>(c.Widget());
         // Qt steps a three-state box from unchecked to partly checked and then to checked, so
         // State reads 2 after the first click and 1 after the second.
         w->click();
         EXPECT_EQ(Published<TCheckBox>(u"State").GetOrd(&c), 2);
         w->click();
         EXPECT_EQ(Published<TCheckBox>(u"State").GetOrd(&c), 1);
       }},
      {"check box text left of the box",
       [&](TForm& f, TEdit&, TEdit&) { Published<TCheckBox>(u"Alignment").SetOrd(new TCheckBox(&f), 0); },
       [&](TForm& f, TEdit&, TEdit&) {
         TCheckBox& c = Owned<TCheckBox>(f);
         // Qt has no property for the side of the box, so the text is put on its left by reversing
         // the widget's layout direction.
         EXPECT_EQ(c.Widget()->layoutDirection(), Qt::RightToLeft);
         EXPECT_EQ(Published<TCheckBox>(u"Alignment").GetOrd(&c), 0);
       }},
      {"sorted list box",
       [&](TForm& f, TEdit&, TEdit&) {
         auto* l = new TListBox(&f);
         // The object attached to "b" shows whether sorting moves objects together with their
         // texts.
         l->Items().AddObject(u"b", &f);
         l->Items().Add(u"C");
         l->Items().Add(u"a");
         // Item 1 is "C" at this point. Sorting gives a, b, C and the later "Ab" goes in second,
         // so the selection must follow "C" to index 3.
         l->SetItemIndex(1);
         Published<TListBox>(u"Sorted").SetOrd(l, 1);
         l->Items().Add(u"Ab");
         Published<TListBox>(u"Style").SetOrd(l, 1);
       },
       [&](TForm& f, TEdit&, TEdit&) {
         TListBox& l = Owned<TListBox>(f);
         auto* w = static_cast<QListWidget*>(l.Widget());
         ASSERT_EQ(w->count(), 4);
         // The order ignores case: by character code "Ab" and "C" would come before "a".
         EXPECT_EQ(w->item(0)->text() + w->item(1)->text() + w->item(2)->text() + w->item(3)->text(),
                   QStringLiteral("aAbbC"));
         EXPECT_EQ(l.Items().GetObject(2), &f);
         EXPECT_EQ(l.ItemIndex(), 3);
         EXPECT_EQ(Published<TListBox>(u"Style").GetOrd(&l), 1);
       }},
      {"sorted combo box",
       [&](TForm& f, TEdit&, TEdit&) {
         auto* c = new TComboBox(&f);
         Published<TComboBox>(u"Sorted").SetOrd(c, 1);
         c->Items().Add(u"яблоко");
         c->Items().Add(u"Груша");
         // The list is Груша, яблоко here, so index 1 replaces яблоко. The new text must be sorted
         // again and ends up first.
         c->Items().Put(1, u"айва");
       },
       [&](TForm& f, TEdit&, TEdit&) {
         TComboBox& c = Owned<TComboBox>(f);
         auto* w = static_cast<QComboBox*>(c.Widget());
         ASSERT_EQ(w->count(), 2);
         EXPECT_EQ(w->itemText(0), QStringLiteral("айва"));
         EXPECT_EQ(w->itemText(1), QStringLiteral("Груша"));
         EXPECT_TRUE(Published<TComboBox>(u"Sorted").GetOrd(&c));
       }},
      {"label at the bottom",
       [&](TForm& f, TEdit&, TEdit&) {
         auto* l = new TLabel(&f);
         // For both alignment properties 1 means right and 2 means centre; a label's Layout value
         // 2 means bottom.
         Published<TLabel>(u"Alignment").SetOrd(l, 1);
         Published<TLabel>(u"Layout").SetOrd(l, 2);
       },
       [&](TForm& f, TEdit&, TEdit&) {
         TLabel& l = Owned<TLabel>(f);
         EXPECT_EQ(static_cast<QLabel*>(l.Widget())->alignment(), Qt::AlignRight | Qt::AlignBottom);
         EXPECT_EQ(Published<TLabel>(u"Layout").GetOrd(&l), 2);
       }},
      {"memo centred",
       [&](TForm& f, TEdit&, TEdit&) {
         auto* m = new TMemo(&f);
         // Wrapping is turned off before the alignment is set, to see that setting the alignment
         // does not bring it back.
         m->SetWordWrap(false);
         Published<TMemo>(u"Alignment").SetOrd(m, 2);
       },
       [&](TForm& f, TEdit&, TEdit&) {
         TMemo& m = Owned<TMemo>(f);
         auto* w = static_cast<QPlainTextEdit*>(m.Widget());
         EXPECT_EQ(w->document()->defaultTextOption().alignment(), Qt::AlignHCenter);
         EXPECT_FALSE(m.WordWrap());
         EXPECT_EQ(Published<TMemo>(u"Alignment").GetOrd(&m), 2);
       }},
      {"form border icons",
       [&](TForm& f, TEdit&, TEdit&) { Published<TForm>(u"BorderIcons").SetOrd(&f, 1 | 4); },
       [&](TForm& f, TEdit&, TEdit&) {
         const Qt::WindowFlags w = f.Widget()->windowFlags();
         // Qt shows its default title buttons unless CustomizeWindowHint is set, so without it the
         // minimize and help buttons could not be left out.
         EXPECT_TRUE(w & Qt::CustomizeWindowHint);
         EXPECT_TRUE(w & Qt::WindowCloseButtonHint);
         EXPECT_TRUE(w & Qt::WindowMaximizeButtonHint);
         EXPECT_FALSE(w & Qt::WindowMinimizeButtonHint);
         EXPECT_FALSE(w & Qt::WindowContextHelpButtonHint);
         EXPECT_EQ(Published<TForm>(u"BorderIcons").GetOrd(&f), 1 | 4);
       }},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.What);
    // Each row gets a new form, so no property set by one row can affect the next.
    TForm form;
    form.SetClientWidth(300);
    form.SetClientHeight(200);
    // the form frees the controls it owns
    auto* edit = new TEdit(&form);
    auto* second = new TEdit(&form);
    edit->SetBounds(10, 10, 100, 20);
    R.Set(form, *edit, *second);
    R.Check(form, *edit, *second);
  }
}

TEST(ScriptControls, AScrollBoxGrowsItsAreaToTheControlsInIt) {
  TForm form;
  // Locals are destroyed in reverse order: button, box, form. Each control is therefore gone
  // before its owner, which must not free an object on the stack.
  TScrollBox box(&form);
  box.SetBounds(0, 0, 100, 80);
  TButton button(&box);
  button.SetBounds(10, 200, 60, 25);
  // Pending layout events have to run before the area is measured.
  Application().ProcessMessages();
  ASSERT_NE(box.ClientWidget(), nullptr);
  // The button ends at 200 + 25 = 225, far below the box's own height of 80, so the inner area has
  // to grow for it to be reached by scrolling.
  EXPECT_GE(box.ClientWidget()->height(), 225);
  EXPECT_EQ(button.Widget()->parentWidget(), box.ClientWidget());
}

TEST(ScriptControls, MemoLinesFollowTheText) {
  TForm form;
  TMemo memo(&form);
  struct Row {
    const char16_t* Text;
    int Count;
  };
  // A line break ends a line and does not begin another, so "a" with a break is still one line and
  // a lone break is one empty line. Only the empty text has none.
  const Row Rows[] = {{u"", 0}, {u"a", 1}, {u"a\r\n", 1}, {u"a\r\nb", 2}, {u"a\r\n\r\nb", 3}, {u"\r\n", 1}};
  for (const Row& R : Rows) {
    memo.SetText(R.Text);
    EXPECT_EQ(memo.Lines().Count(), R.Count) << UnicodeToUtf8(R.Text);
  }
  memo.Lines().Clear();
  memo.Lines().Add(u"один");
  memo.Lines().Add(u"два");
  memo.Lines().Delete(0);
  memo.Lines().Insert(0, u"ноль");
  // Deleting один leaves два, and ноль goes in before it. Lines are joined with a break between
  // them and none after the last.
  EXPECT_EQ(memo.Text(), u"ноль\r\nдва");
  EXPECT_THROW(memo.Lines().Get(5), EListError);
}

TEST(ScriptControls, ListBoxSelectionAndItsBounds) {
  TForm form;
  TListBox list(&form);
  list.Items().Add(u"a");
  list.Items().Add(u"b");
  list.Items().Add(u"c");
  // Multiple selection must be on first, as a single-selection list would drop item 0 when item 2
  // is selected.
  list.SetMultiSelect(true);
  list.SetSelected(0, true);
  list.SetSelected(2, true);
  EXPECT_EQ(list.SelCount(), 2);
  EXPECT_TRUE(list.Selected(2));
  EXPECT_FALSE(list.Selected(1));
  // Three items make 2 the last index. Index 3 and index -1 are the nearest wrong values on either
  // side, and both reading and writing must check them.
  EXPECT_THROW(list.Selected(3), EListError);
  EXPECT_THROW(list.SetSelected(-1, true), EListError);
}

TEST(ScriptControls, CloseQueryDestroyAndRefusedSizes) {
  std::vector<std::string> log;
  bool allow = false;
  // The form has no owner and lives on the heap so that the test can choose when it is destroyed
  // and see the event.
  auto* form = new TForm(nullptr);
  form->OnCloseQuery = [&](TComponent*, bool& canClose) {
    log.push_back("query");
    canClose = allow;
  };
  form->OnClose = [&](TComponent*, TCloseAction&) { log.push_back("close"); };
  form->OnDestroy = [&](TComponent*) { log.push_back("destroy"); };
  form->Show();
  form->Close();
  // A refused query leaves the form open, and OnClose is not called; the log at the end has only
  // one "close" for two queries.
  EXPECT_TRUE(form->Showing());
  allow = true;
  form->Close();
  EXPECT_FALSE(form->Showing());

  TEdit edit(form);
  edit.SetBounds(0, 0, 80, 20);
  // The handler accepts widths up to 100, so 90 is taken. The refused 150 leaves the old width of
  // 90 and is not cut down to 100.
  edit.OnCanResize = [](TComponent*, int& w, int&, bool& resize) { resize = w <= 100; };
  edit.SetWidth(90);
  EXPECT_EQ(edit.Width(), 90);
  edit.SetWidth(150);
  EXPECT_EQ(edit.Width(), 90);
  edit.SetLeft(5);  // a move alone asks nothing
  EXPECT_EQ(edit.Left(), 5);
  // The edit is on the stack but belongs to a form that is deleted before it. Both ties, parent
  // and owner, are cut first; otherwise the form would free the edit and it would be destroyed
  // twice.
  edit.SetParent(nullptr);
  form->RemoveComponent(&edit);
  delete form;
  // The log is compared only after the delete, because closing merely hides the form and "destroy"
  // comes with its destruction.
  EXPECT_EQ(log, (std::vector<std::string>{"query", "query", "close", "destroy"}));
}

}  // namespace
}  // namespace vemora
