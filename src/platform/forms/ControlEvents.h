#pragma once
// The mouse, click, focus and keyboard events of any control, and the window events of a form,
// for code that binds itself to controls it did not write (the report's dialog controls and
// dialog form). One TControlEvents watches one control; freeing it stops the events.
//
// Key handlers may change their var argument: a key code or character set to 0 swallows the
// key; another character is typed instead of the one pressed.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/forms/Controls.h"

namespace vemora {

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

using TMouseEvent = std::function<void(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TComponent* Sender, TShiftState Shift, int X, int Y)>;
using TKeyPressEvent = std::function<void(TComponent* Sender, char16_t& Key)>;

class TControlEvents {
 public:
  // Watches Control's widget and, for a control that holds no other controls, the widgets it is
  // made of (the edit inside a combo box, the viewport of a memo).
  explicit TControlEvents(TControl* Control);
  ~TControlEvents();
  TControlEvents(const TControlEvents&) = delete;
  TControlEvents& operator=(const TControlEvents&) = delete;

  TControl* Control() const { return FControl; }
  // A control that takes the keyboard focus (the platform's windowed control): only such a
  // control has enter, exit and key events.
  bool Windowed() const;

  // Whether a press and release of the left button inside the control is reported as a click
  // (on by default). Controls that report clicks of their own (buttons, check boxes, lists)
  // turn it off and pass their own clicks on.
  void SetMouseClicks(bool v) { FMouseClicks = v; }

  // Key events of every control of the form reach this object's key handlers before the
  // control sees them (the form's key preview); only for a form.
  void SetKeyPreview(bool v);

  TNotifyEvent OnClick, OnDblClick, OnEnter, OnExit;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;
  // A form: it became the active window / stopped being it; it was resized; it was moved or
  // resized by the user (the end of a move or size).
  TNotifyEvent OnActivate, OnDeactivate, OnResize, OnMoved;


 private:
  struct Filter;  // the Qt event filter
  friend struct Filter;
  TControl* FControl;
  bool FMouseClicks = true;
  bool FKeyPreview = false;
  std::unique_ptr<Filter> FFilter;
};

}  // namespace vemora
