/*
 * Builds the options form in code, with the save dialog ready for workbook files. The constructor
 * creates and places the controls, wires the events and then calls FormCreate, which needs all of
 * them to exist because it sets their captions and may mirror the layout. The form only gathers
 * choices: the caller reads them from the controls once a button has closed it with mrOk or
 * mrCancel.
 */
#include "export/frxExportXLSXDialog.h"

#include "export/frxExportCSVDialog.h"
#include "export/frxrcExports.h"
#include "platform/forms/WindowTools.h"
#include "report/Resources.h"

namespace vemora {

namespace {

// Returns the same pointer with its concrete type kept, so the result can go straight into a typed
// member.
template <class T>
T* Place(T* control, int left, int top, int width, int height) {
  control->SetBounds(left, top, width, height);
  return control;
}

}  // namespace

TfrxXLSXExportDialog::TfrxXLSXExportDialog(TComponent* AOwner) : TForm(AOwner) {
  SetName(u"frxXLSXExportDialog");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(261);
  SetClientHeight(396);
  SetFont(u"Tahoma", 8);
  // Lets the form see keys before the focused control does; without it the F1 handler below would
  // miss keys pressed in an edit or a button.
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

  GroupOptions = Place(new TGroupBox(this), 4, 124, 253, 80);
  ContinuousCB = Place(new TCheckBox(GroupOptions), 12, 18, 229, 17);
  PageBreaksCB = Place(new TCheckBox(GroupOptions), 12, 38, 229, 17);
  WCB = Place(new TCheckBox(GroupOptions), 12, 58, 229, 17);

  // Radio buttons exclude one another within one parent, so this separate box keeps the split
  // choice independent of the page range.
  SplitToSheetGB = Place(new TGroupBox(this), 4, 208, 253, 96);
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
  // ofNoChangeDir keeps browsing in the dialog from moving the process's current folder, on which
  // relative paths depend.
  sd->Options = ofHideReadOnly | ofNoChangeDir;
  sd->DefaultExt = u"xlsx";
  sd->Filter = u"Microsoft Excel 2007 XML (*.xlsx)|*.xlsx|All files|*.*";

  // Any edit of the numbers switches the choice to PageNumbersRB.
  PageNumbersE->OnChange = [this](TComponent*) { PageNumbersRB->SetChecked(true); };
  FPageNumbersEvents = std::make_unique<TControlEvents>(PageNumbersE);
  FPageNumbersEvents->OnKeyPress = [](TComponent*, char16_t& Key) { TfrxCSVExportDialog::FilterPageNumberKey(Key); };
  OnKeyDown = [](TComponent*, uint16_t& Key, TShiftState) {
    if (Key == VK_F1) frxResources().Help(u"TfrxXLSXExportDialog");
  };
  FormCreate();
}

TfrxXLSXExportDialog::~TfrxXLSXExportDialog() { FPageNumbersEvents.reset(); }

void TfrxXLSXExportDialog::FormCreate() {
  // The resources are registered before the first frxGet, which looks the captions up by number.
  frxRegisterExportResources();
  SetCaption(frxGet(9200));
  OkB->SetCaption(frxGet(1));
  CancelB->SetCaption(frxGet(2));
  GroupPageRange->SetCaption(frxGet(7));
  AllRB->SetCaption(frxGet(3));
  CurPageRB->SetCaption(frxGet(4));
  PageNumbersRB->SetCaption(frxGet(5));
  DescrL->SetCaption(frxGet(9));
  GroupOptions->SetCaption(frxGet(8));
  ContinuousCB->SetCaption(frxGet(8950));
  PageBreaksCB->SetCaption(frxGet(6));
  WCB->SetCaption(frxGet(8102));
  SplitToSheetGB->SetCaption(frxGet(9001));
  RPagesRB->SetCaption(frxGet(9003));
  NotSplitRB->SetCaption(frxGet(9002));
  RowsCountRB->SetCaption(frxGet(9000));
  OpenCB->SetCaption(frxGet(8104));
  if (UseRightToLeftAlignment(*this)) FlipChildren(*this, true);
}

}  // namespace vemora
