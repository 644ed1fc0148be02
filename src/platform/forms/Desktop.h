#pragma once
// What a window asks of the desktop besides its controls: the screen's size, the system's
// message font and icons, text measured in a control's font, the clipboard, the beep and the
// application's title.

#include <cstdint>

#include "platform/forms/Controls.h"
#include "platform/graphics/Types.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

class TImage;

// Size of the primary screen in pixels (800 x 600 when there is no screen).
int ScreenWidth();
int ScreenHeight();

// Gives the control the font the system uses for message boxes; false (font unchanged) when
// the system offers none.
bool ApplySystemMessageFont(TControl& control);

// The system's icons of message boxes.
enum TSystemIcon { siExclamation, siHand, siAsterisk, siQuestion };
// Loads the system icon at 32 x 32 pixels into the image; false when there is none.
bool LoadSystemIcon(TImage& image, TSystemIcon icon);

// Text measuring flags, as the platform's text drawing takes them.
enum : uint32_t {
  DT_LEFT = 0x0, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40,
  DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_RTLREADING = 0x20000,
};
// Width and height of a single line of text in the control's font.
TSize ControlTextExtent(const TControl& control, UnicodeStringView text);
// The rectangle text takes in the control's font when drawn into Bounds with Flags: with
// DT_WORDBREAK lines break at Bounds' width; an "&" marks the next character as the access key
// and takes no room unless DT_NOPREFIX is given. The result starts at Bounds' top-left corner.
TRect ControlTextRect(const TControl& control, UnicodeStringView text, const TRect& Bounds, uint32_t Flags);

// Puts Unicode text on the clipboard; false when the clipboard cannot be opened.
bool SetClipboardText(UnicodeStringView text);
// The clipboard's text (empty when it holds none).
UnicodeString ClipboardText();

// The default system beep.
void MessageBeep();

// The application's title (shown as the caption of windows that have no caption of their own).
UnicodeString ApplicationTitle();
void SetApplicationTitle(const UnicodeString& title);

}  // namespace vemora

namespace vemora {

// Milliseconds since an arbitrary start, wrapping at 2^32 (the system tick count).
uint32_t GetTickCount();
// The longest time between two clicks that makes a double click, milliseconds.
uint32_t DoubleClickTime();

}  // namespace vemora
