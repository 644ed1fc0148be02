/*
 * Draws a report view into a bitmap and gives it back as JPEG bytes, with an alpha plane when the
 * background has to show through. RenderViewPicture sets the frame width to 0, works out scale and
 * bitmap size and draws the view; for transparency it draws a second time and compares pixels. The
 * first drawing then goes through EncodeJpeg. Offsets and display size are set before the first
 * early return, so a result without an image still carries them. PictureDigest stands apart and
 * hashes the bytes its caller passes.
 */
#include "export/pdf/PdfPicture.h"

#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "platform/crypto/CryptoHash.h"
#include "platform/graphics/BitmapPixels.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Graphic.h"
#include "platform/rtl/Math.h"
#include "report/frxMemoView.h"
#include "report/frxPictureView.h"

namespace vemora {

namespace {

// The view's frame is left out of its picture and put back afterwards, lines included.
class TFrameWidthGuard {
 public:
  explicit TFrameWidthGuard(TfrxFrame& frame) : FFrame(frame) {
    if (frame.Width() > 0) {
      // The copy has to be taken before the width is set to 0; the destructor then restores it on
      // every way out, exceptions included.
      FSaved.Assign(&frame);
      FActive = true;
      frame.SetWidth(0);
    }
  }
  ~TFrameWidthGuard() {
    if (FActive) FFrame.Assign(&FSaved);
  }

 private:
  TfrxFrame& FFrame;
  TfrxFrame FSaved;
  bool FActive = false;
};

// Tells how far the drawn area reaches before the view on one axis. With a drawn size of 110 and a
// view size of 100, the result is 0 if the starts coincide, 10 if the ends do, and 5 otherwise, as
// the excess is then split evenly.
double EdgeOffset(double real, double size, double abs, double realStart, double realEnd) {
  if (real == size || abs == realStart) return 0;
  if (abs + size == realEnd) return real - size;
  return (real - size) / 2;
}

void Fill(TBitmapCanvas& canvas, int32_t w, int32_t h, TColor color) {
  canvas.Brush().SetStyle(bsSolid);
  canvas.Brush().SetColor(color);
  canvas.FillRect(TRect{0, 0, w, h});
}

struct TJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
};

// The cast works because Manager is the first member of TJpegError. This handler must not return:
// libjpeg expects error_exit to leave, and its default one ends the process.
void OnJpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<TJpegError*>(info->err)->Jump, 1); }

}  // namespace

std::vector<uint8_t> EncodeJpeg(const std::vector<uint32_t>& pixels, int32_t width, int32_t height, int32_t quality) {
  jpeg_compress_struct info;
  TJpegError error;
  info.err = jpeg_std_error(&error.Manager);
  error.Manager.error_exit = OnJpegError;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  if (setjmp(error.Jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    throw Exception(u"JPEG encoding failed");
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    const uint32_t* src = pixels.data() + static_cast<size_t>(info.next_scanline) * static_cast<size_t>(width);
    for (int32_t x = 0; x < width; ++x) {
      // The pixel 0x00FF8000 becomes the bytes 255, 128, 0, the order JCS_RGB asks for.
      row[static_cast<size_t>(x) * 3] = static_cast<uint8_t>(src[x] >> 16);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<uint8_t>(src[x] >> 8);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<uint8_t>(src[x]);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  // Only after jpeg_finish_compress do buffer and size describe the whole image. The buffer comes
  // from malloc and stays ours, so it is copied and then freed here.
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

TfrxPictureDigest PictureDigest(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second) {
  TCryptoMD5 md5;
  if (!first.empty()) md5.Push(first.data(), static_cast<int64_t>(first.size()));
  if (!second.empty()) md5.Push(second.data(), static_cast<int64_t>(second.size()));
  TfrxPictureDigest d{};
  md5.GetDigest(d.data(), 16);
  return d;
}

TfrxPDFPicture RenderViewPicture(TfrxView& view, const TfrxPDFPictureSettings& settings) {
  TfrxPDFPicture out;
  // Comes before GetRealBounds, so that bounds and drawing both see a frame of width 0.
  TFrameWidthGuard frameGuard(*view.Frame());
  const TfrxRect r = view.GetRealBounds();
  const double realW = r.Right - r.Left, realH = r.Bottom - r.Top;
  const double left = view.AbsLeft(), top = view.AbsTop(), width = view.Width(), height = view.Height();
  const double dx = EdgeOffset(realW, width, left, r.Left, r.Right);
  const double dy = EdgeOffset(realH, height, top, r.Top, r.Bottom);
  out.OffsetX = dx;
  out.OffsetY = dy;
  out.DisplayWidth = realW;
  out.DisplayHeight = realH;

  auto* pv = dynamic_cast<TfrxPictureView*>(&view);
  TGraphic* graphic = pv ? pv->Graphic() : nullptr;
  if ((pv && !graphic) || realW < 1 || realH < 1) return out;
  const int32_t gw = graphic ? graphic->Width() : 0, gh = graphic ? graphic->Height() : 0;
  if (pv && (gw <= 0 || gh <= 0)) return out;  // a graphic with nothing in it shows like none

  const TBrushStyle brush = view.BrushStyle();
  const bool plainBrush = brush == bsSolid || brush == bsClear;
  const bool isMemo = dynamic_cast<TfrxCustomMemoView*>(&view) != nullptr;
  // At scale 3 a 100 by 40 view gives a 300 by 120 bitmap; a patterned brush keeps the scale at 1.
  const double k = ((settings.PrintOptimized || isMemo) && plainBrush) ? 3 : 1;

  // When true, the view draws itself, scaled by k; otherwise the graphic is drawn directly in its
  // own pixels.
  const bool redrawn = pv && ((pv->Transparent() && settings.Transparency) || pv->Center() || !settings.SaveOriginalImages);
  int32_t bw, bh;
  if (!pv || redrawn) {
    bw = static_cast<int32_t>(Round(k * realW));
    bh = static_cast<int32_t>(Round(k * realH));
  } else if (pv->Stretched()) {
    bw = gw;
    bh = gh;
  } else {
    // Each axis is decided alone. With k at 1, a graphic 500 wide in an area 200 wide gets a 200
    // pixel bitmap, which cuts off the rest.
    bw = gw <= realW ? gw : static_cast<int32_t>(Round(k * realW));
    bh = gh <= realH ? gh : static_cast<int32_t>(Round(k * realH));
  }
  if (bw < 1 || bh < 1) return out;

  const bool t = pv ? (pv->Transparent() && settings.Transparency) : (view.Color() == clNone && settings.Transparency);
  // Picks the kind of mask: by key colour when there is one, else by comparing two drawings. Views
  // that are not pictures use white as their key.
  const bool m = pv ? (t && pv->TransparentColor() != clNone) : t;
  const TColor key = pv ? pv->TransparentColor() : clWhite;

  // Brings the drawn area's corner to pixel 0: with left 20, dx 10 and k 3 the edge lies at 30, so
  // the offset is -30.
  const double offX = -static_cast<double>(Round((left - dx) * k));
  const double offY = -static_cast<double>(Round((top - dy) * k));
  auto draw = [&](TBitmapCanvas& canvas) {
    try {
      if (pv && !redrawn) graphic->DrawOn(canvas, TRect{0, 0, gw, gh});
      else view.Draw(&canvas, k, k, offX, offY);
    } catch (const Exception&) {
      // What was drawn stays.
    }
  };

  TBitmapCanvas canvas(bw, bh);
  // A transparent picture without a key colour is drawn over black, the matte of its mask, and
  // once more over white: where the two differ the picture lets the background through.
  const TColor background = t ? (m ? key : clBlack) : clWhite;
  Fill(canvas, bw, bh, background);
  draw(canvas);
  std::vector<uint32_t> pixels = ReadCanvasPixels(canvas);

  const size_t count = static_cast<size_t>(bw) * static_cast<size_t>(bh);
  if (m) {
    TBitmapCanvas mask(bw, bh);
    Fill(mask, bw, bh, key);
    view.SetDrawAsMask(true);
    try {
      view.Draw(&mask, k, k, offX, offY);
    } catch (const Exception&) {
    }
    // Reached after a caught Exception too, so the view does not stay in mask mode.
    view.SetDrawAsMask(false);
    std::vector<uint32_t> maskPixels = ReadCanvasPixels(mask);
    const uint32_t keyRgb = static_cast<uint32_t>(ColorToRGB(key));
    // TColor keeps red in the low byte while the pixels keep it in bits 16 to 23, so red and blue
    // change places: 0x000000FF becomes 0x00FF0000.
    const uint32_t keyPixel = ((keyRgb & 0xFF) << 16) | (keyRgb & 0xFF00) | ((keyRgb >> 16) & 0xFF);
    out.Alpha.resize(count);
    for (size_t i = 0; i < count; ++i) out.Alpha[i] = maskPixels[i] == keyPixel ? 0 : 255;
  } else if (t) {
    TBitmapCanvas white(bw, bh);
    Fill(white, bw, bh, clWhite);
    draw(white);
    std::vector<uint32_t> overWhite = ReadCanvasPixels(white);
    out.Alpha.resize(count);
    for (size_t i = 0; i < count; ++i) {
      int diff = 0;
      for (int shift = 0; shift < 24; shift += 8)
        diff += static_cast<int>((overWhite[i] >> shift) & 0xFF) - static_cast<int>((pixels[i] >> shift) & 0xFF);
      // The three channel differences are averaged, rounded to the nearest. Equal pixels give 255,
      // opaque; black against white sums to 765 and gives 0; a sum of 381 gives 127 and so alpha
      // 128.
      out.Alpha[i] = static_cast<uint8_t>(255 - std::clamp((diff + 1) / 3, 0, 255));
    }
  }
  out.Transparent = t;
  out.Width = bw;
  out.Height = bh;
  out.Jpeg = EncodeJpeg(pixels, bw, bh, settings.Quality);
  out.HasImage = true;

  // A centred picture was drawn by the view over the whole area, so it keeps the full display
  // size.
  if (pv && !pv->Center()) {
    if (pv->KeepAspectRatio() && pv->Stretched() && settings.SaveOriginalImages) {
      // The smaller factor wins: a 400 by 100 graphic in a 200 by 200 area has kx 0.5 and ky 2, so
      // the height shown becomes 50.
      const double kx = gw ? realW / gw : 0, ky = gh ? realH / gh : 0;
      if (ky > kx) out.DisplayHeight = gh * kx;
      else out.DisplayWidth = gw * ky;
    } else if (!pv->Stretched()) {
      if (realW > gw) out.DisplayWidth = gw;
      if (realH > gh) out.DisplayHeight = gh;
    }
  }
  return out;
}

}  // namespace vemora
