// A template whose memos use enormous font sizes, prepared, drawn as the preview draws a page
// and exported by every filter. A glyph is never rendered larger than the area it is drawn
// into can show, so each step takes time and memory in proportion to the page, not to the
// font size (these ran for tens of seconds or took gigabytes when whole glyphs were rendered).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/frxEngine.h"
#include "export/csv/frxExportCSV.h"
#include "export/office/frxExportDOCX.h"
#include "export/office/frxExportODF.h"
#include "export/office/frxExportXLSX.h"
#include "export/pdf/frxExportPDF.h"
#include "export/xls/frxExportBIFF.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/Streams.h"
#include "report/frxReport.h"
#include "report/frxReportClasses.h"

namespace vemora {
namespace {

// One memo of ten characters at 100,000 pixels and one with tags at the largest cell height.
const char* const kTemplate =
    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n<TfrxReport Version=\"5.6.18\">\r\n"
    "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\">\r\n"
    "    <TfrxReportTitle Name=\"ReportTitle1\" Height=\"200\" Width=\"718\">\r\n"
    "      <TfrxMemoView Name=\"Huge\" Left=\"10\" Top=\"0\" Width=\"300\" Height=\"80\" Font.Height=\"-100000\""
    " Font.Name=\"Arial\" Text=\"0123456789\"/>\r\n"
    "      <TfrxMemoView Name=\"Tagged\" Left=\"10\" Top=\"100\" Width=\"300\" Height=\"80\" Font.Height=\"32767\""
    " Font.Name=\"Arial\" AllowHTMLTags=\"True\" Text=\"&#60;b&#62;Лоток&#60;/b&#62; &#60;i&#62;крепёж&#60;/i&#62;\"/>\r\n"
    "    </TfrxReportTitle>\r\n  </TfrxReportPage>\r\n</TfrxReport>\r\n";

class HugeFonts : public ::testing::Test {
 protected:
  // The engine first: a report takes it when made.
  static void SetUpTestSuite() {
    frxRegisterReportClasses();
    frxRegisterEngine();
  }
  void SetUp() override {
    report.EngineOptions()->SetNewSilentMode(simReThrow);
    report.EngineOptions()->SetEnableThreadSafe(true);
    TMemoryStream in{std::string(kTemplate)};
    report.LoadFromStream(in);
    ASSERT_TRUE(report.PrepareReport(true)) << UnicodeToUtf8(report.Errors()->Text());
    ASSERT_EQ(report.PreviewPages()->Count(), 1);
  }
  // The bytes Filter writes for the prepared pages.
  std::string Export(TfrxCustomExportFilter& Filter) {
    TMemoryStream out;
    Filter.SetShowDialog(false);
    Filter.SetShowProgress(false);
    Filter.SetStream(&out);
    EXPECT_TRUE(report.Export(&Filter));
    return out.DataString();
  }
  TfrxReport report;
};

TEST_F(HugeFonts, ThePageIsDrawnAsThePreviewDrawsIt) {
  for (double zoom : {1.0, 4.0}) {
    TBitmapCanvas canvas(static_cast<int32_t>(800 * zoom), static_cast<int32_t>(1130 * zoom));
    EXPECT_NO_THROW(report.PreviewPages()->DrawPage(0, &canvas, zoom, zoom, 0, 0)) << zoom;
  }
}

struct FilterCase {
  const char* Name;
  std::function<std::unique_ptr<TfrxCustomExportFilter>()> Make;
  const char* Magic;  // how the file begins
};

class HugeFontsExport : public HugeFonts, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(HugeFontsExport, EveryFilterWritesThePage) {
  std::unique_ptr<TfrxCustomExportFilter> filter = GetParam().Make();
  const std::string bytes = Export(*filter);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.substr(0, std::string(GetParam().Magic).size()), GetParam().Magic);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, HugeFontsExport,
    ::testing::Values(
        FilterCase{"CSV", [] { return std::unique_ptr<TfrxCustomExportFilter>(frxCreateNoRegister<TfrxCSVExport>()); }, ""},
        FilterCase{"XLSX", [] { return std::unique_ptr<TfrxCustomExportFilter>(frxCreateNoRegister<TfrxXLSXExport>()); }, "PK"},
        FilterCase{"DOCX", [] { return std::unique_ptr<TfrxCustomExportFilter>(frxCreateNoRegister<TfrxDOCXExport>()); }, "PK"},
        FilterCase{"ODS", [] { return std::unique_ptr<TfrxCustomExportFilter>(frxCreateNoRegister<TfrxODSExport>()); }, "PK"},
        FilterCase{"XLS", [] { return std::unique_ptr<TfrxCustomExportFilter>(frxCreateNoRegister<TfrxBIFFExport>()); },
                   "\xD0\xCF\x11\xE0"},
        FilterCase{"PDF",
                   [] {
                     auto f = frxCreateNoRegister<TfrxPDFExport>();
                     f->SetHTMLTags(true);
                     return std::unique_ptr<TfrxCustomExportFilter>(std::move(f));
                   },
                   "%PDF"}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace vemora
