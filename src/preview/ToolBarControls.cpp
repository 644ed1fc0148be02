/*
 * Paints a flat combo box by hand and keeps a tool-bar panel aligned with the direction of its
 * bar, with helpers that measure fonts and mix colours. The combo's Paint chooses a look from its
 * enabled, mouse, focus and drop-down state, and the event handlers mostly just ask for a repaint
 * when that state changes. FButtonWidth and FEditOffset feed the placing of the inner edit, and
 * FButtonWidth also the frame, button and arrow, so the pixel offsets in those methods have to
 * change together.
 */
#include "preview/ToolBarControls.h"

#include <algorithm>

namespace vemora {

// A one-pixel bitmap is enough, since the canvas is used only to measure. The resolution is set
// after the font is assigned, so the result is for the font's own pixels per inch.
TTextMetric& frxFontMetricsOnScreen(TTextMetric& Metrics, const TFont& Font) {
  TBitmapCanvas screen(1, 1);
  screen.Font().Assign(&Font);
  screen.Font().SetPixelsPerInch(Font.PixelsPerInch());
  Metrics = screen.GetTextMetrics();
  return Metrics;
}

int32_t frxFontPixelHeight(const TFont& Font) {
  TTextMetric tm;
  return frxFontMetricsOnScreen(tm, Font).tmHeight;
}

// W is the share of A: in percent below 100, in thousandths from 100 on. With channels 200 and
// 100, W = 30 and W = 300 both give 130, while W = 100 means a tenth and gives 110.
TColor frxMixColorsWeighted(TColor A, TColor B, int32_t W) {
  // Negative values are system colours, which have no usable channels until they are resolved to
  // RGB.
  if (A < 0) A = ColorToRGB(A);
  if (B < 0) B = ColorToRGB(B);
  const int32_t base = W < 100 ? 100 : 1000;
  auto mix = [&](int shift) {
    const int32_t a = (A >> shift) & 0xFF, b = (B >> shift) & 0xFF;
    // Adding half the base rounds to the nearest value instead of down.
    return ((a * W + b * (base - W) + base / 2) / base) & 0xFF;
  };
  return mix(0) | (mix(8) << 8) | (mix(16) << 16);
}

// ---- combo box --------------------------------------------------------------------------------

TfrxCustomComboBox::TfrxCustomComboBox(TWinControl* AParent) : TCustomComboBox(AParent) {
  FButtonWidth = 11;
  SetItemHeight(frxFontPixelHeight(Font()));
  SetBounds(Left(), Top(), 100, 21);
  FEditOffset = 0;
  // Places the edit by hand once FButtonWidth and FEditOffset have their values, as the
  // calculation reads both.
  WindowPosChanging(Width(), Height());
}

TfrxCustomComboBox::~TfrxCustomComboBox() = default;

void TfrxCustomComboBox::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  FReadOnly = Value;
  SetEditReadOnly(Value);
}

bool TfrxCustomComboBox::IsActiveLook() const {
  return HasState(csDesigning) || DroppedDown() || EditFocused() || msMouseInControl;
}

// Room for the rows shown plus 2 pixels. With rows of 13 and a limit of 8, 20 items give 106 and 3
// items give 41; an empty list still gets one row, 15.
int32_t TfrxCustomComboBox::ListBoxHeight() const {
  const int32_t count = Items().Count();
  if (DropDownCount() <= 0 || count == 0) return ItemHeight() + 2;
  return ItemHeight() * std::min(DropDownCount(), count) + 2;
}

void TfrxCustomComboBox::Paint(TCanvas& Canvas) {
  if (Enabled()) {
    if (IsActiveLook()) {
      PaintFlatFrame(Canvas, true);
      PaintDropButton(Canvas, DroppedDown() ? frxButtonDropped : frxButtonHot);
    } else {
      PaintFlatFrame(Canvas, false);
      PaintDropButton(Canvas, frxButtonNormal);
    }
  } else {
    PaintDisabledLook(Canvas);
  }
}

void TfrxCustomComboBox::WindowPosChanging(int Width, int Height) {
  // Leaves the frame and the button free. At 100 x 21 with a button width of 11 the edit starts at
  // 3 and is 81 wide, so it ends just before the separator line at x = 85.
  SetEditBounds(FEditOffset + 3, 3, Width - FButtonWidth - FEditOffset - 8, Height - 6);
}

void TfrxCustomComboBox::ListWindowPosChanging(int& Width, int& Height) {
  // A list width of 0 means as wide as the combo itself.
  Width = FListWidth != 0 ? FListWidth : this->Width();
  Height = ListBoxHeight();
}

bool TfrxCustomComboBox::ListSetTopIndex(int) { return ItemIndex() > DropDownCount(); }

// While an item is selected, the text is set back to that item after each key, so typed characters
// do not stay. Without a selection the typed text is kept.
void TfrxCustomComboBox::KeyPress(char16_t& Key) {
  TCustomComboBox::KeyPress(Key);
  const int index = ItemIndex();
  if (index >= 0 && index < Items().Count()) {
    // Setting the text can move the caret, so the selection is saved before and restored after it.
    const int selStart = SelStart();
    const int selLength = SelLength();
    SetText(Items()[index]);
    SetSelStart(selStart);
    SetSelLength(selLength);
  }
}

void TfrxCustomComboBox::MouseEnter() {
  msMouseInControl = true;
  // A focused or dropped-down combo already has the active look, so the mouse changes nothing
  // there and no repaint is needed; MouseLeave follows the same rule.
  if (Enabled() && !EditFocused() && !DroppedDown()) Invalidate();
}

void TfrxCustomComboBox::MouseLeave() {
  msMouseInControl = false;
  if (Enabled() && !EditFocused() && !DroppedDown()) Invalidate();
}

void TfrxCustomComboBox::EditFocusChanged(bool) { Invalidate(); }

void TfrxCustomComboBox::CloseUp() { Invalidate(); }

void TfrxCustomComboBox::EnabledChanged() { Invalidate(); }

void TfrxCustomComboBox::FontChanged() {
  // The row height comes from the font and must be measured again.
  SetItemHeight(frxFontPixelHeight(Font()));
  // The platform's window keeps the read-only state across the change.
  SetEditReadOnly(FReadOnly);
  Invalidate();
}

void TfrxCustomComboBox::TextSet() { Invalidate(); }

// Draws three frames of one pixel, each inside the last: the border, highlighted when active, and
// two in the window colour. The innermost stops at the separator, so it does not run under the
// button.
void TfrxCustomComboBox::PaintFlatFrame(TCanvas& Canvas, bool Active) {
  TRect r{0, 0, Width(), Height()};
  Canvas.Brush().SetStyle(bsSolid);
  Canvas.Brush().SetColor(Active ? clHighlight : clBtnFace);
  Canvas.FrameRect(r);
  r = TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
  Canvas.Brush().SetColor(clWindow);
  Canvas.FrameRect(r);
  r = TRect{r.Left + 1, r.Top + 1, r.Right - 1 - (FButtonWidth + 2), r.Bottom - 1};
  Canvas.FrameRect(r);
}

void TfrxCustomComboBox::PaintDropButton(TCanvas& Canvas, int Look) {
  const int32_t W = Width(), H = Height();
  const TRect button{W - FButtonWidth - 3, 1, W - 1, H - 1};
  const int32_t separatorX = W - FButtonWidth - 4;
  TColor separator = clHighlight, arrow = clBtnText;
  Canvas.Brush().SetStyle(bsSolid);
  // The hot and dropped looks tint the button with 30 and 50 percent of the highlight colour and
  // keep a highlighted separator. The normal look uses the button colour with a window-coloured
  // edge and separator.
  switch (Look) {
    case frxButtonHot:
      Canvas.Brush().SetColor(frxMixColorsWeighted(clHighlight, clWindow, 30));
      Canvas.FillRect(button);
      break;
    case frxButtonDropped:
      Canvas.Brush().SetColor(frxMixColorsWeighted(clHighlight, clWindow, 50));
      Canvas.FillRect(button);
      arrow = clCaptionText;
      break;
    default:
      Canvas.Brush().SetColor(clBtnFace);
      Canvas.FillRect(button);
      Canvas.Brush().SetColor(clWindow);
      Canvas.FrameRect(button);
      separator = clWindow;
      break;
  }
  Canvas.Pen().SetStyle(psSolid);
  Canvas.Pen().SetWidth(1);
  Canvas.Pen().SetColor(separator);
  Canvas.MoveTo(separatorX, 1);
  Canvas.LineTo(separatorX, H - 1);
  PaintArrow(Canvas, arrow);
}

void TfrxCustomComboBox::PaintArrow(TCanvas& Canvas, TColor Color) {
  const int32_t W = Width(), H = Height();
  const int32_t x0 = FButtonWidth / 2 + W - FButtonWidth - 4;
  const int32_t y0 = (H - 4) / 2 + 1;
  Canvas.Pen().SetStyle(psSolid);
  Canvas.Pen().SetWidth(1);
  Canvas.Pen().SetColor(Color);
  // A line leaves out its end point, so the rows are 5, 3 and 1 pixels long and form a triangle
  // pointing down. At 100 x 21 with a button width of 11 they start at x = 90, y = 9, which
  // centres the arrow on x = 92 in the button.
  for (int i = 0; i < 3; ++i) {
    Canvas.MoveTo(x0 + i, y0 + i);
    Canvas.LineTo(x0 + 5 - i, y0 + i);
  }
}

// Fills the whole control in one colour, with no separate button or separator; only the grey arrow
// still shows where the list opens.
void TfrxCustomComboBox::PaintDisabledLook(TCanvas& Canvas) {
  const TRect r{0, 0, Width(), Height()};
  Canvas.Brush().SetStyle(bsSolid);
  Canvas.Brush().SetColor(clBtnFace);
  Canvas.FillRect(r);
  Canvas.Brush().SetColor(clBtnShadow);
  Canvas.FrameRect(r);
  PaintArrow(Canvas, clGrayText);
}

// ---- tool-bar panel ---------------------------------------------------------------------------

TfrxTBPanel::TfrxTBPanel(TWinControl* AParent) : TPanel(AParent) {
  SetAlign(alLeft);
  SetWidth(8);
  SetHeight(8);
  SetBevelOuter(bvNone);
  // Its own background, not its parent's.
  SetColor(static_cast<uint32_t>(ColorToRGB(clBtnFace)));
  // Replaces the left alignment set above if the parent already calls for another.
  ParentChanged();
}

// Looks two levels up: if the panel around the parent panel is docked left or right, the bar is
// vertical and this panel stacks from the top; otherwise it lines up from the left. When the
// parent is not a panel, the alignment stays as it is.
void TfrxTBPanel::ParentChanged() {
  // During destruction the parents are no longer consulted.
  if (HasState(csDestroying)) return;
  auto* parent = dynamic_cast<TPanel*>(Parent());
  if (parent == nullptr) return;
  auto* outer = dynamic_cast<TPanel*>(parent->Parent());
  const bool vertical = outer != nullptr && (outer->Align() == alLeft || outer->Align() == alRight);
  SetAlign(vertical ? alTop : alLeft);
}

}  // namespace vemora
