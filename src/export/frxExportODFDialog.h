#pragma once
// The options dialog of the OpenDocument export: page range, one continuous table, page
// breaks, the fine (WYSIWYG) grid, page backgrounds and opening the file afterwards, with the
// save dialog that asks for the file. Captions come from the string resources.

#include <memory>

#include "platform/forms/ControlEvents.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Form.h"
#include "platform/forms/StdCtrls.h"

namespace vemora {

class TfrxODFExportDialog : public TForm {
 public:
  explicit TfrxODFExportDialog(TComponent* AOwner);
  ~TfrxODFExportDialog() override;

  TButton* OkB;
  TButton* CancelB;
  TGroupBox* GroupPageRange;
  TLabel* DescrL;
  TRadioButton* AllRB;
  TRadioButton* CurPageRB;
  TRadioButton* PageNumbersRB;
  TEdit* PageNumbersE;
  TGroupBox* GroupQuality;
  TCheckBox* WCB;
  TCheckBox* ContinuousCB;
  TCheckBox* PageBreaksCB;
  TCheckBox* BackgrCB;
  TCheckBox* OpenCB;
  TSaveDialog* SaveDialog1;

 private:
  void FormCreate();

  std::unique_ptr<TControlEvents> FPageNumbersEvents;
};

}  // namespace vemora
