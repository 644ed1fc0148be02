/*
 * Builds a modal form entirely in code. The constructor creates the controls, places them, wires
 * their events and ends with FormCreate, which takes the captions from the string resources and
 * mirrors the layout for right-to-left reading. The OK and Cancel buttons close the form through
 * their modal results, and the chosen options are then read from the public controls.
 */
#include "export/frxExportODFDialog.h"

#include "export/frxExportCSVDialog.h"
#include "export/frxrcExports.h"
#include "platform/forms/WindowTools.h"
#include "report/Resources.h"

namespace vemora {

namespace {

// Hands the control back under its own type, so creating, placing and storing it in a typed member
// fit in one statement.
template <class T>
T* Place(T* control, int left, int top, int width, int height) {
  control->SetBounds(left, top, width, height);
  return control;
}

}  // namespace

TfrxODFExportDialog::TfrxODFExportDialog(TComponent* AOwner) : TForm(AOwner) {
  SetName(u"frxODFExportDialog");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(261);
  SetClientHeight(300);
  SetFont(u"Tahoma", 8);
  SetKeyPreview(true);

  // The box leaves 4 pixels on either side: 4 + 253 = 257 of 261. Controls created on it are
  // placed relative to the box, not the form.
  GroupPageRange = Place(new TGroupBox(this), 4, 4, 253, 117);
  AllRB = Place(new TRadioButton(GroupPageRange), 12, 20, 153, 17);
  CurPageRB = Place(new TRadioButton(GroupPageRange), 12, 40, 153, 17);
  PageNumbersRB = Place(new TRadioButton(GroupPageRange), 12, 60, 77, 17);
  PageNumbersE = Place(new TEdit(GroupPageRange), 92, 58, 149, 21);
  DescrL = Place(new TLabel(GroupPageRange), 12, 82, 232, 29);
  DescrL->SetAutoSize(false);
  DescrL->SetWordWrap(true);
  AllRB->SetChecked(true);

  GroupQuality = Place(new TGroupBox(this), 4, 124, 253, 100);
  WCB = Place(new TCheckBox(GroupQuality), 12, 18, 229, 17);
  ContinuousCB = Place(new TCheckBox(GroupQuality), 12, 38, 229, 17);
  PageBreaksCB = Place(new TCheckBox(GroupQuality), 12, 58, 229, 17);
  BackgrCB = Place(new TCheckBox(GroupQuality), 12, 78, 229, 17);

  OpenCB = Place(new TCheckBox(this), 16, 234, 229, 17);
  OkB = Place(new TButton(this), 96, 266, 75, 25);
  OkB->SetDefault(true);
  OkB->SetModalResult(mrOk);
  CancelB = Place(new TButton(this), 178, 266, 75, 25);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);

  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->Options = ofHideReadOnly | ofNoChangeDir;

  // Typing a range selects its radio button, so the entry does not go unused while AllRB is still
  // checked.
  PageNumbersE->OnChange = [this](TComponent*) { PageNumbersRB->SetChecked(true); };
  FPageNumbersEvents = std::make_unique<TControlEvents>(PageNumbersE);
  FPageNumbersEvents->OnKeyPress = [](TComponent*, char16_t& Key) { TfrxCSVExportDialog::FilterPageNumberKey(Key); };
  OnKeyDown = [](TComponent*, uint16_t& Key, TShiftState) {
    if (Key == VK_F1) frxResources().Help(u"TfrxODFExportDialog");
  };
  FormCreate();
}

// The key hook is released while the edit it is attached to still exists.
TfrxODFExportDialog::~TfrxODFExportDialog() { FPageNumbersEvents.reset(); }

void TfrxODFExportDialog::FormCreate() {
  frxRegisterExportResources();
  OkB->SetCaption(frxGet(1));
  CancelB->SetCaption(frxGet(2));
  GroupPageRange->SetCaption(frxGet(7));
  AllRB->SetCaption(frxGet(3));
  CurPageRB->SetCaption(frxGet(4));
  PageNumbersRB->SetCaption(frxGet(5));
  DescrL->SetCaption(frxGet(9));
  GroupQuality->SetCaption(frxGet(8));
  ContinuousCB->SetCaption(frxGet(8950));
  PageBreaksCB->SetCaption(frxGet(6));
  WCB->SetCaption(frxGet(8102));
  BackgrCB->SetCaption(frxGet(8103));
  OpenCB->SetCaption(frxGet(8706));
  // Must stay last: it mirrors positions that the constructor has already set.
  if (UseRightToLeftAlignment(*this)) FlipChildren(*this, true);
}

}  // namespace vemora
