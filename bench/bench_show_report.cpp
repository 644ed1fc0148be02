// From the host's call to the first page on screen, for the sample database: the viewer window
// is made (database connected), the stored template loaded, the report prepared and its first
// page painted into an offscreen picture. Goal: under 300 ms. The modal loop is left out: it
// only waits for the user.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/graphics/Canvas.h"
#include "preview/LwDialogs.h"
#include "viewer/uVMReportViewer.h"

namespace vemora {
namespace {

std::string ReadText(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// $ALLUSERSPROFILE/Torvel/Vemora/vemora.db built from samples/ as the build does.
class SampleProfile {
 public:
  SampleProfile() {
    char tmpl[] = "/tmp/vemora_bench_profile_XXXXXX";
    Root = mkdtemp(tmpl);
    const std::string folder = Root + "/Torvel/Vemora";
    std::filesystem::create_directories(folder);
    const std::string samples = VEMORA_SOURCE_DIR "/samples/";
    sqlite3* db = nullptr;
    sqlite3_open((folder + "/vemora.db").c_str(), &db);
    for (const char* file : {"schema.sql", "data.sql"})
      sqlite3_exec(db, ReadText(samples + file).c_str(), nullptr, nullptr, nullptr);
    const std::string xml = ReadText(samples + "bill_of_materials.xml");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO TbReportForms (ID, NAME, REPORTDATA) VALUES (1, 'Спецификация', ?)", -1, &st,
                       nullptr);
    sqlite3_bind_blob(st, 1, xml.data(), static_cast<int>(xml.size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_close(db);
    setenv("ALLUSERSPROFILE", Root.c_str(), 1);
  }
  ~SampleProfile() { std::filesystem::remove_all(Root); }
  std::string Root;
};

void BM_ShowReportToFirstPage(benchmark::State& state) {
  Application();
  SampleProfile profile;
  int messages = 0;
  SetMessageBoxHook([&](const UnicodeString&, const UnicodeString&, uint32_t) {
    ++messages;
    return IDOK;
  });
  SetLwDialogHook([&](TMessageForm&) {
    ++messages;
    return int(mrOk);
  });
  int pageCount = 0;
  for (auto _ : state) {
    TFormReportViewer w;
    w.LoadReportFromDB();
    w.frxReport->PrepareReport(true);
    TfrxCustomPreviewPages* pages = w.frxReport->PreviewPages();
    pageCount = pages != nullptr ? pages->Count() : 0;
    if (pageCount == 0) break;
    const TPoint size = pages->GetPageSize(0);
    TBitmapCanvas canvas(size.X, size.Y);
    pages->DrawPage(0, &canvas, 1, 1, 0, 0);
    benchmark::DoNotOptimize(canvas.Pixel(size.X / 2, size.Y / 2));
  }
  SetMessageBoxHook({});
  SetLwDialogHook({});
  if (pageCount == 0 || messages > 0) {
    state.SkipWithError("the sample report prepared no pages or showed a message");
    return;
  }
  state.counters["pages"] = pageCount;
}
BENCHMARK(BM_ShowReportToFirstPage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace vemora
