#pragma once
// Kind tests of report objects by their registered class: the builder asks them for every
// object of every row, where a language-level cast costs several name comparisons.

#include "platform/components/Persistent.h"

namespace vemora {

template <class T>
T* As(TPersistent* Obj) {
  return Obj && Obj->InheritsFrom(T::StaticClassInfo()) ? static_cast<T*>(Obj) : nullptr;
}

template <class T>
const T* As(const TPersistent* Obj) {
  return Obj && Obj->InheritsFrom(T::StaticClassInfo()) ? static_cast<const T*>(Obj) : nullptr;
}

}  // namespace vemora
