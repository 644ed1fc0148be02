/*
 * Device-independent half of the canvas: it normalises arguments, drops calls that would draw
 * nothing, keeps the pen position, background state and clip, and passes the rest to the device's
 * Do methods. Brush and font report their own changes through callbacks, which update the
 * background state and discard the cached font instance. Measuring and TextOut's pen advance both
 * use that instance, which is looked up again on the next use.
 */
#include "platform/graphics/Canvas.h"

#include <algorithm>

#include "platform/graphics/Graphic.h"

namespace vemora {

TCanvas::TCanvas() {
  FBrush.OnChange = [this] { BrushChanged(); };
  FFont.OnChange = [this](TFont*) { FontChanged(); };
}

TCanvas::~TCanvas() {
  // The handlers capture this, so they are detached before the members go.
  FBrush.OnChange = nullptr;
  FFont.OnChange = nullptr;
}

void TCanvas::BrushChanged() {
  // A solid brush makes text cells and pen gaps opaque in its colour; hatched and clear
  // brushes make them transparent (with the inverted colour, so a hatch stays visible).
  if (FBrush.Style() == bsSolid) {
    FBkColor = FBrush.Color();
    FBkMode = bkOpaque;
  } else {
    // Resolved to RGB first, because inverting the bits only makes sense on a real colour:
    // 0x0000FF gives 0xFFFF00.
    FBkColor = ColorToRGB(FBrush.Color()) ^ 0xFFFFFF;
    FBkMode = bkTransparent;
  }
}

void TCanvas::FontChanged() {
  // Cleared before the device hook, so a hook that measures text gets the new font.
  FInstance = nullptr;
  DoFontChanged();
}

void TCanvas::SetPixelsPerInch(int32_t x, int32_t y) {
  FPPIX = x > 0 ? x : 96;
  FPPIY = y > 0 ? y : 96;
  FFont.SetPixelsPerInch(FPPIY);
  // Dropped here as well, without relying on the font to report the new resolution.
  FInstance = nullptr;
}

void TCanvas::LineTo(int32_t x, int32_t y) {
  DoPolyline({FPenPos, TPoint{x, y}});
  FPenPos = {x, y};
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
  if (points.size() >= 2) DoPolyline(points);
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
  if (points.size() >= 2) DoPolygon(points);
}

void TCanvas::Rectangle(int32_t l, int32_t t, int32_t r, int32_t b) {
  // Corners may come in any order: (10, 20, 4, 8) becomes (4, 8, 10, 20).
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  DoRectangle(TRect{l, t, r, b});
}

void TCanvas::RoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t cornerW, int32_t cornerH) {
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  DoRoundRect(TRect{l, t, r, b}, cornerW, cornerH);
}

void TCanvas::Ellipse(int32_t l, int32_t t, int32_t r, int32_t b) {
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  DoEllipse(TRect{l, t, r, b});
}

void TCanvas::FillRect(const TRect& r) {
  if (!r.IsEmpty()) DoFillRect(r);
}

void TCanvas::FrameRect(const TRect& r) {
  if (!r.IsEmpty()) DoFrameRect(r);
}

TColor TCanvas::Pixel(int32_t x, int32_t y) { return DoGetPixel(x, y); }

void TCanvas::SetPixel(int32_t x, int32_t y, TColor c) { DoSetPixel(x, y, c); }

void TCanvas::TextOut(int32_t x, int32_t y, UnicodeStringView text) {
  uint32_t options = 0;
  ExtTextOut(x, y, options, nullptr, text, nullptr);
  FPenPos = {x + TextWidth(text), y};
}

void TCanvas::TextRect(const TRect& r, int32_t x, int32_t y, UnicodeStringView text) {
  uint32_t options = ETO_CLIPPED;
  if (FBrush.Style() != bsClear) options |= ETO_OPAQUE;
  ExtTextOut(x, y, options, &r, text, nullptr);
}

void TCanvas::ExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect* rect, UnicodeStringView text,
                         const int32_t* dx) {
  TTextRun run;
  run.X = x;
  run.Y = y;
  run.Options = options;
  if (rect) run.Rect = *rect;
  run.Text = UnicodeString(text);
  // When given, dx must hold one entry per character of text. The run owns copies of text,
  // rectangle and advances, so a device can keep it after the call.
  if (dx) run.Dx.assign(dx, dx + text.size());
  // Empty text still goes through with an opaque rectangle, which has a background to fill.
  if (text.empty() && !(rect && (options & ETO_OPAQUE))) return;
  DoExtTextOut(run);
}

const TFontInstance& TCanvas::FontInstance() const {
  if (!FInstance) FInstance = &GetFontInstance(FFont.Name(), FFont.Height(), FFont.Style());
  return *FInstance;
}

TTextMetric TCanvas::GetTextMetrics() const {
  TTextMetric tm = FontInstance().Metrics();
  // Underline, strikeout and charset come from the font itself, since the instance is looked up by
  // name, height and style without the charset.
  tm.tmUnderlined = FFont.Style() & (1 << fsUnderline);
  tm.tmStruckOut = FFont.Style() & (1 << fsStrikeOut);
  tm.tmCharSet = FFont.Charset();
  return tm;
}

TSize TCanvas::TextExtent(UnicodeStringView text) const {
  const TFontInstance& f = FontInstance();
  int32_t w = 0;
  for (char16_t c : text) w += f.CharWidth(c);
  return TSize{w, f.Metrics().tmHeight};
}

TSize TCanvas::GetTextExtentExPoint(UnicodeStringView text, int32_t maxExtent, int32_t* fit, int32_t* partial) const {
  const TFontInstance& f = FontInstance();
  int32_t w = 0, n = 0;
  bool fitting = true;
  for (size_t i = 0; i < text.size(); ++i) {
    w += f.CharWidth(text[i]);
    if (partial) partial[i] = w;
    // Once one character passes the limit, counting stops for good, while the widths run on to the
    // end. Widths 5, 7, 4 with maxExtent 13 give partial 5, 12, 16, fit 2 and a returned width of
    // 16.
    if (fitting && (maxExtent < 0 || w <= maxExtent)) ++n; else fitting = false;
  }
  if (fit) *fit = n;
  return TSize{w, f.Metrics().tmHeight};
}

void TCanvas::Draw(int32_t x, int32_t y, const TGraphic& graphic) {
  if (graphic.Empty()) return;
  DoStretchDraw(TRect{x, y, x + graphic.Width(), y + graphic.Height()}, graphic);
}

void TCanvas::StretchDraw(const TRect& r, const TGraphic& graphic) {
  if (graphic.Empty()) return;
  DoStretchDraw(r, graphic);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) { DoCopyRect(dest, source, sourceRect); }

void TCanvas::SetClipRegion(const std::optional<TRegion>& region) {
  FClip = region;
  DoClipChanged();
}

void TCanvas::IntersectClipRect(const TRect& r) {
  TRegion rr = TRegion::FromRect(r);
  // With no region set the whole device is open, so the rectangle itself becomes the clip;
  // otherwise the clip can only shrink. To undo it, save ClipRegion() beforehand and hand it to
  // SetClipRegion.
  FClip = FClip ? FClip->Intersected(rr) : rr;
  DoClipChanged();
}

}  // namespace vemora
