/*
 * Checks the script rules of Variant: operators, conversions, error texts and arrays. The binary
 * operators run from one table, where each row names a rule, two operands, an operation and the
 * expected result, and one loop evaluates the rows. Results are compared through SameVariant,
 * which demands the same kind as well as the same value, so a sum that is right but has the wrong
 * type fails. Unary operators, failing conversions and arrays have tests of their own, since they
 * don't fit the table's shape or are expected to throw.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

using namespace vemora;

namespace vemora {
// Readable failure output for variants.
void PrintTo(const Variant& v, std::ostream* os) {
  *os << UnicodeToUtf8(VarTypeAsText(v.VType()));
  // Null, arrays and dispatch values print their kind alone; other kinds add their text, which
  // tells an Integer 5 from a string 5 in a failure message.
  if (!v.IsNull() && !v.IsArray() && v.VType() != varDispatch) *os << " " << UnicodeToUtf8(VarToStr(v));
}
}  // namespace vemora

namespace {

// Same kind and same value (Null and empty compare by kind alone).
::testing::AssertionResult SameVariant(const Variant& got, const Variant& want) {
  // The kind is checked first because value comparison crosses kinds: 1 and 1.0 compare equal, yet
  // a row expecting Integer 5 must not accept Double 5.0.
  if (got.VType() != want.VType())
    return ::testing::AssertionFailure() << "kind " << UnicodeToUtf8(VarTypeAsText(got.VType())) << " instead of "
                                         << UnicodeToUtf8(VarTypeAsText(want.VType()));
  // Two Nulls or two empty values have nothing further to compare, and stopping here keeps them
  // out of the value comparison below.
  if (got.IsNull() || got.IsEmpty()) return ::testing::AssertionSuccess();
  // Strings are compared directly on their stored text, so the check doesn't lean on the
  // comparison rules that the table itself tests. Other kinds go through VarCompareValue, which by
  // now sees two values of one kind.
  if (got.IsString() ? got.StrRef() != want.StrRef()
                     : VarCompareValue(got, want) != TVariantRelationship::vrEqual)
    return ::testing::AssertionFailure() << "value " << UnicodeToUtf8(VarToStr(got)) << " instead of "
                                         << UnicodeToUtf8(VarToStr(want));
  return ::testing::AssertionSuccess();
}

using Op = std::function<Variant(const Variant&, const Variant&)>;

// Each operation is wrapped in the same function type so that a table row can hold it as data,
// whether it is a C++ operator or a named function.
const Op kAdd = [](const Variant& a, const Variant& b) { return a + b; };
const Op kSub = [](const Variant& a, const Variant& b) { return a - b; };
const Op kMul = [](const Variant& a, const Variant& b) { return a * b; };
const Op kDiv = [](const Variant& a, const Variant& b) { return a / b; };
const Op kIntDiv = [](const Variant& a, const Variant& b) { return VarIntDiv(a, b); };
const Op kMod = [](const Variant& a, const Variant& b) { return VarMod(a, b); };
const Op kShl = [](const Variant& a, const Variant& b) { return VarShl(a, b); };
const Op kShr = [](const Variant& a, const Variant& b) { return VarShr(a, b); };
const Op kAnd = [](const Variant& a, const Variant& b) { return VarAnd(a, b); };
const Op kOr = [](const Variant& a, const Variant& b) { return VarOr(a, b); };
const Op kXor = [](const Variant& a, const Variant& b) { return VarXor(a, b); };
// The comparison result is wrapped in a Variant, which lets rows expect T or F and pass through
// SameVariant like arithmetic results.
const Op kEq = [](const Variant& a, const Variant& b) { return Variant(a == b); };
const Op kNe = [](const Variant& a, const Variant& b) { return Variant(a != b); };
const Op kLt = [](const Variant& a, const Variant& b) { return Variant(a < b); };
const Op kGt = [](const Variant& a, const Variant& b) { return Variant(a > b); };
const Op kLe = [](const Variant& a, const Variant& b) { return Variant(a <= b); };
const Op kGe = [](const Variant& a, const Variant& b) { return Variant(a >= b); };

// One row of the operator table. The operands and the result are Variants built from plain C++
// values, so the literal's type picks the kind: 5 is an Integer, 5.0 a Double and 5000000000LL an
// Int64.
struct BinaryCase {
  // Shown as the trace of a failing row; it plays no part in the evaluation.
  const char* Rule;
  Variant Left;
  Op Operation;
  Variant Right;
  // Both kind and value count: 6 / 3 expects 2.0, and an Integer 2 would fail.
  Variant Expected;
};

// Objects at namespace scope in one source file are initialised from top to bottom. These operands
// and the operations above must therefore stay ahead of kCases, whose rows copy them during
// program start.
const Variant N = Variant::Null();
// A default-constructed Variant is empty, which is a different kind from Null: empty + 1 gives 1,
// while Null + 1 gives Null.
const Variant E;
const Variant T(true);
const Variant F(false);
const Variant D = Variant::FromDate(45000.25);  // 2023-03-15 06:00

// One block per clause of the variant rules, in their order.
const BinaryCase kCases[] = {
    // "=" is true for two Nulls and false for Null against any other value.
    {"Null = Null", N, kEq, N, T},
    {"Null = 0", N, kEq, 0, F},
    {"0 = Null", 0, kEq, N, F},
    {"Null = ''", N, kEq, u"", F},
    {"Null = empty", N, kEq, E, F},
    {"Null <> 1", N, kNe, 1, T},
    {"Null <> Null", N, kNe, N, F},
    // In ordering comparisons Null lies below every other value.
    {"Null < -1E300", N, kLt, -1e300, T},
    {"Null < ''", N, kLt, u"", T},
    {"Null > 5", N, kGt, 5, F},
    {"'a' > Null", u"a", kGt, N, T},
    {"Null < False", N, kLt, F, T},
    {"Null < Null", N, kLt, N, F},
    {"Null <= Null", N, kLe, N, T},
    {"Null >= 0", N, kGe, 0, F},
    // Arithmetic with a Null operand gives Null.
    {"Null + 1", N, kAdd, 1, N},
    {"1 - Null", 1, kSub, N, N},
    {"Null * 'a'", N, kMul, u"a", N},
    {"Null / 0", N, kDiv, 0, N},
    {"1 div Null", 1, kIntDiv, N, N},
    {"Null mod 0", N, kMod, 0, N},
    {"Null + 'x'", N, kAdd, u"x", N},
    // "and" and "or" with Null follow three-valued logic.
    {"Null and False", N, kAnd, F, F},
    {"False and Null", F, kAnd, N, F},
    {"Null and True", N, kAnd, T, N},
    {"Null or True", N, kOr, T, T},
    {"True or Null", T, kOr, N, T},
    {"Null or False", N, kOr, F, N},
    {"Null and Null", N, kAnd, N, N},
    {"Null xor True", N, kXor, T, N},
    // "+" on two strings concatenates.
    {"'ab' + 'cd'", u"ab", kAdd, u"cd", u"abcd"},
    {"'1' + '2'", u"1", kAdd, u"2", u"12"},
    // A string met by a number, and any other arithmetic on strings, becomes a double.
    {"'1' + 2", u"1", kAdd, 2, 3.0},
    {"2 + '1,5'", 2, kAdd, u"1,5", 3.5},
    {"'3' * '2'", u"3", kMul, u"2", 6.0},
    {"'5' - '2'", u"5", kSub, u"2", 3.0},
    {"'7' / '2'", u"7", kDiv, u"2", 3.5},
    // An integer met by a float gives a double.
    {"1 + 2.5", 1, kAdd, 2.5, 3.5},
    {"2.5 * 2", 2.5, kMul, 2, 5.0},
    {"3 - 0.5f", 3, kSub, 0.5f, 2.5},
    // + - * of two 32-bit integers that overflow 32 bits give a double.
    {"2147483647 + 1", 2147483647, kAdd, 1, 2147483648.0},
    {"-2147483648 - 1", -2147483647 - 1, kSub, 1, -2147483649.0},
    {"65536 * 65536", 65536, kMul, 65536, 4294967296.0},
    {"2 + 3 stays Integer", 2, kAdd, 3, 5},
    {"short + byte is Integer", static_cast<short>(300), kAdd, static_cast<unsigned char>(2), 302},
    {"Int64 + 1 stays Int64", 5000000000LL, kAdd, 1, 5000000001LL},
    // "/" always gives a double.
    {"7 / 2", 7, kDiv, 2, 3.5},
    {"6 / 3", 6, kDiv, 3, 2.0},
    // A Boolean next to integers counts as -1 or 0.
    {"True + 1", T, kAdd, 1, 0},
    {"1 - True", 1, kSub, T, 2},
    {"False * 5", F, kMul, 5, 0},
    {"True = -1", T, kEq, -1, T},
    {"True and 3", T, kAnd, 3, 3},
    // "and", "or", "xor" on two Booleans are logical; on integers bitwise.
    {"True and True", T, kAnd, T, T},
    {"True and False", T, kAnd, F, F},
    {"False or True", F, kOr, T, T},
    {"True xor True", T, kXor, T, F},
    {"True xor False", T, kXor, F, T},
    {"5 and 3", 5, kAnd, 3, 1},
    {"5 or 3", 5, kOr, 3, 7},
    {"5 xor 3", 5, kXor, 3, 6},
    // An empty value counts as 0 next to a number and as "" next to a string.
    {"empty + 1", E, kAdd, 1, 1},
    {"2.5 * empty", 2.5, kMul, E, 0.0},
    {"empty + 'a'", E, kAdd, u"a", u"a"},
    {"'a' + empty", u"a", kAdd, E, u"a"},
    {"empty = 0", E, kEq, 0, T},
    {"empty = ''", E, kEq, u"", T},
    {"empty < 1", E, kLt, 1, T},
    // A date plus or minus a number stays a date.
    {"date + 1", D, kAdd, 1, Variant::FromDate(45001.25)},
    {"1 + date", 1, kAdd, D, Variant::FromDate(45001.25)},
    {"date - 0.25", D, kSub, 0.25, Variant::FromDate(45000.0)},
    {"date - date", D, kSub, Variant::FromDate(44999.25), 1.0},
    // div, mod, shl, shr.
    {"7 div 2", 7, kIntDiv, 2, 3},
    {"-7 div 2", -7, kIntDiv, 2, -3},
    {"7.5 div 2 (7.5 rounds to 8)", 7.5, kIntDiv, 2, 4},
    {"7 mod 3", 7, kMod, 3, 1},
    {"-7 mod 3", -7, kMod, 3, -1},
    {"1 shl 4", 1, kShl, 4, 16},
    {"256 shr 4", 256, kShr, 4, 16},
    {"-1 shr 28", -1, kShr, 28, 15},
    // Comparisons: strings case-sensitively by code unit; string against number as numbers.
    {"'a' < 'b'", u"a", kLt, u"b", T},
    {"'B' < 'a'", u"B", kLt, u"a", T},
    {"'abc' = 'ABC'", u"abc", kEq, u"ABC", F},
    {"'abc' = 'abc'", u"abc", kEq, u"abc", T},
    {"'9' < 10", u"9", kLt, 10, T},
    {"'10' = 10", u"10", kEq, 10, T},
    {"1 = 1.0", 1, kEq, 1.0, T},
    {"2.5 > 2", 2.5, kGt, 2, T},
    {"Int64 > Integer", 5000000000LL, kGt, 7, T},
    {"currency = double", Variant::FromCurrency(1.5), kEq, 1.5, T},
};

TEST(Variant, OperatorTableFollowsTheScriptRules) {
  for (const auto& c : kCases) {
    // The checks below sit on the same lines for the whole table, so the trace is what identifies
    // the failing row.
    SCOPED_TRACE(c.Rule);
    Variant got;
    // A row that throws ends the test here, since there is no result to compare. A mere mismatch
    // in the next check lets the remaining rows run.
    ASSERT_NO_THROW(got = c.Operation(c.Left, c.Right));
    EXPECT_TRUE(SameVariant(got, c.Expected));
  }
}

TEST(Variant, UnaryOperators) {
  // On an integer the operator is bitwise, so 0 becomes -1, which is also the number that True
  // converts to; on a Boolean it is logical and stays Boolean.
  EXPECT_TRUE(SameVariant(VarNot(Variant(0)), Variant(-1)));
  EXPECT_TRUE(SameVariant(VarNot(Variant(true)), Variant(false)));
  EXPECT_TRUE(SameVariant(VarNot(Variant::Null()), Variant::Null()));
  EXPECT_TRUE(SameVariant(-Variant(5), Variant(-5)));
  EXPECT_TRUE(SameVariant(-Variant(2.5), Variant(-2.5)));
  EXPECT_TRUE(SameVariant(-Variant::Null(), Variant::Null()));
  // A string has no negative, so it is read as a number first and the result is a Double, as with
  // the binary operators on strings.
  EXPECT_TRUE(SameVariant(-Variant(u"2"), Variant(-2.0)));
  // The smallest 32-bit integer has no positive counterpart in 32 bits, so the result widens to
  // Int64, whereas overflowing + - * in the table gives a Double. It is written as -2147483647 - 1
  // because 2147483648 alone doesn't fit an int.
  EXPECT_TRUE(SameVariant(-Variant(-2147483647 - 1), Variant(2147483648LL)));
}

TEST(Variant, DivisionByZeroRaisesThePlatformErrors) {
  try {
    (void)(Variant(1) / Variant(0));
    // Reached only if the division returns normally. The message is checked too, which is why this
    // is a try block and not EXPECT_THROW.
    FAIL();
  } catch (const EZeroDivide& e) {
    EXPECT_STREQ(e.what(), "Floating point division by zero");
  }
  EXPECT_THROW((void)(Variant(1.5) / Variant(0.0)), EZeroDivide);
  // Zero by zero has no defined quotient and raises the invalid operation error, not the division
  // error that 1 / 0 gives.
  EXPECT_THROW((void)(Variant(0) / Variant(0)), EInvalidOp);
  // Integer division has its own exception class and text, separate from those of "/", which works
  // on doubles.
  try {
    (void)VarIntDiv(7, 0);
    FAIL();
  } catch (const EDivByZero& e) {
    EXPECT_STREQ(e.what(), "Division by zero");
  }
  EXPECT_THROW((void)VarMod(7, 0), EDivByZero);
}

TEST(Variant, FailedConversionsNameBothKinds) {
  // The text names the kind the value has and then the kind that was wanted. The string is
  // converted because its partner is a number, so the target is Double even though that partner is
  // an Integer.
  try {
    (void)(Variant(u"a") * Variant(2));
    FAIL();
  } catch (const EVariantError& e) {
    EXPECT_STREQ(e.what(), "Could not convert variant of type (UnicodeString) into type (Double)");
  }
  // A string made by FromAnsiString is a kind of its own and is reported as String, not
  // UnicodeString.
  try {
    (void)Variant::FromAnsiString(u"x").AsDouble();
    FAIL();
  } catch (const EVariantError& e) {
    EXPECT_STREQ(e.what(), "Could not convert variant of type (String) into type (Double)");
  }
  try {
    (void)Variant::Null().AsInteger();
    FAIL();
  } catch (const EVariantError& e) {
    EXPECT_STREQ(e.what(), "Could not convert variant of type (Null) into type (Integer)");
  }
  EXPECT_THROW((void)Variant(u"yes").AsBoolean(), EVariantError);
  // 5000000000 is above the 32-bit maximum of 2147483647; the conversion throws and doesn't cut
  // off the high bits.
  EXPECT_THROW((void)Variant(5000000000LL).AsInteger(), EVariantError);
}

TEST(Variant, KindsAndConversions) {
  // The plain number is expected here, so renumbering this kind fails the test even if the
  // constant changes along with it.
  EXPECT_EQ(VarType(Variant(u"x")), 258);
  EXPECT_EQ(VarType(Variant("utf-8")), varUString);
  EXPECT_EQ(VarType(Variant(1)), varInteger);
  // The kind follows the C++ type of the argument and not its size: 1 and 1LL hold the same value
  // but differ in kind.
  EXPECT_EQ(VarType(Variant(1LL)), varInt64);
  EXPECT_EQ(VarType(Variant(static_cast<unsigned char>(1))), varByte);
  EXPECT_EQ(VarType(Variant(1.0f)), varSingle);
  EXPECT_EQ(VarType(Variant::FromCurrency(1.25)), varCurrency);
  EXPECT_TRUE(VarIsNull(Variant::Null()));
  EXPECT_TRUE(VarIsEmpty(Variant()));

  EXPECT_EQ(VarToStr(Variant::Null()), u"");
  EXPECT_EQ(VarToStr(Variant()), u"");
  EXPECT_EQ(VarToStr(Variant(true)), u"True");
  EXPECT_EQ(VarToStr(Variant(false)), u"False");
  // Numbers are written with a decimal comma, and text is read back the same way further down.
  EXPECT_EQ(VarToStr(Variant(1.5)), u"1,5");
  EXPECT_EQ(VarToStr(Variant(-42)), u"-42");
  EXPECT_EQ(VarToStr(Variant::FromCurrency(12.5)), u"12,5");
  EXPECT_EQ(VarToStr(Variant::FromDate(EncodeDate(2024, 3, 5))), u"05.03.2024");
  // The time is added only when the date has a fraction of a day, and the hour has no leading zero
  // while minutes and seconds do.
  EXPECT_EQ(VarToStr(Variant::FromDate(EncodeDate(2024, 3, 5) + EncodeTime(7, 8, 9, 0))), u"05.03.2024 7:08:09");

  EXPECT_EQ(Variant(2.5).AsInteger(), 2);  // halves to even
  EXPECT_EQ(Variant(3.5).AsInteger(), 4);
  EXPECT_EQ(Variant(u"12").AsInteger(), 12);
  // A leading $ marks hexadecimal: 15 * 16 + 15 is 255.
  EXPECT_EQ(Variant(u"$FF").AsInteger(), 255);
  EXPECT_EQ(Variant(true).AsInteger(), -1);
  EXPECT_DOUBLE_EQ(Variant(u"1,5").AsDouble(), 1.5);
  EXPECT_DOUBLE_EQ(Variant(true).AsDouble(), -1.0);
  EXPECT_TRUE(Variant(u"TRUE").AsBoolean());
  EXPECT_FALSE(Variant(u"false").AsBoolean());
  // Any nonzero test value such as 2 reads as True, although True itself converts to -1, so a
  // round trip through Boolean doesn't keep the number.
  EXPECT_TRUE(Variant(2).AsBoolean());
  // AsCurrency returns the scaled integer in ten-thousandths: 1.23456 * 10000 is 12345.6, which
  // rounds to 12346.
  EXPECT_EQ(Variant::FromCurrency(1.23456).AsCurrency(), 12346);
  EXPECT_DOUBLE_EQ(Variant(u"05.03.2024").AsDate(), EncodeDate(2024, 3, 5));
  EXPECT_TRUE(SameVariant(VarAsType(Variant(u"7"), varInteger), Variant(7)));
  EXPECT_TRUE(SameVariant(VarAsType(Variant(7), varUString), Variant(u"7")));
}

TEST(Variant, ObjectsTravelAsSixtyFourBitIntegers) {
  int object = 0;
  const Variant v = Variant::FromObject(&object);
  EXPECT_EQ(v.VType(), varInt64);
  // The address comes back through a cast to the type the caller names, so the caller has to ask
  // for the type that was stored.
  EXPECT_EQ(v.AsObject<int>(), &object);
  EXPECT_EQ(Variant::FromObject(nullptr).AsInt64(), 0);
}

TEST(Variant, ArraysHaveBoundsPerDimensionAndCopyByValue) {
  // Bounds come in pairs of low and high, one pair per dimension: 1 to 3 and 0 to 1 make six
  // elements.
  Variant a = VarArrayCreate({1, 3, 0, 1}, varVariant);
  EXPECT_EQ(a.VType(), varArray | varVariant);
  EXPECT_TRUE(VarIsArray(a));
  EXPECT_EQ(VarArrayDimCount(a), 2);
  // Dimensions are numbered from 1, whatever the bounds of their indexes are.
  EXPECT_EQ(VarArrayLowBound(a, 1), 1);
  EXPECT_EQ(VarArrayHighBound(a, 1), 3);
  EXPECT_EQ(VarArrayLowBound(a, 2), 0);
  EXPECT_EQ(VarArrayHighBound(a, 2), 1);
  VarArrayPut(a, u"x", {3, 1});
  VarArrayPut(a, 5, {1, 0});
  EXPECT_EQ(VarArrayGet(a, {3, 1}).StrRef(), u"x");
  // An element of a varVariant array that was not written is empty, not Null.
  EXPECT_TRUE(VarIsEmpty(VarArrayGet(a, {2, 0})));
  // The three errors are an index of 4 above the bound of 3, one index for two dimensions, and a
  // third dimension that doesn't exist.
  EXPECT_THROW((void)VarArrayGet(a, {4, 0}), EVariantError);
  EXPECT_THROW((void)VarArrayGet(a, {1}), EVariantError);
  EXPECT_THROW((void)VarArrayHighBound(a, 3), EVariantError);

  Variant b = a;
  // Writing to the copy must leave the first array at 5; sharing the elements between the two
  // would change both.
  VarArrayPut(b, 6, {1, 0});
  EXPECT_EQ(VarArrayGet(a, {1, 0}).AsInteger(), 5);
  EXPECT_EQ(VarArrayGet(b, {1, 0}).AsInteger(), 6);

  Variant ints = VarArrayCreate({0, 1}, varInteger);
  EXPECT_TRUE(SameVariant(ints.Item(0), Variant(0)));
  // A typed array converts on storing: the string becomes the Integer 12, and elements not yet
  // written read as 0.
  VarArrayPut(ints, u"12", {1});
  EXPECT_TRUE(SameVariant(ints.Item(1), Variant(12)));
  // The argument is the new high bound and not a count, and elements within the old bounds keep
  // their values.
  VarArrayRedim(ints, 3);
  EXPECT_EQ(VarArrayHighBound(ints, 1), 3);
  EXPECT_EQ(ints.Item(1).AsInteger(), 12);

  const Variant list = VarArrayOf({1, u"two", 3.0});
  EXPECT_EQ(VarArrayLowBound(list, 1), 0);
  EXPECT_EQ(VarArrayHighBound(list, 1), 2);
  EXPECT_EQ(list.Item(1).StrRef(), u"two");
  EXPECT_THROW((void)(list + Variant(1)), EVariantError);
  // Indexing a value that isn't an array raises the same error class as using an array in
  // arithmetic.
  EXPECT_THROW((void)Variant(1).Item(0), EVariantError);
}

}  // namespace
