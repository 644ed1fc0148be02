// The engine's operators take a short way for two 32-bit integers; the results must be
// exactly those of the variant operators, overflow and errors included.

#include <gtest/gtest.h>

#include <climits>

#include "platform/rtl/Exception.h"
#include "script/fs_value.h"

using namespace vemora;

namespace {

// The kind is checked apart from the value, so a result with the right number but of another kind
// fails too. A, Op and B serve only to label a failure.
void ExpectSame(const Variant& Fast, const Variant& General, const char* Op, int A, int B) {
  EXPECT_EQ(Fast.VType(), General.VType()) << A << " " << Op << " " << B;
  EXPECT_TRUE(Fast == General) << A << " " << Op << " " << B;
}

}  // namespace

TEST(ValueOperators, IntegerShortWayMatchesTheVariantOperators) {
  // The values sit around the limits of 32 bits: 46341 squared is 2147488281, just above
  // INT32_MAX, and 65536 squared is 4294967296, whose low 32 bits are all zero.
  const int Values[] = {0, 1, -1, 2, 7, -7, 46341, -46341, 65536, INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1};
  for (int A : Values) {
    for (int B : Values) {
      const Variant VA(A), VB(B);
      ExpectSame(fsAdd(VA, VB), VarAdd(VA, VB), "+", A, B);
      ExpectSame(fsSub(VA, VB), VarSub(VA, VB), "-", A, B);
      ExpectSame(fsMul(VA, VB), VarMul(VA, VB), "*", A, B);
      // A zero divisor raises an exception, which would end the loops early, so it has its own
      // check in the next test.
      if (B != 0) ExpectSame(fsMod(VA, VB), VarMod(VA, VB), "mod", A, B);
      EXPECT_EQ(fsEq(VA, VB), VA == VB);
      EXPECT_EQ(fsNe(VA, VB), VA != VB);
      EXPECT_EQ(fsLt(VA, VB), VA < VB);
      EXPECT_EQ(fsLe(VA, VB), VA <= VB);
      EXPECT_EQ(fsGt(VA, VB), VA > VB);
      EXPECT_EQ(fsGe(VA, VB), VA >= VB);
    }
  }
}

TEST(ValueOperators, OverflowGivesADoubleAndModByZeroRaises) {
  Variant Sum = fsAdd(Variant(INT32_MAX), Variant(1));
  EXPECT_EQ(Sum.VType(), varDouble);
  EXPECT_EQ(Sum.AsDouble(), 2147483648.0);
  EXPECT_EQ(fsMul(Variant(65536), Variant(65536)).VType(), varDouble);
  // The quotient 2147483648 does not fit 32 bits, so the plain C++ remainder is undefined for this
  // pair; the expected remainder is 0.
  EXPECT_EQ(fsMod(Variant(INT32_MIN), Variant(-1)).AsInteger(), 0);
  EXPECT_THROW(fsMod(Variant(5), Variant(0)), Exception);
  // other kinds keep the general rules
  EXPECT_EQ(fsAdd(Variant(1), Variant(2.5)).VType(), varDouble);
  EXPECT_EQ(fsAdd(Variant(static_cast<long long>(1)), Variant(2)).VType(), varInt64);
  EXPECT_TRUE(fsIsNull(fsAdd(Variant(1), Variant::Null())));
}
