/*
 * Builds the options form in code: the constructor places the controls at fixed pixel positions,
 * ties F1 to the help topic and then calls FormCreate, which fills in the captions. FormCreate has
 * to run last, because it writes to controls the constructor has just made. The dialog applies no
 * settings itself; its controls are public for the caller to fill and read.
 */
#include "export/office/frxExportODFDialog.h"

#include "export/common/frxrcExports.h"
#include "platform/forms/WindowTools.h"
#include "report/Resources.h"

namespace vemora {

TfrxODFExportDialog::TfrxODFExportDialog(TComponent* AOwner) : TfrxPageRangeDialog(AOwner) {
  SetName(u"frxODFExportDialog");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(261);
  SetClientHeight(300);
  SetFont(u"Tahoma", 8);
  SetKeyPreview(true);

  MakePageRange(this, frxNarrowPageRange);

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

  OnKeyDown = [](TComponent*, uint16_t& Key, TShiftState) {
    if (Key == VK_F1) frxResources().Help(u"TfrxODFExportDialog");
  };
  FormCreate();
}

TfrxODFExportDialog::~TfrxODFExportDialog() = default;

void TfrxODFExportDialog::FormCreate() {
  // The captions below are looked up by number, so the export strings must be registered first.
  frxRegisterExportResources();
  OkB->SetCaption(frxGet(1));
  CancelB->SetCaption(frxGet(2));
  PageRangeCaptions();
  GroupQuality->SetCaption(frxGet(8));
  ContinuousCB->SetCaption(frxGet(8950));
  PageBreaksCB->SetCaption(frxGet(6));
  WCB->SetCaption(frxGet(8102));
  BackgrCB->SetCaption(frxGet(8103));
  OpenCB->SetCaption(frxGet(8706));
  // Mirroring comes last, when the controls already stand at their left-to-right places.
  if (UseRightToLeftAlignment(*this)) FlipChildren(*this, true);
}

}  // namespace vemora
