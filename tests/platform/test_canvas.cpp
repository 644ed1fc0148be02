// Canvas primitives: exact pixels where the drawing rules fix them, golden pictures for the
// rest (hatches, pen styles, shapes), compared with a small per-pixel tolerance. Set
// VEMORA_UPDATE_GOLDEN=1 to rewrite the pictures after a deliberate change (and look at them).

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <cstdlib>
#include <filesystem>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphic.h"
#include "platform/graphics/GraphicsPrivate_p.h"
#include "platform/graphics/Recording.h"

using namespace vemora;

namespace {

std::string GoldenPath(const std::string& name) { return std::string(VEMORA_TEST_DATA) + "/graphics/" + name + ".png"; }

// Pixels whose channels differ by more than 40 may make up at most maxShare of the picture.
void ExpectMatchesGolden(TBitmapCanvas& c, const std::string& name, double maxShare = 0.002) {
  // With the environment variable set, the picture is written and nothing is compared. The ASSERT
  // macros leave only this helper, so a calling test runs on after a failure here.
  std::string path = GoldenPath(name);
  if (std::getenv("VEMORA_UPDATE_GOLDEN")) {
    ASSERT_TRUE(c.SavePng(path));
    return;
  }
  QImage golden(QString::fromStdString(path));
  ASSERT_FALSE(golden.isNull()) << "missing " << path;
  const QImage& img = c.Impl().Image;
  ASSERT_EQ(golden.size(), img.size());
  // Brings the stored picture to a 32-bit format without alpha before the colours are compared.
  golden = golden.convertToFormat(QImage::Format_RGB32);
  int bad = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      QRgb a = img.pixel(x, y), b = golden.pixel(x, y);
      // A pixel counts once, however many of its channels are off.
      if (std::abs(qRed(a) - qRed(b)) > 40 || std::abs(qGreen(a) - qGreen(b)) > 40 || std::abs(qBlue(a) - qBlue(b)) > 40) ++bad;
    }
  // For the 260 x 76 hatch picture the default share allows 0.002 * 19760 = 39.52, that is 39
  // differing pixels.
  EXPECT_LE(bad, maxShare * img.width() * img.height()) << name << ": " << bad << " pixels differ";
}

// Draws each style in a 32-pixel cell, one cell every 36 pixels, with a transparent background in
// the upper row and an opaque one in the lower. The background mode is set again on each pass
// because the lower row leaves it opaque.
void DrawHatches(TCanvas& c) {
  TBrushStyle styles[] = {bsSolid, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross};
  for (int i = 0; i < 7; ++i) {
    c.Brush().SetColor(clBlue);
    c.Brush().SetStyle(styles[i]);
    c.SetBkMode(bkTransparent);
    c.FillRect(TRect{4 + i * 36, 4, 36 + i * 36, 36});
    // Opaque: the gaps take the background colour.
    c.Brush().SetStyle(styles[i]);
    c.SetBkColor(clYellow);
    c.SetBkMode(bkOpaque);
    c.FillRect(TRect{4 + i * 36, 40, 36 + i * 36, 72});
  }
}

// The six styles lie 8 pixels apart on rows 6, 14, 22, 30, 38 and 46, and GoldenPenStyles reads
// exact pixels from them. Everything after the loop builds on the pen state left by the step
// before, so moving a step changes the picture.
void DrawPens(TCanvas& c) {
  TPenStyle styles[] = {psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear};
  c.SetBkMode(bkTransparent);
  for (int i = 0; i < 6; ++i) {
    c.Pen().SetStyle(styles[i]);
    c.Pen().SetWidth(1);
    c.Pen().SetColor(clBlack);
    c.MoveTo(4, 6 + i * 8);
    c.LineTo(196, 6 + i * 8);
  }
  // Opaque gaps of a dashed pen, a diagonal, wide pens with round and square caps.
  c.Pen().SetStyle(psDash);
  c.SetBkMode(bkOpaque);
  c.SetBkColor(clRed);
  c.MoveTo(4, 56);
  c.LineTo(196, 56);
  c.Pen().SetStyle(psSolid);
  c.MoveTo(4, 62);
  c.LineTo(60, 90);
  c.Pen().SetWidth(5);
  c.Pen().SetColor(clGreen);
  c.MoveTo(80, 70);
  c.LineTo(190, 70);
  c.Pen().SetGeometric(pecSquare);
  c.MoveTo(80, 84);
  c.LineTo(190, 84);
  // Flat caps with a pattern of 5 on and 5 off; the pattern is used once the style is psUserStyle.
  // Width 5 and green carry over from the lines above.
  c.Pen().SetGeometric(pecFlat, {5, 5});
  c.Pen().SetStyle(psUserStyle);
  c.MoveTo(80, 96);
  c.LineTo(190, 96);
}

// Sets only colours at first and relies on the solid brush and thin solid pen of a new canvas, so
// it has to run on a fresh one. It takes the common base class, which lets the recording test draw
// the same shapes on a bitmap and into a recording.
void DrawShapes(TCanvas& c) {
  c.Pen().SetColor(clBlack);
  c.Brush().SetColor(clRed);
  c.Rectangle(4, 4, 40, 30);
  c.Ellipse(50, 4, 100, 30);
  c.RoundRect(110, 4, 160, 30, 12, 12);
  c.Polygon({{10, 40}, {40, 70}, {4, 70}});
  c.Pen().SetWidth(3);
  c.Brush().SetStyle(bsCross);
  c.Brush().SetColor(clNavy);
  c.Rectangle(50, 40, 100, 70);
  c.Pen().SetStyle(psInsideFrame);
  c.Pen().SetWidth(4);
  c.Brush().SetStyle(bsClear);
  c.Ellipse(110, 40, 160, 70);
  c.Pen().SetStyle(psClear);
  c.Brush().SetStyle(bsSolid);
  c.Brush().SetColor(clGreen);
  c.Rectangle(170, 4, 196, 30);
}

}  // namespace

TEST(Canvas, RectanglesExcludeTheirRightAndBottomEdges) {
  TBitmapCanvas c(30, 30);
  c.Brush().SetColor(clRed);
  // Covers columns and rows 5 to 9; 10 is the first one left out.
  c.FillRect(TRect{5, 5, 10, 10});
  EXPECT_EQ(c.Pixel(5, 5), clRed);
  EXPECT_EQ(c.Pixel(9, 9), clRed);
  EXPECT_EQ(c.Pixel(10, 9), clWhite);
  EXPECT_EQ(c.Pixel(9, 10), clWhite);
  // Pen on the edge pixels r - 1 and b - 1, brush inside.
  c.Pen().SetColor(clBlack);
  c.Brush().SetColor(clBlue);
  c.Rectangle(12, 12, 20, 20);
  EXPECT_EQ(c.Pixel(12, 12), clBlack);
  EXPECT_EQ(c.Pixel(19, 19), clBlack);
  EXPECT_EQ(c.Pixel(20, 19), clWhite);
  EXPECT_EQ(c.Pixel(13, 13), clBlue);
  EXPECT_EQ(c.Pixel(18, 18), clBlue);
  // A clear pen fills one pixel less in both directions.
  c.Pen().SetStyle(psClear);
  c.Brush().SetColor(clGreen);
  // With the pen clear, the box from 22 to 26 is filled from 22 to 24 only, so even 25, where the
  // pen would have run, stays white.
  c.Rectangle(22, 22, 26, 26);
  EXPECT_EQ(c.Pixel(24, 24), clGreen);
  EXPECT_EQ(c.Pixel(25, 24), clWhite);
  EXPECT_EQ(c.Pixel(24, 25), clWhite);
  // Lines leave out their last point.
  c.Pen().SetStyle(psSolid);
  c.MoveTo(0, 0);
  c.LineTo(4, 0);
  EXPECT_EQ(c.Pixel(3, 0), clBlack);
  EXPECT_EQ(c.Pixel(4, 0), clWhite);
  // Ellipses stay inside their box.
  TBitmapCanvas e(20, 20);
  e.Brush().SetColor(clRed);
  e.Ellipse(2, 2, 12, 12);
  // Scans the whole column 12 and row 12, the first ones outside the box. The outline itself
  // reaches columns 2 and 11.
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(e.Pixel(12, i), clWhite) << i;
    EXPECT_EQ(e.Pixel(i, 12), clWhite) << i;
  }
  EXPECT_EQ(e.Pixel(2, 7), clBlack);
  EXPECT_EQ(e.Pixel(11, 7), clBlack);
}

// Lines whose ends lie far off the bitmap (a picture's coordinates can be anything) draw where
// they cross it, dashes in step with the whole line, without walking the pixels out there.
TEST(Canvas, LinesFromFarOffDrawWhereTheyCrossTheBitmap) {
  TBitmapCanvas c(40, 30);
  c.Pen().SetColor(clRed);
  // Each end fits in 32 bits, but the length of 4,000,000,000 does not fit in a signed 32-bit
  // number, so the clipping needs wider arithmetic.
  c.MoveTo(-2000000000, 5);
  c.LineTo(2000000000, 5);
  for (int x = 0; x < 40; ++x) EXPECT_EQ(c.Pixel(x, 5), clRed) << x;
  c.MoveTo(7, -2000000000);
  c.LineTo(7, 2000000000);
  for (int y = 0; y < 30; ++y) EXPECT_EQ(c.Pixel(7, y), clRed) << y;
  c.Pen().SetColor(clBlue);
  c.MoveTo(-2100000000, -2100000000);
  c.LineTo(2100000000, 2100000000);
  // The diagonal passes through equal coordinates. A rounding error over the long run would shift
  // it to a neighbour such as (12, 13).
  EXPECT_EQ(c.Pixel(12, 12), clBlue);
  EXPECT_EQ(c.Pixel(12, 13), clWhite);
  // Nowhere near the bitmap: nothing drawn.
  c.Pen().SetColor(clGreen);
  c.MoveTo(-2000000000, 100000);
  c.LineTo(2000000000, 100000);
  // Row 29 is the one nearest to the line, where a coordinate clamped to the bitmap would show.
  // The test is for "not green" because the red and blue lines above cross this row.
  for (int x = 0; x < 40; ++x) EXPECT_NE(c.Pixel(x, 29), clGreen);
}

TEST(Canvas, XorPenDrawnTwiceRestoresThePixels) {
  TBitmapCanvas c(20, 20);
  c.Brush().SetColor(clYellow);
  c.FillRect(TRect{0, 0, 10, 20});
  // XOR with white inverts each channel, so the second pass brings back what the first one
  // changed, on yellow and on white alike.
  c.Pen().SetMode(pmXor);
  c.Pen().SetColor(clWhite);
  for (int pass = 0; pass < 2; ++pass) {
    c.MoveTo(0, 5);
    c.LineTo(20, 5);
  }
  EXPECT_EQ(c.Pixel(3, 5), clYellow);
  EXPECT_EQ(c.Pixel(15, 5), clWhite);
  c.MoveTo(0, 6);
  c.LineTo(20, 6);
  EXPECT_EQ(c.Pixel(3, 6), clYellow ^ 0xFFFFFF);
  EXPECT_EQ(c.Pixel(15, 6), clBlack);
  // The result is the inverse of (pixel XOR pen). With a black pen that is the inverted pixel, so
  // white turns black.
  c.Pen().SetMode(pmNotXor);
  c.Pen().SetColor(clBlack);
  c.MoveTo(0, 7);
  c.LineTo(20, 7);
  EXPECT_EQ(c.Pixel(15, 7), clBlack);
}

TEST(Canvas, ClipRegionsLimitDrawingAndAreRestored) {
  TBitmapCanvas c(40, 40);
  // Taken before any clipping is set, so that putting it back lifts every limit added below.
  std::optional<TRegion> saved = c.ClipRegion();
  c.SetClipRegion(TRegion::FromEllipse(TRect{0, 0, 40, 40}));
  c.Brush().SetColor(clRed);
  c.FillRect(TRect{0, 0, 40, 40});
  EXPECT_EQ(c.Pixel(20, 20), clRed);
  EXPECT_EQ(c.Pixel(1, 1), clWhite);
  // Narrows the ellipse instead of replacing it: (30, 20) lies inside the ellipse but right of
  // column 20, so it keeps its red.
  c.IntersectClipRect(TRect{0, 0, 20, 40});
  c.Brush().SetColor(clBlue);
  c.FillRect(TRect{0, 0, 40, 40});
  EXPECT_EQ(c.Pixel(10, 20), clBlue);
  EXPECT_EQ(c.Pixel(30, 20), clRed);
  c.SetClipRegion(saved);
  // The corner lies outside the ellipse, so it turns blue only if the old clipping is really back.
  c.FillRect(TRect{0, 0, 2, 2});
  EXPECT_EQ(c.Pixel(1, 1), clBlue);
}

TEST(Canvas, PagesShownScaledCentreEachGlyphInItsCell) {
  // The first dark column of an "l" drawn with a 40-pixel cell, on a canvas that shows pages
  // scaled and on one that does not.
  auto firstDark = [](bool scaled) {
    TBitmapCanvas c(60, 40);
    c.Font().SetName(u"Arial");
    c.Font().SetHeight(-20);
    c.Font().SetColor(clBlack);
    c.SetBkMode(bkTransparent);
    c.SetScaledLayout(scaled);
    int32_t dx[] = {40};
    c.ExtTextOut(0, 0, 0, nullptr, u"l", dx);
    // Goes column by column from the left and takes the first pixel whose low colour byte is below
    // 100, which skips faint antialiased edges. The result is -1 when nothing dark was drawn.
    for (int x = 0; x < 60; ++x)
      for (int y = 0; y < 40; ++y)
        if ((c.Pixel(x, y) & 0xFF) < 100) return x;
    return -1;
  };
  TBitmapCanvas m(10, 10);
  m.Font().SetName(u"Arial");
  m.Font().SetHeight(-20);
  const int advance = m.TextWidth(u"l");
  const int plain = firstDark(false), scaled = firstDark(true);
  ASSERT_GE(plain, 0);
  // Centring moves the glyph by half of the cell's spare width: an advance of 4 would give (40 -
  // 4) / 2 = 18. Half a pixel is allowed because an odd remainder, such as 35 / 2 = 17.5, has to
  // be rounded.
  EXPECT_NEAR(scaled - plain, (40 - advance) / 2.0, 0.5);
}

TEST(Canvas, TextIsDrawnFromTheCellTopWithGivenAdvances) {
  TBitmapCanvas c(120, 40);
  c.Font().SetName(u"Arial");
  c.Font().SetHeight(-20);
  c.Font().SetColor(clBlack);
  c.SetBkMode(bkTransparent);
  int32_t dx[] = {40, 40, 40};
  c.ExtTextOut(0, 0, 0, nullptr, u"lll", dx);
  // Three strokes 40 pixels apart, each inside the cell height.
  auto darkColumns = [&](int from, int to) {
    int n = 0;
    for (int x = from; x < to; ++x)
      for (int y = 0; y < 40; ++y)
        if ((c.Pixel(x, y) & 0xFF) < 100) { ++n; break; }
    return n;
  };
  EXPECT_GT(darkColumns(0, 10), 0);
  // The gap proves that the given advances are used: with the font's own narrow advance the second
  // letter would land here.
  EXPECT_EQ(darkColumns(10, 40), 0);
  EXPECT_GT(darkColumns(40, 50), 0);
  EXPECT_GT(darkColumns(80, 90), 0);
  int tmHeight = c.GetTextMetrics().tmHeight;
  for (int x = 0; x < 120; ++x)
    for (int y = tmHeight; y < 40; ++y) EXPECT_NE(c.Pixel(x, y) & 0xFF, 0) << x << "," << y;
  // Clipped text stays inside its rectangle.
  TBitmapCanvas d(60, 30);
  d.Font().SetName(u"Arial");
  d.Font().SetHeight(-20);
  TRect r{0, 0, 15, 30};
  d.Brush().SetColor(clYellow);
  // The text is much wider than the 15-pixel rectangle, so unclipped letters would reach the
  // columns checked below. The brush colour at (14, 29) shows that the rectangle's background is
  // filled too.
  d.TextRect(r, 0, 0, u"WWWW");
  EXPECT_EQ(d.Pixel(14, 29), clYellow);
  for (int x = 15; x < 60; ++x)
    for (int y = 0; y < 30; ++y) EXPECT_EQ(d.Pixel(x, y), clWhite);
}

TEST(Canvas, GoldenHatches) {
  TBitmapCanvas c(260, 76);
  DrawHatches(c);
  // A hatch is aligned to device pixel (0, 0): horizontal lines on rows 7, 15 ...
  EXPECT_EQ(c.Pixel(40 + 2, 7), clBlue);
  EXPECT_EQ(c.Pixel(40 + 2, 8), clWhite);
  EXPECT_EQ(c.Pixel(40 + 2, 48), clYellow);
  ExpectMatchesGolden(c, "hatches");
}

TEST(Canvas, GoldenPenStyles) {
  TBitmapCanvas c(200, 104);
  DrawPens(c);
  // psDash: 18 on, 6 off from the line's start.
  EXPECT_EQ(c.Pixel(4 + 17, 14), clBlack);
  EXPECT_EQ(c.Pixel(4 + 18, 14), clWhite);
  EXPECT_EQ(c.Pixel(4 + 24, 14), clBlack);
  // psDot: 3 on, 3 off; psClear draws nothing.
  EXPECT_EQ(c.Pixel(4 + 2, 22), clBlack);
  EXPECT_EQ(c.Pixel(4 + 3, 22), clWhite);
  for (int x = 0; x < 200; ++x) EXPECT_EQ(c.Pixel(x, 46), clWhite);
  // Offset 20 falls in a gap of the dashed line drawn with an opaque background, so the background
  // colour appears there.
  EXPECT_EQ(c.Pixel(4 + 20, 56), clRed);
  ExpectMatchesGolden(c, "pens");
}

TEST(Canvas, GoldenShapes) {
  TBitmapCanvas c(200, 76);
  DrawShapes(c);
  ExpectMatchesGolden(c, "shapes");
}

TEST(Recording, ReplaysPixelForPixelAtScaleOneAndScalesUp) {
  TRecordingCanvas rec(200, 76);
  DrawShapes(rec);
  TBitmapCanvas direct(200, 76), replayed(200, 76);
  DrawShapes(direct);
  rec.Recording().Replay(replayed, 1, 1, 0, 0);
  // Compares the complete images without any tolerance, so a replay at scale 1 must set the very
  // same pixels as drawing directly.
  EXPECT_TRUE(direct.Impl().Image == replayed.Impl().Image);
  TBitmapCanvas big(400, 152);
  rec.Recording().Replay(big, 2, 2, 0, 0);
  // A point of the recording lies at twice its coordinates here: (20, 15) becomes (40, 30).
  EXPECT_EQ(big.Pixel(2 * 20, 2 * 15), clRed);     // inside the first rectangle
  EXPECT_EQ(big.Pixel(2 * 183, 2 * 15), clGreen);  // the pen-less rectangle
}

TEST(Recording, SearchesItsText) {
  TRecordingCanvas rec(200, 100);
  rec.Font().SetName(u"Arial");
  rec.Font().SetHeight(-13);
  rec.TextOut(10, 20, U8("Лоток перфорированный"));
  rec.TextOut(10, 40, u"Other");
  // The search word is in capitals and is only the start of the recorded text, so the match
  // ignores case, Cyrillic included, and accepts part of a text.
  auto hits = rec.Recording().FindText(U8("ЛОТОК"));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].Left, 10);
  EXPECT_EQ(hits[0].Top, 20);
  // The hit spans the whole recorded text, not just the word found.
  EXPECT_EQ(hits[0].Right, 10 + rec.TextWidth(U8("Лоток перфорированный")));
  // The second argument makes the search case-sensitive, and the capitals then match nothing.
  EXPECT_TRUE(rec.Recording().FindText(U8("ЛОТОК"), true).empty());
  EXPECT_EQ(rec.Recording().Texts().size(), 2u);
}

TEST(Pictures, LoadAndSaveRoundTripTheOriginalBytes) {
  QImage src(7, 5, QImage::Format_RGB32);
  src.fill(qRgb(10, 200, 30));
  // JPEG is the telling case: encoding the decoded pixels again would hardly give the same bytes,
  // so equality means that the original data is kept.
  for (const char* fmt : {"PNG", "JPEG", "BMP"}) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(src.save(&buf, fmt));
    TMemoryStream in;
    in.WriteBuffer(bytes.constData(), bytes.size());
    // Writing leaves the position at the end, so it has to go back to the start before the picture
    // can read anything.
    in.SetPosition(0);
    TPicture pic;
    pic.LoadFromStream(in);
    ASSERT_NE(pic.Graphic(), nullptr) << fmt;
    EXPECT_EQ(pic.Width(), 7);
    EXPECT_EQ(pic.Height(), 5);
    TMemoryStream out;
    pic.SaveToStream(out);
    out.SetPosition(0);
    EXPECT_EQ(out.ReadAll(), std::string(bytes.constData(), bytes.size())) << fmt;
    // Through the stored "Data" form and back.
    TMemoryStream data;
    pic.WriteData(data);
    data.SetPosition(0);
    TPicture again;
    again.ReadData(data);
    TMemoryStream out2;
    again.SaveToStream(out2);
    out2.SetPosition(0);
    EXPECT_EQ(out2.ReadAll(), std::string(bytes.constData(), bytes.size())) << fmt;
  }
  TMemoryStream junk;
  // A single byte matches no known format, and loading then throws instead of leaving an empty
  // picture.
  junk.WriteString("x");
  junk.SetPosition(0);
  TPicture pic;
  EXPECT_THROW(pic.LoadFromStream(junk), EInvalidGraphic);
}

TEST(Pictures, BitmapCanvasAndTransparentDraw) {
  TBitmap bmp(4, 4);
  bmp.Canvas().Brush().SetColor(clFuchsia);
  bmp.Canvas().FillRect(TRect{0, 0, 4, 4});
  bmp.Canvas().SetPixel(1, 1, clBlue);
  EXPECT_EQ(bmp.TransparentColor(), clFuchsia);  // the lower-left pixel
  bmp.SetTransparent(true);
  TBitmapCanvas c(8, 8);
  // Doubles the bitmap, so its pixel (1, 1) covers columns and rows 2 to 3. The fuchsia pixels are
  // skipped, which leaves the white canvas visible at (0, 0).
  c.StretchDraw(TRect{0, 0, 8, 8}, bmp);
  EXPECT_EQ(c.Pixel(0, 0), clWhite);
  EXPECT_EQ(c.Pixel(2, 2), clBlue);
  EXPECT_EQ(c.Pixel(3, 3), clBlue);
  // A metafile of our recording replays into the target rectangle.
  TRecordingCanvas rec(10, 10);
  rec.Brush().SetColor(clRed);
  rec.FillRect(TRect{0, 0, 5, 10});
  TMetafile mf;
  mf.SetRecording(rec.TakeRecording());
  TBitmapCanvas d(20, 20);
  // The 10 x 10 recording is stretched to 20 x 20, so the red half of columns 0 to 4 becomes
  // columns 0 to 9.
  d.StretchDraw(TRect{0, 0, 20, 20}, mf);
  EXPECT_EQ(d.Pixel(9, 10), clRed);
  EXPECT_EQ(d.Pixel(10, 10), clWhite);
}

TEST(Canvas, ZeroLengthDashesWithRoundCapsAreDots) {
  TBitmapCanvas c(60, 20);
  c.Pen().SetWidth(4);
  c.Pen().SetStyle(psUserStyle);
  // A dash of length 0 has no body of its own; its round caps alone make a dot as wide as the pen.
  // With width 4 a dot reaches about 2 pixels to each side, so the points half-way stay clear.
  c.Pen().SetGeometric(pecRound, {0, 8});
  c.MoveTo(4, 10);
  c.LineTo(56, 10);
  // Dots every 8 pixels from the start, nothing half-way between them.
  EXPECT_EQ(c.Pixel(4, 10), clBlack);
  EXPECT_EQ(c.Pixel(12, 10), clBlack);
  EXPECT_EQ(c.Pixel(8, 10), clWhite);
}

TEST(Pictures, FormatIsDetectedFromTheBytes) {
  auto detect = [](std::string bytes) -> std::string {
    TMemoryStream s;
    s.WriteString(bytes);
    s.SetPosition(0);
    auto g = NewGraphicForStream(s);
    // Detection may only peek: the stream must be back at its start so that the graphic can then
    // be loaded from it.
    EXPECT_EQ(s.Position(), 0);
    return g ? g->ClassName() : "";
  };
  EXPECT_EQ(detect("BM" + std::string(12, '\0')), "TBitmap");
  EXPECT_EQ(detect("\xFF\xD8"), "TJPEGImage");
  EXPECT_EQ(detect("\x89PNG\r\n\x1a\n"), "TPngImage");
  EXPECT_EQ(detect(std::string("\xD7\xCD\xC6\x9A", 4) + std::string(18, '\0')), "TMetafile");
  std::string emf(108, '\0');
  // An enhanced metafile is recognised by the record type 1 at its start together with the
  // signature " EMF" at offset 40.
  emf[0] = 1;
  emf.replace(40, 4, " EMF");
  EXPECT_EQ(detect(emf), "TMetafile");
  // The length is given because the text starts with a zero byte, at which a plain C string would
  // end.
  EXPECT_EQ(detect(std::string("\0\0\1\0\1\0", 6)), "TIcon");
  EXPECT_EQ(detect("x"), "");
}

TEST(Pictures, MetafileBytesAreKeptAndSizedFromTheirHeader) {
  // An enhanced metafile header whose frame is 0..2540 x 0..1270 hundredths of a millimetre.
  std::string emf(108, '\0');
  // Stores the value low byte first, the byte order of metafile headers.
  auto put32 = [&](size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) emf[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put32(0, 1);
  put32(4, 108);
  put32(32, 2540);
  put32(36, 1270);
  emf.replace(40, 4, " EMF");
  TMemoryStream in;
  in.WriteString(emf);
  in.SetPosition(0);
  TPicture pic;
  pic.LoadFromStream(in);
  // 2540 hundredths of a millimetre are 25.4 mm, one inch, which is 96 pixels at 96 dots per inch;
  // 1270 give half of that, 48.
  EXPECT_EQ(pic.Width(), 96);
  EXPECT_EQ(pic.Height(), 48);
  TMemoryStream out;
  pic.SaveToStream(out);
  out.SetPosition(0);
  EXPECT_EQ(out.ReadAll(), emf);
  TBitmapCanvas c(100, 50);
  c.StretchDraw(TRect{0, 0, 100, 50}, *pic.Graphic());  // no records are played: nothing drawn
  EXPECT_EQ(c.Pixel(50, 25), clWhite);
}
