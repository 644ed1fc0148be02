// Memo views through their own entry points: CalcHeight of texts of 10 to 200 characters in a
// 200-pixel memo, and drawing a framed, filled memo onto a bitmap canvas.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/graphics/Canvas.h"
#include "report/frxMemoView.h"

using namespace vemora;

namespace {

// Joins random words with spaces until the drawn length is reached, then cuts to it, so the final
// word may be truncated. The fixed seed repeats the same texts on every run with the same standard
// library, which keeps timings comparable.
std::vector<UnicodeString> MemoTexts(size_t count) {
  const char* words[] = {"Лоток", "перфорированный", "100х50", "оцинкованный", "крышка", "кронштейн",
                         "соединитель", "шпилька", "М8", "гайка", "шайба", "профиль", "L=3000", "мм"};
  std::mt19937 rng(4321);
  // Both bounds are inclusive, hence size - 1: the 14 words give indexes 0 to 13.
  std::uniform_int_distribution<int> len(10, 200), pick(0, std::size(words) - 1);
  std::vector<UnicodeString> texts;
  for (size_t i = 0; i < count; ++i) {
    const size_t target = static_cast<size_t>(len(rng));
    UnicodeString t;
    while (t.size() < target) {
      if (!t.empty()) t += u' ';
      t += U8(words[pick(rng)]);
    }
    t.resize(target);
    texts.push_back(t);
  }
  return texts;
}

void BM_MemoCalcHeight(benchmark::State& state) {
  // Static because the benchmark library may call this function several times while it settles the
  // iteration count; the texts are built once, outside the timed loop.
  static const std::vector<UnicodeString> texts = MemoTexts(10000);
  TfrxMemoView memo(nullptr);
  memo.SetWidth(203);
  memo.SetHeight(20);
  double total = 0;
  for (auto _ : state) {
    for (const UnicodeString& t : texts) {
      memo.SetText(t);
      total += memo.CalcHeight();
    }
  }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}
BENCHMARK(BM_MemoCalcHeight)->Unit(benchmark::kMillisecond);

void BM_MemoDraw(benchmark::State& state) {
  TfrxMemoView memo(nullptr);
  memo.SetLeft(10);
  memo.SetTop(10);
  memo.SetWidth(200);
  memo.SetHeight(60);
  memo.SetText(U8("Лоток перфорированный 100х50 оцинкованный, 3 м"));
  memo.Frame()->SetTyp(15);
  memo.SetColor(0xCCFFFF);
  // The memo covers 10 to 210 across and 10 to 70 down, which leaves a margin of 10 on each side.
  TBitmapCanvas canvas(220, 80);
  for (auto _ : state) memo.Draw(&canvas, 1, 1, 0, 0);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemoDraw);

}  // namespace
