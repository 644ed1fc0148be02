/*
 * Carries out window services on the Qt widget behind a form or control. Functions that fetch that
 * widget do nothing, or return false or null, when there is none. DragFilter is what stays behind
 * after its call: it is installed on the window, keeps the drag state between mouse events and is
 * deleted with the window as its child. GuiAvailable also decides whether BringToFront may ask for
 * stacking at all.
 */
#include "platform/forms/WindowTools.h"

#include <QApplication>
#include <QGuiApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/forms/Application.h"
#include "platform/forms/QtText_p.h"
#include "platform/graphics/GraphicsPrivate_p.h"

namespace vemora {

namespace {

bool IsHeadlessPlatform(const char* name) {
  return name != nullptr && (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "minimal") == 0);
}

// Moves the window while the left button is held after a press that reached the form.
class DragFilter : public QObject {
 public:
  explicit DragFilter(QWidget* window) : QObject(window), FWindow(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != FWindow) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton) return false;
        FDragging = true;
        // The grip is kept relative to the frame, because move() places a window by its frame. A
        // press at (350, 220) on a frame at (300, 200) stores (50, 20); a move to (360, 225) then
        // puts the frame at (310, 205).
        FOffset = e->globalPosition().toPoint() - FWindow->frameGeometry().topLeft();
        return true;
      }
      case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        // The held button is tested besides the flag, so a move without the left button never
        // drags, even when no release was seen.
        if (!FDragging || !(e->buttons() & Qt::LeftButton)) return false;
        FWindow->move(e->globalPosition().toPoint() - FOffset);
        return true;
      }
      case QEvent::MouseButtonRelease:
        if (!FDragging) return false;
        FDragging = false;
        return true;
      default:
        return false;
    }
  }

 private:
  QWidget* FWindow;
  bool FDragging = false;
  QPoint FOffset;
};

}  // namespace

bool GuiAvailable() {
  // Once the application exists, the platform Qt really loaded decides; before that, the answer is
  // worked out from the environment, where a set QT_QPA_PLATFORM outranks the display variables.
  if (QCoreApplication::instance() != nullptr)
    return !IsHeadlessPlatform(QGuiApplication::platformName().toLatin1().constData());
  const char* qpa = std::getenv("QT_QPA_PLATFORM");
  if (qpa != nullptr && *qpa != '\0') return !IsHeadlessPlatform(qpa);
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

TForm* ActiveForm() { return Application().ActiveForm(); }

void AllowDragByClientArea(TForm& form) {
  QWidget* w = form.Widget();
  if (w == nullptr) return;
  // Presses that no control takes travel up to the window, where the filter sees them; the
  // controls that ignore the mouse must not stop them.
  w->installEventFilter(new DragFilter(w));
}

void SetApplicationModal(TForm& form, bool v) {
  QWidget* w = form.Widget();
  if (w == nullptr) return;
  const bool shown = w->isVisible();
  // Modality is read when a window is shown.
  if (shown) w->hide();
  w->setWindowModality(v ? Qt::ApplicationModal : Qt::NonModal);
  if (shown) w->show();
}

void BringToFront(TForm& form) {
  // Off-screen platforms keep no stacking order (and complain when asked).
  if (!GuiAvailable()) return;
  if (QWidget* w = form.Widget()) w->raise();
}

void MakeFullyVisibleOn(TForm& window, const TForm& other) {
  QWidget* w = window.Widget();
  QWidget* o = other.Widget();
  if (w == nullptr || o == nullptr) return;
  // screenAt gives null when the centre of the other window lies on no monitor, so the screen Qt
  // assigns to that window is the fallback.
  const QScreen* screen = QGuiApplication::screenAt(o->frameGeometry().center());
  if (screen == nullptr) screen = o->screen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QRect r = w->frameGeometry();
  int x = r.x(), y = r.y();
  // QRect::right() is the last pixel inside, hence the + 1. On an area 0 to 1919, a window at x
  // 1800 with width 300 would end at 2100, so it moves to 1620.
  if (x + r.width() > area.right() + 1) x = area.right() + 1 - r.width();
  if (y + r.height() > area.bottom() + 1) y = area.bottom() + 1 - r.height();
  // The left and top limits come last so that they win for a window larger than the area.
  x = std::max(x, area.left());
  y = std::max(y, area.top());
  if (x != r.x() || y != r.y()) w->move(x, y);
}

void RepaintNow(TControl& control) {
  if (QWidget* w = control.Widget()) w->repaint();
}

void SetPasswordChar(TEdit& edit, char16_t ch) {
  edit.SetPasswordChar(ch);
}

void SetLabelAlignment(TLabel& label, TAlignment alignment) {
  auto* w = qobject_cast<QLabel*>(label.Widget());
  if (w == nullptr) return;
  const Qt::Alignment h = alignment == taCenter ? Qt::AlignHCenter
                          : alignment == taRightJustify ? Qt::AlignRight : Qt::AlignLeft;
  // setAlignment replaces both directions at once, so the vertical part set by the label's layout
  // is carried over.
  w->setAlignment(h | (w->alignment() & Qt::AlignVertical_Mask));
}

void SetFontPixelHeight(TControl& control, const UnicodeString& name, int pixels) {
  QWidget* w = control.Widget();
  if (w == nullptr) return;
  QFont f(MapFontFamily(ToQString(name)));
  // Qt refuses a pixel size of zero or less.
  f.setPixelSize(std::max(1, pixels));
  // As TControl::SetFont: DejaVu Sans standing in for Tahoma runs wider, its condensed face
  // keeps captions inside the sizes the windows were laid out for.
  if (ToQString(name).trimmed().compare(u"Tahoma", Qt::CaseInsensitive) == 0) f.setStretch(QFont::SemiCondensed);
  w->setFont(f);
}

void SetPanelBevelWidth(TPanel& panel, int width) {
  if (auto* w = qobject_cast<QFrame*>(panel.Widget())) w->setLineWidth(std::max(0, width));
}

bool UseRightToLeftAlignment(const TControl& control) {
  const QWidget* w = control.Widget();
  return w != nullptr && w->layoutDirection() == Qt::RightToLeft;
}

void FlipChildren(TWinControl& control, bool AllLevels) {
  const int width = control.ClientWidget() ? control.ClientWidget()->width() : control.Width();
  for (int i = 0; i < control.ComponentCount(); ++i) {
    auto* child = dynamic_cast<TControl*>(control.Components(i));
    // Components may include objects that are not controls or that sit in another parent; only
    // direct children are mirrored.
    if (child == nullptr || child->Parent() != &control) continue;
    // In a width of 200, a child at 10 that is 50 wide moves to 140. Mirroring twice restores the
    // position.
    child->SetLeft(width - child->Left() - child->Width());
    if (AllLevels)
      if (auto* inner = dynamic_cast<TWinControl*>(child)) FlipChildren(*inner, true);
  }
}

std::unique_ptr<TBitmapCanvas> GrabControl(const TControl& control) {
  QWidget* w = control.Widget();
  if (w == nullptr) return nullptr;
  // A widget never shown has not had its style applied yet; polishing it first makes the picture
  // match what would be shown.
  w->ensurePolished();
  // The raster canvas reads its pixels as 32-bit QRgb values, so the grabbed image must be in that
  // form before it replaces the canvas's own.
  QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  auto canvas = std::make_unique<TBitmapCanvas>(img.width(), img.height());
  canvas->Impl().Image = img;
  return canvas;
}

}  // namespace vemora
