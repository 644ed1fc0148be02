// Drawing of the view base, the shape view, bands, the subreport and the report page's
// background.

#include <algorithm>
#include <optional>

#include "platform/graphics/Canvas.h"
#include "platform/rtl/Math.h"
#include "report/DrawHelpers.h"
#include "report/frxBands.h"
#include "report/frxPages.h"
#include "report/frxPictureView.h"
#include "report/frxView.h"

namespace vemora {

namespace {

inline int32_t Nearest(double v) { return static_cast<int32_t>(Round(v)); }

// The canvas pen as a plain one (no end caps or dash pattern of its own).
void SetPlainPen(TPen& pen, int32_t color, int32_t width, TPenStyle style) {
  // The canvas keeps the pen settings of whatever was drawn before, so each attribute is set anew.
  pen.SetGeometric(pecRound);
  pen.SetMode(pmCopy);
  pen.SetColor(color);
  pen.SetWidth(width);
  pen.SetStyle(style);
}

}  // namespace

// ---- TfrxView ----------------------------------------------------------------------------------

void TfrxView::BeginDraw(TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) {
  // The other drawing methods read the canvas, scale and pixel edges from these fields, so this
  // must run before any of them, and again whenever the geometry changes.
  FCanvas = Canvas;
  FScaleX = ScaleX;
  FScaleY = ScaleY;
  FOffsetX = OffsetX;
  FOffsetY = OffsetY;
  const double shadow = FFrame.DropShadow() ? FFrame.ShadowWidth() : 0;
  const TfrxPixelSpan x = frxViewSpan(AbsLeft(), Width(), shadow, ScaleX, OffsetX);
  const TfrxPixelSpan y = frxViewSpan(AbsTop(), Height(), shadow, ScaleY, OffsetY);
  FX = x.From;
  FX1 = x.To;
  FY = y.From;
  FY1 = y.To;
  FDX = FX1 - FX;
  FDY = FY1 - FY;
  // The horizontal scale alone decides the pixel width of the frame, for horizontal and vertical
  // lines alike.
  FFrameWidth = Nearest(FFrame.Width() * ScaleX);
}

void TfrxView::DrawBackground() {
  const double W = FFrame.Width();
  // The fill grows by half the frame width on each side that has a line, so that it reaches under
  // the frame. An odd width adds one more pixel at the right and bottom: 3 pixels at scale 1 move
  // the left edge by 2 and the right edge by 3.
  const int32_t hx = Nearest(W * FScaleX / 2), hy = Nearest(W * FScaleY / 2);
  int32_t l = FX, t = FY, r = FX1, b = FY1;
  const TfrxFrameTypes typ = FFrame.Typ();
  if (typ & frxFrameTypeBit(ftLeft)) l -= hx;
  if (typ & frxFrameTypeBit(ftRight)) r += hx + Nearest(W * FScaleX) % 2;
  if (typ & frxFrameTypeBit(ftTop)) t -= hy;
  if (typ & frxFrameTypeBit(ftBottom)) b += hy + Nearest(W * FScaleY) % 2;
  FFill->Draw(FCanvas, l, t, r, b, FScaleX, FScaleY);
}

void TfrxView::DrawFrame() { FFrame.Draw(FCanvas, FX, FY, FX1, FY1, FScaleX, FScaleY); }

void TfrxView::DrawThickLine(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t w) {
  frxDrawThickLine(*FCanvas, x, y, x1, y1, w);
}

void TfrxView::Draw(TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) {
  BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  // The background comes first because it extends under the frame lines and would otherwise cover
  // them.
  DrawBackground();
  DrawFrame();
}

// ---- TfrxShapeView -----------------------------------------------------------------------------

void TfrxShapeView::PaintShape() {
  TCanvas& C = *FCanvas;
  const bool diagonal = FShape == skDiagonal1 || FShape == skDiagonal2;
  // The right and bottom edges of a rectangle are exclusive, so one is added to make the shape
  // reach FX1 and FY1.
  const TRect box{FX, FY, FX1 + 1, FY1 + 1};
  // A curve of 0 means a quarter of the shorter side: 100 by 60 pixels gives 15. Otherwise the
  // curve counts in steps of ten units, so 2 at scale 1.5 gives 30.
  const int32_t c = FCurve == 0 ? std::min(FDX, FDY) / 4 : Nearest(FCurve * FScaleX * 10);
  const std::vector<TPoint> triangle{{FX1, FY1}, {FX, FY1}, {FX + FDX / 2, FY}, {FX1, FY1}};
  const std::vector<TPoint> diamond{
      {FX + FDX / 2, FY}, {FX1, FY + FDY / 2}, {FX + FDX / 2, FY1}, {FX, FY + FDY / 2}};

  if (!diagonal && frxFillTypeOf(FFill.get()) != ftBrush) {
    // A gradient or glass fill is painted through the outline as clip.
    std::optional<TRegion> saved = C.ClipRegion();
    TRegion outline;
    switch (FShape) {
      case skRoundRectangle: outline = TRegion::FromRoundRect(box, c, c); break;
      case skEllipse: outline = TRegion::FromEllipse(box); break;
      case skTriangle: outline = TRegion::FromPolygon(triangle); break;
      case skDiamond: outline = TRegion::FromPolygon(diamond); break;
      default: outline = TRegion::FromRect(box); break;
    }
    // The outline is intersected with a clip already in force, so the fill cannot spill outside
    // the area the caller allowed.
    C.SetClipRegion(saved ? saved->Intersected(outline) : outline);
    DrawBackground();
    // The outline is drawn over the fill by the switch below, and a solid brush there would paint
    // the fill over.
    C.Brush().SetStyle(bsClear);
    C.SetClipRegion(saved);
  }
  switch (FShape) {
    case skRectangle: C.Rectangle(box); break;
    case skRoundRectangle: C.RoundRect(box.Left, box.Top, box.Right, box.Bottom, c, c); break;
    case skEllipse: C.Ellipse(box); break;
    case skTriangle: C.Polygon(triangle); break;
    case skDiamond: C.Polygon(diamond); break;
    case skDiagonal1: DrawThickLine(FX, FY1, FX1, FY, FFrameWidth); break;
    case skDiagonal2: DrawThickLine(FX, FY, FX1, FY1, FFrameWidth); break;
  }
}

void TfrxShapeView::DrawShapeOnce(TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) {
  BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  TCanvas& C = *Canvas;
  const int32_t frameColor = FFrame.Color();
  // Without a frame colour the pen is clear, so the shape keeps its interior but gets no outline.
  SetPlainPen(C.Pen(), frameColor, FFrameWidth,
              frameColor == clNone ? psClear : static_cast<TPenStyle>(FFrame.Style()));
  // PaintShape can leave the brush clear, so the style is set again for each pass.
  C.Brush().SetStyle(bsSolid);
  C.SetBkMode(bkOpaque);
  const int32_t color = Color();
  const TBrushStyle brushStyle = BrushStyle();
  // A patterned brush takes two passes: the fill colour first, unless there is none, then the
  // pattern in the frame colour on top.
  if (brushStyle != bsSolid) {
    if (color != clNone) {
      C.Brush().SetColor(color);
      PaintShape();
    }
    C.Brush().SetStyle(brushStyle);
    C.Brush().SetColor(frameColor);
    PaintShape();
  } else {
    if (color == clNone)
      C.Brush().SetStyle(bsClear);
    else
      C.Brush().SetColor(color);
    PaintShape();
  }
}

void TfrxShapeView::Draw(TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) {
  if (FFrame.Style() != fsDouble) {
    DrawShapeOnce(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
    return;
  }
  // A double frame is drawn as two solid shapes, the second one inset. The style and the geometry
  // of the object itself are changed for this and put back at the end.
  FFrame.SetStyle(fsSolid);
  const double l = Left(), t = Top(), w = Width(), h = Height();
  const double W = FFrame.Width();
  DrawShapeOnce(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  switch (FShape) {
    case skRectangle:
    case skRoundRectangle:
    case skEllipse:
      // The inset is 2 frame widths on each side. With W = 1, a 100 by 50 shape at 10,10 is drawn
      // again as 96 by 46 at 12,12.
      SetLeft(l + 2 * W);
      SetTop(t + 2 * W);
      SetWidth(w - 4 * W);
      SetHeight(h - 4 * W);
      break;
    case skTriangle:
      // The slanted sides need a larger inset than the base: the top moves down by 4 W, while the
      // bottom rises by 2 W, since the height shrinks by 6 W.
      SetLeft(l + 4 * W);
      SetTop(t + 4 * W);
      SetWidth(w - 8 * W);
      SetHeight(h - 6 * W);
      break;
    case skDiamond:
      SetLeft(l + 3 * W);
      SetTop(t + 3 * W);
      SetWidth(w - 6 * W);
      SetHeight(h - 6 * W);
      break;
    case skDiagonal1:
    case skDiagonal2:
      // A diagonal keeps its size and is only shifted, which gives a second line parallel to the
      // first.
      SetLeft(l + 2 * W);
      break;
  }
  DrawShapeOnce(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  FFrame.SetStyle(fsDouble);
  SetLeft(l);
  SetTop(t);
  SetWidth(w);
  SetHeight(h);
}

// ---- bands and subreport -----------------------------------------------------------------------

void TfrxBand::Draw(TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) {
  // At run time a band draws nothing itself: its look reaches the pages through its fill memo.
  if (!IsDesigning()) return;
  const double l = AbsLeft(), t = AbsTop();
  // Both edges are rounded from their own positions rather than from a rounded width, so bands
  // that touch in report units also touch in pixels.
  FFill->Draw(Canvas, Nearest(l * ScaleX + OffsetX), Nearest(t * ScaleY + OffsetY),
              Nearest((l + Width()) * ScaleX + OffsetX), Nearest((t + Height()) * ScaleY + OffsetY), ScaleX, ScaleY);
}

void TfrxSubreport::Draw(TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) {
  TfrxView::Draw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  TCanvas& C = *Canvas;
  // The base drawing has set FX and FY for the caption. The font is copied before its height is
  // scaled, since copying afterwards would bring back the unscaled height.
  C.Font().Assign(Font());
  C.Font().SetHeight(Nearest(Font()->Height() * ScaleY));
  C.Brush().SetStyle(bsClear);
  C.TextOut(FX + 2, FY + 2, Name());
}

// ---- report page -------------------------------------------------------------------------------

void TfrxReportPage::Draw(TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) {
  TfrxPictureView& back = *FBackPicture;
  // The picture's size is settled before the visibility test, so it is updated even when nothing
  // is drawn. Stretched, it fills the paper less the margins; otherwise it has its natural size.
  if (FBackPictureStretched) {
    back.SetWidth((PaperWidth() - FLeftMargin - FRightMargin) * fr01cm);
    back.SetHeight((PaperHeight() - FTopMargin - FBottomMargin) * fr01cm);
  } else {
    back.SetWidth(back.Picture()->Width());
    back.SetHeight(back.Picture()->Height());
  }
  if (!FBackPictureVisible || (IsPrinting() && !FBackPicturePrintable)) return;
  // The margins are turned into report units and then scaled, because the offsets are already in
  // canvas pixels.
  back.Draw(Canvas, ScaleX, ScaleY, OffsetX + FLeftMargin * fr01cm * ScaleX, OffsetY + FTopMargin * fr01cm * ScaleY);
}

}  // namespace vemora
