// The exported entry end to end on the offscreen platform: the sample database prepared and
// shown, and a template whose dialog page asks for values before the preparation.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/SysUtils.h"
#include "preview/LwDialogs.h"
#include "report/frxDialogControls.h"
#include "report/frxDialogForm.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "viewer/uVMReportViewer.h"
#include "viewer/ulibVMReport.h"

using namespace vemora;
namespace fs = std::filesystem;

namespace {

// ALLUSERSPROFILE pointing at a fresh folder for Torvel/Vemora/vemora.db; restored afterwards.
class RunFixture : public ::testing::Test {
 protected:
  // Sets up the folder and the variable but no database: each test or derived fixture creates its
  // own file at DatabasePath() before calling RunEntry.
  void SetUp() override {
    Application();
    char tmpl[] = "/tmp/vemora_viewer_run_XXXXXX";
    Root = mkdtemp(tmpl);
    fs::create_directories(Root + "/Torvel/Vemora");
    const char* old = std::getenv("ALLUSERSPROFILE");
    HadOld = old != nullptr;
    // Copied now because the setenv below may invalidate the pointer that getenv returned.
    if (old) Old = old;
    setenv("ALLUSERSPROFILE", Root.c_str(), 1);
    // Both hooks answer OK in the user's place and append to the same list, so a test can check
    // for messages without knowing which kind of box showed them.
    SetMessageBoxHook([this](const UnicodeString& text, const UnicodeString&, uint32_t) {
      Messages.push_back(text);
      return IDOK;
    });
    SetLwDialogHook([this](TMessageForm& f) {
      Messages.push_back(f.Message->Caption());
      return int(mrOk);
    });
  }
  // The hooks capture this fixture, so they must be cleared before it is destroyed.
  void TearDown() override {
    SetMessageBoxHook({});
    SetLwDialogHook({});
    if (HadOld) setenv("ALLUSERSPROFILE", Old.c_str(), 1);
    else unsetenv("ALLUSERSPROFILE");
    fs::remove_all(Root);
  }
  std::string DatabasePath() const { return Root + "/Torvel/Vemora/vemora.db"; }

  // Runs the exported entry; Step is called every 20 ms while the viewer window is the active
  // form, until it answers true, then the viewer is closed with Esc. Gives up after 20 s.
  void RunEntry(const std::function<bool(TFormReportViewer&)>& Step) {
    // The timer has no owner and lives on the stack; its handler refers to locals of this
    // function, which stay valid because ShowReportViewer returns only after the viewer has
    // closed.
    TTimer timer(nullptr);
    timer.SetInterval(20);
    int ticks = 0;
    timer.OnTimer = [&](TComponent*) {
      auto* viewer = dynamic_cast<TFormReportViewer*>(Application().ActiveForm());
      // Ticks that find another form active, such as a modal dialog, neither call Step nor count
      // towards the limit.
      if (viewer == nullptr) return;
      // Step is asked first, and only a false answer is counted: 1000 ticks of 20 ms make the 20
      // s, and the next false answer closes the viewer anyway. The expectations after RunEntry
      // then see the initial values of whatever Step did not record.
      if (Step(*viewer) || ++ticks > 1000) {
        // Stopped before the close, so that no later tick calls Step on a window that is going
        // away.
        timer.SetEnabled(false);
        uint16_t esc = VK_ESCAPE;
        viewer->FormKeyDown(viewer, esc, 0);
      }
    };
    timer.SetEnabled(true);
    ShowReportViewer();
    // Covers the case that the viewer closed without the handler having stopped the timer;
    // otherwise it could still fire during ProcessMessages.
    timer.SetEnabled(false);
    ProcessMessages();  // delivers the release request
  }

  std::string Root, Old;
  bool HadOld = false;
  std::vector<UnicodeString> Messages;
};

// The memo texts of prepared page Index, trailing line breaks removed.
std::vector<UnicodeString> PageTexts(TFormReportViewer& W, int Index) {
  std::vector<UnicodeString> texts;
  // A page that cannot be had gives an empty list, so the text expectations fail instead of
  // dereferencing null.
  if (TfrxReportPage* page = W.frxReport->PreviewPages()->GetPage(Index))
    for (TfrxComponent* c : page->AllObjects())
      if (auto* m = dynamic_cast<TfrxCustomMemoView*>(c)) texts.push_back(TrimRight(m->Text()));
  return texts;
}

// Compares whole texts, not parts of them: a memo with anything before or after Text does not
// match.
bool Holds(const std::vector<UnicodeString>& Texts, const UnicodeString& Text) {
  for (const UnicodeString& t : Texts)
    if (t == Text) return true;
  return false;
}

TEST_F(RunFixture, SampleSpecificationIsPreparedAndShown) {
  const std::string build = "sh '" VEMORA_SOURCE_DIR "/samples/build_db.sh' '" + DatabasePath() + "' 2>&1";
  // The shell's exit status is 0 only when the program is found. GTEST_SKIP returns from the test,
  // so the build script is not run without it.
  if (std::system("command -v sqlite3 >/dev/null") != 0) GTEST_SKIP() << "the sqlite3 program is not installed";
  ASSERT_EQ(std::system(build.c_str()), 0);
  UnicodeString caption, status;
  int pages = 0;
  std::vector<UnicodeString> first, last;
  RunEntry([&](TFormReportViewer& w) {
    // rfind with position 0 can match only at the start, which makes it a prefix test. The total
    // after the prefix is unknown here, so the step waits for the engine to stop and for any
    // "Страница 1 из N".
    if (w.frxReport->Engine()->Running() || w.stbarReport->PanelText(0).rfind(u"Страница 1 из ", 0) != 0)
      return false;
    // Everything is copied out while the window exists; the expectations run after RunEntry has
    // closed it.
    caption = w.Caption();
    status = w.stbarReport->PanelText(0);
    pages = w.Preview->PageCount();
    first = PageTexts(w, 0);
    last = PageTexts(w, pages - 1);
    return true;
  });
  EXPECT_TRUE(Messages.empty()) << (Messages.empty() ? "" : UnicodeToUtf8(Messages[0]));
  EXPECT_EQ(caption, u"Спецификация лотков и систем крепления");
  // With two pages or more, first and last come from different pages, and the footers of both ends
  // are checked separately.
  ASSERT_GE(pages, 2);
  EXPECT_EQ(status, u"Страница 1 из " + IntToStr(pages));
  EXPECT_TRUE(Holds(first, u"Спецификация оборудования, изделий и материалов"));
  EXPECT_TRUE(Holds(first, u"Наименование"));
  // The page footer's total is put in when the page is drawn: a page already painted holds it.
  auto footer = [&](const std::vector<UnicodeString>& texts, int page) {
    // For page 1 of 3 either "Страница 1 из [TotalPages#]" or "Страница 1 из 3" is accepted.
    const UnicodeString head = u"Страница " + IntToStr(page) + u" из ";
    return Holds(texts, head + u"[TotalPages#]") || Holds(texts, head + IntToStr(pages));
  };
  EXPECT_TRUE(footer(first, 1));
  EXPECT_TRUE(Holds(last, u"Всего по спецификации:"));
  EXPECT_TRUE(footer(last, pages));
}

// Runs the entry once for each database content. A table without rows and a row with a null ID
// must each give one message, while a row with an ID but a null template must give none; in all
// three cases the window is shown with no pages.
TEST_F(RunFixture, EmptyTableNullIdAndNullTemplateOpenAnEmptyWindow) {
  struct Case {
    const char* Rows;
    bool Message;
  };
  const Case cases[] = {{"", true}, {"INSERT INTO TbReportForms VALUES (NULL, 'x', 'y');", true},
                        {"INSERT INTO TbReportForms VALUES (7, 'x', NULL);", false}};
  for (const Case& c : cases) {
    // Deletes the previous case's database, since CREATE TABLE would fail on an existing table. In
    // the first round there is no file, which fs::remove accepts without an error.
    fs::remove(DatabasePath());
    sqlite3* db = nullptr;
    sqlite3_open(DatabasePath().c_str(), &db);
    const std::string sql = std::string("CREATE TABLE TbReportForms (ID INTEGER, NAME TEXT, REPORTDATA BLOB);") + c.Rows;
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // All cases share the fixture's list, so messages of the previous one must not be counted
    // again.
    Messages.clear();
    bool shown = false;
    // Starts at -1 so that a run that never reached the recording step is told apart from a
    // preview with zero pages.
    int pages = -1;
    RunEntry([&](TFormReportViewer& w) {
      shown = w.Showing();
      // The status text serves as the sign that the viewer has got far enough to be looked at. If
      // it never appears, RunEntry gives up and pages stays -1.
      if (w.stbarReport->PanelText(0).empty()) return false;
      pages = w.Preview->PageCount();
      return true;
    });
    EXPECT_TRUE(shown) << c.Rows;
    EXPECT_EQ(pages, 0) << c.Rows;
    if (c.Message) {
      ASSERT_EQ(Messages.size(), 1u) << c.Rows;
      EXPECT_EQ(Messages[0], u"В базе данных нет доступного отчета");
    } else {
      EXPECT_TRUE(Messages.empty()) << c.Rows;
    }
  }
}

// A dialog page (edit, combo box, check box, OK and Cancel, script handlers named on the
// controls) and a report page whose memos show what was entered.
const char kDialogTemplate[] = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TfrxReport Version="5.6.18" ScriptLanguage="PascalScript" ScriptText.Text="var Clicks: String;&#13;&#10;procedure Button1Click(Sender: Variant);&#13;&#10;begin&#13;&#10;  Clicks := Clicks + 'OK нажата';&#13;&#10;end;&#13;&#10;procedure CheckBox1Click(Sender: Variant);&#13;&#10;begin&#13;&#10;  Clicks := Clicks + 'флажок; ';&#13;&#10;end;&#13;&#10;begin&#13;&#10;end.">
  <TfrxDataPage Name="Data" Width="1000" Height="1000"/>
  <TfrxDialogPage Name="DialogPage1" BorderStyle="bsDialog" Caption="Параметры спецификации" ClientHeight="190" ClientWidth="300">
    <TfrxEditControl Name="Edit1" Left="80" Top="12" Width="200" Height="21" Text="Объект 1"/>
    <TfrxComboBoxControl Name="ComboBox1" Left="80" Top="44" Width="200" Height="21" Items.Text="Лотки&#13;&#10;Крепёж&#13;&#10;Всё" Style="csDropDownList" ItemIndex="2"/>
    <TfrxCheckBoxControl Name="CheckBox1" Left="80" Top="76" Width="150" Height="17" Caption="С итогами" Checked="True" OnClick="CheckBox1Click"/>
    <TfrxButtonControl Name="Button1" Left="124" Top="150" Width="75" Height="25" Caption="OK" Default="True" ModalResult="1" OnClick="Button1Click"/>
    <TfrxButtonControl Name="Button2" Left="206" Top="150" Width="75" Height="25" Cancel="True" Caption="Отмена" ModalResult="2"/>
  </TfrxDialogPage>
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxReportTitle Name="ReportTitle1" Height="120" Left="0" Top="20" Width="718">
      <TfrxMemoView Name="mObject" Left="0" Top="0" Width="500" Height="20" Text="Объект: [Edit1.Text]"/>
      <TfrxMemoView Name="mKind" Left="0" Top="20" Width="500" Height="20" Text="Раздел: [ComboBox1.Text]"/>
      <TfrxMemoView Name="mTotals" Left="0" Top="40" Width="500" Height="20" Text="Итоги: [IIF(CheckBox1.Checked, 'да', 'нет')]"/>
      <TfrxMemoView Name="mEvents" Left="0" Top="60" Width="500" Height="20" Text="[Clicks]"/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>)";

// Adds a stored dialog template to the base fixture. Run drives the viewer through RunEntry, whose
// step does not run while the dialog is the active form; a second timer set by WatchDialog
// therefore answers the dialog, and Run records the outcome when the viewer is active again.
class DialogRun : public RunFixture {
 protected:
  void SetUp() override {
    // Must come first: DatabasePath() is built from Root, and the folder has to exist before
    // SQLite can create the file in it.
    RunFixture::SetUp();
    sqlite3* db = nullptr;
    sqlite3_open(DatabasePath().c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE TbReportForms (ID INTEGER, NAME TEXT, REPORTDATA BLOB);", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO TbReportForms VALUES (1, 'Диалог', ?)", -1, &st, nullptr);
    // The size leaves out the terminating NUL. SQLITE_STATIC makes SQLite use the array without
    // copying it, which holds because the array outlives the statement. Binding also spares
    // escaping the quotes of the script text.
    sqlite3_bind_blob(st, 1, kDialogTemplate, sizeof kDialogTemplate - 1, SQLITE_STATIC);
    sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_close(db);
  }

  // Runs the entry; whenever the dialog page's window is shown modally, Answer fills it in.
  // Records the viewer's state once the preparation after the dialog has ended (or, when it
  // reports nothing, half a second after the dialog closed).
  void Run(const std::function<void(TfrxReport&)>& Answer) {
    int after = 0;
    RunEntry([&](TFormReportViewer& w) {
      // Every preparation reloads the template: each new dialog page gets its own watcher.
      if (auto* page = dynamic_cast<TfrxDialogPage*>(w.frxReport->FindObject(u"DialogPage1")))
        WatchDialog(*w.frxReport, *page, Answer);
      // Nothing is recorded until a dialog has been answered and the preparation that showed it
      // has ended.
      if (Dialogs == 0 || w.frxReport->Engine()->Running()) return false;
      // The counter grows only while the status is empty: 24 ticks wait and the 25th goes on, 25 x
      // 20 ms = 500 ms. This is the way out when no status text ever comes.
      if (w.stbarReport->PanelText(0).empty() && ++after < 25) return false;
      Status = w.stbarReport->PanelText(0);
      Pages = w.Preview->PageCount();
      if (Pages > 0) Texts = PageTexts(w, 0);
      return true;
    });
  }

  // A timer owned by the dialog's window answers it once it is shown modally.
  void WatchDialog(TfrxReport& Report, TfrxDialogPage& Page, const std::function<void(TfrxReport&)>& Answer) {
    // Run calls this on every tick, so a page already watched must not get a second timer.
    if (Watched == &Page) return;
    Watched = &Page;
    auto* timer = new TTimer(Page.DialogForm());
    timer->SetInterval(10);
    // Answer is captured by value because the handler runs after this call has returned; the
    // report and the page are captured by reference and must still exist when the timer fires.
    timer->OnTimer = [this, timer, &Report, &Page, Answer](TComponent*) {
      if (!Page.DialogForm()->Showing() || Application().ActiveForm() != Page.DialogForm()) return;
      // Stopped before answering, so that one dialog is answered and counted once even if messages
      // are processed inside Answer.
      timer->SetEnabled(false);
      ++Dialogs;
      // Read before Answer, whose button click closes the dialog.
      DialogCaption = Page.DialogForm()->Caption();
      Answer(Report);
    };
    timer->SetEnabled(true);
  }

  template <class T>
  static T* Control(TfrxReport& Report, const char16_t* Name) {
    // Null when the object found under Name is not a T; the tests dereference the result directly,
    // so names and types must match kDialogTemplate.
    return dynamic_cast<T*>(Report.FindObject(Name));
  }

  TfrxDialogPage* Watched = nullptr;
  int Dialogs = 0;
  UnicodeString DialogCaption, Status;
  // -1 means that Run never recorded a result; 0 is a real answer, a preview without pages.
  int Pages = -1;
  std::vector<UnicodeString> Texts;
};

TEST_F(DialogRun, ValuesEnteredReachTheReportAndHandlersRun) {
  Run([](TfrxReport& r) {
    Control<TfrxEditControl>(r, u"Edit1")->Edit()->SetText(u"Цех №3, пролёт А-Б");
    // The index counts from zero: 1 selects "Крепёж" from "Лотки", "Крепёж", "Всё", replacing the
    // template's ItemIndex of 2.
    Control<TfrxComboBoxControl>(r, u"ComboBox1")->ComboBox()->SelectItem(1);
    // The box starts checked in the template, so one click clears it and the IIF in mTotals gives
    // "нет". Its handler also adds "флажок; " to Clicks.
    Control<TfrxCheckBoxControl>(r, u"CheckBox1")->CheckBox()->Click();
    // Has to be last, because it closes the dialog. Its handler appends "OK нажата", so the order
    // of the clicks shows in the mEvents memo.
    Control<TfrxButtonControl>(r, u"Button1")->Button()->Click();
  });
  EXPECT_EQ(Dialogs, 1);
  EXPECT_EQ(DialogCaption, u"Параметры спецификации");
  for (auto& m : Messages) ADD_FAILURE() << UnicodeToUtf8(m);
  // Stops here when no page was prepared, since the text checks below would then only repeat that
  // failure.
  ASSERT_EQ(Pages, 1);
  EXPECT_EQ(Status, u"Страница 1 из 1");
  EXPECT_TRUE(Holds(Texts, u"Объект: Цех №3, пролёт А-Б")) << UnicodeToUtf8(Texts.empty() ? u"" : Texts[0]);
  EXPECT_TRUE(Holds(Texts, u"Раздел: Крепёж"));
  EXPECT_TRUE(Holds(Texts, u"Итоги: нет"));
  // The check box's and the OK button's click handlers named in the template ran.
  EXPECT_TRUE(Holds(Texts, u"флажок; OK нажата"));
}

TEST_F(DialogRun, CancelStopsThePreparationWithoutAMessage) {
  Run([](TfrxReport& r) { Control<TfrxButtonControl>(r, u"Button2")->Button()->Click(); });
  EXPECT_EQ(Dialogs, 1);
  for (auto& m : Messages) ADD_FAILURE() << UnicodeToUtf8(m);
  // Exactly 0, not the initial -1, shows that Run did record the viewer's state after the dialog
  // was cancelled.
  EXPECT_EQ(Pages, 0);
}

}  // namespace
