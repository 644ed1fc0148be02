#include <gtest/gtest.h>

#include "engine/frxDBXComponents.h"
#include "report/frxBands.h"
#include "report/frxMemoView.h"
#include "report/frxReport.h"
#include "report/frxReportClasses.h"
#include "platform/rtl/SysUtils.h"

using namespace vemora;

// The template shipped in the sample database is read by the same reader as any other: it must
// load without a single error and hold the objects the printed list is built from.
TEST(SampleTemplate, LoadsWithoutErrors) {
  frxRegisterReportClasses();
  frxRegisterDBXClasses();
  TfrxReport report(nullptr);
  report.EngineOptions()->SetSilentMode(true);
  ASSERT_TRUE(report.LoadFromFile(Utf8ToUnicode(VEMORA_SOURCE_DIR "/samples/bill_of_materials.xml"), true));
  EXPECT_EQ(report.Errors()->Count(), 0) << UnicodeToUtf8(report.Errors()->Text());
  for (const char16_t* name : {u"qSpec", u"Page1", u"ReportTitle1", u"PageHeader1", u"GroupHeader1",
                               u"MasterData1", u"GroupFooter1", u"ReportSummary1", u"PageFooter1", u"mPageNo"})
    EXPECT_NE(report.FindObject(name), nullptr) << UnicodeToUtf8(name);
  auto* pageNo = dynamic_cast<TfrxCustomMemoView*>(report.FindObject(u"mPageNo"));
  ASSERT_NE(pageNo, nullptr);
  EXPECT_EQ(TrimRight(pageNo->Text()), u"Страница [Page#] из [TotalPages#]");
  EXPECT_TRUE(report.EngineOptions()->DoublePass());
}
