#pragma once
// Edit masks as the script function FormatMaskText applies them.
//
// A mask is "picture[;save literals[;blank]]". Picture characters: 0 digit, 9 optional digit,
// # digit or sign (optional), L letter, l optional letter, A letter or digit, a optional letter
// or digit, C any character, c optional any character; > upper case and < lower case for what
// follows, <> neither; ! aligns the value to the right; \ makes the next character literal;
// _ stands for a blank; / and : are the settings' date and time separators; anything else is a
// literal. With the second field "0" the value holds only the data characters and the
// literals are inserted; otherwise the value already holds them where the mask has them.

#include "platform/rtl/UnicodeString.h"

namespace vemora {

UnicodeString FormatMaskText(UnicodeStringView editMask, UnicodeStringView value);

}  // namespace vemora
