// Printing prepared pages: the print order (ranges, odd/even, reverse, copies, collation), the
// sheets of the split and join modes, the dialog hook, the case of no installed printer, and
// real output through a CUPS PDF queue and to a file.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../preview/FakePrinterSystem.h"
#include "../support/CupsPdf.h"
#include "PreparedPagesFixtures.h"
#include "engine/frxPrinter.h"
#include "report/Utils.h"
#include "report/frxCheckBox.h"

namespace vemora {
namespace {

using testing::FakeLog;
using testing::FakePrinterSystem;

const char16_t kRecorder[] = u"Recorder";

// One printer in memory for the whole program (the printer list is built once per process):
// A4, Letter and A3, no unprintable margins, 600 dpi.
class RecorderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    system = new FakePrinterSystem;
    auto spec = FakePrinterSystem::Standard(kRecorder);
    spec.marginMM = 0;
    system->printers = {spec};
    system->defaultName = kRecorder;
    testing::ProgramPrinterSystem() = system;
  }
  FakePrinterSystem* system = nullptr;
};
RecorderEnvironment* const gRecorder =
    static_cast<RecorderEnvironment*>(::testing::AddGlobalTestEnvironment(new RecorderEnvironment));

// A sheet as the printer saw it: the driver settings in force when the page began.
struct Sheet {
  int16_t paper;
  int16_t orientation;  // 1 portrait, 2 landscape
  int16_t width, length;  // tenths of a millimetre for custom sizes
};

std::vector<Sheet> SheetsOf(const FakeLog& log) {
  std::vector<Sheet> out;
  int reset = -1;
  for (const std::string& c : log.calls) {
    if (c == "ResetDC") ++reset;
    if (c == "StartPage" && reset >= 0) {
      const TDevMode& m = log.resets[static_cast<size_t>(reset)];
      out.push_back({m.PaperSize, m.Orientation, m.PaperWidth, m.PaperLength});
    }
  }
  return out;
}

int CountCalls(const FakeLog& log, const std::string& name) {
  int n = 0;
  for (const std::string& c : log.calls) n += c == name;
  return n;
}

class PrintPagesTest : public test::PreparedPagesTest {
 protected:
  void SetUp() override {
    PreparedPagesTest::SetUp();
    log().calls.clear();
    log().resets.clear();
    TfrxPrintOptions& o = options();
    o.FShowDialog = false;
    o.FPrinter = kRecorder;
    report->OnPrintPage = [this](TfrxReportPage* p, int32_t copy) {
      // The page number from the text of its first data row ("p<n> r0 c0 ...").
      for (TfrxComponent* band : p->Objects())
        if (band->Name() == u"MasterData1") {
          const UnicodeString text = static_cast<TfrxMemoView*>(band->Objects()[0])->Text();
          printed.push_back(std::stoi(UnicodeToUtf8(text.substr(1, text.find(u' ') - 1))) + 1);
          copies.push_back(copy);
          return;
        }
    };
  }
  void TearDown() override {
    frxPrintDialogHook() = nullptr;
    PreparedPagesTest::TearDown();
  }
  static FakeLog& log() { return gRecorder->system->logs[kRecorder]; }
  TfrxPrintOptions& options() { return *report->PrintOptions(); }

  std::vector<int> printed, copies;
};

TEST_F(PrintPagesTest, EvenPagesInReverseOrder) {
  Prepare(4, 1);
  options().FPrintPages = ppEven;
  options().FReverse = true;
  EXPECT_TRUE(pages->Print());
  EXPECT_EQ(printed, (std::vector<int>{4, 2}));
  EXPECT_EQ(CountCalls(log(), "StartPage"), 2);
  EXPECT_EQ(CountCalls(log(), "StartDoc"), 1);
  EXPECT_EQ(CountCalls(log(), "EndDoc"), 1);
  // The options are as they were before printing.
  EXPECT_EQ(options().FPrintPages, ppEven);
  EXPECT_EQ(pages->CopyNo(), 0);
  EXPECT_EQ(pages->PrintScale(), 1);
}

TEST_F(PrintPagesTest, PrintOrderTable) {
  struct Case {
    const char16_t* numbers;
    TfrxPrintPages which;
    bool reverse;
    std::vector<int> expected;
  };
  Prepare(5, 1);
  for (const Case& c : {Case{u"2", ppAll, false, {2}}, Case{u"", ppOdd, false, {1, 3, 5}},
                        Case{u"4-", ppAll, true, {5, 4}}, Case{u"1,3-5", ppEven, false, {4}},
                        Case{u"9", ppAll, false, {}}}) {
    printed.clear();
    options().FPageNumbers = c.numbers;
    options().FPrintPages = c.which;
    options().FReverse = c.reverse;
    EXPECT_TRUE(pages->Print());
    EXPECT_EQ(printed, c.expected) << UnicodeToUtf8(c.numbers);
  }
}

TEST_F(PrintPagesTest, CollatedDuplexCopiesStartOnANewSheet) {
  Prepare(3, 1);
  options().FCopies = 2;
  options().FCollate = true;
  options().FDuplex = dmVertical;
  EXPECT_TRUE(pages->Print());
  EXPECT_EQ(printed, (std::vector<int>{1, 2, 3, 1, 2, 3}));
  EXPECT_EQ(copies, (std::vector<int>{1, 1, 1, 2, 2, 2}));
  // Three sides and one blank side per copy.
  EXPECT_EQ(CountCalls(log(), "StartPage"), 8);
  ASSERT_FALSE(log().resets.empty());
  EXPECT_EQ(log().resets.front().Duplex, DMDUP_VERTICAL);
}

TEST_F(PrintPagesTest, UncollatedCopiesGoToTheDriver) {
  Prepare(2, 1);
  options().FCopies = 3;
  options().FCollate = false;
  EXPECT_TRUE(pages->Print());
  EXPECT_EQ(printed, (std::vector<int>{1, 2}));
  EXPECT_EQ(copies, (std::vector<int>{1, 1}));
  ASSERT_FALSE(log().resets.empty());
  EXPECT_EQ(log().resets.front().Copies, 3);
}

TEST_F(PrintPagesTest, SplitModeTilesALargePageOnLandscapeSheets) {
  page->SetPaperWidth(594);
  page->SetPaperHeight(420);
  Prepare(1, 1);
  options().FPrintMode = pmSplit;
  options().FPrintOnSheet = 9;
  options().FSplicingLine = 0;
  EXPECT_TRUE(pages->Print());
  const std::vector<Sheet> sheets = SheetsOf(log());
  ASSERT_EQ(sheets.size(), 4u);
  for (const Sheet& s : sheets) {
    EXPECT_EQ(s.paper, 9);
    EXPECT_EQ(s.orientation, 2);
  }
  EXPECT_EQ(printed, std::vector<int>{1});
}

TEST_F(PrintPagesTest, SplitModeDropsRestsBelowElevenMillimetres) {
  // 300 mm over 297 mm sheets takes one sheet, 310 mm two.
  struct Case {
    double height;
    size_t sheets;
  };
  for (const Case& c : {Case{300, 1}, Case{310, 2}, Case{297, 1}, Case{600, 2}}) {
    page->SetPaperWidth(210);
    page->SetPaperHeight(c.height);
    pages->Clear();
    Prepare(1, 1);
    log().calls.clear();
    log().resets.clear();
    options().FPrintMode = pmSplit;
    options().FPrintOnSheet = 9;
    options().FSplicingLine = 0;
    EXPECT_TRUE(pages->Print());
    EXPECT_EQ(SheetsOf(log()).size(), c.sheets) << c.height;
  }
}

TEST_F(PrintPagesTest, JoinModeFillsSheetsWithUncollatedCopies) {
  // A5 pages on A4: two to a landscape sheet.
  page->SetPaperWidth(148);
  page->SetPaperHeight(210);
  Prepare(2, 1);
  options().FPrintMode = pmJoin;
  options().FPrintOnSheet = 9;
  options().FCopies = 3;
  options().FCollate = false;
  EXPECT_TRUE(pages->Print());
  const std::vector<Sheet> sheets = SheetsOf(log());
  ASSERT_EQ(sheets.size(), 3u);
  for (const Sheet& s : sheets) EXPECT_EQ(s.orientation, 2);
}

TEST_F(PrintPagesTest, ScaleModeUsesTheSheet) {
  page->SetPaperWidth(420);
  page->SetPaperHeight(594);
  Prepare(1, 1);
  options().FPrintMode = pmScale;
  options().FPrintOnSheet = 9;
  EXPECT_TRUE(pages->Print());
  const std::vector<Sheet> sheets = SheetsOf(log());
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].paper, 9);
  EXPECT_NEAR(pages->PrintScale(), 0.5, 0.001);
}

TEST_F(PrintPagesTest, TerminatedReportAbortsThePrinter) {
  Prepare(3, 1);
  report->OnPrintPage = [this](TfrxReportPage*, int32_t) { report->SetTerminated(true); };
  EXPECT_TRUE(pages->Print());
  EXPECT_EQ(CountCalls(log(), "StartPage"), 1);
  EXPECT_EQ(CountCalls(log(), "AbortDoc"), 1);
}

TEST_F(PrintPagesTest, TheDialogDecidesAndItsChoicesLastForOnePrint) {
  Prepare(3, 1);
  options().FShowDialog = true;
  int shown = 0;
  frxPrintDialogHook() = [&](TfrxReport* r, TfrxDuplexMode& duplex) {
    ++shown;
    EXPECT_EQ(r, report.get());
    r->PrintOptions()->FPageNumbers = u"3";
    duplex = dmHorizontal;
    return shown == 1;
  };
  EXPECT_TRUE(pages->Print());
  EXPECT_EQ(printed, std::vector<int>{3});
  EXPECT_EQ(options().FPageNumbers, u"");
  printed.clear();
  EXPECT_FALSE(pages->Print());
  EXPECT_TRUE(printed.empty());
  EXPECT_EQ(shown, 2);
}

// ---- in a process of its own: the printer list there is built from another printer system

// Prepared pages outside a test fixture's run, for the child processes below.
struct DetachedPages : test::PreparedPagesTest {
  void TestBody() override {}
  void Build(int Count) {
    SetUp();
    Prepare(Count, 1);
  }
  // Rows that also hold a checked box (check mark), an unchecked one (cross) and a memo in a
  // face without the diameter sign, which the printer's text drawing takes from a fallback face.
  void BuildWithMarks(int Count) {
    SetUp();
    auto* on = new TfrxCheckBoxView(data);
    on->SetName(u"CheckOn");
    on->SetBounds(400, 0, 18, 18);
    on->SetCheckStyle(csCheck);
    auto* off = new TfrxCheckBoxView(data);
    off->SetName(u"CheckOff");
    off->SetBounds(420, 0, 18, 18);
    off->SetChecked(false);
    off->SetUncheckStyle(usCross);
    auto* fallback = new TfrxMemoView(data);
    fallback->SetName(u"Diameter");
    fallback->SetBounds(440, 0, 200, 20);
    fallback->SetText(u"D \u2300 12");
    Prepare(Count, 1);
  }
  void Done() { TearDown(); }
  TfrxPreviewPages& Pages() { return *pages; }
  TfrxReport& Report() { return *report; }
};

// In a child process: an empty printer system, so the list holds the virtual printer alone.
[[noreturn]] void PrintWithoutPrinters() {
  FakePrinterSystem none;
  TfrxPrinters& list = frxPrinterList();
  bool ok = !list.HasPhysicalPrinters() && list.Printer() != nullptr && list.Printer()->Name() == U8("Виртуальный") &&
            list.Printer()->Papers().Count() == 67 && list.Printer()->DefPaper() == 9;
  double w = 0, h = 0;
  ok = ok && frxPaperIdToSizeMM(9, w, h) && w == 210 && h == 297;
  UnicodeString shown;
  frxSetErrorBoxHandler([&](const UnicodeString&, const UnicodeString& m) { shown += m; });
  DetachedPages d;
  d.Build(2);
  int dialogs = 0;
  frxPrintDialogHook() = [&](TfrxReport*, TfrxDuplexMode&) { return ++dialogs > 0; };
  ok = ok && !d.Pages().Print() && dialogs == 0;
  ok = ok && shown == U8("В вашей системе не установлено принтеров");
  std::fprintf(stderr, "%s", ok ? "" : "checks failed");
  std::_Exit(ok ? 0 : 1);
}

TEST(PrintWithoutPrinters, TheVirtualPrinterStandsInAndNothingIsPrinted) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(PrintWithoutPrinters(), ::testing::ExitedWithCode(0), "");
}

// ---- real output through CUPS

const char* PdfQueue() {
  const char* q = std::getenv("VEMORA_PDF_QUEUE");
  return q ? q : "VemoraPDF";
}

// Skips unless poppler is installed and the CUPS PDF queue exists (scripts/start-cups.sh).
#define REQUIRE_PDF_QUEUE()                                                                             \
  do {                                                                                                  \
    if (std::system("command -v pdftotext >/dev/null 2>&1 && command -v pdfinfo >/dev/null 2>&1") != 0) \
      GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) are not installed";                           \
    if (std::system((std::string("lpstat -p ") + PdfQueue() + " >/dev/null 2>&1").c_str()) != 0)        \
      GTEST_SKIP() << "no CUPS queue " << PdfQueue()                                                    \
                   << " (cupsd not running or printer-driver-cups-pdf missing): run scripts/start-cups.sh"; \
  } while (0)

// In a child process on the real printer system: three prepared pages printed on the PDF
// queue, to File when it is not empty, under Title.
void PrintThreePagesOnTheQueue(const std::string& Title, const std::string& File) {
  SetPrinterSystem(nullptr);
  DetachedPages d;
  d.Build(3);
  TfrxPrintOptions& o = *d.Report().PrintOptions();
  o.FShowDialog = false;
  o.FPrinter = Utf8ToUnicode(PdfQueue());
  o.FPrnOutFileName = Utf8ToUnicode(File);
  d.Report().ReportOptions()->FName = Utf8ToUnicode(Title);
  const bool ok = frxPrinterList().HasPhysicalPrinters() && d.Pages().Print();
  d.Done();
  std::_Exit(ok ? 0 : 1);
}

void ExpectThreePagesOfRows(const std::filesystem::path& pdf) {
  const std::string info = testing::RunCommand("pdfinfo '" + pdf.string() + "'");
  const size_t at = info.find("\nPages:");
  ASSERT_NE(at, std::string::npos) << info;
  EXPECT_EQ(std::stoi(info.substr(at + 7)), 3) << info;
  const std::string text = testing::RunCommand("pdftotext -enc UTF-8 '" + pdf.string() + "' -");
  for (int page = 0; page < 3; ++page)
    EXPECT_NE(text.find("p" + std::to_string(page) + " r0 c0"), std::string::npos) << text;
  EXPECT_NE(text.find("Title"), std::string::npos) << text;
}

// A name unique to this run. The child process of a death test runs the test body again: it
// finds the name in the environment it inherited and uses the same one.
std::string UniqueTitle(const char* what) {
  const std::string key = std::string("VEMORA_PRINT_TEST_") + what;
  if (const char* known = std::getenv(key.c_str())) return known;
  const std::string name = std::string("vemora-") + what + "-" + std::to_string(getpid()) + "-" +
                           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  setenv(key.c_str(), name.c_str(), 1);
  return name;
}

TEST(PrintOnCups, ThreePreparedPagesComeBackFromThePdfQueue) {
  REQUIRE_PDF_QUEUE();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string title = UniqueTitle("print");
  EXPECT_EXIT(PrintThreePagesOnTheQueue(title, ""), ::testing::ExitedWithCode(0), "");
  const std::filesystem::path pdf = testing::WaitForCupsPdf(title);
  ASSERT_FALSE(pdf.empty()) << "cups-pdf wrote no file for job " << title;
  ExpectThreePagesOfRows(pdf);
  std::filesystem::remove(pdf);
}

// In a child process on the real printer system: pages with check marks printed on the PDF
// queue under Title, or to File when it is not empty. The child ends through exit(), so every
// static object of the process, the font machinery's included, is destroyed as in a host that
// prints and closes.
void PrintMarksOnTheQueue(const std::string& Title, const std::string& File) {
  SetPrinterSystem(nullptr);
  bool ok = false;
  {
    DetachedPages d;
    d.BuildWithMarks(1);
    TfrxPrintOptions& o = *d.Report().PrintOptions();
    o.FShowDialog = false;
    o.FPrinter = Utf8ToUnicode(PdfQueue());
    o.FPrnOutFileName = Utf8ToUnicode(File);
    d.Report().ReportOptions()->FName = Utf8ToUnicode(Title);
    ok = frxPrinterList().HasPhysicalPrinters() && d.Pages().Print();
    d.Done();
  }
  std::exit(ok ? 0 : 1);
}

void ExpectMarks(const std::filesystem::path& pdf) {
  const std::string text = testing::RunCommand("pdftotext -enc UTF-8 '" + pdf.string() + "' -");
  EXPECT_NE(text.find("\u2713"), std::string::npos) << text;  // check mark
  EXPECT_NE(text.find("\u2717"), std::string::npos) << text;  // ballot x
  EXPECT_NE(text.find("\u2300"), std::string::npos) << text;  // diameter sign, from a fallback face
  EXPECT_EQ(text.find("\u00fc"), std::string::npos) << text;  // not the Latin letters of the codes
  EXPECT_EQ(text.find("\u00fb"), std::string::npos) << text;
}

TEST(PrintOnCups, CheckMarksReachThePdfQueueAndTheProcessExitsNormally) {
  REQUIRE_PDF_QUEUE();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string title = UniqueTitle("marks");
  EXPECT_EXIT(PrintMarksOnTheQueue(title, ""), ::testing::ExitedWithCode(0), "");
  const std::filesystem::path pdf = testing::WaitForCupsPdf(title);
  ASSERT_FALSE(pdf.empty()) << "cups-pdf wrote no file for job " << title;
  ExpectMarks(pdf);
  std::filesystem::remove(pdf);
}

TEST(PrintOnCups, CheckMarksPrintedToAFile) {
  REQUIRE_PDF_QUEUE();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::filesystem::path file = std::filesystem::temp_directory_path() / (UniqueTitle("marksfile") + ".prn");
  EXPECT_EXIT(PrintMarksOnTheQueue("marks to file", file.string()), ::testing::ExitedWithCode(0), "");
  ASSERT_TRUE(std::filesystem::exists(file));
  ExpectMarks(file);
  std::filesystem::remove(file);
}

TEST(PrintOnCups, PrintingToAFileWritesThePages) {
  REQUIRE_PDF_QUEUE();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::filesystem::path file = std::filesystem::temp_directory_path() / (UniqueTitle("file") + ".prn");
  EXPECT_EXIT(PrintThreePagesOnTheQueue("to file", file.string()), ::testing::ExitedWithCode(0), "");
  ASSERT_TRUE(std::filesystem::exists(file));
  ExpectThreePagesOfRows(file);
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace vemora
