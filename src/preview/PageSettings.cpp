/*
 * Lets the user edit one page's paper size, orientation and margins, converting between the page's
 * millimetres and the unit on screen. The constructor builds the controls, FormShow fills them
 * from the page, the current printer and the settings store, and FormHide writes them back when
 * the dialog closed with OK. In between, the size list, the orientation buttons and the two size
 * fields update each other, with FUpdating keeping those handlers from answering changes made by
 * the code itself. The page and the settings path have to be set before the form is shown.
 */
#include "preview/PageSettings.h"

#include "platform/settings/IniFile.h"
#include "preview/DialogImages.h"
#include "report/Resources.h"
#include "report/Utils.h"

namespace vemora {

namespace {

// The caption is left empty here; FormShow fills it in from the resources or the chosen unit.
TLabel* MakeLabel(TWinControl* parent, int left, int top) {
  auto* l = new TLabel(parent);
  l->SetLeft(left);
  l->SetTop(top);
  return l;
}

}  // namespace

TfrxPageSettingsForm::TfrxPageSettingsForm(TComponent* AOwner) : TForm(AOwner) {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(286);
  SetClientHeight(359);
  SetFont(u"Tahoma", 8);
  SetKeyPreview(true);

  SizeL = Place(new TGroupBox(this), 8, 8, 270, 100);
  SizeCB = Place(new TComboBox(SizeL), 12, 20, 246, 21);
  WidthL = MakeLabel(SizeL, 12, 52);
  WidthE = Place(new TEdit(SizeL), 96, 48, 72, 21);
  UnitL1 = MakeLabel(SizeL, 174, 52);
  HeightL = MakeLabel(SizeL, 12, 76);
  HeightE = Place(new TEdit(SizeL), 96, 72, 72, 21);
  UnitL2 = MakeLabel(SizeL, 174, 76);

  OrientationL = Place(new TGroupBox(this), 8, 114, 270, 60);
  PortraitRB = Place(new TRadioButton(OrientationL), 12, 18, 150, 17);
  LandscapeRB = Place(new TRadioButton(OrientationL), 12, 38, 150, 17);
  // Both pictures occupy the same spot, and PortraitRBClick shows the one that matches the checked
  // button.
  PortraitImg = Place(new TImage(OrientationL), 214, 12, 40, 40);
  LandscapeImg = Place(new TImage(OrientationL), 214, 12, 40, 40);
  PortraitImg->SetTransparent(true);
  LandscapeImg->SetTransparent(true);
  PortraitImg->LoadFromBytes(kPortraitPng, kPortraitPngSize);
  LandscapeImg->LoadFromBytes(kLandscapePng, kLandscapePngSize);
  PortraitRB->SetChecked(true);

  MarginsL = Place(new TGroupBox(this), 8, 180, 270, 76);
  LeftL = MakeLabel(MarginsL, 12, 24);
  MarginLeftE = Place(new TEdit(MarginsL), 70, 20, 50, 21);
  UnitL3 = MakeLabel(MarginsL, 124, 24);
  TopL = MakeLabel(MarginsL, 12, 50);
  MarginTopE = Place(new TEdit(MarginsL), 70, 46, 50, 21);
  UnitL4 = MakeLabel(MarginsL, 124, 50);
  RightL = MakeLabel(MarginsL, 146, 24);
  MarginRightE = Place(new TEdit(MarginsL), 202, 20, 40, 21);
  UnitL5 = MakeLabel(MarginsL, 246, 24);
  BottomL = MakeLabel(MarginsL, 146, 50);
  MarginBottomE = Place(new TEdit(MarginsL), 202, 46, 40, 21);
  UnitL6 = MakeLabel(MarginsL, 246, 50);

  OtherL = Place(new TGroupBox(this), 8, 262, 270, 60);
  ApplyToCurRB = Place(new TRadioButton(OtherL), 12, 18, 250, 17);
  ApplyToAllRB = Place(new TRadioButton(OtherL), 12, 38, 250, 17);
  ApplyToCurRB->SetChecked(true);

  OKB = Place(new TButton(this), 122, 328, 75, 25);
  OKB->SetDefault(true);
  OKB->SetModalResult(mrOk);
  CancelB = Place(new TButton(this), 203, 328, 75, 25);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);

  // Handlers are attached after all controls exist and have their initial state, so nothing set
  // above can run them on a half-built form.
  OnShow = [this](TComponent*) { FormShow(); };
  OnHide = [this](TComponent*) { FormHide(); };
  OnKeyDown = [this](TComponent*, uint16_t& key, TShiftState shift) { FormKeyDown(key, shift); };
  SizeCB->OnClick = [this](TComponent*) { SizeCBClick(); };
  WidthE->OnChange = [this](TComponent*) { WidthEChange(); };
  // Width and height share one handler, since a change to either has the same effect on the size
  // list.
  HeightE->OnChange = [this](TComponent*) { WidthEChange(); };
  PortraitRB->OnClick = [this](TComponent*) { PortraitRBClick(); };
  LandscapeRB->OnClick = [this](TComponent*) { PortraitRBClick(); };
}

// Pixels and characters are shown as centimetres, matching the unit label FormShow picks. A width
// of 210 mm becomes 21 in centimetres and about 8.27 in inches.
UnicodeString TfrxPageSettingsForm::ToUnits(double mm) const {
  double v = 0;
  switch (FUnits) {
    case duInches: v = mm / 25.4; break;
    case duCM: case duPixels: case duChars: v = mm / 10; break;
  }
  return frxFormatFloat2Dec(v);
}

// The inverse of ToUnits and must keep the same cases: 21 in centimetres gives 210 mm, 8.5 in
// inches gives 215.9 mm.
double TfrxPageSettingsForm::FromUnits(const UnicodeString& text) const {
  const double v = frxParseFloatAnySep(text);
  switch (FUnits) {
    case duInches: return v * 25.4;
    case duCM: case duPixels: case duChars: return v * 10;
  }
  return 0;
}

void TfrxPageSettingsForm::FormShow() {
  // Held until the end of the method, because setting the fields below would otherwise run
  // WidthEChange and replace the selected paper with the first entry.
  FUpdating = true;
  SetCaption(frxResTextById(400));
  WidthL->SetCaption(frxResTextById(401));
  HeightL->SetCaption(frxResTextById(402));
  SizeL->SetCaption(frxResTextById(403));
  OrientationL->SetCaption(frxResTextById(404));
  LeftL->SetCaption(frxResTextById(405));
  TopL->SetCaption(frxResTextById(406));
  RightL->SetCaption(frxResTextById(407));
  BottomL->SetCaption(frxResTextById(408));
  MarginsL->SetCaption(frxResTextById(409));
  PortraitRB->SetCaption(frxResTextById(410));
  LandscapeRB->SetCaption(frxResTextById(411));
  OKB->SetCaption(frxResTextById(1));
  CancelB->SetCaption(frxResTextById(2));
  OtherL->SetCaption(frxResTextById(412));
  ApplyToCurRB->SetCaption(frxResTextById(413));
  ApplyToAllRB->SetCaption(frxResTextById(414));

  {
    // A store without the value gives 0, which is centimetres. The block releases the store as
    // soon as the number is read.
    const auto store = OpenSettingsStore(FIniFile);
    const int32_t units = store->ReadInteger(u"Form5.TfrxDesignerForm", u"Units", 0);
    FUnits = static_cast<TfrxDesignerUnits>(units);
  }
  const UnicodeString unit = frxResources().Get(FUnits == duInches ? u"uInch" : u"uCm");
  for (TLabel* l : {UnitL1, UnitL2, UnitL3, UnitL4, UnitL5, UnitL6}) l->SetCaption(unit);

  TfrxCustomPrinter* printer = frxPrinterList().Printer();
  SizeCB->Items().Clear();
  if (printer != nullptr) SizeCB->Items().Assign(printer->Papers());
  if (FPage != nullptr) {
    // A paper code the printer does not list falls back to the entry for a user size. With no
    // printer the list stays empty and the index is -1, so nothing is selected.
    int i = printer != nullptr ? printer->PaperIndex(FPage->PaperSize()) : -1;
    if (i == -1 && printer != nullptr) i = printer->PaperIndex(DMPAPER_USER);
    SizeCB->SetItemIndex(i);
    WidthE->SetText(ToUnits(FPage->PaperWidth()));
    HeightE->SetText(ToUnits(FPage->PaperHeight()));
    if (FPage->Orientation() == poPortrait) PortraitRB->SetChecked(true);
    else LandscapeRB->SetChecked(true);
    MarginLeftE->SetText(ToUnits(FPage->LeftMargin()));
    MarginTopE->SetText(ToUnits(FPage->TopMargin()));
    MarginRightE->SetText(ToUnits(FPage->RightMargin()));
    MarginBottomE->SetText(ToUnits(FPage->BottomMargin()));
  }
  // Called while FUpdating is still set, so it switches the picture but the SizeCBClick inside it
  // returns at once and the page's own size stays in the fields.
  PortraitRBClick();
  FUpdating = false;
}

void TfrxPageSettingsForm::PortraitRBClick() {
  PortraitImg->SetVisible(PortraitRB->Checked());
  LandscapeImg->SetVisible(LandscapeRB->Checked());
  SizeCBClick();
}

// Runs when a paper is picked or the orientation changes. It gives the choice to the current
// printer object and shows the paper size that object then reports. Without a printer the fields
// keep what they hold.
void TfrxPageSettingsForm::SizeCBClick() {
  if (FUpdating) return;
  TfrxCustomPrinter* printer = frxPrinterList().Printer();
  if (printer == nullptr) return;
  FUpdating = true;
  // Clears the flag on every way out, including an exception from the printer calls; a flag left
  // set would silence the size handlers from then on.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{FUpdating};
  const int32_t paper = ChosenPaper(*printer);
  const double w = FromUnits(WidthE->Text());
  const double h = FromUnits(HeightE->Text());
  const TPrinterOrientation orientation = PortraitRB->Checked() ? poPortrait : poLandscape;
  // A user size passes the typed numbers crosswise, so a width of 100 and a height of 150 go in as
  // 150 and 100. A listed paper passes them in order.
  if (paper == DMPAPER_USER) printer->SetViewParams(DMPAPER_USER, h, w, orientation);
  else printer->SetViewParams(paper, w, h, orientation);
  // These writes raise OnChange; FUpdating is what keeps WidthEChange from dropping the paper just
  // chosen.
  WidthE->SetText(ToUnits(printer->PaperWidth()));
  HeightE->SetText(ToUnits(printer->PaperHeight()));
}

// The chosen entry's code. Entries are taken by position, not by name: the virtual printer's
// papers have no names, and a name lookup would always find its first paper.
int32_t TfrxPageSettingsForm::ChosenPaper(const TfrxCustomPrinter& printer) const {
  const int i = SizeCB->ItemIndex();
  // The index check also covers -1, when nothing is selected; the text in the box is then looked
  // up by name instead.
  if (i >= 0 && i < printer.Papers().Count()) return TfrxCustomPrinter::ItemCode(printer.Papers(), i);
  return printer.PaperNameToNumber(SizeCB->Text());
}

void TfrxPageSettingsForm::WidthEChange() {
  // A size typed by hand no longer belongs to the selected paper, so the selection moves to the
  // first entry. Changes made by the code itself are ignored.
  if (!FUpdating) SizeCB->SetItemIndex(0);
}

void TfrxPageSettingsForm::FormHide() {
  // Any other way of closing leaves the page untouched, as does a form that was given no page.
  if (ModalResult() != mrOk || FPage == nullptr) return;
  // Orientation must come first: changing it turns the page, which would alter a width and height
  // written before it.
  FPage->SetOrientation(PortraitRB->Checked() ? poPortrait : poLandscape);
  FPage->SetPaperWidth(FromUnits(WidthE->Text()));
  FPage->SetPaperHeight(FromUnits(HeightE->Text()));
  TfrxCustomPrinter* printer = frxPrinterList().Printer();
  // Without a printer there is no list to choose from, so the page is stored as a user size with
  // the typed width and height.
  FPage->SetPaperSize(printer != nullptr ? ChosenPaper(*printer) : DMPAPER_USER);
  FPage->SetLeftMargin(FromUnits(MarginLeftE->Text()));
  FPage->SetRightMargin(FromUnits(MarginRightE->Text()));
  FPage->SetTopMargin(FromUnits(MarginTopE->Text()));
  FPage->SetBottomMargin(FromUnits(MarginBottomE->Text()));
  // The children are realigned just when the settings stay on this page; for all pages the report
  // is prepared again instead.
  if (!NeedRebuild()) FPage->AlignChildren();
}

void TfrxPageSettingsForm::FormKeyDown(uint16_t& Key, TShiftState) {
  if (Key == VK_F1) frxResources().Help(u"TfrxPageSettingsForm");
}

}  // namespace vemora
