/*
 * Stateless text routines for the script front end: case mapping, trimming, code page 1251
 * conversion and 32-bit integer reading. UpperCase and LowerCase apply the single-character
 * mappings unit by unit, so a result has the same length as its input, and SameText relies on that
 * when it compares sizes first. The two code page routines share one table, indexed by byte when
 * decoding and searched by character when encoding.
 */
#include "script/fs_text_p.h"

#include "platform/rtl/Exception.h"

namespace vemora::fs_detail {

namespace {

// Code page 1251, bytes 0x80..0xBF (0xC0..0xFF are U+0410..U+044F). 0x98 has no character;
// it maps to U+0098 as the platform's converter does.
constexpr char16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// Codes left out of both pair tests, such as 0x130, 0x131 and 0x138, have no partner at distance
// one and pass through the case mappings unchanged.
bool OddPairRange(char16_t c) {
  // Latin Extended-A and Cyrillic ranges where the capital is the even code.
  return (c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177) ||
         (c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F);
}

// Parity is reversed here: 0x13A goes up to 0x139, while in the other ranges 0x101 goes up to
// 0x100.
bool EvenPairRange(char16_t c) {
  // Ranges where the capital is the odd code.
  return (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E) || (c >= 0x4C1 && c <= 0x4CE);
}

}  // namespace

char16_t UpCaseChar(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
  // 0xF7 is the division sign in the middle of the letters; its counterpart 0xD7, the
  // multiplication sign, is left out of LowCaseChar.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return char16_t(c - 0x20);
  // The capital of 0xFF lies outside Latin-1, so the fixed distance of 0x20 does not apply.
  if (c == 0xFF) return 0x178;
  // 0x3C2 is the final sigma; subtracting 0x20 would give 0x3A2, which is not a character.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return char16_t(c - 0x20);
  if (c >= 0x430 && c <= 0x44F) return char16_t(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return char16_t(c - 0x50);
  if (OddPairRange(c) && (c & 1)) return char16_t(c - 1);
  if (EvenPairRange(c) && !(c & 1)) return char16_t(c - 1);
  return c;
}

char16_t LowCaseChar(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return char16_t(c + 0x20);
  if (c == 0x178) return 0xFF;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return char16_t(c + 0x20);
  if (c >= 0x410 && c <= 0x42F) return char16_t(c + 0x20);
  if (c >= 0x400 && c <= 0x40F) return char16_t(c + 0x50);
  if (OddPairRange(c) && !(c & 1)) return char16_t(c + 1);
  if (EvenPairRange(c) && (c & 1)) return char16_t(c + 1);
  return c;
}

UnicodeString UpperCase(UnicodeStringView s) {
  UnicodeString r(s);
  for (auto& c : r) c = UpCaseChar(c);
  return r;
}

UnicodeString LowerCase(UnicodeStringView s) {
  UnicodeString r(s);
  for (auto& c : r) c = LowCaseChar(c);
  return r;
}

bool SameText(UnicodeStringView a, UnicodeStringView b) {
  // Mapping never changes the length, so texts of different sizes cannot match.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && UpCaseChar(a[i]) != UpCaseChar(b[i])) return false;
  return true;
}

UnicodeString Trim(UnicodeStringView s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  // For text made only of blanks b has reached e, so the length is 0 and the result is empty.
  return UnicodeString(s.substr(b, e - b));
}

UnicodeString AnsiToUnicode(std::string_view s) {
  UnicodeString r;
  r.reserve(s.size());
  // Read as unsigned char, since a signed char would make bytes from 0x80 up negative and break
  // the table index.
  for (unsigned char b : s) {
    if (b < 0x80) r += char16_t(b);
    else if (b < 0xC0) r += kCp1251High[b - 0x80];
    else r += char16_t(0x410 + (b - 0xC0));
  }
  return r;
}

std::string UnicodeToAnsi(UnicodeStringView s) {
  std::string r;
  r.reserve(s.size());
  for (char16_t c : s) {
    if (c < 0x80) { r += char(c); continue; }
    if (c >= 0x410 && c <= 0x44F) { r += char(0xC0 + (c - 0x410)); continue; }
    // Stays "?" when the search below finds no entry for the character.
    char out = '?';
    for (int i = 0; i < 64; ++i)
      if (kCp1251High[i] == c) { out = char(0x80 + i); break; }
    r += out;
  }
  return r;
}

int StrToInt(UnicodeStringView s) {
  auto fail = [&]() -> int {
    // Throws on each call; the int return type only lets callers write "return fail()".
    throw EConvertError(u"'" + UnicodeString(s) + u"' is not a valid integer value");
  };
  size_t i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) neg = s[i++] == u'-';
  int base = 10;
  if (i < s.size() && s[i] == u'$') { base = 16; ++i; }
  else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) { base = 16; i += 2; }
  // A lone sign or prefix, such as "-" or "$", has no digits and fails.
  if (i >= s.size()) return fail();
  // Since the limit is tested after each digit, v * base + d stays far inside 64 bits.
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    char16_t c = s[i];
    int d;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else return fail();
    v = v * base + d;
    // Hexadecimal values may use the full 32 bits (as the platform's conversion allows).
    if (v > (base == 16 ? int64_t(0xFFFFFFFF) : int64_t(0x80000000))) return fail();
  }
  if (neg) v = -v;
  // Unsigned hexadecimal input wraps to the signed value with the same bits: "$FFFFFFFF" gives
  // 4294967295 - 4294967296 = -1.
  if (base == 16 && !neg && v > 0x7FFFFFFF) v -= int64_t(1) << 32;
  // The digit loop lets 2147483648 through so that "-2147483648" can be read; without the minus
  // sign it is rejected here.
  if (v > 0x7FFFFFFF || v < -int64_t(0x80000000)) return fail();
  return static_cast<int>(v);
}

}  // namespace vemora::fs_detail
