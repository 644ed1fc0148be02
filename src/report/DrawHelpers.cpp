/*
 * Prepares bitmaps for buttons and icons, draws pictures with or without transparency, and
 * converts view extents to pixels. The functions keep no state between calls, but frxGrayBitmap
 * changes the bitmap it is given and frxDrawGraphic changes the canvas brush. Strip loading relies
 * on the grey conversion for its disabled copies.
 */
#include "report/DrawHelpers.h"

#include <algorithm>

#include "platform/rtl/Math.h"

namespace vemora {

void frxGrayBitmap(TBitmap& bmp) {
  TCanvas& c = bmp.Canvas();
  for (int32_t y = 0; y < bmp.Height(); ++y)
    for (int32_t x = 0; x < bmp.Width(); ++x) {
      int32_t rgb = ColorToRGB(c.Pixel(x, y));
      // Black becomes 150, and an average of 105 or more reaches the cap of 255.
      int32_t v = static_cast<int32_t>(Round((GetRValue(rgb) + GetGValue(rgb) + GetBValue(rgb)) / 3.0)) + 150;
      uint8_t g = static_cast<uint8_t>(std::min(v, 255));
      c.SetPixel(x, y, RGB(g, g, g));
    }
}

void frxLoadImageStrip(TBitmap& strip, int32_t width, int32_t height, TImageList& list, TImageList* disabledList) {
  // A zero step would keep the loops below from ever ending.
  if (width <= 0 || height <= 0) return;
  for (int32_t top = 0; top < strip.Height(); top += height)
    for (int32_t left = 0; left < strip.Width(); left += width) {
      TBitmap tile(width, height);
      tile.Canvas().CopyRect(TRect{0, 0, width, height}, strip.Canvas(), TRect{left, top, left + width, top + height});
      TColor mask = tile.Canvas().Pixel(0, height - 1);
      list.AddMasked(tile, mask);
      if (disabledList) {
        // The tile is greyed in place, so the normal copy has to be added first. The mask colour
        // is then read again, because greying changed that pixel too.
        frxGrayBitmap(tile);
        disabledList->AddMasked(tile, tile.Canvas().Pixel(0, height - 1));
      }
    }
}

void frxDrawMaskedBitmap(TCanvas& canvas, int32_t x, int32_t y, TBitmap* bitmap) {
  if (!bitmap) return;
  TImageList list(bitmap->Width(), bitmap->Height());
  list.AddMasked(*bitmap, bitmap->TransparentColor());
  list.Draw(canvas, x, y, 0);
}

void frxDrawGraphic(TCanvas& canvas, const TRect& r, TGraphic& graphic, bool printing, bool highQuality,
                    bool transparent, TColor transparentColor) {
  canvas.Brush().SetColor(clWhite);
  bool isMetafile = dynamic_cast<TMetafile*>(&graphic) != nullptr;
  bool isBitmap = dynamic_cast<TBitmap*>(&graphic) != nullptr;
  bool keyed = transparent && transparentColor != clTransparent;
  if (!isMetafile && (printing || (transparent && !isBitmap) || highQuality)) {
    TBitmap temp(graphic.Width(), graphic.Height());
    temp.SetPixelFormat(printing ? pf32bit : pf24bit);
    // Parts the picture leaves unpainted keep this colour, which the stretch below can then treat
    // as transparent.
    if (transparentColor != clTransparent) {
      temp.Canvas().Brush().SetColor(transparentColor);
      temp.Canvas().FillRect(TRect{0, 0, temp.Width(), temp.Height()});
    }
    temp.Canvas().Draw(0, 0, graphic);
    StretchBitmap(canvas, r, temp, true, keyed ? transparentColor : clNone);
    return;
  }
  graphic.SetTransparent(transparent);
  if (auto* bmp = dynamic_cast<TBitmap*>(&graphic); bmp && transparent) {
    StretchBitmap(canvas, r, *bmp, true, keyed ? transparentColor : bmp->TransparentColor());
    return;
  }
  canvas.StretchDraw(r, graphic);
}

TfrxPixelSpan frxViewSpan(double Pos, double Size, double Shadow, double Scale, double Offset) {
  TfrxPixelSpan span;
  span.From = static_cast<int32_t>(Round(Pos * Scale + Offset));
  // The far side is rounded from its own position, so views that touch share an edge. Pos 10, Size
  // 5.3, Scale 1.5 and Offset 2 give 17 to 25; a shadow of 4 takes 6 off the end.
  span.To = static_cast<int32_t>(Round((Pos + Size) * Scale + Offset));
  if (Shadow != 0) span.To -= static_cast<int32_t>(Round(Shadow * Scale));
  return span;
}

}  // namespace vemora
