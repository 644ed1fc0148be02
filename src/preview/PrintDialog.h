#pragma once
// The print dialog: printer, pages, copies, print mode with the sheet to print on, odd or
// even pages, order, duplex and printing to a file. Choosing a printer selects it in the
// printer list at once; OK writes the choices into the print options and ADuplexMode, any
// other end re-selects the printer of before and changes no option.

#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Form.h"
#include "platform/forms/StdCtrls.h"
#include "engine/frxPrinter.h"

namespace vemora {

class TfrxReport;

class TfrxPrintDialog : public TForm {
 public:
  explicit TfrxPrintDialog(TComponent* AOwner);

  // The report whose print options the dialog shows and, on OK, writes; its prepared pages give
  // the page shown in the preview ("Текущая"). Not owned.
  TfrxReport* AReport = nullptr;
  // In: the duplex mode to show; out: the mode chosen.
  TfrxDuplexMode ADuplexMode = dmNone;

  TGroupBox* Label12;
  TLabel* NameL;
  TComboBox* PrintersCB;
  TButton* PropButton;
  TLabel* WhereL;
  TLabel* WhereL1;
  TCheckBox* FileCB;
  TGroupBox* Label1;
  TRadioButton* AllRB;
  TRadioButton* CurPageRB;
  TRadioButton* PageNumbersRB;
  TEdit* PageNumbersE;
  TLabel* DescrL;
  TGroupBox* Label2;
  TLabel* CopiesL;
  TImage* CopiesPB;
  TImage* CollateImg;
  TImage* NonCollateImg;
  TEdit* CopiesE;
  TUpDown* UpDown1;
  TCheckBox* CollateCB;
  TGroupBox* ScaleGB;
  TComboBox* PrintModeCB;
  TLabel* PagSizeL;
  TComboBox* PagPageSizeCB;
  TGroupBox* OtherGB;
  TLabel* PrintL;
  TComboBox* PrintPagesCB;
  TLabel* OrderL;
  TComboBox* OrderCB;
  TLabel* DuplexL;
  TComboBox* DuplexCB;
  TButton* OkB;
  TButton* CancelB;
  TSaveDialog* FileDlg;

 private:
  void FormCreate();
  void FormShow();
  void FormHide();
  void FormKeyDown(uint16_t& Key, TShiftState Shift);
  void PrintersCBClick();
  void PropButtonClick();
  void PageNumbersEEnter();
  void PageNumbersRBClick();
  void CollateCBClick();
  void CopiesPBPaint();
  void PrintModeCBClick();
  // Fills the sheet list from the selected printer: its papers without the custom one, after
  // the "pgDefault" entry.
  void FillSheets();
  // The sheet-list entry of a paper code (0 when the printer does not list it).
  int SheetIndexOf(int32_t code) const;

  int OldIndex = -1;
};

// Makes printing of prepared pages show this dialog when the print options ask for it: the
// report's print options go in and, on OK, come back with the choices.
void frxRegisterPrintDialog();

}  // namespace vemora
