#include "platform/rtl/Clock.h"

#include <ctime>

namespace vemora {

namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// 1899-12-30 is 25569 days before 1970-01-01.
constexpr int64_t kUnixEpochDays = 25569;

class TSystemClock : public TClock {
 public:
  double Now() override { return SystemNow(); }
};

TSystemClock gSystemClock;
TClock* gClock = nullptr;
TRandomSource* gRandom = nullptr;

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
  const int64_t days =
      DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                    static_cast<unsigned>(local.tm_mday)) + kUnixEpochDays;
  const double msOfDay = ((local.tm_hour * 60.0 + local.tm_min) * 60.0 + local.tm_sec) * 1000.0 +
                         static_cast<double>(ts.tv_nsec / 1000000);
  return static_cast<double>(days) + msOfDay / 86400000.0;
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
  return static_cast<int32_t>((r * static_cast<uint64_t>(range)) >> 32);
}

void RandomBytes(void* buffer, size_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(CurrentRandom().NextUInt32() >> 24);
}

void Randomize() { CurrentRandom().Randomize(); }

}  // namespace vemora
