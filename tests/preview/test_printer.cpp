/*
 * Checks the paper table, the printer list and the virtual and physical printers against a fake
 * printer system, then prints through a real CUPS queue. A test fills the fake with printers
 * before it builds a list or a printer, because these read the system when they are built or
 * initialized; the fake's logs then show which device calls were made. A printer takes view or
 * print parameters only after Init, and print parameters go before BeginDoc. The two queue tests
 * swap the printer system for the real one and put the tests' own back on leaving. They skip
 * themselves when the tools or the queue are absent.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "../support/CupsPdf.h"
#include "FakePrinterSystem.h"
#include "platform/forms/Application.h"
#include "engine/frxPrinter.h"
#include "report/Utils.h"
#include "report/frxPages.h"

namespace vemora {
namespace {

using testing::FakePrinterSystem;

// The codes have a gap at 48 and 49, so 47 + 19 = 66 entries. The order matters because the
// virtual printer lists its papers in it, and positions in that list are worked out from it below.
TEST(PaperTable, HoldsCodes1To47And50To68InOrder) {
  std::vector<int32_t> expected;
  for (int i = 1; i <= 47; ++i) expected.push_back(i);
  for (int i = 50; i <= 68; ++i) expected.push_back(i);
  // Stops here on a mismatch, as the loop indexes expected by the table's count.
  ASSERT_EQ(expected.size(), static_cast<size_t>(frxPaperCount));
  for (int i = 0; i < frxPaperCount; ++i) {
    EXPECT_EQ(frxPaperTable[i].Typ, expected[static_cast<size_t>(i)]);
    EXPECT_EQ(UnicodeString(frxPaperTable[i].Name), u"");
  }
}

// Sizes are width, then height, in millimetres as the table holds them. Some are wider than high,
// such as code 4 with 431.8 by 279.4, so the table is not simply portrait.
TEST(PaperTable, SizesByCode) {
  struct Row { int32_t code; double w, h; };
  const Row rows[] = {{9, 210, 297},   {1, 215.9, 279.4}, {4, 431.8, 279.4}, {8, 297, 420},
                      {26, 863.6, 1117.6}, {35, 176, 125}, {66, 420, 594},  {68, 322, 445}};
  for (const Row& r : rows) {
    double w = -1, h = -1;
    ASSERT_TRUE(frxPaperIdToSizeMM(r.code, w, h)) << r.code;
    EXPECT_DOUBLE_EQ(w, r.w) << r.code;
    EXPECT_DOUBLE_EQ(h, r.h) << r.code;
  }
  // The gap, the custom code 256 and the values just outside the table. On failure both outputs
  // keep what the caller had in them, here 1.5 and 2.5, so a caller can preset a fallback.
  for (int32_t missing : {48, 49, 256, 0, 69, -1}) {
    double w = 1.5, h = 2.5;
    EXPECT_FALSE(frxPaperIdToSizeMM(missing, w, h)) << missing;
    EXPECT_EQ(w, 1.5);
    EXPECT_EQ(h, 2.5);
  }
}

TEST(PrinterList, WithoutPrintersHoldsTheVirtualPrinter) {
  FakePrinterSystem system;
  TfrxPrinters list;
  EXPECT_FALSE(list.HasPhysicalPrinters());
  // The virtual printer is not among the names, yet it is item 0 and the selected one. An empty
  // name list therefore does not mean that there is no printer to work with.
  EXPECT_EQ(list.Printers().Count(), 0);
  EXPECT_EQ(list.PrinterIndex(), 0);
  ASSERT_NE(list.Items(0), nullptr);
  TfrxCustomPrinter& p = *list.Items(0);
  EXPECT_EQ(&p, list.Printer());
  EXPECT_EQ(p.Name(), U8("Виртуальный"));
  EXPECT_TRUE(p.Initialized());
  EXPECT_EQ(p.DPI().X, 600);
  EXPECT_EQ(p.DPI().Y, 600);
  EXPECT_EQ(p.DefPaper(), 9);
  EXPECT_EQ(p.DefOrientation(), poPortrait);
  EXPECT_EQ(p.DefPaperWidth(), 210);
  EXPECT_EQ(p.DefPaperHeight(), 297);
  // The custom paper comes first, then the 66 of the table: 67 in all, with table entry i at
  // position i + 1.
  ASSERT_EQ(p.Papers().Count(), 67);
  EXPECT_EQ(p.Papers()[0], U8("Пользовательский"));
  EXPECT_EQ(TfrxCustomPrinter::ItemCode(p.Papers(), 0), 256);
  for (int i = 0; i < frxPaperCount; ++i) {
    EXPECT_EQ(p.Papers()[i + 1], u"");
    EXPECT_EQ(TfrxCustomPrinter::ItemCode(p.Papers(), i + 1), frxPaperTable[i].Typ);
  }
  ASSERT_EQ(p.Bins().Count(), 1);
  EXPECT_EQ(p.Bins()[0], U8("По умолчанию"));
  EXPECT_EQ(TfrxCustomPrinter::ItemCode(p.Bins(), 0), 7);
  // Paper, size and margins stay 0 until the first view parameters.
  EXPECT_EQ(p.Paper(), 0);
  EXPECT_EQ(p.PaperWidth(), 0);
  EXPECT_EQ(p.LeftMargin(), 0);
}

// A table code brings its own size and ignores the one given; any other code becomes 256 and takes
// the given size. Code 9 is 210 by 297 in the table, so landscape gives 297 by 210. One printer
// serves all the cases, so each call must replace what the previous one left.
TEST(VirtualPrinter, ViewParams) {
  struct Case { int32_t code; double w, h; TPrinterOrientation o; int32_t paper; double ew, eh; };
  const Case cases[] = {
      {9, 0, 0, poLandscape, 9, 297, 210},     // table size, exchanged for landscape
      {9, 0, 0, poPortrait, 9, 210, 297},
      {256, 100, 50, poPortrait, 256, 100, 50},  // custom keeps the given size
      {48, 100, 50, poPortrait, 256, 100, 50},   // a code not in the table is custom
  };
  TfrxVirtualPrinter p(u"v", u"");
  p.Init();
  for (const Case& c : cases) {
    p.SetViewParams(c.code, c.w, c.h, c.o);
    EXPECT_EQ(p.Paper(), c.paper) << c.code;
    EXPECT_EQ(p.PaperWidth(), c.ew) << c.code;
    EXPECT_EQ(p.PaperHeight(), c.eh) << c.code;
    EXPECT_EQ(p.Orientation(), c.o);
    EXPECT_EQ(p.LeftMargin(), 5);
    EXPECT_EQ(p.TopMargin(), 5);
    EXPECT_EQ(p.RightMargin(), 5);
    EXPECT_EQ(p.BottomMargin(), 5);
  }
  // Arguments after the orientation are bin, duplex and copies. Print parameters set the paper as
  // view parameters do: code 8 is 297 by 420, hence the height below.
  p.SetPrintParams(8, 0, 0, poPortrait, 3, 1, 2);
  EXPECT_EQ(p.Bin(), 3);
  EXPECT_EQ(p.PaperHeight(), 420);
}

TEST(CustomPrinter, NamesToNumbers) {
  TfrxVirtualPrinter p(u"v", u"");
  p.Init();
  // An unknown name gives the custom paper or the default bin and not an error, so the number
  // alone does not tell whether the name was found. The index lookups do tell, with -1.
  EXPECT_EQ(p.PaperNameToNumber(u"no such paper"), 256);
  EXPECT_EQ(p.BinNameToNumber(u"no such bin"), 7);
  // Case is ignored for Cyrillic letters too.
  EXPECT_EQ(p.PaperNameToNumber(U8("ПОЛЬЗОВАТЕЛЬСКИЙ")), 256);
  // Position 0 is the custom paper and codes 1 to 47 follow without a gap, so up to 47 a code
  // equals its position. Code 50 would be at 48.
  EXPECT_EQ(p.PaperIndex(9), 9);
  EXPECT_EQ(p.PaperIndex(48), -1);
  EXPECT_EQ(p.BinIndex(7), 0);
  EXPECT_EQ(p.BinIndex(2), -1);
}

// Alpha and alpha differ only in case and come out in the order they were added.
TEST(PrinterList, SortsByNameIgnoringCaseAndSelectsTheDefault) {
  FakePrinterSystem system;
  for (const char16_t* n : {u"zeta", u"Alpha", u"beta", u"alpha"})
    system.printers.push_back(FakePrinterSystem::Standard(n));
  // The default name is matched after trimming and without regard to case, so this selects beta,
  // at index 2 once sorted.
  system.defaultName = u"  BETA\t";
  TfrxPrinters list;
  EXPECT_TRUE(list.HasPhysicalPrinters());
  ASSERT_EQ(list.Printers().Count(), 4);
  EXPECT_EQ(list.Printers()[0], u"Alpha");
  EXPECT_EQ(list.Printers()[1], u"alpha");
  EXPECT_EQ(list.Printers()[2], u"beta");
  EXPECT_EQ(list.Printers()[3], u"zeta");
  EXPECT_EQ(list.PrinterIndex(), 2);
  EXPECT_TRUE(list.Printer()->Initialized());
  EXPECT_EQ(list.IndexOf(u"ZETA"), 3);
  EXPECT_EQ(list.IndexOf(u"none"), -1);
  EXPECT_EQ(list.GetItem(-1), nullptr);
}

// The fallback is the first printer after sorting, a, although b was added first. Index -1 is
// allowed and leaves no current printer, so Printer can return null and callers have to check it.
TEST(PrinterList, MissingDefaultSelectsTheFirstAndMinusOneSelectsNothing) {
  FakePrinterSystem system;
  system.printers.push_back(FakePrinterSystem::Standard(u"b"));
  system.printers.push_back(FakePrinterSystem::Standard(u"a"));
  system.defaultName = u"gone";
  TfrxPrinters list;
  EXPECT_EQ(list.PrinterIndex(), 0);
  EXPECT_EQ(list.Printer()->Name(), u"a");
  list.SetPrinterIndex(-1);
  EXPECT_EQ(list.PrinterIndex(), -1);
  EXPECT_EQ(list.Printer(), nullptr);
}

// The name P ties the printer to its entry in the fake and to its log, so the entry is added
// before the printer is made. system is declared first and so outlives the printer.
class PhysicalPrinter : public ::testing::Test {
 protected:
  FakePrinterSystem system;
  std::unique_ptr<TfrxPrinter> printer;
  void SetUp() override {
    system.printers.push_back(FakePrinterSystem::Standard(u"P"));
    printer = std::make_unique<TfrxPrinter>(u"P", u"");
  }
  testing::FakeLog& log() { return system.logs[u"P"]; }
};

TEST_F(PhysicalPrinter, InitReadsTheDriver) {
  printer->Init();
  ASSERT_TRUE(printer->Initialized());
  EXPECT_EQ(printer->DPI().X, 600);
  EXPECT_EQ(printer->DefPaper(), 9);
  EXPECT_EQ(printer->Paper(), 9);
  EXPECT_EQ(printer->DefPaperWidth(), 210);
  EXPECT_EQ(printer->DefPaperHeight(), 297);
  EXPECT_EQ(printer->DefOrientation(), poPortrait);
  EXPECT_EQ(printer->DefBin(), 7);
  EXPECT_EQ(printer->DefDuplex(), 1);
  // -1 means that nothing was chosen in the properties dialog; the driver's own values are in
  // DefBin and DefDuplex.
  EXPECT_EQ(printer->Bin(), -1);
  EXPECT_EQ(printer->Duplex(), -1);
  // Margins are whole millimetres.
  EXPECT_EQ(printer->LeftMargin(), 4);
  EXPECT_EQ(printer->TopMargin(), 4);
  // Paper width less printable width less left margin: 210 - 202 - 4 = 4.
  EXPECT_EQ(printer->RightMargin(), 210 - 202 - 4);
  // The custom paper and the default bin of the driver are not listed twice.
  ASSERT_EQ(printer->Papers().Count(), 4);
  EXPECT_EQ(printer->Papers()[1], u"A4");
  EXPECT_EQ(printer->Papers()[3], u"A3");
  ASSERT_EQ(printer->Bins().Count(), 2);
  EXPECT_EQ(printer->Bins()[1], u"Lower");
  EXPECT_EQ(TfrxCustomPrinter::ItemCode(printer->Bins(), 1), 2);
}

TEST_F(PhysicalPrinter, ZeroResolutionIsNotValid) {
  system.printers[0].dpi = 0;
  std::vector<UnicodeString> boxes;
  // The handler keeps a reference to the local vector, so it is taken off again right after Init,
  // before the vector can go out of scope.
  frxSetErrorBoxHandler([&](const UnicodeString&, const UnicodeString& m) { boxes.push_back(m); });
  printer->Init();
  frxSetErrorBoxHandler(nullptr);
  EXPECT_FALSE(printer->Initialized());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], u"Printer selected is not valid");
  // Without driver settings nothing else happens.
  printer->SetPrintParams(9, 0, 0, poPortrait, 7, 0, 1);
  printer->BeginDoc();
  EXPECT_EQ(printer->Mode(), nullptr);
}

TEST_F(PhysicalPrinter, ViewParamsOfAStandardAndACustomPaper) {
  printer->Init();
  // Paper 8 is 297 by 420 upright; landscape exchanges the two.
  printer->SetViewParams(8, 0, 0, poLandscape);
  EXPECT_EQ(printer->Paper(), 8);
  EXPECT_EQ(printer->PaperWidth(), 420);
  EXPECT_EQ(printer->PaperHeight(), 297);
  printer->SetViewParams(256, 100, 150, poPortrait);
  EXPECT_EQ(printer->Paper(), 256);
  EXPECT_EQ(printer->PaperWidth(), 100);
  EXPECT_EQ(printer->PaperHeight(), 150);
  // Only viewing does this: the page reports the custom size while the device keeps a standard
  // paper. Print parameters do pass 256 on to the device, as a later test shows.
  EXPECT_EQ(printer->Mode()->PaperSize, 9);  // the device is set up for a standard paper
  printer->SetViewParams(48, 100, 150, poPortrait);  // a code the printer lacks is custom
  EXPECT_EQ(printer->Paper(), 256);
}

// A requested 3 means one side and clears the duplex field, 1 gives vertical and 2 gives
// horizontal. A requested 0 takes the driver's own setting, horizontal here. It follows the case
// that wrote 1 to the mode and still yields 3, so the driver's value is remembered from Init and
// not read back from the mode.
TEST_F(PhysicalPrinter, PrintParamsDuplexRules) {
  system.printers[0].mode.Duplex = DMDUP_HORIZONTAL;
  printer->Init();
  struct Case { int32_t aduplex; int16_t duplex; bool flag; };
  const Case cases[] = {{3, 1, false}, {0, 3, true}, {1, 2, true}, {2, 3, true}};
  for (const Case& c : cases) {
    printer->SetPrintParams(9, 0, 0, poPortrait, 7, c.aduplex, 2);
    EXPECT_EQ(printer->Mode()->Duplex, c.duplex) << c.aduplex;
    EXPECT_EQ((printer->Mode()->Fields & DM_DUPLEX) != 0, c.flag) << c.aduplex;
    EXPECT_EQ(printer->Mode()->Copies, 2);
    EXPECT_EQ(printer->Mode()->Collate, 0);
    EXPECT_EQ(printer->Mode()->DefaultSource, 7);
  }
  // The device context is reset twice with the settings.
  const auto& resets = log().resets;
  // Guards the two indexes below, which would wrap round with fewer than two resets.
  ASSERT_GE(resets.size(), 2u);
  EXPECT_EQ(resets[resets.size() - 1].Duplex, resets[resets.size() - 2].Duplex);
}

// What the user picks in the dialog outranks what the report asks for, but only for the next
// document. EndDoc puts Duplex and Bin back to -1, after which the report's duplex 3 gives 1
// again.
TEST_F(PhysicalPrinter, PropertiesDuplexWinsUntilEndDoc) {
  testing::FakePrinterSpec& spec = system.printers[0];
  // The fake dialog returns as accepted and hands back propertiesMode, a copy of the driver's
  // settings with two fields changed.
  spec.propertiesResult = 1;
  spec.propertiesMode = spec.mode;
  spec.propertiesMode.Duplex = DMDUP_VERTICAL;
  spec.propertiesMode.DefaultSource = 2;
  printer->Init();
  printer->PropertiesDlg();
  EXPECT_EQ(printer->Duplex(), 2);
  EXPECT_EQ(printer->Bin(), 2);
  // The chosen bin goes into the default as well, which fits the last check: the report asks for
  // bin 7 and still gets 2.
  EXPECT_EQ(printer->DefBin(), 2);
  printer->SetPrintParams(9, 0, 0, poPortrait, 7, 3, 1);
  EXPECT_EQ(printer->Mode()->Duplex, 2);
  EXPECT_EQ(printer->Mode()->DefaultSource, 2);
  printer->BeginDoc();
  printer->EndDoc();
  EXPECT_EQ(printer->Duplex(), -1);
  EXPECT_EQ(printer->Bin(), -1);
  printer->SetPrintParams(9, 0, 0, poPortrait, 7, 3, 1);
  EXPECT_EQ(printer->Mode()->Duplex, 1);
  EXPECT_EQ(printer->Mode()->DefaultSource, 2);  // a bin chosen there stays
}

TEST_F(PhysicalPrinter, CustomPaperInLandscapeSwapsLengthAndWidth) {
  printer->Init();
  printer->SetPrintParams(256, 100.04, 150.06, poLandscape, 2, 0, 1);
  EXPECT_EQ(printer->Mode()->PaperSize, 256);
  EXPECT_EQ(printer->Mode()->PaperLength, 1000);
  EXPECT_EQ(printer->Mode()->PaperWidth, 1501);
  EXPECT_EQ(printer->Mode()->Fields & (DM_PAPERLENGTH | DM_PAPERWIDTH), DM_PAPERLENGTH | DM_PAPERWIDTH);
  EXPECT_EQ(printer->Mode()->DefaultSource, 2);
  EXPECT_EQ(printer->Mode()->Orientation, 2);
  EXPECT_EQ(printer->Orientation(), poLandscape);
}

TEST_F(PhysicalPrinter, DocumentCallsAndTitle) {
  printer->Init();
  // Init talks to the device too, so its calls are dropped before the sequence is compared.
  log().calls.clear();
  printer->BeginDoc();
  printer->BeginPage();
  printer->EndPage();
  printer->EndDoc();
  EXPECT_EQ(log().docTitle, u"Daze Zizedi Document");
  EXPECT_EQ(log().docFile, u"");
  // After EndDoc the printer makes an information context again and applies its settings to it, so
  // measuring still works between documents.
  const std::vector<std::string> expected = {"CreateDC", "StartDoc", "StartPage", "EndPage", "EndDoc", "CreateIC", "ResetDC"};
  EXPECT_EQ(log().calls, expected);
  // Title and file have to be set before BeginDoc, which passes them to the driver as the document
  // starts.
  printer->SetTitle(u"Отчет");
  printer->SetFileName(u"/tmp/x.prn");
  printer->BeginDoc();
  printer->Abort();
  EXPECT_EQ(log().docTitle, U8("Отчет"));
  EXPECT_EQ(log().docFile, u"/tmp/x.prn");
  // Three more calls follow AbortDoc, one more than follow EndDoc above.
  EXPECT_EQ(log().calls[log().calls.size() - 4], "AbortDoc");
}

// A font stores its height in pixels, so assigning it to a canvas of another resolution has to
// rescale it. At 96 dots per inch 12 points are 16 pixels, which at 600 would be less than 2
// points; the right height is 12 * 600 / 72 = 100, negative as font heights are for a size in
// points.
TEST_F(PhysicalPrinter, CanvasFontKeepsItsPointSize) {
  printer->Init();
  TFont f;
  f.SetSize(12);
  ASSERT_EQ(f.PixelsPerInch(), 96);
  printer->Canvas().Font().Assign(&f);
  EXPECT_TRUE(printer->Canvas().IsPrinterCanvas());
  EXPECT_EQ(printer->Canvas().PixelsPerInchY(), 600);
  EXPECT_EQ(printer->Canvas().Font().PixelsPerInch(), 600);
  EXPECT_EQ(printer->Canvas().Font().Size(), 12);
  EXPECT_EQ(printer->Canvas().Font().Height(), -100);
}

// ---- printing through CUPS to a PDF queue

UnicodeString PdfQueueName() {
  const char* queueEnv = std::getenv("VEMORA_PDF_QUEUE");
  return Utf8ToUnicode(queueEnv ? queueEnv : "VemoraPDF");
}

bool QueueInstalled(const UnicodeString& queue) {
  // Asks the printer system in force at the call, so the tests switch to the real one first. The
  // name must match exactly.
  bool found = false;
  for (const UnicodeString& n : PrinterSystem().PrinterNames()) found = found || n == queue;
  return found;
}

// The papers of a queue as its driver description (served by the scheduler) names and sizes
// them: shown name -> width and height in millimetres.
std::map<std::string, std::pair<double, double>> DescribedPapers(const std::string& queue) {
  std::map<std::string, std::pair<double, double>> out;
  std::istringstream ppd(testing::RunCommand("curl -s http://localhost:631/printers/" + queue + ".ppd"));
  for (std::string line; std::getline(ppd, line);) {
    // rfind with position 0 tests for a prefix. A line such as *PaperDimension A4/A4: "595 842"
    // gives the name between slash and colon, and its points become millimetres: 595 * 25.4 / 72
    // is about 209.9 and 842 about 297.0. Lines without a shown name or two numbers are passed
    // over, and a failed download leaves the map empty.
    if (line.rfind("*PaperDimension ", 0) != 0) continue;
    const size_t slash = line.find('/'), colon = line.find(':'), quote = line.find('"');
    if (slash == std::string::npos || colon == std::string::npos || quote == std::string::npos) continue;
    double w = 0, h = 0;
    if (std::sscanf(line.c_str() + quote + 1, "%lf %lf", &w, &h) != 2) continue;
    out[line.substr(slash + 1, colon - slash - 1)] = {w * 25.4 / 72, h * 25.4 / 72};
  }
  return out;
}

// Every paper the queue offers has a code: chosen for a page it gives the page that paper's size,
// and the printer is set to it for printing.
TEST(CupsPdfQueue, EveryPaperOfTheQueueKeepsItsSize) {
  if (std::system("command -v curl >/dev/null 2>&1") != 0) GTEST_SKIP() << "curl is not installed";
  SetPrinterSystem(nullptr);
  // Puts the tests' printer system back from a destructor, because a skip or a failed ASSERT
  // returns from the middle of the test and later tests need it.
  struct Restore {
    ~Restore() { SetPrinterSystem(testing::ProgramPrinterSystem()); }
  } restore;
  Application();
  const UnicodeString queue = PdfQueueName();
  if (!QueueInstalled(queue))
    GTEST_SKIP() << "no CUPS queue " << UnicodeToUtf8(queue) << ": run scripts/start-cups.sh";
  const auto described = DescribedPapers(UnicodeToUtf8(queue));
  // An empty description would otherwise fail at the first paper with a misleading message.
  ASSERT_FALSE(described.empty()) << "the scheduler did not serve the queue's description";

  TfrxPrinters list;
  list.SetPrinterIndex(list.IndexOf(queue));
  TfrxCustomPrinter& p = *list.Printer();
  ASSERT_TRUE(p.Initialized());
  const TStrings& papers = p.Papers();
  ASSERT_GT(papers.Count(), 1);
  std::set<std::string> checked;
  // Starts at 1, since position 0 is the custom paper, which the queue does not describe.
  for (int i = 1; i < papers.Count(); ++i) {
    const std::string name = UnicodeToUtf8(papers[i]);
    // The list keeps each paper's code in the object pointer of its entry; the step through
    // intptr_t is needed to narrow a pointer to 32 bits.
    const int32_t code = static_cast<int32_t>(reinterpret_cast<intptr_t>(papers.Objects(i)));
    SCOPED_TRACE(name + " code " + std::to_string(code));
    const auto it = described.find(name);
    ASSERT_NE(it, described.end()) << "a paper the queue does not describe";
    const auto [w, h] = it->second;
    EXPECT_GT(code, 0);
    // 256 would be taken for the custom paper, which has no size of its own, and the zeros passed
    // below would become the page size.
    EXPECT_NE(code, 256);
    EXPECT_EQ(p.PaperNameToNumber(papers[i]), code);
    // The printer set to the paper, as the page-settings dialog and printing do.
    p.SetViewParams(code, 0, 0, poPortrait);
    EXPECT_EQ(p.Paper(), code);
    // The description is in points and the printer may round to millimetres, so a difference of up
    // to one millimetre is accepted.
    EXPECT_NEAR(p.PaperWidth(), w, 1.0);
    EXPECT_NEAR(p.PaperHeight(), h, 1.0);
    // A page given the paper as the page-settings dialog gives it: sizes first, then the code.
    TfrxReportPage page(nullptr);
    page.SetPaperWidth(p.PaperWidth());
    page.SetPaperHeight(p.PaperHeight());
    page.SetPaperSize(code);
    EXPECT_NEAR(page.PaperWidth(), w, 1.0);
    EXPECT_NEAR(page.PaperHeight(), h, 1.0);
    double tw = 0, th = 0;
    // Holds for standard codes only; a code that the table lacks has nothing to compare with.
    if (frxPaperIdToSizeMM(code, tw, th)) {
      EXPECT_NEAR(tw, w, 1.0);
      EXPECT_NEAR(th, h, 1.0);
    }
    checked.insert(name);
  }
  // Sizes that have no code of their own among the standard ones are offered too.
  for (const char* name : {"A0", "A1", "B0 (ISO)", "B3 (ISO)", "B5 (ISO)"})
    if (described.count(name)) EXPECT_TRUE(checked.count(name)) << name;
}

TEST(CupsPdfQueue, ThreePagesOfTextComeBackFromThePdf) {
  if (std::system("command -v pdftotext >/dev/null 2>&1 && command -v pdfinfo >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) are not installed";
  const char* queueEnv = std::getenv("VEMORA_PDF_QUEUE");
  const UnicodeString queue = Utf8ToUnicode(queueEnv ? queueEnv : "VemoraPDF");
  SetPrinterSystem(nullptr);
  struct Restore {
    ~Restore() { SetPrinterSystem(testing::ProgramPrinterSystem()); }
  } restore;
  Application();
  bool found = false;
  for (const UnicodeString& n : PrinterSystem().PrinterNames()) found = found || n == queue;
  if (!found)
    GTEST_SKIP() << "no CUPS queue " << UnicodeToUtf8(queue)
                 << " (cupsd not running or printer-driver-cups-pdf missing): run scripts/start-cups.sh";

  TfrxPrinters list;
  ASSERT_TRUE(list.HasPhysicalPrinters());
  const int index = list.IndexOf(queue);
  ASSERT_GE(index, 0);
  list.SetPrinterIndex(index);
  TfrxCustomPrinter& p = *list.Printer();
  ASSERT_TRUE(p.Initialized());
  EXPECT_GT(p.DPI().Y, 0);
  EXPECT_GT(p.PaperWidth(), 0);
  EXPECT_GE(p.PaperIndex(9), 1) << "the PDF queue lists A4";

  // The process id and the clock make the title unique, so the wait below finds the file of this
  // run and not one left by another.
  const std::string title = "vemora-print-test-" + std::to_string(getpid()) + "-" +
                            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  p.SetTitle(Utf8ToUnicode(title));
  // Paper, size and orientation, then bin 7, duplex 0 for the driver's own setting, and one copy.
  p.SetPrintParams(9, 210, 297, poPortrait, 7, 0, 1);
  p.BeginDoc();
  for (int page = 1; page <= 3; ++page) {
    p.BeginPage();
    p.Canvas().Font().SetName(u"Arial");
    p.Canvas().Font().SetSize(14);
    // Canvas coordinates are device pixels, so one dpi is an inch: the text starts an inch from
    // the left, on lines one and two inches down.
    const int dpi = p.DPI().Y;
    p.Canvas().TextOut(dpi, dpi, U8("Спецификация лотков, страница ") + Utf8ToUnicode(std::to_string(page)));
    p.Canvas().TextOut(dpi, 2 * dpi, Utf8ToUnicode("Vemora page " + std::to_string(page) + " of 3"));
    p.EndPage();
  }
  p.EndDoc();

  // The queue writes the file after EndDoc has returned, so the test waits for it and finds it by
  // the job's title.
  const std::filesystem::path pdf = testing::WaitForCupsPdf(title);
  ASSERT_FALSE(pdf.empty()) << "cups-pdf wrote no file for job " << title;
  const std::string info = testing::RunCommand("pdfinfo '" + pdf.string() + "'");
  EXPECT_NE(info.find("\nPages:"), std::string::npos) << info;
  // The search for the count begins at the Pages line, so a 3 that ends an earlier line does not
  // pass for it.
  EXPECT_NE(info.find(" 3\n", info.find("\nPages:")), std::string::npos) << info;
  // The encoding is named because the Cyrillic text is compared byte by byte with UTF-8 strings.
  const std::string text = testing::RunCommand("pdftotext -enc UTF-8 '" + pdf.string() + "' -");
  for (int page = 1; page <= 3; ++page) {
    EXPECT_NE(text.find("Vemora page " + std::to_string(page) + " of 3"), std::string::npos) << text;
    EXPECT_NE(text.find("страница " + std::to_string(page)), std::string::npos) << text;
  }
  // Reached even when a text check failed, since those are EXPECTs, so the output folder does not
  // fill up.
  std::filesystem::remove(pdf);
}

}  // namespace
}  // namespace vemora
