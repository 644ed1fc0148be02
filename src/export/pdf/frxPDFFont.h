#pragma once
// One report font as the PDF document uses it. The page writer needs only its resource name
// and the object number that the first page using it reserves; shaping, glyph collection and
// the font objects belong to the font writer.

#include <cstdint>
#include <string>

namespace vemora {

class TfrxPDFFont {
 public:
  TfrxPDFFont() = default;
  virtual ~TfrxPDFFont() = default;
  TfrxPDFFont(const TfrxPDFFont&) = delete;
  TfrxPDFFont& operator=(const TfrxPDFFont&) = delete;

  // "/F" followed by the font's index in the export's font list.
  std::string Name;
  // Object number of the font, taken when the first page naming it is finished.
  int32_t Reference = 0;
  // Reference has been taken.
  bool Saved = false;
};

}  // namespace vemora
