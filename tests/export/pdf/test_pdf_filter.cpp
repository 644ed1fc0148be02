// The filter's protocol: output choice, file names, settings and their defaults, write errors
// under the report's silent modes, opening the finished file.

#include <filesystem>
#include <fstream>

#include "PdfFixtures.h"
#include "platform/forms/Shell.h"
#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"
#include "report/Utils.h"
#include "report/frxReport.h"

namespace vemora {
namespace {

using namespace pdf_testing;

// Each test makes a fresh TfrxPDFExport with frxCreateNoRegister, and those that export set its
// output, report and options before Start, then run pages and Finish. What remains is checked:
// property values, a file on disk, a launched opener, a report's error list or the finished PDF.
// The shell opener and the error box handler outlive a test, so the tests that set them clear them
// again.
TEST(PdfFilter, Defaults) {
  auto f = frxCreateNoRegister<TfrxPDFExport>();
  EXPECT_TRUE(f->Compressed());
  EXPECT_FALSE(f->EmbeddedFonts());
  EXPECT_TRUE(f->EmbedFontsIfProtected());
  EXPECT_FALSE(f->OpenAfterExport());
  EXPECT_FALSE(f->PrintOptimized());
  EXPECT_FALSE(f->Outline());
  EXPECT_FALSE(f->Background());
  EXPECT_TRUE(f->HTMLTags());
  EXPECT_EQ(f->Quality(), 95);
  EXPECT_FALSE(f->Transparency());
  EXPECT_EQ(f->Title(), u"");
  EXPECT_EQ(f->Author(), u"DazeZizedi");
  EXPECT_EQ(f->Subject(), u"DazeZizedi PDF export");
  EXPECT_EQ(f->ProtectionFlags(), frxPDFAllEncBits);
  EXPECT_EQ(f->EncBits(), -4);
  EXPECT_FALSE(f->PdfA());
  EXPECT_FALSE(f->OverwritePrompt());
  EXPECT_TRUE(f->SaveOriginalImages());
  // These three are compared with resource entries, not literal text, so the check holds whatever
  // wording the resources carry.
  EXPECT_EQ(f->FilterDesc(), frxGet(8707));
  EXPECT_EQ(f->DefaultExt(), frxGet(8708));
  EXPECT_EQ(f->GetDescription(), frxResources().Get(u"PDFexport"));
}

TEST(PdfFilter, PublishedSettings) {
  const TClassInfo& info = TfrxPDFExport::StaticClassInfo();
  for (const char16_t* name : {u"Compressed", u"EmbeddedFonts", u"EmbedFontsIfProtected", u"OpenAfterExport",
                               u"PrintOptimized", u"Outline", u"Background", u"HTMLTags", u"Quality", u"Transparency",
                               u"Title", u"Author", u"Subject", u"Keywords", u"Creator", u"Producer", u"UserPassword",
                               u"OwnerPassword", u"ProtectionFlags", u"HideToolbar", u"HideMenubar", u"HideWindowUI",
                               u"FitWindow", u"CenterWindow", u"PrintScaling", u"PdfA", u"OverwritePrompt"})
    EXPECT_NE(info.FindProp(name), nullptr) << UnicodeToUtf8(name);
}

TEST(PdfFilter, FileNameGetsTheDefaultPath) {
  const auto dir = std::filesystem::temp_directory_path() / "vemora_pdf_default_path";
  std::filesystem::create_directories(dir);
  auto f = frxCreateNoRegister<TfrxPDFExport>();
  f->SetDefaultPath(Utf8ToUnicode(dir.string()));
  f->SetFileName(u"plain.pdf");
  ASSERT_TRUE(f->Start());
  f->Finish();
  // The name read back is the joined path: the filter has to update its own FileName, not merely
  // join the folder when it opens the file.
  EXPECT_EQ(f->FileName(), Utf8ToUnicode((dir / "plain.pdf").string()));
  EXPECT_TRUE(std::filesystem::exists(dir / "plain.pdf"));
  std::filesystem::remove_all(dir);
}

TEST(PdfFilter, SlaveExportNamesATemporaryFile) {
  TfrxReport report;
  auto f = frxCreateNoRegister<TfrxPDFExport>();
  f->SetReport(&report);
  // No file name is given here, so the filter has to make one up by itself.
  f->SetSlaveExport(true);
  ASSERT_TRUE(f->Start());
  f->Finish();
  const std::string name = UnicodeToUtf8(f->FileName());
  // A search limited to position 0 gives 0 only when the name begins with the temporary folder;
  // otherwise it gives npos.
  EXPECT_EQ(name.rfind(UnicodeToUtf8(frxTempFolderPath()), 0), 0u) << name;
  const std::string ext = UnicodeToUtf8(frxGet(8708));
  EXPECT_EQ(name.substr(name.size() - ext.size()), ext);
  std::remove(name.c_str());
}

// A slave export of a named report writes into a new private folder: a symbolic link that
// someone placed under the report's name in the shared temporary folder is not followed.
TEST(PdfFilter, SlaveExportWritesIntoAPrivateFolder) {
  const std::string shared = UnicodeToUtf8(frxTempFolderPath());
  const std::string planted = shared + "vemora-slave-report.pdf";
  TempFile victim(".txt");
  WriteBytes(victim.Path(), "keep");
  // A link left by an earlier broken run would make create_symlink throw. Removing it takes away
  // the link, not the file it points to.
  std::filesystem::remove(planted);
  // The first argument is the target, so a write to the planted name would land in the victim and
  // replace "keep".
  std::filesystem::create_symlink(victim.Path(), planted);
  TfrxReport report;
  // Only the base name matters, so the folder need not exist: vemora-slave-report.xml becomes
  // vemora-slave-report.pdf.
  report.SetFileName(u"/somewhere/vemora-slave-report.xml");
  auto f = frxCreateNoRegister<TfrxPDFExport>();
  f->SetReport(&report);
  f->SetSlaveExport(true);
  ASSERT_TRUE(f->Start());
  f->Finish();
  const std::filesystem::path written(UnicodeToUtf8(f->FileName()));
  EXPECT_EQ(written.filename(), "vemora-slave-report.pdf");
  // parent_path drops the final slash while the shared folder's name has one, so it is put back;
  // without it the two would differ even for the same folder.
  EXPECT_NE(written.parent_path().string() + "/", shared);
  // The mask drops the set-id and sticky bits. What is left must be exactly the owner's read,
  // write and search rights (0700).
  EXPECT_EQ(std::filesystem::status(written.parent_path()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  std::ifstream in(victim.Path());
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "keep");
  std::filesystem::remove(planted);
  std::filesystem::remove_all(written.parent_path());
}

TEST(PdfFilter, OpenAfterExportOpensTheFile) {
  TempFile pdf(".pdf");
  TempFile record(".txt");
  TempFile opener(".sh");
  {
    // The inner block closes the stream, so the script is complete on disk before anything runs
    // it.
    std::ofstream s(opener.Path());
    // The script records its first argument with no newline added; the quotes keep a path with
    // spaces in one piece.
    s << "#!/bin/sh\nprintf '%s' \"$1\" > " << record.Path() << "\n";
  }
  std::filesystem::permissions(opener.Path(), std::filesystem::perms::owner_all);
  SetShellOpener(opener.Path());
  auto f = frxCreateNoRegister<TfrxPDFExport>();
  f->SetFileName(Utf8ToUnicode(pdf.Path()));
  f->SetOpenAfterExport(true);
  ASSERT_TRUE(f->Start());
  f->Finish();
  SetShellOpener("");
  std::string opened;
  // The opener is a separate process and may finish after Finish returns, so the record is polled
  // up to 200 times at 10 ms, about two seconds, stopping at the first text read.
  for (int i = 0; i < 200 && opened.empty(); ++i) {
    usleep(10000);
    std::ifstream in(record.Path());
    std::getline(in, opened);
  }
  EXPECT_EQ(opened, pdf.Path());
}

// A caller's stream that refuses every write from the Nth on.
class FailingStream : public TMemoryStream {
 public:
  explicit FailingStream(int FailAt) : FFailAt(FailAt) {}
  int64_t Write(const void* buffer, int64_t count) override {
    // The count goes up before the test, so FailAt 1 refuses the first write and FailAt 3 lets two
    // through. Refusal is reported as zero bytes written, not by an exception.
    if (++FWrites >= FFailAt) return 0;
    return TMemoryStream::Write(buffer, count);
  }

 private:
  int FFailAt;
  int FWrites = 0;
};

TEST(PdfFilter, WriteErrorsFollowTheSilentMode) {
  int boxes = 0;
  // The handler holds a reference to the local counter, so it must be cleared before this test
  // returns.
  frxSetErrorBoxHandler([&](const UnicodeString&, const UnicodeString&) { ++boxes; });
  // The document takes eleven writes: a failure at each of them is reported once, listed in
  // every mode and shown in a box outside silent mode; at the 100th nothing fails.
  for (const TfrxSilentMode mode : {simSilent, simMessageBoxes}) {
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 100}) {
      boxes = 0;
      TfrxReport report;
      report.EngineOptions()->SetNewSilentMode(mode);
      auto f = frxCreateNoRegister<TfrxPDFExport>();
      f->SetReport(&report);
      FailingStream out(n);
      f->SetStream(&out);
      auto page = A4Page(10);
      page->SetColor(0xFF);
      ASSERT_TRUE(f->Start());
      f->StartPage(page.get(), 0);
      f->FinishPage(page.get(), 0);
      f->Finish();
      // The stream is declared after the filter and so destroyed first; detaching it keeps the
      // filter from holding a dead pointer.
      f->SetStream(nullptr);
      // One failure, listed once; the export still ran to its end.
      EXPECT_EQ(report.Errors()->Count(), n == 100 ? 0 : 1) << n;
      // The condition groups as (n == 100 || silent) ? 0 : 1, so n = 4 with message boxes expects
      // one box and in silent mode none.
      EXPECT_EQ(boxes, n == 100 || mode == simSilent ? 0 : 1) << n;
      // The filter's object list must be empty after Finish, whether or not a write failed.
      EXPECT_EQ(f->ObjectsCount(), 0) << n;
    }
  }
  frxSetErrorBoxHandler({});
  TfrxReport report;
  report.EngineOptions()->SetNewSilentMode(simReThrow);
  auto f = frxCreateNoRegister<TfrxPDFExport>();
  f->SetReport(&report);
  // The very first write fails, and it happens inside Start, so the exception must leave Start
  // itself.
  FailingStream out(1);
  f->SetStream(&out);
  EXPECT_THROW(f->Start(), Exception);
  f->SetStream(nullptr);
}

TEST(PdfFilter, ExportThroughTheDriverIsAcceptedByQpdf) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf not installed";
  auto f = frxCreateNoRegister<TfrxPDFExport>();
  auto a = A4Page(10);
  auto b = A4Page(5);
  b->SetOrientation(poLandscape);
  b->SetColor(0xEEEEEE);
  const std::string pdf = ExportPages(*f, {a.get(), b.get()});
  int rc = -1;
  const std::string out = QpdfCheck(pdf, &rc);
  EXPECT_EQ(rc, 0) << out;
  // The landscape page must come out wider than tall. The sizes are in points: 1123 pixels at 96
  // per inch give 1123 * 0.75 = 842.25.
  EXPECT_NE(pdf.find("/MediaBox [0 0 842.25 595.50 ]"), std::string::npos);
}

}  // namespace
}  // namespace vemora
