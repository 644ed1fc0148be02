#pragma once
// One report font (name and style) as the PDF document uses it: a composite font whose
// character identifiers are the glyph numbers of the font file. Text is shaped into glyph
// numbers, every glyph handed out is remembered with its advance and its character, and at the
// end of the document the font gives the bodies of its objects (descendant font widths,
// descriptor, ToUnicode map) and, when fonts are embedded, the subset font program that keeps
// every glyph at its number.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "export/pdf/TrueTypeCollection.h"
#include "platform/components/Font.h"
#include "platform/graphics/TextShaping.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

class TfrxPDFFont {
 public:
  // A copy of Font; its data is read at the first RemapString.
  explicit TfrxPDFFont(const TFont& Font);
  ~TfrxPDFFont();
  TfrxPDFFont(const TfrxPDFFont&) = delete;
  TfrxPDFFont& operator=(const TfrxPDFFont&) = delete;

  // The outline metrics of the font, or of "Arial" in the same style when the font has none.
  void FillOutlineTextMetrix();
  // Shapes Str into glyph numbers in visual order (one code unit per glyph), records new
  // glyphs and sets LastRemappedStrWidth and LastRemappedStrSpacesCount. The result stays valid
  // until the next call.
  const UnicodeString& RemapString(UnicodeStringView Str, bool RTL);
  // Reads and parses the font data, once.
  void GetFontFile();
  // Replaces FontData by the subset of the used glyphs and the widths by the font's own. A
  // font with CFF outlines, or one the table reader refuses, is subset by the platform (FontData
  // empty and Packed false when that cannot be made either).
  void PackTTFFont();
  // The font has a program the document can carry: a TrueType face or CFF outlines.
  bool Embeddable() const;
  // The program is OpenType with CFF outlines (FontFile3, CIDFontType0), not TrueType.
  bool CffProgram() const { return FCff; }
  bool Packed() const { return FPacked; }
  // The font's licence forbids embedding it: no PDF/A file can carry it.
  bool EmbeddingRestricted() { return Shaper() && Shaper()->EmbeddingRestricted(); }
  // The PDF name of the font, escaped for a name object (no subset tag).
  AnsiString GetFontName();
  // The name the font objects carry: GetFontName, after packing with the subset tag in front.
  AnsiString BaseFontName();
  void Cleanup();
  // The font serves the report font: the same name (case counts) and the same style set, or
  // the same name alone for the simulated-style fonts. Size and colour play no part.
  bool Matches(const TFont& Font) const;

  // Bodies of the font objects (lines joined by CR LF where the document has lines).
  // "/W [ g [w] ... ]" on one line, without line end.
  AnsiString WidthArray() const;
  // The ToUnicode CMap program.
  AnsiString ToUnicodeCMap();
  // The font descriptor dictionary from "<<" to ">>" (each line ended by CR LF), with
  // "/FontFile2 n 0 R" (or "/FontFile3 n 0 R" for CFF outlines) when fontFile > 0.
  AnsiString DescriptorDictionary(int32_t fontFile);

  // ---- state, as the document writer and the page text see it ----
  std::unique_ptr<TrueTypeCollection> TrueTypeTables;
  TrueTypeFont* ttf = nullptr;            // the chosen face; owned by TrueTypeTables
  std::vector<int32_t> Widths;            // parallel to UsedAlphabet; -1 for a folded mark
  std::vector<uint16_t> UsedAlphabet;     // glyphs in order of first use
  std::vector<char16_t> UsedAlphabetUnicode;
  TOutlineMetrics TextMetric;
  AnsiString Name;                        // "/F" and the font's index in the document
  TFont SourceFont;
  int32_t Reference = 0;
  bool Saved = false;
  bool PackFont = true;
  std::vector<uint8_t> FontData;
  int32_t LastRemappedStrWidth = 0;
  int32_t LastRemappedStrSpacesCount = 0;

 private:
  const TTextShaper* Shaper();
  std::unique_ptr<TTextShaper> FShaper;
  bool FShaperTried = false;
  bool FFileRead = false;
  bool FPacked = false;
  bool FCff = false;
  bool FPlatformSubset = false;  // subset by the platform's font data piece, not the table reader
  bool FSimulatedStyle = false;  // IsSimulatedStyleFont of the font's name
  AnsiString FPackedName;
  UnicodeString FNoGlyphs;
  std::vector<uint8_t> FUsed;  // one bit per glyph number: membership of UsedAlphabet
  // Texts already shaped (left to right, right to left): report texts repeat a lot. Their
  // glyphs are recorded already; the cache is emptied when it grows large.
  struct TShaped {
    UnicodeString Glyphs;
    int32_t Width;
    int32_t Spaces;
  };
  // Looked up by a view of the text, without making a string of it.
  struct TTextHash {
    using is_transparent = void;
    size_t operator()(UnicodeStringView s) const { return std::hash<UnicodeStringView>{}(s); }
  };
  std::unordered_map<UnicodeString, TShaped, TTextHash, std::equal_to<>> FShaped[2];
};

// Fonts with one PDF font for all styles, bold and italic simulated by the page text.
bool IsSimulatedStyleFont(const UnicodeString& name);
// Held by the page text while it writes one text object (after the text-layout lock).
std::recursive_mutex& PdfExportLock();

}  // namespace vemora
