// The raster device: every shape becomes a coverage mask (drawn without antialiasing by
// QPainter, or pixel by pixel for one-pixel lines), which is then combined with the image
// inside the clip region using the pen's raster operation or the brush's hatch.

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/graphics/Graphic.h"
#include "platform/graphics/GraphicsPrivate_p.h"

namespace vemora {

namespace {

// Pen positions beyond this many pixels from the origin draw nothing any picture shows.
constexpr double kFarPen = 1 << 28;

// Combines pen colour p with image pixel d, bit by bit. The inverting modes also flip the unused
// top byte, so the result is cut to 24 bits and the top byte set again: pmNot on white 0xFFFFFFFF
// gives 0, stored as 0xFF000000. With pmXor, drawing the same thing twice restores the image.
uint32_t ApplyRop(TPenMode mode, uint32_t p, uint32_t d) {
  uint32_t r;
  switch (mode) {
    case pmBlack: r = 0; break;
    case pmWhite: r = 0xFFFFFF; break;
    case pmNop: r = d; break;
    case pmNot: r = ~d; break;
    case pmCopy: r = p; break;
    case pmNotCopy: r = ~p; break;
    case pmMergePenNot: r = p | ~d; break;
    case pmMaskPenNot: r = p & ~d; break;
    case pmMergeNotPen: r = ~p | d; break;
    case pmMaskNotPen: r = ~p & d; break;
    case pmMerge: r = p | d; break;
    case pmNotMerge: r = ~(p | d); break;
    case pmMask: r = p & d; break;
    case pmNotMask: r = ~(p & d); break;
    case pmXor: r = p ^ d; break;
    case pmNotXor: r = ~(p ^ d); break;
    default: r = p;
  }
  return 0xFF000000u | (r & 0xFFFFFFu);
}

}  // namespace

// Returns eight rows of eight pixels, leftmost pixel in the highest bit, or null for a style
// without a hatch. Null stands for solid and clear alike, so callers must deal with bsClear
// themselves. The table order must follow the enumerators from bsHorizontal to bsDiagCross.
const uint8_t* HatchPattern(TBrushStyle style) {
  static const uint8_t patterns[6][8] = {
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF},  // horizontal
      {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
      {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal "\"
      {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal "/"
      {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0xFF},  // cross
      {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
  };
  if (style < bsHorizontal || style > bsDiagCross) return nullptr;
  return patterns[style - bsHorizontal];
}

// Lengths in pixels, alternately drawn and skipped, starting with a drawn one. An empty list means
// an unbroken line.
const std::vector<int32_t>& CosmeticDashes(const TPen& pen) {
  static const std::vector<int32_t> solid, dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3},
      alternate{1, 1};
  switch (pen.Style()) {
    case psDash: return dash;
    case psDot: return dot;
    case psDashDot: return dashDot;
    case psDashDotDot: return dashDotDot;
    case psAlternate: return alternate;
    case psUserStyle: return pen.UserDashes();
    default: return solid;
  }
}

QPen GeometricQPen(const TPen& pen, const QColor& color) {
  const int w = std::max(1, pen.Width());
  QPen qp(color);
  qp.setWidth(w);
  switch (pen.EndCap()) {
    case pecRound: qp.setCapStyle(Qt::RoundCap); break;
    case pecSquare: qp.setCapStyle(Qt::SquareCap); break;
    case pecFlat: qp.setCapStyle(Qt::FlatCap); break;
  }
  qp.setJoinStyle(pen.EndCap() == pecRound ? Qt::RoundJoin : Qt::MiterJoin);
  if (pen.Style() == psUserStyle && !pen.UserDashes().empty()) {
    QList<qreal> pattern;
    // Qt measures dashes in pen widths, so pixel lengths are divided by the width: a dash of 12
    // pixels with a pen 4 wide becomes 3.
    for (int32_t d : pen.UserDashes()) pattern.append(std::max(d, 0) / double(w));
    // Qt needs an even number of entries; an odd list repeats its last length.
    if (pattern.size() % 2) pattern.append(pattern.back());
    qp.setDashPattern(pattern);
  }
  return qp;
}

// ---- the raster device's helpers ----

class TRasterOps {
 public:
  TRasterOps(TBitmapCanvas& c, QImage& img) : C(c), Img(img) {}

  // Rectangles of the clip region (or the whole image) inside the given bounds.
  std::vector<QRect> ClipRects(const QRect& bounds) const {
    // Cutting to the image first keeps the row and column indexes of the callers' loops within the
    // pixel data.
    QRect b = bounds.intersected(Img.rect());
    std::vector<QRect> out;
    if (b.isEmpty()) return out;
    if (!C.ClipRegion()) {
      out.push_back(b);
      return out;
    }
    // The rectangles of a QRegion do not overlap, so a pixel is handled once per pass; with an
    // inverting pen mode a second visit would undo the first.
    for (const QRect& r : C.ClipRegion()->Impl().Region) {
      QRect i = r.intersected(b);
      if (!i.isEmpty()) out.push_back(i);
    }
    return out;
  }

  bool Visible(int x, int y) const {
    if (x < 0 || y < 0 || x >= Img.width() || y >= Img.height()) return false;
    return !C.ClipRegion() || C.ClipRegion()->Impl().Region.contains(QPoint(x, y));
  }

  void Plot(int x, int y, uint32_t rgb, TPenMode mode) {
    if (!Visible(x, y)) return;
    // scanLine gives the image its own copy of the pixels if they are shared, so images copied
    // from this one earlier keep their content.
    QRgb* p = reinterpret_cast<QRgb*>(Img.scanLine(y)) + x;
    *p = ApplyRop(mode, rgb, *p);
  }

  // The brush over rect r (device pixels), solid or hatched.
  void FillBrush(const QRect& r, const TBrush& brush) {
    // Needed before the hatch lookup: a clear brush has no hatch either and would be painted as
    // solid below.
    if (brush.Style() == bsClear) return;
    const uint8_t* hatch = HatchPattern(brush.Style());
    uint32_t fg = ToQRgb(brush.Color()) & 0xFFFFFF;
    uint32_t bg = ToQRgb(C.BkColor()) & 0xFFFFFF;
    bool opaque = C.BkMode() == bkOpaque;
    for (const QRect& cr : ClipRects(r)) {
      for (int y = cr.top(); y <= cr.bottom(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(Img.scanLine(y));
        for (int x = cr.left(); x <= cr.right(); ++x) {
          // The hatch is anchored to the image's origin, not to the rectangle, so neighbouring
          // fills line up. Pixel (10, 3) reads row 3 and bit 0x80 >> 2, which is 0x20. In
          // transparent mode the gaps keep what the image had.
          if (!hatch) {
            line[x] = 0xFF000000u | fg;
          } else if (hatch[y & 7] & (0x80 >> (x & 7))) {
            line[x] = 0xFF000000u | fg;
          } else if (opaque) {
            line[x] = 0xFF000000u | bg;
          }
        }
      }
    }
  }

  // Combines a coverage mask (Grayscale8, origin at ox, oy) with the image: pen colour through
  // the raster operation, or the brush.
  void ApplyMask(const QImage& mask, int ox, int oy, const TBrush* brush, uint32_t penRgb, TPenMode mode) {
    // A null brush selects the pen path, where the mode applies; with a brush the mode is ignored
    // and pixels are replaced. A clear brush must be held back by the caller, as its missing hatch
    // reads as solid.
    const uint8_t* hatch = brush ? HatchPattern(brush->Style()) : nullptr;
    uint32_t fg = brush ? (ToQRgb(brush->Color()) & 0xFFFFFF) : penRgb;
    uint32_t bg = ToQRgb(C.BkColor()) & 0xFFFFFF;
    bool opaque = C.BkMode() == bkOpaque;
    for (const QRect& cr : ClipRects(QRect(ox, oy, mask.width(), mask.height()))) {
      for (int y = cr.top(); y <= cr.bottom(); ++y) {
        const uint8_t* m = mask.constScanLine(y - oy);
        QRgb* line = reinterpret_cast<QRgb*>(Img.scanLine(y));
        for (int x = cr.left(); x <= cr.right(); ++x) {
          // Masks are painted white on black without antialiasing, so half coverage cleanly splits
          // inside from outside.
          if (m[x - ox] < 128) continue;
          if (brush) {
            if (!hatch) line[x] = 0xFF000000u | fg;
            else if (hatch[y & 7] & (0x80 >> (x & 7))) line[x] = 0xFF000000u | fg;
            else if (opaque) line[x] = 0xFF000000u | bg;
          } else {
            line[x] = ApplyRop(mode, fg, line[x]);
          }
        }
      }
    }
  }

  // A mask covering bounds, painted by paint(QPainter&) in device coordinates.
  template <class F>
  void WithMask(const QRect& bounds, F paint, const TBrush* brush, uint32_t penRgb, TPenMode mode) {
    // The mask never grows beyond the image, however large the shape is.
    QRect b = bounds.intersected(Img.rect());
    if (b.isEmpty()) return;
    QImage mask(b.size(), QImage::Format_Grayscale8);
    mask.fill(0);
    {
      // The painter lives in its own block so that it has finished before the mask is read.
      QPainter p(&mask);
      p.setRenderHint(QPainter::Antialiasing, false);
      // Lets paint use device coordinates: with bounds starting at (100, 50), a point drawn at
      // (120, 60) lands at (20, 10) of the mask.
      p.translate(-b.left(), -b.top());
      paint(p);
    }
    ApplyMask(mask, b.left(), b.top(), brush, penRgb, mode);
  }

  // One-pixel line from a to b without b; dash state carried in dashPos.
  void CosmeticLine(TPoint a, TPoint b, const TPen& pen, int64_t& dashPos) {
    // The longer axis gives the number of pixels the walk visits. The differences are taken in 64
    // bits because two far-apart 32-bit coordinates could overflow.
    const int64_t steps = std::max(std::llabs(int64_t{b.X} - a.X), std::llabs(int64_t{b.Y} - a.Y));
    // For a bitmap of 800 by 600 the limit is 4 * 1400 + 64 = 5664 steps.
    const int64_t reach = 4 * (int64_t{Img.width()} + Img.height()) + 64;
    if (steps <= reach) {
      WalkLine(a, b, pen, dashPos);
      return;
    }
    // A line reaching far beyond the bitmap (a picture's points can lie anywhere) is walked only
    // over its part near the bitmap, with the dash pattern where the whole walk would have it:
    // pixel by pixel it could take billions of steps.
    const int64_t start = dashPos;
    const double x0 = a.X, y0 = a.Y, dx = static_cast<double>(b.X) - a.X, dy = static_cast<double>(b.Y) - a.Y;
    double t0 = 0, t1 = 1;
    // Narrows the visible part t0..t1 of the line, with 0 at a and 1 at b, against one edge. A
    // negative p means the line enters across that edge, so t0 rises; a positive p means it
    // leaves, so t1 falls. With p at 0 the line runs parallel to the edge and survives only if it
    // lies on the inner side. False means that nothing remains.
    auto clip = [&](double p, double q) {
      if (p == 0) return q >= 0;
      const double r = q / p;
      if (p < 0) {
        if (r > t1) return false;
        t0 = std::max(t0, r);
      } else {
        if (r < t0) return false;
        t1 = std::min(t1, r);
      }
      return true;
    };
    // The edges lie a little outside the bitmap, so the rounded end points of the cut line fall
    // beyond the visible pixels.
    const double left = -2, top = -2, right = Img.width() + 1.0, bottom = Img.height() + 1.0;
    if (clip(-dx, x0 - left) && clip(dx, right - x0) && clip(-dy, y0 - top) && clip(dy, bottom - y0)) {
      const TPoint from{static_cast<int32_t>(std::lround(x0 + t0 * dx)), static_cast<int32_t>(std::lround(y0 + t0 * dy))};
      const TPoint to{static_cast<int32_t>(std::lround(x0 + t1 * dx)), static_cast<int32_t>(std::lround(y0 + t1 * dy))};
      // The dash position moves on by the steps skipped: a line of 1000000 steps that enters at t0
      // = 0.25 starts its pattern 250000 further along.
      dashPos = start + static_cast<int64_t>(t0 * static_cast<double>(steps));
      WalkLine(from, to, pen, dashPos);
    }
    // Set from the full length whether or not anything was drawn, replacing the advance WalkLine
    // made, so the next segment continues the pattern as if the whole line had been walked.
    dashPos = start + steps;
  }

  // The pixel walk of CosmeticLine, for lines whose steps fit the bitmap's reach.
  void WalkLine(TPoint a, TPoint b, const TPen& pen, int64_t& dashPos) {
    const std::vector<int32_t>& dashes = CosmeticDashes(pen);
    int64_t period = 0;
    for (int32_t d : dashes) period += std::max(d, 0);
    uint32_t rgb = ToQRgb(pen.Color()) & 0xFFFFFF;
    uint32_t bk = ToQRgb(C.BkColor()) & 0xFFFFFF;
    bool opaque = C.BkMode() == bkOpaque;
    // Bresenham's walk with dy kept negative, so that one error term serves both axes. From (0, 0)
    // to (3, 1) it starts with err 2 and plots (0, 0), (1, 0) and (2, 1).
    int dx = std::abs(b.X - a.X), dy = -std::abs(b.Y - a.Y);
    int sx = a.X < b.X ? 1 : -1, sy = a.Y < b.Y ? 1 : -1;
    int err = dx + dy;
    int x = a.X, y = a.Y;
    // The end pixel is left to the next segment, so a joint is plotted once, which matters for
    // inverting modes. A line whose ends coincide draws nothing.
    while (!(x == b.X && y == b.Y)) {
      bool on = true;
      if (period > 0) {
        // Finds the entry that holds this step; even entries are drawn. With {18, 6} and dashPos
        // 20, p drops to 2 in entry 1, a gap.
        int64_t p = dashPos % period;
        size_t i = 0;
        while (i < dashes.size() && p >= dashes[i]) p -= dashes[i++];
        on = (i % 2) == 0;
      }
      if (on) Plot(x, y, rgb, pen.Mode());
      else if (opaque) Plot(x, y, bk, pmCopy);
      ++dashPos;
      // Both tests use the error from before this step, so both can pass, and the walk then moves
      // diagonally.
      int e2 = 2 * err;
      if (e2 >= dy) { err += dy; x += sx; }
      if (e2 <= dx) { err += dx; y += sy; }
    }
  }

  bool IsCosmetic(const TPen& pen) const { return pen.Width() <= 1; }

  QPen WidePen(const TPen& pen) const { return GeometricQPen(pen, Qt::white); }

  int PenWidth(const TPen& pen) const { return std::max(1, pen.Width()); }

  // Polyline with the canvas pen; closed adds the segment back to the start.
  void StrokePolyline(const std::vector<TPoint>& pts, bool closed) {
    const TPen& pen = C.Pen();
    if (pen.Style() == psClear || pts.size() < 2) return;
    if (IsCosmetic(pen)) {
      // One dash position runs through all segments, so the pattern carries on round the corners
      // instead of starting again.
      int64_t dashPos = 0;
      for (size_t i = 0; i + 1 < pts.size(); ++i) CosmeticLine(pts[i], pts[i + 1], pen, dashPos);
      if (closed) CosmeticLine(pts.back(), pts.front(), pen, dashPos);
      return;
    }
    int w = PenWidth(pen);
    QRect bounds = Bounds(pts).adjusted(-w - 2, -w - 2, w + 2, w + 2);
    QPen qp = WidePen(pen);
    // Where the stroke runs: through the pixels' centres for odd widths, and between pixels for
    // even ones, so the extra pixel of an even width lies above or left as on the platform.
    const double o = w % 2 ? 0.5 : 0.0;
    if (pen.Style() == psUserStyle && !pen.UserDashes().empty()) {
      // Dashes walked by hand: a dash of length 0 with round caps is a dot, which the painter's
      // own dasher leaves out.
      qp.setStyle(Qt::SolidLine);
      const std::vector<int32_t>& dashes = pen.UserDashes();
      WithMask(bounds, [&](QPainter& p) {
        p.setPen(qp);
        size_t di = 0;
        // What remains of the current dash or gap, kept across corners. With {10, 5}, a segment of
        // 12 takes the dash and 2 of the gap, and the next segment begins with the other 3.
        double left = std::max(dashes[0], 0);
        bool on = true;
        std::vector<TPoint> path = pts;
        if (closed) path.push_back(pts.front());
        for (size_t i = 0; i + 1 < path.size(); ++i) {
          QPointF a(path[i].X + o, path[i].Y + o), b(path[i + 1].X + o, path[i + 1].Y + o);
          double len = std::hypot(b.x() - a.x(), b.y() - a.y()), pos = 0;
          // Repeated points give no direction, and dividing by their length would spoil the
          // positions.
          if (len == 0) continue;
          QPointF dir = (b - a) / len;
          while (pos < len) {
            double step = std::min(left, len - pos);
            if (on) {
              QPointF s0 = a + dir * pos, s1 = a + dir * (pos + step);
              // Reached when the pattern's very first entry is 0; dots for later zero entries are
              // drawn where the walk moves to them.
              if (step == 0) {
                if (pen.EndCap() == pecRound) {
                  p.setPen(Qt::NoPen);
                  p.setBrush(Qt::white);
                  p.drawEllipse(s0, w / 2.0, w / 2.0);
                  p.setPen(qp);
                }
              } else {
                p.drawLine(s0, s1);
              }
            }
            pos += step;
            left -= step;
            if (left <= 0) {
              // Zero-length entries are visited once each, so the walk always moves on.
              for (size_t guard = 0; guard < dashes.size() && left <= 0; ++guard) {
                di = (di + 1) % dashes.size();
                // The on state flips at each entry rather than following the index, so an odd list
                // swaps dashes and gaps on every pass: {4} gives 4 drawn, 4 skipped.
                on = !on;
                left = std::max(dashes[di], 0);
                if (left == 0 && on && pen.EndCap() == pecRound) {
                  QPointF s0 = a + dir * pos;
                  p.setPen(Qt::NoPen);
                  p.setBrush(Qt::white);
                  p.drawEllipse(s0, w / 2.0, w / 2.0);
                  p.setPen(qp);
                }
              }
              // No entry has a positive length, so the walk would never advance; the rest of this
              // segment is left.
              if (left <= 0) break;
            }
          }
        }
      }, nullptr, ToQRgb(pen.Color()) & 0xFFFFFF, pen.Mode());
      return;
    }
    WithMask(bounds, [&](QPainter& p) {
      p.setPen(qp);
      // A single path lets the painter use the pen's join at the corners, and closing it joins the
      // last corner too, where separate lines would show two caps.
      QPainterPath path;
      path.moveTo(pts[0].X + o, pts[0].Y + o);
      for (size_t i = 1; i < pts.size(); ++i) path.lineTo(pts[i].X + o, pts[i].Y + o);
      if (closed) path.closeSubpath();
      p.drawPath(path);
    }, nullptr, ToQRgb(pen.Color()) & 0xFFFFFF, pen.Mode());
  }

  // Needs at least one point. Both corners count as inside, so a single point gives a rectangle of
  // one pixel.
  static QRect Bounds(const std::vector<TPoint>& pts) {
    int l = pts[0].X, r = pts[0].X, t = pts[0].Y, b = pts[0].Y;
    for (const TPoint& p : pts) {
      l = std::min(l, p.X); r = std::max(r, p.X);
      t = std::min(t, p.Y); b = std::max(b, p.Y);
    }
    return QRect(QPoint(l, t), QPoint(r, b));
  }

  // A closed shape: interior with the brush, outline with the pen. shape(p, inset) adds the
  // shape to a painter; inset 0.5 puts the outline through the edge pixels' centres.
  template <class F>
  void Shape(const QRect& box, F shape) {
    const TPen& pen = C.Pen();
    const TBrush& brush = C.Brush();
    // A width of 0 switches the outline pass off. The interior is painted first, so the outline
    // lies over its edge.
    int w = pen.Style() == psClear ? 0 : PenWidth(pen);
    QRect bounds = box.adjusted(-w - 2, -w - 2, w + 2, w + 2);
    if (brush.Style() != bsClear) {
      WithMask(bounds, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        shape(p, false);
      }, &brush, 0, pmCopy);
    }
    if (w > 0) {
      // A QPen of width 0 is always one pixel wide.
      QPen qp = w <= 1 ? QPen(Qt::white, 0) : WidePen(pen);
      if (w <= 1 && pen.Style() != psSolid && pen.Style() != psInsideFrame) {
        const std::vector<int32_t>& d = CosmeticDashes(pen);
        if (!d.empty()) {
          QList<qreal> pattern;
          // Not divided by a width as in GeometricQPen, because this pen is one pixel wide and its
          // dash units are pixels already.
          for (int32_t v : d) pattern.append(std::max(v, 0));
          if (pattern.size() % 2) pattern.append(pattern.back());
          qp.setDashPattern(pattern);
        }
      }
      WithMask(bounds, [&](QPainter& p) {
        p.setPen(qp);
        p.setBrush(Qt::NoBrush);
        shape(p, true);
      }, nullptr, ToQRgb(pen.Color()) & 0xFFFFFF, pen.Mode());
    }
  }

  TBitmapCanvas& C;
  QImage& Img;
};

// ---- TBitmapCanvas ----

TBitmapCanvas::TBitmapCanvas(int32_t width, int32_t height) : FImpl(std::make_unique<TBitmapCanvasImpl>()) {
  // Negative sizes count as 0, which leaves an image without pixels. The drawing code relies on
  // this 32-bit format.
  FImpl->Image = QImage(std::max(0, width), std::max(0, height), QImage::Format_RGB32);
  FImpl->Image.fill(Qt::white);
}

TBitmapCanvas::~TBitmapCanvas() = default;

// Keeps the old picture at the top-left corner: what no longer fits is cut off, and any added area
// is white.
void TBitmapCanvas::Resize(int32_t width, int32_t height) {
  QImage img(std::max(0, width), std::max(0, height), QImage::Format_RGB32);
  img.fill(Qt::white);
  if (!FImpl->Image.isNull()) {
    QPainter p(&img);
    p.drawImage(0, 0, FImpl->Image);
  }
  FImpl->Image = img;
}

TSize TBitmapCanvas::DeviceSize() const { return TSize{FImpl->Image.width(), FImpl->Image.height()}; }

bool TBitmapCanvas::SavePng(const std::string& fileName) const { return FImpl->Image.save(QString::fromStdString(fileName), "PNG"); }

void TBitmapCanvas::DoPolyline(const std::vector<TPoint>& points) {
  TRasterOps ops(*this, FImpl->Image);
  ops.StrokePolyline(points, false);
}

void TBitmapCanvas::DoPolygon(const std::vector<TPoint>& points) {
  TRasterOps ops(*this, FImpl->Image);
  QPolygonF fill, outline;
  for (const TPoint& p : points) {
    fill << QPointF(p.X, p.Y);
    outline << QPointF(p.X + 0.5, p.Y + 0.5);
  }
  if (Brush().Style() != bsClear) {
    ops.WithMask(TRasterOps::Bounds(points).adjusted(-1, -1, 1, 1), [&](QPainter& p) {
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::white);
      // Where the outline crosses itself, areas enclosed an even number of times stay unfilled,
      // such as the middle of a five-pointed star.
      p.drawPolygon(fill, Qt::OddEvenFill);
    }, &Brush(), 0, pmCopy);
  }
  ops.StrokePolyline(points, true);
}

void TBitmapCanvas::DoRectangle(const TRect& r) {
  TRasterOps ops(*this, FImpl->Image);
  const TPen& pen = Pen();
  if (pen.Style() == psClear) {
    // Without an outline the fill stops one pixel short on the right and bottom: a rectangle of 10
    // by 10 fills 9 by 9.
    ops.FillBrush(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1), Brush());
    return;
  }
  int w = ops.PenWidth(pen);
  if (w <= 1) {
    // The fill leaves the border to the outline: for 10 by 10 at the origin it covers pixels 1 to
    // 8, and the outline runs along 0 and 9. An outline with a special pen mode thus combines with
    // the old image, not with the fill.
    ops.FillBrush(QRect(r.Left + 1, r.Top + 1, r.Width() - 2, r.Height() - 2), Brush());
    if (r.Width() <= 0 || r.Height() <= 0) return;
    ops.StrokePolyline({{r.Left, r.Top}, {r.Right - 1, r.Top}, {r.Right - 1, r.Bottom - 1}, {r.Left, r.Bottom - 1}}, true);
    return;
  }
  // An inside-frame pen moves in by half its width, so with width 5 its stroke runs from the edge
  // to 5 pixels in. Other pens are centred on the edge pixels and reach outside the rectangle.
  double inset = pen.Style() == psInsideFrame ? w / 2.0 : 0.5;
  QRectF box(r.Left + inset, r.Top + inset, r.Width() - 2 * inset, r.Height() - 2 * inset);
  ops.Shape(QRect(r.Left, r.Top, r.Width(), r.Height()), [&](QPainter& p, bool outline) {
    if (outline) p.drawRect(box);
    else p.drawRect(QRectF(r.Left, r.Top, r.Width(), r.Height()));
  });
}

void TBitmapCanvas::DoRoundRect(const TRect& r, int32_t cornerW, int32_t cornerH) {
  TRasterOps ops(*this, FImpl->Image);
  ops.Shape(QRect(r.Left, r.Top, r.Width(), r.Height()), [&](QPainter& p, bool) {
    // The corner sizes are full widths and heights while Qt takes radii, so 12 becomes 6. The path
    // runs through the centres of the edge pixels, for the fill as well as the outline.
    p.drawRoundedRect(QRectF(r.Left + 0.5, r.Top + 0.5, r.Width() - 1, r.Height() - 1), cornerW / 2.0, cornerH / 2.0);
  });
}

void TBitmapCanvas::DoEllipse(const TRect& r) {
  TRasterOps ops(*this, FImpl->Image);
  ops.Shape(QRect(r.Left, r.Top, r.Width(), r.Height()), [&](QPainter& p, bool) {
    // For a box 10 wide at 0 the ellipse spans 0.5 to 9.5, the centres of its first and last
    // pixels.
    p.drawEllipse(QRectF(r.Left + 0.5, r.Top + 0.5, r.Width() - 1, r.Height() - 1));
  });
}

void TBitmapCanvas::DoFillRect(const TRect& r) {
  TRasterOps ops(*this, FImpl->Image);
  ops.FillBrush(QRect(r.Left, r.Top, r.Width(), r.Height()), Brush());
}

void TBitmapCanvas::DoFrameRect(const TRect& r) {
  TRasterOps ops(*this, FImpl->Image);
  // Only the colour is taken from the canvas brush, so its hatch does not show in the frame, which
  // is four strips one pixel thick.
  TBrush solid;
  solid.SetColor(Brush().Color());
  ops.FillBrush(QRect(r.Left, r.Top, r.Width(), 1), solid);
  ops.FillBrush(QRect(r.Left, r.Bottom - 1, r.Width(), 1), solid);
  ops.FillBrush(QRect(r.Left, r.Top, 1, r.Height()), solid);
  ops.FillBrush(QRect(r.Right - 1, r.Top, 1, r.Height()), solid);
}

void TBitmapCanvas::DoExtTextOut(const TTextRun& run) {
  TRasterOps ops(*this, FImpl->Image);
  QImage& img = FImpl->Image;
  const TFontInstance& f = FontInstance();
  const TTextMetric& tm = f.Metrics();
  int32_t angle = Font().Orientation();
  // Orientation counts tenths of a degree, anticlockwise. Text runs along (ca, -sa) and its
  // downward direction is (sa, ca), as y grows downwards; at 900 the text climbs and its lower
  // side faces right.
  double a = angle / 10.0 * M_PI / 180.0;
  double ca = std::cos(a), sa = std::sin(a);
  // Upright text gets exact values, since the computed sine of a full turn is not quite 0.
  if (angle % 3600 == 0) { ca = 1; sa = 0; }
  // The advance of each character.
  std::vector<int32_t> adv(run.Text.size());
  int64_t total = 0;
  for (size_t i = 0; i < run.Text.size(); ++i) {
    // Advances given by the caller win; characters past the end of that list use the font's width.
    adv[i] = i < run.Dx.size() ? run.Dx[i] : f.CharWidth(run.Text[i]);
    total += adv[i];
  }
  std::optional<QRect> clipRect;
  if (run.Rect && (run.Options & ETO_CLIPPED)) clipRect = QRect(run.Rect->Left, run.Rect->Top, run.Rect->Width(), run.Rect->Height());
  // An opaque rectangle takes the place of the character cells, so the background is not painted
  // twice.
  if (run.Rect && (run.Options & ETO_OPAQUE)) {
    TBrush bk;
    bk.SetColor(BkColor());
    ops.FillBrush(QRect(run.Rect->Left, run.Rect->Top, run.Rect->Width(), run.Rect->Height()), bk);
  } else if (BkMode() == bkOpaque && !run.Text.empty()) {
    // The character cells in the background colour.
    TBrush bk;
    bk.SetColor(BkColor());
    QPolygonF cell;
    cell << QPointF(run.X, run.Y) << QPointF(run.X + total * ca, run.Y - total * sa)
         << QPointF(run.X + total * ca + tm.tmHeight * sa, run.Y - total * sa + tm.tmHeight * ca)
         << QPointF(run.X + tm.tmHeight * sa, run.Y + tm.tmHeight * ca);
    QRect bounds = cell.boundingRect().toAlignedRect();
    if (clipRect) bounds = bounds.intersected(*clipRect);
    ops.WithMask(bounds, [&](QPainter& p) {
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::white);
      if (clipRect) p.setClipRect(*clipRect);
      p.drawPolygon(cell);
    }, &bk, 0, pmCopy);
  }
  uint32_t rgb = ToQRgb(Font().Color()) & 0xFFFFFF;
  int tr = rgb >> 16 & 0xFF, tg = rgb >> 8 & 0xFF, tb = rgb & 0xFF;
  // Pen on the baseline.
  double bx = run.X + tm.tmAscent * sa, by = run.Y + tm.tmAscent * ca;
  QRect area = img.rect();
  if (clipRect) area = area.intersected(*clipRect);
  std::vector<QRect> clip = ops.ClipRects(area);
  TGlyphImage scratch;
  double pos = 0;
  for (size_t i = 0; i < run.Text.size(); ++i) {
    char32_t c = run.Text[i];
    // Two UTF-16 halves make one character: D83D and DE00 give 0x1F600. The second half is then
    // turned into 0 and draws nothing, but its advance still counts, as do those of spaces and
    // control characters.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < run.Text.size() && run.Text[i + 1] >= 0xDC00 && run.Text[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (run.Text[i + 1] - 0xDC00);
    else if (c >= 0xDC00 && c <= 0xDFFF) c = 0;
    if (c > 32 && !area.isEmpty()) {
      // Pages shown scaled: the cell the layout gives a character differs from the hinted glyph's
      // own advance, and the glyph sits in the middle of its cell so that the difference falls
      // evenly on both sides instead of gathering after some letters.
      double at = pos;
      // A cell of 10 around a glyph 7 wide shifts the glyph by 1.5. Only the drawing position
      // moves; pos itself keeps to the cells.
      if (ScaledLayout() && i < run.Dx.size() && c < 0x10000) at += (adv[i] - f.CharWidth(run.Text[i])) / 2.0;
      const double penX = std::round(bx + at * ca), penY = std::round(by - at * sa);
      // A pen far outside the picture (a huge font, a long run) is left: nothing of it shows.
      if (std::fabs(penX) > kFarPen || std::fabs(penY) > kFarPen) {
        pos += adv[i];
        continue;
      }
      const int px = static_cast<int>(penX), py = static_cast<int>(penY);
      // What the area shows, in the glyph's axes: a huge glyph is rendered only there.
      const TGlyphWindow window{area.left() - px, py - area.bottom() - 1, area.right() + 1 - px, py - area.top()};
      const TGlyphImage& g = f.Glyph(c, angle, scratch, &window);
      int ox = px + g.Left;
      int oy = py - g.Top;
      QRect gr(ox, oy, g.Width, g.Height);
      for (const QRect& cr : clip) {
        QRect ir = cr.intersected(gr);
        for (int y = ir.top(); y <= ir.bottom(); ++y) {
          // Shifted back by ox so that the image's x indexes the coverage row directly.
          const uint8_t* cov = g.Coverage.data() + static_cast<size_t>(y - oy) * g.Width - ox;
          QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
          for (int x = ir.left(); x <= ir.right(); ++x) {
            int k = cov[x];
            if (!k) continue;
            QRgb d = line[x];
            // Weighted mean of text and image, with 127 added to round to nearest: black text at
            // coverage 128 over white gives (255 * 127 + 127) / 255 = 127.
            line[x] = qRgb((tr * k + qRed(d) * (255 - k) + 127) / 255, (tg * k + qGreen(d) * (255 - k) + 127) / 255,
                           (tb * k + qBlue(d) * (255 - k) + 127) / 255);
          }
        }
      }
    }
    pos += adv[i];
  }
  // Underline and strike-out across the whole run.
  auto bar = [&](double offsetBelowBaseline, int thickness) {
    TBrush b;
    b.SetColor(Font().Color());
    double x0 = bx + offsetBelowBaseline * sa, y0 = by + offsetBelowBaseline * ca;
    QPolygonF poly;
    poly << QPointF(x0, y0) << QPointF(x0 + total * ca, y0 - total * sa)
         << QPointF(x0 + total * ca + thickness * sa, y0 - total * sa + thickness * ca)
         << QPointF(x0 + thickness * sa, y0 + thickness * ca);
    QRect bounds = poly.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    ops.WithMask(bounds, [&](QPainter& p) {
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::white);
      if (clipRect) p.setClipRect(*clipRect);
      p.drawPolygon(poly);
    }, &b, 0, pmCopy);
  };
  // The underline position is taken as the middle of the line, so half the thickness is subtracted
  // to reach its top: position 3 with thickness 2 starts 2 below the baseline. The strike-out
  // position counts upwards, hence its minus sign.
  if (Font().Style() & (1 << fsUnderline)) bar(f.UnderlinePosition() - f.UnderlineThickness() / 2.0, f.UnderlineThickness());
  if (Font().Style() & (1 << fsStrikeOut)) bar(-f.StrikeoutPosition(), f.StrikeoutThickness());
}

void TBitmapCanvas::DoStretchDraw(const TRect& r, const TGraphic& graphic) { graphic.DrawOn(*this, r); }

void TBitmapCanvas::DoCopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) {
  auto* src = dynamic_cast<TBitmapCanvas*>(&source);
  // Only another raster canvas has pixels to copy; any other source leaves this one unchanged.
  if (!src) return;
  // The part is copied out first, so source and destination may overlap on the same canvas.
  QImage part = src->Impl().Image.copy(sourceRect.Left, sourceRect.Top, sourceRect.Width(), sourceRect.Height());
  BlitImage(*this, part, dest, std::nullopt, false);
}

TColor TBitmapCanvas::DoGetPixel(int32_t x, int32_t y) {
  if (!FImpl->Image.rect().contains(x, y)) return clNone;  // CLR_INVALID
  return FromQRgb(FImpl->Image.pixel(x, y));
}

void TBitmapCanvas::DoSetPixel(int32_t x, int32_t y, TColor c) {
  TRasterOps ops(*this, FImpl->Image);
  // Goes through Plot, so the clip region and the image bounds limit it, while DoGetPixel heeds
  // only the bounds.
  ops.Plot(x, y, ToQRgb(c) & 0xFFFFFF, pmCopy);
}

void BlitImage(TBitmapCanvas& canvas, const QImage& image, const TRect& dest, std::optional<QRgb> transparentRgb, bool smooth) {
  // A negative width or height is allowed and mirrors the picture; only zero draws nothing.
  if (image.isNull() || dest.Width() == 0 || dest.Height() == 0) return;
  QImage& img = canvas.Impl().Image;
  int w = std::abs(dest.Width()), h = std::abs(dest.Height());
  // ARGB32 keeps colours not yet multiplied by their alpha, which the blend below depends on.
  QImage src = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (transparentRgb && smooth) {
    // The key colour becomes transparent before smoothing, so that blended edges stay masked.
    src = src.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < src.height(); ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(src.scanLine(y));
      for (int x = 0; x < src.width(); ++x)
        if ((line[x] & 0xFFFFFF) == (*transparentRgb & 0xFFFFFF)) line[x] = 0;
    }
    // The key is now expressed as alpha; testing it again would drop blended pixels that happen to
    // match it.
    transparentRgb.reset();
  }
  QImage scaled = (src.width() == w && src.height() == h)
                      ? src
                      : src.scaled(w, h, Qt::IgnoreAspectRatio, smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
  if (dest.Width() < 0 || dest.Height() < 0) scaled = scaled.mirrored(dest.Width() < 0, dest.Height() < 0);
  // A mirrored target still starts at its smaller edge: Left 50 and Right 10 draw 40 columns from
  // 10.
  int ox = std::min(dest.Left, dest.Right), oy = std::min(dest.Top, dest.Bottom);
  TRasterOps ops(canvas, img);
  bool alpha = scaled.hasAlphaChannel();
  for (const QRect& cr : ops.ClipRects(QRect(ox, oy, w, h))) {
    for (int y = cr.top(); y <= cr.bottom(); ++y) {
      const QRgb* s = reinterpret_cast<const QRgb*>(scaled.constScanLine(y - oy));
      QRgb* d = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = cr.left(); x <= cr.right(); ++x) {
        QRgb p = s[x - ox];
        // The alpha byte is left out of the comparison.
        if (transparentRgb && (p & 0xFFFFFF) == (*transparentRgb & 0xFFFFFF)) continue;
        if (alpha) {
          int k = qAlpha(p);
          if (k == 0) continue;
          if (k < 255) {
            QRgb q = d[x];
            p = qRgb((qRed(p) * k + qRed(q) * (255 - k) + 127) / 255, (qGreen(p) * k + qGreen(q) * (255 - k) + 127) / 255,
                     (qBlue(p) * k + qBlue(q) * (255 - k) + 127) / 255);
          }
        }
        d[x] = 0xFF000000u | p;
      }
    }
  }
}

// ---- TRegion ----

TRegion::TRegion() : FImpl(std::make_unique<TRegionImpl>()) {}
TRegion::~TRegion() = default;
// Copies get their own Impl, so changing one region leaves the other as it was.
TRegion::TRegion(const TRegion& o) : FImpl(std::make_unique<TRegionImpl>(*o.FImpl)) {}
TRegion& TRegion::operator=(const TRegion& o) {
  *FImpl = *o.FImpl;
  return *this;
}

TRegion TRegion::FromRect(const TRect& r) {
  TRegion g;
  if (!r.IsEmpty()) g.FImpl->Region = QRegion(r.Left, r.Top, r.Width(), r.Height());
  return g;
}

TRegion TRegion::FromEllipse(const TRect& r) {
  TRegion g;
  if (!r.IsEmpty()) g.FImpl->Region = QRegion(r.Left, r.Top, r.Width(), r.Height(), QRegion::Ellipse);
  return g;
}

TRegion TRegion::FromRoundRect(const TRect& r, int32_t cornerW, int32_t cornerH) {
  TRegion g;
  if (r.IsEmpty()) return g;
  // The shape is painted into a mask and read back as runs, so the region follows the pixels the
  // painter covers.
  QImage mask(r.Width(), r.Height(), QImage::Format_Grayscale8);
  mask.fill(0);
  {
    QPainter p(&mask);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(0, 0, r.Width(), r.Height()), cornerW / 2.0, cornerH / 2.0);
  }
  for (int y = 0; y < mask.height(); ++y) {
    const uint8_t* m = mask.constScanLine(y);
    int x = 0;
    while (x < mask.width()) {
      while (x < mask.width() && m[x] < 128) ++x;
      // Each run spans s up to but not including x: covered pixels 3 to 6 give s = 3, x = 7 and a
      // strip 4 wide.
      int s = x;
      while (x < mask.width() && m[x] >= 128) ++x;
      if (x > s) g.FImpl->Region += QRect(r.Left + s, r.Top + y, x - s, 1);
    }
  }
  return g;
}

TRegion TRegion::FromPolygon(const std::vector<TPoint>& points) {
  TRegion g;
  QPolygon poly;
  for (const TPoint& p : points) poly << QPoint(p.X, p.Y);
  // Areas enclosed an even number of times stay outside, as in DoPolygon.
  g.FImpl->Region = QRegion(poly, Qt::OddEvenFill);
  return g;
}

bool TRegion::IsEmpty() const { return FImpl->Region.isEmpty(); }

TRect TRegion::BoundingRect() const {
  QRect b = FImpl->Region.boundingRect();
  if (b.isEmpty()) return TRect{};
  // Right and bottom are one past the last pixel, and an empty region gives a default TRect
  // instead.
  return TRect{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
}

bool TRegion::Contains(int32_t x, int32_t y) const { return FImpl->Region.contains(QPoint(x, y)); }

TRegion TRegion::Intersected(const TRegion& o) const {
  TRegion g;
  g.FImpl->Region = FImpl->Region.intersected(o.FImpl->Region);
  return g;
}

TRegion TRegion::United(const TRegion& o) const {
  TRegion g;
  g.FImpl->Region = FImpl->Region.united(o.FImpl->Region);
  return g;
}

TRegion TRegion::Subtracted(const TRegion& o) const {
  TRegion g;
  g.FImpl->Region = FImpl->Region.subtracted(o.FImpl->Region);
  return g;
}

TRegion TRegion::Mapped(double sx, double sy, double dx, double dy) const {
  TRegion g;
  for (const QRect& r : FImpl->Region) {
    // Edges are rounded rather than sizes, so rectangles that touch still touch: scaled by 1.5,
    // columns 0 to 3 and 3 to 5 become 0 to 5 and 5 to 8, with no gap or overlap.
    int l = static_cast<int>(std::lround(r.left() * sx + dx)), t = static_cast<int>(std::lround(r.top() * sy + dy));
    int rr = static_cast<int>(std::lround((r.left() + r.width()) * sx + dx));
    int b = static_cast<int>(std::lround((r.top() + r.height()) * sy + dy));
    // A negative scale turns the edges round, so they are put back in order.
    if (rr < l) std::swap(l, rr);
    if (b < t) std::swap(t, b);
    // A rectangle whose edges round to the same value has no pixels left and is dropped.
    if (rr > l && b > t) g.FImpl->Region += QRect(l, t, rr - l, b - t);
  }
  return g;
}

std::vector<TRect> TRegion::Rects() const {
  std::vector<TRect> out;
  for (const QRect& r : FImpl->Region) out.push_back(TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
  return out;
}

}  // namespace vemora
