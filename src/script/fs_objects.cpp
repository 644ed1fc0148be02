#include "script/fs_objects.h"

#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/rtl/Exception.h"

namespace vemora {

namespace {

struct RegistryData {
  mutable std::mutex Lock;
  std::unordered_map<int64_t, UnicodeString> Live;
};

RegistryData& Data() {
  static RegistryData* D = new RegistryData();  // outlives every static that unregisters late
  return *D;
}

[[noreturn]] void RaiseNotAnObject(int64_t Handle) {
  throw EVariantError(Utf8ToUnicode("Invalid object reference: " + std::to_string(Handle)));
}

}  // namespace

TfsObjectRegistry& TfsObjectRegistry::Instance() {
  static TfsObjectRegistry R;
  return R;
}

int64_t TfsObjectRegistry::Register(void* Object, const UnicodeString& ClassName) {
  if (!Object) return 0;
  int64_t H = HandleOf(Object);
  std::lock_guard<std::mutex> G(Data().Lock);
  Data().Live[H] = ClassName;
  return H;
}

void TfsObjectRegistry::Unregister(void* Object) {
  if (!Object) return;
  std::lock_guard<std::mutex> G(Data().Lock);
  Data().Live.erase(HandleOf(Object));
}

bool TfsObjectRegistry::IsLive(int64_t Handle) const {
  std::lock_guard<std::mutex> G(Data().Lock);
  return Data().Live.count(Handle) != 0;
}

void* TfsObjectRegistry::Get(int64_t Handle) const {
  if (Handle == 0) return nullptr;
  std::lock_guard<std::mutex> G(Data().Lock);
  if (!Data().Live.count(Handle)) RaiseNotAnObject(Handle);
  return reinterpret_cast<void*>(static_cast<intptr_t>(Handle));
}

UnicodeString TfsObjectRegistry::ClassNameOf(int64_t Handle) const {
  if (Handle == 0) return UnicodeString();
  std::lock_guard<std::mutex> G(Data().Lock);
  auto It = Data().Live.find(Handle);
  if (It == Data().Live.end()) RaiseNotAnObject(Handle);
  return It->second;
}

}  // namespace vemora
