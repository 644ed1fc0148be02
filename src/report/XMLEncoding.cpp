/*
 * Converts text between UTF-16 and UTF-8 or code page 1251, and compares UTF-16 text without
 * regard to case. The UTF-8 conversions size the output for the worst case, write through a raw
 * pointer and then cut it to the length used, with a quick path for runs of ASCII. Malformed UTF-8
 * and lone surrogates turn into U+FFFD instead of raising an error.
 */
#include "report/XMLEncoding_p.h"

#include "platform/rtl/CodePages.h"

#include <cstdint>
#include <cstring>

namespace vemora::xml_detail {

namespace {

// Tests the top bit of eight bytes at once, so eight bytes must be readable at p. memcpy allows
// any alignment, and byte order does not matter to the mask.
inline bool AllAscii8(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return (v & 0x8080808080808080ULL) == 0;
}

}  // namespace

// A bad sequence gives one U+FFFD for its first byte, and decoding resumes at the next byte. A
// text ending in E2 82 therefore gives two of them. Each replacement uses up a byte, which keeps
// the size bound valid.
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
    // min is the smallest value that needs this many bytes. It rejects overlong forms: C0 80
    // decodes to 0, below 0x80.
    char32_t cp, min;
    if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; min = 0x10000; }
    else { *d++ = 0xFFFD; ++p; continue; }
    // The lead byte and all its continuation bytes must lie before e; this is tested before they
    // are read.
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
    // U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and whose lower ten bits 0x200 give
    // DE00.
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
  // Names and old-format texts are nearly always ASCII; only the rest goes through the code page.
  size_t i = 0;
  while (i < Bytes.size() && static_cast<unsigned char>(Bytes[i]) < 0x80) ++i;
  const size_t old = Out.size();
  Out.resize(old + i);
  for (size_t k = 0; k < i; ++k) Out[old + k] = static_cast<char16_t>(Bytes[k]);
  // From the first non-ASCII byte on, everything goes through in one call, including ASCII that
  // follows.
  if (i < Bytes.size()) Out += AnsiToUnicode(Bytes.substr(i), 1251);
}

// The caller provides 3 bytes of room per unit. Returns the position after the last byte written
// and adds no terminator.
char* WriteUnicodeAsUtf8(char* d, UnicodeStringView Text) {
  const char16_t* p = Text.data();
  const char16_t* e = p + Text.size();
  while (p < e) {
    // The OR of four units is below 0x80 only if each of them is.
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
    // A high surrogate is joined only with a low one right after it: D83D DE00 gives 0x10000 +
    // 0xF400 + 0x200 = 0x1F600. Any other surrogate is replaced.
    if (c >= 0xD800 && c <= 0xDBFF && p < e && *p >= 0xDC00 && *p <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    // The value decides the length: U+20AC is below 0x10000 and becomes the three bytes E2 82 AC.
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
  return d;
}

void AppendUnicodeAsUtf8(std::string& Out, UnicodeStringView Text) {
  const size_t old = Out.size();
  Out.resize(old + Text.size() * 3);  // a unit gives at most 3 bytes; a pair 4 for 2 units
  char* d = WriteUnicodeAsUtf8(Out.data() + old, Text);
  Out.resize(static_cast<size_t>(d - Out.data()));
}

// Mirrors AppendAnsiAsUnicode: the ASCII prefix is copied unit by unit, and the code page
// conversion sees only the rest.
void AppendUnicodeAsAnsi(std::string& Out, UnicodeStringView Text) {
  size_t i = 0;
  while (i < Text.size() && Text[i] < 0x80) ++i;
  const size_t old = Out.size();
  Out.resize(old + i);
  for (size_t k = 0; k < i; ++k) Out[old + k] = static_cast<char>(Text[k]);
  if (i < Text.size()) Out += UnicodeToAnsi(Text.substr(i), 1251);
}

// Maps one unit to one unit for Latin, Greek and Cyrillic ranges; a character outside them comes
// back unchanged.
char16_t UpperChar(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  // 0xF7 is the division sign and has no case; 0xFF is left to the next line because its capital
  // lies outside Latin-1.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  if (c == 0xFF) return 0x178;
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  // Capitals are even here and small letters odd, so 0x461 gives 0x460.
  if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF)) return (c & 1) ? static_cast<char16_t>(c - 1) : c;
  if (c >= 0x100 && c <= 0x137) return (c & 1) ? static_cast<char16_t>(c - 1) : c;
  // In these two ranges the parity is reversed: capitals are odd, so 0x13A gives 0x139.
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : static_cast<char16_t>(c - 1);
  if (c >= 0x14A && c <= 0x177) return (c & 1) ? static_cast<char16_t>(c - 1) : c;
  // Final sigma, 0x3C2, is left out because subtracting 0x20 would give 0x3A2, which is no letter;
  // it shares the capital 0x3A3 with 0x3C3.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 0x20);
  if (c == 0x3C2) return 0x3A3;
  return c;
}

// Lengths must match because case is compared unit by unit, so a sharp s does not equal "SS".
// Identical units skip the case mapping.
bool SameTextUnits(UnicodeStringView a, UnicodeStringView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && UpperChar(a[i]) != UpperChar(b[i])) return false;
  }
  return true;
}

}  // namespace vemora::xml_detail
