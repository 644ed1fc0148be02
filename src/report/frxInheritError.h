#pragma once
// The window that asks what to do when a report inherits from a base report and both hold
// objects of the same name: delete the duplicates (the default) or rename them. The caller
// creates it without owner, shows it modally once and frees it.

#include <memory>

#include "platform/forms/Form.h"
#include "platform/forms/StdCtrls.h"

namespace vemora {

class TImageList;
class TPaintBox;

class TfrxInheritErrorForm : public TForm {
 public:
  explicit TfrxInheritErrorForm(TComponent* AOwner = nullptr);
  ~TfrxInheritErrorForm() override;

  TButton* OkB;
  TButton* CancelB;
  TLabel* MessageL;
  TRadioButton* DeleteRB;
  TRadioButton* RenameRB;
  TPaintBox* PaintBox1;
  // One 32 x 32 picture: the warning sign.
  std::unique_ptr<TImageList> ImageList1;

 private:
  void FormCreate();
  void PaintBox1Paint();
};

// Shows the window modally; true when it was closed with OK, DeleteMode then telling whether
// duplicates are deleted (else renamed).
bool frxInheritErrorFormPrompt(bool& DeleteMode);
// The report's inheritance-conflict prompt unless a host installs another: the window when a
// user can see it; without one the conflict counts as cancelled.
bool frxDefaultInheritConflictPrompt(bool& DeleteMode);

}  // namespace vemora
