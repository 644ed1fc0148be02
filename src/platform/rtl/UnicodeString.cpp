/*
 * Converts text between UTF-8 and UTF-16, one pass in each direction and with no shared state.
 * Both directions go through a code point: it is assembled from the units read, checked, then
 * split into units of the other form. Bad input never stops a conversion; it leaves U+FFFD in the
 * result, so malformed text does not survive a round trip.
 */
#include "platform/rtl/UnicodeString.h"

namespace vemora {

UnicodeString Utf8ToUnicode(std::string_view s) {
  // No byte gives more than one unit except the four-byte forms, which take four bytes for
  // two units: the text fits in as many units as it has bytes, written without bounds checks.
  UnicodeString out;
  out.resize(s.size());
  char16_t* const begin = out.data();
  char16_t* o = begin;
  const auto n = s.size();
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      *o++ = c;
      ++i;
      continue;
    }
    // Two-byte forms (Cyrillic and the other alphabets) are the usual ones beyond ASCII.
    if ((c & 0xE0) == 0xC0 && c >= 0xC2 && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
      *o++ = static_cast<char16_t>(((c & 0x1F) << 6) | (p[i + 1] & 0x3F));
      i += 2;
      continue;
    }
    // Reached by longer forms, stray bytes and two-byte forms that failed the test above. min is
    // the smallest code point that needs the given length, which rejects overlong forms: E0 80 AF
    // decodes to 0x2F, below 0x800.
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; min = 0x10000; }
    else { *o++ = 0xFFFD; ++i; continue; }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= n) { ok = false; break; }
      const unsigned char cc = p[i + k];
      if ((cc & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      *o++ = 0xFFFD;
      // Skips the lead byte alone, so the byte that broke the sequence is read afresh: E2 41 gives
      // U+FFFD and then "A".
      ++i;
      continue;
    }
    i += extra + 1;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
      cp -= 0x10000;
      *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *o++ = static_cast<char16_t>(cp);
    }
  }
  out.resize(static_cast<size_t>(o - begin));
  return out;
}

std::string UnicodeToUtf8(UnicodeStringView s) {
  std::string out;
  // Only a first guess: Cyrillic takes two bytes a unit and other text up to three, so push_back
  // may still grow the string.
  out.reserve(s.size() + s.size() / 2);
  const auto n = s.size();
  for (size_t i = 0; i < n; ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      // Steps over the low surrogate; the loop's own increment passes the high one.
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace vemora
