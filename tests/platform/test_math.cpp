/*
 * Checks the rounding, truncation and power functions against known results, with attention to
 * negative values and exact halves.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Math.h"

using namespace vemora;

namespace {

TEST(Math, RoundHalvesToEven) {
  struct Case {
    double Value;
    int64_t Expected;
  } cases[] = {
      {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {2.5001, 3},
      {-0.4, 0}, {-0.6, -1}, {1e15 + 0.5, 1000000000000000}, {4503599627370497.0, 4503599627370497},
  };
  // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The odd value above 2^52 must
  // stay unchanged, which adding 0.5 and truncating would not ensure.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    EXPECT_EQ(Round(c.Value), c.Expected);
  }
}

TEST(Math, TruncIntFrac) {
  EXPECT_EQ(Trunc(-2.7), -2);
  EXPECT_EQ(Trunc(2.7), 2);
  EXPECT_DOUBLE_EQ(Int(-2.7), -2.0);
  EXPECT_DOUBLE_EQ(Frac(2.75), 0.75);
  EXPECT_DOUBLE_EQ(Frac(-2.75), -0.75);
  EXPECT_EQ(Floor(-2.5), -3);
  EXPECT_EQ(Ceil(-2.5), -2);
  EXPECT_EQ(Ceil(2.1), 3);
}

TEST(Math, Powers) {
  EXPECT_DOUBLE_EQ(IntPower(2, 10), 1024);
  EXPECT_DOUBLE_EQ(IntPower(2, -2), 0.25);
  EXPECT_DOUBLE_EQ(IntPower(5, 0), 1);
  EXPECT_DOUBLE_EQ(Power(2, 0.5), 1.4142135623730951);
  EXPECT_DOUBLE_EQ(Power(-2, 3), -8);
  EXPECT_DOUBLE_EQ(Power(0, 2), 0);
  EXPECT_DOUBLE_EQ(Power(0, 0), 1);
}

TEST(Math, RoundTo) {
  EXPECT_DOUBLE_EQ(RoundTo(1234, 2), 1200);
  // The second argument is a power of ten. RoundTo takes the half in 1.25 to the even 1.2, while
  // SimpleRoundTo moves halves away from zero.
  EXPECT_DOUBLE_EQ(RoundTo(1.25, -1), 1.2);
  EXPECT_DOUBLE_EQ(RoundTo(1.35, -1), 1.4);
  EXPECT_DOUBLE_EQ(SimpleRoundTo(2.5, 0), 3);
  EXPECT_DOUBLE_EQ(SimpleRoundTo(-2.5, 0), -3);
  EXPECT_DOUBLE_EQ(SimpleRoundTo(1.234), 1.23);
}

}  // namespace
