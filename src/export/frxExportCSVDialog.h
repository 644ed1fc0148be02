#pragma once
// The options dialog of the CSV export: page range, separator, OEM code page and opening the
// file afterwards, with the save dialog that asks for the file. Its captions come from the
// string resources when it is created.

#include <memory>

#include "platform/forms/ControlEvents.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Form.h"
#include "platform/forms/StdCtrls.h"

namespace vemora {

class TfrxCSVExportDialog : public TForm {
 public:
  explicit TfrxCSVExportDialog(TComponent* AOwner);
  ~TfrxCSVExportDialog() override;

  TButton* OkB;
  TButton* CancelB;
  TGroupBox* GroupPageRange;
  TLabel* DescrL;
  TRadioButton* AllRB;
  TRadioButton* CurPageRB;
  TRadioButton* PageNumbersRB;
  TEdit* PageNumbersE;
  TGroupBox* GroupQuality;
  TLabel* SeparatorLB;
  TCheckBox* OEMCB;
  TEdit* SeparatorE;
  TCheckBox* OpenCB;
  TSaveDialog* SaveDialog1;

  // The page-number edit's key filter: digits, ",", "-" and backspace pass, anything else is
  // swallowed (set to 0).
  static void FilterPageNumberKey(char16_t& Key);

 private:
  void FormCreate();
  void FormKeyDown(uint16_t& Key, TShiftState Shift);

  std::unique_ptr<TControlEvents> FPageNumbersEvents;
};

}  // namespace vemora
