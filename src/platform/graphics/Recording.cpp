/*
 * Turns canvas calls into a list of records and plays that list back. The drawing overrides append
 * through Add, which copies the pen, brush and background in force, so a record can be drawn
 * without looking at the ones before it; only a clip record acts on those that follow. Replay maps
 * the stored coordinates and issues the same calls on the target, while Texts and FindText read
 * the text records without drawing anything. Advances missing from a text call are filled in while
 * recording, since both the replay and the text boxes are built from them.
 */
#include "platform/graphics/Recording.h"

#include <cmath>

#include "platform/graphics/Graphic.h"
#include "platform/graphics/GraphicsPrivate_p.h"

namespace vemora {

namespace {

// Rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int32_t Rnd(double v) { return static_cast<int32_t>(std::lround(v)); }

// Maps one code unit to one code unit, so folding never changes a string's length. Cyrillic
// capitals lie in two blocks at different distances from their small letters: 0x0410 goes to
// 0x0430 (+32), but 0x0401 goes to 0x0451 (+80).
char16_t Fold(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  if (c >= 0x0410 && c <= 0x042F) return static_cast<char16_t>(c + 32);
  if (c >= 0x0400 && c <= 0x040F) return static_cast<char16_t>(c + 80);
  return c;
}

}  // namespace

TRecordingCanvas::TRecordingCanvas(int32_t width, int32_t height) : FRecording(std::make_unique<TRecording>()) {
  FRecording->SetExtent(TSize{width, height});
}

TRecordingCanvas::~TRecordingCanvas() = default;

std::unique_ptr<TRecording> TRecordingCanvas::TakeRecording() {
  auto r = std::move(FRecording);
  // A new recording is put in place at once because DeviceSize and Add dereference FRecording
  // without a check.
  FRecording = std::make_unique<TRecording>();
  FRecording->SetExtent(r->Extent());
  return r;
}

// The reference points into the record vector and holds only until the next Add, so callers fill
// in their fields straight away.
TRecord& TRecordingCanvas::Add(TRecordKind kind) {
  TRecord& r = FRecording->Records().emplace_back();
  r.Kind = kind;
  r.State.Pen = TRecordedPen{Pen().Color(), Pen().Width(), Pen().Style(), Pen().Mode(), Pen().EndCap(), Pen().UserDashes()};
  r.State.Brush = TRecordedBrush{Brush().Color(), Brush().Style()};
  r.State.BkMode = BkMode();
  r.State.BkColor = BkColor();
  return r;
}

void TRecordingCanvas::DoPolyline(const std::vector<TPoint>& points) { Add(TRecordKind::Polyline).Points = points; }
void TRecordingCanvas::DoPolygon(const std::vector<TPoint>& points) { Add(TRecordKind::Polygon).Points = points; }
void TRecordingCanvas::DoRectangle(const TRect& r) { Add(TRecordKind::Rectangle).Rect = r; }
void TRecordingCanvas::DoRoundRect(const TRect& r, int32_t cw, int32_t ch) {
  TRecord& rec = Add(TRecordKind::RoundRect);
  rec.Rect = r;
  rec.CornerW = cw;
  rec.CornerH = ch;
}
void TRecordingCanvas::DoEllipse(const TRect& r) { Add(TRecordKind::Ellipse).Rect = r; }
void TRecordingCanvas::DoFillRect(const TRect& r) { Add(TRecordKind::FillRect).Rect = r; }
void TRecordingCanvas::DoFrameRect(const TRect& r) { Add(TRecordKind::FrameRect).Rect = r; }

void TRecordingCanvas::DoExtTextOut(const TTextRun& run) {
  TRecord& rec = Add(TRecordKind::Text);
  rec.Font = TRecordedFont{Font().Name(), Font().Height(), Font().Style(), Font().Color(), Font().Charset(), Font().Orientation()};
  rec.Run = run;
  // One advance is stored per UTF-16 unit. A replay then scales these widths instead of measuring
  // the font again at the target's size, which keeps line lengths in proportion.
  if (rec.Run.Dx.empty()) {
    const TFontInstance& f = FontInstance();
    for (char16_t c : run.Text) rec.Run.Dx.push_back(f.CharWidth(c));
  }
}

void TRecordingCanvas::DoStretchDraw(const TRect& r, const TGraphic& graphic) {
  TRecord& rec = Add(TRecordKind::Picture);
  rec.Rect = r;
  // The record keeps its own clone, so it does not depend on the caller's graphic staying alive.
  rec.Picture = std::shared_ptr<const TGraphic>(graphic.Clone().release());
}

void TRecordingCanvas::DoCopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) {
  auto* src = dynamic_cast<TBitmapCanvas*>(&source);
  // Leaving before Add matters: Replay dereferences the picture of each Picture record. The pixels
  // are copied at source size, and stretching them to dest is left to the replay.
  if (!src) return;
  auto bmp = std::make_shared<TBitmap>(sourceRect.Width(), sourceRect.Height());
  bmp->Canvas().CopyRect(TRect{0, 0, sourceRect.Width(), sourceRect.Height()}, *src, sourceRect);
  TRecord& rec = Add(TRecordKind::Picture);
  rec.Rect = dest;
  rec.Picture = bmp;
}

void TRecordingCanvas::DoSetPixel(int32_t x, int32_t y, TColor c) {
  TRecord& rec = Add(TRecordKind::SetPixel);
  rec.Rect = TRect{x, y, x + 1, y + 1};
  rec.PixelColor = c;
}

// Stores the whole region in force, not the change to it, so a replayed clip record replaces the
// one before.
void TRecordingCanvas::DoClipChanged() { Add(TRecordKind::Clip).Clip = ClipRegion(); }

void TRecording::Replay(TCanvas& t, double sx, double sy, double ox, double oy) const {
  std::optional<TRegion> savedClip = t.ClipRegion();
  TPen savedPen;
  savedPen.Assign(t.Pen());
  TBrush savedBrush;
  savedBrush.Assign(t.Brush());
  TBkMode savedMode = t.BkMode();
  TColor savedBk = t.BkColor();
  // Edges are mapped, not widths, so shapes that touch still touch after scaling. At a scale of
  // 1.5 a rectangle from 10 to 21 becomes 15 to 32, and its neighbour starting at 21 also starts
  // at 32.
  auto px = [&](int32_t x) { return Rnd(x * sx + ox); };
  auto py = [&](int32_t y) { return Rnd(y * sy + oy); };
  auto pt = [&](const TPoint& p) { return TPoint{px(p.X), py(p.Y)}; };
  auto rc = [&](const TRect& r) { return TRect{px(r.Left), py(r.Top), px(r.Right), py(r.Bottom)}; };
  for (const TRecord& r : FRecords) {
    t.Pen().SetColor(r.State.Pen.Color);
    int32_t w = r.State.Pen.Width;
    // Thin pens keep their recorded width when not enlarged; otherwise the result is at least 1,
    // so lines cannot vanish. Width 1 at scale 3 gives 3, and width 3 at scale 0.2 gives 0.6,
    // rounded to 1.
    t.Pen().SetWidth(w <= 1 && sx <= 1.0 ? w : std::max(1, Rnd(std::max(w, 1) * sx)));
    t.Pen().SetStyle(r.State.Pen.Style);
    t.Pen().SetMode(r.State.Pen.Mode);
    std::vector<int32_t> dashes;
    for (int32_t d : r.State.Pen.Dashes) dashes.push_back(Rnd(d * sx));
    t.Pen().SetGeometric(r.State.Pen.EndCap, dashes);
    t.Brush().SetColor(r.State.Brush.Color);
    t.Brush().SetStyle(r.State.Brush.Style);
    t.SetBkMode(r.State.BkMode);
    t.SetBkColor(r.State.BkColor);
    switch (r.Kind) {
      case TRecordKind::Polyline: {
        std::vector<TPoint> p;
        for (const TPoint& q : r.Points) p.push_back(pt(q));
        t.Polyline(p);
        break;
      }
      case TRecordKind::Polygon: {
        std::vector<TPoint> p;
        for (const TPoint& q : r.Points) p.push_back(pt(q));
        t.Polygon(p);
        break;
      }
      case TRecordKind::Rectangle: t.Rectangle(rc(r.Rect)); break;
      case TRecordKind::RoundRect: {
        TRect m = rc(r.Rect);
        t.RoundRect(m.Left, m.Top, m.Right, m.Bottom, Rnd(r.CornerW * sx), Rnd(r.CornerH * sy));
        break;
      }
      case TRecordKind::Ellipse: t.Ellipse(rc(r.Rect)); break;
      case TRecordKind::FillRect: t.FillRect(rc(r.Rect)); break;
      case TRecordKind::FrameRect: t.FrameRect(rc(r.Rect)); break;
      case TRecordKind::SetPixel: t.SetPixel(px(r.Rect.Left), py(r.Rect.Top), r.PixelColor); break;
      case TRecordKind::Picture: t.StretchDraw(rc(r.Rect), *r.Picture); break;
      case TRecordKind::Clip: {
        std::optional<TRegion> c;
        if (r.Clip) c = r.Clip->Mapped(sx, sy, ox, oy);
        // The target's own clip always takes part, so a recorded region, or a recorded removal of
        // the clip, cannot open up more than the target allowed.
        if (savedClip) c = c ? c->Intersected(*savedClip) : *savedClip;
        t.SetClipRegion(c);
        break;
      }
      case TRecordKind::Text: {
        t.Font().SetName(r.Font.Name);
        // A negative height must not round to 0, which would lose its sign: -12 at scale 0.02
        // gives -0.24 and is held at -1.
        t.Font().SetHeight(r.Font.Height < 0 ? std::min(-1, Rnd(r.Font.Height * sy)) : Rnd(r.Font.Height * sy));
        t.Font().SetStyle(r.Font.Style);
        t.Font().SetColor(r.Font.Color);
        t.Font().SetCharset(r.Font.Charset);
        t.Font().SetOrientation(r.Font.Orientation);
        std::vector<int32_t> dx(r.Run.Dx.size());
        int64_t cum = 0;
        int32_t prev = 0;
        // Rounds the running total and stores differences, so errors do not add up along the line.
        // Advances 5, 5, 5 at scale 1.5 end at 8, 15 and 23, giving 8, 7, 8; rounding each alone
        // would give 24.
        for (size_t i = 0; i < dx.size(); ++i) {
          cum += r.Run.Dx[i];
          int32_t p = Rnd(cum * sx);
          dx[i] = p - prev;
          prev = p;
        }
        TRect m;
        if (r.Run.Rect) m = rc(*r.Run.Rect);
        t.ExtTextOut(px(r.Run.X), py(r.Run.Y), r.Run.Options, r.Run.Rect ? &m : nullptr, r.Run.Text, dx.empty() ? nullptr : dx.data());
        break;
      }
    }
  }
  t.SetClipRegion(savedClip);
  t.Pen().Assign(savedPen);
  t.Brush().Assign(savedBrush);
  t.SetBkMode(savedMode);
  t.SetBkColor(savedBk);
}

std::vector<TRecordedText> TRecording::Texts() const {
  std::vector<TRecordedText> out;
  for (size_t i = 0; i < FRecords.size(); ++i) {
    const TRecord& r = FRecords[i];
    if (r.Kind != TRecordKind::Text || r.Run.Text.empty()) continue;
    int32_t w = 0;
    for (int32_t d : r.Run.Dx) w += d;
    const TTextMetric& tm = GetFontInstance(r.Font.Name, r.Font.Height, r.Font.Style).Metrics();
    // The index counts all records, including the skipped ones, so it can be used directly on
    // Records().
    out.push_back(TRecordedText{r.Run.Text, TRect{r.Run.X, r.Run.Y, r.Run.X + w, r.Run.Y + tm.tmHeight}, i});
  }
  return out;
}

std::vector<TRect> TRecording::FindText(UnicodeStringView needle, bool matchCase) const {
  std::vector<TRect> out;
  // An empty needle would be found in each run, so it is answered with no boxes.
  if (needle.empty()) return out;
  UnicodeString n(needle);
  if (!matchCase)
    for (auto& c : n) c = Fold(c);
  for (const TRecordedText& t : Texts()) {
    UnicodeString s = t.Text;
    if (!matchCase)
      for (auto& c : s) c = Fold(c);
    // Yields the box of the whole run, once, however often the needle occurs in it. Text spread
    // over two runs is not matched.
    if (s.find(n) != UnicodeString::npos) out.push_back(t.Bounds);
  }
  return out;
}

}  // namespace vemora
