#pragma once
// A font file or font collection file in memory and its faces. The PDF font hands the whole
// file here, picks the face of its report font by full name and later asks that face for a
// subset that keeps glyph numbers.

#include <cstdint>
#include <memory>
#include <vector>

#include "export/pdf/TrueTypeFont.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

class TrueTypeCollection : public TTF_Helpers {
 public:
  TrueTypeCollection() = default;
  ~TrueTypeCollection() = default;
  TrueTypeCollection(const TrueTypeCollection&) = delete;
  TrueTypeCollection& operator=(const TrueTypeCollection&) = delete;

  // Recognises the file and creates its faces: a single TrueType face, a "ttcf" collection
  // (versions 1 and 2), or none for CFF outlines ("OTTO"). Anything else raises
  // "TrueType font format error", an unknown collection version "Unknown font collection version".
  // fontData must outlive the collection; packing overwrites it.
  void Initialize(std::vector<uint8_t>& fontData);

  // The face for a report font: the first whose full name equals the wanted name (the
  // localized-name table applied, else " Bold" / " Italic" appended), preparing faces in order
  // up to it; face 0 with a substitution name when none matches; nil without faces.
  // faceIndex, when it names a face of the file, is the face font matching chose: that face
  // is the result whatever its name (with a substitution name when the name differs).
  TrueTypeFont* LoadFont(const UnicodeString& fontName, bool bold, bool italic, int32_t faceIndex = -1);

  // Keeps the used glyphs (and their components) and returns the subset font program.
  std::vector<uint8_t> PackFont(TrueTypeFont* face, const std::vector<uint16_t>& usedGlyphs);

  // The face whose unique identifier (name record 3) equals name; "Font not found in collection"
  // when none does.
  TrueTypeFont* get_Item(const UnicodeString& name);
  TrueTypeFont* Item(const UnicodeString& name) { return get_Item(name); }

  const std::vector<std::unique_ptr<TrueTypeFont>>& FontCollection() const { return fonts_collection; }

  // Passed to every face for its checksum warnings.
  TTF_MessageEvent OnMessage;

 private:
  std::vector<std::unique_ptr<TrueTypeFont>> fonts_collection;  // one per face, file order
  TTF_FontData FFontData;
};

}  // namespace vemora
