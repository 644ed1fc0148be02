// The printer properties dialog: what the printer offers, and the driver settings it writes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "../support/CupsPdf.h"
#include "FakePrinterSystem.h"
#include "platform/forms/Application.h"
#include "platform/forms/ExtCtrls.h"
#include "preview/PrinterProperties.h"

namespace vemora {
namespace {

using testing::FakeLog;
using testing::FakePrinterDevice;
using testing::FakePrinterSpec;
using testing::FakePrinterSystem;

// A printer with three trays and both kinds of two-sided printing.
class TraysPrinter : public FakePrinterDevice {
 public:
  TraysPrinter(const FakePrinterSpec& spec, FakeLog& log) : FakePrinterDevice(spec, log) {}
  TPrinterOptions Options() override {
    TPrinterOptions o;
    o.Media = {{9, u"A4", 2100, 2970, "iso_a4_210x297mm"},
               {11, u"A5", 1480, 2100, "iso_a5_148x210mm"},
               {DMPAPER_USER, u"100 x 150 мм", 1000, 1500, "custom_100x150mm"}};
    o.Trays = {{DMBIN_AUTO, u"Автоматический выбор", "auto"},
               {257, u"Лоток 1", "tray-1"},
               {4, u"Ручная подача", "manual"}};
    o.Duplex = {DMDUP_SIMPLEX, DMDUP_VERTICAL, DMDUP_HORIZONTAL};
    o.DefaultMedia = 0;
    return o;
  }
  // A paper of the printer's own, 100 x 150 mm, which its list of sizes shows as a custom size.
  bool PaperDimensions(int16_t Code, int16_t& Width, int16_t& Length) override {
    if (Code != 257) return FakePrinterDevice::PaperDimensions(Code, Width, Length);
    Width = 1000;
    Length = 1500;
    return true;
  }
};

// The real printer system's device of a queue that scripts/start-cups.sh sets up (named by the
// environment variable Variable, else Queue); null when CUPS does not know the queue. The test
// program's printers come back afterwards.
std::unique_ptr<TPrinterDevice> OpenCupsQueue(const char* Variable, const char* Queue) {
  const std::string queue = std::getenv(Variable) ? std::getenv(Variable) : Queue;
  if (testing::RunCommand("lpstat -p '" + queue + "' 2>/dev/null").find(queue) == std::string::npos) return nullptr;
  Application();
  TPrinterSystem* fake = testing::ProgramPrinterSystem();
  SetPrinterSystem(nullptr);
  std::unique_ptr<TPrinterDevice> device = PrinterSystem().OpenPrinter(Utf8ToUnicode(queue));
  SetPrinterSystem(fake);
  EXPECT_NE(device, nullptr) << queue;
  return device;
}

std::filesystem::path ScreenshotPath(const char* name) {
  if (const char* dir = std::getenv("VEMORA_SCREENSHOT_DIR")) return std::filesystem::path(dir) / name;
  return std::filesystem::temp_directory_path() / name;
}

TEST(PrinterProperties, ShowsWhatThePrinterOffersInRussian) {
  Application();
  FakeLog log;
  TraysPrinter device(FakePrinterSystem::Standard(u"Принтер отдела снабжения"), log);
  TDevMode mode;
  mode.PaperSize = 11;
  mode.DefaultSource = 4;
  mode.Duplex = DMDUP_HORIZONTAL;
  mode.Orientation = 2;
  TfrxPrinterPropertiesForm form(device, mode);
  EXPECT_EQ(form.Caption(), u"Свойства принтера Принтер отдела снабжения");
  EXPECT_EQ(form.PaperGB->Caption(), u"Бумага");
  EXPECT_EQ(form.SizeL->Caption(), u"Размер:");
  EXPECT_EQ(form.SourceL->Caption(), u"Подача бумаги:");
  EXPECT_EQ(form.OrientationGB->Caption(), u"Ориентация");
  EXPECT_EQ(form.DuplexGB->Caption(), u"Двусторонняя печать");
  EXPECT_EQ(form.OkB->Caption(), u"ОК");
  EXPECT_EQ(form.CancelB->Caption(), u"Отмена");
  ASSERT_EQ(form.SizeCB->Items().Count(), 3);
  EXPECT_EQ(form.SizeCB->Text(), u"A5");
  // The automatic choice first (the printer's own item "auto" is not listed twice).
  ASSERT_EQ(form.SourceCB->Items().Count(), 3);
  EXPECT_EQ(form.SourceCB->Items()[0], u"По умолчанию");
  EXPECT_EQ(form.SourceCB->Items()[1], u"Лоток 1");
  EXPECT_EQ(form.SourceCB->Text(), u"Ручная подача");
  ASSERT_EQ(form.DuplexCB->Items().Count(), 3);
  EXPECT_EQ(form.DuplexCB->Text(), u"Двусторонняя, переплёт по короткому краю");
  EXPECT_TRUE(form.LandscapeRB->Checked());
}

TEST(PrinterProperties, OkWritesTheChoicesIntoTheDriverSettings) {
  Application();
  FakeLog log;
  TraysPrinter device(FakePrinterSystem::Standard(u"Принтер"), log);
  TDevMode mode;
  TfrxPrinterPropertiesForm form(device, mode);
  struct Case {
    int Size, Tray, Duplex;
    bool Landscape;
    int16_t Paper, Width, Length, Bin, DuplexCode, Orientation;
  };
  const Case cases[] = {
      {0, 0, 0, false, 9, 0, 0, DMBIN_AUTO, DMDUP_SIMPLEX, 1},
      {1, 1, 1, true, 11, 0, 0, 257, DMDUP_VERTICAL, 2},
      {2, 2, 2, false, DMPAPER_USER, 1000, 1500, 4, DMDUP_HORIZONTAL, 1},
  };
  for (const Case& c : cases) {
    form.SizeCB->SetItemIndex(c.Size);
    form.SourceCB->SetItemIndex(c.Tray);
    form.DuplexCB->SetItemIndex(c.Duplex);
    (c.Landscape ? form.LandscapeRB : form.PortraitRB)->SetChecked(true);
    const TDevMode m = form.Result();
    EXPECT_EQ(m.PaperSize, c.Paper) << c.Size;
    EXPECT_EQ(m.PaperWidth, c.Width) << c.Size;
    EXPECT_EQ(m.PaperLength, c.Length) << c.Size;
    EXPECT_EQ(m.DefaultSource, c.Bin) << c.Tray;
    EXPECT_EQ(m.Duplex, c.DuplexCode) << c.Duplex;
    EXPECT_EQ(m.Orientation, c.Orientation);
    EXPECT_TRUE(m.Fields & DM_PAPERSIZE);
    EXPECT_TRUE(m.Fields & DM_DEFAULTSOURCE);
    EXPECT_TRUE(m.Fields & DM_DUPLEX);
  }
}

// A paper whose code the list of sizes does not carry is found by its size, and stays the
// settings' paper while its item stays chosen; a code of no known size, or a size no listed
// paper has, leaves the default.
TEST(PrinterProperties, APaperKnownByItsSizeIsSelected) {
  Application();
  FakeLog log;
  TraysPrinter device(FakePrinterSystem::Standard(u"Принтер"), log);
  struct Case {
    int16_t Paper, Width, Length;
    const char16_t* Shown;
    int16_t Kept;  // the paper code OK gives without another choice
  };
  const Case cases[] = {
      {257, 0, 0, u"100 x 150 мм", 257},
      {DMPAPER_USER + 100, 0, 0, u"A4", 9},
      // a custom size within half a millimetre of a listed paper is that paper
      {DMPAPER_USER, 1485, 2099, u"A5", DMPAPER_USER},
      {DMPAPER_USER, 1490, 2100, u"A4", 9},
  };
  for (const Case& c : cases) {
    TDevMode mode;
    mode.Fields = DM_PAPERSIZE;
    mode.PaperSize = c.Paper;
    mode.PaperWidth = c.Width;
    mode.PaperLength = c.Length;
    TfrxPrinterPropertiesForm form(device, mode);
    EXPECT_EQ(form.SizeCB->Text(), c.Shown) << c.Paper << " " << c.Width;
    EXPECT_EQ(form.Result().PaperSize, c.Kept) << c.Paper << " " << c.Width;
  }
  TDevMode mode;
  mode.PaperSize = 257;
  TfrxPrinterPropertiesForm form(device, mode);
  TDevMode m = form.Result();
  EXPECT_EQ(m.PaperSize, 257);
  EXPECT_EQ(m.PaperWidth, 0);
  EXPECT_TRUE(m.Fields & DM_PAPERSIZE);
  form.SizeCB->SetItemIndex(1);
  EXPECT_EQ(form.Result().PaperSize, 11);
  // Back on that item, it is the printer's own paper again.
  form.SizeCB->SetItemIndex(2);
  EXPECT_EQ(form.Result().PaperSize, 257);
}

TEST(PrinterProperties, ThePrinterDialogOfTheDeviceRunsIt) {
  Application();
  frxRegisterPrinterPropertiesDialog();
  FakeLog log;
  TraysPrinter device(FakePrinterSystem::Standard(u"Принтер"), log);
  TDevMode mode;
  // Cancel leaves the settings alone; OK takes the tray chosen.
  for (const bool ok : {false, true}) {
    auto* timer = new TTimer(nullptr);
    timer->SetInterval(10);
    timer->OnTimer = [timer, ok](TComponent*) {
      auto* form = dynamic_cast<TfrxPrinterPropertiesForm*>(Application().ActiveForm());
      if (form == nullptr) return;
      timer->SetEnabled(false);
      form->SourceCB->SetItemIndex(1);
      (ok ? form->OkB : form->CancelB)->Click();
    };
    timer->SetEnabled(true);
    mode.DefaultSource = DMBIN_AUTO;
    EXPECT_EQ(RunPrinterPropertiesDialog(device, mode), ok ? 1 : 0);
    EXPECT_EQ(mode.DefaultSource, ok ? 257 : DMBIN_AUTO);
    delete timer;
  }
}

// The CUPS-PDF queue that scripts/start-cups.sh sets up, asked through libcups.
TEST(PrinterProperties, CupsPdfQueueOffersItsOwnPapersTraysAndDuplex) {
  std::unique_ptr<TPrinterDevice> device = OpenCupsQueue("VEMORA_PDF_QUEUE", "VemoraPDF");
  if (device == nullptr) GTEST_SKIP() << "no CUPS PDF queue (run scripts/start-cups.sh)";
  const TPrinterOptions o = device->Options();
  // cups-pdf's driver lists dozens of papers, A4 its default; it has no input trays to choose
  // and prints one-sided only.
  ASSERT_GE(o.Media.size(), 20u);
  ASSERT_GE(o.DefaultMedia, 0);
  EXPECT_EQ(o.Media[static_cast<size_t>(o.DefaultMedia)].Code, 9);
  EXPECT_EQ(o.Media[static_cast<size_t>(o.DefaultMedia)].Name, u"A4");
  EXPECT_EQ(o.Media[static_cast<size_t>(o.DefaultMedia)].Width, 2100);
  EXPECT_EQ(o.Media[static_cast<size_t>(o.DefaultMedia)].Length, 2970);
  for (const TPrinterTray& t : o.Trays) EXPECT_EQ(t.Code, DMBIN_AUTO) << UnicodeToUtf8(t.Name);
  EXPECT_EQ(o.Duplex, std::vector<int16_t>{DMDUP_SIMPLEX});
  TDevMode mode;
  ASSERT_TRUE(device->GetDevMode(mode));
  TfrxPrinterPropertiesForm form(*device, mode);
  EXPECT_EQ(form.SizeCB->Text(), u"A4");
  EXPECT_EQ(form.SourceCB->Items().Count(), 1);
  EXPECT_EQ(form.SourceCB->Text(), u"По умолчанию");
  EXPECT_EQ(form.DuplexCB->Text(), u"Односторонняя");
  form.Show();
  EXPECT_TRUE(form.SaveScreenshot(Utf8ToUnicode(ScreenshotPath("printer-properties-cups-pdf.png").string())));
  form.Hide();
}

// A page on a paper that only the queue's driver names (a code from 257 on, several names for
// one size among them) finds the paper of that size selected, not the queue's default, and OK
// hands the page's code back unchanged.
TEST(PrinterProperties, CupsPdfQueuesOwnPapersAreSelected) {
  std::unique_ptr<TPrinterDevice> device = OpenCupsQueue("VEMORA_PDF_QUEUE", "VemoraPDF");
  if (device == nullptr) GTEST_SKIP() << "no CUPS PDF queue (run scripts/start-cups.sh)";
  const TPrinterOptions o = device->Options();
  int own = 0;
  for (const TPrinterChoice& p : device->Papers()) {
    if (p.Code <= DMPAPER_USER) continue;
    ++own;
    SCOPED_TRACE(UnicodeToUtf8(p.Name));
    int16_t width = 0, length = 0;
    ASSERT_TRUE(device->PaperDimensions(p.Code, width, length));
    TDevMode mode;
    ASSERT_TRUE(device->GetDevMode(mode));
    mode.PaperSize = p.Code;
    TfrxPrinterPropertiesForm form(*device, mode);
    const int index = form.SizeCB->ItemIndex();
    ASSERT_GE(index, 0);
    ASSERT_LT(index, static_cast<int>(o.Media.size()));
    EXPECT_NE(index, o.DefaultMedia);
    EXPECT_NEAR(o.Media[static_cast<size_t>(index)].Width, width, 5);
    EXPECT_NEAR(o.Media[static_cast<size_t>(index)].Length, length, 5);
    EXPECT_EQ(form.Result().PaperSize, p.Code);
    // Another paper chosen is that paper.
    form.SizeCB->SetItemIndex(o.DefaultMedia);
    EXPECT_EQ(form.Result().PaperSize, 9);
  }
  // cups-pdf's driver names dozens of papers of no standard code (13 x 19 inches, RA0 ...).
  EXPECT_GE(own, 20);
}

}  // namespace
}  // namespace vemora

namespace vemora {
namespace {

// The queue of scripts/start-cups.sh whose driver describes trays and two-sided printing.
TEST(PrinterProperties, CupsQueueWithTraysListsThemInRussian) {
  std::unique_ptr<TPrinterDevice> device = OpenCupsQueue("VEMORA_TRAYS_QUEUE", "VemoraTrays");
  if (device == nullptr) GTEST_SKIP() << "no CUPS queue with trays (run scripts/start-cups.sh)";
  // The printer layer's bins: every tray but the automatic one, with its code.
  const std::vector<TPrinterChoice> bins = device->Bins();
  std::vector<std::pair<int, std::string>> got;
  for (const TPrinterChoice& b : bins) got.emplace_back(b.Code, UnicodeToUtf8(b.Name));
  const std::vector<std::pair<int, std::string>> expected = {
      {DMBIN_AUTO, "Автоматический выбор"}, {257, "Лоток 1"}, {258, "Лоток 2"}, {4, "Ручная подача"}};
  EXPECT_EQ(got, expected);
  const TPrinterOptions o = device->Options();
  EXPECT_EQ(o.Duplex, (std::vector<int16_t>{DMDUP_SIMPLEX, DMDUP_VERTICAL, DMDUP_HORIZONTAL}));
  TDevMode mode;
  ASSERT_TRUE(device->GetDevMode(mode));
  mode.DefaultSource = 258;
  TfrxPrinterPropertiesForm form(*device, mode);
  ASSERT_EQ(form.SourceCB->Items().Count(), 4);
  EXPECT_EQ(form.SourceCB->Items()[0], u"По умолчанию");
  EXPECT_EQ(form.SourceCB->Text(), u"Лоток 2");
  EXPECT_EQ(form.DuplexCB->Items().Count(), 3);
  EXPECT_TRUE(form.SourceCB->Enabled());
  form.Show();
  EXPECT_TRUE(form.SaveScreenshot(Utf8ToUnicode(ScreenshotPath("printer-properties-trays.png").string())));
  form.Hide();
}

}  // namespace
}  // namespace vemora
