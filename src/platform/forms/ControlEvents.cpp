/*
 * Translates the Qt events of one control into calls of the handlers in TControlEvents. A Filter
 * object owned by each TControlEvents is installed on the control's widget, on the inner widgets
 * of a plain control, or on the whole application while key preview is on. Key events pass through
 * Filter::Key, where a handler can swallow or replace them; other events are reported and then go
 * on to the widget. The widget is held in a QPointer, so the filter falls idle if the widget is
 * destroyed first.
 */
#include "platform/forms/ControlEvents.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include "platform/forms/KeyCodes_p.h"

namespace vemora {

namespace {

// The Qt key of a virtual key code, for handing on a key that a handler replaced; 0 when the
// code has none.
int QtKeyOf(uint16_t vk) {
  // Qt uses the same numbers as the virtual key codes for capital letters and digits, so these
  // pass unchanged.
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;
  // Both sets number the function keys without gaps: VK_F3 gives Qt::Key_F1 + 2, which is
  // Qt::Key_F3.
  if (vk >= VK_F1 && vk <= VK_F12) return Qt::Key_F1 + (vk - VK_F1);
  switch (vk) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_SPACE: return Qt::Key_Space;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    default: return 0;
  }
}

// Any button other than the right and middle ones, side buttons included, is reported as mbLeft.
TMouseButton ButtonOf(Qt::MouseButton b) {
  if (b == Qt::RightButton) return mbRight;
  if (b == Qt::MiddleButton) return mbMiddle;
  return mbLeft;
}

}  // namespace

struct TControlEvents::Filter : QObject {
  explicit Filter(TControlEvents* owner) : FOwner(owner) {}
  ~Filter() override {
    // The filter can outlive the application object at shutdown, hence the test of qApp.
    if (FPreviewInstalled && qApp != nullptr) qApp->removeEventFilter(this);
  }

  TControlEvents* FOwner;
  QPointer<QWidget> FWidget;
  bool FPressed = false;
  bool FHasFocus = false;
  bool FPreviewInstalled = false;
  bool FInnerWatched = false;        // the inner widgets of a plain control are watched
  bool FSending = false;             // a replacement key event is being delivered
  const QEvent* FLastKey = nullptr;  // a key event travels up the parents: handled once
  QEvent::Type FLastKeyType = QEvent::None;
  ulong FLastKeyTime = 0;

  void Watch(QWidget* w) {
    w->installEventFilter(this);
    // Without mouse tracking Qt sends move events only while a button is held.
    w->setMouseTracking(true);
  }

  // Handlers expect coordinates of the control, but an inner widget reports its own. With a
  // viewport at (2, 2), its point (10, 5) becomes (12, 7).
  QPoint ToControl(QObject* watched, const QPointF& pos) const {
    auto* w = qobject_cast<QWidget*>(watched);
    const QPoint p = pos.toPoint();
    if (w == nullptr || FWidget.isNull() || w == FWidget.data()) return p;
    return w->mapTo(FWidget.data(), p);
  }

  // Qt offers an ignored key event to the parent widgets as the same object, so the filter can
  // meet it several times. The address alone isn't enough, since a later event may reuse it; type
  // and timestamp are compared too.
  bool SeenKey(QKeyEvent* e) {
    if (e == FLastKey && e->type() == FLastKeyType && e->timestamp() == FLastKeyTime) return true;
    FLastKey = e;
    FLastKeyType = e->type();
    FLastKeyTime = e->timestamp();
    return false;
  }

  // Runs the key handlers; true when the event is swallowed (or replaced by another).
  bool Key(QObject* target, QKeyEvent* e) {
    TControlEvents& o = *FOwner;
    TComponent* sender = o.FControl;
    const TShiftState shift = ShiftStateOf(e->modifiers());
    if (e->type() == QEvent::KeyRelease) {
      // Auto-repeat produces releases while the key is still held down; these are not reported.
      if (e->isAutoRepeat() || !o.OnKeyUp) return false;
      uint16_t key = VirtualKeyOf(*e);
      if (key == 0) return false;
      o.OnKeyUp(sender, key, shift);
      return key == 0;
    }
    int qtKey = e->key();
    QString text = e->text();
    bool replaced = false;
    if (o.OnKeyDown) {
      // A key without a virtual code skips OnKeyDown but can still reach OnKeyPress through its
      // text.
      uint16_t key = VirtualKeyOf(*e);
      if (key != 0) {
        const uint16_t before = key;
        o.OnKeyDown(sender, key, shift);
        if (key == 0) return true;
        // A replacement that has no Qt key is ignored and the original key stands. The text isn't
        // changed here, so OnKeyPress still gets the character that was pressed.
        if (key != before && QtKeyOf(key) != 0) {
          qtKey = QtKeyOf(key);
          replaced = true;
        }
      }
    }
    // Only the first UTF-16 unit is offered to the handler. Keys without text, such as the arrows,
    // raise no OnKeyPress.
    if (o.OnKeyPress && !text.isEmpty()) {
      char16_t ch = static_cast<char16_t>(text.at(0).unicode());
      const char16_t before = ch;
      o.OnKeyPress(sender, ch);
      if (ch == 0) return true;
      if (ch != before) {
        text = QString(QChar(ch));
        replaced = true;
      }
    }
    if (!replaced) return false;
    // sendEvent delivers at once, so an event on the stack is enough. FSending lets the
    // replacement pass without running the handlers again, and returning true drops the original.
    QKeyEvent again(e->type(), qtKey, e->modifiers(), text, e->isAutoRepeat(), static_cast<quint16>(e->count()));
    FSending = true;
    QCoreApplication::sendEvent(target, &again);
    FSending = false;
    return true;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    TControlEvents& o = *FOwner;
    QWidget* self = FWidget.data();
    if (self == nullptr) return false;
    const QEvent::Type type = event->type();

    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
      if (FSending) return false;
      auto* w = qobject_cast<QWidget*>(watched);
      // The application filter also sees key events sent to objects that are not widgets, such as
      // window handles.
      if (w == nullptr) return false;
      if (o.FKeyPreview) {
        // The form sees the keys of all its controls first.
        if (w->window() != self) return false;
      } else if (w != self && !self->isAncestorOf(w)) {
        return false;
      } else if (!o.Windowed()) {
        return false;
      }
      auto* ke = static_cast<QKeyEvent*>(event);
      if (SeenKey(ke)) return false;
      return Key(watched, ke);
    }
    // Other events: the control's own widget, or one of the widgets a plain control is made of.
    if (watched != self && (!FInnerWatched || qobject_cast<QWidget*>(watched) == nullptr ||
                            !self->isAncestorOf(qobject_cast<QWidget*>(watched))))
      return false;

    TComponent* sender = o.FControl;
    switch (type) {
      case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        // A double click arrives in place of the second press and leaves FPressed false, so its
        // release raises no second OnClick.
        if (me->button() == Qt::LeftButton) FPressed = true;
        if (o.OnMouseDown) {
          const QPoint p = ToControl(watched, me->position());
          o.OnMouseDown(sender, ButtonOf(me->button()), ShiftStateOf(me->modifiers(), me->buttons()), p.x(), p.y());
        }
        break;
      }
      case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (o.OnMouseDown) {
          const QPoint p = ToControl(watched, me->position());
          o.OnMouseDown(sender, ButtonOf(me->button()),
                        static_cast<TShiftState>(ShiftStateOf(me->modifiers(), me->buttons()) | ssDouble), p.x(), p.y());
        }
        if (me->button() == Qt::LeftButton && o.OnDblClick) o.OnDblClick(sender);
        break;
      }
      case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        const QPoint p = ToControl(watched, me->position());
        // A click needs the press and the release inside the control. Computed before FPressed is
        // cleared, and in the control's coordinates even for an inner widget.
        const bool click = me->button() == Qt::LeftButton && FPressed && self->rect().contains(p);
        if (me->button() == Qt::LeftButton) FPressed = false;
        // The button is released already: it is no longer in the shift state.
        if (o.OnMouseUp)
          o.OnMouseUp(sender, ButtonOf(me->button()), ShiftStateOf(me->modifiers(), me->buttons()), p.x(), p.y());
        if (click && o.FMouseClicks && o.OnClick) o.OnClick(sender);
        break;
      }
      case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (o.OnMouseMove) {
          const QPoint p = ToControl(watched, me->position());
          o.OnMouseMove(sender, ShiftStateOf(me->modifiers(), me->buttons()), p.x(), p.y());
        }
        break;
      }
      case QEvent::FocusIn: {
        auto* fe = static_cast<QFocusEvent*>(event);
        // Switching windows or opening a popup doesn't move the focus between controls, so it
        // counts as neither enter nor exit.
        if (fe->reason() == Qt::ActiveWindowFocusReason || fe->reason() == Qt::PopupFocusReason) break;
        // FHasFocus keeps a move between inner widgets from raising OnEnter again.
        if (!FHasFocus && o.Windowed()) {
          FHasFocus = true;
          if (o.OnEnter) o.OnEnter(sender);
        }
        break;
      }
      case QEvent::FocusOut: {
        auto* fe = static_cast<QFocusEvent*>(event);
        if (fe->reason() == Qt::ActiveWindowFocusReason || fe->reason() == Qt::PopupFocusReason) break;
        QWidget* now = QApplication::focusWidget();
        // Focus that went to an inner widget, such as the edit of a combo box, hasn't left the
        // control.
        if (FHasFocus && (now == nullptr || (now != self && !self->isAncestorOf(now)))) {
          FHasFocus = false;
          if (o.OnExit) o.OnExit(sender);
        }
        break;
      }
      case QEvent::WindowActivate:
        // Qt passes activation on to child widgets as well; only the event of the control's own
        // widget counts.
        if (watched == self && o.OnActivate) o.OnActivate(sender);
        break;
      case QEvent::WindowDeactivate:
        if (watched == self && o.OnDeactivate) o.OnDeactivate(sender);
        break;
      case QEvent::Resize:
        if (watched == self) {
          if (o.OnResize) o.OnResize(sender);
          // Placement before the widget is shown is not reported as a move.
          if (self->isVisible() && o.OnMoved) o.OnMoved(sender);
        }
        break;
      case QEvent::Move:
        if (watched == self && self->isVisible() && o.OnMoved) o.OnMoved(sender);
        break;
      default:
        break;
    }
    return false;
  }
};

// A null control or one without a widget is accepted; the filter then stays idle.
TControlEvents::TControlEvents(TControl* Control) : FControl(Control), FFilter(std::make_unique<Filter>(this)) {
  QWidget* w = Control != nullptr ? Control->Widget() : nullptr;
  FFilter->FWidget = w;
  if (w == nullptr) return;
  FFilter->Watch(w);
  // The widgets a plain control is made of; a control holding controls leaves theirs alone.
  if (dynamic_cast<TWinControl*>(Control) == nullptr) {
    FFilter->FInnerWatched = true;
    // Takes in inner widgets at every depth, but only those that exist now; ones created later are
    // not watched.
    for (QWidget* inner : w->findChildren<QWidget*>()) FFilter->Watch(inner);
  }
}

// Takes the filter off the widgets. The application filter, if installed, is removed by the
// destructor of Filter.
TControlEvents::~TControlEvents() {
  if (QWidget* w = FFilter->FWidget.data()) {
    w->removeEventFilter(FFilter.get());
    for (QWidget* inner : w->findChildren<QWidget*>()) inner->removeEventFilter(FFilter.get());
  }
}

// Read from the focus policy on each call, so a later change of policy takes effect at once.
bool TControlEvents::Windowed() const {
  QWidget* w = FFilter->FWidget.data();
  return w != nullptr && w->focusPolicy() != Qt::NoFocus;
}

void TControlEvents::SetKeyPreview(bool v) {
  // With key preview the filter sits on the application, where it sees the form's own events
  // too; watching the form's widget as well would report them twice.
  QWidget* w = FFilter->FWidget.data();
  FKeyPreview = v;
  if (v && !FFilter->FPreviewInstalled && qApp != nullptr) {
    if (w != nullptr) w->removeEventFilter(FFilter.get());
    qApp->installEventFilter(FFilter.get());
    FFilter->FPreviewInstalled = true;
  } else if (!v && FFilter->FPreviewInstalled) {
    qApp->removeEventFilter(FFilter.get());
    FFilter->FPreviewInstalled = false;
    if (w != nullptr) w->installEventFilter(FFilter.get());
  }
}

}  // namespace vemora
