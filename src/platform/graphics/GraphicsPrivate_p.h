#pragma once
// Raster images and regions behind the graphics classes; only src/platform/graphics sees Qt.

#include <QImage>
#include <QPen>
#include <QRegion>

#include "platform/graphics/Canvas.h"

namespace vemora {

class TRegionImpl {
 public:
  QRegion Region;
};

class TBitmapCanvasImpl {
 public:
  QImage Image;  // Format_RGB32
};

inline QRgb ToQRgb(TColor c) {
  int32_t rgb = ColorToRGB(c);
  return qRgb(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

inline TColor FromQRgb(QRgb c) { return RGB(static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)), static_cast<uint8_t>(qBlue(c))); }

// Dash pattern of a one-pixel pen in pixels (on, off, ...); empty for a solid line.
const std::vector<int32_t>& CosmeticDashes(const TPen& pen);

// A pen wider than one pixel as the painter takes it: width, end caps (and joins to match) and a
// user dash pattern in pen widths.
QPen GeometricQPen(const TPen& pen, const QColor& color);

// Draws image stretched into dest on the canvas, inside the canvas clip. Pixels equal to
// transparentRgb (when given) are left out; images with an alpha channel are blended.
void BlitImage(TBitmapCanvas& canvas, const QImage& image, const TRect& dest, std::optional<QRgb> transparentRgb, bool smooth);

}  // namespace vemora

namespace vemora {

class TRasterImpl {
 public:
  QImage Image;          // the pixels
  std::string Bytes;     // what they were read from
  QImage Loaded;         // the pixels as read, to tell whether they changed since
};

}  // namespace vemora
