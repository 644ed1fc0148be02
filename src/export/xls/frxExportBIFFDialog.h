#pragma once
// The options dialog of the workbook export, on four pages: general (page range, sheet layout,
// opening the file, a file made automatically), document information, protection (password
// typed twice) and options; then the save dialog that asks for the file. Captions come from
// the string resources.

#include <memory>
#include "export/common/frxPageRangeDialog.h"

#include "platform/forms/ControlEvents.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Form.h"
#include "platform/forms/MoreControls.h"
#include "platform/forms/PageControl.h"
#include "platform/forms/StdCtrls.h"

namespace vemora {

class TfrxBIFFExport;

class TfrxBIFFExportDialog : public TfrxPageRangeDialog {
 public:
  explicit TfrxBIFFExportDialog(TComponent* AOwner);
  ~TfrxBIFFExportDialog() override;

  TButton* OkB;
  TButton* CancelB;
  TPageControl* pc1;
  TTabSheet* tsGeneral;
  TGroupBox* gbGroup;
  TRadioButton* rbOriginal;
  TRadioButton* rbSingle;
  TRadioButton* rbChunks;
  TEdit* edChunk;
  TCheckBox* OpenCB;
  TCheckBox* cbAutoCreateFile;
  TTabSheet* tsInfo;
  TLabel *lbTitle, *lbAuthor, *lbKeywords, *lbRevision, *lbAppName, *lbSubject, *lbCategory, *lbCompany,
      *lbManager, *lbComment;
  TEdit *edTitle, *edAuthor, *edKeywords, *edRevision, *edAppName, *edSubject, *edCategory, *edCompany,
      *edManager;
  TMemo* edComment;
  TTabSheet* tsProt;
  TLabel* lbPass;
  TLabel* lbPassInfo;
  TLabel* lbPassConf;
  TEdit* edPass1;
  TEdit* edPass2;
  TTabSheet* TabSheet1;
  TCheckBox* cbPreciseQuality;
  TCheckBox* cbPictures;
  TCheckBox* cbGridLines;
  TCheckBox* cbFit;
  TCheckBox* cbDelEmptyRows;
  TCheckBox* cbFormulas;
  TSaveDialog* sd;

 private:
  void FormCreate();

};

// Fills the dialog from the export's settings, shows it and on OK stores the choices and asks
// for the file. mrOk goes on with the export; anything else drops it.
TModalResult frxShowBIFFExportDialog(TfrxBIFFExport& Export);

}  // namespace vemora
