/*
 * Produces 32-bit values from r state words and a carry, seeded by hashing a time of day; equal
 * multiplier, lag and time give equal sequences.
 */
#include "platform/crypto/CryptoRandom.h"

#include <cassert>
#include <cstring>
#include <ctime>

#include "platform/crypto/CryptoHash.h"

namespace vemora {

TCryptoCMWC::TCryptoCMWC(uint32_t a, int r) : TCryptoCMWC(a, r, LocalTimeOfDay()) {}

TCryptoCMWC::TCryptoCMWC(uint32_t a, int r, double TimeOfDay) : FMultiplier(a) {
  assert(r >= 1);
  uint8_t bytes[8];
  std::memcpy(bytes, &TimeOfDay, 8);  // IEEE-754 double, little-endian on every target we build
  uint8_t digest[16];
  TCryptoHash::Hash("MD5", digest, 16, bytes, 8);
  FSeed.resize(static_cast<size_t>(r));
  for (int i = 0; i < r; ++i) {
    // The four digest words repeat when r exceeds 4, so FSeed[5] starts equal to FSeed[1].
    const uint8_t* w = digest + 4 * (i % 4);
    FSeed[i] = uint32_t(w[0]) | uint32_t(w[1]) << 8 | uint32_t(w[2]) << 16 | uint32_t(w[3]) << 24;
  }
}

uint32_t TCryptoCMWC::Next() {
  // Cannot overflow: the largest product plus the largest carry is (2^32 - 1) * 2^32.
  const uint64_t t = uint64_t(FMultiplier) * FSeed[FNext] + FCarry;
  const uint32_t x = static_cast<uint32_t>(t);
  FSeed[FNext] = x;
  FCarry = static_cast<uint32_t>(t >> 32);
  FNext = (FNext + 1) % static_cast<int>(FSeed.size());
  return x;
}

double TCryptoCMWC::LocalTimeOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // Noon gives 43,200,000 ms, hence 0.5.
  const int64_t ms = (int64_t(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec) * 1000 +
                     now.tv_nsec / 1000000;
  return static_cast<double>(ms) / 86400000.0;
}

}  // namespace vemora
