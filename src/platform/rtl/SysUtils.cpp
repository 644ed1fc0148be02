// Settings, integer conversions, string helpers and file names.

#include "platform/rtl/SysUtils.h"

#include <algorithm>

#include "platform/rtl/Exception.h"

namespace vemora {

TFormatSettings TFormatSettings::Russian() {
  TFormatSettings fs;
  fs.CurrencyString = u"\u20BD";
  fs.CurrencyFormat = 3;
  fs.CurrencyDecimals = 2;
  fs.DateSeparator = u'.';
  fs.TimeSeparator = u':';
  fs.ListSeparator = u';';
  fs.ShortDateFormat = u"dd.MM.yyyy";
  fs.LongDateFormat = u"d MMMM yyyy '\u0433.'";
  fs.TimeAMString = u"AM";
  fs.TimePMString = u"PM";
  fs.ShortTimeFormat = u"H:mm";
  fs.LongTimeFormat = u"H:mm:ss";
  fs.ShortMonthNames = {u"янв", u"фев", u"мар", u"апр", u"май", u"июн",
                        u"июл", u"авг", u"сен", u"окт", u"ноя", u"дек"};
  fs.LongMonthNames = {u"Январь", u"Февраль", u"Март",     u"Апрель",  u"Май",    u"Июнь",
                       u"Июль",   u"Август",  u"Сентябрь", u"Октябрь", u"Ноябрь", u"Декабрь"};
  // Day names start with Sunday at index 0, while the month names start with January.
  fs.ShortDayNames = {u"Вс", u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб"};
  fs.LongDayNames = {u"воскресенье", u"понедельник", u"вторник", u"среда",
                     u"четверг",     u"пятница",     u"суббота"};
  // This is the no-break space, a different character from the plain blank, so comparing with u' '
  // does not match it and the Trim functions leave it in place.
  fs.ThousandSeparator = u'\u00A0';
  fs.DecimalSeparator = u',';
  fs.TwoDigitYearCenturyWindow = 50;
  fs.NegCurrFormat = 8;
  return fs;
}

// The single instance is built on the first call and handed out by reference. A change made
// through it is seen by later readers, such as the mask parser when it picks the date and time
// separators.
TFormatSettings& FormatSettings() {
  static TFormatSettings instance = TFormatSettings::Russian();
  return instance;
}

// --- integers -------------------------------------------------------------------------------

UnicodeString UIntToStr(uint64_t value) {
  // The largest 64-bit value has 20 digits, so 24 units are enough. Digits are produced lowest
  // first and then copied out backwards; the do loop makes zero print as "0".
  char16_t buf[24];
  int n = 0;
  do {
    buf[n++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  UnicodeString out;
  out.reserve(n);
  while (n > 0) out.push_back(buf[--n]);
  return out;
}

UnicodeString IntToStr(int64_t value) {
  // The negation is done in unsigned arithmetic because the smallest int64_t has no positive
  // counterpart; its magnitude 9223372036854775808 still fits uint64_t.
  if (value < 0) return u"-" + UIntToStr(0 - static_cast<uint64_t>(value));
  return UIntToStr(static_cast<uint64_t>(value));
}

// Works on the two's complement bits, so -1 gives sixteen F digits. The digits argument is a
// minimum width and never cuts: 10 with 4 gives "000A", 0x12345 with 2 gives "12345".
UnicodeString IntToHex(int64_t value, int digits) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  uint64_t v = static_cast<uint64_t>(value);
  UnicodeString out;
  do {
    out.push_back(kHex[v & 15]);
    v >>= 4;
  } while (v != 0);
  while (static_cast<int>(out.size()) < digits) out.push_back(u'0');
  std::reverse(out.begin(), out.end());
  return out;
}

namespace {

// The platform's integer reading: blanks, sign, "$"/"0x"/"x" hexadecimal, digits, nothing after.
// Hexadecimal may use the full unsigned width (so "$FFFFFFFF" is -1 as a 32-bit value).
bool ScanInteger(UnicodeStringView s, int bits, int64_t& result) {
  size_t i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) {
    negative = s[i] == u'-';
    ++i;
  }
  bool hex = false;
  if (i < s.size() && s[i] == u'$') {
    hex = true;
    ++i;
  } else if (i < s.size() && (s[i] == u'x' || s[i] == u'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  // Blanks, a sign or a hexadecimal prefix without digits after them are not a number, so "", "-"
  // and "$" are rejected.
  if (i >= s.size()) return false;
  const uint64_t limitSigned = bits == 32 ? 0x7FFFFFFFull : 0x7FFFFFFFFFFFFFFFull;
  const uint64_t limitHex = bits == 32 ? 0xFFFFFFFFull : ~0ull;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    const char16_t c = s[i];
    unsigned d;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (hex && c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (hex && c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else return false;
    const unsigned base = hex ? 16 : 10;
    // A negative decimal may be one larger in magnitude than a positive one, which admits
    // -2147483648 but not 2147483648 at 32 bits.
    const uint64_t limit = hex ? limitHex : limitSigned + (negative ? 1 : 0);
    // Tests for overflow before multiplying, so v itself cannot wrap. At 32 bits with v =
    // 214748364, the digit 7 gives (2147483647 - 7) / 10 = 214748364 and passes; the digit 8 gives
    // 214748363 and fails.
    if (v > (limit - d) / base) return false;
    v = v * base + d;
  }
  if (hex) {
    if (bits == 32) {
      // Going through uint32_t to int32_t reinterprets the top bit as the sign. The negation
      // happens in 64 bits because the smallest 32-bit value cannot be negated in its own width,
      // so "-$FFFFFFFF" yields 1.
      const auto w = static_cast<int32_t>(static_cast<uint32_t>(v));
      result = negative ? -static_cast<int64_t>(w) : w;
    } else {
      result = static_cast<int64_t>(negative ? 0 - v : v);
    }
    return true;
  }
  // Unsigned subtraction also covers the magnitude 2^63, which converts to the smallest int64_t.
  result = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}

// Marked noreturn so that the callers can return their variable afterwards: control gets there
// only when the conversion has set it.
[[noreturn]] void RaiseInvalidInteger(UnicodeStringView s) {
  throw EConvertError(u"'" + UnicodeString(s) + u"' is not a valid integer value");
}

}  // namespace

// The caller's value is assigned only on success. ScanInteger has already checked the 32-bit range
// of decimal input.
bool TryStrToInt(UnicodeStringView s, int32_t& value) {
  int64_t v;
  if (!ScanInteger(s, 32, v)) return false;
  value = static_cast<int32_t>(v);
  return true;
}

// ScanInteger writes its result only just before returning true, so a failed conversion leaves
// value as it was.
bool TryStrToInt64(UnicodeStringView s, int64_t& value) { return ScanInteger(s, 64, value); }

int32_t StrToInt(UnicodeStringView s) {
  int32_t v;
  if (!TryStrToInt(s, v)) RaiseInvalidInteger(s);
  return v;
}

int64_t StrToInt64(UnicodeStringView s) {
  int64_t v;
  if (!TryStrToInt64(s, v)) RaiseInvalidInteger(s);
  return v;
}

// The default stands in for text that is malformed and equally for a number outside the 32-bit
// range.
int32_t StrToIntDef(UnicodeStringView s, int32_t def) {
  int32_t v;
  return TryStrToInt(s, v) ? v : def;
}

int64_t StrToInt64Def(UnicodeStringView s, int64_t def) {
  int64_t v;
  return TryStrToInt64(s, v) ? v : def;
}

// --- Booleans -------------------------------------------------------------------------------

UnicodeString BoolToStr(bool value, bool useBoolStrs) {
  if (useBoolStrs) return value ? u"True" : u"False";
  return value ? u"-1" : u"0";
}

// Tries the two words first, ignoring ASCII case, then accepts a number, where everything but zero
// is true. Both forms that BoolToStr writes are therefore covered. On failure value is not
// touched.
bool TryStrToBool(UnicodeStringView s, bool& value) {
  if (SameText(s, u"True")) {
    value = true;
    return true;
  }
  if (SameText(s, u"False")) {
    value = false;
    return true;
  }
  double d;
  if (TryStrToFloat(s, d)) {
    value = d != 0;
    return true;
  }
  return false;
}

bool StrToBool(UnicodeStringView s) {
  bool v;
  if (!TryStrToBool(s, v)) throw EConvertError(u"'" + UnicodeString(s) + u"' is not a valid boolean value");
  return v;
}

// --- letter case ----------------------------------------------------------------------------

char16_t AnsiUpperChar(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  if (c < 0x100) {
    // Latin-1 keeps its letter pairs 32 apart; 0xF7 is the division sign in the middle of that
    // range. The capitals of 0xFF and 0xB5 lie outside the block and get their own lines.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
    if (c == 0xFF) return 0x178;
    if (c == 0xB5) return 0x39C;
    return c;
  }
  if (c < 0x180) {
    // In these ranges a capital has an even code and its small letter the next odd one, so 0x101
    // becomes 0x100. In the ranges tested next the parity is reversed: 0x13A becomes 0x139.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
      return (c & 1) ? static_cast<char16_t>(c - 1) : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
      return (c & 1) ? c : static_cast<char16_t>(c - 1);
    if (c == 0x131) return u'I';
    if (c == 0x17F) return u'S';
    return c;
  }
  if (c >= 0x370 && c < 0x400) {
    // Final sigma 0x3C2 is kept out of the shift, which would land on the unassigned 0x3A2; the
    // switch maps it to the ordinary capital sigma. The accented vowels there have no common
    // distance to their capitals.
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return static_cast<char16_t>(c - 32);
    switch (c) {
      case 0x3C2: return 0x3A3;
      case 0x3AC: return 0x386;
      case 0x3AD: return 0x388;
      case 0x3AE: return 0x389;
      case 0x3AF: return 0x38A;
      case 0x3CC: return 0x38C;
      case 0x3CD: return 0x38E;
      case 0x3CE: return 0x38F;
      default: return c;
    }
  }
  if (c >= 0x400 && c < 0x530) {
    // The basic Russian letters lie 32 from their capitals, the extension row with ё lies 80 away:
    // 0x451 becomes 0x401.
    if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);
    if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 80);
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
      return (c & 1) ? static_cast<char16_t>(c - 1) : c;
    // Parity is reversed in this stretch because 0x4C0 is a capital standing apart from its small
    // letter 0x4CF; 0x4C2 becomes 0x4C1.
    if (c >= 0x4C1 && c <= 0x4CE) return (c & 1) ? c : static_cast<char16_t>(c - 1);
    if (c == 0x4CF) return 0x4C0;
    return c;
  }
  return c;
}

// Mirrors AnsiUpperChar range by range, so a change to one table usually needs its counterpart
// here. The two are not exact inverses: final sigma 0x3C2 goes up to 0x3A3 and comes back as
// 0x3C3, and 0xB5 comes back as 0x3BC.
char16_t AnsiLowerChar(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  if (c < 0x100) {
    // 0xD7 is the multiplication sign amid the capitals and has no small form.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    return c;
  }
  if (c < 0x180) {
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
      return (c & 1) ? c : static_cast<char16_t>(c + 1);
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
      return (c & 1) ? static_cast<char16_t>(c + 1) : c;
    if (c == 0x130) return u'i';
    if (c == 0x178) return 0xFF;
    return c;
  }
  if (c >= 0x370 && c < 0x400) {
    // 0x3A2 is an unassigned code between the capitals, so it is left alone.
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<char16_t>(c + 32);
    switch (c) {
      case 0x386: return 0x3AC;
      case 0x388: return 0x3AD;
      case 0x389: return 0x3AE;
      case 0x38A: return 0x3AF;
      case 0x38C: return 0x3CC;
      case 0x38E: return 0x3CD;
      case 0x38F: return 0x3CE;
      default: return c;
    }
  }
  if (c >= 0x400 && c < 0x530) {
    if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
      return (c & 1) ? c : static_cast<char16_t>(c + 1);
    if (c >= 0x4C1 && c <= 0x4CE) return (c & 1) ? static_cast<char16_t>(c + 1) : c;
    if (c == 0x4C0) return 0x4CF;
    return c;
  }
  return c;
}

// Changes ASCII letters only; Cyrillic and accented letters need AnsiUpperCase.
UnicodeString UpperCase(UnicodeStringView s) {
  UnicodeString out(s);
  for (auto& c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return out;
}

UnicodeString LowerCase(UnicodeStringView s) {
  UnicodeString out(s);
  for (auto& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return out;
}

// Maps unit by unit, so the result has exactly the length of the input. StringReplace depends on
// this when it carries positions from the folded text to the original.
UnicodeString AnsiUpperCase(UnicodeStringView s) {
  UnicodeString out(s);
  for (auto& c : out) c = AnsiUpperChar(c);
  return out;
}

UnicodeString AnsiLowerCase(UnicodeStringView s) {
  UnicodeString out(s);
  for (auto& c : out) c = AnsiLowerChar(c);
  return out;
}

// --- trimming and comparison ----------------------------------------------------------------

UnicodeString Trim(UnicodeStringView s) {
  // Everything up to the blank counts as space, which includes tabs, line breaks and other control
  // characters. Text made only of these gives an empty string, as b stops at e.
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return UnicodeString(s.substr(b, e - b));
}

UnicodeString TrimLeft(UnicodeStringView s) {
  size_t b = 0;
  while (b < s.size() && s[b] <= u' ') ++b;
  return UnicodeString(s.substr(b));
}

UnicodeString TrimRight(UnicodeStringView s) {
  size_t e = s.size();
  while (e > 0 && s[e - 1] <= u' ') --e;
  return UnicodeString(s.substr(0, e));
}

// Orders by raw UTF-16 code unit and returns a difference, so callers may rely on the sign but not
// on -1 or 1. When one text begins the other, the shorter comes first.
int CompareStr(UnicodeStringView a, UnicodeStringView b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

int CompareText(UnicodeStringView a, UnicodeStringView b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = a[i], y = b[i];
    // Folding to upper case affects the order of the signs between "Z" and "a": "_" (95) sorts
    // after "a", which is compared as "A" (65). Only ASCII letters fold, so "ж" and "Ж" differ
    // here.
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return static_cast<int>(x) - static_cast<int>(y);
  }
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

bool SameText(UnicodeStringView a, UnicodeStringView b) {
  // Texts of unequal length cannot match, so the length test spares the scan.
  return a.size() == b.size() && CompareText(a, b) == 0;
}

bool SameStr(UnicodeStringView a, UnicodeStringView b) { return a == b; }

namespace {

// Primary weight of a character for the linguistic comparisons: the upper-case letter, with
// Ё placed right after Е as a Russian reader expects.
uint32_t PrimaryWeight(char16_t c) {
  const char16_t u = AnsiUpperChar(c);
  if (u == 0x401) return 0x415u * 2 + 1;
  return static_cast<uint32_t>(u) * 2;
}

int Sign(long v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

}  // namespace

// The first pair with different weights decides, and length counts only when all shared positions
// agree. Case is ignored for the letters AnsiUpperChar knows, and the result is exactly -1, 0 or
// 1.
int AnsiCompareText(UnicodeStringView a, UnicodeStringView b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    const uint32_t x = PrimaryWeight(a[i]), y = PrimaryWeight(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return Sign(static_cast<long>(a.size()) - static_cast<long>(b.size()));
}

int AnsiCompareStr(UnicodeStringView a, UnicodeStringView b) {
  const int primary = AnsiCompareText(a, b);
  // From here on both texts have the same length, since AnsiCompareText returns 0 only then; the
  // loop may index b by the size of a.
  if (primary != 0) return primary;
  // Same letters: the first difference in case decides, lower case first.
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    // A character counts as lower case when upper-casing changes it. Case matters only after the
    // whole texts match by letter, so "B" still follows "a" while "a" precedes "A".
    const bool aLower = AnsiUpperChar(a[i]) != a[i];
    const bool bLower = AnsiUpperChar(b[i]) != b[i];
    if (aLower != bLower) return aLower ? -1 : 1;
    // Reached when two different characters share a capital and a case, such as the two small
    // sigmas 0x3C2 and 0x3C3; the code value keeps the order definite.
    return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

bool AnsiSameText(UnicodeStringView a, UnicodeStringView b) {
  return a.size() == b.size() && AnsiCompareText(a, b) == 0;
}

// --- positions and pieces -------------------------------------------------------------------

int Pos(UnicodeStringView sub, UnicodeStringView s) { return Pos(sub, s, 1); }

int Pos(UnicodeStringView sub, UnicodeStringView s, int offset) {
  // Positions are 1-based and 0 means not found, which is also the answer for an empty sub or an
  // offset outside the text. Searching "b" in "abcb" from offset 3 starts at index 2 and returns
  // 4.
  if (sub.empty() || offset < 1 || static_cast<size_t>(offset) > s.size()) return 0;
  const size_t p = s.find(sub, static_cast<size_t>(offset - 1));
  return p == UnicodeStringView::npos ? 0 : static_cast<int>(p + 1);
}

UnicodeString Copy(UnicodeStringView s, int64_t index, int64_t count) {
  // A start before the text moves to 1 without shortening count, so Copy("abc", -1, 2) gives "ab".
  if (index < 1) index = 1;
  const auto len = static_cast<int64_t>(s.size());
  if (index > len || count <= 0) return {};
  // Compared with the room left rather than by adding index and count, so a huge count meaning "to
  // the end" cannot overflow.
  if (count > len - index + 1) count = len - index + 1;
  return UnicodeString(s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count)));
}

void Delete(UnicodeString& s, int64_t index, int64_t count) {
  const auto len = static_cast<int64_t>(s.size());
  // Unlike Copy, an index below 1 is not moved to the start: nothing is deleted.
  if (index < 1 || index > len || count <= 0) return;
  if (count > len - index + 1) count = len - index + 1;
  s.erase(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

void Insert(UnicodeStringView sub, UnicodeString& s, int64_t index) {
  // The index is clamped on both sides, so text inserted before the start is prepended and text
  // beyond the end is appended.
  if (index < 1) index = 1;
  if (index > static_cast<int64_t>(s.size()) + 1) index = static_cast<int64_t>(s.size()) + 1;
  s.insert(static_cast<size_t>(index - 1), sub);
}

UnicodeString StringReplace(UnicodeStringView s, UnicodeStringView oldPattern,
                            UnicodeStringView newPattern, TReplaceFlags flags) {
  // An empty pattern would match at every position without moving forward, so the text is returned
  // as it is.
  if (oldPattern.empty()) return UnicodeString(s);
  UnicodeString searchIn, pattern;
  UnicodeStringView hay = s, needle = oldPattern;
  if (flags & rfIgnoreCase) {
    // The search runs on folded copies, but the pieces are cut from s, so unmatched text keeps its
    // case. The copies are declared outside this block because hay and needle are views into them.
    searchIn = AnsiUpperCase(s);
    pattern = AnsiUpperCase(oldPattern);
    hay = searchIn;
    needle = pattern;
  }
  UnicodeString out;
  size_t from = 0;
  while (true) {
    const size_t p = hay.find(needle, from);
    if (p == UnicodeStringView::npos) break;
    out.append(s.substr(from, p - from));
    out.append(newPattern);
    // The search resumes after the match in the source and never looks at inserted text, so
    // replacing "a" with "aa" everywhere comes to an end.
    from = p + needle.size();
    if (!(flags & rfReplaceAll)) break;
  }
  out.append(s.substr(from));
  return out;
}

UnicodeString AnsiQuotedStr(UnicodeStringView s, char16_t quote) {
  UnicodeString out;
  out.reserve(s.size() + 2);
  out.push_back(quote);
  for (char16_t c : s) {
    out.push_back(c);
    // A quote inside the text is doubled so that AnsiDequotedStr can tell it from the closing one:
    // it's becomes 'it''s'.
    if (c == quote) out.push_back(quote);
  }
  out.push_back(quote);
  return out;
}

UnicodeString QuotedStr(UnicodeStringView s) { return AnsiQuotedStr(s, u'\''); }

UnicodeString AnsiDequotedStr(UnicodeStringView s, char16_t quote) {
  // Text that does not begin with the quote comes back unchanged.
  if (s.empty() || s[0] != quote) return UnicodeString(s);
  UnicodeString out;
  size_t i = 1;
  while (i < s.size()) {
    if (s[i] == quote) {
      // A doubled quote stands for one quote character and does not close the string; a single one
      // falls through to the return below.
      if (i + 1 < s.size() && s[i + 1] == quote) {
        out.push_back(quote);
        i += 2;
        continue;
      }
      return out;  // closing quote: whatever follows is dropped
    }
    out.push_back(s[i++]);
  }
  // No closing quote: the text is not a quoted string.
  return UnicodeString(s);
}

UnicodeString StringOfChar(char16_t c, int64_t count) {
  // The test keeps a negative count from turning into a huge size in the cast.
  return count > 0 ? UnicodeString(static_cast<size_t>(count), c) : UnicodeString();
}

// The index is 1-based, and one outside the text answers false instead of raising.
bool IsDelimiter(UnicodeStringView delimiters, UnicodeStringView s, int64_t index) {
  if (index < 1 || index > static_cast<int64_t>(s.size())) return false;
  return delimiters.find(s[static_cast<size_t>(index - 1)]) != UnicodeStringView::npos;
}

int LastDelimiter(UnicodeStringView delimiters, UnicodeStringView s) {
  // Counts down on the 1-based position, so the unsigned counter stops at 0 without wrapping and 0
  // is left to mean none found.
  for (size_t i = s.size(); i > 0; --i)
    if (delimiters.find(s[i - 1]) != UnicodeStringView::npos) return static_cast<int>(i);
  return 0;
}

// --- file names -----------------------------------------------------------------------------

UnicodeString ExtractFileName(UnicodeStringView fileName) {
  // The 1-based position of the last slash equals the number of characters up to and including it,
  // so it serves directly as the cut. For "/a/b.txt" it is 3: ExtractFilePath returns "/a/" and
  // this function "b.txt". Without a slash it is 0 and the whole name remains.
  const int p = LastDelimiter(u"/", fileName);
  return UnicodeString(fileName.substr(static_cast<size_t>(p)));
}

UnicodeString ExtractFilePath(UnicodeStringView fileName) {
  const int p = LastDelimiter(u"/", fileName);
  return UnicodeString(fileName.substr(0, static_cast<size_t>(p)));
}

UnicodeString ExtractFileDir(UnicodeStringView fileName) {
  int p = LastDelimiter(u"/", fileName);
  if (p > 1) --p;  // keep "/" itself for a file in the root
  return UnicodeString(fileName.substr(0, static_cast<size_t>(p)));
}

UnicodeString ExtractFileExt(UnicodeStringView fileName) {
  // Searching for the slash as well keeps a dot in a folder name from counting: in "/a.b/c" the
  // last delimiter is the slash, so there is no extension. The result includes the dot.
  const int p = LastDelimiter(u"/.", fileName);
  if (p > 0 && fileName[static_cast<size_t>(p - 1)] == u'.')
    return UnicodeString(fileName.substr(static_cast<size_t>(p - 1)));
  return {};
}

UnicodeString ChangeFileExt(UnicodeStringView fileName, UnicodeStringView extension) {
  int p = LastDelimiter(u"/.", fileName);
  // Without an extension p is set just past the end, so the cut below keeps the whole name and
  // extension is appended. With "a.txt" p is 2, one character is kept, and ".pdf" gives "a.pdf".
  // The caller supplies the dot.
  if (p == 0 || fileName[static_cast<size_t>(p - 1)] != u'.') p = static_cast<int>(fileName.size()) + 1;
  UnicodeString out(fileName.substr(0, static_cast<size_t>(p - 1)));
  out.append(extension);
  return out;
}

UnicodeString IncludeTrailingPathDelimiter(UnicodeStringView path) {
  UnicodeString out(path);
  // An empty path becomes the delimiter alone.
  if (out.empty() || out.back() != PathDelim) out.push_back(PathDelim);
  return out;
}

UnicodeString ExcludeTrailingPathDelimiter(UnicodeStringView path) {
  UnicodeString out(path);
  // The size test keeps the root "/" from becoming empty; at most one delimiter is removed.
  if (out.size() > 1 && out.back() == PathDelim) out.pop_back();
  return out;
}

}  // namespace vemora
