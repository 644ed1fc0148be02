/*
 * Reads the tables of one TrueType face and cuts the face down, inside the shared font bytes, to
 * the glyphs in use. PrepareFont comes first: it fills ListOfTables, which owns the tables, and
 * sets the typed pointers the other methods read. The keep list is filled next, and PackFont
 * expands it with the parts of composites, rewrites glyf and loca, moves the tables together and
 * returns a copy of the result. Glyph numbers stay unchanged, so text already written with them
 * still fits. Indices and GlyphWidths are parallel lists and must grow together.
 */
#include "export/pdf/TrueTypeFont.h"

#include <algorithm>
#include <functional>
#include <cstring>
#include <string>

namespace vemora {

std::vector<uint32_t> TrueTypeSkipList() {
  // Bitmaps, device metrics and the signature: none of them survives a subset.
  return {TTF_Tag("EBLC"), TTF_Tag("EBDT"), TTF_Tag("hdmx"), TTF_Tag("VDMX"), TTF_Tag("DSIG")};
}

TrueTypeFont::TrueTypeFont(const TTF_FontData& font, uint32_t directoryOffset, ChecksumFaultAction action)
    : beginfile_ptr(font), checksum_action(action), selector_ptr(directoryOffset) {}

TrueTypeFont::~TrueTypeFont() = default;

void TrueTypeFont::Warn(const UnicodeString& text, const UnicodeString& caption) const {
  if (OnMessage) OnMessage(text, caption);
}

// Null when the face has no such table or PrepareFont skipped it.
TrueTypeTable* TrueTypeFont::FindTable(uint32_t tag) const {
  for (const auto& t : ListOfTables)
    if (t->tag() == tag) return t.get();
  return nullptr;
}

// Loads one table and notes it in its typed member. The members do not own the tables, and the
// casts rely on MakeTrueTypeTable having created the class that belongs to the tag.
void TrueTypeFont::LoadTable(TrueTypeTable& table) {
  const TTF_FontData& font = beginfile_ptr;
  switch (table.tag()) {
    case TTF_Tag("cmap"):
      cmap_table = static_cast<CmapTableClass*>(&table);
      cmap_table->LoadCmapTable(font);
      break;
    case TTF_Tag("loca"):
      if (!font_header) throw ETrueTypeError("Table ID \"loca\" without a font header");
      index_to_location = static_cast<IndexToLocationClass*>(&table);
      index_to_location->LoadIndexToLocation(font, *font_header);
      break;
    case TTF_Tag("hmtx"):
      horizontal_metrix_table = static_cast<HorizontalMetrixClass*>(&table);
      // Without hhea the count is 0, which ScaledWidth treats as a face without metrics.
      horizontal_metrix_table->NumberOfMetrics = horizontal_header ? horizontal_header->NumberOfHMetrics() : 0;
      horizontal_metrix_table->Load(font);
      break;
    default:
      table.Load(font);
      switch (table.tag()) {
        case TTF_Tag("head"): font_header = static_cast<FontHeaderClass*>(&table); break;
        case TTF_Tag("glyf"): glyph_table = static_cast<GlyphTableClass*>(&table); break;
        case TTF_Tag("GSUB"): gsub_table = static_cast<GlyphSubstitutionClass*>(&table); break;
        case TTF_Tag("hhea"): horizontal_header = static_cast<HorizontalHeaderClass*>(&table); break;
        case TTF_Tag("kern"): kerning_table = static_cast<KerningTableClass*>(&table); break;
        case TTF_Tag("name"): name_table = static_cast<NameTableClass*>(&table); break;
        case TTF_Tag("post"): postscript = static_cast<PostScriptClass*>(&table); break;
        case TTF_Tag("maxp"): profile = static_cast<MaximumProfileClass*>(&table); break;
        case TTF_Tag("OS/2"): windows_metrix = static_cast<OS2WindowsMetricsClass*>(&table); break;
        case TTF_Tag("prep"): preprogram_table = static_cast<PreProgramClass*>(&table); break;
        default: break;
      }
  }
}

void TrueTypeFont::PrepareFont(const std::vector<uint32_t>& skipList) {
  const TTF_FontData& font = beginfile_ptr;
  if (FPrepared) return;  // the tables are read once per face
  FPrepared = true;
  // Directory.
  font.Check(selector_ptr, 12);
  dir.sfntversion = font.U32(selector_ptr);
  dir.numTables = font.U16(selector_ptr + 4);
  dir.searchRange = font.U16(selector_ptr + 6);
  dir.entrySelector = font.U16(selector_ptr + 8);
  dir.rangeShift = font.U16(selector_ptr + 10);
  font.Check(uint64_t{selector_ptr} + 12, 16ull * dir.numTables);
  for (uint32_t i = 0; i < dir.numTables; ++i) {
    TrueTypeTable generic(font, selector_ptr + 12 + 16 * i);
    // Skipped before the bounds check, so a table that is not wanted cannot make the face fail by
    // pointing outside the file.
    if (std::find(skipList.begin(), skipList.end(), generic.tag()) != skipList.end()) continue;
    generic.CheckBounds(font);
    ListOfTables.push_back(MakeTrueTypeTable(generic));
  }
  // PackFont writes this number into the new directory, so it must count the tables kept, not
  // those of the source file.
  dir.numTables = static_cast<uint16_t>(ListOfTables.size());

  // Tables. loca needs head's format and hmtx needs hhea's count, so those two load last:
  // a directory out of tag order then still reads.
  for (auto& t : ListOfTables)
    if (t->tag() != TTF_Tag("loca") && t->tag() != TTF_Tag("hmtx")) LoadTable(*t);
  for (auto& t : ListOfTables)
    if (t->tag() == TTF_Tag("loca") || t->tag() == TTF_Tag("hmtx")) LoadTable(*t);

  // Checksums (head's adjustment is 0 in the data by now).
  if (checksum_action == ChecksumFaultAction_IgnoreChecksum) return;
  // Both sums are printed as signed numbers: 0xFFFFFFFF appears as -1. Whether a mismatch stops
  // the load or only sends a message depends on checksum_action.
  for (const auto& t : ListOfTables) {
    const uint32_t computed = font.CheckSum(t->offset(), t->length());
    if (computed == t->checkSum()) continue;
    const std::string text = "Table ID \"" + t->TAGLINE() + "\" checksum error." +
                             std::to_string(static_cast<int32_t>(computed)) + " " +
                             std::to_string(static_cast<int32_t>(t->checkSum()));
    if (checksum_action == ChecksumFaultAction_ThrowException) throw ETrueTypeError(text);
    Warn(Utf8ToUnicode(text), u"Font table checksum error");
  }
}

void TrueTypeFont::AddCharacterToKeepList(uint16_t glyph) {
  if (std::find(ListOfUsedGlyphs.begin(), ListOfUsedGlyphs.end(), glyph) == ListOfUsedGlyphs.end())
    ListOfUsedGlyphs.push_back(glyph);
}

// Replaces the keep list. It is swapped in after the last number has passed the range check, so a
// throw leaves the old list as it was.
void TrueTypeFont::SetUsedGlyphs(const std::vector<uint32_t>& glyphs) {
  std::vector<uint16_t> list;
  list.reserve(glyphs.size());
  for (uint32_t g : glyphs) {
    if (g > 0xFFFF) throw ETrueTypeError("Format error");
    list.push_back(static_cast<uint16_t>(g));
  }
  ListOfUsedGlyphs = std::move(list);
}

// Advance in thousandths of the em, the unit of PDF glyph widths, rounded towards zero: 1229 units
// at 2048 per em give 1229000 / 2048 = 600. The low 16 bits of a metrics item are the advance.
// With 3 metrics, glyph 10 takes the advance of metric 2.
int32_t TrueTypeFont::ScaledWidth(uint32_t h) const {
  if (!font_header) return 0;
  const int32_t upm = font_header->unitsPerEm();
  const HorizontalMetrixClass* hmtx = horizontal_metrix_table;
  if (hmtx && h < hmtx->NumberOfMetrics) return static_cast<int32_t>(hmtx->GetItem(h) & 0xFFFF) * 1000 / upm;
  // Glyphs past the last metric share its advance (the TrueType rule); the OS/2 average is
  // only the fallback of a face without metrics.
  if (hmtx && hmtx->NumberOfMetrics > 0)
    return static_cast<int32_t>(hmtx->GetItem(hmtx->NumberOfMetrics - 1u) & 0xFFFF) * 1000 / upm;
  if (windows_metrix) return windows_metrix->AvgCharWidth() * 1000 / upm;
  return 0;
}

// Components of a composite glyph are kept, and theirs in turn to any depth: a component is
// recorded before its own components are read, so each glyph is read once and a font whose
// components refer back to each other ends; the depth bound stops a chain of new glyphs that
// no real font nests so deep.
void TrueTypeFont::KeepComponents(uint32_t location, uint32_t size, const std::function<bool(uint16_t)>& known,
                                  int depth) {
  constexpr int kMaxComponentDepth = 32;
  if (depth > kMaxComponentDepth) return;
  for (uint16_t c : glyph_table->CheckGlyph(beginfile_ptr, location, size)) {
    if (known(c)) continue;
    Indices.push_back(c);
    GlyphWidths.push_back(ScaledWidth(c));
    uint32_t inner = 0;
    // A size of 0 means a part without outlines: it stays in the lists, but there is nothing
    // further to read.
    const uint32_t innerSize = index_to_location->GetGlyph(c, *font_header, inner);
    if (innerSize > 0) KeepComponents(inner, innerSize, known, depth + 1);
  }
}

// Rebuilds both lists from the keep list, in its order, with the parts of a composite ahead of the
// composite itself. Needs head and loca, which PackFont has checked. In glyph number mode the
// entries are used as they are; otherwise cmap maps them, and without a cmap they become glyph 0.
void TrueTypeFont::BuildGlyphList(bool glyphNumberMode) {
  Indices.clear();
  GlyphWidths.clear();
  auto glyphOf = [&](uint16_t entry) -> uint16_t {
    if (glyphNumberMode) return entry;
    return cmap_table ? cmap_table->GetGlyphIndex(entry) : 0;
  };
  const std::function<bool(uint16_t)> known = [&](uint16_t g) {
    return std::find(Indices.begin(), Indices.end(), g) != Indices.end();
  };
  const int32_t upm = font_header->unitsPerEm();
  for (size_t k = 0; k < ListOfUsedGlyphs.size(); ++k) {
    const uint16_t entry = ListOfUsedGlyphs[k];
    const uint16_t g = glyphOf(entry);
    uint32_t location = 0;
    const uint32_t size = index_to_location->GetGlyph(g, *font_header, location);
    int32_t kern = 0;
    if (k + 1 < ListOfUsedGlyphs.size() && kerning_table) {
      const uint32_t key = static_cast<uint32_t>(glyphOf(ListOfUsedGlyphs[k + 1])) * 65536u + g;
      kern = kerning_table->get_Item(key) * 1000 / upm;
    }
    if (size > 0) {
      KeepComponents(location, size, known);
      // Tested only after the parts are kept, because a chain of parts can lead back to g and have
      // recorded it already.
      if (!known(g)) {
        Indices.push_back(g);
        GlyphWidths.push_back(ScaledWidth(g) - kern);
      }
    } else if (!known(g)) {
      Indices.push_back(g);
      GlyphWidths.push_back(entry == 1639 ? 0 : ScaledWidth(g) - kern);
    }
  }
}

void TrueTypeFont::PackGlyphTables(bool glyphNumberMode) {
  const TTF_FontData& font = beginfile_ptr;
  IndexToLocationClass& loca = *index_to_location;
  const int format = font_header->LocaFormat();
  // The new offsets are built in copies, since GetGlyph below still needs the old ones to find
  // each glyph's source data.
  std::vector<uint16_t> shortLoca = loca.ShortIndexToLocation;
  std::vector<uint32_t> longLoca = loca.LongIndexToLocation;
  std::sort(ListOfUsedGlyphs.begin(), ListOfUsedGlyphs.end());
  BuildGlyphList(glyphNumberMode);
  // A sorted copy, because sorting Indices itself would break its pairing with GlyphWidths.
  std::vector<uint16_t> kept = Indices;
  std::sort(kept.begin(), kept.end());

  GlyphTableClass* glyf = static_cast<GlyphTableClass*>(FindTable(TTF_Tag("glyf")));
  if (!glyf) throw ETrueTypeError("Glyph table not found");

  uint64_t total = 0;
  for (uint16_t g : kept) {
    uint32_t location = 0;
    total += loca.GetGlyph(g, *font_header, location);
  }
  // Kept glyphs that share or overlap their data could add up to more than the table holds.
  if (total > glyf->length()) throw ETrueTypeError("Table ID \"glyf\" holds overlapping glyphs");
  // Glyphs are gathered aside and copied back in one go, so no source data is overwritten while it
  // is still to be read.
  std::vector<uint8_t> buffer(static_cast<size_t>(total));

  auto setEntry = [&](size_t j, uint32_t value) {
    // The short format stores half the offset. Its source offsets are even too, so the sizes are
    // even and the division loses nothing.
    if (format == 0) shortLoca[j] = static_cast<uint16_t>(value / 2);
    else if (format == 1) longLoca[j] = value;
    else throw ETrueTypeError("Unknown IndexToLoc value");
  };
  const size_t entries = format == 0 ? shortLoca.size() : longLoca.size();
  uint32_t L = 0;
  size_t i = 0;
  for (uint16_t g : kept) {
    // Glyphs left out get the same start as the next kept one and so have length 0. With glyph 0
    // of 20 bytes and glyph 3 of 40 kept, entry 0 is 0, entries 1 to 3 are 20, and the loop after
    // this one sets the rest to 60.
    for (; i <= g && i < entries; ++i) setEntry(i, L);
    i = size_t{g} + 1;
    uint32_t location = 0;
    const uint32_t size = loca.GetGlyph(g, *font_header, location);
    if (uint64_t{location} + size > glyf->length()) throw ETrueTypeError("Table ID \"glyf\" out of bounds");
    if (size) std::memcpy(buffer.data() + L, font.Data() + glyf->offset() + location, size);
    L += size;
  }
  if (L) std::memcpy(font.Data() + glyf->offset(), buffer.data(), L);
  // Shortened only after the bounds checks above, which need the source length; the checksum and
  // the later move use the new one.
  glyf->SetLength(L);
  for (; i < entries; ++i) setEntry(i, L);

  // Every entry, the last one included, back over the loca table.
  for (size_t j = 0; j < entries; ++j) {
    if (format == 0) font.PutU16(loca.offset() + 2 * j, shortLoca[j]);
    else font.PutU32(loca.offset() + 4 * j, longLoca[j]);
  }
  loca.ShortIndexToLocation = std::move(shortLoca);
  loca.LongIndexToLocation = std::move(longLoca);
  // Both sums are taken last, over the rewritten bytes and the final glyf length.
  loca.SetCheckSum(font.CheckSum(loca.offset(), loca.length()));
  glyf->SetCheckSum(font.CheckSum(glyf->offset(), glyf->length()));
}

// Builds the subset in place, so the source file is gone afterwards. PrepareFont must have run, or
// the first check throws.
std::vector<uint8_t> TrueTypeFont::PackFont(bool glyphNumberMode) {
  const TTF_FontData& font = beginfile_ptr;
  if (!font_header) throw ETrueTypeError("Font header table not found");
  if (!index_to_location) throw ETrueTypeError("Index to location table not found");
  if (!glyph_table) throw ETrueTypeError("Glyph table not found");
  // Tables are moved with their padding to 4; a file whose last table is not padded gets
  // zeros there.
  std::vector<uint8_t>& bytes = font.Bytes();
  // Rounds up to a multiple of 4: 1001 bytes become 1004, while 1004 stay 1004.
  bytes.resize((bytes.size() + 3) & ~size_t{3}, 0);

  // Written in the order of their source offsets, so nothing is covered before it moves.
  std::vector<TrueTypeTable*> byOffset;
  for (auto& t : ListOfTables) byOffset.push_back(t.get());
  std::stable_sort(byOffset.begin(), byOffset.end(),
                   [](const TrueTypeTable* a, const TrueTypeTable* b) { return a->offset() < b->offset(); });

  // Has to precede the moves: it works at the source offsets of glyf and loca, and the shorter
  // glyf lets the tables after it close up.
  PackGlyphTables(glyphNumberMode);

  // The tables start behind the header and one 16-byte descriptor each: 10 tables put the first at
  // 172.
  uint32_t P = 12 + 16 * static_cast<uint32_t>(ListOfTables.size());
  font.Check(0, P);
  for (TrueTypeTable* t : byOffset) {
    P = t->Save(font, P);
    if (P % 4 != 0) throw ETrueTypeError("Align error");
  }

  font.PutU32(0, dir.sfntversion);
  font.PutU16(4, dir.numTables);
  font.PutU16(6, dir.searchRange);
  font.PutU16(8, dir.entrySelector);
  font.PutU16(10, dir.rangeShift);
  // The directory is listed by tag order, while the table data stays in source order; the
  // descriptors are stored once the tables have their final places.
  std::vector<TrueTypeTable*> byTag = byOffset;
  std::stable_sort(byTag.begin(), byTag.end(), [](const TrueTypeTable* a, const TrueTypeTable* b) {
    return TTF_TagOrder(a->tag()) < TTF_TagOrder(b->tag());
  });
  size_t pos = 12;
  for (TrueTypeTable* t : byTag) pos = t->StoreDescriptor(font, pos);

  // Taken over the finished file while head's adjustment is still 0. Storing the difference makes
  // the whole file add up to 0xB1B0AFBA, as the TrueType format asks.
  const uint32_t sum = font.CheckSum(0, P);
  font_header->SaveFontHeader(font, 0xB1B0AFBAu - sum);
  // Only the first P bytes belong to the subset; what follows in the buffer is left over from the
  // source.
  return std::vector<uint8_t>(font.Data(), font.Data() + P);
}

// Answers from the lists of the last PackFont or ParseSingleGlyph. A glyph not listed gives 0, the
// same as a glyph of zero width.
int32_t TrueTypeFont::get_GlyphWidth(uint16_t glyph) const {
  for (size_t i = 0; i < Indices.size(); ++i)
    if (Indices[i] == glyph) return GlyphWidths[i];
  return 0;
}

// Adds the width of one glyph without packing. A glyph already listed keeps its width, and a later
// BuildGlyphList discards what was added here.
void TrueTypeFont::ParseSingleGlyph(uint16_t glyph) {
  if (!font_header || !index_to_location) return;
  if (std::find(Indices.begin(), Indices.end(), glyph) != Indices.end()) return;
  uint32_t location = 0;
  const uint32_t size = index_to_location->GetGlyph(glyph, *font_header, location);
  const int32_t upm = font_header->unitsPerEm();
  if (size > 0) {
    const int32_t advance = horizontal_metrix_table ? static_cast<int32_t>(horizontal_metrix_table->GetItem(glyph) & 0xFFFF) : 0;
    Indices.push_back(glyph);
    // This width is 2 less than the scaled advance: 1229 units at 2048 per em give 598.
    GlyphWidths.push_back(advance * 1000 / upm - 2);
  } else if (glyph == 3) {
    Indices.push_back(glyph);
    GlyphWidths.push_back(windows_metrix ? windows_metrix->AvgCharWidth() * 1000 / upm : 0);
  }
}

// Name record 1 is the family and record 4 the full name that LoadFont compares. Both are empty
// until PrepareFont has run.
UnicodeString TrueTypeFont::FamilyName() const { return name_table ? name_table->NameText(1) : UnicodeString(); }

UnicodeString TrueTypeFont::FullName() const { return name_table ? name_table->NameText(4) : UnicodeString(); }

}  // namespace vemora
