/*
 * Builds the CSV options form in code, page-range controls included, and fills its captions from
 * string resources in FormCreate. Event handlers tie the page-number edit to its radio button and
 * filter its keys, while F1 opens help. The form exports nothing: the page range, separator and
 * other choices are read from its public controls after it closes.
 */
#include "export/frxExportCSVDialog.h"

#include "export/frxrcExports.h"
#include "platform/forms/WindowTools.h"
#include "report/Resources.h"

namespace vemora {

namespace {

// Returns the control with its own type, so creating, placing and storing it fit in one statement
// without a cast.
template <class T>
T* Place(T* control, int left, int top, int width, int height) {
  control->SetBounds(left, top, width, height);
  return control;
}

// The save dialog wants the default extension without its dot.
UnicodeString WithoutDot(const UnicodeString& ext) { return !ext.empty() && ext[0] == u'.' ? ext.substr(1) : ext; }

}  // namespace

TfrxCSVExportDialog::TfrxCSVExportDialog(TComponent* AOwner) : TForm(AOwner) {
  SetName(u"frxCSVExportDialog");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(261);
  SetClientHeight(270);
  SetFont(u"Tahoma", 8);
  SetKeyPreview(true);

  // Controls made with a group box as parent are placed relative to that box, the others relative
  // to the form.
  GroupPageRange = Place(new TGroupBox(this), 4, 4, 253, 117);
  AllRB = Place(new TRadioButton(GroupPageRange), 12, 20, 153, 17);
  CurPageRB = Place(new TRadioButton(GroupPageRange), 12, 40, 153, 17);
  PageNumbersRB = Place(new TRadioButton(GroupPageRange), 12, 60, 77, 17);
  PageNumbersE = Place(new TEdit(GroupPageRange), 92, 58, 149, 21);
  DescrL = Place(new TLabel(GroupPageRange), 12, 82, 232, 29);
  // Fixed size with wrapping: a long caption breaks into lines within 232 by 29 instead of
  // widening the label past the group.
  DescrL->SetAutoSize(false);
  DescrL->SetWordWrap(true);
  // The full range is the starting choice; a caller with a stored page list switches to
  // PageNumbersRB.
  AllRB->SetChecked(true);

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

  // Editing the page numbers selects their radio button, so the typed list is not ignored for want
  // of a second click.
  PageNumbersE->OnChange = [this](TComponent*) { PageNumbersRB->SetChecked(true); };
  FPageNumbersEvents = std::make_unique<TControlEvents>(PageNumbersE);
  FPageNumbersEvents->OnKeyPress = [](TComponent*, char16_t& Key) { FilterPageNumberKey(Key); };
  OnKeyDown = [this](TComponent*, uint16_t& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };

  FormCreate();
}

// Releases the key hook while the form and the edit it was attached to still exist, as the base
// destructor runs after this body.
TfrxCSVExportDialog::~TfrxCSVExportDialog() { FPageNumbersEvents.reset(); }

void TfrxCSVExportDialog::FormCreate() {
  frxRegisterExportResources();
  SetCaption(frxGet(8850));
  OkB->SetCaption(frxGet(1));
  CancelB->SetCaption(frxGet(2));
  GroupPageRange->SetCaption(frxGet(7));
  AllRB->SetCaption(frxGet(3));
  CurPageRB->SetCaption(frxGet(4));
  PageNumbersRB->SetCaption(frxGet(5));
  DescrL->SetCaption(frxGet(9));
  GroupQuality->SetCaption(frxGet(8302));
  OEMCB->SetCaption(frxGet(8304));
  OpenCB->SetCaption(frxGet(8706));
  SeparatorLB->SetCaption(frxGet(8853));
  SaveDialog1->Filter = frxGet(8851);
  SaveDialog1->DefaultExt = WithoutDot(frxGet(8852));
  // Comes after placement and captions, so the mirroring sees the complete form.
  if (UseRightToLeftAlignment(*this)) FlipChildren(*this, true);
}

// Judges one key at a time, not the list as a whole: "1-3,5" passes key by key, while "x" is
// turned into 0. It needs no dialog instance, and the DOCX dialog uses it as well.
void TfrxCSVExportDialog::FilterPageNumberKey(char16_t& Key) {
  const bool allowed = (Key >= u'0' && Key <= u'9') || Key == u',' || Key == u'-' || Key == 8;
  if (!allowed) Key = 0;
}

void TfrxCSVExportDialog::FormKeyDown(uint16_t& Key, TShiftState Shift) {
  if (Key == VK_F1) frxResources().Help(u"TfrxCSVExportDialog");
}

}  // namespace vemora
