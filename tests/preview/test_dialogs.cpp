/*
 * Drives the print and page settings dialogs as a user would, against printers that exist only in
 * memory. A global environment installs two fake printers before the tests run, and the tests
 * select one by its index in the process-wide printer list. A test sets up a report or page stub,
 * queues its checks with WhenShown and then calls ShowModal; the queued action has to click a
 * button, or the modal loop would not end. Afterwards the test looks at what the dialog wrote
 * back. The selected printer, the hooks and the settings directory are shared state, so tests set
 * what they need.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "FakePrinterSystem.h"
#include "engine/frxPreviewPages.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/settings/IniFile.h"
#include "preview/PageSettings.h"
#include "preview/PrintDialog.h"
#include "report/frxReport.h"

namespace vemora {
namespace {

using testing::FakePrinterSystem;

// Two printers in memory for the whole program: the process-wide printer list is built once.
class PrintersEnvironment : public ::testing::Environment {
 public:
  // Runs before the first test, which matters because the printer list is built from whatever
  // system is installed when it is first used. The constructor of FakePrinterSystem installs the
  // object itself.
  void SetUp() override {
    system = new FakePrinterSystem;
    auto office = FakePrinterSystem::Standard(U8("Принтер отдела снабжения"));
    auto pdf = FakePrinterSystem::Standard(u"PDF");
    // The PDF printer has no A3 and the office printer has, which lets a test switch printers and
    // watch an unavailable sheet size drop out.
    pdf.papers = {{9, u"A4"}, {11, u"A5"}};
    system->printers = {office, pdf};
    system->defaultName = office.name;
    // A fake system made by a single test returns to this one in its destructor, so the pointer
    // must be set before such a test runs.
    testing::ProgramPrinterSystem() = system;
    frxRegisterPreviewPages();
  }
  FakePrinterSystem* system = nullptr;
};
// Registered while the program's static objects are initialised, ahead of the test run. The test
// framework takes ownership of the environment and deletes it.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new PrintersEnvironment);

// Runs action once the modal loop runs.
void WhenShown(TForm& form, std::function<void()> action) {
  // The timer fires only when messages are processed, so the action waits for the loop that
  // ShowModal starts. It is copied into the handler because this function returns long before
  // then; locals that the action captures by reference must outlive ShowModal.
  auto* timer = new TTimer(&form);
  timer->SetInterval(1);
  timer->OnTimer = [timer, action](TComponent*) {
    // Stopped before the action runs, because an action may process messages itself, and the one
    // millisecond timer would then start it again inside itself.
    timer->SetEnabled(false);
    action();
  };
}

std::filesystem::path ScreenshotPath(const char* name) {
  // The environment variable lets the pictures be kept in a chosen directory; without it they go
  // to the temporary directory.
  if (const char* dir = std::getenv("VEMORA_SCREENSHOT_DIR")) return std::filesystem::path(dir) / name;
  return std::filesystem::temp_directory_path() / name;
}

TEST(PrintDialog, TextsListsAndLayout) {
  frxPrinterList().SetPrinterIndex(0);
  TfrxPrintDialog dlg(nullptr);
  EXPECT_EQ(dlg.Caption(), U8("Печать"));
  EXPECT_EQ(dlg.ClientWidth(), 557);
  EXPECT_EQ(dlg.ClientHeight(), 333);
  EXPECT_EQ(dlg.Label12->Caption(), U8("Принтер"));
  EXPECT_EQ(dlg.PropButton->Caption(), U8("Свойства..."));
  EXPECT_EQ(dlg.FileCB->Caption(), U8("Печать в файл"));
  EXPECT_EQ(dlg.CollateCB->Caption(), U8("Разобрать по копиям"));
  EXPECT_EQ(dlg.DescrL->Caption(),
            U8("Введите номера и/или диапазоны страниц, разделенные запятыми. Например, 1,3,5-12"));
  EXPECT_EQ(dlg.OkB->Caption(), U8("ОК"));
  EXPECT_EQ(dlg.CancelB->Caption(), U8("Отмена"));
  ASSERT_EQ(dlg.PrintersCB->Items().Count(), 2);
  // PDF comes first although the environment adds the office printer first. In the tests below
  // index 1 is therefore the office printer.
  EXPECT_EQ(dlg.PrintersCB->Items()[0], u"PDF");
  EXPECT_EQ(dlg.PrintersCB->ItemIndex(), frxPrinterList().PrinterIndex());
  ASSERT_EQ(dlg.PrintModeCB->Items().Count(), 4);
  EXPECT_EQ(dlg.PrintModeCB->Items()[1], U8("Разрезать большие страницы"));
  EXPECT_EQ(dlg.DuplexCB->Items()[3], U8("Не использовать"));
  EXPECT_EQ(dlg.OrderCB->Items()[1], U8("Обратный (9-1)"));
  EXPECT_EQ(dlg.PrintPagesCB->Items()[2], U8("Четные страницы"));
  EXPECT_EQ(dlg.PagPageSizeCB->Items()[0], U8("По умолчанию"));
  EXPECT_EQ(dlg.CopiesE->Text(), u"1");
  EXPECT_TRUE(dlg.AllRB->Checked());
  EXPECT_EQ(dlg.ScaleGB->Left(), 272);
  EXPECT_EQ(dlg.ScaleGB->Top(), 200);
  EXPECT_EQ(dlg.OkB->Left(), 398);
}

TEST(PrintDialog, OkWritesTheOptionsAndCancelRestoresThePrinter) {
  TfrxPrinters& list = frxPrinterList();
  // The office printer is needed here, because the sheet chosen below is 8, its A3.
  list.SetPrinterIndex(1);
  TfrxReport report;
  // A reference to the report's own options, so what the dialog writes on OK is visible here
  // without fetching them again.
  TfrxPrintOptions& options = *report.PrintOptions();
  options.FPageNumbers = u"2-3";
  options.FCopies = 3;
  options.FCollate = false;
  options.FPrintMode = pmScale;
  options.FPrintOnSheet = 8;
  {
    TfrxPrintDialog dlg(nullptr);
    // The report and the duplex mode are handed over before ShowModal; the controls are checked
    // inside the action, after the dialog has filled them from both.
    dlg.AReport = &report;
    dlg.ADuplexMode = dmHorizontal;
    WhenShown(dlg, [&] {
      EXPECT_TRUE(dlg.PageNumbersRB->Checked());
      EXPECT_EQ(dlg.PageNumbersE->Text(), u"2-3");
      EXPECT_EQ(dlg.CopiesE->Text(), u"3");
      EXPECT_EQ(dlg.DuplexCB->ItemIndex(), 2);
      // The sheet size can be chosen because the print mode is pmScale; with the default mode the
      // next test finds the box disabled.
      EXPECT_TRUE(dlg.PagPageSizeCB->Enabled());
      EXPECT_EQ(dlg.PagPageSizeCB->Text(), u"A3");
      // Entry 2 stands for even pages and entry 1 of the order box for reversed, which the checks
      // after OK find as ppEven and FReverse.
      dlg.PrintPagesCB->SelectItem(2);
      dlg.OrderCB->SelectItem(1);
      dlg.OkB->Click();
    });
    EXPECT_EQ(dlg.ShowModal(), mrOk);
    EXPECT_EQ(dlg.ADuplexMode, dmHorizontal);
  }
  EXPECT_EQ(options.FCopies, 3);
  EXPECT_FALSE(options.FCollate);
  EXPECT_EQ(options.FPageNumbers, u"2-3");
  EXPECT_EQ(options.FPrintPages, ppEven);
  EXPECT_TRUE(options.FReverse);
  EXPECT_EQ(options.FPrintMode, pmScale);
  EXPECT_EQ(options.FPrintOnSheet, 8);

  // Another printer picked, then Cancel: the old one is selected again, options unchanged.
  TfrxPrintOptions before;
  // A copy by value, since options itself is what the dialog could change.
  before.Assign(&options);
  {
    TfrxPrintDialog dlg(nullptr);
    dlg.AReport = &report;
    WhenShown(dlg, [&] {
      // Picking a printer takes effect on the shared list at once and not on OK, which is why
      // Cancel has to select the old one again.
      dlg.PrintersCB->SelectItem(0);
      EXPECT_EQ(list.PrinterIndex(), 0);
      EXPECT_EQ(dlg.PagPageSizeCB->Text(), U8("По умолчанию")) << "the other printer has no A3";
      dlg.CancelB->Click();
    });
    EXPECT_EQ(dlg.ShowModal(), mrCancel);
  }
  EXPECT_EQ(list.PrinterIndex(), 1);
  EXPECT_EQ(options.FCopies, before.FCopies);
  EXPECT_EQ(options.FPageNumbers, before.FPageNumbers);
}

TEST(PrintDialog, CurrentPageEmptyCopiesAndScaleSheet) {
  frxPrinterList().SetPrinterIndex(1);
  TfrxReport report;
  TfrxPrintOptions& options = *report.PrintOptions();
  TfrxPrintDialog dlg(nullptr);
  dlg.AReport = &report;
  ASSERT_NE(report.PreviewPages(), nullptr);
  // The current page is kept by the preview pages and not by the dialog; choosing the current page
  // turns this number into the page text "5".
  report.PreviewPages()->SetCurPreviewPage(5);
  WhenShown(dlg, [&] {
    EXPECT_FALSE(dlg.PagPageSizeCB->Enabled());
    // Entry 3 is the scaling mode. It needs a definite sheet, so the box moves from the default
    // entry to A4, which comes out as size 9.
    dlg.PrintModeCB->SelectItem(3);
    EXPECT_EQ(dlg.PagPageSizeCB->Text(), u"A4");
    dlg.CurPageRB->SetChecked(true);
    // An empty copies field isn't an error: it counts as one copy.
    dlg.CopiesE->SetText(u"");
    dlg.OkB->Click();
  });
  EXPECT_EQ(dlg.ShowModal(), mrOk);
  EXPECT_EQ(options.FPageNumbers, u"5");
  EXPECT_EQ(options.FCopies, 1);
  EXPECT_EQ(options.FPrintMode, pmScale);
  EXPECT_EQ(options.FPrintOnSheet, 9);
}

TEST(PrintDialog, PrintToFile) {
  TfrxPrinters& list = frxPrinterList();
  list.SetPrinterIndex(1);
  TfrxReport report;
  TfrxPrintOptions& options = *report.PrintOptions();
  for (bool choose : {true, false}) {
    // The hook stands in for the file dialog: it sets the name a user would pick, and its result
    // says whether the choice was accepted.
    SetFileDialogHook([&](TOpenDialog& d) {
      EXPECT_EQ(d.Title, U8("Печать в файл"));
      d.FileName = u"/tmp/report.pdf";
      return choose;
    });
    TfrxPrintDialog dlg(nullptr);
    dlg.AReport = &report;
    WhenShown(dlg, [&] {
      dlg.FileCB->SetChecked(true);
      dlg.OkB->Click();
    });
    // Cancelling the file dialog cancels the print dialog as well.
    EXPECT_EQ(dlg.ShowModal(), choose ? mrOk : mrCancel);
    // The extension is replaced, so a name chosen as report.pdf ends in .prn.
    if (choose) EXPECT_EQ(list.Printer()->FileName(), u"/tmp/report.prn");
  }
  // The hook holds references to the loop variable and must not stay installed once the loop is
  // over.
  SetFileDialogHook(nullptr);
  // Unchecked clears a file left from an earlier job.
  TfrxPrintDialog dlg(nullptr);
  dlg.AReport = &report;
  WhenShown(dlg, [&] { dlg.OkB->Click(); });
  EXPECT_EQ(dlg.ShowModal(), mrOk);
  EXPECT_EQ(list.Printer()->FileName(), u"");
}

TEST(PrintDialog, PrintingAsksFirstAndCancelPrintsNothing) {
  // Timers fire only once the application exists, and this test may run on its own.
  Application().Initialize();
  // Makes Print show this dialog when FShowDialog is set. The hook is cleared at the end, so other
  // tests don't get a dialog from Print.
  frxRegisterPrintDialog();
  frxPrinterList().SetPrinterIndex(1);
  TfrxReport report;
  report.PrintOptions()->FShowDialog = true;
  report.PrintOptions()->FCopies = 2;
  for (bool ok : {false, true}) {
    // The dialog is created inside Print, so there is no form yet that could own the timer or be
    // passed to WhenShown. The timer ticks until the active form is the print dialog.
    TTimer timer(nullptr);
    timer.SetInterval(1);
    bool shown = false;
    timer.OnTimer = [&](TComponent*) {
      auto* dlg = dynamic_cast<TfrxPrintDialog*>(Application().ActiveForm());
      // The cast gives null when no form is active or another one is; the timer stays enabled and
      // tries again.
      if (dlg == nullptr) return;
      timer.SetEnabled(false);
      shown = true;
      // In the second round this also shows that the 5 entered before Cancel was not kept.
      EXPECT_EQ(dlg->CopiesE->Text(), u"2");
      dlg->CopiesE->SetText(u"5");
      (ok ? dlg->OkB : dlg->CancelB)->Click();
    };
    // Print blocks while the dialog is open and returns false after Cancel, so its result must
    // equal the button clicked.
    EXPECT_EQ(report.Print(), ok);
    EXPECT_TRUE(shown);
    // Choices made in the dialog last for one print only.
    EXPECT_EQ(report.PrintOptions()->FCopies, 2);
  }
  frxPrintDialogHook() = nullptr;
}

TEST(PrintDialog, Screenshot) {
  frxPrinterList().SetPrinterIndex(1);
  TfrxReport report;
  TfrxPrintOptions& options = *report.PrintOptions();
  TfrxPrintDialog dlg(nullptr);
  dlg.AReport = &report;
  const auto path = ScreenshotPath("print-dialog.png");
  bool saved = false;
  WhenShown(dlg, [&] {
    // Pending messages are handled first so that the dialog is laid out and painted before its
    // picture is taken.
    ProcessMessages();
    saved = dlg.SaveScreenshot(Utf8ToUnicode(path.string()));
    dlg.CancelB->Click();
  });
  dlg.ShowModal();
  EXPECT_TRUE(saved);
  // The size limit only rules out an empty or broken picture; its content isn't compared.
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

// A page as the dialog sees it, remembering the order of the setter calls.
class PageStub : public TfrxPageSettingsPage {
 public:
  // The starting values describe an upright A4 sheet in millimetres with margins of 10.
  TPrinterOrientation orientation = poPortrait;
  double w = 210, h = 297, l = 10, r = 10, t = 10, b = 10;
  int32_t size = 9;
  std::vector<std::string> calls;
  TPrinterOrientation Orientation() const override { return orientation; }
  void SetOrientation(TPrinterOrientation v) override { orientation = v; calls.push_back("Orientation"); }
  double PaperWidth() const override { return w; }
  void SetPaperWidth(double v) override { w = v; calls.push_back("PaperWidth"); }
  double PaperHeight() const override { return h; }
  void SetPaperHeight(double v) override { h = v; calls.push_back("PaperHeight"); }
  int32_t PaperSize() const override { return size; }
  void SetPaperSize(int32_t v) override { size = v; calls.push_back("PaperSize"); }
  double LeftMargin() const override { return l; }
  // Margin setters leave no entry in calls, so the expected order further down covers orientation,
  // paper and alignment only.
  void SetLeftMargin(double v) override { l = v; }
  double RightMargin() const override { return r; }
  void SetRightMargin(double v) override { r = v; }
  double TopMargin() const override { return t; }
  void SetTopMargin(double v) override { t = v; }
  double BottomMargin() const override { return b; }
  void SetBottomMargin(double v) override { b = v; }
  void AlignChildren() override { calls.push_back("AlignChildren"); }
};

class PageSettings : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    // The process number keeps test programs that run at the same time out of each other's
    // settings.
    dir = std::filesystem::temp_directory_path() / ("vemora-settings-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // Points the settings store at the test's own directory, so the user's real settings are
    // neither read nor changed.
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    frxPrinterList().SetPrinterIndex(1);
    // The selected fake printer measures A4 for any paper; the virtual printer's table sizes are
    // what the size handler needs, so the dialog runs on a list of its own where needed.
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(dir);
  }
  void SetUnits(int units) {
    TRegistryIniFile ini(u"\\Software\\Ruzu Vezazaz");
    ini.WriteInteger(u"Form5.TfrxDesignerForm", u"Units", units);
  }
};

TEST_F(PageSettings, UnitsFromTheSettingsStore) {
  struct Case { int units; const char* w; const char* h; const char* unit; };
  // -1: no value stored. A unit the four do not name converts every length to 0.
  const Case cases[] = {{1, "8,27", "11,69", "in"}, {0, "21", "29,70", "см"}, {-1, "21", "29,70", "см"},
                        {3, "21", "29,70", "см"},   {7, "0", "0", "см"},       {100, "0", "0", "см"}};
  for (const Case& c : cases) {
    if (c.units >= 0) SetUnits(c.units);
    PageStub page;
    TfrxPageSettingsForm dlg(nullptr);
    dlg.SetPage(&page);
    WhenShown(dlg, [&] {
      // The page holds millimetres: 210 / 25.4 is 8.27 inches, while in centimetres 210 becomes 21
      // and 297 becomes 29,70. Whole numbers show no decimals, others show two.
      EXPECT_EQ(dlg.WidthE->Text(), U8(c.w));
      EXPECT_EQ(dlg.HeightE->Text(), U8(c.h));
      EXPECT_EQ(dlg.UnitL1->Caption(), U8(c.unit));
      EXPECT_EQ(dlg.SizeCB->Text(), u"A4");
      dlg.CancelB->Click();
    });
    EXPECT_EQ(dlg.ShowModal(), mrCancel);
    // Cancel must not touch the page, and the stub would have recorded a call to its paper or
    // orientation setters.
    EXPECT_TRUE(page.calls.empty());
    // Removes the stored unit, because the case with -1 relies on finding no value from the case
    // before it.
    std::filesystem::remove_all(dir / "Ruzu Vezazaz.ini");
  }
}

TEST_F(PageSettings, TextsAndOkWritesThePage) {
  PageStub page;
  page.size = 48;  // not listed: the custom entry
  TfrxPageSettingsForm dlg(nullptr);
  dlg.SetPage(&page);
  WhenShown(dlg, [&] {
    EXPECT_EQ(dlg.Caption(), U8("Настройки страницы"));
    EXPECT_EQ(dlg.ApplyToAllRB->Caption(), U8("Применить ко всем страницам"));
    EXPECT_EQ(dlg.LandscapeRB->Caption(), U8("Альбомная"));
    EXPECT_EQ(dlg.SizeCB->ItemIndex(), 0);
    EXPECT_EQ(dlg.SizeCB->Text(), U8("Пользовательский"));
    dlg.LandscapeRB->SetChecked(true);
    // Entered in centimetres, as no unit is stored: 15,5 reaches the page as 155 millimetres and
    // the margin of 2 as 20.
    dlg.WidthE->SetText(u"15,5");
    EXPECT_EQ(dlg.SizeCB->ItemIndex(), 0);
    dlg.MarginLeftE->SetText(u"2");
    dlg.OKB->Click();
  });
  EXPECT_EQ(dlg.ShowModal(), mrOk);
  EXPECT_EQ(page.orientation, poLandscape);
  EXPECT_DOUBLE_EQ(page.w, 155);
  // The page came in with 48 but leaves with 256, the number of the custom entry, since the size
  // is taken from the selected entry.
  EXPECT_EQ(page.size, 256);
  EXPECT_DOUBLE_EQ(page.l, 20);
  const std::vector<std::string> order = {"Orientation", "PaperWidth", "PaperHeight", "PaperSize", "AlignChildren"};
  // The whole sequence is compared, so an extra or repeated setter call fails too. The paper size
  // follows both lengths, and children are aligned after the paper is set.
  EXPECT_EQ(page.calls, order);
  EXPECT_FALSE(dlg.NeedRebuild());
}

TEST_F(PageSettings, Screenshot) {
  PageStub page;
  TfrxPageSettingsForm dlg(nullptr);
  dlg.SetPage(&page);
  const auto path = ScreenshotPath("page-settings-dialog.png");
  bool saved = false;
  WhenShown(dlg, [&] {
    ProcessMessages();
    saved = dlg.SaveScreenshot(Utf8ToUnicode(path.string()));
    // Closes the dialog once the picture is saved; without the click ShowModal below would not
    // return.
    dlg.CancelB->Click();
  });
  dlg.ShowModal();
  EXPECT_TRUE(saved);
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

}  // namespace
}  // namespace vemora
