// Vector output of the canvas calls. Positions follow the bitmap canvas: outlines run through
// the centres of the edge pixels, fills cover whole pixels, and text is placed character by
// character at the advances the canvas measured, so a printed page matches the preview.

#include "platform/graphics/PainterCanvas.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "platform/forms/QtText_p.h"
#include "platform/graphics/Graphic.h"
#include "platform/graphics/GraphicsPrivate_p.h"

namespace vemora {

namespace {

QColor Color(TColor c) { return QColor(ToQRgb(c)); }

Qt::BrushStyle HatchStyle(TBrushStyle s) {
  switch (s) {
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern;
    case bsBDiagonal: return Qt::BDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
  }
}

QPen MakePen(const TPen& pen) {
  if (pen.Style() == psClear) return QPen(Qt::NoPen);
  if (pen.Width() <= 1) {
    QPen qp(Color(pen.Color()));
    qp.setWidth(1);
    qp.setCapStyle(Qt::FlatCap);
    QList<qreal> pattern;
    for (int32_t d : CosmeticDashes(pen)) pattern.append(std::max(d, 0));
    if (pattern.size() % 2) pattern.append(pattern.back());
    if (!pattern.isEmpty()) qp.setDashPattern(pattern);
    return qp;
  }
  return GeometricQPen(pen, Color(pen.Color()));
}

// The painter's state for one call: saved, clipped to the canvas's clip region, restored.
class TPaintScope {
 public:
  TPaintScope(QPainter& p, const TCanvas& c) : P(p) {
    P.save();
    P.setRenderHint(QPainter::Antialiasing, false);
    if (c.ClipRegion()) P.setClipRegion(c.ClipRegion()->Impl().Region, Qt::IntersectClip);
  }
  ~TPaintScope() { P.restore(); }
  QPainter& P;
};

}  // namespace

TSize TPainterCanvas::DeviceSize() const {
  if (FPainter == nullptr || FPainter->device() == nullptr) return TSize{0, 0};
  return TSize{FPainter->device()->width(), FPainter->device()->height()};
}

namespace {

// The interior with the brush (hatches over the background colour when it is opaque) and the
// outline with the pen.
void PaintShape(QPainter& p, const TCanvas& c, const QPainterPath& fill, const QPainterPath& outline) {
  const TBrush& brush = c.Brush();
  if (brush.Style() != bsClear && !fill.isEmpty()) {
    if (brush.Style() != bsSolid && c.BkMode() == bkOpaque) p.fillPath(fill, Color(c.BkColor()));
    p.fillPath(fill, QBrush(Color(brush.Color()), HatchStyle(brush.Style())));
  }
  if (c.Pen().Style() != psClear && !outline.isEmpty()) p.strokePath(outline, MakePen(c.Pen()));
}

// Where a line passes a point so that the painter covers the bitmap canvas's pixels: through
// the pixel's centre for odd widths of three and more, through its corner otherwise (the
// painter puts one-pixel lines right of and below the point, and even widths straddle it).
QPointF Centre(const TPoint& pt, const TPen& pen) {
  const double o = pen.Width() > 1 && pen.Width() % 2 == 1 ? 0.5 : 0.0;
  return QPointF(pt.X + o, pt.Y + o);
}

// The outline box of a rectangle-like shape: through the edge pixels, or inside the frame.
QRectF OutlineBox(const TRect& r, const TPen& pen) {
  const double inset = pen.Style() == psInsideFrame ? std::max(1, pen.Width()) / 2.0 : 0.5;
  return QRectF(r.Left + inset, r.Top + inset, r.Width() - 2 * inset, r.Height() - 2 * inset);
}

}  // namespace

void TPainterCanvas::DoPolyline(const std::vector<TPoint>& points) {
  if (FPainter == nullptr) return;
  TPaintScope s(*FPainter, *this);
  QPainterPath path(Centre(points[0], Pen()));
  for (size_t i = 1; i < points.size(); ++i) path.lineTo(Centre(points[i], Pen()));
  if (Pen().Style() != psClear) FPainter->strokePath(path, MakePen(Pen()));
}

void TPainterCanvas::DoPolygon(const std::vector<TPoint>& points) {
  if (FPainter == nullptr) return;
  TPaintScope s(*FPainter, *this);
  QPolygonF fill, outline;
  for (const TPoint& pt : points) {
    fill << QPointF(pt.X, pt.Y);
    outline << Centre(pt, Pen());
  }
  QPainterPath f, o;
  f.setFillRule(Qt::OddEvenFill);
  f.addPolygon(fill);
  f.closeSubpath();
  o.addPolygon(outline);
  o.closeSubpath();
  PaintShape(*FPainter, *this, f, o);
}

void TPainterCanvas::DoRectangle(const TRect& r) {
  if (FPainter == nullptr) return;
  TPaintScope s(*FPainter, *this);
  QPainterPath f, o;
  if (Pen().Style() == psClear) {
    f.addRect(QRectF(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
  } else {
    f.addRect(QRectF(r.Left, r.Top, r.Width(), r.Height()));
    o.addRect(OutlineBox(r, Pen()));
  }
  PaintShape(*FPainter, *this, f, o);
}

void TPainterCanvas::DoRoundRect(const TRect& r, int32_t cornerW, int32_t cornerH) {
  if (FPainter == nullptr) return;
  TPaintScope s(*FPainter, *this);
  QPainterPath path;
  path.addRoundedRect(QRectF(r.Left + 0.5, r.Top + 0.5, r.Width() - 1, r.Height() - 1), cornerW / 2.0, cornerH / 2.0);
  PaintShape(*FPainter, *this, path, path);
}

void TPainterCanvas::DoEllipse(const TRect& r) {
  if (FPainter == nullptr) return;
  TPaintScope s(*FPainter, *this);
  QPainterPath path;
  path.addEllipse(QRectF(r.Left + 0.5, r.Top + 0.5, r.Width() - 1, r.Height() - 1));
  PaintShape(*FPainter, *this, path, path);
}

void TPainterCanvas::DoFillRect(const TRect& r) {
  if (FPainter == nullptr || Brush().Style() == bsClear) return;
  TPaintScope s(*FPainter, *this);
  QPainterPath path;
  path.addRect(QRectF(r.Left, r.Top, r.Width(), r.Height()));
  if (Brush().Style() != bsSolid && BkMode() == bkOpaque) FPainter->fillPath(path, Color(BkColor()));
  FPainter->fillPath(path, QBrush(Color(Brush().Color()), HatchStyle(Brush().Style())));
}

void TPainterCanvas::DoFrameRect(const TRect& r) {
  if (FPainter == nullptr) return;
  TPaintScope s(*FPainter, *this);
  const QColor c = Color(Brush().Color());
  FPainter->fillRect(QRect(r.Left, r.Top, r.Width(), 1), c);
  FPainter->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), c);
  FPainter->fillRect(QRect(r.Left, r.Top, 1, r.Height()), c);
  FPainter->fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), c);
}

void TPainterCanvas::DoExtTextOut(const TTextRun& run) {
  if (FPainter == nullptr) return;
  TPaintScope s(*FPainter, *this);
  QPainter& p = *FPainter;
  const TFontInstance& f = FontInstance();
  const TTextMetric& tm = f.Metrics();
  if (run.Rect && (run.Options & ETO_CLIPPED))
    p.setClipRect(QRect(run.Rect->Left, run.Rect->Top, run.Rect->Width(), run.Rect->Height()), Qt::IntersectClip);
  if (run.Rect && (run.Options & ETO_OPAQUE))
    p.fillRect(QRect(run.Rect->Left, run.Rect->Top, run.Rect->Width(), run.Rect->Height()), Color(BkColor()));

  std::vector<int32_t> adv(run.Text.size());
  int64_t total = 0;
  for (size_t i = 0; i < run.Text.size(); ++i) {
    adv[i] = i < run.Dx.size() ? run.Dx[i] : f.CharWidth(run.Text[i]);
    total += adv[i];
  }
  p.translate(run.X, run.Y);
  if (Font().Orientation() % 3600 != 0) p.rotate(-Font().Orientation() / 10.0);
  if (!(run.Rect && (run.Options & ETO_OPAQUE)) && BkMode() == bkOpaque && !run.Text.empty())
    p.fillRect(QRectF(0, 0, static_cast<double>(total), tm.tmHeight), Color(BkColor()));

  QFont qf(MapFontFamily(ToQString(Font().Name())));
  qf.setPixelSize(std::max(1, tm.tmHeight - tm.tmInternalLeading));
  const TFontStyles st = Font().Style();
  qf.setBold(st & (1 << fsBold));
  qf.setItalic(st & (1 << fsItalic));
  qf.setUnderline(st & (1 << fsUnderline));
  qf.setStrikeOut(st & (1 << fsStrikeOut));
  qf.setKerning(false);
  p.setFont(qf);
  p.setPen(Color(Font().Color()));
  double pos = 0;
  for (size_t i = 0; i < run.Text.size(); ++i) {
    const char16_t c = run.Text[i];
    // A surrogate pair is one character drawn at the first unit's place.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < run.Text.size()) {
      p.drawText(QPointF(pos, tm.tmAscent), ToQString(UnicodeStringView(run.Text).substr(i, 2)));
      pos += adv[i] + adv[i + 1];
      ++i;
      continue;
    }
    if (c > 32 || (st & ((1 << fsUnderline) | (1 << fsStrikeOut)))) {
      // Symbol codes are drawn as the Unicode shapes the measuring face gave them, as on screen.
      const char32_t shown = f.SymbolMap() ? WingdingsToUnicode(c) : c;
      p.drawText(QPointF(pos, tm.tmAscent), QString::fromUcs4(&shown, 1));
    }
    pos += adv[i];
  }
}

void TPainterCanvas::DoStretchDraw(const TRect& r, const TGraphic& graphic) {
  if (FPainter == nullptr) return;
  const TRasterImpl* raster = graphic.Raster();
  if (raster == nullptr) {
    // A recording plays its calls onto this canvas.
    graphic.DrawOn(*this, r);
    return;
  }
  TPaintScope s(*FPainter, *this);
  QImage img = raster->Image;
  if (r.Width() < 0 || r.Height() < 0) img = img.mirrored(r.Width() < 0, r.Height() < 0);
  const QRect dest(std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::abs(r.Width()), std::abs(r.Height()));
  FPainter->drawImage(dest, img);
}

void TPainterCanvas::DoCopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) {
  auto* bitmap = dynamic_cast<TBitmapCanvas*>(&source);
  if (FPainter == nullptr || bitmap == nullptr) return;
  TPaintScope s(*FPainter, *this);
  FPainter->drawImage(QRect(dest.Left, dest.Top, dest.Width(), dest.Height()), bitmap->Impl().Image,
                      QRect(sourceRect.Left, sourceRect.Top, sourceRect.Width(), sourceRect.Height()));
}

void TPainterCanvas::DoSetPixel(int32_t x, int32_t y, TColor c) {
  if (FPainter == nullptr) return;
  TPaintScope s(*FPainter, *this);
  FPainter->fillRect(QRect(x, y, 1, 1), Color(c));
}

}  // namespace vemora
