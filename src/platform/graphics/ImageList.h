#pragma once
// A list of equally sized images with an optional transparent colour each, for button and
// object icons.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/Graphic.h"

namespace vemora {

class TImageList {
 public:
  TImageList(int32_t width = 16, int32_t height = 16) : FWidth(width), FHeight(height) {}
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  int Count() const { return static_cast<int>(FImages.size()); }
  // Adds a copy of image (cut or padded to the list's size); pixels of maskColor are left out
  // when drawn (clNone: none). Returns the new index.
  int AddMasked(const TBitmap& image, TColor maskColor);
  int Add(const TBitmap& image) { return AddMasked(image, clNone); }
  // The image at index, null when out of range.
  const TBitmap* GetBitmap(int index) const;
  TColor MaskColor(int index) const;
  void Draw(TCanvas& canvas, int32_t x, int32_t y, int index) const;
  void Clear() { FImages.clear(); }

 private:
  struct TItem {
    std::unique_ptr<TBitmap> Image;
    TColor Mask = clNone;
  };
  int32_t FWidth, FHeight;
  std::vector<TItem> FImages;
};

// Stretches bmp into r on canvas; halftone smooths the scaling; pixels of transparentColor
// (unless clNone) are left out.
void StretchBitmap(TCanvas& canvas, const TRect& r, const TBitmap& bmp, bool halftone, TColor transparentColor);

}  // namespace vemora
