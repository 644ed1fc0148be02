// The viewer window and the exported entry on the offscreen platform, over SQLite files made by
// each test.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "export/csv/frxExportCSVDialog.h"
#include "platform/rtl/SysUtils.h"
#include "preview/LwDialogs.h"
#include "report/frxMemoView.h"
#include "viewer/ViewerIcons.h"
#include "viewer/uVMReportViewer.h"
#include "viewer/ulibVMReport.h"
#include "report/frxPages.h"

using namespace vemora;
namespace fs = std::filesystem;

namespace {

// A profile folder with Torvel/Vemora/vemora.db built from SQL.
class Profile {
 public:
  // With empty SQL only the folders are made and no database file, which gives the setting for the
  // missing database test.
  explicit Profile(const std::string& sql) {
    // mkdtemp replaces the X characters in place, so the template must be a writable array and not
    // a pointer to a literal.
    char tmpl[] = "/tmp/vemora_viewer_XXXXXX";
    Root = mkdtemp(tmpl);
    fs::create_directories(Root + "/Torvel/Vemora");
    if (sql.empty()) return;
    sqlite3* db = nullptr;
    sqlite3_open((Root + "/Torvel/Vemora/vemora.db").c_str(), &db);
    char* err = nullptr;
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    // ADD_FAILURE records the error without returning, so the message is still freed and the
    // database closed. Freeing a null message does nothing.
    if (err) ADD_FAILURE() << err;
    sqlite3_free(err);
    sqlite3_close(db);
  }
  // Tests declare the profile before the window. Locals are destroyed in reverse order, so the
  // window is gone before its database folder is deleted.
  ~Profile() { fs::remove_all(Root); }
  std::string Root;
};

const char* kTable = "CREATE TABLE TbReportForms (ID INTEGER, NAME TEXT, REPORTDATA BLOB);";

// Records every message the window shows: message boxes and the message dialog.
class Messages {
 public:
  // The hooks capture this, so the object has to stay where it is while they are set. Tests make
  // it before the window, because the window's constructor can already report a failed connection.
  Messages() {
    SetMessageBoxHook([this](const UnicodeString& text, const UnicodeString&, uint32_t) {
      Boxes.push_back(text);
      return IDOK;
    });
    SetLwDialogHook([this](TMessageForm& f) {
      // Caption and text are joined into one string, so one comparison covers both, as with
      // "Ошибка: В базе данных нет доступного отчета".
      Dialogs.push_back(f.Caption() + u": " + f.Message->Caption());
      return int(mrOk);
    });
  }
  ~Messages() {
    // The hooks are emptied rather than put back to earlier ones, so two Messages objects must not
    // be alive at once.
    SetMessageBoxHook({});
    SetLwDialogHook({});
  }
  std::vector<UnicodeString> Boxes, Dialogs;
};

class Viewer : public ::testing::Test {
 protected:
  void SetUp() override {
    Application();
    // The value is copied because a later setenv may invalidate the pointer from getenv. FHadOld
    // tells an unset variable from one set to an empty text, which FOld alone cannot.
    const char* old = std::getenv("ALLUSERSPROFILE");
    FOld = old ? old : "";
    FHadOld = old != nullptr;
  }
  void TearDown() override {
    if (FHadOld) setenv("ALLUSERSPROFILE", FOld.c_str(), 1);
    else unsetenv("ALLUSERSPROFILE");
  }
  // Closes the active modal form after Ms milliseconds (and keeps trying).
  static std::unique_ptr<TTimer> CloseSoon(int Ms, std::function<void(TForm*)> before = {}) {
    auto t = std::make_unique<TTimer>(nullptr);
    t->SetInterval(Ms);
    // The callback runs after this method has returned, so it holds its own copy of before. A tick
    // that finds no active form does nothing, and the timer stays enabled, so a window that opens
    // late is closed by a later tick.
    t->OnTimer = [before](TComponent*) {
      if (TForm* f = Application().ActiveForm()) {
        if (before) before(f);
        f->Close();
      }
    };
    t->SetEnabled(true);
    return t;
  }
  std::string FOld;
  bool FHadOld = false;
};

TEST_F(Viewer, WindowTextsActionsAndToolBar) {
  // The braces matter: with round brackets this line would declare a function taking a string
  // parameter called kTable, not an object.
  Profile p{std::string(kTable)};
  setenv("ALLUSERSPROFILE", p.Root.c_str(), 1);
  Messages m;
  TFormReportViewer w;
  EXPECT_EQ(w.Caption(), u"Спецификация лотков и систем крепления");
  EXPECT_EQ(w.ClientWidth(), 839);
  EXPECT_EQ(w.ClientHeight(), 628);
  // The expected state of one action. An Image of -1 lies outside the 24 slots of the image list
  // and so stands for no picture.
  struct Row {
    TAction* A;
    const char16_t* Caption;
    const char16_t* Hint;
    int Image;
    bool Visible;
  };
  const Row rows[] = {
      {w.acrPrint, u"acrPrint", u"Печать (Ctrl+P)", 10, true},
      {w.acExportXLS, u"Экспортировать в формат Excel (xls)", u"Экспортировать в формат xls  (Excel 97/2000/XP)", 19,
       false},
      {w.acrExporExcelXML, u"Экспортировать в формат xlsx  (Excel  2007 XML)",
       u"Экспортировать в формат xlsx  (Excel  2007 XML)", 19, true},
      {w.acrExportWord, u"Экспортировать в формат doc (Word)", u"Экспортировать в формат doc (Word табличный)", 20, true},
      {w.acrExportODS, u"Экспортировать в формат ods (Open Office)", u"Экспортировать в формат ods (Open Office)", -1,
       true},
      {w.acrExportCSV, u"Экспорт в формат с разделитялами (CSV)", u"Экспорт в формат с разделитялами (CSV)", -1, true},
      {w.acrExportPDF, u"Экспортировать в формат pdf", u"Экспортировать в формат pdf", 21, true},
      {w.acFit2Page, u"Страница целиком", u"Страница целиком", 22, true},
      {w.acWidthPage, u"По ширине", u"По ширине", 23, true},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.A->Caption, r.Caption);
    EXPECT_EQ(r.A->Hint, r.Hint) << UnicodeToUtf8(r.Caption);
    EXPECT_EQ(r.A->ImageIndex, r.Image);
    EXPECT_EQ(r.A->Visible, r.Visible);
    EXPECT_EQ(r.A->Category, u"Report");
    // No action carries a shortcut, not even the print action, whose hint mentions Ctrl+P.
    EXPECT_EQ(r.A->ShortCut, 0u);
  }
  // The count must hold before the loop below reads buttons 0 to 5.
  ASSERT_EQ(w.tbarReport->ButtonCount(), 6);
  // The null pointer at index 3 stands for a button without an action, between the export and the
  // zoom buttons.
  const TAction* bound[] = {w.acrPrint, w.acrExporExcelXML, w.acrExportPDF, nullptr, w.acWidthPage, w.acFit2Page};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(w.tbarReport->Buttons(i)->Action(), bound[i]) << i;
  EXPECT_EQ(w.tbSep1->Style(), tbsSeparator);
  EXPECT_EQ(w.tbExport->DropdownMenu(), w.pupmExport);
  ASSERT_EQ(w.pupmExport->Count(), 5);
  const TAction* menu[] = {w.acrExporExcelXML, w.acrExportODS, w.acrExportCSV, w.acrExportWord, w.acrExportPDF};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(w.pupmExport->Items(i)->Action(), menu[i]);
    // The xls action is hidden and must not be reachable through the export menu either.
    EXPECT_NE(w.pupmExport->Items(i)->Action(), w.acExportXLS);
  }
  EXPECT_EQ(w.stbarReport->PanelCount(), 2);
  EXPECT_EQ(w.stbarReport->PanelWidth(0), 300);
  EXPECT_EQ(w.stbarReport->PanelWidth(1), 50);
  EXPECT_EQ(w.ilImages32->Count(), 24);
  EXPECT_EQ(w.ilImages32->Width(), 32);
  EXPECT_EQ(w.frxReport->PreviewOptions()->FZoomMode, zmWholePage);
  EXPECT_EQ(w.frxReport->Preview(), w.Preview);
  EXPECT_TRUE(m.Boxes.empty());
}

TEST_F(Viewer, DatabasePathFromTheProfile) {
  Messages m;
  struct Case {
    const char* Env;
    const char16_t* Path;
  };
  // A trailing slash in the variable must not be doubled in the path, and an empty variable counts
  // as an unset one: both fall back to /var/lib.
  for (const Case c : {Case{"/srv/profile", u"/srv/profile/Torvel/Vemora/vemora.db"},
                       Case{"/srv/profile/", u"/srv/profile/Torvel/Vemora/vemora.db"},
                       Case{nullptr, u"/var/lib/Torvel/Vemora/vemora.db"},
                       Case{"", u"/var/lib/Torvel/Vemora/vemora.db"}}) {
    // The variable is set before the window is made, since the constructor already tries to
    // connect. Each case therefore needs a window of its own.
    if (c.Env) setenv("ALLUSERSPROFILE", c.Env, 1);
    else unsetenv("ALLUSERSPROFILE");
    TFormReportViewer w;
    EXPECT_EQ(w.DatabasePath(), c.Path);
  }
  // None of these files exists: each window reported its failed connection once.
  EXPECT_EQ(m.Boxes.size(), 4u);
}

TEST_F(Viewer, TemplateRowsDecideTheMessage) {
  struct Case {
    std::string Sql;
    bool Message;
  };
  // A row with an ID counts as a report even when its template is null, and then the report just
  // stays empty. The dialog appears when there is no row or the ID is null.
  const Case cases[] = {
      {"", true},                                                      // empty table
      {"INSERT INTO TbReportForms VALUES (NULL, 'x', 'y');", true},    // null ID
      {"INSERT INTO TbReportForms VALUES (7, 'x', NULL);", false},     // null REPORTDATA
  };
  for (const Case& c : cases) {
    Profile p(std::string(kTable) + c.Sql);
    setenv("ALLUSERSPROFILE", p.Root.c_str(), 1);
    // A new recorder for each case starts the counts at zero again.
    Messages m;
    TFormReportViewer w;
    w.LoadReportFromDB();
    if (c.Message) {
      ASSERT_EQ(m.Dialogs.size(), 1u) << c.Sql;
      EXPECT_EQ(m.Dialogs[0], u"Ошибка: В базе данных нет доступного отчета");
    } else {
      EXPECT_TRUE(m.Dialogs.empty()) << c.Sql;
    }
    EXPECT_TRUE(m.Boxes.empty()) << c.Sql;
    EXPECT_EQ(w.frxReport->PagesCount(), 0);
  }
}

TEST_F(Viewer, TheFirstRowsTemplateIsRead) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><TfrxReport Version=\"5.6.18\" "
      "ReportOptions.Name=\"Спецификация\"><TfrxReportPage Name=\"Page1\"/></TfrxReport>";
  // The row inserted first has ID 3 and the second has ID 1 with a null template. Finding the page
  // and the report name below shows that the lower ID does not win.
  Profile p(std::string(kTable) + "INSERT INTO TbReportForms VALUES (3, 'a', '" + xml +
            "'); INSERT INTO TbReportForms VALUES (1, 'b', NULL);");
  setenv("ALLUSERSPROFILE", p.Root.c_str(), 1);
  Messages m;
  TFormReportViewer w;
  w.LoadReportFromDB();
  EXPECT_TRUE(m.Dialogs.empty());
  EXPECT_EQ(w.frxReport->ReportOptions()->FName, u"Спецификация");
  // The cast gives null both for a missing object and for one of another class, so this one check
  // covers the two.
  EXPECT_NE(dynamic_cast<TfrxReportPage*>(w.frxReport->FindObject(u"Page1")), nullptr);
}

TEST_F(Viewer, StatusTextsKeysWheelAndZoomActions) {
  Profile p{std::string(kTable)};
  setenv("ALLUSERSPROFILE", p.Root.c_str(), 1);
  Messages m;
  TFormReportViewer w;
  // The event handlers are called directly, without showing the window or preparing the report, so
  // every page number and count in the texts is 0.
  w.frxReportProgressStop(w.frxReport.get(), ptRunning, 0);
  EXPECT_EQ(w.stbarReport->PanelText(0), u"Всего страниц: 0");
  w.PreviewPageChanged(w.Preview, 0);
  EXPECT_EQ(w.stbarReport->PanelText(0), u"Страница 0 из 0");
  EXPECT_EQ(w.stbarReport->PanelText(1), u"");
  w.acWidthPage->Execute();
  EXPECT_EQ(w.Preview->ZoomMode(), zmPageWidth);
  w.tbWholePage->Click();
  EXPECT_EQ(w.Preview->ZoomMode(), zmWholePage);
  // It starts as true so that the check below proves the handler itself wrote false.
  bool handled = true;
  w.Preview->SetZoom(1);
  // One wheel notch of 120 with Ctrl held takes the zoom from 1 to 1.1; the tolerance absorbs
  // floating-point rounding.
  w.FormMouseWheel(&w, ssCtrl, 120, 0, 0, handled);
  EXPECT_FALSE(handled);
  EXPECT_NEAR(w.Preview->Zoom(), 1.1, 1e-9);
  for (uint16_t key : {VK_END, VK_HOME, VK_PRIOR, VK_NEXT}) {
    // The handler gets a copy, so a key that it changed would differ from the original. With no
    // pages loaded, the page number has to stay 0 after each key.
    uint16_t k = key;
    w.FormKeyDown(&w, k, ssShift);
    EXPECT_EQ(k, key);  // not consumed
    EXPECT_EQ(w.Preview->PageNo(), 0);
  }
}

TEST_F(Viewer, ShownWindowPreparesOnceAndEscCloses) {
  // The null template lets the window open on an empty report without the message dialog, so
  // nothing but the Esc key ends it.
  Profile p(std::string(kTable) + "INSERT INTO TbReportForms VALUES (1, 'a', NULL);");
  setenv("ALLUSERSPROFILE", p.Root.c_str(), 1);
  Messages m;
  TFormReportViewer w;
  w.LoadReportFromDB();
  UnicodeString status;
  auto t = std::make_unique<TTimer>(nullptr);
  // The delay leaves the shown window time to run its preparation before the status text is read.
  t->SetInterval(300);
  t->OnTimer = [&](TComponent*) {
    // The text is taken before Esc is sent, while the window is still open. ShowModal returns only
    // after that key has closed it.
    status = w.stbarReport->PanelText(0);
    uint16_t esc = VK_ESCAPE;
    w.FormKeyDown(&w, esc, 0);
  };
  t->SetEnabled(true);
  w.ShowModal();
  t->SetEnabled(false);
  EXPECT_FALSE(w.Showing());
  // The preparation ran: its stop event, then the preview's page report.
  EXPECT_EQ(status, u"Страница 0 из 0");
  EXPECT_TRUE(m.Boxes.empty());
}

// A template with one memo on a title band; Script replaces the report's script text.
std::string MemoTemplate(const std::string& Text, const std::string& Script = "begin&#13;&#10;end.") {
  // Text and Script go into XML attributes as they are, so callers must escape them first. The
  // default script writes its line break as character references, because an XML parser turns a
  // raw line break in an attribute into a space.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport ScriptLanguage=\"PascalScript\" ScriptText.Text=\"" +
         Script +
         "\"><TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\"><TfrxReportTitle "
         "Name=\"ReportTitle1\" Top=\"20\" Width=\"700\" Height=\"40\"><TfrxMemoView Name=\"Memo1\" Left=\"10\" "
         "Top=\"10\" Width=\"200\" Height=\"20\" Text=\"" +
         Text + "\"/></TfrxReportTitle></TfrxReportPage></TfrxReport>";
}

void LoadTemplate(TfrxReport& Report, const std::string& Xml) {
  TMemoryStream s;
  s.WriteString(Xml);
  // Writing leaves the position at the end of the stream, so without going back to 0 the report
  // would find nothing to read.
  s.SetPosition(0);
  Report.LoadFromStream(s);
}

TEST_F(Viewer, AFailedPreparationEndsTheExportWithoutAnExportMessage) {
  Profile p(std::string(kTable) + "INSERT INTO TbReportForms VALUES (1, 'a', NULL);");
  setenv("ALLUSERSPROFILE", p.Root.c_str(), 1);
  Messages m;
  TFormReportViewer w;
  // The script has no expression after the assignment sign, so it cannot compile and every
  // preparation of this report fails.
  LoadTemplate(*w.frxReport, MemoTemplate("x", "begin x := ; end."));
  EXPECT_FALSE(w.frxReport->PrepareReport(true));
  // The messages of the preparation just made are dropped, so the loop below looks only at those
  // caused by the exports.
  m.Boxes.clear();
  // CSV is left out because it writes the existing pages and does not prepare the report again.
  for (TAction* a : {w.acrExporExcelXML, w.acrExportODS, w.acrExportWord, w.acrExportPDF, w.acExportXLS}) a->Execute();
  // Only the report's own error reports, never the export message.
  for (const UnicodeString& b : m.Boxes) EXPECT_NE(b.rfind(u"При экспорте возникла ошибка:", 0), 0u) << UnicodeToUtf8(b);
}

TEST_F(Viewer, CsvWritesThePagesOnScreenWithoutPreparingAgain) {
  Profile p(std::string(kTable) + "INSERT INTO TbReportForms VALUES (1, 'a', NULL);");
  setenv("ALLUSERSPROFILE", p.Root.c_str(), 1);
  Messages m;
  TFormReportViewer w;
  EXPECT_EQ(w.frxCSVExport->Separator(), u";");
  EXPECT_FALSE(w.frxCSVExport->OverwritePrompt());
  EXPECT_TRUE(w.frxCSVExport->ShowDialog());
  LoadTemplate(*w.frxReport, MemoTemplate("on screen"));
  // The pages must exist before the memo is changed, otherwise the export would have no earlier
  // text to write.
  ASSERT_TRUE(w.frxReport->PrepareReport(true));
  // A later change of the template is not seen: CSV does not prepare again.
  static_cast<TfrxCustomMemoView*>(w.frxReport->FindObject(u"Memo1"))->SetText(u"changed");

  const std::string out = p.Root + "/out.csv";
  // The hook plays the user who picks a file: it fills in the name and returns true for
  // acceptance.
  SetFileDialogHook([&](TOpenDialog& d) {
    d.FileName = Utf8ToUnicode(out);
    return true;
  });
  auto t = std::make_unique<TTimer>(nullptr);
  t->SetInterval(1);
  t->OnTimer = [&](TComponent*) {
    // Execute does not return while the options dialog is open, so a timer has to press its OK
    // button. The cast passes over other active forms and the case of none.
    if (auto* d = dynamic_cast<TfrxCSVExportDialog*>(Application().ActiveForm())) d->OkB->Click();
  };
  t->SetEnabled(true);
  w.acrExportCSV->Execute();
  t->SetEnabled(false);
  // The hook refers to the local out, so it has to be removed before the test returns.
  SetFileDialogHook(nullptr);
  EXPECT_TRUE(m.Boxes.empty());
  std::ifstream in(out, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The whole file is compared: one memo gives one line ended by CR LF, with no separator and no
  // byte order mark.
  EXPECT_EQ(bytes, "on screen\r\n");
}

TEST_F(Viewer, XlsxPreparesAgainAndWritesTheRebuiltPages) {
  Profile p(std::string(kTable) + "INSERT INTO TbReportForms VALUES (1, 'a', NULL);");
  setenv("ALLUSERSPROFILE", p.Root.c_str(), 1);
  Messages m;
  TFormReportViewer w;
  EXPECT_TRUE(w.frxXLSXExport->OverwritePrompt());
  EXPECT_EQ(w.frxXLSXExport->PictureType(), gpPNG);
  EXPECT_TRUE(w.frxXLSXExport->SingleSheet());
  LoadTemplate(*w.frxReport, MemoTemplate("before"));
  ASSERT_TRUE(w.frxReport->PrepareReport(true));
  // The memo is changed after the preparation, as in the CSV test, but here the new text must
  // reach the file, because this action prepares the report again.
  static_cast<TfrxCustomMemoView*>(w.frxReport->FindObject(u"Memo1"))->SetText(u"rebuilt");
  const std::string out = p.Root + "/out.xlsx";
  SetFileDialogHook([&](TOpenDialog& d) {
    d.FileName = Utf8ToUnicode(out);
    return true;
  });
  auto t = std::make_unique<TTimer>(nullptr);
  t->SetInterval(1);
  t->OnTimer = [&](TComponent*) {
    if (TForm* f = Application().ActiveForm()) {
      // The dialog is recognised by its caption, and setting its modal result closes it as its OK
      // button would.
      if (f->Caption() == u"Microsoft Excel 2007 XML") f->SetModalResult(mrOk);
    }
  };
  t->SetEnabled(true);
  w.acrExporExcelXML->Execute();
  t->SetEnabled(false);
  SetFileDialogHook(nullptr);
  EXPECT_TRUE(m.Boxes.empty());
  ASSERT_TRUE(fs::exists(out));
  std::string unzip;
  // An xlsx file is a zip archive, and its shared strings part holds the cell texts. The -p option
  // writes that part to the pipe, without making files.
  FILE* pipe = popen(("unzip -p " + out + " xl/sharedStrings.xml 2>/dev/null").c_str(), "r");
  if (pipe) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) unzip.append(buf, n);
    pclose(pipe);
  }
  // Without an unzip program the shell still starts but prints nothing, so the text checks are
  // skipped and only the file's existence has been tested.
  if (!unzip.empty()) {
    EXPECT_NE(unzip.find("rebuilt"), std::string::npos) << unzip;
    EXPECT_EQ(unzip.find("before"), std::string::npos) << unzip;
  }
}

TEST_F(Viewer, AnUnwritableCsvFileIsReported) {
  Profile p(std::string(kTable) + "INSERT INTO TbReportForms VALUES (1, 'a', NULL);");
  setenv("ALLUSERSPROFILE", p.Root.c_str(), 1);
  Messages m;
  TFormReportViewer w;
  // With the dialog off, the export takes the file name set here. The folders in it do not exist
  // below the fresh profile, so the file cannot be created.
  w.frxCSVExport->SetShowDialog(false);
  w.frxCSVExport->SetFileName(Utf8ToUnicode(p.Root + "/no/such/folder/out.csv"));
  w.acrExportCSV->Execute();
  // Exactly one message is expected, and this stops the test before Boxes[0] would be read from an
  // empty list.
  ASSERT_EQ(m.Boxes.size(), 1u);
  EXPECT_NE(m.Boxes[0].find(u"/no/such/folder/out.csv"), UnicodeString::npos) << UnicodeToUtf8(m.Boxes[0]);
}

TEST_F(Viewer, TheHiddenXlsActionPreparesAgainAndWritesTheWorkbook) {
  Profile p(std::string(kTable) + "INSERT INTO TbReportForms VALUES (1, 'a', NULL);");
  setenv("ALLUSERSPROFILE", p.Root.c_str(), 1);
  Messages m;
  TFormReportViewer w;
  TfrxBIFFExport& x = *w.frxBIFFExport;
  EXPECT_TRUE(x.UseFileCache());
  EXPECT_TRUE(x.ShowProgress());
  EXPECT_TRUE(x.OverwritePrompt());
  EXPECT_FALSE(x.DataOnly());
  EXPECT_TRUE(x.ShowDialog());
  EXPECT_EQ(x.RowHeightScale(), 1.0);
  EXPECT_EQ(x.ChunkSize(), 0);
  EXPECT_EQ(x.Inaccuracy(), 10.0);
  EXPECT_FALSE(x.FitPages());
  EXPECT_TRUE(x.Pictures());
  EXPECT_EQ(x.ParallelPages(), 0);
  // From here the export runs without asking: the options dialog is off and the file name is
  // given, so neither a timer nor a file hook is needed.
  x.SetShowDialog(false);
  const std::string out = p.Root + "/out.xls";
  x.SetFileName(Utf8ToUnicode(out));
  LoadTemplate(*w.frxReport, MemoTemplate("in the workbook"));
  // The report has only been loaded and not prepared, so the action has to build the pages itself
  // before it can write them.
  w.acExportXLS->Execute();
  EXPECT_TRUE(m.Boxes.empty());
  std::ifstream in(out, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 512u);
  EXPECT_EQ(bytes.substr(0, 4), "\xD0\xCF\x11\xE0");
}

TEST_F(Viewer, ShowReportTwiceInOneProcess) {
  Profile p(std::string(kTable) + "INSERT INTO TbReportForms VALUES (1, 'a', NULL);");
  setenv("ALLUSERSPROFILE", p.Root.c_str(), 1);
  Messages m;
  for (int i = 0; i < 2; ++i) {
    // ShowReportViewer returns only when its window closes, so a timer must be running beforehand.
    // The second round shows that nothing left by the first one stops the viewer from opening
    // again.
    auto t = CloseSoon(200);
    ShowReportViewer();
    // The timer is stopped before messages are processed, so it cannot close any other form by
    // then.
    t->SetEnabled(false);
    ProcessMessages();  // delivers the release request
  }
  EXPECT_TRUE(m.Boxes.empty());
  EXPECT_TRUE(m.Dialogs.empty());
}

TEST_F(Viewer, MissingDatabaseReportsAndReturns) {
  Profile p("");
  setenv("ALLUSERSPROFILE", p.Root.c_str(), 1);
  Messages m;
  // No window is expected here; should one open all the same, the timer closes it and the test
  // fails on its checks instead of hanging.
  auto t = CloseSoon(200);
  ShowReportViewer();
  t->SetEnabled(false);
  ProcessMessages();
  // The failed connection while the window is made, then the failed template read; the window
  // is never shown.
  ASSERT_EQ(m.Boxes.size(), 2u);
  EXPECT_NE(m.Boxes[0].find(u"vemora.db"), UnicodeString::npos);
  EXPECT_EQ(m.Boxes[0].rfind(u"Файл базы данных \"", 0), 0u) << UnicodeToUtf8(m.Boxes[0]);
  EXPECT_TRUE(m.Dialogs.empty());
  // SQLite creates a missing file when it opens one by default, so this checks that the failed
  // attempt left no empty database behind.
  EXPECT_FALSE(fs::exists(p.Root + "/Torvel/Vemora/vemora.db"));
}

TEST_F(Viewer, RejectedTemplateShowsOneMessage) {
  Profile p(std::string(kTable) + "INSERT INTO TbReportForms VALUES (1, 'a', 'this is not a template');");
  setenv("ALLUSERSPROFILE", p.Root.c_str(), 1);
  Messages m;
  auto t = CloseSoon(200);
  ShowReportViewer();
  t->SetEnabled(false);
  ProcessMessages();
  // The message may come as a box or as the dialog; only the total is fixed.
  EXPECT_EQ(m.Boxes.size() + m.Dialogs.size(), 1u);
}

TEST_F(Viewer, MissingTableShowsOneMessage) {
  // The database file exists, so connecting succeeds and the single message comes from reading the
  // missing table.
  Profile p("CREATE TABLE Other (A INTEGER);");
  setenv("ALLUSERSPROFILE", p.Root.c_str(), 1);
  Messages m;
  auto t = CloseSoon(200);
  ShowReportViewer();
  t->SetEnabled(false);
  ProcessMessages();
  EXPECT_EQ(m.Boxes.size(), 1u);
  EXPECT_TRUE(m.Dialogs.empty());
}

TEST(ViewerIcons, DrawnImagesAndEmptySlots) {
  Application();
  TImageList list(32, 32);
  FillViewerImages(list);
  ASSERT_EQ(list.Count(), 24);
  for (int i : {viPrint, viSpreadsheet, viWordProcessing, viPdf, viWholePage, viPageWidth}) {
    const TBitmap* b = list.GetBitmap(i);
    ASSERT_NE(b, nullptr);
    // Fuchsia is the mask colour, so every other pixel counts as drawn. More than 100 of the 1024
    // pixels must be, which a blank picture would fail.
    int drawn = 0;
    // The list hands out a const bitmap while Canvas needs a non-const one; the pixels are only
    // read.
    auto& canvas = const_cast<TBitmap*>(b)->Canvas();
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) drawn += canvas.Pixel(x, y) != clFuchsia;
    EXPECT_GT(drawn, 100) << i;
    EXPECT_EQ(list.MaskColor(i), clFuchsia);
  }
}

}  // namespace

namespace {

// A picture of the window on the database of ALLUSERSPROFILE, written to the PNG file named by
// VEMORA_SCREENSHOT (for the documentation).
TEST(ViewerPicture, Screenshot) {
  // This test does not use the Viewer fixture and leaves ALLUSERSPROFILE as it is, so the picture
  // shows the database of the caller's own profile.
  const char* out = std::getenv("VEMORA_SCREENSHOT");
  if (out == nullptr) GTEST_SKIP() << "VEMORA_SCREENSHOT names no output file";
  Application();
  Messages m;
  TFormReportViewer w;
  // As a user would size the window to read a whole A4 page.
  w.SetClientWidth(900);
  w.SetClientHeight(1240);
  w.LoadReportFromDB();
  w.Show();
  // Waits until the report's timer exists and has stopped, the engine is idle and the preview has
  // a page. The null check comes first so that a missing timer is not dereferenced. After 500
  // rounds of 10 ms, about 5 s, it gives up and the checks below decide.
  for (int i = 0; i < 500 && (w.frxReport->Timer() == nullptr || w.frxReport->Timer()->Enabled() ||
                              w.frxReport->Engine()->Running() || w.Preview->PageCount() == 0);
       ++i) {
    ProcessMessages();
    usleep(10000);
  }
  // Another 20 rounds, about 200 ms, let pending painting finish before the picture is taken.
  for (int i = 0; i < 20; ++i) {
    ProcessMessages();
    usleep(10000);
  }
  for (const UnicodeString& b : m.Boxes) ADD_FAILURE() << UnicodeToUtf8(b);
  // Only the start of the text is compared, since the number of pages depends on the database.
  EXPECT_EQ(w.stbarReport->PanelText(0).rfind(u"Страница 1 из ", 0), 0u);
  EXPECT_TRUE(w.SaveScreenshot(Utf8ToUnicode(out)));
  w.Hide();
}

// The window at its own size showing a whole page, as it opens (for the documentation: the
// letters of the small text stay evenly spaced), written into VEMORA_SCREENSHOT_DIR.
TEST(ViewerPicture, WholePageAtTheWindowsOwnSize) {
  const char* dir = std::getenv("VEMORA_SCREENSHOT_DIR");
  if (dir == nullptr) GTEST_SKIP() << "VEMORA_SCREENSHOT_DIR names no folder";
  Application();
  Messages m;
  TFormReportViewer w;
  // No size is set, unlike in the test above, so the page is fitted into the window as it opens.
  w.LoadReportFromDB();
  w.Show();
  for (int i = 0; i < 500 && (w.frxReport->Timer() == nullptr || w.frxReport->Timer()->Enabled() ||
                              w.frxReport->Engine()->Running() || w.Preview->PageCount() == 0);
       ++i) {
    ProcessMessages();
    usleep(10000);
  }
  for (int i = 0; i < 20; ++i) {
    ProcessMessages();
    usleep(10000);
  }
  for (const UnicodeString& b : m.Boxes) ADD_FAILURE() << UnicodeToUtf8(b);
  // The waiting and loading must not have moved the zoom away from the whole page mode the window
  // starts with.
  EXPECT_EQ(w.Preview->ZoomMode(), zmWholePage);
  EXPECT_TRUE(w.SaveScreenshot(Utf8ToUnicode(std::string(dir) + "/viewer-whole-page.png")));
  w.Hide();
}

}  // namespace
