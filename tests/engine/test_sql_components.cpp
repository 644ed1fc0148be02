// Query parameters, master-detail linking, the SQL connection holder, database, table and query
// objects, and their template form; against a real SQLite file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include "SqlTestDatabase.h"
#include "engine/frxDBXComponents.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxPages.h"
#include "report/frxRegistries.h"
#include "report/frxReport.h"

namespace vemora::test {
namespace {

// Duplicates and order are kept as stored, so a test can tell A, B, A from A, B.
std::vector<UnicodeString> ParamNames(const TfrxParams& params) {
  std::vector<UnicodeString> names;
  for (int i = 0; i < params.Count(); ++i) names.push_back(params[i]->Name());
  return names;
}

// Catches Exception and nothing else; another exception type escapes and fails the test. The fixed
// text for a normal return makes a missing error show up as a readable mismatch instead of an
// empty string.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.what();
  }
  return "(no error)";
}

// The search resumes one character past the last match, so overlapping matches count too: "aa" in
// "aaa" gives 2. The failure tests use it to prove that a path is named once and not repeated by
// an outer message.
size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// A report with a data page, a holder whose default connection is the test database, and the
// stand-in for the report's expression evaluation.
class SqlComponents : public ::testing::Test {
 protected:
  // The order matters: a query picks up a connection as soon as it is created, so the holder and
  // its default database must be in place before NewQuery is called.
  void SetUp() override {
    frxRegisterDBXClasses();
    holder_ = std::make_unique<TfrxDBXComponents>(nullptr);
    holder_->SetDefaultDatabase(&db_.Connection());
    data_ = new TfrxDataPage(&report_);
    data_->SetName(u"Data");
    // The evaluator is one shared variable outside the fixture, so the previous one is kept here
    // and put back in TearDown.
    savedEvaluator_ = frxParamExpressionEvaluator();
    // Records each expression before looking it up, which lets tests check how often and in what
    // order evaluation happens. An expression with no entry in values_ gives Null instead of
    // failing.
    frxParamExpressionEvaluator() = [this](TfrxReport*, const UnicodeString& expr) -> Variant {
      evaluated_.push_back(expr);
      auto it = values_.find(expr);
      return it == values_.end() ? Variant::Null() : it->second;
    };
  }
  // The installed lambda captures this; left in place, it would refer to a destroyed fixture when
  // the next report evaluates a parameter.
  void TearDown() override { frxParamExpressionEvaluator() = savedEvaluator_; }
  TfrxExpressionEvaluator savedEvaluator_;

  // The name and text are set before the query joins the report's list, where Initialize and
  // Finalize can reach it. The fixture does not delete the query; a test may do so itself, as
  // RemovingTheMasterClearsIt does.
  TfrxDBXQuery* NewQuery(const char16_t* name, const char* sql) {
    auto* q = new TfrxDBXQuery(data_);
    q->SetName(name);
    q->SetSQLText(Utf8ToUnicode(sql));
    report_.DataSets()->Add(q);
    return q;
  }
  // What the report does at the start and the end of a run.
  void StartRun() {
    // All components get BeforeStartReport before any dataset is initialized, because that is
    // where queries choose their connection again. Initialize does not report a bad database or
    // table: the failure tests call StartRun unguarded and expect the error from First.
    for (TfrxComponent* c : report_.AllObjects()) c->BeforeStartReport();
    report_.DataSets()->Initialize();
  }
  void EndRun() { report_.DataSets()->Finalize(); }

  // Members are destroyed in reverse order, so the report goes before the holder, and the holder
  // before the database whose connection it points to. Keep db_ first and report_ after holder_.
  SqlTestDatabase db_;
  std::unique_ptr<TfrxDBXComponents> holder_;
  TfrxReport report_;
  TfrxDataPage* data_ = nullptr;
  // Keyed by the exact expression text, so spacing counts: "5 - 3" and "5-3" would be different
  // entries.
  std::map<UnicodeString, Variant> values_;
  std::vector<UnicodeString> evaluated_;
};

// ---- parameters ----------------------------------------------------------------------------

TEST_F(SqlComponents, ParametersFollowTheTextInOrder) {
  TfrxDBXQuery* q = NewQuery(u"Q", "SELECT * FROM Items WHERE ID = :A OR ID = :B OR ID = :A");
  EXPECT_EQ(ParamNames(*q->Params()), (std::vector<UnicodeString>{u"A", u"B", u"A"}));
  // Switching the flag rebuilds the list from the current text. The second :A disappears and comes
  // back later although SetSQLText is not called again.
  q->SetIgnoreDupParams(true);
  EXPECT_EQ(ParamNames(*q->Params()), (std::vector<UnicodeString>{u"A", u"B"}));
  q->SetIgnoreDupParams(false);
  EXPECT_EQ(ParamNames(*q->Params()), (std::vector<UnicodeString>{u"A", u"B", u"A"}));
}

TEST_F(SqlComponents, ChangedTextKeepsTheSettingsOfNamesThatStay) {
  TfrxDBXQuery* q = NewQuery(u"Q", "SELECT * FROM Items WHERE ID = :ID");
  // Lookup ignores case: "id" finds the parameter written as :ID.
  TfrxParamItem* id = q->ParamByName(u"id");
  id->SetDataType(ftInteger);
  id->SetExpression(u"<Var>");
  id->SetValue(Variant(7));
  // The new text still has :ID, so its type, expression and value 7 must survive the rebuild,
  // while :NAME starts with ftUnknown, no expression and an empty value. Without this, editing a
  // statement would wipe its parameter settings.
  q->SetSQLText(u"SELECT * FROM Items WHERE ID = :ID AND NAME = :NAME");
  ASSERT_EQ(q->Params()->Count(), 2);
  EXPECT_EQ(q->Params()->Items(0)->DataType(), ftInteger);
  EXPECT_EQ(q->Params()->Items(0)->Expression(), u"<Var>");
  EXPECT_EQ(q->Params()->Items(0)->Value().AsInteger(), 7);
  EXPECT_EQ(q->Params()->Items(1)->Name(), u"NAME");
  EXPECT_EQ(q->Params()->Items(1)->DataType(), ftUnknown);
  EXPECT_EQ(q->Params()->Items(1)->Expression(), u"");
  EXPECT_TRUE(q->Params()->Items(1)->Value().IsEmpty());
  // A name that no longer occurs goes with its settings.
  q->SetSQLText(u"SELECT * FROM Items WHERE NAME = :NAME");
  // IndexOf reports a missing name as -1, unlike ParamByName, which raises. It ignores case as
  // well, so "name" finds NAME at 0.
  EXPECT_EQ(q->Params()->IndexOf(u"ID"), -1);
  EXPECT_EQ(q->Params()->IndexOf(u"name"), 0);
}

TEST_F(SqlComponents, ParamByNameRaisesForAnUnknownName) {
  TfrxDBXQuery* q = NewQuery(u"Q", "SELECT * FROM Items WHERE ID = :ID");
  EXPECT_EQ(q->ParamByName(u"id")->Name(), u"ID");
  EXPECT_EQ(ErrorOf([&] { q->ParamByName(u"X"); }), "Parameter \"X\" not found");
}

TEST_F(SqlComponents, ParamItemAssignCopiesOnlyFromParamItems) {
  // Two separate lists, so the copy crosses collections and cannot pass by comparing an item with
  // itself.
  TfrxParams a, b;
  TfrxParamItem* src = a.Add();
  src->SetName(u"D");
  src->SetDataType(ftDate);
  src->SetExpression(u"Date");
  src->SetValue(Variant(1));
  TfrxParamItem* dst = b.Add();
  dst->Assign(src);
  EXPECT_EQ(dst->Name(), u"D");
  EXPECT_EQ(dst->DataType(), ftDate);
  EXPECT_EQ(dst->Expression(), u"Date");
  EXPECT_EQ(dst->Value().AsInteger(), 1);
  dst->Assign(&a);  // not an item: ignored
  EXPECT_EQ(dst->Name(), u"D");
}

TEST_F(SqlComponents, ExpressionsAreEvaluatedWhenTheQueryOpens) {
  // The two parameters have different types on purpose: they are handed to the platform query in
  // different forms, which is checked below.
  TfrxDBXQuery* q = NewQuery(u"Q", "SELECT CODE FROM Items WHERE MADE >= :D AND ID = :N");
  q->ParamByName(u"D")->SetDataType(ftDate);
  q->ParamByName(u"D")->SetExpression(u"StartDate");
  q->ParamByName(u"N")->SetDataType(ftInteger);
  q->ParamByName(u"N")->SetExpression(u"5 - 3");
  double date = 0;
  ASSERT_TRUE(TryEncodeDate(2026, 3, 6, date));
  // The values are supplied after the expressions are set and before First, which shows that
  // setting an expression does not evaluate it.
  values_[u"StartDate"] = Variant::FromDate(date);
  values_[u"5 - 3"] = Variant(2);
  StartRun();
  q->First();
  // One evaluation per parameter for one opening, in the order of the text. The query also leaves
  // its own name in CurObject, so an error during evaluation can be tied to it.
  EXPECT_EQ(evaluated_, (std::vector<UnicodeString>{u"StartDate", u"5 - 3"}));
  EXPECT_EQ(report_.CurObject(), u"Q");
  // The date goes over as a date, the integer as text.
  EXPECT_EQ(q->Query()->Params().ParamByName(u"D")->Value().VType(), varDate);
  EXPECT_EQ(q->Query()->Params().ParamByName(u"N")->Value().VType(), varUString);
  EXPECT_EQ(q->Query()->Params().ParamByName(u"N")->Value().AsString(), u"2");
  EXPECT_FALSE(q->Eof());
  EXPECT_EQ(q->GetValue(u"CODE").AsString(), u"Л-2");
  q->Next();
  EXPECT_TRUE(q->Eof());
  // Every refresh evaluates again.
  values_[u"5 - 3"] = Variant(1);
  // Both values change: the lower bound moves back one day, to 5 March 2026, and the ID becomes 1.
  // Getting the other row proves that the refresh used new values and not those bound at the first
  // opening.
  values_[u"StartDate"] = Variant::FromDate(date - 1);
  q->Query()->Refresh();
  EXPECT_EQ(q->GetValue(u"CODE").AsString(), u"Л-1");
  // Two expressions evaluated at the opening and two at the refresh make 4; a higher count would
  // mean needless evaluation.
  EXPECT_EQ(evaluated_.size(), 4u);
  EndRun();
  EXPECT_FALSE(q->Query()->Active());  // queries close their platform dataset after a run
}

TEST_F(SqlComponents, ValuesSetDirectlyAreBoundAndAnEmptyValueStaysUnbound) {
  TfrxDBXQuery* q = NewQuery(u"Q", "SELECT COUNT(*) AS C FROM Items WHERE ID = :ID OR NAME = :NAME");
  // A value without a data type or expression is enough for binding. NAME gets nothing and stays
  // unbound, which SQLite treats as NULL, so NAME = :NAME matches no row and the count of 1 comes
  // from ID = 3 alone.
  q->ParamByName(u"ID")->SetValue(Variant(3));
  StartRun();
  q->First();
  EXPECT_TRUE(q->Query()->Params().ParamByName(u"ID")->Bound());
  EXPECT_FALSE(q->Query()->Params().ParamByName(u"NAME")->Bound());
  EXPECT_EQ(q->GetValue(u"C").AsInteger(), 1);
  EXPECT_TRUE(evaluated_.empty());
  EndRun();
}

TEST_F(SqlComponents, ParameterTextIsBoundAsAValueNeverPastedIntoTheStatement) {
  // The extra table is the target of the injected text; its single row is counted at the end.
  db_.Exec("CREATE TABLE x (a INTEGER); INSERT INTO x VALUES (1);");
  TfrxDBXQuery* q = NewQuery(u"Q", "SELECT * FROM Items WHERE NAME = :N");
  q->ParamByName(u"N")->SetDataType(ftWideString);
  q->ParamByName(u"N")->SetExpression(u"Evil");
  // Pasted between quotes, this text would close the literal and drop x. Bound as a value, it is
  // merely a name that no item has, so the query returns no rows and x keeps its row.
  values_[u"Evil"] = Variant(u"'; DROP TABLE x; --");
  StartRun();
  q->First();
  EXPECT_TRUE(q->Eof());
  EndRun();
  EXPECT_EQ(db_.Scalar("SELECT COUNT(*) FROM x"), "1");
}

TEST_F(SqlComponents, MasterFieldsSplitIntoMasterAndDetailLists) {
  auto* master = new TfrxDBXTable(data_);
  master->SetName(u"Master");
  // Aliases are written as field=alias, so the master's ID is known to the report as Номер.
  master->FieldAliases().Add(u"ID=Номер");
  auto* t = new TfrxDBXTable(data_);
  t->SetName(u"Detail");
  t->SetMaster(master);
  // Each pair is detail=master. The left sides become the index fields; the right sides go through
  // the master's aliases, so Номер turns into ID, while KIND has no alias and passes unchanged.
  // The trailing semicolon stays in the property text but adds no empty entry to either list.
  t->SetMasterFields(u"SECTION_ID=Номер;CODE=KIND;");
  EXPECT_EQ(t->MasterFields(), u"SECTION_ID=Номер;CODE=KIND;");
  EXPECT_EQ(t->Table()->MasterFields(), u"ID;KIND");
  EXPECT_EQ(t->Table()->IndexFieldNames(), u"SECTION_ID;CODE");
  EXPECT_EQ(t->IndexFieldNames(), u"SECTION_ID;CODE");
}

TEST_F(SqlComponents, FilterActiveAndFieldsReachThePlatformDataset) {
  TfrxDBXQuery* q = NewQuery(u"Q", "SELECT N FROM Ten");
  // The filter is set while the query is closed and must still apply on opening: RecordCount is 3,
  // the rows that pass N > 7, not the size of the table.
  q->SetFilter(u"N > 7");
  q->SetFiltered(true);
  EXPECT_EQ(q->Query()->Filter(), u"N > 7");
  EXPECT_TRUE(q->Query()->Filtered());
  q->SetActive(true);
  EXPECT_TRUE(q->Active());
  EXPECT_EQ(q->Query()->RecordCount(), 3);
  EXPECT_EQ(q->Fields()->Count(), 1);
  q->SetActive(false);
  EXPECT_FALSE(q->Query()->Active());
  EXPECT_TRUE(q->CloseDataSource());
}

// ---- master and detail ---------------------------------------------------------------------

std::vector<std::string> WalkMasterDetail(TfrxDataSet& master, TfrxDataSet& detail) {
  // Gives one line per master row. The detail is restarted with First for each of them, so it must
  // pick up the master's current row at that point; a detail that kept its old rows would repeat
  // the first section's items.
  std::vector<std::string> seen;
  for (master.First(); !master.Eof(); master.Next()) {
    std::string line = UnicodeToUtf8(VarToStr(master.GetValue(u"NAME"))) + ":";
    for (detail.First(); !detail.Eof(); detail.Next()) line += UnicodeToUtf8(VarToStr(detail.GetValue(u"CODE"))) + ",";
    seen.push_back(line);
  }
  return seen;
}

// The third section has no items and yields just its name and a colon, which covers a detail that
// opens empty after one that had rows. The comma after each code is part of the expected text.
const std::vector<std::string> kSectionItems = {"Лотки:Л-1,Л-2,", "Крепёж:К-1,", "Пустой:"};

TEST_F(SqlComponents, DetailQueryWithAnUnboundParameterTakesTheMastersField) {
  // The column is renamed to SECTION_ID because the match is by name: the detail's :SECTION_ID has
  // no value and no expression, so it takes the master field of the same name. The evaluator must
  // stay unused.
  TfrxDBXQuery* master = NewQuery(u"Sections", "SELECT ID AS SECTION_ID, NAME FROM Sections ORDER BY ID");
  TfrxDBXQuery* detail = NewQuery(u"Items", "SELECT CODE FROM Items WHERE SECTION_ID = :SECTION_ID ORDER BY ID");
  detail->SetMaster(master);
  StartRun();
  EXPECT_EQ(WalkMasterDetail(*master, *detail), kSectionItems);
  EXPECT_TRUE(evaluated_.empty());
  EndRun();
}

TEST_F(SqlComponents, DetailQueryWithAParameterExpressionReadingTheMaster) {
  TfrxDBXQuery* master = NewQuery(u"Sections", "SELECT ID, NAME FROM Sections ORDER BY ID");
  // No master field is called S, so name matching cannot supply the value and the expression has
  // to.
  TfrxDBXQuery* detail = NewQuery(u"Items", "SELECT CODE FROM Items WHERE SECTION_ID = :S ORDER BY ID");
  detail->ParamByName(u"S")->SetDataType(ftInteger);
  detail->ParamByName(u"S")->SetExpression(u"<Sections.\"ID\">");
  detail->SetMaster(master);
  // Replaces the fixture's evaluator with one that reads the master's current row. The expected
  // lines come out only if the expression is evaluated again after each move of the master.
  // TearDown still restores the saved evaluator.
  frxParamExpressionEvaluator() = [&](TfrxReport*, const UnicodeString&) { return master->GetValue(u"ID"); };
  StartRun();
  EXPECT_EQ(WalkMasterDetail(*master, *detail), kSectionItems);
  EndRun();
}

TEST_F(SqlComponents, DetailTableFollowsItsMasterThroughMasterFields) {
  TfrxDBXQuery* master = NewQuery(u"Sections", "SELECT ID, NAME FROM Sections ORDER BY ID");
  // Built without NewQuery, which makes queries only, so it has to be added to the report's
  // datasets by hand below.
  auto* detail = new TfrxDBXTable(data_);
  detail->SetName(u"Items");
  detail->SetTableName(u"Items");
  detail->SetMaster(master);
  // The detail column stands on the left: items whose SECTION_ID equals the master's ID are
  // selected.
  detail->SetMasterFields(u"SECTION_ID=ID");
  report_.DataSets()->Add(detail);
  StartRun();
  EXPECT_EQ(WalkMasterDetail(*master, *detail), kSectionItems);
  EndRun();
}

TEST_F(SqlComponents, RemovingTheMasterClearsIt) {
  TfrxDBXQuery* master = NewQuery(u"Sections", "SELECT ID FROM Sections");
  TfrxDBXQuery* detail = NewQuery(u"Items", "SELECT CODE FROM Items");
  detail->SetMaster(master);
  EXPECT_EQ(detail->MasterDataSource()->DataSet(), master->Query());
  // The master goes while the detail still refers to it. Both links must be cleared, the
  // report-level Master and the platform data source, or the detail would follow a dangling
  // pointer at its next opening.
  delete master;
  EXPECT_EQ(detail->Master(), nullptr);
  EXPECT_EQ(detail->MasterDataSource()->DataSet(), nullptr);
}

// ---- connections ---------------------------------------------------------------------------

TEST_F(SqlComponents, HoldersBecomeCurrentInCreationOrder) {
  // Each new holder becomes current and remembers the one before it, giving the chain holder_,
  // first, second. Destroying the current holder steps back to the one it remembered.
  auto first = std::make_unique<TfrxDBXComponents>(nullptr);
  auto second = std::make_unique<TfrxDBXComponents>(nullptr);
  EXPECT_EQ(CurrentDBXComponents(), second.get());
  second.reset();
  EXPECT_EQ(CurrentDBXComponents(), first.get());
  second = std::make_unique<TfrxDBXComponents>(nullptr);
  // The holder removed here is in the middle of the chain, not the current one. Current must not
  // change, and second has to be relinked to holder_; otherwise destroying second later would make
  // a dead holder current.
  first.reset();
  EXPECT_EQ(CurrentDBXComponents(), second.get());
  // second remembered first, which is gone: it now remembers what first remembered.
  EXPECT_EQ(second->OldComponents(), holder_.get());
  second.reset();
  EXPECT_EQ(CurrentDBXComponents(), holder_.get());
  EXPECT_EQ(holder_->GetDescription(), u"DBX");
}

TEST_F(SqlComponents, RemovingTheConnectionClearsTheDefault) {
  // The connection is destroyed before the holder that points to it, so the holder must learn of
  // it and drop the pointer.
  auto conn = std::make_unique<TSQLConnection>();
  TfrxDBXComponents holder(nullptr);
  holder.SetDefaultDatabase(conn.get());
  conn.reset();
  EXPECT_EQ(holder.DefaultDatabase(), nullptr);
}

TEST_F(SqlComponents, QueryWithoutDatabaseRunsOnTheCurrentDefaultConnection) {
  // Declared outside the inner block so that it outlives the holder that uses it and the query
  // that still points to it after the block.
  TSQLConnection other;
  TfrxDBXQuery* q = NewQuery(u"Q", "SELECT N FROM Ten");
  EXPECT_EQ(q->Query()->SQLConnection(), &db_.Connection());
  EXPECT_TRUE(q->DBConnected());
  {
    TfrxDBXComponents later(nullptr);
    later.SetDefaultDatabase(&other);
    // A new holder does not move existing queries by itself; they switch when the run is prepared.
    // The same call is therefore repeated after each change of holder below.
    q->BeforeStartReport();
    EXPECT_EQ(q->Query()->SQLConnection(), &other);
  }
  q->BeforeStartReport();
  EXPECT_EQ(q->Query()->SQLConnection(), &db_.Connection());
  // With the last of this test's holders gone there is no default left, and the query ends up with
  // no connection instead of keeping the old one.
  holder_.reset();
  q->BeforeStartReport();
  EXPECT_EQ(q->Query()->SQLConnection(), nullptr);
  EXPECT_FALSE(q->DBConnected());
}

TEST_F(SqlComponents, DatabaseObjectOwnsItsConnectionAndMirrorsItsParameters) {
  auto* database = new TfrxDBXDatabase(data_);
  database->SetName(u"DB");
  database->SetParamsText(u"DriverName=Sqlite\r\nDatabase=" + Utf8ToUnicode(db_.Path()));
  EXPECT_EQ(database->Database()->Params().Values(u"Database"), Utf8ToUnicode(db_.Path()));
  // Checks the mirror in the other direction: an entry added on the connection itself shows up in
  // the report object's parameters.
  database->Database()->Params().SetValues(u"Extra", u"1");
  EXPECT_EQ(database->GetParams()->Values(u"Extra"), u"1");
  database->SetDatabaseName(u"SQLITECONNECTION");
  EXPECT_EQ(database->GetDatabaseName(), u"SQLITECONNECTION");
  EXPECT_TRUE(database->GetLoginPrompt());
  std::vector<bool> asked;
  // The handler receives true as the requested state and may change it. Comparing with a
  // one-element list below also proves that it is asked once per connection attempt.
  report_.OnBeforeConnect = [&](TfrxCustomDatabase* Sender, bool& Connected) {
    EXPECT_EQ(Sender, database);
    asked.push_back(Connected);
  };
  database->SetConnected(true);
  EXPECT_TRUE(database->GetConnected());
  EXPECT_EQ(asked, std::vector<bool>{true});
  // The handler may refuse.
  database->SetConnected(false);
  report_.OnBeforeConnect = [](TfrxCustomDatabase*, bool& Connected) { Connected = false; };
  database->SetConnected(true);
  EXPECT_FALSE(database->GetConnected());
  report_.OnBeforeConnect = nullptr;

  TfrxDBXQuery* q = NewQuery(u"Q", "SELECT N FROM Ten");
  // The assignment reaches the platform query at once, and BeforeStartReport must keep this
  // connection instead of replacing it with the holder's default.
  q->SetDatabase(database);
  EXPECT_EQ(q->Query()->SQLConnection(), database->Database());
  q->BeforeStartReport();
  EXPECT_EQ(q->Query()->SQLConnection(), database->Database());
  EXPECT_EQ(database->GetDescription(), u"obDBXDB");
  EXPECT_EQ(q->GetDescription(), u"obDBXQ");
  // The query falls back to the default connection immediately, without waiting for
  // BeforeStartReport; otherwise it would keep a pointer to the connection that was destroyed with
  // its owner.
  delete database;
  EXPECT_EQ(q->Database(), nullptr);
  EXPECT_EQ(q->Query()->SQLConnection(), &db_.Connection());
}

TEST_F(SqlComponents, WritingTheTextUpdatesParametersAndReadingGivesThePlatformText) {
  TfrxDBXQuery* q = NewQuery(u"Q", "SELECT 1");
  TStringList lines;
  lines.Add(u"SELECT * FROM Items");
  lines.Add(u"WHERE ID = :ID");
  // The lines are joined with CR LF, and the last line gets one too, so the texts compared below
  // end in a line break.
  q->SetSQL(&lines);
  EXPECT_EQ(ParamNames(*q->Params()), std::vector<UnicodeString>{u"ID"});
  EXPECT_EQ(q->Query()->SQL().Text(), u"SELECT * FROM Items\r\nWHERE ID = :ID\r\n");
  // Bypasses the report object to show that reading goes to the platform query's text and not to a
  // separate copy.
  q->Query()->SQL().SetText(u"SELECT N FROM Ten");
  EXPECT_EQ(q->GetSQL()->Text(), u"SELECT N FROM Ten\r\n");
  EXPECT_EQ(q->SQLText(), u"SELECT N FROM Ten\r\n");
  // Editing the lines goes through to the platform query and the parameters.
  q->GetSQL()->Add(u"WHERE N = :N");
  EXPECT_EQ(q->Query()->SQL().Text(), u"SELECT N FROM Ten\r\nWHERE N = :N\r\n");
  EXPECT_EQ(ParamNames(*q->Params()), std::vector<UnicodeString>{u"N"});
}

// ---- failures ------------------------------------------------------------------------------

TEST_F(SqlComponents, MissingDatabaseFileGivesOneErrorNamingIt) {
  TSQLConnection missing;
  missing.Params().Add(u"Database=/tmp/vemora-no-such-folder/vemora.db");
  // Set before NewQuery so that the query takes this connection. The local connection is destroyed
  // before the fixture's holder, which then drops its pointer to it.
  holder_->SetDefaultDatabase(&missing);
  TfrxDBXQuery* q = NewQuery(u"Q", "SELECT * FROM Items");
  StartRun();
  const std::string msg = ErrorOf([&] { q->First(); });
  // The path appears once and the message stays on one line, so it can be shown to a user as it
  // is. No file may be created by the attempt, and EndRun has to work after a failed opening.
  EXPECT_EQ(Occurrences(msg, "/tmp/vemora-no-such-folder/vemora.db"), 1u) << msg;
  EXPECT_EQ(msg.find('\n'), std::string::npos);
  EXPECT_FALSE(FileExists(u"/tmp/vemora-no-such-folder/vemora.db"));
  EndRun();
}

TEST_F(SqlComponents, UnreadableDatabaseFileGivesOneErrorNamingIt) {
  // mkstemp replaces the X characters in place, so the name must be a writable array and not a
  // pointer to a literal.
  char tmpl[] = "/tmp/vemora-garbageXXXXXX";
  const int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  // The file exists and can be read but is not an SQLite database, so the failure comes from its
  // content and not from the path.
  const std::string junk(4096, 'x');
  ASSERT_EQ(write(fd, junk.data(), junk.size()), static_cast<ssize_t>(junk.size()));
  close(fd);
  TSQLConnection bad;
  bad.Params().Add(u"Database=" + Utf8ToUnicode(tmpl));
  holder_->SetDefaultDatabase(&bad);
  TfrxDBXQuery* q = NewQuery(u"Q", "SELECT * FROM Items");
  StartRun();
  const std::string msg = ErrorOf([&] { q->First(); });
  EXPECT_EQ(Occurrences(msg, tmpl), 1u) << msg;
  EndRun();
  unlink(tmpl);
}

TEST_F(SqlComponents, QueryOnAMissingTableGivesOneErrorNamingIt) {
  // The connection is good here and the statement itself fails, which is a different route from
  // the two tests above.
  TfrxDBXQuery* q = NewQuery(u"Q", "SELECT * FROM NoSuchTable");
  StartRun();
  const std::string msg = ErrorOf([&] { q->First(); });
  // The database's own message comes first; the statement follows for context.
  EXPECT_EQ(msg.rfind("no such table: NoSuchTable", 0), 0u) << msg;
  // A failed opening must not leave the query marked as initialized, or later calls would treat it
  // as open.
  EXPECT_FALSE(q->Initialized());
  EndRun();
}

// ---- registration and templates ------------------------------------------------------------

TEST_F(SqlComponents, ClassesAreRegisteredAsDataObjects) {
  struct Case { const char16_t* name; int image; };
  // The numbers are the expected button image indexes, one for each class.
  const Case cases[] = {{u"TfrxDBXDatabase", 57}, {u"TfrxDBXTable", 58}, {u"TfrxDBXQuery", 59}};
  for (const Case& c : cases) {
    ASSERT_NE(GetClass(c.name), nullptr) << UnicodeToUtf8(c.name);
    bool found = false;
    TfrxObjectCollection& registry = frxObjectRegistry();
    for (int i = 0; i < registry.Count(); ++i) {
      const TfrxObjectItem& it = registry.GetObjectItem(i);
      // The registry holds entries for other classes too, so they are skipped by class reference.
      // The found flag is needed because a class that is missing would otherwise pass with nothing
      // checked.
      if (it.ClassRef != GetClass(c.name)) continue;
      found = true;
      EXPECT_EQ(it.ButtonImageIndex, c.image);
      // The category is a bit mask with the bit at position ctData set, not the plain enum value.
      EXPECT_EQ(it.Category, 1 << ctData);
      EXPECT_EQ(it.Flags, 0);
    }
    EXPECT_TRUE(found) << UnicodeToUtf8(c.name);
  }
}

std::string SaveBytes(TfrxReport& report) {
  TMemoryStream s;
  report.SaveToStream(s);
  return s.DataString();
}

void LoadBytes(TfrxReport& report, const std::string& bytes) {
  TMemoryStream s(bytes);
  report.LoadFromStream(s);
}

// Binary mode keeps the line breaks as stored, which the byte comparison depends on. A file that
// cannot be opened gives an empty string, so the caller checks for that first.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string kFixture = std::string(VEMORA_TEST_DATA) + "/engine/sql_data_page.xml";

// The data page of the fixture, built in code.
void BuildDataPage(TfrxReport& report) {
  auto* page = new TfrxDataPage(&report);
  page->SetName(u"Data");
  auto* database = new TfrxDBXDatabase(page);
  database->SetName(u"Database1");
  database->SetConnectionName(u"SQLITECONNECTION");
  database->SetDriverName(u"Sqlite");
  database->SetLoginPrompt(false);
  database->SetParamsText(u"DriverName=Sqlite\r\nDatabase=spec.db");
  auto* sections = new TfrxDBXQuery(page);
  sections->SetName(u"Sections");
  sections->SetUserName(u"Разделы");
  // The text comes before any ParamByName call: parameters are created from it, and the lookup
  // would raise if the name were not there yet.
  sections->SetSQLText(u"SELECT ID, NAME\r\nFROM TbSections\r\nWHERE SORTORDER >= :MinOrder");
  sections->ParamByName(u"MinOrder")->SetDataType(ftInteger);
  sections->ParamByName(u"MinOrder")->SetExpression(u"<Порог>");
  sections->FieldAliases().Add(u"ID=Код");
  sections->FieldAliases().Add(u"-NAME=Наименование");
  sections->SetLeft(16);
  sections->SetTop(24);
  auto* items = new TfrxDBXQuery(page);
  items->SetName(u"Items");
  // Has :ID twice and a colon inside a quoted literal. With duplicates ignored, one parameter
  // named ID is expected; the b in 'a:b' must not become another.
  items->SetSQLText(u"SELECT * FROM TbProducts\r\nWHERE SECTION_ID = :ID OR :ID IS NULL AND NAME <> 'a:b'");
  items->SetIgnoreDupParams(true);
  items->ParamByName(u"ID")->SetDataType(ftLargeint);
  // Master and database are links to other objects on the page, so saving and loading must restore
  // them as references to the loaded objects.
  items->SetMaster(sections);
  items->SetDatabase(database);
  items->SetSQLSchema(u"main");
  auto* table = new TfrxDBXTable(page);
  table->SetName(u"Products");
  table->SetTableName(u"TbProducts");
  table->SetMaster(sections);
  table->SetMasterFields(u"SECTION_ID=ID");
  table->SetFilter(u"PRICE > 0");
  table->SetFiltered(true);
  table->SetRangeEnd(reCount);
  table->SetRangeEndCount(5);
  table->SetBCDToCurrency(true);
}

TEST_F(SqlComponents, BuiltDataPageWritesBackTheSameBytes) {
  TfrxReport built;
  BuildDataPage(built);
  const std::string first = SaveBytes(built);
  // With this environment variable set, whatever its value, the generated template is printed to
  // stderr.
  if (std::getenv("VEMORA_PRINT_FIXTURE")) std::fprintf(stderr, "%s\n", first.c_str());
  TfrxReport loaded;
  LoadBytes(loaded, first);
  EXPECT_EQ(loaded.Errors()->Text(), u"");
  // Saving the loaded copy and comparing bytes catches a property that is written but not read
  // back, without naming each property.
  EXPECT_EQ(SaveBytes(loaded), first);
}

TEST_F(SqlComponents, FixtureLoadsAndSavesBackByteIdentical) {
  const std::string fixture = ReadFile(kFixture);
  ASSERT_FALSE(fixture.empty()) << kFixture;
  TfrxReport loaded;
  LoadBytes(loaded, fixture);
  EXPECT_EQ(loaded.Errors()->Text(), u"");
  // Compares with a stored file, so a change of format is caught even when writing and reading
  // change together, which the round trip of a built page would miss.
  EXPECT_EQ(SaveBytes(loaded), fixture);

  auto* sections = dynamic_cast<TfrxDBXQuery*>(loaded.FindObject(u"Sections"));
  auto* items = dynamic_cast<TfrxDBXQuery*>(loaded.FindObject(u"Items"));
  auto* table = dynamic_cast<TfrxDBXTable*>(loaded.FindObject(u"Products"));
  auto* database = dynamic_cast<TfrxDBXDatabase*>(loaded.FindObject(u"Database1"));
  // One check for all four pointers, since every one of them is dereferenced below.
  ASSERT_TRUE(sections && items && table && database);
  EXPECT_EQ(sections->UserName(), u"Разделы");
  ASSERT_EQ(sections->Params()->Count(), 1);
  EXPECT_EQ(sections->Params()->Items(0)->Name(), u"MinOrder");
  EXPECT_EQ(sections->Params()->Items(0)->DataType(), ftInteger);
  EXPECT_EQ(sections->Params()->Items(0)->Expression(), u"<Порог>");
  // While the template was read the expression could not be evaluated: the platform parameter
  // holds 0, bound.
  EXPECT_TRUE(sections->Query()->Params().ParamByName(u"MinOrder")->Bound());
  EXPECT_EQ(sections->Query()->Params().ParamByName(u"MinOrder")->Value().AsInteger(), 0);
  EXPECT_TRUE(evaluated_.empty());
  EXPECT_TRUE(items->IgnoreDupParams());
  EXPECT_EQ(ParamNames(*items->Params()), std::vector<UnicodeString>{u"ID"});
  EXPECT_EQ(items->Params()->Items(0)->DataType(), ftLargeint);
  EXPECT_EQ(items->Master(), sections);
  EXPECT_EQ(items->Database(), database);
  // The link to the database has been restored and passed on to the platform query, so this one
  // does not use the default connection.
  EXPECT_EQ(items->Query()->SQLConnection(), database->Database());
  EXPECT_EQ(items->SQLSchema(), u"main");
  EXPECT_EQ(items->MasterDataSource()->DataSet(), sections->Query());
  EXPECT_EQ(table->Master(), sections);
  EXPECT_EQ(table->MasterFields(), u"SECTION_ID=ID");
  EXPECT_EQ(table->Table()->IndexFieldNames(), u"SECTION_ID");
  EXPECT_EQ(table->Table()->Filter(), u"PRICE > 0");
  EXPECT_EQ(database->Database()->Params().Values(u"Database"), u"spec.db");
  EXPECT_FALSE(database->GetLoginPrompt());
  EXPECT_EQ(sections->Left(), 16);
  // Queries naming no database take the default connection.
  EXPECT_EQ(sections->Query()->SQLConnection(), &db_.Connection());
}

TEST_F(SqlComponents, TemplateQueryNamingNoDatabaseOpensOnTheDefaultConnection) {
  TfrxReport built;
  auto* page = new TfrxDataPage(&built);
  page->SetName(u"Data");
  auto* q = new TfrxDBXQuery(page);
  q->SetName(u"Ten");
  q->SetSQLText(u"SELECT N FROM Ten WHERE N <= :Max ORDER BY N");
  q->ParamByName(u"Max")->SetDataType(ftInteger);
  q->ParamByName(u"Max")->SetExpression(u"3");
  // The building report serves only to produce the template; what runs below comes from these
  // bytes.
  const std::string bytes = SaveBytes(built);

  TfrxReport report;
  LoadBytes(report, bytes);
  auto* loaded = dynamic_cast<TfrxDBXQuery*>(report.FindObject(u"Ten"));
  ASSERT_NE(loaded, nullptr);
  values_[u"3"] = Variant(3);
  report.DataSets()->Add(loaded);
  // StartRun works on the fixture's own report, so its steps are repeated here for the local one,
  // in the same order.
  for (TfrxComponent* c : report.AllObjects()) c->BeforeStartReport();
  report.DataSets()->Initialize();
  std::vector<int> rows;
  for (loaded->First(); !loaded->Eof(); loaded->Next()) rows.push_back(loaded->GetValue(u"N").AsInteger());
  // The expression gives 3, so rows 1, 2 and 3 come back; this also shows that the stored type and
  // expression are enough to bind the parameter after loading.
  EXPECT_EQ(rows, (std::vector<int>{1, 2, 3}));
  report.DataSets()->Finalize();
}

}  // namespace
}  // namespace vemora::test

namespace vemora::test {
namespace {

// What the viewer asks of the connection: its settings, the first template id (-1 for none or
// null) and the template blob of that row, read with metadata retrieval off.
int FirstReportId(TSQLConnection& conn) {
  TSQLDataSet ds;
  ds.SetSQLConnection(&conn);
  ds.SetGetMetadata(false);
  ds.SetCommandText(u"SELECT ID FROM TbReportForms");
  ds.Open();
  TField* id = ds.FieldByName(u"ID");
  // On an empty result the field reads as null, so this one test covers both no row and a null ID.
  // The statement has no ORDER BY: the first row is whichever the database returns first.
  const int result = id->IsNull() ? -1 : id->AsInteger();
  ds.Close();
  return result;
}

std::string TemplateBytes(TSQLConnection& conn, int id) {
  TSQLDataSet ds;
  ds.SetSQLConnection(&conn);
  ds.SetGetMetadata(false);
  // The id is an int turned into digits, so joining it to the statement cannot add other SQL.
  ds.SetCommandText(u"SELECT REPORTDATA FROM TbReportForms WHERE ID = " + IntToStr(id));
  ds.Open();
  // A marker instead of an empty string, so a missing or null template can be told from an empty
  // blob.
  std::string bytes = "(none)";
  if (!ds.IsEmpty() && !ds.FieldByName(u"REPORTDATA")->IsNull()) {
    TMemoryStream stream;
    // The cast is unchecked and relies on the column being declared BLOB. The stream is rewound
    // after the write, before its data is taken.
    static_cast<TBlobField*>(ds.FieldByName(u"REPORTDATA"))->SaveToStream(stream);
    stream.SetPosition(0);
    bytes = stream.DataString();
  }
  return bytes;
}

TEST(ViewerDatabaseAccess, TemplateIdAndBlobThroughTheConnection) {
  SqlTestDatabase db;
  db.Exec("CREATE TABLE TbReportForms (ID INTEGER PRIMARY KEY, NAME VARCHAR(100), REPORTDATA BLOB);");
  TSQLConnection& conn = db.Connection();
  EXPECT_EQ(conn.ConnectionName(), u"SQLITECONNECTION");
  EXPECT_EQ(conn.DriverName(), u"Sqlite");
  EXPECT_FALSE(conn.LoginPrompt());
  conn.SetConnected(true);
  EXPECT_EQ(FirstReportId(conn), -1);  // no row
  // SQLite replaces NULL in an INTEGER PRIMARY KEY with the next row number, which is 1 in an
  // empty table.
  db.Exec("INSERT INTO TbReportForms VALUES (NULL, 'x', NULL);");
  EXPECT_EQ(FirstReportId(conn), 1);
  EXPECT_EQ(TemplateBytes(conn, 1), "(none)");  // a null blob
  EXPECT_EQ(TemplateBytes(conn, 7), "(none)");  // a missing row
  // The cast stores the text as a blob and not as a string value. There is no WHERE because the
  // table holds a single row.
  db.Exec("UPDATE TbReportForms SET REPORTDATA = CAST('<?xml version=\"1.0\"?><TfrxReport/>' AS BLOB);");
  EXPECT_EQ(TemplateBytes(conn, 1), "<?xml version=\"1.0\"?><TfrxReport/>");
  conn.SetConnected(false);
  EXPECT_FALSE(conn.Connected());
}

}  // namespace
}  // namespace vemora::test
