/*
 * Builds the options form in code: the constructor creates and places the controls, and FormCreate
 * then gives them their captions from numbered string resources. FormCreate uses the control
 * pointers directly, so a new control must be created before that call. No option gets a starting
 * value here.
 */
#include "export/office/frxExportXLSXDialog.h"

#include "export/common/frxrcExports.h"
#include "platform/forms/WindowTools.h"
#include "report/Resources.h"

namespace vemora {

TfrxXLSXExportDialog::TfrxXLSXExportDialog(TComponent* AOwner) : TfrxPageRangeDialog(AOwner) {
  SetName(u"frxXLSXExportDialog");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(261);
  SetClientHeight(396);
  SetFont(u"Tahoma", 8);
  SetKeyPreview(true);

  MakePageRange(this, frxNarrowPageRange);

  // The check boxes belong to the group box and are placed relative to its corner, so moving the
  // box moves them with it.
  GroupOptions = Place(new TGroupBox(this), 4, 124, 253, 80);
  ContinuousCB = Place(new TCheckBox(GroupOptions), 12, 18, 229, 17);
  PageBreaksCB = Place(new TCheckBox(GroupOptions), 12, 38, 229, 17);
  WCB = Place(new TCheckBox(GroupOptions), 12, 58, 229, 17);

  SplitToSheetGB = Place(new TGroupBox(this), 4, 208, 253, 96);
  // Sharing one group box makes these three choices exclude each other; the row count edit stands
  // beside the third, which is narrower to leave room for it.
  NotSplitRB = Place(new TRadioButton(SplitToSheetGB), 12, 18, 229, 17);
  RPagesRB = Place(new TRadioButton(SplitToSheetGB), 12, 40, 229, 17);
  RowsCountRB = Place(new TRadioButton(SplitToSheetGB), 12, 64, 120, 17);
  edChunk = Place(new TEdit(SplitToSheetGB), 140, 62, 101, 21);

  OpenCB = Place(new TCheckBox(this), 16, 312, 229, 17);
  OkB = Place(new TButton(this), 96, 362, 75, 25);
  OkB->SetDefault(true);
  OkB->SetModalResult(mrOk);
  CancelB = Place(new TButton(this), 178, 362, 75, 25);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);

  sd = new TSaveDialog(this);
  // ofNoChangeDir keeps browsing in the dialog from changing the process's current directory, on
  // which relative paths depend.
  sd->Options = ofHideReadOnly | ofNoChangeDir;
  sd->DefaultExt = u"xlsx";
  sd->Filter = u"Microsoft Excel 2007 XML (*.xlsx)|*.xlsx|All files|*.*";

  OnKeyDown = [](TComponent*, uint16_t& Key, TShiftState) {
    if (Key == VK_F1) frxResources().Help(u"TfrxXLSXExportDialog");
  };
  FormCreate();
}

TfrxXLSXExportDialog::~TfrxXLSXExportDialog() = default;

void TfrxXLSXExportDialog::FormCreate() {
  // Registered before the first frxGet, so that the captions can be found by their numbers.
  frxRegisterExportResources();
  SetCaption(frxGet(9200));
  OkB->SetCaption(frxGet(1));
  CancelB->SetCaption(frxGet(2));
  PageRangeCaptions();
  GroupOptions->SetCaption(frxGet(8));
  ContinuousCB->SetCaption(frxGet(8950));
  PageBreaksCB->SetCaption(frxGet(6));
  WCB->SetCaption(frxGet(8102));
  SplitToSheetGB->SetCaption(frxGet(9001));
  RPagesRB->SetCaption(frxGet(9003));
  NotSplitRB->SetCaption(frxGet(9002));
  RowsCountRB->SetCaption(frxGet(9000));
  OpenCB->SetCaption(frxGet(8104));
  // Mirroring comes last because it works on the positions already set; a control placed
  // afterwards would keep its left-to-right position.
  if (UseRightToLeftAlignment(*this)) FlipChildren(*this, true);
}

}  // namespace vemora
