/*
 * Builds the print dialog in code, loads it from the printer list and the report's print options,
 * and writes the choices back when it closes with OK. The constructor creates the controls,
 * connects the handlers and runs FormCreate, which fills in what does not depend on a report. The
 * registered hook then sets AReport and ADuplexMode, so FormShow is the first step that can read
 * them, and FormHide either stores the choices or undoes the printer selection. The printer list
 * is shared with the rest of the program: a click on another printer changes it while the dialog
 * is still open.
 */
#include "preview/PrintDialog.h"

#include "platform/forms/Application.h"
#include "platform/rtl/SysUtils.h"
#include "preview/DialogImages.h"
#include "preview/PrinterProperties.h"
#include "report/Resources.h"
#include "report/frxReport.h"

namespace vemora {

namespace {

UnicodeString Res(int id) { return frxResTextById(id); }
UnicodeString Key(const char16_t* key) { return frxResources().Get(key); }

TLabel* MakeLabel(TWinControl* parent, int left, int top, const UnicodeString& caption) {
  auto* l = new TLabel(parent);
  l->SetLeft(left);
  l->SetTop(top);
  l->SetCaption(caption);
  return l;
}

// The file name with its extension replaced by ".prn" (added when it has none).
UnicodeString WithPrnExtension(const UnicodeString& name) {
  // A dot counts as the start of an extension only after the last slash. "/a.b/c.txt" becomes
  // "/a.b/c.prn", while "/tmp/v1.2/out" has its dot in a folder name and becomes
  // "/tmp/v1.2/out.prn".
  const size_t slash = name.find_last_of(u'/');
  const size_t dot = name.find_last_of(u'.');
  if (dot != UnicodeString::npos && (slash == UnicodeString::npos || dot > slash))
    return name.substr(0, dot) + u".prn";
  return name + u".prn";
}

}  // namespace

TfrxPrintDialog::TfrxPrintDialog(TComponent* AOwner) : TForm(AOwner) {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(557);
  SetClientHeight(333);
  SetFont(u"Tahoma", 8);
  SetKeyPreview(true);

  Label12 = Place(new TGroupBox(this), 4, 4, 549, 73);
  NameL = MakeLabel(Label12, 8, 20, {});
  PrintersCB = Place(new TComboBox(Label12), 60, 16, 329, 22);
  PropButton = Place(new TButton(Label12), 444, 16, 95, 22);
  WhereL = MakeLabel(Label12, 8, 48, {});
  WhereL1 = MakeLabel(Label12, 60, 48, {});
  FileCB = Place(new TCheckBox(Label12), 408, 48, 129, 17);

  Label1 = Place(new TGroupBox(this), 4, 80, 261, 117);
  AllRB = Place(new TRadioButton(Label1), 8, 20, 125, 17);
  CurPageRB = Place(new TRadioButton(Label1), 8, 40, 125, 17);
  PageNumbersRB = Place(new TRadioButton(Label1), 8, 60, 77, 17);
  PageNumbersE = Place(new TEdit(Label1), 84, 58, 165, 21);
  // Automatic sizing is off and wrapping on, so the long hint breaks into lines inside the fixed
  // 249 x 29 box.
  DescrL = new TLabel(Label1);
  DescrL->SetAutoSize(false);
  DescrL->SetWordWrap(true);
  Place(DescrL, 8, 82, 249, 29);

  Label2 = Place(new TGroupBox(this), 272, 80, 281, 117);
  CopiesL = MakeLabel(Label2, 12, 20, {});
  // Three images share one place: CollateImg and NonCollateImg stay hidden and only hold the
  // pictures, and CopiesPBPaint copies one of them into the visible CopiesPB.
  CopiesPB = Place(new TImage(Label2), 12, 48, 92, 53);
  CollateImg = Place(new TImage(Label2), 12, 48, 92, 53);
  NonCollateImg = Place(new TImage(Label2), 12, 48, 92, 53);
  CollateImg->SetVisible(false);
  NonCollateImg->SetVisible(false);
  CopiesE = Place(new TEdit(Label2), 140, 16, 113, 21);
  UpDown1 = new TUpDown(Label2);
  CollateCB = Place(new TCheckBox(Label2), 140, 58, 133, 17);

  ScaleGB = Place(new TGroupBox(this), 272, 200, 281, 97);
  PrintModeCB = Place(new TComboBox(ScaleGB), 12, 16, 257, 40);
  PagSizeL = MakeLabel(ScaleGB, 12, 68, {});
  PagPageSizeCB = Place(new TComboBox(ScaleGB), 140, 64, 129, 21);

  OtherGB = Place(new TGroupBox(this), 4, 200, 261, 97);
  PrintL = MakeLabel(OtherGB, 8, 20, {});
  PrintPagesCB = Place(new TComboBox(OtherGB), 84, 16, 165, 21);
  OrderL = MakeLabel(OtherGB, 8, 44, {});
  OrderCB = Place(new TComboBox(OtherGB), 84, 40, 165, 21);
  DuplexL = MakeLabel(OtherGB, 8, 68, {});
  DuplexCB = Place(new TComboBox(OtherGB), 84, 64, 165, 21);

  OkB = Place(new TButton(this), 398, 304, 75, 25);
  OkB->SetDefault(true);
  OkB->SetModalResult(mrOk);
  CancelB = Place(new TButton(this), 478, 304, 75, 25);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);

  FileDlg = new TSaveDialog(this);

  // FormHide does the work of OK and Cancel alike: the buttons only set the modal result, which
  // FormHide reads as the form closes.
  OnShow = [this](TComponent*) { FormShow(); };
  OnHide = [this](TComponent*) { FormHide(); };
  OnKeyDown = [this](TComponent*, uint16_t& key, TShiftState shift) { FormKeyDown(key, shift); };
  PrintersCB->OnClick = [this](TComponent*) { PrintersCBClick(); };
  PropButton->OnClick = [this](TComponent*) { PropButtonClick(); };
  PageNumbersE->OnEnter = [this](TComponent*) { PageNumbersEEnter(); };
  PageNumbersRB->OnClick = [this](TComponent*) { PageNumbersRBClick(); };
  CollateCB->OnClick = [this](TComponent*) { CollateCBClick(); };
  PrintModeCB->OnClick = [this](TComponent*) { PrintModeCBClick(); };

  FormCreate();
}

// Runs inside the constructor, when AReport is still null and ADuplexMode still dmNone, so nothing
// here may depend on them.
void TfrxPrintDialog::FormCreate() {
  SetCaption(Res(200));
  Label12->SetCaption(Res(201));
  NameL->SetCaption(Res(212));
  PropButton->SetCaption(Res(209));
  WhereL->SetCaption(Res(208));
  FileCB->SetCaption(Res(210));
  Label1->SetCaption(Res(202));
  AllRB->SetCaption(Res(3));
  CurPageRB->SetCaption(Res(4));
  PageNumbersRB->SetCaption(Res(5));
  DescrL->SetCaption(Res(9));
  Label2->SetCaption(Res(205));
  CopiesL->SetCaption(Res(203));
  CopiesL->SetFocusControl(CopiesE);
  CollateCB->SetCaption(Res(204));
  ScaleGB->SetCaption(Res(213));
  PagSizeL->SetCaption(Res(214));
  OtherGB->SetCaption(Res(207));
  PrintL->SetCaption(Res(206));
  OrderL->SetCaption(Res(211));
  DuplexL->SetCaption(Res(216));
  OkB->SetCaption(Res(1));
  CancelB->SetCaption(Res(2));
  FileDlg->Title = Res(507);
  FileDlg->Filter = Res(510);
  FileDlg->DefaultExt = u"prn";

  AllRB->SetChecked(true);
  CollateCB->SetChecked(true);
  CollateImg->LoadFromBytes(kCollatePng, kCollatePngSize);
  NonCollateImg->LoadFromBytes(kNonCollatePng, kNonCollatePngSize);
  CopiesPB->SetTransparent(true);

  // Item positions double as values: FormShow uses the stored option as an index and FormHide
  // casts the index back to the enum. The entries here, in DuplexCB and in PrintModeCB must
  // therefore keep the order of their enums, and in OrderCB position 1 must stay the reverse
  // order.
  PrintPagesCB->Items().Clear();
  for (const char16_t* k : {u"ppAll", u"ppOdd", u"ppEven"}) PrintPagesCB->Items().Add(Key(k));
  PrintPagesCB->SetItemIndex(0);
  OrderCB->Items().Clear();
  for (const char16_t* k : {u"poDirect", u"poReverse"}) OrderCB->Items().Add(Key(k));
  OrderCB->SetItemIndex(0);
  DuplexCB->Items().Clear();
  for (const char16_t* k : {u"dupDefault", u"dupVert", u"dupHorz", u"dupSimpl"}) DuplexCB->Items().Add(Key(k));
  DuplexCB->SetItemIndex(0);

  PrintModeCB->SetItemHeight(34);
  PrintModeCB->SetImageSize(64, 32);
  // Each entry pairs a caption key with its picture. The default mode has to stay first, because
  // PrintModeCBClick takes index 0 as the mode without a sheet of its own.
  const struct { const char16_t* key; const uint8_t* png; size_t size; } modes[] = {
      {u"pmDefault", kPrintModeDefaultPng, kPrintModeDefaultPngSize},
      {u"pmSplit", kPrintModeSplitPng, kPrintModeSplitPngSize},
      {u"pmJoin", kPrintModeJoinPng, kPrintModeJoinPngSize},
      {u"pmScale", kPrintModeScalePng, kPrintModeScalePngSize},
  };
  for (const auto& m : modes) {
    const int i = PrintModeCB->Items().Add(Key(m.key));
    PrintModeCB->SetItemPicture(i, m.png, m.size);
  }
  PrintModeCB->SetItemIndex(0);

  CopiesE->SetNumbersOnly(true);
  // The arrows work within 1 to 1000 and write into CopiesE. The edit can still be emptied by
  // hand, which FormHide reads as one copy.
  UpDown1->SetMin(1);
  UpDown1->SetMax(1000);
  UpDown1->SetAssociate(CopiesE);
  UpDown1->SetPosition(1);

  PrintersCB->SetItemHeight(Application().ScreenPixelsPerInch() > 96 ? 19 : 16);
  PrintersCB->SetImageSize(16, 16);
  TfrxPrinters& list = frxPrinterList();
  PrintersCB->Items().Assign(list.Printers());
  for (int i = 0; i < PrintersCB->Items().Count(); ++i) PrintersCB->SetItemPicture(i, kPrinterPng, kPrinterPngSize);
  PrintersCB->SetItemIndex(list.PrinterIndex());
  // Called directly to show the port and fill the sheet list for the printer that is selected at
  // the start.
  PrintersCBClick();
  // Kept once for the life of the dialog, so that FormHide can return to this printer however many
  // others were tried.
  OldIndex = list.PrinterIndex();
  CopiesPBPaint();
}

// Without a report the defaults set by FormCreate stay in place.
void TfrxPrintDialog::FormShow() {
  if (AReport == nullptr) return;
  const TfrxPrintOptions& o = *AReport->PrintOptions();
  UpDown1->SetPosition(o.FCopies);
  CollateCB->SetChecked(o.FCollate);
  PageNumbersE->SetText(o.FPageNumbers);
  // An empty page list means all pages and leaves AllRB checked. The current page is stored as a
  // plain number, so a choice of page 7 comes back here as "7" under PageNumbersRB.
  if (!o.FPageNumbers.empty()) PageNumbersRB->SetChecked(true);
  PrintPagesCB->SetItemIndex(o.FPrintPages);
  OrderCB->SetItemIndex(o.FReverse ? 1 : 0);
  PrintModeCB->SetItemIndex(o.FPrintMode);
  DuplexCB->SetItemIndex(ADuplexMode);
  // Must come before the stored sheet is selected. It enables the list and may preselect paper
  // code 9; the next line then replaces that with the stored sheet, or with entry 0 if the printer
  // does not list it.
  PrintModeCBClick();
  if (o.FPrintMode != pmDefault) PagPageSizeCB->SetItemIndex(SheetIndexOf(o.FPrintOnSheet));
}

// Translates a position in the printer's paper list into one in PagPageSizeCB, where "pgDefault"
// is added in front and the custom paper is left out. With papers A, custom, B the list reads
// pgDefault, A, B: A moves from 0 to 1, while B stays at 2 because the two shifts cancel out.
int TfrxPrintDialog::SheetIndexOf(int32_t code) const {
  TfrxCustomPrinter* printer = frxPrinterList().Printer();
  if (printer == nullptr || code == DMPAPER_USER) return 0;
  const int p = printer->PaperIndex(code);
  if (p < 0) return 0;
  const int custom = printer->PaperIndex(DMPAPER_USER);
  return custom >= 0 && custom < p ? p : p + 1;
}

void TfrxPrintDialog::FillSheets() {
  PagPageSizeCB->Items().Clear();
  TfrxCustomPrinter* printer = frxPrinterList().Printer();
  if (printer != nullptr) PagPageSizeCB->Items().Assign(printer->Papers());
  const int custom = printer != nullptr ? printer->PaperIndex(DMPAPER_USER) : -1;
  // The custom paper is deleted before "pgDefault" is inserted, since its index counts in the
  // printer's own list and would be one off afterwards.
  if (custom >= 0) PagPageSizeCB->Items().Delete(custom);
  PagPageSizeCB->Items().Insert(0, Key(u"pgDefault"));
}

// Switches the shared printer list to the chosen printer and tries to keep the chosen sheet. The
// sheet is carried over by its paper code, because positions in the list differ from printer to
// printer.
void TfrxPrintDialog::PrintersCBClick() {
  TfrxPrinters& list = frxPrinterList();
  bool remembered = false;
  int32_t sheet = 0;
  if (PagPageSizeCB->ItemIndex() > 0 && list.Printer() != nullptr) {
    // Has to be read before SetPrinterIndex: the name belongs to the old printer's papers, and
    // FillSheets clears the list.
    sheet = list.Printer()->PaperNameToNumber(PagPageSizeCB->Text());
    remembered = true;
  }
  list.SetPrinterIndex(PrintersCB->ItemIndex());
  TfrxCustomPrinter* printer = list.Printer();
  WhereL1->SetCaption(printer != nullptr ? printer->Port() : UnicodeString());
  FillSheets();
  // A sheet the new printer does not have falls back to "pgDefault", as does the case where none
  // was chosen.
  if (!remembered || printer == nullptr || printer->PaperIndex(sheet) < 0) PagPageSizeCB->SetItemIndex(0);
  else PagPageSizeCB->SetItemIndex(SheetIndexOf(sheet));
}

// A sheet can be chosen only for the modes after the default one. With the default mode, or no
// selection, the list is put back to "pgDefault" and disabled.
void TfrxPrintDialog::PrintModeCBClick() {
  if (PrintModeCB->ItemIndex() <= 0) {
    PagPageSizeCB->SetItemIndex(0);
    PagPageSizeCB->SetEnabled(false);
    return;
  }
  PagPageSizeCB->SetEnabled(true);
  // Only the "pgDefault" entry is replaced, so a sheet the user already picked survives a change
  // of mode. If the printer lacks paper code 9 the list is left without a selection, which
  // FormHide stores as DMPAPER_USER.
  if (PagPageSizeCB->ItemIndex() == 0) {
    TfrxCustomPrinter* printer = frxPrinterList().Printer();
    const int p = printer != nullptr ? printer->PaperIndex(9) : -1;
    PagPageSizeCB->SetItemIndex(p < 0 ? -1 : SheetIndexOf(9));
  }
}

void TfrxPrintDialog::PropButtonClick() {
  TfrxCustomPrinter* printer = frxPrinterList().Printer();
  if (printer == nullptr) return;
  printer->PropertiesDlg();
  // Brings the duplex list in line with the printer's settings after its properties dialog. A code
  // outside these three leaves the choice as it was.
  switch (printer->Duplex()) {
    case DMDUP_SIMPLEX: ADuplexMode = dmSimplex; break;
    case DMDUP_VERTICAL: ADuplexMode = dmVertical; break;
    case DMDUP_HORIZONTAL: ADuplexMode = dmHorizontal; break;
    default: return;
  }
  DuplexCB->SetItemIndex(ADuplexMode);
}

void TfrxPrintDialog::PageNumbersEEnter() { PageNumbersRB->SetChecked(true); }

// Together with PageNumbersEEnter this ties the radio button to its edit: choosing one leads to
// the other. The focus is moved only while the form is showing, since the button can also be
// checked from code before that.
void TfrxPrintDialog::PageNumbersRBClick() {
  if (Showing()) PageNumbersE->SetFocus();
}

void TfrxPrintDialog::CollateCBClick() { CopiesPBPaint(); }

void TfrxPrintDialog::CopiesPBPaint() {
  CopiesPB->AssignPicture(CollateCB->Checked() ? *CollateImg : *NonCollateImg);
}

void TfrxPrintDialog::FormKeyDown(uint16_t& Key, TShiftState) {
  if (Key == VK_F1) frxResources().Help(u"TfrxPrintDialog");
}

// Works in three steps: settle the output file, which may still turn OK into Cancel, then undo the
// printer choice on any result but OK, and finally write the options.
void TfrxPrintDialog::FormHide() {
  TfrxPrinters& list = frxPrinterList();
  if (ModalResult() == mrOk) {
    if (TfrxCustomPrinter* printer = list.Printer()) {
      // Cleared first, so a file name from an earlier print does not stay on the printer when
      // FileCB is off.
      printer->SetFileName({});
      if (FileCB->Checked()) {
        if (FileDlg->Execute()) printer->SetFileName(WithPrnExtension(FileDlg->FileName));
        else SetModalResult(mrCancel);
      }
    }
  }
  // Also reached when the save dialog was cancelled above, so that case re-selects the old printer
  // and leaves the options alone too.
  if (ModalResult() != mrOk) {
    list.SetPrinterIndex(OldIndex);
    return;
  }
  if (AReport == nullptr) return;
  TfrxPrintOptions& o = *AReport->PrintOptions();
  // Only digits can be typed; a number beyond the 32-bit range raises a conversion error
  // before any option is written.
  const UnicodeString copies = CopiesE->Text();
  o.FCopies = copies.empty() ? 1 : StrToInt(copies);
  o.FCollate = CollateCB->Checked();
  if (AllRB->Checked()) o.FPageNumbers.clear();
  else if (CurPageRB->Checked())
    o.FPageNumbers = IntToStr(AReport->PreviewPages() ? AReport->PreviewPages()->CurPreviewPage() : 1);
  else o.FPageNumbers = PageNumbersE->Text();
  // A list with no selection gives -1, which is raised to 0, the first entry; the casts below do
  // the same.
  o.FPrintPages = static_cast<TfrxPrintPages>(std::max(0, PrintPagesCB->ItemIndex()));
  ADuplexMode = static_cast<TfrxDuplexMode>(std::max(0, DuplexCB->ItemIndex()));
  o.FReverse = OrderCB->ItemIndex() == 1;
  o.FPrintMode = static_cast<TfrxPrintMode>(std::max(0, PrintModeCB->ItemIndex()));
  TfrxCustomPrinter* printer = list.Printer();
  // The paper is looked up by its text, because list positions are shifted against the printer's
  // own (see SheetIndexOf).
  o.FPrintOnSheet = printer != nullptr && PagPageSizeCB->ItemIndex() >= 0
                       ? printer->PaperNameToNumber(PagPageSizeCB->Text())
                       : DMPAPER_USER;
}

// Also installs the printer properties dialog, which PropButton opens through the printer.
void frxRegisterPrintDialog() {
  frxRegisterPrinterPropertiesDialog();
  frxPrintDialogHook() = [](TfrxReport* AReport, TfrxDuplexMode& ADuplexMode) {
    TfrxPrintDialog dlg(nullptr);
    // Both fields must be set before ShowModal, as FormShow reads them. The caller's ADuplexMode
    // is written only after OK.
    dlg.AReport = AReport;
    dlg.ADuplexMode = ADuplexMode;
    if (dlg.ShowModal() != mrOk) return false;
    ADuplexMode = dlg.ADuplexMode;
    return true;
  };
}

}  // namespace vemora
