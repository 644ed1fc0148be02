// An operator without its right operand is a syntax error in every language; none compiles into
// a program that calls through an empty operand when run. The languages whose statements must end
// in a separator stop there; JScript, where the separator is optional, stops at the operand.

#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/Exception.h"
#include "script/fs_script.h"
#include "script/fs_value.h"

using namespace vemora;

namespace {

// One program that must not compile, with the exact message expected. The position is not
// compared.
struct TCase {
  const char16_t* Language;
  const char* Source;
  const char* Error;
};

// Returns the compiler's message, or an empty string when the program compiles. Every expected
// Error has text, so a program that is wrongly accepted shows up as a mismatch. Nothing is
// executed here, and each call starts from a new script, so no state passes from one case to the
// next.
std::string CompileError(const TCase& C) {
  TfsScript S;
  S.AddRTTI();
  S.SetSyntaxType(C.Language);
  S.SetText(Utf8ToUnicode(C.Source));
  if (S.Compile()) return "";
  return UnicodeToUtf8(S.ErrorMsg());
}

}  // namespace

TEST(MissingOperand, IsASyntaxErrorInEveryLanguage) {
  // The >>= and >>> 1 rows do end in a number, yet they must stop at the operand too: JScript here
  // may not take those spellings as complete operators. Rows ending in "end." or "}" check that a
  // block's closing word or brace is not read as the operand.
  const TCase Cases[] = {
      {u"JScript", "var d = 8; var m; m = d >>", "Expression expected"},
      {u"JScript", "var d = 8; var m; m = d >>>", "Expression expected"},
      {u"JScript", "var d = 8; var m; m = d >>= 1;", "Expression expected"},
      {u"JScript", "var x = 8; x = x >>> 1;", "Expression expected"},
      {u"JScript", "var m = 1 *", "Expression expected"},
      {u"JScript", "var m = 1 %", "Expression expected"},
      {u"JScript", "var m = 1 &&", "Expression expected"},
      {u"JScript", "var m = 1 *;", "Expression expected"},
      {u"JScript", "var m = 1 +", "Expression expected"},
      {u"JScript", "var m = 1 <", "Expression expected"},
      {u"C++Script", "{ int m; m = 1 * ; }", "';' expected"},
      {u"C++Script", "{ int m; m = 1 >> ; }", "';' expected"},
      {u"C++Script", "{ int m; m = 1 && ; }", "';' expected"},
      {u"C++Script", "{ int m; m = 1 + ; }", "';' expected"},
      {u"PascalScript", "var m: Integer; begin m := 1 * ; end.", "';' expected"},
      {u"PascalScript", "var m: Integer; begin m := 1 shr ; end.", "';' expected"},
      {u"PascalScript", "var m: Integer; begin m := 1 + ; end.", "';' expected"},
      {u"PascalScript", "var m: Boolean; begin m := 1 < ; end.", "';' expected"},
      {u"PascalScript", "var m: Integer; begin m := 1 * end.", "';' expected"},
      {u"PascalScript", "var m: Integer; begin m := 1 + end.", "';' expected"},
      {u"C++Script", "{ int m; m = 1 * }", "';' expected"},
      {u"BasicScript", "dim m\nm = 1 *\n", "End of line expected"},
      {u"BasicScript", "dim m\nm = 1 mod\n", "End of line expected"},
      {u"BasicScript", "dim m\nm = 1 +\n", "End of line expected"},
      // found by fuzzing: the compound operator after "+" left the addition without its operand
      {u"BasicScript", "dim s\ns = \"\"\ns = s + s += \"y\"\n", "Expression expected"},
  };
  for (const TCase& C : Cases) {
    // Names the language and source in a failure message, as many rows expect the same error text.
    SCOPED_TRACE(UnicodeToUtf8(C.Language) + ": " + C.Source);
    EXPECT_EQ(CompileError(C), C.Error);
  }
}

// Guards the other side of the rule: operators that have both operands must still compile and give
// the right value. x becomes 8 >> 1 = 4, then 4 * 3 % 5 = 12 % 5 = 2, plus 2, plus 4 << 2 = 16,
// which makes 20. Taking 3 % 5 first would give 30, so the left-to-right order of * and % is
// checked as well.
TEST(MissingOperand, CompleteOperatorsStillRun) {
  const struct {
    const char16_t* Language;
    const char* Source;
  } Cases[] = {
      {u"JScript", "var x = 8; x = x >> 1; x = x * 3 % 5 + 2 + (x << 2);"},
      {u"C++Script", "int x = 8; { x = x >> 1; x = x * 3 % 5 + 2 + (x << 2); }"},
      {u"PascalScript", "var x: Integer; begin x := 8; x := x shr 1; x := x * 3 mod 5 + 2 + (x shl 2); end."},
      {u"BasicScript", "dim x = 8\nx = x \\ 2\nx = x * 3 mod 5 + 2 + (x * 4)\n"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(UnicodeToUtf8(C.Language));
    TfsScript S;
    S.AddRTTI();
    S.SetSyntaxType(C.Language);
    S.SetText(Utf8ToUnicode(C.Source));
    // A failed compile ends the whole test here, so the languages after it are not tried.
    ASSERT_TRUE(S.Compile()) << UnicodeToUtf8(S.ErrorMsg()) << " at " << UnicodeToUtf8(S.ErrorPos());
    S.Execute();
    EXPECT_EQ(fsToInt(S.GetVariables(u"x")), 20);
  }
}
