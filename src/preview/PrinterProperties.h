#pragma once
// The properties dialog of a printer: the paper, orientation, input tray and two-sided printing
// that the printer itself offers (its queue is asked, not a fixed list). OK writes the choices
// into the driver settings it was given.

#include "platform/forms/Form.h"
#include "platform/forms/StdCtrls.h"
#include "platform/printers/PrinterDevice.h"

namespace vemora {

class TfrxPrinterPropertiesForm : public TForm {
 public:
  // Shows what Device offers, with Mode's current choices selected.
  TfrxPrinterPropertiesForm(TPrinterDevice& Device, const TDevMode& Mode);

  // The settings with the choices made (Fields marks paper, orientation, tray and duplex).
  TDevMode Result() const;

  TGroupBox* PaperGB;
  TLabel* SizeL;
  TComboBox* SizeCB;
  TLabel* SourceL;
  TComboBox* SourceCB;
  TGroupBox* OrientationGB;
  TRadioButton* PortraitRB;
  TRadioButton* LandscapeRB;
  TGroupBox* DuplexGB;
  TComboBox* DuplexCB;
  TButton* OkB;
  TButton* CancelB;

 private:
  TPrinterOptions FOptions;
  TDevMode FMode;
  int FModePaper = -1;                // the SizeCB item found by the size of Mode's paper code
  std::vector<int16_t> FTrayCodes;    // per SourceCB item
  std::vector<int16_t> FDuplexCodes;  // per DuplexCB item
};

// Installs the dialog as the printers' properties dialog.
void frxRegisterPrinterPropertiesDialog();

}  // namespace vemora
