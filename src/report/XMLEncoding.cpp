#include "report/XMLEncoding_p.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

namespace vemora::xml_detail {

namespace {

// Code page 1251, bytes 0x80..0xFF. 0x98 has no character; it maps to the C1 control of the
// same value so that it survives a round trip.
constexpr char16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Reverse table over the whole BMP, built once: 0 means "not in the code page".
const std::array<uint8_t, 65536>& Cp1251Reverse() {
  static const auto table = [] {
    auto t = std::make_unique<std::array<uint8_t, 65536>>();
    t->fill(0);
    for (int i = 0; i < 128; ++i) (*t)[kCp1251High[i]] = static_cast<uint8_t>(0x80 + i);
    return t;
  }();
  return *table;
}

inline bool AllAscii8(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return (v & 0x8080808080808080ULL) == 0;
}

}  // namespace

void AppendUtf8AsUnicode(UnicodeString& Out, std::string_view Bytes) {
  const size_t old = Out.size();
  Out.resize(old + Bytes.size());  // never more UTF-16 units than bytes
  char16_t* d = Out.data() + old;
  auto p = reinterpret_cast<const unsigned char*>(Bytes.data());
  const auto e = p + Bytes.size();
  while (p < e) {
    while (e - p >= 8 && AllAscii8(p)) {
      for (int k = 0; k < 8; ++k) d[k] = p[k];
      d += 8;
      p += 8;
    }
    if (p >= e) break;
    const unsigned c = *p;
    if (c < 0x80) {
      *d++ = static_cast<char16_t>(c);
      ++p;
      continue;
    }
    int extra;
    char32_t cp, min;
    if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; min = 0x10000; }
    else { *d++ = 0xFFFD; ++p; continue; }
    bool ok = e - p > extra;
    for (int k = 1; ok && k <= extra; ++k) {
      const unsigned cc = p[k];
      if ((cc & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      *d++ = 0xFFFD;
      ++p;
      continue;
    }
    p += extra + 1;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      *d++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *d++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *d++ = static_cast<char16_t>(cp);
    }
  }
  Out.resize(static_cast<size_t>(d - Out.data()));
}

void AppendAnsiAsUnicode(UnicodeString& Out, std::string_view Bytes) {
  const size_t old = Out.size();
  Out.resize(old + Bytes.size());
  char16_t* d = Out.data() + old;
  for (const char ch : Bytes) {
    const auto c = static_cast<unsigned char>(ch);
    *d++ = c < 0x80 ? static_cast<char16_t>(c) : kCp1251High[c - 0x80];
  }
}

void AppendUnicodeAsUtf8(std::string& Out, UnicodeStringView Text) {
  const size_t old = Out.size();
  Out.resize(old + Text.size() * 3);  // a unit gives at most 3 bytes; a pair 4 for 2 units
  char* d = Out.data() + old;
  const char16_t* p = Text.data();
  const char16_t* e = p + Text.size();
  while (p < e) {
    while (e - p >= 4 && ((p[0] | p[1] | p[2] | p[3]) < 0x80)) {
      d[0] = static_cast<char>(p[0]);
      d[1] = static_cast<char>(p[1]);
      d[2] = static_cast<char>(p[2]);
      d[3] = static_cast<char>(p[3]);
      d += 4;
      p += 4;
    }
    if (p >= e) break;
    char32_t c = *p++;
    if (c < 0x80) {
      *d++ = static_cast<char>(c);
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && p < e && *p >= 0xDC00 && *p <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x800) {
      *d++ = static_cast<char>(0xC0 | (c >> 6));
      *d++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *d++ = static_cast<char>(0xE0 | (c >> 12));
      *d++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *d++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *d++ = static_cast<char>(0xF0 | (c >> 18));
      *d++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *d++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *d++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  Out.resize(static_cast<size_t>(d - Out.data()));
}

void AppendUnicodeAsAnsi(std::string& Out, UnicodeStringView Text) {
  const auto& rev = Cp1251Reverse();
  Out.reserve(Out.size() + Text.size());
  for (const char16_t c : Text) {
    if (c < 0x80) {
      Out.push_back(static_cast<char>(c));
    } else {
      const uint8_t b = rev[c];
      Out.push_back(b ? static_cast<char>(b) : '?');
    }
  }
}

char16_t UpperChar(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  if (c == 0xFF) return 0x178;
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF)) return (c & 1) ? static_cast<char16_t>(c - 1) : c;
  if (c >= 0x100 && c <= 0x137) return (c & 1) ? static_cast<char16_t>(c - 1) : c;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : static_cast<char16_t>(c - 1);
  if (c >= 0x14A && c <= 0x177) return (c & 1) ? static_cast<char16_t>(c - 1) : c;
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 0x20);
  if (c == 0x3C2) return 0x3A3;
  return c;
}

bool SameTextUnits(UnicodeStringView a, UnicodeStringView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && UpperChar(a[i]) != UpperChar(b[i])) return false;
  }
  return true;
}

}  // namespace vemora::xml_detail
