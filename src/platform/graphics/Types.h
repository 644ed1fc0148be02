#pragma once
// Integer device geometry shared by canvases, bitmaps and pictures: points, sizes and
// rectangles whose right and bottom edges are exclusive, as the drawing calls treat them.

#include <cstdint>

namespace vemora {

struct TPoint {
  int32_t X = 0, Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  int32_t cx = 0, cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

struct TRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  // True when the rectangle covers no pixel.
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

inline TPoint Point(int32_t x, int32_t y) { return TPoint{x, y}; }
inline TRect Rect(int32_t l, int32_t t, int32_t r, int32_t b) { return TRect{l, t, r, b}; }
// The overlap of a and b; an empty rectangle (all zero) when they do not overlap.
TRect IntersectRect(const TRect& a, const TRect& b);

}  // namespace vemora
