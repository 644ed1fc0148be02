/*
 * Keeps the message as Unicode text and as UTF-8, always rebuilt together, so that what() can hand
 * out a pointer without converting.
 */
#include "platform/rtl/Exception.h"

namespace vemora {

Exception::Exception(UnicodeString message)
    : FMessage(std::move(message)), FUtf8(UnicodeToUtf8(FMessage)) {}

Exception::Exception(std::string_view utf8Message)
    : FMessage(Utf8ToUnicode(utf8Message)), FUtf8(utf8Message) {}

void Exception::SetMessage(UnicodeString message) {
  FMessage = std::move(message);
  FUtf8 = UnicodeToUtf8(FMessage);
}

}  // namespace vemora
