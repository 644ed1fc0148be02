#pragma once
// Controls of the standalone preview window's tool bar: the flat combo box with an edit field
// (the zoom box), which paints its own one-pixel frame and drop-down button in three looks and
// keeps the size of its drop-down list under its own control, and the borderless panel that
// holds controls inside a tool bar.

#include <cstdint>

#include "platform/forms/CustomComboBox.h"
#include "platform/forms/StdCtrls.h"
#include "platform/graphics/FontEngine.h"

namespace vemora {

// The text metrics of the font as the screen measures it; fills and returns Metrics.
TTextMetric& frxFontMetricsOnScreen(TTextMetric& Metrics, const TFont& Font);
// The cell height (tmHeight) of the font on the screen.
int32_t frxFontPixelHeight(const TFont& Font);
// W parts of A and the rest of B, per colour byte, rounded: with W below 100 the parts are
// hundredths, else thousandths. System colours are resolved first. W 30 gives 30 percent of A.
TColor frxMixColorsWeighted(TColor A, TColor B, int32_t W);

// Looks of the drop-down button.
enum : int { frxButtonNormal = 0, frxButtonHot = 1, frxButtonDropped = 2 };

class TfrxCustomComboBox : public TCustomComboBox {
 public:
  // 100 pixels wide; items as high as the font's cell.
  explicit TfrxCustomComboBox(TWinControl* AParent);
  ~TfrxCustomComboBox() override;

  // Whether the edit field refuses typing; items stay selectable from the list.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  // Width of the drop-down list; 0: the control's width.
  int32_t ListWidth() const { return FListWidth; }
  void SetListWidth(int32_t Value) { FListWidth = Value; }
  int32_t ButtonWidth() const { return FButtonWidth; }
  bool MouseInControl() const { return msMouseInControl; }

  // Drawn active: in design mode, while the list is down, while the edit field has the focus
  // or while the mouse is over the control.
  bool IsActiveLook() const;
  // ItemHeight x min(DropDownCount, item count) + 2; one item high when either is not positive.
  int32_t ListBoxHeight() const;

  // ---- the platform's notifications (public so that they can be sent as the platform does) ----
  // The frame and the button: active look (button dropped while the list is down, else hot)
  // or normal; the disabled look when disabled.
  void Paint(TCanvas& Canvas) override;
  // Places the edit field inside the frame, left of the button.
  void WindowPosChanging(int Width, int Height) override;
  // ListWidth (or the control's width) by ListBoxHeight.
  void ListWindowPosChanging(int& Width, int& Height) override;
  // The list scrolls to the selected item only when it lies beyond DropDownCount.
  bool ListSetTopIndex(int TopIndex) override;
  // After the platform's completion: the selected item's exact text, caret and selection kept.
  void KeyPress(char16_t& Key) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void EditFocusChanged(bool Focused) override;
  void CloseUp() override;
  void EnabledChanged() override;
  // Item height follows the new font.
  void FontChanged() override;
  void TextSet() override;

  // ---- drawing, in window coordinates ----
  void PaintFlatFrame(TCanvas& Canvas, bool Active);
  void PaintDropButton(TCanvas& Canvas, int Look);
  void PaintArrow(TCanvas& Canvas, TColor Color);
  void PaintDisabledLook(TCanvas& Canvas);

 protected:
  int32_t FButtonWidth = 11;
  bool msMouseInControl = false;
  bool FReadOnly = false;
  int32_t FEditOffset = 0;
  int32_t FListWidth = 0;
};

class TfrxComboBox : public TfrxCustomComboBox {
 public:
  using TfrxCustomComboBox::TfrxCustomComboBox;
};

// A borderless panel in a tool bar: left-aligned, 8 x 8 pixels, without bevels, painting its
// own background.
class TfrxTBPanel : public TPanel {
 public:
  explicit TfrxTBPanel(TWinControl* AParent);

 private:
  // Inside a panel it stands across the bar's direction: at the top of a bar aligned left or
  // right (a vertical bar), at the left otherwise.
  void ParentChanged();
};

}  // namespace vemora
