#pragma once
// The base of the report objects that put a platform control on a dialog page. The wrapper
// owns its control: the report properties below are passed through to it (or kept in both
// places), and the control's mouse, click, focus and key events run the script procedures
// named in the wrapper's event properties through the report's event calls, also outside a
// report run (dialogs are shown before pages are built). The sender a script receives is the
// wrapper, never the platform control; without a report events run nothing.

#include <functional>
#include <memory>

#include "platform/forms/ControlEvents.h"
#include "platform/rtl/Variant.h"
#include "report/frxComponent.h"

namespace vemora {

class TControl;
class TWinControl;

// An object as a script argument: its reference as a 64-bit integer (0 for none).
Variant frxObjectArgument(TPersistent* Obj);

class TfrxDialogControl : public TfrxReportComponent {
 public:
  VEMORA_CLASS_INFO(TfrxDialogControl)
  explicit TfrxDialogControl(TComponent* AOwner);
  // Children first, then the platform control.
  ~TfrxDialogControl() override;

  // A control showing its name as caption follows a rename while the caption still equals
  // the old name (not while a template is read).
  void SetName(const UnicodeString& NewName) override;
  // The control moves into the control of a parent dialog control, the window of a parent
  // dialog page, or else the hidden parent form.
  void SetParent(TfrxComponent* Value) override;
  // Kept here and given to the control rounded to whole pixels.
  void SetLeft(double Value) override;
  void SetTop(double Value) override;
  void SetWidth(double Value) override;
  void SetHeight(double Value) override;
  void SetParentFont(bool Value) override;
  void SetVisible(bool Value) override;
  // The control's font becomes a copy of this object's font.
  void FontChanged(TFont* Sender) override;
  // The control as it looks now, at (AbsLeft, AbsTop), on a button-face background; scale and
  // offsets are not used.
  void Draw(TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) override;

  // ---- passed through to the control ----
  UnicodeString Caption() const;
  void SetCaption(const UnicodeString& Value);
  int32_t Color() const;
  void SetColor(int32_t Value);
  bool Enabled() const;
  void SetEnabled(bool Value);
  UnicodeString Hint() const;
  void SetHint(const UnicodeString& Value);
  bool ShowHint() const;
  void SetShowHint(bool Value);
  // True for a control that takes no focus.
  bool TabStop() const;
  void SetTabStop(bool Value);
  TControl* Control() const { return FControl.get(); }

  // ---- script handlers ----
  const UnicodeString& OnClick() const { return FOnClick; }
  void SetOnClick(const UnicodeString& v) { FOnClick = v; }
  const UnicodeString& OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(const UnicodeString& v) { FOnDblClick = v; }
  const UnicodeString& OnEnter() const { return FOnEnter; }
  void SetOnEnter(const UnicodeString& v) { FOnEnter = v; }
  const UnicodeString& OnExit() const { return FOnExit; }
  void SetOnExit(const UnicodeString& v) { FOnExit = v; }
  const UnicodeString& OnKeyDown() const { return FOnKeyDown; }
  void SetOnKeyDown(const UnicodeString& v) { FOnKeyDown = v; }
  const UnicodeString& OnKeyPress() const { return FOnKeyPress; }
  void SetOnKeyPress(const UnicodeString& v) { FOnKeyPress = v; }
  const UnicodeString& OnKeyUp() const { return FOnKeyUp; }
  void SetOnKeyUp(const UnicodeString& v) { FOnKeyUp = v; }
  const UnicodeString& OnMouseDown() const { return FOnMouseDown; }
  void SetOnMouseDown(const UnicodeString& v) { FOnMouseDown = v; }
  const UnicodeString& OnMouseMove() const { return FOnMouseMove; }
  void SetOnMouseMove(const UnicodeString& v) { FOnMouseMove = v; }
  const UnicodeString& OnMouseUp() const { return FOnMouseUp; }
  void SetOnMouseUp(const UnicodeString& v) { FOnMouseUp = v; }
  // Kept for descendants (the dialog page calls it when its window is activated); unused here.
  TNotifyEvent OnActivate;

  // ---- the control's events (public so that descendants' own controls can feed them) ----
  void DoOnClick(TComponent* Sender);
  void DoOnDblClick(TComponent* Sender);
  void DoOnEnter(TComponent* Sender);
  void DoOnExit(TComponent* Sender);
  void DoOnKeyDown(TComponent* Sender, uint16_t& Key, TShiftState Shift);
  void DoOnKeyPress(TComponent* Sender, char16_t& Key);
  void DoOnKeyUp(TComponent* Sender, uint16_t& Key, TShiftState Shift);
  void DoOnMouseDown(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void DoOnMouseMove(TComponent* Sender, TShiftState Shift, int X, int Y);
  void DoOnMouseUp(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

 protected:
  // Called by a descendant's constructor with the control it made: takes it, routes its events
  // here (enter, exit and keys only for a control that takes the focus), places it in the
  // parent's window and sets the stem of new names (the class name without its first "Tfrx"
  // and first "Control"). NativeClicks: the control reports clicks of its own, which the descendant
  // passes to DoOnClick.
  void BindControl(TControl* AControl, bool NativeClicks = false);
  // The control shows its name as its caption (the platform's set-caption style).
  bool FSetCaption = false;
  // A notification of the control (a change) running the handler EventName; not while a
  // template is read.
  void DoOnChange(const UnicodeString& EventName);
  // What Color reads while the control was given no colour of its own.
  int32_t FDefaultColor = static_cast<int32_t>(0xFF00000F);  // button face

 private:
  void Place();
  // The report's DoNotifyEvent / DoParamEvent, run always; nothing without a report.
  void NotifyEvent(const UnicodeString& EventName);
  void ParamEvent(const UnicodeString& EventName, std::vector<Variant>& Params);
  std::unique_ptr<TControl> FControl;
  std::unique_ptr<TControlEvents> FEvents;
  UnicodeString FOnClick, FOnDblClick, FOnEnter, FOnExit, FOnKeyDown, FOnKeyPress, FOnKeyUp, FOnMouseDown,
      FOnMouseMove, FOnMouseUp;
};

// The event properties every control that takes input publishes, in this order, after its own.
template <class T, class B>
B& frxPublishInputEvents(B& b) {
  return b.template Event<&T::OnClick, &T::SetOnClick>("OnClick")
      .template Event<&T::OnDblClick, &T::SetOnDblClick>("OnDblClick")
      .template Event<&T::OnEnter, &T::SetOnEnter>("OnEnter")
      .template Event<&T::OnExit, &T::SetOnExit>("OnExit")
      .template Event<&T::OnKeyDown, &T::SetOnKeyDown>("OnKeyDown")
      .template Event<&T::OnKeyPress, &T::SetOnKeyPress>("OnKeyPress")
      .template Event<&T::OnKeyUp, &T::SetOnKeyUp>("OnKeyUp")
      .template Event<&T::OnMouseDown, &T::SetOnMouseDown>("OnMouseDown")
      .template Event<&T::OnMouseMove, &T::SetOnMouseMove>("OnMouseMove")
      .template Event<&T::OnMouseUp, &T::SetOnMouseUp>("OnMouseUp");
}

}  // namespace vemora
