#pragma once
// Base classes of the windowing layer: a control is a component holding one Qt widget. A
// control is owned by the windowed control it is created in (form, group box, panel), which
// is also its visual parent; owners free what they own, so freeing a form frees its controls.
// Positions are pixels relative to the parent's client area.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/components/Component.h"
#include "platform/rtl/UnicodeString.h"

class QObject;
class QWidget;

namespace vemora {

class TForm;
class TFont;
class TWinControl;
class TControlEvents;

// Sides of the parent a control keeps its distance to when the parent changes size.
enum TAnchorKind : uint8_t { akLeft, akTop, akRight, akBottom };
using TAnchors = uint8_t;  // bit (1 << kind) per side
constexpr TAnchors kDefaultAnchors = (1 << akLeft) | (1 << akTop);

// Bits of the shift-state byte: ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble.
enum TShiftStateBit : uint8_t {
  ssShift = 1 << 0, ssAlt = 1 << 1, ssCtrl = 1 << 2, ssLeft = 1 << 3,
  ssRight = 1 << 4, ssMiddle = 1 << 5, ssDouble = 1 << 6,
};
using TShiftState = uint8_t;

// Virtual key codes as key events carry them (letters and digits are their upper-case ASCII).
enum : uint16_t {
  VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33,
  VK_NEXT = 34, VK_END = 35, VK_HOME = 36, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40,
  VK_INSERT = 45, VK_DELETE = 46, VK_ADD = 107, VK_SUBTRACT = 109, VK_F1 = 112, VK_F12 = 123,
};

using TNotifyEvent = std::function<void(TComponent* Sender)>;
// Key may be set to 0 by the handler to swallow the key.
using TKeyEvent = std::function<void(TComponent* Sender, uint16_t& Key, TShiftState Shift)>;
// The handler may change the new size or refuse it (Resize False).
using TCanResizeEvent = std::function<void(TComponent* Sender, int& NewWidth, int& NewHeight, bool& Resize)>;

class TControl : public TComponent {
 public:
  VEMORA_CLASS_INFO(TControl)
  // Created inside AParent (null for a top-level form), which owns it.
  explicit TControl(TWinControl* AParent);
  // Frees the widget (and with it the widgets of the controls inside).
  ~TControl() override;

  TWinControl* Parent() const { return FParent; }
  // Moves the control into AParent's client area (null: out of every window, hidden); the
  // owner stays the one it was created with.
  void SetParent(TWinControl* AParent);
  // The form this control lies on (itself for a form).
  TForm* ParentForm() const;

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int v);
  void SetTop(int v);
  void SetWidth(int v);
  void SetHeight(int v);
  // A change of size asks OnCanResize first, which may change the new size or refuse it.
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  // The width the control needs to show its whole content (a check box: box and caption).
  int NaturalWidth() const;

  bool Visible() const;
  void SetVisible(bool v);
  bool Enabled() const;
  void SetEnabled(bool v);
  UnicodeString Hint() const;
  void SetHint(const UnicodeString& v);
  // Whether the control (or a control inside it) has the keyboard focus.
  bool Focused() const;
  void SetFocus();
  // Repaints the control at the next chance.
  void Invalidate();

  // Font of the control and of the controls created inside it later: a family name (mapped to
  // an installed face as the graphics layer maps it) and a size in points at the screen's
  // resolution.
  void SetFont(const UnicodeString& name, int sizePoints);
  // The control's font as an object: made from what the widget shows on first use; every change
  // of it (name, size, style, colour) reaches the widget at once. AssignFont copies a font in.
  TFont* Font() const;
  void AssignFont(TFont* v);
  // Whether the control shows its parent's font; setting true drops a font of its own.
  bool ParentFont() const;
  void SetParentFont(bool v);
  // Background colour as the report model stores colours (system colours included).
  int32_t Color() const;
  void SetColor(int32_t v);
  // Mouse pointer shape over the control: the cursor constants (crDefault 0, crIBeam -4 ...).
  int Cursor() const;
  void SetCursor(int v);
  // Side of the parent the control follows (alNone 0 ... alClient 5).
  int Align() const;
  void SetAlign(int v);
  // Sides the control keeps its distance to; akLeft + akTop (the default) keeps it in place.
  TAnchors Anchors() const;
  void SetAnchors(TAnchors v);
  // Place in the Tab sequence among the windowed controls of the same parent and those that take the focus (0 the
  // first); -1 without a parent. Setting moves the control there and renumbers the others.
  int TabOrder() const;
  void SetTabOrder(int v);
  // Whether Tab reaches the control.
  bool TabStop() const;
  void SetTabStop(bool v);
  // Whether the hint shows when the mouse rests on the control.
  bool ShowHint() const;
  void SetShowHint(bool v);

  // The mouse, click, focus and key events of the control, watched from the first use on and
  // freed with the control (for code that binds itself to a control it did not make).
  TControlEvents& Events();
  TCanResizeEvent OnCanResize;

  // The widget; for the platform layer (and for taking screenshots in tests).
  QWidget* Widget() const;
  // Writes a picture of the control as it is drawn now to a PNG file; false when it fails.
  bool SaveScreenshot(const UnicodeString& fileName) const;

 protected:
  // Takes the widget, parents it into the parent's client area and gives it the parent's font.
  void SetWidget(QWidget* widget);

 private:
  TWinControl* FParent;
  struct Guard;
  Guard* FGuard = nullptr;  // the widget, watched for deletion by Qt
  std::unique_ptr<TControlEvents> FEvents;
  mutable std::unique_ptr<TFont> FFont;
};

// A control that holds other controls.
class TWinControl : public TControl {
 public:
  VEMORA_CLASS_INFO(TWinControl)
  using TControl::TControl;
  // The widget that child controls are placed in (the group box's or panel's inner area).
  virtual QWidget* ClientWidget() const { return Widget(); }
};

// Sets the control's bounds and hands it back, so a form's layout reads as one table of places.
template <class T>
T* Place(T* control, int left, int top, int width, int height) {
  control->SetBounds(left, top, width, height);
  return control;
}

}  // namespace vemora
