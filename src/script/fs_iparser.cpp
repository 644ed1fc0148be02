/*
 * Scans one source text on demand: a caller asks for a kind of token, and the reader either moves
 * FPosition past it or reports nothing. SetText stores the text with a terminator and records
 * where its lines end, which the position methods later turn into line and column. SkipSpaces
 * swallows blanks, continuations and comments in one loop and is the first step of the word,
 * number, string and line-end readers. Ch, StartsAt and Slice do the bounds checking, so readers
 * can look ahead past the end.
 */
#include "script/fs_iparser.h"

#include <algorithm>

#include "script/fs_text_p.h"

namespace vemora {

using namespace fs_detail;

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool IsHexDigit(char16_t c) {
  return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool IsLineEnd(char16_t c) { return c == u'\r' || c == u'\n'; }

// The platform's comma-text splitting: commas separate, blanks outside double quotes also
// separate, double quotes group (a doubled quote inside stands for one).
std::vector<UnicodeString> SplitCommaText(const UnicodeString& s) {
  // Each pass of the outer loop takes one item and at most one comma after it: "{,}" gives "{" and
  // "}", ",a" gives an empty item and "a", and an empty text gives no items.
  std::vector<UnicodeString> items;
  size_t i = 0, n = s.size();
  auto skipBlanks = [&] { while (i < n && s[i] <= u' ') ++i; };
  skipBlanks();
  while (i < n) {
    UnicodeString item;
    if (s[i] == u'"') {
      ++i;
      while (i < n) {
        if (s[i] == u'"') {
          if (i + 1 < n && s[i + 1] == u'"') { item += u'"'; i += 2; continue; }
          ++i;
          break;
        }
        item += s[i++];
      }
    } else {
      while (i < n && s[i] > u' ' && s[i] != u',') item += s[i++];
    }
    items.push_back(item);
    skipBlanks();
    if (i < n && s[i] == u',') {
      ++i;
      skipBlanks();
      if (i >= n) items.emplace_back();
    }
  }
  return items;
}

// Missing items become empty strings and items after the second are ignored. An empty opener
// matches nowhere, because StartsAt rejects empty strings.
void SplitPair(const UnicodeString& text, UnicodeString& opener, UnicodeString& closer) {
  auto items = SplitCommaText(text);
  opener = items.size() > 0 ? items[0] : UnicodeString();
  closer = items.size() > 1 ? items[1] : UnicodeString();
}

}  // namespace

TfsParser::TfsParser() {
  // Must be set before SetText, which builds the line table just when this flag is on.
  FUseY = true;
  Clear();
  SetText(UnicodeString());
}

void TfsParser::Clear() {
  FKeywords.clear();
  FKeywordsExact.clear();
  FKeywordsUpper.clear();
  FSpecStrChar = false;
  FCaseSensitive = false;
  FCommentLine1 = u"//";
  FCommentLine2.clear();
  SetCommentBlock1(u"{,}");
  SetCommentBlock2(u"(*,*)");
  FHexSequence = u"$";
  FIdentifierCharset.reset();
  for (int c = '0'; c <= '9'; ++c) FIdentifierCharset.set(c);
  for (int c = 'A'; c <= 'Z'; ++c) FIdentifierCharset.set(c);
  for (int c = 'a'; c <= 'z'; ++c) FIdentifierCharset.set(c);
  FIdentifierCharset.set('_');
  FSkiPChar.clear();
  FSkipEOL = true;
  FStringQuotes = u"'";
  FSkipSpace = true;
}

void TfsParser::AssignSettings(const TfsParser& source) {
  // The split comment markers and the keyword sets are copied as they stand, so nothing is parsed
  // or upper-cased again.
  FCaseSensitive = source.FCaseSensitive;
  FCommentBlock1 = source.FCommentBlock1;
  FCommentBlock11 = source.FCommentBlock11;
  FCommentBlock12 = source.FCommentBlock12;
  FCommentBlock2 = source.FCommentBlock2;
  FCommentBlock21 = source.FCommentBlock21;
  FCommentBlock22 = source.FCommentBlock22;
  FCommentLine1 = source.FCommentLine1;
  FCommentLine2 = source.FCommentLine2;
  FHexSequence = source.FHexSequence;
  FIdentifierCharset = source.FIdentifierCharset;
  FKeywords = source.FKeywords;
  FKeywordsExact = source.FKeywordsExact;
  FKeywordsUpper = source.FKeywordsUpper;
  FSkiPChar = source.FSkiPChar;
  FSkipEOL = source.FSkipEOL;
  FSkipSpace = source.FSkipSpace;
  FStringQuotes = source.FStringQuotes;
  FSpecStrChar = source.FSpecStrChar;
}

void TfsParser::ConstructCharset(const UnicodeString& s) {
  FIdentifierCharset.reset();
  // The low byte decides: U+0141 sets the bit of "A" (0x41).
  for (char16_t c : s) FIdentifierCharset.set(c & 0xFF);
}

void TfsParser::SetCommentBlock1(const UnicodeString& v) {
  FCommentBlock1 = v;
  SplitPair(v, FCommentBlock11, FCommentBlock12);
}

void TfsParser::SetCommentBlock2(const UnicodeString& v) {
  FCommentBlock2 = v;
  SplitPair(v, FCommentBlock21, FCommentBlock22);
}

void TfsParser::AddKeyword(const UnicodeString& word) {
  UnicodeString up = UpperCase(word);
  // Keeps the list sorted by upper-cased text, as the search itself needs. A word added twice
  // appears twice in the list but once in each set.
  auto at = std::lower_bound(FKeywords.begin(), FKeywords.end(), word,
                             [](const UnicodeString& a, const UnicodeString& b) { return UpperCase(a) < UpperCase(b); });
  FKeywords.insert(at, word);
  FKeywordsExact.insert(word);
  FKeywordsUpper.insert(up);
}

void TfsParser::SetText(const UnicodeString& v) {
  // Sized for the NUL up front: appending it to an exact copy would reallocate.
  FText.clear();
  FText.reserve(v.size() + 1);
  FText.append(v);
  FText.push_back(u'\0');
  // A short text after a long one does not keep the long one's memory.
  if (FText.capacity() > 2 * FText.size() + 64) FText.shrink_to_fit();
  FPosition = 1;
  FLastPosition = 1;
  FSize = static_cast<int>(v.size());
  if (FUseY) {
    FYList.clear();
    FYList.push_back(0);
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i] == u'\n') FYList.push_back(static_cast<int>(i + 1));
    if (FYList.capacity() > 2 * FYList.size() + 64) FYList.shrink_to_fit();
  }
  FYLine = 1;
}

bool TfsParser::IsPunctuation(char16_t c) {
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

bool TfsParser::IsIdentStart(char16_t c) const {
  // Codes from 127 up count as letters whatever the configured set. The early return also keeps
  // test() inside its 256 bits, where a larger index would throw.
  if (c >= 127) return true;
  return FIdentifierCharset.test(c) && !IsDigit(c);
}

bool TfsParser::IsIdentChar(char16_t c) const {
  if (c >= 127) return true;
  return FIdentifierCharset.test(c);
}

bool TfsParser::StartsAt(int pos, const UnicodeString& s) const {
  // An unset marker is empty and would otherwise count as found at each position. The length test
  // below keeps a match from reaching the terminator.
  if (s.empty() || pos < 1) return false;
  if (pos - 1 + static_cast<int>(s.size()) > FSize) return false;
  return FText.compare(static_cast<size_t>(pos - 1), s.size(), s) == 0;
}

UnicodeString TfsParser::Slice(int from, int to) const {
  from = std::max(from, 1);
  to = std::min(to, FSize + 1);
  if (to <= from) return UnicodeString();
  return FText.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from));
}

void TfsParser::SkipSpaces() {
  // A continuation character asks for a line end to be swallowed after the blanks and
  // comments that follow it; nested continuations are counted instead of recursing, so a
  // long run of them cannot exhaust the stack.
  int pendingEOL = 0;
  for (;;) {
    while (FPosition <= FSize && IsBlank(Ch(FPosition))) ++FPosition;

    if (FPosition <= FSize && !FSkiPChar.empty() && Ch(FPosition) == FSkiPChar[0]) {
      ++FPosition;
      ++pendingEOL;
      continue;
    }

    // Only a character that starts a comment marker needs the markers compared.
    const char16_t c0 = Ch(FPosition);
    auto startsMarker = [c0](const UnicodeString& m) { return !m.empty() && m[0] == c0; };
    // A marker is looked for only while a further character follows, so a lone "{" at the very end
    // of the text is left for GetChar to return.
    if (FPosition < FSize && (startsMarker(FCommentLine1) || startsMarker(FCommentLine2) ||
                              startsMarker(FCommentBlock11) || startsMarker(FCommentBlock21))) {
      if (StartsAt(FPosition, FCommentLine1) || StartsAt(FPosition, FCommentLine2)) {
        // With FSkipEOL off, CR is what marks a line end, while LF still counts as a blank. A
        // comment after code therefore stops before the CR so that GetEOL can find it; a comment
        // that starts a line, or the text, runs through the CR and the whole line vanishes.
        bool stopBeforeCR = !FSkipEOL && FPosition != 1 && Ch(FPosition - 1) != u'\n';
        while (FPosition <= FSize) {
          char16_t c = Ch(FPosition);
          if (c == u'\n' || (stopBeforeCR && c == u'\r')) break;
          ++FPosition;
        }
        continue;
      }
      const UnicodeString* closer = nullptr;
      if (!FCommentBlock1.empty() && StartsAt(FPosition, FCommentBlock11)) closer = &FCommentBlock12;
      else if (!FCommentBlock2.empty() && StartsAt(FPosition, FCommentBlock21))
        closer = &FCommentBlock22;
      if (closer) {
        int len = static_cast<int>(closer->size());
        FPosition += len;
        while (FPosition <= FSize && !StartsAt(FPosition, *closer)) ++FPosition;
        // For an unclosed comment the search stops at FSize + 1 and this step goes further: "{abc"
        // leaves position 6 in a text of size 4. Ch returns 0 there, so the readers find nothing.
        FPosition += len;
        continue;
      }
    }

    // One request is settled per pass, and the loop then starts over because blanks, comments or
    // another continuation may open the next line. A request with no line end after it is dropped.
    if (pendingEOL > 0) {
      --pendingEOL;
      if (IsLineEnd(Ch(FPosition))) {
        while (IsLineEnd(Ch(FPosition))) ++FPosition;
      }
      continue;
    }
    break;
  }
  FLastPosition = FPosition;
}

bool TfsParser::GetEOL() {
  // With FSkipEOL on, SkipSpaces has already eaten each CR and LF as a blank, so the answer is
  // then false.
  SkipSpaces();
  if (!IsLineEnd(Ch(FPosition))) return false;
  while (IsLineEnd(Ch(FPosition))) ++FPosition;
  return true;
}

UnicodeString TfsParser::GetWord() {
  if (FSkipSpace) SkipSpaces();
  int start = FPosition;
  if (IsIdentStart(Ch(FPosition))) {
    ++FPosition;
    while (FPosition <= FSize && IsIdentChar(Ch(FPosition))) ++FPosition;
  }
  return Slice(start, FPosition);
}

UnicodeStringView TfsParser::PeekToken(char16_t& first, int& start) {
  // Saved because SkipSpaces moves both. Unlike GetWord, the look-ahead skips blanks even with
  // FSkipSpace off. The returned view points into FText and is invalid after the next SetText.
  const int save = FPosition, saveLast = FLastPosition;
  SkipSpaces();
  start = FPosition;
  first = Ch(start);
  int end = start;
  if (IsIdentStart(first)) {
    ++end;
    while (end <= FSize && IsIdentChar(Ch(end))) ++end;
  }
  FPosition = save;
  FLastPosition = saveLast;
  // An unclosed comment leaves the position beyond the end.
  if (start > FSize) return UnicodeStringView();
  return UnicodeStringView(FText).substr(static_cast<size_t>(start - 1), static_cast<size_t>(end - start));
}

UnicodeString TfsParser::GetIdent() {
  UnicodeString w = GetWord();
  if (!w.empty() && IsKeyWord(w)) return UnicodeString();
  return w;
}

bool TfsParser::IsKeyWord(const UnicodeString& s) const {
  if (FCaseSensitive) return FKeywordsExact.count(s) > 0;
  return FKeywordsUpper.count(UpperCase(s)) > 0;
}

UnicodeString TfsParser::GetChar() {
  char16_t c = Ch(FPosition);
  if (!IsPunctuation(c)) return UnicodeString();
  ++FPosition;
  return UnicodeString(1, c);
}

bool TfsParser::ReadInteger() {
  // The prefix is tried first and decides: with the prefix "0x", "0x1F" is read whole, while "0xg"
  // fails without falling back to the decimal 0.
  if (!FHexSequence.empty() && StartsAt(FPosition, FHexSequence)) {
    int p = FPosition + static_cast<int>(FHexSequence.size());
    if (!IsHexDigit(Ch(p))) return false;
    while (IsHexDigit(Ch(p))) ++p;
    FPosition = p;
    return true;
  }
  if (!IsDigit(Ch(FPosition))) return false;
  while (IsDigit(Ch(FPosition))) ++FPosition;
  return true;
}

UnicodeString TfsParser::GetNumber() {
  if (FSkipSpace) SkipSpaces();
  int start = FPosition;
  if (!ReadInteger()) return UnicodeString();
  bool realFailed = false;
  if (Ch(FPosition) == u'.') {
    if (IsDigit(Ch(FPosition + 1))) {
      FPosition += 1;
      while (IsDigit(Ch(FPosition))) ++FPosition;
    } else {
      realFailed = true;  // "1..5" reads the number 1
    }
  }
  if (!realFailed && (Ch(FPosition) == u'e' || Ch(FPosition) == u'E')) {
    // The exponent is probed through p and taken when a digit follows the optional sign: "2e+5" is
    // read whole, "2e+x" gives "2" and leaves "e+x".
    int p = FPosition + 1;
    if (Ch(p) == u'+' || Ch(p) == u'-') ++p;
    if (IsDigit(Ch(p))) {
      while (IsDigit(Ch(p))) ++p;
      FPosition = p;
    }
  }
  UnicodeString r = Slice(start, FPosition);
  // Callers get one notation whatever the language: with the prefix "0x", "0x1F" becomes "$1F".
  if (!FHexSequence.empty() && FHexSequence != u"$") {
    size_t at = 0;
    while ((at = r.find(FHexSequence, at)) != UnicodeString::npos) {
      r.replace(at, FHexSequence.size(), u"$");
      ++at;
    }
  }
  return r;
}

// Adjacent quoted pieces and character codes join into one value, so 'ab'#33'c' gives ab!c.
// Apostrophes inside the value are not doubled in the result.
UnicodeString TfsParser::GetString() {
  if (FSkipSpace) SkipSpaces();
  const char16_t quote = FStringQuotes.empty() ? u'\0' : FStringQuotes[0];
  UnicodeString value;
  bool any = false;
  for (;;) {
    char16_t c = Ch(FPosition);
    if (quote != u'\0' && c == quote) {
      int p = FPosition + 1;
      UnicodeString piece;
      bool closed = false;
      for (;;) {
        char16_t ch = Ch(p);
        char16_t raw = ch;  // the last source character this step consumed
        if (FSpecStrChar && ch == u'\\') {
          char16_t n = Ch(p + 1);
          raw = n;
          if (n == u'n' || n == u'N') {
            piece += u'\n';
            p += 2;
          } else if (n == u'r' || n == u'R') {
            piece += u'\r';
            p += 2;
          } else if (n == u'x' || n == u'X') {
            int q = p + 2;
            while (IsHexDigit(Ch(q))) ++q;
            // The whole run of hexadecimal digits forms one code, so \x41 adds "A"; \x without
            // digits adds nothing.
            if (q > p + 2) {
              int code = StrToInt(u"$" + Slice(p + 2, q));
              piece += static_cast<char16_t>(code & 0xFFFF);
              raw = Ch(q - 1);
            }
            p = q;
          } else {
            piece += n;
            p += 2;
          }
        } else if (ch == quote) {
          // Doubling stands for one quote when backslash escapes are off. With escapes on, 'a''b'
          // is two pieces that the outer loop joins to ab.
          if (!FSpecStrChar && Ch(p + 1) == quote) {
            piece += quote;
            p += 2;
          } else {
            ++p;
            closed = true;
            break;
          }
        } else {
          piece += ch;
          ++p;
        }
        // A control character other than tab ends the scan with the literal unclosed, and so does
        // the 0 that Ch returns after the text, which makes the loop finite. Testing raw and not
        // the value lets the escape \n add a line feed.
        if (raw != u'\t' && raw < 32) break;
      }
      if (!closed) break;  // no piece: the position stays on the opening quote
      value += piece;
      any = true;
      FPosition = p;
    } else if (c == u'#') {
      int save = FPosition;
      ++FPosition;
      int digitsStart = FPosition;
      if (!ReadInteger()) {
        FPosition = save;
        break;
      }
      UnicodeString digits = Slice(digitsStart, FPosition);
      if (!FHexSequence.empty() && digits.compare(0, FHexSequence.size(), FHexSequence) == 0)
        digits = u"$" + digits.substr(FHexSequence.size());
      int code = StrToInt(digits);
      value += static_cast<char16_t>(code & 0xFFFF);
      any = true;
    } else {
      break;
    }
  }
  if (!any) return UnicodeString();
  return u"'" + value + u"'";
}

UnicodeString TfsParser::GetFRString() {
  int start = FPosition;
  // The caller has already taken the opening "<", so one level is open. Both bracket kinds share
  // the counter: "a[1]>" goes to 2, back to 1, then 0, and gives "a[1]". Brackets inside quotes
  // are not counted, and without a match the rest of the text is returned.
  int depth = 1;
  bool inDouble = false, inSingle = false;
  while (FPosition <= FSize) {
    char16_t c = Ch(FPosition);
    if (!inDouble && !inSingle) {
      if (c == u'<' || c == u'[') {
        ++depth;
      } else if (c == u'>' || c == u']') {
        if (--depth == 0) break;
      }
    }
    if (c == u'"' && !inSingle) inDouble = !inDouble;
    else if (c == u'\'' && !inDouble) inSingle = !inSingle;
    ++FPosition;
  }
  return Slice(start, FPosition);
}

UnicodeString TfsParser::GetXYPosition() const { return UnicodeString(XYPositionView()); }

UnicodeStringView TfsParser::XYPositionView() const {
  // Line: the number of entries smaller than the position, so a line feed belongs to the line
  // it ends.
  const size_t n = FYList.size();
  auto isLine = [&](size_t y) { return y >= 1 && y <= n && FYList[y - 1] < FPosition && (y == n || FYList[y] >= FPosition); };
  size_t line = FYLine;
  // Tries the remembered line, then the next one, then a binary search, whose index equals the
  // number of smaller entries and so the line number.
  if (!isLine(line)) {
    if (isLine(line + 1)) ++line;
    else line = static_cast<size_t>(std::lower_bound(FYList.begin(), FYList.end(), FPosition) - FYList.begin());
  }
  if (line < 1) line = 1;
  else FYLine = line;
  const long long column = static_cast<long long>(FPosition) - FYList[line - 1];
  // Written digit by digit: positions are taken for nearly every token.
  char16_t* end = FXYText + sizeof(FXYText) / sizeof(FXYText[0]);
  // Filled from the end backwards, so the column is written first and the line last.
  char16_t* p = end;
  auto put = [&p](long long v) {
    const bool negative = v < 0;
    unsigned long long u = negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    do {
      *--p = static_cast<char16_t>(u'0' + u % 10);
      u /= 10;
    } while (u != 0);
    if (negative) *--p = u'-';
  };
  put(column);
  *--p = u':';
  put(static_cast<long long>(line));
  return UnicodeStringView(p, static_cast<size_t>(end - p));
}

int TfsParser::GetPlainPosition(int x, int y) const {
  if (y < 1 || y > static_cast<int>(FYList.size())) return -1;
  // The reverse of XYPositionView; x is not checked against the line's length.
  return FYList[static_cast<size_t>(y - 1)] + x;
}

}  // namespace vemora
