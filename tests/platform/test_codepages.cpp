/*
 * Converts text between single- or multi-byte code pages and UTF-16 and compares both directions
 * with known bytes. Calls without a page number use the system page, 1251 here. The cases then
 * cover what has no counterpart in the target page, page numbers that are not supported, and a
 * long text converted on several threads at once.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/rtl/CodePages.h"

using namespace vemora;

TEST(CodePages, SystemPagesAreThoseOfARussianDesktop) {
  EXPECT_EQ(GetACP(), 1251);
  EXPECT_EQ(GetOEMCP(), 866);
  EXPECT_EQ(AnsiToUnicode("\xCB\xEE\xF2\xEE\xEA"), u"Лоток");
  EXPECT_EQ(AnsiToUnicode("\xCB", CP_ACP), u"Л");
  EXPECT_EQ(UnicodeToAnsi(u"Лоток"), "\xCB\xEE\xF2\xEE\xEA");
}

TEST(CodePages, KnownBytesInSeveralPages) {
  struct Case {
    int codePage;
    std::string bytes;
    UnicodeString text;
  };
  // The East Asian pages use two bytes for one character, and the second may lie in the ASCII
  // range: in 950 the bytes A4 40 are one character, though 40 alone is an at sign.
  const std::vector<Case> cases = {
      {1250, "\x8A\xB9", u"Šą"},
      {1252, "\x80\xE9", u"€é"},
      {1253, "\xC1", u"Α"},
      {866, "\x8B\xAE\xE2\xAE\xAA", u"Лоток"},
      {437, "\x9B\xE1", u"¢ß"},
      {874, "\xA1", u"ก"},
      {932, "\x82\xA0", u"あ"},
      {936, "\xC4\xE3", u"你"},
      {949, "\xB0\xA1", u"가"},
      {950, "\xA4\x40", u"一"},
      {28591, "\xE9", u"é"},
      {65001, "\xD0\x9B", u"Л"},
      {20866, "\xEC", u"Л"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnsiToUnicode(c.bytes, c.codePage), c.text) << c.codePage;
    EXPECT_EQ(UnicodeToAnsi(c.text, c.codePage), c.bytes) << c.codePage;
  }
}

TEST(CodePages, UnmappableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(UnicodeToAnsi(u"a€bあc", 866), "a?b?c");
  EXPECT_EQ(UnicodeToAnsi(u"x\U0001F600y", 1251), "x?y");  // a surrogate pair is one character
  EXPECT_EQ(UnicodeToAnsi(UnicodeString(u"a") + char16_t(0xD800) + u"b", 1251), "a?b");
  EXPECT_EQ(AnsiToUnicode("a\x98z", 1251), u"a?z");  // a byte 1251 leaves undefined
  EXPECT_EQ(AnsiToUnicode("\x82", 932), u"?");       // a lead byte cut off at the end
}

TEST(CodePages, Oem866RoundTripsEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const UnicodeString text = AnsiToUnicode(all, 866);
  ASSERT_EQ(text.size(), 256u);
  // Getting the same bytes back also shows that no two bytes of 866 share a character, since one
  // of them would then return as the other.
  EXPECT_EQ(UnicodeToAnsi(text, 866), all);
  EXPECT_EQ(UnicodeToAnsi(text, CP_OEMCP), all);
}

TEST(CodePages, UnsupportedCodePageRaises) {
  EXPECT_FALSE(IsCodePageSupported(12345));
  EXPECT_TRUE(IsCodePageSupported(1251));
  EXPECT_THROW(AnsiToUnicode("a", 12345), EOSError);
  EXPECT_THROW(UnicodeToAnsi(u"a", 12345), EOSError);
}

TEST(CodePages, SymbolPageMapsToPrivateUseArea) {
  // The byte is added to U+F000, so 0x41 becomes U+F041, and the way back takes it off again.
  EXPECT_EQ(AnsiToUnicode("\x41", CP_SYMBOL), u"\uF041");
  EXPECT_EQ(UnicodeToAnsi(u"\uF041", CP_SYMBOL), "\x41");
}

TEST(CodePages, LongTextsAndThreads) {
  const UnicodeString chunk = u"Лоток перфорированный 100х50 ";
  UnicodeString big;
  for (int i = 0; i < 5000; ++i) big += chunk;
  std::vector<std::thread> threads;
  std::vector<bool> ok(4, false);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] { ok[t] = AnsiToUnicode(UnicodeToAnsi(big, 1251), 1251) == big; });
  for (auto& th : threads) th.join();
  for (bool b : ok) EXPECT_TRUE(b);
}
