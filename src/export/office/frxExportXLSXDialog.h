#pragma once
// The options dialog of the spreadsheet export: page range, continuous layout, page breaks,
// the fine (WYSIWYG) grid, how the grid is cut into sheets, and opening the file afterwards,
// with the save dialog that asks for the file. Captions come from the string resources.

#include <memory>
#include "export/common/frxPageRangeDialog.h"

#include "platform/forms/ControlEvents.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Form.h"
#include "platform/forms/StdCtrls.h"

namespace vemora {

class TfrxXLSXExportDialog : public TfrxPageRangeDialog {
 public:
  explicit TfrxXLSXExportDialog(TComponent* AOwner);
  ~TfrxXLSXExportDialog() override;

  TButton* OkB;
  TButton* CancelB;
  TGroupBox* GroupOptions;
  TCheckBox* ContinuousCB;
  TCheckBox* PageBreaksCB;
  TCheckBox* WCB;
  TGroupBox* SplitToSheetGB;
  TRadioButton* RPagesRB;
  TRadioButton* NotSplitRB;
  TRadioButton* RowsCountRB;
  TEdit* edChunk;
  TCheckBox* OpenCB;
  TSaveDialog* sd;

 private:
  void FormCreate();

};

}  // namespace vemora
