#pragma once
// The one rule by which every spreadsheet export turns a numeric memo's display text into a cell
// value: only a text that is a number as a whole becomes one. A text with anything else in it
// ("n/a", "—", "see note", "12 руб.") stays text in the cell, so nothing the report shows is lost
// or replaced by a made-up value.

#include <string>

#include "platform/rtl/UnicodeString.h"

namespace vemora {

class TfrxFormat;

// Appends the value to Value in the plain form readers take ("-1234.5", "1E5") and answers
// true when the text, blanks and control characters around it ignored, is one number: a sign,
// digits with Thousand separators and blanks between them, one Decimal separator, an exponent.
// Otherwise Value is left as it was and the answer is false.
bool frxNumberText(UnicodeStringView Text, char16_t Thousand, char16_t Decimal, std::string& Value);

// The separators of a display format, the system's where the format leaves them empty.
char16_t frxFormatThousandSeparator(const TfrxFormat& Format);
char16_t frxFormatDecimalSeparator(const TfrxFormat& Format);

}  // namespace vemora
