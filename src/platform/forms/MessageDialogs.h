#pragma once
// The message dialog with any set of buttons, and the questions that ask the user for a line of
// text. Each goes through a hook when one is set, so a run without a user (tests, a server)
// answers them instead of waiting; without a hook and without a screen they give their default
// answer at once.

#include <cstdint>
#include <functional>

#include "platform/rtl/UnicodeString.h"

namespace vemora {

enum TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
// The buttons of a message dialog, one bit each, in this order.
enum TMsgDlgBtn : uint32_t {
  mbYes = 1u << 0, mbNo = 1u << 1, mbOK = 1u << 2, mbCancel = 1u << 3, mbAbort = 1u << 4, mbRetry = 1u << 5,
  mbIgnore = 1u << 6, mbAll = 1u << 7, mbNoToAll = 1u << 8, mbYesToAll = 1u << 9, mbHelp = 1u << 10,
};

// Shows Msg with the buttons of the set Buttons (none gives OK) and returns the modal result of
// the one pressed (mrYes, mrNo, mrOk ...); closing the dialog gives mrCancel. Help shows no
// button here: there is no help to show. HelpCtx is not used.
int MessageDlg(const UnicodeString& Msg, TMsgDlgType DlgType, uint32_t Buttons, int HelpCtx);
// Asks for a line of text starting from Value; true with Value changed when the user confirmed.
bool InputQuery(const UnicodeString& Caption, const UnicodeString& Prompt, UnicodeString& Value);
// The text the user confirmed, else Default.
UnicodeString InputBox(const UnicodeString& Caption, const UnicodeString& Prompt, const UnicodeString& Default);

// The hooks get what the dialog would show and answer for the user. Empty hooks show the
// dialogs again.
using TMessageDlgHook = std::function<int(const UnicodeString& Msg, TMsgDlgType DlgType, uint32_t Buttons)>;
using TInputQueryHook =
    std::function<bool(const UnicodeString& Caption, const UnicodeString& Prompt, UnicodeString& Value)>;
void SetMessageDlgHook(TMessageDlgHook Hook);
void SetInputQueryHook(TInputQueryHook Hook);

}  // namespace vemora
