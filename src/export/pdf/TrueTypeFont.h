#pragma once
// One face of a font file: its table directory, its tables, and the subset writer that keeps
// every glyph at its number. Subsetting works inside the font data buffer (tables only ever
// move towards its start) and copies the subset out at the end; afterwards the table objects
// describe the subset.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "export/pdf/TrueTypeTables.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

enum ChecksumFaultAction {
  ChecksumFaultAction_IgnoreChecksum,  // checksums are not verified
  ChecksumFaultAction_ThrowException,  // a wrong checksum raises ETrueTypeError
  ChecksumFaultAction_Warn,            // a wrong checksum is shown (OnMessage) and reading goes on
};

// Shows a message box with Yes and No buttons (text, caption); the answer changes nothing.
// Unassigned, warnings are dropped.
using TTF_MessageEvent = std::function<void(const UnicodeString& text, const UnicodeString& caption)>;

// The 12-byte head of a table directory, native order.
struct TableDirectory {
  uint32_t sfntversion;    // 0x00010000 for TrueType outlines
  uint16_t numTables;      // entries that follow; after PrepareFont the kept count
  uint16_t searchRange;    // kept as read, never recomputed
  uint16_t entrySelector;
  uint16_t rangeShift;
};

// Tags PrepareFont leaves out of every face it prepares for a subset.
std::vector<uint32_t> TrueTypeSkipList();

class TrueTypeFont : public TTF_Helpers {
 public:
  // font: the whole file (or collection) buffer; directoryOffset: where this face's table
  // directory begins in it.
  TrueTypeFont(const TTF_FontData& font, uint32_t directoryOffset, ChecksumFaultAction action);
  ~TrueTypeFont();
  TrueTypeFont(const TrueTypeFont&) = delete;
  TrueTypeFont& operator=(const TrueTypeFont&) = delete;

  // Reads the directory (tables whose tag is in skipList are dropped), loads the tables and
  // verifies their checksums. Raises ETrueTypeError for a directory or table that does not fit.
  // A face is prepared once; later calls do nothing.
  void PrepareFont(const std::vector<uint32_t>& skipList);
  bool Prepared() const { return FPrepared; }

  // Adds a glyph (a character code outside glyph-number mode) to the keep list, once.
  void AddCharacterToKeepList(uint16_t glyph);
  // The subset font program; in glyph-number mode the keep list holds glyph numbers,
  // otherwise character codes looked up in the cmap. Runs once per face.
  std::vector<uint8_t> PackFont(bool glyphNumberMode = true);

  // Width (thousandths of an em) recorded for a kept glyph while packing; 0 when not kept.
  int32_t get_GlyphWidth(uint16_t glyph) const;
  int32_t Width(uint16_t glyph) const { return get_GlyphWidth(glyph); }
  // Entry of Indices.
  uint16_t get_Glyph(size_t index) const { return Indices.at(index); }
  uint16_t Glyph(size_t index) const { return get_Glyph(index); }
  // Replaces the keep list; a value beyond 16 bits raises "Format error".
  void SetUsedGlyphs(const std::vector<uint32_t>& glyphs);
  // Adds one glyph (without its components) to Indices with advance * 1000 / unitsPerEm - 2 as
  // width; an empty glyph only when it is glyph 3, then with the average width.
  void ParseSingleGlyph(uint16_t glyph);

  NameTableClass* Names() const { return name_table; }
  const std::vector<int32_t>& Widths() const { return GlyphWidths; }
  const UnicodeString& SubstitutionName() const { return FSubstitutionName; }
  void SetSubstitutionName(const UnicodeString& value) { FSubstitutionName = value; }
  // Name record 1 (family) and 4 (full name); empty without a name table.
  UnicodeString FamilyName() const;
  UnicodeString FullName() const;

  TTF_MessageEvent OnMessage;

  // ---- state, as the subsetter and its tests see it ----
  TTF_FontData beginfile_ptr;  // the font data; all table offsets count from its start
  ChecksumFaultAction checksum_action;
  CmapTableClass* cmap_table = nullptr;  // tables by tag, owned by ListOfTables; nil when absent
  FontHeaderClass* font_header = nullptr;
  GlyphTableClass* glyph_table = nullptr;
  GlyphSubstitutionClass* gsub_table = nullptr;
  HorizontalHeaderClass* horizontal_header = nullptr;
  HorizontalMetrixClass* horizontal_metrix_table = nullptr;
  IndexToLocationClass* index_to_location = nullptr;
  KerningTableClass* kerning_table = nullptr;
  NameTableClass* name_table = nullptr;
  PostScriptClass* postscript = nullptr;
  MaximumProfileClass* profile = nullptr;
  OS2WindowsMetricsClass* windows_metrix = nullptr;
  PreProgramClass* preprogram_table = nullptr;
  TableDirectory dir{};
  uint32_t selector_ptr;                                // this face's directory, offset in the data
  std::vector<std::unique_ptr<TrueTypeTable>> ListOfTables;  // directory order, skipped tags left out
  std::vector<uint16_t> ListOfUsedGlyphs;               // keep list, each value once
  std::vector<uint16_t> Indices;                        // kept glyphs (with components), when packed
  std::vector<int32_t> GlyphWidths;                     // their widths, parallel to Indices

 private:
  // Width of glyph h in thousandths of an em.
  int32_t ScaledWidth(uint32_t h) const;
  // Indices and GlyphWidths from the sorted keep list.
  void BuildGlyphList(bool glyphNumberMode);
  void KeepComponents(uint32_t location, uint32_t size, const std::function<bool(uint16_t)>& known, int depth = 0);
  // Rebuilds glyf and loca in place; every glyph keeps its number.
  void PackGlyphTables(bool glyphNumberMode);
  TrueTypeTable* FindTable(uint32_t tag) const;
  void LoadTable(TrueTypeTable& table);
  void Warn(const UnicodeString& text, const UnicodeString& caption) const;

  UnicodeString FSubstitutionName;
  bool FPrepared = false;
};

}  // namespace vemora
