#pragma once
// The tables the subsetter interprets or rewrites, one class per tag. Each Load checks the
// table's own sizes once, then its accessors trust what it read. Tables keep their source
// checksums unless the subsetter recomputes them (glyf, loca).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "export/pdf/TrueTypeTable.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

// cmap: the (3, 1) format-4 subtable, the only one the system reads.
class CmapTableClass : public TrueTypeTable {
 public:
  explicit CmapTableClass(const TrueTypeTable& source) : TrueTypeTable(source) {}

  uint32_t segment_count = 0;             // segCountX2 / 2
  std::vector<uint16_t> endCount;         // last character of each segment
  std::vector<uint16_t> startCount;       // first character of each segment
  std::vector<int16_t> idDelta;           // added to the character (mod 65536)
  std::vector<uint16_t> idRangeOffset;    // bytes from the entry itself into GlyphIndexArray, or 0
  std::vector<uint16_t> GlyphIndexArray;  // rest of the subtable

  // Reads every (3, 1) record; formats 0, 2 and 6 raise "TO DO: ... not implemented", other
  // formats are passed over, and a later format-4 subtable replaces an earlier one.
  void LoadCmapTable(const TTF_FontData& font);
  // Glyph number of a character; 0 when no segment maps it.
  uint16_t GetGlyphIndex(uint16_t character) const;
};

// head, the 54 bytes in file order.
struct FontHeader {
  uint32_t version;             // 0x00010000
  uint32_t revision;            // font revision, 16.16
  uint32_t checkSumAdjustment;  // 0xB1B0AFBA minus the whole-font sum
  uint32_t magicNumber;         // 0x5F0F3CF5
  uint16_t flags;
  uint16_t unitsPerEm;          // font units per em, never 0 once loaded
  uint64_t CreatedDateTime;     // seconds since 1904
  uint64_t ModifiedDateTime;    // seconds since 1904
  int16_t xMin, yMin, xMax, yMax;  // bounding box of all glyphs, font units
  uint16_t macStyle;
  uint16_t lowestRecPPEM;       // pixels
  int16_t fontDirectionHint;
  int16_t indexToLocFormat;     // 0 short loca, 1 long loca
  int16_t glyphDataFormat;
};

class FontHeaderClass : public TrueTypeTable {
 public:
  explicit FontHeaderClass(const TrueTypeTable& source) : TrueTypeTable(source) {}
  FontHeader font_header{};

  // Reads the header and sets checkSumAdjustment in the font data to 0, as checksums expect.
  void Load(const TTF_FontData& font) override;
  // Writes the header at the table's current offset with the given adjustment.
  void SaveFontHeader(const TTF_FontData& font, uint32_t adjustment);
  uint16_t unitsPerEm() const { return font_header.unitsPerEm; }
  // The loca format: low byte of indexToLocFormat.
  int LocaFormat() const { return font_header.indexToLocFormat & 0xFF; }
};

// glyf: outlines are only walked for their component lists.
class GlyphTableClass : public TrueTypeTable {
 public:
  explicit GlyphTableClass(const TrueTypeTable& source) : TrueTypeTable(source) {}
  uint32_t glyph_table_ptr = 0;  // table start, as an offset from the font data start

  void Load(const TTF_FontData& font) override;
  // Direct components of the glyph at glyphOffset (from the table start) of glyphSize bytes;
  // empty for a simple glyph. Components of components are not followed.
  std::vector<uint16_t> CheckGlyph(const TTF_FontData& font, uint32_t glyphOffset, uint32_t glyphSize) const;
};

struct GSUB_Header {
  uint32_t Version;      // 0x00010000
  uint16_t ScriptList;   // offset from the table start
  uint16_t FeatureList;  // offset from the table start
  uint16_t LookupList;   // offset from the table start
};

class GlyphSubstitutionClass : public TrueTypeTable {
 public:
  explicit GlyphSubstitutionClass(const TrueTypeTable& source) : TrueTypeTable(source) {}
  GSUB_Header header{};
  void Load(const TTF_FontData& font) override;
};

// hhea, 36 bytes in file order.
struct HorizontalHeader {
  uint32_t Version;
  int16_t Ascender, Descender, LineGap;  // font units
  uint16_t advanceWidthMax;              // font units
  int16_t minLeftSideBearing, minRightSideBearing, xMaxExtent;
  int16_t caretSlopeRise, caretSlopeRun;
  int16_t reserved1, reserved2, reserved3, reserved4, reserved5;
  int16_t metricDataFormat;
  uint16_t numberOfHMetrics;             // entries of hmtx
};

class HorizontalHeaderClass : public TrueTypeTable {
 public:
  explicit HorizontalHeaderClass(const TrueTypeTable& source) : TrueTypeTable(source) {}
  HorizontalHeader horizontal_header{};

  void Load(const TTF_FontData& font) override;
  // Writes the fields back at newOffset; returns newOffset + length.
  uint32_t Save(const TTF_FontData& font, uint32_t newOffset) override;
  int16_t Ascender() const { return horizontal_header.Ascender; }
  int16_t Descender() const { return horizontal_header.Descender; }
  int16_t LineGap() const { return horizontal_header.LineGap; }
  uint16_t MaxWidth() const { return horizontal_header.advanceWidthMax; }
  uint16_t NumberOfHMetrics() const { return horizontal_header.numberOfHMetrics; }
};

struct longHorMetric {
  uint16_t advanceWidth;  // font units
  int16_t lsb;            // left side bearing, font units
};

class HorizontalMetrixClass : public TrueTypeTable {
 public:
  explicit HorizontalMetrixClass(const TrueTypeTable& source) : TrueTypeTable(source) {}
  std::vector<longHorMetric> MetrixTable;
  uint16_t NumberOfMetrics = 0;  // set from hhea before Load

  void Load(const TTF_FontData& font) override;
  // Advance in the low 16 bits, side bearing in the high 16 bits; 0 at or beyond NumberOfMetrics.
  uint32_t GetItem(uint32_t glyph) const;
  uint32_t Item(uint32_t glyph) const { return GetItem(glyph); }
};

class IndexToLocationClass : public TrueTypeTable {
 public:
  explicit IndexToLocationClass(const TrueTypeTable& source) : TrueTypeTable(source) {}
  std::vector<uint16_t> ShortIndexToLocation;  // format 0: offset / 2
  std::vector<uint32_t> LongIndexToLocation;   // format 1: offset

  // Reads the array of head's format; another format raises "Unsupported Index to Location format".
  void LoadIndexToLocation(const TTF_FontData& font, const FontHeaderClass& head);
  // Size of the glyph's data; location receives its offset from the glyf start. A glyph
  // outside the array, or one whose next entry lies below its own, raises ETrueTypeError.
  uint32_t GetGlyph(uint32_t glyph, const FontHeaderClass& head, uint32_t& location) const;
  // Number of glyphs the array describes (entries - 1).
  uint32_t GlyphCount(const FontHeaderClass& head) const;
  const std::vector<uint16_t>& Short() const { return ShortIndexToLocation; }
  const std::vector<uint32_t>& Long() const { return LongIndexToLocation; }
};

struct KerningTableHeader {
  uint16_t Version;
  uint16_t nTables;
};

struct CommonKerningHeader {
  uint16_t Version;
  uint16_t Length;    // the subtable's length; the next subtable follows after it
  uint16_t Coverage;
};

struct FormatZero {
  uint16_t nPairs, searchRange, entrySelector, rangeShift;  // nothing reads them
};

class KerningSubtableClass : public TTF_Helpers {
 public:
  // Reads the header of the subtable at pos of the font data.
  KerningSubtableClass(const TTF_FontData& font, size_t pos);
  CommonKerningHeader common_header{};
  // Pair values keyed by the decimal text of first glyph * 65536 + second glyph. No pair is
  // taken from the font, so every lookup gives 0.
  std::map<std::string, int16_t> zero_pairs;
  FormatZero format_zero{};

  uint16_t Length() const { return common_header.Length; }
  int16_t get_Item(uint32_t key) const;
  int16_t Item(uint32_t key) const { return get_Item(key); }
};

class KerningTableClass : public TrueTypeTable {
 public:
  explicit KerningTableClass(const TrueTypeTable& source) : TrueTypeTable(source) {}
  KerningTableHeader kerning_table_header{};
  std::vector<std::unique_ptr<KerningSubtableClass>> kerning_subtables_collection;

  // Creates the subtables; reading stops at a subtable header that lies outside the table.
  void Load(const TTF_FontData& font) override;
  // The first subtable's value for the key; 0 without subtables.
  int16_t get_Item(uint32_t key) const;
  int16_t Item(uint32_t key) const { return get_Item(key); }
};

struct NamingTableHeader {
  uint16_t TableVersion;
  uint16_t Count;         // name records that follow
  uint16_t stringOffset;  // string storage, from the table start
};

class NameTableClass : public TrueTypeTable {
 public:
  explicit NameTableClass(const TrueTypeTable& source) : TrueTypeTable(source) {}
  NamingTableHeader name_header{};
  uint32_t namerecord_ptr = 0;      // first name record (table start + 6), offset in the font data
  uint32_t string_storage_ptr = 0;  // table start + stringOffset, offset in the font data

  void Load(const TTF_FontData& font) override;
  // The first Unicode name record (platform 3 encoding 1, or platform 0) whose nameID has the
  // low byte of id, in the ANSI code page (1251, "?" for what it lacks); empty when none.
  AnsiString get_Item(uint16_t id) const;
  AnsiString Item(uint16_t id) const { return get_Item(id); }
  // The same name as UTF-16, through the ANSI code page (as faces are matched by name).
  UnicodeString NameText(uint16_t id) const;

 private:
  TTF_FontData FFont;  // the data the records point into
};

// The 32-byte header of post, file order.
struct PostScriptHeader {
  uint32_t version;             // 0x00020000 etc.; 0x00030000 once saved
  int32_t italicAngle;          // 16.16 degrees
  int16_t underlinePosition;    // font units
  int16_t underlineThickness;   // font units
  uint32_t isFixedPitch;
  uint32_t minMemType42, maxMemType42, minMemType1, maxMemType1;
};

class PostScriptClass : public TrueTypeTable {
 public:
  explicit PostScriptClass(const TrueTypeTable& source) : TrueTypeTable(source) {}
  PostScriptHeader post_script{};

  void Load(const TTF_FontData& font) override;
  // Writes the header as format 3.0 (no glyph names) and sets the length to 32.
  uint32_t Save(const TTF_FontData& font, uint32_t newOffset) override;
  int32_t ItalicAngle() const { return post_script.italicAngle; }
};

// maxp, the 32-byte version 1.0 profile.
struct MaximumProfile {
  uint32_t version;
  uint16_t numGlyphs, maxPoints, maxContours, maxCompositePoints, maxCompositeContours, maxZones,
      maxTwilightPoints, maxStorage, maxFunctionDefs, maxInstructionDefs, maxStackElements,
      maxSizeOfInstructions, maxComponentElements, maxComponentDepth;
};

class MaximumProfileClass : public TrueTypeTable {
 public:
  explicit MaximumProfileClass(const TrueTypeTable& source) : TrueTypeTable(source) {}
  MaximumProfile max_profile{};

  void Load(const TTF_FontData& font) override;
  // Writes the profile back unchanged; returns newOffset + length.
  uint32_t Save(const TTF_FontData& font, uint32_t newOffset) override;

 private:
  uint32_t FHeld = 0;  // bytes of the profile the table holds (a version 0.5 profile has 6)
};

// OS/2 in the layout of versions 2 to 4 (96 bytes); fields beyond a shorter table read as 0.
struct OS2WindowsMetrics {
  uint16_t Version;
  int16_t xAvgCharWidth;  // font units
  uint16_t usWeightClass, usWidthClass, fsType;
  int16_t ySubscriptXSize, ySubscriptYSize, ySubscriptXOffset, ySubscriptYOffset;
  int16_t ySuperscriptXSize, ySuperscriptYSize, ySuperscriptXOffset, ySuperscriptYOffset;
  int16_t yStrikeoutSize, yStrikeoutPosition, sFamilyClass;
  uint8_t panose[10];
  uint32_t ulUnicodeRange1, ulUnicodeRange2, ulUnicodeRange3, ulUnicodeRange4;
  uint8_t achVendID[4];
  uint16_t fsSelection, usFirstCharIndex, usLastCharIndex;
  int16_t sTypoAscender, sTypoDescender, sTypoLineGap;
  uint16_t usWinAscent, usWinDescent;
  uint32_t ulCodePageRange1, ulCodePageRange2;
  int16_t sxHeight, sCapHeight;
  uint16_t usDefaultChar, usBreakChar, usMaxContext;
};

class OS2WindowsMetricsClass : public TrueTypeTable {
 public:
  explicit OS2WindowsMetricsClass(const TrueTypeTable& source) : TrueTypeTable(source) {}
  std::unique_ptr<OS2WindowsMetrics> win_metrix;

  void Load(const TTF_FontData& font) override;
  // Moved unchanged (the generic move).
  int16_t AvgCharWidth() const { return win_metrix ? win_metrix->xAvgCharWidth : 0; }
  uint16_t Ascent() const { return win_metrix ? win_metrix->usWinAscent : 0; }
  uint16_t Descent() const { return win_metrix ? win_metrix->usWinDescent : 0; }
  uint16_t DefaultChar() const { return win_metrix ? win_metrix->usDefaultChar : 0; }
  uint16_t BreakChar() const { return win_metrix ? win_metrix->usBreakChar : 0; }
  uint16_t FirstCharIndex() const { return win_metrix ? win_metrix->usFirstCharIndex : 0; }
  uint16_t LastCharIndex() const { return win_metrix ? win_metrix->usLastCharIndex : 0; }
};

class PreProgramClass : public TrueTypeTable {
 public:
  explicit PreProgramClass(const TrueTypeTable& source) : TrueTypeTable(source) {}
  std::vector<uint8_t> pre_program;

  // Rounds the length up to 4 first: the padding becomes part of the instructions.
  void Load(const TTF_FontData& font) override;
  uint32_t Save(const TTF_FontData& font, uint32_t newOffset) override;
};

// The class for a tag, made from a generic table object; a tag without a class gives a plain
// copy of the generic table.
std::unique_ptr<TrueTypeTable> MakeTrueTypeTable(const TrueTypeTable& generic);

}  // namespace vemora
