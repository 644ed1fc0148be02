/*
 * Computes the overlap of two rectangles; ones that merely touch at an edge give all zeros.
 */
#include "platform/graphics/Types.h"

#include <algorithm>

namespace vemora {

TRect IntersectRect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
  if (r.IsEmpty()) return TRect{};
  return r;
}

}  // namespace vemora
