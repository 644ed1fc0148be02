#pragma once
// The options dialog of the word-processing export: page range and opening the file
// afterwards, with the save dialog that asks for the file. Captions come from the string
// resources by the id each control carries in its Tag.

#include <memory>
#include "export/common/frxPageRangeDialog.h"

#include "platform/forms/ControlEvents.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Form.h"
#include "platform/forms/StdCtrls.h"

namespace vemora {

class TfrxDOCXExportDialog : public TfrxPageRangeDialog {
 public:
  explicit TfrxDOCXExportDialog(TComponent* AOwner);
  ~TfrxDOCXExportDialog() override;

  TButton* OkB;
  TButton* CancelB;
  TCheckBox* OpenCB;
  TSaveDialog* sd;

 private:
  void FormCreate();

};

}  // namespace vemora
