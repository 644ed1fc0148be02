/*
 * Shows a speed button by rendering it into an off-screen canvas and copying the result to a Qt
 * widget. Each paint event asks the button for a fresh canvas, so no drawn image is kept between
 * paints. The setters store their value and invalidate, and the next paint picks the new state up.
 */
#include "platform/forms/Buttons.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>

#include "platform/graphics/GraphicsPrivate_p.h"

namespace vemora {

namespace {

class SpeedButtonWidget : public QWidget {
 public:
  explicit SpeedButtonWidget(TSpeedButton* button) : FButton(button) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    std::unique_ptr<TBitmapCanvas> canvas = FButton->PaintToCanvas();
    QPainter p(this);
    p.drawImage(0, 0, canvas->Impl().Image);
  }
  // Enabling or disabling switches the image shown.
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::EnabledChange) update();
    QWidget::changeEvent(e);
  }

 private:
  TSpeedButton* FButton;
};

}  // namespace

TSpeedButton::TSpeedButton(TWinControl* AParent) : TControl(AParent), FGlyph(std::make_unique<TBitmap>()) {
  SetWidget(new SpeedButtonWidget(this));
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::SetGlyph(const TBitmap& v) {
  FGlyph->Assign(v);
  Invalidate();
}

void TSpeedButton::SetNumGlyphs(int v) {
  FNumGlyphs = std::clamp(v, 1, 4);
  Invalidate();
}

std::unique_ptr<TBitmapCanvas> TSpeedButton::PaintToCanvas() {
  const int w = std::max(1, Width()), h = std::max(1, Height());
  auto canvas = std::make_unique<TBitmapCanvas>(w, h);
  canvas->Brush().SetColor(clBtnFace);
  canvas->FillRect(TRect{0, 0, w, h});
  // The raised edge of the classic desktop: light at the top and left, shadow at the others.
  canvas->Pen().SetColor(clWhite);
  canvas->Polyline({TPoint{0, h - 1}, TPoint{0, 0}, TPoint{w - 1, 0}});
  canvas->Pen().SetColor(static_cast<TColor>(0xA0A0A0));
  canvas->Polyline({TPoint{w - 1, 0}, TPoint{w - 1, h - 1}, TPoint{-1, h - 1}});

  // Integer division: a glyph 35 pixels wide holding 2 images gives 17 per image, and the last
  // column is never drawn.
  const int imageWidth = FGlyph->Width() / FNumGlyphs;
  // An empty glyph, or one narrower than its image count, leaves just the face and the edge.
  if (imageWidth <= 0 || FGlyph->Height() <= 0) return canvas;
  // Without a disabled image a disabled button shows the up image.
  const int index = !Enabled() && FNumGlyphs >= 2 ? 1 : 0;
  TBitmap image(imageWidth, FGlyph->Height());
  image.Canvas().CopyRect(TRect{0, 0, imageWidth, FGlyph->Height()}, FGlyph->Canvas(),
                          TRect{index * imageWidth, 0, (index + 1) * imageWidth, FGlyph->Height()});
  // The colour comes from the whole glyph, because the lower-left pixel of the cut-out image may
  // differ from the glyph's own.
  image.SetTransparentColor(FGlyph->TransparentColor());
  image.SetTransparent(true);
  canvas->Draw((w - imageWidth) / 2, (h - FGlyph->Height()) / 2, image);
  return canvas;
}

}  // namespace vemora
