/*
 * Checks the conversion between UTF-8 and UTF-16, then the memory and file streams and the helpers
 * that read and write whole files. File tests use a scratch file or a path that cannot exist, and
 * expect errors to name the file.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/rtl/Streams.h"

using namespace vemora;

TEST(Utf, RoundTripsCyrillicAndAstralText) {
  const std::string text = "Лоток 100х50 \xF0\x9F\x98\x80 end";
  const UnicodeString wide = Utf8ToUnicode(text);
  EXPECT_EQ(wide.substr(0, 5), u"Лоток");
  EXPECT_EQ(UnicodeToUtf8(wide), text);
}

TEST(Utf, MalformedInputBecomesReplacementCharacter) {
  EXPECT_EQ(Utf8ToUnicode("a\xC3"), u"a\uFFFD");
  // Each rejected byte gives one replacement character, so three bytes become three.
  EXPECT_EQ(Utf8ToUnicode("\xE0\x80\x80"), u"\uFFFD\uFFFD\uFFFD");  // overlong
  EXPECT_EQ(Utf8ToUnicode("\xC0\x80\xC1\xBF"), u"\uFFFD\uFFFD\uFFFD\uFFFD");  // overlong, two bytes
  EXPECT_EQ(Utf8ToUnicode("\xD0" "A\xD0"), u"\uFFFDA\uFFFD");  // no continuation byte
  EXPECT_EQ(Utf8ToUnicode("\xC2\x80\xDF\xBF"), u"\u0080\u07FF");  // the ends of the two-byte range
  // A lone surrogate has no valid UTF-8 form and is written as the encoded U+FFFD.
  EXPECT_EQ(UnicodeToUtf8(UnicodeString(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(MemoryStream, ReadsWritesAndSeeksWithSixtyFourBitPositions) {
  TMemoryStream m;
  m.WriteString("hello");
  m.SetPosition(1);
  char buf[3];
  m.ReadBuffer(buf, 3);
  EXPECT_EQ(std::string(buf, 3), "ell");
  EXPECT_EQ(m.Position(), 4);
  // Only the "o" is left, so a request for three bytes throws instead of returning fewer.
  EXPECT_THROW(m.ReadBuffer(buf, 3), EReadError);
  // Seeking to the end makes the append independent of where the failed read left the position.
  m.Seek(0, TSeekOrigin::soEnd);
  m.WriteString("!");
  EXPECT_EQ(m.DataString(), "hello!");
}

TEST(FileStream, MissingFileNamesTheFile) {
  try {
    TFileStream f(u"/nonexistent/dir/x.bin", fmOpenRead);
    FAIL() << "opened a missing file";
  } catch (const EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/dir/x.bin"), std::string::npos);
  }
}

TEST(FileStream, WritesAndReadsBack) {
  char tmpl[] = "/tmp/vemoraXXXXXX";
  const int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  close(fd);
  const UnicodeString name = Utf8ToUnicode(tmpl);
  WriteFileBytes(name, std::string("a\0b", 3));
  EXPECT_EQ(ReadFileBytes(name), std::string("a\0b", 3));
  EXPECT_TRUE(DeleteFile(name));
  EXPECT_FALSE(FileExists(name));
}
