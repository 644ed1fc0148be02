// Peak memory of the one-sheet spreadsheet exports (XLSX, ODS, XLS) over 1,000 pages that each
// hold a different 400 x 400 picture beside some text, against the same pages without the
// pictures. A one-sheet export keeps one grid for the whole report, so every picture it held in
// memory would add up: the grid keeps them in its file cache and loads one at a time.
// Goal: the pictures add less than 50 MB of peak memory.
//
// Peak memory only grows within a process: run one format at a time, e.g.
//   bench --benchmark_filter='BM_OneSheetPictures/0/'   (XLSX: without, then with pictures)
// The run without pictures goes first, so the run with them shows only what they add.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchSample.h"
#include "export/office/frxExportODF.h"
#include "export/office/frxExportXLSX.h"
#include "export/xls/frxExportBIFF.h"
#include "platform/graphics/Graphic.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "report/frxPicture.h"
#include "report/frxPictureView.h"

namespace {

using vemora::bench::PeakRssKb;

constexpr int kPages = 1000;
constexpr int kPicture = 400;

// The bytes of a bitmap picture that differs from page to page (no cache can share them).
std::string PictureBytes(int Page) {
  using namespace vemora;
  TBitmap bitmap(kPicture, kPicture);
  bitmap.SetPixelFormat(pf24bit);
  TBitmapCanvas& canvas = bitmap.Canvas();
  canvas.Brush().SetStyle(bsSolid);
  for (int band = 0; band < 8; ++band) {
    canvas.Brush().SetColor((Page * 7919 + band * 104729) & 0xFFFFFF);
    canvas.FillRect(TRect{0, band * kPicture / 8, kPicture, (band + 1) * kPicture / 8});
  }
  canvas.Brush().SetColor((Page * 31) & 0xFFFFFF);
  canvas.FillRect(TRect{Page % 300, Page % 300, Page % 300 + 100, Page % 300 + 100});
  TMemoryStream s;
  bitmap.SaveToStream(s);
  return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

// Drives the filter over the pages by hand: 20 rows of text a page, and the picture.
void RunPages(benchmark::State& state, vemora::TfrxCustomExportFilter& filter) {
  using namespace vemora;
  const bool pictures = state.range(1) == 1;
  char outName[] = "/tmp/vemora-bench-pictures-outXXXXXX";
  const int fd = mkstemp(outName);
  if (fd >= 0) close(fd);
  filter.SetShowDialog(false);
  filter.SetShowProgress(false);
  filter.SetFileName(Utf8ToUnicode(outName));
  TfrxReportPage page(nullptr);
  std::vector<std::unique_ptr<TfrxMemoView>> memos;
  for (int r = 0; r < 20; ++r) {
    auto m = std::make_unique<TfrxMemoView>(nullptr);
    m->SetBounds(0, r * 20.0, 300, 20);
    memos.push_back(std::move(m));
  }
  TfrxPictureView picture(nullptr);
  picture.SetBounds(320, 0, kPicture, kPicture);
  const long rssBefore = PeakRssKb();
  for (auto _ : state) {
    if (!filter.Start()) {
      state.SkipWithError("export not started");
      break;
    }
    for (int p = 0; p < kPages; ++p) {
      filter.StartPage(&page, p);
      for (size_t r = 0; r < memos.size(); ++r) {
        memos[r]->SetText(u"page " + IntToStr(p) + u" row " + IntToStr(static_cast<int64_t>(r)));
        filter.ExportObject(memos[r].get());
      }
      if (pictures) {
        state.PauseTiming();
        picture.Picture()->SetGraphic(gkBitmap, PictureBytes(p));
        state.ResumeTiming();
        filter.ExportObject(&picture);
      }
      filter.FinishPage(&page, p);
    }
    filter.Finish();
  }
  state.counters["peakRSSGrowthMB"] = static_cast<double>(PeakRssKb() - rssBefore) / 1024.0;
  unlink(outName);
}

// Arguments: the format (0 XLSX, 1 ODS, 2 XLS) and pictures (0 without, 1 with).
void BM_OneSheetPictures(benchmark::State& state) {
  using namespace vemora;
  switch (state.range(0)) {
    case 0: {
      TfrxXLSXExport xlsx(TfrxNoRegister{});
      xlsx.SetSingleSheet(true);
      RunPages(state, xlsx);
      break;
    }
    case 1: {
      TfrxODSExport ods(TfrxNoRegister{});
      ods.SetSingleSheet(true);
      RunPages(state, ods);
      break;
    }
    default: {
      TfrxBIFFExport xls(TfrxNoRegister{});
      xls.SetSingleSheet(true);
      RunPages(state, xls);
      break;
    }
  }
}

}  // namespace

BENCHMARK(BM_OneSheetPictures)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->ArgsProduct({{0, 1, 2}, {0, 1}});
