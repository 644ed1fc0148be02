// Scripts that exhaust a resource end in a script error, never in a crash: native stack (long
// operator chains, deep recursion, on the main thread and on threads with small stacks),
// memory, and C++ exceptions from the host.

#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/rtl/Exception.h"
#include "platform/rtl/StackGuard.h"
#include "script/fs_script.h"
#include "script/fs_value.h"

using namespace vemora;

namespace {

// These are the names SetSyntaxType takes. AssignProgram and ElseIfChain compare against the same
// spellings and treat an unmatched name as JScript, so a new entry needs its own branch there.
const char16_t* const kLanguages[] = {u"PascalScript", u"C++Script", u"BasicScript", u"JScript"};

// What a script ended in: the compile error, the run error, or empty when it ran through.
struct TOutcome {
  // Tells the two sources of Error apart: false with a text is a compile error, true with a text
  // is an error during the run.
  bool Compiled = false;
  std::string Error;
};

// The script belongs to the caller, who can add host methods before the call and read variables
// after it.
TOutcome RunScript(TfsScript& S, const char16_t* Language, const std::string& Source) {
  TOutcome R;
  S.AddRTTI();
  S.SetSyntaxType(Language);
  S.SetText(Utf8ToUnicode(Source));
  R.Compiled = S.Compile();
  if (!R.Compiled) {
    R.Error = UnicodeToUtf8(S.ErrorMsg());
    return R;
  }
  // Only the library's own Exception is turned into a result. A C++ exception such as
  // std::bad_alloc that got through Execute would not be recorded here, so an empty Error cannot
  // hide it.
  try {
    S.Execute();
  } catch (const Exception& E) {
    R.Error = UnicodeToUtf8(E.Message());
  }
  return R;
}

// Runs Body on a new thread with a stack of StackSize bytes, as a host's worker thread would.
void OnThread(size_t StackSize, const std::function<void()>& Body) {
  // The call returns only after the thread has been joined, so Body may write to the caller's
  // local variables by reference and the caller can read them without a lock.
  pthread_attr_t Attr;
  pthread_attr_init(&Attr);
  pthread_attr_setstacksize(&Attr, StackSize);
  // pthread_create takes a plain function pointer, which a lambda without captures converts to.
  // Body therefore travels as the void* argument and is cast back to its const type here.
  auto Trampoline = [](void* P) -> void* {
    (*static_cast<const std::function<void()>*>(P))();
    return nullptr;
  };
  pthread_t Thread;
  // ASSERT_EQ returns from the enclosing function on failure, which is why OnThread returns void;
  // it does not end the test that called it.
  ASSERT_EQ(pthread_create(&Thread, &Attr, Trampoline, const_cast<std::function<void()>*>(&Body)), 0);
  pthread_join(Thread, nullptr);
  pthread_attr_destroy(&Attr);
}

// Count is the number of operands, with one operator fewer: Chain("1", "+", 3) gives "1+1+1". A
// Count of zero or one gives the single operand.
std::string Chain(const std::string& Operand, const std::string& Op, int Count) {
  std::string S = Operand;
  S.reserve(Count * (Operand.size() + Op.size()));
  for (int i = 1; i < Count; ++i) S += Op + Operand;
  return S;
}

// An assignment of Expr to x, whole program, in each language.
std::string AssignProgram(const char16_t* Language, const std::string& Expr) {
  // Expr is pasted in as it stands, so string literals in it must already use the quotes of the
  // language. BasicScript ends a statement at the line end, hence the line breaks there.
  const std::u16string L = Language;
  if (L == u"PascalScript") return "var x: Variant; begin x := " + Expr + "; end.";
  if (L == u"C++Script") return "Variant x; { x = " + Expr + "; }";
  if (L == u"BasicScript") return "dim x\r\nx = " + Expr + "\r\n";
  return "var x; x = " + Expr + ";";
}

constexpr size_t kSmallStack = 2 * 1024 * 1024;

}  // namespace

TEST(ScriptExhaustion, LongOperatorChainsStopWithStackOverflow) {
  // 3,000 levels take well over 128 KB of stack in any build; the thread has that much above
  // the reserve the guard keeps.
  const int Count = 3000;
  for (const char16_t* Language : kLanguages) {
    SCOPED_TRACE(UnicodeToUtf8(Language));
    // Only PascalScript gets single quotes for its string literal here.
    const std::string Text = std::u16string(Language) == u"PascalScript" ? "'a'" : "\"a\"";
    // One chain adds numbers and the other joins strings, so both kinds of "+" are driven to the
    // limit.
    for (const std::string& Expr : {Chain("1", "+", Count), Chain(Text, "+", Count)}) {
      TOutcome R;
      // The script is created, run and destroyed inside the thread, so the cleanup has to manage
      // with the small stack too. Only the outcome outlives it.
      OnThread(StackReserve() + 128 * 1024, [&] {
        TfsScript S;
        R = RunScript(S, Language, AssignProgram(Language, Expr));
      });
      // The overflow may come from Compile or from Execute; both leave the same text in Error, and
      // the failure message says which one it was.
      EXPECT_EQ(R.Error, "Stack overflow") << "compiled: " << R.Compiled << " " << Expr.substr(0, 8);
    }
  }
}

TEST(ScriptExhaustion, ShortChainsStillRunOnSmallStacks) {
  // The counterpart of the test above: 500 operands must not trip the guard on a 2 MB stack. The
  // sum of 500 ones proves that the whole chain was evaluated.
  for (const char16_t* Language : kLanguages) {
    SCOPED_TRACE(UnicodeToUtf8(Language));
    TOutcome R;
    int X = 0;
    OnThread(kSmallStack, [&] {
      TfsScript S;
      R = RunScript(S, Language, AssignProgram(Language, Chain("1", "+", 500)));
      // Read inside the thread, because the script is gone when the lambda returns.
      X = fsToInt(S.GetVariables(u"x"));
    });
    EXPECT_EQ(R.Error, "");
    EXPECT_EQ(X, 500);
  }
}

TEST(ScriptExhaustion, RecursionWithNestedBlocksStopsWithStackOverflow) {
  // Each call nests twelve try blocks and a for loop: the call count limit alone is far off.
  std::string PasTry, PasEnd, CTry, CEnd, BasTry, BasEnd;
  // Openings and endings grow by one block per pass. All twelve blocks of a language are alike, so
  // simply joining the endings closes them correctly.
  for (int i = 0; i < 12; ++i) {
    PasTry += "try ";
    PasEnd += " finally end;";
    CTry += "try { ";
    CEnd += " } finally { }";
    BasTry += "try\r\n";
    BasEnd += "finally\r\nend try\r\n";
  }
  // In each program P counts itself in n and calls itself from the innermost loop, with nothing to
  // stop it. The outermost try stores the message in m, so the script deals with its own overflow.
  const struct {
    const char16_t* Language;
    std::string Source;
  } Cases[] = {
      {u"PascalScript", "var n: Integer; m: String;\r\nprocedure P; var i: Integer; begin n := n + 1; " + PasTry +
                            "for i := 1 to 1 do P;" + PasEnd +
                            " end;\r\nbegin try P; except m := ExceptionMessage; end; end."},
      {u"C++Script", "int n; String m;\r\nvoid P() { int i; n++; " + CTry + "for (i = 0; i < 1; i++) P();" + CEnd +
                         " }\r\n{ try { P(); } except { m = ExceptionMessage; } }"},
      {u"BasicScript", "dim n, m\r\nn = 0\r\nsub P\r\n  dim i\r\n  n = n + 1\r\n" + BasTry +
                           "for i = 1 to 1\r\n  P\r\nnext\r\n" + BasEnd +
                           "end sub\r\ntry\r\n  P\r\ncatch\r\n  m = ExceptionMessage\r\nend try\r\n"},
      {u"JScript", "var n = 0, m;\r\nfunction P() { var i; n++; " + CTry + "for (i = 0; i < 1; i++) P();" + CEnd +
                       " }\r\ntry { P(); } except { m = ExceptionMessage; }"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(UnicodeToUtf8(C.Language));
    // A worker thread's small stack in every language; a main thread's 8 MB once.
    for (size_t Stack : {kSmallStack, size_t(8) * 1024 * 1024}) {
      // The 8 MB stack is tried for PascalScript only; the other languages skip it.
      if (Stack != kSmallStack && std::u16string(C.Language) != u"PascalScript") continue;
      TOutcome R;
      std::string Message;
      OnThread(Stack, [&] {
        TfsScript S;
        R = RunScript(S, C.Language, C.Source);
        Message = UnicodeToUtf8(fsToStr(S.GetVariables(u"m")));
      });
      // An empty Error shows that the script's handler caught the overflow and the program then
      // ran to its end. The text in m shows that it was the stack and not another limit that
      // stopped the recursion.
      EXPECT_EQ(R.Error, "");
      EXPECT_EQ(Message, "Stack overflow");
    }
  }
}

TEST(ScriptExhaustion, PlainRecursionOnASmallStack) {
  // Nothing in these programs catches the error, so it has to leave Execute and arrive in Error,
  // unlike in the test before.
  const struct {
    const char16_t* Language;
    const char* Source;
  } Cases[] = {
      {u"PascalScript", "procedure P; begin P; end; begin P; end."},
      {u"C++Script", "void P() { P(); } { P(); }"},
      {u"BasicScript", "sub P\r\n  P\r\nend sub\r\nP\r\n"},
      {u"JScript", "function P() { P(); } P();"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(UnicodeToUtf8(C.Language));
    TOutcome R;
    OnThread(1024 * 1024, [&] {
      TfsScript S;
      R = RunScript(S, C.Language, C.Source);
    });
    // Rules out an overflow while compiling: the programs are tiny, and only running them
    // recurses.
    EXPECT_TRUE(R.Compiled);
    EXPECT_EQ(R.Error, "Stack overflow");
  }
}

TEST(ScriptExhaustion, HostExceptionsBecomeScriptExceptions) {
  // The programs store class name and message of two failures in a and b. The second try also
  // shows that the script goes on normally after the first host exception.
  const struct {
    const char16_t* Language;
    const char* Source;
  } Cases[] = {
      {u"PascalScript",
       "var a, b: String; begin try NoMemory; except a := ExceptionClassName + ': ' + ExceptionMessage; end;"
       " try Broken; except b := ExceptionClassName + ': ' + ExceptionMessage; end; end."},
      {u"C++Script",
       "String a, b; { try { NoMemory(); } except { a = ExceptionClassName + \": \" + ExceptionMessage; }"
       " try { Broken(); } except { b = ExceptionClassName + \": \" + ExceptionMessage; } }"},
      {u"BasicScript",
       "dim a, b\r\ntry\r\n  NoMemory\r\ncatch\r\n  a = ExceptionClassName + \": \" + ExceptionMessage\r\nend try\r\n"
       "try\r\n  Broken\r\ncatch\r\n  b = ExceptionClassName + \": \" + ExceptionMessage\r\nend try\r\n"},
      {u"JScript",
       "var a, b; try { NoMemory(); } except { a = ExceptionClassName + \": \" + ExceptionMessage; }"
       " try { Broken(); } except { b = ExceptionClassName + \": \" + ExceptionMessage; }"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(UnicodeToUtf8(C.Language));
    TfsScript S;
    // The methods are added before RunScript compiles the source that names them. The return type
    // must be spelled out, because a lambda that only throws would be deduced to return void.
    S.AddMethod(u"procedure NoMemory", TfsCallMethodNewEvent([](void*, const TfsClassVariable*, const UnicodeString&,
                                                                 TfsMethodHelper*) -> Variant { throw std::bad_alloc(); }));
    S.AddMethod(u"procedure Broken", TfsCallMethodNewEvent([](void*, const TfsClassVariable*, const UnicodeString&,
                                                               TfsMethodHelper*) -> Variant {
                  // Any std::exception with a recognisable text would do; the text has to turn up
                  // again in b.
                  throw std::out_of_range("vector index");
                }));
    TOutcome R = RunScript(S, C.Language, C.Source);
    EXPECT_EQ(R.Error, "");
    // std::bad_alloc gets a class and message of its own, while std::out_of_range becomes the
    // general Exception class and keeps its what() text.
    EXPECT_EQ(UnicodeToUtf8(fsToStr(S.GetVariables(u"a"))), "EOutOfMemory: Out of memory");
    EXPECT_EQ(UnicodeToUtf8(fsToStr(S.GetVariables(u"b"))), "Exception: vector index");
  }
  // Uncaught, they end Execute with the script error.
  TfsScript S;
  S.AddMethod(u"procedure NoMemory", TfsCallMethodNewEvent([](void*, const TfsClassVariable*, const UnicodeString&,
                                                               TfsMethodHelper*) -> Variant { throw std::bad_alloc(); }));
  TOutcome R = RunScript(S, u"PascalScript", "begin NoMemory; end.");
  EXPECT_EQ(R.Error, "Out of memory");
  // The script must not stay marked as running when an exception ends Execute.
  EXPECT_FALSE(S.IsRunning());
}

TEST(ScriptExhaustion, SizesBeyondMemoryRaiseOutOfMemory) {
  // Refused before anything is allocated, so they end the same in a sanitizer build and on a
  // system that would hand out the gigabytes.
  const char* const Requests[] = {"SetLength(s, 2000000000)", "v := VarArrayCreate([0, 1000000000], varVariant)",
                                  "s := Format('%*d', [1000000000, 1])", "s := Format('%.999999999d', [1])"};
  // The requests reach the limit in four ways: a string length, an array bound, a field width that
  // "*" takes from the arguments, and a precision written in the format text itself.
  for (const char* Request : Requests) {
    SCOPED_TRACE(Request);
    TfsScript S;
    TOutcome R = RunScript(S, u"PascalScript",
                           std::string("var s, m: String; v: Variant; begin try ") + Request +
                               "; except m := ExceptionClassName + ': ' + ExceptionMessage; end; end.");
    // The request fails inside the script's try block, so the run itself ends without an error and
    // the failure shows only in m.
    EXPECT_EQ(R.Error, "");
    EXPECT_EQ(UnicodeToUtf8(fsToStr(S.GetVariables(u"m"))), "EOutOfMemory: Out of memory");
  }
  const struct {
    const char16_t* Language;
    const char* Caught;  // the request inside try/except, its message in m
    const char* Declared;  // a static array too large: a compile error
  } Cases[] = {
      {u"C++Script", "String s, m; { try { SetLength(s, 2000000000); } except { m = ExceptionMessage; } }",
       "int a[1000000000]; { }"},
      {u"BasicScript",
       "dim s, m\r\ns = \"\"\r\ntry\r\n  s = Format(\"%*d\", [1000000000, 1])\r\ncatch\r\n  m = ExceptionMessage\r\n"
       "end try\r\n",
       "dim a[1000000000]\r\n"},
      {u"JScript",
       "var v, m; try { v = VarArrayCreate([0, 1000000000], varVariant); } except { m = ExceptionMessage; }",
       "var a[1000000000];"},
      {u"PascalScript", "var s, m: String; begin try SetLength(s, 2000000000); except m := ExceptionMessage; end; end.",
       "var a: array[0..1000000000] of Integer; begin end."},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(UnicodeToUtf8(C.Language));
    TfsScript S;
    TOutcome R = RunScript(S, C.Language, C.Caught);
    EXPECT_EQ(R.Error, "");
    EXPECT_EQ(UnicodeToUtf8(fsToStr(S.GetVariables(u"m"))), "Out of memory");
    // A second script for the declaration: the array size is known while compiling, so this must
    // fail in Compile, with Compiled false, and not later in Execute.
    TfsScript D;
    R = RunScript(D, C.Language, C.Declared);
    EXPECT_FALSE(R.Compiled);
    EXPECT_EQ(R.Error, "Out of memory");
    EXPECT_FALSE(D.ErrorPos().empty()) << "a position in the declaration";
  }
}

TEST(StringAppends, InPlaceAppendsKeepTheValueOfTheGeneralPath) {
  // The programs mix appends of a literal, a variable, a call result and the target itself, once
  // on a String or script variable s and once on a variant v. Where the language has "+=", it is
  // used beside the long form, and both must give the same value.
  const struct {
    const char16_t* Language;
    const char* Source;
  } Cases[] = {
      {u"PascalScript",
       "var s, c: String; v: Variant; i: Integer; begin c := 'y'; v := 'v';\r\n"
       "for i := 1 to 3 do begin s := s + 'x'; s := s + c; s := s + c; v := v + 'w'; v := v + c; end;\r\n"
       "s := s + IntToStr(1); s := s + s; v := v + IntToStr(2); end."},
      {u"C++Script",
       "String s, c; Variant v; int i; { c = \"y\"; v = \"v\";\r\n"
       "for (i = 0; i < 3; i++) { s = s + \"x\"; s += c; s = s + c; v = v + \"w\"; v += c; }\r\n"
       "s = s + IntToStr(1); s = s + s; v = v + IntToStr(2); }"},
      {u"BasicScript",
       "dim s, c, v, i\r\ns = \"\"\r\nc = \"y\"\r\nv = \"v\"\r\nfor i = 1 to 3\r\n"
       "  s = s + \"x\"\r\n  s += c\r\n  s = s + c\r\n  v = v + \"w\"\r\n  v += c\r\nnext\r\n"
       "s = s & 1\r\ns = s + s\r\nv = v & 2\r\n"},
      {u"JScript",
       "var s = \"\", c = \"y\", v = \"v\"; for (var i = 0; i < 3; i++) { s = s + \"x\"; s += c; s = s + c;"
       " v = v + \"w\"; v += c; } s = s + IntToStr(1); s = s + s; v = v + IntToStr(2);"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(UnicodeToUtf8(C.Language));
    TfsScript S;
    TOutcome R = RunScript(S, C.Language, C.Source);
    // ASSERT stops the whole test here, as the values below mean nothing after a failed run.
    ASSERT_EQ(R.Error, "");
    // Each of the three passes adds "xyy", then comes "1". The last step, s + s, appends the
    // string to itself and so doubles "xyyxyyxyy1"; the addend must be read in full although the
    // target is growing.
    EXPECT_EQ(UnicodeToUtf8(fsToStr(S.GetVariables(u"s"))), "xyyxyyxyy1xyyxyyxyy1");
    // Starting from "v", three passes add "wy" each, and the converted number 2 ends it.
    EXPECT_EQ(UnicodeToUtf8(fsToStr(S.GetVariables(u"v"))), "vwywywy2");
  }
}

TEST(StringAppends, AnAddendThatWritesTheTargetSeesItAsItWas) {
  // The sum takes the target as it was before the addend ran, whether the addend is a call
  // that rewrites it (F), appends to it (G) or leaves it alone (IntToStr); BasicScript's "&"
  // joins the same way.
  const struct {
    const char16_t* Language;
    const char* Source;
  } Cases[] = {
      {u"PascalScript",
       "var s: String; v: Variant; i: Integer;\r\n"
       "function F: String; begin s := 'z'; Result := 'f'; end;\r\n"
       "function G: String; begin s := s + 'g'; Result := 'h'; end;\r\n"
       "function H: Variant; begin v := 'w'; Result := 'f'; end;\r\n"
       "begin s := 'a'; s := s + F; s := s + G; s := s + IntToStr(7); v := 'b'; v := v + H; v := v + G;\r\n"
       "i := 1; i := i + Length(s); end."},
      {u"C++Script",
       "String s; Variant v; int i;\r\n"
       "String F() { s = \"z\"; return \"f\"; }\r\n"
       "String G() { s += \"g\"; return \"h\"; }\r\n"
       "Variant H() { v = \"w\"; return \"f\"; }\r\n"
       "{ s = \"a\"; s = s + F(); s += G(); s = s + IntToStr(7); v = \"b\"; v += H(); v = v + G();\r\n"
       "i = 1; i = i + Length(s); }"},
      {u"BasicScript",
       "dim s, v, i\r\n"
       "function F\r\n  s = \"z\"\r\n  return \"f\"\r\nend function\r\n"
       "function G\r\n  s = s & \"g\"\r\n  return \"h\"\r\nend function\r\n"
       "function H\r\n  v = \"w\"\r\n  return \"f\"\r\nend function\r\n"
       "s = \"a\"\r\ns = s & F\r\ns += G\r\ns = s & 7\r\nv = \"b\"\r\nv = v + H\r\nv = v & G\r\n"
       "i = 1\r\ni = i + Length(s)\r\n"},
      {u"JScript",
       "var s, v, i;\r\n"
       "function F() { s = \"z\"; return \"f\"; }\r\n"
       "function G() { s += \"g\"; return \"h\"; }\r\n"
       "function H() { v = \"w\"; return \"f\"; }\r\n"
       "s = \"a\"; s = s + F(); s += G(); s = s + IntToStr(7); v = \"b\"; v += H(); v = v + G();\r\n"
       "i = 1; i = i + Length(s);"},
  };
  // s runs from "a" to "af" (the "z" written by F is lost), then "afh" (the "g" from G is lost)
  // and "afh7". v runs from "b" to "bf" (the "w" from H is lost) and then "bfh".
  for (const auto& C : Cases) {
    SCOPED_TRACE(UnicodeToUtf8(C.Language));
    TfsScript S;
    TOutcome R = RunScript(S, C.Language, C.Source);
    ASSERT_EQ(R.Error, "");
    // G's own append to s lands after the v line read it.
    EXPECT_EQ(UnicodeToUtf8(fsToStr(S.GetVariables(u"s"))), "afh7g");
    EXPECT_EQ(UnicodeToUtf8(fsToStr(S.GetVariables(u"v"))), "bfh");
    // The same rule with a number: 1 plus the length of "afh7g", which is 5.
    EXPECT_EQ(fsToInt(S.GetVariables(u"i")), 6);
  }
}

namespace {

// An if with Count - 1 else-if branches setting r to the number of the branch that matches x.
std::string ElseIfChain(const char16_t* Language, int Count) {
  const std::u16string L = Language;
  std::string S;
  // The first branch opens with a plain "if" and the later ones continue it. PascalScript allows
  // no semicolon before "else", so its branches end without one and the single semicolon follows
  // the whole chain below.
  for (int i = 0; i < Count; ++i) {
    const std::string N = std::to_string(i);
    if (L == u"PascalScript") S += (i ? " else if x = " : "if x = ") + N + " then r := " + N + "\r\n";
    else if (L == u"BasicScript") S += (i ? "elseif x = " : "if x = ") + N + " then\r\n  r = " + N + "\r\n";
    else S += (i ? " else if (x == " : "if (x == ") + N + ") r = " + N + ";\r\n";
  }
  // x is set to the number of the last branch, so every earlier condition is tested and fails
  // first. With Count 3, x is 2 and the third branch sets r to 2.
  if (L == u"PascalScript") return "var x, r: Integer; begin x := " + std::to_string(Count - 1) + ";\r\n" + S + "; end.";
  if (L == u"BasicScript") return "dim x, r\r\nx = " + std::to_string(Count - 1) + "\r\n" + S + "end if\r\n";
  if (L == u"C++Script") return "int x, r; { x = " + std::to_string(Count - 1) + ";\r\n" + S + "}";
  return "var x = " + std::to_string(Count - 1) + ", r;\r\n" + S;
}

}  // namespace

TEST(ScriptNesting, LongElseIfChainsCompileAndRun) {
  for (const char16_t* Language : kLanguages) {
    SCOPED_TRACE(UnicodeToUtf8(Language));
    TfsScript S;
    // 2,000 branches in one language; the others share the grammar steps and the runner, and
    // a shorter chain keeps the sanitizer build fast.
    const int Count = std::u16string(Language) == u"PascalScript" ? 2000 : 300;
    TOutcome R = RunScript(S, Language, ElseIfChain(Language, Count));
    EXPECT_EQ(R.Error, "");
    // Only the last branch sets this value, so it proves that the run went down the full chain.
    EXPECT_EQ(fsToInt(S.GetVariables(u"r")), Count - 1);
  }
}

TEST(ScriptNesting, DeepBracketsGiveTheNestingError) {
  // 5,000 brackets exceed the nesting limit in all four languages. The message differs from "Stack
  // overflow", so the limit must act before the stack runs out.
  for (const char16_t* Language : kLanguages) {
    SCOPED_TRACE(UnicodeToUtf8(Language));
    TfsScript S;
    TOutcome R = RunScript(S, Language,
                           AssignProgram(Language, std::string(5000, '(') + "1" + std::string(5000, ')')));
    EXPECT_FALSE(R.Compiled);
    EXPECT_EQ(R.Error, "Program nested too deeply");
  }
  // The same on a worker thread with a small stack: the compilation gets a stack of its own.
  TOutcome R;
  OnThread(kSmallStack, [&] {
    TfsScript S;
    R = RunScript(S, u"PascalScript", AssignProgram(u"PascalScript", std::string(3000, '(') + "1" +
                                                                       std::string(3000, ')')));
  });
  // 3,000 brackets are below the limit, so compiling must succeed even when started from a 2 MB
  // thread.
  EXPECT_TRUE(R.Compiled);
  // The run may either finish or stop with a stack overflow; any other error is wrong.
  EXPECT_TRUE(R.Error.empty() || R.Error == "Stack overflow") << R.Error;
}

TEST(ScriptMath, OverflowAndInvalidOperationsRaiseTheirClasses) {
  // A double ends near 1.8e308, so 1e308 * 10 and 1e308 + 1e308 both overflow. Zero divided by
  // zero counts as an invalid operation, whereas one divided by zero has its own class.
  const struct {
    const char* Expr;
    const char* Class;
    const char* Message;
  } Cases[] = {
      {"Exp(1000)", "EOverflow", "Floating point overflow"},
      {"1e308 * 10", "EOverflow", "Floating point overflow"},
      {"1e308 + 1e308", "EOverflow", "Floating point overflow"},
      {"Sqrt(-1)", "EInvalidOp", "Invalid floating point operation"},
      {"Ln(-1)", "EInvalidOp", "Invalid floating point operation"},
      {"0 / 0", "EInvalidOp", "Invalid floating point operation"},
      {"1 / 0", "EZeroDivide", "Floating point division by zero"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Expr);
    TfsScript S;
    // The expression is assigned inside a try block, so c receives class and message and Error
    // stays empty.
    TOutcome R = RunScript(S, u"PascalScript",
                           std::string("var x: Extended; c: String; begin try x := ") + C.Expr +
                               "; except c := ExceptionClassName + ': ' + ExceptionMessage; end; end.");
    EXPECT_EQ(R.Error, "");
    EXPECT_EQ(UnicodeToUtf8(fsToStr(S.GetVariables(u"c"))), std::string(C.Class) + ": " + C.Message);
  }
  TfsScript S;
  // The other side of the limit: Exp(709) is about 8.2e307, which still fits a double, so nothing
  // may be raised.
  TOutcome R = RunScript(S, u"JScript", "var x = Exp(709);");
  EXPECT_EQ(R.Error, "");
  // The same classes in the other languages.
  const struct {
    const char16_t* Language;
    const char* Source;
  } Others[] = {
      {u"C++Script",
       "Variant x; String c, d; { try { x = Exp(1000); } except { c = ExceptionClassName; }"
       " try { x = Sqrt(-1); } except { d = ExceptionClassName; } }"},
      {u"BasicScript",
       "dim x, c, d\r\ntry\r\n  x = Exp(1000)\r\ncatch\r\n  c = ExceptionClassName\r\nend try\r\n"
       "try\r\n  x = Sqrt(-1)\r\ncatch\r\n  d = ExceptionClassName\r\nend try\r\n"},
      {u"JScript",
       "var x, c, d; try { x = Exp(1000); } except { c = ExceptionClassName; }"
       " try { x = Sqrt(-1); } except { d = ExceptionClassName; }"},
  };
  // Only the class names are compared here, for one overflow and one invalid operation per
  // language.
  for (const auto& C : Others) {
    SCOPED_TRACE(UnicodeToUtf8(C.Language));
    TfsScript O;
    R = RunScript(O, C.Language, C.Source);
    EXPECT_EQ(R.Error, "");
    EXPECT_EQ(UnicodeToUtf8(fsToStr(O.GetVariables(u"c"))), "EOverflow");
    EXPECT_EQ(UnicodeToUtf8(fsToStr(O.GetVariables(u"d"))), "EInvalidOp");
  }
}

TEST(ScriptObjects, NilReadsAndDoubleFreesRaise) {
  // a: a member read through nil (a typed variable; in JScript a variable set to null);
  // b: a method call on a variable never given an object; c: a member write through it;
  // d: freeing an object twice.
  const struct {
    // The JScript program does not declare v at all, yet expects the same nil errors for it as the
    // languages that do.
    const char16_t* Language;
    const char* Source;
  } Cases[] = {
      {u"PascalScript",
       "var l: TComponent; v: Variant; o: TComponent; a, b, c, d, n: String; begin\r\n"
       "try n := l.Name; except a := ExceptionMessage; end;\r\n"
       "try v.Foo; except b := ExceptionMessage; end;\r\n"
       "try v.Foo := 1; except c := ExceptionMessage; end;\r\n"
       "o := TComponent.Create(nil); o.Free; try o.Free; except d := ExceptionMessage; end; end."},
      {u"C++Script",
       "TComponent l; Variant v; TComponent o; String a, b, c, d, n; {\r\n"
       "try { n = l.Name; } except { a = ExceptionMessage; }\r\n"
       "try { v.Foo(); } except { b = ExceptionMessage; }\r\n"
       "try { v.Foo = 1; } except { c = ExceptionMessage; }\r\n"
       "o = new TComponent(nil); delete o; try { delete o; } except { d = ExceptionMessage; } }"},
      {u"BasicScript",
       "dim l as TComponent, v, o, a, b, c, d, n\r\n"
       "try\r\n  n = l.Name\r\ncatch\r\n  a = ExceptionMessage\r\nend try\r\n"
       "try\r\n  v.Foo\r\ncatch\r\n  b = ExceptionMessage\r\nend try\r\n"
       "try\r\n  v.Foo = 1\r\ncatch\r\n  c = ExceptionMessage\r\nend try\r\n"
       "o = new TComponent(nil)\r\no.Free\r\ntry\r\n  o.Free\r\ncatch\r\n  d = ExceptionMessage\r\nend try\r\n"},
      {u"JScript",
       "var l = null, a, b, c, d, n;\r\n"
       "try { n = l.Name; } except { a = ExceptionMessage; }\r\n"
       "try { v.Foo(); } except { b = ExceptionMessage; }\r\n"
       "try { v.Foo = 1; } except { c = ExceptionMessage; }\r\n"
       "var o = new TComponent(nil); o.Free(); try { o.Free(); } except { d = ExceptionMessage; }"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(UnicodeToUtf8(C.Language));
    TfsScript S;
    TOutcome R = RunScript(S, C.Language, C.Source);
    EXPECT_EQ(R.Error, "");
    // A variable that is still null means its handler did not run. Spelling that out keeps a
    // missing exception apart from an empty message when a comparison fails.
    auto Text = [&](const char16_t* Name) {
      const Variant V = S.GetVariables(Name);
      return fsIsNull(V) ? std::string("(nothing raised)") : UnicodeToUtf8(fsToStr(V));
    };
    EXPECT_EQ(Text(u"a"), "Cannot reach the member Name of a nil object");
    EXPECT_EQ(Text(u"b"), "Cannot reach the member Foo of a nil object");
    EXPECT_EQ(Text(u"c"), "Cannot reach the member Foo of a nil object");
    // After the first free the variable still holds the old reference, so the second one meets a
    // stale object and not nil, and gets a different message.
    EXPECT_EQ(Text(u"d"), "Invalid object reference: the object was freed or never existed");
  }
  // Uncaught, the same ends Execute with the script error.
  TfsScript S;
  // With no try block around it the error leaves Execute, and RunScript hands it back as Error.
  EXPECT_EQ(RunScript(S, u"JScript", "var x; x.Run();").Error, "Cannot reach the member Run of a nil object");
}

TEST(ScriptObjects, AMemberOfNilBindsOnceThereIsAnObject) {
  // A late-bound path that met nil tries again on its next run instead of keeping nil.
  TfsScript S;
  // Both passes must run the same v.Tag expression, which is why it stands in a loop. In pass 0 v
  // has no object and the handler adds "-"; in pass 1 v is an object with Tag 7 and the read adds
  // "7".
  TOutcome R = RunScript(S, u"JScript",
                         "var v, n = \"\", i; for (i = 0; i < 2; i++) { if (i == 1) { v = new TComponent(nil); "
                         "v.Tag = 7; } try { n = n + IntToStr(v.Tag); } except { n = n + \"-\"; } }");
  EXPECT_EQ(R.Error, "");
  // A path that had kept nil from the first pass would give "--" instead.
  EXPECT_EQ(UnicodeToUtf8(fsToStr(S.GetVariables(u"n"))), "-7");
}
