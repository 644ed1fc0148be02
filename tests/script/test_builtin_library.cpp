/*
 * Checks the built-in functions and basic statements by running small scripts and comparing
 * results as text. RunR covers whole programs that leave their answer in a variable r; the tables
 * of single expressions go through Evaluate on a script that only had AddRTTI called. Failures are
 * checked apart, by the exception that leaves Evaluate.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "script/fs_script.h"
#include "script/fs_value.h"

using namespace vemora;

namespace {

std::string Str(const Variant& V) { return UnicodeToUtf8(VarToStr(V)); }

// Runs a PascalScript program and gives the value of its variable r.
std::string RunR(const char* Source) {
  // A compile error becomes the returned text, so a failed comparison shows its message and
  // position. An exception from Execute is not caught here and fails the calling test.
  TfsScript S;
  S.AddRTTI();
  S.SetText(Utf8ToUnicode(Source));
  if (!S.Compile()) return "compile error: " + UnicodeToUtf8(S.ErrorMsg()) + " at " + UnicodeToUtf8(S.ErrorPos());
  S.Execute();
  return Str(S.GetVariables(u"r"));
}

}  // namespace

TEST(BuiltinLibrary, ProceduresWriteTheirVarParameters) {
  // Positions count from 1: removing 3 characters from position 2 of 'abcdef' takes out 'bcd'.
  EXPECT_EQ(RunR("var r: String; begin r := 'abcdef'; Delete(r, 2, 3); end."), "aef");
  EXPECT_EQ(RunR("var r: String; begin r := 'abcdef'; DeleteStr(r, 1, 1); end."), "bcdef");
  EXPECT_EQ(RunR("var r: String; begin r := 'ad'; Insert('bc', r, 2); end."), "abcd");
  // Covers Inc with and without a step: 1 + 1 + 5 - 2 = 5.
  EXPECT_EQ(RunR("var r: Integer; begin r := 1; Inc(r); Inc(r, 5); Dec(r, 2); end."), "5");
  EXPECT_EQ(RunR("var r: String; y, m, d: Word; begin DecodeDate(EncodeDate(2024, 2, 29), y, m, d);"
                 " r := IntToStr(y) + '-' + IntToStr(m) + '-' + IntToStr(d); end."),
            "2024-2-29");
  EXPECT_EQ(RunR("var r: String; h, n, s, ms: Word; begin DecodeTime(EncodeTime(13, 5, 7, 9), h, n, s, ms);"
                 " r := Format('%d:%d:%d.%d', [h, n, s, ms]); end."),
            "13:5:7.9");
  EXPECT_EQ(RunR("var r: Variant; begin r := 'abc'; SetLength(r, 2); end."), "ab");
  EXPECT_EQ(RunR("var r: Boolean; v: Variant; begin v := EncodeDate(2024, 1, 2); r := ValidDate(v); end."), "True");
  // Bounds 0 to 2 give three elements, which SetLength grows to five.
  EXPECT_EQ(RunR("var r: Integer; a: Variant; begin a := VarArrayCreate([0, 2], varVariant); SetLength(a, 5);"
                 " r := Length(a); end."),
            "5");
}

TEST(BuiltinLibrary, ConversionsAndChecks) {
  TfsScript S;
  S.AddRTTI();
  struct Case {
    const char16_t* Expr;
    const char* Expected;
  };
  // The expected texts use a decimal comma and day.month.year order. 3 March 2024 was a Sunday,
  // which DayOfWeek counts as 1, and 1900 is no leap year because it divides by 100 but not by
  // 400.
  const Case Cases[] = {
      {u"ValidInt('12')", "True"},        {u"ValidInt('1x')", "False"},
      {u"ValidFloat('1,5')", "True"},     {u"ValidFloat('abc')", "False"},
      {u"ValidDate('31.12.2024')", "True"}, {u"ValidDate('32.12.2024')", "False"},
      {u"StrToInt('$FF')", "255"},        {u"StrToFloat('2,5') * 2", "5"},
      {u"FloatToStr(0.1)", "0,1"},        {u"DateToStr(EncodeDate(2024, 3, 1))", "01.03.2024"},
      {u"FormatDateTime('yyyy-mm-dd', EncodeDate(2024, 3, 1))", "2024-03-01"},
      {u"DayOfWeek(EncodeDate(2024, 3, 3))", "1"},
      {u"IsLeapYear(1900)", "False"},     {u"Chr(65) + IntToStr(Ord('B'))", "A66"},
      {u"CompareText('abc', 'ABC')", "0"}, {u"Trim('  x  ')", "x"},
      {u"Lowercase('ABC')", "abc"},       {u"ExtractFilePath('C:\\dir\\file.txt')", "C:\\dir\\"},
      {u"VarToStr(Null)", ""},            {u"VarType(1)", "3"},
      {u"VarType(True)", "11"},           {u"Sqrt(16)", "4"},
      {u"Abs(-2)", "2"},                  {u"Pi > 3.14", "True"},
      {u"FormatMaskText('000-00;0;_', '12345')", "123-45"},
      {u"varArray", "8192"},
  };
  for (const Case& C : Cases) {
    Variant V = S.Evaluate(C.Expr);
    EXPECT_FALSE(S.EvaluteRiseError()) << UnicodeToUtf8(C.Expr) << ": " << Str(V);
    EXPECT_EQ(Str(V), C.Expected) << UnicodeToUtf8(C.Expr);
  }
}

TEST(BuiltinLibrary, FailuresRaise) {
  TfsScript S;
  S.AddRTTI();
  // The calls fail for different reasons: text that is no number, a 29 February outside a leap
  // year, a Null argument, month 13, an empty string and a negative root.
  for (const char16_t* Expr : {u"StrToInt('x')", u"StrToFloat('x')", u"EncodeDate(2023, 2, 29)", u"Format('%s', [Null])",
                               u"DaysInMonth(2024, 13)", u"Ord('')", u"Sqrt(-1)"})
    EXPECT_THROW(S.Evaluate(Expr), Exception) << UnicodeToUtf8(Expr);
  try {
    S.Evaluate(u"CreateOleObject('Excel.Application')");
    FAIL() << "no exception";
  } catch (const Exception& E) {
    // rfind with start 0 matches only at the beginning, so this tests a prefix and leaves the rest
    // of the message open.
    EXPECT_EQ(UnicodeToUtf8(E.Message()).rfind("OLE error 80040154: Excel.Application: ", 0), 0u) << E.what();
  }
}

TEST(BuiltinLibrary, StatementsEndToEnd) {
  // Even numbers are skipped before the break is tested, so 8 passes by and the loop ends at 9,
  // after 1, 3, 5 and 7.
  EXPECT_EQ(RunR("var r: String; i: Integer; begin for i := 1 to 10 do begin if i mod 2 = 0 then continue;"
                 " if i > 7 then break; r := r + IntToStr(i); end; end."),
            "1357");
  EXPECT_EQ(RunR("var r: String; i: Integer; begin i := 0; repeat i := i + 1; r := r + IntToStr(i); until i >= 3; end."),
            "123");
  // The values 1 to 6 in turn give a, b, a, a and two dashes: 3 and 4 match the range, 5 and 6
  // fall to else.
  EXPECT_EQ(RunR("var r: String; i: Integer; begin for i := 1 to 6 do case i of 1, 3..4: r := r + 'a'; 2: r := r + 'b';"
                 " else r := r + '-'; end; end."),
            "abaa--");
  // exit still runs the finally part but skips both 'x' and 'y'; the caller then adds 'e'.
  EXPECT_EQ(RunR("var r: String; procedure P; begin try r := r + 'a'; exit; r := r + 'x'; finally r := r + 'f'; end;"
                 " r := r + 'y'; end; begin P; r := r + 'e'; end."),
            "afe");
  EXPECT_EQ(RunR("var r: Integer; begin try r := 1; RaiseException('x'); r := 2; except r := r + 10; end; end."), "11");
  // The sum is one above the largest 32-bit integer, so it must be computed in 64 bits.
  EXPECT_EQ(RunR("var r: Int64; begin r := 2147483647; r := r + 1; end."), "2147483648");
  EXPECT_EQ(RunR("var r: String; a: array[1..3] of Integer; i: Integer; begin for i := 1 to 3 do a[i] := i * i;"
                 " for i := 3 downto 1 do r := r + IntToStr(a[i]); end."),
            "941");
  EXPECT_EQ(RunR("var r: Integer; function Fib(n: Integer): Integer; begin if n < 2 then Result := n else"
                 " Result := Fib(n - 1) + Fib(n - 2); end; begin r := Fib(20); end."),
            "6765");
  // The initialiser applies to both names before the colon, so the sum is 5 + 5 + 5.
  EXPECT_EQ(RunR("var r: Integer; const K = 5; var a, b: Integer = 5; begin r := K + a + b; end."), "15");
}
