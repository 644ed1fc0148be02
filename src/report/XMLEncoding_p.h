#pragma once
// Private to the template XML layer: the text conversions its reader and writer run on every
// element, written for speed (ASCII runs never leave the loop; code page 1251 is reached only
// for other bytes), and the letter-case folding used for names.

#include <string>
#include <string_view>

#include "platform/rtl/UnicodeString.h"

namespace vemora::xml_detail {

// UTF-8 bytes appended as UTF-16; a malformed sequence gives U+FFFD per bad byte.
void AppendUtf8AsUnicode(UnicodeString& Out, std::string_view Bytes);
// ANSI (code page 1251) bytes appended as UTF-16.
void AppendAnsiAsUnicode(UnicodeString& Out, std::string_view Bytes);
// UTF-16 appended as UTF-8; a lone surrogate gives U+FFFD.
void AppendUnicodeAsUtf8(std::string& Out, UnicodeStringView Text);
// The same written at D, which has room for 3 bytes per unit; returns the end of what was written.
char* WriteUnicodeAsUtf8(char* D, UnicodeStringView Text);
// UTF-16 appended as ANSI (code page 1251); what does not map becomes "?".
void AppendUnicodeAsAnsi(std::string& Out, UnicodeStringView Text);

// Upper case of one UTF-16 unit for the scripts the system writes in (Latin, Cyrillic, Greek).
char16_t UpperChar(char16_t C);
// Equality without regard to letter case.
bool SameTextUnits(UnicodeStringView A, UnicodeStringView B);

}  // namespace vemora::xml_detail
