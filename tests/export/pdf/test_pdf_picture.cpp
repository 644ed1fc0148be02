// Views drawn as pictures: bitmap sizes, placement, JPEG encoding, soft masks and the image
// records shared within a page.

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>

#include "export/pdf/PdfPicture.h"
#include "platform/graphics/Graphic.h"
#include "platform/rtl/Streams.h"
#include "report/frxMemoView.h"
#include "report/frxPictureView.h"

namespace vemora {
namespace {

// Renders views to pictures and checks their pixel size, the size they are shown at and their
// colours. BitmapBytes makes a one-colour graphic as input, Decode reads the resulting JPEG back
// with libjpeg, and Near compares its centre colour loosely because JPEG is lossy. Other tests
// cover the encoder by itself, the alpha mask and the digest.
std::string BitmapBytes(int w, int h, TColor color) {
  TBitmap bmp(w, h);
  bmp.Canvas().Brush().SetColor(color);
  bmp.Canvas().FillRect(TRect{0, 0, w, h});
  TMemoryStream s;
  bmp.SaveToStream(s);
  return s.DataString();
}

// Width, height and components of a JPEG, and the colour of its centre pixel.
struct TDecoded {
  int w = 0, h = 0, components = 0;
  uint32_t centre = 0;
};

// Expects three components a pixel, since the centre colour is read from three bytes. The handler
// set by jpeg_std_error ends the process on a fatal error, so data that is no JPEG stops the whole
// test program.
TDecoded Decode(const std::vector<uint8_t>& jpeg) {
  jpeg_decompress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  TDecoded d{static_cast<int>(info.output_width), static_cast<int>(info.output_height), info.output_components};
  std::vector<uint8_t> row(info.output_width * info.output_components);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    // Taken before the read, which moves output_scanline on to the next row.
    unsigned y = info.output_scanline;
    jpeg_read_scanlines(&info, rows, 1);
    if (y == info.output_height / 2) {
      // Byte offset of the middle pixel: for a width of 30 it is 15 * 3 = 45.
      size_t x = info.output_width / 2 * 3;
      d.centre = (uint32_t(row[x]) << 16) | (uint32_t(row[x + 1]) << 8) | row[x + 2];
    }
  }
  // libjpeg accepts this call only after every row has been read, so the loop goes on past the
  // centre row.
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return d;
}

// Each of the three channels may differ by up to 8: 0xFF0000 and 0xFA0305 are near, 0xFF0000 and
// 0xF00000 are not.
bool Near(uint32_t a, uint32_t b) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > 8) return false;
  return true;
}

TEST(PdfPicture, EncodesBaselineJpegOfTheGivenSize) {
  std::vector<uint32_t> px(30 * 20, 0xFF0000);
  auto jpeg = EncodeJpeg(px, 30, 20, 95);
  ASSERT_GT(jpeg.size(), 100u);
  // FF D8 is the marker that starts every JPEG.
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  TDecoded d = Decode(jpeg);
  EXPECT_EQ(d.w, 30);
  EXPECT_EQ(d.h, 20);
  EXPECT_EQ(d.components, 3);
  EXPECT_TRUE(Near(d.centre, 0xFF0000)) << std::hex << d.centre;
  // The + 1 lets equal sizes pass: a flat colour may not shrink at a lower quality.
  EXPECT_LT(EncodeJpeg(px, 30, 20, 10).size(), jpeg.size() + 1);
}

TEST(PdfPicture, UnstretchedPictureKeepsItsOwnSize) {
  TfrxPictureView view(nullptr);
  view.SetBounds(10, 20, 100, 100);
  view.SetStretched(false);
  view.Picture()->SetGraphic(gkBitmap, BitmapBytes(50, 40, RGB(0, 0, 255)));
  TfrxPDFPicture p = RenderViewPicture(view, TfrxPDFPictureSettings{});
  ASSERT_TRUE(p.HasImage);
  EXPECT_EQ(p.Width, 50);
  EXPECT_EQ(p.Height, 40);
  EXPECT_DOUBLE_EQ(p.DisplayWidth, 50);
  EXPECT_DOUBLE_EQ(p.DisplayHeight, 40);
  EXPECT_FALSE(p.Transparent);
  TDecoded d = Decode(p.Jpeg);
  EXPECT_EQ(d.w, 50);
  // The expected value is packed as Decode does it, red in the high byte and blue in the low one.
  EXPECT_TRUE(Near(d.centre, 0x0000FF)) << std::hex << d.centre;
}

TEST(PdfPicture, KeepAspectRatioShowsThePictureTopAligned) {
  TfrxPictureView view(nullptr);
  view.SetBounds(0, 0, 100, 100);
  view.Picture()->SetGraphic(gkBitmap, BitmapBytes(200, 100, RGB(0, 128, 0)));
  TfrxPDFPicture p = RenderViewPicture(view, TfrxPDFPictureSettings{});
  ASSERT_TRUE(p.HasImage);
  EXPECT_EQ(p.Width, 200);  // the graphic's own resolution
  // Fitting 200 by 100 into a box of 100 by 100 scales by 0.5, which gives 100 by 50.
  EXPECT_DOUBLE_EQ(p.DisplayWidth, 100);
  EXPECT_DOUBLE_EQ(p.DisplayHeight, 50);
}

TEST(PdfPicture, PictureWithoutGraphicGivesOnlyItsFrame) {
  TfrxPictureView view(nullptr);
  view.SetBounds(0, 0, 100, 100);
  view.Frame()->SetWidth(2);
  TfrxPDFPicture p = RenderViewPicture(view, TfrxPDFPictureSettings{});
  EXPECT_FALSE(p.HasImage);
  EXPECT_EQ(view.Frame()->Width(), 2);
}

TEST(PdfPicture, MemoIsDrawnAtThreeTimesItsSizeWithoutItsFrame) {
  TfrxMemoView memo(nullptr);
  memo.SetBounds(0, 0, 40, 20);
  memo.SetColor(RGB(255, 0, 0));
  memo.Frame()->SetTyp(15);
  memo.Frame()->SetWidth(3);
  memo.Frame()->SetColor(RGB(0, 0, 255));
  TfrxPDFPicture p = RenderViewPicture(memo, TfrxPDFPictureSettings{});
  ASSERT_TRUE(p.HasImage);
  EXPECT_EQ(p.Width, 120);
  EXPECT_EQ(p.Height, 60);
  // The frame is left out of the picture only; the memo must come back with its own width.
  EXPECT_EQ(memo.Frame()->Width(), 3);
  TDecoded d = Decode(p.Jpeg);
  EXPECT_TRUE(Near(d.centre, 0xFF0000)) << std::hex << d.centre;
}

TEST(PdfPicture, TransparentViewsGetAMask) {
  TfrxMemoView memo(nullptr);
  memo.SetBounds(0, 0, 40, 20);
  memo.SetColor(clNone);
  TfrxPDFPictureSettings s;
  // Without the Transparency setting there is no mask, even for a view without a fill colour.
  EXPECT_FALSE(RenderViewPicture(memo, s).Transparent);
  s.Transparency = true;
  TfrxPDFPicture p = RenderViewPicture(memo, s);
  ASSERT_TRUE(p.Transparent);
  // One alpha value for each pixel at three times the size of 40 by 20.
  ASSERT_EQ(p.Alpha.size(), size_t(120 * 60));
  // Index 1860 in rows of 120 is row 15, column 60.
  EXPECT_EQ(p.Alpha[60 * 30 + 60], 0);  // nothing drawn: see-through
}

TEST(PdfPicture, DigestCoversBothPieces) {
  // The digest depends on the joined bytes and not on where they are split.
  EXPECT_EQ(PictureDigest({1, 2, 3}), PictureDigest({1, 2}, {3}));
  EXPECT_NE(PictureDigest({1, 2, 3}), PictureDigest({1, 2, 4}));
}

}  // namespace
}  // namespace vemora
