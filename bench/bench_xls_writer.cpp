// Workbook writer throughput: 1,000,000 number and text cells (half each, 100,000 distinct
// texts) registered into one workbook of two sheets and written as a record stream, in memory
// and with the file cache. The goal: at least 1 M cells/s on one core. The counters give the
// stream size and the process's resident memory after the write, so that the cost of the
// stream itself (flat with the file cache) can be told from that of the cell model.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "export/xls/BiffWorkbook.h"

using namespace vemora;

namespace {

constexpr int kRows = 50000;
constexpr int kCols = 10;
constexpr int kSheets = 2;

double ResidentMiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void WriteCells(benchmark::State& state, bool cached) {
  // The texts exist before the clock runs: the converter gets them from the grid.
  std::vector<UnicodeString> texts;
  texts.reserve(100000);
  for (int i = 0; i < 100000; ++i) texts.push_back(u"Item text " + Utf8ToUnicode(std::to_string(i)));
  int64_t streamBytes = 0;
  double rss = 0;
  for (auto _ : state) {
    TBiffWorkbook wb;
    int t = 0;
    for (int s = 0; s < kSheets; ++s) {
      auto* sheet = new TBiffSheet(&wb);
      sheet->Name = u"Sheet" + Utf8ToUnicode(std::to_string(s + 1));
      for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
          if (c % 2 == 0) {
            sheet->AddCell(new TBiffNumberCell(uint16_t(r), uint16_t(c), 15, r * 0.5 + c));
          } else {
            sheet->AddCell(new TBiffTextCell(uint16_t(r), uint16_t(c), 15, wb.AddString(texts[t])));
            t = (t + 1) % 100000;
          }
        }
      wb.AddSheet(sheet);
    }
    TBiffStream stream(cached);
    wb.Flush(stream);
    streamBytes = stream.Size();
    rss = ResidentMiB();
    benchmark::DoNotOptimize(streamBytes);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kRows) * kCols * kSheets);
  state.counters["stream_MiB"] = double(streamBytes) / (1024.0 * 1024.0);
  state.counters["rss_MiB"] = rss;
}

void BM_XlsWriteMillionCells_Memory(benchmark::State& state) { WriteCells(state, false); }
void BM_XlsWriteMillionCells_FileCache(benchmark::State& state) { WriteCells(state, true); }

BENCHMARK(BM_XlsWriteMillionCells_Memory)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_XlsWriteMillionCells_FileCache)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
