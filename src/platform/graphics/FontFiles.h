#pragma once
// Where a report font's outlines come from: the one font file that text measurement, drawing
// and the PDF export all use, so the preview and the PDF agree.
//
// fontconfig's best match is taken when it is a TrueType or OpenType (CFF) face. A Type 1
// font or a bitmap format is passed over for the best TrueType/OpenType face of the same
// family, else for the best such face of any family: those are the formats a PDF can carry
// as glyph-addressed composite fonts.

#include <cstdint>
#include <string>
#include <vector>

namespace vemora {

struct TFontFileMatch {
  std::string File;     // empty when fontconfig offers nothing
  int32_t Index = 0;    // face index inside a collection file
  int32_t Weight = 80;  // fontconfig's weight and slant of the face found
  int32_t Slant = 0;
};

// The face for a family name (already mapped, UTF-8) in the bold and italic wanted.
TFontFileMatch MatchFontFile(const std::string& family, bool bold, bool italic);

// A subset of a font file that keeps every glyph at its number, for outline formats other than
// TrueType (OpenType with CFF outlines): the glyphs not listed are emptied. Empty when the data
// cannot be subset.
std::vector<uint8_t> SubsetKeepingGlyphNumbers(const std::vector<uint8_t>& data, int32_t index,
                                               const std::vector<uint16_t>& glyphs);

}  // namespace vemora
