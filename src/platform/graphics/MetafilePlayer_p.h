#pragma once
// The device context a metafile's records act on, shared by the enhanced and the Windows
// metafile readers: mapping (world transform, window and viewport, the frame onto the
// destination), selected objects, path bracket, clip region and saved states. The readers only
// decode records and call the operations here; every drawing call ends on the canvas.

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Canvas.h"

namespace vemora::mf {

// Little-endian reads inside one record; a read past its end marks the record bad and gives 0.
class TRecordReader {
 public:
  TRecordReader(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
  size_t Size() const { return FSize; }
  bool Ok() const { return FOk; }
  void Fail() { FOk = false; }
  // True when [offset, offset + length) lies inside the record (64-bit sums, no overflow).
  bool Has(uint64_t offset, uint64_t length) const { return offset <= FSize && length <= FSize - offset; }
  bool Need(uint64_t offset, uint64_t length) {
    if (!Has(offset, length)) FOk = false;
    return FOk;
  }
  uint8_t U8(size_t off) { return Need(off, 1) ? FData[off] : 0; }
  uint16_t U16(size_t off) { return Need(off, 2) ? static_cast<uint16_t>(FData[off] | FData[off + 1] << 8) : 0; }
  int16_t I16(size_t off) { return static_cast<int16_t>(U16(off)); }
  uint32_t U32(size_t off) {
    if (!Need(off, 4)) return 0;
    return FData[off] | FData[off + 1] << 8 | FData[off + 2] << 16 | static_cast<uint32_t>(FData[off + 3]) << 24;
  }
  int32_t I32(size_t off) { return static_cast<int32_t>(U32(off)); }
  float F32(size_t off) {
    uint32_t u = U32(off);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  // Bytes [off, off + length); empty (and the record bad) when they are not all inside.
  std::string_view Bytes(uint64_t off, uint64_t length) {
    if (!Need(off, length)) return {};
    return {reinterpret_cast<const char*>(FData + off), static_cast<size_t>(length)};
  }

 private:
  const uint8_t* FData;
  size_t FSize;
  bool FOk = true;
};

// x' = M11 x + M21 y + Dx, y' = M12 x + M22 y + Dy (the layout of the platform's XFORM).
struct TXForm {
  double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
  // First this, then Next.
  TXForm Then(const TXForm& Next) const;
  void Apply(double x, double y, double& ox, double& oy) const {
    ox = M11 * x + M21 * y + Dx;
    oy = M12 * x + M22 * y + Dy;
  }
  bool AxisAligned() const { return M12 == 0 && M21 == 0; }
  bool Finite() const;
};

struct TDPoint {
  double X = 0, Y = 0;
};

enum TMapMode : int32_t {
  MM_TEXT = 1, MM_LOMETRIC, MM_HIMETRIC, MM_LOENGLISH, MM_HIENGLISH, MM_TWIPS, MM_ISOTROPIC, MM_ANISOTROPIC
};

struct TMfPen {
  uint32_t Style = 0;  // PS_ style, end cap and join bits
  double Width = 0;    // logical units; 0 is one device pixel
  TColor Color = clBlack;
  bool Cosmetic = true;
};

struct TMfBrush {
  uint32_t Style = 0;  // BS_SOLID 0, BS_NULL 1, BS_HATCHED 2, pattern brushes drawn solid
  TColor Color = clWhite;
  uint32_t Hatch = 0;
};

struct TMfFont {
  int32_t Height = 0;  // logical units; negative: character height, positive: cell height
  int32_t Escapement = 0;
  int32_t Weight = 400;
  bool Italic = false, Underline = false, StrikeOut = false;
  uint8_t Charset = 1;
  UnicodeString Face = u"Arial";
};

struct TMfObject {
  enum TKind : uint8_t { okNone, okPen, okBrush, okFont, okOther } Kind = okNone;
  TMfPen Pen;
  TMfBrush Brush;
  TMfFont Font;
};

// The drawing state that SaveDC keeps and RestoreDC brings back.
struct TMfState {
  int32_t MapMode = MM_TEXT;
  TDPoint WinOrg, VpOrg;
  TDPoint WinExt{1, 1}, VpExt{1, 1};
  TXForm World;
  TMfPen Pen;
  TMfBrush Brush;
  TMfFont Font;
  TColor TextColor = clBlack;
  TColor BkColor = clWhite;
  int32_t BkMode = 2;  // TRANSPARENT 1, OPAQUE 2
  uint32_t TextAlign = 0;
  int32_t PolyFillMode = 1;
  int32_t ArcDirection = 1;  // AD_COUNTERCLOCKWISE 1, AD_CLOCKWISE 2
  TDPoint Cur;               // current position, logical
  std::optional<TRegion> Clip;  // in canvas pixels; none: no clip of the picture's own
};

// Raster operations the player tells apart (the others draw as a copy).
constexpr uint32_t ROP_SRCCOPY = 0x00CC0020, ROP_PATCOPY = 0x00F00021, ROP_BLACKNESS = 0x00000042,
                   ROP_WHITENESS = 0x00FF0062, ROP_DSTINVERT = 0x00550009, ROP_PATINVERT = 0x005A0049;

class TPlayer {
 public:
  TPlayer(TCanvas& Canvas, const TRect& Dest);
  ~TPlayer();

  // ---- mapping ----
  // The mapping after the page transform: reference-device pixels to the canvas (enhanced), or
  // identity (Windows metafiles map their window straight onto the viewport).
  void SetDeviceToCanvas(const TXForm& m) { FDeviceToCanvas = m; Remap(); }
  // Device pixels per millimetre of the reference device (metric mapping modes).
  void SetDevicePerMM(double x, double y) { FPerMMX = x; FPerMMY = y; Remap(); }
  TMfState& State() { return FState; }
  void SetMapMode(int32_t Mode);
  void SetWindowOrg(double x, double y) { FState.WinOrg = {x, y}; Remap(); }
  void SetWindowExt(double x, double y);
  void SetViewportOrg(double x, double y) { FState.VpOrg = {x, y}; Remap(); }
  void SetViewportExt(double x, double y);
  void SetWorldTransform(const TXForm& m);
  // MWT_IDENTITY 1, MWT_LEFTMULTIPLY 2, MWT_RIGHTMULTIPLY 3, MWT_SET 4.
  void ModifyWorldTransform(const TXForm& m, uint32_t Mode);
  TDPoint Map(double x, double y) const;
  TPoint MapPixel(double x, double y) const;
  // A logical rectangle's bounding box on the canvas.
  TRect MapRect(double l, double t, double r, double b) const;
  const TXForm& Full() const { return FFull; }
  // A logical length in canvas pixels (the mean of both axes' scales).
  double ScaleLength(double v) const;

  // ---- state ----
  void SaveDC();
  // Negative: relative to the current level; positive: that saved level.
  void RestoreDC(int32_t n);

  // ---- objects ----
  void SetObject(uint32_t Index, TMfObject Object);
  void SelectObject(uint32_t Index);
  // Stock objects (index with the high bit set in enhanced metafiles).
  void SelectStock(uint32_t Stock);
  void DeleteObject(uint32_t Index);
  // The lowest free slot (Windows metafiles place objects there); grows the table when full.
  uint32_t FreeSlot();

  // ---- drawing (logical coordinates) ----
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void Polyline(const std::vector<TDPoint>& pts);
  // Polyline from the current position through pts; the last point becomes current.
  void PolylineTo(const std::vector<TDPoint>& pts);
  void PolyBezier(const std::vector<TDPoint>& pts);
  void PolyBezierTo(const std::vector<TDPoint>& pts);
  void Polygon(const std::vector<TDPoint>& pts) { PolyPolygon({pts}); }
  void PolyPolygon(const std::vector<std::vector<TDPoint>>& polys);
  void PolyPolyline(const std::vector<std::vector<TDPoint>>& lines);
  void Rectangle(double l, double t, double r, double b);
  void RoundRect(double l, double t, double r, double b, double w, double h);
  void Ellipse(double l, double t, double r, double b);
  // Kind: 0 arc, 1 chord, 2 pie, 3 arc-to (moves the current position).
  void Arc(int Kind, double l, double t, double r, double b, double xs, double ys, double xe, double ye);
  void AngleArc(double x, double y, double radius, double start, double sweep);
  void SetPixel(double x, double y, TColor c);
  // Text at the reference point, in the selected font with the text alignment; dx in logical
  // units (may be empty); rect (logical) for the opaque and clipped options.
  void TextOut(double x, double y, uint32_t Options, const double* rect, const UnicodeString& Text,
               const std::vector<double>& dx);
  // A device-independent bitmap (header and colours, then bits) stretched into a logical
  // rectangle; the source rectangle in bitmap pixels (top-down); no bitmap: the raster
  // operation alone over the rectangle.
  void StretchDib(double xd, double yd, double wd, double hd, int32_t xs, int32_t ys, int32_t ws, int32_t hs,
                  std::string_view Info, std::string_view Bits, uint32_t Rop);
  // Rectangles of a region (logical coordinates) filled with a brush or the current one.
  void FillRects(const std::vector<TRect>& rects, const TMfBrush* brush);

  // ---- paths ----
  void BeginPath();
  void EndPath() { FInPath = false; }
  void AbortPath();
  void CloseFigure();
  void FillPath() { DrawPath(true, false); }
  void StrokePath() { DrawPath(false, true); }
  void StrokeAndFillPath() { DrawPath(true, true); }
  void SelectClipPath(int32_t Mode);

  // ---- clipping (canvas pixels for regions, logical for rectangles) ----
  void IntersectClipRect(double l, double t, double r, double b);
  void ExcludeClipRect(double l, double t, double r, double b);
  // RGN_AND 1, RGN_OR 2, RGN_XOR 3, RGN_DIFF 4, RGN_COPY 5; none (with RGN_COPY): no clip.
  void CombineClip(const std::optional<TRegion>& Region, int32_t Mode);
  void OffsetClip(double dx, double dy);

 private:
  struct TFigure {
    std::vector<TDPoint> Points;  // canvas pixels
    bool Closed = false;
  };

  void Remap();
  void ApplyClip();
  void UsePen();
  void UseBrush();
  void UseNoPen();
  void UseNoBrush();
  bool PenVisible() const;
  bool BrushVisible() const;
  // Mapped points, or (inside a path bracket) added to the path.
  std::vector<TPoint> Pixels(const std::vector<TDPoint>& device) const;
  std::vector<TDPoint> MapAll(const std::vector<TDPoint>& pts) const;
  // Closed shapes in canvas pixels: the brush over all of them (alternate rule), then the pen
  // around each.
  void FillAndStroke(const std::vector<std::vector<TDPoint>>& shapes, bool fill, bool stroke);
  void StrokeOpen(const std::vector<TDPoint>& device);
  void AddToPath(const std::vector<TDPoint>& device, bool startsFigure, bool closes);
  void DrawPath(bool fill, bool stroke);
  std::vector<TDPoint> EllipsePoints(double l, double t, double r, double b) const;
  std::vector<TDPoint> ArcPoints(double l, double t, double r, double b, double xs, double ys, double xe,
                                 double ye) const;
  static std::vector<TDPoint> FlattenBezier(const TDPoint& p0, const std::vector<TDPoint>& rest);
  std::optional<TRegion> PathRegion() const;

  TCanvas& FCanvas;
  TRect FDest;
  std::optional<TRegion> FBaseClip;  // the caller's clip, given back at the end
  TXForm FDeviceToCanvas;
  double FPerMMX = 96 / 25.4, FPerMMY = 96 / 25.4;
  TXForm FFull;  // world, page and device-to-canvas together
  TMfState FState;
  std::vector<TMfState> FSaved;
  std::vector<TMfObject> FObjects;
  bool FInPath = false;
  std::vector<TFigure> FPath;
};

// The readers: false when the bytes are not of their kind.
bool PlayEnhanced(TCanvas& Canvas, const TRect& Dest, std::string_view Bytes);
bool PlayWindows(TCanvas& Canvas, const TRect& Dest, std::string_view Bytes);

// A DIB as a bitmap file's bytes (file header added), checked against its header; empty when
// the header or the sizes do not hold.
std::string DibToBmpFile(std::string_view Info, std::string_view Bits);

}  // namespace vemora::mf
