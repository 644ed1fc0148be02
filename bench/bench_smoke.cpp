#include <benchmark/benchmark.h>

#include "platform/rtl/UnicodeString.h"

namespace {

// Keeps the benchmark binary meaningful before the subsystem benchmarks exist.
void BM_Utf8RoundTrip(benchmark::State& state) {
  const std::string text = "Лоток перфорированный 100х50 оцинкованный";
  for (auto _ : state) {
    auto wide = vemora::Utf8ToUnicode(text);
    benchmark::DoNotOptimize(vemora::UnicodeToUtf8(wide));
  }
}
BENCHMARK(BM_Utf8RoundTrip);

}  // namespace
