// The workbook export's options dialog: captions, filled from the settings, read back on OK,
// passwords that differ or are too long, the automatic file, and a screenshot.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "export/xls/frxExportBIFF.h"
#include "export/xls/frxExportBIFFDialog.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/rtl/SysUtils.h"

using namespace vemora;

namespace {

// Runs action once the modal dialog is up (the first timer tick inside its loop).
std::unique_ptr<TTimer> WhenDialogShown(std::function<void(TfrxBIFFExportDialog&)> action) {
  Application().Initialize();  // the timer needs the Qt application before the dialog makes it
  // The caller must keep the returned timer until ShowModal has returned; destroying it earlier
  // would drop the action and leave the dialog open with nothing to close it.
  auto timer = std::make_unique<TTimer>(nullptr);
  TTimer* t = timer.get();
  t->SetInterval(1);
  t->OnTimer = [t, action](TComponent*) {
    auto* dialog = dynamic_cast<TfrxBIFFExportDialog*>(Application().ActiveForm());
    if (!dialog) return;
    // Stopped before the action runs, because an action may process messages, as the one in
    // Screenshot does, and a further tick would then run it a second time.
    t->SetEnabled(false);
    action(*dialog);
  };
  return timer;
}

// Answers file dialogs for as long as it lives. The destructor clears the hook instead of
// restoring an earlier one, so two of these must not overlap. The callback may change FileName;
// returning true accepts the dialog.
struct FileDialogAnswer {
  explicit FileDialogAnswer(std::function<bool(TOpenDialog&)> hook) { SetFileDialogHook(std::move(hook)); }
  ~FileDialogAnswer() { SetFileDialogHook(nullptr); }
};

// Records message boxes and answers each with OK so that none blocks the test. The hook captures
// this, so the object must stay where it is while installed. Texts collects all messages, Flags
// holds those of the last one.
struct MessageBoxes {
  MessageBoxes() {
    SetMessageBoxHook([this](const UnicodeString& text, const UnicodeString&, uint32_t flags) {
      Texts.push_back(text);
      Flags = flags;
      return IDOK;
    });
  }
  ~MessageBoxes() { SetMessageBoxHook(nullptr); }
  std::vector<UnicodeString> Texts;
  uint32_t Flags = 0;
};

TEST(BiffExportDialog, CaptionsComeFromTheStringTables) {
  TfrxBIFFExportDialog d(nullptr);
  struct Case {
    UnicodeString shown;
    const char16_t* expected;
  };
  const Case cases[] = {
      {d.Caption(), u"Экспорт в Excel 97/2000/XP"},
      {d.OkB->Caption(), u"ОК"},
      {d.CancelB->Caption(), u"Отмена"},
      {d.tsGeneral->Caption(), u"Общее"},
      {d.tsInfo->Caption(), u"Информация"},
      {d.tsProt->Caption(), u"Защита"},
      {d.TabSheet1->Caption(), u"Опции"},
      {d.gbGroup->Caption(), u"Объединение данных"},
      {d.rbOriginal->Caption(), u"Как в отчёте"},
      {d.rbSingle->Caption(), u"Всё в одну страницу"},
      {d.rbChunks->Caption(), u"Блоками. Каждый блок по (строк):"},
      {d.OpenCB->Caption(), u"Открыть Excel после экспорта"},
      {d.cbAutoCreateFile->Caption(), u"Автоматически создать файл"},
      {d.lbManager->Caption(), u"Менеджер"},
      {d.lbPassConf->Caption(), u"Подтверждение"},
      {d.cbPreciseQuality->Caption(), u"WYSIWYG"},
      {d.cbFormulas->Caption(), u"Экспортировать формулы"},
      {d.cbDelEmptyRows->Caption(), u"Удалять пустые строки"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.shown, c.expected);
  EXPECT_EQ(d.pc1->PageCount(), 4);
  EXPECT_EQ(d.sd->Filter, u"Microsoft Excel 97/2000/XP (*.xls)|*.xls|All files|*.*");
  EXPECT_TRUE(d.AllRB->Checked());
  // Typing page numbers must move the choice from all pages to the page list by itself.
  d.PageNumbersE->SetText(u"1");
  EXPECT_TRUE(d.PageNumbersRB->Checked());
}

TEST(BiffExportDialog, FilledFromTheSettingsAndReadBackOnOk) {
  TfrxBIFFExport xls(TfrxNoRegister{});
  xls.SetTitle(u"Отчёт");
  // The dialog shows 2 as a checked cbPreciseQuality. Clearing that box below writes 10 back, not
  // the former 2.
  xls.SetInaccuracy(2);
  xls.SetGridLines(false);
  UnicodeString suggested;
  FileDialogAnswer answer([&](TOpenDialog& d) {
    suggested = d.FileName;
    d.FileName = u"/tmp/chosen.xls";
    return true;
  });
  auto timer = WhenDialogShown([](TfrxBIFFExportDialog& d) {
    EXPECT_TRUE(d.rbOriginal->Checked());
    // No chunk size was set on the exporter, so it is still 0 and 50 is the dialog's own proposal.
    // Choosing rbChunks puts it into effect, which is why ChunkSize is 50 afterwards.
    EXPECT_EQ(d.edChunk->Text(), u"50");
    EXPECT_EQ(d.edTitle->Text(), u"Отчёт");
    EXPECT_TRUE(d.cbPreciseQuality->Checked());
    EXPECT_FALSE(d.cbGridLines->Checked());
    d.rbChunks->SetChecked(true);
    d.edAuthor->SetText(u"Автор");
    d.cbPreciseQuality->SetChecked(false);
    d.edPass1->SetText(u"secret");
    d.edPass2->SetText(u"secret");
    d.OkB->Click();
  });
  // Blocks until the timer's action clicks OK; the file dialog hook is answered within the same
  // call.
  EXPECT_EQ(xls.ShowModal(), mrOk);
  EXPECT_EQ(suggested, u"");
  EXPECT_EQ(xls.FileName(), u"/tmp/chosen.xls");
  EXPECT_EQ(xls.ChunkSize(), 50);
  EXPECT_FALSE(xls.SingleSheet());
  EXPECT_EQ(xls.Author(), u"Автор");
  EXPECT_EQ(xls.Inaccuracy(), 10.0);
  EXPECT_EQ(xls.Password(), u"secret");
}

TEST(BiffExportDialog, PasswordsThatDifferOrAreTooLongDropTheExport) {
  struct Case {
    UnicodeString first, second;
    const char16_t* message;
  };
  const Case cases[] = {
      {u"one", u"two", u"Подтверждение пароля не совпадает с паролем. Введите пароль заново."},
      {UnicodeString(300, u'p'), UnicodeString(300, u'p'),
       u"Попытка установить пароль длиной 300 символов. Максимальная длина пароля равна 255 символов."},
  };
  for (const Case& c : cases) {
    TfrxBIFFExport xls(TfrxNoRegister{});
    MessageBoxes boxes;
    // The passwords are checked before a file name is asked for, so being called at all is a
    // failure.
    FileDialogAnswer answer([](TOpenDialog&) {
      ADD_FAILURE() << "no file is asked for";
      return false;
    });
    auto timer = WhenDialogShown([&](TfrxBIFFExportDialog& d) {
      // A setting changed alongside the bad passwords, to show afterwards that a refused dialog
      // leaves it unapplied.
      d.rbSingle->SetChecked(true);
      d.edPass1->SetText(c.first);
      d.edPass2->SetText(c.second);
      d.OkB->Click();
    });
    EXPECT_EQ(xls.ShowModal(), mrCancel);
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_EQ(boxes.Texts[0], c.message);
    EXPECT_NE(boxes.Flags & MB_ICONERROR, 0u);
    EXPECT_TRUE(xls.Password().empty());
    EXPECT_FALSE(xls.SingleSheet());  // nothing of the dialog is applied
  }
}

TEST(BiffExportDialog, AnAutomaticFileNeedsNoSaveDialog) {
  TfrxBIFFExport xls(TfrxNoRegister{});
  FileDialogAnswer answer([](TOpenDialog&) {
    ADD_FAILURE() << "no save dialog";
    return false;
  });
  auto timer = WhenDialogShown([](TfrxBIFFExportDialog& d) {
    d.cbAutoCreateFile->SetChecked(true);
    d.OkB->Click();
  });
  EXPECT_EQ(xls.ShowModal(), mrOk);
  const std::string name = UnicodeToUtf8(xls.FileName());
  // The next line takes size() - 4, which would wrap around for a name shorter than that.
  ASSERT_GT(name.size(), 4u);
  EXPECT_EQ(name.substr(name.size() - 4), ".xls");
  // ShowModal already creates the file, before any export has run, so the test has to remove it.
  EXPECT_TRUE(std::filesystem::exists(name));
  std::filesystem::remove(name);
}

TEST(BiffExportDialog, SlaveExportsNeverOpenTheFileAndStreamsNeedNoDialog) {
  TfrxBIFFExport xls(TfrxNoRegister{});
  TMemoryStream out;
  // With a stream as target ShowModal answers at once. No timer is set up yet, so a dialog would
  // stay open and hang the test.
  xls.SetStream(&out);
  EXPECT_EQ(xls.ShowModal(), mrOk);
  xls.SetStream(nullptr);
  xls.SetSlaveExport(true);
  xls.SetOpenAfterExport(true);
  auto timer = WhenDialogShown([](TfrxBIFFExportDialog& d) {
    EXPECT_FALSE(d.OpenCB->Enabled());
    d.OkB->Click();
  });
  EXPECT_EQ(xls.ShowModal(), mrOk);
  // The true set above is overridden: the box is disabled for a slave export and the setting comes
  // back false.
  EXPECT_FALSE(xls.OpenAfterExport());
}

TEST(BiffExportDialog, Screenshot) {
  TfrxBIFFExport xls(TfrxNoRegister{});
  const char* dir = std::getenv("VEMORA_SCREENSHOT_DIR");
  const std::filesystem::path path =
      std::filesystem::path(dir ? dir : std::filesystem::temp_directory_path().string()) / "xls-export-dialog.png";
  bool saved = false;
  auto timer = WhenDialogShown([&](TfrxBIFFExportDialog& d) {
    // Lets pending paint events run so that the dialog is drawn before it is captured.
    ProcessMessages();
    saved = d.SaveScreenshot(Utf8ToUnicode(path.string()));
    d.CancelB->Click();
  });
  EXPECT_EQ(xls.ShowModal(), mrCancel);
  EXPECT_TRUE(saved);
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

}  // namespace
