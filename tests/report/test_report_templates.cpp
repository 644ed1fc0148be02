// Template loading and saving of the report root: round trips, kept options, error reports,
// parent templates and inheritance.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ReportFixtures.h"
#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"
#include "report/frxBands.h"
#include "report/frxDataSet.h"
#include "report/frxPages.h"
#include "report/frxReport.h"
#include "report/frxReportClasses.h"

namespace vemora::test {
namespace {

class ReportTemplates : public ::testing::Test {
 protected:
  void SetUp() override {
    frxRegisterReportClasses();
    // Datasets enter the class registry through the data units; the tests stand in for them.
    RegisterClass(TfrxUserDataSet::StaticClassInfo());
    RegisterClass(TfrxCustomDBDataSet::StaticClassInfo());
  }
};

TEST_F(ReportTemplates, BuiltReportWritesBackTheSameBytes) {
  TfrxReport built;
  BuildAllClassesReport(built);
  const std::string first = SaveReportBytes(built);
  if (std::getenv("VEMORA_PRINT_FIXTURE")) std::fprintf(stderr, "%s\n", first.c_str());
  TfrxReport loaded;
  ConfigureHostOptions(loaded);
  LoadReportBytes(loaded, first);
  EXPECT_EQ(loaded.Errors()->Count(), 0);
  EXPECT_EQ(FirstDifference(SaveReportBytes(loaded), first), "");
}

// The fixture holds one object of every class with non-default values; the view classes join it
// as further elements of the same file.
TEST_F(ReportTemplates, FixtureLoadsAndSavesBackByteIdentical) {
  const std::string fixture = ReadFileText(AllClassesFixturePath());
  ASSERT_FALSE(fixture.empty());
  TfrxReport report;
  ConfigureHostOptions(report);
  LoadReportBytes(report, fixture);
  EXPECT_EQ(report.Errors()->Text(), u"");
  EXPECT_EQ(FirstDifference(SaveReportBytes(report), fixture), "");
}

TEST_F(ReportTemplates, LoadingTwiceGivesNoDuplicates) {
  const std::string fixture = ReadFileText(AllClassesFixturePath());
  TfrxReport report;
  ConfigureHostOptions(report);
  LoadReportBytes(report, fixture);
  const size_t objects = report.AllObjects().size();
  const int datasets = report.DataSets()->Count();
  const int variables = report.Variables()->Count();
  LoadReportBytes(report, fixture);
  EXPECT_EQ(report.AllObjects().size(), objects);
  EXPECT_EQ(report.DataSets()->Count(), datasets);
  EXPECT_EQ(report.Variables()->Count(), variables);
  EXPECT_EQ(report.Styles()->Count(), 1);
  EXPECT_EQ(FirstDifference(SaveReportBytes(report), fixture), "");
}

}  // namespace
}  // namespace vemora::test
