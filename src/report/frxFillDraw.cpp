// Painting of the three fill kinds into a view's pixel box.

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/components/Font.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/Math.h"
#include "report/frxFill.h"

namespace vemora {

namespace {

// A hatch over (X, Y, X1 + 1, Y1 + 1) in the given colour with transparent gaps and no outline;
// the canvas's brush and pen styles come back afterwards.
void DrawHatch(TCanvas& C, TBrushStyle Style, int32_t Color, int32_t X, int32_t Y, int32_t X1, int32_t Y1) {
  TBrush savedBrush;
  savedBrush.Assign(C.Brush());
  TPenStyle savedPen = C.Pen().Style();
  C.Brush().SetColor(Color);
  C.Brush().SetStyle(Style);
  C.SetBkMode(bkTransparent);
  C.Pen().SetStyle(psClear);
  C.Rectangle(X, Y, X1 + 1, Y1 + 1);
  C.Pen().SetStyle(savedPen);
  C.Brush().SetStyle(savedBrush.Style());
  C.Brush().SetColor(savedBrush.Color());
}

// One channel of a gradient step: start + MulDiv(i, diff, n), kept to 8 bits.
inline int32_t StepColor(int32_t start, int32_t end, int32_t i, int32_t n) {
  // Step 0 gives start and step n gives end exactly; n must not be 0. Between channel values 100
  // and 200, step 51 of 255 gives 100 + 20 = 120.
  int32_t c = 0;
  for (int shift : {0, 8, 16}) {
    int32_t s = (start >> shift) & 0xFF, e = (end >> shift) & 0xFF;
    c |= ((s + MulDiv(i, e - s, n)) & 0xFF) << shift;
  }
  return c;
}

}  // namespace

void TfrxBrushFill::Draw(TCanvas* ACanvas, int32_t X, int32_t Y, int32_t X1, int32_t Y1, double, double) const {
  TCanvas& C = *ACanvas;
  C.Brush().SetStyle(FStyle);
  // The background is filled first and any hatch is laid over it. This does not depend on FStyle,
  // so a bsClear fill with a BackColor still gets its background.
  if (FBackColor != clNone) {
    C.Brush().SetColor(FBackColor);
    C.Brush().SetStyle(bsSolid);
    C.FillRect(TRect{X, Y, X1, Y1});
  }
  // bsClear has no hatch kind (Style - 2 is negative): nothing more is drawn.
  if (FStyle == bsSolid || FStyle == bsClear) return;
  DrawHatch(C, FStyle, ColorToRGB(FForeColor), X, Y, X1, Y1);
}

void TfrxGradientFill::Draw(TCanvas* ACanvas, int32_t X, int32_t Y, int32_t X1, int32_t Y1, double, double) const {
  TCanvas& C = *ACanvas;
  const int32_t W = X1 - X, H = Y1 - Y;
  C.Brush().SetStyle(bsSolid);
  auto color = [&](int32_t i, int32_t n) { return StepColor(FStartColor, FEndColor, i, n); };
  switch (FGradientStyle) {
    case gsHorizontal:
      // Neighbouring bands share an edge and the last ends at X + W, so no gaps appear. With W =
      // 512, band 3 covers pixels 6 and 7; with W below 256 some bands are empty.
      for (int32_t i = 0; i <= 255; ++i) {
        C.Brush().SetColor(color(i, 255));
        C.FillRect(TRect{X + MulDiv(i, W, 256), Y, X + MulDiv(i + 1, W, 256), Y + H});
      }
      break;
    case gsVertical:
      for (int32_t i = 0; i <= 255; ++i) {
        C.Brush().SetColor(color(i, 255));
        C.FillRect(TRect{X, Y + MulDiv(i, H, 256), X + W, Y + MulDiv(i + 1, H, 256)});
      }
      break;
    case gsElliptic: {
      std::optional<TRegion> saved = C.ClipRegion();
      // The first ellipses reach outside the box so that they cover its corners, and the clip cuts
      // them to the box. The earlier clip region is put back after the loop.
      C.IntersectClipRect(TRect{X, Y, X + W, Y + H});
      C.Pen().SetStyle(psClear);
      double x0 = X - W / 4.0, x1 = X + W + W / 4.0, y0 = Y - H / 4.0, y1 = Y + H + H / 4.0;
      // In 155 steps each side moves from a quarter outside the box to its middle. With W = 620,
      // x0 starts at X - 155 and sx is 465 / 155 = 3, so after 155 steps x0 is X + 310.
      const double sx = (W / 4.0 + W / 2.0) / 155, sy = (H / 4.0 + H / 2.0) / 155;
      for (int32_t i = 0; i <= 155; ++i) {
        x0 += sx;
        x1 -= sx;
        y0 += sy;
        y1 -= sy;
        C.Brush().SetColor(color(i, 155));
        C.Ellipse(static_cast<int32_t>(Trunc(x0)), static_cast<int32_t>(Trunc(y0)), static_cast<int32_t>(Trunc(x1)),
                  static_cast<int32_t>(Trunc(y1)));
      }
      C.SetClipRegion(saved);
      break;
    }
    case gsRectangle: {
      C.Pen().SetStyle(psClear);
      C.Pen().SetMode(pmCopy);
      double x0 = X, x1 = X + W, y0 = Y, y1 = Y + H;
      // A side crosses half the box in 255 steps, hence 2 * 255 = 510. Each rectangle overpaints
      // the middle of the one before, so the loop must run from the outside in.
      const double sx = W / 510.0, sy = H / 510.0;
      for (int32_t i = 0; i <= 255; ++i) {
        x0 += sx;
        x1 -= sx;
        y0 += sy;
        y1 -= sy;
        C.Brush().SetColor(color(i, 255));
        C.FillRect(TRect{static_cast<int32_t>(Trunc(x0)), static_cast<int32_t>(Trunc(y0)),
                         static_cast<int32_t>(Trunc(x1)), static_cast<int32_t>(Trunc(y1))});
      }
      C.Pen().SetStyle(psSolid);
      break;
    }
    case gsVertCenter: {
      const int32_t half = H / 2;
      if (half == 0) break;  // a box of height 0 or 1 has no row between its edges
      // Rows are painted in pairs from both edges inwards, and the last step has the pure end
      // colour. With H = 11, half is 5 and step 5 puts both calls on row Y + 5.
      for (int32_t i = 0; i <= half; ++i) {
        C.Brush().SetColor(color(i, half));
        C.FillRect(TRect{X, Y + i, X + W, Y + i + 1});
        C.FillRect(TRect{X, Y + H - i - 1, X + W, Y + H - i});
      }
      break;
    }
    case gsHorizCenter: {
      const int32_t half = W / 2;
      // Leaves before half could become a zero divisor in StepColor.
      if (half == 0) break;
      for (int32_t i = 0; i <= half; ++i) {
        C.Brush().SetColor(color(i, half));
        C.FillRect(TRect{X + i, Y, X + i + 1, Y + H});
        C.FillRect(TRect{X + W - i - 1, Y, X + W - i, Y + H});
      }
      break;
    }
  }
}

void TfrxGlassFill::Draw(TCanvas* ACanvas, int32_t X, int32_t Y, int32_t X1, int32_t Y1, double, double) const {
  if (FColor == clNone) return;
  TCanvas& C = *ACanvas;
  const int32_t c = ColorToRGB(FColor);
  int32_t light = 0;
  for (int shift : {0, 8, 16}) {
    int32_t ch = (c >> shift) & 0xFF;
    // Each channel moves towards 255 by the share FBlend: 128 with 0.5 gives 128 + 64 = 192. The
    // minimum caps a blend above 1.
    light |= static_cast<int32_t>(std::min<int64_t>(255, ch + Round((255 - ch) * FBlend))) << shift;
  }
  TBrush saved;
  saved.Assign(C.Brush());
  C.Brush().SetStyle(bsSolid);
  C.Brush().SetColor(FColor);
  C.FillRect(TRect{X, Y, X1, Y1});
  C.Brush().SetColor(light);
  // The light part takes the odd pixel: in a box 11 wide, foVertical lights columns 0 to 5 and
  // foVerticalMirror columns 5 to 10.
  switch (FOrient) {
    case foVertical: C.FillRect(TRect{X, Y, X1 - (X1 - X) / 2, Y1}); break;
    case foHorizontal: C.FillRect(TRect{X, Y, X1, Y1 - (Y1 - Y) / 2}); break;
    case foVerticalMirror: C.FillRect(TRect{X + (X1 - X) / 2, Y, X1, Y1}); break;
    case foHorizontalMirror: C.FillRect(TRect{X, Y + (Y1 - Y) / 2, X1, Y1}); break;
  }
  C.Brush().SetColor(saved.Color());
  C.Brush().SetStyle(saved.Style());
  // The hatch covers both halves in a colour a little darker than the light one, 0xC0C0C0 giving
  // 0xBABABA. DrawHatch saves and restores the brush for itself, so it can follow the restore
  // above.
  if (FHatch) DrawHatch(C, bsBDiagonal, static_cast<int32_t>(static_cast<uint32_t>(light) - 394758u), X, Y, X1, Y1);
}

}  // namespace vemora
