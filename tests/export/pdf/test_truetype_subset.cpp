// Reading real fonts and subsetting them: the subset keeps glyph numbers, leaves out the
// skipped tables, carries post 3.0 and a correct whole-font checksum, and fontTools reads the
// same outlines from it as from the source.

#include <gtest/gtest.h>

#include <set>

#include "export/pdf/TrueTypeCollection.h"
#include "font_fixtures.h"

namespace vemora {
namespace {

using namespace fonttest;

// These tests load installed TrueType fonts, cut subsets from them and compare the result with the
// source bytes. A buffer goes through Initialize, LoadFont picks a face by name or index, and
// PackFont returns the subset as a new file. The collection works inside the caller's buffer and
// packing overwrites it, so whatever is needed from the source is copied beforehand or read from a
// second copy. Glyph widths and the list of kept glyphs are read from the face after packing.
// Several tests first rebuild a real font with altered tables to reach cases the installed files
// lack, and a missing font skips its test.
struct FontCase {
  const char* path;
  const char* fullName;
};

class TrueTypeRealFont : public ::testing::TestWithParam<FontCase> {
 protected:
  void SetUp() override {
    data = ReadBytes(GetParam().path);
    // GTEST_SKIP leaves SetUp at once and keeps the test body from running, so the tests below can
    // rely on both buffers being filled.
    if (data.empty()) GTEST_SKIP() << "font not installed: " << GetParam().path;
    source = data;
  }
  Bytes data;    // parsed and overwritten by the subsetter
  Bytes source;  // untouched copy
};

// 60 characters: letters, digits and accented letters, which are composites in both fonts.
const char16_t kSubsetText[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123ÀÁÂÉ";

TEST_P(TrueTypeRealFont, TablesParse) {
  TrueTypeCollection collection;
  int warnings = 0;
  // Hooked up before Initialize, so that messages raised while the file is first read are counted
  // as well as those from LoadFont.
  collection.OnMessage = [&](const UnicodeString&, const UnicodeString&) { ++warnings; };
  collection.Initialize(data);
  // A plain font file is treated as a collection of one face.
  ASSERT_EQ(collection.FontCollection().size(), 1u);
  TrueTypeFont* face = collection.LoadFont(Utf8ToUnicode(GetParam().fullName), false, false);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(warnings, 0) << "checksums of an intact font match";
  EXPECT_TRUE(face->SubstitutionName().empty());
  EXPECT_EQ(face->FamilyName(), Utf8ToUnicode(GetParam().fullName));
  // The tables have unrelated types, so each pointer is cast to a common one to fit into a single
  // list.
  for (const void* table : {static_cast<const void*>(face->cmap_table), static_cast<const void*>(face->font_header),
                            static_cast<const void*>(face->glyph_table), static_cast<const void*>(face->horizontal_header),
                            static_cast<const void*>(face->horizontal_metrix_table), static_cast<const void*>(face->index_to_location),
                            static_cast<const void*>(face->kerning_table), static_cast<const void*>(face->name_table),
                            static_cast<const void*>(face->postscript), static_cast<const void*>(face->profile),
                            static_cast<const void*>(face->windows_metrix), static_cast<const void*>(face->preprogram_table),
                            static_cast<const void*>(face->gsub_table)})
    EXPECT_NE(table, nullptr);
  // Equal counts show that none of this font's tables was on the skip list.
  EXPECT_EQ(face->dir.numTables, Directory(source).size());
  EXPECT_EQ(face->font_header->unitsPerEm(), 2048);
  EXPECT_EQ(face->font_header->font_header.magicNumber, 0x5F0F3CF5u);
  // The count derived from loca must agree with maxp. The head table is passed in because its
  // format field decides whether a loca entry takes 2 or 4 bytes.
  EXPECT_EQ(face->index_to_location->GlyphCount(*face->font_header), face->profile->max_profile.numGlyphs);
  // Later tests pass 36 straight to PackFont, relying on this mapping. A code without a glyph,
  // such as U+FFFF, gives glyph 0.
  EXPECT_EQ(face->cmap_table->GetGlyphIndex(u'A'), 36);
  EXPECT_EQ(face->cmap_table->GetGlyphIndex(0xFFFF), 0);
  EXPECT_EQ(face->gsub_table->header.Version, 0x00010000u);
  EXPECT_EQ(face->postscript->post_script.version, 0x00020000u);
  // The OS/2 record holds what the file holds.
  const Bytes os2 = TableBytes(source, "OS/2");
  // Get16 yields an unsigned value while the average width is signed, hence the cast before
  // comparing.
  EXPECT_EQ(face->windows_metrix->AvgCharWidth(), static_cast<int16_t>(Get16(os2, 2)));
  EXPECT_EQ(face->windows_metrix->win_metrix->usWeightClass, Get16(os2, 4));
}

TEST_P(TrueTypeRealFont, SubsetKeepsGlyphNumbersAndChecksum) {
  TrueTypeCollection collection;
  collection.Initialize(data);
  TrueTypeFont* face = collection.LoadFont(Utf8ToUnicode(GetParam().fullName), false, false);
  ASSERT_NE(face, nullptr);
  std::vector<uint16_t> used;
  // The view is built from a pointer and stops at the terminator. Looping over the array itself
  // would add a 61st character, the zero.
  for (char16_t c : std::u16string_view(kSubsetText)) used.push_back(face->cmap_table->GetGlyphIndex(c));
  ASSERT_EQ(used.size(), 60u);

  // Source glyph data by glyph number, taken before packing overwrites the buffer.
  const FontHeaderClass& head = *face->font_header;
  const uint32_t numGlyphs = face->index_to_location->GlyphCount(head);
  const Bytes srcGlyf = TableBytes(source, "glyf");
  // GetGlyph returns the glyph's length and puts its offset within glyf into loc. The loca table
  // is a parameter because the same lambda reads glyphs both from the source and from the subset.
  auto glyphData = [&](const IndexToLocationClass& loca, const Bytes& glyf, uint16_t g) {
    uint32_t loc = 0;
    uint32_t size = loca.GetGlyph(g, head, loc);
    return Bytes(glyf.begin() + loc, glyf.begin() + loc + size);
  };
  // Copied now because PackFont rewrites the face's own loca, which afterwards describes the
  // subset.
  IndexToLocationClass sourceLoca = *face->index_to_location;
  std::vector<int32_t> sourceAdvance;
  // The advance sits in the low 16 bits of the item. It is in font units and is scaled further
  // down with integer division: 1366 * 1000 / 2048 gives 666, the remainder being dropped.
  for (uint16_t g : used) sourceAdvance.push_back(static_cast<int32_t>(face->horizontal_metrix_table->GetItem(g) & 0xFFFF));

  const Bytes subset = collection.PackFont(face, used);
  ASSERT_FALSE(subset.empty());

  // Directory: every source table (none is skipped in these fonts), sorted by tag, 4-aligned,
  // search fields as in the source.
  const auto srcDir = Directory(source);
  const auto dir = Directory(subset);
  EXPECT_EQ(dir.size(), srcDir.size());
  // Offsets 6, 8 and 10 hold searchRange, entrySelector and rangeShift, which follow from the
  // number of tables alone. With 20 tables they would be 256, 4 and 64.
  EXPECT_EQ(Get16(subset, 6), Get16(source, 6));
  EXPECT_EQ(Get16(subset, 8), Get16(source, 8));
  EXPECT_EQ(Get16(subset, 10), Get16(source, 10));
  for (size_t i = 0; i < dir.size(); ++i) {
    EXPECT_EQ(dir[i].offset % 4, 0u) << dir[i].tag;
    // The sum is widened to 64 bits so that a wrong offset near the 32-bit limit cannot wrap round
    // and pass.
    EXPECT_LE(uint64_t{dir[i].offset} + dir[i].length, subset.size()) << dir[i].tag;
    if (i) {
      // Strictly less, so a tag that appears twice fails as well as one out of order.
      EXPECT_LT(dir[i - 1].tag, dir[i].tag);
    }
  }
  // Whole-file checksum rule of the adjustment.
  EXPECT_EQ(Sum32(subset, 0, subset.size()), 0xB1B0AFBAu);
  // The adjustment, 8 bytes into head, must be the constant minus the file's sum with that field
  // set to zero, in wrapping 32-bit arithmetic. If the zeroed file summed to 0x10, the field would
  // be 0xB1B0AFAA and the complete file would sum to 0xB1B0AFBA again.
  EXPECT_EQ(Get32(TableBytes(subset, "head"), 8), 0xB1B0AFBAu - [&] {
    Bytes zeroed = subset;
    Put32(zeroed, FindEntry(dir, "head")->offset + 8, 0);
    return Sum32(zeroed, 0, zeroed.size());
  }());
  // glyf and loca checksums are recomputed.
  for (const char* tag : {"glyf", "loca"}) {
    // The contents of these two tables change with the subset, so the sums in the source directory
    // no longer fit them.
    const DirEntry* e = FindEntry(dir, tag);
    EXPECT_EQ(e->checkSum, Sum32(subset, e->offset, e->length)) << tag;
  }
  // post 3.0: header only, its values kept.
  const Bytes post = TableBytes(subset, "post");
  const Bytes srcPost = TableBytes(source, "post");
  // Version 2.0 lists glyph names after the 32-byte header and version 3.0 has none. The
  // comparison below starts at byte 4 because only the version field may differ.
  ASSERT_EQ(post.size(), 32u);
  EXPECT_EQ(Get32(post, 0), 0x00030000u);
  EXPECT_TRUE(std::equal(post.begin() + 4, post.end(), srcPost.begin() + 4));
  // Unchanged tables come out byte for byte.
  for (const char* tag : {"OS/2", "cmap", "hmtx", "hhea", "maxp", "name", "GSUB", "GPOS", "kern", "cvt "})
    EXPECT_EQ(TableBytes(subset, tag), TableBytes(source, tag)) << tag;

  // Glyph numbers: kept glyphs carry their source outline, every other glyph is empty.
  const std::set<uint16_t> kept(face->Indices.begin(), face->Indices.end());
  EXPECT_GE(kept.size(), std::set<uint16_t>(used.begin(), used.end()).size());
  const Bytes glyf = TableBytes(subset, "glyf");
  const IndexToLocationClass& loca = *face->index_to_location;
  EXPECT_EQ(loca.GlyphCount(head), numGlyphs);
  uint32_t keptBytes = 0;
  // A TrueType font counts its glyphs in 16 bits, so g reaches numGlyphs without wrapping and the
  // loop ends.
  for (uint16_t g = 0; g < numGlyphs; ++g) {
    const Bytes now = glyphData(loca, glyf, g);
    if (kept.count(g)) {
      EXPECT_EQ(now, glyphData(sourceLoca, srcGlyf, g)) << "glyph " << g;
      keptBytes += static_cast<uint32_t>(now.size());
    } else {
      EXPECT_TRUE(now.empty()) << "glyph " << g;
    }
  }
  // The length is exactly the sum of the kept glyphs, so no gaps, padding or remains of dropped
  // outlines are left between them.
  EXPECT_EQ(glyf.size(), keptBytes);
  // Components of the accented letters are kept too.
  for (uint16_t g : used) EXPECT_TRUE(kept.count(g));
  // The 60 characters give at most 60 glyphs, so anything above that must have come in as a
  // component.
  EXPECT_GT(kept.size(), 60u);

  // Widths in thousandths of an em.
  for (size_t i = 0; i < used.size(); ++i)
    EXPECT_EQ(face->get_GlyphWidth(used[i]), sourceAdvance[i] * 1000 / 2048) << "glyph " << used[i];
  // Finds the lowest glyph number outside the subset. Its width must read 0 even though the source
  // font has a metric for it.
  uint16_t notKept = 1;
  while (kept.count(notKept)) ++notKept;
  EXPECT_EQ(face->get_GlyphWidth(notKept), 0);

  // An outside reader: fontTools opens the subset, decompiles every table and finds the
  // kept outlines equal to the source's.
  const std::string py = FindPython("fontTools");
  // The byte-level checks above have already run at this point, so without fontTools only the
  // outside comparison is lost.
  if (py.empty()) GTEST_SKIP() << "python3 fontTools not installed";
  const std::string srcPath = TempPath("src.ttf"), subPath = TempPath("sub.ttf"), script = TempPath("check.py");
  WriteBytes(srcPath, source);
  WriteBytes(subPath, subset);
  {
    // The enclosing block closes the stream, which puts the whole script on disk before python is
    // started.
    std::ofstream s(script);
    s << R"PY(
import sys
from fontTools.ttLib import TTFont
orig = TTFont(sys.argv[1]); sub = TTFont(sys.argv[2])
kept = [int(x) for x in sys.argv[3].split(',')]
bad = []
if sub['post'].formatType != 3.0: bad.append(('post', sub['post'].formatType))
oo, so = orig.getGlyphOrder(), sub.getGlyphOrder()
if len(oo) != len(so): bad.append(('glyph count', len(oo), len(so)))
og, sg = orig['glyf'], sub['glyf']
def desc(font, glyf, order, gid):
    g = glyf[order[gid]]
    if g.isComposite():
        return ('composite', [(font.getGlyphID(c.glyphName), c.x, c.y, c.flags, str(getattr(c, 'transform', None))) for c in g.components])
    if g.numberOfContours == 0:
        return ('empty',)
    return ('simple', list(g.coordinates), list(g.endPtsOfContours), list(g.flags), g.program.getBytecode() if hasattr(g, 'program') else b'')
for gid in kept:
    if desc(orig, og, oo, gid) != desc(sub, sg, so, gid): bad.append(('outline', gid))
keptset = set(kept)
for gid in range(len(so)):
    if gid not in keptset and sg[so[gid]].numberOfContours != 0: bad.append(('not empty', gid))
for tag in sub.keys():
    sub[tag]
print('OK' if not bad else 'BAD %r' % bad[:10])
)PY";
  }
  std::string keptList;
  // Joined with commas and no spaces, so the shell passes the list on as one argument.
  for (uint16_t g : kept) keptList += (keptList.empty() ? "" : ",") + std::to_string(g);
  const std::string out = RunCommand(py + " " + script + " " + srcPath + " " + subPath + " " + keptList);
  // A script that dies before its last line prints neither OK nor BAD, so it fails here too.
  EXPECT_NE(out.find("OK"), std::string::npos) << out;
  std::remove(srcPath.c_str());
  std::remove(subPath.c_str());
  std::remove(script.c_str());
}

// Test names may not contain spaces, so the suffix is picked by the first letter of the full name.
// A third font would need its own case here, since names must be unique.
INSTANTIATE_TEST_SUITE_P(Fonts, TrueTypeRealFont,
                         ::testing::Values(FontCase{kLiberationSans, "Liberation Sans"}, FontCase{kDejaVuSans, "DejaVu Sans"}),
                         [](const auto& info) { return std::string(info.param.fullName[0] == 'L' ? "LiberationSans" : "DejaVuSans"); });

// Only reads the file. Each caller checks for empty bytes and skips by itself, because GTEST_SKIP
// has to stand in the test body to end the test.
Bytes LiberationOrSkip() { return ReadBytes(kLiberationSans); }

TEST(TrueTypeSubset, SkippedTablesNeverReachTheSubset) {
  Bytes src = LiberationOrSkip();
  if (src.empty()) GTEST_SKIP() << "font not installed";
  auto tables = SplitFont(src);
  // The real font gets five extra tables of 20 filler bytes each.
  for (const char* tag : {"DSIG", "hdmx", "EBLC", "EBDT", "VDMX"}) tables.push_back({tag, Bytes(20, 7)});
  Bytes data = BuildFont(tables);
  TrueTypeCollection collection;
  collection.Initialize(data);
  TrueTypeFont* face = collection.LoadFont(u"Liberation Sans", false, false);
  ASSERT_NE(face, nullptr);
  // The list already includes the five additions, so subtracting them gives the font's own table
  // count. They are gone once the face is loaded, before any packing.
  EXPECT_EQ(face->dir.numTables, tables.size() - 5);
  const Bytes subset = collection.PackFont(face, {36, 37});
  const auto dir = Directory(subset);
  EXPECT_EQ(dir.size(), tables.size() - 5);
  EXPECT_EQ(Get16(subset, 4), tables.size() - 5);
  for (const char* tag : {"DSIG", "hdmx", "EBLC", "EBDT", "VDMX"}) EXPECT_EQ(FindEntry(dir, tag), nullptr) << tag;
  // Tables outside the skip list are carried over even when they are optional or, like FFTM, not
  // part of the standard set.
  for (const char* tag : {"gasp", "fpgm", "prep", "GPOS", "FFTM"}) EXPECT_NE(FindEntry(dir, tag), nullptr) << tag;
  EXPECT_EQ(Sum32(subset, 0, subset.size()), 0xB1B0AFBAu);
}

// Fonts may store fewer metric records than glyphs, and the remaining glyphs share the last
// advance. With 5 records and 8 glyphs, glyph 7 takes the advance of record 4.
TEST(TrueTypeSubset, GlyphsPastTheLastMetricTakeItsAdvance) {
  Bytes data = ReadBytes(kDejaVuSans);
  if (data.empty()) GTEST_SKIP() << "font not installed";
  TrueTypeCollection collection;
  collection.Initialize(data);
  TrueTypeFont* face = collection.LoadFont(u"DejaVu Sans", false, false);
  const uint16_t metrics = face->horizontal_metrix_table->NumberOfMetrics;
  const uint32_t glyphs = face->index_to_location->GlyphCount(*face->font_header);
  ASSERT_LT(metrics, glyphs) << "DejaVu Sans has fewer metrics than glyphs";
  const int32_t last = static_cast<int32_t>(face->horizontal_metrix_table->GetItem(metrics - 1u) & 0xFFFF);
  // GetItem itself does not fall back and gives 0 past the end, so get_GlyphWidth has to do the
  // substitution.
  EXPECT_EQ(face->horizontal_metrix_table->GetItem(metrics), 0u);
  // The font's last glyph is past the records, as asserted above. It has to be packed first, since
  // a glyph outside the subset reports width 0.
  collection.PackFont(face, {static_cast<uint16_t>(glyphs - 1)});
  EXPECT_EQ(face->get_GlyphWidth(static_cast<uint16_t>(glyphs - 1)), last * 1000 / 2048);
}

TEST(TrueTypeSubset, NoGlyphUsedGivesEmptyGlyfAndZeroLoca) {
  Bytes data = LiberationOrSkip();
  if (data.empty()) GTEST_SKIP() << "font not installed";
  TrueTypeCollection collection;
  collection.Initialize(data);
  TrueTypeFont* face = collection.LoadFont(u"Liberation Sans", false, false);
  // With an empty list, PackFont adds no outline of its own, and loca keeps its entries so that
  // glyph numbers stay valid.
  const Bytes subset = collection.PackFont(face, {});
  EXPECT_TRUE(TableBytes(subset, "glyf").empty());
  const Bytes loca = TableBytes(subset, "loca");
  // Needed because all_of is true for an empty range and would accept a missing loca.
  EXPECT_FALSE(loca.empty());
  EXPECT_TRUE(std::all_of(loca.begin(), loca.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(Sum32(subset, 0, subset.size()), 0xB1B0AFBAu);
}

TEST(TrueTypeSubset, GlyphsAfterTheLastKeptStartAtTheNewEndInShortLoca) {
  // Short loca offsets reach 128 KB only, so the font keeps the outlines of its first 100
  // glyphs and gets its loca rewritten in format 0.
  Bytes src = LiberationOrSkip();
  if (src.empty()) GTEST_SKIP() << "font not installed";
  auto tables = SplitFont(src);
  Bytes longLoca, glyf;
  for (auto& [tag, bytes] : tables) {
    if (tag == "loca") longLoca = bytes;
    if (tag == "glyf") glyf = bytes;
  }
  const uint16_t count = 100;  // glyphs 0..99 keep their data, the rest become empty
  // The start of glyph 100 is also the end of glyph 99, so this is the length of the shortened
  // glyf table.
  const uint32_t end = Get32(longLoca, 4 * count);
  const size_t entries = longLoca.size() / 4;
  Bytes shortLoca(2 * entries, 0);
  // Format 0 stores half the offset, so 8000 becomes 4000. Offsets beyond the cut are held at end,
  // which gives glyph 100 and those after it equal start and end, that is, no data.
  for (size_t i = 0; i < entries; ++i) Put16(shortLoca, 2 * i, static_cast<uint16_t>(std::min(Get32(longLoca, 4 * i), end) / 2));
  for (auto& [tag, bytes] : tables) {
    if (tag == "loca") bytes = shortLoca;
    if (tag == "glyf") bytes.resize(end);
    // Offset 50 in head is the loca format. It has to change together with loca and glyf, or the
    // 2-byte entries would be read as 4-byte ones.
    if (tag == "head") Put16(bytes, 50, 0);
  }
  Bytes data = BuildFont(tables);
  TrueTypeCollection collection;
  collection.Initialize(data);
  TrueTypeFont* face = collection.LoadFont(u"Liberation Sans", false, false);
  ASSERT_EQ(face->font_header->LocaFormat(), 0);
  const Bytes subset = collection.PackFont(face, {36, 40});
  const Bytes loca = TableBytes(subset, "loca");
  const uint32_t glyfLength = FindEntry(Directory(subset), "glyf")->length;
  // A glyph's length is the distance to the next entry, doubled because the entries are halved.
  const uint32_t size36 = 2u * (Get16(shortLoca, 2 * 37) - Get16(shortLoca, 2 * 36));
  const uint32_t size40 = 2u * (Get16(shortLoca, 2 * 41) - Get16(shortLoca, 2 * 40));
  EXPECT_EQ(glyfLength, size36 + size40);
  EXPECT_EQ(Get16(loca, 2 * 36), 0);
  EXPECT_EQ(Get16(loca, 2 * 37), size36 / 2);
  // Glyphs 37 to 39 are dropped and take no room, so glyph 40 starts where glyph 36 ends.
  EXPECT_EQ(Get16(loca, 2 * 40), size36 / 2);
  // This includes the extra entry that closes the table. ASSERT stops at the first wrong entry
  // instead of reporting hundreds.
  for (size_t i = 41; i < entries; ++i) ASSERT_EQ(2u * Get16(loca, 2 * i), glyfLength) << i;
  EXPECT_EQ(Sum32(subset, 0, subset.size()), 0xB1B0AFBAu);
}

TEST(TrueTypeSubset, PrepIsPaddedAndUnpaddedTablesMoveWithTheirPadding) {
  Bytes src = LiberationOrSkip();
  if (src.empty()) GTEST_SKIP() << "font not installed";
  auto tables = SplitFont(src);
  for (auto& [tag, bytes] : tables)
    if (tag == "prep") bytes = {0xB0, 0x01, 0x2C, 0x4B, 0xB0, 0x09};  // 6 bytes of instructions
  tables.push_back({"zzzz", {1, 2, 3, 4, 5}});  // a table of odd length at the end of the file
  Bytes data = BuildFont(tables);
  data.resize(data.size() - 3);  // its padding missing: the file ends with the table
  TrueTypeCollection collection;
  collection.Initialize(data);
  TrueTypeFont* face = collection.LoadFont(u"Liberation Sans", false, false);
  // The length is rounded up to a multiple of four at loading, 6 to 8, and the directory of the
  // subset shows the rounded value.
  EXPECT_EQ(face->preprogram_table->length(), 8u);
  const Bytes subset = collection.PackFont(face, {36});
  const auto dir = Directory(subset);
  EXPECT_EQ(FindEntry(dir, "prep")->length, 8u);
  EXPECT_EQ(TableBytes(subset, "prep"), (Bytes{0xB0, 0x01, 0x2C, 0x4B, 0xB0, 0x09, 0, 0}));
  // Unlike prep, this table keeps its true length of 5. Its padding lies outside the length in the
  // directory.
  EXPECT_EQ(TableBytes(subset, "zzzz"), (Bytes{1, 2, 3, 4, 5}));
  // The three bytes cut from the source are made up again, since the checksum is taken over whole
  // 32-bit words.
  EXPECT_EQ(subset.size() % 4, 0u);
  EXPECT_EQ(Sum32(subset, 0, subset.size()), 0xB1B0AFBAu);
}

TEST(TrueTypeCollectionTest, FacesAreChosenByFullNameAndPreparedOnlyUpToTheMatch) {
  Bytes regular = ReadBytes(kLiberationSans), bold = ReadBytes(kLiberationSansBold);
  if (regular.empty() || bold.empty()) GTEST_SKIP() << "fonts not installed";
  Bytes data = BuildCollection({regular, bold});
  Bytes sourceCopy = data;
  {
    TrueTypeCollection collection;
    int warnings = 0;
    collection.OnMessage = [&](const UnicodeString&, const UnicodeString&) { ++warnings; };
    collection.Initialize(data);
    ASSERT_EQ(collection.FontCollection().size(), 2u);
    TrueTypeFont* face = collection.LoadFont(u"Liberation Sans", false, false);
    EXPECT_EQ(face, collection.FontCollection()[0].get());
    // Faces are prepared in order and the search stops at the match, so the bold face has not been
    // touched.
    EXPECT_FALSE(collection.FontCollection()[1]->Prepared());
    EXPECT_EQ(warnings, 0);
  }
  // Restored only after the block above has destroyed the first collection, which was working in
  // this buffer.
  data = sourceCopy;
  TrueTypeCollection collection;
  collection.Initialize(data);
  // The bold flag extends the wanted name to "Liberation Sans Bold", which passes over face 0 and
  // matches face 1.
  TrueTypeFont* face = collection.LoadFont(u"Liberation Sans", true, false);
  ASSERT_EQ(face, collection.FontCollection()[1].get());
  EXPECT_TRUE(face->SubstitutionName().empty());
  EXPECT_EQ(face->FullName(), u"Liberation Sans Bold");
  const Bytes subset = collection.PackFont(face, {36, 37, 38});
  EXPECT_EQ(Sum32(subset, 0, subset.size()), 0xB1B0AFBAu);
  // The subset is the bold face: its head equals the bold file's head but for the adjustment.
  Bytes head = TableBytes(subset, "head"), boldHead = TableBytes(bold, "head");
  // The adjustment depends on the whole file, so it differs between subset and source and is
  // cleared in both.
  Put32(head, 8, 0);
  Put32(boldHead, 8, 0);
  EXPECT_EQ(head, boldHead);
  EXPECT_EQ(TableBytes(subset, "name"), TableBytes(bold, "name"));
}

TEST(TrueTypeCollectionTest, UnmatchedNameGivesFaceZeroWithSubstitutionName) {
  Bytes data = ReadBytes(kLiberationSans);
  if (data.empty()) GTEST_SKIP() << "font not installed";
  TrueTypeCollection collection;
  collection.Initialize(data);
  // The two flags make the wanted name "Liberation Sans Bold Italic", which this single regular
  // face lacks. LoadFont then falls back to face 0 and records the wanted and the actual name,
  // joined by a dash.
  TrueTypeFont* face = collection.LoadFont(u"Liberation Sans", true, true);
  ASSERT_EQ(face, collection.FontCollection()[0].get());
  EXPECT_EQ(face->SubstitutionName(), u"Liberation Sans Bold Italic - Liberation Sans");
}

TEST(TrueTypeCollectionTest, LocalizedNamesAreLookedUpByTheirFullName) {
  Bytes data = ReadBytes(kLiberationSans);
  if (data.empty()) GTEST_SKIP() << "font not installed";
  TrueTypeCollection collection;
  collection.Initialize(data);
  // The bold flag is not applied to a localized name.
  TrueTypeFont* face = collection.LoadFont(u"\u30E1\u30A4\u30EA\u30AA", true, false);
  EXPECT_EQ(face->SubstitutionName(), u"Meiryo - Liberation Sans");
  TrueTypeCollection again;
  Bytes data2 = ReadBytes(kLiberationSans);
  again.Initialize(data2);
  // The name already says Bold and the flag is set too, yet the name found in the table is used as
  // it stands, with no second style word.
  EXPECT_EQ(again.LoadFont(u"Tahoma Bold", true, false)->SubstitutionName(), u"Tahoma Negreta - Liberation Sans");
}

TEST(TrueTypeCollectionTest, ItemFindsTheFaceByUniqueIdentifier) {
  Bytes data = ReadBytes(kLiberationSans);
  if (data.empty()) GTEST_SKIP() << "font not installed";
  TrueTypeCollection collection;
  collection.Initialize(data);
  TrueTypeFont* face = collection.FontCollection()[0].get();
  // LoadFont is not called here, so the face is prepared by hand before its names are read.
  face->PrepareFont(TrueTypeSkipList());
  const UnicodeString id = face->Names()->NameText(3);
  EXPECT_FALSE(id.empty());
  EXPECT_EQ(collection.get_Item(id), face);
  // Where LoadFont falls back to face 0, get_Item throws. The catch is written out so that the
  // message can be checked too.
  try {
    collection.get_Item(u"nothing like it");
    FAIL() << "no exception";
  } catch (const ETrueTypeError& e) {
    EXPECT_STREQ(e.what(), "Font not found in collection");
  }
}

TEST(TrueTypeCollectionTest, CffOutlinesGiveNoFace) {
  // Only the 12-byte header of an OpenType file with CFF outlines. It announces one table but has
  // no directory entry behind it.
  Bytes data = {'O', 'T', 'T', 'O', 0, 1, 0, 0, 0, 0, 0, 0};
  TrueTypeCollection collection;
  collection.Initialize(data);
  EXPECT_TRUE(collection.FontCollection().empty());
  // The fallback to face 0 needs at least one face, so an empty collection gives null.
  EXPECT_EQ(collection.LoadFont(u"Anything", false, false), nullptr);
}

// DejaVu's "Ё" is a composite of a dieresis and "Е", itself a composite of the Latin "E": the
// subset of "Ё" alone keeps all three, so no outline goes missing.
TEST(TrueTypeCollectionTest, CompositeComponentsAreKeptAtEveryDepth) {
  Bytes data = ReadBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  if (data.empty()) GTEST_SKIP() << "font not installed";
  TrueTypeCollection collection;
  collection.Initialize(data);
  TrueTypeFont* face = collection.LoadFont(u"DejaVu Sans Bold", false, false);
  ASSERT_NE(face, nullptr);
  const uint16_t io = face->cmap_table->GetGlyphIndex(0x0401), ie = face->cmap_table->GetGlyphIndex(0x0415),
                 e = face->cmap_table->GetGlyphIndex(u'E');
  collection.PackFont(face, {io});
  // A glyph left out of the subset reports width 0, so a positive width shows that the component
  // was kept.
  for (uint16_t g : {io, ie, e}) EXPECT_GT(face->get_GlyphWidth(g), 0) << g;
}

// A collection whose first face has the wanted name still gives the face font matching chose.
TEST(TrueTypeCollectionTest, TheFaceIndexFromFontMatchingWins) {
  const Bytes sans = ReadBytes(kLiberationSans);
  const Bytes dejavu = ReadBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  if (sans.empty() || dejavu.empty()) GTEST_SKIP() << "fonts not installed";
  Bytes data = BuildCollection({sans, dejavu});
  TrueTypeCollection collection;
  collection.Initialize(data);
  ASSERT_EQ(collection.FontCollection().size(), 2u);
  // The last argument is a face index and takes precedence over the name, although face 0 would
  // match it. The mismatch is still recorded as a substitution.
  TrueTypeFont* face = collection.LoadFont(u"Liberation Sans", false, false, 1);
  ASSERT_EQ(face, collection.FontCollection()[1].get());
  EXPECT_EQ(face->FullName(), u"DejaVu Sans");
  EXPECT_EQ(face->SubstitutionName(), u"Liberation Sans - DejaVu Sans");
  // The subset is cut from that face: DejaVu's glyph for "Ж" is there with DejaVu's width.
  const uint16_t zhe = face->cmap_table->GetGlyphIndex(0x0416);
  const std::vector<uint8_t> subset = collection.PackFont(face, {zhe});
  EXPECT_FALSE(subset.empty());
  EXPECT_GT(face->get_GlyphWidth(zhe), 0);
  // Without an index the name decides again, so the earlier choice does not stick to the
  // collection.
  EXPECT_EQ(collection.LoadFont(u"Liberation Sans", false, false), collection.FontCollection()[0].get());
}

}  // namespace
}  // namespace vemora
