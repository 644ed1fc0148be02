/*
 * Builds the labels, buttons, edits, check and radio buttons, combo boxes, list boxes, group boxes
 * and panels of a form on top of Qt widgets. A constructor creates the Qt widget, connects its
 * signals to the On... handlers where there are any, and hands it to SetWidget; the methods fetch
 * it back through Widget() with a static_cast, so the widget must stay of the class built there.
 * Widget() may be null, and most state lives in the widget, so a method that finds none returns a
 * neutral value or skips the widget work, while TListBox::Selected and SetSelected throw. Combo
 * and list boxes share one item list class, which keeps object pointers in step with the widget's
 * rows. In a combo box, FSelecting marks changes made by code so that they do not reach the
 * handlers as the user's.
 */
#include "platform/forms/StdCtrls.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QBitmap>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QStyledItemDelegate>

#include <algorithm>
#include <utility>

#include "platform/forms/Form.h"
#include "platform/forms/KeyCodes_p.h"
#include "platform/forms/QtText_p.h"

namespace vemora {

// The item list of a combo box or list box, written through to the widget. Objects attached
// to items are kept beside the widget's texts.
class TItemStrings : public TStrings {
 public:
  // One of the two pointers is given and the other is null; the methods test FCombo first and
  // otherwise use FList.
  TItemStrings(QComboBox* combo, QListWidget* list) : FCombo(combo), FList(list) {}
  int Count() const override {
    if (FCombo) return FCombo->count();
    return FList ? FList->count() : 0;
  }
  UnicodeString Get(int index) const override {
    Check(index);
    return FromQString(FCombo ? FCombo->itemText(index) : FList->item(index)->text());
  }
  void Put(int index, const UnicodeString& s) override {
    Check(index);
    if (FSorted) {
      // A changed text moves to its place in the order, its object with it.
      void* object = FObjects[static_cast<size_t>(index)];
      // The object is read before Delete drops its slot. InsertAt ignores the 0 while sorted and
      // returns the row it chose, which is where the object has to go.
      Delete(index);
      FObjects[static_cast<size_t>(InsertAt(0, s))] = object;
      return;
    }
    if (FCombo) FCombo->setItemText(index, ToQString(s));
    else FList->item(index)->setText(ToQString(s));
  }
  void* GetObject(int index) const override {
    Check(index);
    return FObjects[static_cast<size_t>(index)];
  }
  void PutObject(int index, void* object) override {
    Check(index);
    FObjects[static_cast<size_t>(index)] = object;
  }
  void Insert(int index, const UnicodeString& s) override { InsertAt(index, s); }
  int Add(const UnicodeString& s) override { return InsertAt(Count(), s); }
  void Delete(int index) override {
    Check(index);
    // takeItem hands the list item over to the caller, so it has to be deleted here; removeItem on
    // a combo box frees its own.
    if (FCombo) FCombo->removeItem(index);
    else delete FList->takeItem(index);
    // Must follow the widget's removal: GetObject, PutObject and Sort use the widget's row number
    // as the index into FObjects.
    FObjects.erase(FObjects.begin() + index);
  }
  void Clear() override {
    if (FCombo) FCombo->clear();
    else if (FList) FList->clear();
    FObjects.clear();
  }
  // Cuts the list off from a widget that is gone. Afterwards Count is 0, indexed access ends in
  // ListError, Clear does nothing to a widget and Add returns -1.
  void Detach() { FCombo = nullptr; FList = nullptr; FObjects.clear(); }

  bool Sorted() const { return FSorted; }
  // Turning sorting on orders the present items at once; turning it off leaves them where they are
  // and only lets later inserts choose their own row again.
  void SetSorted(bool v) {
    if (FSorted == v) return;
    FSorted = v;
    if (v) Sort();
  }

 private:
  // Strictly less, ignoring case: "abc" and "ABC" are equal, so neither comes before the other.
  // InsertAt and Sort both use it and so agree on the order.
  static bool Before(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; }

  QString Text(int index) const { return FCombo ? FCombo->itemText(index) : FList->item(index)->text(); }

  // The row s takes: the given index, or its place in the order while sorted.
  int InsertAt(int index, const UnicodeString& s) {
    // An index equal to Count is allowed and appends. The range is checked even while sorted,
    // although the index is then replaced.
    if (index < 0 || index > Count()) ListError(index);
    const QString q = ToQString(s);
    if (FSorted) {
      // Looks for the first item that belongs after the new one; with none, it goes to the end.
      // Inserting "b" into "a", "C" passes row 0 and stops at row 1. An equal text is placed after
      // those already there.
      index = Count();
      for (int i = 0; i < Count(); ++i)
        if (Before(q, Text(i))) {
          index = i;
          break;
        }
    }
    if (FCombo) FCombo->insertItem(index, q);
    else if (FList) FList->insertItem(index, q);
    else return -1;
    // A new item starts with no object. A detached list has already returned -1, so FObjects stays
    // as empty as the list.
    FObjects.insert(FObjects.begin() + index, nullptr);
    return index;
  }

  // Puts the present items in order; the selected item stays selected.
  void Sort() {
    // A detached list counts 0 and leaves here too, so the code below can rely on having a widget.
    const int n = Count();
    if (n <= 1) return;
    // The rows are overwritten in place further down, so texts and objects are copied out first.
    std::vector<std::pair<QString, void*>> items;
    for (int i = 0; i < n; ++i) items.emplace_back(Text(i), FObjects[static_cast<size_t>(i)]);
    const int current = FCombo ? FCombo->currentIndex() : FList->currentRow();
    const QString currentText = current >= 0 ? Text(current) : QString();
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
    // Stable, so that items differing only in case keep their present order among themselves. Row
    // numbers are sorted instead of the items, which lets the selected one be found again.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return Before(items[static_cast<size_t>(a)].first, items[static_cast<size_t>(b)].first);
    });
    // Follows the selected item by its old row. With "b", "a", "C" and row 0 selected, order
    // becomes 1, 0, 2; order[1] is 0, so the selection moves to row 1. With nothing selected
    // current is -1, matches no row, and the result stays -1.
    int newCurrent = -1;
    for (int i = 0; i < n; ++i) {
      const auto& item = items[static_cast<size_t>(order[static_cast<size_t>(i)])];
      if (order[static_cast<size_t>(i)] == current) newCurrent = i;
      if (FCombo) FCombo->setItemText(i, item.first);
      else FList->item(i)->setText(item.first);
      FObjects[static_cast<size_t>(i)] = item.second;
    }
    // Rewriting the texts leaves the selection on its old row, which may now hold another item.
    if (FCombo) FCombo->setCurrentIndex(newCurrent);
    else FList->setCurrentRow(newCurrent);
  }

  bool FSorted = false;
  void Check(int index) const {
    if (index < 0 || index >= Count()) ListError(index);
  }
  QComboBox* FCombo;
  QListWidget* FList;
  // One entry for each row of the widget, in the same order. The pointers are not owned: Delete
  // and Clear forget them without freeing anything.
  std::vector<void*> FObjects;
};

// ---- TLabel

TLabel::TLabel(TWinControl* AParent) : TControl(AParent) {
  auto* w = new QLabel;
  // Plain text keeps Qt from guessing that a caption with markup in it is rich text.
  w->setTextFormat(Qt::PlainText);
  w->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SetWidget(w);
}

UnicodeString TLabel::Caption() const {
  auto* w = static_cast<QLabel*>(Widget());
  return w ? FromQString(w->text()) : UnicodeString();
}

void TLabel::SetCaption(const UnicodeString& v) {
  auto* w = static_cast<QLabel*>(Widget());
  if (w == nullptr) return;
  w->setText(ToQString(v));
  // A wrapped label keeps its size, because its height depends on the width it has been given.
  if (FAutoSize && !w->wordWrap()) w->resize(w->sizeHint());
}

void TLabel::SetAutoSize(bool v) {
  FAutoSize = v;
  // Setting the same caption again runs the resize in SetCaption, so the label fits its text at
  // once.
  if (v) SetCaption(Caption());
}

void TLabel::SetWordWrap(bool v) {
  if (auto* w = static_cast<QLabel*>(Widget())) w->setWordWrap(v);
}

bool TLabel::WordWrap() const {
  auto* w = static_cast<QLabel*>(Widget());
  return w != nullptr && w->wordWrap();
}

// Horizontal alignment as a number: 0 left, 1 right, 2 centred. SetAlignment takes the same
// numbers and treats others as left.
int TLabel::Alignment() const {
  auto* w = static_cast<QLabel*>(Widget());
  if (w == nullptr) return 0;
  const Qt::Alignment a = w->alignment();
  return (a & Qt::AlignHCenter) ? 2 : (a & Qt::AlignRight) ? 1 : 0;
}

void TLabel::SetAlignment(int v) {
  auto* w = static_cast<QLabel*>(Widget());
  if (w == nullptr) return;
  const Qt::Alignment h = v == 2 ? Qt::AlignHCenter : v == 1 ? Qt::AlignRight : Qt::AlignLeft;
  // Qt holds both directions in one value, so the vertical part is carried over; SetLayout does
  // the same for the horizontal part.
  w->setAlignment(h | (w->alignment() & Qt::AlignVertical_Mask));
}

// Vertical placement as a number: 0 top, 1 centred, 2 bottom. The middle value differs from that
// of Alignment, where centred is 2.
int TLabel::Layout() const {
  auto* w = static_cast<QLabel*>(Widget());
  if (w == nullptr) return 0;
  const Qt::Alignment a = w->alignment();
  return (a & Qt::AlignVCenter) ? 1 : (a & Qt::AlignBottom) ? 2 : 0;
}

void TLabel::SetLayout(int v) {
  auto* w = static_cast<QLabel*>(Widget());
  if (w == nullptr) return;
  const Qt::Alignment a = v == 1 ? Qt::AlignVCenter : v == 2 ? Qt::AlignBottom : Qt::AlignTop;
  w->setAlignment(a | (w->alignment() & Qt::AlignHorizontal_Mask));
}

void TLabel::SetFocusControl(TControl* control) {
  // As the label's buddy, the control gets the focus when the shortcut marked with & in the
  // caption is pressed.
  if (auto* w = static_cast<QLabel*>(Widget())) w->setBuddy(control ? control->Widget() : nullptr);
}

// ---- TButton

TButton::TButton(TWinControl* AParent) : TControl(AParent) {
  auto* w = new QPushButton;
  // In a dialog Qt would otherwise let a button become the default just by having the focus; here
  // only SetDefault decides.
  w->setAutoDefault(false);
  QObject::connect(w, &QPushButton::clicked, w, [this] { Click(); });
  SetWidget(w);
}

UnicodeString TButton::Caption() const {
  auto* w = static_cast<QPushButton*>(Widget());
  return w ? FromQString(w->text()) : UnicodeString();
}

void TButton::SetCaption(const UnicodeString& v) {
  if (auto* w = static_cast<QPushButton*>(Widget())) w->setText(ToQString(v));
}

void TButton::SetDefault(bool v) {
  FDefault = v;
  if (auto* w = static_cast<QPushButton*>(Widget())) w->setDefault(v);
}

void TButton::SetFlat(bool v) {
  if (auto* w = static_cast<QPushButton*>(Widget())) w->setFlat(v);
}

// Reached both from the widget's clicked signal and from direct calls, hence the check for a
// disabled button. The handler runs before FModalResult is read, so a result it sets on the button
// still counts, and a nonzero one is then passed to the form.
void TButton::Click() {
  if (!Enabled()) return;
  if (OnClick) OnClick(this);
  if (FModalResult != 0)
    if (TForm* form = ParentForm()) form->SetModalResult(FModalResult);
}

// ---- TEdit

namespace {

// Watches the line edit's events for a TEdit and turns focus and key events into its handlers. It
// is also the context of the textChanged connection, so its lifetime bounds both.
class EditKeys : public QObject {
 public:
  explicit EditKeys(TEdit* edit) : FEdit(edit) {}

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::FocusIn && FEdit->OnEnter) FEdit->OnEnter(FEdit);
    if (e->type() == QEvent::FocusOut && FEdit->OnExit) FEdit->OnExit(FEdit);
    if (e->type() == QEvent::KeyPress && FEdit->OnKeyDown) {
      auto* ke = static_cast<QKeyEvent*>(e);
      uint16_t key = VirtualKeyOf(*ke);
      // Keys without a virtual key code go straight to the edit, without the handler being asked.
      if (key != 0) {
        FEdit->OnKeyDown(FEdit, key, ShiftStateOf(ke->modifiers()));
        // A handler that sets the key to 0 has consumed it: returning true keeps the line edit
        // from seeing the press. Focus events are passed on in any case.
        return key == 0;
      }
    }
    return false;
  }

 private:
  TEdit* FEdit;
};

}  // namespace

TEdit::TEdit(TWinControl* AParent) : TControl(AParent) {
  auto* w = new QLineEdit;
  FWatcher = std::make_unique<EditKeys>(this);
  // The watcher and not the widget is the context here, so the lambda cannot run with a dead TEdit
  // if the widget lives longer.
  QObject::connect(w, &QLineEdit::textChanged, FWatcher.get(), [this] {
    if (OnChange) OnChange(this);
  });
  w->installEventFilter(FWatcher.get());
  SetWidget(w);
}

// Deleting the watcher takes it off the widget and ends its connection.
TEdit::~TEdit() = default;

UnicodeString TEdit::Text() const {
  auto* w = static_cast<QLineEdit*>(Widget());
  return w ? FromQString(w->text()) : UnicodeString();
}

namespace {

constexpr const char* kCharCase = "vemoraCharCase";
constexpr const char* kPasswordChar = "vemoraPasswordChar";

// CharCase 1 gives upper case, 2 lower case, and any other value leaves the text alone.
QString InCase(const QString& s, int CharCase) {
  return CharCase == 1 ? s.toUpper() : CharCase == 2 ? s.toLower() : s;
}

// Converts what is typed before the edit takes it, so the text changes once.
class CaseValidator : public QValidator {
 public:
  CaseValidator(int CharCase, QObject* parent) : QValidator(parent), FCase(CharCase) {}
  State validate(QString& input, int&) const override {
    // The line edit takes over what the validator writes into input. Nothing is refused, so typing
    // "a" with case 1 simply enters "A".
    input = InCase(input, FCase);
    return Acceptable;
  }

 private:
  int FCase;
};

}  // namespace

int TEdit::CharCase() const {
  auto* w = static_cast<QLineEdit*>(Widget());
  return w != nullptr ? w->property(kCharCase).toInt() : 0;
}

void TEdit::SetCharCase(int v) {
  auto* w = static_cast<QLineEdit*>(Widget());
  if (w == nullptr || v < 0 || v > 2) return;
  // Kept on the widget even when no case validator is installed, because SetText and CharCase read
  // it from there.
  w->setProperty(kCharCase, v);
  // A digits-only validator stays: digits have no case.
  if (w->validator() == nullptr || dynamic_cast<const CaseValidator*>(w->validator()) != nullptr) {
    if (auto* old = w->validator()) {
      // Taken off the edit before it is deleted, so the edit never holds a validator that is gone.
      w->setValidator(nullptr);
      delete old;
    }
    if (v != 0) w->setValidator(new CaseValidator(v, w));
  }
  const QString converted = InCase(w->text(), v);
  // Text already in the edit is converted as well. It is set only when it differs, which avoids a
  // needless change, and the cursor is put back because setText moves it to the end.
  if (converted != w->text()) {
    const int pos = w->cursorPosition();
    w->setText(converted);
    w->setCursorPosition(pos);
  }
}

char16_t TEdit::PasswordChar() const {
  auto* w = static_cast<QLineEdit*>(Widget());
  return w != nullptr ? static_cast<char16_t>(w->property(kPasswordChar).toInt()) : 0;
}

UnicodeString TEdit::PasswordCharText() const {
  const char16_t c = PasswordChar();
  return c == 0 ? UnicodeString() : UnicodeString(1, c);
}

// Only the first character counts, and an empty text gives 0, which shows the text unmasked again.
void TEdit::SetPasswordCharText(const UnicodeString& v) { SetPasswordChar(v.empty() ? 0 : v[0]); }

void TEdit::SetText(const UnicodeString& v) {
  if (auto* w = static_cast<QLineEdit*>(Widget())) {
    // Qt does not run setText through the validator, so the case is applied here.
    w->setText(InCase(ToQString(v), w->property(kCharCase).toInt()));
    // Setting the text leaves the cursor at its end; back at the start, a text wider than the edit
    // shows its beginning.
    w->setCursorPosition(0);
  }
}

void TEdit::SetNumbersOnly(bool v) {
  auto* w = static_cast<QLineEdit*>(Widget());
  if (w == nullptr) return;
  // The pattern also matches an empty text, so the edit can be cleared.
  if (v) w->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), w));
  else w->setValidator(nullptr);
}

void TEdit::SetReadOnly(bool v) {
  if (auto* w = static_cast<QLineEdit*>(Widget())) w->setReadOnly(v);
}

bool TEdit::ReadOnly() const {
  auto* w = static_cast<QLineEdit*>(Widget());
  return w != nullptr && w->isReadOnly();
}

int TEdit::MaxLength() const {
  auto* w = static_cast<QLineEdit*>(Widget());
  // Qt's default limit of 32767 stands for no limit and reads back as 0. SetMaxLength(10) reads
  // back as 10, while 0 or a negative value is stored as 32767 and reads back as 0.
  return w == nullptr || w->maxLength() >= 32767 ? 0 : w->maxLength();
}

void TEdit::SetMaxLength(int v) {
  if (auto* w = static_cast<QLineEdit*>(Widget())) w->setMaxLength(v > 0 ? v : 32767);
}

void TEdit::SetPasswordChar(char16_t v) {
  auto* w = static_cast<QLineEdit*>(Widget());
  if (w == nullptr) return;
  // The style draws its own mask character, whichever character was asked for; the one asked
  // for is kept to be read back.
  w->setProperty(kPasswordChar, static_cast<int>(v));
  w->setEchoMode(v != 0 ? QLineEdit::Password : QLineEdit::Normal);
}

void TEdit::SetBorder(bool v) {
  if (auto* w = static_cast<QLineEdit*>(Widget())) w->setFrame(v);
}

void TEdit::SelectAll() {
  if (auto* w = static_cast<QLineEdit*>(Widget())) w->selectAll();
}

// ---- check box and radio button

UnicodeString TButtonControl::Caption() const {
  auto* w = static_cast<QAbstractButton*>(Widget());
  return w ? FromQString(w->text()) : UnicodeString();
}

void TButtonControl::SetCaption(const UnicodeString& v) {
  if (auto* w = static_cast<QAbstractButton*>(Widget())) w->setText(ToQString(v));
}

bool TButtonControl::Checked() const {
  auto* w = static_cast<QAbstractButton*>(Widget());
  // Qt counts a grayed box as checked; it is not.
  if (auto* box = qobject_cast<QCheckBox*>(w)) return box->checkState() == Qt::Checked;
  return w != nullptr && w->isChecked();
}

void TButtonControl::SetChecked(bool v) {
  if (auto* w = static_cast<QAbstractButton*>(Widget())) w->setChecked(v);
}

// Goes through the widget as a user's click would, so the state changes by Qt's rules and OnClick
// follows from the toggled signal. A radio button that is already checked does not toggle, and its
// handler stays silent.
void TButtonControl::Click() {
  auto* w = static_cast<QAbstractButton*>(Widget());
  if (w != nullptr && w->isEnabled()) w->click();
}

TCheckBox::TCheckBox(TWinControl* AParent) : TButtonControl(AParent) {
  auto* w = new QCheckBox;
  // toggled also fires when code changes the state, so SetChecked and SetState can run OnClick
  // too.
  QObject::connect(w, &QAbstractButton::toggled, w, [this] {
    if (OnClick) OnClick(this);
  });
  // Grayed set by code leaves Qt's third state on; once left, clicks skip it again.
  QObject::connect(w, &QAbstractButton::toggled, w, [this, w] {
    if (!AllowGrayed() && w->checkState() != Qt::PartiallyChecked) w->setTristate(false);
  });
  SetWidget(w);
}

// 0 is unchecked, 1 checked and 2 grayed; SetState ignores other numbers.
int TCheckBox::State() const {
  auto* w = static_cast<QCheckBox*>(Widget());
  if (w == nullptr) return 0;
  const Qt::CheckState s = w->checkState();
  return s == Qt::Checked ? 1 : s == Qt::PartiallyChecked ? 2 : 0;
}

void TCheckBox::SetState(int v) {
  auto* w = static_cast<QCheckBox*>(Widget());
  if (w == nullptr || v < 0 || v > 2) return;
  w->setCheckState(v == 1 ? Qt::Checked : v == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
  // Qt counts grayed as checked, so going from grayed to checked emits no toggled signal, and the
  // handler in the constructor cannot switch the third state off.
  if (v != 2 && !AllowGrayed()) w->setTristate(false);
}

bool TCheckBox::AllowGrayed() const {
  auto* w = static_cast<QCheckBox*>(Widget());
  return w != nullptr && w->property("vemoraAllowGrayed").toBool();
}

void TCheckBox::SetAllowGrayed(bool v) {
  auto* w = static_cast<QCheckBox*>(Widget());
  if (w == nullptr) return;
  // The wish is kept apart from Qt's tristate flag, which is also on while code has set the box
  // grayed.
  w->setProperty("vemoraAllowGrayed", v);
  // A box that is grayed now keeps the third state, or it would turn into a checked one.
  w->setTristate(v || w->checkState() == Qt::PartiallyChecked);
}

int TCheckBox::Alignment() const {
  auto* w = static_cast<QCheckBox*>(Widget());
  // 0 puts the caption left of the box, which Qt does by laying the widget out right to left; 1 is
  // the usual order and also the answer without a widget.
  return w != nullptr && w->layoutDirection() == Qt::RightToLeft ? 0 : 1;
}

void TCheckBox::SetAlignment(int v) {
  if (auto* w = static_cast<QCheckBox*>(Widget())) w->setLayoutDirection(v == 0 ? Qt::RightToLeft : Qt::LeftToRight);
}

TRadioButton::TRadioButton(TWinControl* AParent) : TButtonControl(AParent) {
  auto* w = new QRadioButton;
  // A radio button reports being checked, not being unchecked by a sibling.
  QObject::connect(w, &QAbstractButton::toggled, w, [this](bool on) {
    if (on && OnClick) OnClick(this);
  });
  SetWidget(w);
}

// ---- combo box

namespace {

// Gives the rows of a combo box's list one fixed height, keeping the width Qt works out, and
// centres the text vertically in it.
class FixedHeightDelegate : public QStyledItemDelegate {
 public:
  FixedHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), FHeight(height) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(FHeight);
    return s;
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem o(option);
    o.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    QStyledItemDelegate::paint(painter, o, index);
  }

 private:
  int FHeight;
};

// Tells its control when the list is shown and closed.
class ComboWidget : public QComboBox {
 public:
  explicit ComboWidget(TComboBox* owner) : FOwner(owner) {}
  void showPopup() override {
    // Runs before the list opens, so a handler can still fill or change the items that will be
    // shown.
    if (FOwner->OnDropDown) FOwner->OnDropDown(FOwner);
    QComboBox::showPopup();
  }
  void hidePopup() override {
    // Asked before the base class hides the list. Qt may call hidePopup when no list is open, and
    // OnCloseUp must not run then.
    const bool shown = view() != nullptr && view()->isVisible();
    QComboBox::hidePopup();
    if (shown && FOwner->OnCloseUp) FOwner->OnCloseUp(FOwner);
  }

 private:
  TComboBox* FOwner;
};

}  // namespace

TComboBox::TComboBox(TWinControl* AParent, TComboBoxStyle AStyle) : TControl(AParent), FStyle(AStyle) {
  auto* w = new ComboWidget(this);
  w->setEditable(AStyle == csDropDown || AStyle == csSimple);
  w->setMaxVisibleItems(8);
  FItems = std::make_unique<TItemStrings>(w, nullptr);
  // activated comes from a choice by the user, not from setCurrentIndex; SelectItem therefore
  // calls the handlers itself.
  QObject::connect(w, &QComboBox::activated, w, [this] {
    if (FSelecting) return;
    if (OnClick) OnClick(this);
    if (OnChange) OnChange(this);
  });
  QObject::connect(w, &QComboBox::editTextChanged, w, [this, w] {
    if (OnChange && !FSelecting && w->isEditable()) OnChange(this);
  });
  SetWidget(w);
}

TComboBox::~TComboBox() = default;

void TComboBox::SetStyle(TComboBoxStyle v) {
  FStyle = v;
  auto* w = static_cast<QComboBox*>(Widget());
  if (w == nullptr) return;
  // Switching between editable and fixed adds or removes the inner line edit and may change its
  // text, which must not look like typing.
  FSelecting = true;
  w->setEditable(v == csDropDown || v == csSimple);
  FSelecting = false;
}

bool TComboBox::DroppedDown() const {
  auto* w = static_cast<QComboBox*>(Widget());
  return w != nullptr && w->view() != nullptr && w->view()->isVisible();
}

void TComboBox::SetDroppedDown(bool v) {
  auto* w = static_cast<QComboBox*>(Widget());
  if (w == nullptr || v == DroppedDown()) return;
  if (v)
    w->showPopup();
  else
    w->hidePopup();
}

TStrings& TComboBox::Items() {
  // The place where a vanished widget is noticed, so the list should be fetched through here
  // before its items are used.
  if (Widget() == nullptr) FItems->Detach();
  return *FItems;
}

int TComboBox::ItemIndex() const {
  auto* w = static_cast<QComboBox*>(Widget());
  return w ? w->currentIndex() : -1;
}

void TComboBox::SetItemIndex(int v) {
  auto* w = static_cast<QComboBox*>(Widget());
  if (w == nullptr) return;
  FSelecting = true;
  // An index outside the items clears the selection. FSelecting is set around it because in an
  // editable combo box the new selection also changes the edit text.
  w->setCurrentIndex(v >= 0 && v < w->count() ? v : -1);
  FSelecting = false;
}

UnicodeString TComboBox::Text() const {
  auto* w = static_cast<QComboBox*>(Widget());
  return w ? FromQString(w->currentText()) : UnicodeString();
}

void TComboBox::SetText(const UnicodeString& v) {
  auto* w = static_cast<QComboBox*>(Widget());
  if (w == nullptr) return;
  if (w->isEditable()) {
    FSelecting = true;
    w->setEditText(ToQString(v));
    FSelecting = false;
  } else {
    // Matches the whole text ignoring case. With no match findText returns -1, and the selection
    // is cleared.
    SetItemIndex(w->findText(ToQString(v), Qt::MatchFixedString));
  }
}

void TComboBox::SetItemHeight(int v) {
  auto* w = static_cast<QComboBox*>(Widget());
  if (w == nullptr) return;
  w->setItemDelegate(new FixedHeightDelegate(v, w));
}

void TComboBox::SetImageSize(int width, int height) {
  if (auto* w = static_cast<QComboBox*>(Widget())) w->setIconSize(QSize(width, height));
}

void TComboBox::SetItemPicture(int index, const uint8_t* data, size_t size) {
  auto* w = static_cast<QComboBox*>(Widget());
  if (w == nullptr || index < 0 || index >= w->count()) return;
  QImage img;
  // Data that cannot be decoded leaves the item's picture as it was.
  if (!img.loadFromData(data, static_cast<int>(size))) return;
  QPixmap pm = QPixmap::fromImage(img);
  // The bottom-left pixel names the colour left out, as for pictures elsewhere.
  pm.setMask(pm.createMaskFromColor(img.pixelColor(0, img.height() - 1), Qt::MaskInColor));
  w->setItemIcon(index, QIcon(pm));
}

int TComboBox::DropDownCount() const {
  auto* w = static_cast<QComboBox*>(Widget());
  return w ? w->maxVisibleItems() : 0;
}

void TComboBox::SetDropDownCount(int v) {
  if (auto* w = static_cast<QComboBox*>(Widget())) w->setMaxVisibleItems(v);
}

bool TComboBox::Sorted() const { return FItems->Sorted(); }

void TComboBox::SetSorted(bool v) {
  FSelecting = true;
  // Called for its side effect: it detaches the list if the widget is gone, before SetSorted
  // touches the rows.
  Items();
  FItems->SetSorted(v);
  FSelecting = false;
}

// Acts as if the user had picked the item: SetItemIndex stays silent, and then each handler is
// called once.
void TComboBox::SelectItem(int index) {
  SetItemIndex(index);
  if (OnClick) OnClick(this);
  if (OnChange) OnChange(this);
}

// ---- list box

TListBox::TListBox(TWinControl* AParent) : TControl(AParent) {
  auto* w = new QListWidget;
  FItems = std::make_unique<TItemStrings>(nullptr, w);
  // itemClicked comes from the mouse, so SetItemIndex does not run OnClick.
  QObject::connect(w, &QListWidget::itemClicked, w, [this] {
    if (OnClick) OnClick(this);
  });
  QObject::connect(w, &QListWidget::itemDoubleClicked, w, [this] {
    if (OnDblClick) OnDblClick(this);
  });
  SetWidget(w);
}

TListBox::~TListBox() = default;

TStrings& TListBox::Items() {
  if (Widget() == nullptr) FItems->Detach();
  return *FItems;
}

int TListBox::ItemIndex() const {
  auto* w = static_cast<QListWidget*>(Widget());
  // This is the current row, which with multiple selection need not be a selected one; Selected
  // answers that.
  return w ? w->currentRow() : -1;
}

void TListBox::SetItemIndex(int v) {
  if (auto* w = static_cast<QListWidget*>(Widget())) w->setCurrentRow(v);
}

bool TListBox::MultiSelect() const {
  auto* w = static_cast<QListWidget*>(Widget());
  return w != nullptr && w->selectionMode() == QAbstractItemView::ExtendedSelection;
}

void TListBox::SetMultiSelect(bool v) {
  if (auto* w = static_cast<QListWidget*>(Widget()))
    w->setSelectionMode(v ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

int TListBox::SelCount() const {
  auto* w = static_cast<QListWidget*>(Widget());
  return w ? static_cast<int>(w->selectedItems().size()) : 0;
}

bool TListBox::Selected(int index) const {
  auto* w = static_cast<QListWidget*>(Widget());
  // Unlike ItemIndex or SelCount, a missing widget is an error here, reported like a bad index:
  // index 5 in a list of 3 throws.
  if (w == nullptr || index < 0 || index >= w->count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return w->item(index)->isSelected();
}

void TListBox::SetSelected(int index, bool v) {
  auto* w = static_cast<QListWidget*>(Widget());
  if (w == nullptr || index < 0 || index >= w->count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  w->item(index)->setSelected(v);
}

bool TListBox::Sorted() const { return FItems->Sorted(); }

void TListBox::SetSorted(bool v) {
  // As in the combo box, called to detach the list from a widget that is gone.
  Items();
  FItems->SetSorted(v);
}

// ---- group box and panel

TGroupBox::TGroupBox(TWinControl* AParent) : TWinControl(AParent) { SetWidget(new QGroupBox); }

UnicodeString TGroupBox::Caption() const {
  auto* w = static_cast<QGroupBox*>(Widget());
  return w ? FromQString(w->title()) : UnicodeString();
}

void TGroupBox::SetCaption(const UnicodeString& v) {
  if (auto* w = static_cast<QGroupBox*>(Widget())) w->setTitle(ToQString(v));
}

namespace {

// A frame that keeps itself along an edge of its parent, or over all of it, and stretches its
// caption label over its own area. It learns of the parent's size through an event filter that
// TPanel::SetAlign installs.
class PanelWidget : public QFrame {
 public:
  TAlign align = alNone;
  QLabel* caption = nullptr;

  void followParent() {
    QWidget* p = parentWidget();
    if (p == nullptr || align == alNone) return;
    // Placed by the parent's whole area; the size across the edge is the panel's own. In a 400 by
    // 300 parent, a panel 40 high with alBottom goes to y = 260 and becomes 400 wide.
    const QRect r = p->rect();
    switch (align) {
      case alTop: setGeometry(0, 0, r.width(), height()); break;
      case alBottom: setGeometry(0, r.height() - height(), r.width(), height()); break;
      case alLeft: setGeometry(0, 0, width(), r.height()); break;
      case alRight: setGeometry(r.width() - width(), 0, width(), r.height()); break;
      case alClient: setGeometry(r); break;
      case alNone: break;
    }
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    // The parent already has its new size when the event arrives. Returning false lets the parent
    // handle the event as usual.
    if (o == parentWidget() && e->type() == QEvent::Resize) followParent();
    return false;
  }
  void resizeEvent(QResizeEvent* e) override {
    // No layout manages the label, so it is fitted by hand to keep the caption centred.
    if (caption) caption->setGeometry(rect());
    QFrame::resizeEvent(e);
  }
};

}  // namespace

TPanel::TPanel(TWinControl* AParent) : TWinControl(AParent) {
  auto* w = new PanelWidget;
  w->setFrameStyle(QFrame::Panel | QFrame::Raised);
  w->caption = new QLabel(w);
  w->caption->setAlignment(Qt::AlignCenter);
  SetWidget(w);
}

UnicodeString TPanel::Caption() const {
  auto* w = static_cast<PanelWidget*>(Widget());
  return w ? FromQString(w->caption->text()) : UnicodeString();
}

void TPanel::SetCaption(const UnicodeString& v) {
  if (auto* w = static_cast<PanelWidget*>(Widget())) w->caption->setText(ToQString(v));
}

void TPanel::SetBevelOuter(TBevelCut v) {
  auto* w = static_cast<PanelWidget*>(Widget());
  if (w == nullptr) return;
  switch (v) {
    case bvNone: case bvSpace: w->setFrameStyle(QFrame::NoFrame); break;
    case bvLowered: w->setFrameStyle(QFrame::Panel | QFrame::Sunken); break;
    case bvRaised: w->setFrameStyle(QFrame::Panel | QFrame::Raised); break;
  }
}

void TPanel::SetColor(uint32_t v) {
  auto* w = static_cast<PanelWidget*>(Widget());
  if (w == nullptr) return;
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, ToQColor(v));
  w->setPalette(pal);
  // Without this a child widget does not fill its background, and the palette colour would not
  // show.
  w->setAutoFillBackground(true);
}

TAlign TPanel::Align() const {
  auto* w = static_cast<PanelWidget*>(Widget());
  return w ? w->align : alNone;
}

void TPanel::SetAlign(TAlign v) {
  auto* w = static_cast<PanelWidget*>(Widget());
  if (w == nullptr) return;
  w->align = v;
  if (QWidget* p = w->parentWidget()) {
    // The old filter goes first, so alNone ends the following and a new alignment leaves a single
    // filter.
    p->removeEventFilter(w);
    if (v != alNone) p->installEventFilter(w);
  }
  // Applies the alignment now instead of at the parent's next resize. With alNone or no parent it
  // returns at once and the panel stays where it is.
  w->followParent();
}

}  // namespace vemora
