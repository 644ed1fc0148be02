#include "platform/rtl/StackGuard.h"

#include <pthread.h>

#include <cstdint>

#include "platform/rtl/Exception.h"

#if defined(__SANITIZE_ADDRESS__)
#define VEMORA_STACK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEMORA_STACK_SANITIZED 1
#endif
#endif

namespace vemora {

namespace {

// Lowest usable address of the calling thread's stack (above its guard area); 0 when the
// bounds cannot be had, which turns the checks off rather than raising everywhere.
uintptr_t StackLow() {
  thread_local uintptr_t low = [] {
    uintptr_t result = 0;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      void* addr = nullptr;
      size_t size = 0;
      size_t guard = 0;
      if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr) {
        pthread_attr_getguardsize(&attr, &guard);
        result = reinterpret_cast<uintptr_t>(addr) + guard;
      }
      pthread_attr_destroy(&attr);
    }
    return result;
  }();
  return low;
}

}  // namespace

size_t StackReserve() {
#ifdef VEMORA_STACK_SANITIZED
  return 768 * 1024;
#else
  return 256 * 1024;
#endif
}

size_t StackLeft() {
  const uintptr_t low = StackLow();
  // The frame address, not a local's: a sanitizer may keep locals off the native stack.
  const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (!low) return SIZE_MAX;
  return here > low ? here - low : 0;
}

void CheckStack() {
  if (StackLeft() < StackReserve()) throw EStackOverflow("Stack overflow");
}

}  // namespace vemora
