// The viewer as a user meets it: the shown window gets real mouse clicks on its tool bar, keys
// and wheel steps through Qt's event delivery, its print and export dialogs are answered, and
// what the page area shows is read back from the window's pixels.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/CupsPdf.h"
#include "export/common/frxPageRangeDialog.h"
#include "export/pdf/frxPDFExportDialog.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Shell.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/SysUtils.h"
#include "preview/LwDialogs.h"
#include "preview/PrintDialog.h"
#include "preview/frxPreviewWorkspace.h"
#include "report/frxProgress.h"
#include "viewer/uVMReportViewer.h"

using namespace vemora;
namespace fs = std::filesystem;

namespace {

// Three A4 pages; each names itself in large letters ("Лист N") and carries a marker that only
// its own page holds (MARKER-N), for reading the exported files back.
std::string ThreePages() {
  std::string xml = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TfrxReport Version="5.6.18" ReportOptions.Name="Спецификация лотков">
  <TfrxDataPage Name="Data" Width="1000" Height="1000"/>)";
  for (int i = 1; i <= 3; ++i) {
    const std::string n = std::to_string(i);
    xml += R"(<TfrxReportPage Name="Page)" + n +
           R"(" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxReportTitle Name="Title)" + n + R"(" Height="400" Left="0" Top="20" Width="718">
      <TfrxMemoView Name="Big)" + n + R"(" Left="0" Top="0" Width="700" Height="90" Font.Name="Arial" Font.Height="-72" Font.Style="1" Text="Лист )" + n + R"("/>
      <TfrxMemoView Name="Mark)" + n + R"(" Left="0" Top="100" Width="500" Height="30" Font.Name="Arial" Font.Height="-24" Text="MARKER-)" + n + R"("/>
      <TfrxMemoView Name="Line)" + n + R"(" Left="0" Top="140" Width="700" Height="200" Font.Name="Arial" Font.Height="-40" Font.Style="1" Text="Лоток перфорированный ЛП 100x50"/>
      <TfrxMemoView Name="Low)" + n + R"(" Left="0" Top="250" Width="700" Height="12" Font.Name="Arial" Font.Height="-40" Text="Кронштейн настенный КН-200"/>
      <TfrxMemoView Name="Box)" + n + R"(" Left="20" Top="320" Width="600" Height="40" Frame.Typ="15" Frame.Width="4" Text="Шпилька М8"/>
    </TfrxReportTitle>
  </TfrxReportPage>)";
  }
  return xml + "</TfrxReport>";
}

std::string ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Have(const char* Program) {
  return std::system((std::string("command -v ") + Program + " >/dev/null 2>&1").c_str()) == 0;
}

// The text an exported file holds, read the way its format is read.
std::string ExportedText(const std::string& Path, const std::string& Ext) {
  if (Ext == ".csv") return ReadFile(Path);
  if (Ext == ".pdf") return vemora::testing::RunCommand("pdftotext -q '" + Path + "' - 2>/dev/null");
  const char* part = Ext == ".xlsx"   ? "'xl/sharedStrings.xml' 'xl/worksheets/*.xml'"
                     : Ext == ".docx" ? "word/document.xml"
                                      : "content.xml";
  return vemora::testing::RunCommand("unzip -p '" + Path + "' " + part + " 2>/dev/null");
}

void Pump(int Rounds = 5) {
  for (int i = 0; i < Rounds; ++i) {
    ProcessMessages();
    usleep(2000);
  }
}

// Everything public: the table of export actions below drives the fixture.
class ViewerUser : public ::testing::Test {
 public:
  void SetUp() override {
    Application();
    char tmpl[] = "/tmp/vemora_viewer_user_XXXXXX";
    Root = mkdtemp(tmpl);
    fs::create_directories(Root + "/Torvel/Vemora");
    fs::create_directories(Root + "/out");
    const char* old = std::getenv("ALLUSERSPROFILE");
    HadOld = old != nullptr;
    if (old) Old = old;
    setenv("ALLUSERSPROFILE", Root.c_str(), 1);
    const std::string xml = ThreePages();
    sqlite3* db = nullptr;
    sqlite3_open((Root + "/Torvel/Vemora/vemora.db").c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE TbReportForms (ID INTEGER, NAME TEXT, REPORTDATA BLOB);", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO TbReportForms VALUES (1, 'a', ?)", -1, &st, nullptr);
    sqlite3_bind_blob(st, 1, xml.data(), static_cast<int>(xml.size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_close(db);
    SetMessageBoxHook([this](const UnicodeString& text, const UnicodeString& caption, uint32_t) {
      Boxes.push_back(text);
      Captions.push_back(caption);
      return IDOK;
    });
    SetLwDialogHook([this](TMessageForm& f) {
      Boxes.push_back(f.Message->Caption());
      Captions.push_back(f.Caption());
      return int(mrOk);
    });
    W = std::make_unique<TFormReportViewer>();
    W->LoadReportFromDB();
    W->Show();
    W->Widget()->activateWindow();
    WaitForPreparation();
  }
  void TearDown() override {
    Answerer.reset();
    W.reset();
    ProcessMessages();
    SetMessageBoxHook({});
    SetLwDialogHook({});
    SetFileDialogHook({});
    if (HadOld) setenv("ALLUSERSPROFILE", Old.c_str(), 1);
    else unsetenv("ALLUSERSPROFILE");
    fs::remove_all(Root);
  }

  void WaitForPreparation() {
    for (int i = 0; i < 1000 && (W->frxReport->Timer() == nullptr || W->frxReport->Timer()->Enabled() ||
                                 W->frxReport->Engine()->Running() || W->Preview->PageCount() == 0);
         ++i) {
      ProcessMessages();
      usleep(5000);
    }
    Pump();
  }

  // ---- real input ----
  // The workspace's client: the child that receives the paint, keys, mouse and wheel.
  QWidget* PageArea() const {
    QWidget* frame = W->Preview->Workspace()->Widget();
    for (QWidget* c : frame->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (qobject_cast<QScrollBar*>(c) == nullptr && c->width() == W->Preview->Workspace()->ClientWidth() &&
          c->height() == W->Preview->Workspace()->ClientHeight())
        return c;
    return frame;
  }
  void Key(int QtKey, Qt::KeyboardModifiers Mods = Qt::NoModifier, QWidget* Target = nullptr) {
    if (Target == nullptr) Target = PageArea();
    QKeyEvent press(QEvent::KeyPress, QtKey, Mods);
    QCoreApplication::sendEvent(Target, &press);
    QKeyEvent release(QEvent::KeyRelease, QtKey, Mods);
    QCoreApplication::sendEvent(Target, &release);
    Pump();
  }
  void Wheel(int Delta, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    QWidget* area = PageArea();
    const QPointF at(area->width() / 2.0, area->height() / 2.0);
    QWheelEvent e(at, area->mapToGlobal(at), QPoint(), QPoint(0, Delta), Qt::NoButton, Mods, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(area, &e);
    Pump(2);
  }
  void MouseMove(int X, int Y) {
    QWidget* area = PageArea();
    const QPointF at(X, Y);
    QMouseEvent e(QEvent::MouseMove, at, area->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &e);
    Pump(1);
  }
  // The tool bar's buttons as they stand (the separator is none).
  enum { kPrint, kExport, kPdf, kPageWidth, kWholePage };
  // A left click on a tool bar button (on the main part of the drop-down one).
  void ClickToolButton(int Index) {
    std::vector<QToolButton*> shown;
    for (QToolButton* b : W->tbarReport->Widget()->findChildren<QToolButton*>())
      if (!b->isHidden()) shown.push_back(b);
    ASSERT_GT(shown.size(), static_cast<size_t>(Index));
    QToolButton* b = shown[static_cast<size_t>(Index)];
    const QPointF at(b->width() / 3.0, b->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, b->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(b, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, b->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(b, &release);
    Pump();
  }

  // ---- dialogs ----
  // Answers every dialog that comes up: the print dialog and the export options with OK (the
  // export choosing "current page" when CurrentPage is set, and noting whether it opened on
  // it); the file dialog with a file in Root/out, noting the name and folder it proposed.
  void AnswerDialogs() {
    Answerer = std::make_unique<TTimer>(nullptr);
    Answerer->SetInterval(5);
    Answerer->OnTimer = [this](TComponent*) {
      TForm* f = Application().ActiveForm();
      if (f == nullptr || f == W.get() || dynamic_cast<TfrxProgress*>(f) != nullptr) return;
      if (auto* p = dynamic_cast<TfrxPrintDialog*>(f)) {
        ++PrintDialogs;
        p->OkB->Click();
        return;
      }
      TRadioButton* current = nullptr;
      if (auto* d = dynamic_cast<TfrxPageRangeDialog*>(f)) current = d->CurPageRB;
      if (auto* d = dynamic_cast<TfrxPDFExportDialog*>(f)) current = d->CurPageRB;
      if (current == nullptr) return;
      OpenedOnCurrent.push_back(current->Checked());
      if (CurrentPage) current->SetChecked(true);
      f->SetModalResult(mrOk);
    };
    Answerer->SetEnabled(true);
    SetFileDialogHook([this](TOpenDialog& d) {
      Proposed.push_back(UnicodeToUtf8(d.FileName));
      StartFolders.push_back(UnicodeToUtf8(d.InitialDir));
      d.FileName = Utf8ToUnicode(Root + "/out/" + OutName);
      return true;
    });
  }

  // ---- what the window shows ----
  // The page area as the window's surface holds it (not painted again for the reading).
  QImage OnScreen() {
    QWidget* area = PageArea();
    const QPoint at = area->mapTo(area->window(), QPoint(0, 0));
    QScreen* screen = area->screen() != nullptr ? area->screen() : QGuiApplication::primaryScreen();
    return screen->grabWindow(area->window()->winId(), at.x(), at.y(), area->width(), area->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }
  // The page area painted afresh at the same scroll position.
  QImage FreshPaint() { return PageArea()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  // Pixels of page text (dark) in the page area as it is on the screen.
  int TextPixels() {
    Pump();
    const QImage image = OnScreen();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += qGray(image.pixel(x, y)) < 60;
    return n;
  }

  // The 1-based page that fills most of the view's height (the first of equals).
  int ShownPage() const {
    TfrxPreviewWorkspace* ws = W->Preview->Workspace();
    int best = 0, bestHeight = 0;
    for (int i = 0; i < ws->PageList().Count(); ++i) {
      const TRect r = ws->PageList().GetPageBounds(i, ws->ClientWidth(), ws->Zoom(), false);
      const int top = std::max(r.Top - ws->VertPosition(), 0);
      const int bottom = std::min(r.Bottom - ws->VertPosition(), ws->ClientHeight());
      const int left = std::max(r.Left - ws->HorzPosition(), 0);
      const int right = std::min(r.Right - ws->HorzPosition(), ws->ClientWidth());
      const int h = right > left ? bottom - top : 0;
      if (h > bestHeight) {
        best = i + 1;
        bestHeight = h;
      }
    }
    return best;
  }
  std::string Status() const { return UnicodeToUtf8(W->stbarReport->PanelText(0)); }
  std::string StatusOf(int Page) const {
    return "Страница " + std::to_string(Page) + " из " + std::to_string(W->Preview->PageCount());
  }
  // The status names the current page, and the current page is the one shown (or beside it in
  // the same row of pages side by side, which are shown alike).
  void ExpectStatusMatchesView() const {
    EXPECT_EQ(Status(), StatusOf(W->Preview->PageNo()));
    const TfrxPageList& list = W->Preview->Workspace()->PageList();
    const int shown = ShownPage();
    EXPECT_EQ(list.FirstOfRow(W->Preview->PageNo() - 1), list.FirstOfRow(shown - 1))
        << "status " << Status() << ", shown " << shown;
  }

  std::unique_ptr<TFormReportViewer> W;
  std::unique_ptr<TTimer> Answerer;
  std::string Root, Old;
  bool HadOld = false;
  std::vector<UnicodeString> Boxes, Captions;
  bool CurrentPage = false;
  std::string OutName = "out";
  int PrintDialogs = 0;
  std::vector<bool> OpenedOnCurrent;
  std::vector<std::string> Proposed, StartFolders;
};

struct ExportAction {
  const char* ext;
  std::function<void(TFormReportViewer&, ViewerUser&)> run;
};

// Every export as the user starts it: the tool bar's two buttons, the export menu's entries.
std::vector<ExportAction> Exports() {
  return {
      {".xlsx", [](TFormReportViewer&, ViewerUser& t) { t.ClickToolButton(ViewerUser::kExport); }},
      {".pdf", [](TFormReportViewer&, ViewerUser& t) { t.ClickToolButton(ViewerUser::kPdf); }},
      {".ods", [](TFormReportViewer& w, ViewerUser&) { w.pupmExport->Items(1)->Click(); }},
      {".csv", [](TFormReportViewer& w, ViewerUser&) { w.pupmExport->Items(2)->Click(); }},
      {".docx", [](TFormReportViewer& w, ViewerUser&) { w.pupmExport->Items(3)->Click(); }},
  };
}

TEST_F(ViewerUser, PagesShowAgainAfterPrintAndEveryExport) {
  ASSERT_EQ(W->Preview->PageCount(), 3);
  const int before = TextPixels();
  ASSERT_GT(before, 500) << "the page area shows the pages' text";
  AnswerDialogs();

  ClickToolButton(kPrint);
  EXPECT_EQ(PrintDialogs, 1);
  EXPECT_FALSE(W->Preview->Locked()) << "after printing";
  EXPECT_GT(TextPixels(), before / 2) << "after printing";
  ExpectStatusMatchesView();

  for (const ExportAction& f : Exports()) {
    SCOPED_TRACE(f.ext);
    OutName = std::string("out") + f.ext;
    f.run(*W, *this);
    Pump(20);
    EXPECT_TRUE(fs::exists(Root + "/out/" + OutName));
    EXPECT_FALSE(W->Preview->Locked());
    EXPECT_FALSE(W->Preview->MessagePanel()->Visible());
    EXPECT_GT(TextPixels(), before / 2) << "the page area shows the pages again";
    ExpectStatusMatchesView();
  }
  // Each export's save dialog proposes the report's title with its own extension; after the
  // first save every dialog starts in the folder saved to.
  ASSERT_EQ(Proposed.size(), 5u);
  const char* exts[] = {".xlsx", ".pdf", ".ods", ".csv", ".docx"};
  for (size_t i = 0; i < Proposed.size(); ++i) {
    EXPECT_EQ(Proposed[i], std::string("Спецификация лотков") + exts[i]);
    if (i > 0) {
      EXPECT_EQ(StartFolders[i], Root + "/out");
    }
  }
  for (const UnicodeString& b : Boxes) ADD_FAILURE() << UnicodeToUtf8(b);
}

TEST_F(ViewerUser, CurrentPageExportsThePageOnScreenInEveryFormat) {
  AnswerDialogs();
  CurrentPage = true;
  for (const ExportAction& f : Exports()) {
    SCOPED_TRACE(f.ext);
    // Page 2 on screen, reached with the page key.
    Key(Qt::Key_Home);
    Key(Qt::Key_PageDown, Qt::ControlModifier);
    ASSERT_EQ(W->Preview->PageNo(), 2);
    OutName = std::string("current") + f.ext;
    f.run(*W, *this);
    Pump(20);
    const std::string path = Root + "/out/" + OutName;
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(W->Preview->PageNo(), 2) << "the page stays on screen";
    EXPECT_EQ(Status(), StatusOf(2));
    const bool readable = f.ext[1] == 'c' || (f.ext[1] == 'p' ? Have("pdftotext") : Have("unzip"));
    if (!readable) continue;
    const std::string text = ExportedText(path, f.ext);
    EXPECT_NE(text.find("MARKER-2"), std::string::npos) << text.substr(0, 400);
    EXPECT_EQ(text.find("MARKER-1"), std::string::npos);
    EXPECT_EQ(text.find("MARKER-3"), std::string::npos);
  }
  // A second export of each format: its dialog opens on "current page" again.
  for (const ExportAction& f : Exports()) {
    OutName = std::string("again") + f.ext;
    f.run(*W, *this);
    Pump(10);
  }
  ASSERT_EQ(OpenedOnCurrent.size(), 10u);
  for (size_t i = 0; i < 5; ++i) EXPECT_FALSE(OpenedOnCurrent[i]) << i;
  for (size_t i = 5; i < 10; ++i) EXPECT_TRUE(OpenedOnCurrent[i]) << i;
  for (const UnicodeString& b : Boxes) ADD_FAILURE() << UnicodeToUtf8(b);
}

TEST_F(ViewerUser, StatusNamesThePageShownAfterEveryZoomModeAndPagingKey) {
  struct Step {
    const char* what;
    std::function<void()> run;
  };
  const std::vector<Step> zooms = {
      {"whole page", [&] { ClickToolButton(kWholePage); }},
      {"page width", [&] { ClickToolButton(kPageWidth); }},
      {"Ctrl+wheel", [&] { Wheel(120, Qt::ControlModifier); }},
  };
  const std::vector<Step> keys = {
      {"End", [&] { Key(Qt::Key_End); }},
      {"Home", [&] { Key(Qt::Key_Home); }},
      {"Ctrl+Page Down", [&] { Key(Qt::Key_PageDown, Qt::ControlModifier); }},
      {"Down", [&] { Key(Qt::Key_Down); }},
      {"Page Down", [&] { Key(Qt::Key_PageDown); }},
      {"Page Down", [&] { Key(Qt::Key_PageDown); }},
      {"Ctrl+Page Up", [&] { Key(Qt::Key_PageUp, Qt::ControlModifier); }},
      {"Up", [&] { Key(Qt::Key_Up); }},
      {"Page Up", [&] { Key(Qt::Key_PageUp); }},
      {"wheel down", [&] { Wheel(-120); }},
  };
  for (const Step& z : zooms) {
    SCOPED_TRACE(z.what);
    // From the second page, as after reading a while.
    Key(Qt::Key_Home);
    Key(Qt::Key_PageDown, Qt::ControlModifier);
    z.run();
    ExpectStatusMatchesView();
    EXPECT_EQ(W->Preview->PageNo(), 2) << "the page read stays the current one";
    for (const Step& k : keys) {
      SCOPED_TRACE(k.what);
      k.run();
      ExpectStatusMatchesView();
    }
  }
  // Whole page in this window puts two pages side by side: a step down keeps the left one.
  ClickToolButton(kWholePage);
  Key(Qt::Key_Home);
  ASSERT_EQ(W->Preview->Workspace()->PageList().FirstOfRow(1), 0) << "pages 1 and 2 share a row";
  Key(Qt::Key_Down);
  EXPECT_EQ(W->Preview->PageNo(), 1);
  EXPECT_EQ(Status(), StatusOf(1));
}

TEST_F(ViewerUser, WheelStepsPaintWhatAFreshPaintShows) {
  struct Zoom {
    const char* what;
    std::function<void()> set;
  } zooms[] = {
      {"whole page", [&] { ClickToolButton(kWholePage); }},
      {"page width", [&] { ClickToolButton(kPageWidth); }},
      {"zoom 1.5", [&] { W->Preview->SetZoom(1.5); }},
  };
  for (const Zoom& z : zooms) {
    SCOPED_TRACE(z.what);
    z.set();
    Key(Qt::Key_Home);
    for (int step = 0; step < 12; ++step) {
      // Steps in quick succession (two before any paint), compared every third one.
      if (step % 3 == 1) {
        QWidget* area = PageArea();
        const QPointF at(area->width() / 2.0, area->height() / 2.0);
        QWheelEvent e(at, area->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(area, &e);
      }
      Wheel(-120);
      if (step % 3 != 2) continue;
      Pump();
      const QImage screen = OnScreen();
      const QImage fresh = FreshPaint();
      ASSERT_EQ(screen.size(), fresh.size());
      int differing = 0;
      for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) differing += screen.pixel(x, y) != fresh.pixel(x, y);
      EXPECT_EQ(differing, 0) << "step " << step << " at scroll " << W->Preview->Workspace()->VertPosition();
    }
  }
}

TEST_F(ViewerUser, ABrokenFileGivesOneRussianBoxAndKeepsThePages) {
  const std::string whole = Root + "/whole.za3";
  W->Preview->SaveToFile(Utf8ToUnicode(whole));
  const std::string saved = ReadFile(whole);
  const size_t pages = saved.find("<previewpages");
  ASSERT_NE(pages, std::string::npos);
  const size_t page = saved.find("<page0", pages);
  ASSERT_NE(page, std::string::npos);
  // The first object of the first page.
  const size_t child = saved.find('<', saved.find('>', page));
  ASSERT_NE(child, std::string::npos);
  const size_t nameEnd = saved.find_first_of(" />", child + 1);
  const std::string oldName = saved.substr(child + 1, nameEnd - child - 1);

  struct Case {
    const char* what;
    std::function<void(std::string&)> Break;
    std::string message;
  } cases[] = {
      {"an object renamed to a class that does not exist",
       [&](std::string& text) {
         text.replace(child + 1, oldName.size(), "m99999");
         // Its closing tag, when it has one.
         const size_t close = text.find("</" + oldName + ">", child);
         if (close != std::string::npos && text.find("<" + oldName, child) > close)
           text.replace(close + 2, oldName.size(), "m99999");
       },
       "Не удалось найти класс m99999"},
      {"an object placed at no finite position",
       [&](std::string& text) { text.insert(nameEnd, " l=\"NaN\""); }, "'NaN' is not a finite number: Left"},
  };
  Key(Qt::Key_End);
  ASSERT_EQ(W->Preview->PageNo(), 3);
  const int before = TextPixels();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = saved;
    c.Break(text);
    const std::string broken = Root + "/broken.za3";
    std::ofstream(broken, std::ios::binary) << text;
    SetFileDialogHook([&](TOpenDialog& d) {
      d.FileName = Utf8ToUnicode(broken);
      return true;
    });
    Boxes.clear();
    Captions.clear();
    Key(Qt::Key_O, Qt::ControlModifier);
    Pump(10);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(UnicodeToUtf8(Boxes[0]), c.message);
    EXPECT_EQ(UnicodeToUtf8(Captions[0]), "Спецификация лотков и систем крепления");
    EXPECT_FALSE(W->Preview->MessagePanel()->Visible()) << "no panel is left";
    EXPECT_FALSE(W->Preview->Locked());
    EXPECT_EQ(W->Preview->PageCount(), 3) << "the previous pages stay";
    EXPECT_GT(TextPixels(), before / 2);
    for (int y = 20; y < 400; y += 60) MouseMove(200, y);
    EXPECT_EQ(Boxes.size(), 1u) << "mouse moves raise nothing";
  }
  // The file the pages came from opens as before.
  SetFileDialogHook([&](TOpenDialog& d) {
    d.FileName = Utf8ToUnicode(whole);
    return true;
  });
  Key(Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(W->Preview->PageCount(), 3);
}

TEST_F(ViewerUser, FindPanelClosesWithCtrlFAndForgetsOldMatches) {
  auto highlighted = [&] { return !W->Preview->Workspace()->FoundRect().IsEmpty(); };
  Key(Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(W->Preview->FindFmVisible());
  TfrxSearchForm* panel = W->Preview->SearchFrm();
  // Ctrl+F typed in the panel's text field closes it.
  Key(Qt::Key_F, Qt::ControlModifier, panel->edtFind->Widget());
  EXPECT_FALSE(W->Preview->FindFmVisible());
  Key(Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(W->Preview->FindFmVisible());

  panel->edtFind->SetText(u"MARKER-2");
  Key(Qt::Key_Return, Qt::NoModifier, panel->edtFind->Widget());
  EXPECT_TRUE(highlighted());
  // A text that is nowhere: the message, and the old match is no longer marked.
  Boxes.clear();
  panel->edtFind->SetText(u"нет такого текста");
  Key(Qt::Key_Return, Qt::NoModifier, panel->edtFind->Widget());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(UnicodeToUtf8(Boxes[0]), "Текст не найден");
  EXPECT_FALSE(highlighted());
  // Found again, then another file opened: nothing of the old search stays marked.
  panel->edtFind->SetText(u"MARKER-3");
  Key(Qt::Key_Return, Qt::NoModifier, panel->edtFind->Widget());
  EXPECT_TRUE(highlighted());
  const std::string file = Root + "/again.za3";
  W->Preview->SaveToFile(Utf8ToUnicode(file));
  W->Preview->LoadFromFile(Utf8ToUnicode(file));
  EXPECT_FALSE(highlighted());
}

TEST_F(ViewerUser, HintsNameTheKeysAndProgressCountsThePages) {
  EXPECT_EQ(W->tbPrint->Hint(), u"Печать (Ctrl+P)");
  const UnicodeString keys = W->stbarReport->Hint();
  for (const char16_t* k : {u"Ctrl+F", u"F3", u"Ctrl+S", u"Ctrl+O", u"Ctrl+P"})
    EXPECT_NE(keys.find(k), UnicodeString::npos) << UnicodeToUtf8(k);
  EXPECT_NE(W->Preview->SearchFrm()->btnFind->Hint().find(u"F3"), UnicodeString::npos);
  // The file dialogs' type column, which Qt's Russian catalogue leaves in English.
  EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder").toStdString(), "Папка");
  EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "%1 File").toStdString(), "Файл %1");
  EXPECT_EQ(UnicodeToUtf8(TfrxReportProgressWindow::MessageFor(*W->frxReport, ptExporting, 2)),
            "Экспорт страницы 2 из 3");
  EXPECT_EQ(UnicodeToUtf8(TfrxReportProgressWindow::MessageFor(*W->frxReport, ptPrinting, 1)),
            "Печатается страница 1 из 3");
}

// "Открыть после экспорта" and hyperlinks open through the shell; when that fails the user is told.
TEST_F(ViewerUser, AFailedOpenSaysSo) {
  const std::string target = Root + "/out/report.pdf";
  SetShellOpener(Root + "/no-such-opener");
  EXPECT_FALSE(ShellOpen(Utf8ToUnicode(target)));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].rfind(u"Не удалось открыть \"" + Utf8ToUnicode(target) + u"\"", 0), 0u) << UnicodeToUtf8(Boxes[0]);
  EXPECT_NE(Boxes[0].find(u"xdg-utils"), UnicodeString::npos);
  // An opener that starts but cannot open the file: said once it has ended.
  SetShellOpener("false");
  EXPECT_TRUE(ShellOpen(Utf8ToUnicode(target)));
  for (int i = 0; i < 200 && Boxes.size() < 2; ++i) Pump(1);
  SetShellOpener("");
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_NE(Boxes[1].find(u"завершилась с ошибкой (код 1)"), UnicodeString::npos) << UnicodeToUtf8(Boxes[1]);
  EXPECT_EQ(UnicodeToUtf8(Captions[1]), "Спецификация лотков и систем крепления");
}

TEST_F(ViewerUser, AFileThatCannotBeWrittenIsReportedInRussian) {
  W->frxCSVExport->SetShowDialog(false);
  W->frxCSVExport->SetFileName(Utf8ToUnicode(Root + "/no/such/folder/out.csv"));
  W->acrExportCSV->Execute();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find(u"Невозможно создать файл"), UnicodeString::npos) << UnicodeToUtf8(Boxes[0]);
  EXPECT_NE(Boxes[0].find(u"Не удается найти указанный файл или папку"), UnicodeString::npos);
  EXPECT_FALSE(W->Preview->Locked());
  ExpectStatusMatchesView();
}

}  // namespace

namespace {

// Pictures for a reader's eye, written into VEMORA_SCREENSHOT_DIR: the window after an export,
// and a save dialog as an export opens it (Russian columns, the proposed name).
TEST_F(ViewerUser, Pictures) {
  const char* dir = std::getenv("VEMORA_SCREENSHOT_DIR");
  if (dir == nullptr) GTEST_SKIP() << "VEMORA_SCREENSHOT_DIR names no folder";
  AnswerDialogs();
  OutName = "out.xlsx";
  ClickToolButton(kExport);
  Pump(20);
  EXPECT_TRUE(W->SaveScreenshot(Utf8ToUnicode(std::string(dir) + "/viewer-after-export.png")));
  // The real file dialog over a folder that holds a folder, photographed and closed by a timer.
  fs::create_directories(Root + "/out/Архив");
  SetFileDialogHook({});
  TTimer shot(nullptr);
  shot.SetInterval(300);
  shot.OnTimer = [&](TComponent*) {
    if (QWidget* d = QApplication::activeModalWidget()) {
      d->grab().save(QString::fromStdString(std::string(dir) + "/export-save-dialog.png"));
      d->close();
    }
  };
  shot.SetEnabled(true);
  TSaveDialog save(nullptr);
  save.Filter = u"Microsoft Excel 2007 XML (*.xlsx)|*.xlsx";
  save.FileName = frxProposedExportFileName(W->frxReport.get(), u".xlsx");
  save.Execute();
  shot.SetEnabled(false);
}

}  // namespace
