// A canvas over a painter (a printer page) draws shapes on the same pixels as the bitmap canvas
// and sends text as text; without a painter it draws nothing.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/forms/Application.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsPrivate_p.h"
#include "platform/graphics/PainterCanvas.h"

namespace vemora {
namespace {

// Both tests' canvases get the same calls through the TCanvas interface, so a differing pixel
// comes from the canvas and not from the scene.
void DrawScene(TCanvas& c) {
  c.Brush().SetColor(clYellow);
  c.FillRect(TRect{4, 4, 30, 20});
  c.Pen().SetColor(clBlack);
  c.Pen().SetWidth(1);
  c.Brush().SetColor(clAqua);
  c.Rectangle(40, 4, 70, 24);
  c.MoveTo(4, 30);
  c.LineTo(60, 30);
  // The lines lie apart: y is 46, 54 and 62, x is 86, 94 and 102. Even widths matter because they
  // have no middle pixel to centre on.
  for (int w : {2, 3, 4}) {
    c.Pen().SetWidth(w);
    c.Pen().SetGeometric(pecSquare);
    c.MoveTo(10, 30 + 8 * w);
    c.LineTo(60, 30 + 8 * w);
    c.MoveTo(70 + 8 * w, 40);
    c.LineTo(70 + 8 * w, 70);
  }
  c.Pen().SetColor(clRed);
  c.Pen().SetWidth(1);
  c.Pen().SetGeometric(pecRound);
  c.Polyline({{4, 75}, {40, 75}, {40, 90}});
}

TEST(PainterCanvas, ShapesCoverTheBitmapCanvasPixels) {
  TBitmapCanvas bitmap(120, 100);
  DrawScene(bitmap);

  QImage image(120, 100, QImage::Format_RGB32);
  // A new QImage holds undefined pixels. The bitmap canvas is not filled here, so the comparison
  // also expects it to start out white.
  image.fill(Qt::white);
  {
    // The inner scope ends the painter before the image's pixels are read.
    QPainter painter(&image);
    TPainterCanvas canvas;
    canvas.SetPainter(&painter);
    EXPECT_EQ(canvas.DeviceSize().cx, 120);
    DrawScene(canvas);
  }
  // The top byte of an RGB32 pixel carries no colour, so it is masked off before comparing.
  int differ = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 120; ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) != (bitmap.Impl().Image.pixel(x, y) & 0xFFFFFF)) {
        ++differ;
        ADD_FAILURE() << x << "," << y << " " << std::hex << image.pixel(x, y) << " vs " << bitmap.Impl().Image.pixel(x, y);
      }
  EXPECT_EQ(differ, 0);
}

TEST(PainterCanvas, TextIsDrawnInTheFontColourAndClipped) {
  Application();  // fonts need the application
  QImage image(200, 60, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    TPainterCanvas canvas;
    canvas.SetPainter(&painter);
    canvas.Font().SetName(u"Arial");
    canvas.Font().SetSize(20);
    canvas.Font().SetColor(clBlue);
    canvas.Brush().SetStyle(bsClear);
    canvas.SetBkMode(bkTransparent);
    canvas.TextOut(5, 5, u"HHHH");
    // The clip comes after the first text, which stays whole. The second starts at x = 100, 20
    // pixels before the clip's edge, so unclipped letters would show beyond 120.
    canvas.IntersectClipRect(TRect{0, 0, 120, 60});
    canvas.TextOut(100, 30, u"HHHH");
  }
  int blue = 0, beyondClip = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) {
      const QRgb p = image.pixel(x, y);
      // White also has full blue, so the low red is what tells text from paper; pale antialiased
      // edges are not counted.
      if (qBlue(p) > 200 && qRed(p) < 60) {
        ++blue;
        if (x >= 120) ++beyondClip;
      }
    }
  EXPECT_GT(blue, 100);
  EXPECT_EQ(beyondClip, 0);
}

TEST(PainterCanvas, WithoutAPainterNothingHappens) {
  TPainterCanvas canvas;
  EXPECT_EQ(canvas.DeviceSize().cx, 0);
  canvas.FillRect(TRect{0, 0, 10, 10});
  canvas.TextOut(0, 0, u"x");
  canvas.LineTo(5, 5);
  // With no surface to read from, a pixel is reported as clNone instead of a colour.
  EXPECT_EQ(canvas.Pixel(1, 1), clNone);
}

}  // namespace
}  // namespace vemora
