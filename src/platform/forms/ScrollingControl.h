#pragma once
// A custom-painted control with a horizontal and a vertical scroll bar that are always there
// (disabled, not hidden, when they cannot scroll), as a window created with both scroll-bar
// styles. The control scrolls nothing by itself: the scroll bars report what the user did,
// and a derived class decides the positions and paints its client area (the control less the
// scroll bars) on a canvas. Mouse, wheel and key input reach virtual handlers in client
// coordinates.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/forms/ControlEvents.h"
#include "platform/forms/Controls.h"
#include "platform/graphics/Canvas.h"

namespace vemora {


// Cursor values: the standard shapes are negative; 150, 151 and 152 are the report's hand (a
// drag hand), zoom and format cursors.
using TCursor = int16_t;
enum : int16_t {
  crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeAll = -22,
  crHandPoint = -21, crHourGlass = -11, crNo = -18, crHand = 150, crZoom = 151, crFormat = 152,
};

enum TScrollBarKind { sbHorizontal, sbVertical };
// What the user did on a scroll bar.
enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };

class TCustomScrollingControl : public TWinControl {
 public:
  explicit TCustomScrollingControl(TWinControl* AParent);
  ~TCustomScrollingControl() override;

  // Size of the area between the scroll bars (and inside the border).
  int ClientWidth() const;
  int ClientHeight() const;
  // Width of a vertical scroll bar (the system metric), pixels.
  static int VerticalScrollBarWidth();

  // A one-pixel sunken border around the control, or none.
  void SetBorder(bool ABorder);
  // Sets a scroll bar in one call: range 0 .. Max, visible part Page, thumb at Position. The
  // bar is shown disabled when it cannot scroll.
  void SetScrollInfo(TScrollBarKind Kind, int Max, int Page, int Position);
  void SetScrollPos(TScrollBarKind Kind, int Position);
  int ScrollPos(TScrollBarKind Kind) const;
  bool ScrollBarEnabled(TScrollBarKind Kind) const;
  // Moves what is drawn in the client area by (dx, dy); the uncovered parts are painted again.
  void ScrollContents(int dx, int dy);
  // Paints the whole client area again at the next chance.
  void InvalidateClient();
  // Paints the client area now (what Invalidate asks for happens later).
  void Repaint();
  // The mouse cursor over the client area.
  void SetCursor(TCursor ACursor);
  TCursor Cursor() const { return FCursor; }
  // Background colour of the control (0x00BBGGRR or a system colour).
  TColor Color() const { return FColor; }
  void SetColor(TColor v) { FColor = v; }

  // Acts as the user on a scroll bar (also used by tests).
  void ScrollBarAction(TScrollBarKind Kind, TScrollCode Code, int TrackPosition = 0) {
    ScrollEvent(Kind, Code, TrackPosition);
  }
  // Input as the user gives it, for tests: client coordinates.
  void SimulateMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) { MouseDown(Button, Shift, X, Y); }
  void SimulateMouseMove(TShiftState Shift, int X, int Y) { MouseMove(Shift, X, Y); }
  void SimulateMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) { MouseUp(Button, Shift, X, Y); }
  // Paints the client area on a canvas of the client's size (tests, pictures).
  void PaintTo(TCanvas& Canvas) { Paint(Canvas); }

  // Called by the layer.
  void DoPaint(TCanvas& Canvas) { Paint(Canvas); }
  void DoScroll(TScrollBarKind Kind, TScrollCode Code, int TrackPosition) { ScrollEvent(Kind, Code, TrackPosition); }
  void DoMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) { MouseDown(Button, Shift, X, Y); }
  void DoMouseMove(TShiftState Shift, int X, int Y) { MouseMove(Shift, X, Y); }
  void DoMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) { MouseUp(Button, Shift, X, Y); }
  void DoDblClick() { DblClick(); }
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, int X, int Y) { return MouseWheel(Shift, WheelDelta, X, Y); }
  void DoKeyDown(uint16_t& Key, TShiftState Shift) { KeyDown(Key, Shift); }
  void DoResize() { Resize(); }

 protected:
  // Paints the client area. The canvas's clip region is the part that needs painting.
  virtual void Paint(TCanvas& Canvas);
  virtual void ScrollEvent(TScrollBarKind Kind, TScrollCode Code, int TrackPosition) {}
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {}
  virtual void MouseMove(TShiftState Shift, int X, int Y) {}
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {}
  virtual void DblClick() {}
  // Wheel turned by WheelDelta (120 per notch, positive away from the user); true when handled.
  virtual bool MouseWheel(TShiftState Shift, int WheelDelta, int X, int Y) { return false; }
  virtual void KeyDown(uint16_t& Key, TShiftState Shift) {}
  // The control's size changed.
  virtual void Resize() {}

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
  TCursor FCursor = crDefault;
  TColor FColor = clBtnFace;
};

}  // namespace vemora
