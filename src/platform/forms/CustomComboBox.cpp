/*
 * Builds an editable combo box from three Qt widgets: one that shows what the class paints, a line
 * edit lying on it, and a list in a popup window. Keys for the line edit pass through an event
 * filter first, which opens or closes the list, steps through the items or hands a printable
 * character to KeyPress for completion. Clicks and Enter in the list and the arrow keys in the
 * edit field all end in SelectItem, which sets index and text, closes the list and runs the
 * events. FItemIndex and the edit field's text are stored apart, so code that changes one decides
 * what becomes of the other.
 */
#include "platform/forms/CustomComboBox.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

#include "platform/forms/QtText_p.h"
#include "platform/graphics/GraphicsPrivate_p.h"

namespace vemora {

namespace {

QColor ToQColorRgb(TColor c) {
  const int32_t rgb = ColorToRGB(c);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// Cuts s to the prefix's length and compares the two whole, so "mon" matches "Monday" and an empty
// prefix matches every string.
bool StartsWithNoCase(const UnicodeString& s, const UnicodeString& prefix) {
  if (prefix.size() > s.size()) return false;
  return ToQString(UnicodeStringView(s).substr(0, prefix.size())).compare(ToQString(prefix), Qt::CaseInsensitive) == 0;
}

}  // namespace

// The control's window: paints through the owner class, forwards mouse and state changes.
class ComboWidget : public QWidget {
 public:
  explicit ComboWidget(TCustomComboBox* box) : FBox(box) { setAttribute(Qt::WA_Hover, false); }
  // Set to null by the control's destructor before the widget is deleted; that is why each handler
  // here tests it before use.
  TCustomComboBox* FBox;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (FBox == nullptr) return;
    std::unique_ptr<TBitmapCanvas> canvas = FBox->PaintToCanvas();
    QPainter p(this);
    p.drawImage(0, 0, canvas->Impl().Image);
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    if (FBox == nullptr) return;
    FBox->WindowPosChanging(width(), height());
  }
  void enterEvent(QEnterEvent* e) override {
    QWidget::enterEvent(e);
    if (FBox == nullptr) return;
    FBox->MouseEnter();
  }
  void leaveEvent(QEvent* e) override {
    QWidget::leaveEvent(e);
    if (FBox == nullptr) return;
    FBox->MouseLeave();
  }
  void changeEvent(QEvent* e) override {
    QWidget::changeEvent(e);
    if (FBox == nullptr) return;
    if (e->type() == QEvent::EnabledChange) FBox->EnabledChanged();
  }
  // A press outside the edit field (on the button) drops the list down or closes it.
  void mousePressEvent(QMouseEvent* e) override {
    if (FBox == nullptr || e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    FBox->SetDroppedDown(!FBox->DroppedDown());
  }
};

// A QObject so that it can be installed as event filter on both the edit field and the list; the
// widget pointers are not owned here, the widget tree deletes them.
struct TCustomComboBox::Impl : public QObject {
  TCustomComboBox* box = nullptr;
  ComboWidget* widget = nullptr;
  QLineEdit* edit = nullptr;
  QListWidget* list = nullptr;  // the drop-down list, a popup window of its own
  // Set while code replaces the edit field's text; the textEdited handler does nothing during that
  // time, so such a change does not run OnChange from there.
  bool settingText = false;
  bool passingKey = false;  // a key handed on to the edit field, not to be handled again

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == edit) {
      switch (event->type()) {
        case QEvent::FocusIn: box->EditFocusChanged(true); break;
        case QEvent::FocusOut: box->EditFocusChanged(false); break;
        // True stops the key before the edit field sees it. While passingKey is set the event is
        // the one EditKey itself sent, and it must go through, or EditKey would call itself
        // without end.
        case QEvent::KeyPress: return !passingKey && EditKey(static_cast<QKeyEvent*>(event));
        default: break;
      }
      return false;
    }
    if (watched == list) {
      // Every way of closing the list ends in a Hide event, whether by SelectItem, Escape or a
      // press outside the popup, so CloseUp is called from here alone.
      if (event->type() == QEvent::Hide) {
        box->CloseUp();
        widget->update();
      } else if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
          // SelectItem closes the list itself; without a current row there is nothing to select
          // and the list is only hidden.
          if (list->currentRow() >= 0) box->SelectItem(list->currentRow());
          else list->hide();
          return true;
        }
        if (ke->key() == Qt::Key_Escape) {
          list->hide();
          return true;
        }
      }
    }
    return false;
  }

  // Returns true when the key is used up and false when the edit field should handle it. Alt+Down
  // has to be tested before the plain arrows, or it would move the selection instead of opening
  // the list.
  bool EditKey(QKeyEvent* ke) {
    if ((ke->key() == Qt::Key_Down && (ke->modifiers() & Qt::AltModifier)) || ke->key() == Qt::Key_F4) {
      box->SetDroppedDown(!box->DroppedDown());
      return true;
    }
    if (ke->key() == Qt::Key_Down || ke->key() == Qt::Key_Up) {
      const int n = box->Items().Count();
      // Besides having nothing to select, an empty list would give std::clamp an upper bound of -1
      // below its lower bound of 0, which is undefined.
      if (n == 0) return true;
      // With no item selected the index is -1, so Down gives 0 and Up gives -2, raised to 0. On
      // the last of five items Down gives 5, cut back to 4; SelectItem still runs then, and with
      // it OnClick and OnChange.
      int i = box->ItemIndex() + (ke->key() == Qt::Key_Down ? 1 : -1);
      box->SelectItem(std::clamp(i, 0, n - 1));
      return true;
    }
    const QString text = ke->text();
    if (text.size() != 1 || !text.at(0).isPrint() || (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
      return false;  // editing keys: the edit field's own handling
    char16_t key = text.at(0).unicode();
    // KeyPress may be overridden and changes key in place: 0 means the character was put in or
    // swallowed. The base method leaves it as it is when the field is read-only or full, and the
    // edit field then applies its own rules to it.
    box->KeyPress(key);
    if (key == 0) return true;
    // Passed on: the edit field puts in the (possibly changed) character.
    QKeyEvent changed(ke->type(), ke->key(), ke->modifiers(), QString(QChar(key)));
    passingKey = true;
    QCoreApplication::sendEvent(edit, &changed);
    passingKey = false;
    return true;
  }
};

TCustomComboBox::TCustomComboBox(TWinControl* AParent) : TControl(AParent), FImpl(std::make_unique<Impl>()) {
  Impl& d = *FImpl;
  d.box = this;
  d.widget = new ComboWidget(this);
  d.edit = new QLineEdit(d.widget);
  d.edit->setFrame(false);
  d.edit->installEventFilter(&d);
  // Focus given to the control's window goes on to the edit field, where the keys are handled.
  d.widget->setFocusProxy(d.edit);
  QObject::connect(d.edit, &QLineEdit::textEdited, d.edit, [this] {
    if (FImpl->settingText) return;
    // Typed-over text names no item any more unless the typing picked one.
    if (FItemIndex >= 0 && FItemIndex < FItems.Count() && FItems[FItemIndex] != Text()) FItemIndex = -1;
    if (OnChange) OnChange(this);
  });
  // As a child of the control's window the list is deleted along with it, although the popup flag
  // makes it a window of its own on the screen.
  d.list = new QListWidget(d.widget);
  d.list->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
  d.list->setFrameStyle(QFrame::Box | QFrame::Plain);
  d.list->setLineWidth(1);
  d.list->setUniformItemSizes(true);
  d.list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  d.list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  d.list->installEventFilter(&d);
  QObject::connect(d.list, &QListWidget::itemClicked, d.list, [this](QListWidgetItem* item) {
    SelectItem(FImpl->list->row(item));
  });
  // ApplyFont and ApplyColors return at once while Widget() is null, so they have to come after
  // this call.
  SetWidget(d.widget);
  FFont.OnChange = [this](TFont*) {
    ApplyFont();
    FontChanged();
  };
  ApplyFont();
  ApplyColors();
}

TCustomComboBox::~TCustomComboBox() {
  // The window goes now, while this object is whole: events that its deletion sends (hiding,
  // focus) must not reach a half-destroyed control.
  if (QWidget* w = Widget()) {
    static_cast<ComboWidget*>(w)->FBox = nullptr;
    FImpl->edit->removeEventFilter(FImpl.get());
    FImpl->list->removeEventFilter(FImpl.get());
    // Takes the edit field and the list along, being their parent; the pointers to them in FImpl
    // must not be used after this.
    delete w;
  }
}

// Checks the stored index against the present count, because Items() lets callers remove items
// without touching FItemIndex: a stored 5 with three items left reads as -1.
int TCustomComboBox::ItemIndex() const { return FItemIndex >= 0 && FItemIndex < FItems.Count() ? FItemIndex : -1; }

// An index outside the items, such as 3 with three items, selects none and empties the text.
void TCustomComboBox::SetItemIndex(int v) {
  FItemIndex = v >= 0 && v < FItems.Count() ? v : -1;
  SetText(FItemIndex >= 0 ? FItems[FItemIndex] : UnicodeString());
}

UnicodeString TCustomComboBox::Text() const {
  return Widget() != nullptr ? FromQString(FImpl->edit->text()) : UnicodeString();
}

void TCustomComboBox::SetText(const UnicodeString& v) {
  if (Widget() == nullptr) return;
  FImpl->settingText = true;
  FImpl->edit->setText(ToQString(v));
  FImpl->settingText = false;
  TextSet();
}

// With a selection the caret may stand at either end of it, and KeyPress leaves it at the front,
// so the start is taken from the selection and not from the caret.
int TCustomComboBox::SelStart() const {
  if (Widget() == nullptr) return 0;
  const QLineEdit* e = FImpl->edit;
  return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}

void TCustomComboBox::SetSelStart(int v) {
  if (Widget() != nullptr) FImpl->edit->setCursorPosition(v);
}

int TCustomComboBox::SelLength() const {
  return Widget() != nullptr ? static_cast<int>(FImpl->edit->selectedText().size()) : 0;
}

// The start is read before the selection changes, since selecting moves the caret; zero or less
// drops the selection and leaves the caret at its start.
void TCustomComboBox::SetSelLength(int v) {
  if (Widget() == nullptr) return;
  const int start = SelStart();
  if (v > 0) FImpl->edit->setSelection(start, v);
  else FImpl->edit->setCursorPosition(start);
}

void TCustomComboBox::SetMaxLength(int v) {
  FMaxLength = v;
  // 32767 is QLineEdit's own default limit, put back when v is 0 or negative.
  if (Widget() != nullptr) FImpl->edit->setMaxLength(v > 0 ? v : 32767);
}

bool TCustomComboBox::EditReadOnly() const { return Widget() != nullptr && FImpl->edit->isReadOnly(); }

void TCustomComboBox::SetEditReadOnly(bool v) {
  if (Widget() != nullptr) FImpl->edit->setReadOnly(v);
}

void TCustomComboBox::SetColor(TColor v) {
  FColor = v;
  ApplyColors();
  Invalidate();
}

// Colours are set for each palette group, so a disabled edit field turns to the button face with
// grey text whatever FColor is.
void TCustomComboBox::ApplyColors() {
  if (Widget() == nullptr) return;
  QPalette pal = FImpl->edit->palette();
  pal.setColor(QPalette::Active, QPalette::Base, ToQColorRgb(FColor));
  pal.setColor(QPalette::Inactive, QPalette::Base, ToQColorRgb(FColor));
  pal.setColor(QPalette::Disabled, QPalette::Base, ToQColorRgb(clBtnFace));
  pal.setColor(QPalette::Active, QPalette::Text, ToQColorRgb(clWindowText));
  pal.setColor(QPalette::Inactive, QPalette::Text, ToQColorRgb(clWindowText));
  pal.setColor(QPalette::Disabled, QPalette::Text, ToQColorRgb(clGrayText));
  FImpl->edit->setPalette(pal);
}

void TCustomComboBox::ApplyFont() {
  QWidget* w = Widget();
  if (w == nullptr) return;
  QFont f(MapFontFamily(ToQString(FFont.Name())));
  // A negative height is the character height (Qt's pixel size); a positive one the cell.
  const int h = FFont.Height();
  // A height of -13 gives 13 pixels and a height of 20 gives 20 * 4 / 5 = 16. Height 0 is raised
  // to 1, as Qt refuses a pixel size of zero.
  f.setPixelSize(std::max(1, h < 0 ? -h : h * 4 / 5));
  f.setBold((FFont.Style() & (1 << fsBold)) != 0);
  f.setItalic((FFont.Style() & (1 << fsItalic)) != 0);
  f.setUnderline((FFont.Style() & (1 << fsUnderline)) != 0);
  f.setStrikeOut((FFont.Style() & (1 << fsStrikeOut)) != 0);
  // As TControl::SetFont: DejaVu Sans standing in for Tahoma runs wider; its condensed face
  // keeps texts inside the sizes the controls were laid out for.
  if (ToQString(FFont.Name()).trimmed().compare(u"Tahoma", Qt::CaseInsensitive) == 0) f.setStretch(QFont::SemiCondensed);
  w->setFont(f);
  // The edit field inherits the font from its parent widget, but the list is a separate window and
  // has to be given it directly.
  FImpl->list->setFont(f);
}

bool TCustomComboBox::DroppedDown() const { return Widget() != nullptr && FImpl->list->isVisible(); }

// Does nothing when the list is already in the wanted state, so SelectItem can ask for closing
// without knowing whether the list is open.
void TCustomComboBox::SetDroppedDown(bool v) {
  if (Widget() == nullptr || v == DroppedDown()) return;
  if (v) ShowList();
  else FImpl->list->hide();
}

void TCustomComboBox::ShowList() {
  Impl& d = *FImpl;
  // Runs before the items are copied into the list, so a handler can still fill or change Items
  // for this opening.
  if (OnDropDown) OnDropDown(this);
  d.list->clear();
  for (int i = 0; i < FItems.Count(); ++i) {
    auto* item = new QListWidgetItem(ToQString(FItems[i]), d.list);
    item->setSizeHint(QSize(0, FItemHeight));
  }
  int width = Width();
  // The 2 is the one-pixel frame above and below. With items 16 high and a count of 8, three items
  // give 50, twenty give 130, and an empty list still gets one row, 18.
  int height = FItemHeight * std::max(1, std::min(FDropDownCount, FItems.Count())) + 2;
  ListWindowPosChanging(width, height);
  const QPoint below = d.widget->mapToGlobal(QPoint(0, Height()));
  d.list->setGeometry(below.x(), below.y(), std::max(1, width), std::max(1, height));
  d.list->setCurrentRow(ItemIndex());
  d.list->show();
  // Setting the current row may have scrolled the list, so it goes back to the first item before
  // ListSetTopIndex decides whether the selected one is brought to the top.
  d.list->scrollToTop();
  if (ItemIndex() >= 0 && ListSetTopIndex(ItemIndex()))
    d.list->scrollToItem(d.list->item(ItemIndex()), QAbstractItemView::PositionAtTop);
  d.widget->update();
}

bool TCustomComboBox::EditFocused() const { return Widget() != nullptr && FImpl->edit->hasFocus(); }

TRect TCustomComboBox::EditBounds() const {
  if (Widget() == nullptr) return {};
  const QRect r = FImpl->edit->geometry();
  // Right and bottom are exclusive here, while QRect::right() is one less: left 3 and width 100
  // give 103, not 102.
  return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void TCustomComboBox::SetEditBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (Widget() != nullptr) FImpl->edit->setGeometry(ALeft, ATop, std::max(0, AWidth), std::max(0, AHeight));
}

TRect TCustomComboBox::ListBounds() const {
  if (!DroppedDown()) return {};
  const QRect r = FImpl->list->geometry();
  return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

int TCustomComboBox::ListTopIndex() const {
  if (!DroppedDown()) return -1;
  // The point lies just inside the top visible row, so the item found there is the first one
  // shown; if none is found, a filled list answers 0.
  const QModelIndex top = FImpl->list->indexAt(QPoint(2, 2));
  return top.isValid() ? top.row() : (FImpl->list->count() > 0 ? 0 : -1);
}

// The events come last, so their handlers see the new index and text and a list already closed. An
// index out of range changes nothing and runs no event.
void TCustomComboBox::SelectItem(int index) {
  if (index < 0 || index >= FItems.Count()) return;
  SetItemIndex(index);
  if (Widget() != nullptr) FImpl->edit->selectAll();
  SetDroppedDown(false);
  if (OnClick) OnClick(this);
  if (OnChange) OnChange(this);
}

// Sends key events with key code 0, which match none of the special keys in EditKey, so each
// printable character takes the same way through KeyPress as real typing.
void TCustomComboBox::TypeText(const UnicodeString& text) {
  if (Widget() == nullptr) return;
  for (char16_t c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
    QCoreApplication::sendEvent(FImpl->edit, &press);
  }
}

void TCustomComboBox::KeyPress(char16_t& Key) {
  if (Key == 0 || Widget() == nullptr || EditReadOnly()) return;
  // The text as it becomes with the character in place of the selection.
  const UnicodeString text = Text();
  const int start = SelStart();
  const int end = start + SelLength();
  // Selected characters will be replaced and do not count: with a limit of 5, "abcde" with two
  // selected counts as 3 and takes the key; with none selected it returns and leaves Key set.
  if (FMaxLength > 0 && static_cast<int>(text.size()) - (end - start) >= FMaxLength) return;
  const UnicodeString typed = text.substr(0, start) + Key + text.substr(end);
  const UnicodeString prefix = text.substr(0, start) + Key;
  int found = -1;
  // Completion only while typing at the end (the rest of the text was selected or empty).
  if (end >= static_cast<int>(text.size()))
    for (int i = 0; i < FItems.Count() && found < 0; ++i)
      if (StartsWithNoCase(FItems[i], prefix)) found = i;
  FImpl->settingText = true;
  // Typing n after "mo" with the item "Monday" gives the prefix "mon" and the text "monday": typed
  // letters keep their case, the rest comes from the item. The selection runs back from the end by
  // 6 - 3 = 3, so "day" is selected, the caret stands after "mon" and the next character replaces
  // the completion.
  if (found >= 0) {
    FItemIndex = found;
    FImpl->edit->setText(ToQString(prefix + FItems[found].substr(prefix.size())));
    FImpl->edit->setSelection(static_cast<int>(FImpl->edit->text().size()),
                              -static_cast<int>(FItems[found].size() - prefix.size()));
  } else {
    FItemIndex = -1;
    FImpl->edit->setText(ToQString(typed));
    FImpl->edit->setCursorPosition(static_cast<int>(prefix.size()));
  }
  FImpl->settingText = false;
  // Tells EditKey that the character is in the text; left set, it would be sent to the edit field
  // and appear twice.
  Key = 0;
  Invalidate();
  if (OnChange) OnChange(this);
}

std::unique_ptr<TBitmapCanvas> TCustomComboBox::PaintToCanvas() {
  // The canvas is at least 1 x 1 even while the control has no size.
  auto canvas = std::make_unique<TBitmapCanvas>(std::max(1, Width()), std::max(1, Height()));
  canvas->Brush().SetColor(FColor);
  canvas->FillRect(TRect{0, 0, Width(), Height()});
  Paint(*canvas);
  return canvas;
}

}  // namespace vemora
