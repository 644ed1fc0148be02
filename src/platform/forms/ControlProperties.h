#pragma once
// Properties every control has on the platform but that the standard control classes do not
// offer one by one: its text, colour, full font, hint display, tab stop and a picture of it.
// The control itself is the only store of each value.

#include <cstdint>
#include <vector>

#include "platform/forms/Controls.h"

namespace vemora {

class TFont;

// The caption of a label, button, check box, radio button, group box, panel or form, the text
// of an edit, memo, combo box or date edit; empty for other controls.
UnicodeString ControlText(const TControl& c);
void SetControlText(TControl& c, const UnicodeString& v);

// Background colour as the report model stores colours (system colours resolved through the
// desktop palette when drawn). Default: what a control reads that was never given one.
int32_t ControlColor(const TControl& c, int32_t Default);
void SetControlColor(TControl& c, int32_t color);

// The control's font becomes a copy of Font (name, size, colour, style).
void SetControlFont(TControl& c, const TFont& font);
// Whether the control follows its parent's font; true drops a font of its own.
bool ControlParentFont(const TControl& c);
void SetControlParentFont(TControl& c, bool v);

// The hint text is kept even while it is not shown (ShowHint off).
UnicodeString ControlHint(const TControl& c);
void SetControlHint(TControl& c, const UnicodeString& v);
bool ControlShowHint(const TControl& c);
void SetControlShowHint(TControl& c, bool v);

// Whether Tab reaches the control; a control that takes no focus answers true and ignores it.
bool ControlTabStop(const TControl& c);
void SetControlTabStop(TControl& c, bool v);

// A PNG picture of Width x Height pixels, filled with the colour Background (a report colour,
// system colours resolved) and then the control and the controls inside it as they are drawn
// now; empty when the control has no widget.
std::vector<uint8_t> ControlPicture(const TControl& c, int Width, int Height, int32_t Background);

}  // namespace vemora

namespace vemora {

class TComboBox;
class TForm;

// Whether the control itself is enabled (a control inside a disabled box still answers true).
bool ControlEnabled(const TControl& c);

// The style of a combo box: csDropDown and csSimple take typed text, the others only choose.
void SetComboBoxStyle(TComboBox& c, int Style);

// A form kept above other windows (form style stay-on-top) or not.
bool FormStayOnTop(const TForm& f);
void SetFormStayOnTop(TForm& f, bool v);
// Window state of a form: 0 normal, 1 minimised, 2 maximised (applied when it is shown).
void SetFormWindowState(TForm& f, int State);

}  // namespace vemora
