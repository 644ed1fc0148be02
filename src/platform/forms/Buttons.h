#pragma once
// A speed button: a flat graphic control that shows a glyph and takes no focus. The glyph
// bitmap holds NumGlyphs images of equal width side by side (up, disabled, down, stay-down);
// the button shows the one for its state, leaving out the glyph's transparent colour (its
// lower-left pixel unless one was set).

#include <memory>

#include "platform/forms/Controls.h"
#include "platform/graphics/Graphic.h"

namespace vemora {

class TSpeedButton : public TControl {
 public:
  explicit TSpeedButton(TWinControl* AParent);
  ~TSpeedButton() override;
  // The glyph the button owns; SetGlyph copies another bitmap in and repaints.
  TBitmap& Glyph() { return *FGlyph; }
  void SetGlyph(const TBitmap& v);
  // How many images the glyph holds, 1 to 4; values outside are brought to the nearest end.
  int NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(int v);

  // Draws the button as it looks now onto a fresh canvas of its size; called by the layer when
  // the control is drawn.
  std::unique_ptr<TBitmapCanvas> PaintToCanvas();

 private:
  std::unique_ptr<TBitmap> FGlyph;
  int FNumGlyphs = 1;
};

}  // namespace vemora
