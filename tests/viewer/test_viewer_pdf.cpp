// The viewer window's PDF export component and the settings it is created with.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "preview/LwDialogs.h"
#include "report/frxRegistries.h"
#include "viewer/uVMReportViewer.h"

using namespace vemora;
namespace fs = std::filesystem;

namespace {

TEST(ViewerPdfExport, CreatedWithTheWindowsSettings) {
  Application();
  // mkdtemp replaces the X characters in place, so the template has to be a writable local array
  // and not a string literal.
  char tmpl[] = "/tmp/vemora_viewer_pdf_XXXXXX";
  const std::string root = mkdtemp(tmpl);
  fs::create_directories(root + "/Torvel/Vemora");
  sqlite3* db = nullptr;
  sqlite3_open((root + "/Torvel/Vemora/vemora.db").c_str(), &db);
  // The table gets no rows: the test only constructs the window and never asks it to load a
  // report.
  sqlite3_exec(db, "CREATE TABLE TbReportForms (ID INTEGER, NAME TEXT, REPORTDATA BLOB);", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  const char* old = std::getenv("ALLUSERSPROFILE");
  // The value is copied before setenv, which may invalidate the pointer getenv returned. After
  // that, old serves only to tell whether the variable was set at all.
  const std::string oldValue = old ? old : "";
  setenv("ALLUSERSPROFILE", root.c_str(), 1);
  SetMessageBoxHook([](const UnicodeString&, const UnicodeString&, uint32_t) { return IDOK; });
  SetLwDialogHook([](TMessageForm&) { return int(mrOk); });
  {
    // The window lives in its own block, so it is destroyed while the hooks, the variable and the
    // folder are still in place; the cleanup below comes after it.
    TFormReportViewer w;
    TfrxPDFExport* f = w.frxPDFExport;
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->UseFileCache());
    EXPECT_TRUE(f->ShowProgress());
    EXPECT_TRUE(f->OverwritePrompt());
    EXPECT_FALSE(f->DataOnly());
    EXPECT_FALSE(f->PrintOptimized());
    EXPECT_FALSE(f->Outline());
    EXPECT_FALSE(f->Background());
    EXPECT_TRUE(f->HTMLTags());
    EXPECT_EQ(f->Quality(), 95);
    EXPECT_FALSE(f->Transparency());
    EXPECT_EQ(f->Author(), u"DazeZizedi");
    EXPECT_EQ(f->Subject(), u"DazeZizedi PDF export");
    EXPECT_EQ(f->ProtectionFlags(), frxPDFAllEncBits);
    // One expectation covers seven flags, all of which must be off; a failure does not tell which
    // one was on.
    EXPECT_FALSE(f->HideToolbar() || f->HideMenubar() || f->HideWindowUI() || f->FitWindow() ||
                 f->CenterWindow() || f->PrintScaling() || f->PdfA());
    // Created with an owner slot, the component is a registered export filter.
    EXPECT_FALSE(f->NoRegister());
  }
  SetMessageBoxHook({});
  SetLwDialogHook({});
  if (old) setenv("ALLUSERSPROFILE", oldValue.c_str(), 1);
  else unsetenv("ALLUSERSPROFILE");
  fs::remove_all(root);
}

}  // namespace
