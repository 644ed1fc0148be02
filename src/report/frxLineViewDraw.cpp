// Drawing of line views and their arrow heads.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/graphics/Canvas.h"
#include "platform/rtl/Math.h"
#include "report/frxLineView.h"

namespace vemora {

namespace {

inline int32_t Nearest(double v) { return static_cast<int32_t>(Round(v)); }

}  // namespace

void TfrxCustomLineView::DrawArrow(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Relies on the canvas and scale of the current drawing, so BeginDraw has to run first.
  TCanvas& C = *FCanvas;
  const double w = FArrowWidth * FScaleX, d = FArrowLength * FScaleX;
  double x, y, cx1, cy1, cx2, cy2;
  // The slope divides by x2 - x1; a line spanning 8 pixels or less across is treated as vertical
  // instead.
  if (std::abs(x2 - x1) > 8) {
    // The base point lies on the line at distance d from the tip, toward the line's other end.
    const double k = static_cast<double>(y2 - y1) / (x2 - x1);
    // The 64-bit products keep large device coordinates from overflowing. b is the intercept in y
    // = k * x + b.
    const double b = static_cast<double>(static_cast<int64_t>(x2) * y1 - static_cast<int64_t>(x1) * y2) / (x2 - x1);
    // Puts the line's equation into the circle of radius d around the tip, giving A*x*x + B*x + Cc
    // = 0.
    const double A = k * k + 1;
    const double B = 2 * (k * (b - y2) - x2);
    const double Cc = static_cast<double>(x2) * x2 + static_cast<double>(y2) * y2 - d * d + b * b - 2 * y2 * b;
    const double root = std::sqrt(std::max(0.0, B * B - 4 * A * Cc));
    x = (-B + root) / (2 * A);
    // The roots lie on either side of the tip. From (0, 0) to (100, 0) with d = 20 they are 120
    // and 80; 120 is past both ends, so 80 is taken.
    if ((x > x1 && x > x2) || (x < x1 && x < x2)) x = (-B - root) / (2 * A);
    y = k * x + b;
    if (y1 != y2) {
      const double a = std::atan(k);
      // The corners sit w to each side of the base point, square to the line, so the head is 2 * w
      // wide.
      cx1 = x + w * std::sin(a);
      cy1 = y - w * std::cos(a);
      cx2 = x - w * std::sin(a);
      cy2 = y + w * std::cos(a);
    } else {
      cx1 = cx2 = x;
      cy1 = y - w;
      cy2 = y + w;
    }
  } else {
    x = x2;
    y = y2 - d;
    // Same choice for a vertical line: with the tip at 0, coming from 100, and d = 20, -20 is
    // outside and becomes 20.
    if ((y > y1 && y > y2) || (y < y1 && y < y2)) y = y2 + d;
    cx1 = x - w;
    cy1 = y;
    cx2 = x + w;
    cy2 = y;
  }
  const TPoint tip{x2, y2}, c1{Nearest(cx1), Nearest(cy1)}, c2{Nearest(cx2), Nearest(cy2)};
  if (FArrowSolid) {
    C.Brush().SetStyle(bsSolid);
    C.Brush().SetColor(FFrame.Color());
    C.Polygon({tip, c1, c2, tip});
  } else {
    C.Pen().SetWidth(Nearest(FFrame.Width() * FScaleX));
    C.Polyline({c1, tip, c2});
  }
}

void TfrxCustomLineView::Draw(TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) {
  if (!FDiagonal) {
    // Done before BeginDraw so the drawing uses the flattened size. The view itself is changed:
    // 200 by 3 becomes 200 by 0. Equal sides give a vertical line.
    if (Width() > Height()) {
      SetHeight(0);
      FFrame.SetTyp(frxFrameTypeBit(ftTop));
    } else {
      SetWidth(0);
      FFrame.SetTyp(frxFrameTypeBit(ftLeft));
    }
  }
  BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  if (!FDiagonal) {
    DrawFrame();
  } else {
    // Leaves before the arrow heads too.
    if (FFrame.Color() == clNone || FFrame.Width() == 0) return;
    TCanvas& C = *Canvas;
    if (FColor == clNone) {
      C.Brush().SetStyle(bsClear);
    } else {
      C.Brush().SetStyle(bsSolid);
      C.Brush().SetColor(FColor);
    }
    C.Pen().SetGeometric(pecRound);
    C.Pen().SetMode(pmCopy);
    C.Pen().SetColor(FFrame.Color());
    C.Pen().SetWidth(1);
    // The cast needs both enums in the same order; a double frame has no pen style and is drawn
    // solid.
    C.Pen().SetStyle(FFrame.Style() == fsDouble ? psSolid : static_cast<TPenStyle>(FFrame.Style()));
    DrawThickLine(FX, FY, FX1, FY1, FFrameWidth);
  }
  if (FArrowStart) DrawArrow(FX1, FY1, FX, FY);
  if (FArrowEnd) DrawArrow(FX, FY, FX1, FY1);
}

}  // namespace vemora
