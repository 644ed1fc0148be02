/*
 * Checks the report's drawing helpers by reading single pixels back from small in-memory bitmaps.
 * Each test paints a source with regions of known colour, passes it to the helper and probes
 * points whose results must differ, such as masked against kept. A drawing made onto a recording
 * has to be replayed on a bitmap before its pixels can be read.
 */
#include <gtest/gtest.h>

#include "platform/graphics/Recording.h"
#include "report/DrawHelpers.h"

using namespace vemora;

TEST(DrawHelpers, GrayBitmapLightensEveryPixel) {
  TBitmap b(2, 1);
  b.Canvas().SetPixel(0, 0, RGB(30, 60, 90));
  b.Canvas().SetPixel(1, 0, RGB(250, 250, 250));
  frxGrayBitmap(b);
  // Unequal channels come out equal and lighter, and 250 stops at the ceiling of 255.
  EXPECT_EQ(b.Canvas().Pixel(0, 0), RGB(210, 210, 210));
  EXPECT_EQ(b.Canvas().Pixel(1, 0), RGB(255, 255, 255));
}

TEST(DrawHelpers, ImageStripOfThreeTilesGivesThreeImages) {
  TBitmap strip(48, 16);
  strip.Canvas().Brush().SetColor(clFuchsia);
  strip.Canvas().FillRect(TRect{0, 0, 48, 16});
  strip.Canvas().Brush().SetColor(clBlue);
  // Strip columns 20 to 27 fall in the second tile, where they become columns 4 to 11.
  strip.Canvas().FillRect(TRect{20, 4, 28, 12});
  TImageList list(16, 16), disabled(16, 16);
  frxLoadImageStrip(strip, 16, 16, list, &disabled);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(disabled.Count(), 3);
  EXPECT_EQ(list.MaskColor(1), clFuchsia);
  TBitmapCanvas c(16, 16);
  list.Draw(c, 0, 0, 1);
  EXPECT_EQ(c.Pixel(0, 0), clWhite);  // masked
  EXPECT_EQ(c.Pixel(6, 6), clBlue);
}

TEST(DrawHelpers, MaskedBitmapAndNone) {
  TBitmapCanvas c(8, 8);
  // A null bitmap has to be accepted; the same canvas is then used for the real one.
  frxDrawMaskedBitmap(c, 0, 0, nullptr);
  TBitmap b(4, 4);
  b.Canvas().Brush().SetColor(clLime);
  b.Canvas().FillRect(TRect{0, 0, 4, 4});
  b.Canvas().SetPixel(2, 1, clRed);
  frxDrawMaskedBitmap(c, 2, 2, &b);
  // Lime acts as the mask and leaves the canvas white. Source pixel (2, 1) drawn at offset (2, 2)
  // lands on (4, 3).
  EXPECT_EQ(c.Pixel(2, 2), clWhite);
  EXPECT_EQ(c.Pixel(4, 3), clRed);
}

TEST(DrawHelpers, DrawGraphicWithTransparentColour) {
  TBitmap b(10, 10);
  b.Canvas().Brush().SetColor(clYellow);
  b.Canvas().FillRect(TRect{0, 0, 10, 10});
  b.Canvas().Brush().SetColor(clNavy);
  b.Canvas().FillRect(TRect{0, 0, 5, 10});
  for (bool printing : {false, true}) {
    // The bitmap is shared by both passes, so a transparency set during the first must not reach
    // the second.
    b.SetTransparent(false);
    TBitmapCanvas c(20, 20);
    c.Brush().SetColor(clGreen);
    c.FillRect(TRect{0, 0, 20, 20});
    frxDrawGraphic(c, TRect{0, 0, 20, 20}, b, printing, false, true, clYellow);
    // Stretched from 10 to 20 pixels, navy covers columns 0 to 9 and yellow 10 to 19.
    EXPECT_EQ(c.Pixel(4, 10), clNavy) << printing;
    EXPECT_EQ(c.Pixel(16, 10), clGreen) << printing;  // yellow shows the target through
  }
  // Opaque and stretched.
  TBitmapCanvas d(20, 20);
  frxDrawGraphic(d, TRect{0, 0, 20, 20}, b, false, false, false, clTransparent);
  EXPECT_EQ(d.Pixel(16, 10), clYellow);
  // Onto a recording: the picture is kept and replays.
  TRecordingCanvas rec(20, 20);
  frxDrawGraphic(rec, TRect{0, 0, 20, 20}, b, false, false, false, clTransparent);
  TBitmapCanvas e(20, 20);
  rec.Recording().Replay(e, 1, 1, 0, 0);
  EXPECT_EQ(e.Pixel(4, 10), clNavy);
}
