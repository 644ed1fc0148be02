// Script engine: a tight arithmetic loop and recursive calls, compiled once and run per
// iteration. Compare with the same programs under another interpreter run beside this one.

#include <benchmark/benchmark.h>

#include "platform/rtl/UnicodeString.h"
#include "script/fs_script.h"

using namespace vemora;

namespace {

void RunProgram(benchmark::State& State, const char* Source) {
  TfsScript S;
  S.AddRTTI();
  S.SetText(Utf8ToUnicode(Source));
  if (!S.Compile()) {
    State.SkipWithError(UnicodeToUtf8(S.ErrorMsg()).c_str());
    return;
  }
  for (auto _ : State) S.Execute();
}

void BM_ScriptLoop(benchmark::State& State) {
  RunProgram(State, "var i, s: Integer; begin s := 0; for i := 1 to 10000000 do s := s + i mod 7; end.");
}
BENCHMARK(BM_ScriptLoop)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ScriptFib27(benchmark::State& State) {
  RunProgram(State,
             "function Fib(n: Integer): Integer; begin if n < 2 then Result := n else "
             "Result := Fib(n - 1) + Fib(n - 2); end; var r: Integer; begin r := Fib(27); end.");
}
BENCHMARK(BM_ScriptFib27)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
