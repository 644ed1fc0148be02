/*
 * Runs script procedures as handlers of host events and keeps the process-wide table of event
 * setters. InvokeHandler passes the arguments to the handler's parameters and runs it; separately,
 * setters are registered by class and event name and looked up under the same lock.
 */
#include "script/fs_events.h"

#include <map>
#include <mutex>

#include "platform/components/TypeInfo.h"

namespace vemora {

// ---------------------------------------------------------------- TfsCustomEvent

TfsCustomEvent::TfsCustomEvent(void* AObject, TfsProcVariable* AHandler)
    : FSelf(std::make_shared<TfsCustomEvent*>(this)), FHandler(AHandler), FInstance(AObject) {}

TfsCustomEvent::~TfsCustomEvent() { *FSelf = nullptr; }

void TfsCustomEvent::InvokeHandler(const std::vector<Variant>& Args) {
  // A handler that is running already (the event fired from inside it) keeps its frame.
  int StackIndex = FHandler->Executing() ? FHandler->SaveLocalVariables() : -1;
  try {
    // The shorter list decides: with three arguments and a handler of two parameters, the third
    // argument is dropped.
    const int N = std::min(FHandler->Count(), static_cast<int>(Args.size()));
    for (int i = 0; i < N; ++i) FHandler->GetParam(i)->SetValue(Args[static_cast<size_t>(i)]);
    FHandler->Value();
  } catch (...) {
    // The saved frame must go back on the failing path too, or the outer run of the handler would
    // continue with the inner call's variables.
    if (StackIndex >= 0) FHandler->RestoreLocalVariables(StackIndex, true, nullptr);
    throw;
  }
  if (StackIndex >= 0) FHandler->RestoreLocalVariables(StackIndex, true, nullptr);
}

// ---------------------------------------------------------------- event properties

namespace {

struct EventTable {
  std::mutex Lock;
  // upper-case class name -> upper-case event name -> setter
  std::map<UnicodeString, std::map<UnicodeString, TfsEventSetter>> Classes;
};

EventTable& Events() {
  static EventTable* T = new EventTable();
  return *T;
}

// The caller holds T.Lock and passes Event in upper case; only the class name is converted here.
const TfsEventSetter* FindIn(EventTable& T, const UnicodeString& ClassName, const UnicodeString& Event) {
  auto C = T.Classes.find(AsciiUpperCase(ClassName));
  if (C == T.Classes.end()) return nullptr;
  auto E = C->second.find(Event);
  return E == C->second.end() ? nullptr : &E->second;
}

}  // namespace

void fsRegisterEventProperty(const UnicodeString& ClassName, const UnicodeString& EventName, TfsEventSetter Setter) {
  EventTable& T = Events();
  std::lock_guard<std::mutex> G(T.Lock);
  T.Classes[AsciiUpperCase(ClassName)][AsciiUpperCase(EventName)] = std::move(Setter);
}

const TfsEventSetter* fsFindEventProperty(const TfsObjectInfo& Info, const UnicodeString& EventName) {
  EventTable& T = Events();
  const UnicodeString Event = AsciiUpperCase(EventName);
  std::lock_guard<std::mutex> G(T.Lock);
  // setters are never removed, so the pointer stays valid after the lock is released
  if (const TfsEventSetter* S = FindIn(T, Info.ClassName, Event)) return S;
  // The walk starts at the object's own class, so an event registered for a nearer class wins over
  // the same name on an ancestor.
  if (Info.Persistent)
    for (const TClassInfo* C = &Info.Persistent->ClassInfo(); C; C = C->Parent())
      if (const TfsEventSetter* S = FindIn(T, C->Name(), Event)) return S;
  return nullptr;
}

}  // namespace vemora
