#pragma once
// The options dialog of the OpenDocument export: page range, one continuous table, page
// breaks, the fine (WYSIWYG) grid, page backgrounds and opening the file afterwards, with the
// save dialog that asks for the file. Captions come from the string resources.

#include <memory>
#include "export/common/frxPageRangeDialog.h"

#include "platform/forms/ControlEvents.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Form.h"
#include "platform/forms/StdCtrls.h"

namespace vemora {

class TfrxODFExportDialog : public TfrxPageRangeDialog {
 public:
  explicit TfrxODFExportDialog(TComponent* AOwner);
  ~TfrxODFExportDialog() override;

  TButton* OkB;
  TButton* CancelB;
  TGroupBox* GroupQuality;
  TCheckBox* WCB;
  TCheckBox* ContinuousCB;
  TCheckBox* PageBreaksCB;
  TCheckBox* BackgrCB;
  TCheckBox* OpenCB;
  TSaveDialog* SaveDialog1;

 private:
  void FormCreate();

};

}  // namespace vemora
