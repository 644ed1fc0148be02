// The options dialogs of the spreadsheet, word-processing and OpenDocument exports: captions
// from the string tables, and OK handing the choices and the chosen file to the filter.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "export/office/frxExportDOCX.h"
#include "export/office/frxExportDOCXDialog.h"
#include "export/office/frxExportODF.h"
#include "export/office/frxExportODFDialog.h"
#include "export/office/frxExportXLSX.h"
#include "export/office/frxExportXLSXDialog.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/rtl/SysUtils.h"

using namespace vemora;

namespace {

// Runs action once the modal dialog of type D is up (the first timer tick inside its loop).
template <class D>
std::unique_ptr<TTimer> WhenDialogShown(std::function<void(D&)> action) {
  Application().Initialize();  // the timer needs the Qt application before the dialog makes it
  auto timer = std::make_unique<TTimer>(nullptr);
  // The handler keeps this raw pointer because the owning pointer is moved out to the caller while
  // the timer stays at the same address. The caller must hold the returned timer until ShowModal
  // comes back; if it were dropped earlier, nobody would press a button and the modal loop would
  // not end.
  TTimer* t = timer.get();
  t->SetInterval(1);
  t->OnTimer = [t, action](TComponent*) {
    // The active form may be missing or of another type at a tick. The cast then gives null and
    // the timer simply tries again at the next one.
    auto* dialog = dynamic_cast<D*>(Application().ActiveForm());
    if (!dialog) return;
    // Stopped before the action runs, since an action may pump messages itself, as the screenshot
    // test does, and a further tick would then start it a second time.
    t->SetEnabled(false);
    action(*dialog);
  };
  return timer;
}

// Answers the file dialog in place of a user for as long as the object lives. The hook is one
// shared setting, so the destructor clears it even when an assertion leaves the test early. It
// resets to none and does not bring back an earlier hook.
struct FileDialogAnswer {
  explicit FileDialogAnswer(std::function<bool(TOpenDialog&)> hook) { SetFileDialogHook(std::move(hook)); }
  ~FileDialogAnswer() { SetFileDialogHook(nullptr); }
};

TEST(OfficeExportDialogs, CaptionsComeFromTheStringTables) {
  // The dialog is built but not shown: the captions must be in place once the constructor is done.
  TfrxDOCXExportDialog docx(nullptr);
  EXPECT_EQ(docx.Caption(), u"Microsoft Word 2007 XML");
  EXPECT_EQ(docx.OkB->Caption(), u"ОК");
  EXPECT_EQ(docx.OpenCB->Caption(), u"Открыть после экспорта");
  // The filter is a flat row of label and mask pairs parted by bars, so these four fields make two
  // entries.
  EXPECT_EQ(docx.sd->Filter, u"Microsoft Word 2007 XML (*.docx)|*.docx|All files|*.*");
  TfrxODFExportDialog ods(nullptr);
  EXPECT_EQ(ods.ContinuousCB->Caption(), u"Неразрывный");
  EXPECT_EQ(ods.PageBreaksCB->Caption(), u"Разрывы страниц");
  EXPECT_EQ(ods.WCB->Caption(), u"WYSIWYG");
  EXPECT_EQ(ods.BackgrCB->Caption(), u"Фон");
  EXPECT_TRUE(ods.AllRB->Checked());
  // Only the text is set here. The choice must move from AllRB to PageNumbersRB by itself.
  ods.PageNumbersE->SetText(u"1");
  EXPECT_TRUE(ods.PageNumbersRB->Checked());
}

TEST(OfficeExportDialogs, OkTakesTheChoicesAndTheChosenFile) {
  TfrxODSExport ods(TfrxNoRegister{});
  UnicodeString suggested;
  // Runs inside ShowModal, so it stores what it was offered in a local and the comparison waits
  // until the dialog has closed. Returning true stands for a file picked by the user, and the name
  // left in d.FileName is the one the filter must take.
  FileDialogAnswer answer([&](TOpenDialog& d) {
    suggested = d.FileName;
    EXPECT_EQ(d.Filter, u"Open Document Таблица (*.ods)|*.ods");
    d.FileName = u"/tmp/chosen.ods";
    return true;
  });
  auto timer = WhenDialogShown<TfrxODFExportDialog>([](TfrxODFExportDialog& d) {
    EXPECT_EQ(d.Caption(), u"Open Document Таблица");
    d.ContinuousCB->SetChecked(true);
    d.BackgrCB->SetChecked(false);
    d.CurPageRB->SetChecked(true);
    d.OkB->Click();
  });
  EXPECT_EQ(ods.ShowModal(), mrOk);
  // An empty suggestion would also be seen if the hook had not run; the chosen name checked next
  // shows that it did.
  EXPECT_EQ(suggested, u"");
  EXPECT_EQ(ods.FileName(), u"/tmp/chosen.ods");
  EXPECT_TRUE(ods.SingleSheet());
  EXPECT_FALSE(ods.Background());
  EXPECT_TRUE(ods.CurPage());
  EXPECT_GT(ods.CreationTime(), 0);

  TfrxDOCXExport docx(TfrxNoRegister{});
  // Replaces the first hook although that one is still in scope. Both destructors clear the hook
  // at the end of the test, so their order does not matter.
  FileDialogAnswer cancel([](TOpenDialog&) { return false; });
  auto timer2 = WhenDialogShown<TfrxDOCXExportDialog>([](TfrxDOCXExportDialog& d) {
    d.OpenCB->SetChecked(true);
    d.OkB->Click();
  });
  EXPECT_EQ(docx.ShowModal(), mrCancel);
  // The choice reaches the filter although the file dialog was turned down: mrCancel does not mean
  // that the filter's settings are untouched.
  EXPECT_TRUE(docx.OpenAfterExport());
}

// The dialogs as the exports show them, saved for the documentation (VEMORA_SCREENSHOT_DIR, else
// the temporary folder).
TEST(OfficeExportDialogs, Screenshots) {
  const char* dir = std::getenv("VEMORA_SCREENSHOT_DIR");
  const std::filesystem::path folder(dir ? dir : std::filesystem::temp_directory_path().string());
  // Pending messages are handled first so that the dialog is painted before it is saved. Cancel is
  // clicked whether or not saving worked, because ShowModal would otherwise wait forever; the
  // result is handed back and judged after the dialogs are gone.
  auto grab = [](TForm& d, const std::filesystem::path& path, TButton* cancel) {
    ProcessMessages();
    const bool saved = d.SaveScreenshot(Utf8ToUnicode(path.string()));
    cancel->Click();
    return saved;
  };
  // Declared outside the two blocks because the handlers write to them by reference. The blocks
  // end the first timer and export before the second dialog opens.
  bool docxSaved = false, odsSaved = false;
  {
    TfrxDOCXExport docx(TfrxNoRegister{});
    auto timer = WhenDialogShown<TfrxDOCXExportDialog>(
        [&](TfrxDOCXExportDialog& d) { docxSaved = grab(d, folder / "docx-export-dialog.png", d.CancelB); });
    EXPECT_EQ(docx.ShowModal(), mrCancel);
  }
  {
    TfrxODSExport ods(TfrxNoRegister{});
    auto timer = WhenDialogShown<TfrxODFExportDialog>(
        [&](TfrxODFExportDialog& d) { odsSaved = grab(d, folder / "ods-export-dialog.png", d.CancelB); });
    EXPECT_EQ(ods.ShowModal(), mrCancel);
  }
  EXPECT_TRUE(docxSaved);
  EXPECT_TRUE(odsSaved);
  // A lower bound instead of a picture comparison, so fonts and themes may differ. A missing file
  // makes file_size throw, which fails the test as well.
  EXPECT_GT(std::filesystem::file_size(folder / "docx-export-dialog.png"), 1000u);
  EXPECT_GT(std::filesystem::file_size(folder / "ods-export-dialog.png"), 1000u);
}

TEST(XlsxExportDialog, CaptionsAndChoices) {
  Application();  // timers need the application's event loop
  TfrxXLSXExport xlsx(TfrxNoRegister{});
  FileDialogAnswer answer([](TOpenDialog& d) {
    EXPECT_EQ(d.FileName, u"");
    d.FileName = u"/tmp/book.xlsx";
    return true;
  });
  auto timer = std::make_unique<TTimer>(nullptr);
  TTimer* t = timer.get();
  t->SetInterval(1);
  t->OnTimer = [t](TComponent*) {
    auto* d = dynamic_cast<TfrxXLSXExportDialog*>(Application().ActiveForm());
    if (!d) return;
    t->SetEnabled(false);
    EXPECT_EQ(d->Caption(), u"Microsoft Excel 2007 XML");
    EXPECT_EQ(d->ContinuousCB->Caption(), u"Неразрывный");
    EXPECT_EQ(d->PageBreaksCB->Caption(), u"Разрывы страниц");
    EXPECT_EQ(d->SplitToSheetGB->Caption(), u"Разбить на листы");
    EXPECT_EQ(d->RowsCountRB->Caption(), u"Кол-во строк:");
    EXPECT_EQ(d->OpenCB->Caption(), u"Открыть Excel после экспорта");
    // The state on opening is read before anything is changed, so these are the defaults a fresh
    // export gives the dialog.
    EXPECT_TRUE(d->NotSplitRB->Checked());
    EXPECT_TRUE(d->WCB->Checked());
    EXPECT_TRUE(d->PageBreaksCB->Checked());
    d->ContinuousCB->SetChecked(true);
    d->RowsCountRB->SetChecked(true);
    d->edChunk->SetText(u"50");
    d->OkB->Click();
  };
  t->SetEnabled(true);
  EXPECT_EQ(xlsx.ShowModal(), mrOk);
  EXPECT_EQ(xlsx.FileName(), u"/tmp/book.xlsx");
  EXPECT_FALSE(xlsx.EmptyLines());
  // PageBreaksCB was checked on opening and is not touched by the test, so the other choices made
  // above are what turns the page breaks off.
  EXPECT_FALSE(xlsx.ExportPageBreaks());
  EXPECT_FALSE(xlsx.SingleSheet());
  // The row count typed as text arrives as a number, and choosing RowsCountRB has also turned the
  // single sheet off.
  EXPECT_EQ(xlsx.ChunkSize(), 50);
}

}  // namespace
