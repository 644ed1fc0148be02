/*
 * Reads and writes the look and behaviour of controls through their Qt widgets, both for the free
 * functions and for the members of TControl and TForm. Values that Qt can't give back as written,
 * such as system colours or anchors, are kept as dynamic properties on the widget, which makes the
 * widget the common store. Code that touches a widget first checks that there is one. Fonts travel
 * both ways: TControl::Font refills its TFont from the widget, and a change to that TFont is
 * written back through SetControlFont. Anchors are kept up by one event filter for each parent.
 */
#include "platform/forms/ControlProperties.h"

#include <algorithm>
#include <climits>

#include <QBuffer>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include "platform/components/Font.h"
#include "platform/forms/Application.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/Cursors_p.h"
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
  // 0xFF00000F becomes 0x8000000F: only the low byte, the index of the system colour, is kept.
  // Other values go to ColorToRGB unchanged.
  int32_t resolved = color;
  if ((static_cast<uint32_t>(color) & 0xFF000000u) == 0xFF000000u)
    resolved = static_cast<int32_t>(0x80000000u | (static_cast<uint32_t>(color) & 0xFFu));
  return ToQColor(static_cast<uint32_t>(ColorToRGB(resolved)));
}

// Decides which palette role carries the background colour and which default colour
// TControl::Color reports.
bool TakesInput(const TControl& c) {
  return dynamic_cast<const TEdit*>(&c) != nullptr || dynamic_cast<const TMemo*>(&c) != nullptr ||
         dynamic_cast<const TComboBox*>(&c) != nullptr || dynamic_cast<const TListBox*>(&c) != nullptr ||
         dynamic_cast<const TDateEdit*>(&c) != nullptr;
}

}  // namespace

// The first matching type wins, so a class derived from another one in this chain would have to be
// tested before its base. A control of no listed type gives an empty string.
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

// At most one setter runs, and a control that matches no branch is left as it is.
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

// Returns the number as it was set, not the RGB value it resolves to, so a system colour survives
// a read and write.
int32_t ControlColor(const TControl& c, int32_t Default) {
  QWidget* w = c.Widget();
  if (w == nullptr) return Default;
  const QVariant v = w->property(kColor);
  return v.isValid() ? v.toInt() : Default;
}

void SetControlColor(TControl& c, int32_t color) {
  QWidget* w = c.Widget();
  if (w == nullptr) return;
  // The unresolved value is stored; the palette below gets the resolved one.
  w->setProperty(kColor, color);
  const QColor q = ResolvedColor(color);
  QPalette p = w->palette();
  // Input controls paint their text area with the base colour, the others their background.
  p.setColor(TakesInput(c) ? QPalette::Base : QPalette::Window, q);
  // Faces of buttons are painted with the Button role, so Window alone would not colour them.
  if (!TakesInput(c)) p.setColor(QPalette::Button, q);
  w->setPalette(p);
  // A child widget doesn't fill its background from the palette unless told to; a form, being a
  // window, does.
  if (!TakesInput(c) && dynamic_cast<const TForm*>(&c) == nullptr) w->setAutoFillBackground(true);
}

// Comes back here from TFont::OnChange whenever the font of a control is edited. Giving the widget
// a font of its own also ends ParentFont, which is read from the same widget attribute.
void SetControlFont(TControl& c, const TFont& font) {
  QWidget* w = c.Widget();
  if (w == nullptr) return;
  // Name and size go first, because the widget's font is read back next and the styles are added
  // to it.
  c.SetFont(font.Name(), font.Size());
  QFont f = w->font();
  const TFontStyles st = font.Style();
  f.setBold((st & (1 << fsBold)) != 0);
  f.setItalic((st & (1 << fsItalic)) != 0);
  f.setUnderline((st & (1 << fsUnderline)) != 0);
  f.setStrikeOut((st & (1 << fsStrikeOut)) != 0);
  w->setFont(f);
  // Kept unresolved for ReadWidgetFont, which also looks for this property on the parents.
  w->setProperty("vemoraFontColor", font.Color());
  QPalette p = w->palette();
  const QColor q = ResolvedColor(font.Color());
  // Qt widgets draw their text with different roles, labels with WindowText, edits with Text and
  // buttons with ButtonText, so all three are set.
  p.setColor(QPalette::WindowText, q);
  p.setColor(QPalette::Text, q);
  p.setColor(QPalette::ButtonText, q);
  w->setPalette(p);
}

// Qt sets WA_SetFont when a widget is given a font of its own. A control without a widget counts
// as following its parent.
bool ControlParentFont(const TControl& c) {
  QWidget* w = c.Widget();
  return w == nullptr || !w->testAttribute(Qt::WA_SetFont);
}

void SetControlParentFont(TControl& c, bool v) {
  QWidget* w = c.Widget();
  // False does nothing: a control stops following its parent only by getting a font of its own.
  if (w == nullptr || !v) return;
  // An empty font resolves nothing of its own: the parent's font shows through again.
  w->setFont(QFont());
  w->setAttribute(Qt::WA_SetFont, false);
  // Setting an invalid QVariant removes a dynamic property, so that Inherited goes on to the
  // parent for name and colour.
  w->setProperty("vemoraFontName", QVariant());
  w->setProperty("vemoraFontColor", QVariant());
}

// Falls back to the tooltip for a widget whose hint was never stored as a property.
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
  // The hint is kept in any case, but shown as a tooltip only while ShowHint is on.
  w->setToolTip(ControlShowHint(c) ? ToQString(v) : QString());
}

bool ControlShowHint(const TControl& c) {
  QWidget* w = c.Widget();
  return w != nullptr && w->property(kShowHint).toBool();
}

void SetControlShowHint(TControl& c, bool v) {
  QWidget* w = c.Widget();
  if (w == nullptr) return;
  // Must be read before the tooltip changes: if the tooltip is the only place that holds the hint,
  // clearing it first would lose the text.
  const UnicodeString hint = ControlHint(c);
  w->setProperty(kShowHint, v);
  w->setToolTip(v ? ToQString(hint) : QString());
  w->setProperty(kHint, ToQString(hint));
}

// A widget that takes no focus at all reports true, and the setter ignores it, so it never starts
// taking the focus this way.
bool ControlTabStop(const TControl& c) {
  QWidget* w = c.Widget();
  if (w == nullptr || w->focusPolicy() == Qt::NoFocus) return true;
  return (w->focusPolicy() & Qt::TabFocus) != 0;
}

void SetControlTabStop(TControl& c, bool v) {
  QWidget* w = c.Widget();
  if (w == nullptr || w->focusPolicy() == Qt::NoFocus) return;
  // StrongFocus accepts Tab and clicks; ClickFocus leaves the control reachable by mouse only.
  w->setFocusPolicy(v ? Qt::StrongFocus : Qt::ClickFocus);
}

// Returns a PNG of the control in its own size on a canvas of the given size, so what reaches
// beyond the canvas is cut off. Without a widget the result is empty.
std::vector<uint8_t> ControlPicture(const TControl& c, int Width, int Height, int32_t Background) {
  QWidget* w = c.Widget();
  if (w == nullptr) return {};
  // A pixmap with a zero side would be null and couldn't be painted on, hence at least 1 by 1.
  QPixmap pixmap(std::max(1, Width), std::max(1, Height));
  pixmap.fill(ResolvedColor(Background));
  {
    QPainter painter(&pixmap);
    // A widget that was never shown may not have its style and font applied yet.
    w->ensurePolished();
    // DrawChildren without DrawWindowBackground leaves the fill colour visible behind the control.
    // The painter's block ends before the pixmap is saved, so that painting is finished by then.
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
  // WA_ForceDisabled marks a widget that was disabled itself. One that is grey only because its
  // parent is disabled still counts as enabled.
  return w != nullptr && !w->testAttribute(Qt::WA_ForceDisabled);
}

void SetComboBoxStyle(TComboBox& c, int Style) {
  auto* w = qobject_cast<QComboBox*>(c.Widget());
  if (w == nullptr) return;
  // The two styles with an edit field make the box editable; the remaining styles leave only the
  // list to choose from.
  const bool editable = Style == csDropDown || Style == csSimple;
  if (w->isEditable() != editable) w->setEditable(editable);
}

bool FormStayOnTop(const TForm& f) {
  QWidget* w = f.Widget();
  return w != nullptr && (w->windowFlags() & Qt::WindowStaysOnTopHint) != 0;
}

void SetFormStayOnTop(TForm& f, bool v) {
  QWidget* w = f.Widget();
  // Changing window flags hides the window, so an unchanged value returns early to avoid flicker.
  if (w == nullptr || FormStayOnTop(f) == v) return;
  const bool shown = w->isVisible();
  w->setWindowFlag(Qt::WindowStaysOnTopHint, v);
  if (shown) w->show();
}

// 3 is the position of fsStayOnTop among the published names. Other styles switch the flag off and
// read back as 0.
int TForm::FormStyle() const { return FormStayOnTop(*this) ? 3 : 0; }
void TForm::SetFormStyle(int v) { SetFormStayOnTop(*this, v == 3); }

// Builds the set from the window flags: a window with close and maximise buttons gives 1 | 4 = 5.
int TForm::BorderIcons() const {
  const QWidget* w = Widget();
  if (w == nullptr) return 0;
  const Qt::WindowFlags f = w->windowFlags();
  int icons = 0;
  if (f & Qt::WindowCloseButtonHint) icons |= 1;
  if (f & Qt::WindowMinimizeButtonHint) icons |= 2;
  if (f & Qt::WindowMaximizeButtonHint) icons |= 4;
  if (f & Qt::WindowContextHelpButtonHint) icons |= 8;
  return icons;
}

void TForm::SetBorderIcons(int v) {
  QWidget* w = Widget();
  if (w == nullptr) return;
  // Only the buttons named show: Qt then takes the hints as they stand.
  Qt::WindowFlags f = (w->windowFlags() & ~(Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                            Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                            Qt::WindowContextHelpButtonHint)) |
                      Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (v & 1) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (v & 2) f |= Qt::WindowMinimizeButtonHint;
  if (v & 4) f |= Qt::WindowMaximizeButtonHint;
  if (v & 8) f |= Qt::WindowContextHelpButtonHint;
  // Setting flags hides the window, so it is done only for a real change, and a visible window is
  // shown again afterwards.
  if (f == w->windowFlags()) return;
  const bool shown = w->isVisible();
  w->setWindowFlags(f);
  if (shown) w->show();
}

void SetFormWindowState(TForm& f, int State) {
  QWidget* w = f.Widget();
  if (w == nullptr) return;
  // Replaces the whole window state; any number other than 1 and 2 means normal.
  w->setWindowState(State == 1 ? Qt::WindowMinimized : State == 2 ? Qt::WindowMaximized : Qt::WindowNoState);
}

}  // namespace vemora

namespace vemora {

// ---- the control's font, colour, cursor, alignment, anchors and Tab sequence ---------------

namespace {

constexpr const char* kCursor = "vemoraCursor";
constexpr const char* kAnchors = "vemoraAnchors";
constexpr const char* kAnchorMargins = "vemoraAnchorMargins";
constexpr const char* kTabOrder = "vemoraTabOrder";

// A value the widget or, failing that, the nearest ancestor that has it carries: a font and
// its colour pass from a parent to the controls that have none of their own.
QVariant Inherited(const QWidget* w, const char* name) {
  // A window's own property is still looked at, but the search ends there, so a dialog takes
  // nothing from the window that owns it.
  for (; w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget()) {
    const QVariant v = w->property(name);
    if (v.isValid()) return v;
  }
  return QVariant();
}

// Fills Font with what the widget shows, without reporting a change.
void ReadWidgetFont(const QWidget& w, TFont& Font) {
  // The handler is taken off while the fields are filled. Otherwise each setter would write back
  // to the widget and give the control a font of its own, ending ParentFont.
  auto onChange = std::move(Font.OnChange);
  Font.OnChange = nullptr;
  const QFont q = w.font();
  const QVariant name = Inherited(&w, "vemoraFontName");
  Font.SetName(name.isValid() ? FromQString(name.toString()) : FromQString(q.family()));
  const int ppi = Application().ScreenPixelsPerInch();
  // Converts pixels to points, rounded: 13 pixels at 96 per inch give (936 + 48) / 96 = 10.
  // pixelSize is -1 for a font sized in points, which is then used directly.
  Font.SetSize(q.pixelSize() > 0 ? (q.pixelSize() * 72 + ppi / 2) / ppi : qRound(q.pointSizeF()));
  TFontStyles style = 0;
  if (q.bold()) style |= 1 << fsBold;
  if (q.italic()) style |= 1 << fsItalic;
  if (q.underline()) style |= 1 << fsUnderline;
  if (q.strikeOut()) style |= 1 << fsStrikeOut;
  Font.SetStyle(style);
  const QVariant color = Inherited(&w, "vemoraFontColor");
  Font.SetColor(color.isValid() ? color.toInt() : clWindowText);
  Font.OnChange = std::move(onChange);
}

// Keeps the anchored children of one parent at their distances to the anchored sides: the
// distances are taken when anchors are set and whenever the child is moved or sized by other
// code, and applied whenever the parent changes size.
class AnchorFilter : public QObject {
 public:
  static constexpr const char* kName = "vemoraAnchorFilter";
  explicit AnchorFilter(QWidget* parent) : QObject(parent), FParent(parent) { setObjectName(kName); }

  // Returns the parent's one filter and creates it on first use. It is found by object name, which
  // has to stay unique to this class for the static_cast to hold. The parent owns it and deletes
  // it.
  static AnchorFilter* Of(QWidget* parent) {
    if (auto* f = parent->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly)) return static_cast<AnchorFilter*>(f);
    auto* f = new AnchorFilter(parent);
    parent->installEventFilter(f);
    return f;
  }

  // Right and bottom distances, and the centre as a share of the parent for a control
  // anchored to neither side of a direction.
  void Remember(QWidget* w) {
    const QRect r = w->geometry();
    const QSize p = FParent->size();
    // QRect::right() is x + width - 1, hence the extra 1. A child at x 20, 40 wide, in a parent
    // 200 wide has a right distance of 200 - 59 - 1 = 140 and a centre share of 40 / 200 = 0.2.
    w->setProperty(kAnchorMargins,
                   QVariantList{p.width() - r.right() - 1, p.height() - r.bottom() - 1,
                                p.width() > 0 ? (r.x() + r.width() / 2.0) / p.width() : 0.0,
                                p.height() > 0 ? (r.y() + r.height() / 2.0) / p.height() : 0.0});
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    // Moves made by Apply itself must not be remembered, or the distances would pick up rounding
    // and clamped sizes with each resize.
    if (FBusy) return false;
    if (o == FParent && e->type() == QEvent::Resize) Apply();
    else if (o != FParent && (e->type() == QEvent::Move || e->type() == QEvent::Resize))
      Remember(static_cast<QWidget*>(o));
    return false;
  }

 private:
  void Apply() {
    FBusy = true;
    const QSize p = FParent->size();
    for (QWidget* w : FParent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      const QVariant a = w->property(kAnchors);
      const QVariantList m = w->property(kAnchorMargins).toList();
      // Children that never had anchors set, or have no distances yet, stay where they are.
      if (!a.isValid() || m.size() != 4) continue;
      const int anchors = a.toInt();
      QRect r = w->geometry();
      const auto has = [anchors](TAnchorKind k) { return (anchors & (1 << k)) != 0; };
      // When the parent of that child grows from 200 to 300, both anchors give a width of 300 -
      // 140 - 20 = 140, the right one alone a left edge of 300 - 140 - 40 = 120, and neither a
      // left edge of 0.2 * 300 - 20 = 40. A parent too small for the distances gives width 0, not
      // a negative one.
      if (has(akRight) && has(akLeft)) r.setWidth(std::max(0, p.width() - m[0].toInt() - r.x()));
      else if (has(akRight)) r.moveLeft(p.width() - m[0].toInt() - r.width());
      else if (!has(akLeft)) r.moveLeft(qRound(m[2].toDouble() * p.width() - r.width() / 2.0));
      if (has(akBottom) && has(akTop)) r.setHeight(std::max(0, p.height() - m[1].toInt() - r.y()));
      else if (has(akBottom)) r.moveTop(p.height() - m[1].toInt() - r.height());
      else if (!has(akTop)) r.moveTop(qRound(m[3].toDouble() * p.height() - r.height() / 2.0));
      w->setGeometry(r);
    }
    FBusy = false;
  }

  QWidget* FParent;
  bool FBusy = false;
};

// The windowed controls of one parent in their Tab sequence: those given a place first by it,
// then the others in the order they were made.
std::vector<QWidget*> TabSequence(const QWidget* parent) {
  std::vector<QWidget*> list;
  for (QWidget* w : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (w->property("vemoraWinControl").toBool()) list.push_back(w);
  // A control without a place sorts as INT_MAX and so comes last; the stable sort keeps equal
  // entries in the order Qt lists the children.
  std::stable_sort(list.begin(), list.end(), [](const QWidget* a, const QWidget* b) {
    const QVariant x = a->property(kTabOrder), y = b->property(kTabOrder);
    return (x.isValid() ? x.toInt() : INT_MAX) < (y.isValid() ? y.toInt() : INT_MAX);
  });
  return list;
}

}  // namespace

// The TFont is created on demand, belongs to the control and is refilled on every call, so callers
// must not free it. Its handler captures this, and the const_cast is needed because a const getter
// hands out a font whose changes alter the control.
TFont* TControl::Font() const {
  if (!FFont) {
    FFont = std::make_unique<TFont>();
    FFont->OnChange = [this](TFont* f) { SetControlFont(const_cast<TControl&>(*this), *f); };
  }
  // A control that follows its parent shows whatever the parent shows now.
  if (QWidget* w = Widget()) ReadWidgetFont(*w, *FFont);
  return FFont.get();
}

void TControl::AssignFont(TFont* v) {
  // Null leaves the font alone. The value goes into the control's own TFont, whose OnChange
  // carries it to the widget.
  if (v != nullptr) Font()->Assign(v);
}

bool TControl::ParentFont() const { return ControlParentFont(*this); }
void TControl::SetParentFont(bool v) { SetControlParentFont(*this, v); }

int32_t TControl::Color() const {
  // The system colours as scripts and templates write them: clWindow behind input, clBtnFace
  // elsewhere.
  constexpr int32_t kWindow = static_cast<int32_t>(0xFF000005u);
  // Both constants have the high byte FF, the form that ResolvedColor translates.
  constexpr int32_t kBtnFace = static_cast<int32_t>(0xFF00000Fu);
  return ControlColor(*this, TakesInput(*this) ? kWindow : kBtnFace);
}
void TControl::SetColor(int32_t v) { SetControlColor(*this, v); }

int TControl::Cursor() const {
  QWidget* w = Widget();
  return w != nullptr ? w->property(kCursor).toInt() : 0;
}
void TControl::SetCursor(int v) {
  QWidget* w = Widget();
  if (w == nullptr) return;
  w->setProperty(kCursor, v);
  // 0 means no cursor of its own: the widget then shows the one of its parent.
  if (v == 0) w->unsetCursor();
  else w->setCursor(QtCursorOf(v));
}

int TControl::Align() const {
  QWidget* w = Widget();
  return w != nullptr ? w->property("vemoraAlign").toInt() : 0;
}
void TControl::SetAlign(int v) {
  // Checked before the cast, so that no number outside the enumeration gets through; such values
  // are ignored.
  if (v < alNone || v > alClient) return;
  SetControlAlign(*this, static_cast<TAlign>(v));
}

TAnchors TControl::Anchors() const {
  QWidget* w = Widget();
  const QVariant v = w != nullptr ? w->property(kAnchors) : QVariant();
  return v.isValid() ? static_cast<TAnchors>(v.toInt()) : kDefaultAnchors;
}
void TControl::SetAnchors(TAnchors v) {
  QWidget* w = Widget();
  if (w == nullptr) return;
  // Keeps the four bits for left, top, right and bottom.
  v &= 0x0F;
  w->setProperty(kAnchors, static_cast<int>(v));
  QWidget* parent = w->parentWidget();
  // Without a parent the anchors are stored, but no distances are taken.
  if (parent == nullptr) return;
  AnchorFilter* f = AnchorFilter::Of(parent);
  // Taken off first, so a control set back to the default anchors is no longer followed.
  w->removeEventFilter(f);
  if (v != kDefaultAnchors) {
    // The current position becomes the reference, so anchors should be set once the control is in
    // place.
    f->Remember(w);
    w->installEventFilter(f);
  }
}

// The place is counted among the windowed siblings; -1 means no widget, no parent, or a control
// outside the sequence, such as a label.
int TControl::TabOrder() const {
  QWidget* w = Widget();
  if (w == nullptr || w->parentWidget() == nullptr) return -1;
  const auto list = TabSequence(w->parentWidget());
  const auto it = std::find(list.begin(), list.end(), w);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TControl::SetTabOrder(int v) {
  QWidget* w = Widget();
  if (w == nullptr || w->parentWidget() == nullptr) return;
  auto list = TabSequence(w->parentWidget());
  list.erase(std::remove(list.begin(), list.end(), w), list.end());
  // Counted after the control was taken out: with three siblings left, 10 becomes 3, the last
  // place, and a negative number becomes 0.
  const size_t at = static_cast<size_t>(std::clamp(v, 0, static_cast<int>(list.size())));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), w);
  // Qt leaves the chain as it is when the widget to insert after is the last of its window;
  // a focusable widget at the end for the time of the reordering keeps every step effective.
  auto* tail = new QWidget(w->window());
  tail->setFocusPolicy(Qt::TabFocus);
  for (size_t i = 0; i < list.size(); ++i) {
    // Every sibling gets an explicit number, so the sequence no longer depends on the order of
    // creation.
    list[i]->setProperty(kTabOrder, static_cast<int>(i));
    if (i > 0) QWidget::setTabOrder(list[i - 1], list[i]);
  }
  // Deleted at once, so the helper never stays behind as a Tab stop.
  delete tail;
}

bool TControl::TabStop() const { return ControlTabStop(*this); }
void TControl::SetTabStop(bool v) { SetControlTabStop(*this, v); }

}  // namespace vemora
