#pragma once
// Escaping of attribute values in the template XML: the only characters written as references
// are those that would break the raw attribute text (quote, markup, line breaks).

#include "platform/rtl/UnicodeString.h"

namespace vemora {

class Variant;

// Attribute value -> escaped attribute text: LF, CR, '"', '&', '<', '>' become "&#<code>;"
// ("&quot;" is taken as an escaped quote and becomes "&#34;"); NUL becomes a blank; all other
// characters, apostrophe and tab included, stay.
UnicodeString frxEscapeXMLChars(UnicodeStringView Text);
// The same, appended to Out.
void frxAppendEscapedXMLChars(UnicodeString& Out, UnicodeStringView Text);
// The reverse, in one pass: "&#<decimal>;" (EConvertError when not a number), "&quot;",
// "&amp;", "&lt;", "&gt;". Any other ampersand stays; a reference without ";" stays as it is.
UnicodeString frxUnescapeXMLChars(UnicodeStringView Text);
// A variant as escaped attribute text: integers decimal, floats in the general form with the
// locale's separator, dates as short dates, strings escaped, Booleans "1"/"0", others empty.
UnicodeString frxVariantToXMLText(const Variant& Value);

}  // namespace vemora
