#pragma once
// Host classes and members as the program model uses them: global and member functions
// (TfsMethodHelper), properties with callbacks (TfsPropertyHelper) and registered classes
// (TfsClassVariable). Published-property members and event adapters are added on top of
// these by the host-class registration layer.

#include <functional>

#include "script/fs_program.h"
#include "script/fs_script.h"

namespace vemora {

class TfsPropertyHelper;

using TfsGetValueEvent =
    std::function<Variant(void* Instance, const TfsClassVariable* ClassType, const UnicodeString& PropName)>;
using TfsSetValueEvent = std::function<void(void* Instance, const TfsClassVariable* ClassType,
                                            const UnicodeString& PropName, const Variant& Value)>;

// A method, constructor, indexed or default property, or a global function.
class TfsMethodHelper : public TfsCustomHelper {
 public:
  TfsMethodHelper(const UnicodeString& Syntax, TfsScript* Script);

  Variant GetValue() override;
  void SetValue(const Variant& Value) override;

  // Parameter Index's value; Index equal to the parameter count gives the value being
  // written to an indexed property.
  Variant GetVParam(int Index);
  void SetVParam(int Index, const Variant& Value);

  const UnicodeString& Category() const { return FCategory; }
  void SetCategory(const UnicodeString& Value) { FCategory = Value; }
  const UnicodeString& Description() const { return FDescription; }
  void SetDescription(const UnicodeString& Value) { FDescription = Value; }
  bool IndexMethod() const { return FIndexMethod; }
  void SetIndexMethod(bool Value) { FIndexMethod = Value; }
  const UnicodeString& Syntax() const { return FSyntax; }
  const TfsCallMethodEvent& OnCall() const { return FOnCall; }
  void SetOnCall(TfsCallMethodEvent Value) { FOnCall = std::move(Value); }
  const TfsCallMethodNewEvent& OnCallNew() const { return FOnCallNew; }
  void SetOnCallNew(TfsCallMethodNewEvent Value) { FOnCallNew = std::move(Value); }
  const TfsClassVariable* ClassRef() const { return FClassRef; }
  void SetClassRef(const TfsClassVariable* Value) { FClassRef = Value; }

 private:
  UnicodeString FCategory;
  const TfsClassVariable* FClassRef = nullptr;
  UnicodeString FDescription;
  bool FIndexMethod = false;
  TfsCallMethodEvent FOnCall;
  TfsCallMethodNewEvent FOnCallNew;
  Variant FSetValue;
  UnicodeString FSyntax;
};

// A property member read and written through callbacks.
class TfsPropertyHelper : public TfsCustomHelper {
 public:
  using TfsCustomHelper::TfsCustomHelper;
  Variant GetValue() override;
  void SetValue(const Variant& Value) override;
  const TfsGetValueEvent& OnGetValue() const { return FOnGetValue; }
  void SetOnGetValue(TfsGetValueEvent Value) { FOnGetValue = std::move(Value); }
  const TfsSetValueEvent& OnSetValue() const { return FOnSetValue; }
  void SetOnSetValue(TfsSetValueEvent Value) { FOnSetValue = std::move(Value); }
  const TfsClassVariable* ClassRef() const { return FClassRef; }
  void SetClassRef(const TfsClassVariable* Value) { FClassRef = Value; }

 private:
  const TfsClassVariable* FClassRef = nullptr;
  TfsGetValueEvent FOnGetValue;
  TfsSetValueEvent FOnSetValue;
};

// Makes a new host object of a class; the result is registered in the live-object registry.
using TfsObjectFactory = std::function<void*()>;

// A registered host class. Its own parameter list holds the typecast argument.
class TfsClassVariable : public TfsCustomVariable {
 public:
  TfsClassVariable(const UnicodeString& AClassName, const UnicodeString& Ancestor, TfsScript* AProgram);
  ~TfsClassVariable() override;

  Variant GetValue() override;

  TfsMethodHelper* AddConstructor(const UnicodeString& Syntax, TfsCallMethodNewEvent CallEvent);
  TfsMethodHelper* AddMethod(const UnicodeString& Syntax, TfsCallMethodNewEvent CallEvent);
  TfsMethodHelper* AddMethod(const UnicodeString& Syntax, TfsCallMethodEvent CallEvent);
  TfsPropertyHelper* AddProperty(const UnicodeString& Name, const UnicodeString& Typ, TfsGetValueEvent GetEvent,
                                 TfsSetValueEvent SetEvent = nullptr);
  TfsMethodHelper* AddIndexProperty(const UnicodeString& Name, const UnicodeString& Params,
                                    const UnicodeString& Typ, TfsCallMethodNewEvent CallEvent,
                                    bool AReadOnly = false);
  TfsMethodHelper* AddDefaultProperty(const UnicodeString& Name, const UnicodeString& Params,
                                      const UnicodeString& Typ, TfsCallMethodNewEvent CallEvent,
                                      bool AReadOnly = false);
  // Appends a member the caller made; the class owns it from then on.
  void AddMember(TfsCustomHelper* Member) { FMembers.Add(Member); }
  // Member lookup ignoring case, then in the ancestor chain.
  TfsCustomHelper* Find(const UnicodeString& Name) const;
  // Whether this class is the class named Name or derives from it.
  bool InheritsFrom(const UnicodeString& Name) const;

  const UnicodeString& Ancestor() const { return FAncestor; }
  TfsCustomHelper* DefProperty() const { return FDefProperty; }
  void SetDefProperty(TfsCustomHelper* Value) { FDefProperty = Value; }
  int MembersCount() const { return FMembers.Count(); }
  TfsCustomHelper* Members(int Index) const { return static_cast<TfsCustomHelper*>(FMembers.RawItem(Index)); }
  TfsScript* Program() const { return FProgram; }
  const TfsObjectFactory& Factory() const { return FFactory; }
  void SetFactory(TfsObjectFactory Value) { FFactory = std::move(Value); }

 private:
  UnicodeString FAncestor;
  TfsCustomHelper* FDefProperty = nullptr;
  TfsItemList FMembers;
  TfsScript* FProgram;
  TfsObjectFactory FFactory;
};

}  // namespace vemora
