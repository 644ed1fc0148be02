/*
 * Builds the dialog that asks whether duplicate objects are deleted or renamed, and returns the
 * answer. The constructor lays out the controls, loads the warning sign into the image list and
 * then calls FormCreate, which puts in the resource texts and mirrors the layout for right-to-left
 * reading. The prompt function shows the form modally and reads the choice from DeleteRB alone.
 */
#include "report/frxInheritError.h"

#include "platform/forms/PaintBox.h"
#include "platform/forms/WindowTools.h"
#include "platform/graphics/Graphic.h"
#include "platform/graphics/ImageList.h"
#include "platform/rtl/Streams.h"
#include "report/Resources.h"
#include "report/ReportWindowImages.h"

namespace vemora {

namespace {

// The warning sign as the image list keeps it: a bitmap without its bottom-left colour.
void AddWarningSign(TImageList& list) {
  TMemoryStream stream;
  stream.WriteBuffer(kWarningSignPng, static_cast<int64_t>(kWarningSignPngSize));
  // Writing left the position at the end; the picture has to be read from the start.
  stream.SetPosition(0);
  TPngImage png;
  png.LoadFromStream(stream);
  TBitmap bmp;
  bmp.Assign(png);
  // Pixels of the bottom-left colour become transparent, so a replacement picture needs a
  // background pixel in that corner.
  list.AddMasked(bmp, bmp.Canvas().Pixel(0, bmp.Height() - 1));
}

}  // namespace

TfrxInheritErrorForm::TfrxInheritErrorForm(TComponent* AOwner)
    : TForm(AOwner), ImageList1(std::make_unique<TImageList>(32, 32)) {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(256);
  SetClientHeight(152);
  SetCaption(u"Error");
  SetFontPixelHeight(*this, u"Tahoma", 11);

  // The controls are owned by the form through the constructor argument, so the raw pointers are
  // never deleted by hand.
  DeleteRB = new TRadioButton(this);
  DeleteRB->SetBounds(12, 68, 229, 17);
  DeleteRB->SetCaption(u"Delete duplicates");
  DeleteRB->SetChecked(true);
  RenameRB = new TRadioButton(this);
  RenameRB->SetBounds(12, 88, 229, 17);
  RenameRB->SetCaption(u"Rename duplicates");

  OkB = new TButton(this);
  OkB->SetBounds(48, 120, 75, 25);
  OkB->SetDefault(true);
  OkB->SetModalResult(mrOk);
  CancelB = new TButton(this);
  CancelB->SetBounds(128, 120, 75, 25);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);

  MessageL = new TLabel(this);
  MessageL->SetAutoSize(false);
  MessageL->SetWordWrap(true);
  MessageL->SetBounds(60, 16, 185, 41);
  MessageL->SetCaption(u"Base and inherited reports have duplicate objects. What should we do?");

  PaintBox1 = new TPaintBox(this);
  PaintBox1->SetBounds(12, 16, 32, 32);
  PaintBox1->OnPaint = [this](TComponent*) { PaintBox1Paint(); };

  AddWarningSign(*ImageList1);
  // Must come last: it uses the controls created above, and mirroring works on their final bounds.
  FormCreate();
}

// Defined here because the header only forward-declares TImageList, and unique_ptr needs the full
// type to delete it.
TfrxInheritErrorForm::~TfrxInheritErrorForm() = default;

void TfrxInheritErrorForm::FormCreate() {
  SetCaption(frxResTextById(6000));
  OkB->SetCaption(frxResTextById(1));
  CancelB->SetCaption(frxResTextById(2));
  MessageL->SetCaption(frxResTextById(6001));
  DeleteRB->SetCaption(frxResTextById(6002));
  RenameRB->SetCaption(frxResTextById(6003));
  if (UseRightToLeftAlignment(*this)) FlipChildren(*this, true);
}

void TfrxInheritErrorForm::PaintBox1Paint() {
  TCanvas& canvas = PaintBox1->Canvas();
  // The background is filled first because the masked picture leaves its transparent pixels
  // untouched.
  canvas.Brush().SetColor(PaintBox1->Color());
  canvas.FillRect(TRect{0, 0, 32, 32});
  ImageList1->Draw(canvas, 0, 0, 0);
}

bool frxInheritErrorFormPrompt(bool& DeleteMode) {
  TfrxInheritErrorForm form(nullptr);
  // On any result but OK, DeleteMode keeps the caller's value.
  if (form.ShowModal() != mrOk) return false;
  DeleteMode = form.DeleteRB->Checked();
  return true;
}

bool frxDefaultInheritConflictPrompt(bool& DeleteMode) {
  // The test comes first so that no form is created when no window can be shown.
  return GuiAvailable() && frxInheritErrorFormPrompt(DeleteMode);
}

}  // namespace vemora
