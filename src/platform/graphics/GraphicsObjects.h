#pragma once
// Pens, brushes and clip regions: the drawing state a canvas holds besides its font.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/Colors.h"
#include "platform/graphics/Types.h"

namespace vemora {

enum TPenStyle : uint8_t {
  psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame, psUserStyle, psAlternate
};
// Raster operations of a pen, as binary operations of pen and screen colours.
enum TPenMode : uint8_t {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen,
  pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};
// End caps of a geometric pen (pens wider than one pixel): round unless set otherwise.
enum TPenEndCap : uint8_t { pecRound, pecSquare, pecFlat };
enum TBrushStyle : uint8_t {
  bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross
};
// Background mode of text, hatches and styled pens: opaque fills the gaps with the background
// colour, transparent leaves them.
enum TBkMode : uint8_t { bkTransparent = 1, bkOpaque = 2 };

class TPen {
 public:
  TColor Color() const { return FColor; }
  void SetColor(TColor v) { if (v != FColor) { FColor = v; Changed(); } }
  // Width in device pixels; 0 draws like 1.
  int32_t Width() const { return FWidth; }
  void SetWidth(int32_t v) { if (v != FWidth) { FWidth = v; Changed(); } }
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle v) { if (v != FStyle) { FStyle = v; Changed(); } }
  TPenMode Mode() const { return FMode; }
  void SetMode(TPenMode v) { if (v != FMode) { FMode = v; Changed(); } }
  // A geometric pen (ExtCreatePen): end caps, and for psUserStyle the dash pattern in pixels
  // (on, off, on, off ...). Set together by SetGeometric, cleared by Assign of a plain pen.
  TPenEndCap EndCap() const { return FEndCap; }
  const std::vector<int32_t>& UserDashes() const { return FDashes; }
  void SetGeometric(TPenEndCap cap, std::vector<int32_t> dashes = {}) {
    FEndCap = cap;
    FDashes = std::move(dashes);
    Changed();
  }
  void Assign(const TPen& p) {
    FColor = p.FColor; FWidth = p.FWidth; FStyle = p.FStyle; FMode = p.FMode; FEndCap = p.FEndCap; FDashes = p.FDashes;
    Changed();
  }
  std::function<void()> OnChange;

 private:
  void Changed() { if (OnChange) OnChange(); }
  TColor FColor = clBlack;
  int32_t FWidth = 1;
  TPenStyle FStyle = psSolid;
  TPenMode FMode = pmCopy;
  TPenEndCap FEndCap = pecRound;
  std::vector<int32_t> FDashes;
};

class TBrush {
 public:
  TColor Color() const { return FColor; }
  void SetColor(TColor v) { if (v != FColor) { FColor = v; Changed(); } }
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle v) { if (v != FStyle) { FStyle = v; Changed(); } }
  void Assign(const TBrush& b) { FColor = b.FColor; FStyle = b.FStyle; Changed(); }
  std::function<void()> OnChange;

 private:
  void Changed() { if (OnChange) OnChange(); }
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
};

// The 8x8 hatch pattern of a hatched brush style, one byte per row, bit 7 the leftmost pixel;
// set bits are drawn in the brush colour. Patterns are aligned to device pixel (0, 0).
const uint8_t* HatchPattern(TBrushStyle style);

class TRegionImpl;

// A clip region in device pixels. A value type.
class TRegion {
 public:
  TRegion();
  ~TRegion();
  TRegion(const TRegion&);
  TRegion& operator=(const TRegion&);

  static TRegion FromRect(const TRect& r);
  static TRegion FromEllipse(const TRect& r);
  static TRegion FromRoundRect(const TRect& r, int32_t cornerW, int32_t cornerH);
  // Alternate (even-odd) filling, as polygons are filled.
  static TRegion FromPolygon(const std::vector<TPoint>& points);

  bool IsEmpty() const;
  TRect BoundingRect() const;
  bool Contains(int32_t x, int32_t y) const;
  TRegion Intersected(const TRegion& other) const;
  TRegion United(const TRegion& other) const;
  TRegion Subtracted(const TRegion& other) const;
  // Each rectangle of the region mapped by x * sx + dx, y * sy + dy (edges rounded).
  TRegion Mapped(double sx, double sy, double dx, double dy) const;
  std::vector<TRect> Rects() const;

  TRegionImpl& Impl() const { return *FImpl; }

 private:
  std::unique_ptr<TRegionImpl> FImpl;
};

}  // namespace vemora
