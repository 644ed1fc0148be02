#pragma once
// Host classes as scripts see them. A registered class (TfsClassVariable) holds members:
// the published properties of its class information (read and written through the property
// table, added when the class is registered), and what binding modules register by hand:
// properties with callbacks (TfsPropertyHelper), methods, constructors, indexed and default
// properties (TfsMethodHelper), events (TfsEventHelper) and the named components of a form
// (TfsComponentHelper).
//
// Callbacks receive the object a member was reached through as Instance (a live registered
// object, nullptr for none; fsInstance<T> turns it into a T), the class the member was
// registered under as ClassType, and the member's name in upper case, with ".GET" or ".SET"
// appended for indexed and default properties.

#include <functional>

#include "script/fs_events.h"
#include "script/fs_program.h"
#include "script/fs_script.h"

namespace vemora {

class TClassInfo;
class TComponent;
class TfsPropertyHelper;
struct TPropInfo;

using TfsGetValueEvent =
    std::function<Variant(void* Instance, const TfsClassVariable* ClassType, const UnicodeString& PropName)>;
using TfsSetValueEvent = std::function<void(void* Instance, const TfsClassVariable* ClassType,
                                            const UnicodeString& PropName, const Variant& Value)>;
// The same, also handed the member.
using TfsGetValueNewEvent = std::function<Variant(void* Instance, const TfsClassVariable* ClassType,
                                                  const UnicodeString& PropName, TfsPropertyHelper* Caller)>;
using TfsSetValueNewEvent =
    std::function<void(void* Instance, const TfsClassVariable* ClassType, const UnicodeString& PropName,
                       const Variant& Value, TfsPropertyHelper* Caller)>;

// A method, constructor, indexed or default property, or a global function.
class TfsMethodHelper : public TfsCustomHelper {
 public:
  // Parses the PascalScript declaration Syntax (type names looked up in Script).
  TfsMethodHelper(const UnicodeString& Syntax, TfsScript* Script);

  // Calls the callback: the old form with the arguments in a variant array (var arguments
  // read back from it), the new form with this member. No callback gives 0.
  Variant GetValue() override;
  // Writes an indexed property (".SET"); nothing for other members.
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

// A property member: a published property of the instance's class, or one served by
// callbacks. A Boolean member reads as True or False whatever the source gives (0 is False).
class TfsPropertyHelper : public TfsCustomHelper {
 public:
  using TfsCustomHelper::TfsCustomHelper;
  Variant GetValue() override;
  void SetValue(const Variant& Value) override;

  bool IsPublished() const { return FIsPublished; }
  void SetIsPublished(bool Value) { FIsPublished = Value; }
  const TfsGetValueEvent& OnGetValue() const { return FOnGetValue; }
  void SetOnGetValue(TfsGetValueEvent Value) { FOnGetValue = std::move(Value); }
  const TfsSetValueEvent& OnSetValue() const { return FOnSetValue; }
  void SetOnSetValue(TfsSetValueEvent Value) { FOnSetValue = std::move(Value); }
  const TfsGetValueNewEvent& OnGetValueNew() const { return FOnGetValueNew; }
  void SetOnGetValueNew(TfsGetValueNewEvent Value) { FOnGetValueNew = std::move(Value); }
  const TfsSetValueNewEvent& OnSetValueNew() const { return FOnSetValueNew; }
  void SetOnSetValueNew(TfsSetValueNewEvent Value) { FOnSetValueNew = std::move(Value); }
  const TfsClassVariable* ClassRef() const { return FClassRef; }
  void SetClassRef(const TfsClassVariable* Value) { FClassRef = Value; }
  // A published string list: read as its list object, written from a list or a whole text.
  bool TakesText() const { return FTakesText; }
  void SetTakesText(bool Value) { FTakesText = Value; }

 private:
  Variant GetPublished(const TfsObjectInfo& Obj);
  void SetPublished(const TfsObjectInfo& Obj, const Variant& Value);

  const TfsClassVariable* FClassRef = nullptr;
  bool FIsPublished = false;
  bool FTakesText = false;
  TfsGetValueEvent FOnGetValue;
  TfsSetValueEvent FOnSetValue;
  TfsGetValueNewEvent FOnGetValueNew;
  TfsSetValueNewEvent FOnSetValueNew;
};

// A named component of a registered form: reads as the component.
class TfsComponentHelper : public TfsCustomHelper {
 public:
  explicit TfsComponentHelper(TComponent* Component);
  Variant GetValue() override;
  TComponent* Component() const { return FComponent; }

 private:
  TComponent* FComponent;
};

// An event member. Reading gives an empty string; writing the name of a script procedure
// binds the instance's event to it through an adapter of the member's event class, and
// writing "0" clears the event. Any other name raises "Event handler must be a procedure".
class TfsEventHelper : public TfsCustomHelper {
 public:
  TfsEventHelper(const UnicodeString& Name, TfsEventClass AEvent);
  Variant GetValue() override;
  void SetValue(const Variant& Value) override;
  const TfsClassVariable* ClassRef() const { return FClassRef; }
  void SetClassRef(const TfsClassVariable* Value) { FClassRef = Value; }
  TfsEventClass Event() const { return FEvent; }

 private:
  const TfsClassVariable* FClassRef = nullptr;
  TfsEventClass FEvent;
};

// Makes a new host object of a class that has no class information; the result is
// registered in the live-object registry under the class name.
using TfsObjectFactory = std::function<void*()>;

// A registered host class. Its own parameter list holds the typecast argument.
class TfsClassVariable : public TfsCustomVariable {
 public:
  // AClassRef: the class information whose published properties become members (none for a
  // class without it).
  TfsClassVariable(const UnicodeString& AClassName, const UnicodeString& Ancestor, TfsScript* AProgram,
                   const TClassInfo* AClassRef = nullptr);
  ~TfsClassVariable() override;

  // The class name without an argument gives a new object: made by the factory, else by the
  // class information's factory (a component without owner), registered as live; 0 for a
  // class with neither (an abstract class, whose constructor callback makes an object of a
  // concrete class). With an argument (a typecast) the argument itself. Objects are always
  // constructed here; constructor callbacks apply their arguments, or make the object again
  // with them where the class's own constructor needs them (a component's owner).
  Variant GetValue() override;

  // "constructor Create(AOwner: TComponent)" becomes the function Create(AOwner: TComponent):
  // Constructor. The callback receives the object the class name made, applies the
  // arguments to it (a component's owner through InsertComponent) and returns it.
  TfsMethodHelper* AddConstructor(const UnicodeString& Syntax, TfsCallMethodNewEvent CallEvent);
  TfsMethodHelper* AddConstructor(const UnicodeString& Syntax, TfsCallMethodEvent CallEvent);
  TfsMethodHelper* AddMethod(const UnicodeString& Syntax, TfsCallMethodNewEvent CallEvent);
  TfsMethodHelper* AddMethod(const UnicodeString& Syntax, TfsCallMethodEvent CallEvent);
  TfsEventHelper* AddEvent(const UnicodeString& Name, TfsEventClass AEvent);
  // A property read and written through callbacks; without SetEvent it is read-only.
  TfsPropertyHelper* AddProperty(const UnicodeString& Name, const UnicodeString& Typ, TfsGetValueEvent GetEvent,
                                 TfsSetValueEvent SetEvent = nullptr);
  TfsPropertyHelper* AddPropertyEx(const UnicodeString& Name, const UnicodeString& Typ,
                                   TfsGetValueNewEvent GetEvent, TfsSetValueNewEvent SetEvent = nullptr);
  // Params is a comma-separated list of type names; the parameters are named p0, p1, ...
  TfsMethodHelper* AddIndexProperty(const UnicodeString& Name, const UnicodeString& Params,
                                    const UnicodeString& Typ, TfsCallMethodNewEvent CallEvent,
                                    bool AReadOnly = false);
  TfsMethodHelper* AddIndexProperty(const UnicodeString& Name, const UnicodeString& Params,
                                    const UnicodeString& Typ, TfsCallMethodEvent CallEvent, bool AReadOnly = false);
  TfsMethodHelper* AddDefaultProperty(const UnicodeString& Name, const UnicodeString& Params,
                                      const UnicodeString& Typ, TfsCallMethodNewEvent CallEvent,
                                      bool AReadOnly = false);
  TfsMethodHelper* AddDefaultProperty(const UnicodeString& Name, const UnicodeString& Params,
                                      const UnicodeString& Typ, TfsCallMethodEvent CallEvent,
                                      bool AReadOnly = false);
  TfsComponentHelper* AddComponent(TComponent* Component);
  // One property member per published property of AClass except events, sorted by name.
  void AddPublishedProperties(const TClassInfo& AClass);
  // Appends a member the caller made; the class owns it from then on.
  void AddMember(TfsCustomHelper* Member) { FMembers.Add(Member); }
  // The first member of that name (letter case ignored), then the same in the ancestor chain.
  TfsCustomHelper* Find(const UnicodeString& Name) const;
  // Whether this class is the class named Name or derives from it.
  bool InheritsFrom(const UnicodeString& Name) const;

  const UnicodeString& Ancestor() const { return FAncestor; }
  const TClassInfo* ClassRef() const { return FClassRef; }
  TfsCustomHelper* DefProperty() const { return FDefProperty; }
  void SetDefProperty(TfsCustomHelper* Value) { FDefProperty = Value; }
  int MembersCount() const { return FMembers.Count(); }
  TfsCustomHelper* Members(int Index) const { return static_cast<TfsCustomHelper*>(FMembers.RawItem(Index)); }
  TfsCustomHelper* GetMembers(int Index) const { return Members(Index); }
  TfsScript* Program() const { return FProgram; }
  const TfsObjectFactory& Factory() const { return FFactory; }
  // Deleter: how Free destroys an object the factory made (none: Free raises). The factory of a
  // class with class information returns its object as a TPersistent pointer.
  void SetFactory(TfsObjectFactory Value, TfsObjectRegistry::TfsObjectDeleter Deleter = nullptr) {
    FFactory = std::move(Value);
    FDeleter = std::move(Deleter);
  }

 private:
  UnicodeString FAncestor;
  const TClassInfo* FClassRef;
  TfsCustomHelper* FDefProperty = nullptr;
  TfsItemList FMembers;
  TfsScript* FProgram;
  TfsObjectFactory FFactory;
  TfsObjectRegistry::TfsObjectDeleter FDeleter;
};

// The registered class of a live object: the class it was registered as, else, for a
// persistent, the nearest ancestor of its class that the script knows. Null when none.
TfsClassVariable* fsFindClassOfObject(TfsScript* Script, int64_t Handle);
// Raises the script error for reaching Member through nil (Null, Empty or a zero handle).
[[noreturn]] void fsRaiseNilObject(const UnicodeString& Member);

}  // namespace vemora
