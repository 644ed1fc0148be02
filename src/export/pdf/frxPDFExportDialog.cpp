/*
 * Builds the PDF export options form in code: four tab pages of controls, the OK and Cancel
 * buttons and a save dialog. The constructor creates and places the controls and attaches the
 * handlers, then FormCreate gives them their captions and initial state, so that call has to stay
 * last. From then on the form is driven by events: editing the page numbers moves the radio
 * choice, typed keys are filtered, and a click on OK checks both passwords before setting the
 * button's modal result.
 */
#include "export/pdf/frxPDFExportDialog.h"

#include "export/common/frxrcExports.h"

#include "platform/forms/ControlEvents.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/CodePages.h"
#include "report/Resources.h"

namespace vemora {

namespace {

constexpr uint16_t kKeyF1 = 0x70;

UnicodeString Res(int id) { return frxResTextById(id); }


// Sets the position only, with no width or height, since the caption arrives later from
// FormCreate.
TLabel* MakeLabel(TWinControl* parent, int left, int top) {
  auto* l = new TLabel(parent);
  l->SetLeft(left);
  l->SetTop(top);
  return l;
}

}  // namespace

// The form keeps raw pointers to its controls and deletes none of them; each control gets its
// owner or parent through its constructor.
TfrxPDFExportDialog::TfrxPDFExportDialog(TComponent* AOwner) : TForm(AOwner) {
  // Runs before FormCreate, which looks captions up by number through Res.
  frxRegisterExportResources();
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(405);
  SetClientHeight(400);
  SetFont(u"Tahoma", 8);
  // Lets the form see keys before the focused control does, so F1 reaches FormKeyDown from any
  // field.
  SetKeyPreview(true);

  PageControl1 = Place(new TPageControl(this), 4, 4, 397, 357);
  ExportPage = new TTabSheet(PageControl1);
  InfoPage = new TTabSheet(PageControl1);
  SecurityPage = new TTabSheet(PageControl1);
  ViewerPage = new TTabSheet(PageControl1);

  // Export: pages and options.
  GroupPageRange = Place(new TGroupBox(ExportPage), 4, 4, 381, 129);
  AllRB = Place(new TRadioButton(GroupPageRange), 12, 20, 153, 17);
  CurPageRB = Place(new TRadioButton(GroupPageRange), 12, 44, 153, 17);
  PageNumbersRB = Place(new TRadioButton(GroupPageRange), 12, 68, 77, 17);
  PageNumbersE = Place(new TEdit(GroupPageRange), 92, 66, 277, 21);
  DescrL = new TLabel(GroupPageRange);
  // The box is fixed at 357 by 29 and wraps, as a label sizing itself to its caption would lose
  // that area.
  DescrL->SetAutoSize(false);
  DescrL->SetWordWrap(true);
  Place(DescrL, 12, 92, 357, 29);

  GroupQuality = Place(new TGroupBox(ExportPage), 4, 136, 381, 185);
  PDFACB = Place(new TCheckBox(GroupQuality), 12, 20, 169, 17);
  EmbeddedCB = Place(new TCheckBox(GroupQuality), 12, 44, 169, 17);
  PrintOptCB = Place(new TCheckBox(GroupQuality), 12, 68, 169, 17);
  OutlineCB = Place(new TCheckBox(GroupQuality), 12, 92, 169, 17);
  BackgrCB = Place(new TCheckBox(GroupQuality), 188, 20, 181, 17);
  OpenCB = Place(new TCheckBox(GroupQuality), 188, 44, 181, 17);
  TransparentCB = Place(new TCheckBox(GroupQuality), 188, 68, 181, 17);
  Label2 = MakeLabel(GroupQuality, 12, 124);
  Quality = Place(new TEdit(GroupQuality), 188, 120, 57, 21);

  // Document information.
  DocInfoGB = Place(new TGroupBox(InfoPage), 4, 4, 381, 185);
  // Holds addresses of the member pointers, so the loop fills the fields themselves; the order
  // here is the order on screen.
  const struct {
    TLabel** label;
    TEdit** edit;
  } infoRows[] = {{&TitleL, &TitleE},       {&AuthorL, &AuthorE},   {&SubjectL, &SubjectE},
                  {&KeywordsL, &KeywordsE}, {&CreatorL, &CreatorE}, {&ProducerL, &ProducerE}};
  int top = 20;
  for (const auto& row : infoRows) {
    *row.label = MakeLabel(DocInfoGB, 12, top + 4);
    *row.edit = Place(new TEdit(DocInfoGB), 100, top, 269, 21);
    // Rows start at 20, 46, 72 and so on to 150; the sixth edit ends at 171, inside the group
    // height of 185. A seventh row would need a taller group.
    top += 26;
  }

  // Security: passwords and permissions.
  SecGB = Place(new TGroupBox(SecurityPage), 4, 4, 381, 81);
  OwnPassL = MakeLabel(SecGB, 12, 24);
  OwnPassE = Place(new TEdit(SecGB), 160, 20, 209, 21);
  OwnPassE->SetPasswordChar(u'*');
  UserPassL = MakeLabel(SecGB, 12, 50);
  UserPassE = Place(new TEdit(SecGB), 160, 46, 209, 21);
  UserPassE->SetPasswordChar(u'*');
  PermGB = Place(new TGroupBox(SecurityPage), 4, 88, 381, 117);
  PrintCB = Place(new TCheckBox(PermGB), 12, 20, 357, 17);
  ModCB = Place(new TCheckBox(PermGB), 12, 44, 357, 17);
  CopyCB = Place(new TCheckBox(PermGB), 12, 68, 357, 17);
  AnnotCB = Place(new TCheckBox(PermGB), 12, 92, 357, 17);

  // Viewer preferences.
  ViewerGB = Place(new TGroupBox(ViewerPage), 4, 4, 381, 165);
  TCheckBox** viewerBoxes[] = {&HideToolbarCB, &HideMenubarCB, &HideWindowUICB,
                               &FitWindowCB,   &CenterWindowCB, &PrintScalingCB};
  // Has to be reset, because the loop above leaves it at 176. The six boxes then start at 20 to
  // 140 in steps of 24.
  top = 20;
  for (TCheckBox** box : viewerBoxes) {
    *box = Place(new TCheckBox(ViewerGB), 12, top, 357, 17);
    top += 24;
  }

  OkB = Place(new TButton(this), 246, 368, 75, 25);
  OkB->SetDefault(true);
  OkB->SetModalResult(mrOk);
  // A password is kept as 8-bit text: a character that has no place there would silently turn
  // into another, and the file would open with no password the user knows.
  OkB->OnClick = [this](TComponent*) {
    const bool fits = PasswordFits(OwnPassE->Text()) && PasswordFits(UserPassE->Text());
    if (!fits)
      ShowMessage(u"Пароль содержит символы, которые нельзя сохранить: используйте латинские и русские буквы, цифры и знаки.");
    // Written on both outcomes: mrNone stays on the button after a refusal, so a later click with
    // acceptable passwords must put mrOk back.
    OkB->SetModalResult(fits ? mrOk : mrNone);
  };
  CancelB = Place(new TButton(this), 326, 368, 75, 25);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);

  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->Options = ofHideReadOnly | ofNoChangeDir;

  OnKeyDown = [this](TComponent*, uint16_t& key, TShiftState shift) { FormKeyDown(key, shift); };
  PageNumbersE->OnChange = [this](TComponent*) { PageNumbersEChange(); };
  // Key presses are hooked through a separate object, which the form owns for its whole life.
  FPageNumbersEvents = std::make_unique<TControlEvents>(PageNumbersE);
  FPageNumbersEvents->OnKeyPress = [](TComponent*, char16_t& key) { PageNumbersEKeyPress(key); };

  FormCreate();
}

// Defined here because the header only forward-declares TControlEvents, and unique_ptr needs the
// complete type to delete it.
TfrxPDFExportDialog::~TfrxPDFExportDialog() = default;

// Converts to ANSI and back and compares: a character the code page lacks returns as a different
// one, so the strings differ. An empty password passes.
bool TfrxPDFExportDialog::PasswordFits(const UnicodeString& Password) {
  return AnsiToUnicode(UnicodeToAnsi(Password)) == Password;
}

// Dereferences nearly every control, so all of them must exist by now.
void TfrxPDFExportDialog::FormCreate() {
  SetCaption(Res(8700));
  OkB->SetCaption(Res(1));
  CancelB->SetCaption(Res(2));
  ExportPage->SetCaption(Res(107));
  GroupPageRange->SetCaption(Res(7));
  AllRB->SetCaption(Res(3));
  CurPageRB->SetCaption(Res(4));
  PageNumbersRB->SetCaption(Res(5));
  DescrL->SetCaption(Res(9));
  GroupQuality->SetCaption(Res(8));
  PDFACB->SetCaption(u"PDF/A");
  EmbeddedCB->SetCaption(Res(8702));
  PrintOptCB->SetCaption(Res(8703));
  OutlineCB->SetCaption(Res(8704));
  BackgrCB->SetCaption(Res(8705));
  OpenCB->SetCaption(Res(8706));
  Label2->SetCaption(u"JPEG Quality");
  TransparentCB->SetCaption(u"Transparency");
  SaveDialog1->Filter = Res(8707);
  // The dialog adds the extension without its dot.
  UnicodeString ext = Res(8708);
  // Turns ".pdf" into "pdf" and leaves "pdf" alone; the empty test guards the access to the first
  // character.
  if (!ext.empty() && ext[0] == u'.') ext.erase(0, 1);
  SaveDialog1->DefaultExt = ext;

  InfoPage->SetCaption(Res(8972));
  DocInfoGB->SetCaption(Res(8971));
  TitleL->SetCaption(Res(8973));
  AuthorL->SetCaption(Res(8974));
  SubjectL->SetCaption(Res(8975));
  KeywordsL->SetCaption(Res(8976));
  CreatorL->SetCaption(Res(8977));
  ProducerL->SetCaption(Res(8978));

  SecurityPage->SetCaption(Res(8962));
  SecGB->SetCaption(Res(8979));
  PermGB->SetCaption(Res(8980));
  OwnPassL->SetCaption(Res(8964));
  UserPassL->SetCaption(Res(8965));
  PrintCB->SetCaption(Res(8966));
  ModCB->SetCaption(Res(8967));
  CopyCB->SetCaption(Res(8968));
  AnnotCB->SetCaption(Res(8969));

  ViewerPage->SetCaption(Res(8981));
  ViewerGB->SetCaption(Res(8982));
  HideToolbarCB->SetCaption(Res(8983));
  HideMenubarCB->SetCaption(Res(8984));
  HideWindowUICB->SetCaption(Res(8985));
  FitWindowCB->SetCaption(Res(8986));
  CenterWindowCB->SetCaption(Res(8987));
  PrintScalingCB->SetCaption(Res(8988));

  AllRB->SetChecked(true);
  PageControl1->SetActivePage(ExportPage);
}

void TfrxPDFExportDialog::PageNumbersEChange() { PageNumbersRB->SetChecked(true); }

// Filters single characters, not syntax: "5--," can still be typed, while the space in "1-3, 5" is
// dropped. Setting Key to 0 discards the character.
void TfrxPDFExportDialog::PageNumbersEKeyPress(char16_t& Key) {
  if ((Key >= u'0' && Key <= u'9') || Key == u',' || Key == u'-' || Key == 8) return;
  Key = 0;
}

// Shift is ignored, so F1 opens help with any modifier; Key is left unchanged.
void TfrxPDFExportDialog::FormKeyDown(uint16_t& Key, TShiftState Shift) {
  if (Key == kKeyF1) frxResources().Help(u"TfrxPDFExportDialog");
}

}  // namespace vemora
