/*
 * Drives the CSV export's modal form with no user present. A timer acts on the form from inside
 * its own modal loop, and a hook answers the save-file dialog that the export may open after OK.
 * Both have to be in place before ShowModal, because that call returns only once the form has
 * closed. What the user would have chosen is then read back from the export object.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "export/csv/frxExportCSV.h"
#include "export/csv/frxExportCSVDialog.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/rtl/SysUtils.h"

using namespace vemora;

namespace {

// Runs action once the modal dialog is up (the first timer tick inside its loop).
std::unique_ptr<TTimer> WhenDialogShown(std::function<void(TfrxCSVExportDialog&)> action) {
  Application();  // timers need the application's event loop
  auto timer = std::make_unique<TTimer>(nullptr);
  // The handler needs the timer itself, while ownership goes to the caller. Moving the unique_ptr
  // leaves the TTimer where it is, so t stays valid as long as the caller holds the result.
  TTimer* t = timer.get();
  t->SetInterval(1);
  t->OnTimer = [t, action](TComponent*) {
    auto* dialog = dynamic_cast<TfrxCSVExportDialog*>(Application().ActiveForm());
    // A tick that finds another form active, or none, leaves the timer running, so the next tick
    // tries again.
    if (!dialog) return;
    // Stopped before the action, because an action may pump messages itself, as the screenshot
    // test does, and a further tick would then run it twice.
    t->SetEnabled(false);
    action(*dialog);
  };
  return timer;
}

// Keeps the hook installed for one scope. Declare it after the locals its lambda refers to, so
// that it is cleared before they are destroyed.
struct FileDialogAnswer {
  explicit FileDialogAnswer(std::function<bool(TOpenDialog&)> hook) { SetFileDialogHook(std::move(hook)); }
  ~FileDialogAnswer() { SetFileDialogHook(nullptr); }
};

TEST(CsvExportDialog, CaptionsComeFromTheStringTables) {
  TfrxCSVExportDialog dialog(nullptr);
  EXPECT_EQ(dialog.Caption(), u"Экспорт в CSV");
  EXPECT_EQ(dialog.OkB->Caption(), u"ОК");
  EXPECT_EQ(dialog.CancelB->Caption(), u"Отмена");
  EXPECT_EQ(dialog.GroupPageRange->Caption(), u"Страницы");
  EXPECT_EQ(dialog.AllRB->Caption(), u"Все");
  EXPECT_EQ(dialog.CurPageRB->Caption(), u"Текущая");
  EXPECT_EQ(dialog.PageNumbersRB->Caption(), u"Номера:");
  EXPECT_EQ(dialog.GroupQuality->Caption(), u" Опции  ");
  EXPECT_EQ(dialog.OEMCB->Caption(), u"OEM-кодировка");
  EXPECT_EQ(dialog.OpenCB->Caption(), u"Открыть после экспорта");
  EXPECT_EQ(dialog.SeparatorLB->Caption(), u"Разделитель");
  EXPECT_EQ(dialog.SaveDialog1->Filter, u"CSV файл (*.csv)|*.csv");
  EXPECT_EQ(dialog.SaveDialog1->DefaultExt, u"csv");
  EXPECT_TRUE(dialog.AllRB->Checked());
  // Typing page numbers is enough to move the choice from AllRB to PageNumbersRB.
  dialog.PageNumbersE->SetText(u"1");
  EXPECT_TRUE(dialog.PageNumbersRB->Checked());
}

TEST(CsvExportDialog, OkTakesTheChoicesAndTheChosenFile) {
  TfrxCSVExport csv(TfrxNoRegister{});
  csv.SetDefaultPath(u"/tmp");
  UnicodeString suggested, initialDir;
  FileDialogAnswer answer([&](TOpenDialog& d) {
    suggested = d.FileName;
    initialDir = d.InitialDir;
    d.FileName = u"/tmp/chosen.csv";
    return true;
  });
  auto timer = WhenDialogShown([](TfrxCSVExportDialog& d) {
    EXPECT_EQ(d.SeparatorE->Text(), u";");
    EXPECT_TRUE(d.OpenCB->Visible());
    d.PageNumbersE->SetText(u"2-3");
    d.OEMCB->SetChecked(true);
    d.OpenCB->SetChecked(true);
    d.SeparatorE->SetText(u",");
    d.OkB->Click();
  });
  EXPECT_EQ(csv.ShowModal(), mrOk);
  EXPECT_EQ(suggested, u"");  // no report: no name, never a bare extension
  EXPECT_EQ(initialDir, u"/tmp");
  EXPECT_EQ(csv.FileName(), u"/tmp/chosen.csv");
  EXPECT_EQ(csv.PageNumbers(), u"2-3");
  EXPECT_FALSE(csv.CurPage());
  EXPECT_TRUE(csv.OEMCodepage());
  EXPECT_TRUE(csv.OpenAfterExport());
  EXPECT_EQ(csv.Separator(), u",");
}

TEST(CsvExportDialog, CancellingTheSaveDialogCancelsAndSlaveExportsHideOpening) {
  TfrxCSVExport csv(TfrxNoRegister{});
  csv.SetFileName(u"/tmp/kept.csv");
  FileDialogAnswer answer([](TOpenDialog& d) {
    EXPECT_EQ(d.FileName, u"/tmp/kept.csv");
    EXPECT_NE(d.Options & ofOverwritePrompt, 0u);
    return false;
  });
  csv.SetOverwritePrompt(true);
  {
    // This timer ends with the inner scope, so it is gone before the second dialog gets its own.
    auto timer = WhenDialogShown([](TfrxCSVExportDialog& d) {
      d.CurPageRB->SetChecked(true);
      d.OkB->Click();
    });
    EXPECT_EQ(csv.ShowModal(), mrCancel);
  }
  // The form's choices reach the export even though the cancelled save dialog turned the result
  // into mrCancel.
  EXPECT_TRUE(csv.CurPage());

  csv.SetSlaveExport(true);
  // Set to true first, so that the false read at the end shows the export clearing it.
  csv.SetOpenAfterExport(true);
  auto timer = WhenDialogShown([](TfrxCSVExportDialog& d) {
    EXPECT_FALSE(d.OpenCB->Visible());
    d.OkB->Click();
  });
  EXPECT_EQ(csv.ShowModal(), mrOk);  // no save dialog for a slave export
  EXPECT_FALSE(csv.OpenAfterExport());
}

TEST(CsvExportDialog, ACallersStreamNeedsNoDialog) {
  TfrxCSVExport csv(TfrxNoRegister{});
  TMemoryStream out;
  csv.SetStream(&out);
  // No timer is there to press a button, so a form that opened would keep this call from
  // returning.
  EXPECT_EQ(csv.ShowModal(), mrOk);
}

TEST(CsvExportDialog, Screenshot) {
  const char* dir = std::getenv("VEMORA_SCREENSHOT_DIR");
  const std::filesystem::path path =
      std::filesystem::path(dir ? dir : std::filesystem::temp_directory_path().string()) / "csv-export-dialog.png";
  TfrxCSVExportDialog dialog(nullptr);
  dialog.SeparatorE->SetText(u";");
  dialog.AllRB->SetChecked(true);
  bool saved = false;
  auto timer = WhenDialogShown([&](TfrxCSVExportDialog& d) {
    // Pending paint events run first, so that the form is drawn when it is captured.
    ProcessMessages();
    saved = d.SaveScreenshot(Utf8ToUnicode(path.string()));
    d.CancelB->Click();
  });
  dialog.ShowModal();
  EXPECT_TRUE(saved);
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

}  // namespace
