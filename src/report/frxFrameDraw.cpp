// Drawing of a frame's drop shadow and side lines around a view's pixel box.

#include <algorithm>
#include <cstdlib>

#include "platform/graphics/Canvas.h"
#include "platform/rtl/Math.h"
#include "report/frxFrame.h"

namespace vemora {

void frxDrawThickLine(TCanvas& Canvas, int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t w) {
  if (w == 0) w = 1;
  const int32_t last = (w % 2 == 0) ? w / 2 - 1 : w / 2;
  const bool flat = std::abs(y1 - y) < std::abs(x1 - x);
  for (int32_t i = -(w / 2); i <= last; ++i) {
    if (flat) {
      Canvas.MoveTo(x, y + i);
      Canvas.LineTo(x1, y1 + i);
    } else {
      Canvas.MoveTo(x + i, y);
      Canvas.LineTo(x1 + i, y1);
    }
  }
}

namespace {

inline int32_t Nearest(double v) { return static_cast<int32_t>(Round(v)); }

// A pen without end caps or dash pattern of its own, as the plain canvas pen is.
void PlainPen(TPen& pen, int32_t color, int32_t width, TPenStyle style) {
  pen.SetGeometric(pecRound);
  pen.SetMode(pmCopy);
  pen.SetColor(color);
  pen.SetWidth(width);
  pen.SetStyle(style);
}

enum TSide { sdLeft, sdRight, sdTop, sdBottom };

struct TSideLine {
  TSide Side;
  const TfrxFrameLine* Line;
  int32_t x, y, x1, y1;
  bool StartTouches, EndTouches;  // the neighbouring side at that end is drawn
};

void DrawLine(TCanvas& C, int32_t x, int32_t y, int32_t x1, int32_t y1) {
  C.MoveTo(x, y);
  C.LineTo(x1, y1);
}

void DrawSide(TCanvas& C, TSideLine s, double ScaleX) {
  const TfrxFrameLine& line = *s.Line;
  const int32_t w = Nearest(line.Width() * ScaleX);
  const bool vertical = s.Side == sdLeft || s.Side == sdRight;
  const TfrxFrameStyle style = line.Style();
  if (style == fsSolid || style == fsDouble) {
    if (!s.StartTouches) (vertical ? s.y : s.x) += w / 2;
    if (!s.EndTouches) (vertical ? s.y1 : s.x1) -= w / 2;
  }
  switch (style) {
    case fsSolid: {
      // A solid side is a line of width w with square caps: w pixels across and reaching w div 2
      // beyond each end. A one-pixel line leaves its last point out, so it goes one further.
      const int32_t ww = std::max(w, 1);
      TPen saved;
      saved.Assign(C.Pen());
      PlainPen(C.Pen(), line.Color(), ww, psSolid);
      C.Pen().SetGeometric(pecSquare);
      int32_t& end = vertical ? s.y1 : s.x1;
      const int32_t start = vertical ? s.y : s.x;
      if (ww == 1) end += end >= start ? 1 : -1;
      DrawLine(C, s.x, s.y, s.x1, s.y1);
      C.Pen().Assign(saved);
      break;
    }
    case fsDouble: {
      int32_t a = s.StartTouches ? w : 0, b = s.EndTouches ? w : 0;
      if (s.Side == sdLeft || s.Side == sdTop) {
        a = -a;
        b = -b;
      }
      if (vertical) {
        DrawLine(C, s.x - w, s.y + a, s.x1 - w, s.y1 - b);
        C.Pen().SetColor(line.Color());
        DrawLine(C, s.x + w, s.y - a, s.x1 + w, s.y1 + b);
      } else {
        DrawLine(C, s.x + a, s.y - w, s.x1 - b, s.y1 - w);
        C.Pen().SetColor(line.Color());
        DrawLine(C, s.x - a, s.y + w, s.x1 + b, s.y1 + w);
      }
      break;
    }
    case fsDash:
    case fsDot:
    case fsDashDot:
    case fsDashDotDot:
      frxDrawThickLine(C, s.x, s.y, s.x1, s.y1, w);
      break;
    case fsAltDot:
    case fsSquare: {
      TPen saved;
      saved.Assign(C.Pen());
      PlainPen(C.Pen(), line.Color(), w, psUserStyle);
      if (w <= 1)
        C.Pen().SetGeometric(pecFlat, {1, 1});
      else if (style == fsSquare)
        C.Pen().SetGeometric(pecFlat, {w, w});
      else
        C.Pen().SetGeometric(pecRound, {0, 2 * w});
      DrawLine(C, s.x, s.y, s.x1, s.y1);
      C.Pen().Assign(saved);
      break;
    }
  }
}

}  // namespace

void TfrxFrame::Draw(TCanvas* Canvas, int32_t FX, int32_t FY, int32_t FX1, int32_t FY1, double ScaleX,
                     double ScaleY) const {
  TCanvas& C = *Canvas;
  if (FDropShadow) {
    PlainPen(C.Pen(), FShadowColor, 1, psSolid);
    int32_t s = Nearest(FShadowWidth * ScaleX);
    frxDrawThickLine(C, FX1 + s / 2, FY + s, FX1 + s / 2, FY1, s);
    s = Nearest(FShadowWidth * ScaleY);
    frxDrawThickLine(C, FX + s, FY1 + s / 2, FX1 + s, FY1 + s / 2, s);
  }
  if (FTyp == 0 || FColor == clNone || FWidth == 0) return;
  C.Brush().SetStyle(FStyle == fsSolid ? bsSolid : bsClear);

  const bool left = FTyp & frxFrameTypeBit(ftLeft), right = FTyp & frxFrameTypeBit(ftRight);
  const bool top = FTyp & frxFrameTypeBit(ftTop), bottom = FTyp & frxFrameTypeBit(ftBottom);
  // Sets the canvas pen from a side's line; returns the pen width.
  auto setPen = [&](const TfrxFrameLine& line) {
    if (line.Style() == fsSolid || line.Style() == fsDouble)
      PlainPen(C.Pen(), line.Color(), Nearest(line.Width() * ScaleX), psSolid);
    else  // the pen style of the same ordinal: dash, dot, dash-dot, dash-dot-dot, inside-frame, user
      PlainPen(C.Pen(), line.Color(), 1, static_cast<TPenStyle>(line.Style()));
    return C.Pen().Width();
  };
  if (left) {
    int32_t k = (setPen(*FLeftLine) == 2 && FStyle != fsSolid) ? 1 : 0;
    DrawSide(C, {sdLeft, FLeftLine.get(), FX, FY - k, FX, FY1, top, bottom}, ScaleX);
  }
  if (right) {
    setPen(*FRightLine);
    DrawSide(C, {sdRight, FRightLine.get(), FX1, FY, FX1, FY1, top, bottom}, ScaleX);
  }
  if (top) {
    setPen(*FTopLine);
    DrawSide(C, {sdTop, FTopLine.get(), FX, FY, FX1, FY, left, right}, ScaleX);
  }
  if (bottom) {
    int32_t k = (setPen(*FBottomLine) == 1 && FStyle != fsSolid) ? 1 : 0;
    DrawSide(C, {sdBottom, FBottomLine.get(), FX, FY1, FX1 + k, FY1, left, right}, ScaleX);
  }
}

}  // namespace vemora
