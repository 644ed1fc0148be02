/*
 * Checks that scoped objects replace the current clock and random source, that the system clock is
 * back once the clock's scope ends, and that equal seeds give equal sequences within the promised
 * ranges.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/rtl/Clock.h"

using namespace vemora;

namespace {

TEST(Clock, FixedClockReplacesTheSystemClockInItsScope) {
  {
    TScopedClock clock(45000.5);
    EXPECT_DOUBLE_EQ(CurrentClock().Now(), 45000.5);
    clock.Clock().SetNow(1.25);
    EXPECT_DOUBLE_EQ(CurrentClock().Now(), 1.25);
  }
  // Back on the system clock: some time after 2020-01-01 (43831).
  EXPECT_GT(CurrentClock().Now(), 43831.0);
  // Times count in days, so the tolerance of 1.0 / 24 is one hour.
  EXPECT_NEAR(CurrentClock().Now(), SystemNow(), 1.0 / 24);
}

TEST(Clock, SeededRandomSourceRepeatsItsSequence) {
  std::vector<uint32_t> first, second;
  {
    TScopedRandom r(12345);
    for (int i = 0; i < 5; ++i) first.push_back(CurrentRandom().NextUInt32());
  }
  {
    TScopedRandom r(12345);
    for (int i = 0; i < 5; ++i) second.push_back(CurrentRandom().NextUInt32());
  }
  EXPECT_EQ(first, second);
  // The platform generator: seed * 0x08088405 + 1.
  TLinearRandom lcg(0);
  // From seed 0 the first step gives 0 * 0x08088405 + 1 = 1, and the second gives 1 * 0x08088405 +
  // 1 = 0x08088406.
  EXPECT_EQ(lcg.NextUInt32(), 1u);
  EXPECT_EQ(lcg.NextUInt32(), 0x08088406u);
}

TEST(Clock, RandomValuesStayInRange) {
  TScopedRandom r(7);
  for (int i = 0; i < 1000; ++i) {
    const double d = Random();
    EXPECT_GE(d, 0.0);
    EXPECT_LT(d, 1.0);
    const int32_t n = RandomInt(10);
    EXPECT_GE(n, 0);
    EXPECT_LT(n, 10);
  }
  EXPECT_EQ(RandomInt(0), 0);
  uint8_t bytes[16] = {};
  RandomBytes(bytes, sizeof bytes);
  int nonZero = 0;
  for (uint8_t b : bytes) nonZero += b != 0;
  EXPECT_GT(nonZero, 0);
}

}  // namespace
