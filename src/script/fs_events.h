#pragma once
// Event adapters: how a host object's event reaches a script procedure.
//
// Host events are std::function members set through a setter. A script assigns a procedure
// name to an event member of a registered class (Button.OnClick := 'ButtonClick'); the event
// member creates an adapter of the class registered for that event, and hands the adapter's
// method (a std::function of the host event's own type, GetMethod) to the object's event
// setter. When the host fires the event, the adapter converts the arguments to script values,
// calls the procedure (InvokeHandler) and copies what the procedure left in its var
// parameters back into the event's reference arguments.
//
// The component model's property tables describe report events as procedure names stored as
// text; events that hold code are not among them. Host classes therefore publish their code
// events here, next to the adapters (fsPublishEvent), and the event member looks the setter
// up by the instance's class and its ancestors.

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/db/DB.h"
#include "platform/forms/ControlEvents.h"
#include "platform/forms/Form.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/UnicodeString.h"
#include "platform/rtl/Variant.h"
#include "script/fs_objects.h"
#include "script/fs_script.h"
#include "script/fs_value.h"

namespace vemora {

// Base of the adapters. The script item table that created an adapter owns it.
class TfsCustomEvent : public TfsTableObject {
 public:
  TfsCustomEvent(void* AObject, TfsProcVariable* AHandler);
  // An event still pointing to this adapter does nothing once the adapter is gone.
  ~TfsCustomEvent() override;

  // The adapter's event method as a std::function of the host event's type, in a std::any.
  virtual std::any GetMethod() = 0;
  // Calls the handler with Args as its parameters, in order. A handler that declares more
  // parameters than Args holds keeps the values of the others. Afterwards the handler's var
  // parameters hold what it left in them, also when it was already running.
  void InvokeHandler(const std::vector<Variant>& Args);

  TfsProcVariable* Handler() const { return FHandler; }
  void* Instance() const { return FInstance; }

 protected:
  // Shared with every std::function handed out; cleared when the adapter is destroyed.
  std::shared_ptr<TfsCustomEvent*> FSelf;

 private:
  TfsProcVariable* FHandler;
  void* FInstance;
};

// The adapter class an event member creates: a factory of adapters.
using TfsEventClass = TfsCustomEvent* (*)(void* AObject, TfsProcVariable* AHandler);
template <class T>
TfsEventClass fsEventClass() {
  return [](void* AObject, TfsProcVariable* AHandler) -> TfsCustomEvent* { return new T(AObject, AHandler); };
}

// ---------------------------------------------------------------- argument conversion

namespace fs_event_detail {

template <class T>
Variant ToVariant(const T& Value) {
  using D = std::decay_t<T>;
  if constexpr (std::is_same_v<D, TDataSet*> || std::is_same_v<D, TField*>) {
    // data-access objects are no persistents: they travel under their script class name
    if (!Value) return Variant(static_cast<int64_t>(0));
    return Variant(TfsObjectRegistry::Instance().Register(
        static_cast<void*>(Value), std::is_same_v<D, TDataSet*> ? UnicodeString(u"TDataSet") : UnicodeString(u"TField")));
  } else if constexpr (std::is_pointer_v<D>) {
    static_assert(std::is_base_of_v<TPersistent, std::remove_cv_t<std::remove_pointer_t<D>>>,
                  "objects passed to script handlers must be persistents or data-access objects");
    if (!Value) return Variant(static_cast<int64_t>(0));
    return Variant(TfsObjectRegistry::Instance().Register(
        const_cast<TPersistent*>(static_cast<const TPersistent*>(Value))));
  } else if constexpr (std::is_same_v<D, bool>) {
    return Variant(Value);
  } else if constexpr (std::is_same_v<D, char16_t>) {
    return Variant(UnicodeString(1, Value));
  } else if constexpr (std::is_enum_v<D>) {
    return Variant(static_cast<int32_t>(Value));
  } else if constexpr (std::is_integral_v<D>) {
    if constexpr (sizeof(D) > 4) return Variant(static_cast<int64_t>(Value));
    else return Variant(static_cast<int32_t>(Value));
  } else if constexpr (std::is_floating_point_v<D>) {
    return Variant(static_cast<double>(Value));
  } else if constexpr (std::is_same_v<D, Variant>) {
    return Value;
  } else {
    return Variant(UnicodeString(Value));
  }
}

template <class T>
void FromVariant(const Variant& V, T& Out) {
  if constexpr (std::is_same_v<T, bool>) {
    Out = fsToBool(V);
  } else if constexpr (std::is_same_v<T, char16_t>) {
    UnicodeString S = fsToStr(V);
    Out = S.empty() ? u'\0' : S[0];
  } else if constexpr (std::is_enum_v<T>) {
    Out = static_cast<T>(fsToInt(V));
  } else if constexpr (std::is_integral_v<T>) {
    Out = static_cast<T>(fsToInt64(V));
  } else if constexpr (std::is_floating_point_v<T>) {
    Out = static_cast<T>(fsToFloat(V));
  } else if constexpr (std::is_same_v<T, Variant>) {
    Out = V;
  } else if constexpr (std::is_pointer_v<T>) {
    Out = static_cast<T>(fsInstance<std::remove_cv_t<std::remove_pointer_t<T>>>(
        TfsObjectRegistry::Instance().Get(fsToInt64(V))));
  } else {
    Out = fsToStr(V);
  }
}

// Reference arguments the handler may change: non-const lvalue references.
template <class A>
inline constexpr bool IsVarArg = std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>;

}  // namespace fs_event_detail

// An adapter for host events of type std::function<void(A...)>: objects become handles,
// enumerations and sets their ordinals, characters one-character strings; arguments passed
// by non-const reference are the event's var arguments.
template <class Sig>
class TfsTypedEvent;

template <class... A>
class TfsTypedEvent<void(A...)> : public TfsCustomEvent {
 public:
  using Method = std::function<void(A...)>;
  using TfsCustomEvent::TfsCustomEvent;

  std::any GetMethod() override {
    std::shared_ptr<TfsCustomEvent*> Self = FSelf;
    return Method([Self](A... Args) {
      if (TfsCustomEvent* E = *Self) static_cast<TfsTypedEvent*>(E)->DoEvent(Args...);
    });
  }

 private:
  // A handler that declares fewer parameters than the event writes back fails here, after it
  // has run, as reading a missing list entry does.
  template <class T>
  void CopyBack(std::remove_reference_t<T>& Arg, int Index) {
    if constexpr (fs_event_detail::IsVarArg<T>) {
      if (Index >= Handler()->Count())
        throw EListError(u"List index out of bounds (" + Utf8ToUnicode(std::to_string(Index)) + u")");
      fs_event_detail::FromVariant(Handler()->GetParam(Index)->Value(), Arg);
    }
  }
  void DoEvent(A... Args) {
    InvokeHandler({fs_event_detail::ToVariant(Args)...});
    int Index = 0;
    (CopyBack<A>(Args, Index++), ...);
  }
};

// The adapters of the platform's event kinds, each with the exact type of its event, so that
// the method an adapter gives can be set on a control. The sender and other objects reach the
// handler as object handles; a mouse button, a shift state (the bit mask of ssShift, ssAlt,
// ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble) and a close action as integers; a character as a
// one-character string.
class TfsNotifyEvent : public TfsTypedEvent<void(TComponent* Sender)> {
  using TfsTypedEvent::TfsTypedEvent;
};
class TfsMouseEvent
    : public TfsTypedEvent<void(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)> {
  using TfsTypedEvent::TfsTypedEvent;
};
class TfsMouseMoveEvent : public TfsTypedEvent<void(TComponent* Sender, TShiftState Shift, int X, int Y)> {
  using TfsTypedEvent::TfsTypedEvent;
};
class TfsKeyEvent : public TfsTypedEvent<void(TComponent* Sender, uint16_t& Key, TShiftState Shift)> {
  using TfsTypedEvent::TfsTypedEvent;
};
class TfsKeyPressEvent : public TfsTypedEvent<void(TComponent* Sender, char16_t& Key)> {
  using TfsTypedEvent::TfsTypedEvent;
};
class TfsCloseEvent : public TfsTypedEvent<void(TComponent* Sender, TCloseAction& Action)> {
  using TfsTypedEvent::TfsTypedEvent;
};
class TfsCloseQueryEvent : public TfsTypedEvent<void(TComponent* Sender, bool& CanClose)> {
  using TfsTypedEvent::TfsTypedEvent;
};
class TfsCanResizeEvent
    : public TfsTypedEvent<void(TComponent* Sender, int& NewWidth, int& NewHeight, bool& Resize)> {
  using TfsTypedEvent::TfsTypedEvent;
};
class TfsDatasetNotifyEvent : public TfsTypedEvent<void(TDataSet* DataSet)> {
  using TfsTypedEvent::TfsTypedEvent;
};
class TfsFilterRecordEvent : public TfsTypedEvent<void(TDataSet* DataSet, bool& Accept)> {
  using TfsTypedEvent::TfsTypedEvent;
};
class TfsFieldGetTextEvent : public TfsTypedEvent<void(TField* Sender, UnicodeString& Text, bool DisplayText)> {
  using TfsTypedEvent::TfsTypedEvent;
};

// ---------------------------------------------------------------- event properties of host classes

// Sets a host object's event: Method is an adapter's GetMethod result, or an empty std::any
// to clear the event. Raises EConvertError when the adapter's type is not the event's.
using TfsEventSetter = std::function<void(void* Instance, const std::any& Method)>;

// Makes EventName (letter case ignored) an event of the class named ClassName.
void fsRegisterEventProperty(const UnicodeString& ClassName, const UnicodeString& EventName, TfsEventSetter Setter);
// The setter of EventName for the object Info describes: its registered class name first,
// then, for a persistent, its class and the ancestors of that class. Null when none has it.
const TfsEventSetter* fsFindEventProperty(const TfsObjectInfo& Info, const UnicodeString& EventName);

// Publishes the event of T set through Setter (a member function taking the event's
// std::function, or a std::function data member) under EventName. T's class name is that of
// its class information for persistents, ClassName otherwise.
template <class T, auto Setter>
void fsPublishEvent(const UnicodeString& EventName, const UnicodeString& ClassName = UnicodeString()) {
  using Event = typename detail::SetterArg<Setter>::type;
  UnicodeString Name = ClassName;
  if constexpr (std::is_base_of_v<TPersistent, T>) {
    if (Name.empty()) Name = T::StaticClassInfo().Name();
  }
  fsRegisterEventProperty(Name, EventName, [](void* Instance, const std::any& Method) {
    T* Obj = fsInstance<T>(Instance);
    if (!Obj) throw EConvertError("Cannot set an event of a nil object");
    Event Value;
    if (Method.has_value()) {
      const Event* Typed = std::any_cast<Event>(&Method);
      if (!Typed) throw EConvertError("The event handler does not fit the event");
      Value = *Typed;
    }
    if constexpr (std::is_member_function_pointer_v<decltype(Setter)>)
      (Obj->*Setter)(std::move(Value));
    else
      Obj->*Setter = std::move(Value);
  });
}

}  // namespace vemora
