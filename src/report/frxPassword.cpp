/*
 * Asks for a password in a small modal dialog and hands the typed text back only after OK. The
 * constructor builds and places the controls, then calls FormCreate, which swaps the literal
 * captions for resource texts. The two free functions show the window, one of them only when a
 * user interface is available.
 */
#include "report/frxPassword.h"

#include "platform/forms/WindowTools.h"
#include "report/Resources.h"
#include "report/ReportWindowImages.h"

namespace vemora {

TfrxPasswordForm::TfrxPasswordForm(TComponent* AOwner) : TForm(AOwner) {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(252);
  SetClientHeight(92);
  SetCaption(u"Password");
  SetFontPixelHeight(*this, u"Tahoma", 11);

  // Created first so that it is first in the tab order and takes the focus.
  PasswordE = new TEdit(this);
  PasswordE->SetBounds(88, 28, 157, 21);
  SetPasswordChar(*PasswordE, u'*');

  OkB = new TButton(this);
  OkB->SetBounds(88, 60, 75, 25);
  OkB->SetDefault(true);
  OkB->SetModalResult(mrOk);

  CancelB = new TButton(this);
  CancelB->SetBounds(168, 60, 75, 25);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);

  PasswordL = new TLabel(this);
  PasswordL->SetAutoSize(false);
  PasswordL->SetBounds(88, 8, 157, 13);
  PasswordL->SetCaption(u"Enter the password:");

  Image1 = new TImage(this);
  Image1->SetBounds(8, 8, 43, 48);
  Image1->LoadFromBytes(kPasswordKeyPng, kPasswordKeyPngSize);
  Image1->SetTransparent(true);

  OnShow = [this](TComponent*) { PasswordE->SetFocus(); };
  FormCreate();
}

// Runs last in the constructor because it uses the label and both buttons, and mirrors their final
// bounds for right-to-left layouts.
void TfrxPasswordForm::FormCreate() {
  SetCaption(frxResTextById(5000));
  PasswordL->SetCaption(frxResTextById(5001));
  OkB->SetCaption(frxResTextById(1));
  CancelB->SetCaption(frxResTextById(2));
  if (UseRightToLeftAlignment(*this)) FlipChildren(*this, true);
}

// Password is written only on OK, so a cancelled prompt leaves the caller's text as it was.
bool frxPasswordFormPrompt(UnicodeString& Password) {
  TfrxPasswordForm form(nullptr);
  if (form.ShowModal() != mrOk) return false;
  Password = form.PasswordE->Text();
  return true;
}

// The short circuit keeps the form from being constructed without a display.
bool frxDefaultPasswordPrompt(UnicodeString& Password) { return GuiAvailable() && frxPasswordFormPrompt(Password); }

}  // namespace vemora
