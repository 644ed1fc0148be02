#pragma once
// Live-object registry. Scripts hold host objects in variants as 64-bit integers (0 for
// none); before such an integer is used as an object the engine checks that it names an
// object registered here, so a stray number raises an error instead of being dereferenced.

#include <cstdint>

#include "platform/rtl/UnicodeString.h"

namespace vemora {

struct TfsObjectInfo {
  void* Object = nullptr;
  UnicodeString ClassName;  // the class the object was registered as
};

class TfsObjectRegistry {
 public:
  static TfsObjectRegistry& Instance();

  // Makes Object known under ClassName and gives its handle (never 0 for a non-null object).
  int64_t Register(void* Object, const UnicodeString& ClassName);
  // Forgets Object; later uses of its handle raise.
  void Unregister(void* Object);
  bool IsLive(int64_t Handle) const;
  // The registered object of Handle; 0 gives nullptr; any other unknown handle raises
  // EVariantError.
  void* Get(int64_t Handle) const;
  // The class name Handle was registered with; raises like Get; empty for 0.
  UnicodeString ClassNameOf(int64_t Handle) const;
  static int64_t HandleOf(const void* Object) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(Object)); }
};

}  // namespace vemora
