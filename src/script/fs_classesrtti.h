#pragma once
// The binding module of the platform's base classes, second in the list of binding modules:
// TObject with its constructor and Free (which the C++Script "delete" statement calls),
// TPersistent and TComponent with their published properties, Assign, and the component
// constructor that places the new component under its owner.

#include "script/fs_script.h"

namespace vemora {

class TfsClassesFunctions : public TfsRTTIModule {
 public:
  explicit TfsClassesFunctions(TfsScript* AScript);

 private:
  Variant CallMethod(void* Instance, const TfsClassVariable* ClassType, const UnicodeString& MethodName,
                     TfsMethodHelper* Caller);
};

}  // namespace vemora
