#pragma once
// Small text helpers private to the script engine's front end: case mapping that does not
// depend on the process locale, and the 1251 code page used for XML element names.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/UnicodeString.h"

namespace vemora::fs_detail {

// Upper / lower case of one UTF-16 unit: ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic.
char16_t UpCaseChar(char16_t c);
char16_t LowCaseChar(char16_t c);

UnicodeString UpperCase(UnicodeStringView s);
UnicodeString LowerCase(UnicodeStringView s);
// Case-insensitive equality through UpCaseChar.
bool SameText(UnicodeStringView a, UnicodeStringView b);
// Blanks (codes 0..32) trimmed from both ends.
UnicodeString Trim(UnicodeStringView s);

// Code page 1251 <-> UTF-16; characters the code page lacks become "?".
UnicodeString AnsiToUnicode(std::string_view s);
std::string UnicodeToAnsi(UnicodeStringView s);

// The platform's string-to-integer conversion: optional blanks and sign, decimal digits or a
// "$" / "0x" hexadecimal number; anything else, or a value outside 32-bit signed, raises
// EConvertError ("'text' is not a valid integer value").
int StrToInt(UnicodeStringView s);

// ASCII-only narrowing for texts known to be ASCII (grammar notation, numbers).
inline UnicodeString Ascii(std::string_view s) { return UnicodeString(s.begin(), s.end()); }

}  // namespace vemora::fs_detail
