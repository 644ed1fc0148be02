/*
 * Lets a script work on native objects through helpers kept as members of a class variable. A
 * helper finds its object by the handle in FParentValue, which TfsObjectRegistry turns into an
 * instance, and then runs a registered callback or goes through the published property table.
 * Objects handed back to the script are registered and travel as integer handles, with 0 for nil.
 * Parent and parameter values are stored on the helper itself, so they must be set before GetValue
 * or SetValue runs. Members and ancestors are looked up by name when needed, so a class finds what
 * the program has registered by then.
 */
#include "script/fs_classes.h"

#include <algorithm>
#include <memory>

#include "platform/components/Component.h"
#include "platform/components/TypeInfo.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exception.h"
#include "script/fs_iconst.h"
#include "script/fs_objects.h"
#include "script/fs_value.h"

namespace vemora {

namespace {

// The handle a member is reached through: 0 for none (Null, empty).
int64_t HandleOf(const Variant& ParentValue) {
  if (fsIsNull(ParentValue) || fsIsEmpty(ParentValue)) return 0;
  return fsToInt64(ParentValue);
}

// The object a member is reached through: none for Null, else a live registered object.
void* InstanceOf(const Variant& ParentValue) { return TfsObjectRegistry::Instance().Get(HandleOf(ParentValue)); }

// "function Items(p0: Integer; p1: String): Variant" from "Items", "Integer, String", "Variant".
UnicodeString IndexDeclaration(const UnicodeString& Name, const UnicodeString& Params, const UnicodeString& Typ) {
  // Parameters are numbered by the non-empty parts only: "Integer,,String" gives p0 and p1. Empty
  // Params still yields the parentheses, as in "function Name(): Variant".
  UnicodeString Decl = u"function " + Name + u"(";
  int Index = 0;
  size_t Start = 0;
  // Start equals the size after a trailing comma. substr accepts that position and returns an
  // empty part, which is then skipped.
  while (Start <= Params.size()) {
    size_t Comma = Params.find(u',', Start);
    UnicodeString Part = Params.substr(Start, Comma == UnicodeString::npos ? UnicodeString::npos : Comma - Start);
    size_t B = Part.find_first_not_of(u' '), E = Part.find_last_not_of(u' ');
    Part = B == UnicodeString::npos ? UnicodeString() : Part.substr(B, E - B + 1);
    if (!Part.empty()) {
      if (Index > 0) Decl += u"; ";
      Decl += u"p" + Utf8ToUnicode(std::to_string(Index)) + u": " + Part;
      ++Index;
    }
    if (Comma == UnicodeString::npos) break;
    Start = Comma + 1;
  }
  return Decl + u"): " + Typ;
}

// The script class of a published string list: a wide-string list is a TWideStrings.
UnicodeString ListClassName(const TPropInfo& P) {
  return P.Kind == TTypeKind::tkWideStrings ? UnicodeString(u"TWideStrings") : UnicodeString(u"TStrings");
}

// A string list property takes a whole text (what templates and older scripts assign), or the
// lines of another list (nil empties it).
void SetListProperty(const TPropInfo& P, TPersistent* Self, const Variant& Value) {
  // Null and Empty take the text route too, so they never reach the handle conversion below.
  if (fsIsNull(Value) || fsIsEmpty(Value) || fsVarType(Value) == varString || fsVarType(Value) == varUString ||
      fsVarType(Value) == varOleStr) {
    P.SetStr(Self, fsToStr(Value));
    return;
  }
  const int64_t Handle = fsToInt64(Value);
  if (Handle == 0) {
    P.SetStr(Self, UnicodeString());
    return;
  }
  const TfsObjectInfo Source = TfsObjectRegistry::Instance().Info(Handle);
  // The static_cast checks nothing, so the registered class name decides whether the object may be
  // treated as a list. Other names, and entries registered as persistents, fall through to the
  // exception.
  for (const char16_t* Name : {u"TStrings", u"TStringList", u"TWideStrings"})
    if (!Source.Persistent && Source.ClassName == Name) {
      P.SetStr(Self, static_cast<TStrings*>(Source.Object)->Text());
      return;
    }
  throw EConvertError(u"Invalid class typecast: TStrings expected, " + Source.ClassName + u" given");
}

// "constructor Create(AOwner: TComponent)" -> "function Create(AOwner: TComponent): Constructor".
UnicodeString ConstructorDeclaration(const UnicodeString& Syntax) {
  // Rest keeps its leading blank, which is why "function" is joined to it without one.
  size_t Blank = Syntax.find(u' ');
  UnicodeString Rest = Blank == UnicodeString::npos ? Syntax : Syntax.substr(Blank);
  return u"function" + Rest + u": Constructor";
}

}  // namespace

void fsRaiseNilObject(const UnicodeString& Member) {
  throw Exception(u"Cannot reach the member " + Member + u" of a nil object");
}

// ---------------------------------------------------------------- TfsMethodHelper

TfsMethodHelper::TfsMethodHelper(const UnicodeString& Syntax, TfsScript* Script)
    : TfsCustomHelper(u"", fvtVariant, u""), FSetValue(fsNull()), FSyntax(Syntax) {
  // The name, type and macro flag are known only after parsing, so the base starts with
  // placeholders and is filled from a temporary variable.
  std::unique_ptr<TfsCustomVariable> Parsed(fsParseDeclaration(Syntax, Script));
  SetNames(Parsed->Name());
  FTyp = Parsed->Typ();
  SetTypeName(Parsed->TypeName());
  FIsMacro = Parsed->IsMacro();
  // Taking item 0 until none is left keeps the declared order. Each parameter leaves Parsed before
  // it joins this helper, so it has a single holder when Parsed is destroyed.
  while (Parsed->Count() > 0) {
    TfsItemList* P = Parsed->RawItem(0);
    Parsed->Remove(P);
    Add(P);
  }
  // A method cannot be assigned to by default; AddIndexProperty sets the flag again after
  // construction.
  FIsReadOnly = true;
}

// The index one past the last parameter stands for the value being assigned. For Items(p0), index
// 0 is p0 and index 1 is the new value, which is Null except while SetValue runs an FOnCallNew
// callback.
Variant TfsMethodHelper::GetVParam(int Index) {
  if (Index == Count()) return FSetValue;
  return GetParam(Index)->Value();
}

// An FOnCallNew callback receives this helper and can hand back a var parameter here, as GetValue
// copies nothing back for that kind. The extra index that GetVParam accepts has no counterpart
// here.
void TfsMethodHelper::SetVParam(int Index, const Variant& Value) { GetParam(Index)->SetValue(Value); }

// Calls the method, or reads an index property under its name plus ".GET". FOnCall is preferred
// when both callbacks are set and gets its arguments in an array; FOnCallNew fetches them from the
// helper. With neither, the result is 0.
Variant TfsMethodHelper::GetValue() {
  void* Instance = InstanceOf(FParentValue);
  UnicodeString Name = UppercaseName();
  if (FIndexMethod) Name += u".GET";
  if (FOnCall) {
    Variant Args;
    if (Count() > 0) {
      Args = fsArrayCreate({{0, Count() - 1}});
      for (int i = 0; i < Count(); ++i) {
        Variant V = GetParam(i)->Value();
        fsArrayPut(Args, &i, 1, V);
      }
    }
    Variant Result = FOnCall(Instance, FClassRef, Name, Args);
    // Only var parameters take their element back; the others keep the value the caller gave them.
    // Without parameters Args is not an array and nothing is copied.
    if (fsIsArray(Args)) {
      for (int i = 0; i < Count() && i <= fsArrayHigh(Args, 1); ++i)
        if (GetParam(i)->IsVarParam()) GetParam(i)->SetValue(fsArrayGet(Args, &i, 1));
    }
    return Result;
  }
  if (FOnCallNew) return FOnCallNew(Instance, FClassRef, Name, this);
  return Variant(0);
}

// Writes an index property through the same callback that reads it, told apart by the suffix
// ".SET". For an ordinary method the assignment does nothing.
void TfsMethodHelper::SetValue(const Variant& Value) {
  if (!FIndexMethod) return;
  void* Instance = InstanceOf(FParentValue);
  UnicodeString Name = UppercaseName() + u".SET";
  if (FOnCall) {
    // Bounds 0 to Count() leave one element more than there are parameters, and the last one
    // carries the new value. With a single index the array has elements 0 and 1, and element 1 is
    // the value.
    Variant Args = fsArrayCreate({{0, Count()}});
    for (int i = 0; i < Count(); ++i) {
      Variant V = GetParam(i)->Value();
      fsArrayPut(Args, &i, 1, V);
    }
    int Last = Count();
    fsArrayPut(Args, &Last, 1, Value);
    FOnCall(Instance, FClassRef, Name, Args);
  } else if (FOnCallNew) {
    // The value is lent to GetVParam for this one call. It is cleared on the exception path as
    // well, or a later call would still find the old value at index Count().
    FSetValue = Value;
    try {
      FOnCallNew(Instance, FClassRef, Name, this);
    } catch (...) {
      FSetValue = fsNull();
      throw;
    }
    FSetValue = fsNull();
  }
}

// ---------------------------------------------------------------- TfsPropertyHelper

Variant TfsPropertyHelper::GetPublished(const TfsObjectInfo& Obj) {
  // An object that is not a persistent, an unknown property and an unreadable one all read as
  // Null, whereas SetPublished raises for them.
  if (!Obj.Persistent) return fsNull();
  const TPropInfo* P = Obj.Persistent->ClassInfo().FindProp(Name());
  if (!P || !P->IsReadable()) return fsNull();
  const TPersistent* Self = Obj.Persistent;
  switch (P->Kind) {
    // Booleans leave here as plain ordinals as well; GetValue turns them into True or False by
    // FTyp.
    case TTypeKind::tkInteger:
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkSet:
    case TTypeKind::tkInt64: return Variant(static_cast<int64_t>(P->GetOrd(Self)));
    case TTypeKind::tkFloat: return Variant(P->GetFloat(Self));
    case TTypeKind::tkString: return Variant(P->GetStr(Self));
    case TTypeKind::tkStrings:
    case TTypeKind::tkWideStrings: {
      // a member the script knows as text reads as text
      if (!P->GetList || !FTakesText) return Variant(P->GetStr(Self));
      // the list lives as long as its holder and leaves the registry with it
      TStrings* List = P->GetList(Obj.Persistent);
      if (!List) return Variant(static_cast<int64_t>(0));
      return Variant(TfsObjectRegistry::Instance().Register(List, ListClassName(*P), nullptr,
                                                            TfsObjectRegistry::HandleOf(Obj.Object)));
    }
    case TTypeKind::tkVariant: return P->GetVar(Self);
    case TTypeKind::tkClass:
    case TTypeKind::tkComponent: {
      // A component property passes holder 0 below, so its registration is not tied to the object
      // it was read from, unlike that of an owned part.
      TPersistent* Value = P->GetObj(Self);
      if (!Value) return Variant(static_cast<int64_t>(0));
      // an owned part (font, frame) lives as long as its holder and leaves the registry with it
      int64_t Holder = P->Kind == TTypeKind::tkClass ? TfsObjectRegistry::HandleOf(Obj.Object) : 0;
      return Variant(TfsObjectRegistry::Instance().Register(Value, UnicodeString(), Holder));
    }
    default: return fsNull();
  }
}

void TfsPropertyHelper::SetPublished(const TfsObjectInfo& Obj, const Variant& Value) {
  // Nil is tested first: a nil object has no class information either, and would otherwise be
  // reported as a missing property.
  if (!Obj.Object) fsRaiseNilObject(Name());
  const TPropInfo* P = Obj.Persistent ? Obj.Persistent->ClassInfo().FindProp(Name()) : nullptr;
  if (!P) throw Exception(u"Property " + Name() + u" does not exist");
  if (!P->IsWritable()) throw Exception(u"Property " + Name() + u" is read-only");
  TPersistent* Self = Obj.Persistent;
  switch (P->Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkSet:
    case TTypeKind::tkInt64:
      // A boolean is stored as exactly 1 or 0 by comparing with True, whatever number the value
      // itself would convert to.
      if (FTyp == fvtBool)
        P->SetOrd(Self, fsEq(Value, Variant(true)) ? 1 : 0);
      else
        P->SetOrd(Self, fsToInt64(Value));
      break;
    case TTypeKind::tkFloat: P->SetFloat(Self, fsToFloat(Value)); break;
    case TTypeKind::tkString: P->SetStr(Self, fsToStr(Value)); break;
    case TTypeKind::tkStrings:
    case TTypeKind::tkWideStrings: SetListProperty(*P, Self, Value); break;
    case TTypeKind::tkVariant: P->SetVar(Self, Value); break;
    case TTypeKind::tkClass:
    case TTypeKind::tkComponent: {
      int64_t Handle = fsToInt64(Value);
      TPersistent* Target = TfsObjectRegistry::Instance().GetPersistent(Handle);
      // Handle 0 passes with a null Target and sets the property to nil. A non-zero handle must
      // belong to a registered persistent.
      if (Handle != 0 && !Target) throw EConvertError("Invalid class typecast");
      P->SetObj(Self, Target);
      break;
    }
    default: break;
  }
}

// Published properties go through the property table and raise on nil. The others call their
// getter, which gets a null instance for a nil parent, and read as Null when there is no getter.
Variant TfsPropertyHelper::GetValue() {
  Variant Result = fsNull();
  if (FIsPublished) {
    int64_t Handle = HandleOf(FParentValue);
    // Reading a member of nil fails as writing one does.
    if (Handle == 0) fsRaiseNilObject(Name());
    Result = GetPublished(TfsObjectRegistry::Instance().Info(Handle));
  } else {
    void* Instance = InstanceOf(FParentValue);
    if (FOnGetValue)
      Result = FOnGetValue(Instance, FClassRef, UppercaseName());
    else if (FOnGetValueNew)
      Result = FOnGetValueNew(Instance, FClassRef, UppercaseName(), this);
  }
  // Getters may return a boolean as a number, so the result is normalised here: 0 becomes False
  // and 1 becomes True.
  if (FTyp == fvtBool) Result = Variant(!fsEq(Result, Variant(0)));
  return Result;
}

// A write to a read-only property is dropped without an error, before the object is even looked
// up. For an enumeration type, a set constructor arrives as an array; the call then repeats with
// its mask and takes the normal route.
void TfsPropertyHelper::SetValue(const Variant& Value) {
  if (FIsReadOnly) return;
  // a set property stores the mask of a set constructor written to it
  if (FTyp == fvtEnum && Value.IsArray()) return SetValue(fsSetValue(Value));
  if (FIsPublished) {
    SetPublished(TfsObjectRegistry::Instance().Info(HandleOf(FParentValue)), Value);
    return;
  }
  void* Instance = InstanceOf(FParentValue);
  if (FOnSetValue)
    FOnSetValue(Instance, FClassRef, UppercaseName(), Value);
  else if (FOnSetValueNew)
    FOnSetValueNew(Instance, FClassRef, UppercaseName(), Value, this);
}

// ---------------------------------------------------------------- TfsComponentHelper

TfsComponentHelper::TfsComponentHelper(TComponent* Component)
    : TfsCustomHelper(Component->Name(), fvtClass, Component->ClassName()), FComponent(Component) {}

// The parent value plays no part, since the helper is bound to one component. The cast registers
// the TPersistent address, the same pointer type that GetPublished registers for a component
// property.
Variant TfsComponentHelper::GetValue() {
  return Variant(TfsObjectRegistry::Instance().Register(static_cast<TPersistent*>(FComponent)));
}

// ---------------------------------------------------------------- TfsEventHelper

TfsEventHelper::TfsEventHelper(const UnicodeString& Name, TfsEventClass AEvent)
    : TfsCustomHelper(Name, fvtString, u""), FEvent(AEvent) {}

// Reading an event gives an empty text, not the name of the attached routine.
Variant TfsEventHelper::GetValue() { return Variant(UnicodeString()); }

// Attaches the script routine whose name is given. An adapter made by FEvent turns the routine
// into a method the object's event can hold.
void TfsEventHelper::SetValue(const Variant& Value) {
  TfsObjectInfo Obj = TfsObjectRegistry::Instance().Info(HandleOf(FParentValue));
  const UnicodeString ProcName = fsToStr(Value);
  // The checks inside run only when Setter is called. On the attach path that is after the routine
  // lookup, so an unknown routine is reported before a nil object or a missing event.
  auto Setter = [&]() -> const TfsEventSetter& {
    if (!Obj.Object) fsRaiseNilObject(Name());
    const TfsEventSetter* S = fsFindEventProperty(Obj, Name());
    if (!S) throw Exception(u"Class " + Obj.ClassName + u" has no event " + Name());
    return *S;
  };
  // Nil arrives as the number 0 and so as the text "0". It detaches the handler by passing an
  // empty std::any.
  if (ProcName == u"0") {
    Setter()(Obj.Object, std::any());
    return;
  }
  TfsCustomVariable* Item = FProgram ? FProgram->Find(ProcName) : nullptr;
  if (!Item || !Item->IsKind(ikProc)) throw Exception(SEventError);
  // The setter is fetched before the adapter is made, so a failure here leaves nothing behind.
  // Until GetMethod has returned, the unique_ptr frees the adapter if something throws.
  const TfsEventSetter& Set = Setter();
  std::unique_ptr<TfsCustomEvent> Adapter(FEvent(Obj.Object, static_cast<TfsProcVariable*>(Item)));
  std::any Method = Adapter->GetMethod();
  TfsCustomEvent* Owned = Adapter.release();
  // The object may fire the event long after this call, so the program keeps the adapter alive. It
  // is handed over before the object receives the method.
  FProgram->AddObjectEntry(UnicodeString(), Owned);
  Set(Obj.Object, Method);
}

// ---------------------------------------------------------------- TfsClassVariable

TfsClassVariable::TfsClassVariable(const UnicodeString& AClassName, const UnicodeString& Ancestor,
                                   TfsScript* AProgram, const TClassInfo* AClassRef)
    : TfsCustomVariable(AClassName, fvtClass, AClassName), FAncestor(Ancestor), FClassRef(AClassRef),
      FProgram(AProgram) {
  // Property types are resolved against the program right here, so list classes and enumerations
  // have to be registered before the classes that use them.
  if (FClassRef) AddPublishedProperties(*FClassRef);
  // This single parameter holds the argument of a cast; GetValue treats Null in it as a request
  // for a new object.
  Add(new TfsParamItem(u"", fvtVariant, u"", true, false));
}

TfsClassVariable::~TfsClassVariable() = default;

// Serves both casts and creation. A cast argument is returned unchanged; without one an object is
// made by FFactory or, failing that, by the factory of the class information.
Variant TfsClassVariable::GetValue() {
  TfsParamItem* Cast = GetParam(0);
  Variant Arg = Cast->Value();
  // The argument is used up by each evaluation. If it stayed, a creation following a cast would
  // return the old object instead of making one.
  Cast->SetValue(fsNull());
  if (!fsIsNull(Arg)) return Arg;
  if (FFactory) {
    // The result is an untyped pointer, and casting it back adjusts no base offset. A factory used
    // with class information must therefore return the TPersistent address itself. Without class
    // information the object is registered under this variable's name, along with FDeleter.
    void* Made = FFactory();
    // the factory of a class with class information makes a persistent
    if (FClassRef) return Variant(TfsObjectRegistry::Instance().Register(static_cast<TPersistent*>(Made)));
    return Variant(TfsObjectRegistry::Instance().Register(Made, Name(), FDeleter));
  }
  if (FClassRef && FClassRef->Factory())
    return Variant(TfsObjectRegistry::Instance().Register(FClassRef->Create(nullptr)));
  // an abstract class: its constructor callback makes an object of a concrete class
  return Variant(static_cast<int64_t>(0));
}

// A constructor becomes an ordinary method whose result type is Constructor, so it shares parsing
// and calling with AddMethod.
TfsMethodHelper* TfsClassVariable::AddConstructor(const UnicodeString& Syntax, TfsCallMethodNewEvent CallEvent) {
  return AddMethod(ConstructorDeclaration(Syntax), std::move(CallEvent));
}

TfsMethodHelper* TfsClassVariable::AddConstructor(const UnicodeString& Syntax, TfsCallMethodEvent CallEvent) {
  return AddMethod(ConstructorDeclaration(Syntax), std::move(CallEvent));
}

// The helper stays in FMembers, and the returned pointer serves for further settings, as in
// AddIndexProperty. Duplicate names are not rejected; Find returns the one added first.
TfsMethodHelper* TfsClassVariable::AddMethod(const UnicodeString& Syntax, TfsCallMethodNewEvent CallEvent) {
  auto* M = new TfsMethodHelper(Syntax, FProgram);
  M->SetOnCallNew(std::move(CallEvent));
  M->SetClassRef(this);
  FMembers.Add(M);
  return M;
}

// Differs from the overload above in the callback kind: this one gets its arguments as a variant
// array instead of reading them from the helper.
TfsMethodHelper* TfsClassVariable::AddMethod(const UnicodeString& Syntax, TfsCallMethodEvent CallEvent) {
  auto* M = new TfsMethodHelper(Syntax, FProgram);
  M->SetOnCall(std::move(CallEvent));
  M->SetClassRef(this);
  FMembers.Add(M);
  return M;
}

// AEvent is only stored here. It runs each time a script assigns a routine to the event, to make
// the adapter.
TfsEventHelper* TfsClassVariable::AddEvent(const UnicodeString& Name, TfsEventClass AEvent) {
  auto* E = new TfsEventHelper(Name, AEvent);
  E->SetClassRef(this);
  FMembers.Add(E);
  return E;
}

TfsPropertyHelper* TfsClassVariable::AddProperty(const UnicodeString& Name, const UnicodeString& Typ,
                                                 TfsGetValueEvent GetEvent, TfsSetValueEvent SetEvent) {
  auto* P = new TfsPropertyHelper(Name, fsVarTypeByName(Typ, FProgram), Typ);
  P->SetClassRef(this);
  // Must come before SetEvent is moved away below, because a moved-from callback no longer tells
  // whether a setter was given. Without a setter the property ignores writes.
  P->SetIsReadOnly(!SetEvent);
  P->SetOnGetValue(std::move(GetEvent));
  P->SetOnSetValue(std::move(SetEvent));
  FMembers.Add(P);
  return P;
}

// Like AddProperty, but these callbacks also receive the helper itself.
TfsPropertyHelper* TfsClassVariable::AddPropertyEx(const UnicodeString& Name, const UnicodeString& Typ,
                                                   TfsGetValueNewEvent GetEvent, TfsSetValueNewEvent SetEvent) {
  auto* P = new TfsPropertyHelper(Name, fsVarTypeByName(Typ, FProgram), Typ);
  P->SetClassRef(this);
  P->SetIsReadOnly(!SetEvent);
  P->SetOnGetValueNew(std::move(GetEvent));
  P->SetOnSetValueNew(std::move(SetEvent));
  FMembers.Add(P);
  return P;
}

// An index property is a method with a generated declaration. The index flag makes it call back
// with a suffix: for Items the callback sees "ITEMS.GET" on reading and "ITEMS.SET" on writing.
TfsMethodHelper* TfsClassVariable::AddIndexProperty(const UnicodeString& Name, const UnicodeString& Params,
                                                    const UnicodeString& Typ, TfsCallMethodNewEvent CallEvent,
                                                    bool AReadOnly) {
  TfsMethodHelper* M = AddMethod(IndexDeclaration(Name, Params, Typ), std::move(CallEvent));
  // Has to follow AddMethod, since the helper's constructor sets the flag to true.
  M->SetIsReadOnly(AReadOnly);
  M->SetIndexMethod(true);
  return M;
}

TfsMethodHelper* TfsClassVariable::AddIndexProperty(const UnicodeString& Name, const UnicodeString& Params,
                                                    const UnicodeString& Typ, TfsCallMethodEvent CallEvent,
                                                    bool AReadOnly) {
  TfsMethodHelper* M = AddMethod(IndexDeclaration(Name, Params, Typ), std::move(CallEvent));
  M->SetIsReadOnly(AReadOnly);
  M->SetIndexMethod(true);
  return M;
}

// A class has one default property; a later call replaces the earlier choice, though both stay
// members.
TfsMethodHelper* TfsClassVariable::AddDefaultProperty(const UnicodeString& Name, const UnicodeString& Params,
                                                      const UnicodeString& Typ, TfsCallMethodNewEvent CallEvent,
                                                      bool AReadOnly) {
  TfsMethodHelper* M = AddIndexProperty(Name, Params, Typ, std::move(CallEvent), AReadOnly);
  FDefProperty = M;
  return M;
}

TfsMethodHelper* TfsClassVariable::AddDefaultProperty(const UnicodeString& Name, const UnicodeString& Params,
                                                      const UnicodeString& Typ, TfsCallMethodEvent CallEvent,
                                                      bool AReadOnly) {
  TfsMethodHelper* M = AddIndexProperty(Name, Params, Typ, std::move(CallEvent), AReadOnly);
  FDefProperty = M;
  return M;
}

// The helper stores the bare pointer, so the component must live for as long as scripts can
// evaluate it.
TfsComponentHelper* TfsClassVariable::AddComponent(TComponent* Component) {
  auto* C = new TfsComponentHelper(Component);
  FMembers.Add(C);
  return C;
}

void TfsClassVariable::AddPublishedProperties(const TClassInfo& AClass) {
  std::vector<const TPropInfo*> Props;
  Props.reserve(AClass.Props().size());
  for (const TPropInfo& P : AClass.Props())
    if (P.Kind != TTypeKind::tkMethod) Props.push_back(&P);
  // Sorted by name without regard to case. The stable sort keeps names that differ only in case in
  // table order, which matters because Find returns the first match.
  std::stable_sort(Props.begin(), Props.end(), [](const TPropInfo* A, const TPropInfo* B) {
    return AsciiUpperCase(A->Name) < AsciiUpperCase(B->Name);
  });
  for (const TPropInfo* P : Props) {
    TfsVarType Typ = fvtInt;
    UnicodeString TypeName;
    switch (P->Kind) {
      case TTypeKind::tkInteger: Typ = fvtInt; break;
      case TTypeKind::tkInt64: Typ = fvtInt64; break;
      case TTypeKind::tkFloat: Typ = fvtFloat; break;
      case TTypeKind::tkString: Typ = fvtString; break;
      // a string list is an object of its list class; one the holder keeps only as text is text
      case TTypeKind::tkStrings:
      case TTypeKind::tkWideStrings:
        // The property becomes a list object only if the program already knows the list class;
        // otherwise it is typed as text.
        if (P->GetList && FProgram && FProgram->FindClass(ListClassName(*P))) {
          Typ = fvtClass;
          TypeName = ListClassName(*P);
        } else {
          Typ = fvtString;
        }
        break;
      case TTypeKind::tkEnumeration:
      case TTypeKind::tkSet:
        if (P->IsBoolean) {
          Typ = fvtBool;
          TypeName = u"Boolean";
        } else {
          // The property table does not name enumeration types; the enumeration a binding
          // module registered (AddEnum, AddEnumSet) is found through its first value.
          Typ = fvtEnum;
          // If the first name is, say, alNone, the constant alNone is looked up and its type name
          // taken. When no such enumeration constant is registered, the type name stays empty.
          if (P->EnumNames && !P->EnumNames->empty() && FProgram)
            if (TfsCustomVariable* First = FProgram->Find(P->EnumNames->front()))
              if (First->Typ() == fvtEnum) TypeName = First->TypeName();
        }
        break;
      case TTypeKind::tkClass:
      case TTypeKind::tkComponent:
        Typ = fvtClass;
        if (const TClassInfo* C = P->PropClass()) TypeName = C->Name();
        break;
      case TTypeKind::tkVariant: Typ = fvtVariant; break;
      default: break;
    }
    auto* Member = new TfsPropertyHelper(P->Name, Typ, TypeName);
    Member->SetIsPublished(true);
    // Tells GetPublished to return a list handle; without this flag a list property reads as its
    // text.
    Member->SetTakesText(Typ == fvtClass && (P->Kind == TTypeKind::tkStrings || P->Kind == TTypeKind::tkWideStrings));
    Member->SetClassRef(this);
    FMembers.Add(Member);
  }
}

// Searches this class first and then its ancestors, so the nearest member of that name wins. The
// limit of 256 steps ends the search if the ancestor names form a circle.
TfsCustomHelper* TfsClassVariable::Find(const UnicodeString& Name) const {
  const UnicodeString U = fsUpperName(Name);
  const TfsClassVariable* C = this;
  for (int Guard = 0; C && Guard < 256; ++Guard) {
    for (int i = 0; i < C->MembersCount(); ++i)
      if (C->Members(i)->UppercaseName() == U) return C->Members(i);
    if (C->FAncestor.empty() || !C->FProgram) break;
    C = C->FProgram->FindClass(C->FAncestor);
  }
  return nullptr;
}

// A class counts as inheriting from itself, and names compare without regard to case.
bool TfsClassVariable::InheritsFrom(const UnicodeString& Name) const {
  const UnicodeString U = fsUpperName(Name);
  const TfsClassVariable* C = this;
  for (int Guard = 0; C && Guard < 256; ++Guard) {
    if (C->UppercaseName() == U) return true;
    // The ancestor's name is compared before it is looked up, so an ancestor that is named but not
    // registered in the program still matches.
    if (fsUpperName(C->FAncestor) == U) return true;
    if (C->FAncestor.empty() || !C->FProgram) break;
    C = C->FProgram->FindClass(C->FAncestor);
  }
  return false;
}

// Falls back to the nearest registered base class: if an object's own class is unknown to the
// script but its parent is registered, the parent's variable is returned. Objects without class
// information match by their registered name only.
TfsClassVariable* fsFindClassOfObject(TfsScript* Script, int64_t Handle) {
  if (!Script || Handle == 0) return nullptr;
  TfsObjectInfo Obj = TfsObjectRegistry::Instance().Info(Handle);
  if (TfsClassVariable* C = Script->FindClass(Obj.ClassName)) return C;
  if (Obj.Persistent)
    for (const TClassInfo* I = &Obj.Persistent->ClassInfo(); I; I = I->Parent())
      if (TfsClassVariable* C = Script->FindClass(I->Name())) return C;
  return nullptr;
}

}  // namespace vemora
