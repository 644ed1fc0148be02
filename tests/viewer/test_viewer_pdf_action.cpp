// The viewer's PDF action and tool button on the offscreen platform: they prepare the report
// afresh and write it through the window's PDF export component.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "viewer/uVMReportViewer.h"

using namespace vemora;
namespace fs = std::filesystem;

namespace {

// A profile folder with Torvel/Vemora/vemora.db holding one template; ALLUSERSPROFILE points
// at it while the object lives.
class PdfActionProfile {
 public:
  explicit PdfActionProfile(const std::string& xml) {
    char tmpl[] = "/tmp/vemora_viewer_pdf_XXXXXX";
    Root = mkdtemp(tmpl);
    fs::create_directories(Root + "/Torvel/Vemora");
    sqlite3* db = nullptr;
    sqlite3_open((Root + "/Torvel/Vemora/vemora.db").c_str(), &db);
    const std::string sql = "CREATE TABLE TbReportForms (ID INTEGER, NAME TEXT, REPORTDATA BLOB);"
                            "INSERT INTO TbReportForms VALUES (1, 'a', '" + xml + "');";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    const char* old = std::getenv("ALLUSERSPROFILE");
    FOld = old ? old : "";
    FHadOld = old != nullptr;
    setenv("ALLUSERSPROFILE", Root.c_str(), 1);
  }
  ~PdfActionProfile() {
    if (FHadOld) setenv("ALLUSERSPROFILE", FOld.c_str(), 1);
    else unsetenv("ALLUSERSPROFILE");
    fs::remove_all(Root);
  }
  std::string Root;

 private:
  std::string FOld;
  bool FHadOld = false;
};

TEST(ViewerPdfAction, ToolButtonWritesTheFile) {
  Application();
  PdfActionProfile p(
      "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><TfrxReport Version=\"5.6.18\">"
      "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\">"
      "<TfrxReportTitle Name=\"ReportTitle1\" Height=\"40\" Top=\"0\" Width=\"718\">"
      "<TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"400\" Height=\"20\" Font.Name=\"Arial\""
      " Font.Height=\"-13\" Text=\"Отчёт в PDF\"/></TfrxReportTitle></TfrxReportPage></TfrxReport>");
  SetMessageBoxHook([](const UnicodeString& text, const UnicodeString&, uint32_t) {
    ADD_FAILURE() << UnicodeToUtf8(text);
    return IDOK;
  });
  {
    TFormReportViewer w;
    TfrxPDFExport* pdf = w.frxPDFExport;
    ASSERT_NE(pdf, nullptr);
    w.LoadReportFromDB();
    // The options dialog is the filter's own; here the file is given directly.
    const std::string file = p.Root + "/out.pdf";
    pdf->SetShowDialog(false);
    pdf->SetFileName(Utf8ToUnicode(file));
    w.tbExportDPF->Click();
    std::ifstream in(file, std::ios::binary);
    std::string head(8, '\0');
    in.read(head.data(), 8);
    EXPECT_EQ(head, "%PDF-1.5");
  }
  SetMessageBoxHook({});
}

}  // namespace
