#pragma once
// Shaping for the PDF export: a report font's file, found the way text measurement finds it,
// shaped by HarfBuzz into the glyph numbers of that file. Everything is measured at one em =
// 1000 units, so advances and metrics are PDF glyph-space units as they come.
//
// Right-to-left text is split into directional runs (a compact form of the Unicode
// bidirectional algorithm: strong letters, European digits and neutrals, no explicit
// embeddings) and the runs are put into visual order before each is shaped. Kerning and
// ligatures stay off, as the page preview measures every character on its own: glyph counts
// then match character counts for simple scripts, and line widths match the layout's.
//
// A shaper may be used from several threads.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/components/Font.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

// One glyph of a shaped text, in visual order.
struct TShapedGlyph {
  uint16_t Glyph = 0;       // glyph number in the font file
  int32_t Advance = 0;      // thousandths of an em
  int32_t XOffset = 0;      // horizontal placement offset, thousandths of an em
  bool Diacritic = false;   // the font classes the glyph as a mark
};

// The outline metrics of a face, in thousandths of an em (the measures a font descriptor needs).
struct TOutlineMetrics {
  int32_t BBoxLeft = 0, BBoxBottom = 0, BBoxRight = 0, BBoxTop = 0;
  int32_t ItalicAngle = 0;      // degrees, counter-clockwise from vertical
  int32_t Ascent = 0;           // typographic ascender
  int32_t Descent = 0;          // typographic descender, negative below the baseline
  int32_t InternalLeading = 0;  // cell height minus the em
  int32_t CellHeight = 0;       // Windows ascent plus descent
  int32_t Weight = 400;
  int32_t AveCharWidth = 0;
  int32_t MaxCharWidth = 0;
  char16_t DefaultChar = 0x20;  // shown for characters the font lacks
};

// A directional run of a text, logical positions.
struct TBidiRun {
  int32_t Start = 0;
  int32_t Length = 0;
  uint8_t Level = 0;  // even: left to right, odd: right to left
};

// The runs of text with their embedding levels, in logical order (base level 1 when rtl).
std::vector<TBidiRun> ItemizeBidi(UnicodeStringView text, bool rtl);
// The visual order of runs with the given levels: result[v] is the logical index of the run
// shown at visual position v.
std::vector<int32_t> VisualOrder(const std::vector<uint8_t>& levels);

class TShapingFace;

class TTextShaper {
 public:
  ~TTextShaper();
  TTextShaper(const TTextShaper&) = delete;
  TTextShaper& operator=(const TTextShaper&) = delete;

  // The shaper of a report font (name and the bold and italic bits of style), the file found
  // through fontconfig with the project's name mapping. Null when no font file can be read.
  static std::unique_ptr<TTextShaper> ForFont(UnicodeStringView name, TFontStyles style);
  // The shaper of face index of a font file in memory; null when the data holds no usable face.
  static std::unique_ptr<TTextShaper> FromData(std::vector<uint8_t> data, int32_t index);

  // Glyphs in visual order. A failed run contributes no glyphs.
  std::vector<TShapedGlyph> Shape(UnicodeStringView text, bool rtl) const;
  // The whole font file (a collection file whole), as read.
  const std::vector<uint8_t>& FontData() const;
  // The face's position in a collection file (0 for a single font).
  int32_t FaceIndex() const;
  const std::string& FileName() const;
  const TOutlineMetrics& Metrics() const;
  // The face's outlines are CFF (OpenType "OTTO"), not TrueType glyf outlines.
  bool CffOutlines() const;
  // The font's licence allows no embedding (OS/2 fsType: restricted licence, or bitmaps only).
  bool EmbeddingRestricted() const;

 private:
  explicit TTextShaper(std::unique_ptr<TShapingFace> face);
  std::unique_ptr<TShapingFace> FFace;
};

}  // namespace vemora
