/*
 * Copies icons into bitmaps of the list's size and draws them by index, where an index out of
 * range gives null or clNone and draws nothing. AddMasked sets the mask on the copy itself, so
 * Draw needs no more than the bitmap. StretchBitmap is separate from the list and takes its
 * transparent colour from the caller.
 */
#include "platform/graphics/ImageList.h"

#include "platform/graphics/GraphicsPrivate_p.h"

namespace vemora {

int TImageList::AddMasked(const TBitmap& image, TColor maskColor) {
  auto copy = std::make_unique<TBitmap>(FWidth, FHeight);
  copy->Canvas().CopyRect(TRect{0, 0, std::min(FWidth, image.Width()), std::min(FHeight, image.Height())},
                          const_cast<TBitmap&>(image).Canvas(),
                          TRect{0, 0, std::min(FWidth, image.Width()), std::min(FHeight, image.Height())});
  if (maskColor != clNone) {
    copy->SetTransparentColor(maskColor);
    copy->SetTransparent(true);
  }
  FImages.push_back(TItem{std::move(copy), maskColor});
  return Count() - 1;
}

const TBitmap* TImageList::GetBitmap(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FImages[static_cast<size_t>(index)].Image.get();
}

TColor TImageList::MaskColor(int index) const {
  if (index < 0 || index >= Count()) return clNone;
  return FImages[static_cast<size_t>(index)].Mask;
}

void TImageList::Draw(TCanvas& canvas, int32_t x, int32_t y, int index) const {
  if (const TBitmap* b = GetBitmap(index)) canvas.Draw(x, y, *b);
}

void StretchBitmap(TCanvas& canvas, const TRect& r, const TBitmap& bmp, bool halftone, TColor transparentColor) {
  if (bmp.Empty()) return;
  if (auto* bc = dynamic_cast<TBitmapCanvas*>(&canvas)) {
    std::optional<QRgb> key;
    if (transparentColor != clNone) key = ToQRgb(transparentColor);
    BlitImage(*bc, bmp.Raster()->Image, r, key, halftone);
    return;
  }
  // Other canvases take transparency from the bitmap's own settings, so these are set on a copy
  // and bmp stays as it was.
  TBitmap copy;
  copy.Assign(bmp);
  copy.SetTransparent(transparentColor != clNone);
  if (transparentColor != clNone) copy.SetTransparentColor(transparentColor);
  canvas.StretchDraw(r, copy);
}

}  // namespace vemora
