// The viewer's preview over prepared pages written through the store's own interface: find,
// saving and opening prepared reports with the preview's keys, and a URL hyperlink click.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/frxPreviewPages.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Shell.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/SysUtils.h"
#include "preview/LwDialogs.h"
#include "preview/frxPreviewWorkspace.h"
#include "report/frxBands.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "viewer/uVMReportViewer.h"

using namespace vemora;
namespace fs = std::filesystem;

namespace {

std::string TempFolder(const char* Prefix) {
  std::string tmpl = std::string("/tmp/") + Prefix + "_XXXXXX";
  return mkdtemp(tmpl.data());
}

// The viewer, shown on a database whose one template row has no template, with prepared pages
// written by hand into its report's store: page i holds "Лист i+1" and the lines given for it.
class ViewerPages : public ::testing::Test {
 protected:
  void SetUp() override {
    Application();
    Root = TempFolder("vemora_viewer_pages");
    fs::create_directories(Root + "/Torvel/Vemora");
    sqlite3* db = nullptr;
    sqlite3_open((Root + "/Torvel/Vemora/vemora.db").c_str(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE TbReportForms (ID INTEGER, NAME TEXT, REPORTDATA BLOB);"
                 "INSERT INTO TbReportForms VALUES (1, 'a', NULL);",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    const char* old = std::getenv("ALLUSERSPROFILE");
    HadOld = old != nullptr;
    if (old) Old = old;
    setenv("ALLUSERSPROFILE", Root.c_str(), 1);
    SetMessageBoxHook([this](const UnicodeString& text, const UnicodeString&, uint32_t) {
      Boxes.push_back(text);
      return IDOK;
    });
    SetLwDialogHook([this](TMessageForm& f) {
      Boxes.push_back(f.Message->Caption());
      return int(mrOk);
    });
    W = std::make_unique<TFormReportViewer>();
    W->LoadReportFromDB();
    W->Show();
    // The show-time preparation runs from the report's timer; the pages are written after it.
    for (int i = 0; i < 100 && (W->frxReport->Timer() == nullptr || W->frxReport->Timer()->Enabled()); ++i) {
      ProcessMessages();
      usleep(5000);
    }
    ProcessMessages();
  }
  void TearDown() override {
    W.reset();
    ProcessMessages();
    SetMessageBoxHook({});
    SetLwDialogHook({});
    SetFileDialogHook({});
    if (HadOld) setenv("ALLUSERSPROFILE", Old.c_str(), 1);
    else unsetenv("ALLUSERSPROFILE");
    fs::remove_all(Root);
  }

  // Writes the pages through the store as the builder does, then shows them in the preview.
  void WritePages(const std::vector<std::vector<UnicodeString>>& Lines, const UnicodeString& Link = {}) {
    TfrxReport* report = W->frxReport.get();
    auto* pages = dynamic_cast<TfrxPreviewPages*>(report->PreviewPages());
    ASSERT_NE(pages, nullptr);
    // Names are unique within the report: each call adds its own template page.
    const UnicodeString n = IntToStr(++Written);
    auto* page = new TfrxReportPage(report);
    page->SetName(u"HandPage" + n);
    page->SetLeftMargin(10);
    page->SetTopMargin(10);
    // A band of one memo.
    auto bandOf = [&](const char16_t* Name, double Width) {
      auto* b = new TfrxMasterData(page);
      b->SetName(Name + (u"Band" + n));
      b->SetHeight(24);
      auto* m = new TfrxMemoView(b);
      m->SetName(Name + (u"Memo" + n));
      m->SetBounds(0, 0, Width, 22);
      return std::pair{b, m};
    };
    auto [band, memo] = bandOf(u"Line", 600);
    auto [linkBand, linkMemo] = bandOf(u"Link", 300);
    linkMemo->SetText(u"Каталог производителя");
    linkMemo->Hyperlink()->SetKind(hkURL);
    linkMemo->Hyperlink()->SetValue(Link);

    // The store writes differences only on the final pass of a builder's run.
    TfrxCustomEngine* engine = report->Engine();
    const bool finalPass = engine != nullptr && engine->FinalPass();
    if (engine) engine->SetFinalPass(true);
    pages->Initialize();
    pages->AddSourcePage(page);
    pages->BeginPass();
    for (size_t p = 0; p < Lines.size(); ++p) {
      pages->AddPage(page);
      double y = 0;
      auto line = [&](const UnicodeString& text) {
        band->SetTop(y);
        memo->SetText(text);
        pages->AddObject(band);
        y += band->Height();
      };
      line(u"Лист " + IntToStr(int(p) + 1));
      for (const UnicodeString& text : Lines[p]) line(text);
      if (p == 0 && !Link.empty()) {
        linkBand->SetTop(y);
        pages->AddObject(linkBand);
        LinkTop = y;
      }
    }
    pages->Finish();
    if (engine) engine->SetFinalPass(finalPass);
    report->ShowPreparedReport();
    ProcessMessages();
  }

  std::unique_ptr<TFormReportViewer> W;
  std::string Root, Old;
  bool HadOld = false;
  std::vector<UnicodeString> Boxes;
  double LinkTop = 0;
  int Written = 0;
};

// The texts of the memos on prepared page Index, in order.
std::vector<UnicodeString> PageTexts(TfrxCustomPreviewPages* Pages, int Index) {
  std::vector<UnicodeString> texts;
  if (TfrxReportPage* page = Pages->GetPage(Index))
    for (TfrxComponent* c : page->AllObjects())
      if (auto* m = dynamic_cast<TfrxMemoView*>(c)) texts.push_back(TrimRight(m->Text()));
  return texts;
}

const std::vector<std::vector<UnicodeString>> kThreePages = {
    {u"Лоток перфорированный ЛП 100x50", u"Крышка лотка КЛ 100"},
    {u"Кронштейн настенный КН-200", u"Шпилька резьбовая М8", u"Кронштейн потолочный КП-300"},
    {u"Гайка М8 с фланцем"},
};

int DifferingPixels(TBitmapCanvas& A, TBitmapCanvas& B) {
  int n = 0;
  const TSize size = A.DeviceSize();
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x) n += A.Pixel(x, y) != B.Pixel(x, y);
  return n;
}

TEST_F(ViewerPages, FindLocatesAWordOnPageTwoAndHighlightsIt) {
  WritePages(kThreePages);
  ASSERT_EQ(W->Preview->PageCount(), 3);
  EXPECT_EQ(W->stbarReport->PanelText(0), u"Страница 1 из 3");

  // The find panel, as Ctrl+F opens it: the word typed, Enter.
  uint16_t key = 'F';
  W->Preview->KeyDown(key, ssCtrl);
  ASSERT_TRUE(W->Preview->FindFmVisible());
  TfrxSearchForm* panel = W->Preview->SearchFrm();
  panel->edtFind->SetText(u"кронштейн");
  panel->btnFind->Click();
  ProcessMessages();
  EXPECT_TRUE(W->Preview->FindTextFound());
  EXPECT_EQ(W->Preview->Workspace()->LastFoundPage(), 1);
  const TfrxRectF found = W->Preview->Workspace()->FoundRect();
  EXPECT_FALSE(found.IsEmpty());
  // The second line of page 2: below the top margin (10 mm), the page's heading and first line.
  EXPECT_GT(found.Top, 24 + 37);
  EXPECT_LT(found.Top, 48 + 38);

  // The workspace marks the match: the picture differs from one without the mark only there.
  TfrxPreviewWorkspace* ws = W->Preview->Workspace();
  TBitmapCanvas marked(ws->ClientWidth(), ws->ClientHeight());
  ws->PaintTo(marked);
  W->Preview->FindTextClear();
  TBitmapCanvas plain(ws->ClientWidth(), ws->ClientHeight());
  ws->PaintTo(plain);
  const int changed = DifferingPixels(marked, plain);
  const double zoom = ws->Zoom();
  const double w = found.Right - found.Left, h = found.Bottom - found.Top;
  EXPECT_GT(changed, 0.5 * w * h * zoom * zoom);
  EXPECT_LT(changed, 1.5 * (w + 2) * (h + 2) * zoom * zoom + 50);

  // F3 goes on to the next occurrence on the same page, then past the last one: not found.
  EXPECT_TRUE(W->Preview->FindText(u"кронштейн", true, false));
  W->Preview->FindNext();
  EXPECT_TRUE(W->Preview->FindTextFound());
  EXPECT_EQ(W->Preview->Workspace()->LastFoundPage(), 1);
  EXPECT_GT(W->Preview->Workspace()->FoundRect().Top, found.Top);
  EXPECT_TRUE(Boxes.empty());
  W->Preview->FindNext();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], u"Текст не найден");
}

TEST_F(ViewerPages, CtrlSSavesAPreparedReportThatCtrlOOpensAgain) {
  WritePages(kThreePages);
  const std::string dir = TempFolder("vemora_saved");
  const UnicodeString chosen = Utf8ToUnicode(dir) + u"/спецификация";
  int asked = 0;
  SetFileDialogHook([&](TOpenDialog& d) {
    ++asked;
    EXPECT_NE(d.Filter.find(u"*.za3"), UnicodeString::npos);
    d.FileName = chosen;
    return true;
  });
  uint16_t key = 'S';
  W->Preview->KeyDown(key, ssCtrl);
  EXPECT_EQ(asked, 1);
  const std::string saved = dir + "/спецификация.za3";
  ASSERT_TRUE(fs::exists(saved));
  EXPECT_FALSE(W->Preview->Locked());

  // Another set of pages replaces them; Ctrl+O brings the saved ones back.
  W->frxReport->PreviewPages()->Clear();
  WritePages({{u"Другой отчет"}});
  ASSERT_EQ(W->Preview->PageCount(), 1);
  SetFileDialogHook([&](TOpenDialog& d) {
    ++asked;
    d.FileName = Utf8ToUnicode(saved);
    return true;
  });
  W->Preview->SetPageNo(1);
  key = 'O';
  W->Preview->KeyDown(key, ssCtrl);
  ProcessMessages();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(W->Preview->PageCount(), 3);
  EXPECT_EQ(W->Preview->PageNo(), 1);
  EXPECT_FALSE(W->Preview->Locked());
  for (int p = 0; p < 3; ++p) {
    std::vector<UnicodeString> expected{u"Лист " + IntToStr(p + 1)};
    expected.insert(expected.end(), kThreePages[p].begin(), kThreePages[p].end());
    EXPECT_EQ(PageTexts(W->frxReport->PreviewPages(), p), expected) << p;
  }
  EXPECT_TRUE(Boxes.empty());
  fs::remove_all(dir);
}

TEST_F(ViewerPages, UrlHyperlinkReachesTheOpenerAsOneArgument) {
  const std::string dir = TempFolder("vemora_link");
  const std::string out = dir + "/args";
  const std::string opener = dir + "/opener";
  {
    // Records its argument count and its arguments, one per NUL-terminated field.
    std::ofstream s(opener);
    s << "#!/bin/sh\n{ printf '%s\\0' \"$#\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > \"" << out
      << ".tmp\"\nmv \"" << out << ".tmp\" \"" << out << "\"\n";
  }
  fs::permissions(opener, fs::perms::owner_all);
  const UnicodeString link = u"https://каталог.example/лотки?q=\"ЛП 100\";echo 'x' > " + Utf8ToUnicode(dir) +
                             u"/pwned; $(touch " + Utf8ToUnicode(dir) + u"/pwned2) `id` & | <a>";
  WritePages(kThreePages, link);
  SetShellOpener(opener);

  // A click on the link's memo on page 1 (the hit test gets the page's own offset: zoom 1, no
  // scrolling, so the margins of 10 mm are added by the hit test itself).
  TCursor cursor = crDefault;
  auto* pages = W->frxReport->PreviewPages();
  const int x = 20, y = static_cast<int>(LinkTop) + 10;
  W->Preview->ObjectOver(pages, 0, x + 38, y + 38, mbLeft, 0, 1.0, 0, 0, cursor, meMouseMove);
  EXPECT_EQ(cursor, crHandPoint);
  W->Preview->ObjectOver(pages, 0, x + 38, y + 38, mbLeft, 0, 1.0, 0, 0, cursor, meClick);
  for (int i = 0; i < 300 && !fs::exists(out); ++i) usleep(10000);
  SetShellOpener("");
  EXPECT_EQ(ShellOpener(), "xdg-open");
  EXPECT_FALSE(ShellOpen(u""));
  std::ifstream in(out, std::ios::binary);
  std::vector<std::string> fields;
  for (std::string f; std::getline(in, f, '\0');) fields.push_back(f);
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0], "1");
  EXPECT_EQ(fields[1], UnicodeToUtf8(link));
  EXPECT_FALSE(fs::exists(dir + "/pwned"));
  EXPECT_FALSE(fs::exists(dir + "/pwned2"));
  fs::remove_all(dir);
}

}  // namespace
