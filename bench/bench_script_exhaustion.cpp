// Script engine under load: string appends in a loop (linear in the count, goal 10^6 appends
// under 0.5 s) and compiling a long program (goal 100,000 statements under 1 s and 100 MB).

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <string>

#include "platform/rtl/UnicodeString.h"
#include "script/fs_script.h"
#include "script/fs_value.h"

using namespace vemora;

namespace {

// Peak resident memory of the process so far, in megabytes.
double PeakRssMb() {
  // The braces zero the struct, so a failed getrusage call reads as 0 MB instead of stack garbage.
  // Linux gives ru_maxrss in kilobytes: 102400 becomes 100 MB. The figure is a high-water mark and
  // doesn't fall when memory is released.
  rusage U{};
  getrusage(RUSAGE_SELF, &U);
  return U.ru_maxrss / 1024.0;
}

// Builds the same loop in the syntax that Language names; a name that matches none of the three
// tests gets the JScript text. The loops from 1 to N and from 0 to below N both make exactly Count
// turns, so the timings compare across languages. The result stays in the script's global s, which
// BM_StringAppends reads after the run.
std::string AppendProgram(const char* Language, int Count) {
  const std::string N = std::to_string(Count);
  const std::string L = Language;
  if (L == "PascalScript")
    return "var s: String; c: String; i: Integer; begin c := 'y'; for i := 1 to " + N +
           " do begin s := s + 'x'; s := s + c; end; end.";
  if (L == "C++Script")
    return "String s, c; int i; { c = \"y\"; for (i = 0; i < " + N + "; i++) { s = s + \"x\"; s += c; } }";
  // BasicScript has no semicolons or braces here: the line breaks separate the statements and next
  // closes the loop, so the \r\n pairs are part of the syntax.
  if (L == "BasicScript")
    return "dim s, c, i\r\ns = \"\"\r\nc = \"y\"\r\nfor i = 1 to " + N + "\r\n  s = s + \"x\"\r\n  s += c\r\nnext\r\n";
  return "var s = \"\", c = \"y\"; for (var i = 0; i < " + N + "; i++) { s = s + \"x\"; s += c; }";
}

// Range: count of loop turns; each turn appends twice (a literal, a variable).
void BM_StringAppends(benchmark::State& State, const char* Language) {
  // Registration and compilation happen before the timed loop, so only Execute is measured. The
  // syntax type is set before Compile, because the text is valid only in its own language.
  TfsScript S;
  S.AddRTTI();
  S.SetSyntaxType(Utf8ToUnicode(Language));
  S.SetText(Utf8ToUnicode(AppendProgram(Language, static_cast<int>(State.range(0)))));
  if (!S.Compile()) {
    State.SkipWithError(UnicodeToUtf8(S.ErrorMsg()).c_str());
    return;
  }
  for (auto _ : State) {
    // An exception from the script is reported as this benchmark's error and ends the function
    // before the counters are written, so a failed run shows no append count and the other
    // benchmarks still run.
    try {
      S.Execute();
    } catch (const std::exception& E) {
      State.SkipWithError(E.what());
      return;
    }
  }
  State.counters["appends"] = static_cast<double>(State.range(0)) * 2;
  // s holds one ASCII character per append, so its UTF-8 byte count equals its length. After the
  // single iteration it should match the appends counter: 125000 turns give 250000 for both. A
  // different length means the script didn't do the work that was timed.
  State.counters["length"] = static_cast<double>(UnicodeToUtf8(fsToStr(S.GetVariables(u"s"))).size());
}
// The sizes double twice, so linear appends take about four times as long at 500000 turns as at
// 125000, while quadratic copying would take about sixteen times. The other languages run only the
// largest size, which makes 1,000,000 appends.
BENCHMARK_CAPTURE(BM_StringAppends, Pascal, "PascalScript")
    ->Arg(125000)->Arg(250000)->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_StringAppends, Cpp, "C++Script")->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_StringAppends, Basic, "BasicScript")->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_StringAppends, JScript, "JScript")->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The remainder by 10 keeps each appended piece to one digit, so the final length equals Count and
// text growth doesn't vary with the size of i. The BasicScript text joins the number with & and
// leaves the conversion to that operator, where the other three call IntToStr.
std::string CallAppendProgram(const char* Language, int Count) {
  const std::string N = std::to_string(Count);
  const std::string L = Language;
  if (L == "PascalScript")
    return "var s: String; i: Integer; begin for i := 1 to " + N + " do s := s + IntToStr(i mod 10); end.";
  if (L == "C++Script") return "String s; int i; { for (i = 0; i < " + N + "; i++) s = s + IntToStr(i % 10); }";
  if (L == "BasicScript") return "dim s, i\r\ns = \"\"\r\nfor i = 1 to " + N + "\r\n  s = s & (i mod 10)\r\nnext\r\n";
  return "var s = \"\"; for (var i = 0; i < " + N + "; i++) { s += IntToStr(i % 10); }";
}

// Range: count of appends of a call's result (one character each).
void BM_StringAppendsOfCalls(benchmark::State& State, const char* Language) {
  TfsScript S;
  S.AddRTTI();
  S.SetSyntaxType(Utf8ToUnicode(Language));
  S.SetText(Utf8ToUnicode(CallAppendProgram(Language, static_cast<int>(State.range(0)))));
  if (!S.Compile()) {
    State.SkipWithError(UnicodeToUtf8(S.ErrorMsg()).c_str());
    return;
  }
  for (auto _ : State) {
    try {
      S.Execute();
    } catch (const std::exception& E) {
      State.SkipWithError(E.what());
      return;
    }
  }
  State.counters["appends"] = static_cast<double>(State.range(0));
  State.counters["length"] = static_cast<double>(UnicodeToUtf8(fsToStr(S.GetVariables(u"s"))).size());
}
BENCHMARK_CAPTURE(BM_StringAppendsOfCalls, Pascal, "PascalScript")
    ->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_StringAppendsOfCalls, Cpp, "C++Script")->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_StringAppendsOfCalls, Basic, "BasicScript")
    ->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_StringAppendsOfCalls, JScript, "JScript")
    ->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A program of Count plain assignments, conditional assignments and calls in Language.
std::string ManyStatementsProgram(const char* Language, int Count) {
  const std::string L = Language;
  std::string Source;
  // 32 bytes per statement is enough to avoid regrowth at the sizes used: with five-digit numbers
  // a PascalScript group of three takes 23 + 33 + 27 = 83 bytes, below the 96 reserved.
  Source.reserve(static_cast<size_t>(Count) * 32 + 64);
  if (L == "PascalScript") Source = "var a, b: Integer; s: String;\r\nbegin\r\n";
  else if (L == "C++Script") Source = "int a, b; String s;\r\n{\r\n";
  else if (L == "BasicScript") Source = "dim a, b, s\r\n";
  else Source = "var a = 0, b = 0, s = \"\";\r\n";
  for (int i = 0; i < Count; ++i) {
    const std::string N = std::to_string(i);
    if (L == "PascalScript") {
      // The remainder picks the statement kind in turn, so 100000 statements are 33334
      // assignments, 33333 conditions and 33333 calls. The first two kinds carry i as a literal,
      // which gives the compiler many distinct constants.
      switch (i % 3) {
        case 0: Source += "  a := b + " + N + " * 2;\r\n"; break;
        case 1: Source += "  if a > " + N + " then b := a - 1;\r\n"; break;
        default: Source += "  s := IntToStr(a) + 'x';\r\n"; break;
      }
    } else if (L == "BasicScript") {
      switch (i % 3) {
        case 0: Source += "a = b + " + N + " * 2\r\n"; break;
        case 1: Source += "if a > " + N + " then b = a - 1\r\n"; break;
        default: Source += "s = IntToStr(a) + \"x\"\r\n"; break;
      }
    } else {
      switch (i % 3) {
        case 0: Source += "  a = b + " + N + " * 2;\r\n"; break;
        case 1: Source += "  if (a > " + N + ") b = a - 1;\r\n"; break;
        default: Source += "  s = IntToStr(a) + \"x\";\r\n"; break;
      }
    }
  }
  // Only PascalScript and C++Script open a block in their header and need it closed; the other two
  // programs end with their last statement.
  if (L == "PascalScript") Source += "end.";
  else if (L == "C++Script") Source += "}";
  return Source;
}

// Range: statement count of a program of plain assignments, conditions and calls.
void BM_CompileManyStatements(benchmark::State& State, const char* Language) {
  // The text is generated and converted once, outside the timing. The script object is new in each
  // pass, so the measured time covers AddRTTI and the destructor as well as Compile.
  const UnicodeString Text = Utf8ToUnicode(ManyStatementsProgram(Language, static_cast<int>(State.range(0))));
  for (auto _ : State) {
    TfsScript S;
    S.AddRTTI();
    S.SetSyntaxType(Utf8ToUnicode(Language));
    S.SetText(Text);
    if (!S.Compile()) State.SkipWithError(UnicodeToUtf8(S.ErrorMsg()).c_str());
  }
  State.counters["peak_rss_mb"] = PeakRssMb();
}
// Real time: long texts compile on a thread of their own (see TfsScript::Compile). Run one
// alone (e.g. --benchmark_filter=CompileMany.*Basic/100000) for a peak memory figure of its own.
BENCHMARK_CAPTURE(BM_CompileManyStatements, Pascal, "PascalScript")
    ->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_CompileManyStatements, Cpp, "C++Script")
    ->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_CompileManyStatements, Basic, "BasicScript")
    ->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_CompileManyStatements, JScript, "JScript")
    ->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
