/*
 * Copies a bitmap canvas's image into one packed array, so that the pixel at (x, y) lands at index
 * y * width + x.
 */
#include "platform/graphics/BitmapPixels.h"

#include <QImage>

#include "platform/graphics/GraphicsPrivate_p.h"

namespace vemora {

std::vector<uint32_t> ReadCanvasPixels(TBitmapCanvas& canvas) {
  const QImage& image = canvas.Impl().Image;
  const int w = image.width(), h = image.height();
  std::vector<uint32_t> out(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    // Each row's start comes from the image, whose scan lines may be padded; the cast needs 32-bit
    // pixels.
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    uint32_t* dst = out.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
    // Clears the alpha byte: 0xFF102030 becomes 0x00102030.
    for (int x = 0; x < w; ++x) dst[x] = row[x] & 0x00FFFFFFu;
  }
  return out;
}

}  // namespace vemora
