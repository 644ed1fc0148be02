#include "script/fs_text_p.h"

#include "platform/rtl/SysUtils.h"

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

}  // namespace

char16_t UpCaseChar(char16_t c) { return AnsiUpperChar(c); }
char16_t LowCaseChar(char16_t c) { return AnsiLowerChar(c); }
UnicodeString UpperCase(UnicodeStringView s) { return AnsiUpperCase(s); }
UnicodeString LowerCase(UnicodeStringView s) { return AnsiLowerCase(s); }

bool SameText(UnicodeStringView a, UnicodeStringView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && AnsiUpperChar(a[i]) != AnsiUpperChar(b[i])) return false;
  return true;
}

UnicodeString Trim(UnicodeStringView s) { return vemora::Trim(s); }

UnicodeString AnsiToUnicode(std::string_view s) {
  UnicodeString r;
  r.reserve(s.size());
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
    char out = '?';
    for (int i = 0; i < 64; ++i)
      if (kCp1251High[i] == c) { out = char(0x80 + i); break; }
    r += out;
  }
  return r;
}

int StrToInt(UnicodeStringView s) { return vemora::StrToInt(s); }

}  // namespace vemora::fs_detail
