#pragma once
// What small windows ask of the windowing layer besides their controls: whether a user can
// see windows at all, dragging a borderless window, bringing one to the front, keeping it on a
// monitor, repainting at once, password edits, right-to-left mirroring and pictures of
// controls for checks.

#include <memory>

#include "platform/forms/Form.h"
#include "platform/forms/StdCtrls.h"

namespace vemora {

class TBitmapCanvas;

// True when windows reach a user: the process has a display and its windowing platform is not
// one that draws off screen ("offscreen", "minimal"). Prompts that would wait for a user
// answer themselves without one.
bool GuiAvailable();

// The form that has the user's attention: the innermost form shown modally, else null.
TForm* ActiveForm();

// A press of the left button on the form or on any control inside it that does not take the
// mouse itself (labels, panels, bars) starts moving the whole window, as a press on a caption
// would: the window follows the mouse until the button is released.
void AllowDragByClientArea(TForm& form);

// A shown form that blocks input to every other window of the application without running a
// loop of its own: a window shown over a modal one needs it to take input at all. Hiding the
// form ends it.
void SetApplicationModal(TForm& form, bool v);

// Raises the window above the other windows of the application.
void BringToFront(TForm& form);

// Moves the window by the least amount that puts it wholly inside the work area of the
// monitor that shows most of other (its size is kept; a window larger than the area keeps its
// top-left corner in it).
void MakeFullyVisibleOn(TForm& window, const TForm& other);

// Paints the control now instead of at the next chance.
void RepaintNow(TControl& control);

// The edit shows this character for every character of its text (0: the text itself).
void SetPasswordChar(TEdit& edit, char16_t ch);

// Horizontal placement of a label's text inside its bounds.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
void SetLabelAlignment(TLabel& label, TAlignment alignment);

// The control's font by its character height in pixels, whatever the screen's resolution.
void SetFontPixelHeight(TControl& control, const UnicodeString& name, int pixels);

// Width of a panel's bevel in pixels (1 by default).
void SetPanelBevelWidth(TPanel& panel, int width);

// Whether the control lays itself out from right to left (its reading order is right to left).
bool UseRightToLeftAlignment(const TControl& control);
// Mirrors the positions of the controls inside: a control at Left with Width moves to
// ClientWidth - Left - Width. With AllLevels the controls inside those are mirrored too.
void FlipChildren(TWinControl& control, bool AllLevels);

// A picture of the control as it is drawn now, pixel for pixel (null when it has no window).
std::unique_ptr<TBitmapCanvas> GrabControl(const TControl& control);

}  // namespace vemora
