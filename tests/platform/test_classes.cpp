/*
 * Exercises a list of raw pointers and a list of strings with small fixed contents and compares
 * the outcome with literal results. Many string tests flatten the list into one bar-separated
 * text, so order, content and empty lines show in a single comparison. Later cases write a list as
 * text, comma text, bytes or a file and read it back. No list is shared between tests, so they can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Streams.h"

using namespace vemora;

namespace {

// The bar goes before each line but the first, so an empty list and a list with one empty line
// both give an empty text; only Count() tells them apart.
UnicodeString Joined(const TStrings& list) {
  UnicodeString out;
  for (int i = 0; i < list.Count(); ++i) {
    if (i) out += u"|";
    out += list[i];
  }
  return out;
}

void* Tag(intptr_t v) { return reinterpret_cast<void*>(v); }

}  // namespace

TEST(TList, AddInsertDeleteRemoveAndIndexErrors) {
  int a, b, c;
  TList list;
  EXPECT_EQ(list.Add(&a), 0);
  EXPECT_EQ(list.Add(&c), 1);
  list.Insert(1, &b);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list[1], &b);
  EXPECT_EQ(list.IndexOf(&c), 2);
  EXPECT_EQ(list.Remove(&a), 0);
  EXPECT_EQ(list.Remove(&a), -1);
  EXPECT_EQ(list.First(), &b);
  EXPECT_EQ(list.Last(), &c);
  list.Move(0, 1);
  EXPECT_EQ(list[0], &c);
  list.Add(nullptr);
  list.Pack();
  EXPECT_EQ(list.Count(), 2);
  try {
    list.Get(5);
    // FAIL() ends the test if Get returns; without it a missing exception would go unnoticed.
    FAIL();
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (5)");
  }
  EXPECT_THROW(list.Delete(-1), EListError);
  EXPECT_THROW(list.Insert(3, &a), EListError);
}

TEST(TList, SortUsesTheGivenComparison) {
  int values[] = {3, 1, 2};
  TList list;
  for (int& v : values) list.Add(&v);
  list.Sort([](void* x, void* y) { return *static_cast<int*>(x) - *static_cast<int*>(y); });
  EXPECT_EQ(*static_cast<int*>(list[0]), 1);
  EXPECT_EQ(*static_cast<int*>(list[2]), 3);
}

TEST(CompareTextUnicode, IgnoresCaseInCyrillicAndLatin) {
  EXPECT_EQ(CompareTextUnicode(u"Привет World", u"пРИВЕТ world"), 0);
  EXPECT_EQ(CompareTextUnicode(u"ёж", u"ЁЖ"), 0);
  EXPECT_LT(CompareTextUnicode(u"abc", u"ABD"), 0);
  EXPECT_GT(CompareTextUnicode(u"abcd", u"ABC"), 0);
  // By code point small а (U+0430) comes after capital Б (U+0411), so this holds only if case is
  // folded before comparing.
  EXPECT_LT(CompareTextUnicode(u"а", u"Б"), 0);
}

TEST(TStringList, UnsortedListKeepsOrderAndFindsWithoutCase) {
  TStringList list;
  list.Add(u"Bravo");
  list.Add(u"alpha");
  list.Insert(0, u"Charlie");
  EXPECT_EQ(Joined(list), u"Charlie|Bravo|alpha");
  EXPECT_EQ(list.IndexOf(u"ALPHA"), 2);
  EXPECT_EQ(list.IndexOf(u"delta"), -1);
  list.Delete(0);
  EXPECT_EQ(Joined(list), u"Bravo|alpha");
  list.SetStrings(0, u"Beta");
  EXPECT_EQ(list[0], u"Beta");
  try {
    list.Delete(7);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (7)");
  }
}

TEST(TStringList, SortedListWithDuplicateRules) {
  struct Case {
    TDuplicates mode;
    int count;
    bool throws;
  };
  // APPLE equals the stored Apple when case is ignored. With dupIgnore it is dropped and Add gives
  // the existing index 0; with dupAccept it becomes a fourth line; with dupError Add raises and
  // the count stays 3.
  for (const Case& c : {Case{dupIgnore, 3, false}, Case{dupAccept, 4, false}, Case{dupError, 3, true}}) {
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(c.mode);
    list.Add(u"pear");
    list.Add(u"Apple");
    list.Add(u"Яблоко");
    if (c.throws) {
      try {
        list.Add(u"APPLE");
        FAIL();
      } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "String list does not allow duplicates");
      }
    } else {
      const int index = list.Add(u"APPLE");
      EXPECT_EQ(index, 0);
    }
    EXPECT_EQ(list.Count(), c.count);
    EXPECT_EQ(CompareTextUnicode(list[0], u"apple"), 0);
    // An accepted duplicate goes in front of its equal, which moves Apple from 0 to 1.
    EXPECT_EQ(list[c.mode == dupAccept ? 1 : 0], u"Apple");
    EXPECT_EQ(list[list.Count() - 1], u"Яблоко");
  }
}

TEST(TStringList, FindGivesInsertionPointAndSortedInsertIsRefused) {
  TStringList list;
  list.SetCommaText(u"d,b,a,c");
  list.SetSorted(true);
  EXPECT_EQ(Joined(list), u"a|b|c|d");
  int index = -1;
  EXPECT_TRUE(list.Find(u"C", index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(list.Find(u"bb", index));
  // On a miss, index is the place to insert: bb belongs between b at 1 and c at 2, so it is 2. The
  // hit on c gave 2 as well, so only the returned bool tells them apart.
  EXPECT_EQ(index, 2);
  EXPECT_THROW(list.Insert(0, u"x"), EListError);
  EXPECT_EQ(list.IndexOf(u"D"), 3);
}

TEST(TStringList, CaseSensitiveComparesOrdinally) {
  TStringList list;
  list.SetCaseSensitive(true);
  list.Add(u"abc");
  EXPECT_EQ(list.IndexOf(u"ABC"), -1);
  list.SetSorted(true);
  list.Add(u"ABC");
  EXPECT_EQ(Joined(list), u"ABC|abc");
  list.SetCaseSensitive(false);
  EXPECT_EQ(list.IndexOf(u"Abc"), list.IndexOf(u"abc"));
}

TEST(TStringList, ObjectsTravelWithTheirLines) {
  TStringList list;
  list.AddObject(u"b", Tag(2));
  list.AddObject(u"a", Tag(1));
  list.SetSorted(true);
  EXPECT_EQ(list.Objects(0), Tag(1));
  EXPECT_EQ(list.IndexOfObject(Tag(2)), 1);
  list.SetObjects(1, Tag(7));
  EXPECT_EQ(list.Objects(1), Tag(7));
  TStringList copy;
  copy.Assign(list);
  EXPECT_EQ(copy.Objects(1), Tag(7));
  EXPECT_TRUE(copy.Equals(list));
}

TEST(TStringList, NamesAndValues) {
  TStringList list;
  list.SetText(u"Key=Value\r\nempty=\r\nnoequals\r\nx=a=b");
  EXPECT_EQ(list.Names(0), u"Key");
  EXPECT_EQ(list.Names(2), u"");
  EXPECT_EQ(list.Values(u"KEY"), u"Value");
  EXPECT_EQ(list.Values(u"x"), u"a=b");
  EXPECT_EQ(list.ValueFromIndex(3), u"a=b");
  EXPECT_EQ(list.ValueFromIndex(2), u"");
  EXPECT_EQ(list.IndexOfName(u"empty"), 1);
  list.SetValues(u"new", u"1");
  EXPECT_EQ(list[4], u"new=1");
  list.SetValues(u"Key", u"2");
  EXPECT_EQ(list[0], u"Key=2");
  // An empty value removes the whole line, so "empty=" moves up to index 0, where the next step
  // changes it.
  list.SetValues(u"Key", u"");
  EXPECT_EQ(list.IndexOfName(u"Key"), -1);
  list.SetValueFromIndex(0, u"z");
  EXPECT_EQ(list[0], u"empty=z");
}

TEST(TStrings, TextJoinsWithCrLfAndSplitsAtAnyBreak) {
  struct Case {
    const char16_t* text;
    const char16_t* lines;
    int count;
  };
  // CR LF counts as one break but LF CR as two, which leaves an empty line between a and b. A
  // break at the end closes the last line and starts no new one, so CR LF alone is one empty line.
  const Case cases[] = {
      {u"a\r\nb\r\n", u"a|b", 2}, {u"a\rb\nc", u"a|b|c", 3}, {u"a\n\rb", u"a||b", 3},
      {u"", u"", 0},              {u"\r\n", u"", 1},         {u"x", u"x", 1},
  };
  for (const auto& c : cases) {
    TStringList list;
    list.SetText(c.text);
    EXPECT_EQ(list.Count(), c.count) << UnicodeToUtf8(c.text);
    EXPECT_EQ(Joined(list), c.lines);
  }
  TStringList list;
  list.Add(u"a");
  list.Add(u"b");
  EXPECT_EQ(list.Text(), u"a\r\nb\r\n");
}

TEST(TStrings, CommaTextQuotesWhatNeedsIt) {
  TStringList list;
  list.Add(u"plain");
  list.Add(u"with blank");
  list.Add(u"a,b");
  list.Add(u"say \"hi\"");
  list.Add(u"");
  // A blank, a comma or a quote makes a line quoted, with inner quotes doubled. The empty last
  // line is just the final comma, which reading turns back into an empty line.
  EXPECT_EQ(list.CommaText(), u"plain,\"with blank\",\"a,b\",\"say \"\"hi\"\"\",");
  TStringList back;
  back.SetCommaText(list.CommaText());
  EXPECT_TRUE(back.Equals(list)) << UnicodeToUtf8(back.CommaText());

  TStringList single;
  single.Add(u"");
  // Without the quotes this would look the same as the text of an empty list.
  EXPECT_EQ(single.CommaText(), u"\"\"");
}

TEST(TStrings, SetCommaTextSplitsAtBlanksUnlessQuoted) {
  struct Case {
    const char16_t* text;
    const char16_t* lines;
  };
  // Blanks beside a comma add no empty items, but two commas in a row or one at the end do. A
  // missing closing quote takes the rest of the text.
  const Case cases[] = {
      {u"a b,c", u"a|b|c"},
      {u"  a , b ", u"a|b"},
      {u"\"x y\",z", u"x y|z"},
      {u"a,", u"a|"},
      {u"a,,b", u"a||b"},
      {u"\"unterminated", u"unterminated"},
  };
  for (const auto& c : cases) {
    TStringList list;
    list.SetCommaText(c.text);
    EXPECT_EQ(Joined(list), c.lines) << UnicodeToUtf8(c.text);
  }
}

TEST(TStrings, DelimitedTextWithOwnDelimiterAndQuote) {
  TStringList list;
  list.SetDelimiter(u';');
  list.SetQuoteChar(u'\'');
  list.SetDelimitedText(u"one;'two;three';four five");
  EXPECT_EQ(Joined(list), u"one|two;three|four|five");
  list.SetStrictDelimiter(true);
  list.SetDelimitedText(u"one; two ;three");
  EXPECT_EQ(Joined(list), u"one| two |three");
  EXPECT_EQ(list.DelimitedText(), u"one; two ;three");
}

TEST(TStrings, StreamsAreUtf8AndRecogniseByteOrderMarks) {
  struct Case {
    std::string bytes;
    const char16_t* lines;
  };
  // The letter л is U+043B, so UTF-16 stores it as 3B 04 after the mark FF FE and as 04 3B after
  // FE FF. Without a mark the bytes are read as UTF-8. The third case gives its length because its
  // zero bytes would otherwise end the string early.
  const Case cases[] = {
      {"\xEF\xBB\xBF\xD0\xBB\xD0\xBE\xD1\x82\xD0\xBE\xD0\xBA\r\nx", u"лоток|x"},
      {"\xD0\xBB\xD0\xBE\xD1\x82\xD0\xBE\xD0\xBA\nx", u"лоток|x"},
      {std::string("\xFF\xFE\x3B\x04\x0D\x00\x0A\x00x\x00", 10), u"л|x"},
      {std::string("\xFE\xFF\x04\x3B", 4), u"л"},
  };
  for (const auto& c : cases) {
    TMemoryStream m(c.bytes);
    TStringList list;
    list.LoadFromStream(m);
    EXPECT_EQ(Joined(list), c.lines);
  }
  TStringList list;
  list.Add(u"лоток");
  TMemoryStream out;
  list.SaveToStream(out);
  EXPECT_EQ(out.DataString(), "\xD0\xBB\xD0\xBE\xD1\x82\xD0\xBE\xD0\xBA\r\n");
}

TEST(TStrings, FilesRoundTrip) {
  const UnicodeString name = Utf8ToUnicode(testing::TempDir()) + u"/strings_round_trip.txt";
  TStringList list;
  list.SetCommaText(u"один,два,три");
  list.SaveToFile(name);
  TStringList back;
  back.LoadFromFile(name);
  EXPECT_TRUE(back.Equals(list));
  DeleteFile(name);
  EXPECT_THROW(back.LoadFromFile(name), EFOpenError);
}

TEST(TStringList, ChangeEventsWaitForEndUpdate) {
  TStringList list;
  int changes = 0;
  list.OnChange = [&](TStringList&) { ++changes; };
  list.Add(u"a");
  EXPECT_EQ(changes, 1);
  list.BeginUpdate();
  list.Add(u"b");
  list.Add(u"c");
  EXPECT_EQ(changes, 1);
  list.EndUpdate();
  EXPECT_EQ(changes, 2);
}

TEST(TStringList, CustomSortAndMove) {
  TStringList list;
  list.SetCommaText(u"10,9,100");
  // The callback gets indexes, not strings. Comparing as numbers gives 9, 10, 100, where text
  // order would give 10, 100, 9.
  list.CustomSort([](TStringList& l, int a, int b) {
    return std::stoi(UnicodeToUtf8(l[a])) - std::stoi(UnicodeToUtf8(l[b]));
  });
  EXPECT_EQ(Joined(list), u"9|10|100");
  // Move shifts the lines in between: 9 goes to the end and the others move up. Exchange below
  // swaps just the two ends.
  list.Move(0, 2);
  EXPECT_EQ(Joined(list), u"10|100|9");
  list.Exchange(0, 2);
  EXPECT_EQ(Joined(list), u"9|100|10");
}
