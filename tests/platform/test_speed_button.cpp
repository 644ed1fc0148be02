#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "platform/forms/Buttons.h"
#include "platform/forms/Form.h"

namespace vemora {
namespace {

constexpr TColor kKey = clFuchsia;
// The colours of the four images, in glyph order.
constexpr TColor kImageColors[] = {0x0000C0, 0x00C000, 0xC00000, 0x404040};

// Count 16 x 16 images side by side, each its own colour with a bottom row of the key colour.
void DrawImages(TBitmap& glyph, int count) {
  glyph.SetSize(16 * count, 16);
  TCanvas& c = glyph.Canvas();
  for (int i = 0; i < count; ++i) {
    c.Brush().SetColor(kImageColors[i]);
    c.FillRect(TRect{i * 16, 0, i * 16 + 16, 16});
  }
  c.Brush().SetColor(kKey);
  c.FillRect(TRect{0, 15, 16 * count, 16});
}

TColor PixelOf(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return static_cast<TColor>(qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16));
}

TEST(SpeedButton, ShowsTheImageOfItsStateWithoutTheKeyColour) {
  struct Case {
    int numGlyphs;
    bool enabled;
    int expectedNumGlyphs;
    TColor shown;
  };
  const Case cases[] = {
      {1, true, 1, kImageColors[0]},   {1, false, 1, kImageColors[0]},  {2, true, 2, kImageColors[0]},
      {2, false, 2, kImageColors[1]},  {4, false, 4, kImageColors[1]},  {0, false, 1, kImageColors[0]},
      {9, false, 4, kImageColors[1]},
  };
  for (const Case& c : cases) {
    TForm form;
    auto* button = new TSpeedButton(&form);
    button->SetBounds(0, 0, 80, 30);  // wider than the glyph: centred
    TBitmap source;
    DrawImages(source, c.expectedNumGlyphs);
    button->SetGlyph(source);
    // The button keeps its own copy.
    source.Canvas().Brush().SetColor(clBlack);
    source.Canvas().FillRect(TRect{0, 0, 16, 16});
    button->SetNumGlyphs(c.numGlyphs);
    button->SetEnabled(c.enabled);
    EXPECT_EQ(button->NumGlyphs(), c.expectedNumGlyphs) << c.numGlyphs;

    const QImage shot = button->Widget()->grab().toImage();
    const int left = (80 - 16) / 2, top = (30 - 16) / 2;
    const TColor face = PixelOf(shot, 2, 2);
    EXPECT_NE(face, c.shown);
    EXPECT_EQ(PixelOf(shot, left + 1, top + 1), c.shown) << c.numGlyphs << " " << c.enabled;
    EXPECT_EQ(PixelOf(shot, left + 14, top + 7), c.shown) << c.numGlyphs << " " << c.enabled;
    // The key colour, the glyph's lower-left pixel, lets the face show through.
    EXPECT_EQ(PixelOf(shot, left + 1, top + 15), face) << c.numGlyphs << " " << c.enabled;
    EXPECT_EQ(button->Glyph().Canvas().Pixel(5, 5), kImageColors[0]);
  }
}

TEST(SpeedButton, AnEmptyGlyphShowsTheFaceAlone) {
  TForm form;
  auto* button = new TSpeedButton(&form);
  button->SetBounds(0, 0, 20, 20);
  button->SetNumGlyphs(2);
  const QImage shot = button->Widget()->grab().toImage();
  EXPECT_EQ(PixelOf(shot, 10, 10), PixelOf(shot, 2, 2));
}

}  // namespace
}  // namespace vemora
