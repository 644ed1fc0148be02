/*
 * Answers questions about the desktop through Qt's application-wide objects: screen, message font
 * and icons, clipboard, beep, title and click timing. Functions that use the screen, style or
 * clipboard call Application() first, because Qt needs its application object before these can be
 * reached. Text is measured in the font of the control's widget, with the application's font for a
 * control that has no widget.
 */
#include "platform/forms/Desktop.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include "platform/forms/Application.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/QtText_p.h"

namespace vemora {

namespace {

QRect ScreenRect() {
  Application();
  if (const QScreen* s = QGuiApplication::primaryScreen()) return s->geometry();
  return QRect(0, 0, 800, 600);
}

QFont FontOf(const TControl& control) {
  if (QWidget* w = control.Widget()) return w->font();
  return QApplication::font();
}

}  // namespace

int ScreenWidth() { return ScreenRect().width(); }
int ScreenHeight() { return ScreenRect().height(); }

bool ApplySystemMessageFont(TControl& control) {
  Application();
  QWidget* w = control.Widget();
  if (w == nullptr) return false;
  w->setFont(QApplication::font("QMessageBox"));
  return true;
}

bool LoadSystemIcon(TImage& image, TSystemIcon icon) {
  Application();
  QStyle::StandardPixmap sp = QStyle::SP_MessageBoxWarning;
  switch (icon) {
    case siExclamation: sp = QStyle::SP_MessageBoxWarning; break;
    case siHand: sp = QStyle::SP_MessageBoxCritical; break;
    case siAsterisk: sp = QStyle::SP_MessageBoxInformation; break;
    case siQuestion: sp = QStyle::SP_MessageBoxQuestion; break;
  }
  const QIcon qicon = QApplication::style()->standardIcon(sp);
  if (qicon.isNull()) return false;
  // QIcon may return a smaller picture than asked for, so the pixmap is scaled below to exactly 32
  // x 32 before it goes to the image as PNG bytes.
  const QPixmap pixmap = qicon.pixmap(32, 32);
  if (pixmap.isNull()) return false;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!pixmap.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(&buffer, "PNG")) return false;
  return image.LoadFromBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
}

TSize ControlTextExtent(const TControl& control, UnicodeStringView text) {
  const QFontMetrics fm(FontOf(control));
  return TSize{fm.horizontalAdvance(ToQString(text)), fm.height()};
}

TRect ControlTextRect(const TControl& control, UnicodeStringView text, const TRect& Bounds, uint32_t Flags) {
  const QFontMetrics fm(FontOf(control));
  int qflags = Qt::AlignLeft | Qt::AlignTop;
  if (Flags & DT_WORDBREAK) qflags |= Qt::TextWordWrap;
  if (Flags & DT_SINGLELINE) qflags |= Qt::TextSingleLine;
  if (Flags & DT_EXPANDTABS) qflags |= Qt::TextExpandTabs;
  if (!(Flags & DT_NOPREFIX)) qflags |= Qt::TextShowMnemonic;
  // Without DT_WORDBREAK the width is 1 << 20, wide enough that Bounds does not limit the line.
  // The height of Bounds is not used in either case.
  const int width = (Flags & DT_WORDBREAK) ? std::max(1, Bounds.Width()) : 1 << 20;
  const QRect r = fm.boundingRect(QRect(0, 0, width, 1 << 20), qflags, ToQString(text));
  // Only the measured size is taken from r: text of 80 x 13 in Bounds starting at 10, 5 gives 10,
  // 5, 90, 18.
  return TRect{Bounds.Left, Bounds.Top, Bounds.Left + r.width(), Bounds.Top + r.height()};
}

bool SetClipboardText(UnicodeStringView text) {
  Application();
  QClipboard* c = QGuiApplication::clipboard();
  if (c == nullptr) return false;
  c->setText(ToQString(text));
  return true;
}

UnicodeString ClipboardText() {
  Application();
  QClipboard* c = QGuiApplication::clipboard();
  return c != nullptr ? FromQString(c->text()) : UnicodeString();
}

void MessageBeep() {
  Application();
  QApplication::beep();
}

UnicodeString ApplicationTitle() {
  TApplication& app = Application();
  // An empty Title means none was set, and Qt's display name is used instead.
  return !app.Title.empty() ? app.Title : FromQString(QGuiApplication::applicationDisplayName());
}

// Kept by the application object rather than as Qt's display name, which Qt would append to
// every window's caption.
void SetApplicationTitle(const UnicodeString& title) { Application().Title = title; }

}  // namespace vemora

#include <chrono>

namespace vemora {

uint32_t GetTickCount() {
  using namespace std::chrono;
  // The cast keeps the low 32 bits, so the count wraps after about 49.7 days. Unsigned subtraction
  // still gives the right span across the wrap: from 4294967290 to 10 is 16 ms. The steady clock
  // does not jump when the system time is changed.
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint32_t DoubleClickTime() {
  Application();
  const int ms = QApplication::doubleClickInterval();
  // Falls back to 500 ms when Qt reports an interval of zero or less.
  return ms > 0 ? static_cast<uint32_t>(ms) : 500u;
}

}  // namespace vemora
