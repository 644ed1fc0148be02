// Programs whose results depend on the order in which the interpreter reads values:
// operands read in place, parameters read and written directly, saved frames of recursive
// calls. Each result is what evaluating left to right with copies gives.

#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "script/fs_script.h"
#include "script/fs_value.h"

using namespace vemora;

namespace {

// Compiles and runs one program, then returns the global called Name. The script lives only for
// this call, so a test that needs several globals from one run keeps its own TfsScript. EXPECT is
// used because the ASSERT macros return without a value and do not fit a function that returns a
// Variant.
Variant RunAndRead(const char* Source, const char16_t* Name) {
  TfsScript S;
  S.AddRTTI();
  S.SetText(Utf8ToUnicode(Source));
  EXPECT_TRUE(S.Compile()) << UnicodeToUtf8(S.ErrorMsg()) << " at " << UnicodeToUtf8(S.ErrorPos());
  S.Execute();
  return S.GetVariables(Name);
}

}  // namespace

TEST(InterpreterPaths, LeftOperandIsReadBeforeARightOperandThatChangesIt) {
  const char* Src =
      "var x, r, s: Integer;\r\n"
      "function Bump: Integer; begin x := x + 100; Result := 1; end;\r\n"
      "begin x := 1; r := x + Bump; s := 5; s := s + Bump; end.";
  // x is read as 1 before Bump raises it to 101, so r = 1 + 1 = 2. Reading x after the call would
  // give 102.
  EXPECT_EQ(fsToInt(RunAndRead(Src, u"r")), 2);
  TfsScript S;
  S.AddRTTI();
  S.SetText(Utf8ToUnicode(Src));
  ASSERT_TRUE(S.Compile());
  S.Execute();
  EXPECT_EQ(fsToInt(S.GetVariables(u"s")), 6);
  // Two Bump calls add 100 each to the starting 1.
  EXPECT_EQ(fsToInt(S.GetVariables(u"x")), 201);
}

// Depth sets k before it calls itself and adds k + n afterwards, so the inner call must leave the
// outer frame's values alone. Sum counts its own parameter down: 10 + 9 + ... + 1 = 55.
TEST(InterpreterPaths, ParametersReadAndWrittenInsideRecursion) {
  const char* Src =
      "var r, t: Integer; u: String;\r\n"
      "function Sum(n: Integer): Integer; begin Result := 0; while n > 0 do begin Result := Result + n; n := n - 1; end; end;\r\n"
      "function Depth(n: Integer): Integer; var k: Integer; begin k := n * 10; if n = 0 then Result := 0 "
      "else Result := Depth(n - 1) + k + n; end;\r\n"
      "procedure Twice(var v: Integer; w: Integer); begin v := v * 2 + w; w := 0; end;\r\n"
      "function Join(a, b: String): String; begin a := a + '-'; Result := a + b; end;\r\n"
      "begin r := Sum(10) + Depth(4); t := 5; Twice(t, 3); u := Join('x', 'y'); end.";
  TfsScript S;
  S.AddRTTI();
  S.SetText(Utf8ToUnicode(Src));
  ASSERT_TRUE(S.Compile()) << UnicodeToUtf8(S.ErrorMsg());
  S.Execute();
  // Depth(4) = (4 + 3 + 2 + 1) * 11 = 110
  EXPECT_EQ(fsToInt(S.GetVariables(u"r")), 55 + 110);
  // v is t itself: 5 * 2 + 3 = 13. w is a plain copy of the literal, so w := 0 stays local.
  EXPECT_EQ(fsToInt(S.GetVariables(u"t")), 13);
  EXPECT_EQ(UnicodeToUtf8(fsToStr(S.GetVariables(u"u"))), "x-y");
}

// The running sum passes 2147483647 at i = 36, where 1 + ... + 36 = 666 exceeds the 647 left.
// Later additions must go on in floating point without wrapping.
TEST(InterpreterPaths, IntegerOverflowInsideLoopsBecomesFloat) {
  EXPECT_EQ(fsToFloat(RunAndRead("var i: Integer; s: Variant; begin s := 2147483000; for i := 1 to 1000 do s := s + i; end.",
                                 u"s")),
            2147483000.0 + 500500.0);
}
