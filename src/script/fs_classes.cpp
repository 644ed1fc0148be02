#include "script/fs_classes.h"

#include <memory>

#include "platform/rtl/Exception.h"
#include "script/fs_objects.h"
#include "script/fs_value.h"

namespace vemora {

namespace {

// The object a member is reached through: none for Null, else a live registered object.
void* InstanceOf(const Variant& ParentValue) {
  if (fsIsNull(ParentValue) || fsIsEmpty(ParentValue)) return nullptr;
  return TfsObjectRegistry::Instance().Get(fsToInt64(ParentValue));
}

}  // namespace

// ---------------------------------------------------------------- TfsMethodHelper

TfsMethodHelper::TfsMethodHelper(const UnicodeString& Syntax, TfsScript* Script)
    : TfsCustomHelper(u"", fvtVariant, u""), FSetValue(fsNull()), FSyntax(Syntax) {
  std::unique_ptr<TfsCustomVariable> Parsed(fsParseDeclaration(Syntax, Script));
  FName = Parsed->Name();
  FUppercaseName = fsUpperName(FName);
  FTyp = Parsed->Typ();
  FTypeName = Parsed->TypeName();
  FIsMacro = Parsed->IsMacro();
  while (Parsed->Count() > 0) {
    TfsItemList* P = Parsed->RawItem(0);
    Parsed->Remove(P);
    Add(P);
  }
  FIsReadOnly = true;
}

Variant TfsMethodHelper::GetVParam(int Index) {
  if (Index == Count()) return FSetValue;
  return GetParam(Index)->Value();
}

void TfsMethodHelper::SetVParam(int Index, const Variant& Value) { GetParam(Index)->SetValue(Value); }

Variant TfsMethodHelper::GetValue() {
  void* Instance = InstanceOf(FParentValue);
  UnicodeString Name = FUppercaseName;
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
    if (fsIsArray(Args)) {
      for (int i = 0; i < Count() && i <= fsArrayHigh(Args, 1); ++i)
        if (GetParam(i)->IsVarParam()) GetParam(i)->SetValue(fsArrayGet(Args, &i, 1));
    }
    return Result;
  }
  if (FOnCallNew) return FOnCallNew(Instance, FClassRef, Name, this);
  return Variant(0);
}

void TfsMethodHelper::SetValue(const Variant& Value) {
  if (!FIndexMethod) return;
  void* Instance = InstanceOf(FParentValue);
  UnicodeString Name = FUppercaseName + u".SET";
  if (FOnCall) {
    Variant Args = fsArrayCreate({{0, Count()}});
    for (int i = 0; i < Count(); ++i) {
      Variant V = GetParam(i)->Value();
      fsArrayPut(Args, &i, 1, V);
    }
    int Last = Count();
    fsArrayPut(Args, &Last, 1, Value);
    FOnCall(Instance, FClassRef, Name, Args);
  } else if (FOnCallNew) {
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

Variant TfsPropertyHelper::GetValue() {
  void* Instance = InstanceOf(FParentValue);
  Variant Result = fsNull();
  if (FOnGetValue) Result = FOnGetValue(Instance, FClassRef, FUppercaseName);
  if (FTyp == fvtBool) Result = Variant(!fsEq(Result, Variant(0)));
  return Result;
}

void TfsPropertyHelper::SetValue(const Variant& Value) {
  if (FIsReadOnly) return;
  void* Instance = InstanceOf(FParentValue);
  if (FOnSetValue) FOnSetValue(Instance, FClassRef, FUppercaseName, Value);
}

// ---------------------------------------------------------------- TfsClassVariable

TfsClassVariable::TfsClassVariable(const UnicodeString& AClassName, const UnicodeString& Ancestor,
                                   TfsScript* AProgram)
    : TfsCustomVariable(AClassName, fvtClass, AClassName), FAncestor(Ancestor), FProgram(AProgram) {
  Add(new TfsParamItem(u"", fvtVariant, u"", true, false));
}

TfsClassVariable::~TfsClassVariable() = default;

Variant TfsClassVariable::GetValue() {
  TfsParamItem* Cast = GetParam(0);
  Variant Arg = Cast->Value();
  Cast->SetValue(fsNull());
  if (!fsIsNull(Arg)) return Arg;
  if (!FFactory) throw Exception(u"Cannot create an instance of class " + FName);
  void* Obj = FFactory();
  return Variant(TfsObjectRegistry::Instance().Register(Obj, FName));
}

TfsMethodHelper* TfsClassVariable::AddConstructor(const UnicodeString& Syntax, TfsCallMethodNewEvent CallEvent) {
  size_t Blank = Syntax.find(u' ');
  UnicodeString Rest = Blank == UnicodeString::npos ? Syntax : Syntax.substr(Blank);
  return AddMethod(u"function" + Rest + u": Constructor", std::move(CallEvent));
}

TfsMethodHelper* TfsClassVariable::AddMethod(const UnicodeString& Syntax, TfsCallMethodNewEvent CallEvent) {
  auto* M = new TfsMethodHelper(Syntax, FProgram);
  M->SetOnCallNew(std::move(CallEvent));
  M->SetClassRef(this);
  FMembers.Add(M);
  return M;
}

TfsMethodHelper* TfsClassVariable::AddMethod(const UnicodeString& Syntax, TfsCallMethodEvent CallEvent) {
  auto* M = new TfsMethodHelper(Syntax, FProgram);
  M->SetOnCall(std::move(CallEvent));
  M->SetClassRef(this);
  FMembers.Add(M);
  return M;
}

TfsPropertyHelper* TfsClassVariable::AddProperty(const UnicodeString& Name, const UnicodeString& Typ,
                                                 TfsGetValueEvent GetEvent, TfsSetValueEvent SetEvent) {
  auto* P = new TfsPropertyHelper(Name, fsVarTypeByName(Typ, FProgram), Typ);
  P->SetClassRef(this);
  P->SetIsReadOnly(!SetEvent);
  P->SetOnGetValue(std::move(GetEvent));
  P->SetOnSetValue(std::move(SetEvent));
  FMembers.Add(P);
  return P;
}

TfsMethodHelper* TfsClassVariable::AddIndexProperty(const UnicodeString& Name, const UnicodeString& Params,
                                                    const UnicodeString& Typ, TfsCallMethodNewEvent CallEvent,
                                                    bool AReadOnly) {
  UnicodeString Decl = u"function " + Name + u"(";
  int Index = 0;
  size_t Start = 0;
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
  Decl += u"): " + Typ;
  TfsMethodHelper* M = AddMethod(Decl, std::move(CallEvent));
  M->SetIsReadOnly(AReadOnly);
  M->SetIndexMethod(true);
  return M;
}

TfsMethodHelper* TfsClassVariable::AddDefaultProperty(const UnicodeString& Name, const UnicodeString& Params,
                                                      const UnicodeString& Typ, TfsCallMethodNewEvent CallEvent,
                                                      bool AReadOnly) {
  TfsMethodHelper* M = AddIndexProperty(Name, Params, Typ, std::move(CallEvent), AReadOnly);
  FDefProperty = M;
  return M;
}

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

bool TfsClassVariable::InheritsFrom(const UnicodeString& Name) const {
  const UnicodeString U = fsUpperName(Name);
  const TfsClassVariable* C = this;
  for (int Guard = 0; C && Guard < 256; ++Guard) {
    if (C->UppercaseName() == U) return true;
    if (fsUpperName(C->FAncestor) == U) return true;
    if (C->FAncestor.empty() || !C->FProgram) break;
    C = C->FProgram->FindClass(C->FAncestor);
  }
  return false;
}

}  // namespace vemora
