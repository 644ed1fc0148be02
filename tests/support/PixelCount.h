#pragma once
// Pixel counting for drawing tests.

#include "platform/graphics/Canvas.h"

namespace vemora::test {

// Pixels of a colour in a rectangle (exclusive right and bottom).
inline int CountColor(TCanvas& c, const TRect& r, TColor color) {
  int n = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      if (c.Pixel(x, y) == color) ++n;
  return n;
}

}  // namespace vemora::test
