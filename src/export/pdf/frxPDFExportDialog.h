#pragma once
// The options form of the PDF export: pages and options, document information, passwords and
// permissions, viewer preferences, and the save dialog of the output file. The filter's
// ShowModal fills it from the settings and reads it back on OK.

#include "platform/forms/Dialogs.h"
#include "platform/forms/Form.h"
#include "platform/forms/PageControl.h"
#include "platform/forms/StdCtrls.h"

namespace vemora {

class TControlEvents;

class TfrxPDFExportDialog : public TForm {
 public:
  explicit TfrxPDFExportDialog(TComponent* AOwner);
  ~TfrxPDFExportDialog() override;

  TPageControl* PageControl1;
  TTabSheet* ExportPage;
  TTabSheet* InfoPage;
  TTabSheet* SecurityPage;
  TTabSheet* ViewerPage;
  TButton* OkB;
  TButton* CancelB;
  TSaveDialog* SaveDialog1;

  TGroupBox* GroupPageRange;
  TRadioButton* AllRB;
  TRadioButton* CurPageRB;
  TRadioButton* PageNumbersRB;
  TEdit* PageNumbersE;
  TLabel* DescrL;
  TGroupBox* GroupQuality;
  TCheckBox* PDFACB;
  TCheckBox* EmbeddedCB;
  TCheckBox* PrintOptCB;
  TCheckBox* OutlineCB;
  TCheckBox* BackgrCB;
  TCheckBox* OpenCB;
  TLabel* Label2;
  TEdit* Quality;
  TCheckBox* TransparentCB;

  TGroupBox* DocInfoGB;
  TLabel* TitleL;
  TEdit* TitleE;
  TLabel* AuthorL;
  TEdit* AuthorE;
  TLabel* SubjectL;
  TEdit* SubjectE;
  TLabel* KeywordsL;
  TEdit* KeywordsE;
  TLabel* CreatorL;
  TEdit* CreatorE;
  TLabel* ProducerL;
  TEdit* ProducerE;

  TGroupBox* SecGB;
  TLabel* OwnPassL;
  TEdit* OwnPassE;
  TLabel* UserPassL;
  TEdit* UserPassE;
  TGroupBox* PermGB;
  TCheckBox* PrintCB;
  TCheckBox* ModCB;
  TCheckBox* CopyCB;
  TCheckBox* AnnotCB;

  TGroupBox* ViewerGB;
  TCheckBox* HideToolbarCB;
  TCheckBox* HideMenubarCB;
  TCheckBox* HideWindowUICB;
  TCheckBox* FitWindowCB;
  TCheckBox* CenterWindowCB;
  TCheckBox* PrintScalingCB;

  // Typing into the page numbers selects "Номера:".
  void PageNumbersEChange();
  // Only digits, ",", "-" and Backspace reach the page numbers; other keys are swallowed.
  static void PageNumbersEKeyPress(char16_t& Key);
  // The password survives the ANSI code page unchanged.
  static bool PasswordFits(const UnicodeString& Password);

 private:
  void FormCreate();
  void FormKeyDown(uint16_t& Key, TShiftState Shift);

  std::unique_ptr<TControlEvents> FPageNumbersEvents;
};

}  // namespace vemora
