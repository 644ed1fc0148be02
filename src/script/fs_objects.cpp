#include "script/fs_objects.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/components/Component.h"
#include "platform/rtl/Exception.h"

namespace vemora {

namespace {

class TfsLiveWatch;

struct Entry {
  UnicodeString ClassName;
  TPersistent* Persistent = nullptr;
  TfsObjectRegistry::TfsObjectDeleter Deleter;
  TfsLiveWatch* Watch = nullptr;  // components only
  int64_t Holder = 0;             // non-component persistents that go with their holder
  std::vector<int64_t> Dependents;
};

struct RegistryData {
  mutable std::mutex Lock;
  std::unordered_map<int64_t, Entry> Live;
};

RegistryData& Data() {
  static RegistryData* D = new RegistryData();  // outlives every static that unregisters late
  return *D;
}

// The handle is an address: it means nothing to the script's author and stays out of the text.
[[noreturn]] void RaiseNotAnObject(int64_t) {
  throw EVariantError(u"Invalid object reference: the object was freed or never existed");
}

// One watcher per registered component: it hears of the component's destruction through the
// free notification and takes the component out of the registry. A watcher per component
// (rather than one for all) keeps both sides' notification lists short, so registering and
// destroying thousands of report objects stays linear.
class TfsLiveWatch : public TComponent {
 public:
  explicit TfsLiveWatch(TComponent* Target) : TComponent(nullptr), FTarget(Target) { FreeNotification(Target); }
  // Stops watching a target that is still alive.
  void Detach() {
    RemoveFreeNotification(FTarget);
    delete this;
  }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TComponent* FTarget;
};

// Takes Handle and its dependents out of the table; the watchers to detach are collected so
// that they are dealt with outside the lock.
void ForgetLocked(RegistryData& D, int64_t Handle, std::vector<TfsLiveWatch*>& Watches) {
  auto It = D.Live.find(Handle);
  if (It == D.Live.end()) return;
  Entry E = std::move(It->second);
  D.Live.erase(It);
  if (E.Watch) Watches.push_back(E.Watch);
  if (E.Holder) {
    auto H = D.Live.find(E.Holder);
    if (H != D.Live.end()) {
      auto& Deps = H->second.Dependents;
      Deps.erase(std::remove(Deps.begin(), Deps.end(), Handle), Deps.end());
    }
  }
  for (int64_t Dep : E.Dependents) ForgetLocked(D, Dep, Watches);
}

void DetachAll(const std::vector<TfsLiveWatch*>& Watches) {
  for (TfsLiveWatch* W : Watches) W->Detach();
}

void TfsLiveWatch::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation != opRemove || AComponent != FTarget) return;
  std::vector<TfsLiveWatch*> Others;
  {
    RegistryData& D = Data();
    std::lock_guard<std::mutex> G(D.Lock);
    int64_t H = TfsObjectRegistry::HandleOf(static_cast<TPersistent*>(FTarget));
    auto It = D.Live.find(H);
    // the component's own destructor has already unlinked this watcher
    if (It != D.Live.end() && It->second.Watch == this) {
      It->second.Watch = nullptr;
      ForgetLocked(D, H, Others);
    }
  }
  DetachAll(Others);
  delete this;
}

}  // namespace

TfsObjectRegistry& TfsObjectRegistry::Instance() {
  static TfsObjectRegistry R;
  return R;
}

namespace {
// Makes the new entry H a dependent of Holder, when that one is live.
void LinkToHolder(RegistryData& D, Entry& E, int64_t H, int64_t Holder) {
  if (!Holder || Holder == H) return;
  auto Owner = D.Live.find(Holder);
  if (Owner == D.Live.end()) return;
  E.Holder = Holder;
  Owner->second.Dependents.push_back(H);
}
}  // namespace

int64_t TfsObjectRegistry::Register(void* Object, const UnicodeString& ClassName, TfsObjectDeleter Deleter,
                                    int64_t Holder) {
  if (!Object) return 0;
  int64_t H = HandleOf(Object);
  RegistryData& D = Data();
  std::lock_guard<std::mutex> G(D.Lock);
  auto [It, Inserted] = D.Live.try_emplace(H);
  Entry& E = It->second;
  E.ClassName = ClassName;
  if (Deleter) E.Deleter = std::move(Deleter);
  if (Inserted) LinkToHolder(D, E, H, Holder);
  return H;
}

int64_t TfsObjectRegistry::Register(TPersistent* Object, const UnicodeString& ClassName, int64_t Holder) {
  if (!Object) return 0;
  int64_t H = HandleOf(static_cast<void*>(Object));
  auto* Component = dynamic_cast<TComponent*>(Object);
  RegistryData& D = Data();
  std::lock_guard<std::mutex> G(D.Lock);
  auto [It, Inserted] = D.Live.try_emplace(H);
  Entry& E = It->second;
  E.ClassName = ClassName.empty() ? Object->ClassName() : ClassName;
  E.Persistent = Object;
  if (Component) {
    if (Component->HasState(csDestroying)) {
      // a component on its way out (an event fired from its destructor) never becomes live
      if (Inserted) D.Live.erase(It);
      return H;
    }
    if (!E.Watch) E.Watch = new TfsLiveWatch(Component);
  } else if (Inserted) {
    LinkToHolder(D, E, H, Holder);
  }
  return H;
}

void TfsObjectRegistry::Unregister(const void* Object) {
  if (!Object) return;
  std::vector<TfsLiveWatch*> Watches;
  {
    RegistryData& D = Data();
    std::lock_guard<std::mutex> G(D.Lock);
    ForgetLocked(D, HandleOf(Object), Watches);
  }
  DetachAll(Watches);
}

bool TfsObjectRegistry::IsLive(int64_t Handle) const {
  RegistryData& D = Data();
  std::lock_guard<std::mutex> G(D.Lock);
  return D.Live.count(Handle) != 0;
}

void* TfsObjectRegistry::Get(int64_t Handle) const {
  if (Handle == 0) return nullptr;
  RegistryData& D = Data();
  std::lock_guard<std::mutex> G(D.Lock);
  if (!D.Live.count(Handle)) RaiseNotAnObject(Handle);
  return reinterpret_cast<void*>(static_cast<intptr_t>(Handle));
}

TfsObjectInfo TfsObjectRegistry::Info(int64_t Handle) const {
  if (Handle == 0) return {};
  RegistryData& D = Data();
  std::lock_guard<std::mutex> G(D.Lock);
  auto It = D.Live.find(Handle);
  if (It == D.Live.end()) RaiseNotAnObject(Handle);
  return {reinterpret_cast<void*>(static_cast<intptr_t>(Handle)), It->second.ClassName, It->second.Persistent};
}

TPersistent* TfsObjectRegistry::GetPersistent(int64_t Handle) const { return Info(Handle).Persistent; }

UnicodeString TfsObjectRegistry::ClassNameOf(int64_t Handle) const { return Info(Handle).ClassName; }

void TfsObjectRegistry::Free(int64_t Handle) {
  if (Handle == 0) return;
  TPersistent* Persistent = nullptr;
  TfsObjectDeleter Deleter;
  UnicodeString ClassName;
  std::vector<TfsLiveWatch*> Watches;
  {
    RegistryData& D = Data();
    std::lock_guard<std::mutex> G(D.Lock);
    auto It = D.Live.find(Handle);
    if (It == D.Live.end()) RaiseNotAnObject(Handle);
    Persistent = It->second.Persistent;
    Deleter = It->second.Deleter;
    ClassName = It->second.ClassName;
    if (!Persistent && !Deleter) throw Exception(u"Cannot free an object of class " + ClassName);
    // an object held by another one is freed with its holder, never on its own
    if (It->second.Holder) throw Exception(u"Cannot free an object of class " + ClassName +
                                                    u" that belongs to another object");
    ForgetLocked(D, Handle, Watches);
  }
  DetachAll(Watches);
  void* Object = reinterpret_cast<void*>(static_cast<intptr_t>(Handle));
  if (Deleter)
    Deleter(Object);
  else
    delete Persistent;
}

size_t TfsObjectRegistry::Count() const {
  RegistryData& D = Data();
  std::lock_guard<std::mutex> G(D.Lock);
  return D.Live.size();
}

}  // namespace vemora
