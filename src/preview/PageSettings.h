#pragma once
// The page settings dialog: paper size, orientation and margins of one page, for that page
// or for all pages. Lengths are shown in centimetres or inches, as the report designer's unit
// in the report's settings store says.

#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Form.h"
#include "platform/forms/StdCtrls.h"
#include "engine/frxPrinter.h"

namespace vemora {

// Stored as the settings hold it: a value outside these four converts every length to 0.
enum TfrxDesignerUnits : int32_t { duCM, duInches, duPixels, duChars };

// What the dialog edits of a report page (sizes and margins in millimetres). The report page
// gives it; its setters behave as the page's own (an orientation change turns the page).
class TfrxPageSettingsPage {
 public:
  virtual ~TfrxPageSettingsPage() = default;
  virtual TPrinterOrientation Orientation() const = 0;
  virtual void SetOrientation(TPrinterOrientation v) = 0;
  virtual double PaperWidth() const = 0;
  virtual void SetPaperWidth(double v) = 0;
  virtual double PaperHeight() const = 0;
  virtual void SetPaperHeight(double v) = 0;
  virtual int32_t PaperSize() const = 0;
  virtual void SetPaperSize(int32_t v) = 0;
  virtual double LeftMargin() const = 0;
  virtual void SetLeftMargin(double v) = 0;
  virtual double RightMargin() const = 0;
  virtual void SetRightMargin(double v) = 0;
  virtual double TopMargin() const = 0;
  virtual void SetTopMargin(double v) = 0;
  virtual double BottomMargin() const = 0;
  virtual void SetBottomMargin(double v) = 0;
  virtual void AlignChildren() = 0;
};

class TfrxPageSettingsForm : public TForm {
 public:
  explicit TfrxPageSettingsForm(TComponent* AOwner);

  TfrxPageSettingsPage* Page() const { return FPage; }
  void SetPage(TfrxPageSettingsPage* v) { FPage = v; }
  // The report's settings path (its IniFile); the designer's unit is read from there.
  const UnicodeString& IniFile() const { return FIniFile; }
  void SetIniFile(const UnicodeString& v) { FIniFile = v; }
  // Whether the settings go to all pages (the report is then prepared again).
  bool NeedRebuild() const { return ApplyToAllRB->Checked(); }
  TfrxDesignerUnits Units() const { return FUnits; }

  TGroupBox* SizeL;
  TComboBox* SizeCB;
  TLabel* WidthL;
  TEdit* WidthE;
  TLabel* HeightL;
  TEdit* HeightE;
  TLabel* UnitL1;
  TLabel* UnitL2;
  TGroupBox* OrientationL;
  TRadioButton* PortraitRB;
  TRadioButton* LandscapeRB;
  TImage* PortraitImg;
  TImage* LandscapeImg;
  TGroupBox* MarginsL;
  TLabel* LeftL;
  TEdit* MarginLeftE;
  TLabel* TopL;
  TEdit* MarginTopE;
  TLabel* RightL;
  TEdit* MarginRightE;
  TLabel* BottomL;
  TEdit* MarginBottomE;
  TLabel* UnitL3;
  TLabel* UnitL4;
  TLabel* UnitL5;
  TLabel* UnitL6;
  TGroupBox* OtherL;
  TRadioButton* ApplyToCurRB;
  TRadioButton* ApplyToAllRB;
  TButton* OKB;
  TButton* CancelB;

 private:
  void FormShow();
  void FormHide();
  void FormKeyDown(uint16_t& Key, TShiftState Shift);
  void SizeCBClick();
  void WidthEChange();
  void PortraitRBClick();
  int32_t ChosenPaper(const TfrxCustomPrinter& printer) const;
  UnicodeString ToUnits(double mm) const;
  double FromUnits(const UnicodeString& text) const;

  TfrxPageSettingsPage* FPage = nullptr;
  UnicodeString FIniFile = u"\\Software\\Ruzu Vezazaz";
  TfrxDesignerUnits FUnits = duCM;
  bool FUpdating = false;
};

}  // namespace vemora
