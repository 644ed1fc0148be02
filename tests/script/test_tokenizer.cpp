/*
 * Exercises TfsParser, the reader that splits script text into words, numbers, strings, characters
 * and line ends. A settings function configures the parser for one language, SetText loads the
 * text, and the reading calls then move a shared position forward, so their order matters. The
 * table test checks both the token returned and where that position ends up; the other tests cover
 * comments, line ends, report expressions, coordinates, oversized codes and reading beyond the
 * end.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/rtl/Exception.h"
#include "script/fs_iparser.h"

using namespace vemora;

namespace {

// Tokenizer settings of the four languages, as their grammars set them.
void PascalSettings(TfsParser& p) {
  // Pascal's comment marks and hex sign are the parser's defaults, so only keywords need to be
  // added.
  p.Clear();
  for (const char16_t* k : {u"begin", u"end", u"var", u"if", u"then"}) p.AddKeyword(k);
}

void CppSettings(TfsParser& p) {
  p.Clear();
  // Both comment slots get the same pair. If one were left alone, its Pascal default would stay
  // active and an opening brace, for instance, would start a comment.
  p.SetCommentBlock1(u"/*,*/");
  p.SetCommentBlock2(u"/*,*/");
  p.SetStringQuotes(u"\"");
  p.SetHexSequence(u"0x");
  p.SetSpecStrChar(true);
  p.SetCaseSensitive(true);
  for (const char16_t* k : {u"if", u"while", u"return"}) p.AddKeyword(k);
}

void BasicSettings(TfsParser& p) {
  p.Clear();
  p.SetCommentLine1(u"'");
  p.SetCommentLine2(u"rem");
  p.SetCommentBlock1(u"/\\,/\\");
  p.SetCommentBlock2(u"/\\,/\\");
  p.SetStringQuotes(u"\"");
  p.SetHexSequence(u"0x");
  // Line ends have meaning in Basic, so they are not skipped as blanks and have to be read with
  // GetEOL.
  p.SetSkipEOL(false);
  p.SetSkiPChar(u"_");
  for (const char16_t* k : {u"dim", u"if", u"then", u"end", u"rem"}) p.AddKeyword(k);
}

void JsSettings(TfsParser& p) {
  // Must come first, because it switches case sensitivity on and the next line switches it off
  // again.
  CppSettings(p);
  p.SetCaseSensitive(false);
}

enum Reader { rWord, rIdent, rNumber, rString, rChar, rEOL };

UnicodeString Read(TfsParser& p, Reader r) {
  switch (r) {
    case rWord: return p.GetWord();
    case rIdent: return p.GetIdent();
    case rNumber: return p.GetNumber();
    case rString: return p.GetString();
    // GetChar returns the character at the current position, so blanks are skipped explicitly
    // here. The table shows words, numbers and strings passing leading blanks by themselves.
    case rChar: p.SkipSpaces(); return p.GetChar();
    case rEOL: return p.GetEOL() ? u"EOL" : u"";
  }
  return u"";
}

struct TokenCase {
  const char* name;
  std::function<void(TfsParser&)> settings;
  const char16_t* text;
  Reader reader;
  const char16_t* expected;
  // The next unread character after the call. When nothing could be read it shows what was
  // consumed all the same: leading blanks are, and so is a keyword refused as an identifier.
  int positionAfter;  // 1-based
};

}  // namespace

TEST(Tokenizer, ReaderTable) {
  // Strings come back in Pascal quotes whatever the source language, with escapes and character
  // codes already resolved: 'a'#13#10'b' fills columns 1 to 12, so reading stops at 13. Hex
  // numbers likewise come back with a dollar sign, 0x1F as $1F. A number takes no more than is
  // valid: 1..5 yields 1 and leaves both dots for the range, and 1e yields 1 and leaves the e.
  const TokenCase cases[] = {
      // Pascal strings: doubled quote, character codes, mixed pieces.
      {"pas doubled quote", PascalSettings, u"'It''s'", rString, u"'It's'", 8},
      {"pas char codes", PascalSettings, u"'a'#13#10'b' x", rString, u"'a\r\nb'", 13},
      {"pas hex char code", PascalSettings, u"#$41", rString, u"'A'", 5},
      {"pas empty literal", PascalSettings, u"''", rString, u"''", 3},
      {"pas unterminated", PascalSettings, u"  'abc\r\n'", rString, u"", 3},
      {"pas no string", PascalSettings, u"abc", rString, u"", 1},
      {"pas # without number", PascalSettings, u"#x", rString, u"", 1},
      // C++ strings: escapes; a doubled quote joins two runs.
      {"cpp newline escape", CppSettings, u"\"a\\nb\"", rString, u"'a\nb'", 7},
      {"cpp hex escape", CppSettings, u"\"\\x41\\r\\q\"", rString, u"'A\rq'", 11},
      {"cpp x without digits", CppSettings, u"\"\\xg\"", rString, u"'g'", 6},
      {"cpp doubled quote", CppSettings, u"\"a\"\"b\"", rString, u"'ab'", 7},
      {"cpp char code with 0x", CppSettings, u"#0x41", rString, u"'A'", 6},
      // Numbers.
      {"pas integer", PascalSettings, u"  123 ", rNumber, u"123", 6},
      {"pas real", PascalSettings, u"1.5e-3", rNumber, u"1.5e-3", 7},
      {"pas range", PascalSettings, u"1..5", rNumber, u"1", 2},
      {"pas exponent without digits", PascalSettings, u"1e", rNumber, u"1", 2},
      {"pas hex", PascalSettings, u"$1F", rNumber, u"$1F", 4},
      {"pas dollar alone", PascalSettings, u"$", rNumber, u"", 1},
      {"cpp hex", CppSettings, u"0x1F", rNumber, u"$1F", 5},
      {"cpp capital X is not hex", CppSettings, u"0X1F", rNumber, u"0", 2},
      // Words, identifiers and keywords.
      {"pas word", PascalSettings, u"  abc_1+", rWord, u"abc_1", 8},
      {"pas keyword is a word", PascalSettings, u"BEGIN", rWord, u"BEGIN", 6},
      {"pas keyword not ident", PascalSettings, u"Begin x", rIdent, u"", 6},
      {"cpp keyword case", CppSettings, u"If", rIdent, u"If", 3},
      {"cpp keyword exact", CppSettings, u"if", rIdent, u"", 3},
      {"js keyword any case", JsSettings, u"WHILE", rIdent, u"", 6},
      {"word starting with digit", PascalSettings, u"1abc", rWord, u"", 1},
      {"unicode identifier", PascalSettings, u"\u0438\u043C\u044F", rWord, u"\u0438\u043C\u044F", 4},
      // Comments.
      {"pas line comment", PascalSettings, u"// c\r\nx", rWord, u"x", 8},
      {"pas brace comment", PascalSettings, u"{ c } x", rWord, u"x", 8},
      {"pas paren comment", PascalSettings, u"(* c *)x", rWord, u"x", 9},
      {"(*) not closed by itself", PascalSettings, u"(*) x *) y", rWord, u"y", 11},
      {"cpp block comment", CppSettings, u"/* a */ b", rWord, u"b", 10},
      {"unterminated comment", PascalSettings, u"{ never", rWord, u"", 9},
      // BasicScript: rem (lower case only) and continuation.
      {"bas rem comment at text start", BasicSettings, u"remaining\r\nx", rWord, u"x", 13},
      {"bas rem comment after code", BasicSettings, u"y remaining\r\nx", rWord, u"y", 2},
      {"pas brace as last character is no comment", PascalSettings, u" {", rChar, u"{", 3},
      {"bas REM capitals is a word", BasicSettings, u"REM x", rWord, u"REM", 4},
      {"bas continuation", BasicSettings, u"_\r\n  x", rWord, u"x", 7},
      {"bas leading underscore swallowed", BasicSettings, u"_abc", rWord, u"abc", 5},
      {"bas comment after code keeps EOL", BasicSettings, u"x ' c\r\ny", rWord, u"x", 2},
      {"bas eol run", BasicSettings, u"  \r\n\r\n  y", rEOL, u"EOL", 7},
      {"pas no eol (line ends are blanks)", PascalSettings, u"  \r\ny", rEOL, u"", 5},
      // Punctuation.
      {"char", PascalSettings, u" ;", rChar, u";", 3},
      {"char not letter", PascalSettings, u"a", rChar, u"", 1},
  };
  for (const auto& c : cases) {
    TfsParser p;
    c.settings(p);
    p.SetText(c.text);
    EXPECT_EQ(Read(p, c.reader), c.expected) << c.name;
    EXPECT_EQ(p.Position(), c.positionAfter) << c.name;
  }
}

TEST(Tokenizer, BasicCommentsAndLineEnds) {
  // A comment that begins a line disappears with its line end; one after a statement keeps it.
  TfsParser p;
  BasicSettings(p);
  p.SetText(u"x\r\n' whole line\r\ny ' tail\r\nz");
  EXPECT_EQ(p.GetWord(), u"x");
  // One line end is reported although two lie between x and y, because the comment line took its
  // own with it.
  EXPECT_TRUE(p.GetEOL());
  EXPECT_EQ(p.GetWord(), u"y");
  EXPECT_TRUE(p.GetEOL());
  EXPECT_EQ(p.GetWord(), u"z");
  EXPECT_FALSE(p.GetEOL());
}

TEST(Tokenizer, ReportExpression) {
  TfsParser p;
  PascalSettings(p);
  // The expression runs to the angle bracket that matches the one already read. The inner pair
  // around b is counted as nested, and a closing bracket inside single or double quotes is
  // ignored. The final bracket is left for the next GetChar.
  p.SetText(u"<a<b>[c]'>'\">\">tail");
  EXPECT_EQ(p.GetChar(), u"<");
  EXPECT_EQ(p.GetFRString(), u"a<b>[c]'>'\">\"");
  EXPECT_EQ(p.GetChar(), u">");
  // Unterminated: everything to the end.
  p.SetText(u"<abc");
  p.GetChar();
  EXPECT_EQ(p.GetFRString(), u"abc");
  EXPECT_EQ(p.GetChar(), u"");
}

TEST(Tokenizer, Positions) {
  TfsParser p;
  p.SetText(u"ab\ncd");
  p.SetPosition(4);
  EXPECT_EQ(p.GetXYPosition(), u"2:1");
  p.SetPosition(3);
  EXPECT_EQ(p.GetXYPosition(), u"1:3");
  p.SetPosition(1);
  EXPECT_EQ(p.GetXYPosition(), u"1:1");
  p.SetPosition(6);
  EXPECT_EQ(p.GetXYPosition(), u"2:3");
  // The arguments are column then line, the reverse of the line:column text above. A line outside
  // the text, such as 0 or 3, gives -1.
  EXPECT_EQ(p.GetPlainPosition(1, 2), 4);
  EXPECT_EQ(p.GetPlainPosition(3, 1), 3);
  EXPECT_EQ(p.GetPlainPosition(1, 0), -1);
  EXPECT_EQ(p.GetPlainPosition(1, 3), -1);
  // A carriage return counts as a column.
  p.SetText(u"a\r\nb");
  p.SetPosition(4);
  EXPECT_EQ(p.GetXYPosition(), u"2:1");
}

TEST(Tokenizer, OversizedCharacterCodeRaises) {
  TfsParser p;
  PascalSettings(p);
  // Neither this code nor the nine hex digits below fit in 32 bits, so reading must raise and not
  // cut the value down to some other character.
  p.SetText(u"#99999999999");
  EXPECT_THROW(p.GetString(), EConvertError);
  CppSettings(p);
  p.SetText(u"\"\\x123456789\"");
  EXPECT_THROW(p.GetString(), EConvertError);
}

TEST(Tokenizer, SettingsAndDefaults) {
  TfsParser p;
  EXPECT_EQ(p.CommentBlock1(), u"{,}");
  EXPECT_EQ(p.CommentBlock2(), u"(*,*)");
  EXPECT_EQ(p.HexSequence(), u"$");
  EXPECT_TRUE(p.SkipEOL());
  EXPECT_FALSE(p.CaseSensitive());
  // The charset replaces the set of characters that make up a word, so reading stops before d.
  p.ConstructCharset(u"abc");
  p.SetText(u"abcd");
  EXPECT_EQ(p.GetWord(), u"abc");
  p.AddKeyword(u"Then");
  p.AddKeyword(u"and");
  ASSERT_EQ(p.Keywords().size(), 2u);
  // Keywords are kept sorted and not in the order added, so "and" comes before "Then".
  EXPECT_EQ(p.Keywords()[0], u"and");
  EXPECT_TRUE(p.IsKeyWord(u"THEN"));
  // Case is decided at lookup and the stored spelling is kept, so the switch affects keywords that
  // were added earlier.
  p.SetCaseSensitive(true);
  EXPECT_FALSE(p.IsKeyWord(u"THEN"));
  EXPECT_TRUE(p.IsKeyWord(u"Then"));
  p.Clear();
  EXPECT_TRUE(p.Keywords().empty());
}

TEST(Tokenizer, ReadingPastTheEndActsLikeTheTerminator) {
  TfsParser p;
  PascalSettings(p);
  p.SetText(u"x { ");
  EXPECT_EQ(p.GetWord(), u"x");
  EXPECT_EQ(p.GetWord(), u"");
  // The text has four characters. The unclosed comment carries the position beyond them, and the
  // readers below must then return empty results and not touch memory past the text.
  EXPECT_GT(p.Position(), 4);
  EXPECT_EQ(p.GetChar(), u"");
  EXPECT_EQ(p.GetNumber(), u"");
  EXPECT_EQ(p.GetString(), u"");
  EXPECT_FALSE(p.GetEOL());
}

TEST(Tokenizer, LongContinuationRunDoesNotRecurse) {
  TfsParser p;
  BasicSettings(p);
  // Each underscore counts as a continuation mark to be skipped. With one nested call per mark, a
  // run of this length could exhaust the stack.
  UnicodeString text(200000, u'_');
  text += u"x";
  p.SetText(text);
  EXPECT_EQ(p.GetWord(), u"x");
}
