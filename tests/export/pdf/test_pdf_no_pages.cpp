// A report without pages still gives a document every reader opens, and a failing export
// leaves its message in the report's error list, with or without a box.

#include <cmath>
#include <filesystem>
#include <regex>

#include "PdfFixtures.h"
#include "engine/frxEngine.h"
#include "platform/rtl/SysUtils.h"
#include "report/Utils.h"
#include "report/frxPages.h"
#include "report/frxReport.h"

namespace vemora {
namespace {

using namespace pdf_testing;

// A scratch folder that removes itself with its content.
class ScratchFolder {
 public:
  ScratchFolder() {
    char tmpl[] = "/tmp/vemora_pdf_noXXXXXX";
    FPath = mkdtemp(tmpl);
  }
  ~ScratchFolder() { std::filesystem::remove_all(FPath); }
  std::string File(const std::string& Name) const { return FPath + "/" + Name; }

 private:
  std::string FPath;
};

// Counts the error boxes shown while it lives.
class BoxCounter {
 public:
  BoxCounter() {
    frxSetErrorBoxHandler([this](const UnicodeString&, const UnicodeString& message) {
      ++Count;
      Last = UnicodeToUtf8(message);
    });
  }
  ~BoxCounter() { frxSetErrorBoxHandler({}); }
  int Count = 0;
  std::string Last;
};

class PdfNoPages : public ::testing::Test {
 protected:
  // The engine is registered before the report is made: the report takes its page store then.
  PdfNoPages() : report((frxRegisterEngine(), nullptr)) {}
  void Quiet(TfrxPDFExport& f) {
    f.SetShowDialog(false);
    f.SetShowProgress(false);
  }

  ScratchFolder Dir;
  TfrxReport report;
};

struct EmptyCase {
  const char* name;
  int paper;  // 0: no template page (the default paper, A4); 256: 100 x 150 mm
  bool landscape;
  const char* userPassword;
  const char* ownerPassword;
  bool pdfA;
  bool outline;
  double widthMM, heightMM;  // the page pdfinfo must report
};

const EmptyCase kEmptyCases[] = {
    {"plain", 0, false, "", "", false, false, 210, 297},
    {"a5_landscape_user_password_outline", 11, true, "user", "", false, true, 210, 148},
    {"custom_owner_password", 256, false, "", "owner", false, false, 100, 150},
    {"a4_pdfa_with_passwords_outline", 9, false, "user", "owner", true, true, 210, 297},
};

TEST_F(PdfNoPages, OnePageOfTheReportsPaperInEveryReader) {
  if (!HaveTool("qpdf") || !HaveTool("pdfinfo") || !HaveTool("pdftoppm"))
    GTEST_SKIP() << "qpdf or poppler-utils not installed";
  report.EngineOptions()->SetSilentMode(true);
  for (const EmptyCase& c : kEmptyCases) {
    SCOPED_TRACE(c.name);
    report.Clear();
    if (c.paper != 0) {
      auto* page = new TfrxReportPage(&report);
      if (c.paper == 256) {
        page->SetPaperWidth(100);
        page->SetPaperHeight(150);
      } else {
        page->SetPaperSize(c.paper);
      }
      if (c.landscape) page->SetOrientation(poLandscape);
    }
    ASSERT_EQ(report.PreviewPages()->Count(), 0);
    TfrxPDFExport pdf(TfrxNoRegister{});
    Quiet(pdf);
    pdf.SetUserPassword(c.userPassword);
    pdf.SetOwnerPassword(c.ownerPassword);
    pdf.SetPdfA(c.pdfA);
    pdf.SetOutline(c.outline);
    const std::string file = Dir.File(std::string(c.name) + ".pdf");
    pdf.SetFileName(Utf8ToUnicode(file));
    report.Errors()->Clear();
    EXPECT_TRUE(report.Export(&pdf));
    EXPECT_EQ(report.Errors()->Count(), 0) << UnicodeToUtf8(report.Errors()->Text());

    // A user password is asked for by every reader; PDF/A writes no protection at all.
    const std::string password = c.pdfA ? "" : c.userPassword;
    int rc = -1;
    const std::string qpdf =
        RunCommand("qpdf" + (password.empty() ? "" : " --password=" + password) + " --check " + file + " 2>&1", &rc);
    EXPECT_EQ(rc, 0) << qpdf;
    const std::string info =
        RunCommand("pdfinfo" + (password.empty() ? "" : " -upw " + password) + " " + file + " 2>&1", &rc);
    EXPECT_EQ(rc, 0) << info;
    EXPECT_EQ(info.find("Error"), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_EQ(info.find("Encrypted:       yes") != std::string::npos, (*c.userPassword || *c.ownerPassword) && !c.pdfA)
        << info;
    std::smatch size;
    ASSERT_TRUE(std::regex_search(info, size, std::regex("Page size: +([0-9.]+) x ([0-9.]+) pts"))) << info;
    // Pages are whole report pixels: within one pixel (0.75 pt) of the paper.
    EXPECT_NEAR(std::stod(size[1]), c.widthMM * 72 / 25.4, 0.75);
    EXPECT_NEAR(std::stod(size[2]), c.heightMM * 72 / 25.4, 0.75);
    const std::string render = RunCommand("pdftoppm -r 10 -png" + (password.empty() ? "" : " -upw " + password) +
                                              " " + file + " " + Dir.File(c.name) + " 2>&1",
                                          &rc);
    EXPECT_EQ(rc, 0) << render;
    EXPECT_EQ(render.find("Error"), std::string::npos) << render;
    EXPECT_TRUE(std::filesystem::exists(Dir.File(std::string(c.name) + "-1.png"))) << render;
  }
}

// The file cannot be created in a folder that does not exist: the message names the file, goes
// into the report's list in every mode, and a box shows it only outside silent mode.
TEST_F(PdfNoPages, AFailingExportLeavesItsMessageInTheErrorList) {
  for (const TfrxSilentMode mode : {simSilent, simMessageBoxes}) {
    SCOPED_TRACE(static_cast<int>(mode));
    report.EngineOptions()->SetNewSilentMode(mode);
    BoxCounter boxes;
    TfrxPDFExport pdf(TfrxNoRegister{});
    Quiet(pdf);
    pdf.SetFileName(Utf8ToUnicode(Dir.File("no-such-folder/out.pdf")));
    report.Errors()->Clear();
    report.Export(&pdf);
    ASSERT_EQ(report.Errors()->Count(), 1);
    EXPECT_NE(UnicodeToUtf8(report.Errors()->Get(0)).find("no-such-folder/out.pdf"), std::string::npos)
        << UnicodeToUtf8(report.Errors()->Text());
    EXPECT_FALSE(std::filesystem::exists(Dir.File("no-such-folder")));
    EXPECT_EQ(boxes.Count, mode == simSilent ? 0 : 1);
    if (mode != simSilent) EXPECT_EQ(boxes.Last, UnicodeToUtf8(report.Errors()->Get(0)));
  }
  // Raised again, the error reaches the caller, and the list still holds it.
  report.EngineOptions()->SetNewSilentMode(simReThrow);
  TfrxPDFExport pdf(TfrxNoRegister{});
  Quiet(pdf);
  pdf.SetFileName(Utf8ToUnicode(Dir.File("no-such-folder/out.pdf")));
  report.Errors()->Clear();
  EXPECT_THROW(report.Export(&pdf), Exception);
  EXPECT_EQ(report.Errors()->Count(), 1);
}

}  // namespace
}  // namespace vemora
