/*
 * Builds the CSV options form in code: the constructor creates and places the controls, and
 * FormCreate then loads the captions and the save dialog's filter and extension from string
 * resources. The page-range part comes from the base class, through MakePageRange and later
 * PageRangeCaptions; the separator, code page and open-afterwards controls are added here. The
 * form writes no CSV itself: the choices stay in its public controls to be read after it closes.
 */
#include "export/csv/frxExportCSVDialog.h"

#include "export/common/frxrcExports.h"
#include "platform/forms/WindowTools.h"
#include "report/Resources.h"

namespace vemora {

namespace {


// The save dialog wants the default extension without its dot.
UnicodeString WithoutDot(const UnicodeString& ext) { return !ext.empty() && ext[0] == u'.' ? ext.substr(1) : ext; }

}  // namespace

TfrxCSVExportDialog::TfrxCSVExportDialog(TComponent* AOwner) : TfrxPageRangeDialog(AOwner) {
  SetName(u"frxCSVExportDialog");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(261);
  SetClientHeight(270);
  SetFont(u"Tahoma", 8);
  // With key preview the form sees a key before the focused control does, so F1 reaches
  // FormKeyDown from inside an edit as well.
  SetKeyPreview(true);

  MakePageRange(this, frxNarrowPageRange);

  GroupQuality = Place(new TGroupBox(this), 4, 124, 253, 76);
  OEMCB = Place(new TCheckBox(GroupQuality), 12, 20, 229, 17);
  SeparatorLB = Place(new TLabel(GroupQuality), 12, 46, 120, 13);
  SeparatorE = Place(new TEdit(GroupQuality), 140, 42, 101, 21);
  OpenCB = Place(new TCheckBox(this), 16, 208, 229, 17);

  OkB = Place(new TButton(this), 96, 236, 75, 25);
  OkB->SetDefault(true);
  OkB->SetModalResult(mrOk);
  CancelB = Place(new TButton(this), 178, 236, 75, 25);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);

  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->Options = ofHideReadOnly | ofNoChangeDir;

  OnKeyDown = [this](TComponent*, uint16_t& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };

  // Stays last: FormCreate sets captions through the control pointers assigned above.
  FormCreate();
}

TfrxCSVExportDialog::~TfrxCSVExportDialog() = default;

void TfrxCSVExportDialog::FormCreate() {
  // Registration comes before the first frxGet, which fetches the captions by number.
  frxRegisterExportResources();
  SetCaption(frxGet(8850));
  OkB->SetCaption(frxGet(1));
  CancelB->SetCaption(frxGet(2));
  PageRangeCaptions();
  GroupQuality->SetCaption(frxGet(8302));
  OEMCB->SetCaption(frxGet(8304));
  OpenCB->SetCaption(frxGet(8706));
  SeparatorLB->SetCaption(frxGet(8853));
  SaveDialog1->Filter = frxGet(8851);
  SaveDialog1->DefaultExt = WithoutDot(frxGet(8852));
  // Mirroring works on the finished layout, so a control placed after this call would keep its
  // left-to-right position.
  if (UseRightToLeftAlignment(*this)) FlipChildren(*this, true);
}

void TfrxCSVExportDialog::FormKeyDown(uint16_t& Key, TShiftState Shift) {
  if (Key == VK_F1) frxResources().Help(u"TfrxCSVExportDialog");
}

}  // namespace vemora
