#pragma once
// What every binding module shares: the module base whose members are registered from tables,
// the argument and result conversions of the callbacks, and the order of the modules in the
// process-wide module list.
//
// A member row names its handler directly, so a call goes straight to the code that serves it;
// the callback a row is registered with passes the member's upper-case name on unchanged
// (NAME.GET / NAME.SET for indexed properties), and a member without a handler gives 0.
//
// Objects cross the boundary as handles of the live-object registry. Every handle a script
// passes in is looked up there before it is used: a freed or unknown address raises, and an
// object of another class than the parameter's raises instead of being reinterpreted.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/components/Persistent.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/UnicodeString.h"
#include "platform/rtl/Variant.h"
#include "script/fs_classes.h"
#include "script/fs_events.h"
#include "script/fs_objects.h"
#include "script/fs_script.h"
#include "script/fs_value.h"

namespace vemora {

class TClassInfo;
class TList;
class TStream;
class TStrings;
class TCustomIniFile;
class TfsXMLDocument;
class TfsXMLItem;
class TfsBindingModule;
class TField;
class TFields;
class TFieldDef;
class TFieldDefs;
class TDataSet;
class TDataSource;
class TParam;
class TParams;

// One use of a member: the object, the argument carrier (methods and indexed properties) and the
// value being written (property writes and ".SET" calls).
struct TfsCall {
  TfsBindingModule& Module;
  void* Instance;
  TfsMethodHelper* Caller;
  Variant Value;

  Variant Arg(int Index) const { return Caller->GetVParam(Index); }
  UnicodeString Str(int Index) const { return fsToStr(Arg(Index)); }
  int32_t Int(int Index) const { return fsToInt(Arg(Index)); }
  double Float(int Index) const { return fsToFloat(Arg(Index)); }
  bool Bool(int Index) const { return fsToBool(Arg(Index)); }
  void SetVar(int Index, const Variant& V) const { Caller->SetVParam(Index, V); }
  // The value of a write: the property's value, or the one after the indexes of a ".SET" call.
  const Variant& Written() const { return Value; }

  // The object the member was used on, as a T (checked by the registry: a persistent through
  // its class, a platform object through the class it was registered as).
  template <class T>
  T* Self() const;
  // Argument Index as an object of class T; nil gives null.
  template <class T>
  T* Obj(int Index) const;
  template <class T>
  T* ObjOf(const Variant& V) const;
  // The same, raising "Object expected" for nil.
  template <class T>
  T& Ref(int Index) const {
    T* P = Obj<T>(Index);
    if (!P) throw EVariantError("Object expected");
    return *P;
  }
};

using TfsHandler = Variant (*)(TfsCall&);

// A handler for the properties whose writes change nothing.
Variant fsIgnoreWrite(TfsCall&);
// A constructor handler for classes whose objects the class name has made ready: the object.
Variant fsConstructed(TfsCall& C);

enum class TfsMemberKind : uint8_t { Constructor, Method, Property, IndexProperty, DefaultProperty, Event };

// One registered member. Methods and constructors: Name is the declaration, Get the handler.
// Properties: Name, Type, Get (read) and Set (write; none makes the member read-only).
// Indexed properties: Name, Params (comma-separated index types), Type, Get (".GET"), Set (".SET").
struct TfsMember {
  TfsMemberKind Kind;
  const char16_t* Name;
  const char16_t* Type = nullptr;
  TfsHandler Get = nullptr;
  TfsHandler Set = nullptr;
  const char16_t* Params = nullptr;
  // Indexed properties registered as writable although their callback serves only reads.
  bool Writable = false;
  // Events: the adapter class a procedure assigned to the event is called through.
  TfsEventClass Adapter = nullptr;
};

inline TfsMember fsCtor(const char16_t* Decl, TfsHandler H) { return {TfsMemberKind::Constructor, Decl, nullptr, H}; }
inline TfsMember fsMethod(const char16_t* Decl, TfsHandler H = nullptr) {
  return {TfsMemberKind::Method, Decl, nullptr, H};
}
inline TfsMember fsProp(const char16_t* Name, const char16_t* Type, TfsHandler Get, TfsHandler Set = nullptr) {
  return {TfsMemberKind::Property, Name, Type, Get, Set};
}
inline TfsMember fsIndexProp(const char16_t* Name, const char16_t* Params, const char16_t* Type, TfsHandler Get,
                             TfsHandler Set = nullptr, bool Writable = false) {
  return {TfsMemberKind::IndexProperty, Name, Type, Get, Set, Params, Writable};
}
inline TfsMember fsEvent(const char16_t* Name, TfsEventClass Adapter) {
  TfsMember M{TfsMemberKind::Event, Name};
  M.Adapter = Adapter;
  return M;
}
inline TfsMember fsDefaultProp(const char16_t* Name, const char16_t* Params, const char16_t* Type, TfsHandler Get,
                               TfsHandler Set = nullptr, bool Writable = false) {
  return {TfsMemberKind::DefaultProperty, Name, Type, Get, Set, Params, Writable};
}

// A class row: the class (by its class information when it has one, else by name), the ancestor
// name, and its members.
struct TfsClassRow {
  const char16_t* Name;
  const char16_t* Ancestor;
  const TClassInfo* (*Info)() = nullptr;
  std::vector<TfsMember> Members = {};
  // For classes without class information that scripts construct: how the class name makes a
  // new object, and how Free destroys it.
  void* (*Factory)() = nullptr;
  void (*Deleter)(void*) = nullptr;
};

// Factory and deleter of a class row whose objects scripts make with new T().
template <class T>
void* fsMakeNative() {
  return new T();
}
template <class T>
void fsDeleteNative(void* P) {
  delete static_cast<T*>(P);
}

// The member's name: a property's, or the routine's of a declaration.
UnicodeString fsMemberName(const TfsMember& M);

template <class T>
const TClassInfo* fsInfoOf() {
  return &T::StaticClassInfo();
}

// A constant row (AddConst).
struct TfsConstRow {
  const char16_t* Name;
  const char16_t* Type;
  Variant Value;
};
// An enumeration or set row (AddEnum / AddEnumSet).
struct TfsEnumRow {
  const char16_t* Type;
  const char16_t* Names;
  bool IsSet = false;
};

class TfsBindingModule : public TfsRTTIModule {
 public:
  explicit TfsBindingModule(TfsScript* AScript) : TfsRTTIModule(AScript) {}

 protected:
  void AddConsts(std::initializer_list<TfsConstRow> Rows);
  void AddEnums(std::initializer_list<TfsEnumRow> Rows);
  // Registers each class in order; members only where AddClass gave the entry.
  void AddClasses(const std::vector<TfsClassRow>& Rows);
  void AddMembers(TfsClassVariable* C, const std::vector<TfsMember>& Members);
  // A global function served by H (nil class, nil instance).
  void AddFunction(const char16_t* Decl, TfsHandler H, const char16_t* Category);
};

// ---- results

inline Variant fsNil() { return Variant(static_cast<int64_t>(0)); }
// A persistent as a live handle (a part of Holder when it is no component of its own).
Variant fsObjectResult(const TPersistent* Object, int64_t Holder = 0);
// A platform object as a live handle registered as ClassName.
Variant fsNativeResult(const void* Object, const UnicodeString& ClassName, int64_t Holder = 0);
int64_t fsHandle(const void* Instance);

// ---- 8-bit texts (stream buffers, ANSI texts): one character per byte

UnicodeString fsBytesToText(const std::string& Bytes);
// The first Count characters (all when Count is larger); a character beyond one byte becomes "?".
std::string fsTextToBytes(const UnicodeString& Text, size_t Count = static_cast<size_t>(-1));

// ---- platform objects that are not persistents, checked by the class they were registered as

// The object of Handle as a T; raises EConvertError when it was registered as another class.
// Known: TList; TStrings (TStringList, TStrings, TWideStrings); TStream (TStream, TMemoryStream,
// TFileStream); TCustomIniFile (TIniFile, TMemIniFile, TCustomIniFile); TfsXMLItem; TfsXMLDocument.
template <class T>
T* fsNativeObject(int64_t Handle);
template <> TList* fsNativeObject<TList>(int64_t Handle);
template <> TStrings* fsNativeObject<TStrings>(int64_t Handle);
template <> TStream* fsNativeObject<TStream>(int64_t Handle);
template <> TCustomIniFile* fsNativeObject<TCustomIniFile>(int64_t Handle);
template <> TfsXMLItem* fsNativeObject<TfsXMLItem>(int64_t Handle);
template <> TfsXMLDocument* fsNativeObject<TfsXMLDocument>(int64_t Handle);
// Data access: TField (every field class), TFields, TFieldDef, TFieldDefs, TDataSet, TDataSource,
// TParam, TParams.
template <> TField* fsNativeObject<TField>(int64_t Handle);
template <> TFields* fsNativeObject<TFields>(int64_t Handle);
template <> TFieldDef* fsNativeObject<TFieldDef>(int64_t Handle);
template <> TFieldDefs* fsNativeObject<TFieldDefs>(int64_t Handle);
template <> TDataSet* fsNativeObject<TDataSet>(int64_t Handle);
template <> TDataSource* fsNativeObject<TDataSource>(int64_t Handle);
template <> TParam* fsNativeObject<TParam>(int64_t Handle);
template <> TParams* fsNativeObject<TParams>(int64_t Handle);
// The class of the object of Handle: a persistent's own, a platform object's most derived class.
UnicodeString fsObjectClassName(int64_t Handle);
// A field as a live handle registered under the name of its field class.
Variant fsFieldResult(const TField* Field);

template <class T>
T* TfsCall::ObjOf(const Variant& V) const {
  const int64_t Handle = fsToInt64(V);
  if (Handle == 0) return nullptr;
  if constexpr (std::is_base_of_v<TPersistent, T>) {
    return fsInstance<T>(TfsObjectRegistry::Instance().Get(Handle));
  } else {
    return fsNativeObject<T>(Handle);
  }
}

template <class T>
T* TfsCall::Obj(int Index) const {
  return ObjOf<T>(Arg(Index));
}

template <class T>
T* TfsCall::Self() const {
  if (!Instance) throw EVariantError("Object expected");
  if constexpr (std::is_base_of_v<TPersistent, T>) {
    return fsInstance<T>(Instance);
  } else {
    return fsNativeObject<T>(fsHandle(Instance));
  }
}

// ---- the module list

// Puts the binding modules into fsBindingModuleClasses in their order: the built-in library, the
// platform base classes, graphics, forms and controls, the report model, the dialogs, the ini files, the check box, data access, the
// report datasets, the SQL components. Scripts made afterwards receive them
// all (AddRTTI). Runs once; later calls do nothing.
void fsInstallBindingModules();

}  // namespace vemora
