// The options form and the filter's ShowModal: settings shown, read back on OK, the file
// choice, cancelling, and the page-number keys.

#include <filesystem>

#include "PdfFixtures.h"
#include "export/pdf/frxPDFExportDialog.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "report/Resources.h"
#include "report/frxReport.h"

namespace vemora {
namespace {

// Runs Action on the modal form that the filter shows, once it is up.
class WhenDialogShown {
 public:
  // ShowModal does not return until the form is closed, so Action has to run from the timer inside
  // its message loop. Create this object before calling ShowModal, and let Action close the form.
  // Ticks before the form is active are ignored. The timer is stopped before Action runs, because
  // an Action that processes messages would otherwise be entered again.
  explicit WhenDialogShown(std::function<void(TfrxPDFExportDialog&)> Action) : FTimer(nullptr) {
    Application().Initialize();
    FTimer.SetInterval(1);
    FTimer.OnTimer = [this, Action](TComponent*) {
      auto* dlg = dynamic_cast<TfrxPDFExportDialog*>(Application().ActiveForm());
      if (dlg == nullptr) return;
      FTimer.SetEnabled(false);
      Shown = true;
      Action(*dlg);
    };
  }
  // Stays false when no form came up, in which case the expectations inside Action were never
  // checked.
  bool Shown = false;

 private:
  TTimer FTimer;
};

// Answers the file dialog in place of a user: it records what the dialog was offered, then puts
// Name into it and accepts or cancels. The hook is shared by the whole program and points back to
// this object, so keep one alive at a time and let it outlive ShowModal.
class FileChoice {
 public:
  FileChoice(const UnicodeString& Name, bool Accept) {
    SetFileDialogHook([this, Name, Accept](TOpenDialog& d) {
      Asked = true;
      Options = d.Options;
      Offered = d.FileName;
      InitialDir = d.InitialDir;
      d.FileName = Name;
      return Accept;
    });
  }
  ~FileChoice() { SetFileDialogHook(nullptr); }
  bool Asked = false;
  uint32_t Options = 0;
  UnicodeString Offered, InitialDir;
};

// Some captions come from the numbered string table, while PDF/A, JPEG Quality and Transparency
// are fixed English text. A fresh form opens on the export page with all pages selected.
TEST(PdfDialog, CaptionsComeFromTheStringTable) {
  TfrxPDFExportDialog dlg(nullptr);
  EXPECT_EQ(dlg.Caption(), frxGet(8700));
  EXPECT_EQ(dlg.ExportPage->Caption(), frxGet(107));
  EXPECT_EQ(dlg.EmbeddedCB->Caption(), frxGet(8702));
  EXPECT_EQ(dlg.PDFACB->Caption(), u"PDF/A");
  EXPECT_EQ(dlg.Label2->Caption(), u"JPEG Quality");
  EXPECT_EQ(dlg.TransparentCB->Caption(), u"Transparency");
  EXPECT_EQ(dlg.SecurityPage->Caption(), frxGet(8962));
  EXPECT_EQ(dlg.PrintScalingCB->Caption(), frxGet(8988));
  EXPECT_EQ(dlg.PageControl1->PageCount(), 4);
  EXPECT_EQ(dlg.PageControl1->ActivePage(), dlg.ExportPage);
  EXPECT_TRUE(dlg.AllRB->Checked());
}

// The handler takes the key by reference and swallows it by setting it to 0. Digits, comma, hyphen
// and backspace (8) pass.
TEST(PdfDialog, PageNumberKeys) {
  for (char16_t c : {u'0', u'7', u',', u'-', char16_t(8)}) {
    char16_t k = c;
    TfrxPDFExportDialog::PageNumbersEKeyPress(k);
    EXPECT_EQ(k, c);
  }
  for (char16_t c : {u'a', u' ', u';', u'.'}) {
    char16_t k = c;
    TfrxPDFExportDialog::PageNumbersEKeyPress(k);
    EXPECT_EQ(k, 0);
  }
  TfrxPDFExportDialog dlg(nullptr);
  dlg.PageNumbersE->SetText(u"1,3,5-12");
  // Filling in page numbers selects the matching radio button by itself.
  EXPECT_TRUE(dlg.PageNumbersRB->Checked());
}

// The hooks must be in place before ShowModal. The first half of the action checks what the filter
// put into the form, the second half changes it, and the checks after ShowModal see what came
// back.
TEST(PdfDialog, SettingsGoInAndComeBack) {
  auto f = frxCreateNoRegister<TfrxPDFExport>();
  f->SetPageNumbers(u"2-3");
  f->SetUserPassword("pw");
  f->SetProtectionFlags(frxPDFEncBit(eCopy));
  f->SetQuality(80);
  f->SetDefaultPath(u"/tmp");
  FileChoice choice(u"/tmp/out.pdf", true);
  WhenDialogShown shown([&](TfrxPDFExportDialog& d) {
    // Without a report the outline is on and can be changed.
    EXPECT_TRUE(d.OutlineCB->Checked());
    EXPECT_TRUE(d.OutlineCB->Enabled());
    EXPECT_TRUE(d.PageNumbersRB->Checked());
    EXPECT_EQ(d.PageNumbersE->Text(), u"2-3");
    EXPECT_EQ(d.UserPassE->Text(), u"pw");
    EXPECT_TRUE(d.CopyCB->Checked());
    EXPECT_FALSE(d.PrintCB->Checked());
    EXPECT_EQ(d.Quality->Text(), u"80");
    EXPECT_EQ(d.AuthorE->Text(), u"DazeZizedi");
    d.CurPageRB->SetChecked(true);
    d.PrintCB->SetChecked(true);
    d.OwnPassE->SetText(u"owner");
    d.Quality->SetText(u"60");
    d.TitleE->SetText(u"Заголовок");
    d.FitWindowCB->SetChecked(true);
    d.EmbeddedCB->SetChecked(true);
    d.OkB->Click();
  });
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_TRUE(shown.Shown);
  EXPECT_TRUE(choice.Asked);
  EXPECT_EQ(choice.InitialDir, u"/tmp");
  EXPECT_EQ(choice.Options & ofOverwritePrompt, 0u);
  EXPECT_NE(choice.Options & ofNoChangeDir, 0u);
  EXPECT_EQ(f->FileName(), u"/tmp/out.pdf");
  EXPECT_TRUE(f->CurPage());
  // Choosing the current page empties the earlier "2-3", so the two choices cannot both apply.
  EXPECT_EQ(f->PageNumbers(), u"");
  EXPECT_EQ(f->OwnerPassword(), "owner");
  EXPECT_EQ(f->ProtectionFlags(), frxPDFEncBit(ePrint) | frxPDFEncBit(eCopy));
  // Printing adds 4 and copying 16 to a base of -64, giving -44. Copying was allowed beforehand
  // and printing was ticked in the form.
  EXPECT_EQ(f->EncBits(), -64 + 4 + 16);
  EXPECT_EQ(f->Quality(), 60);
  EXPECT_EQ(f->Title(), U8("Заголовок"));
  EXPECT_TRUE(f->FitWindow());
  EXPECT_TRUE(f->EmbeddedFonts());
}

// OK in the form is not enough: refusing the file dialog makes ShowModal return mrCancel. The
// filter keeps its own file name although the hook wrote another into the dialog.
TEST(PdfDialog, CancelledFileChoiceCancels) {
  auto f = frxCreateNoRegister<TfrxPDFExport>();
  f->SetOverwritePrompt(true);
  f->SetFileName(u"/tmp/given.pdf");
  FileChoice choice(u"/tmp/other.pdf", false);
  WhenDialogShown shown([](TfrxPDFExportDialog& d) { d.OkB->Click(); });
  EXPECT_EQ(f->ShowModal(), mrCancel);
  EXPECT_EQ(choice.Offered, u"/tmp/given.pdf");
  EXPECT_NE(choice.Options & ofOverwritePrompt, 0u);
  EXPECT_EQ(f->FileName(), u"/tmp/given.pdf");
}

// With a report set, its name becomes the title, and an outline hidden in the preview leaves the
// outline box both cleared and disabled.
TEST(PdfDialog, ReportOutlineAndTitle) {
  TfrxReport report;
  report.ReportOptions()->FName = u"Спецификация";
  report.PreviewOptions()->FOutlineVisible = false;
  auto f = frxCreateNoRegister<TfrxPDFExport>();
  f->SetReport(&report);
  f->SetSlaveExport(true);
  f->SetOpenAfterExport(true);
  FileChoice choice(u"/tmp/x.pdf", true);
  WhenDialogShown shown([](TfrxPDFExportDialog& d) {
    EXPECT_FALSE(d.OutlineCB->Checked());
    EXPECT_FALSE(d.OutlineCB->Enabled());
    EXPECT_FALSE(d.OpenCB->Visible());
    d.OkB->Click();
  });
  EXPECT_EQ(f->ShowModal(), mrOk);
  // A slave export chooses no file and never opens one.
  EXPECT_FALSE(choice.Asked);
  EXPECT_FALSE(f->OpenAfterExport());
  EXPECT_EQ(f->Title(), u"Спецификация");
}

// The conversion error leaves ShowModal as an exception instead of turning into mrCancel, and it
// comes before the file dialog is reached.
TEST(PdfDialog, QualityThatIsNoNumberStopsTheExport) {
  auto f = frxCreateNoRegister<TfrxPDFExport>();
  FileChoice choice(u"/tmp/x.pdf", true);
  WhenDialogShown shown([](TfrxPDFExportDialog& d) {
    d.Quality->SetText(u"9x");
    d.PDFACB->SetChecked(true);
    d.OkB->Click();
  });
  EXPECT_THROW(f->ShowModal(), EConvertError);
  // Settings read before the quality keep their new values.
  EXPECT_TRUE(f->PdfA());
  EXPECT_FALSE(choice.Asked);
}

// No WhenDialogShown is set up here, so a form that did appear would have nothing to close it.
TEST(PdfDialog, CallerStreamShowsNothing) {
  auto f = frxCreateNoRegister<TfrxPDFExport>();
  TMemoryStream out;
  f->SetStream(&out);
  EXPECT_EQ(f->ShowModal(), mrOk);
  f->SetStream(nullptr);
}

TEST(PdfDialog, Screenshot) {
  auto f = frxCreateNoRegister<TfrxPDFExport>();
  const char* dir = std::getenv("VEMORA_SCREENSHOT_DIR");
  const std::filesystem::path path =
      std::filesystem::path(dir ? dir : std::filesystem::temp_directory_path().string()) / "pdf-export-dialog.png";
  bool saved = false;
  FileChoice choice(u"/tmp/x.pdf", false);
  WhenDialogShown shown([&](TfrxPDFExportDialog& d) {
    // Pending messages are handled first so that the form is painted before its picture is taken.
    ProcessMessages();
    saved = d.SaveScreenshot(Utf8ToUnicode(path.string()));
    d.CancelB->Click();
  });
  EXPECT_EQ(f->ShowModal(), mrCancel);
  EXPECT_TRUE(saved);
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

// A password with characters the settings' code page cannot keep is refused with a message and
// the form stays open; corrected to Cyrillic letters it is taken.
TEST(PdfDialog, PasswordOutsideTheCodePageIsRefused) {
  auto f = frxCreateNoRegister<TfrxPDFExport>();
  f->SetSlaveExport(true);
  UnicodeString message;
  // The hook answers the refusal message, which would otherwise wait for a user.
  SetMessageBoxHook([&message](const UnicodeString& Text, const UnicodeString&, uint32_t) {
    message = Text;
    return IDOK;
  });
  // -1 differs from mrNone, so the check below also fails if the action never ran.
  int stillOpen = -1;
  WhenDialogShown shown([&stillOpen](TfrxPDFExportDialog& d) {
    d.UserPassE->SetText(u"密码");
    d.OkB->Click();
    stillOpen = d.ModalResult();
    d.UserPassE->SetText(u"пароль1");
    d.OkB->Click();
  });
  EXPECT_EQ(f->ShowModal(), mrOk);
  // The hook refers to the local message, so it is removed before the test ends.
  SetMessageBoxHook(nullptr);
  EXPECT_TRUE(shown.Shown);
  EXPECT_EQ(stillOpen, mrNone);
  EXPECT_NE(message.find(u"Пароль"), UnicodeString::npos);
  EXPECT_EQ(f->UserPasswordText(), u"пароль1");
}

}  // namespace
}  // namespace vemora
