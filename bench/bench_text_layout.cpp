// Text layout throughput: 100,000 memo texts of 10 to 200 characters wrapped in a 200-pixel
// box (SetText + CalcHeight), counted in display lines per second. Goal: 1 million lines per
// second on one core.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "report/DrawText.h"

using namespace vemora;

namespace {

// The fixed seed gives the same texts on every run with the same standard library, so results can
// be compared.
std::vector<UnicodeString> MakeTexts(size_t count) {
  const char* words[] = {"Лоток", "перфорированный", "100х50", "оцинкованный", "крышка", "кронштейн", "соединитель",
                         "шпилька", "М8", "гайка", "шайба", "профиль", "L=3000", "мм", "tray", "cover", "bracket"};
  std::mt19937 rng(12345);
  // Both bounds are inclusive, hence the - 1: the 17 words have indexes 0 to 16.
  std::uniform_int_distribution<int> len(10, 200), pick(0, std::size(words) - 1);
  std::vector<UnicodeString> texts;
  texts.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    size_t target = static_cast<size_t>(len(rng));
    UnicodeString t;
    while (t.size() < target) {
      if (!t.empty()) t += u' ';
      t += U8(words[pick(rng)]);
    }
    // The loop stops at or past the target, and this cuts the surplus, often inside a word. With
    // target 10, two five-letter words and a space make 11 characters and lose the last one.
    t.resize(target);
    texts.push_back(t);
  }
  return texts;
}

void BM_WrapAndCalcHeight(benchmark::State& state) {
  // Static, so the runs with and without tags share one set of texts and it is built only once,
  // before the timing.
  static const std::vector<UnicodeString> texts = MakeTexts(100000);
  TfrxDrawText dt;
  TFont font;
  font.SetName(u"Arial");
  font.SetSize(10);
  dt.Lock();
  dt.SetFont(font);
  dt.SetOptions(true, state.range(0) != 0, false, true, true, true, 0);
  dt.SetGaps(0, 0, 0);
  TRect box{0, 0, 200, 1000};
  dt.SetDimensions(1, 1, 1, box, box);
  TfrxWideStrings lines;
  // Creates the single line that Put(0, ...) replaces for each text.
  lines.Add(u"");
  int64_t total = 0;
  double height = 0;
  for (auto _ : state) {
    for (const UnicodeString& t : texts) {
      lines.Put(0, t);
      dt.SetText(lines);
      height += dt.CalcHeight();
      // Read after SetText and CalcHeight, so it counts the wrapped display lines and not the one
      // line put in.
      total += dt.Text().Count();
    }
  }
  dt.Unlock();
  benchmark::DoNotOptimize(height);
  state.counters["lines"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
  // total already spans all passes, while the number of texts is per pass and has to be multiplied
  // by the iterations before it becomes a rate.
  state.counters["texts"] = benchmark::Counter(static_cast<double>(state.iterations()) * texts.size(), benchmark::Counter::kIsRate);
}

}  // namespace

// Argument: inline tags allowed (1) or not (0).
BENCHMARK(BM_WrapAndCalcHeight)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
