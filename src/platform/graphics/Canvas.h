#pragma once
// The drawing surface every view, the preview and the exports draw on.
//
// TCanvas holds the state (font, pen, brush, background mode, clip region, current position),
// measures text like a Windows device context (see FontEngine.h), and hands each drawing call
// to its device: a bitmap (TBitmapCanvas over a raster image) or a recording (a display list,
// see Recording.h). Coordinates are device pixels; rectangles exclude their right and bottom
// edges. Colours are resolved with ColorToRGB when drawn.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/components/Font.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/FontEngine.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/graphics/Types.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

class TGraphic;

// ExtTextOut options.
constexpr uint32_t ETO_OPAQUE = 0x0002;
constexpr uint32_t ETO_CLIPPED = 0x0004;
constexpr uint32_t ETO_RTLREADING = 0x0080;

// One text call as the device receives it, with the state that draws it.
struct TTextRun {
  int32_t X = 0, Y = 0;              // top-left of the character cell of the first character
  uint32_t Options = 0;              // ETO_ flags
  std::optional<TRect> Rect;         // clipping / opaque rectangle
  UnicodeString Text;
  std::vector<int32_t> Dx;           // per-character advances; empty: the font's own
};

class TCanvas {
 public:
  TCanvas();
  virtual ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TFont& Font() { return FFont; }
  TPen& Pen() { return FPen; }
  TBrush& Brush() { return FBrush; }
  const TFont& Font() const { return FFont; }
  const TPen& Pen() const { return FPen; }
  const TBrush& Brush() const { return FBrush; }

  // The device's resolution (GetDeviceCaps LOGPIXELSX / LOGPIXELSY); 96 unless set.
  int32_t PixelsPerInchX() const { return FPPIX; }
  int32_t PixelsPerInchY() const { return FPPIY; }
  // Also sets the font's PixelsPerInch (keeping its point size).
  void SetPixelsPerInch(int32_t x, int32_t y);
  // True for the printer's canvas, whose font resolution follows the printer; the text layout
  // picks its printer formulas by it.
  virtual bool IsPrinterCanvas() const { return false; }
  // True while the canvas shows pages scaled on the screen (the preview): the text layout then
  // places characters at its own positions scaled to the zoom instead of at the screen font's
  // hinted advances, which at small sizes are whole pixels apart and would bunch letters up.
  bool ScaledLayout() const { return FScaledLayout; }
  void SetScaledLayout(bool v) { FScaledLayout = v; }

  // Background mode and colour of text cells, hatches and styled pens. Setting the brush sets
  // them as the platform does: a solid brush makes them opaque in its colour, any other style
  // transparent.
  TBkMode BkMode() const { return FBkMode; }
  void SetBkMode(TBkMode m) { FBkMode = m; }
  TColor BkColor() const { return FBkColor; }
  void SetBkColor(TColor c) { FBkColor = c; }

  // --- lines and shapes ---
  TPoint PenPos() const { return FPenPos; }
  void MoveTo(int32_t x, int32_t y) { FPenPos = {x, y}; }
  // A line from the current position up to, not including, (x, y); (x, y) becomes current.
  void LineTo(int32_t x, int32_t y);
  // Segments joined; the last point is not drawn.
  void Polyline(const std::vector<TPoint>& points);
  // Closed outline with the pen, interior (alternate rule) with the brush.
  void Polygon(const std::vector<TPoint>& points);
  // Outline with the pen on the edge pixels, inside with the brush; with a clear pen the filled
  // area is one pixel smaller in both directions.
  void Rectangle(int32_t l, int32_t t, int32_t r, int32_t b);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void RoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t cornerW, int32_t cornerH);
  void Ellipse(int32_t l, int32_t t, int32_t r, int32_t b);
  void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  // The brush over the rectangle, no outline.
  void FillRect(const TRect& r);
  // A one-pixel border in the brush colour.
  void FrameRect(const TRect& r);
  TColor Pixel(int32_t x, int32_t y);
  void SetPixel(int32_t x, int32_t y, TColor c);

  // --- text ---
  // Text in the current font with its top-left at (x, y); the current position moves to the
  // end of the text.
  void TextOut(int32_t x, int32_t y, UnicodeStringView text);
  // Text clipped to r (and its background filled unless the brush is clear).
  void TextRect(const TRect& r, int32_t x, int32_t y, UnicodeStringView text);
  // The general call: options ETO_*, optional rectangle, optional per-character advances
  // (dx[i] is the distance from character i to character i + 1). The font's Orientation
  // (tenths of a degree, counter-clockwise) turns the text around (x, y).
  void ExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect* rect, UnicodeStringView text,
                  const int32_t* dx = nullptr);

  // --- measuring (GetTextMetrics, GetTextExtentPoint32, GetTextExtentExPoint) ---
  const TFontInstance& FontInstance() const;
  TTextMetric GetTextMetrics() const;
  TSize TextExtent(UnicodeStringView text) const;
  int32_t TextWidth(UnicodeStringView text) const { return TextExtent(text).cx; }
  int32_t TextHeight(UnicodeStringView text) const { return TextExtent(text).cy; }
  // Cumulative widths: partial[i] = width of characters 0..i. fit (when not null) gets how many
  // characters fit within maxExtent (a negative maxExtent fits all). Returns the total extent.
  TSize GetTextExtentExPoint(UnicodeStringView text, int32_t maxExtent, int32_t* fit, int32_t* partial) const;

  // --- pictures ---
  // The graphic at its natural size with its top-left at (x, y).
  void Draw(int32_t x, int32_t y, const TGraphic& graphic);
  void StretchDraw(const TRect& r, const TGraphic& graphic);
  // Copies pixels of another canvas (stretched to dest).
  void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);

  // --- clipping ---
  // The current clip region; none means the whole device.
  const std::optional<TRegion>& ClipRegion() const { return FClip; }
  void SetClipRegion(const std::optional<TRegion>& region);
  void IntersectClipRect(const TRect& r);
  // The device's size (bitmap size; the recorded extent for a recording).
  virtual TSize DeviceSize() const = 0;

 protected:
  // What a device implements. The state is read from the canvas at the time of the call.
  virtual void DoPolyline(const std::vector<TPoint>& points) = 0;
  virtual void DoPolygon(const std::vector<TPoint>& points) = 0;
  virtual void DoRectangle(const TRect& r) = 0;
  virtual void DoRoundRect(const TRect& r, int32_t cornerW, int32_t cornerH) = 0;
  virtual void DoEllipse(const TRect& r) = 0;
  virtual void DoFillRect(const TRect& r) = 0;
  virtual void DoFrameRect(const TRect& r) = 0;
  virtual void DoExtTextOut(const TTextRun& run) = 0;
  virtual void DoStretchDraw(const TRect& r, const TGraphic& graphic) = 0;
  virtual void DoCopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) = 0;
  virtual TColor DoGetPixel(int32_t x, int32_t y) = 0;
  virtual void DoSetPixel(int32_t x, int32_t y, TColor c) = 0;
  virtual void DoClipChanged() {}
  // After every change of the font (a printer canvas keeps fonts at its own resolution).
  virtual void DoFontChanged() {}

 private:
  void BrushChanged();
  void FontChanged();

  TFont FFont;
  TPen FPen;
  TBrush FBrush;
  TBkMode FBkMode = bkOpaque;
  TColor FBkColor = clWhite;
  TPoint FPenPos;
  int32_t FPPIX = 96, FPPIY = 96;
  bool FScaledLayout = false;
  std::optional<TRegion> FClip;
  mutable const TFontInstance* FInstance = nullptr;
};

class TBitmapCanvasImpl;

// A canvas over a raster image in 24-bit colour. Shapes are not antialiased; text is drawn
// with grey-level glyph coverage.
class TBitmapCanvas : public TCanvas {
 public:
  TBitmapCanvas(int32_t width, int32_t height);
  ~TBitmapCanvas() override;
  // Changes the size, keeping the pixels that stay inside (new ones white).
  void Resize(int32_t width, int32_t height);
  TSize DeviceSize() const override;
  // Raster image access for the platform layer (a QImage).
  TBitmapCanvasImpl& Impl() { return *FImpl; }
  // Saves the pixels as a PNG file (tests, diagnostics).
  bool SavePng(const std::string& fileName) const;

 protected:
  void DoPolyline(const std::vector<TPoint>& points) override;
  void DoPolygon(const std::vector<TPoint>& points) override;
  void DoRectangle(const TRect& r) override;
  void DoRoundRect(const TRect& r, int32_t cornerW, int32_t cornerH) override;
  void DoEllipse(const TRect& r) override;
  void DoFillRect(const TRect& r) override;
  void DoFrameRect(const TRect& r) override;
  void DoExtTextOut(const TTextRun& run) override;
  void DoStretchDraw(const TRect& r, const TGraphic& graphic) override;
  void DoCopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) override;
  TColor DoGetPixel(int32_t x, int32_t y) override;
  void DoSetPixel(int32_t x, int32_t y, TColor c) override;

 private:
  std::unique_ptr<TBitmapCanvasImpl> FImpl;
};

}  // namespace vemora
