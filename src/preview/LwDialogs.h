#pragma once
// The viewer's own message dialog: a small modal window built in code that shows a text with
// an icon and a row of buttons and returns the modal result of the button pressed. Captions
// are the Russian texts of LwConsts.h. Ctrl+C copies the whole dialog as framed text.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "platform/forms/Form.h"
#include "platform/forms/StdCtrls.h"
#include "platform/graphics/Types.h"

namespace vemora {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn {
  mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose
};
constexpr int LwButtonKindCount = 12;

// A set of button kinds, bit k for kind k.
using TMsgDlgButtons = uint16_t;
constexpr TMsgDlgButtons MsgDlgButtons(std::initializer_list<TMsgDlgBtn> kinds) {
  TMsgDlgButtons s = 0;
  for (TMsgDlgBtn k : kinds) s = static_cast<TMsgDlgButtons>(s | (1u << k));
  return s;
}
constexpr bool InButtons(TMsgDlgButtons s, TMsgDlgBtn k) { return (s >> k) & 1u; }

// The dialog window. Message is its text label.
class TMessageForm : public TForm {
 public:
  TMessageForm();
  TLabel* Message = nullptr;
  int HelpContext = 0;
  UnicodeString HelpFile;

 private:
  friend std::unique_ptr<TMessageForm> LwCreateMessageDialog(const UnicodeString&, TMsgDlgType, TMsgDlgButtons);
  // Average character width and line height of the form's font.
  TPoint MeasureAverageCharSize();
  // The help button: asks the help system for HelpContext (there is none; nothing happens).
  void ShowHelpTopic(TComponent* Sender);
  // Ctrl+C (exactly) copies the dialog text; raises when the clipboard cannot be opened.
  void DialogKeyDown(TComponent* Sender, uint16_t& Key, TShiftState Shift);
  UnicodeString BuildDialogText();
  void CopyTextToClipboard(const UnicodeString& Text);
};

// Shows the dialog centred on the screen and returns the modal result.
int LwMessageDlg(const UnicodeString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);
// Shows the dialog at (X, Y) (a negative value leaves that edge where centring puts it; both
// negative centre it on the screen) with a help context and file, and returns the modal result.
int LwMessageDlgPosHelp(const UnicodeString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx,
                        int X, int Y, const UnicodeString& HelpFileName);
// The built dialog, not yet shown; the caller owns it.
std::unique_ptr<TMessageForm> LwCreateMessageDialog(const UnicodeString& Msg, TMsgDlgType DlgType,
                                                    TMsgDlgButtons Buttons);

// Tests answer shown dialogs without a modal loop: the hook gets the built dialog and returns
// the modal result. An empty hook shows them again.
using TLwDialogHook = std::function<int(TMessageForm&)>;
void SetLwDialogHook(TLwDialogHook hook);

// ---- The dialog's geometry, worked out without a window.

// The button caption widths measured so far (caption width + 8; 0 until measured), one per
// kind, kept for the life of the library and shared by all dialogs.
int LwCachedButtonWidth(TMsgDlgBtn Kind);

struct TLwMessageInput {
  int UnitX = 0;          // average character width of the dialog's font
  int UnitY = 0;          // its line height
  TMsgDlgButtons Buttons = 0;
  int ButtonWidths[LwButtonKindCount] = {};  // cached caption widths (+ 8) of the kinds
  int TextWidth = 0;      // the message measured, word-wrapped at half the screen width
  int TextHeight = 0;
  bool HasIcon = false;
  int ScreenWidth = 0;
  int ScreenHeight = 0;
  bool RightToLeft = false;
};

struct TLwMessageLayout {
  int HorzMargin = 0, VertMargin = 0, HorzSpacing = 0, VertSpacing = 0;
  int ButtonWidth = 0, ButtonHeight = 0, ButtonSpacing = 0;
  int IconTextWidth = 0, IconTextHeight = 0, ButtonGroupWidth = 0;
  int ClientWidth = 0, ClientHeight = 0;
  int Left = 0, Top = 0;  // the window centred on the screen
  TRect IconRect;         // empty without an icon
  TRect MessageRect;
  struct Button {
    TMsgDlgBtn Kind;
    TRect Bounds;
  };
  std::vector<Button> Buttons;  // in kind order
  std::optional<TMsgDlgBtn> DefaultButton;  // Enter presses it
  std::optional<TMsgDlgBtn> CancelButton;   // Esc presses it
};

TLwMessageLayout LwLayoutMessageDialog(const TLwMessageInput& In);
// The platform's MulDiv: Number * Numerator / Denominator rounded half away from zero.
int LwMulDiv(int Number, int Numerator, int Denominator);

}  // namespace vemora
