// The viewer under faults and while other windows come and go: a broken prepared-report file
// opened with Ctrl+O, the print dialog closed with Cancel, the window activated again. Runs
// the exported entry on the offscreen platform.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../preview/FakePrinterSystem.h"
#include "engine/frxPrinter.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/rtl/SysUtils.h"
#include "preview/LwDialogs.h"
#include "preview/PrintDialog.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "viewer/uVMReportViewer.h"
#include "viewer/ulibVMReport.h"

using namespace vemora;
namespace fs = std::filesystem;

namespace {

// One printer in memory for the whole program (the process-wide printer list is built once),
// so that printing reaches its dialog on any machine.
class FaultPrintersEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    auto* system = new vemora::testing::FakePrinterSystem;
    auto office = vemora::testing::FakePrinterSystem::Standard(u"Принтер отдела снабжения");
    system->printers = {office};
    system->defaultName = office.name;
    vemora::testing::ProgramPrinterSystem() = system;
  }
};
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new FaultPrintersEnvironment);

// Two report pages, one memo on each.
const char kTwoPages[] = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TfrxReport Version="5.6.18">
  <TfrxDataPage Name="Data" Width="1000" Height="1000"/>
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxReportTitle Name="ReportTitle1" Height="40" Left="0" Top="20" Width="718">
      <TfrxMemoView Name="Memo1" Left="0" Top="0" Width="500" Height="20" Text="Лотки перфорированные"/>
    </TfrxReportTitle>
  </TfrxReportPage>
  <TfrxReportPage Name="Page2" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxReportTitle Name="ReportTitle2" Height="40" Left="0" Top="20" Width="718">
      <TfrxMemoView Name="Memo2" Left="0" Top="0" Width="500" Height="20" Text="Крепёж"/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>)";

class ViewerFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    Application();
    char tmpl[] = "/tmp/vemora_viewer_faults_XXXXXX";
    Root = mkdtemp(tmpl);
    fs::create_directories(Root + "/Torvel/Vemora");
    const char* old = std::getenv("ALLUSERSPROFILE");
    HadOld = old != nullptr;
    if (old) Old = old;
    setenv("ALLUSERSPROFILE", Root.c_str(), 1);
    sqlite3* db = nullptr;
    sqlite3_open((Root + "/Torvel/Vemora/vemora.db").c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE TbReportForms (ID INTEGER, NAME TEXT, REPORTDATA BLOB);", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO TbReportForms VALUES (1, 'Две страницы', ?)", -1, &st, nullptr);
    sqlite3_bind_blob(st, 1, kTwoPages, sizeof kTwoPages - 1, SQLITE_STATIC);
    sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_close(db);
    SetMessageBoxHook([this](const UnicodeString& text, const UnicodeString&, uint32_t) {
      Messages.push_back(text);
      return IDOK;
    });
    SetLwDialogHook([this](TMessageForm& f) {
      Messages.push_back(f.Message->Caption());
      return int(mrOk);
    });
  }
  void TearDown() override {
    SetMessageBoxHook({});
    SetLwDialogHook({});
    SetFileDialogHook({});
    if (HadOld) setenv("ALLUSERSPROFILE", Old.c_str(), 1);
    else unsetenv("ALLUSERSPROFILE");
    fs::remove_all(Root);
  }

  // Runs the exported entry. Once the first preparation has ended, the preparations that
  // follow are counted and Step is called every 20 ms while the viewer window is the active
  // form, until it answers true; then the viewer is closed with Esc. Gives up after 20 s.
  void RunEntry(const std::function<bool(TFormReportViewer&)>& Step) {
    TTimer timer(nullptr);
    timer.SetInterval(20);
    int ticks = 0;
    bool counting = false;
    timer.OnTimer = [&](TComponent*) {
      auto* viewer = dynamic_cast<TFormReportViewer*>(Application().ActiveForm());
      if (viewer == nullptr) return;
      bool done = ++ticks > 1000;
      if (!done && !counting) {
        if (viewer->frxReport->Engine()->Running() || viewer->Preview->PageCount() == 0) return;
        counting = true;
        viewer->frxReport->OnProgressStart = [this](TfrxReport*, TfrxProgressType Type, int32_t) {
          if (Type == ptRunning) ++Preparations;
        };
      }
      if (done || Step(*viewer)) {
        timer.SetEnabled(false);
        uint16_t esc = VK_ESCAPE;
        viewer->FormKeyDown(viewer, esc, 0);
      }
    };
    timer.SetEnabled(true);
    ShowReportViewer();
    timer.SetEnabled(false);
    ProcessMessages();  // delivers the release request
  }

  std::string Root, Old;
  bool HadOld = false;
  std::vector<UnicodeString> Messages;
  int Preparations = 0;
};

// Ctrl+O as the user types it into the preview: the key goes through Qt's event delivery.
void PressCtrlO(TFormReportViewer& W) {
  // The pages' workspace has the keyboard focus in a freshly shown viewer.
  QWidget* target = W.Preview->Workspace()->Widget();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_O, Qt::ControlModifier, QStringLiteral("\x0f"));
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_O, Qt::ControlModifier, QStringLiteral("\x0f"));
  QCoreApplication::sendEvent(target, &release);
}

TEST_F(ViewerFaults, ABrokenFileShowsTheMessageAndTheWindowKeepsItsPages) {
  const std::string truncated = Root + "/truncated.za3";
  const std::string random = Root + "/random.za3";
  std::vector<std::string> shownMessages;
  int pagesBefore = -1, pagesAfter = -1, opened = 0;
  bool stillShown = false;
  UnicodeString secondPageText;
  int step = 0;
  RunEntry([&](TFormReportViewer& w) {
    switch (step++) {
      case 0: {
        pagesBefore = w.Preview->PageCount();
        // A prepared report file of these pages, cut in the middle; and bytes that are none.
        w.Preview->SaveToFile(Utf8ToUnicode(Root + "/whole.za3"));
        const auto size = fs::file_size(Root + "/whole.za3");
        fs::copy_file(Root + "/whole.za3", truncated);
        fs::resize_file(truncated, size / 2);
        std::mt19937 gen(23);
        std::ofstream out(random, std::ios::binary);
        for (int i = 0; i < 4096; ++i) out.put(static_cast<char>(gen() & 0xFF));
        return false;
      }
      case 1:
      case 2: {
        const std::string file = step == 2 ? truncated : random;
        SetFileDialogHook([&, file](TOpenDialog& d) {
          ++opened;
          d.FileName = Utf8ToUnicode(file);
          return true;
        });
        Messages.clear();
        PressCtrlO(w);
        for (const UnicodeString& m : Messages) shownMessages.push_back(UnicodeToUtf8(m));
        return false;
      }
      default:
        stillShown = w.Showing() && Application().ActiveForm() == &w;
        pagesAfter = w.Preview->PageCount();
        w.Preview->SetPageNo(2);
        if (TfrxReportPage* page = w.frxReport->PreviewPages()->GetPage(1))
          for (TfrxComponent* c : page->AllObjects())
            if (c->Name() == u"Memo2") secondPageText = TrimRight(dynamic_cast<TfrxCustomMemoView*>(c)->Text());
        return true;
    }
  });
  EXPECT_EQ(opened, 2) << "Ctrl+O asked for a file each time";
  ASSERT_EQ(shownMessages.size(), 2u) << "each broken file is reported once";
  EXPECT_EQ(shownMessages[0], "Invalid file format");
  EXPECT_EQ(shownMessages[1], "Invalid file format");
  EXPECT_TRUE(stillShown) << "the window stays open";
  EXPECT_EQ(pagesBefore, 2);
  EXPECT_EQ(pagesAfter, 2);
  EXPECT_EQ(secondPageText, u"Крепёж");
}

TEST_F(ViewerFaults, CancelledPrintDialogAndActivationPrepareNothing) {
  int step = 0, dialogs = 0, pageBefore = 0, pageAfter = 0;
  // Cancels the print dialog once it is the active form.
  TTimer canceller(nullptr);
  canceller.SetInterval(10);
  canceller.OnTimer = [&](TComponent*) {
    if (auto* d = dynamic_cast<TfrxPrintDialog*>(Application().ActiveForm())) {
      ++dialogs;
      d->CancelB->Click();
    }
  };
  canceller.SetEnabled(true);
  RunEntry([&](TFormReportViewer& w) {
    ++step;
    if (step == 1) {
      w.Preview->SetPageNo(2);
      pageBefore = w.Preview->PageNo();
      w.acrPrint->Execute();  // returns when the dialog was cancelled
      return false;
    }
    if (step == 2) {
      // The window takes the focus back as after any other window.
      w.FormActivate(&w);
      w.Widget()->activateWindow();
      return false;
    }
    // Ten more ticks: long past the 50 ms a preparation would have waited for.
    if (step < 12) return false;
    pageAfter = w.Preview->PageNo();
    return true;
  });
  canceller.SetEnabled(false);
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(Preparations, 0) << "nothing was read from the database or prepared again";
  EXPECT_EQ(pageBefore, 2);
  EXPECT_EQ(pageAfter, 2) << "the page the user chose stays";
  for (auto& m : Messages) ADD_FAILURE() << UnicodeToUtf8(m);
}

}  // namespace
