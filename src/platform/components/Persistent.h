#pragma once
// The base of every object with published properties: class information, copying and the
// hook through which an object declares extra binary properties for the component writer.

#include "platform/components/TypeInfo.h"

namespace vemora {

class TFiler;

class TPersistent {
 public:
  TPersistent() = default;
  TPersistent(const TPersistent&) = delete;
  TPersistent& operator=(const TPersistent&) = delete;
  virtual ~TPersistent() = default;

  static const TClassInfo& StaticClassInfo();
  virtual const TClassInfo& ClassInfo() const { return StaticClassInfo(); }
  const UnicodeString& ClassName() const { return ClassInfo().Name(); }
  bool InheritsFrom(const TClassInfo& ancestor) const { return ClassInfo().InheritsFrom(&ancestor); }
  bool InheritsFrom(UnicodeStringView ancestorName) const { return ClassInfo().InheritsFrom(ancestorName); }

  // Copies Source into this object. The base asks Source (AssignTo); a pair of classes that
  // cannot copy raises EConvertError "Cannot assign a <source class> to a <this class>"
  // ("nil" for no source).
  virtual void Assign(const TPersistent* Source);
  // Declares properties stored besides the published ones (binary data, PropData).
  virtual void DefineProperties(TFiler& Filer) {}
  // The object this one belongs to (a collection's owner, an item's collection); null for none.
  virtual TPersistent* GetOwner() const { return nullptr; }

 protected:
  virtual void AssignTo(TPersistent* Dest) const;
  [[noreturn]] void AssignError(const TPersistent* Source) const;
};

}  // namespace vemora
