/*
 * Builds the options dialog in code, with fixed pixel positions, instead of loading a form. The
 * constructor creates the controls and gives them their behaviour; FormCreate then fills in the
 * captions from the string resources, which it registers first, and mirrors the layout for
 * right-to-left languages.
 */
#include "export/office/frxExportDOCXDialog.h"

#include "export/common/frxrcExports.h"
#include "platform/forms/WindowTools.h"
#include "report/Resources.h"

namespace vemora {

TfrxDOCXExportDialog::TfrxDOCXExportDialog(TComponent* AOwner) : TfrxPageRangeDialog(AOwner) {
  SetName(u"frxDOCXExportDialog");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(261);
  SetClientHeight(192);
  SetFont(u"Tahoma", 8);
  // Lets the form see keys before the focused control does; without it F1 would not reach
  // OnKeyDown below.
  SetKeyPreview(true);

  MakePageRange(this, frxNarrowPageRange);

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
  sd->Filter = u"Microsoft Word 2007 XML (*.docx)|*.docx|All files|*.*";

  OnKeyDown = [](TComponent*, uint16_t& Key, TShiftState) {
    if (Key == VK_F1) frxResources().Help(u"TfrxDOCXExportDialog");
  };
  FormCreate();
}

TfrxDOCXExportDialog::~TfrxDOCXExportDialog() = default;

void TfrxDOCXExportDialog::FormCreate() {
  frxRegisterExportResources();
  SetCaption(frxGet(9203));
  OkB->SetCaption(frxGet(1));
  CancelB->SetCaption(frxGet(2));
  PageRangeCaptions();
  OpenCB->SetCaption(frxGet(8706));
  // Comes last, when the controls it mirrors have all been placed.
  if (UseRightToLeftAlignment(*this)) FlipChildren(*this, true);
}

}  // namespace vemora
