// The sample's exports kept in a folder, to compare the files one build writes with another's
// (scripts/compare-office-exports.py): XLSX, ODS and XLS, one sheet and one sheet per page, and a
// one-sheet report of twelve pages with a picture each; CSV, DOCX and PDF of the sample; and the
// sample's prepared pages as the prepared-report file saves them. Nothing runs unless
// VEMORA_BENCH_EXPORTS_DIR names the folder, e.g.
//   VEMORA_BENCH_ROWS=10000 VEMORA_BENCH_EXPORTS_DIR=/tmp/new bench --benchmark_filter=BM_ExportsKept
// With VEMORA_BENCH_FILE_CACHE set, the finished pages go to the page file and every export reads
// them back from it, so the same comparison covers that path as well.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "BenchSample.h"
#include "engine/frxPreviewPages.h"
#include "export/csv/frxExportCSV.h"
#include "export/office/frxExportDOCX.h"
#include "export/office/frxExportODF.h"
#include "export/office/frxExportXLSX.h"
#include "export/pdf/frxExportPDF.h"
#include "export/xls/frxExportBIFF.h"
#include "platform/graphics/Graphic.h"
#include "platform/rtl/Streams.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "report/frxPicture.h"
#include "report/frxPictureView.h"
#include "report/frxReport.h"
#include "report/frxReportOptions.h"

namespace {

using namespace vemora;

// A bitmap of eight bands whose colours differ from page to page.
std::string BandsPicture(int Page) {
  TBitmap bitmap(120, 90);
  bitmap.SetPixelFormat(pf24bit);
  TBitmapCanvas& canvas = bitmap.Canvas();
  canvas.Brush().SetStyle(bsSolid);
  for (int band = 0; band < 8; ++band) {
    canvas.Brush().SetColor((Page * 7919 + band * 104729) & 0xFFFFFF);
    canvas.FillRect(TRect{0, band * 90 / 8, 120, (band + 1) * 90 / 8});
  }
  TMemoryStream s;
  bitmap.SaveToStream(s);
  return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

void ExportPictures(TfrxCustomExportFilter& Filter, const std::string& Name) {
  Filter.SetShowDialog(false);
  Filter.SetShowProgress(false);
  Filter.SetFileName(Utf8ToUnicode(Name));
  TfrxReportPage page(nullptr);
  TfrxMemoView memo(nullptr);
  memo.SetBounds(0, 0, 300, 20);
  TfrxPictureView picture(nullptr);
  picture.SetBounds(320, 10, 120, 90);
  if (!Filter.Start()) return;
  for (int p = 0; p < 12; ++p) {
    Filter.StartPage(&page, p);
    memo.SetText(u"page " + IntToStr(p));
    Filter.ExportObject(&memo);
    picture.Picture()->SetGraphic(gkBitmap, BandsPicture(p));
    Filter.ExportObject(&picture);
    Filter.FinishPage(&page, p);
  }
  Filter.Finish();
}

void BM_ExportsKept(benchmark::State& state) {
  const char* folder = std::getenv("VEMORA_BENCH_EXPORTS_DIR");
  if (!folder) {
    state.SkipWithError("VEMORA_BENCH_EXPORTS_DIR is not set");
    return;
  }
  const std::string dir = folder;
  bench::RegisterSampleClasses();
  bench::TSampleConnection sample;
  TfrxReport report(nullptr);
  report.EngineOptions()->SetSilentMode(true);
  if (std::getenv("VEMORA_BENCH_FILE_CACHE")) {
    report.EngineOptions()->SetUseFileCache(true);
    report.EngineOptions()->SetMaxMemSize(1);
  }
  if (!report.LoadFromFile(Utf8ToUnicode(VEMORA_SOURCE_DIR "/samples/bill_of_materials.xml"), true) ||
      !report.PrepareReport(true)) {
    state.SkipWithError("sample not prepared");
    return;
  }
  auto run = [&](TfrxCustomExportFilter& Filter, const std::string& Name) {
    Filter.SetShowDialog(false);
    Filter.SetShowProgress(false);
    Filter.SetFileName(Utf8ToUnicode(dir + "/" + Name));
    if (!report.Export(&Filter)) state.SkipWithError(("export failed: " + Name).c_str());
  };
  // Each format in one sheet, then one sheet per page; and each with the pictures.
  auto each = [](const std::function<void(TfrxCustomExportFilter&, const std::string&)>& Write, bool Single,
                 const std::string& Name) {
    TfrxXLSXExport xlsx(TfrxNoRegister{});
    xlsx.SetSingleSheet(Single);
    Write(xlsx, Name + ".xlsx");
    TfrxODSExport ods(TfrxNoRegister{});
    ods.SetSingleSheet(Single);
    Write(ods, Name + ".ods");
    TfrxBIFFExport xls(TfrxNoRegister{});
    xls.SetSingleSheet(Single);
    Write(xls, Name + ".xls");
  };
  for (auto _ : state) {
    each(run, true, "one-sheet");
    each(run, false, "per-page");
    each([&](TfrxCustomExportFilter& Filter, const std::string& Name) { ExportPictures(Filter, dir + "/" + Name); },
         true, "pictures");
    TfrxCSVExport csv(TfrxNoRegister{});
    run(csv, "sample.csv");
    TfrxDOCXExport docx(TfrxNoRegister{});
    run(docx, "sample.docx");
    TfrxPDFExport pdf(TfrxNoRegister{});
    run(pdf, "sample.pdf");
    report.PreviewPages()->SaveToFile(Utf8ToUnicode(dir + "/prepared.za3"));
  }
}

}  // namespace

BENCHMARK(BM_ExportsKept)->Unit(benchmark::kMillisecond)->Iterations(1);
