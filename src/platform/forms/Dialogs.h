#pragma once
// Message boxes and the common file dialogs.

#include <cstdint>
#include <functional>

#include "platform/forms/Form.h"
#include "platform/rtl/Classes.h"

namespace vemora {

// Message box flags (buttons and icon) as the platform's message box takes them.
enum : uint32_t {
  MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5, MB_ICONERROR = 0x10, MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30, MB_ICONEXCLAMATION = 0x30, MB_ICONINFORMATION = 0x40,
};
// Results: IDOK 1, IDCANCEL 2, IDABORT 3, IDRETRY 4, IDIGNORE 5, IDYES 6, IDNO 7.
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// A modal message box over the active form; returns the ID of the button pressed.
int MessageBox(const UnicodeString& text, const UnicodeString& caption, uint32_t flags);
// A message box with the text and an OK button, captioned with the application's title.
void ShowMessage(const UnicodeString& text);

// Tests answer message boxes without showing them: the hook gets (text, caption, flags) and
// returns the button ID. An empty hook shows the boxes again.
using TMessageBoxHook = std::function<int(const UnicodeString&, const UnicodeString&, uint32_t)>;
void SetMessageBoxHook(TMessageBoxHook hook);

enum TOpenOption : uint32_t {
  ofOverwritePrompt = 1u << 0, ofHideReadOnly = 1u << 1, ofPathMustExist = 1u << 2,
  ofFileMustExist = 1u << 3, ofAllowMultiSelect = 1u << 4, ofNoChangeDir = 1u << 5,
};

// The base of the common dialogs: Execute shows the dialog modally and says whether the user
// confirmed it.
class TCommonDialog : public TComponent {
 public:
  using TComponent::TComponent;
  virtual bool Execute() = 0;
};

class TOpenDialog : public TCommonDialog {
 public:
  explicit TOpenDialog(TComponent* AOwner);
  // "Description|*.ext;*.ext2|Description|*.ext" pairs.
  UnicodeString Filter;
  int FilterIndex = 1;
  // Added to a chosen name that has no extension (without the dot).
  UnicodeString DefaultExt;
  UnicodeString FileName;
  UnicodeString InitialDir;
  UnicodeString Title;
  uint32_t Options = ofHideReadOnly;
  // Runs the dialog; true with FileName set when the user chose a file. Without InitialDir it
  // starts in the folder of the file last chosen in a file dialog of this process.
  bool Execute() override;

 protected:
  virtual bool IsSave() const { return false; }

 private:
  bool ExecuteDialog();
};

class TSaveDialog : public TOpenDialog {
 public:
  using TOpenDialog::TOpenDialog;

 protected:
  bool IsSave() const override { return true; }
};

// Tests answer file dialogs without showing them: the hook may change FileName and returns
// what Execute returns. An empty hook shows the dialogs again.
using TFileDialogHook = std::function<bool(TOpenDialog&)>;
void SetFileDialogHook(TFileDialogHook hook);

}  // namespace vemora
