/*
 * Paints a control by running OnPaint on an off-screen bitmap and copying the result to the
 * widget. Each paint starts on a new canvas, so nothing drawn before carries over. FCanvas points
 * to it only while OnPaint runs.
 */
#include "platform/forms/PaintBox.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include "platform/graphics/GraphicsPrivate_p.h"
#include "platform/rtl/Exception.h"

namespace vemora {

namespace {

class PaintBoxWidget : public QWidget {
 public:
  explicit PaintBoxWidget(TPaintBox* box) : FBox(box) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    std::unique_ptr<TBitmapCanvas> canvas = FBox->PaintToCanvas();
    QPainter p(this);
    p.drawImage(0, 0, canvas->Impl().Image);
  }

 private:
  TPaintBox* FBox;
};

}  // namespace

TPaintBox::TPaintBox(TWinControl* AParent) : TControl(AParent) { SetWidget(new PaintBoxWidget(this)); }

TPaintBox::~TPaintBox() = default;

TCanvas& TPaintBox::Canvas() {
  if (FCanvas == nullptr) throw Exception(u"Canvas does not allow drawing");
  return *FCanvas;
}

void TPaintBox::SetColor(TColor v) {
  FColor = v;
  Invalidate();
}

std::unique_ptr<TBitmapCanvas> TPaintBox::PaintToCanvas() {
  // A control of zero width or height still gets a bitmap of at least one pixel.
  auto canvas = std::make_unique<TBitmapCanvas>(std::max(1, Width()), std::max(1, Height()));
  canvas->Brush().SetColor(FColor);
  canvas->FillRect(TRect{0, 0, Width(), Height()});
  FCanvas = canvas.get();
  try {
    if (OnPaint) OnPaint(this);
  } catch (...) {
    // The canvas is freed as the exception leaves, so the pointer would otherwise dangle.
    FCanvas = nullptr;
    throw;
  }
  FCanvas = nullptr;
  return canvas;
}

}  // namespace vemora
