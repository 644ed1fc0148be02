// The binding modules: registering all of them into a fresh script, as every report does once
// (goal: under 20 ms), and the rate of method calls from a script into a report object.

#include <benchmark/benchmark.h>

#include "report/frxMemoView.h"
#include "report/frxReport.h"
#include "bindings/fs_bindings.h"
#include "script/fs_objects.h"
#include "script/fs_script.h"

using namespace vemora;

namespace {

void BM_RegisterEveryBindingModule(benchmark::State& State) {
  fsInstallBindingModules();
  for (auto _ : State) {
    TfsScript S;
    S.AddRTTI();
    benchmark::DoNotOptimize(S.Count());
  }
}
BENCHMARK(BM_RegisterEveryBindingModule)->Unit(benchmark::kMillisecond);

// SetBounds on a memo, CalcHeight-free: one method call with four arguments per iteration of the
// script's loop.
void BM_ScriptCallsIntoAReportObject(benchmark::State& State) {
  fsInstallBindingModules();
  const int Calls = 100000;
  TfrxReport Report(nullptr);
  auto* Memo = new TfrxMemoView(&Report);
  Memo->SetName(u"Memo1");
  TfsScript& S = *Report.FsScript();
  S.AddObject(u"Memo1", Memo);
  S.SetText(u"var i: Integer; begin for i := 1 to 100000 do Memo1.SetBounds(i, 2, 30, 40); end.");
  if (!S.Compile()) {
    State.SkipWithError("script does not compile");
    return;
  }
  for (auto _ : State) S.Execute();
  State.counters["calls/s"] = benchmark::Counter(static_cast<double>(Calls) * State.iterations(),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScriptCallsIntoAReportObject)->Unit(benchmark::kMillisecond);

}  // namespace
