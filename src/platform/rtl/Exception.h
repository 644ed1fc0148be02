#pragma once
// Every failure in the system is an exception derived from Exception, carrying the message
// text users see. what() gives that text in UTF-8.

#include <exception>
#include <string>

#include "platform/rtl/UnicodeString.h"

namespace vemora {

class Exception : public std::exception {
 public:
  explicit Exception(UnicodeString message);
  explicit Exception(std::string_view utf8Message);
  Exception(const char* utf8Message) : Exception(std::string_view(utf8Message)) {}

  const UnicodeString& Message() const noexcept { return FMessage; }
  void SetMessage(UnicodeString message);
  const char* what() const noexcept override { return FUtf8.c_str(); }

 private:
  UnicodeString FMessage;
  std::string FUtf8;
};

// Stream reads and writes that cannot complete.
class EStreamError : public Exception { using Exception::Exception; };
class EReadError : public EStreamError { using EStreamError::EStreamError; };
class EWriteError : public EStreamError { using EStreamError::EStreamError; };
// A file that cannot be opened or created; the message names the file.
class EFOpenError : public EStreamError { using EStreamError::EStreamError; };
// Text that does not convert to a number or date.
class EConvertError : public Exception { using Exception::Exception; };
// A list index outside the list.
class EListError : public Exception { using Exception::Exception; };
// Script run-time and variant operations that cannot be carried out.
class EVariantError : public Exception { using Exception::Exception; };
// Arithmetic faults: division by zero, overflow.
class EMathError : public Exception { using Exception::Exception; };
class EZeroDivide : public EMathError { using EMathError::EMathError; };
class EDivByZero : public EMathError { using EMathError::EMathError; };
// 0/0 and other operations without a defined float result.
class EInvalidOp : public EMathError { using EMathError::EMathError; };
// A float result too large for its type.
class EOverflow : public EMathError { using EMathError::EMathError; };
// Memory that could not be had; raised in place of std::bad_alloc where outside input decides
// the size, so that it can be reported like any other error.
class EOutOfMemory : public Exception { using Exception::Exception; };
// The native stack of the thread is nearly used up (see CheckStack).
class EStackOverflow : public Exception { using Exception::Exception; };
// A user's deliberate stop (Cancel in a dialog); reported by nobody.
class EAbort : public Exception { using Exception::Exception; };

}  // namespace vemora
