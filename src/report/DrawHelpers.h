#pragma once
// Bitmap drawing shared by views, the preview and button images: grey copies for disabled
// buttons, image strips cut into image lists, masked icons and pictures drawn with
// transparency.

#include <cstdint>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphic.h"
#include "platform/graphics/ImageList.h"

namespace vemora {

// Every pixel becomes a light grey: (r + g + b) / 3 rounded, plus 150, at most 255.
void frxGrayBitmap(TBitmap& bmp);
// Cuts the strip into width x height tiles, left to right, then row by row from the top, for
// every tile that starts inside the strip; each goes to list with its lower-left pixel's
// colour masked, and a grey copy to disabledList when given.
void frxLoadImageStrip(TBitmap& strip, int32_t width, int32_t height, TImageList& list, TImageList* disabledList);
// The bitmap at (x, y) with its transparent colour masked; nothing without a bitmap.
void frxDrawMaskedBitmap(TCanvas& canvas, int32_t x, int32_t y, TBitmap* bitmap);
// A picture into r: through a temporary bitmap (filled with transparentColor when given) when
// printing, smoothing, or making a non-bitmap transparent; metafiles and plain cases are
// stretch-drawn directly. transparentColor clTransparent (1FFFFFFF hex) means none.
void frxDrawGraphic(TCanvas& canvas, const TRect& r, TGraphic& graphic, bool printing, bool highQuality,
                    bool transparent, TColor transparentColor);

// The pixels a view covers along one axis on a canvas: from its position to its far side less
// the drop shadow, all in report units.
struct TfrxPixelSpan {
  int32_t From = 0, To = 0;
};
TfrxPixelSpan frxViewSpan(double Pos, double Size, double Shadow, double Scale, double Offset);

}  // namespace vemora
