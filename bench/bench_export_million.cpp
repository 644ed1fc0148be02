// The spreadsheet exports of the whole sample onto one sheet, at any size of the data: how much
// memory the export step takes beyond the prepared report, which sits in the page file so that
// preparation itself holds flat memory.
// Goal: 100,000 rows under 120 MB and 1,000,000 rows under 300 MB of peak growth for XLSX, ODS
// and XLS, each a valid file (past a sheet's rows the report goes on over further sheets).
//
// BM_OneSheetExport, first argument 0 XLSX, 1 ODS, 2 XLS: the export step alone after preparation;
// second argument 1: empty rows deleted (XLSX and ODS without empty lines, XLS deleting empty rows).
// Counters: peakRSSGrowthMB (the highest resident size during the export over the size before
// it), fileMB and pages. VEMORA_BENCH_ROWS sets the rows (default 100,000);
// VEMORA_BENCH_KEEP_DIR names a folder that keeps one-sheet.xlsx/.ods/.xls (and
// one-sheet-no-empty-rows.*) to check with an outside reader.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "BenchSample.h"
#include "export/office/frxExportODF.h"
#include "export/office/frxExportXLSX.h"
#include "export/xls/frxExportBIFF.h"
#include "report/frxReport.h"

namespace {

using namespace vemora;

using vemora::bench::StatusKb;

void BM_OneSheetExport(benchmark::State& state) {
  TfrxReport* report = vemora::bench::PreparedSampleReport(true);
  if (!report) {
    state.SkipWithError("the sample did not prepare");
    return;
  }
  static const char* const kExt[] = {".xlsx", ".ods", ".xls"};
  const char* ext = kExt[state.range(0)];
  const bool deleteEmpty = state.range(1) != 0;
  const char* keep = std::getenv("VEMORA_BENCH_KEEP_DIR");
  std::string name;
  if (keep) {
    name = std::string(keep) + (deleteEmpty ? "/one-sheet-no-empty-rows" : "/one-sheet") + ext;
  } else {
    name = std::string("/tmp/vemora-bench-one-sheetXXXXXX") + ext;
    const int fd = mkstemps(name.data(), static_cast<int>(std::strlen(ext)));
    if (fd >= 0) close(fd);
  }
  // The peak from here on is the export's.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long rssBefore = StatusKb("VmRSS:");
  for (auto _ : state) {
    std::unique_ptr<TfrxCustomExportFilter> filter;
    if (state.range(0) == 0) {
      auto xlsx = std::make_unique<TfrxXLSXExport>(TfrxNoRegister{});
      xlsx->SetSingleSheet(true);
      xlsx->SetEmptyLines(!deleteEmpty);
      filter = std::move(xlsx);
    } else if (state.range(0) == 1) {
      auto ods = std::make_unique<TfrxODSExport>(TfrxNoRegister{});
      ods->SetSingleSheet(true);
      ods->SetEmptyLines(!deleteEmpty);
      filter = std::move(ods);
    } else {
      auto xls = std::make_unique<TfrxBIFFExport>(TfrxNoRegister{});
      xls->SetSingleSheet(true);
      xls->SetDeleteEmptyRows(deleteEmpty);
      filter = std::move(xls);
    }
    filter->SetShowDialog(false);
    filter->SetShowProgress(false);
    filter->SetUseFileCache(true);
    filter->SetFileName(Utf8ToUnicode(name));
    if (!report->Export(filter.get())) {
      state.SkipWithError("export failed");
      break;
    }
  }
  state.counters["peakRSSGrowthMB"] = static_cast<double>(StatusKb("VmHWM:") - rssBefore) / 1024.0;
  std::ifstream out(name, std::ios::binary | std::ios::ate);
  state.counters["fileMB"] = static_cast<double>(out.tellg()) / (1024.0 * 1024.0);
  state.counters["pages"] = report->PreviewPages()->Count();
  state.counters["rows"] = vemora::bench::BenchRows();
  if (!keep) unlink(name.c_str());
}

}  // namespace

BENCHMARK(BM_OneSheetExport)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({2, 1});
