#pragma once
// TfsParser: a configurable scanner over one UTF-16 source text. It has no fixed token set:
// the grammar-driven parser asks it, at the current position, for a character, a word, an
// identifier, a number, a string, a line end or a bracketed report expression, and backtracks
// by setting Position back. Comment markers, quotes, the hexadecimal prefix, escapes, line
// handling, case sensitivity and keywords come from a language grammar.
//
// Positions are 1-based indexes into the text. Every reader leaves the position after what it
// read; a reader that finds nothing returns the empty string (or false) and leaves the position
// where it was, except for the blanks it skipped.

#include <bitset>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "platform/rtl/UnicodeString.h"

namespace vemora {

// Byte values (low 8 bits of a character) that may continue an identifier.
using TfsIdentifierCharset = std::bitset<256>;

class TfsParser {
 public:
  TfsParser();

  // Restores the defaults: no keywords, no backslash escapes, case ignored, "//" line comments,
  // "{,}" and "(*,*)" block comments, "$" hexadecimal prefix, identifiers of digits, ASCII
  // letters and "_", no continuation character, line ends are blanks, "'" quotes, blanks
  // skipped. UseY and the text stay.
  void Clear();
  // Copies every setting of source (keywords included) but not its text, position or UseY.
  void AssignSettings(const TfsParser& source);
  // The identifier characters become exactly the characters of s (low 8 bits each).
  void ConstructCharset(const UnicodeString& s);

  // Skips blanks, line continuations and comments; the token start becomes the position.
  void SkipSpaces();
  // SkipSpaces, then the whole run of CR and LF characters when one follows.
  bool GetEOL();
  // An identifier-shaped word (keywords included).
  UnicodeString GetWord();
  // The next token, not taken: the character it starts with after blanks and comments (0 at
  // the end of the text) and, when that character starts a word, the word (else empty).
  // Start is where the token starts.
  UnicodeStringView PeekToken(char16_t& first, int& start);
  // GetWord, but the empty string for a keyword (the position stays after the word).
  UnicodeString GetIdent();
  bool IsKeyWord(const UnicodeString& s) const;
  // One punctuation character (codes 33-47, 58-64, 91-96, 123-126); blanks are not skipped.
  UnicodeString GetChar();
  static bool IsPunctuation(char16_t c);
  // Number text; hexadecimal numbers always come back with the prefix "$".
  UnicodeString GetNumber();
  // A string literal's value wrapped in apostrophes ('' for an empty literal; empty when
  // there is none). Raises EConvertError for a character code beyond 32-bit signed.
  UnicodeString GetString();
  // Called right after an opening "<": the text up to the matching ">" (not consumed).
  UnicodeString GetFRString();
  // The current position as "line:column".
  UnicodeString GetXYPosition() const;
  // The same text, valid until the next call.
  UnicodeStringView XYPositionView() const;
  // The position of column x on line y, or -1 when the line does not exist.
  int GetPlainPosition(int x, int y) const;

  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool v) { FCaseSensitive = v; }
  const UnicodeString& CommentBlock1() const { return FCommentBlock1; }
  void SetCommentBlock1(const UnicodeString& v);
  const UnicodeString& CommentBlock2() const { return FCommentBlock2; }
  void SetCommentBlock2(const UnicodeString& v);
  const UnicodeString& CommentLine1() const { return FCommentLine1; }
  void SetCommentLine1(const UnicodeString& v) { FCommentLine1 = v; }
  const UnicodeString& CommentLine2() const { return FCommentLine2; }
  void SetCommentLine2(const UnicodeString& v) { FCommentLine2 = v; }
  const UnicodeString& HexSequence() const { return FHexSequence; }
  void SetHexSequence(const UnicodeString& v) { FHexSequence = v; }
  const TfsIdentifierCharset& IdentifierCharset() const { return FIdentifierCharset; }
  void SetIdentifierCharset(const TfsIdentifierCharset& v) { FIdentifierCharset = v; }
  // The reserved words, sorted ignoring case.
  const std::vector<UnicodeString>& Keywords() const { return FKeywords; }
  void AddKeyword(const UnicodeString& word);
  int Position() const { return FPosition; }
  void SetPosition(int v) { FPosition = v; FLastPosition = v; }
  const UnicodeString& SkiPChar() const { return FSkiPChar; }
  void SetSkiPChar(const UnicodeString& v) { FSkiPChar = v; }
  bool SkipEOL() const { return FSkipEOL; }
  void SetSkipEOL(bool v) { FSkipEOL = v; }
  bool SkipSpace() const { return FSkipSpace; }
  void SetSkipSpace(bool v) { FSkipSpace = v; }
  const UnicodeString& StringQuotes() const { return FStringQuotes; }
  void SetStringQuotes(const UnicodeString& v) { FStringQuotes = v; }
  // The source text without the terminator.
  UnicodeString Text() const { return FText.substr(0, static_cast<size_t>(FSize)); }
  void SetText(const UnicodeString& v);
  bool UseY() const { return FUseY; }
  void SetUseY(bool v) { FUseY = v; }
  bool SpecStrChar() const { return FSpecStrChar; }
  void SetSpecStrChar(bool v) { FSpecStrChar = v; }
  int Size() const { return FSize; }
  // The character at the current position, not taken.
  char16_t PeekChar() const { return Ch(FPosition); }

 private:
  // Character at a 1-based position; the terminator (0) anywhere outside the text.
  char16_t Ch(int pos) const {
    return (pos >= 1 && pos <= FSize) ? FText[static_cast<size_t>(pos - 1)] : u'\0';
  }
  bool IsBlank(char16_t c) const {
    return c <= 32 && !(c == u'\r' && !FSkipEOL);
  }
  bool IsIdentStart(char16_t c) const;
  bool IsIdentChar(char16_t c) const;
  bool StartsAt(int pos, const UnicodeString& s) const;
  // Reads an integer as GetNumber step 2 does; false (position unchanged) when there is none.
  bool ReadInteger();
  UnicodeString Slice(int from, int to) const;  // [from, to) in 1-based positions

  bool FCaseSensitive = false;
  UnicodeString FCommentBlock1, FCommentBlock11, FCommentBlock12;
  UnicodeString FCommentBlock2, FCommentBlock21, FCommentBlock22;
  UnicodeString FCommentLine1, FCommentLine2;
  UnicodeString FHexSequence;
  TfsIdentifierCharset FIdentifierCharset;
  std::vector<UnicodeString> FKeywords;
  std::unordered_set<UnicodeString> FKeywordsExact;  // as written
  std::unordered_set<UnicodeString> FKeywordsUpper;  // upper-cased
  int FLastPosition = 1;
  int FPosition = 1;
  int FSize = 0;
  UnicodeString FSkiPChar;
  bool FSkipEOL = true;
  bool FSkipSpace = true;
  UnicodeString FStringQuotes;
  UnicodeString FText;  // the source followed by one NUL
  bool FUseY = true;
  std::vector<int> FYList;  // 0, then the position of every line feed
  // The walk asks for positions in nearly ascending order: the line found last is tried first.
  mutable size_t FYLine = 1;
  mutable char16_t FXYText[24];
  bool FSpecStrChar = false;
};

}  // namespace vemora
