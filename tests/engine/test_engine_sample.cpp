// The shipped template prepared over the shipped sample data: title, the table grouped by
// section with sums, and the page footer "Страница N из M".

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "EngineTestReport.h"
#include "SqlTestDatabase.h"
#include "engine/frxDBXComponents.h"
#include "platform/rtl/SysUtils.h"

using namespace vemora;
using namespace vemora::test;

namespace {

// The sample database made from the sample SQL scripts in a scratch file.
class SampleDatabase {
 public:
  // mkstemp creates the file and leaves it open; the descriptor is closed at once because just the
  // unique name is needed. SQLite takes the empty file as a new database, and its handle is closed
  // again before Connection is pointed at the same path.
  SampleDatabase() {
    char tmpl[] = "/tmp/vemora-sample-dbXXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd < 0) std::abort();
    close(fd);
    FPath = tmpl;
    sqlite3* db = nullptr;
    sqlite3_open(FPath.c_str(), &db);
    // The order matters: the schema has to make the tables before the data script fills them.
    for (const char* file : {"/samples/schema.sql", "/samples/data.sql"}) {
      char* err = nullptr;
      const std::string sql = ReadTextFile(std::string(VEMORA_SOURCE_DIR) + file);
      EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
      sqlite3_free(err);
    }
    sqlite3_close(db);
    Connection.SetConnectionName(u"SQLITECONNECTION");
    Connection.SetDriverName(u"Sqlite");
    Connection.SetLoginPrompt(false);
    Connection.Params().Add(u"DriverName=Sqlite");
    Connection.Params().Add(u"Database=" + Utf8ToUnicode(FPath));
  }
  // The first column of every row of a query run directly on the file.
  std::vector<std::string> Column(const std::string& sql) {
    // A query that fails to prepare leaves st null, so the first step returns no row and the
    // result is empty. The first column must not be NULL, since its text pointer goes straight
    // into a std::string.
    std::vector<std::string> result;
    sqlite3* db = nullptr;
    sqlite3_open(FPath.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) result.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return result;
  }
  ~SampleDatabase() {
    // The file is unlinked after the connection is closed; the member itself is destroyed later,
    // when this body has ended.
    Connection.Close();
    unlink(FPath.c_str());
  }
  TSQLConnection Connection;

 private:
  std::string FPath;
};

TEST(EngineSample, SpecificationPreparesIntoNumberedPages) {
  frxRegisterReportClasses();
  frxRegisterDBXClasses();
  frxRegisterEngine();
  // Declared before the components and the report, so it is destroyed after them; components is
  // given the address of its connection.
  SampleDatabase db;
  TfrxDBXComponents components(nullptr);
  components.SetDefaultDatabase(&db.Connection);

  TfrxReport report(nullptr);
  report.EngineOptions()->SetSilentMode(true);
  report.EngineOptions()->SetEnableThreadSafe(true);
  ASSERT_TRUE(report.LoadFromFile(Utf8ToUnicode(VEMORA_SOURCE_DIR "/samples/bill_of_materials.xml"), true));
  ASSERT_TRUE(report.PrepareReport(true)) << UnicodeToUtf8(report.Errors()->Text());

  TfrxCustomPreviewPages* pages = report.PreviewPages();
  const int count = pages->Count();
  ASSERT_GT(count, 1);

  int titles = 0, groupSums = 0, footers = 0;
  std::vector<std::string> sums;
  for (int i = 0; i < count; ++i) {
    TfrxReportPage* page = pages->GetPage(i);
    ASSERT_NE(page, nullptr);
    for (TfrxComponent* c : page->AllObjects()) {
      auto* memo = dynamic_cast<TfrxCustomMemoView*>(c);
      if (!memo) continue;
      if (c->Name() == u"mTitle") ++titles;
      if (c->Name() == u"mSectionSum") {
        ++groupSums;
        std::string text = UnicodeToUtf8(Trim(memo->Text()));
        // printf in the query below writes a decimal point, so a sum printed as 12,50 is compared
        // as 12.50.
        for (char& ch : text)
          if (ch == ',') ch = '.';
        sums.push_back(text);
      }
      if (c->Name() == u"mPageNo") {
        ++footers;
        // The total is put in when the page is drawn.
        EXPECT_EQ(TrimRight(memo->Text()), u"Страница " + IntToStr(i + 1) + u" из [TotalPages#]");
        // Drawing is imitated on the first page: the total has to be set before ExtractMacros
        // replaces the macro with it.
        if (i == 0) {
          memo->TotalPages = count;
          memo->ExtractMacros();
          EXPECT_EQ(TrimRight(memo->Text()), u"Страница 1 из " + IntToStr(count));
        }
      }
    }
  }
  EXPECT_EQ(titles, 1);
  EXPECT_GT(groupSums, 1);
  // The sums were collected in page order, so this compares their number and sequence too, against
  // totals SQLite works out without the engine.
  EXPECT_EQ(sums, db.Column("SELECT printf('%.2f', SUM(p.PRICE * q.QUANTITY)) FROM TbSpecification q"
                            " JOIN TbProducts p ON p.ID = q.PRODUCT_ID JOIN TbSections s ON s.ID = p.SECTION_ID"
                            " GROUP BY s.SORTORDER ORDER BY s.SORTORDER"));
  EXPECT_EQ(footers, count);
}

}  // namespace
