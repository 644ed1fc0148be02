#include "platform/forms/ControlProperties.h"

#include <QBuffer>
#include <QComboBox>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include "platform/components/Font.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Form.h"
#include "platform/forms/MoreControls.h"
#include "platform/forms/QtText_p.h"
#include "platform/forms/StdCtrls.h"
#include "platform/graphics/Colors.h"

namespace vemora {

namespace {

constexpr const char* kColor = "vemoraColor";
constexpr const char* kHint = "vemoraHint";
constexpr const char* kShowHint = "vemoraShowHint";

// The RGB value of a report colour; templates may write system colours with the high byte FF
// instead of 80.
QColor ResolvedColor(int32_t color) {
  int32_t resolved = color;
  if ((static_cast<uint32_t>(color) & 0xFF000000u) == 0xFF000000u)
    resolved = static_cast<int32_t>(0x80000000u | (static_cast<uint32_t>(color) & 0xFFu));
  return ToQColor(static_cast<uint32_t>(ColorToRGB(resolved)));
}

bool TakesInput(const TControl& c) {
  return dynamic_cast<const TEdit*>(&c) != nullptr || dynamic_cast<const TMemo*>(&c) != nullptr ||
         dynamic_cast<const TComboBox*>(&c) != nullptr || dynamic_cast<const TListBox*>(&c) != nullptr ||
         dynamic_cast<const TDateEdit*>(&c) != nullptr;
}

}  // namespace

UnicodeString ControlText(const TControl& c) {
  if (auto* x = dynamic_cast<const TLabel*>(&c)) return x->Caption();
  if (auto* x = dynamic_cast<const TButton*>(&c)) return x->Caption();
  if (auto* x = dynamic_cast<const TButtonControl*>(&c)) return x->Caption();
  if (auto* x = dynamic_cast<const TGroupBox*>(&c)) return x->Caption();
  if (auto* x = dynamic_cast<const TPanel*>(&c)) return x->Caption();
  if (auto* x = dynamic_cast<const TForm*>(&c)) return x->Caption();
  if (auto* x = dynamic_cast<const TEdit*>(&c)) return x->Text();
  if (auto* x = dynamic_cast<const TMemo*>(&c)) return x->Text();
  if (auto* x = dynamic_cast<const TComboBox*>(&c)) return x->Text();
  if (auto* x = dynamic_cast<const TDateEdit*>(&c)) return x->Text();
  return UnicodeString();
}

void SetControlText(TControl& c, const UnicodeString& v) {
  if (auto* x = dynamic_cast<TLabel*>(&c)) x->SetCaption(v);
  else if (auto* x = dynamic_cast<TButton*>(&c)) x->SetCaption(v);
  else if (auto* x = dynamic_cast<TButtonControl*>(&c)) x->SetCaption(v);
  else if (auto* x = dynamic_cast<TGroupBox*>(&c)) x->SetCaption(v);
  else if (auto* x = dynamic_cast<TPanel*>(&c)) x->SetCaption(v);
  else if (auto* x = dynamic_cast<TForm*>(&c)) x->SetCaption(v);
  else if (auto* x = dynamic_cast<TEdit*>(&c)) x->SetText(v);
  else if (auto* x = dynamic_cast<TMemo*>(&c)) x->SetText(v);
  else if (auto* x = dynamic_cast<TComboBox*>(&c)) x->SetText(v);
}

int32_t ControlColor(const TControl& c, int32_t Default) {
  QWidget* w = c.Widget();
  if (w == nullptr) return Default;
  const QVariant v = w->property(kColor);
  return v.isValid() ? v.toInt() : Default;
}

void SetControlColor(TControl& c, int32_t color) {
  QWidget* w = c.Widget();
  if (w == nullptr) return;
  w->setProperty(kColor, color);
  const QColor q = ResolvedColor(color);
  QPalette p = w->palette();
  // Input controls paint their text area with the base colour, the others their background.
  p.setColor(TakesInput(c) ? QPalette::Base : QPalette::Window, q);
  if (!TakesInput(c)) p.setColor(QPalette::Button, q);
  w->setPalette(p);
  if (!TakesInput(c) && dynamic_cast<const TForm*>(&c) == nullptr) w->setAutoFillBackground(true);
}

void SetControlFont(TControl& c, const TFont& font) {
  QWidget* w = c.Widget();
  if (w == nullptr) return;
  c.SetFont(font.Name(), font.Size());
  QFont f = w->font();
  const TFontStyles st = font.Style();
  f.setBold((st & (1 << fsBold)) != 0);
  f.setItalic((st & (1 << fsItalic)) != 0);
  f.setUnderline((st & (1 << fsUnderline)) != 0);
  f.setStrikeOut((st & (1 << fsStrikeOut)) != 0);
  w->setFont(f);
  QPalette p = w->palette();
  const QColor q = ResolvedColor(font.Color());
  p.setColor(QPalette::WindowText, q);
  p.setColor(QPalette::Text, q);
  p.setColor(QPalette::ButtonText, q);
  w->setPalette(p);
}

bool ControlParentFont(const TControl& c) {
  QWidget* w = c.Widget();
  return w == nullptr || !w->testAttribute(Qt::WA_SetFont);
}

void SetControlParentFont(TControl& c, bool v) {
  QWidget* w = c.Widget();
  if (w == nullptr || !v) return;
  // An empty font resolves nothing of its own: the parent's font shows through again.
  w->setFont(QFont());
  w->setAttribute(Qt::WA_SetFont, false);
}

UnicodeString ControlHint(const TControl& c) {
  QWidget* w = c.Widget();
  if (w == nullptr) return UnicodeString();
  const QVariant v = w->property(kHint);
  return v.isValid() ? FromQString(v.toString()) : FromQString(w->toolTip());
}

void SetControlHint(TControl& c, const UnicodeString& v) {
  QWidget* w = c.Widget();
  if (w == nullptr) return;
  w->setProperty(kHint, ToQString(v));
  w->setToolTip(ControlShowHint(c) ? ToQString(v) : QString());
}

bool ControlShowHint(const TControl& c) {
  QWidget* w = c.Widget();
  return w != nullptr && w->property(kShowHint).toBool();
}

void SetControlShowHint(TControl& c, bool v) {
  QWidget* w = c.Widget();
  if (w == nullptr) return;
  const UnicodeString hint = ControlHint(c);
  w->setProperty(kShowHint, v);
  w->setToolTip(v ? ToQString(hint) : QString());
  w->setProperty(kHint, ToQString(hint));
}

bool ControlTabStop(const TControl& c) {
  QWidget* w = c.Widget();
  if (w == nullptr || w->focusPolicy() == Qt::NoFocus) return true;
  return (w->focusPolicy() & Qt::TabFocus) != 0;
}

void SetControlTabStop(TControl& c, bool v) {
  QWidget* w = c.Widget();
  if (w == nullptr || w->focusPolicy() == Qt::NoFocus) return;
  w->setFocusPolicy(v ? Qt::StrongFocus : Qt::ClickFocus);
}

std::vector<uint8_t> ControlPicture(const TControl& c, int Width, int Height, int32_t Background) {
  QWidget* w = c.Widget();
  if (w == nullptr) return {};
  QPixmap pixmap(std::max(1, Width), std::max(1, Height));
  pixmap.fill(ResolvedColor(Background));
  {
    QPainter painter(&pixmap);
    w->ensurePolished();
    w->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  pixmap.save(&buffer, "PNG");
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace vemora

namespace vemora {

bool ControlEnabled(const TControl& c) {
  QWidget* w = c.Widget();
  return w != nullptr && !w->testAttribute(Qt::WA_ForceDisabled);
}

void SetComboBoxStyle(TComboBox& c, int Style) {
  auto* w = qobject_cast<QComboBox*>(c.Widget());
  if (w == nullptr) return;
  const bool editable = Style == csDropDown || Style == csSimple;
  if (w->isEditable() != editable) w->setEditable(editable);
}

bool FormStayOnTop(const TForm& f) {
  QWidget* w = f.Widget();
  return w != nullptr && (w->windowFlags() & Qt::WindowStaysOnTopHint) != 0;
}

void SetFormStayOnTop(TForm& f, bool v) {
  QWidget* w = f.Widget();
  if (w == nullptr || FormStayOnTop(f) == v) return;
  const bool shown = w->isVisible();
  w->setWindowFlag(Qt::WindowStaysOnTopHint, v);
  if (shown) w->show();
}

void SetFormWindowState(TForm& f, int State) {
  QWidget* w = f.Widget();
  if (w == nullptr) return;
  w->setWindowState(State == 1 ? Qt::WindowMinimized : State == 2 ? Qt::WindowMaximized : Qt::WindowNoState);
}

}  // namespace vemora
