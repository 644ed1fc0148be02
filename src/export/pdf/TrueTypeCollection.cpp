/*
 * Turns the bytes of a font file into faces and picks, by full name or by index, the one a report
 * font needs. Initialize has to run first and leaves the faces unread; LoadFont and get_Item read
 * a face's tables only when they reach it. The returned pointers belong to the collection and end
 * with the next Initialize. The faces share one byte buffer, which PackFont rewrites from its
 * start, so the file has to be loaded again before another face is packed.
 */
#include "export/pdf/TrueTypeCollection.h"

#include <cstring>
#include <utility>

namespace vemora {

namespace {

// Report font names whose face carries another full name.
const std::pair<const char16_t*, const char16_t*> kLocalizedNames[] = {
    {u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF", u"MS Gothic"},
    {u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF", u"MS PGothic"},
    {u"\uFF2D\uFF33 \u660E\u671D", u"MS Mincho"},
    {u"\uFF2D\uFF33 \uFF30\u660E\u671D", u"MS PMincho"},
    {u"\u30E1\u30A4\u30EA\u30AA", u"Meiryo"},
    {u"Tahoma Bold", u"Tahoma Negreta"},
};

}  // namespace

void TrueTypeCollection::Initialize(std::vector<uint8_t>& fontData) {
  fonts_collection.clear();
  FFontData = TTF_FontData(fontData);
  const TTF_FontData& font = FFontData;
  if (font.Size() < 4) throw ETrueTypeError("TrueType font format error");
  std::vector<uint32_t> directories;
  const uint8_t* p = font.Data();
  if (p[0] == 0 && p[1] == 1 && p[2] == 0 && p[3] == 0) {
    directories.push_back(0);
  } else if (std::memcmp(p, "ttcf", 4) == 0) {
    if (!font.Contains(0, 12)) throw ETrueTypeError("TrueType font format error");
    const uint32_t version = font.U32(4);
    if (version != 0x00010000 && version != 0x00020000) throw ETrueTypeError("Unknown font collection version");
    const uint32_t count = font.U32(8);
    // The product is taken in 64 bits: a count of 0x40000000 would wrap to 0 in 32 bits and pass
    // the check.
    if (!font.Contains(12, 4ull * count)) throw ETrueTypeError("TrueType font format error");
    for (uint32_t i = 0; i < count; ++i) directories.push_back(font.U32(12 + 4 * i));
  } else if (std::memcmp(p, "OTTO", 4) == 0) {
    return;  // CFF outlines: nothing to subset here
  } else {
    throw ETrueTypeError("TrueType font format error");
  }
  for (uint32_t d : directories) {
    auto face = std::make_unique<TrueTypeFont>(font, d, ChecksumFaultAction_Warn);
    // The handler is taken over here, so OnMessage has to be set before Initialize for the faces
    // to report warnings.
    face->OnMessage = OnMessage;
    fonts_collection.push_back(std::move(face));
  }
}

TrueTypeFont* TrueTypeCollection::LoadFont(const UnicodeString& fontName, bool bold, bool italic, int32_t faceIndex) {
  if (fonts_collection.empty()) return nullptr;
  UnicodeString wanted = fontName;
  bool localized = false;
  for (const auto& [reportName, fullName] : kLocalizedNames)
    if (fontName == reportName) {
      wanted = fullName;
      localized = true;
      break;
    }
  // A table hit already names the exact face, so no style is appended; otherwise a name N with
  // both flags becomes "N Bold Italic".
  if (!localized) {
    if (bold) wanted += u" Bold";
    if (italic) wanted += u" Italic";
  }
  if (faceIndex >= 0 && static_cast<size_t>(faceIndex) < fonts_collection.size()) {
    TrueTypeFont* face = fonts_collection[static_cast<size_t>(faceIndex)].get();
    if (!face->Prepared()) face->PrepareFont(TrueTypeSkipList());
    if (face->FullName() != wanted) face->SetSubstitutionName(wanted + u" - " + face->FullName());
    return face;
  }
  for (auto& face : fonts_collection) {
    if (!face->Prepared()) face->PrepareFont(TrueTypeSkipList());
    if (face->FullName() == wanted) return face.get();
  }
  // The loop above has prepared the faces by now, so the full name of face 0 can be read.
  TrueTypeFont* first = fonts_collection.front().get();
  first->SetSubstitutionName(wanted + u" - " + first->FullName());
  return first;
}

std::vector<uint8_t> TrueTypeCollection::PackFont(TrueTypeFont* face, const std::vector<uint16_t>& usedGlyphs) {
  for (uint16_t g : usedGlyphs) face->AddCharacterToKeepList(g);
  // With true, the keep list is read as glyph numbers, not as character codes to be mapped through
  // cmap.
  return face->PackFont(true);
}

TrueTypeFont* TrueTypeCollection::get_Item(const UnicodeString& name) {
  for (auto& face : fonts_collection) {
    if (!face->Prepared()) face->PrepareFont(TrueTypeSkipList());
    if (face->Names() && face->Names()->NameText(3) == name) return face.get();
  }
  throw ETrueTypeError("Font not found in collection");
}

}  // namespace vemora
