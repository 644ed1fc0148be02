#pragma once
// The drawing surface of a printer page: device units (printer dots), origin at the corner
// of the printable area as on a printing device context. It draws only while the printer has
// a document open; at other times every call does nothing. Fonts are sized as the platform
// sizes them: Size points at PixelsPerInch, so a font keeps its point size on the printer
// only when PixelsPerInch is the printer's resolution.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/UnicodeString.h"

class QPainter;

namespace vemora {

enum TDeviceFontStyle : uint8_t { dfsBold = 1, dfsItalic = 2, dfsUnderline = 4, dfsStrikeOut = 8 };

struct TDeviceFont {
  UnicodeString Name = u"Arial";
  int Size = 10;              // points
  int PixelsPerInch = 96;     // resolution the size is taken at
  uint8_t Style = 0;          // TDeviceFontStyle bits
  uint32_t Color = 0;         // 0x00BBGGRR
  // Character height in device units, as the platform rounds it (at least 1).
  int PixelHeight() const;
};

class TDeviceCanvas {
 public:
  TDeviceCanvas() = default;
  TDeviceCanvas(const TDeviceCanvas&) = delete;
  TDeviceCanvas& operator=(const TDeviceCanvas&) = delete;
  virtual ~TDeviceCanvas() = default;

  // The painter on the current page (null when no document is open); for the graphics layer.
  QPainter* Painter() const { return FPainter; }
  // Bound by the printer device when a document opens (null when it closes).
  void SetPainter(QPainter* painter);

  TDeviceFont& Font() { return FFont; }
  void SetFont(const TDeviceFont& font);
  uint32_t PenColor = 0;
  int PenWidth = 1;
  uint32_t BrushColor = 0x00FFFFFF;
  bool BrushClear = false;  // shapes are not filled

  // Text with its top-left corner at (x, y).
  void TextOut(int x, int y, const UnicodeString& text);
  // Width and height of text in the current font, device units (0 without a document).
  int TextWidth(const UnicodeString& text);
  int TextHeight(const UnicodeString& text);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  // Outline with the pen, inside filled with the brush; right and bottom edges excluded.
  void Rectangle(int left, int top, int right, int bottom);
  void FillRect(int left, int top, int right, int bottom);
  // Device-context state: SaveDC returns a level, RestoreDC(-1) goes back one level.
  int SaveDC();
  void RestoreDC(int level);
  // Drawing is limited to the rectangle (right and bottom excluded) until the state that was
  // saved before is restored.
  void IntersectClipRect(int left, int top, int right, int bottom);

 protected:
  // Called after a font change, before the font is used (a printer canvas matches resolutions).
  virtual void Changed() {}

 private:
  void ApplyFont();
  QPainter* FPainter = nullptr;
  TDeviceFont FFont;
  int FPenX = 0;
  int FPenY = 0;
  int FSaveLevel = 0;
};

}  // namespace vemora
