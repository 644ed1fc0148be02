#include "platform/forms/Controls.h"

#include <QApplication>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "platform/components/Font.h"
#include "platform/forms/Application.h"
#include "platform/forms/ControlEvents.h"
#include "platform/forms/Form.h"
#include "platform/forms/QtText_p.h"

namespace vemora {

struct TControl::Guard {
  QPointer<QWidget> widget;
};

TControl::TControl(TWinControl* AParent) : TComponent(AParent), FParent(AParent), FGuard(new Guard) {
  Application();
}

TControl::~TControl() {
  FEvents.reset();
  // Qt frees the widgets of the controls inside together with this one; their objects find
  // their guards empty when the owner frees them afterwards.
  delete FGuard->widget.data();
  delete FGuard;
}

QWidget* TControl::Widget() const { return FGuard->widget.data(); }

TControlEvents& TControl::Events() {
  if (!FEvents) FEvents = std::make_unique<TControlEvents>(this);
  return *FEvents;
}

TForm* TControl::ParentForm() const {
  const TControl* c = this;
  while (c->FParent != nullptr) c = c->FParent;
  return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

void TControl::SetWidget(QWidget* widget) {
  FGuard->widget = widget;
  // Marks the widgets that take part in the Tab sequence of their parent.
  if (dynamic_cast<TWinControl*>(this) != nullptr || widget->focusPolicy() != Qt::NoFocus)
    widget->setProperty("vemoraWinControl", true);
  if (FParent != nullptr && FParent->ClientWidget() != nullptr) {
    widget->setParent(FParent->ClientWidget());
    widget->show();  // shown with its parent; hidden only when Visible is cleared
  }
  if (TForm* form = ParentForm(); form != nullptr && form != this && form->KeyFilter() != nullptr)
  {
    widget->installEventFilter(form->KeyFilter());
    widget->setProperty("vemoraKeyFilter", true);
  }
}

void TControl::SetParent(TWinControl* AParent) {
  FParent = AParent;
  QWidget* w = Widget();
  if (w == nullptr) return;
  // A control hidden on purpose stays hidden; any other is shown in its new parent.
  const bool hiddenOnPurpose = w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->isHidden();
  const QRect geometry = w->geometry();
  w->setParent(AParent != nullptr ? AParent->ClientWidget() : nullptr);
  w->setGeometry(geometry);
  if (AParent != nullptr && !hiddenOnPurpose) w->show();
  if (TForm* form = ParentForm(); form != nullptr && form != this && form->KeyFilter() != nullptr &&
                                  !w->property("vemoraKeyFilter").toBool()) {
    w->installEventFilter(form->KeyFilter());
    w->setProperty("vemoraKeyFilter", true);
  }
}

int TControl::Left() const { return Widget() ? Widget()->x() : 0; }
int TControl::Top() const { return Widget() ? Widget()->y() : 0; }
int TControl::Width() const { return Widget() ? Widget()->width() : 0; }
int TControl::Height() const { return Widget() ? Widget()->height() : 0; }
int TControl::NaturalWidth() const { return Widget() ? Widget()->sizeHint().width() : 0; }
void TControl::SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
void TControl::SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
void TControl::SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
void TControl::SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  QWidget* w = Widget();
  if (w == nullptr) return;
  if (OnCanResize && (AWidth != w->width() || AHeight != w->height())) {
    bool resize = true;
    OnCanResize(this, AWidth, AHeight, resize);
    if (!resize) {
      AWidth = w->width();
      AHeight = w->height();
    }
  }
  // A control placed in a tool bar keeps the size it is given against the bar's layout.
  if (w->property("vemoraBarItem").toBool()) w->setFixedSize(AWidth < 0 ? 0 : AWidth, AHeight < 0 ? 0 : AHeight);
  w->setGeometry(ALeft, ATop, AWidth < 0 ? 0 : AWidth, AHeight < 0 ? 0 : AHeight);
}

bool TControl::Visible() const { return Widget() && !Widget()->isHidden(); }
void TControl::SetVisible(bool v) {
  if (QWidget* w = Widget()) w->setVisible(v);
}
bool TControl::Enabled() const { return Widget() && Widget()->isEnabled(); }
void TControl::SetEnabled(bool v) {
  if (QWidget* w = Widget()) w->setEnabled(v);
}
// The hint is kept apart from the tool tip, which shows it only while ShowHint is on.
UnicodeString TControl::Hint() const {
  QWidget* w = Widget();
  if (w == nullptr) return UnicodeString();
  const QVariant v = w->property("vemoraHint");
  return v.isValid() ? FromQString(v.toString()) : FromQString(w->toolTip());
}
void TControl::SetHint(const UnicodeString& v) {
  QWidget* w = Widget();
  if (w == nullptr) return;
  w->setProperty("vemoraHint", ToQString(v));
  w->setToolTip(ShowHint() ? ToQString(v) : QString());
}
bool TControl::ShowHint() const {
  QWidget* w = Widget();
  if (w == nullptr) return false;
  const QVariant v = w->property("vemoraShowHint");
  return !v.isValid() || v.toBool();
}
void TControl::SetShowHint(bool v) {
  QWidget* w = Widget();
  if (w == nullptr) return;
  const UnicodeString hint = Hint();
  w->setProperty("vemoraShowHint", v);
  w->setProperty("vemoraHint", ToQString(hint));
  w->setToolTip(v ? ToQString(hint) : QString());
}
bool TControl::Focused() const {
  QWidget* w = Widget();
  return w != nullptr && (w->hasFocus() || w->isAncestorOf(QApplication::focusWidget()));
}
void TControl::SetFocus() {
  if (QWidget* w = Widget()) w->setFocus(Qt::OtherFocusReason);
}
void TControl::Invalidate() {
  if (QWidget* w = Widget()) w->update();
}

void TControl::SetFont(const UnicodeString& name, int sizePoints) {
  QWidget* w = Widget();
  if (w == nullptr) return;
  QFont f(MapFontFamily(ToQString(name)));
  // GDI sizes a font by its character height at the screen's resolution.
  const int ppi = Application().ScreenPixelsPerInch();
  f.setPixelSize(std::max(1, (sizePoints * ppi + 36) / 72));
  // DejaVu Sans runs wider than Tahoma: its condensed face (where installed) keeps captions
  // inside the sizes the windows were laid out for.
  if (ToQString(name).trimmed().compare(u"Tahoma", Qt::CaseInsensitive) == 0) f.setStretch(QFont::SemiCondensed);
  // The name asked for, not the face it maps to, is what the control's Font reads back.
  w->setProperty("vemoraFontName", ToQString(name));
  w->setFont(f);
}

bool TControl::SaveScreenshot(const UnicodeString& fileName) const {
  QWidget* w = Widget();
  if (w == nullptr) return false;
  w->ensurePolished();
  return w->grab().save(ToQString(fileName), "PNG");
}

}  // namespace vemora
