// The variant form of attribute text lives in its own object file: code that only escapes text
// does not pull in the variant and number-formatting machinery.

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "report/XMLText.h"

namespace vemora {

UnicodeString frxVariantToXMLText(const Variant& Value) {
  switch (Value.VType()) {
    case varSmallint:
    case varInteger:
    case varByte:
      return Utf8ToUnicode(std::to_string(Value.AsInt64()));
    case varSingle:
    case varDouble:
    case varCurrency:
      return FloatToStr(Value.AsDouble());
    case varDate:
      return DateToStr(Value.AsDate());
    case varOleStr:
    case varString:
    case varUString:
      return frxEscapeXMLChars(Value.StrRef());
    case varBoolean:
      return Value.AsBoolean() ? u"1" : u"0";
    default:
      // Empty, Null, 64-bit integers, words, long words, short integers and the rest.
      return {};
  }
}

}  // namespace vemora
