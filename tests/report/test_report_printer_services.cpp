// What the report root asks of the printer layer and the settings stores: a new page's default
// paper, printer selection by name, the settings store of IniFile, and the published Preview.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "ReportFixtures.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxPages.h"
#include "report/frxReport.h"

namespace vemora::test {
namespace {

// Puts the printer services back as they were when the test ends.
class PrinterServices : public ::testing::Test {
 protected:
  // frxPrinterServices() returns a reference to shared state and the tests assign through it, so
  // this has to be a copy by value; a reference would follow the changes and TearDown would
  // restore nothing.
  void SetUp() override { saved_ = frxPrinterServices(); }
  void TearDown() override { frxPrinterServices() = saved_; }
  TfrxPrinterServices saved_;
};

}  // namespace

TEST_F(PrinterServices, WithoutAPrinterANewPageTakesA4Portrait) {
  frxPrinterServices() = TfrxPrinterServices();
  TfrxReport report;
  auto* page = new TfrxReportPage(&report);
  // Another paper code is set first, so the code 9 expected below can only come from SetDefaults
  // and not from the page's initial state.
  page->SetPaperSize(5);
  page->SetDefaults();
  EXPECT_EQ(page->PaperSize(), 9);
  EXPECT_DOUBLE_EQ(page->PaperWidth(), 210);
  EXPECT_DOUBLE_EQ(page->PaperHeight(), 297);
  EXPECT_EQ(page->Orientation(), poPortrait);
  EXPECT_DOUBLE_EQ(page->LeftMargin(), 10);
  EXPECT_DOUBLE_EQ(page->BottomMargin(), 10);
}

TEST_F(PrinterServices, SetDefaultsTakesTheCurrentPrintersPaper) {
  // The fields are code, width, height and orientation. The width is already the longer side, so
  // landscape must not swap the two again. At 3.77953 pixels per unit, 279.4 gives about 1056
  // pixels.
  frxPrinterServices().DefaultPaper = [] { return TfrxDefaultPaper{1, 279.4, 215.9, poLandscape}; };
  TfrxReport report;
  auto* page = new TfrxReportPage(&report);
  page->SetDefaults();
  EXPECT_EQ(page->PaperSize(), 1);
  EXPECT_DOUBLE_EQ(page->PaperWidth(), 279.4);
  EXPECT_DOUBLE_EQ(page->PaperHeight(), 215.9);
  EXPECT_EQ(page->Orientation(), poLandscape);
  // The page's size in pixels follows the paper.
  EXPECT_NEAR(page->Width(), 279.4 * 3.77953, 1);
}

TEST_F(PrinterServices, PaperCodesComeFromThePrinterLayersTable) {
  TfrxReport report;
  auto* page = new TfrxReportPage(&report);
  const struct {
    int32_t code;
    double w, h;
  } cases[] = {{9, 210, 297}, {1, 215.9, 279.4}, {8, 297, 420}, {68, 322, 445}};
  for (const auto& c : cases) {
    // The same page goes through all the codes, so each call has to replace both dimensions left
    // by the one before.
    page->SetPaperSize(c.code);
    EXPECT_DOUBLE_EQ(page->PaperWidth(), c.w) << c.code;
    EXPECT_DOUBLE_EQ(page->PaperHeight(), c.h) << c.code;
  }
}

TEST_F(PrinterServices, SelectPrinterAsksForThePrintOptionsPrinter) {
  std::vector<UnicodeString> asked;
  frxPrinterServices().SelectPrinter = [&](const UnicodeString& name) { asked.push_back(name); };
  TfrxReport report;
  report.PrintOptions()->FPrinter = u"Office laser";
  report.SelectPrinter();
  EXPECT_EQ(asked, std::vector<UnicodeString>{u"Office laser"});
  // Without a printer layer nothing happens.
  frxPrinterServices() = TfrxPrinterServices();
  // The hook is empty now, so this call passes if it returns without throwing.
  report.SelectPrinter();
}

TEST(ReportRoot, GetIniFileOpensTheStoreOfTheSettingsPath) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // The text is copied at once because setenv may invalidate the pointer from getenv. After that,
  // old only tells whether the variable existed.
  const std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", "/tmp/vemora-ini-home", 1);
  TfrxReport report;
  std::unique_ptr<TCustomIniFile> store = report.GetIniFile();
  // With no settings path given, the store is the registry kind, kept in a file below
  // XDG_CONFIG_HOME. Once SetIniFile names a file, GetIniFile returns a TIniFile on exactly that
  // path.
  ASSERT_NE(dynamic_cast<TRegistryIniFile*>(store.get()), nullptr);
  EXPECT_EQ(store->FileName(), u"/tmp/vemora-ini-home/Ruzu Vezazaz.ini");
  report.SetIniFile(u"/tmp/vemora-report.ini");
  store = report.GetIniFile();
  ASSERT_NE(dynamic_cast<TIniFile*>(store.get()), nullptr);
  EXPECT_EQ(store->FileName(), u"/tmp/vemora-report.ini");
  if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
}

TEST(ReportRoot, PreviewIsPublishedButNeverStored) {
  TfrxReport report;
  const TPropInfo* p = report.ClassInfo().FindProp(u"Preview");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Kind, TTypeKind::tkComponent);
  EXPECT_EQ(report.PreviewComponent(), nullptr);
  new TfrxReportPage(&report);
  // The leading space and the equals sign limit the search to an attribute named exactly Preview;
  // PreviewOptions attributes don't match.
  EXPECT_EQ(SaveReportBytes(report).find(" Preview="), std::string::npos);
}

}  // namespace vemora::test
