// Report expressions: a memo of three expressions evaluated once per row, as the builder does.
// After the first row every expression is a cached function, so a row costs three sorted-list
// lookups and three calls; the direct lookup of a report variable is the yardstick.

#include <benchmark/benchmark.h>

#include "platform/rtl/SysUtils.h"
#include "report/frxBands.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "report/frxReport.h"

using namespace vemora;

namespace {

void BM_MemoThreeExpressionsPerRow(benchmark::State& State) {
  TfrxReport report;
  report.Variables()->SetVariable(u"Qty", Variant(3));
  auto* page = new TfrxReportPage(&report);
  auto* band = new TfrxMasterData(page);
  auto* memo = new TfrxMemoView(band);
  memo->SetName(u"Memo1");
  report.PrepareScript();
  const UnicodeString text = u"[<Qty> * 2] / [<Qty> + 1.5 #n%2.2f] / [IIF(<Qty> > 2, 'many', 'few')]";
  for (auto _ : State) {
    memo->SetText(text);
    memo->GetData();
    benchmark::DoNotOptimize(memo->Text());
  }
}
BENCHMARK(BM_MemoThreeExpressionsPerRow);

void BM_VariableLookup(benchmark::State& State) {
  TfrxReport report;
  report.Variables()->SetVariable(u"Qty", Variant(3));
  for (auto _ : State) benchmark::DoNotOptimize(report.Calc(u"Qty"));
}
BENCHMARK(BM_VariableLookup);

}  // namespace
