/*
 * Runs queries and tables against a small SQLite file and checks how errors, field types,
 * parameters, navigation and object lifetimes behave. The fixture fills the file through the
 * SQLite C API, then only configures the connection; opening a dataset on it is what connects.
 * Most checks go through Query, which ties a new query to that shared connection. Details follow
 * their master through a TDataSource, so the master and the source are created before the detail
 * that points at them.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <memory>

#include "platform/db/SqlExpr.h"
#include "platform/rtl/SysUtils.h"

using namespace vemora;

namespace {

// A scratch database made with the SQLite C API, removed when the fixture ends.
class SqlFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkstemp overwrites the X characters in place, so this must be a writable array and not a
    // pointer to a literal. It leaves an empty file, which SQLite accepts as a new database.
    char tmpl[] = "/tmp/vemora-sqlXXXXXX";
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = tmpl;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    // Section 1 has two items, section 2 has one and section 3 has none, so the master-detail
    // tests meet several rows, a single row and an empty detail. Item 3 is mostly null, and Ten
    // holds the numbers 1 to 10.
    const char* sql =
        "CREATE TABLE Sections (ID INTEGER PRIMARY KEY, NAME VARCHAR(40));"
        "INSERT INTO Sections VALUES (1, 'Лотки'), (2, 'Крепёж'), (3, 'Пустой');"
        "CREATE TABLE Items (ID INTEGER PRIMARY KEY, SECTION_ID INTEGER, CODE VARCHAR(10),"
        " NAME VARCHAR(100), QTY DOUBLE, PRICE NUMERIC(12,2), MADE DATETIME, NOTE TEXT, PIC BLOB, OK BOOLEAN);"
        "INSERT INTO Items VALUES (1, 1, 'Л-1', 'Лоток 100х50', 1.5, 10.25, '2026-03-05 14:30:00', 'Примечание', x'00FF', 1);"
        "INSERT INTO Items VALUES (2, 1, 'Л-2', 'Лоток 200х50', 2, 20, '2026-03-06', NULL, NULL, 0);"
        "INSERT INTO Items VALUES (3, 2, 'К-1', 'Консоль', 10, NULL, NULL, NULL, NULL, NULL);"
        "CREATE TABLE Ten (N INTEGER);"
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 10) INSERT INTO Ten SELECT x FROM c;";
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    conn_.Params().Add(u"DriverName=Sqlite");
    conn_.Params().Add(u"Database=" + Utf8ToUnicode(path_));
  }
  void TearDown() override {
    // The connection lets go of the file before the file is removed.
    conn_.Close();
    unlink(path_.c_str());
  }

  // The query refers to the fixture's connection without owning it. A query held by a test body is
  // gone before the fixture is. Setting the text is enough to create the parameters, so tests can
  // assign values before opening.
  std::unique_ptr<TSQLQuery> Query(const char* sql) {
    auto q = std::make_unique<TSQLQuery>();
    q->SetSQLConnection(&conn_);
    q->SQL().SetText(Utf8ToUnicode(sql));
    return q;
  }

  std::string path_;
  TSQLConnection conn_;
};

// Gives back the message of the exception that f throws. If nothing is thrown the result is a
// fixed text that holds no path or table name, so the caller's search fails and prints it.
// Exceptions outside the Exception family pass through.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace

TEST(SqlConnection, MissingFileFailsNamingItAndCreatesNothing) {
  TSQLConnection c;
  c.Params().Add(u"Database=/tmp/vemora-no-such-dir/vemora.db");
  // SQLite's plain open creates a missing database when it can, so the test checks afterwards that
  // no file has appeared, besides checking the message.
  const std::string msg = ErrorOf([&] { c.Open(); });
  EXPECT_NE(msg.find("/tmp/vemora-no-such-dir/vemora.db"), std::string::npos) << msg;
  EXPECT_FALSE(c.Connected());
  EXPECT_FALSE(FileExists(u"/tmp/vemora-no-such-dir/vemora.db"));
}

TEST(SqlConnection, FileThatIsNoDatabaseFailsNamingIt) {
  char tmpl[] = "/tmp/vemora-notdbXXXXXX";
  const int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "this is plain text, not a database file at all.......................................................", 100), 100);
  close(fd);
  TSQLConnection c;
  c.Params().Add(u"Database=" + Utf8ToUnicode(tmpl));
  // sqlite3_open does not read the file's contents, so a wrong format shows up only once something
  // is read. Open has to report it all the same, instead of leaving it to the first query.
  const std::string msg = ErrorOf([&] { c.Open(); });
  EXPECT_NE(msg.find(tmpl), std::string::npos) << msg;
  unlink(tmpl);
}

TEST_F(SqlFixture, MissingTableIsNamedInTheError) {
  auto q = Query("SELECT * FROM NoSuchTable");
  const std::string msg = ErrorOf([&] { q->Open(); });
  EXPECT_NE(msg.find("NoSuchTable"), std::string::npos) << msg;
  // A failed open leaves the query closed, not half open.
  EXPECT_FALSE(q->Active());
}

TEST_F(SqlFixture, FieldClassesFollowDeclaredTypes) {
  auto q = Query("SELECT * FROM Items ORDER BY ID");
  q->Open();
  // For VARCHAR columns the width is the declared length: 10 for CODE and 100 for NAME. The other
  // widths belong to the field type, so PRICE shows 10 although it is declared NUMERIC(12,2).
  // INTEGER columns become 64-bit fields.
  struct Row { const char* name; TFieldType type; int width; };
  const Row rows[] = {
      {"ID", ftLargeint, 15}, {"SECTION_ID", ftLargeint, 15}, {"CODE", ftWideString, 10},
      {"NAME", ftWideString, 100}, {"QTY", ftFloat, 10}, {"PRICE", ftFMTBcd, 10},
      {"MADE", ftDateTime, 20}, {"NOTE", ftWideMemo, 10}, {"PIC", ftBlob, 10}, {"OK", ftBoolean, 5},
  };
  for (const Row& r : rows) {
    TField* f = q->FieldByName(Utf8ToUnicode(r.name));
    EXPECT_EQ(f->DataType(), r.type) << r.name;
    EXPECT_EQ(f->DisplayWidth(), r.width) << r.name;
  }
  // DataType is only a code; the casts check that the objects really have the matching classes,
  // which callers rely on when they cast a field themselves.
  EXPECT_NE(dynamic_cast<TLargeintField*>(q->FieldByName(u"ID")), nullptr);
  EXPECT_NE(dynamic_cast<TFMTBCDField*>(q->FieldByName(u"PRICE")), nullptr);
  EXPECT_NE(dynamic_cast<TWideMemoField*>(q->FieldByName(u"NOTE")), nullptr);
  EXPECT_TRUE(q->FieldByName(u"PIC")->IsBlob());
}

TEST_F(SqlFixture, ValuesAndDisplayTextsUseTheFormatSettings) {
  auto q = Query("SELECT * FROM Items ORDER BY ID");
  q->Open();
  // The column is declared as NAME, so this also shows that field lookup ignores case.
  EXPECT_EQ(q->FieldByName(u"name")->DisplayText(), u"Лоток 100х50");
  EXPECT_EQ(q->FieldByName(u"QTY")->DisplayText(), u"1,5");
  EXPECT_EQ(q->FieldByName(u"PRICE")->Value().AsDouble(), 10.25);
  EXPECT_EQ(q->FieldByName(u"MADE")->DisplayText(), u"05.03.2026 14:30:00");
  EXPECT_EQ(q->FieldByName(u"MADE")->Value().VType(), varDate);
  EXPECT_EQ(q->FieldByName(u"NOTE")->AsString(), u"Примечание");
  EXPECT_EQ(q->FieldByName(u"ID")->Value().VType(), varInt64);
  EXPECT_TRUE(q->FieldByName(u"OK")->Value().AsBoolean());
  TMemoryStream blob;
  static_cast<TBlobField*>(q->FieldByName(u"PIC"))->SaveToStream(blob);
  // The explicit length of 2 is needed because the data begins with a zero byte, which would
  // otherwise end the literal at once.
  EXPECT_EQ(blob.DataString(), std::string("\x00\xFF", 2));
  q->Next();
  // Item 2 was stored with a date and no time, and the display text then leaves the time out,
  // unlike the 14:30:00 of item 1.
  EXPECT_EQ(q->FieldByName(u"MADE")->DisplayText(), u"06.03.2026");
  EXPECT_TRUE(q->FieldByName(u"NOTE")->IsNull());
  EXPECT_TRUE(q->FieldByName(u"NOTE")->Value().IsNull());
  q->Next();
  EXPECT_TRUE(q->FieldByName(u"PRICE")->Value().IsNull());
  // A null value is shown as empty text, not as a zero.
  EXPECT_EQ(q->FieldByName(u"PRICE")->DisplayText(), u"");
}

TEST_F(SqlFixture, NavigationBookmarksAndCounts) {
  auto q = Query("SELECT N FROM Ten ORDER BY N");
  q->Open();
  EXPECT_TRUE(q->Bof());
  EXPECT_FALSE(q->Eof());
  q->Next();
  q->Next();
  // Two steps from row 1 lead to row 3. The bookmark must still find that row after the full pass
  // below has moved the cursor to the end.
  const TBookmark third = q->GetBookmark();
  EXPECT_EQ(q->FieldByName(u"N")->AsInteger(), 3);
  EXPECT_EQ(q->RecordCount(), 10);
  int seen = 0;
  for (q->First(); !q->Eof(); q->Next()) ++seen;
  EXPECT_EQ(seen, 10);
  EXPECT_EQ(q->FieldByName(u"N")->AsInteger(), 10);  // Eof stays on the last record
  // Because the cursor is still on record 10 at Eof, one step back gives 9 and not 10.
  q->Prior();
  EXPECT_EQ(q->FieldByName(u"N")->AsInteger(), 9);
  q->GotoBookmark(third);
  EXPECT_EQ(q->FieldByName(u"N")->AsInteger(), 3);
  EXPECT_EQ(q->RecNo(), 3);
  // An empty bookmark sorts before the bookmark of a real row.
  EXPECT_GT(q->CompareBookmarks(q->GetBookmark(), TBookmark{}), 0);
}

TEST_F(SqlFixture, EmptyResultIsAtEofAndBof) {
  auto q = Query("SELECT * FROM Items WHERE ID < 0");
  q->Open();
  EXPECT_TRUE(q->Eof());
  EXPECT_TRUE(q->Bof());
  EXPECT_TRUE(q->IsEmpty());
  // With no current row the fields still exist and read as null. The ten field definitions come
  // from the statement's columns, so they do not depend on any row being fetched.
  EXPECT_TRUE(q->FieldByName(u"NAME")->IsNull());
  EXPECT_EQ(q->FieldDefs().Count(), 10);
}

TEST_F(SqlFixture, ParametersAreParsedPerOccurrenceInTextOrder) {
  // A name used twice yields two entries, so :A, :B, :A gives three parameters. Colons inside
  // single or double quotes and in either kind of comment are not parameters, while a quoted name
  // after a colon loses its quotes.
  struct Case { const char* sql; std::vector<UnicodeString> names; };
  const Case cases[] = {
      {"SELECT * FROM Items WHERE ID = :A OR ID = :B OR ID = :A", {u"A", u"B", u"A"}},
      {"SELECT ':X', \":Y\" FROM Items WHERE ID = :Z -- :W\n", {u"Z"}},
      {"SELECT * FROM Items /* :P */ WHERE ID = :\"Код\" AND CODE = :Имя", {u"Код", u"Имя"}},
      {"SELECT '2026-01-01 10::00' WHERE 1 = :One", {u"One"}},
  };
  for (const Case& c : cases) {
    TParams params;
    params.ParseSQL(Utf8ToUnicode(c.sql), true);
    std::vector<UnicodeString> names;
    for (int i = 0; i < params.Count(); ++i) names.push_back(params[i]->Name());
    EXPECT_EQ(names, c.names) << c.sql;
  }
}

TEST_F(SqlFixture, ParameterValuesAreBoundNeverPasted) {
  auto q = Query("SELECT * FROM Items WHERE NAME = :N");
  // The whole text is compared with NAME as one value, so no row matches. The count of 3
  // afterwards shows that the table is still there with its rows. The lower-case n also finds the
  // parameter written as :N.
  q->Params().ParamByName(u"n")->SetAsString(u"'; DROP TABLE Items; --");
  q->Open();
  EXPECT_TRUE(q->IsEmpty());
  q->Close();
  auto all = Query("SELECT COUNT(*) AS C FROM Items");
  all->Open();
  EXPECT_EQ(all->FieldByName(u"C")->AsInteger(), 3);
}

TEST_F(SqlFixture, ParametersKeepTheirSettingsWhenTheTextChanges) {
  auto q = Query("SELECT * FROM Items WHERE ID = :ID");
  q->Params().ParamByName(u"ID")->SetDataType(ftInteger);
  q->Params().ParamByName(u"ID")->SetValue(Variant(u"2"));  // text, converted by the declared type
  // Changing the text parses the parameters again but matches them by name: ID keeps its type and
  // its value, while NAME is new and starts unbound.
  q->SQL().SetText(u"SELECT * FROM Items WHERE ID = :ID OR NAME = :NAME");
  ASSERT_EQ(q->Params().Count(), 2);
  EXPECT_EQ(q->Params()[0]->DataType(), ftInteger);
  EXPECT_FALSE(q->Params()[1]->Bound());
  q->Open();
  EXPECT_EQ(q->FieldByName(u"CODE")->AsString(), u"Л-2");
  // ID = 2 matches one row, and the unbound NAME adds none.
  EXPECT_EQ(q->RecordCount(), 1);
}

TEST_F(SqlFixture, UnboundParameterTakesTheMasterFieldAndFollowsTheMaster) {
  // The alias gives the master a field with the same name as the detail's parameter, and that name
  // is how the value is found.
  auto master = Query("SELECT ID AS SECTION_ID, NAME FROM Sections ORDER BY ID");
  TDataSource src;
  src.SetDataSet(master.get());
  auto detail = Query("SELECT CODE FROM Items WHERE SECTION_ID = :SECTION_ID ORDER BY ID");
  detail->SetDataSource(&src);
  // The master is opened first so that it has a current row to supply SECTION_ID when the detail
  // opens.
  master->Open();
  detail->Open();
  std::vector<std::string> seen;
  for (master->First(); !master->Eof(); master->Next()) {
    std::string codes = UnicodeToUtf8(master->FieldByName(u"NAME")->AsString()) + ":";
    // Nothing reopens the detail here: moving the master has already run it again for the new
    // section. First then starts the pass, which for the third section ends at once.
    for (detail->First(); !detail->Eof(); detail->Next())
      codes += UnicodeToUtf8(detail->FieldByName(u"CODE")->AsString()) + ",";
    seen.push_back(codes);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Лотки:Л-1,Л-2,", "Крепёж:К-1,", "Пустой:"}));
}

TEST_F(SqlFixture, TableFollowsMasterThroughMasterFields) {
  auto master = Query("SELECT ID FROM Sections ORDER BY ID");
  TDataSource src;
  src.SetDataSet(master.get());
  TSQLTable items;
  items.SetSQLConnection(&conn_);
  items.SetTableName(u"Items");
  // SECTION_ID, the first index field, is paired with the master's ID, and the second only orders
  // the rows. Pairing ID with ID would leave one row for section 1 instead of two.
  items.SetIndexFieldNames(u"SECTION_ID;ID");
  items.SetMasterFields(u"ID");
  items.SetMasterSource(&src);
  master->Open();
  items.Open();
  EXPECT_EQ(items.RecordCount(), 2);
  // Only the master is moved; the table must refill itself, going from the two items of section 1
  // to the single item of section 2.
  master->Next();
  EXPECT_EQ(items.RecordCount(), 1);
  EXPECT_EQ(items.FieldByName(u"CODE")->AsString(), u"К-1");
}

TEST_F(SqlFixture, FilterRestrictsRows) {
  auto q = Query("SELECT * FROM Ten");
  // The values 8, 9 and 10 pass the filter. Turning it off on the open query brings all ten rows
  // back without the test reopening it.
  q->SetFilter(u"N > 7");
  q->SetFiltered(true);
  q->Open();
  EXPECT_EQ(q->RecordCount(), 3);
  q->SetFiltered(false);
  EXPECT_EQ(q->RecordCount(), 10);
}

TEST_F(SqlFixture, EventsFireAroundOpenCloseAndRefresh) {
  auto q = Query("SELECT * FROM Ten");
  std::string log;
  q->BeforeOpen = [&](TDataSet*) { log += "bo "; };
  q->AfterOpen = [&](TDataSet*) { log += "ao "; };
  q->BeforeRefresh = [&](TDataSet*) { log += "br "; };
  q->AfterRefresh = [&](TDataSet*) { log += "ar "; };
  q->BeforeClose = [&](TDataSet*) { log += "bc "; };
  q->Open();
  // A refresh fires its own pair of events and no close or open events, so handlers tied to those
  // do not run a second time.
  q->Refresh();
  q->Close();
  EXPECT_EQ(log, "bo ao br ar bc ");
}

TEST_F(SqlFixture, ClosingTheConnectionClosesItsDatasets) {
  auto q = Query("SELECT * FROM Ten");
  q->Open();
  conn_.Close();
  EXPECT_FALSE(q->Active());
}

TEST_F(SqlFixture, DatasetsAndDataSourcesTellTheirHoldersWhenTheyGo) {
  int datasetGone = 0, sourceGone = 0, replaced = 0;
  auto q = Query("SELECT * FROM Ten");
  auto src = std::make_unique<TDataSource>();
  src->SetDataSet(q.get());
  // The address serves only as a key under which the callback is registered, and each object keeps
  // one callback for a key.
  q->AddFreeNotification(&replaced, [&] { ++replaced; });
  q->AddFreeNotification(&replaced, [&] { ++datasetGone; });  // same key: replaces
  src->AddFreeNotification(&sourceGone, [&] { ++sourceGone; });
  int removed = 0;
  src->AddFreeNotification(&removed, [&] { ++removed; });
  src->RemoveFreeNotification(&removed);
  // Destroying the query runs its remaining callback and clears the pointer that the data source
  // held, so the source is left without a dataset and not with a dangling one.
  q.reset();
  EXPECT_EQ(datasetGone, 1);
  EXPECT_EQ(replaced, 0);
  EXPECT_EQ(src->DataSet(), nullptr);
  // The callback still registered runs once; the one taken off beforehand stays silent.
  src.reset();
  EXPECT_EQ(sourceGone, 1);
  EXPECT_EQ(removed, 0);
}

TEST_F(SqlFixture, ForwardOnlyKeepsOneRowBehindAndRunsAgainFromTheFirst) {
  auto q = Query("SELECT N FROM Ten ORDER BY N");
  q->SetForwardOnly(true);
  q->Open();
  const TBookmark first = q->GetBookmark();
  // Four steps from row 1 lead to row 5, and by then only row 4 is still kept behind it. One Prior
  // works, a second throws and leaves the cursor on row 4, and the bookmark of row 1 is no longer
  // valid.
  for (int i = 0; i < 4; ++i) q->Next();
  EXPECT_EQ(q->FieldByName(u"N")->AsInteger(), 5);
  q->Prior();  // one row back is kept
  EXPECT_EQ(q->FieldByName(u"N")->AsInteger(), 4);
  EXPECT_THROW(q->Prior(), EDatabaseError);
  EXPECT_EQ(q->FieldByName(u"N")->AsInteger(), 4);
  EXPECT_FALSE(q->BookmarkValid(first));
  EXPECT_EQ(q->RecNo(), 4);
  EXPECT_EQ(q->RecordCount(), 10);  // counts every row, fetching the rest ahead
  EXPECT_EQ(q->FieldByName(u"N")->AsInteger(), 4);
  std::vector<int> seen;
  // The early rows have been dropped, so going back to the first means running the query again.
  // The full list shows that the earlier read-ahead for the count lost nothing.
  for (q->First(); !q->Eof(); q->Next()) seen.push_back(q->FieldByName(u"N")->AsInteger());
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_FALSE(q->IsEmpty());
  // After the switch the query can move back freely: two steps from row 10 reach row 8, which the
  // forward-only mode would have refused.
  q->SetForwardOnly(false);
  q->First();
  q->Last();
  EXPECT_EQ(q->RecordCount(), 10);
  q->Prior();
  q->Prior();
  EXPECT_EQ(q->FieldByName(u"N")->AsInteger(), 8);
}

// A column without a declared type keeps every row's own value: the first row neither rounds the
// numbers below it nor makes texts of them.
TEST_F(SqlFixture, ColumnWithoutDeclaredTypeKeepsEachRowsOwnValue) {
  struct Case {
    const char* sql;
    std::vector<const char*> texts;
    double sum;
  };
  // The sums leave nulls out: 4 + 5 = 9 in the second case. In the third, quantities 1.5, 2 and 10
  // are doubled to 3, 4 and 20, which makes 27.
  const Case cases[] = {
      {"SELECT 10 AS V UNION ALL SELECT 10.5 UNION ALL SELECT 4.5", {"10", "10,5", "4,5"}, 25},
      {"SELECT NULL AS V UNION ALL SELECT 4 UNION ALL SELECT 5", {"", "4", "5"}, 9},
      {"SELECT QTY * 2 AS V FROM Items ORDER BY ID", {"3", "4", "20"}, 27},
  };
  for (const Case& c : cases) {
    auto q = Query(c.sql);
    q->Open();
    // The field is taken once and gives the value of whichever row is current.
    TField* f = q->FieldByName(u"V");
    EXPECT_EQ(f->DataType(), ftVariant) << c.sql;
    double sum = 0;
    size_t row = 0;
    for (; !q->Eof(); q->Next(), ++row) {
      // This has to stop the test, since a surplus row would index past the expected texts on the
      // next line.
      ASSERT_LT(row, c.texts.size());
      EXPECT_EQ(UnicodeToUtf8(f->DisplayText()), c.texts[row]) << c.sql << " row " << row;
      const Variant v = f->Value();
      if (!v.IsNull()) {
        EXPECT_FALSE(v.IsString()) << c.sql;
        sum += v.AsDouble();
      }
    }
    EXPECT_EQ(row, c.texts.size());
    EXPECT_DOUBLE_EQ(sum, c.sum) << c.sql;
  }
  // A blob in the first row makes a blob field, as a picture view wants it.
  auto b = Query("SELECT CASE WHEN ID > 0 THEN PIC END AS P FROM Items ORDER BY ID");
  // SQLite reports no declared type for an expression, so wrapping PIC in CASE hides its BLOB
  // declaration and leaves only the value to go by.
  b->Open();
  EXPECT_TRUE(b->FieldByName(u"P")->IsBlob());
}

// What a column without a declared type holds is read from its values, past leading nulls, and
// reading ahead loses no row, forward-only or not.
TEST_F(SqlFixture, ColumnKindOfAnUntypedColumnLooksPastNulls) {
  struct Case {
    const char* sql;
    TFieldCell::Kind kind;
  };
  // In the first two cases rows 1 to 7 are null and the first value comes at row 8, as 'x8' or 16.
  // In the third the only value is 2 / 4.0 = 0.5, in row 2. The last has no value at all, so its
  // kind stays Null.
  const Case cases[] = {
      {"SELECT CASE WHEN N > 7 THEN 'x' || N END AS V FROM Ten ORDER BY N", TFieldCell::Text},
      {"SELECT CASE WHEN N > 7 THEN N * 2 END AS V FROM Ten ORDER BY N", TFieldCell::Int},
      {"SELECT CASE WHEN N = 2 THEN N / 4.0 END AS V FROM Ten ORDER BY N", TFieldCell::Float},
      {"SELECT NULL AS V FROM Ten", TFieldCell::Null},
  };
  for (const Case& c : cases)
    for (bool forwardOnly : {false, true}) {
      auto q = Query(c.sql);
      q->SetForwardOnly(forwardOnly);
      q->Open();
      q->Next();
      auto* f = dynamic_cast<TVariantField*>(q->FieldByName(u"V"));
      ASSERT_NE(f, nullptr) << c.sql;
      EXPECT_EQ(f->ValueKind(), c.kind) << c.sql << " forward-only " << forwardOnly;
      // Starts at 1 for the row already stepped over, so the nine that remain bring the count to
      // 10.
      int rows = 1;
      for (; !q->Eof(); q->Next()) ++rows;
      EXPECT_EQ(rows, 10) << c.sql << " forward-only " << forwardOnly;
    }
}

namespace {

// A field taken once is what callers (scripts, lookup lists, report datasets) keep using: when the
// same column comes back on a reopen or a refresh it must be the same object, with its settings.
TEST_F(SqlFixture, FieldsOfColumnsThatComeBackAreKeptAcrossReopenAndRefresh) {
  auto q = Query("SELECT ID, NAME FROM Sections ORDER BY ID");
  q->Open();
  TField* name = q->FieldByName(u"NAME");
  TField* id = q->FieldByName(u"ID");
  name->SetDisplayLabel(u"Раздел");
  // The handler wraps the text in angle brackets, so the display texts below show whether it
  // survived the reopen and the refresh.
  name->OnGetText = [](TField*, UnicodeString& Text, bool) { Text = u"<" + Text + u">"; };
  q->Next();

  q->Close();
  q->Open();
  EXPECT_EQ(q->FieldByName(u"NAME"), name);
  EXPECT_EQ(q->FieldByName(u"ID"), id);
  EXPECT_EQ(name->DisplayLabel(), u"Раздел");
  EXPECT_EQ(name->DisplayText(), u"<Лотки>");

  q->Next();
  // The refresh is made on row 2 and must stay there, which the name of the second section
  // confirms.
  q->Refresh();
  EXPECT_EQ(q->FieldByName(u"NAME"), name);
  EXPECT_EQ(name->DisplayText(), u"<Крепёж>");
  EXPECT_EQ(q->Fields().Count(), 2);

  // The column moves: the kept field reads it where it now is.
  q->Close();
  q->SQL().SetText(u"SELECT NAME, ID * 10 AS TEN_ID, ID FROM Sections ORDER BY ID");
  q->Open();
  // NAME and ID change places and a new column comes between them. Positions in Fields and Index
  // count from 0, while FieldNo counts from 1.
  EXPECT_EQ(q->Fields()[0], name);
  EXPECT_EQ(q->Fields()[2], id);
  EXPECT_EQ(name->Index(), 0);
  EXPECT_EQ(name->FieldNo(), 1);
  EXPECT_EQ(id->AsInteger(), 1);
  EXPECT_EQ(name->AsString(), u"Лотки");
  EXPECT_EQ(q->FieldByName(u"TEN_ID")->AsInteger(), 10);
}

TEST_F(SqlFixture, FieldsWhoseColumnIsGoneOrRetypedAreMadeAnew) {
  auto q = Query("SELECT ID, NAME FROM Sections ORDER BY ID");
  q->Open();
  // The address is kept as a number because the old field is destroyed when its column is
  // replaced, and the pointer itself should not be used after that.
  const auto oldId = reinterpret_cast<uintptr_t>(q->FieldByName(u"ID"));
  q->Close();
  // The name ID stays but its type changes from number to text. The order is qualified because a
  // bare ID would mean the alias and sort by name, which would put Крепёж first.
  q->SQL().SetText(u"SELECT NAME AS ID FROM Sections ORDER BY Sections.ID");
  q->Open();
  TField* now = q->FieldByName(u"ID");
  // The text column under the old name is a text field of its own, made before the old went.
  EXPECT_NE(reinterpret_cast<uintptr_t>(now), oldId);
  EXPECT_NE(dynamic_cast<TStringField*>(now), nullptr);
  EXPECT_EQ(now->AsString(), u"Лотки");
  EXPECT_EQ(q->FindField(u"NAME"), nullptr);
  EXPECT_EQ(q->Fields().Count(), 1);
}

TEST_F(SqlFixture, DetailFieldsStayWhileTheMasterMoves) {
  auto master = Query("SELECT ID AS SECTION_ID FROM Sections ORDER BY ID");
  TDataSource src;
  src.SetDataSet(master.get());
  auto detail = Query("SELECT CODE FROM Items WHERE SECTION_ID = :SECTION_ID ORDER BY ID");
  detail->SetDataSource(&src);
  master->Open();
  detail->Open();
  // Taken once before the loop, this pointer must stay valid through each rerun of the detail that
  // a master move causes.
  TField* code = detail->FieldByName(u"CODE");
  std::string seen;
  for (; !master->Eof(); master->Next()) {
    for (detail->First(); !detail->Eof(); detail->Next()) seen += UnicodeToUtf8(code->AsString()) + ",";
    seen += ";";
  }
  // The third section has no items and adds just its closing semicolon.
  EXPECT_EQ(seen, "Л-1,Л-2,;К-1,;;");
  EXPECT_EQ(detail->FieldByName(u"CODE"), code);
}

}  // namespace
