/*
 * Builds the DOCX options form in code: a page range, an open-afterwards box, OK and Cancel, plus
 * a save dialog. Captions come from string resources in FormCreate, whereas the save dialog's
 * filter and extension are fixed text here. The key filter of the page-number edit is borrowed
 * from the CSV dialog, so a change there alters what can be typed here too.
 */
#include "export/frxExportDOCXDialog.h"

#include "export/frxExportCSVDialog.h"
#include "export/frxrcExports.h"
#include "platform/forms/WindowTools.h"
#include "report/Resources.h"

namespace vemora {

namespace {

// Passes the control back with its concrete type, letting each line below create, place and store
// in one go.
template <class T>
T* Place(T* control, int left, int top, int width, int height) {
  control->SetBounds(left, top, width, height);
  return control;
}

}  // namespace

TfrxDOCXExportDialog::TfrxDOCXExportDialog(TComponent* AOwner) : TForm(AOwner) {
  SetName(u"frxDOCXExportDialog");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(261);
  // Positions count from the top: the range group ends at 121, the check box starts at 128 and the
  // buttons end at 183, inside the height of 192. A new row means moving the lower controls and
  // raising this value.
  SetClientHeight(192);
  SetFont(u"Tahoma", 8);
  SetKeyPreview(true);

  GroupPageRange = Place(new TGroupBox(this), 4, 4, 253, 117);
  AllRB = Place(new TRadioButton(GroupPageRange), 12, 20, 153, 17);
  CurPageRB = Place(new TRadioButton(GroupPageRange), 12, 40, 153, 17);
  PageNumbersRB = Place(new TRadioButton(GroupPageRange), 12, 60, 77, 17);
  PageNumbersE = Place(new TEdit(GroupPageRange), 92, 58, 149, 21);
  DescrL = Place(new TLabel(GroupPageRange), 12, 82, 232, 29);
  DescrL->SetAutoSize(false);
  DescrL->SetWordWrap(true);
  AllRB->SetChecked(true);

  OpenCB = Place(new TCheckBox(this), 16, 128, 229, 17);
  OkB = Place(new TButton(this), 96, 158, 75, 25);
  OkB->SetDefault(true);
  OkB->SetModalResult(mrOk);
  CancelB = Place(new TButton(this), 178, 158, 75, 25);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);

  sd = new TSaveDialog(this);
  sd->Options = ofHideReadOnly | ofNoChangeDir;
  sd->DefaultExt = u"docx";
  // Pairs of description and mask separated by "|"; the first pair is the one offered at the
  // start.
  sd->Filter = u"Microsoft Word 2007 XML (*.docx)|*.docx|All files|*.*";

  // Typing a page list selects its radio button as well, keeping the two in step.
  PageNumbersE->OnChange = [this](TComponent*) { PageNumbersRB->SetChecked(true); };
  FPageNumbersEvents = std::make_unique<TControlEvents>(PageNumbersE);
  FPageNumbersEvents->OnKeyPress = [](TComponent*, char16_t& Key) { TfrxCSVExportDialog::FilterPageNumberKey(Key); };
  OnKeyDown = [](TComponent*, uint16_t& Key, TShiftState) {
    if (Key == VK_F1) frxResources().Help(u"TfrxDOCXExportDialog");
  };
  FormCreate();
}

// The hook on PageNumbersE goes first, before the base form is torn down.
TfrxDOCXExportDialog::~TfrxDOCXExportDialog() { FPageNumbersEvents.reset(); }

void TfrxDOCXExportDialog::FormCreate() {
  frxRegisterExportResources();
  SetCaption(frxGet(9203));
  OkB->SetCaption(frxGet(1));
  CancelB->SetCaption(frxGet(2));
  GroupPageRange->SetCaption(frxGet(7));
  AllRB->SetCaption(frxGet(3));
  CurPageRB->SetCaption(frxGet(4));
  PageNumbersRB->SetCaption(frxGet(5));
  DescrL->SetCaption(frxGet(9));
  OpenCB->SetCaption(frxGet(8706));
  // Last step, once every control has its place, for right-to-left layouts.
  if (UseRightToLeftAlignment(*this)) FlipChildren(*this, true);
}

}  // namespace vemora
