// Parts of rebuilding a prepared object (making a memo, reading a memo, a band and a page from
// their text), to show where the time of reading prepared pages back goes.

#include <benchmark/benchmark.h>

#include "report/frxBands.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "report/frxReport.h"
#include "report/frxXMLSerializer.h"

namespace vemora {
namespace {

void BM_MemoCreateFree(benchmark::State& state) {
  TfrxReport report;
  for (auto _ : state) {
    auto* m = new TfrxMemoView(nullptr);
    benchmark::DoNotOptimize(m);
    delete m;
  }
}
BENCHMARK(BM_MemoCreateFree);

void BM_MemoFromFullText(benchmark::State& state) {
  TfrxReport report;
  TfrxReportPage page(nullptr);
  TfrxMemoView src(nullptr);
  src.SetBounds(10, 0, 150, 20);
  TfrxXMLSerializer w;
  const UnicodeString text = w.WriteComponentStr(&src) + u" u=\"Лоток 12\"";
  TfrxXMLSerializer s;
  for (auto _ : state) {
    TfrxComponent* c = s.ReadComponentStr(&page, text);
    delete c;
  }
}
BENCHMARK(BM_MemoFromFullText);

}  // namespace
}  // namespace vemora

namespace vemora {
namespace {

void BM_BandFromFullText(benchmark::State& state) {
  TfrxReport report;
  TfrxReportPage page(nullptr);
  TfrxMasterData src(nullptr);
  src.SetBounds(0, 0, 700, 20);
  TfrxXMLSerializer w;
  const UnicodeString text = w.WriteComponentStr(&src) + u" t=\"40\"";
  TfrxXMLSerializer s;
  for (auto _ : state) {
    TfrxComponent* c = s.ReadComponentStr(&page, text);
    delete c;
  }
}
BENCHMARK(BM_BandFromFullText);

void BM_PageAssign(benchmark::State& state) {
  TfrxReport report;
  TfrxReportPage src(nullptr);
  for (auto _ : state) {
    TfrxReportPage page(nullptr);
    page.Assign(&src);
    page.AlignChildren();
  }
}
BENCHMARK(BM_PageAssign);

}  // namespace
}  // namespace vemora
