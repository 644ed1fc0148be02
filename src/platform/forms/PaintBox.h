#pragma once
// A control that its owner paints: OnPaint draws on Canvas whenever the control is shown or
// invalidated.

#include <memory>

#include "platform/forms/Controls.h"
#include "platform/graphics/Canvas.h"

namespace vemora {

class TPaintBox : public TControl {
 public:
  explicit TPaintBox(TWinControl* AParent);
  ~TPaintBox() override;
  // The canvas of the paint in progress (the control's size, filled with Color first); valid
  // only inside OnPaint.
  TCanvas& Canvas();
  // The background colour; by default the colour of the window face (clBtnFace).
  TColor Color() const { return FColor; }
  void SetColor(TColor v);
  TNotifyEvent OnPaint;

  // Runs a paint now onto a fresh canvas of the control's size; what the control shows.
  // Called by the layer when the control is drawn.
  std::unique_ptr<TBitmapCanvas> PaintToCanvas();

 private:
  TColor FColor = clBtnFace;
  TBitmapCanvas* FCanvas = nullptr;
};

}  // namespace vemora
