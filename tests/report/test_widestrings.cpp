/*
 * Pins down a list of UTF-16 lines with an object pointer beside each: how text is cut into lines
 * and joined again, how lines are put aside and restored, and how they pass through streams, files
 * and other string lists. Text given to the list is split at line breaks, and text taken from it
 * ends each line with CR LF, so a round trip can add a final break. The last two tests cover the
 * charset functions: code page and locale lookup, then conversion both ways. Each test builds its
 * own lists, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Streams.h"
#include "report/WideStrings.h"

using namespace vemora;

namespace {

// Puts the bar between lines and not after the last, so a trailing empty line shows as "x|". An
// empty list and a list with one empty line both give an empty string, which is why some tests
// check Count as well.
UnicodeString Joined(const TStrings& list) {
  UnicodeString out;
  for (int i = 0; i < list.Count(); ++i) {
    if (i) out += u"|";
    out += list[i];
  }
  return out;
}

// Makes distinct pointers that are only compared, never dereferenced.
void* Tag(intptr_t v) { return reinterpret_cast<void*>(v); }

}  // namespace

TEST(TfrxWideStrings, TextSetterOverwritesLinesAndDropsTheirObjects) {
  TfrxWideStrings list;
  list.AddObject(u"first line", Tag(1));
  list.AddObject(u"second", Tag(2));
  list.AddObject(u"third", Tag(3));
  // Three lines shrink to two here, then grow to four, then go to none, so the setter has to
  // reuse, add and remove lines. The old objects must not stay on reused lines.
  list.SetText(u"a\r\nb");
  EXPECT_EQ(Joined(list), u"a|b");
  EXPECT_EQ(list.GetObject(0), nullptr);
  EXPECT_EQ(list.GetObject(1), nullptr);
  list.SetText(u"x\ny\nz\nw");
  EXPECT_EQ(Joined(list), u"x|y|z|w");
  list.SetText(u"");
  EXPECT_EQ(list.Count(), 0);
}

TEST(TfrxWideStrings, TextSetterSplitsAtEveryKindOfBreak) {
  struct Case {
    UnicodeString text;
    UnicodeString lines;
    int count;
  };
  // CR LF is one break but LF CR is two, so "a\n\rb" has an empty middle line. U+2028 breaks a
  // line too, yet directly after CR LF it adds no further one; U+2029 does not break. A null ends
  // the text, and a break at the very end starts no new line. Units such as U+0D0D and U+2128,
  // which share a low byte with a break, stay in the line. Texts with a null are given a length,
  // as the literal alone would stop there.
  const Case cases[] = {
      {u"a\r\nb\r\n", u"a|b", 2},
      {u"a\rb\nc", u"a|b|c", 3},
      {u"a\n\rb", u"a||b", 3},
      {u"a\u2028b", u"a|b", 2},
      {u"a\r\n\u2028b", u"a|b", 2},
      {u"", u"", 0},
      {UnicodeString(u"ab\0cd", 5), u"ab", 1},
      {u"x\r\n\r\n", u"x|", 2},
      {u"\r\n", u"", 1},
      {u"one line", u"one line", 1},
      {u"tab\tinside\r\n", u"tab\tinside", 1},
      {u"ab\r", u"ab", 1},
      {u"ab\n", u"ab", 1},
      {UnicodeString(u"ab\r\n\0", 5), u"ab", 1},
      {UnicodeString(u"\0ab\r\n", 5), u"", 0},
      {u"ab\u2028", u"ab", 1},
      {u"abcdefgh\r\n", u"abcdefgh", 1},
      {u"abcdefghij\u2028k", u"abcdefghij|k", 2},
      {u"abcde\tfghij\u2029\u800d\u0d0d\u2128", u"abcde\tfghij\u2029\u800d\u0d0d\u2128", 1},
      {UnicodeString(u"abcdefgh\0ij", 11), u"abcdefgh", 1},
      {u"abcdefghijkl\nmnopqrstu\r\n", u"abcdefghijkl|mnopqrstu", 2},
  };
  for (const auto& c : cases) {
    TfrxWideStrings list;
    list.SetText(c.text);
    // Tells no lines from one empty line, which the joined text cannot.
    EXPECT_EQ(list.Count(), c.count) << UnicodeToUtf8(c.text);
    EXPECT_EQ(Joined(list), c.lines) << UnicodeToUtf8(c.text);
  }
}

TEST(TfrxWideStrings, OneLineTextReplacesEveryLine) {
  TfrxWideStrings list;
  list.AddObject(u"first line", Tag(1));
  list.AddObject(u"second", Tag(2));
  list.SetText(u"only\r\n");
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0], u"only");
  EXPECT_EQ(list.GetObject(0), nullptr);
  // Text viewing the list's own line.
  list.Add(u"more");
  // The argument points into the list's second line, so the setter must not free or overwrite that
  // line before it has read it. The list goes from "only", "more" to "more".
  list.SetText(UnicodeStringView(list[1]));
  EXPECT_EQ(Joined(list), u"more");
}

TEST(TfrxWideStrings, TextEqualsComparesWithTheJoinedLines) {
  const std::vector<std::vector<UnicodeString>> lists = {{}, {u""}, {u"a"}, {u"a", u"b"}, {u"a", u""}, {u"ab"}};
  const UnicodeString texts[] = {u"", u"\r\n", u"a\r\n", u"a\r\nb\r\n", u"a\r\n\r\n", u"ab\r\n",
                                 u"a", u"a\r", u"a\n", u"ab", u"a\r\nb", u"\r\n\r\n", u"b\r\n"};
  for (const auto& lines : lists) {
    TfrxWideStrings list;
    for (const UnicodeString& l : lines) list.Add(l);
    // TextEquals must agree with a comparison against Text() for every pair. A list holding "a"
    // has the text "a\r\n", so it equals neither "a" nor "a\n".
    for (const UnicodeString& t : texts)
      EXPECT_EQ(list.TextEquals(t), list.Text() == t) << UnicodeToUtf8(list.Text()) << " / " << UnicodeToUtf8(t);
  }
}

// A memo keeps its template lines while a row shows its own and puts them back afterwards: the
// lines must come back exactly as setting their text would make them, breaks inside a line and
// null characters included.
TEST(TfrxWideStrings, RestoredLinesEqualSettingTheirText) {
  const std::vector<std::vector<UnicodeString>> cases = {
      {},
      {u""},
      {u"[qSpec.\"ARTICLE\"]"},
      {u"a", u"", u"b"},
      {u"a", u""},
      {u"one\rtwo", u"three"},
      {u"x\ny", u"z\u2028w"},
      {UnicodeString(u"before\0after", 12), u"next"},
      {u"abcdefgh\rij"},
      {u"abcd\u2028"},
      {u"abcd\tefgh\nij", u"klmnopqrstuv"},
      {u"abcd\tefgh\u800d\u2029ij", u"klmnopqrstuv\u0d0a"},
  };
  for (const auto& lines : cases) {
    TfrxWideStrings expected;
    for (const UnicodeString& l : lines) expected.Add(l);
    // Sets the list's own text again, which splits breaks held inside a line: "one\rtwo" and
    // "three" become three lines. A null cuts off the rest, so "before\0after" and "next" leave
    // only "before".
    expected.SetText(expected.Text());

    TfrxWideStrings source;
    for (const UnicodeString& l : lines) source.Add(l);
    // The buffer starts with old lines to show that SaveLines replaces its contents and does not
    // append.
    std::vector<UnicodeString> saved{u"left over from an earlier row", u"and another"};
    source.SaveLines(saved);
    TfrxWideStrings restored;
    // The target starts with three tagged lines, more than several cases restore, so surplus lines
    // must go and the objects on reused ones must be cleared.
    restored.AddObject(u"row value", Tag(7));
    restored.AddObject(u"more", Tag(8));
    restored.AddObject(u"and more", Tag(9));
    restored.RestoreLines(saved);
    // ASSERT keeps the loop below from indexing past the end of a shorter list.
    ASSERT_EQ(restored.Count(), expected.Count()) << UnicodeToUtf8(expected.Text());
    for (int i = 0; i < expected.Count(); ++i) {
      EXPECT_EQ(restored[i], expected[i]);
      EXPECT_EQ(restored.GetObject(i), nullptr);
    }
  }
}

TEST(TfrxWideStrings, TextGetterEndsEveryLineWithCrLf) {
  TfrxWideStrings list;
  EXPECT_EQ(list.Text(), u"");
  list.SetText(u"a\r\nb\r\n");
  EXPECT_EQ(list.Text(), u"a\r\nb\r\n");
}

TEST(TfrxWideStrings, InsertAndPutReplaceExistingLinesAndKeepObjects) {
  TfrxWideStrings list;
  list.AddObject(u"a", Tag(5));
  list.Put(1, u"b");  // Count appends
  EXPECT_EQ(Joined(list), u"a|b");
  // Insert overwrites the line at an existing index and does not shift the others: the count stays
  // 2 and the object set with "a" remains.
  list.Insert(0, u"A");
  EXPECT_EQ(Joined(list), u"A|b");
  EXPECT_EQ(list.Objects(0), Tag(5));
  // With two lines, -1 and 3 are the nearest indexes that must raise, since an index equal to
  // Count appends.
  for (int bad : {-1, 3}) {
    try {
      list.Insert(bad, u"x");
      FAIL();
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Wide String Out of Bounds");
    }
    EXPECT_THROW(list.Put(bad, u"x"), Exception);
  }
}

TEST(TfrxWideStrings, ReadsTolerateAnyIndexButDeleteDoesNot) {
  TfrxWideStrings list;
  list.Add(u"only");
  EXPECT_EQ(list.Get(-1), u"");
  EXPECT_EQ(list.Get(9), u"");
  EXPECT_EQ(list.GetObject(9), nullptr);
  list.PutObject(9, Tag(1));  // ignored
  EXPECT_THROW(list.Delete(1), EListError);
  list.Delete(0);
  EXPECT_EQ(list.Count(), 0);
}

TEST(TfrxWideStrings, IndexOfIsExact) {
  TfrxWideStrings list;
  list.SetText(u"Alpha\r\nalpha");
  EXPECT_EQ(list.IndexOf(u"alpha"), 1);
  EXPECT_EQ(list.IndexOf(u"ALPHA"), -1);
}

TEST(TfrxWideStrings, StreamsAreUtf16LittleEndian) {
  struct Case {
    std::string bytes;
    UnicodeString lines;
  };
  // A leading byte order mark is dropped when text follows, but a stream holding nothing else
  // gives one line with U+FEFF. The lengths are explicit because the zero bytes would end the
  // literals early.
  const Case cases[] = {
      {std::string("\xFF\xFE" "a\0\r\0\n\0\x3B\x04", 10), u"a|л"},
      {std::string("a\0\r\0\n\0\x3B\x04", 8), u"a|л"},
      {std::string("a\0b", 3), u"ab"},  // a final odd byte is a unit with high byte 0
      {std::string("\xFF\xFE", 2), u"\uFEFF"},
  };
  for (const auto& c : cases) {
    TMemoryStream m(c.bytes);
    TfrxWideStrings list;
    list.LoadFromStream(m);
    EXPECT_EQ(Joined(list), c.lines);
  }
  TfrxWideStrings list;
  list.SetText(u"a\r\nл");
  TMemoryStream out;
  list.SaveToStream(out);
  // Saving writes no byte order mark and ends the last line too: six units, twelve bytes.
  EXPECT_EQ(out.DataString(), std::string("a\0\r\0\n\0\x3B\x04\r\0\n\0", 12));

  // Unlike LoadFromStream, this reader drops a final odd byte: five bytes give two units and the
  // "z" is lost.
  TMemoryStream w(std::string("x\0y\0z", 5));
  list.LoadFromWStream(w);
  EXPECT_EQ(Joined(list), u"xy");
}

TEST(TfrxWideStrings, FilesRoundTripAndMissingFileRaises) {
  const UnicodeString name = Utf8ToUnicode(testing::TempDir()) + u"/wide_strings.txt";
  TfrxWideStrings list;
  list.SetText(u"один\r\nдва");
  list.SaveToFile(name);
  TfrxWideStrings back;
  back.LoadFromFile(name);
  EXPECT_TRUE(back.Equals(list));
  // Removes the temporary file and also sets up the missing-file case that follows.
  DeleteFile(name);
  EXPECT_THROW(back.LoadFromFile(name), EFOpenError);
}

TEST(TfrxWideStrings, AssignToAndFromStringLists) {
  TStringList plain;
  plain.AddObject(u"x", Tag(1));
  plain.AddObject(u"y", Tag(2));
  TfrxWideStrings wide;
  wide.Add(u"old");
  // Assign replaces the old line and brings the objects along with the text.
  wide.Assign(plain);
  EXPECT_EQ(Joined(wide), u"x|y");
  EXPECT_EQ(wide.Objects(1), Tag(2));

  TStringList target;
  int changes = 0;
  target.OnChange = [&](TStringList&) { ++changes; };
  wide.AssignTo(target);
  EXPECT_EQ(Joined(target), u"x|y");
  EXPECT_EQ(target.Objects(0), Tag(1));
  EXPECT_EQ(changes, 1);  // one change for the whole update

  TfrxWideStrings other;
  wide.AssignTo(other);
  EXPECT_TRUE(other.Equals(wide));
  EXPECT_EQ(other.Objects(1), Tag(2));

  // Lines of another wide list are appended with their objects; a list added to itself doubles.
  other.AddStrings(wide);
  EXPECT_EQ(Joined(other), u"x|y|x|y");
  EXPECT_EQ(other.Objects(3), Tag(2));
  other.AddStrings(other);
  EXPECT_EQ(Joined(other), u"x|y|x|y|x|y|x|y");
  EXPECT_EQ(other.Objects(6), Tag(1));
}

TEST(TfrxWideStrings, StreamProperties) {
  TfrxWideStrings list;
  // Each value is marked as 8-bit or wide. The 8-bit bytes are read here in code page 1251, where
  // CB EE F2 EE EA spells the first line.
  list.ReadStrings({{false, "\xCB\xEE\xF2\xEE\xEA", {}}, {true, {}, u"wide"}});
  EXPECT_EQ(Joined(list), u"Лоток|wide");
  list.ReadUTF8({{false, "\xD0\x9B", {}}});
  EXPECT_EQ(Joined(list), u"Л");
  // A wide value in the UTF8 property goes through the 8-bit page first.
  list.ReadUTF8({{true, {}, u"Р›"}});
  EXPECT_EQ(Joined(list), u"Л");
  list.ReadUTF8W({{true, {}, u"a"}, {true, {}, u"б"}});
  EXPECT_EQ(list.WriteUTF8W(), (std::vector<UnicodeString>{u"a", u"б"}));

  TfrxWideStrings empty;
  // An empty list is not stored. Otherwise the argument is the list to compare with, and equal
  // lines need no storing.
  EXPECT_FALSE(empty.UTF8WStored(nullptr));
  EXPECT_TRUE(list.UTF8WStored(nullptr));
  TfrxWideStrings same;
  same.SetText(u"a\r\nб");
  EXPECT_FALSE(list.UTF8WStored(&same));
  same.Add(u"c");
  EXPECT_TRUE(list.UTF8WStored(&same));
  TStringList plain;
  plain.SetText(u"a\r\nб");
  // A plain TStringList is no match even with the same lines, so the value is stored.
  EXPECT_TRUE(list.UTF8WStored(&plain));
}

TEST(Charsets, CodePagesAndLocaleIdentifiers) {
  struct Case {
    uint8_t charset;
    uint32_t codePage;
  };
  // Charsets 1 and 204 share code page 1251. An unmapped charset, as 99 shows below, raises and
  // does not fall back to a default.
  for (const Case& c : {Case{204, 1251}, Case{1, 1251}, Case{77, 2}, Case{255, 1}, Case{0, 1252}, Case{238, 1250},
                        Case{161, 1253}, Case{128, 932}, Case{222, 874}, Case{186, 1257}}) {
    EXPECT_EQ(frxCharsetToCodePage(c.charset), c.codePage) << int(c.charset);
  }
  EXPECT_THROW(frxCharsetToCodePage(99), EOSError);

  struct Lcid {
    uint32_t charset;
    uint32_t lcid;
  };
  for (const Lcid& c : {Lcid{204, 1049}, Lcid{128, 1041}, Lcid{129, 1042}, Lcid{130, 2066}, Lcid{134, 2052},
                        Lcid{136, 3076}, Lcid{161, 1032}, Lcid{162, 1055}, Lcid{163, 1066}, Lcid{177, 1037},
                        Lcid{178, 13313}, Lcid{186, 1061}, Lcid{222, 1054}, Lcid{238, 1029}, Lcid{0, 1049}}) {
    EXPECT_EQ(frxCharsetToLCID(c.charset), c.lcid) << c.charset;
  }
}

TEST(Charsets, ConversionsByCharsetOrCodePage) {
  EXPECT_EQ(frxCharsetAnsiToWide("\xCB", RUSSIAN_CHARSET), u"Л");
  EXPECT_EQ(frxCharsetAnsiToWide("\x8B", OEM_CHARSET), u"Л");
  // A code page given as third argument wins over the charset: 8B is read in 866, not 1251.
  EXPECT_EQ(frxCharsetAnsiToWide("\x8B", RUSSIAN_CHARSET, 866), u"Л");
  EXPECT_THROW(frxCharsetAnsiToWide("", 99), EOSError);
  // A character the target page lacks becomes a question mark. The same letter has a place in the
  // East European page, where it is E9.
  EXPECT_EQ(frxWideToCharsetAnsi(u"Лé", RUSSIAN_CHARSET), "\xCB?");
  EXPECT_EQ(frxWideToCharsetAnsi(u"é", EASTEUROPE_CHARSET), "\xE9");
  EXPECT_EQ(frxOemToAnsi("\x8B\xAE\xE2\xAE\xAA"), "\xCB\xEE\xF2\xEE\xEA");
  // Only the length is checked: each byte must still give one byte, whatever replaces the
  // character.
  EXPECT_EQ(frxOemToAnsi("\xB0\xB1").size(), 2u);  // box drawing has no place in 1251
}
