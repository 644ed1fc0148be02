// Lines of pens wider than one pixel cover exactly the pixels of the platform's geometric pens:
// w pixels across, from -(w div 2) to (w - 1) div 2 around the line (for even widths the extra
// pixel lies above or left), and with square caps as far beyond each end.

#include <gtest/gtest.h>

#include "platform/graphics/Canvas.h"

namespace vemora {
namespace {

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
  int count = 0;
};

Box BlackPixels(TBitmapCanvas& c) {
  Box b;
  const TSize s = c.DeviceSize();
  for (int y = 0; y < s.cy; ++y)
    for (int x = 0; x < s.cx; ++x)
      if (c.Pixel(x, y) == clBlack) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
        ++b.count;
      }
  return b;
}

TEST(WidePens, SquareCappedLinesCoverTheGeometricPensPixels) {
  for (int w : {2, 3, 4, 5, 6}) {
    const int lo = w / 2, hi = (w - 1) / 2;
    for (bool vertical : {false, true}) {
      SCOPED_TRACE(testing::Message() << "width " << w << (vertical ? " vertical" : " horizontal"));
      TBitmapCanvas c(40, 40);
      c.Pen().SetColor(clBlack);
      c.Pen().SetWidth(w);
      c.Pen().SetGeometric(pecSquare);
      if (vertical) {
        c.MoveTo(20, 5);
        c.LineTo(20, 12);
      } else {
        c.MoveTo(5, 20);
        c.LineTo(12, 20);
      }
      const Box b = BlackPixels(c);
      const int along0 = vertical ? b.top : b.left, along1 = vertical ? b.bottom : b.right;
      const int across0 = vertical ? b.left : b.top, across1 = vertical ? b.right : b.bottom;
      EXPECT_EQ(across0, 20 - lo);
      EXPECT_EQ(across1, 20 + hi);
      EXPECT_EQ(along0, 5 - lo);
      EXPECT_EQ(along1, 12 + hi);
      EXPECT_EQ(b.count, (along1 - along0 + 1) * w);
    }
  }
}

TEST(WidePens, FlatCappedLinesStopAtTheirEnds) {
  TBitmapCanvas c(40, 40);
  c.Pen().SetColor(clBlack);
  c.Pen().SetWidth(2);
  c.Pen().SetGeometric(pecFlat);
  c.MoveTo(5, 20);
  c.LineTo(12, 20);
  const Box b = BlackPixels(c);
  EXPECT_EQ(b.left, 5);
  EXPECT_EQ(b.right, 11);
  EXPECT_EQ(b.top, 19);
  EXPECT_EQ(b.bottom, 20);
}

}  // namespace
}  // namespace vemora
