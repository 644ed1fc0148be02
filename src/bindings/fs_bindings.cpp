/*
 * Turns tables of constant, enumeration and class rows into registrations on a script, and
 * converts objects and texts between C++ and script values. A registered member keeps a small
 * closure that packs the instance, the argument carrier and a written value into a TfsCall for the
 * row's handler. Results leave through fsObjectResult or fsNativeResult, which enter the object in
 * the live-object registry; when a script passes such a handle back, NativeOf looks it up and
 * casts by the registered class name. The name given at registration and the pointer type
 * therefore have to agree. The process-wide module list is filled once, during static
 * initialization.
 */
#include "bindings/fs_bindings.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

#include "platform/components/TypeInfo.h"
#include "platform/db/DB.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphic.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Streams.h"
#include "platform/settings/IniFile.h"
#include "report/WideStrings.h"
#include "bindings/fs_bindings_p.h"
#include "script/fs_xml.h"

namespace vemora {

Variant fsIgnoreWrite(TfsCall&) { return Variant(0); }

Variant fsConstructed(TfsCall& C) { return Variant::FromObject(C.Instance); }

// Self and the Holder arguments both go through this, so an object is looked up and named as a
// holder by the same number.
int64_t fsHandle(const void* Instance) { return TfsObjectRegistry::HandleOf(Instance); }

// A null object becomes the nil handle 0 and is not registered. The handle carries no constness,
// so a script can change an object that was passed here as const.
Variant fsObjectResult(const TPersistent* Object, int64_t Holder) {
  if (!Object) return fsNil();
  return Variant(TfsObjectRegistry::Instance().Register(const_cast<TPersistent*>(Object), UnicodeString(), Holder));
}

// The pointer loses its type here, so ClassName is the only record of what it points to. It must
// be the name whose row in the tables below casts from exactly this pointer type: a TFields* goes
// with "TFields", for instance. A wrong name would make a later cast misread the address.
Variant fsNativeResult(const void* Object, const UnicodeString& ClassName, int64_t Holder) {
  if (!Object) return fsNil();
  return Variant(TfsObjectRegistry::Instance().Register(const_cast<void*>(Object), ClassName, nullptr, Holder));
}

UnicodeString fsBytesToText(const std::string& Bytes) {
  UnicodeString Text(Bytes.size(), u'\0');
  // Going through unsigned char keeps bytes above 127 from being sign-extended: byte 0xE9 becomes
  // U+00E9, not U+FFE9. That is what lets fsTextToBytes restore the same bytes.
  for (size_t i = 0; i < Bytes.size(); ++i) Text[i] = static_cast<unsigned char>(Bytes[i]);
  return Text;
}

std::string fsTextToBytes(const UnicodeString& Text, size_t Count) {
  // Taking the smaller of the two lengths lets the default Count, the largest size_t, mean the
  // whole text, and keeps the loop inside Text.
  std::string Bytes(std::min(Count, Text.size()), '\0');
  for (size_t i = 0; i < Bytes.size(); ++i) Bytes[i] = Text[i] <= 0xFF ? static_cast<char>(Text[i]) : '?';
  return Bytes;
}

// ---------------------------------------------------------------- platform objects by class name

namespace {

// One registered class name together with the cast that is right for a pointer stored under that
// name.
template <class Base>
struct TNativeKind {
  const char16_t* Name;
  Base* (*Cast)(void*);
};

// A void* may only be cast back to the type it was stored from, so this goes to Derived first and
// lets the compiler convert to Base. Casting straight to Base would give a wrong address wherever
// Base does not start at the beginning of Derived.
template <class Base, class Derived>
Base* UpCast(void* P) {
  return static_cast<Derived*>(P);
}

// Finds the row whose name equals the registered one and applies its cast. The match is exact and
// knows nothing of inheritance, so a derived class registered under its own name needs its own
// row, or its objects raise the typecast error.
template <class Base, size_t N>
Base* NativeOf(int64_t Handle, const TNativeKind<Base> (&Kinds)[N], const char* Expected) {
  // Nil is answered before the registry is asked; callers that need an object, such as
  // TfsCall::Ref, raise on the null themselves.
  if (Handle == 0) return nullptr;
  const TfsObjectInfo Info = TfsObjectRegistry::Instance().Info(Handle);
  // A persistent is never matched by name here and falls through to the error, because its pointer
  // was registered as a TPersistent and not as one of the classes in Kinds.
  if (!Info.Persistent)
    for (const TNativeKind<Base>& K : Kinds)
      if (Info.ClassName == K.Name) return K.Cast(Info.Object);
  throw EConvertError(Utf8ToUnicode(std::string("Invalid class typecast: ") + Expected + " expected, ") +
                      Info.ClassName + u" given");
}

const TNativeKind<TList> kLists[] = {{u"TList", UpCast<TList, TList>}};
// The script name and the C++ type differ in the last row: an object registered as TWideStrings is
// cast as a TfrxWideStrings.
const TNativeKind<TStrings> kStrings[] = {{u"TStringList", UpCast<TStrings, TStringList>},
                                          {u"TStrings", UpCast<TStrings, TStrings>},
                                          {u"TWideStrings", UpCast<TStrings, TfrxWideStrings>}};
const TNativeKind<TStream> kStreams[] = {{u"TMemoryStream", UpCast<TStream, TMemoryStream>},
                                         {u"TFileStream", UpCast<TStream, TFileStream>},
                                         {u"TStream", UpCast<TStream, TStream>}};
const TNativeKind<TCustomIniFile> kIniFiles[] = {{u"TIniFile", UpCast<TCustomIniFile, TIniFile>},
                                                 {u"TMemIniFile", UpCast<TCustomIniFile, TMemIniFile>},
                                                 {u"TCustomIniFile", UpCast<TCustomIniFile, TCustomIniFile>}};
const TNativeKind<TfsXMLItem> kXMLItems[] = {{u"TfsXMLItem", UpCast<TfsXMLItem, TfsXMLItem>}};
const TNativeKind<TfsXMLDocument> kXMLDocuments[] = {{u"TfsXMLDocument", UpCast<TfsXMLDocument, TfsXMLDocument>}};
// Fields are registered under the script name of their class (fsFieldResult), always as TField.
const TNativeKind<TField> kFields[] = {
    {u"TField", UpCast<TField, TField>},           {u"TStringField", UpCast<TField, TField>},
    {u"TNumericField", UpCast<TField, TField>},    {u"TIntegerField", UpCast<TField, TField>},
    {u"TSmallintField", UpCast<TField, TField>},   {u"TFloatField", UpCast<TField, TField>},
    {u"TBooleanField", UpCast<TField, TField>},    {u"TDateTimeField", UpCast<TField, TField>},
    {u"TDateField", UpCast<TField, TField>},       {u"TTimeField", UpCast<TField, TField>},
    {u"TBlobField", UpCast<TField, TField>},       {u"TMemoField", UpCast<TField, TField>}};
const TNativeKind<TFields> kFieldLists[] = {{u"TFields", UpCast<TFields, TFields>}};
const TNativeKind<TFieldDef> kFieldDefs[] = {{u"TFieldDef", UpCast<TFieldDef, TFieldDef>}};
const TNativeKind<TFieldDefs> kFieldDefLists[] = {{u"TFieldDefs", UpCast<TFieldDefs, TFieldDefs>}};
// A dataset of a derived class is also registered as "TDataSet", from a TDataSet pointer. Its
// actual class is recovered only when fsObjectClassName asks for it.
const TNativeKind<TDataSet> kDataSets[] = {{u"TDataSet", UpCast<TDataSet, TDataSet>}};
const TNativeKind<TDataSource> kDataSources[] = {{u"TDataSource", UpCast<TDataSource, TDataSource>}};
const TNativeKind<TParam> kParams[] = {{u"TParam", UpCast<TParam, TParam>}};
const TNativeKind<TParams> kParamLists[] = {{u"TParams", UpCast<TParams, TParams>}};

}  // namespace

// Each supported type has a specialization that binds it to its table. The general template is
// declared without a body, so using another type fails at link time instead of at run time.
template <>
TList* fsNativeObject<TList>(int64_t Handle) {
  return NativeOf(Handle, kLists, "TList");
}
template <>
TStrings* fsNativeObject<TStrings>(int64_t Handle) {
  return NativeOf(Handle, kStrings, "TStrings");
}
template <>
TStream* fsNativeObject<TStream>(int64_t Handle) {
  return NativeOf(Handle, kStreams, "TStream");
}
template <>
TCustomIniFile* fsNativeObject<TCustomIniFile>(int64_t Handle) {
  return NativeOf(Handle, kIniFiles, "TCustomIniFile");
}
template <>
TfsXMLItem* fsNativeObject<TfsXMLItem>(int64_t Handle) {
  return NativeOf(Handle, kXMLItems, "TfsXMLItem");
}
template <>
TfsXMLDocument* fsNativeObject<TfsXMLDocument>(int64_t Handle) {
  return NativeOf(Handle, kXMLDocuments, "TfsXMLDocument");
}

template <>
TField* fsNativeObject<TField>(int64_t Handle) {
  return NativeOf(Handle, kFields, "TField");
}
template <>
TFields* fsNativeObject<TFields>(int64_t Handle) {
  return NativeOf(Handle, kFieldLists, "TFields");
}
template <>
TFieldDef* fsNativeObject<TFieldDef>(int64_t Handle) {
  return NativeOf(Handle, kFieldDefs, "TFieldDef");
}
template <>
TFieldDefs* fsNativeObject<TFieldDefs>(int64_t Handle) {
  return NativeOf(Handle, kFieldDefLists, "TFieldDefs");
}
template <>
TDataSet* fsNativeObject<TDataSet>(int64_t Handle) {
  return NativeOf(Handle, kDataSets, "TDataSet");
}
template <>
TDataSource* fsNativeObject<TDataSource>(int64_t Handle) {
  return NativeOf(Handle, kDataSources, "TDataSource");
}
template <>
TParam* fsNativeObject<TParam>(int64_t Handle) {
  return NativeOf(Handle, kParams, "TParam");
}
template <>
TParams* fsNativeObject<TParams>(int64_t Handle) {
  return NativeOf(Handle, kParamLists, "TParams");
}

namespace {

// The C++ class of an object as scripts name it: the type's own name without its namespace; the
// report's wide-string list is the scripts' TWideStrings.
UnicodeString DynamicClassName(const std::type_info& Type) {
  int Status = 0;
  // The demangler allocates its result with malloc, so the pointer owns it with std::free as
  // deleter. If demangling fails, the raw type name is used instead.
  std::unique_ptr<char, void (*)(void*)> Name(abi::__cxa_demangle(Type.name(), nullptr, nullptr, &Status), std::free);
  std::string Text = Status == 0 && Name ? std::string(Name.get()) : std::string(Type.name());
  // Cutting after the last "::" turns "vemora::TMemoryStream" into "TMemoryStream"; a name without
  // a namespace stays whole.
  const size_t Colons = Text.rfind("::");
  if (Colons != std::string::npos) Text = Text.substr(Colons + 2);
  if (Text == "TfrxWideStrings") return u"TWideStrings";
  return Utf8ToUnicode(Text);
}

// Dereferencing inside typeid yields the object's dynamic type, which needs Base to be
// polymorphic. The stored address is read directly as a Base, without the step through the derived
// type that UpCast takes, so Base must lie at the start of the registered object.
template <class Base>
UnicodeString ClassOfNative(const void* Object) {
  return DynamicClassName(typeid(*static_cast<const Base*>(Object)));
}

struct TNativeClass {
  const char16_t* Name;
  UnicodeString (*ClassOf)(const void*);
};

// Graphics report their own class name, so no type name has to be demangled for them.
UnicodeString GraphicClass(const void* Object) {
  return Utf8ToUnicode(static_cast<const TGraphic*>(Object)->ClassName());
}

// Maps registered names to the way of finding the object's real class. The registered name may be
// only a base, as when a stream travels as "TStream", and the row then gives the more specific
// class. A name with no row is reported as it was registered.
const TNativeClass kNativeClasses[] = {
    {u"TStrings", ClassOfNative<TStrings>},          {u"TStringList", ClassOfNative<TStrings>},
    {u"TWideStrings", ClassOfNative<TStrings>},      {u"TStream", ClassOfNative<TStream>},
    {u"TMemoryStream", ClassOfNative<TStream>},      {u"TFileStream", ClassOfNative<TStream>},
    {u"TDataSet", ClassOfNative<TDataSet>},          {u"TCanvas", ClassOfNative<TCanvas>},
    {u"TMetafileCanvas", ClassOfNative<TCanvas>},
    {u"TCustomIniFile", ClassOfNative<TCustomIniFile>}, {u"TIniFile", ClassOfNative<TCustomIniFile>},
    {u"TMemIniFile", ClassOfNative<TCustomIniFile>}, {u"TGraphic", GraphicClass},
    {u"TBitmap", GraphicClass},                      {u"TMetafile", GraphicClass},
    {u"TJPEGImage", GraphicClass},                   {u"TPngImage", GraphicClass}};

}  // namespace

// Unlike fsNativeObject, this does not raise for a class it has no row for: an object registered
// as "TList" simply answers "TList".
UnicodeString fsObjectClassName(int64_t Handle) {
  const TfsObjectInfo Info = TfsObjectRegistry::Instance().Info(Handle);
  if (Info.Persistent) return Info.Persistent->ClassName();
  for (const TNativeClass& K : kNativeClasses)
    if (Info.ClassName == K.Name) return K.ClassOf(Info.Object);
  // fields travel under the name of their own class already
  return Info.ClassName;
}

// The notification is installed by the first non-null field that passes through, ahead of that
// field's registration, so no handle made here can exist without it. The static local makes it
// happen once.
Variant fsFieldResult(const TField* Field) {
  if (!Field) return fsNil();
  // A dataset frees the fields whose column is gone when it opens again: the registry forgets
  // each one then.
  static const bool Watching =
      (TField::SetFreeNotification([](const TField* F) { TfsObjectRegistry::Instance().Unregister(F); }), true);
  (void)Watching;
  // the most derived class scripts have a name for
  const char16_t* Name = u"TField";
  // dynamic_cast also succeeds for a base class, so a derived class must be tried before its base.
  // With TBlobField tested ahead of a TMemoField derived from it, memo fields would be named as
  // plain blobs. Keep that order when adding a class, and give the new name a row in kFields too.
  if (dynamic_cast<const TMemoField*>(Field)) Name = u"TMemoField";
  else if (dynamic_cast<const TBlobField*>(Field)) Name = u"TBlobField";
  else if (dynamic_cast<const TStringField*>(Field)) Name = u"TStringField";
  else if (dynamic_cast<const TSmallintField*>(Field)) Name = u"TSmallintField";
  else if (dynamic_cast<const TIntegerField*>(Field)) Name = u"TIntegerField";
  else if (dynamic_cast<const TFloatField*>(Field)) Name = u"TFloatField";
  else if (dynamic_cast<const TNumericField*>(Field)) Name = u"TNumericField";
  else if (dynamic_cast<const TBooleanField*>(Field)) Name = u"TBooleanField";
  else if (dynamic_cast<const TDateField*>(Field)) Name = u"TDateField";
  else if (dynamic_cast<const TTimeField*>(Field)) Name = u"TTimeField";
  else if (dynamic_cast<const TDateTimeField*>(Field)) Name = u"TDateTimeField";
  // Field goes in as a TField pointer whatever name was chosen, which is why the rows of kFields
  // all cast from TField.
  return fsNativeResult(Field, Name);
}

// Properties and events already carry a bare name. For a declaration the name runs from the first
// space to the next bracket, colon, semicolon or space: "function IsEmpty: Boolean" is read from
// index 9 to the colon at 16, giving "IsEmpty".
UnicodeString fsMemberName(const TfsMember& M) {
  const UnicodeString Text = M.Name;
  if (M.Kind != TfsMemberKind::Method && M.Kind != TfsMemberKind::Constructor) return Text;
  // Without a space find returns npos, and adding 1 wraps to 0, so the text is read from its
  // beginning.
  const size_t Start = Text.find(u' ') + 1;
  size_t End = Start;
  while (End < Text.size() && Text[End] != u'(' && Text[End] != u':' && Text[End] != u';' && Text[End] != u' ') ++End;
  return Text.substr(Start, End - Start);
}

// ---------------------------------------------------------------- module base

void TfsBindingModule::AddConsts(std::initializer_list<TfsConstRow> Rows) {
  for (const TfsConstRow& R : Rows) FScript->AddConst(R.Name, R.Type, R.Value);
}

void TfsBindingModule::AddEnums(std::initializer_list<TfsEnumRow> Rows) {
  for (const TfsEnumRow& R : Rows) {
    if (R.IsSet)
      FScript->AddEnumSet(R.Type, R.Names);
    else
      FScript->AddEnum(R.Type, R.Names);
  }
}

void TfsBindingModule::AddClasses(const std::vector<TfsClassRow>& Rows) {
  for (const TfsClassRow& R : Rows) {
    // A row without an info function still gets class information if a class of that name is
    // registered with the platform.
    const TClassInfo* Info = R.Info ? R.Info() : GetClass(R.Name);
    // Class information is used only when its name equals the row's name exactly, including case.
    // Otherwise the class is added by name alone, so scripts see the name in the row and not that
    // of the C++ class.
    TfsClassVariable* C = Info && Info->Name() == R.Name ? FScript->AddClass(*Info, R.Ancestor)
                                                           : FScript->AddClass(R.Name, R.Ancestor);
    if (!C) continue;
    if (R.Factory) C->SetFactory(R.Factory, R.Deleter);
    AddMembers(C, R.Members);
  }
}

namespace {

// Counts commas plus one: "Integer" gives 1 and "Integer,Integer" gives 2. The result doubles as
// the argument index of the value in a write, so Params must list each index type separately.
int CountParams(const char16_t* Params) {
  int N = 1;
  for (const char16_t* P = Params; *P; ++P) N += *P == u',';
  return N;
}

// Something must precede the suffix: "ITEMS.SET" is a write, a bare ".SET" is not. The comparison
// is case-sensitive and relies on the callback receiving the name in upper case.
bool IsSetCall(const UnicodeString& Name) {
  return Name.size() > 4 && Name.compare(Name.size() - 4, 4, u".SET") == 0;
}

}  // namespace

// Each closure registered here keeps this module's address, so the module has to live as long as
// the script can call its members.
void TfsBindingModule::AddMembers(TfsClassVariable* C, const std::vector<TfsMember>& Members) {
  for (const TfsMember& M : Members) {
    // The handlers are copied out because the rows are usually temporaries that are gone after
    // registration; a closure holding a reference to M would dangle.
    const TfsHandler Get = M.Get, Set = M.Set;
    auto Call = [this, Get](void* Instance, const TfsClassVariable*, const UnicodeString&,
                            TfsMethodHelper* Caller) -> Variant {
      if (!Get) return Variant(0);
      TfsCall Use{*this, Instance, Caller, Variant()};
      return Get(Use);
    };
    switch (M.Kind) {
      case TfsMemberKind::Constructor: C->AddConstructor(M.Name, Call); break;
      case TfsMemberKind::Event: C->AddEvent(M.Name, M.Adapter); break;
      case TfsMemberKind::Method: C->AddMethod(M.Name, Call); break;
      case TfsMemberKind::Property: {
        // Setter stays empty when the row has no write handler, and that empty callback is what
        // tells AddProperty there is nothing to write with.
        TfsSetValueEvent Setter;
        if (Set)
          Setter = [this, Set](void* Instance, const TfsClassVariable*, const UnicodeString&, const Variant& Value) {
            // Property access has no argument carrier, so Caller is null in both directions. A
            // property handler may use Written and Self, but Arg and the conversions built on it
            // would dereference null.
            TfsCall Use{*this, Instance, nullptr, Value};
            // The handler's result is dropped; a write can report failure only by raising.
            Set(Use);
          };
        C->AddProperty(
            M.Name, M.Type,
            [this, Get](void* Instance, const TfsClassVariable*, const UnicodeString&) -> Variant {
              if (!Get) return Variant(0);
              TfsCall Use{*this, Instance, nullptr, Variant()};
              return Get(Use);
            },
            std::move(Setter));
        break;
      }
      case TfsMemberKind::IndexProperty:
      case TfsMemberKind::DefaultProperty: {
        const int Indexes = CountParams(M.Params);
        // One callback serves reads and writes, and the suffix of the name it is called with picks
        // the handler.
        auto Indexed = [this, Get, Set, Indexes](void* Instance, const TfsClassVariable*, const UnicodeString& Name,
                                                 TfsMethodHelper* Caller) -> Variant {
          const bool Write = IsSetCall(Name);
          const TfsHandler H = Write ? Set : Get;
          if (!H) return Variant(0);
          // The written value follows the indexes in the argument list. With two indexes they are
          // arguments 0 and 1 and the value is argument 2; a read has no such argument and gets an
          // empty Value.
          TfsCall Use{*this, Instance, Caller, Write ? Caller->GetVParam(Indexes) : Variant()};
          return H(Use);
        };
        // A row marked Writable without a Set handler is registered as writable, yet a write to it
        // ends in the null check above and changes nothing.
        const bool ReadOnly = !Set && !M.Writable;
        if (M.Kind == TfsMemberKind::DefaultProperty)
          C->AddDefaultProperty(M.Name, M.Params, M.Type, Indexed, ReadOnly);
        else
          C->AddIndexProperty(M.Name, M.Params, M.Type, Indexed, ReadOnly);
        break;
      }
    }
  }
}

void TfsBindingModule::AddFunction(const char16_t* Decl, TfsHandler H, const char16_t* Category) {
  FScript->AddMethod(
      Decl,
      [this, H](void*, const TfsClassVariable*, const UnicodeString&, TfsMethodHelper* Caller) -> Variant {
        if (!H) return Variant(0);
        // There is no object behind a global function, so calling Self in its handler raises
        // "Object expected"; its arguments come through Caller as for a method.
        TfsCall Use{*this, nullptr, Caller, Variant()};
        return H(Use);
      },
      Category);
}

// ---------------------------------------------------------------- the module list

void fsInstallBindingModules() {
  // The initializer of a static local runs once even when several threads arrive together, so
  // repeated calls cannot insert the modules twice.
  static const bool Installed = [] {
    std::vector<TfsRTTIModuleClass>& List = fsBindingModuleClasses();
    // The platform base classes take the place of the engine's own minimal module (TObject,
    // TPersistent, TComponent), which they include.
    if (List.size() >= 2)
      List[1] = fsNewClassesModule;
    else
      List.push_back(fsNewClassesModule);
    // Each position counts on the insertions before it. Starting from two entries, this one makes
    // three, so begin() + 3 in the next line is just the end of the list. Removing a line without
    // renumbering the rest could put a position past the end. Entries that stood at index 2 or
    // later move behind the whole block, to index 11 onwards.
    List.insert(List.begin() + 2, fsNewGraphicsModule);
    List.insert(List.begin() + 3, fsNewFormsModule);
    List.insert(List.begin() + 4, frxNewClassModule);
    List.insert(List.begin() + 5, fsNewDialogsModule);
    List.insert(List.begin() + 6, fsNewIniModule);
    List.insert(List.begin() + 7, frxNewCheckBoxModule);
    List.insert(List.begin() + 8, fsNewDBModule);
    List.insert(List.begin() + 9, frxNewCustomDBModule);
    List.insert(List.begin() + 10, frxNewDBXModule);
    return true;
  }();
  (void)Installed;
}

namespace {
// Linked in whole into the library, the modules are in place before any report exists.
const bool kInstalledAtStart = (fsInstallBindingModules(), true);
}  // namespace

}  // namespace vemora
