// Damaged fonts: every corruption below raises ETrueTypeError with its message and nothing is
// read or written outside the font data (the sanitizer build checks the latter). Checksum
// faults are reported, or raised when asked to.

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "export/pdf/TrueTypeCollection.h"
#include "font_fixtures.h"

namespace vemora {
namespace {

using namespace fonttest;

// Reads a table's place from its 16-byte directory entry: tag, checksum at 4, offset at 8, length
// at 12. These helpers let each corruption change a few bytes of a healthy font, which the tests
// then pass through Initialize, LoadFont and PackFont. They leave the directory checksums stale;
// the collection only reports such faults, so the error under test is still reached. The later
// tests cover collection headers, glyph numbers, checksum handling, kerning and random damage.
uint32_t TableOffset(const Bytes& f, const char* tag) { return Get32(f, EntryPos(f, tag) + 8); }
uint32_t TableLength(const Bytes& f, const char* tag) { return Get32(f, EntryPos(f, tag) + 12); }
void SetOffset(Bytes& f, const char* tag, uint32_t v) { Put32(f, EntryPos(f, tag) + 8, v); }
void SetLength(Bytes& f, const char* tag, uint32_t v) { Put32(f, EntryPos(f, tag) + 12, v); }
// Overwrites the tag in place, so the directory keeps its size and the table can no longer be
// found by its old name.
void Rename(Bytes& f, const char* tag, const char* to) {
  const size_t e = EntryPos(f, tag);
  for (int i = 0; i < 4; ++i) f[e + i] = static_cast<uint8_t>(to[i]);
}
// Start of the (3, 1) cmap subtable.
size_t UnicodeSubtable(const Bytes& f) {
  const uint32_t cmap = TableOffset(f, "cmap");
  for (uint16_t r = 0; r < Get16(f, cmap + 2); ++r) {
    // Records of 8 bytes follow a 4-byte header: platform, encoding, then an offset counted from
    // the start of cmap and not of the file.
    const size_t rec = cmap + 4 + 8 * r;
    if (Get16(f, rec) == 3 && Get16(f, rec + 2) == 1) return cmap + Get32(f, rec + 4);
  }
  // Zero means there is no such subtable. The corruptions use the result without a test, so the
  // font must have one.
  return 0;
}
// Location of a glyph (long loca) in the file, and its size.
std::pair<size_t, uint32_t> GlyphAt(const Bytes& f, uint16_t g) {
  const uint32_t loca = TableOffset(f, "loca");
  // A glyph ends where the next one starts, so its size is the difference of two neighbouring
  // entries, and equal entries mean an empty glyph.
  const uint32_t a = Get32(f, loca + 4 * g), b = Get32(f, loca + 4 * g + 4);
  return {TableOffset(f, "glyf") + a, b - a};
}

struct Corruption {
  const char* name;
  // Changes a private copy of the font, so the cases do not affect each other.
  std::function<void(Bytes&)> damage;
  const char* message;  // expected in what()
};

const std::vector<Corruption>& Corruptions() {
  // Built at the first call and kept, because the suite below asks for the size while tests are
  // being registered, possibly before other statics are ready. Cases are addressed by their index
  // in this list.
  static const std::vector<Corruption> list = {
      {"empty file", [](Bytes& f) { f.clear(); }, "TrueType font format error"},
      {"three bytes", [](Bytes& f) { f.resize(3); }, "TrueType font format error"},
      {"unknown signature", [](Bytes& f) { f[0] = 't'; f[1] = 'r'; f[2] = 'u'; f[3] = 'e'; }, "TrueType font format error"},
      {"directory cut short", [](Bytes& f) { f.resize(12 + 16 * 3); }, "Font data out of bounds"},
      {"table count beyond the file", [](Bytes& f) { Put16(f, 4, 0xFFFF); }, "Font data out of bounds"},
      {"file cut in half", [](Bytes& f) { f.resize(f.size() / 2); }, "out of bounds"},
      {"glyf starts at the end", [](Bytes& f) { SetOffset(f, "glyf", static_cast<uint32_t>(f.size())); }, "Table ID \"glyf\" out of bounds"},
      {"glyf length near 4 GB", [](Bytes& f) { SetLength(f, "glyf", 0xFFFFFFF0u); }, "Table ID \"glyf\" out of bounds"},
      {"glyf offset near 4 GB", [](Bytes& f) { SetOffset(f, "glyf", 0xFFFFFFFCu); }, "Table ID \"glyf\" out of bounds"},
      {"head shorter than its record", [](Bytes& f) { SetLength(f, "head", 20); }, "Table ID \"head\" out of bounds"},
      {"units per em 0", [](Bytes& f) { Put16(f, TableOffset(f, "head") + 18, 0); }, "Table ID \"head\" has no units per em"},
      {"loca format 7", [](Bytes& f) { Put16(f, TableOffset(f, "head") + 50, 7); }, "Unsupported Index to Location format"},
      {"cmap format 0", [](Bytes& f) { Put16(f, UnicodeSubtable(f), 0); }, "TO DO: ByteEncoding cmap format not implemented"},
      {"cmap format 2", [](Bytes& f) { Put16(f, UnicodeSubtable(f), 2); }, "TO DO: HighByteMapping cmap format not implemented"},
      {"cmap format 6", [](Bytes& f) { Put16(f, UnicodeSubtable(f), 6); }, "TO DO: TrimmedTable cmap format not implemented"},
      {"cmap record count beyond the table", [](Bytes& f) { Put16(f, TableOffset(f, "cmap") + 2, 0xFFFF); }, "Table ID \"cmap\" out of bounds"},
      {"cmap subtable beyond the table",
       [](Bytes& f) {
         const uint32_t cmap = TableOffset(f, "cmap");
         // Every record is changed, so the error comes whichever subtable the reader picks.
         for (uint16_t r = 0; r < Get16(f, cmap + 2); ++r) Put32(f, cmap + 4 + 8 * r + 4, 0x7FFFFFF0u);
       },
       "Table ID \"cmap\" out of bounds"},
      {"cmap segments beyond the table", [](Bytes& f) { Put16(f, UnicodeSubtable(f) + 6, 0xFFFE); }, "Table ID \"cmap\" out of bounds"},
      {"hmtx shorter than hhea says", [](Bytes& f) { SetLength(f, "hmtx", 8); }, "Table ID \"hmtx\" out of bounds"},
      {"hhea shorter than its record", [](Bytes& f) { SetLength(f, "hhea", 30); }, "Table ID \"hhea\" out of bounds"},
      {"hhea length not a multiple of 4", [](Bytes& f) { SetLength(f, "hhea", 38); }, "Align error"},
      {"maxp of 2 bytes", [](Bytes& f) { SetLength(f, "maxp", 2); }, "Table ID \"maxp\" out of bounds"},
      {"post shorter than its header", [](Bytes& f) { SetLength(f, "post", 16); }, "Table ID \"post\" out of bounds"},
      {"name record count beyond the table", [](Bytes& f) { Put16(f, TableOffset(f, "name") + 2, 0xFFFF); }, "Table ID \"name\" out of bounds"},
      {"GSUB shorter than its header", [](Bytes& f) { SetLength(f, "GSUB", 6); }, "Table ID \"GSUB\" out of bounds"},
      {"loca without head", [](Bytes& f) { Rename(f, "head", "heaX"); }, "Table ID \"loca\" without a font header"},
      {"no glyf", [](Bytes& f) { Rename(f, "glyf", "glyX"); }, "Glyph table not found"},
      {"no loca", [](Bytes& f) { Rename(f, "loca", "locX"); }, "Index to location table not found"},
      {"loca going backwards", [](Bytes& f) { Put32(f, TableOffset(f, "loca") + 4 * 37, 0); }, "Table ID \"loca\" holds a glyph of negative size"},
      {"glyph beyond glyf",
       [](Bytes& f) {
         const uint32_t loca = TableOffset(f, "loca");
         // Glyph 36 keeps its start but now ends near 2 GB, far beyond glyf. Glyphs 37 and 38
         // become empty, since entries 37 to 39 are equal.
         for (uint16_t g = 37; g < 40; ++g) Put32(f, loca + 4 * g, 0x7FFFFFF0u);
       },
       "Table ID \"glyf\" out of bounds"},
      {"glyph shorter than its header",
       [](Bytes& f) {
         const uint32_t loca = TableOffset(f, "loca");
         // Leaves glyph 36 with 4 bytes, while a glyph header takes 10.
         Put32(f, loca + 4 * 37, Get32(f, loca + 4 * 36) + 4);
       },
       "Table ID \"glyf\" holds a glyph shorter than its header"},
      {"composite running off its glyph",
       [](Bytes& f) {
         auto [at, size] = GlyphAt(f, 36);
         Put16(f, at, 0xFFFF);  // numberOfContours -1
         // Flags 0x0021 say that the arguments are words and that another component follows. Such
         // a record takes 8 bytes (flags, glyph number, two words), hence the step, and the chain
         // runs to the end of the glyph without a last component.
         for (size_t p = 10; p + 2 <= size; p += 8) Put16(f, at + p, 0x0021);
       },
       "Table ID \"glyf\" holds a truncated composite glyph"},
      {"component beyond the font",
       [](Bytes& f) {
         auto [at, size] = GlyphAt(f, 36);
         Put16(f, at, 0xFFFF);
         // Flags 0 make this the only component, so the bad glyph number in the next line is what
         // the reader meets.
         Put16(f, at + 10, 0x0000);
         Put16(f, at + 12, 65000);
       },
       "Table ID \"loca\" has no entry for a glyph asked for"},
      {"overlapping glyphs",
       [](Bytes& f) {
         // Glyphs 36 and 200 both claim the whole table: together more than glyf holds.
         const uint32_t loca = TableOffset(f, "loca");
         const uint32_t glyfLength = TableLength(f, "glyf");
         Put32(f, loca + 4 * 36, 0);
         Put32(f, loca + 4 * 37, glyfLength);
         // Entry 38 is raised together with entry 37, so glyph 37 is empty and not of negative
         // size, which would raise a different error first.
         Put32(f, loca + 4 * 38, glyfLength);
         Put32(f, loca + 4 * 200, 0);
         Put32(f, loca + 4 * 201, glyfLength);
       },
       "Table ID \"glyf\" holds overlapping glyphs"},
  };
  return list;
}

class TrueTypeMalformed : public ::testing::TestWithParam<size_t> {};

TEST_P(TrueTypeMalformed, RaisesCleanly) {
  const Corruption& c = Corruptions()[GetParam()];
  Bytes data = ReadBytes(kLiberationSans);
  // An empty result means the font file could not be read; the test is then skipped, not failed.
  if (data.empty()) GTEST_SKIP() << "font not installed";
  c.damage(data);
  std::string message;
  try {
    // Created inside the try block because a damaged font may be refused at any of the three
    // steps.
    TrueTypeCollection collection;
    collection.Initialize(data);
    TrueTypeFont* face = collection.LoadFont(u"Liberation Sans", false, false);
    ASSERT_NE(face, nullptr);
    // Glyphs 36, 37 and 200 are the ones the loca and glyf corruptions change. Damage to other
    // glyphs might go unnoticed here.
    collection.PackFont(face, {36, 37, 200});
  } catch (const ETrueTypeError& e) {
    message = e.what();
  }
  // If nothing was raised, message is empty and the search fails, so a corruption that passes
  // silently fails the test.
  EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": got \"" << message << "\"";
}

INSTANTIATE_TEST_SUITE_P(Corruptions, TrueTypeMalformed, ::testing::Range<size_t>(0, Corruptions().size()),
                         [](const auto& info) {
                           std::string name = Corruptions()[info.param].name;
                           // Test names may hold only letters, digits and underscores, and must be
                           // unique. Case names therefore have to differ after this step too: "no
                           // glyf" becomes "no_glyf". The cast is needed because isalnum is
                           // undefined for negative values.
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(TrueTypeMalformedCollection, CollectionHeaders) {
  // The headers hold the ttcf tag, a version, the number of fonts and their offsets. In order, the
  // rows have an unknown version, an end before the count, a count far beyond the data, and a font
  // offset far beyond the data.
  struct Case {
    Bytes data;
    const char* message;
  } cases[] = {
      {{'t', 't', 'c', 'f', 0, 3, 0, 0, 0, 0, 0, 1, 0, 0, 0, 16}, "Unknown font collection version"},
      {{'t', 't', 'c', 'f', 0, 1, 0, 0}, "TrueType font format error"},
      {{'t', 't', 'c', 'f', 0, 1, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 16}, "TrueType font format error"},
      {{'t', 't', 'c', 'f', 0, 2, 0, 0, 0, 0, 0, 1, 0x7F, 0, 0, 0}, "Font data out of bounds"},
  };
  for (auto& c : cases) {
    std::string message;
    try {
      TrueTypeCollection collection;
      collection.Initialize(c.data);
      collection.LoadFont(u"x", false, false);
    } catch (const ETrueTypeError& e) {
      message = e.what();
    }
    // Compares the whole message, unlike the parameterised test, which looks for a part of it.
    EXPECT_EQ(message, c.message);
  }
}

TEST(TrueTypeMalformedCollection, GlyphNumberBeyondTheFont) {
  Bytes data = ReadBytes(kLiberationSans);
  if (data.empty()) GTEST_SKIP() << "font not installed";
  TrueTypeCollection collection;
  collection.Initialize(data);
  TrueTypeFont* face = collection.LoadFont(u"Liberation Sans", false, false);
  // 60000 fits in 16 bits but is more than the font has glyphs.
  EXPECT_THROW(collection.PackFont(face, {36, 60000}), ETrueTypeError);
  TrueTypeFont other(TTF_FontData(data), 0, ChecksumFaultAction_IgnoreChecksum);
  // 0x10000 does not fit in 16 bits. Cut down to them it would become glyph 0 and pass, so it has
  // to be refused as it is.
  EXPECT_THROW(other.SetUsedGlyphs({1, 0x10000}), ETrueTypeError);
}

TEST(TrueTypeChecksums, WrongChecksumIsReportedOncePerTableAndSubsetStillMade) {
  Bytes data = ReadBytes(kLiberationSans);
  if (data.empty()) GTEST_SKIP() << "font not installed";
  const uint32_t cvtSum = Get32(data, EntryPos(data, "cvt ") + 4);
  const uint32_t gaspSum = Get32(data, EntryPos(data, "gasp") + 4);
  Put32(data, EntryPos(data, "cvt ") + 4, cvtSum + 1);
  // The message prints sums as signed 32-bit numbers, so this value appears as -2147483648 below.
  Put32(data, EntryPos(data, "gasp") + 4, 0x80000000u);
  // Kept aside before the collection gets its buffer, so the two later readers start from the same
  // damaged bytes.
  const Bytes damaged = data;
  std::vector<std::pair<std::string, std::string>> boxes;
  TrueTypeCollection collection;
  // Set before the font is loaded, because the checksum messages are expected by the time LoadFont
  // returns.
  collection.OnMessage = [&](const UnicodeString& text, const UnicodeString& caption) {
    boxes.push_back({UnicodeToUtf8(text), UnicodeToUtf8(caption)});
  };
  collection.Initialize(data);
  TrueTypeFont* face = collection.LoadFont(u"Liberation Sans", false, false);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].second, "Font table checksum error");
  // Directory order: "cvt " comes before "gasp".
  EXPECT_EQ(boxes[0].first, "Table ID \"cvt \" checksum error." + std::to_string(static_cast<int32_t>(cvtSum)) + " " +
                                std::to_string(static_cast<int32_t>(cvtSum + 1)));
  EXPECT_EQ(boxes[1].first, "Table ID \"gasp\" checksum error." + std::to_string(static_cast<int32_t>(gaspSum)) + " -2147483648");
  const Bytes subset = collection.PackFont(face, {36});
  // The 32-bit words of a complete font add up to this constant when its checksum adjustment is
  // right, so the subset has sums of its own and did not inherit the damaged ones.
  EXPECT_EQ(Sum32(subset, 0, subset.size()), 0xB1B0AFBAu);

  Bytes again = damaged;
  TrueTypeFont strict(TTF_FontData(again), 0, ChecksumFaultAction_ThrowException);
  try {
    strict.PrepareFont(TrueTypeSkipList());
    FAIL() << "no exception";
  } catch (const ETrueTypeError& e) {
    // The strict reader stops at the first bad table, \"cvt \", with the same text the collection
    // reported for it.
    EXPECT_EQ(std::string(e.what()), boxes[0].first);
  }
  Bytes third = damaged;
  TrueTypeFont lax(TTF_FontData(third), 0, ChecksumFaultAction_IgnoreChecksum);
  int count = 0;
  lax.OnMessage = [&](const UnicodeString&, const UnicodeString&) { ++count; };
  lax.PrepareFont(TrueTypeSkipList());
  // Ignoring checksums also means that no message is sent, although both sums are still wrong.
  EXPECT_EQ(count, 0);
}

TEST(TrueTypeChecksums, LargeKernSubtablesDoNotStopReading) {
  // A 16-bit subtable length that points past the table (an overflowed length) ends the
  // subtable list; kerning never changes a width anyway.
  Bytes data = ReadBytes(kLiberationSans);
  if (data.empty()) GTEST_SKIP() << "font not installed";
  const uint32_t kern = TableOffset(data, "kern");
  Put16(data, kern + 2, 5);       // five subtables claimed
  // The first subtable starts after the 4-byte table header, and its length is the second 16-bit
  // field. Adding 0xFFF0 to its start leads past the table, so the other four claimed subtables
  // are not read.
  Put16(data, kern + 4 + 2, 0xFFF0);  // the first one "long"
  TrueTypeCollection collection;
  collection.Initialize(data);
  TrueTypeFont* face = collection.LoadFont(u"Liberation Sans", false, false);
  EXPECT_EQ(face->kerning_table->kerning_subtables_collection.size(), 1u);
  // The key holds one glyph number in the high 16 bits and the other in the low 16.
  EXPECT_EQ(face->kerning_table->get_Item(36u * 65536 + 37), 0);
  EXPECT_NO_THROW(collection.PackFont(face, {36, 37}));
}

// Random damage to a small font made from Liberation Sans (its first 100 outlines, no GPOS):
// whatever happens, only ETrueTypeError leaves the subsetter, and the sanitizer build sees
// no access outside the buffer.
TEST(TrueTypeMalformed, RandomDamageOnlyRaisesFontErrors) {
  Bytes src = ReadBytes(kLiberationSans);
  if (src.empty()) GTEST_SKIP() << "font not installed";
  std::vector<std::pair<std::string, Bytes>> tables;
  // Fetched in a pass of its own, since glyf comes before loca in the directory and has to be cut
  // at an offset taken from loca.
  Bytes longLoca;
  for (auto& t : SplitFont(src))
    if (t.first == "loca") longLoca = t.second;
  // Entry 100 is where glyph 100 starts, which is also the end of outlines 0 to 99.
  const uint32_t end = Get32(longLoca, 4 * 100);
  for (auto& [tag, bytes] : SplitFont(src)) {
    if (tag == "GPOS" || tag == "post") continue;
    // Cut at the same offset that the loca entries from 101 on are set to. Glyphs from 100 up are
    // thus empty but valid, and the undamaged font stays consistent.
    if (tag == "glyf") bytes.resize(end);
    if (tag == "loca")
      for (size_t i = 101; i < bytes.size() / 4; ++i) Put32(bytes, 4 * i, end);
    tables.push_back({tag, bytes});
  }
  const Bytes small = BuildFont(tables);
  // The fixed seed repeats the same damage on every run. One more or one fewer call to random
  // changes everything after it.
  std::mt19937 random(20240601);
  int raised = 0, packed = 0;
  for (int round = 0; round < 300; ++round) {
    Bytes data = small;
    const int hits = 1 + static_cast<int>(random() % 8);
    for (int h = 0; h < hits; ++h) {
      // About half the hits are aimed at the header, the directory and the first 512 bytes behind
      // it; the rest may land anywhere. Evenly spread hits would mostly land in table data and
      // seldom reach the directory.
      const size_t limit = (random() % 2) ? std::min<size_t>(data.size(), 12 + 16 * tables.size() + 512) : data.size();
      data[random() % limit] = static_cast<uint8_t>(random());
    }
    // About one round in ten also cuts the file, possibly down to nothing. The new size is always
    // smaller than the old one.
    if (random() % 10 == 0) data.resize(random() % data.size());
    try {
      TrueTypeCollection collection;
      collection.Initialize(data);
      TrueTypeFont* face = collection.LoadFont(u"Liberation Sans", false, false);
      // Damage may leave no face of that name. Such a round counts neither as raised nor as
      // packed.
      if (face) {
        std::vector<uint16_t> glyphs;
        // Numbers run from 0 to 109, so the empty glyphs from 100 on are asked for too, and
        // duplicates can occur.
        for (int g = 0; g < 20; ++g) glyphs.push_back(static_cast<uint16_t>(random() % 110));
        collection.PackFont(face, glyphs);
        ++packed;
      }
    } catch (const ETrueTypeError&) {
      // No other exception type is caught, so anything else leaves the loop and fails the test.
      ++raised;
    }
  }
  // Both counts must be above zero. Otherwise the damage would be too weak to reach the error
  // paths, or so strong that no subset is ever made.
  EXPECT_GT(raised, 0);
  EXPECT_GT(packed, 0);
}

}  // namespace
}  // namespace vemora
