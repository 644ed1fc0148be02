/*
 * Turns decoded metafile records into canvas calls through a small device context. State changes
 * are kept in FState, and Remap folds world, window, viewport and device mapping into FFull, which
 * turns logical points into canvas pixels. Drawing calls map their points first, then either draw
 * at once with the pen and brush copied from FState or, between BeginPath and EndPath, collect
 * figures in FPath for a later fill, stroke or clip. Clips are held in canvas pixels and combined
 * with the caller's own region, which the destructor puts back. Bitmaps pass through DibToBmpFile,
 * which checks them and adds a file header for the bitmap loader.
 */
#include "platform/graphics/MetafilePlayer.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/Graphic.h"
#include "platform/graphics/MetafilePlayer_p.h"

namespace vemora {

bool PlayMetafile(TCanvas& canvas, const TRect& dest, std::string_view bytes) {
  // An empty destination counts as played, so the bytes are not even looked at and the caller gets
  // true.
  if (dest.Width() == 0 || dest.Height() == 0) return true;
  if (mf::PlayEnhanced(canvas, dest, bytes)) return true;
  return mf::PlayWindows(canvas, dest, bytes);
}

namespace mf {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Far beyond any page: coordinates are clamped here before they become integers.
constexpr double kLimit = 1 << 28;

// How many pieces a curve is cut into: Want within [Low, High], compared as a double since a
// picture's far-off points give lengths no int holds; NaN takes Low.
int StepCount(double Want, int Low, int High) {
  return Want >= High ? High : Want >= Low ? static_cast<int>(Want) : Low;
}

int32_t ToPixel(double v) {
  // NaN and infinities become 0, because lround has no defined result for them. All other values
  // end within kLimit either way, so the difference of two results still fits an int32_t.
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::lround(std::clamp(v, -kLimit, kLimit)));
}

// Pen styles and end caps of the platform's pens.
constexpr uint32_t PS_STYLE_MASK = 0x0F, PS_NULL = 5, PS_INSIDEFRAME = 6, PS_USERSTYLE = 7,
                   PS_ENDCAP_MASK = 0x0F00, PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200;
constexpr uint32_t TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8, TA_BASELINE = 24;

}  // namespace

// Points are row vectors, so the order matters. Scaling by 2 and then shifting by 10 takes x = 3
// to 16; shifting first and then scaling takes it to 26, since this transform's Dx also passes
// through the next one's matrix.
TXForm TXForm::Then(const TXForm& n) const {
  TXForm r;
  r.M11 = M11 * n.M11 + M12 * n.M21;
  r.M12 = M11 * n.M12 + M12 * n.M22;
  r.M21 = M21 * n.M11 + M22 * n.M21;
  r.M22 = M21 * n.M12 + M22 * n.M22;
  r.Dx = Dx * n.M11 + Dy * n.M21 + n.Dx;
  r.Dy = Dx * n.M12 + Dy * n.M22 + n.Dy;
  return r;
}

bool TXForm::Finite() const {
  return std::isfinite(M11) && std::isfinite(M12) && std::isfinite(M21) && std::isfinite(M22) && std::isfinite(Dx) &&
         std::isfinite(Dy);
}

// The caller's clip is read before any record can change it, because ApplyClip and the destructor
// both depend on that first value.
TPlayer::TPlayer(TCanvas& Canvas, const TRect& Dest) : FCanvas(Canvas), FDest(Dest), FBaseClip(Canvas.ClipRegion()) {
  FObjects.resize(16);
  Remap();
}

TPlayer::~TPlayer() { FCanvas.SetClipRegion(FBaseClip); }

// ---- mapping ----

void TPlayer::SetMapMode(int32_t Mode) {
  if (Mode < MM_TEXT || Mode > MM_ANISOTROPIC) return;
  FState.MapMode = Mode;
  Remap();
}

void TPlayer::SetWindowExt(double x, double y) {
  // Remap divides by the window extent, so a zero must not get into the state; the earlier extent
  // stays in force.
  if (x == 0 || y == 0) return;
  FState.WinExt = {x, y};
  Remap();
}

void TPlayer::SetViewportExt(double x, double y) {
  if (x == 0 || y == 0) return;
  FState.VpExt = {x, y};
  Remap();
}

void TPlayer::SetWorldTransform(const TXForm& m) {
  // A matrix with a zero determinant would flatten the picture onto a line or a point, so it is
  // ignored and the earlier world transform stays. ModifyWorldTransform sends its products through
  // here to get the same check.
  if (!m.Finite() || m.M11 * m.M22 - m.M12 * m.M21 == 0) return;
  FState.World = m;
  Remap();
}

void TPlayer::ModifyWorldTransform(const TXForm& m, uint32_t Mode) {
  switch (Mode) {
    case 1: FState.World = TXForm(); break;
    // The record's matrix acts before the current world here and after it in mode 3. With a world
    // that scales by 2 and a matrix that shifts by 10, x = 3 gives 26 in this mode and 16 in mode
    // 3.
    case 2: SetWorldTransform(m.Then(FState.World)); return;
    case 3: SetWorldTransform(FState.World.Then(m)); return;
    case 4: SetWorldTransform(m); return;
    default: return;
  }
  Remap();
}

// FFull is derived data: anything that changes the map mode, origins, extents, world or device
// mapping has to call this afterwards, or later points land by the old mapping.
void TPlayer::Remap() {
  double sx = 1, sy = 1;
  const TMfState& s = FState;
  switch (s.MapMode) {
    // A unit is a tenth of a millimetre and y grows upwards, hence the minus sign. At the default
    // 96 pixels per inch, 254 units are 25.4 mm and give 96 pixels. The other metric modes differ
    // only in the size of their unit.
    case MM_LOMETRIC: sx = FPerMMX / 10; sy = -FPerMMY / 10; break;
    case MM_HIMETRIC: sx = FPerMMX / 100; sy = -FPerMMY / 100; break;
    case MM_LOENGLISH: sx = FPerMMX * 0.254; sy = -FPerMMY * 0.254; break;
    case MM_HIENGLISH: sx = FPerMMX * 0.0254; sy = -FPerMMY * 0.0254; break;
    case MM_TWIPS: sx = FPerMMX * 25.4 / 1440; sy = -FPerMMY * 25.4 / 1440; break;
    case MM_ISOTROPIC: {
      sx = s.VpExt.X / s.WinExt.X;
      sy = s.VpExt.Y / s.WinExt.Y;
      // Both axes take the smaller scale so that shapes keep their proportions, while each keeps
      // its own direction. A window of 100 by 100 on a viewport of 200 by -50 gives 2 and -0.5,
      // which become 0.5 and -0.5.
      const double m = std::min(std::fabs(sx), std::fabs(sy));
      sx = std::copysign(m, sx);
      sy = std::copysign(m, sy);
      break;
    }
    case MM_ANISOTROPIC:
      sx = s.VpExt.X / s.WinExt.X;
      sy = s.VpExt.Y / s.WinExt.Y;
      break;
    default: break;
  }
  TXForm page;
  page.M11 = sx;
  page.M22 = sy;
  // The shift makes the window origin land on the viewport origin. With WinOrg 100, VpOrg 10 and
  // scale 2, Dx is -190, so x = 100 maps to 200 - 190 = 10.
  page.Dx = s.VpOrg.X - s.WinOrg.X * sx;
  page.Dy = s.VpOrg.Y - s.WinOrg.Y * sy;
  FFull = s.World.Then(page).Then(FDeviceToCanvas);
}

TDPoint TPlayer::Map(double x, double y) const {
  TDPoint p;
  FFull.Apply(x, y, p.X, p.Y);
  return p;
}

TPoint TPlayer::MapPixel(double x, double y) const {
  const TDPoint p = Map(x, y);
  return {ToPixel(p.X), ToPixel(p.Y)};
}

TRect TPlayer::MapRect(double l, double t, double r, double b) const {
  // All four corners are needed, since under a rotation two opposite ones do not bound the shape.
  // The result is ordered even when an axis is flipped, so callers that care about mirroring must
  // find the direction themselves, as StretchDib does.
  const TDPoint c[4] = {Map(l, t), Map(r, t), Map(r, b), Map(l, b)};
  double x0 = c[0].X, x1 = c[0].X, y0 = c[0].Y, y1 = c[0].Y;
  for (const TDPoint& p : c) {
    x0 = std::min(x0, p.X);
    x1 = std::max(x1, p.X);
    y0 = std::min(y0, p.Y);
    y1 = std::max(y1, p.Y);
  }
  return {ToPixel(x0), ToPixel(y0), ToPixel(x1), ToPixel(y1)};
}

double TPlayer::ScaleLength(double v) const {
  // Each hypot is the mapped length of a unit step along one axis, so a rotation does not change
  // the scale. With scales of 2 and 4, a length of 3 becomes 9.
  const double sx = std::hypot(FFull.M11, FFull.M12), sy = std::hypot(FFull.M21, FFull.M22);
  return v * (sx + sy) / 2;
}

// ---- state ----

void TPlayer::SaveDC() {
  // A picture that saves without end is cut off rather than allowed to eat the memory.
  if (FSaved.size() < 4096) FSaved.push_back(FState);
}

void TPlayer::RestoreDC(int32_t n) {
  int64_t level;
  // With three saved states, -1 picks index 2, the newest, and 1 picks index 0, the oldest. Zero
  // gives level -1 and is ignored, as is any level that was not saved.
  if (n < 0)
    level = static_cast<int64_t>(FSaved.size()) + n;
  else
    level = static_cast<int64_t>(n) - 1;
  if (level < 0 || level >= static_cast<int64_t>(FSaved.size())) return;
  FState = FSaved[static_cast<size_t>(level)];
  // The restored state is dropped along with those saved after it, so it can be restored only
  // once. The copy above must come first.
  FSaved.resize(static_cast<size_t>(level));
  // FFull and the canvas clip both follow from FState and have to be rebuilt. Pen, brush and font
  // need nothing here, because they are copied to the canvas when something is drawn.
  Remap();
  ApplyClip();
}

// ---- objects ----

void TPlayer::SetObject(uint32_t Index, TMfObject Object) {
  // Handle tables are small in real pictures; a huge index is a broken one.
  if (Index >= 65536) return;
  // Slots skipped by the growth are okNone, so FreeSlot may hand them out later.
  if (Index >= FObjects.size()) FObjects.resize(Index + 1);
  FObjects[Index] = std::move(Object);
}

// The slot is not reserved: it stays okNone until SetObject fills it, and a second call before
// that returns the same index.
uint32_t TPlayer::FreeSlot() {
  for (size_t i = 0; i < FObjects.size(); ++i)
    if (FObjects[i].Kind == TMfObject::okNone) return static_cast<uint32_t>(i);
  FObjects.emplace_back();
  return static_cast<uint32_t>(FObjects.size() - 1);
}

// Selecting copies the object's values into FState. Deleting or replacing the table entry later
// therefore leaves the selected pen, brush or font as it was, and SaveDC keeps it without
// referring to the table. Empty slots and okOther entries change nothing.
void TPlayer::SelectObject(uint32_t Index) {
  if (Index >= FObjects.size()) return;
  const TMfObject& o = FObjects[Index];
  switch (o.Kind) {
    case TMfObject::okPen: FState.Pen = o.Pen; break;
    case TMfObject::okBrush: FState.Brush = o.Brush; break;
    case TMfObject::okFont: FState.Font = o.Font; break;
    default: break;
  }
}

// Stock objects go straight into FState and take no slot in FObjects. The index is expected
// without its high bit; one not listed keeps the current selection.
void TPlayer::SelectStock(uint32_t Stock) {
  auto brush = [&](uint32_t style, TColor c) { FState.Brush = TMfBrush{style, c, 0}; };
  auto pen = [&](uint32_t style, TColor c) { FState.Pen = TMfPen{style, 0, c, true}; };
  switch (Stock) {
    case 0: brush(0, RGB(255, 255, 255)); break;
    case 1: brush(0, RGB(192, 192, 192)); break;
    case 2: brush(0, RGB(128, 128, 128)); break;
    case 3: brush(0, RGB(64, 64, 64)); break;
    case 4: brush(0, RGB(0, 0, 0)); break;
    case 5: brush(1, 0); break;
    case 6: pen(0, RGB(255, 255, 255)); break;
    case 7: pen(0, RGB(0, 0, 0)); break;
    case 8: pen(PS_NULL, 0); break;
    case 10: case 11: case 16: FState.Font = TMfFont{-13, 0, 400, false, false, false, 1, u"Courier New"}; break;
    case 12: case 13: case 14: case 17: FState.Font = TMfFont{-13, 0, 400, false, false, false, 1, u"Arial"}; break;
    default: break;
  }
}

void TPlayer::DeleteObject(uint32_t Index) {
  if (Index < FObjects.size()) FObjects[Index] = TMfObject();
}

// ---- canvas state ----

bool TPlayer::PenVisible() const { return (FState.Pen.Style & PS_STYLE_MASK) != PS_NULL; }
bool TPlayer::BrushVisible() const { return FState.Brush.Style != 1; }

void TPlayer::UsePen() {
  const TMfPen& p = FState.Pen;
  TPen& pen = FCanvas.Pen();
  TPenStyle style = psSolid;
  switch (p.Style & PS_STYLE_MASK) {
    case 1: style = psDash; break;
    case 2: style = psDot; break;
    case 3: style = psDashDot; break;
    case 4: style = psDashDotDot; break;
    case PS_NULL: style = psClear; break;
    case PS_INSIDEFRAME: style = psInsideFrame; break;
    case PS_USERSTYLE: style = psSolid; break;
    default: break;
  }
  // Cosmetic pens and those without a width stay at one pixel whatever the scale. Others are
  // scaled but never vanish: a width of 10 at scale 0.04 gives 0.4, rounds to 0 and is raised to
  // 1.
  int32_t width = p.Cosmetic || p.Width <= 0 ? 1 : std::max(1, ToPixel(ScaleLength(p.Width)));
  width = std::min(width, 4096);
  pen.SetColor(p.Color);
  pen.SetStyle(style);
  pen.SetMode(pmCopy);
  pen.SetWidth(width);
  // End caps make no visible difference on a one-pixel line, so they are set for wider pens only.
  // A style with neither the square nor the flat bit gets round caps.
  if (width > 1) {
    const uint32_t cap = p.Style & PS_ENDCAP_MASK;
    pen.SetGeometric(cap == PS_ENDCAP_SQUARE ? pecSquare : cap == PS_ENDCAP_FLAT ? pecFlat : pecRound);
  }
}

void TPlayer::UseNoPen() { FCanvas.Pen().SetStyle(psClear); }

void TPlayer::UseBrush() {
  const TMfBrush& b = FState.Brush;
  TBrush& brush = FCanvas.Brush();
  brush.SetColor(b.Color);
  if (b.Style == 1) {
    brush.SetStyle(bsClear);
  } else if (b.Style == 2) {
    // The order is that of the platform's HS_ hatch numbers, so Hatch serves as the index. A
    // number past the sixth entry falls back to a solid fill.
    static const TBrushStyle hatches[] = {bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross};
    brush.SetStyle(b.Hatch < 6 ? hatches[b.Hatch] : bsSolid);
  } else {
    brush.SetStyle(bsSolid);
  }
  // The brush sets the background as a form's canvas does; a metafile keeps its own.
  FCanvas.SetBkMode(FState.BkMode == 1 ? bkTransparent : bkOpaque);
  FCanvas.SetBkColor(FState.BkColor);
}

void TPlayer::UseNoBrush() {
  FCanvas.Brush().SetStyle(bsClear);
  FCanvas.SetBkMode(FState.BkMode == 1 ? bkTransparent : bkOpaque);
  FCanvas.SetBkColor(FState.BkColor);
}

// The picture can narrow the caller's clip but not widen it, since its own region is intersected
// with FBaseClip whenever both exist. Both regions are in canvas pixels, so no mapping is needed
// here.
void TPlayer::ApplyClip() {
  if (!FState.Clip) {
    FCanvas.SetClipRegion(FBaseClip);
  } else if (!FBaseClip) {
    FCanvas.SetClipRegion(FState.Clip);
  } else {
    FCanvas.SetClipRegion(FBaseClip->Intersected(*FState.Clip));
  }
}

// ---- drawing helpers ----

std::vector<TDPoint> TPlayer::MapAll(const std::vector<TDPoint>& pts) const {
  std::vector<TDPoint> r;
  r.reserve(pts.size());
  for (const TDPoint& p : pts) r.push_back(Map(p.X, p.Y));
  return r;
}

std::vector<TPoint> TPlayer::Pixels(const std::vector<TDPoint>& device) const {
  std::vector<TPoint> r;
  r.reserve(device.size());
  for (const TDPoint& p : device) r.push_back({ToPixel(p.X), ToPixel(p.Y)});
  return r;
}

// The fill and the outline are drawn separately: the filled polygon contains connecting edges
// between the shapes, which a pen would make visible. Stroking comes last so that the line lies
// over the fill.
void TPlayer::FillAndStroke(const std::vector<std::vector<TDPoint>>& shapes, bool fill, bool stroke) {
  if (fill && BrushVisible()) {
    // All shapes in one outline, each one returning to the first point of the first: the
    // connecting edges are crossed twice and cancel under the alternate rule.
    std::vector<TDPoint> all;
    for (const auto& s : shapes) {
      if (s.size() < 2) continue;
      all.insert(all.end(), s.begin(), s.end());
      all.push_back(s.front());
      // For shapes A and B the outline runs A, A0, B, B0, A0, so the way from A0 to B0 is walked
      // once in each direction. The first shape must hold at least one point; PolyPolygon and
      // DrawPath drop empty ones before calling.
      if (!all.empty() && &s != &shapes.front()) all.push_back(shapes.front().front());
    }
    if (all.size() >= 3) {
      UseNoPen();
      UseBrush();
      FCanvas.Polygon(Pixels(all));
    }
  }
  if (stroke && PenVisible()) {
    UsePen();
    for (const auto& s : shapes) {
      if (s.size() < 2) continue;
      std::vector<TPoint> px = Pixels(s);
      // Polyline draws an open line, so the first point is repeated to add the closing edge.
      px.push_back(px.front());
      FCanvas.Polyline(px);
    }
  }
}

void TPlayer::StrokeOpen(const std::vector<TDPoint>& device) {
  if (device.size() < 2 || !PenVisible()) return;
  UsePen();
  FCanvas.Polyline(Pixels(device));
}

void TPlayer::AddToPath(const std::vector<TDPoint>& device, bool startsFigure, bool closes) {
  if (device.empty()) return;
  // A closed figure accepts no more points, so whatever follows it opens a new one even when the
  // caller meant to continue.
  if (startsFigure || FPath.empty() || FPath.back().Closed) {
    FPath.push_back(TFigure{device, closes});
  } else {
    auto& pts = FPath.back().Points;
    pts.insert(pts.end(), device.begin(), device.end());
    FPath.back().Closed = closes;
  }
  // Paths of millions of points come only from broken pictures.
  if (FPath.size() > 100000) FPath.clear();
}

// ---- drawing ----

void TPlayer::MoveTo(double x, double y) {
  FState.Cur = {x, y};
  // Path points are mapped when they are recorded, so later mapping changes do not move them. A
  // figure that gets no further point is left out when the path is drawn.
  if (FInPath) FPath.push_back(TFigure{{Map(x, y)}, false});
}

void TPlayer::LineTo(double x, double y) {
  const std::vector<TDPoint> seg = MapAll({FState.Cur, {x, y}});
  if (FInPath) {
    AddToPath({seg[1]}, false, false);
    // After a MoveTo the figure already holds the start, and the end is all that was missing. If
    // AddToPath had to open a new figure, it holds the end alone, so the start is put in front of
    // it.
    if (FPath.back().Points.size() == 1) FPath.back().Points.insert(FPath.back().Points.begin(), seg[0]);
  } else {
    StrokeOpen(seg);
  }
  FState.Cur = {x, y};
}

void TPlayer::Polyline(const std::vector<TDPoint>& pts) {
  if (pts.empty()) return;
  if (FInPath) {
    // The points form a figure of their own and the current position stays where it was, unlike in
    // PolylineTo.
    AddToPath(MapAll(pts), true, false);
    return;
  }
  StrokeOpen(MapAll(pts));
}

void TPlayer::PolylineTo(const std::vector<TDPoint>& pts) {
  if (pts.empty()) return;
  std::vector<TDPoint> all{FState.Cur};
  all.insert(all.end(), pts.begin(), pts.end());
  FState.Cur = pts.back();
  if (FInPath) {
    const bool fresh = FPath.empty() || FPath.back().Closed;
    std::vector<TDPoint> dev = MapAll(all);
    // An open figure already ends at the current position, so adding it again would double the
    // point. With two new points an open figure grows by two, while a fresh one starts with three.
    if (!fresh) dev.erase(dev.begin());
    AddToPath(dev, false, false);
    return;
  }
  StrokeOpen(MapAll(all));
}

std::vector<TDPoint> TPlayer::FlattenBezier(const TDPoint& p0, const std::vector<TDPoint>& rest) {
  std::vector<TDPoint> out{p0};
  TDPoint a = p0;
  // Points are used in threes, two controls and an end, and each end starts the next curve. One or
  // two left over at the end are ignored.
  for (size_t i = 0; i + 3 <= rest.size(); i += 3) {
    const TDPoint &b = rest[i], &c = rest[i + 1], &d = rest[i + 2];
    // The length of the control polygon is never less than that of the curve. The points are
    // already canvas pixels, so a step covers about three pixels or less: a length of 300 gives
    // 100 steps, while one of 6 is raised to 4.
    const double len = std::hypot(b.X - a.X, b.Y - a.Y) + std::hypot(c.X - b.X, c.Y - b.Y) + std::hypot(d.X - c.X, d.Y - c.Y);
    const int steps = StepCount(len / 3, 4, 256);
    for (int k = 1; k <= steps; ++k) {
      const double t = static_cast<double>(k) / steps, u = 1 - t;
      out.push_back({u * u * u * a.X + 3 * u * u * t * b.X + 3 * u * t * t * c.X + t * t * t * d.X,
                     u * u * u * a.Y + 3 * u * u * t * b.Y + 3 * u * t * t * c.Y + t * t * t * d.Y});
    }
    a = d;
  }
  return out;
}

void TPlayer::PolyBezier(const std::vector<TDPoint>& pts) {
  if (pts.size() < 4) return;
  const std::vector<TDPoint> dev = MapAll(pts);
  std::vector<TDPoint> flat = FlattenBezier(dev.front(), std::vector<TDPoint>(dev.begin() + 1, dev.end()));
  if (FInPath)
    AddToPath(flat, true, false);
  else
    StrokeOpen(flat);
}

void TPlayer::PolyBezierTo(const std::vector<TDPoint>& pts) {
  if (pts.size() < 3) return;
  const TDPoint start = Map(FState.Cur.X, FState.Cur.Y);
  std::vector<TDPoint> flat = FlattenBezier(start, MapAll(pts));
  // The current position becomes the end of the last whole curve. With 7 points, 7 / 3 * 3 - 1 is
  // index 5, and the seventh is ignored just as FlattenBezier ignores it.
  FState.Cur = pts[pts.size() / 3 * 3 - 1];
  if (FInPath) {
    const bool fresh = FPath.empty() || FPath.back().Closed;
    if (!fresh) flat.erase(flat.begin());
    AddToPath(flat, false, false);
    return;
  }
  StrokeOpen(flat);
}

void TPlayer::PolyPolygon(const std::vector<std::vector<TDPoint>>& polys) {
  std::vector<std::vector<TDPoint>> dev;
  for (const auto& p : polys)
    if (!p.empty()) dev.push_back(MapAll(p));
  if (FInPath) {
    for (const auto& d : dev) AddToPath(d, true, true);
    return;
  }
  // All polygons are filled together rather than one by one, so an inner one cuts a hole in an
  // outer one.
  FillAndStroke(dev, true, true);
}

void TPlayer::PolyPolyline(const std::vector<std::vector<TDPoint>>& lines) {
  for (const auto& l : lines) Polyline(l);
}

void TPlayer::Rectangle(double l, double t, double r, double b) {
  // The canvas can draw only upright rectangles, and it draws at once. Within a path, or when the
  // mapping rotates or shears, the corners go through Polygon, which handles both.
  if (!FInPath && FFull.AxisAligned()) {
    const TRect px = MapRect(l, t, r, b);
    UseBrush();
    if (!BrushVisible()) UseNoBrush();
    if (PenVisible()) UsePen(); else UseNoPen();
    FCanvas.Rectangle(px);
    return;
  }
  Polygon({{l, t}, {r, t}, {r, b}, {l, b}});
}

void TPlayer::RoundRect(double l, double t, double r, double b, double w, double h) {
  if (!FInPath && FFull.AxisAligned()) {
    const TRect px = MapRect(l, t, r, b);
    UseBrush();
    if (!BrushVisible()) UseNoBrush();
    if (PenVisible()) UsePen(); else UseNoPen();
    // With an axis-aligned mapping M11 and M22 are the whole scale of each axis; a flipped axis
    // makes them negative, hence fabs.
    FCanvas.RoundRect(px.Left, px.Top, px.Right, px.Bottom, ToPixel(std::fabs(w * FFull.M11)),
                      ToPixel(std::fabs(h * FFull.M22)));
    return;
  }
  Polygon({{l, t}, {r, t}, {r, b}, {l, b}});
}

std::vector<TDPoint> TPlayer::EllipsePoints(double l, double t, double r, double b) const {
  const double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
  const double size = ScaleLength(std::max(std::fabs(rx), std::fabs(ry)));
  // The number of points follows the larger radius in pixels: 100 pixels give 100 points, about
  // 6.3 pixels apart. The points themselves stay logical, because Polygon maps them and also
  // closes the shape.
  const int steps = StepCount(size, 16, 720);
  std::vector<TDPoint> pts;
  for (int i = 0; i < steps; ++i) {
    const double a = 2 * kPi * i / steps;
    pts.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return pts;
}

void TPlayer::Ellipse(double l, double t, double r, double b) {
  if (!FInPath && FFull.AxisAligned()) {
    const TRect px = MapRect(l, t, r, b);
    UseBrush();
    if (!BrushVisible()) UseNoBrush();
    if (PenVisible()) UsePen(); else UseNoPen();
    FCanvas.Ellipse(px);
    return;
  }
  Polygon(EllipsePoints(l, t, r, b));
}

std::vector<TDPoint> TPlayer::ArcPoints(double l, double t, double r, double b, double xs, double ys, double xe,
                                        double ye) const {
  const double cx = (l + r) / 2, cy = (t + b) / 2, rx = std::fabs(r - l) / 2, ry = std::fabs(b - t) / 2;
  std::vector<TDPoint> pts;
  if (rx == 0 || ry == 0) return pts;
  // Angles as seen on the page (y down): counter-clockwise on screen is a decreasing y angle.
  double a0 = std::atan2(-(ys - cy) / ry, (xs - cx) / rx);
  double a1 = std::atan2(-(ye - cy) / ry, (xe - cx) / rx);
  const bool clockwise = FState.ArcDirection == 2;
  // The sweep is measured in the drawing direction and made positive by adding full turns.
  // Counter-clockwise from 90 to 0 degrees gives -90 and thus 270; equal start and end angles give
  // the whole ellipse.
  double sweep = clockwise ? a0 - a1 : a1 - a0;
  while (sweep <= 0) sweep += 2 * kPi;
  const double size = ScaleLength(std::max(rx, ry));
  // Radius times sweep is the arc's length in pixels, so a step is about four pixels long: a
  // quarter turn at radius 100 is 157 pixels and takes 39 steps.
  const int steps = StepCount(size * sweep / 4, 8, 720);
  for (int i = 0; i <= steps; ++i) {
    const double a = a0 + (clockwise ? -1 : 1) * sweep * i / steps;
    pts.push_back({cx + rx * std::cos(a), cy - ry * std::sin(a)});
  }
  return pts;
}

void TPlayer::Arc(int Kind, double l, double t, double r, double b, double xs, double ys, double xe, double ye) {
  std::vector<TDPoint> pts = ArcPoints(l, t, r, b, xs, ys, xe, ye);
  if (pts.empty()) return;
  switch (Kind) {
    case 0: Polyline(pts); break;
    case 1: Polygon(pts); break;
    case 2:
      // With the centre as the last point, the polygon closes along both radii, from the arc's end
      // to the centre and back to its start.
      pts.push_back({(l + r) / 2, (t + b) / 2});
      Polygon(pts);
      break;
    default: {
      // The line from the current position to the arc's start comes first and makes that start
      // current, so PolylineTo continues from it with the remaining points.
      LineTo(pts.front().X, pts.front().Y);
      PolylineTo(std::vector<TDPoint>(pts.begin() + 1, pts.end()));
      break;
    }
  }
}

void TPlayer::AngleArc(double x, double y, double radius, double start, double sweep) {
  if (!std::isfinite(start) || !std::isfinite(sweep) || radius <= 0) return;
  // Ten turns either way are enough to cover the circle; the limit keeps a huge sweep from
  // spreading its at most 720 steps thinly around it.
  sweep = std::clamp(sweep, -3600.0, 3600.0);
  const int steps = StepCount(std::fabs(sweep) / 3, 4, 720);
  std::vector<TDPoint> pts;
  for (int i = 0; i <= steps; ++i) {
    const double a = (start + sweep * i / steps) * kPi / 180;
    pts.push_back({x + radius * std::cos(a), y - radius * std::sin(a)});
  }
  LineTo(pts.front().X, pts.front().Y);
  PolylineTo(std::vector<TDPoint>(pts.begin() + 1, pts.end()));
}

void TPlayer::SetPixel(double x, double y, TColor c) {
  const TPoint p = MapPixel(x, y);
  FCanvas.SetPixel(p.X, p.Y, c);
}

void TPlayer::TextOut(double x, double y, uint32_t Options, const double* rect, const UnicodeString& Text,
                      const std::vector<double>& dx) {
  const TMfFont& f = FState.Font;
  TFont& font = FCanvas.Font();
  font.SetName(f.Face.empty() ? UnicodeString(u"Arial") : f.Face);
  const double sy = std::hypot(FFull.M21, FFull.M22);
  int32_t h = ToPixel(std::fabs(f.Height) * sy);
  // A font without a height, or one that rounds to nothing, is given 12 logical units; the clamp
  // below still ensures at least one pixel.
  if (h == 0) h = ToPixel(12 * sy);
  h = std::clamp(h, 1, 2000);
  // The sign carries meaning and is kept: a positive height is that of the cell, a negative one
  // that of the characters.
  font.SetHeight(f.Height > 0 ? h : -h);
  TFontStyles st = 0;
  if (f.Weight >= 600) st |= 1 << fsBold;
  if (f.Italic) st |= 1 << fsItalic;
  if (f.Underline) st |= 1 << fsUnderline;
  if (f.StrikeOut) st |= 1 << fsStrikeOut;
  font.SetStyle(st);
  font.SetColor(FState.TextColor);
  // Escapement counts counter-clockwise on the page; a flipped y axis turns it round.
  int32_t orientation = f.Escapement;
  if (FFull.M22 < 0) orientation = -orientation;
  font.SetOrientation(orientation);

  const bool updateCP = (FState.TextAlign & TA_UPDATECP) != 0;
  if (updateCP) {
    x = FState.Cur.X;
    y = FState.Cur.Y;
  }
  const TDPoint at = Map(x, y);
  // Advances in canvas pixels, each character's start rounded so no error adds up.
  std::vector<int32_t> adv;
  const double sx = std::hypot(FFull.M11, FFull.M12);
  if (!dx.empty()) {
    double acc = 0;
    int32_t prev = 0;
    for (size_t i = 0; i < Text.size(); ++i) {
      // With advances of 10 at scale 0.26 the sums 2.6, 5.2 and 7.8 round to 3, 5 and 8, giving
      // steps of 3, 2 and 3. Rounding each alone would give 9 instead of 8. Characters beyond the
      // end of dx advance by nothing.
      acc += (i < dx.size() ? dx[i] : 0) * sx;
      const int32_t next = ToPixel(acc);
      adv.push_back(next - prev);
      prev = next;
    }
  }
  int32_t width = 0;
  if (!adv.empty()) {
    for (int32_t a : adv) width += a;
  } else {
    width = FCanvas.TextWidth(Text);
  }
  // The metrics and the measured width belong to the canvas's current font, so the font has to be
  // set up before this point.
  const TTextMetric tm = FCanvas.GetTextMetrics();
  double ox = 0, oy = 0;
  // TA_CENTER contains the TA_RIGHT bit, so the masked value is compared as a whole; testing the
  // bit alone would take centred text for right-aligned. TA_BASELINE and TA_BOTTOM overlap in the
  // same way.
  const uint32_t horz = FState.TextAlign & TA_CENTER;
  if (horz == TA_CENTER) ox = -width / 2.0;
  else if (horz == TA_RIGHT) ox = -width;
  const uint32_t vert = FState.TextAlign & TA_BASELINE;
  if (vert == TA_BASELINE) oy = -tm.tmAscent;
  else if (vert == TA_BOTTOM) oy = -tm.tmHeight;
  // The orientation is in tenths of a degree, so 900 is a quarter turn. Right-aligned text 40
  // pixels wide then starts 40 pixels below the reference point and runs up to it.
  const double angle = orientation * kPi / 1800;
  const double px = at.X + ox * std::cos(angle) + oy * std::sin(angle);
  const double py = at.Y - ox * std::sin(angle) + oy * std::cos(angle);

  std::optional<TRect> r;
  if (rect && (Options & (ETO_OPAQUE | ETO_CLIPPED))) r = MapRect(rect[0], rect[1], rect[2], rect[3]);
  UseNoBrush();
  FCanvas.SetBkMode(FState.BkMode == 1 ? bkTransparent : bkOpaque);
  FCanvas.SetBkColor(FState.BkColor);
  FCanvas.ExtTextOut(ToPixel(px), ToPixel(py), Options & (ETO_OPAQUE | ETO_CLIPPED), r ? &*r : nullptr, Text,
                     adv.empty() ? nullptr : adv.data());
  // The width is in pixels and the current position is logical, so it is scaled back: 80 pixels at
  // scale 2 move it by 40.
  if (updateCP && sx != 0) FState.Cur.X += width / sx;
}

void TPlayer::FillRects(const std::vector<TRect>& rects, const TMfBrush* brush) {
  // UseBrush and BrushVisible read the brush from FState, so the given one is put there for the
  // duration of the fill and the selected one is restored afterwards.
  const TMfBrush saved = FState.Brush;
  if (brush) FState.Brush = *brush;
  if (BrushVisible()) {
    UseBrush();
    for (const TRect& r : rects) FCanvas.FillRect(MapRect(r.Left, r.Top, r.Right, r.Bottom));
  }
  FState.Brush = saved;
}

void TPlayer::StretchDib(double xd, double yd, double wd, double hd, int32_t xs, int32_t ys, int32_t ws, int32_t hs,
                         std::string_view Info, std::string_view Bits, uint32_t Rop) {
  const TRect dest = MapRect(xd, yd, xd + wd, yd + hd);
  if (dest.IsEmpty()) return;
  if (Info.empty()) {
    // A raster operation without a source bitmap.
    if (Rop == ROP_BLACKNESS || Rop == ROP_WHITENESS) {
      // The canvas brush can be changed freely here, because UseBrush sets colour and style again
      // before the next fill that needs the selected brush.
      FCanvas.Brush().SetStyle(bsSolid);
      FCanvas.Brush().SetColor(Rop == ROP_BLACKNESS ? clBlack : clWhite);
      FCanvas.FillRect(dest);
    } else if ((Rop == ROP_PATCOPY || Rop == ROP_PATINVERT) && BrushVisible()) {
      UseBrush();
      FCanvas.FillRect(dest);
    }
    return;
  }
  const std::string file = DibToBmpFile(Info, Bits);
  if (file.empty()) return;
  TBitmap bitmap;
  // A bitmap the loader rejects is left out and the call returns normally, so the records after it
  // can still be drawn.
  try {
    TMemoryStream stream(file);
    bitmap.LoadFromStream(stream);
  } catch (const EInvalidGraphic&) {
    return;
  }
  const int32_t bw = bitmap.Width(), bh = bitmap.Height();
  if (bw <= 0 || bh <= 0) return;
  // The source rectangle, kept inside the bitmap.
  int32_t l = std::clamp(std::min(xs, xs + ws), 0, bw), r = std::clamp(std::max(xs, xs + ws), 0, bw);
  int32_t t = std::clamp(std::min(ys, ys + hs), 0, bh), b = std::clamp(std::max(ys, ys + hs), 0, bh);
  if (r <= l || b <= t) return;
  const TBitmap* source = &bitmap;
  TBitmap part;
  if (l != 0 || t != 0 || r != bw || b != bh) {
    part.SetSize(r - l, b - t);
    part.Canvas().CopyRect(TRect{0, 0, r - l, b - t}, bitmap.Canvas(), TRect{l, t, r, b});
    source = &part;
  }
  // A negative extent on either side mirrors the picture.
  TRect target = dest;
  // MapRect has ordered the edges, so the mapped corners are compared to find the direction again.
  // A flip on the destination side and one on the source side cancel each other; with just one of
  // them the edges are swapped, which makes StretchDraw mirror.
  const TDPoint a = Map(xd, yd), c = Map(xd + wd, yd + hd);
  const bool mirrorX = (a.X > c.X) != (ws < 0), mirrorY = (a.Y > c.Y) != (hs < 0);
  if (mirrorX) std::swap(target.Left, target.Right);
  if (mirrorY) std::swap(target.Top, target.Bottom);
  FCanvas.StretchDraw(target, *source);
}

// ---- paths ----

void TPlayer::BeginPath() {
  FPath.clear();
  FInPath = true;
}

void TPlayer::AbortPath() {
  FPath.clear();
  FInPath = false;
}

void TPlayer::CloseFigure() {
  // No point is added here: the flag makes DrawPath stroke the closing edge and makes the next
  // line open a new figure.
  if (!FPath.empty()) FPath.back().Closed = true;
}

void TPlayer::DrawPath(bool fill, bool stroke) {
  if (FInPath) return;
  std::vector<std::vector<TDPoint>> closed;
  // A fill treats every figure as closed, as an area needs a full outline. The stroke below
  // follows the flag instead and leaves open figures open.
  for (const TFigure& f : FPath)
    if (f.Points.size() >= 2) closed.push_back(f.Points);
  if (fill) FillAndStroke(closed, true, false);
  if (stroke && PenVisible()) {
    for (const TFigure& f : FPath) {
      if (f.Points.size() < 2) continue;
      if (f.Closed)
        FillAndStroke({f.Points}, false, true);
      else
        StrokeOpen(f.Points);
    }
  }
  // Drawing uses up the path, so a second call without a new bracket draws nothing.
  FPath.clear();
}

std::optional<TRegion> TPlayer::PathRegion() const {
  std::optional<TRegion> region;
  for (const TFigure& f : FPath) {
    if (f.Points.size() < 3) continue;
    TRegion r = TRegion::FromPolygon(Pixels(f.Points));
    if (!region)
      region = r;
    else
      region = region->United(r).Subtracted(region->Intersected(r));
  }
  return region;
}

void TPlayer::SelectClipPath(int32_t Mode) {
  if (FInPath) return;
  std::optional<TRegion> r = PathRegion();
  FPath.clear();
  // A path without area gives an empty region rather than none, because with mode 5 none would
  // lift the clip, whereas an empty region hides everything.
  CombineClip(r ? r : std::optional<TRegion>(TRegion()), Mode);
}

// ---- clipping ----

void TPlayer::CombineClip(const std::optional<TRegion>& Region, int32_t Mode) {
  std::optional<TRegion>& clip = FState.Clip;
  if (Mode == 5) {
    clip = Region;
  } else if (Region) {
    // Without a clip of its own the picture may draw everywhere.
    const TRegion everything = TRegion::FromRect(TRect{-(1 << 28), -(1 << 28), 1 << 28, 1 << 28});
    const TRegion current = clip ? *clip : everything;
    switch (Mode) {
      case 1: clip = current.Intersected(*Region); break;
      // Adding to an unlimited area leaves it unlimited; starting from the region alone would
      // wrongly narrow it.
      case 2: clip = clip ? current.United(*Region) : everything; break;
      case 3: clip = current.United(*Region).Subtracted(current.Intersected(*Region)); break;
      case 4: clip = current.Subtracted(*Region); break;
      default: return;
    }
  }
  ApplyClip();
}

void TPlayer::IntersectClipRect(double l, double t, double r, double b) {
  // The rectangle is mapped now, so later mapping changes do not move the clip. Under a rotation
  // its bounding box is used.
  CombineClip(TRegion::FromRect(MapRect(l, t, r, b)), 1);
}

void TPlayer::ExcludeClipRect(double l, double t, double r, double b) {
  CombineClip(TRegion::FromRect(MapRect(l, t, r, b)), 4);
}

void TPlayer::OffsetClip(double dx, double dy) {
  if (!FState.Clip) return;
  // An offset is a distance, not a position, so the scales apply to it but the shifts Dx and Dy do
  // not.
  const double sx = FFull.M11, sy = FFull.M22;
  FState.Clip = FState.Clip->Mapped(1, 1, dx * sx, dy * sy);
  ApplyClip();
}

// ---- bitmaps ----

std::string DibToBmpFile(std::string_view Info, std::string_view Bits) {
  TRecordReader r(reinterpret_cast<const uint8_t*>(Info.data()), Info.size());
  // A read past the end gives 0 and clears Ok, so the fields can be read in a row and checked
  // together once the sizes are known.
  const uint32_t headerSize = r.U32(0);
  if (!r.Ok() || headerSize < 12 || headerSize > Info.size()) return {};
  uint64_t colors = 0, width = 0, height = 0, bitCount = 0, compression = 0;
  // The short 12-byte header has 16-bit sizes and colour entries of three bytes instead of four,
  // so a table of 256 colours takes 768 bytes.
  if (headerSize == 12) {
    width = r.U16(4);
    height = r.U16(6);
    bitCount = r.U16(10);
    if (bitCount <= 8) colors = uint64_t(1) << bitCount;
    colors *= 3;
  } else {
    if (headerSize < 40) return {};
    // The sizes may be negative, a negative height meaning rows stored from the top. Widening to
    // 64 bits before taking the absolute value keeps the smallest int32_t from overflowing.
    width = static_cast<uint64_t>(std::llabs(r.I32(4)));
    height = static_cast<uint64_t>(std::llabs(r.I32(8)));
    bitCount = r.U16(14);
    compression = r.U32(16);
    uint64_t used = r.U32(32);
    // A count of zero means a full table, which is 256 entries at 8 bits. Deeper bitmaps need no
    // table and stay at zero.
    if (used == 0 && bitCount <= 8) used = uint64_t(1) << bitCount;
    if (compression == 3 && headerSize == 40) used = 3;  // the three colour masks
    colors = used * 4;
  }
  if (!r.Ok() || width == 0 || height == 0 || width > 32768 || height > 32768) return {};
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) return {};
  // Rows are padded to four bytes: 10 pixels at 24 bits are 240 bits, which take 8 words or 32
  // bytes. The size limits above keep stride times height within 64 bits.
  const uint64_t stride = (width * bitCount + 31) / 32 * 4;
  // Uncompressed bits must all be there; compressed ones are checked by the decoder.
  if ((compression == 0 || compression == 3) && Bits.size() < stride * height) return {};
  // Anything after the colour table is cut off, so that the bits follow it directly and the offset
  // written below is right.
  const uint64_t infoUsed = std::min<uint64_t>(Info.size(), headerSize + colors);
  std::string file;
  const uint64_t total = 14 + infoUsed + Bits.size();
  if (total > 0x7FFFFFFF) return {};
  file.reserve(static_cast<size_t>(total));
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<char>(v >> (8 * i)));
  };
  file += "BM";
  put32(static_cast<uint32_t>(total));
  put32(0);
  // This is where the bits start, counted from the beginning of the file: 14 + 40 + 1024 = 1078
  // for a 40-byte header with 256 colours.
  put32(static_cast<uint32_t>(14 + infoUsed));
  file.append(Info.data(), static_cast<size_t>(infoUsed));
  file.append(Bits.data(), Bits.size());
  return file;
}

}  // namespace mf
}  // namespace vemora
