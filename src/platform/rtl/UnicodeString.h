#pragma once
// Text inside the system is UTF-16, as the report machinery and its file formats expect.
// 8-bit text always names its code page explicitly (see CodePages.h); UTF-8 is the form
// used at the edges (files, Qt, the terminal).

#include <cstdint>
#include <string>
#include <string_view>

namespace vemora {

using UnicodeString = std::u16string;
using UnicodeStringView = std::u16string_view;
// An 8-bit string whose code page is known from context (ANSI 1251 unless stated).
using AnsiString = std::string;
using RawByteString = std::string;

// UTF-8 -> UTF-16. Malformed sequences become U+FFFD; nothing throws.
UnicodeString Utf8ToUnicode(std::string_view utf8);
// UTF-16 -> UTF-8. A lone surrogate becomes U+FFFD.
std::string UnicodeToUtf8(UnicodeStringView text);

// Whether every unit is below 0x80.
inline bool IsAscii(UnicodeStringView text) {
  char16_t bits = 0;
  for (char16_t c : text) bits |= c;
  return bits < 0x80;
}

// Convenience for literals and test code: UTF-8 source text to UnicodeString.
inline UnicodeString U8(std::string_view utf8) { return Utf8ToUnicode(utf8); }

}  // namespace vemora
