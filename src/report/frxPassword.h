#pragma once
// The password window of protected templates: a key picture, a label, a masked edit, OK and
// Cancel. The caller creates it, shows it modally once and frees it.

#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Form.h"
#include "platform/forms/StdCtrls.h"

namespace vemora {

class TfrxPasswordForm : public TForm {
 public:
  explicit TfrxPasswordForm(TComponent* AOwner = nullptr);

  TButton* OkB;
  TButton* CancelB;
  TEdit* PasswordE;
  TLabel* PasswordL;
  TImage* Image1;

 private:
  void FormCreate();
};

// Shows the password window modally; true with the typed text in Password when it was closed
// with OK.
bool frxPasswordFormPrompt(UnicodeString& Password);
// The report's password prompt unless a host installs another: the window when a user can see
// it; without one (no display, or an off-screen platform) the prompt counts as cancelled.
bool frxDefaultPasswordPrompt(UnicodeString& Password);

}  // namespace vemora
