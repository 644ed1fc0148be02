/*
 * Turns the raw bytes of the individual font tables into native fields and writes changed tables
 * back. MakeTrueTypeTable picks the class for a directory entry, a load method fills its fields,
 * and lookups then work on those fields, except for glyph outlines and names, which are read from
 * the buffer on demand. Order matters between tables: loca can only be read and queried with a
 * loaded head table, and hmtx needs NumberOfMetrics before its Load. Save methods defined here
 * write from memory rather than from the old place, and record the new offset in the entry.
 */
#include "export/pdf/TrueTypeTables.h"

#include <algorithm>
#include <cstring>

namespace vemora {

namespace {

// Upper half of the ANSI code page 1251; 0 marks the one unassigned byte (0x98).
constexpr char16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

// Name strings are compared the way the system stores them: in the ANSI code page. These two
// small converters keep the font code free of the code-page service.
AnsiString ToAnsi1251(UnicodeStringView text) {
  // ASCII passes through, and other characters are searched in the table, where the index plus
  // 0x80 is the byte: U+0410 stands at index 64 and gives 0xC0. A character the page lacks becomes
  // '?', so a surrogate pair turns into two of them.
  AnsiString out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    const char16_t* hit = c ? std::find(std::begin(kCp1251High), std::end(kCp1251High), c) : std::end(kCp1251High);
    out.push_back(hit != std::end(kCp1251High) ? static_cast<char>(0x80 + (hit - std::begin(kCp1251High))) : '?');
  }
  return out;
}

UnicodeString FromAnsi1251(std::string_view text) {
  UnicodeString out;
  out.reserve(text.size());
  for (char ch : text) {
    auto b = static_cast<uint8_t>(ch);
    // Byte 0x98 has a 0 in the table and comes out as '?', so no NUL slips into the middle of the
    // text.
    out.push_back(b < 0x80 ? char16_t(b) : (kCp1251High[b - 0x80] ? kCp1251High[b - 0x80] : u'?'));
  }
  return out;
}

}  // namespace

// ---- cmap ----

void CmapTableClass::LoadCmapTable(const TTF_FontData& font) {
  // Looks for subtables of platform 3, encoding 1 (Windows, Unicode BMP) and copies the format 4
  // arrays out of the buffer, so later lookups do not depend on where the table lies. If several
  // records qualify, the last one read replaces the earlier ones; if none does, the arrays stay as
  // they were.
  const uint32_t base = offset();
  CheckInTable(0, 4);
  const uint32_t records = font.U16(base + 2);
  CheckInTable(4, 8ull * records);
  for (uint32_t r = 0; r < records; ++r) {
    const uint32_t rec = base + 4 + 8 * r;
    if (font.U16(rec) != 3 || font.U16(rec + 2) != 1) continue;
    const uint32_t sub = font.U32(rec + 4);
    CheckInTable(sub, 2);
    // Formats 0, 2 and 6 under a Windows Unicode record stop the whole load with an error, while
    // any other unknown format is passed over and the search goes on with the next record.
    switch (font.U16(base + sub)) {
      case 0: throw ETrueTypeError("TO DO: ByteEncoding cmap format not implemented");
      case 2: throw ETrueTypeError("TO DO: HighByteMapping cmap format not implemented");
      case 6: throw ETrueTypeError("TO DO: TrimmedTable cmap format not implemented");
      case 4: break;
      default: continue;
    }
    // The fixed part of a format 4 subtable is 14 bytes; it must lie in the table before its
    // length and segment count are read.
    CheckInTable(sub, 14);
    const uint32_t subLength = font.U16(base + sub + 2);
    // The file stores twice the segment count. With a stored 6 there are 3 segments, and the
    // arrays end 16 + 8 * 3 = 40 bytes into the subtable.
    const uint32_t segs = font.U16(base + sub + 6) / 2;
    const uint64_t arraysEnd = sub + 16ull + 8ull * segs;  // four arrays and the reserved word
    CheckInTable(sub, arraysEnd - sub);
    // A subtable claiming more than the table holds ends with the table.
    const uint64_t subEnd = std::max<uint64_t>(arraysEnd, std::min<uint64_t>(uint64_t{sub} + subLength, length()));
    segment_count = segs;
    endCount.resize(segs);
    startCount.resize(segs);
    idDelta.resize(segs);
    idRangeOffset.resize(segs);
    uint32_t p = base + sub + 14;
    for (uint32_t i = 0; i < segs; ++i) endCount[i] = font.U16(p + 2 * i);
    // The extra 2 steps over the reserved word, which stands only between the end codes and the
    // start codes.
    p += 2 * segs + 2;
    for (uint32_t i = 0; i < segs; ++i) startCount[i] = font.U16(p + 2 * i);
    p += 2 * segs;
    for (uint32_t i = 0; i < segs; ++i) idDelta[i] = font.S16(p + 2 * i);
    p += 2 * segs;
    for (uint32_t i = 0; i < segs; ++i) idRangeOffset[i] = font.U16(p + 2 * i);
    p += 2 * segs;
    // What remains after the four arrays is the glyph array. subEnd is never below arraysEnd, so
    // the difference cannot go negative when the declared length is too small; an odd last byte is
    // dropped.
    GlyphIndexArray.resize(static_cast<size_t>((subEnd - arraysEnd) / 2));
    for (size_t i = 0; i < GlyphIndexArray.size(); ++i) GlyphIndexArray[i] = font.U16(p + 2 * i);
  }
}

// Relies on the segments being sorted by end code, as format 4 requires: the first segment ending
// at or after c is the only one that can hold it. If c lies before that segment's start, it falls
// in a gap and the answer is glyph 0, the missing glyph.
uint16_t CmapTableClass::GetGlyphIndex(uint16_t c) const {
  for (uint32_t i = 0; i < segment_count; ++i) {
    if (endCount[i] < c) continue;
    if (c < startCount[i]) return 0;
    // The sum is taken modulo 65536 by the cast: code 0x41 (65) with a delta of -29 gives glyph
    // 36.
    if (idRangeOffset[i] == 0) return static_cast<uint16_t>(c + idDelta[i]);
    // The range offset counts bytes from its own slot in idRangeOffset, and the glyph array begins
    // segment_count - i words after that slot. With 3 segments, i = 1, an offset of 4 and c two
    // past the start, the index is 2 + 2 + 1 - 3 = 2. Signed 64-bit arithmetic lets a bad offset
    // show up as a negative index instead of wrapping.
    const int64_t index = idRangeOffset[i] / 2 + (int64_t{c} - startCount[i]) + i - int64_t{segment_count};
    if (index < 0 || index >= static_cast<int64_t>(GlyphIndexArray.size())) return 0;
    return GlyphIndexArray[static_cast<size_t>(index)];
  }
  return 0;
}

// ---- head ----

void FontHeaderClass::Load(const TTF_FontData& font) {
  // Loading also changes the font data: the adjustment field is kept in font_header and then
  // zeroed in the buffer. A checksum of this table must therefore be taken after Load, and the
  // original adjustment is afterwards found only in the field.
  CheckInTable(0, 54);
  const uint32_t p = offset();
  FontHeader& h = font_header;
  h.version = font.U32(p);
  h.revision = font.U32(p + 4);
  h.checkSumAdjustment = font.U32(p + 8);
  h.magicNumber = font.U32(p + 12);
  h.flags = font.U16(p + 16);
  h.unitsPerEm = font.U16(p + 18);
  h.CreatedDateTime = font.U64(p + 20);
  h.ModifiedDateTime = font.U64(p + 28);
  h.xMin = font.S16(p + 36);
  h.yMin = font.S16(p + 38);
  h.xMax = font.S16(p + 40);
  h.yMax = font.S16(p + 42);
  h.macStyle = font.U16(p + 44);
  h.lowestRecPPEM = font.U16(p + 46);
  h.fontDirectionHint = font.S16(p + 48);
  h.indexToLocFormat = font.S16(p + 50);
  h.glyphDataFormat = font.S16(p + 52);
  // Widths divide by it.
  if (h.unitsPerEm == 0) FormatError("has no units per em");
  // Checksums are computed with the adjustment as 0.
  font.PutU32(p + 8, 0);
}

// Rewrites the header at the table's current offset, so a move of the table has to come first. The
// adjustment is passed in because it depends on the checksum of the finished font; the value
// written is also kept in font_header.
void FontHeaderClass::SaveFontHeader(const TTF_FontData& font, uint32_t adjustment) {
  const uint32_t p = offset();
  // Checking all 54 bytes up front means a failure leaves the header untouched rather than half
  // written.
  font.Check(p, 54);
  const FontHeader& h = font_header;
  font.PutU32(p, h.version);
  font.PutU32(p + 4, h.revision);
  font.PutU32(p + 8, adjustment);
  font.PutU32(p + 12, h.magicNumber);
  font.PutU16(p + 16, h.flags);
  font.PutU16(p + 18, h.unitsPerEm);
  font.PutU64(p + 20, h.CreatedDateTime);
  font.PutU64(p + 28, h.ModifiedDateTime);
  font.PutU16(p + 36, static_cast<uint16_t>(h.xMin));
  font.PutU16(p + 38, static_cast<uint16_t>(h.yMin));
  font.PutU16(p + 40, static_cast<uint16_t>(h.xMax));
  font.PutU16(p + 42, static_cast<uint16_t>(h.yMax));
  font.PutU16(p + 44, h.macStyle);
  font.PutU16(p + 46, h.lowestRecPPEM);
  font.PutU16(p + 48, static_cast<uint16_t>(h.fontDirectionHint));
  font.PutU16(p + 50, static_cast<uint16_t>(h.indexToLocFormat));
  font.PutU16(p + 52, static_cast<uint16_t>(h.glyphDataFormat));
  font_header.checkSumAdjustment = adjustment;
}

// ---- glyf ----

void GlyphTableClass::Load(const TTF_FontData&) { glyph_table_ptr = offset(); }

// Returns the glyph numbers a composite glyph refers to directly, in file order and with repeats;
// components of components are left to the caller. Empty and simple glyphs give an empty list. The
// offset counts from the start of glyf, and Load must have set glyph_table_ptr first.
std::vector<uint16_t> GlyphTableClass::CheckGlyph(const TTF_FontData& font, uint32_t glyphOffset, uint32_t glyphSize) const {
  std::vector<uint16_t> components;
  CheckInTable(glyphOffset, glyphSize);
  if (glyphSize == 0) return components;
  if (glyphSize < 10) FormatError("holds a glyph shorter than its header");
  const uint32_t g = glyph_table_ptr + glyphOffset;
  // The glyph header starts with the contour count, and a negative count marks a composite.
  if (font.S16(g) >= 0) return components;  // a simple glyph
  uint32_t pos = 10;
  uint16_t flags;
  do {
    // Each round moves pos on by at least 6 bytes, so this test also ends the loop in a glyph
    // whose "more components" flag never clears.
    if (pos + 4 > glyphSize) FormatError("holds a truncated composite glyph");
    flags = font.U16(g + pos);
    components.push_back(font.U16(g + pos + 2));
    pos += 4;
    // The record length depends on the flags. A first component with flags 0x0029 (word arguments,
    // one scale, more to come) runs from 10 to 10 + 4 + 4 + 2 = 20, where the next record begins.
    // The three scale flags are alternatives, so at most one of them adds bytes.
    pos += (flags & 0x0001) ? 4 : 2;  // ARG_1_AND_2_ARE_WORDS
    if (flags & 0x0008)               // WE_HAVE_A_SCALE
      pos += 2;
    else if (flags & 0x0040)          // WE_HAVE_AN_X_AND_Y_SCALE
      pos += 4;
    else if (flags & 0x0080)          // WE_HAVE_A_TWO_BY_TWO
      pos += 8;
  } while (flags & 0x0020);           // MORE_COMPONENTS
  return components;
}

// ---- GSUB ----

void GlyphSubstitutionClass::Load(const TTF_FontData& font) {
  // Only the 10-byte header is read; the script, feature and lookup lists are neither parsed nor
  // checked, just their offsets are kept.
  CheckInTable(0, 10);
  header.Version = font.U32(offset());
  header.ScriptList = font.U16(offset() + 4);
  header.FeatureList = font.U16(offset() + 6);
  header.LookupList = font.U16(offset() + 8);
}

// ---- hhea ----

void HorizontalHeaderClass::Load(const TTF_FontData& font) {
  CheckInTable(0, 36);
  const uint32_t p = offset();
  HorizontalHeader& h = horizontal_header;
  h.Version = font.U32(p);
  h.Ascender = font.S16(p + 4);
  h.Descender = font.S16(p + 6);
  h.LineGap = font.S16(p + 8);
  h.advanceWidthMax = font.U16(p + 10);
  h.minLeftSideBearing = font.S16(p + 12);
  h.minRightSideBearing = font.S16(p + 14);
  h.xMaxExtent = font.S16(p + 16);
  h.caretSlopeRise = font.S16(p + 18);
  h.caretSlopeRun = font.S16(p + 20);
  h.reserved1 = font.S16(p + 22);
  h.reserved2 = font.S16(p + 24);
  h.reserved3 = font.S16(p + 26);
  h.reserved4 = font.S16(p + 28);
  h.reserved5 = font.S16(p + 30);
  h.metricDataFormat = font.S16(p + 32);
  h.numberOfHMetrics = font.U16(p + 34);
}

// Writes the 36 bytes from the fields, so changes made to them since Load reach the file and the
// old place of the table is not needed any more.
uint32_t HorizontalHeaderClass::Save(const TTF_FontData& font, uint32_t newOffset) {
  font.Check(newOffset, 36);
  const HorizontalHeader& h = horizontal_header;
  // The order is the file layout: 16 two-byte values after the 4-byte version make up the 36
  // bytes. The unsigned members pass through int16_t and back without losing bits.
  const int16_t fields[] = {h.Ascender, h.Descender, h.LineGap, static_cast<int16_t>(h.advanceWidthMax),
                            h.minLeftSideBearing, h.minRightSideBearing, h.xMaxExtent, h.caretSlopeRise,
                            h.caretSlopeRun, h.reserved1, h.reserved2, h.reserved3, h.reserved4, h.reserved5,
                            h.metricDataFormat, static_cast<int16_t>(h.numberOfHMetrics)};
  font.PutU32(newOffset, h.Version);
  for (size_t i = 0; i < std::size(fields); ++i) font.PutU16(newOffset + 4 + 2 * i, static_cast<uint16_t>(fields[i]));
  SetOffset(newOffset);
  return newOffset + length();
}

// ---- hmtx ----

void HorizontalMetrixClass::Load(const TTF_FontData& font) {
  // NumberOfMetrics is not in this table and has to be set before Load. Four bytes belong to each
  // metric, and a count the table cannot hold raises an error before anything is allocated.
  CheckInTable(0, 4ull * NumberOfMetrics);
  MetrixTable.resize(NumberOfMetrics);
  for (uint32_t i = 0; i < NumberOfMetrics; ++i) {
    MetrixTable[i].advanceWidth = font.U16(offset() + 4 * i);
    MetrixTable[i].lsb = font.S16(offset() + 4 * i + 2);
  }
}

uint32_t HorizontalMetrixClass::GetItem(uint32_t glyph) const {
  if (glyph >= NumberOfMetrics || glyph >= MetrixTable.size()) return 0;
  // Packs the advance into the low half and the side bearing into the high half: an advance of
  // 1000 and a bearing of -1 give 0xFFFF03E8. The step through uint16_t stops a negative bearing
  // from spreading its sign bits over the wider value.
  return MetrixTable[glyph].advanceWidth | static_cast<uint32_t>(static_cast<uint16_t>(MetrixTable[glyph].lsb)) << 16;
}

// ---- loca ----

void IndexToLocationClass::LoadIndexToLocation(const TTF_FontData& font, const FontHeaderClass& head) {
  // The format comes from the head table, which must be loaded already. Both lists are cleared
  // first, so after a reload only the one matching the format holds entries. Offsets are kept as
  // stored here and are not checked against glyf.
  ShortIndexToLocation.clear();
  LongIndexToLocation.clear();
  switch (head.LocaFormat()) {
    case 0:
      ShortIndexToLocation.resize(length() / 2);
      for (size_t i = 0; i < ShortIndexToLocation.size(); ++i) ShortIndexToLocation[i] = font.U16(offset() + 2 * i);
      break;
    case 1:
      LongIndexToLocation.resize(length() / 4);
      for (size_t i = 0; i < LongIndexToLocation.size(); ++i) LongIndexToLocation[i] = font.U32(offset() + 4 * i);
      break;
    default: throw ETrueTypeError("Unsupported Index to Location format");
  }
}

uint32_t IndexToLocationClass::GlyphCount(const FontHeaderClass& head) const {
  size_t n = head.LocaFormat() == 0 ? ShortIndexToLocation.size() : head.LocaFormat() == 1 ? LongIndexToLocation.size() : 0;
  // The table has one entry more than there are glyphs, because a glyph ends where the next one
  // starts; an empty table gives 0 instead of wrapping.
  return n ? static_cast<uint32_t>(n - 1) : 0;
}

// Finds a glyph's place in glyf from two neighbouring entries; equal entries mean a glyph without
// an outline and give size 0. The result is not compared with the length of glyf, which
// GlyphTableClass::CheckGlyph does.
uint32_t IndexToLocationClass::GetGlyph(uint32_t glyph, const FontHeaderClass& head, uint32_t& location) const {
  uint64_t start, end;
  switch (head.LocaFormat()) {
    case 0:
      // Entry glyph + 1 is needed as well, and the sum is made in 64 bits so that the largest
      // glyph number cannot wrap to 0 and pass.
      if (uint64_t{glyph} + 1 >= ShortIndexToLocation.size()) FormatError("has no entry for a glyph asked for");
      // Short entries hold half the offset: 50 and 80 mean location 100 and size 60.
      start = 2ull * ShortIndexToLocation[glyph];
      end = 2ull * ShortIndexToLocation[glyph + 1];
      break;
    case 1:
      if (uint64_t{glyph} + 1 >= LongIndexToLocation.size()) FormatError("has no entry for a glyph asked for");
      start = LongIndexToLocation[glyph];
      end = LongIndexToLocation[glyph + 1];
      break;
    default:
      location = 0;
      return 0;
  }
  // Must come before the subtraction, which would otherwise turn descending entries into an
  // enormous unsigned size.
  if (end < start) FormatError("holds a glyph of negative size");
  location = static_cast<uint32_t>(start);
  return static_cast<uint32_t>(end - start);
}

// ---- kern ----

KerningSubtableClass::KerningSubtableClass(const TTF_FontData& font, size_t pos) {
  common_header.Version = font.U16(pos);
  common_header.Length = font.U16(pos + 2);
  common_header.Coverage = font.U16(pos + 4);
}

int16_t KerningSubtableClass::get_Item(uint32_t key) const {
  // Pairs are keyed by the decimal text of the number, so key 65 is looked up as "65"; an unlisted
  // pair means no kerning.
  auto it = zero_pairs.find(std::to_string(key));
  return it == zero_pairs.end() ? 0 : it->second;
}

void KerningTableClass::Load(const TTF_FontData& font) {
  CheckInTable(0, 4);
  kerning_table_header.Version = font.U16(offset());
  kerning_table_header.nTables = font.U16(offset() + 2);
  kerning_subtables_collection.clear();
  // Subtable lengths are 16-bit and overflow in large tables; since no pair is read, reading
  // stops quietly where a header would leave the table.
  uint64_t pos = 4;
  for (uint32_t i = 0; i < kerning_table_header.nTables; ++i) {
    if (pos + 6 > length()) break;
    auto sub = std::make_unique<KerningSubtableClass>(font, offset() + pos);
    // The declared length includes the subtable's 6-byte header, so adding it leads straight to
    // the next header.
    pos += sub->Length();
    kerning_subtables_collection.push_back(std::move(sub));
  }
}

int16_t KerningTableClass::get_Item(uint32_t key) const {
  // Only the first subtable is asked; later ones have no influence on the result.
  return kerning_subtables_collection.empty() ? 0 : kerning_subtables_collection.front()->get_Item(key);
}

// ---- name ----

void NameTableClass::Load(const TTF_FontData& font) {
  // Checks the header and the records but not the strings, whose ranges are tested when a name is
  // asked for. FFont refers to the same buffer, so lookups read its contents at the time of the
  // call, at the positions fixed here.
  CheckInTable(0, 6);
  name_header.TableVersion = font.U16(offset());
  name_header.Count = font.U16(offset() + 2);
  name_header.stringOffset = font.U16(offset() + 4);
  CheckInTable(6, 12ull * name_header.Count);
  namerecord_ptr = offset() + 6;
  string_storage_ptr = offset() + name_header.stringOffset;
  FFont = font;
}

// Returns the first matching record in file order, without regard to its language, and an empty
// string when there is none. Only platform 0 (Unicode) and platform 3 with encoding 1 are
// considered, since their text is UTF-16 and can be decoded below.
AnsiString NameTableClass::get_Item(uint16_t id) const {
  for (uint32_t r = 0; r < name_header.Count; ++r) {
    const uint32_t rec = namerecord_ptr + 12 * r;
    const uint16_t platform = FFont.U16(rec), encoding = FFont.U16(rec + 2), nameId = FFont.U16(rec + 6);
    if (!((platform == 3 && encoding == 1) || platform == 0) || (nameId & 0xFF) != (id & 0xFF)) continue;
    const uint32_t len = FFont.U16(rec + 8);
    const uint64_t start = uint64_t{string_storage_ptr} + FFont.U16(rec + 10);
    // String offsets count from the string storage area. The sum is kept in 64 bits so that an
    // offset running past 2^32 is caught here.
    if (!FFont.Contains(start, len)) FormatError("holds a name outside the font data");
    // Unicode names are big-endian UTF-16.
    UnicodeString text(len / 2, u'\0');
    for (uint32_t i = 0; i < len / 2; ++i) text[i] = static_cast<char16_t>(FFont.U16(static_cast<size_t>(start + 2 * i)));
    return ToAnsi1251(text);
  }
  return {};
}

// The text passes through code page 1251 on its way, so characters outside that page arrive as
// '?'.
UnicodeString NameTableClass::NameText(uint16_t id) const { return FromAnsi1251(get_Item(id)); }

// ---- post ----

void PostScriptClass::Load(const TTF_FontData& font) {
  // Only the fixed 32-byte header is read; glyph names that may follow it are not kept.
  CheckInTable(0, 32);
  const uint32_t p = offset();
  PostScriptHeader& h = post_script;
  h.version = font.U32(p);
  h.italicAngle = static_cast<int32_t>(font.U32(p + 4));
  h.underlinePosition = font.S16(p + 8);
  h.underlineThickness = font.S16(p + 10);
  h.isFixedPitch = font.U32(p + 12);
  h.minMemType42 = font.U32(p + 16);
  h.maxMemType42 = font.U32(p + 20);
  h.minMemType1 = font.U32(p + 24);
  h.maxMemType1 = font.U32(p + 28);
}

// Always writes a bare header, whatever format was loaded, and shortens the entry to 32 bytes. The
// directory entry must therefore be stored after this call, or it would still claim the space of
// the dropped glyph names.
uint32_t PostScriptClass::Save(const TTF_FontData& font, uint32_t newOffset) {
  font.Check(newOffset, 32);
  const PostScriptHeader& h = post_script;
  font.PutU32(newOffset, 0x00030000);  // format 3.0: no glyph names
  font.PutU32(newOffset + 4, static_cast<uint32_t>(h.italicAngle));
  font.PutU16(newOffset + 8, static_cast<uint16_t>(h.underlinePosition));
  font.PutU16(newOffset + 10, static_cast<uint16_t>(h.underlineThickness));
  font.PutU32(newOffset + 12, h.isFixedPitch);
  font.PutU32(newOffset + 16, h.minMemType42);
  font.PutU32(newOffset + 20, h.maxMemType42);
  font.PutU32(newOffset + 24, h.minMemType1);
  font.PutU32(newOffset + 28, h.maxMemType1);
  SetOffset(newOffset);
  SetLength(32);
  return newOffset + 32;
}

// ---- maxp ----

void MaximumProfileClass::Load(const TTF_FontData& font) {
  CheckInTable(0, 6);
  // Version 0.5 tables have just 6 bytes, the version and the glyph count. FHeld remembers how
  // much was really there, up to 32 bytes; the remaining fields are set to 0.
  FHeld = std::min<uint32_t>(length(), 32);
  uint8_t raw[32];
  font.ReadPadded(offset(), FHeld, raw);
  std::memset(raw + FHeld, 0, 32 - FHeld);
  auto u16 = [&](int at) { return static_cast<uint16_t>(raw[at] << 8 | raw[at + 1]); };
  MaximumProfile& m = max_profile;
  m.version = static_cast<uint32_t>(u16(0)) << 16 | u16(2);
  uint16_t* fields[] = {&m.numGlyphs, &m.maxPoints, &m.maxContours, &m.maxCompositePoints, &m.maxCompositeContours,
                        &m.maxZones, &m.maxTwilightPoints, &m.maxStorage, &m.maxFunctionDefs, &m.maxInstructionDefs,
                        &m.maxStackElements, &m.maxSizeOfInstructions, &m.maxComponentElements, &m.maxComponentDepth};
  // Follows the file order of the 14 counts, which start at byte 4 and end at 4 + 2 * 14 = 32; the
  // pointer list must keep that order.
  for (size_t i = 0; i < std::size(fields); ++i) *fields[i] = u16(4 + 2 * static_cast<int>(i));
}

uint32_t MaximumProfileClass::Save(const TTF_FontData& font, uint32_t newOffset) {
  const MaximumProfile& m = max_profile;
  uint8_t raw[32];
  raw[0] = static_cast<uint8_t>(m.version >> 24);
  raw[1] = static_cast<uint8_t>(m.version >> 16);
  raw[2] = static_cast<uint8_t>(m.version >> 8);
  raw[3] = static_cast<uint8_t>(m.version);
  const uint16_t fields[] = {m.numGlyphs, m.maxPoints, m.maxContours, m.maxCompositePoints, m.maxCompositeContours,
                             m.maxZones, m.maxTwilightPoints, m.maxStorage, m.maxFunctionDefs, m.maxInstructionDefs,
                             m.maxStackElements, m.maxSizeOfInstructions, m.maxComponentElements, m.maxComponentDepth};
  for (size_t i = 0; i < std::size(fields); ++i) {
    raw[4 + 2 * i] = static_cast<uint8_t>(fields[i] >> 8);
    raw[5 + 2 * i] = static_cast<uint8_t>(fields[i]);
  }
  // All 32 bytes are built, but only as many as were loaded are copied, so a 6-byte table does not
  // spill 26 bytes into whatever comes after it.
  font.Check(newOffset, FHeld);
  std::memcpy(font.Data() + newOffset, raw, FHeld);
  SetOffset(newOffset);
  return newOffset + length();
}

// ---- OS/2 ----

void OS2WindowsMetricsClass::Load(const TTF_FontData& font) {
  // Older versions of this table are shorter, 78 bytes in version 0 for instance. Missing fields
  // are zeroed rather than refused, and bytes after the 96th are not read.
  uint8_t raw[96];
  const uint32_t held = std::min<uint32_t>(length(), 96);
  font.ReadPadded(offset(), held, raw);
  std::memset(raw + held, 0, 96 - held);
  size_t at = 0;
  // These readers share the cursor at, so the assignments below must stay in file order; leaving
  // one out or swapping two of different size would shift the fields after it.
  auto u16 = [&] { uint16_t v = static_cast<uint16_t>(raw[at] << 8 | raw[at + 1]); at += 2; return v; };
  auto s16 = [&] { return static_cast<int16_t>(u16()); };
  // The high half is read in a statement of its own because the operands of | may be evaluated in
  // either order, which could swap the halves.
  auto u32 = [&] { uint32_t hi = u16(); return hi << 16 | u16(); };
  auto m = std::make_unique<OS2WindowsMetrics>();
  m->Version = u16();
  m->xAvgCharWidth = s16();
  m->usWeightClass = u16();
  m->usWidthClass = u16();
  m->fsType = u16();
  m->ySubscriptXSize = s16();
  m->ySubscriptYSize = s16();
  m->ySubscriptXOffset = s16();
  m->ySubscriptYOffset = s16();
  m->ySuperscriptXSize = s16();
  m->ySuperscriptYSize = s16();
  m->ySuperscriptXOffset = s16();
  m->ySuperscriptYOffset = s16();
  m->yStrikeoutSize = s16();
  m->yStrikeoutPosition = s16();
  m->sFamilyClass = s16();
  // The 10 classification bytes are single bytes and need no swapping, but the cursor has to be
  // moved past them by hand.
  std::memcpy(m->panose, raw + at, 10);
  at += 10;
  m->ulUnicodeRange1 = u32();
  m->ulUnicodeRange2 = u32();
  m->ulUnicodeRange3 = u32();
  m->ulUnicodeRange4 = u32();
  std::memcpy(m->achVendID, raw + at, 4);
  at += 4;
  m->fsSelection = u16();
  m->usFirstCharIndex = u16();
  m->usLastCharIndex = u16();
  m->sTypoAscender = s16();
  m->sTypoDescender = s16();
  m->sTypoLineGap = s16();
  m->usWinAscent = u16();
  m->usWinDescent = u16();
  m->ulCodePageRange1 = u32();
  m->ulCodePageRange2 = u32();
  m->sxHeight = s16();
  m->sCapHeight = s16();
  m->usDefaultChar = u16();
  m->usBreakChar = u16();
  m->usMaxContext = u16();
  // Handed over only once it is completely filled; a previously loaded set is released here.
  win_metrix = std::move(m);
}

// ---- prep ----

void PreProgramClass::Load(const TTF_FontData& font) {
  // The length itself is rounded up, so 5 bytes become 8 and the entry then counts the padding as
  // part of the program. The added bytes are whatever follows the table in the buffer, or zeros
  // past its end.
  const uint32_t rounded = static_cast<uint32_t>((uint64_t{length()} + 3) & ~uint64_t{3});
  SetLength(rounded);
  pre_program.resize(rounded);
  font.ReadPadded(offset(), rounded, pre_program.data());
}

// Writes the copy taken by Load, so it does not matter if another table has since been moved over
// the old place. As the copy is a multiple of 4 long, the returned offset keeps the alignment of
// newOffset.
uint32_t PreProgramClass::Save(const TTF_FontData& font, uint32_t newOffset) {
  font.Check(newOffset, pre_program.size());
  if (!pre_program.empty()) std::memcpy(font.Data() + newOffset, pre_program.data(), pre_program.size());
  SetOffset(newOffset);
  return newOffset + static_cast<uint32_t>(pre_program.size());
}

// ---- factory ----

std::unique_ptr<TrueTypeTable> MakeTrueTypeTable(const TrueTypeTable& generic) {
  // The new object takes over just the directory entry; its contents still have to be loaded. A
  // tag not listed here gets the base class, whose Save moves the bytes unchanged, so a new table
  // class takes effect only once it has a case in this switch.
  switch (generic.tag()) {
    case TTF_Tag("cmap"): return std::make_unique<CmapTableClass>(generic);
    case TTF_Tag("head"): return std::make_unique<FontHeaderClass>(generic);
    case TTF_Tag("glyf"): return std::make_unique<GlyphTableClass>(generic);
    case TTF_Tag("GSUB"): return std::make_unique<GlyphSubstitutionClass>(generic);
    case TTF_Tag("hhea"): return std::make_unique<HorizontalHeaderClass>(generic);
    case TTF_Tag("hmtx"): return std::make_unique<HorizontalMetrixClass>(generic);
    case TTF_Tag("loca"): return std::make_unique<IndexToLocationClass>(generic);
    case TTF_Tag("kern"): return std::make_unique<KerningTableClass>(generic);
    case TTF_Tag("name"): return std::make_unique<NameTableClass>(generic);
    case TTF_Tag("post"): return std::make_unique<PostScriptClass>(generic);
    case TTF_Tag("maxp"): return std::make_unique<MaximumProfileClass>(generic);
    case TTF_Tag("OS/2"): return std::make_unique<OS2WindowsMetricsClass>(generic);
    case TTF_Tag("prep"): return std::make_unique<PreProgramClass>(generic);
    default: return std::make_unique<TrueTypeTable>(generic);
  }
}

}  // namespace vemora
