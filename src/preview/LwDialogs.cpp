/*
 * Builds, measures and shows a modal message window and returns its modal result. LwMessageDlg
 * passes on to LwMessageDlgPosHelp, which has LwCreateMessageDialog build the form, moves it if
 * asked, and then runs it or gives it to the test hook. The builder measures the font, captions
 * and message first, feeds those numbers to LwLayoutMessageDialog, which touches no window, and
 * creates the controls from the rectangles it returns. The measured button widths and the hook
 * outlive the single dialog and are shared by later ones.
 */
#include "preview/LwDialogs.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/forms/Desktop.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/rtl/Exception.h"
#include "preview/LwConsts.h"

namespace vemora {

namespace {

struct ButtonKindInfo {
  const char16_t* Name;
  const TResourceString* Caption;
  int ModalResult;
};

// Indexed by TMsgDlgBtn, so the rows must stay in the order of that enum. Help carries mrNone, so
// pressing it sets no result that would end the modal loop.
const ButtonKindInfo kButtonKinds[LwButtonKindCount] = {
    {u"Yes", &SMsgDlgYes, mrYes},
    {u"No", &SMsgDlgNo, mrNo},
    {u"OK", &SMsgDlgOK, mrOk},
    {u"Cancel", &SMsgDlgCancel, mrCancel},
    {u"Abort", &SMsgDlgAbort, mrAbort},
    {u"Retry", &SMsgDlgRetry, mrRetry},
    {u"Ignore", &SMsgDlgIgnore, mrIgnore},
    {u"All", &SMsgDlgAll, mrAll},
    {u"NoToAll", &SMsgDlgNoToAll, mrNoToAll},
    {u"YesToAll", &SMsgDlgYesToAll, mrYesToAll},
    {u"Help", &SMsgDlgHelp, mrNone},
    {u"mbClose", &SMsgDlgClose, mrClose},
};

// Both tables are indexed by TMsgDlgType and stop before mtCustom, so callers must rule out
// mtCustom before they index.
const TResourceString* kCaptions[] = {&SMsgDlgWarning, &SMsgDlgError, &SMsgDlgInformation, &SMsgDlgConfirm};
const TSystemIcon kIcons[] = {siExclamation, siHand, siAsterisk, siQuestion};

// Measured once per kind and reused by every later dialog.
std::array<int, LwButtonKindCount>& ButtonWidthCache() {
  static std::array<int, LwButtonKindCount> widths{};
  return widths;
}

// The hook lives in a function-local static, so it is constructed on first use, even when that
// happens during start-up of another translation unit.
TLwDialogHook& DialogHook() {
  static TLwDialogHook hook;
  return hook;
}

const UnicodeString kDivider = UnicodeString(27, u'-') + u"\r\n";

UnicodeString WithoutAmpersands(UnicodeString s) {
  s.erase(std::remove(s.begin(), s.end(), u'&'), s.end());
  return s;
}

}  // namespace

// Works on 64-bit absolute values, so the product cannot overflow, and puts the sign back at the
// end. Adding half the divisor before dividing rounds halves away from zero: 5 * 1 / 2 gives (10 +
// 2) / 4 = 3, and -5 gives -3. Denominator must not be zero.
int LwMulDiv(int Number, int Numerator, int Denominator) {
  const int64_t p = static_cast<int64_t>(Number) * Numerator;
  const int64_t q = Denominator;
  const int64_t r = (std::llabs(p) * 2 + std::llabs(q)) / (std::llabs(q) * 2);
  return static_cast<int>((p < 0) != (q < 0) ? -r : r);
}

int LwCachedButtonWidth(TMsgDlgBtn Kind) { return ButtonWidthCache()[Kind]; }

void SetLwDialogHook(TLwDialogHook hook) { DialogHook() = std::move(hook); }

TLwMessageLayout LwLayoutMessageDialog(const TLwMessageInput& In) {
  TLwMessageLayout L;
  // Sizes are given in dialog units, a quarter of the character width and an eighth of the line
  // height. With a 6 by 13 font the margins become 12 and 13, the spacings 15 and 16, and a button
  // 75 by 23 with a gap of 6.
  L.HorzMargin = LwMulDiv(8, In.UnitX, 4);
  L.VertMargin = LwMulDiv(8, In.UnitY, 8);
  L.HorzSpacing = LwMulDiv(10, In.UnitX, 4);
  L.VertSpacing = LwMulDiv(10, In.UnitY, 8);
  L.ButtonWidth = LwMulDiv(50, In.UnitX, 4);
  L.ButtonHeight = LwMulDiv(14, In.UnitY, 8);
  L.ButtonSpacing = LwMulDiv(4, In.UnitX, 4);
  int count = 0;
  for (int k = 0; k < LwButtonKindCount; ++k) {
    if (!InButtons(In.Buttons, static_cast<TMsgDlgBtn>(k))) continue;
    ++count;
    // All buttons share one width, that of the widest caption but at least 50 dialog units, so a
    // single long caption widens the whole row.
    L.ButtonWidth = std::max(L.ButtonWidth, In.ButtonWidths[k]);
  }
  L.IconTextWidth = In.TextWidth;
  L.IconTextHeight = In.TextHeight;
  if (In.HasIcon) {
    L.IconTextWidth += 32 + L.HorzSpacing;
    L.IconTextHeight = std::max(L.IconTextHeight, 32);
  }
  // Without the test for zero an empty set would give a negative width of one gap. Two buttons of
  // 75 with a gap of 6 take 156.
  L.ButtonGroupWidth = count > 0 ? count * L.ButtonWidth + (count - 1) * L.ButtonSpacing : 0;
  L.ClientWidth = std::max(L.IconTextWidth, L.ButtonGroupWidth) + 2 * L.HorzMargin;
  L.ClientHeight = L.IconTextHeight + L.ButtonHeight + L.VertSpacing + 2 * L.VertMargin;
  L.Left = In.ScreenWidth / 2 - L.ClientWidth / 2;
  L.Top = In.ScreenHeight / 2 - L.ClientHeight / 2;
  if (In.HasIcon) L.IconRect = TRect{L.HorzMargin, L.VertMargin, L.HorzMargin + 32, L.VertMargin + 32};
  // Taking the text width off again leaves the icon and its gap, or 0 without an icon. For a text
  // 200 wide with the 6 by 13 font this is 247 - 200 + 12 = 59, which is margin 12 + icon 32 + gap
  // 15.
  int textLeft = L.IconTextWidth - In.TextWidth + L.HorzMargin;
  if (In.RightToLeft) textLeft = L.ClientWidth - textLeft - In.TextWidth;
  L.MessageRect = TRect{textLeft, L.VertMargin, textLeft + In.TextWidth, L.VertMargin + In.TextHeight};

  auto chosen = [&](std::initializer_list<TMsgDlgBtn> order) -> std::optional<TMsgDlgBtn> {
    // The first kind of the list that is in the set decides, except that the last fallback
    // marks nothing when it is not in the set either.
    TMsgDlgBtn pick = *(order.end() - 1);
    for (TMsgDlgBtn k : order)
      if (InButtons(In.Buttons, k)) {
        pick = k;
        break;
      }
    if (!InButtons(In.Buttons, pick)) return std::nullopt;
    return pick;
  };
  // Yes and No give Yes for Enter and No for Esc; a lone OK takes both roles; a lone Close gets
  // neither.
  L.DefaultButton = chosen({mbOK, mbYes, mbRetry});
  L.CancelButton = chosen({mbCancel, mbNo, mbOK});

  // The row is centred on its own, apart from the text: a client width of 271 and a row of 156
  // start it at 57.
  int x = (L.ClientWidth - L.ButtonGroupWidth) / 2;
  const int y = L.IconTextHeight + L.VertMargin + L.VertSpacing;
  for (int k = 0; k < LwButtonKindCount; ++k) {
    if (!InButtons(In.Buttons, static_cast<TMsgDlgBtn>(k))) continue;
    L.Buttons.push_back({static_cast<TMsgDlgBtn>(k), TRect{x, y, x + L.ButtonWidth, y + L.ButtonHeight}});
    x += L.ButtonWidth + L.ButtonSpacing;
  }
  return L;
}

// ---- TMessageForm

TMessageForm::TMessageForm() : TForm(nullptr) {
  // When the system has no message font the form keeps the default one.
  ApplySystemMessageFont(*this);
}

// Averages over the 52 Latin letters with integer division, so a string 320 wide gives 6. The
// result is the base for every dialog unit in the layout.
TPoint TMessageForm::MeasureAverageCharSize() {
  UnicodeString letters;
  for (char16_t c = u'A'; c <= u'Z'; ++c) letters += c;
  for (char16_t c = u'a'; c <= u'z'; ++c) letters += c;
  const TSize s = ControlTextExtent(*this, letters);
  return TPoint{s.cx / 52, s.cy};
}

void TMessageForm::ShowHelpTopic(TComponent*) {
  // The library has no help system: a help request shows nothing.
}

void TMessageForm::DialogKeyDown(TComponent*, uint16_t& Key, TShiftState Shift) {
  // Key is a virtual key code, so the test does not depend on letter case. Comparing the whole
  // shift set turns down Ctrl+Shift+C and Ctrl+Alt+C.
  if (Key != 'C' || Shift != ssCtrl) return;
  MessageBeep();
  CopyTextToClipboard(BuildDialogText());
}

UnicodeString TMessageForm::BuildDialogText() {
  UnicodeString buttons;
  // Relies on the buttons being created in kind order with the form as their owner. Access-key
  // marks are dropped and each caption is followed by three spaces, so Yes and No come out as "Да
  // Нет   ".
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* b = dynamic_cast<TButton*>(Components(i))) buttons += WithoutAmpersands(b->Caption()) + u"   ";
  return kDivider + Caption() + u"\r\n" + kDivider + (Message ? Message->Caption() : UnicodeString()) + u"\r\n" +
         kDivider + buttons + u"\r\n" + kDivider;
}

void TMessageForm::CopyTextToClipboard(const UnicodeString& Text) {
  if (!SetClipboardText(Text)) throw Exception(UnicodeString(SCannotOpenClipboard.Text));
}

// ---- building and showing

std::unique_ptr<TMessageForm> LwCreateMessageDialog(const UnicodeString& Msg, TMsgDlgType DlgType,
                                                    TMsgDlgButtons Buttons) {
  auto form = std::make_unique<TMessageForm>();
  TMessageForm* f = form.get();
  f->SetBorderStyle(bsDialog);
  // The focused control is normally a button, so the form must see keys first or Ctrl+C would not
  // reach DialogKeyDown.
  f->SetKeyPreview(true);
  // The raw pointer stays valid because the handler is a member of the form it points to, and
  // moving the unique_ptr to the caller does not move the form.
  f->OnKeyDown = [f](TComponent* Sender, uint16_t& Key, TShiftState Shift) {
    // What the platform's exception handler does with an error raised by a key handler: show
    // it; the dialog stays open.
    try {
      f->DialogKeyDown(Sender, Key, Shift);
    } catch (const Exception& e) {
      MessageBox(e.Message(), ApplicationTitle(), MB_OK | MB_ICONERROR);
    }
  };

  TLwMessageInput in;
  const TPoint unit = f->MeasureAverageCharSize();
  in.UnitX = unit.X;
  in.UnitY = unit.Y;
  in.Buttons = Buttons;
  auto& cache = ButtonWidthCache();
  for (int k = 0; k < LwButtonKindCount; ++k) {
    if (!InButtons(Buttons, static_cast<TMsgDlgBtn>(k))) continue;
    // Zero means not measured yet. The added 8 keeps a measured width from ever being mistaken for
    // that.
    if (cache[k] == 0) {
      const TRect r = ControlTextRect(*f, kButtonKinds[k].Caption->Text, TRect{0, 0, 0, 0}, DT_CALCRECT | DT_LEFT | DT_SINGLELINE);
      cache[k] = r.Width() + 8;
    }
    in.ButtonWidths[k] = cache[k];
  }
  in.ScreenWidth = ScreenWidth();
  in.ScreenHeight = ScreenHeight();
  // DT_CALCRECT only measures: the text wraps at half the screen width and the rectangle grows
  // downwards to the height it needs.
  const TRect text = ControlTextRect(*f, Msg, TRect{0, 0, in.ScreenWidth / 2, 0},
                                     DT_EXPANDTABS | DT_CALCRECT | DT_WORDBREAK);
  in.TextWidth = text.Width();
  in.TextHeight = text.Height();
  in.HasIcon = DlgType != mtCustom;
  const TLwMessageLayout L = LwLayoutMessageDialog(in);

  f->SetBounds(L.Left, L.Top, L.ClientWidth, L.ClientHeight);
  // A custom dialog has no row in kCaptions or kIcons, so it takes the application title here and
  // gets no image below.
  f->SetCaption(DlgType == mtCustom ? ApplicationTitle() : UnicodeString(kCaptions[DlgType]->Text));
  if (in.HasIcon) {
    auto* image = new TImage(f);
    image->SetName(u"Image");
    LoadSystemIcon(*image, kIcons[DlgType]);
    image->SetBounds(L.IconRect.Left, L.IconRect.Top, 32, 32);
  }
  f->Message = new TLabel(f);
  // Automatic sizing is off so that the label keeps the rectangle computed from the measured text.
  f->Message->SetName(u"Message");
  f->Message->SetAutoSize(false);
  f->Message->SetWordWrap(true);
  f->Message->SetCaption(Msg);
  f->Message->SetBounds(L.MessageRect.Left, L.MessageRect.Top, L.MessageRect.Width(), L.MessageRect.Height());
  for (const TLwMessageLayout::Button& b : L.Buttons) {
    const ButtonKindInfo& info = kButtonKinds[b.Kind];
    auto* button = new TButton(f);
    button->SetName(info.Name);
    button->SetCaption(info.Caption->Text);
    button->SetModalResult(info.ModalResult);
    // An empty optional equals no kind, so when the layout chose nothing no button is marked.
    button->SetDefault(L.DefaultButton == b.Kind);
    button->SetCancel(L.CancelButton == b.Kind);
    button->SetBounds(b.Bounds.Left, b.Bounds.Top, b.Bounds.Width(), b.Bounds.Height());
    if (b.Kind == mbHelp) button->OnClick = [f](TComponent* s) { f->ShowHelpTopic(s); };
  }
  return form;
}

int LwMessageDlgPosHelp(const UnicodeString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx,
                        int X, int Y, const UnicodeString& HelpFileName) {
  std::unique_ptr<TMessageForm> f = LwCreateMessageDialog(Msg, DlgType, Buttons);
  f->HelpContext = HelpCtx;
  f->HelpFile = HelpFileName;
  // The builder has already set the centred position, so a negative coordinate just leaves that
  // edge alone: X 100 with Y -1 moves only the left edge.
  if (X >= 0) f->SetLeft(X);
  if (Y >= 0) f->SetTop(Y);
  if (X < 0 && Y < 0) f->SetPosition(poScreenCenter);
  // The hook is asked last, so it gets the form with its help data and position set, just as
  // ShowModal would.
  if (const TLwDialogHook& hook = DialogHook()) return hook(*f);
  return f->ShowModal();
}

int LwMessageDlg(const UnicodeString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) {
  return LwMessageDlgPosHelp(Msg, DlgType, Buttons, HelpCtx, -1, -1, UnicodeString());
}

}  // namespace vemora
