#pragma once
// The options dialog of the CSV export: page range, separator, OEM code page and opening the
// file afterwards, with the save dialog that asks for the file. Its captions come from the
// string resources when it is created.

#include <memory>
#include "export/common/frxPageRangeDialog.h"

#include "platform/forms/ControlEvents.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Form.h"
#include "platform/forms/StdCtrls.h"

namespace vemora {

class TfrxCSVExportDialog : public TfrxPageRangeDialog {
 public:
  explicit TfrxCSVExportDialog(TComponent* AOwner);
  ~TfrxCSVExportDialog() override;

  TButton* OkB;
  TButton* CancelB;
  TGroupBox* GroupQuality;
  TLabel* SeparatorLB;
  TCheckBox* OEMCB;
  TEdit* SeparatorE;
  TCheckBox* OpenCB;
  TSaveDialog* SaveDialog1;


 private:
  void FormCreate();
  void FormKeyDown(uint16_t& Key, TShiftState Shift);

};

}  // namespace vemora
