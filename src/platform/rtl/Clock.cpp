/*
 * Hands out the current time and random numbers through two replaceable pointers, gClock and
 * gRandom. While one is null, callers get the system clock or a built-in linear generator instead.
 * Random, RandomInt and RandomBytes draw 32-bit values one by one from the current source, so the
 * order of calls decides what each receives. SecureRandomBytes bypasses the built-in generator and
 * asks the kernel unless a source is installed.
 */
#include "platform/rtl/Clock.h"

#include <sys/random.h>

#include <cerrno>
#include <ctime>

#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

namespace vemora {

namespace {

class TSystemClock : public TClock {
 public:
  double Now() override { return SystemNow(); }
};

TSystemClock gSystemClock;
TClock* gClock = nullptr;
TRandomSource* gRandom = nullptr;

// Starts from seed 0, so the draws repeat from run to run until Randomize is called.
TLinearRandom& DefaultRandom() {
  static TLinearRandom instance(0);
  return instance;
}

}  // namespace

double SystemNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  const time_t secs = ts.tv_sec;
  localtime_r(&secs, &local);
  const double days = EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  // 18:30:00.000 gives 66600000 ms, which is 0.7708333 of a day.
  const double msOfDay = ((local.tm_hour * 60.0 + local.tm_min) * 60.0 + local.tm_sec) * 1000.0 +
                         static_cast<double>(ts.tv_nsec / 1000000);
  return days + msOfDay / 86400000.0;
}

uint32_t TLinearRandom::NextUInt32() {
  FSeed = FSeed * 0x08088405u + 1u;
  return FSeed;
}

void TLinearRandom::Randomize() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  FSeed = static_cast<uint32_t>(ts.tv_sec * 1000u + ts.tv_nsec / 1000000);
}

TClock& CurrentClock() { return gClock ? *gClock : gSystemClock; }
void SetClock(TClock* clock) { gClock = clock; }
TRandomSource& CurrentRandom() { return gRandom ? *gRandom : DefaultRandom(); }
void SetRandomSource(TRandomSource* source) { gRandom = source; }

double Random() {
  return static_cast<double>(CurrentRandom().NextUInt32()) * (1.0 / 4294967296.0);
}

int32_t RandomInt(int32_t range) {
  if (range <= 0) return 0;
  const uint64_t r = CurrentRandom().NextUInt32();
  // The high half of the 64-bit product scales the draw: 0x80000000 with range 10 gives 5.
  return static_cast<int32_t>((r * static_cast<uint64_t>(range)) >> 32);
}

void RandomBytes(void* buffer, size_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  // One draw per byte, taking the top bits because the low bits of a linear generator repeat
  // soonest.
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(CurrentRandom().NextUInt32() >> 24);
}

void Randomize() { CurrentRandom().Randomize(); }

void SecureRandomBytes(void* buffer, size_t count) {
  if (gRandom) {
    RandomBytes(buffer, count);
    return;
  }
  auto* out = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    // The kernel may deliver fewer bytes than asked, so the loop continues from where it stopped.
    const ssize_t n = getrandom(out, count, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Exception("The system's random source failed");
    }
    out += n;
    count -= static_cast<size_t>(n);
  }
}

}  // namespace vemora
