/*
 * Compares flushed property sets with byte images put together by hand from little-endian pieces.
 * A set is written as its total size, its property count, an (id, offset) pair per property and
 * then the values, with offsets counted from the start of the set. The stream test puts two such
 * sets behind one header, whose own offsets count from the start of the stream.
 */
#include <gtest/gtest.h>

#include <string>

#include "export/xls/PropertySets.h"

using namespace vemora;

namespace {

std::string Le16(uint16_t v) { return {char(v & 0xFF), char(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(uint16_t(v)) + Le16(uint16_t(v >> 16)); }

std::string FlushSet(TOlepsPropSet& set) {
  TMemoryStream out;
  set.Flush(out);
  return out.DataString();
}

}  // namespace

TEST(OlepsPropSet, EmptySetIsEightBytes) {
  TOlepsPropSet set(FMTID_SummaryInformation);
  EXPECT_EQ(FlushSet(set), Le32(8) + Le32(0));
}

TEST(OlepsPropSet, OneTextProperty) {
  TOlepsPropSet set(FMTID_SummaryInformation);
  ASSERT_NE(set.AddAnsi(2, "abc"), nullptr);
  EXPECT_EQ(FlushSet(set), Le32(28) + Le32(1) + Le32(2) + Le32(16) +  // size, count, (id, offset)
                               Le16(30) + Le16(0) + Le32(4) + std::string("abc\0", 4));
}

TEST(OlepsPropSet, TextValuesArePaddedToFourBytes) {
  struct Case {
    std::string text;
    std::string value;
  } cases[] = {
      {"a", Le32(2) + std::string("a\0\0\0", 4)},
      {"abc", Le32(4) + std::string("abc\0", 4)},
      {"abcd", Le32(5) + std::string("abcd\0\0\0\0", 8)},
      {"\xD0\xEE", Le32(3) + std::string("\xD0\xEE\0\0", 4)},  // 8-bit bytes pass unchanged
  };
  for (const Case& c : cases) {
    // The stored length includes the terminating zero but not the padding: "abcd" has length 5
    // while its text fills 8 bytes.
    TOlepsProp prop(2, VT_LPSTR);
    prop.WriteAnsi(c.text);
    EXPECT_EQ(prop.DataString(), c.value) << c.text;
  }
  TOlepsPropSet set(FMTID_SummaryInformation);
  // Empty text adds no property and gives back null.
  EXPECT_EQ(set.AddAnsi(3, ""), nullptr);
  EXPECT_EQ(set.Props.Count(), 0);
}

TEST(OlepsPropSet, TimesAndIntegersKeepTheirOrder) {
  TOlepsPropSet set(FMTID_SummaryInformation);
  set.AddAnsi(4, "");  // left out
  set.AddTime(12, 0x01D9A1B2C3D4E5F6ull);
  TOlepsProp* access = set.Add(19, VT_I4);
  const uint32_t zero = 0;
  access->WriteBuffer(&zero, 4);
  // Two entries put the first value at 8 + 16 = 24. The time takes 4 + 8 = 12 bytes, so the
  // integer starts at 36 and the set ends at 44.
  const std::string expected = Le32(8 + 16 + 12 + 8) + Le32(2) + Le32(12) + Le32(24) + Le32(19) + Le32(36) +
                               Le16(64) + Le16(0) + Le32(0xC3D4E5F6) + Le32(0x01D9A1B2) +  //
                               Le16(3) + Le16(0) + Le32(0);
  EXPECT_EQ(FlushSet(set), expected);
}

TEST(OlepsStream, HeaderAndSetOffsets) {
  TOlepsStream stream;
  stream.Add(FMTID_SummaryInformation)->AddAnsi(2, "abc");
  stream.Add(FMTID_DocSummaryInformation);
  TMemoryStream out;
  stream.Flush(out);
  const std::string fmtSummary("\xE0\x85\x9F\xF2\xF9\x4F\x68\x10\xAB\x91\x08\x00\x2B\x27\xB3\xD9", 16);
  const std::string fmtDoc("\x02\xD5\xCD\xD5\x9C\x2E\x1B\x10\x93\x97\x08\x00\x2B\x2C\xF9\xAE", 16);
  // The fixed part is 28 bytes and each format id with its offset 20, so the first set starts at
  // 28 + 2 * 20 = 68.
  const std::string header = Le16(0xFFFE) + Le16(0) + std::string("\x01\x00\x02\x00", 4) + std::string(16, '\0') +
                             Le32(2) + fmtSummary + Le32(68) + fmtDoc + Le32(68 + 28);
  const std::string first = Le32(28) + Le32(1) + Le32(2) + Le32(16) + Le16(30) + Le16(0) + Le32(4) +
                            std::string("abc\0", 4);
  const std::string second = Le32(8) + Le32(0);
  EXPECT_EQ(out.DataString(), header + first + second);
}
