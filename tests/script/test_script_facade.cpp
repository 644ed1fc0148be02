/*
 * Drives the script engine from the host's side: a test registers the library on a TfsScript, sets
 * a language and a source, compiles and executes it, then reads the script's variables back as
 * variants. Other tests evaluate single expressions, call script functions from C++, register host
 * methods and a small host class, or stop a running script from a callback or a second thread.
 * Compile errors come back through return values, ErrorMsg and ErrorPos, while the run-time errors
 * tested here arrive as exceptions. State lives in the TfsScript, except for the object registry,
 * which the host class tests clean up themselves.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/rtl/Exception.h"
#include "script/fs_classes.h"
#include "script/fs_objects.h"
#include "script/fs_script.h"
#include "script/fs_value.h"

using namespace vemora;

namespace {

// Compiles Source in Language with the library; fails the test with the error otherwise.
bool Compile(TfsScript& S, const char* Source, const char16_t* Language = u"PascalScript") {
  S.AddRTTI();
  S.SetSyntaxType(Language);
  S.SetText(Utf8ToUnicode(Source));
  bool Ok = S.Compile();
  // EXPECT_TRUE records the failure without leaving the test, and an ASSERT cannot stand in a
  // function that returns bool. The result is handed back so that callers can wrap the call in
  // ASSERT_TRUE and not execute a script that failed to compile.
  EXPECT_TRUE(Ok) << UnicodeToUtf8(S.ErrorMsg()) << " at " << UnicodeToUtf8(S.ErrorPos());
  return Ok;
}

std::string Str(const Variant& V) { return UnicodeToUtf8(fsToStr(V)); }

}  // namespace

TEST(ScriptFacade, TextAndLinesAgree) {
  TfsScript S;
  // Any line end splits; the text reads back with CR LF after every line.
  S.SetText(u"a\rb\nc\r\n\r\nd");
  // The lone CR, the lone LF and the CR LF pairs each end one line, so the two pairs in a row
  // leave an empty line between c and d. The last line had no end of its own and gains one.
  EXPECT_EQ(S.Text(), u"a\r\nb\r\nc\r\n\r\nd\r\n");
  EXPECT_EQ(S.Lines(), (std::vector<UnicodeString>{u"a", u"b", u"c", u"", u"d"}));
  // Lines edited in place are the text from then on.
  S.Lines()[1] = u"x := 1;";
  // Lines() hands out the script's own list, not a copy, so both edits must show in the next
  // Text().
  S.Lines().push_back(u"end.");
  EXPECT_EQ(S.Text(), u"a\r\nx := 1;\r\nc\r\n\r\nd\r\nend.\r\n");
  S.SetText(u"q\n");
  EXPECT_EQ(S.Text(), u"q\r\n");
  EXPECT_EQ(S.Lines(), (std::vector<UnicodeString>{u"q"}));
  S.SetText(UnicodeString());
  EXPECT_EQ(S.Text(), UnicodeString());
  // Empty text means no lines at all. A list with one empty line would read back as a lone CR LF
  // instead.
  EXPECT_TRUE(S.Lines().empty());
  S.SetLines({u"begin", u"end."});
  EXPECT_EQ(S.Text(), u"begin\r\nend.\r\n");
  EXPECT_TRUE(S.Compile()) << UnicodeToUtf8(S.ErrorMsg());
}

TEST(ScriptFacade, TheTextIsTheScriptsDuringAndAfterACompile) {
  const UnicodeString Main = u"uses 'u.pas';\r\nbegin\r\n  x := 2;\r\nend.\r\n";
  // Compiles Main on a script of its own, Unit running when the unit's text is asked for.
  auto CompileMain = [&](const std::function<void(TfsScript*)>& Unit) {
    auto S = std::make_unique<TfsScript>();
    S->AddRTTI();
    S->SetText(Main);
    // The handler holds a reference to Unit, a parameter of this call. The returned script may be
    // read afterwards but must not be compiled again, since that would ask for the unit through a
    // dead reference.
    S->SetOnGetUnit([&](TfsScript* Script, const UnicodeString&, UnicodeString& UnitText) {
      Unit(Script);
      // Main assigns x without declaring it, so its compilation succeeds only if this unit text is
      // really used.
      UnitText = u"var x: Integer; begin end.";
    });
    EXPECT_TRUE(S->Compile()) << UnicodeToUtf8(S->ErrorMsg());
    return S;
  };
  std::vector<UnicodeString> Seen;
  auto S = CompileMain([&](TfsScript* Script) { Seen.push_back(Script->Text()); });
  // Comparing the whole vector also proves that the unit was asked for exactly once, and that the
  // handler saw the complete main text, not the part already read.
  EXPECT_EQ(Seen, std::vector<UnicodeString>{Main});
  EXPECT_EQ(S->Text(), Main);
  EXPECT_EQ(S->Lines().size(), 4u);
  // A text replaced while compiling stays, and what was compiled is the text from before.
  S = CompileMain([](TfsScript* Script) { Script->SetText(u"begin end."); });
  EXPECT_EQ(S->Text(), u"begin end.\r\n");
  // Lines taken while compiling are the script's text from then on.
  S = CompileMain([](TfsScript* Script) { Script->Lines()[2] = u"  x := 3;"; });
  EXPECT_EQ(S->Text(), u"uses 'u.pas';\r\nbegin\r\n  x := 3;\r\nend.\r\n");
}

// A syntax error would not throw here but come back as the value, which is why the failure message
// prints V.
TEST(ScriptFacade, EvaluateInEveryLanguage) {
  for (const char16_t* Lang : {u"PascalScript", u"C++Script", u"BasicScript", u"JScript"}) {
    TfsScript S;
    S.AddRTTI();
    S.SetSyntaxType(Lang);
    Variant V = S.Evaluate(u"1+2");
    EXPECT_FALSE(S.EvaluteRiseError()) << UnicodeToUtf8(Lang) << ": " << Str(V);
    EXPECT_EQ(fsToInt(V), 3) << UnicodeToUtf8(Lang);
  }
}

TEST(ScriptFacade, EvaluateSyntaxErrorGivesTheMessage) {
  TfsScript S;
  S.AddRTTI();
  Variant V = S.Evaluate(u"1 +");
  // For text that does not parse, Evaluate returns normally: the flag is set and the result
  // carries the error message. Callers must look at the flag before they use the value.
  EXPECT_TRUE(S.EvaluteRiseError());
  EXPECT_FALSE(Str(V).empty());
}

TEST(ScriptFacade, TypingErrorsAreCompileErrors) {
  // The target is a Variant and would accept any result, but the operands are literals whose types
  // are known while compiling. The mismatch is thus found in the expression itself, before
  // anything runs.
  for (const char* Src : {"var x: Variant; begin x := 1 + True; end.", "var x: Variant; begin x := 'a' * 2; end."}) {
    TfsScript S;
    S.AddRTTI();
    S.SetText(Utf8ToUnicode(Src));
    EXPECT_FALSE(S.Compile()) << Src;
    EXPECT_EQ(Str(Variant(S.ErrorMsg())), "Incompatible types") << Src;
  }
}

TEST(ScriptFacade, SyntaxErrorPosition) {
  TfsScript S;
  S.AddRTTI();
  S.SetText(u"begin x := ; end.");
  EXPECT_FALSE(S.Compile());
  EXPECT_EQ(UnicodeToUtf8(S.ErrorMsg()), "Expression expected");
  // The position is line:column, both counted from 1. In "begin x := ; end." the semicolon stands
  // in column 12, the place where an operand should have begun.
  EXPECT_EQ(UnicodeToUtf8(S.ErrorPos()), "1:12");
  // a following successful compilation clears both
  S.Clear();
  S.SetText(u"begin end.");
  EXPECT_TRUE(S.Compile());
  EXPECT_TRUE(S.ErrorMsg().empty());
  EXPECT_TRUE(S.ErrorPos().empty());
}

// Empty statements run as nothing; a statement the grammar cannot read is a compile error at its
// place, never the end of a shorter program that compiles.
TEST(ScriptFacade, EmptyStatementsRunAndUnreadTextFailsTheCompile) {
  TfsScript S;
  // The lone semicolon is the whole branch for n == 0. It is taken, the else part is skipped, and
  // n goes from 0 to 1. Were the empty statement lost and n = 5 run, the result would be 6.
  ASSERT_TRUE(Compile(S, "var n = 0;; if (n == 0) ; else n = 5;\r\n;\r\nn = n + 1;;", u"JScript"));
  EXPECT_NO_THROW(S.Execute());
  EXPECT_EQ(fsToInt(S.GetVariables(u"n")), 1);

  struct Case {
    const char16_t* Language;
    const char* Source;
    const char* Pos;
  };
  const Case Cases[] = {
      {u"JScript", "n = 1;\r\nn = 2 ] n = 3;", "2:7"},
      {u"C++Script", "{ }\r\n{ }", "2:1"},
      {u"BasicScript", "n = 1\r\n) n = 2", "2:1"},
  };
  for (const Case& C : Cases) {
    TfsScript T;
    T.AddRTTI();
    T.SetSyntaxType(C.Language);
    T.SetText(Utf8ToUnicode(C.Source));
    EXPECT_FALSE(T.Compile()) << C.Source;
    EXPECT_FALSE(T.ErrorMsg().empty()) << C.Source;
    EXPECT_EQ(UnicodeToUtf8(T.ErrorPos()), C.Pos) << C.Source;
  }
}

TEST(ScriptFacade, BasicConcatenationAndStepLoop) {
  TfsScript S;
  ASSERT_TRUE(Compile(S,
                      "dim v, r, t\r\n"
                      "v = \"1\"\r\n"
                      "r = v & 2\r\n"
                      "t = \"\"\r\n"
                      "for i = 1 to 2 step 0.5\r\n"
                      "  t = t & i & \";\"\r\n"
                      "next\r\n",
                      u"BasicScript"));
  S.Execute();
  EXPECT_EQ(Str(S.GetVariables(u"r")), "12");
  // The loop takes the values 1, 1.5 and 2, end value included. Turned into text, the fraction
  // gets a decimal comma and the whole values show no fraction at all. In the same way "1" & 2
  // joins to "12" and is not added.
  EXPECT_EQ(Str(S.GetVariables(u"t")), "1;1,5;2;");
}

TEST(ScriptFacade, LibraryValues) {
  struct Case {
    const char16_t* Expr;
    const char* Expected;
  };
  // Round sends a tie to the even neighbour, so 2.5 gives 2 but 3.5 gives 4, while Trunc and Int
  // cut towards zero, so -2.7 gives -2. 1900 is no leap year, being divisible by 100 but not by
  // 400. Length of a number counts the characters of its text. 2147483647 + 1 has to leave the
  // 32-bit range without wrapping. Pos respects case, and Uppercase must handle letters beyond
  // ASCII.
  const Case Cases[] = {
      {u"Round(2.5)", "2"},
      {u"Round(3.5)", "4"},
      {u"Round(-2.5)", "-2"},
      {u"Trunc(-2.7)", "-2"},
      {u"Int(-2.7)", "-2"},
      {u"Frac(2.75)", "0,75"},
      {u"NameCase('jOHN sMITH')", "John Smith"},
      {u"VarType('x')", "258"},
      {u"BoolToStr(True)", "-1"},
      {u"DaysInMonth(2024, 2)", "29"},
      {u"DaysInMonth(1900, 2)", "28"},
      {u"DaysInMonth(2023, 4)", "30"},
      {u"Length(12345)", "5"},
      {u"Copy('abcdef', 2, 3)", "bcd"},
      {u"Pos('c', 'abc')", "3"},
      {u"Pos('C', 'abc')", "0"},
      {u"Format('%d-%s', [7, 'x'])", "7-x"},
      {u"Format('%d', [Null])", "0"},
      {u"FormatFloat('0.00', 3.14159)", "3,14"},
      {u"IntToStr(2147483647 + 1)", "2147483648"},
      {u"Uppercase('абв')", "АБВ"},
      {u"Length([1, 2, 3])", "3"},
  };
  // One script serves the whole table, so an evaluation must also leave it fit for the next.
  TfsScript S;
  S.AddRTTI();
  for (const Case& C : Cases) {
    Variant V = S.Evaluate(C.Expr);
    EXPECT_FALSE(S.EvaluteRiseError()) << UnicodeToUtf8(C.Expr) << ": " << Str(V);
    EXPECT_EQ(Str(V), C.Expected) << UnicodeToUtf8(C.Expr);
  }
  EXPECT_TRUE(fsToBool(S.Evaluate(u"StrToBool('True')")));
  // The text "2" would look the same for any integer type, so the variant's type is checked
  // separately.
  EXPECT_EQ(fsVarType(S.Evaluate(u"Round(2.5)")), varInt64);
}

TEST(ScriptFacade, FloatDivisionByZero) {
  TfsScript S;
  S.AddRTTI();
  // Unlike a syntax error, a failure while the expression runs leaves Evaluate as an exception.
  // The explicit try block is there to compare the message, which EXPECT_THROW cannot do.
  try {
    S.Evaluate(u"1 / 0");
    FAIL() << "no exception";
  } catch (const Exception& E) {
    EXPECT_EQ(UnicodeToUtf8(E.Message()), "Floating point division by zero");
  }
}

TEST(ScriptFacade, EndlessRecursionRaisesAndTheProcessSurvives) {
  TfsScript S;
  ASSERT_TRUE(Compile(S, "procedure P; begin P end; begin P end."));
  // P calls itself without a condition, so the engine has to turn the growing depth into an
  // exception before the native stack runs out. The running flag must be reset on this way out
  // too.
  EXPECT_THROW(S.Execute(), Exception);
  EXPECT_FALSE(S.IsRunning());
}

TEST(ScriptFacade, TerminateFromARunLineCallbackStopsAnEndlessLoop) {
  TfsScript S;
  ASSERT_TRUE(Compile(S, "var n: Integer; begin while true do n := n + 1; end."));
  S.SetOnRunLine([](TfsScript* Sender, const UnicodeString&, const UnicodeString&) {
    // The sender can be a nested program. The walk up the parents reaches the outermost script,
    // which owns n and is the one to terminate.
    TfsScript* Main = Sender;
    while (Main->Parent()) Main = Main->Parent();
    if (fsToInt(Main->GetVariables(u"n")) >= 1000) Main->Terminate();
  });
  EXPECT_NO_THROW(S.Execute());
  // Exactly 1000, because termination takes effect before another addition runs. It also ends
  // Execute quietly, not with an exception.
  EXPECT_EQ(fsToInt(S.GetVariables(u"n")), 1000);
}

TEST(ScriptFacade, ExceptionsAreCaughtWithClassAndMessage) {
  TfsScript S;
  ASSERT_TRUE(Compile(S,
                      "var m, c: String; after: Integer;\r\n"
                      "begin\r\n"
                      "  try RaiseException('boom'); except m := ExceptionMessage; c := ExceptionClassName; end;\r\n"
                      "  after := 1;\r\n"
                      "end."));
  S.Execute();
  EXPECT_EQ(Str(S.GetVariables(u"m")), "boom");
  EXPECT_EQ(Str(S.GetVariables(u"c")), "Exception");
  // Reaching the assignment after the try block shows that the handler consumed the exception and
  // that normal execution went on.
  EXPECT_EQ(fsToInt(S.GetVariables(u"after")), 1);
}

TEST(ScriptFacade, RegistrationRules) {
  TfsScript S;
  S.AddRTTI();
  EXPECT_NE(S.Find(u"SHOWMESSAGE"), nullptr);
  // Registering a name twice is settled differently by kind: the first constant K stays and the
  // second is ignored, while the second method F replaces the first.
  S.AddConst(u"K", u"Integer", Variant(1));
  S.AddConst(u"K", u"Integer", Variant(2));
  EXPECT_EQ(fsToInt(S.GetVariables(u"K")), 1);
  S.AddMethod(u"function F: Integer", TfsCallMethodNewEvent([](void*, const TfsClassVariable*, const UnicodeString&,
                                                             TfsMethodHelper*) { return Variant(1); }));
  S.AddMethod(u"function F: Integer", TfsCallMethodNewEvent([](void*, const TfsClassVariable*, const UnicodeString&,
                                                             TfsMethodHelper*) { return Variant(2); }));
  EXPECT_EQ(fsToInt(S.Evaluate(u"F")), 2);
  // Clear keeps the library; ClearRTTI removes it
  S.Clear();
  EXPECT_NE(S.Find(u"IntToStr"), nullptr);
  S.ClearRTTI();
  EXPECT_EQ(S.Find(u"IntToStr"), nullptr);
  S.AddRTTI();
  EXPECT_NE(S.Find(u"IntToStr"), nullptr);
}

TEST(ScriptFacade, CallFunctionAndVarParameters) {
  TfsScript S;
  // The main block is empty and never executed here; compiling is enough to make the functions
  // callable.
  ASSERT_TRUE(Compile(S,
                      "function Add(a, b: Integer): Integer; begin Result := a + b; end;\r\n"
                      "procedure Twice(var x: Integer); begin x := x * 2; end;\r\n"
                      "begin end."));
  EXPECT_EQ(fsToInt(S.CallFunction(u"Add", VarArrayOf({Variant(2), Variant(3)}))), 5);
  // The argument array is passed as a variable because CallFunction1 writes var parameters back
  // into it: 21 goes in, 42 is read from element 0 afterwards.
  Variant P = VarArrayOf({Variant(21)});
  S.CallFunction1(u"Twice", P);
  EXPECT_EQ(fsToInt(P.Item(0)), 42);
  // Calling a name that the script does not have gives null and raises nothing, so a misspelt name
  // goes unnoticed unless the caller checks.
  EXPECT_TRUE(fsIsNull(S.CallFunction(u"Nothing", Variant())));
}

TEST(ScriptFacade, ProgramsInTheFourLanguages) {
  struct Case {
    const char16_t* Lang;
    const char* Source;
  };
  // The four programs do the same work, so one expected text serves them all: the first ten
  // Fibonacci numbers, then the branch chosen for Fib(5) = 5. The C++Script and JScript switches
  // have no break, yet only "five" is added, so a case here does not fall through to the default.
  const Case Cases[] = {
      {u"PascalScript",
       "var s: String; i: Integer;\r\n"
       "function Fib(n: Integer): Integer; begin if n < 2 then Result := n else Result := Fib(n-1) + Fib(n-2); end;\r\n"
       "begin for i := 1 to 10 do s := s + IntToStr(Fib(i)) + ' '; "
       "case Fib(5) of 1: s := s + 'one'; 5: s := s + 'five'; else s := s + 'other'; end; end."},
      {u"C++Script",
       "string s; int Fib(int n) { if (n < 2) return n; return Fib(n-1) + Fib(n-2); }\r\n"
       "{ for (int i = 1; i <= 10; i++) s = s + IntToStr(Fib(i)) + \" \"; "
       "switch (Fib(5)) { case 1: s = s + \"one\"; case 5: s = s + \"five\"; default: s = s + \"other\"; } }"},
      {u"JScript",
       "var s = \"\";\r\nfunction Fib(n) { if (n < 2) return n; return Fib(n-1) + Fib(n-2); }\r\n"
       "for (var i = 1; i <= 10; i++) s = s + IntToStr(Fib(i)) + \" \";\r\n"
       "switch (Fib(5)) { case 1: s = s + \"one\"; case 5: s = s + \"five\"; default: s = s + \"other\"; }"},
      {u"BasicScript",
       "dim s\r\ns = \"\"\r\nfunction Fib(n)\r\n  if n < 2 then\r\n    return n\r\n  end if\r\n  return Fib(n-1) + Fib(n-2)\r\nend function\r\n"
       "for i = 1 to 10\r\n  s = s & IntToStr(Fib(i)) & \" \"\r\nnext\r\n"
       "select case Fib(5)\r\n  case 1:\r\n    s = s & \"one\"\r\n  case 5:\r\n    s = s & \"five\"\r\n  case else:\r\n    s = s & \"other\"\r\nend select\r\n"},
  };
  for (const Case& C : Cases) {
    TfsScript S;
    // Compile has already reported the error; this adds the language and moves on, so one broken
    // language does not hide the results of the others.
    if (!Compile(S, C.Source, C.Lang)) {
      ADD_FAILURE() << UnicodeToUtf8(C.Lang);
      continue;
    }
    try {
      S.Execute();
    } catch (const Exception& E) {
      ADD_FAILURE() << UnicodeToUtf8(C.Lang) << ": " << E.what() << " at " << UnicodeToUtf8(S.ErrorPos());
      continue;
    }
    EXPECT_EQ(Str(S.GetVariables(u"s")), "1 1 2 3 5 8 13 21 34 55 five") << UnicodeToUtf8(C.Lang);
  }
}

namespace {

struct TPointObj {
  int X = 0;
};

// Registers a small host class TPoint: constructor Create, property X, method Sum(n).
void RegisterPoint(TfsScript& S) {
  // The factory makes the native object, and the constructor handler receives it as Instance and
  // returns it as the value of TPoint.Create. Nothing here hands the object over to the script for
  // deletion, so a test that creates a point must delete it.
  TfsClassVariable* C = S.AddClass(u"TPoint", u"");
  C->SetFactory([] { return static_cast<void*>(new TPointObj()); });
  C->AddConstructor(u"constructor Create", [](void* Instance, const TfsClassVariable*, const UnicodeString&,
                                               TfsMethodHelper*) { return Variant::FromObject(Instance); });
  C->AddProperty(
      u"X", u"Integer",
      [](void* I, const TfsClassVariable*, const UnicodeString&) { return Variant(static_cast<TPointObj*>(I)->X); },
      [](void* I, const TfsClassVariable*, const UnicodeString&, const Variant& V) {
        static_cast<TPointObj*>(I)->X = fsToInt(V);
      });
  C->AddMethod(u"function Sum(n: Integer): Integer",
               TfsCallMethodNewEvent([](void* I, const TfsClassVariable*, const UnicodeString& Name,
                                        TfsMethodHelper* Caller) {
                 // The handler is told the method's name in capitals, although it was declared and
                 // called as Sum. Code that compares the name must use capitals.
                 EXPECT_EQ(Name, u"SUM");
                 return Variant(static_cast<TPointObj*>(I)->X + fsToInt(Caller->GetVParam(0)));
               }));
}

}  // namespace

TEST(ScriptFacade, HostClassConstructorPropertyMethodAndWith) {
  TfsScript S;
  S.AddRTTI();
  RegisterPoint(S);
  // With X = 5, Sum(2) gives 7. Inside the with block both X and Sum resolve to p without a
  // prefix, so q is 5 + (5 + 10) = 20.
  ASSERT_TRUE(Compile(S,
                      "var p: TPoint; r, q: Integer; ok: Boolean;\r\n"
                      "begin p := TPoint.Create; p.X := 5; r := p.Sum(2);\r\n"
                      "  with p do q := X + Sum(10); ok := p is TPoint; end."));
  S.Execute();
  EXPECT_EQ(fsToInt(S.GetVariables(u"r")), 7);
  EXPECT_EQ(fsToInt(S.GetVariables(u"q")), 20);
  EXPECT_TRUE(fsToBool(S.GetVariables(u"ok")));
  // An object variable holds the address as an integer, so it is read as 64 bits to keep the whole
  // pointer. The object leaves the registry before it is deleted; otherwise the registry would
  // keep an address that no longer belongs to it.
  auto* Obj = reinterpret_cast<TPointObj*>(static_cast<intptr_t>(fsToInt64(S.GetVariables(u"p"))));
  TfsObjectRegistry::Instance().Unregister(Obj);
  delete Obj;
}

TEST(ScriptFacade, LateBoundMembersOfAVariantVariable) {
  TfsScript S;
  S.AddRTTI();
  RegisterPoint(S);
  // JScript: p is a variant whose value is unknown at compile time; p.X binds when it runs
  ASSERT_TRUE(Compile(S, "var p = TPoint.Create(); p.X = 3; var r = p.Sum(4);", u"JScript"));
  S.Execute();
  // X is 3 when Sum(4) adds to it, so both the late write and the late call must have reached the
  // same object.
  EXPECT_EQ(fsToInt(S.GetVariables(u"r")), 7);
  auto* Obj = reinterpret_cast<TPointObj*>(static_cast<intptr_t>(fsToInt64(S.GetVariables(u"p"))));
  TfsObjectRegistry::Instance().Unregister(Obj);
  delete Obj;
}

TEST(ScriptFacade, EvaluateSeesTheRunningProcedure) {
  TfsScript S;
  S.AddRTTI();
  Variant Seen;
  TfsScript* Main = &S;
  S.AddMethod(u"procedure Probe", TfsCallMethodNewEvent([&](void*, const TfsClassVariable*, const UnicodeString&,
                                                            TfsMethodHelper*) {
                // n is a parameter of P and unknown to the main program. Evaluating on the main
                // script while P runs must therefore look in the running procedure first, where n
                // is 21.
                Seen = Main->Evaluate(u"n * 2");
                return Variant();
              }));
  ASSERT_TRUE(Compile(S, "procedure P(n: Integer); begin Probe; end; begin P(21); end."));
  S.Execute();
  EXPECT_EQ(fsToInt(Seen), 42);
}

TEST(ScriptFacade, TerminateFromAnotherThreadStopsALoopInsideAProcedure) {
  TfsScript S;
  ASSERT_TRUE(Compile(S, "procedure P; begin while true do ; end; begin P; end."));
  // Written by the thread that runs the script and read by the stopping thread, hence atomic.
  std::atomic<bool> Started{false};
  S.SetOnRunLine([&](TfsScript*, const UnicodeString&, const UnicodeString&) { Started = true; });
  std::thread Stopper([&] {
    while (!Started) std::this_thread::yield();
    // The first notification can come before the loop inside P is reached. The pause gives the
    // script time to get there, so that Terminate has to break a loop in a nested call.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    S.Terminate();
  });
  EXPECT_NO_THROW(S.Execute());
  Stopper.join();
}

// A loop with an empty body gives no run-line notification of its own body: the loop gives one
// every so many passes, so a host that stops scripts from the notification stops it too, in
// every language and every kind of loop. The handler here terminates at its third call.
TEST(ScriptFacade, EmptyLoopsStopWhenTheRunLineHandlerTerminates) {
  struct Case {
    const char16_t* Language;
    const char* Source;
  };
  // The counted loops would end by themselves only after some two billion passes, and the one with
  // Step 0 never advances, so in practice only the handler ends them.
  const Case Cases[] = {
      {u"PascalScript", "begin while true do ; end."},
      {u"PascalScript", "begin repeat until false; end."},
      {u"PascalScript", "var i: Integer; begin for i := 0 to 2000000000 do ; end."},
      {u"PascalScript", "var i: Integer; begin for i := 2000000000 downto 0 do begin end; end."},
      {u"C++Script", "{ while (1) ; }"},
      {u"C++Script", "{ do {} while (true); }"},
      {u"C++Script", "int i; { for (i = 0; i < 2000000000; i++) ; }"},
      {u"BasicScript", "While True\r\nWend"},
      {u"BasicScript", "Do\r\nLoop Until False"},
      {u"BasicScript", "Dim i\r\nFor i = 0 To 2000000000\r\nNext"},
      {u"BasicScript", "Dim i\r\nFor i = 0 To 1 Step 0\r\nNext"},
      {u"JScript", "while (true) {}"},
      {u"JScript", "do {} while (true);"},
      {u"JScript", "for (var i = 0; true; ) {}"},
      {u"JScript", "while (true) ;"},
      {u"JScript", "for (var i = 0; true; ) ;"},
  };
  for (const Case& C : Cases) {
    TfsScript S;
    ASSERT_TRUE(Compile(S, C.Source, C.Language)) << C.Source;
    int Calls = 0;
    S.SetOnRunLine([&](TfsScript* Sender, const UnicodeString&, const UnicodeString&) {
      if (++Calls < 3) return;
      TfsScript* Main = Sender;
      while (Main->Parent()) Main = Main->Parent();
      Main->Terminate();
    });
    EXPECT_NO_THROW(S.Execute()) << C.Source;
    // Exactly three calls means that no further notification was sent once the handler had
    // terminated the script.
    EXPECT_EQ(Calls, 3) << C.Source;
  }
}
