/*
 * Fixes the exact results of the text, number and file name helpers, with the format settings of a
 * Russian desktop as the expected defaults. The tests are plain tables of input and output that
 * share no state. They separate helpers that fold or compare only ASCII letters from the Ansi ones
 * that also know Cyrillic, Greek and accented Latin. String positions count from 1 throughout, and
 * 0 means not found.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace vemora;

namespace {

TEST(SysUtils, RussianDesktopSettings) {
  const TFormatSettings& fs = FormatSettings();
  EXPECT_EQ(fs.DecimalSeparator, u',');
  // A no-break space, which looks like a plain one but does not compare equal to it.
  EXPECT_EQ(fs.ThousandSeparator, u'\u00A0');
  EXPECT_EQ(fs.DateSeparator, u'.');
  EXPECT_EQ(fs.TimeSeparator, u':');
  EXPECT_EQ(fs.ShortDateFormat, u"dd.MM.yyyy");
  EXPECT_EQ(fs.LongDateFormat, u"d MMMM yyyy 'г.'");
  EXPECT_EQ(fs.ShortTimeFormat, u"H:mm");
  EXPECT_EQ(fs.LongTimeFormat, u"H:mm:ss");
  EXPECT_EQ(fs.CurrencyString, u"₽");
  EXPECT_EQ(fs.CurrencyFormat, 3);
  EXPECT_EQ(fs.NegCurrFormat, 8);
  EXPECT_EQ(fs.CurrencyDecimals, 2);
  EXPECT_EQ(fs.LongMonthNames[0], u"Январь");
  EXPECT_EQ(fs.ShortMonthNames[11], u"дек");
  // The day names start with Sunday, so Monday is at index 1.
  EXPECT_EQ(fs.LongDayNames[0], u"воскресенье");
  EXPECT_EQ(fs.ShortDayNames[1], u"Пн");
  EXPECT_EQ(fs.TwoDigitYearCenturyWindow, 50);
}

TEST(IntToStr, DecimalAndHexadecimal) {
  EXPECT_EQ(IntToStr(0), u"0");
  EXPECT_EQ(IntToStr(-42), u"-42");
  // The lowest value has no positive counterpart in 64 bits, so simply negating it before printing
  // would overflow.
  EXPECT_EQ(IntToStr(INT64_MIN), u"-9223372036854775808");
  EXPECT_EQ(UIntToStr(UINT64_MAX), u"18446744073709551615");
  EXPECT_EQ(IntToHex(255, 4), u"00FF");
  // The second argument is a minimum: short numbers are padded with zeros, longer ones are never
  // cut. That is why -1 gives all sixteen digits of its 64-bit form.
  EXPECT_EQ(IntToHex(0xABCDEF, 2), u"ABCDEF");
  EXPECT_EQ(IntToHex(-1, 2), u"FFFFFFFFFFFFFFFF");
}

TEST(StrToInt, DecimalHexadecimalAndErrors) {
  struct Case {
    const char* Text;
    // Hexadecimal input may fill all 32 bits and is read as a bit pattern, so $FFFFFFFF is -1,
    // while a decimal has to fit the signed range. A leading blank is accepted.
    int32_t Value;
  } good[] = {
      {"0", 0},       {"42", 42},      {"-12", -12},        {"+7", 7},
      {" 12", 12},    {"$FF", 255},    {"$ff", 255},        {"0xFF", 255},
      {"xFF", 255},   {"-$10", -16},   {"$FFFFFFFF", -1},   {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
  };
  for (const auto& c : good) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(StrToInt(U8(c.Text)), c.Value);
  }
  // A trailing blank is refused although a leading one is not. 2147483648 is one past the largest
  // value, and $100000000 needs 33 bits.
  for (const char* bad : {"", " ", "12 ", "1.5", "abc", "$", "0x", "2147483648", "$100000000", "1e3", "--1"}) {
    SCOPED_TRACE(bad);
    int32_t v;
    EXPECT_FALSE(TryStrToInt(U8(bad), v));
  }
  try {
    (void)StrToInt(u"abc");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
  }
  // The same text is refused by the 32-bit version above.
  EXPECT_EQ(StrToInt64(u"2147483648"), 2147483648LL);
  EXPECT_EQ(StrToInt64(u"-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(StrToInt64(u"$FFFFFFFFFFFFFFFF"), -1);
  EXPECT_THROW((void)StrToInt64(u"9223372036854775808"), EConvertError);
  EXPECT_EQ(StrToIntDef(u"x", 7), 7);
  EXPECT_EQ(StrToIntDef(u"8", 7), 8);
  EXPECT_EQ(StrToInt64Def(u"", -1), -1);
}

TEST(StrToBool, WordsAndNumbers) {
  EXPECT_TRUE(StrToBool(u"True"));
  EXPECT_TRUE(StrToBool(u"TRUE"));
  EXPECT_FALSE(StrToBool(u"false"));
  // Numbers count as well as words, so the "-1" that BoolToStr writes for true reads back as true.
  EXPECT_TRUE(StrToBool(u"-1"));
  EXPECT_FALSE(StrToBool(u"0"));
  EXPECT_THROW((void)StrToBool(u"yes"), EConvertError);
  EXPECT_EQ(BoolToStr(true), u"-1");
  EXPECT_EQ(BoolToStr(false), u"0");
  EXPECT_EQ(BoolToStr(true, true), u"True");
}

TEST(LetterCase, AsciiAndFullForms) {
  EXPECT_EQ(UpperCase(u"abc Где"), u"ABC Где");
  EXPECT_EQ(LowerCase(u"ABC ГДЕ"), u"abc ГДЕ");
  // Letters are mapped one to one: ß has no single capital and stays, and the final sigma ς
  // becomes the ordinary Σ.
  EXPECT_EQ(AnsiUpperCase(U8("лоток ёж straße ÿ αβγ ς ї")), U8("ЛОТОК ЁЖ STRAßE Ÿ ΑΒΓ Σ Ї"));
  EXPECT_EQ(AnsiLowerCase(U8("ЛОТОК ЁЖ ÀÉ ΑΒΓ Ї Ł")), U8("лоток ёж àé αβγ ї ł"));
  EXPECT_EQ(AnsiUpperCase(U8("ąčęł")), U8("ĄČĘŁ"));
}

TEST(Trim, DropsBlanksAndControlCharacters) {
  EXPECT_EQ(Trim(u" \t a b \r\n"), u"a b");
  EXPECT_EQ(TrimLeft(u"  a "), u"a ");
  EXPECT_EQ(TrimRight(u"  a "), u"  a");
  EXPECT_EQ(Trim(u"   "), u"");
  EXPECT_EQ(Trim(u"\u00A0a"), u"\u00A0a");  // a no-break space is not a blank here
}

TEST(Compare, OrdinalAndLinguistic) {
  // By code, B (66) comes before a (97); CompareText below folds case first and puts a before B.
  EXPECT_LT(CompareStr(u"B", u"a"), 0);
  EXPECT_EQ(CompareStr(u"a", u"a"), 0);
  EXPECT_GT(CompareStr(u"ab", u"a"), 0);
  EXPECT_EQ(CompareText(u"abc", u"ABC"), 0);
  EXPECT_NE(CompareText(u"где", u"ГДЕ"), 0);  // only ASCII letters fold
  EXPECT_LT(CompareText(u"a", u"B"), 0);
  EXPECT_TRUE(SameText(u"Memo1", u"MEMO1"));
  EXPECT_FALSE(SameText(u"Memo1", u"Memo2"));
  EXPECT_EQ(AnsiCompareText(u"где", u"ГДЕ"), 0);
  // The letter ё sorts between е and ж as in the alphabet, although its code lies after that of я.
  EXPECT_LT(AnsiCompareText(u"ель", u"ёж"), 0);
  EXPECT_LT(AnsiCompareText(u"ёж", u"жук"), 0);
  // Case decides only between equal letters, lower case first; otherwise the letter decides, so A
  // comes before b.
  EXPECT_LT(AnsiCompareStr(u"a", u"A"), 0);
  EXPECT_LT(AnsiCompareStr(u"A", u"b"), 0);
  EXPECT_GT(AnsiCompareStr(u"b", u"A"), 0);
  EXPECT_EQ(AnsiCompareStr(u"Да", u"Да"), 0);
  EXPECT_TRUE(AnsiSameText(u"ДА", u"да"));
}

TEST(Strings, PositionsAndPieces) {
  EXPECT_EQ(Pos(u"c", u"abc"), 3);
  EXPECT_EQ(Pos(u"C", u"abc"), 0);
  EXPECT_EQ(Pos(u"", u"abc"), 0);
  // The search starts at position 3 and skips the b at 2, but the result still counts from the
  // start of the whole string.
  EXPECT_EQ(Pos(u"b", u"abcb", 3), 4);
  EXPECT_EQ(Copy(u"abcdef", 2, 3), u"bcd");
  // A start below 1 is treated as 1 and the count is not shortened, so -5 also gives two
  // characters.
  EXPECT_EQ(Copy(u"abcdef", 0, 2), u"ab");
  EXPECT_EQ(Copy(u"abcdef", -5, 2), u"ab");
  EXPECT_EQ(Copy(u"abcdef", 5, 100), u"ef");
  EXPECT_EQ(Copy(u"abcdef", 7, 1), u"");
  EXPECT_EQ(Copy(u"abcdef", 2, -1), u"");
  UnicodeString s = u"abcdef";
  Delete(s, 2, 2);
  EXPECT_EQ(s, u"adef");
  Delete(s, 3, 100);
  EXPECT_EQ(s, u"ad");
  // Unlike Copy, Delete does nothing when the position is below 1.
  Delete(s, 0, 1);
  EXPECT_EQ(s, u"ad");
  Insert(u"XY", s, 2);
  EXPECT_EQ(s, u"aXYd");
  // A position past the end appends.
  Insert(u"!", s, 100);
  EXPECT_EQ(s, u"aXYd!");
  EXPECT_EQ(StringOfChar(u'-', 3), u"---");
  EXPECT_EQ(StringOfChar(u'-', -3), u"");
  EXPECT_TRUE(IsDelimiter(u",;", u"a;b", 2));
  EXPECT_FALSE(IsDelimiter(u",;", u"a;b", 1));
  EXPECT_FALSE(IsDelimiter(u",;", u"a;b", 4));
  EXPECT_EQ(LastDelimiter(u"./", u"/a/b.c.txt"), 7);
  EXPECT_EQ(LastDelimiter(u"x", u"abc"), 0);
}

TEST(Strings, ReplaceAndQuote) {
  EXPECT_EQ(StringReplace(u"a-b-c", u"-", u"+", 0), u"a+b-c");
  EXPECT_EQ(StringReplace(u"a-b-c", u"-", u"+", rfReplaceAll), u"a+b+c");
  EXPECT_EQ(StringReplace(u"Да да ДА", u"да", u"нет", rfReplaceAll | rfIgnoreCase), u"нет нет нет");
  // Inserted text is not searched again, so each of the three letters is doubled once and the call
  // ends.
  EXPECT_EQ(StringReplace(u"aaa", u"a", u"aa", rfReplaceAll), u"aaaaaa");
  EXPECT_EQ(StringReplace(u"abc", u"", u"x", rfReplaceAll), u"abc");
  EXPECT_EQ(QuotedStr(u"it's"), u"'it''s'");
  EXPECT_EQ(AnsiQuotedStr(u"a\"b", u'"'), u"\"a\"\"b\"");
  EXPECT_EQ(AnsiDequotedStr(u"'it''s'", u'\''), u"it's");
  // Text without an opening quote, or without a closing one, comes back unchanged; anything after
  // the closing quote is dropped.
  EXPECT_EQ(AnsiDequotedStr(u"plain", u'\''), u"plain");
  EXPECT_EQ(AnsiDequotedStr(u"'open", u'\''), u"'open");
  EXPECT_EQ(AnsiDequotedStr(u"'a'rest", u'\''), u"a");
}

TEST(FileNames, SlashDelimitsFolders) {
  EXPECT_EQ(ExtractFileName(u"/tmp/dir/report.fr3"), u"report.fr3");
  EXPECT_EQ(ExtractFileName(u"report.fr3"), u"report.fr3");
  EXPECT_EQ(ExtractFilePath(u"/tmp/dir/report.fr3"), u"/tmp/dir/");
  EXPECT_EQ(ExtractFilePath(u"report.fr3"), u"");
  EXPECT_EQ(ExtractFileDir(u"/tmp/dir/report.fr3"), u"/tmp/dir");
  // The root keeps its slash, since removing it would leave an empty path.
  EXPECT_EQ(ExtractFileDir(u"/report.fr3"), u"/");
  EXPECT_EQ(ExtractFileExt(u"/tmp/a.b/report.fr3"), u".fr3");
  // The dot in the folder name a.b is not taken for the start of an extension.
  EXPECT_EQ(ExtractFileExt(u"/tmp/a.b/report"), u"");
  EXPECT_EQ(ChangeFileExt(u"/tmp/a.b/report.fr3", u".pdf"), u"/tmp/a.b/report.pdf");
  EXPECT_EQ(ChangeFileExt(u"/tmp/a.b/report", u".pdf"), u"/tmp/a.b/report.pdf");
  // Only the last extension is replaced, and an empty one removes it together with its dot.
  EXPECT_EQ(ChangeFileExt(u"x.tar.gz", u""), u"x.tar");
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"/tmp"), u"/tmp/");
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"/tmp/"), u"/tmp/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter(u"/tmp/"), u"/tmp");
  EXPECT_EQ(ExcludeTrailingPathDelimiter(u"/"), u"/");
}

}  // namespace
