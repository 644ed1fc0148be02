/*
 * Checks the layer that builds BIFF records and the strings written through it. A record is opened
 * with Add and filled through its handle while it is the last one; data beyond 8,224 bytes goes on
 * in CONTINUE records (0x003C). Strings repeat their option byte at the start of each continuation
 * of their text, so their tests place the text at chosen distances from a record's end. The
 * remaining tests cover reading back by index, patching, raw copies between streams, hash codes
 * and the removal of carriage returns.
 */
#include <gtest/gtest.h>

#include <string>

#include "BiffRecords.h"
#include "ExternalTools.h"
#include "export/xls/Biff.h"
#include "platform/crypto/CryptoHash.h"

using namespace vemora;
using namespace vemora::testing_tools;

namespace {

std::string Bytes(size_t n, char c) { return std::string(n, c); }

// The parameter picks where the stream keeps its bytes: false for memory, true for the cache file.
// Both must give the same results.
class BiffStreamModes : public ::testing::TestWithParam<bool> {};

TEST_P(BiffStreamModes, LongRecordSpillsIntoContinue) {
  TBiffStream s(GetParam());
  TBiffRecord rec = s.Add(0x00EB);
  const std::string data = Bytes(10000, 'x');
  rec.Write(data.data(), 10000);
  // The continuation counts as a record of its own: 10,000 bytes become 8,224 and 1,776.
  EXPECT_EQ(s.Count(), 2);
  rec.Write("yz", 2);  // still the record that spilled: goes to its continuation
  const auto recs = SplitRecords(StreamBytes(s));
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].Id, 0x00EB);
  EXPECT_EQ(recs[0].Data.size(), 8224u);
  EXPECT_EQ(recs[1].Id, 0x003C);
  EXPECT_EQ(recs[1].Data, Bytes(1776, 'x') + "yz");
  EXPECT_EQ(s.Records(1).Size(), 1778);
  // An index past the last record gives an unassigned handle instead of an exception.
  EXPECT_FALSE(s.Records(2).Assigned());
}

TEST_P(BiffStreamModes, OnlyTheLastRecordTakesData) {
  TBiffStream s(GetParam());
  TBiffRecord first = s.Add(0x0042);
  s.Add(0x0043);
  // The message is checked as well as the type, which EXPECT_THROW alone would not do.
  try {
    first.WriteConst(1, 2);
    FAIL();
  } catch (const EBiffAssertion& e) {
    EXPECT_STREQ(e.what(), "Only the last record can be modified");
  }
  // Record 1 is the last one and may be written to, so these three calls fail for their arguments:
  // five bytes from one integer, a run of no zeros, and a patch past the end of the data.
  EXPECT_THROW(s.Records(1).WriteConst(1, 5), EBiffAssertion);
  EXPECT_THROW(s.Records(1).WriteZeros(0), EBiffAssertion);
  EXPECT_THROW(s.Records(1).WriteBytes(0, 1, 2), EBiffAssertion);  // beyond an empty record
}

TEST_P(BiffStreamModes, ManyRecordsReadBackByIndexAndPatchInPlace) {
  // Enough records to move the tail to the cache file and to page the record index.
  TBiffStream s(GetParam());
  s.AddBOF(BIFF_BOF_GLOBALS);
  TBiffRecord patched = s.Add(0x0085);
  patched.WriteZeros(6);
  const int n = 150000;
  for (int i = 0; i < n; ++i) {
    const char data[6] = {char(i), char(i >> 8), char(i >> 16), 0, 1, 2};
    s.AddRecord(0x0203, data, 6);
  }
  // Patching bytes that exist is allowed in a record that is no longer the last; only appending is
  // not.
  s.Records(1).WriteBytes(0, 0xA1B2C3D4u, 4);
  EXPECT_EQ(s.Count(), n + 2);
  // The BOF takes 20 bytes, the patched record 10, and each further record 10: a four-byte header
  // and six bytes of data.
  EXPECT_EQ(s.Size(), 20 + 10 + int64_t(n) * 10);
  // Records 0 and 1 fill the first 30 bytes, so record 70000 has 69,998 records of 10 bytes
  // between them and itself and starts at 700,010.
  EXPECT_EQ(s.Records(70000).Offset(), 30u + 69998u * 10u);
  EXPECT_EQ(s.Records(70000).Id(), 0x0203);
  const std::string bytes = StreamBytes(s);
  // The patched record starts at 20 and its data follows the header, at 24.
  EXPECT_EQ(Le32(bytes, 24), 0xA1B2C3D4u);
  const auto recs = SplitRecords(bytes);
  ASSERT_EQ(recs.size(), size_t(n) + 2);
  // The last record holds 149,999, of which the low 16 bits are 18,927.
  EXPECT_EQ(Le16(recs[n + 1].Data, 0), uint16_t(n - 1));
  TMemoryStream scratch;
  s.Records(5).SaveToStream(scratch);
  // A saved record is its data alone, without the four header bytes.
  EXPECT_EQ(scratch.DataString(), recs[5].Data);
}

INSTANTIATE_TEST_SUITE_P(MemoryAndFile, BiffStreamModes, ::testing::Values(false, true));

TEST(BiffStream, BofAndEofBytes) {
  TBiffStream s(false);
  s.AddBOF(BIFF_BOF_WORKSHEET);
  s.AddEOF();
  EXPECT_EQ(Hex(StreamBytes(s).data(), 24), "09081000000610001320cd0709c0000006030000" "0a000000");
}

TEST(BiffStream, RecordFieldWriters) {
  TBiffStream s(false);
  TBiffRecord rec = s.Add(0x0001);
  rec.WriteConst(0x11223344, 3);
  rec.WriteZeros(2);
  TMemoryStream src(std::string(130, 'q'));
  rec.WriteStream(src);
  // Overwrites without growing the record. The three constant bytes 44 33 22 become 44 CD AB, and
  // the two zeros after them stay.
  rec.WriteBytes(1, 0xABCD, 2);
  const auto recs = SplitRecords(StreamBytes(s));
  EXPECT_EQ(recs[0].Data, std::string("\x44\xCD\xAB\0\0", 5) + std::string(130, 'q'));
}

// ---------------------------------------------------------------------------------------------
// Strings

std::string Flushed(TBiffUCS& str, int before) {
  TBiffStream s(false);
  TBiffRecord sst = s.Add(0x00FC);
  // The padding moves the string towards the end of the record. Zero needs the guard because
  // WriteZeros refuses a count of 0.
  if (before > 0) sst.WriteZeros(before);
  str.Flush(s);
  return StreamBytes(s);
}

TEST(BiffUCS, LongEightBitStringContinuesWithOptionByte) {
  UnicodeString text;
  for (int i = 0; i < 10000; ++i) text += char16_t('a' + i % 26);
  TBiffUCS str(text, true);
  const auto recs = SplitRecords(Flushed(str, 8));
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].Data.size(), 8224u);
  EXPECT_EQ(recs[0].Data.substr(8, 3), std::string("\x10\x27\x00", 3));
  EXPECT_EQ(recs[0].Data[11], 'a');
  EXPECT_EQ(recs[1].Id, 0x003C);
  // After 8 bytes of padding and 3 of header, 8,213 characters fit in the first record. The other
  // 1,787 follow one repeated option byte.
  EXPECT_EQ(recs[1].Data.size(), 1u + 1787u);
  EXPECT_EQ(recs[1].Data[0], '\0');
  // The continuation starts with character 8213, the 23rd letter after 'a', so none is lost or
  // repeated at the break.
  EXPECT_EQ(recs[1].Data[1], char('a' + 8213 % 26));
}

TEST(BiffUCS, HeaderNeverStraddlesRecords) {
  // 16-bit text with runs: count, option, run count and first character take 7 bytes.
  TBiffUCS str(u"\u0416ab", true);
  str.AddFormat(1, 5);
  // Leaves 3 free bytes in the record, fewer than the 7 that must stay together, so the whole
  // string moves to a continuation.
  const auto recs = SplitRecords(Flushed(str, 8224 - 3));
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].Data.size(), 8221u);
  // The option byte 09 joins 01 for wide text and 08 for runs. It is not repeated in front,
  // because the string starts in this record. The run, character 1 with font 5, comes after the
  // text.
  EXPECT_EQ(Hex(recs[1].Data.data(), recs[1].Data.size()), "0300" "09" "0100" "1604" "61006200" "01000500");
}

TEST(BiffUCS, WideTextMarksEveryContinuation) {
  UnicodeString text(9000, u'\u0431');
  TBiffUCS str(text, true);
  const auto recs = SplitRecords(Flushed(str, 0));
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[0].Data[2], '\x01');
  EXPECT_EQ(recs[0].Data.size(), 8224u - 1);  // an odd byte of room stays empty
  EXPECT_EQ(recs[1].Data[0], '\x01');
  // The first record holds 4,110 characters after its header and this one 4,111 after its option
  // byte, which leaves 779 for the third.
  EXPECT_EQ(recs[1].Data.size(), 1u + 4111u * 2);
  EXPECT_EQ(recs[2].Data[0], '\x01');
  EXPECT_EQ((recs[0].Data.size() - 3) / 2 + 4111 + (recs[2].Data.size() - 1) / 2, 9000u);
}

TEST(BiffUCS, ShortFormsAndForcedWideCharacters) {
  TBiffUCS font(u"Arial", false);
  // Latin text would fit in one byte per character; switching compression off forces two.
  font.SetCompress(false);
  std::string b = Flushed(font, 0);
  // The short form counts characters in one byte, the long form below in two. The four bytes
  // skipped are the record header.
  EXPECT_EQ(Hex(b.data() + 4, b.size() - 4), "050141007200690061006c00");
  TBiffUCS plain(u"Arial", true);
  b = Flushed(plain, 0);
  EXPECT_EQ(Hex(b.data() + 4, b.size() - 4), "05000041726961" "6c");
  TBiffUCS empty(u"", true);
  b = Flushed(empty, 0);
  EXPECT_EQ(Hex(b.data() + 4, b.size() - 4), "000000");
  TBiffUCS emptyRich(u"", false);
  emptyRich.AddFormat(0, 6);
  b = Flushed(emptyRich, 0);
  // With no characters at all, the run count and the run are still written.
  EXPECT_EQ(Hex(b.data() + 4, b.size() - 4), "0008010000000600");
}

TEST(BiffUCS, OverlongTextsAreCutToTheirCountField) {
  TBiffUCS shortForm(UnicodeString(300, u'n'), false);
  std::string b = Flushed(shortForm, 0);
  // Record header, one count byte, one option byte and the 255 characters that a one-byte count
  // can express.
  EXPECT_EQ(b.size(), 4u + 2 + 255);
  EXPECT_EQ(uint8_t(b[4]), 255);
  TBiffUCS longForm(UnicodeString(70000, u'w'), true);
  const auto recs = SplitRecords(Flushed(longForm, 0));
  // Taking off the three header bytes here and one option byte for each continuation leaves one
  // byte per character.
  size_t chars = recs[0].Data.size() - 3;
  for (size_t i = 1; i < recs.size(); ++i) chars += recs[i].Data.size() - 1;
  EXPECT_EQ(Le16(recs[0].Data, 0), 65535);
  EXPECT_EQ(chars, 65535u);
}

TEST(BiffUCS, HashAndEquality) {
  TBiffUCS a(u"Total", true), b(u"Total", false), c(u"total", true), e(u"", true);
  EXPECT_NE(a.GetHashCode(), 0u);
  // The form a string is written in takes no part in its hash or in equality, so both forms of a
  // text match.
  EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
  EXPECT_TRUE(a.Equals(&b));
  EXPECT_FALSE(a.Equals(&c));
  EXPECT_EQ(e.GetHashCode(), 0u);
  const uint32_t before = c.GetHashCode();
  c.SetData(u"Total");
  // The hash had been asked for before the text changed, so a value kept from then would show
  // here.
  EXPECT_NE(c.GetHashCode(), before);
  EXPECT_TRUE(a.Equals(&c));
}

// The string table's hash code is the Jenkins digest of the text's code units, least
// significant byte first.
TEST(BiffUCS, HashCodeIsTheJenkinsDigestOfTheText) {
  for (const UnicodeString& text : {UnicodeString(u"a"), UnicodeString(u"Итого"), UnicodeString(u"Total"),
                                    UnicodeString(15, u'x'), UnicodeString(16, u'y'), UnicodeString(40, u'z'),
                                    UnicodeString(300, u'\u0416')}) {
    std::string bytes;
    for (char16_t c : text) {
      bytes += char(c & 0xFF);
      bytes += char(c >> 8);
    }
    uint8_t digest[4];
    TCryptoHash::Hash("Jenkins", digest, 4, bytes);
    const uint32_t expected = uint32_t(digest[0]) | uint32_t(digest[1]) << 8 | uint32_t(digest[2]) << 16 |
                              uint32_t(digest[3]) << 24;
    TBiffUCS s(text, true);
    EXPECT_EQ(s.GetHashCode(), expected) << text.size();
    // The code can be had straight from a text, without building a string object, and has to agree
    // with the object's own.
    EXPECT_EQ(TBiffUCS::HashOf(text), expected);
  }
}

// Whole records of one stream copied into another, at any size, after indexed records.
TEST(BiffStream, AppendRawCopiesRecordsAsTheyAre) {
  for (bool cached : {false, true}) {
    TBiffStream from(cached), to(cached), expected(false);
    to.AddRecord(0x0001, "ab", 2);
    expected.AddRecord(0x0001, "ab", 2);
    const int64_t start = from.Size();
    // Numbers of one to five digits give records of different lengths, so a copy cannot get by on
    // a fixed record size.
    for (int i = 0; i < 40000; ++i) {
      const std::string data = std::to_string(i);
      from.AddRecord(0x00FD, data.data(), int(data.size()));
      expected.AddRecord(0x00FD, data.data(), int(data.size()));
    }
    to.AppendRaw(from, start, from.Size() - start);
    EXPECT_EQ(to.Count(), 1);  // the copies are not indexed
    to.AddEOF();
    expected.AddEOF();
    EXPECT_EQ(StreamBytes(to), StreamBytes(expected));
    // A stream cannot be its own source.
    EXPECT_THROW(to.AppendRaw(to, 0, 4), EBiffAssertion);
  }
}

TEST(BiffUCS, RemoveCarriageReturns) {
  UnicodeString s = u"a\r\nb";
  RemoveCarriageReturns(s);
  EXPECT_EQ(s, u"a\nb");
  UnicodeString t = u"plain\ntext";
  RemoveCarriageReturns(t);
  EXPECT_EQ(t, u"plain\ntext");
}

}  // namespace
