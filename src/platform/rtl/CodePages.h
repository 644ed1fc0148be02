#pragma once
// 8-bit text in Windows code pages. The system behaves like a Russian desktop whatever the
// machine's locale: the ANSI code page is 1251 and the OEM code page 866.

#include <string>
#include <string_view>

#include "platform/rtl/Exception.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

// Pseudo code pages that name the system's own pages.
constexpr int CP_ACP = 0;
constexpr int CP_OEMCP = 1;
constexpr int CP_MACCP = 2;
constexpr int CP_THREAD_ACP = 3;
constexpr int CP_SYMBOL = 42;
constexpr int CP_UTF8 = 65001;

// The system's code pages.
int GetACP();    // 1251
int GetOEMCP();  // 866
int GetMACCP();  // 10007, Macintosh Cyrillic

// A failed operating-system call (a charset or code page the system cannot translate).
class EOSError : public Exception {
 public:
  using Exception::Exception;
};

// True when text in the code page can be converted (pseudo code pages included).
bool IsCodePageSupported(int codePage);

// 8-bit text in the code page -> UTF-16. Bytes without a mapping become "?". An unsupported code
// page raises EOSError.
UnicodeString AnsiToUnicode(std::string_view s, int codePage = 1251);
// UTF-16 -> 8-bit text in the code page. Characters without a mapping become "?". An unsupported
// code page raises EOSError.
std::string UnicodeToAnsi(UnicodeStringView s, int codePage = 1251);

}  // namespace vemora
