/*
 * Wraps a platform window for a dialog page and routes its move, size and close notifications to
 * replaceable handlers. The constructor connects those handlers first and then, unless the owner's
 * Tag selected ThreadSafe, applies the stored form settings, including a close query that refuses.
 * Outer sizes come from fixed frame constants, not from the real window.
 */
#include "report/frxDialogForm.h"

#include "platform/forms/ControlProperties.h"

namespace vemora {

namespace {
constexpr int kSizeFrame = 8;     // each side of a sizeable window
constexpr int kCaptionHeight = 23;
}  // namespace

TfrxDialogForm::TfrxDialogForm(TComponent* AOwner) : TForm(nullptr) {
  if (AOwner != nullptr) FThreadSafe = AOwner->Tag() == 318;
  FEvents = std::make_unique<TControlEvents>(this);
  // The end of a move or size by the user.
  FEvents->OnMoved = [this](TComponent*) {
    if (OnModify) OnModify(this);
  };
  // The query is looked up at closing time, so a handler assigned later takes effect; with none
  // set, closing proceeds.
  OnClose = [this](TComponent* Sender, TCloseAction& Action) {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(Sender, canClose);
    if (!canClose) Action = caNone;
  };
  if (!FThreadSafe) ReadState();
}

TfrxDialogForm::~TfrxDialogForm() { FEvents.reset(); }

void TfrxDialogForm::ReadState() {
  SetCaption(u" ");
  SetClientWidth(115);
  SetClientHeight(59);
  SetFont(u"Tahoma", 8);
  SetKeyPreview(true);
  FEvents->SetKeyPreview(true);
  OnCloseQuery = [this](TComponent* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
}

void TfrxDialogForm::FormCloseQuery(TComponent*, bool& CanClose) { CanClose = false; }

// A bordered 115 by 59 client area therefore reports 131 by 98 outside.
int TfrxDialogForm::FrameWidth() const { return BorderStyle() == bsNone ? 0 : 2 * kSizeFrame; }

int TfrxDialogForm::FrameHeight() const { return BorderStyle() == bsNone ? 0 : 2 * kSizeFrame + kCaptionHeight; }

void TfrxDialogForm::SetFormStyle(TFormStyle v) {
  FFormStyle = v;
  SetFormStayOnTop(*this, v == fsStayOnTop);
}

void TfrxDialogForm::SetWindowState(int v) {
  FWindowState = v;
  SetFormWindowState(*this, v);
}

void TfrxDialogForm::SetColor(int32_t v) { SetControlColor(*this, v); }

TForm* frxHiddenParentForm() {
  static TForm* form = new TForm(nullptr);
  return form;
}

}  // namespace vemora
