/*
 * Runs a form on top of a QDialog whose events are passed to the form's handlers. ShowModal starts
 * the dialog's loop, and SetModalResult ends it; FInModalLoop tells the other methods whether such
 * a loop is running. The close box and Close both ask DoCloseQuery, while Esc goes to a cancel
 * button or sets mrCancel directly. Key presses reach OnKeyDown through an event filter, and
 * painting goes through a canvas that is copied onto the window.
 */
#include "platform/forms/Form.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QWheelEvent>

#include "platform/forms/Application.h"
#include "platform/forms/KeyCodes_p.h"
#include "platform/forms/QtText_p.h"
#include "platform/forms/StdCtrls.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsPrivate_p.h"

namespace vemora {

// Letters and digits have the same codes in Qt and as virtual keys, so they pass unchanged; F5
// becomes VK_F1 + 4. A result of 0 means the key has no mapping, and the key filter then leaves
// the event alone.
uint16_t VirtualKeyOf(const QKeyEvent& e) {
  const int k = e.key();
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return static_cast<uint16_t>(VK_F1 + (k - Qt::Key_F1));
  if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return static_cast<uint16_t>(k);
  switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Plus: return (e.modifiers() & Qt::KeypadModifier) ? VK_ADD : 187;
    case Qt::Key_Minus: return (e.modifiers() & Qt::KeypadModifier) ? VK_SUBTRACT : 189;
    default: return 0;
  }
}

TShiftState ShiftStateOf(Qt::KeyboardModifiers m, Qt::MouseButtons buttons) {
  TShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

namespace {

class FormWidget : public QDialog {
 public:
  explicit FormWidget(TForm* form) : QDialog(nullptr), FForm(form) {}
  TForm* FForm;

 protected:
  // Replaces QDialog's own handling, which would call reject, so the close box asks the form's
  // close handlers and does not press the cancel button.
  void closeEvent(QCloseEvent* e) override {
    if (FForm->DoCloseQuery()) e->accept();
    else e->ignore();
  }
  // Esc: the cancel button when the form has one, else the form's result becomes mrCancel.
  void reject() override {
    for (int i = 0; i < FForm->ComponentCount(); ++i) collectCancel(FForm->Components(i));
    if (FCancelButton != nullptr && FCancelButton->Enabled()) {
      TButton* b = FCancelButton;
      // Cleared before the click, so the next Esc searches the components again.
      FCancelButton = nullptr;
      b->Click();
      return;
    }
    // Without a modal loop this only stores the result, and the window stays open.
    FForm->SetModalResult(mrCancel);
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape) {
      reject();
      return;
    }
    QDialog::keyPressEvent(e);
  }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::WindowActivate) FForm->DoActivate();
    return QDialog::event(e);
  }
  void paintEvent(QPaintEvent* e) override {
    QDialog::paintEvent(e);
    const QColor bg = palette().color(backgroundRole());
    // Packed as 0x00BBGGRR: red 255, green 128 and blue 0 give 0x000080FF.
    const uint32_t color = static_cast<uint32_t>(bg.red()) | (static_cast<uint32_t>(bg.green()) << 8) |
                           (static_cast<uint32_t>(bg.blue()) << 16);
    if (TBitmapCanvas* canvas = FForm->DoPaint(color)) {
      QPainter p(this);
      p.drawImage(0, 0, canvas->Impl().Image);
    }
  }
  void wheelEvent(QWheelEvent* e) override {
    const QPoint d = e->angleDelta();
    // The vertical turn takes precedence; a purely horizontal one is reported by its x value.
    const int delta = d.y() != 0 ? d.y() : d.x();
    const QPoint g = e->globalPosition().toPoint();
    if (delta != 0 && FForm->DoMouseWheel(ShiftStateOf(e->modifiers(), e->buttons()), delta, g.x(), g.y()))
      e->accept();
    else
      e->ignore();
  }

 private:
  // Searches depth first in component order and keeps the first button marked as cancel, including
  // buttons nested in other components.
  void collectCancel(TComponent* c) {
    if (FCancelButton != nullptr) return;
    if (auto* b = dynamic_cast<TButton*>(c); b != nullptr && b->Cancel()) {
      FCancelButton = b;
      return;
    }
    for (int i = 0; i < c->ComponentCount(); ++i) collectCancel(c->Components(i));
  }
  TButton* FCancelButton = nullptr;
};

class FormKeyFilter : public QObject {
 public:
  FormKeyFilter(TForm* form, QObject* parent) : QObject(parent), FForm(form) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    // A key event travels from the focused widget up through its parents; it is handled at
    // the first watched widget on that way only.
    if (auto* watchedWidget = qobject_cast<QWidget*>(watched)) {
      // Stops below the watched widget. When a focused edit and its form both carry the property,
      // the edit's filter dispatches the key and the form's filter returns false here, so
      // OnKeyDown runs once.
      for (QWidget* w = QApplication::focusWidget(); w != nullptr && w != watchedWidget; w = w->parentWidget())
        if (w->property("vemoraKeyFilter").toBool()) return false;
    }
    auto* ke = static_cast<QKeyEvent*>(event);
    uint16_t key = VirtualKeyOf(*ke);
    if (key == 0) return false;
    // Returning true keeps the key from the widget. That happens when the handler has set the key
    // to 0.
    return FForm->DispatchKeyDown(key, ShiftStateOf(ke->modifiers()));
  }

 private:
  TForm* FForm;
};

}  // namespace

// The window has no parent control, so an owner is registered separately. The key filter is a
// child of the widget and is freed with it; the property marks the widget for the filter's walk up
// the parents.
TForm::TForm(TComponent* AOwner) : TWinControl(nullptr) {
  if (AOwner != nullptr) AOwner->InsertComponent(this);
  auto* w = new FormWidget(this);
  w->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  FKeyFilter = new FormKeyFilter(this, w);
  w->installEventFilter(FKeyFilter);
  w->setProperty("vemoraKeyFilter", true);
  SetWidget(w);
}

TForm::~TForm() {
  if (OnDestroy) OnDestroy(this);
  // Controls are freed (and their widgets with them) before the window goes.
  DestroyComponents();
}

// Creates the surface on first use and resizes it when the form's size has changed since the last
// call. A width or height of 0 counts as 1.
TCanvas& TForm::Canvas() {
  const int w = std::max(1, Width()), h = std::max(1, Height());
  if (!FCanvas)
    FCanvas = std::make_unique<TBitmapCanvas>(w, h);
  else if (FCanvas->DeviceSize() != TSize{w, h})
    FCanvas->Resize(w, h);
  return *FCanvas;
}

// Fills the whole surface before OnPaint, so nothing from the previous paint remains and the
// picture can cover the window. Without a handler no surface is made.
TBitmapCanvas* TForm::DoPaint(uint32_t BackgroundColor) {
  if (!OnPaint) return nullptr;
  TCanvas& canvas = Canvas();
  canvas.Brush().SetColor(static_cast<TColor>(BackgroundColor));
  canvas.Brush().SetStyle(bsSolid);
  const TSize size = canvas.DeviceSize();
  canvas.FillRect(TRect{0, 0, size.cx, size.cy});
  OnPaint(this);
  return FCanvas.get();
}

UnicodeString TForm::Caption() const { return Widget() ? FromQString(Widget()->windowTitle()) : UnicodeString(); }
void TForm::SetCaption(const UnicodeString& v) {
  if (QWidget* w = Widget()) w->setWindowTitle(ToQString(v));
}

// Only bsNone matters to the window here. The fixed size of bsSingle, bsDialog and bsToolWindow is
// applied by PlaceOnScreen when the form is shown.
void TForm::SetBorderStyle(TFormBorderStyle v) {
  FBorderStyle = v;
  if (QWidget* w = Widget()) w->setWindowFlag(Qt::FramelessWindowHint, v == bsNone);
}

TWindowState TForm::WindowState() const {
  const QWidget* w = Widget();
  if (w == nullptr) return wsNormal;
  if (w->windowState() & Qt::WindowMinimized) return wsMinimized;
  if (w->windowState() & Qt::WindowMaximized) return wsMaximized;
  return wsNormal;
}

void TForm::SetWindowState(TWindowState v) {
  QWidget* w = Widget();
  if (w == nullptr) return;
  // Clears both bits first, so the two states never combine and the window's other state bits
  // survive.
  Qt::WindowStates s = w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (v == wsMinimized) s |= Qt::WindowMinimized;
  if (v == wsMaximized) s |= Qt::WindowMaximized;
  w->setWindowState(s);
}

// The four centring positions all use the primary screen's area without taskbars. A 400 by 300
// window in a 1920 by 1040 area at (0, 0) goes to (760, 370). Other positions leave the window
// where it is.
void TForm::PlaceOnScreen() {
  QWidget* w = Widget();
  if (w == nullptr) return;
  if (FBorderStyle == bsDialog || FBorderStyle == bsSingle || FBorderStyle == bsToolWindow)
    w->setFixedSize(w->size());
  if (FPosition == poScreenCenter || FPosition == poDesktopCenter || FPosition == poMainFormCenter ||
      FPosition == poOwnerFormCenter) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      w->move(area.x() + (area.width() - w->width()) / 2, area.y() + (area.height() - w->height()) / 2);
    }
  }
}

int TForm::ShowModal() {
  auto* w = static_cast<FormWidget*>(Widget());
  FModalResult = mrNone;
  PlaceOnScreen();
  w->setModal(true);
  if (OnShow) OnShow(this);
  Application().PushModalForm(this);
  FInModalLoop = true;
  // OnShow runs before FInModalLoop is set, so a result set there is only stored. The loop is then
  // skipped and that result is returned.
  if (FModalResult == mrNone) w->exec();
  FInModalLoop = false;
  Application().PopModalForm(this);
  w->hide();
  // A loop that ended without a result, for instance because the window was hidden, counts as
  // cancelled.
  if (FModalResult == mrNone) FModalResult = mrCancel;
  if (OnHide) OnHide(this);
  return FModalResult;
}

void TForm::Show() {
  PlaceOnScreen();
  if (OnShow) OnShow(this);
  if (QWidget* w = Widget()) w->show();
}

void TForm::Hide() {
  QWidget* w = Widget();
  if (w == nullptr || w->isHidden()) return;
  w->hide();
  if (OnHide) OnHide(this);
}

void TForm::Close() {
  if (!DoCloseQuery()) return;
  // A modal form is hidden by ShowModal once its loop has ended, and OnHide runs there.
  if (!FInModalLoop) Hide();
}

// OnCloseQuery can refuse first, and OnClose is asked only after it agrees. An action of caNone
// also refuses; any other action permits closing. In a modal loop a result that is already set is
// kept.
bool TForm::DoCloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  if (!canClose) return false;
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return false;
  if (FInModalLoop) {
    if (FModalResult == mrNone) SetModalResult(mrCancel);
  }
  return true;
}

// Within a modal loop done() makes exec return. Outside one, or with mrNone, the value is only
// stored.
void TForm::SetModalResult(int v) {
  FModalResult = v;
  if (FInModalLoop && v != mrNone) static_cast<QDialog*>(Widget())->done(v);
}

bool TForm::Showing() const { return Widget() != nullptr && Widget()->isVisible(); }

bool TForm::DispatchKeyDown(uint16_t& Key, TShiftState Shift) {
  if (!OnKeyDown) return false;
  // Without key preview only the keys the window itself receives (no control has the focus).
  if (!FKeyPreview) {
    const QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && focus != Widget()) return false;
  }
  OnKeyDown(this, Key, Shift);
  return Key == 0;
}

}  // namespace vemora
