#pragma once
// Text measurement that gives the numbers a Windows device context gives, so that line breaks
// and line ends come out where the report's author saw them.
//
// A font is found through fontconfig (the Windows core family names map to their metric
// twins: Arial -> Liberation Sans, Times New Roman -> Liberation Serif, Courier New ->
// Liberation Mono, Tahoma -> DejaVu Sans) and opened with FreeType. At a given pixel size
// (ppem) every character has an integer hinted advance: the font's `hdmx` width when it has a
// record for that size, else FreeType's hinted advance rounded to whole pixels. There is no
// kerning. Ascent and descent come from the OS/2 table (usWinAscent, usWinDescent), the
// external leading from hhea, as GDI computes them.
//
// Instances are cached for the life of the process and may be used from any thread.

#include <cstdint>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/components/Font.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

// The metrics of a selected font, in device pixels (GetTextMetrics).
struct TTextMetric {
  int32_t tmHeight = 0;            // ascent + descent: the cell height
  int32_t tmAscent = 0;
  int32_t tmDescent = 0;
  int32_t tmInternalLeading = 0;   // cell height minus the character height (ppem)
  int32_t tmExternalLeading = 0;
  int32_t tmAveCharWidth = 0;
  int32_t tmMaxCharWidth = 0;
  int32_t tmWeight = 400;
  bool tmItalic = false;
  bool tmUnderlined = false;
  bool tmStruckOut = false;
  uint8_t tmCharSet = 1;
};

// A glyph rendered as an 8-bit coverage image, placed relative to the pen on the baseline:
// its top-left pixel is at (pen.x + Left, pen.y - Top).
struct TGlyphImage {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  std::vector<uint8_t> Coverage;  // Width * Height bytes, row by row
};

// The pixels a glyph can show where it is drawn, relative to the pen on the baseline with y
// growing upwards (the axes of TGlyphImage's Left and Top): columns X0 <= x < X1 and the rows
// whose top edge lies at Y0 < y <= Y1.
struct TGlyphWindow {
  int32_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
};

class TFontFaceImpl;

// One face selected at one pixel size: what a device context holds after SelectObject.
class TFontInstance {
 public:
  // symbolMap: the face stands in for the Wingdings symbol font; its character codes are
  // translated to the Unicode shapes they show.
  TFontInstance(std::shared_ptr<TFontFaceImpl> face, int32_t ppem, bool syntheticBold, bool syntheticItalic,
                bool symbolMap = false);
  ~TFontInstance();
  TFontInstance(const TFontInstance&) = delete;
  TFontInstance& operator=(const TFontInstance&) = delete;

  int32_t Ppem() const { return FPpem; }
  // Metrics without the style flags (the caller fills tmUnderlined, tmStruckOut, tmCharSet).
  const TTextMetric& Metrics() const { return FMetrics; }
  // The advance of one UTF-16 unit in pixels; characters the face lacks take the advance of
  // its missing-glyph shape. Lock-free after the first use of a 256-character block.
  int32_t CharWidth(char16_t c) const {
    const int16_t* block = FBlocks[c >> 8].load(std::memory_order_acquire);
    if (!block) block = FillBlock(c >> 8);
    return block[c & 0xFF];
  }
  // Underline and strike-out lines: offset below (underline) or above (strike-out) the
  // baseline and thickness, in pixels, at least 1 thick.
  int32_t UnderlinePosition() const { return FUnderlinePos; }
  int32_t UnderlineThickness() const { return FUnderlineSize; }
  int32_t StrikeoutPosition() const { return FStrikeoutPos; }
  int32_t StrikeoutThickness() const { return FStrikeoutSize; }
  // The rendered shape of a character, turned counter-clockwise by angleTenths / 10 degrees.
  // Unrotated shapes of ordinary size are cached. With a window, a large shape that reaches
  // outside it (a huge font size) is rendered only inside the window: its time and memory
  // follow the area drawn into, not the font size.
  const TGlyphImage& Glyph(char32_t c, int32_t angleTenths, TGlyphImage& scratch,
                           const TGlyphWindow* window = nullptr) const;
  // The font file in use (for tests and diagnostics).
  const std::string& FileName() const;
  // Whether the face stands in for the Wingdings symbol font (see WingdingsToUnicode).
  bool SymbolMap() const { return FSymbolMap; }

 private:
  const int16_t* FillBlock(unsigned block) const;
  // Out holds the whole shape, or, when that is large and reaches outside window, only what
  // window shows. True when the shape is small enough to keep in the cache (and so whole).
  bool Render(char32_t c, int32_t angleTenths, TGlyphImage& out, const TGlyphWindow* window) const;

  std::shared_ptr<TFontFaceImpl> FFace;
  int32_t FPpem;
  bool FSyntheticBold, FSyntheticItalic, FSymbolMap;
  TTextMetric FMetrics;
  int32_t FUnderlinePos = 1, FUnderlineSize = 1, FStrikeoutPos = 1, FStrikeoutSize = 1;
  mutable std::atomic<const int16_t*> FBlocks[256];
  mutable std::vector<std::unique_ptr<int16_t[]>> FBlockStore;
  mutable std::vector<std::unique_ptr<TGlyphImage>> FGlyphCache;  // angle 0, BMP characters
  mutable std::unique_ptr<int32_t[]> FGlyphIndex[256];            // character -> cache slot + 1, by block
};

// The family fontconfig is asked for: the Windows core names map to their metric twins (and the
// Wingdings symbol font to DejaVu Sans, whose check and cross marks stand in for its symbols),
// other names pass unchanged.
UnicodeString MapFontFamily(UnicodeStringView name);
// The Unicode character a Wingdings code (0x20..0xFF, or the same in the U+F0xx symbol area)
// shows; other codes pass unchanged.
char32_t WingdingsToUnicode(char32_t c);
// The font instance for a logical font: height < 0 selects the character height (ppem =
// -height), height > 0 the cell height, 0 a default of 16 pixels. Only fsBold and fsItalic of
// style select the face. Never fails: a name fontconfig does not know gets its best match.
const TFontInstance& GetFontInstance(UnicodeStringView name, int32_t height, TFontStyles style);

}  // namespace vemora
