/*
 * Binds TObject, TPersistent and TComponent to the script. The constructor declares the classes
 * parent first, since the later ones name an earlier one as their parent, and gives all their
 * methods the same callback. A script call reaches CallMethod through it, which picks the action
 * by class and method name.
 */
#include "script/fs_classesrtti.h"

#include "platform/components/Component.h"
#include "script/fs_classes.h"
#include "script/fs_objects.h"
#include "script/fs_value.h"

namespace vemora {

TfsClassesFunctions::TfsClassesFunctions(TfsScript* AScript) : TfsRTTIModule(AScript) {
  // Call keeps a pointer to this module, so the module must outlive the methods registered with
  // it.
  auto Call = [this](void* Instance, const TfsClassVariable* ClassType, const UnicodeString& MethodName,
                     TfsMethodHelper* Caller) { return CallMethod(Instance, ClassType, MethodName, Caller); };
  if (TfsClassVariable* C = AScript->AddClass(u"TObject", u"")) {
    C->AddConstructor(u"constructor Create", Call);
    C->AddMethod(u"procedure Free", Call);
  }
  if (TfsClassVariable* C = AScript->AddClass(TPersistent::StaticClassInfo(), u"TObject"))
    C->AddMethod(u"procedure Assign(Source: TPersistent)", Call);
  if (TfsClassVariable* C = AScript->AddClass(TComponent::StaticClassInfo(), u"TPersistent"))
    C->AddConstructor(u"constructor Create(AOwner: TComponent)", Call);
}

// Method names are compared in upper case, class names as they were declared. A null ClassType
// matches no branch, and the result is then 0, as it is for the procedures.
Variant TfsClassesFunctions::CallMethod(void* Instance, const TfsClassVariable* ClassType,
                                        const UnicodeString& MethodName, TfsMethodHelper* Caller) {
  TfsObjectRegistry& Objects = TfsObjectRegistry::Instance();
  const UnicodeString& Class = ClassType ? ClassType->Name() : UnicodeString();
  if (Class == u"TObject") {
    if (MethodName == u"CREATE") return Variant::FromObject(Instance);
    if (MethodName == u"FREE") Objects.Free(TfsObjectRegistry::HandleOf(Instance));
  } else if (Class == u"TPersistent") {
    if (MethodName == u"ASSIGN")
      fsInstance<TPersistent>(Instance)->Assign(Objects.GetPersistent(fsToInt64(Caller->GetVParam(0))));
  } else if (Class == u"TComponent") {
    if (MethodName == u"CREATE") {
      // the class name made the component without an owner; the constructor gives it one
      auto* Component = fsInstance<TComponent>(Instance);
      auto* Owner = fsInstance<TComponent>(Objects.Get(fsToInt64(Caller->GetVParam(0))));
      // An owner that does not resolve leaves the component as it was, and the constructor still
      // returns it.
      if (Component && Owner) Owner->InsertComponent(Component);
      return Variant::FromObject(Instance);
    }
  }
  return Variant(0);
}

}  // namespace vemora
