#pragma once
// Live-object registry. Scripts hold host objects in variants as 64-bit integers (0 for
// none); before such an integer is used as an object the engine checks that it names an
// object registered here, so a stray number raises an error instead of being dereferenced.
//
// Objects with published properties (TPersistent descendants) are registered as such: the
// engine then reads and writes their properties through their class information, and a
// component leaves the registry by itself when it is destroyed (the registry watches it
// through the component model's free notification). A persistent that is not a component
// (a font, a frame, an option object) can be registered as depending on the object that
// holds it, and leaves the registry with its holder. Anything else must be unregistered by
// whoever frees it.

#include <cstdint>
#include <functional>
#include <type_traits>

#include "platform/components/Persistent.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

struct TfsObjectInfo {
  void* Object = nullptr;
  UnicodeString ClassName;             // the class the object was registered as
  TPersistent* Persistent = nullptr;   // set when it was registered as a persistent
};

class TfsObjectRegistry {
 public:
  using TfsObjectDeleter = std::function<void(void*)>;

  static TfsObjectRegistry& Instance();

  // Makes Object known under ClassName and gives its handle (never 0 for a non-null object).
  // Deleter, when given, is what Free runs on the object. Registering an object again
  // updates its class name and keeps everything else. Holder (a registered handle, 0 for
  // none): the object is part of that one and leaves the registry with it.
  int64_t Register(void* Object, const UnicodeString& ClassName, TfsObjectDeleter Deleter = nullptr,
                   int64_t Holder = 0);
  // Registers a persistent under its own class name (or ClassName when given). A component
  // is watched and forgotten when destroyed; any other persistent is forgotten together
  // with Holder (a registered handle, 0 for none).
  int64_t Register(TPersistent* Object, const UnicodeString& ClassName = UnicodeString(), int64_t Holder = 0);
  // Forgets Object and everything registered as depending on it; later uses of those
  // handles raise.
  void Unregister(const void* Object);
  bool IsLive(int64_t Handle) const;
  // The registered object of Handle; 0 gives nullptr; any other unknown handle raises
  // EVariantError.
  void* Get(int64_t Handle) const;
  // All that is known of Handle; raises like Get; an empty record for 0.
  TfsObjectInfo Info(int64_t Handle) const;
  // The persistent of Handle, or nullptr when it was registered otherwise (or is 0); an
  // unknown handle raises like Get.
  TPersistent* GetPersistent(int64_t Handle) const;
  // The class name Handle was registered with; raises like Get; empty for 0.
  UnicodeString ClassNameOf(int64_t Handle) const;
  // Destroys the object of Handle (a persistent through its destructor, anything else
  // through the deleter it was registered with) after forgetting it. 0 does nothing; an
  // object registered without any way to destroy it raises.
  void Free(int64_t Handle);
  // Number of live entries (for tests and diagnostics).
  size_t Count() const;
  static int64_t HandleOf(const void* Object) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(Object)); }
};

// The object a callback receives as Instance (a live registered object), as a T. Persistents
// travel as their TPersistent address and are converted back through what the registry
// knows of them (an object of another class, or one not registered as a persistent, raises
// EConvertError); anything else is taken as registered. Null stays null.
template <class T>
T* fsInstance(void* Instance) {
  if (!Instance) return nullptr;
  if constexpr (std::is_base_of_v<TPersistent, T>) {
    TPersistent* Persistent = TfsObjectRegistry::Instance().GetPersistent(TfsObjectRegistry::HandleOf(Instance));
    T* Result = Persistent ? dynamic_cast<T*>(Persistent) : nullptr;
    if (!Result) throw EConvertError("Invalid class typecast");
    return Result;
  } else {
    return static_cast<T*>(Instance);
  }
}

}  // namespace vemora
