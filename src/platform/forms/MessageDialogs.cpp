/*
 * Asks the user a question through a Qt dialog, or lets a hook answer in the user's place.
 * MessageDlg and InputQuery decide in the same order: the hook first, then the default answer when
 * there is no screen, and only then a dialog. InputBox goes through InputQuery, so the same hook
 * answers it.
 */
#include "platform/forms/MessageDialogs.h"

#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <vector>

#include "platform/forms/Application.h"
#include "platform/forms/DialogHost_p.h"
#include "platform/forms/Form.h"
#include "platform/forms/QtText_p.h"

namespace vemora {

namespace {

TMessageDlgHook& MessageDlgHook() {
  // Built on the first call, so a hook can be set even while other files' globals are still being
  // initialised.
  static TMessageDlgHook hook;
  return hook;
}

TInputQueryHook& InputQueryHook() {
  static TInputQueryHook hook;
  return hook;
}

struct Choice {
  TMsgDlgBtn bit;
  QMessageBox::StandardButton button;
  int result;
};
// The row order decides both the order in which buttons are added and which answer is given
// without a screen. mbHelp has no row, so its bit is ignored.
const Choice kChoices[] = {
    {mbYes, QMessageBox::Yes, mrYes},       {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},          {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort}, {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore}, {mbAll, QMessageBox::YesToAll, mrAll},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll}, {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
};

}  // namespace

void SetMessageDlgHook(TMessageDlgHook Hook) { MessageDlgHook() = std::move(Hook); }
void SetInputQueryHook(TInputQueryHook Hook) { InputQueryHook() = std::move(Hook); }

int MessageDlg(const UnicodeString& Msg, TMsgDlgType DlgType, uint32_t Buttons, int) {
  if (MessageDlgHook()) return MessageDlgHook()(Msg, DlgType, Buttons);
  std::vector<const Choice*> shown;
  for (const Choice& c : kChoices)
    if (Buttons & c.bit) shown.push_back(&c);
  // Buttons of 0, or mbHelp alone, matches no row. The index relies on OK staying the third row.
  if (shown.empty()) shown.push_back(&kChoices[2]);  // OK
  Application();
  // The first match in table order answers: mbCancel | mbNo gives mrNo.
  if (DialogNoScreen()) return shown.front()->result;
  QMessageBox box(DialogParentWindow());
  box.setText(ToQString(Msg));
  switch (DlgType) {
    case mtWarning: box.setIcon(QMessageBox::Warning); break;
    case mtError: box.setIcon(QMessageBox::Critical); break;
    case mtInformation: box.setIcon(QMessageBox::Information); break;
    case mtConfirmation: box.setIcon(QMessageBox::Question); break;
    case mtCustom: break;
  }
  std::vector<std::pair<QAbstractButton*, int>> results;
  for (const Choice* c : shown) {
    // "All" has no standard button of its own
    QAbstractButton* b = c->bit == mbAll ? box.addButton(QStringLiteral("All"), QMessageBox::AcceptRole)
                                         : box.addButton(c->button);
    results.emplace_back(b, c->result);
  }
  box.exec();
  for (const auto& [button, result] : results)
    if (box.clickedButton() == button) return result;
  return mrCancel;
}

bool InputQuery(const UnicodeString& Caption, const UnicodeString& Prompt, UnicodeString& Value) {
  if (InputQueryHook()) return InputQueryHook()(Caption, Prompt, Value);
  Application();
  if (DialogNoScreen()) return false;
  bool ok = false;
  const QString text =
      QInputDialog::getText(DialogParentWindow(), ToQString(Caption), ToQString(Prompt), QLineEdit::Normal, ToQString(Value), &ok);
  if (ok) Value = FromQString(text);
  return ok;
}

UnicodeString InputBox(const UnicodeString& Caption, const UnicodeString& Prompt, const UnicodeString& Default) {
  UnicodeString value = Default;
  // A hook may change value and still answer false, so Default is returned rather than value.
  return InputQuery(Caption, Prompt, value) ? value : Default;
}

}  // namespace vemora
