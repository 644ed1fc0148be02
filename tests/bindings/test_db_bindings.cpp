// Report datasets, the SQL query and the platform's data-access objects used from scripts,
// against a real SQLite file.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BindingScript.h"
#include "SqlTestDatabase.h"
#include "engine/frxDBXComponents.h"
#include "engine/frxEngine.h"
#include "report/frxReportClasses.h"
#include "report/frxPages.h"
#include "report/frxReport.h"
#include "script/fs_value.h"

using namespace vemora;
using namespace vemora::test;

namespace {

std::string Str(const Variant& V) { return UnicodeToUtf8(fsToStr(V)); }

// The rows suit the searches below: ABC and abd share a prefix only when case is ignored, and xyz
// comes first by ID, so a search that finds nothing is not mistaken for one that stops at the
// first row. Empty has no rows, and x receives the inserted text.
const char* kScript =
    "CREATE TABLE Names (ID INTEGER PRIMARY KEY, NAME VARCHAR(20));"
    "INSERT INTO Names VALUES (1, 'xyz'), (2, 'ABC'), (3, 'abd');"
    "CREATE TABLE Empty (ID INTEGER);"
    "CREATE TABLE x (T VARCHAR(80));";

// Gives each test a fresh SQLite database, a report with a data page to hold the queries, and a
// script B that sees those queries by name. Tests call Query first, then run scripts in B, or use
// Error for scripts that are expected to fail.
class DBBindings : public ::testing::Test {
 protected:
  DBBindings() : db_(kScript) {
    frxRegisterDBXClasses();
    holder_ = std::make_unique<TfrxDBXComponents>(nullptr);
    // Queries made later do not name a database themselves, so the default has to be in place
    // before one is opened.
    holder_->SetDefaultDatabase(&db_.Connection());
    data_ = new TfrxDataPage(&report_);
    data_->SetName(u"Data");
  }
  // Name serves as component name, user name and script variable alike, so scripts write Q.Open
  // for a query made as Q.
  TfrxDBXQuery* Query(const char16_t* Name, const char16_t* SQL) {
    auto* q = new TfrxDBXQuery(data_);
    q->SetName(Name);
    q->SetUserName(Name);
    q->SetSQLText(SQL);
    // Called by hand because the fixture's tests never prepare the report.
    q->BeforeStartReport();
    B.S.AddObject(Name, q);
    // Keeps the bare pointer to the name and does not copy the text, so callers pass string
    // literals.
    objects_.push_back({Name, q});
    return q;
  }
  // Runs Source in a script of its own; the error text, or "" when it ran.
  std::string Error(const std::string& Source) {
    // A separate script keeps a failed run from affecting B. The queries themselves are shared, so
    // a dataset opened by one call is still open in the next.
    BindingScript E;
    for (const auto& [Name, Object] : objects_) E.S.AddObject(Name, Object);
    // CompileIn has already recorded a test failure here; the returned text only makes the
    // caller's comparison fail as well.
    if (!CompileIn(E.S, Source)) return "(compile)";
    try {
      E.S.Execute();
    } catch (const Exception& E) {
      return E.what();
    }
    return "";
  }

  // Member order matters, as destruction runs backwards: the script goes before the report and its
  // queries, and the database goes last, after everything that uses its connection.
  SqlTestDatabase db_;
  std::unique_ptr<TfrxDBXComponents> holder_;
  TfrxReport report_;
  TfrxDataPage* data_ = nullptr;
  BindingScript B;
  std::vector<std::pair<const char16_t*, TfrxDBXQuery*>> objects_;
};

TEST_F(DBBindings, LocateIsEmptyRecordCountAndFields) {
  Query(u"Q", u"SELECT ID, NAME FROM Names ORDER BY ID");
  Query(u"E", u"SELECT ID FROM Empty");
  // Ignoring case, ab is a prefix of ABC, so the first search stops at ID 2. Without options no
  // name equals ab, and the failed search leaves the cursor on that row. ABD with loPartialKey
  // alone is still case-sensitive and does not match abd.
  ASSERT_TRUE(B.Run("var found, exact, missing, empty, notEmpty: Boolean; n, id, fc, after: Integer; nm: String;\r\n"
                    "  f: TField;\r\n"
                    "begin Q.Open; found := Q.Locate('NAME', 'ab', loCaseInsensitive + loPartialKey);\r\n"
                    "  id := Q.FieldByName('ID').AsInteger; nm := Q.FieldByName('NAME').AsString;\r\n"
                    "  exact := Q.Locate('NAME', 'ab', 0); after := Q.FieldByName('ID').AsInteger;\r\n"
                    "  missing := Q.Locate('NAME', 'ABD', loPartialKey);\r\n"
                    "  n := Q.RecordCount; f := Q.Fields[1]; fc := Q.DataSet.FieldCount;\r\n"
                    "  E.Open; empty := E.IsEmpty; notEmpty := Q.IsEmpty; end."));
  EXPECT_TRUE(fsToBool(B.Get(u"found")));
  EXPECT_EQ(fsToInt(B.Get(u"id")), 2);
  EXPECT_EQ(Str(B.Get(u"nm")), "ABC");
  EXPECT_FALSE(fsToBool(B.Get(u"exact")));
  EXPECT_EQ(fsToInt(B.Get(u"after")), 2);
  EXPECT_FALSE(fsToBool(B.Get(u"missing")));
  EXPECT_EQ(fsToInt(B.Get(u"n")), 3);
  EXPECT_EQ(fsToInt(B.Get(u"fc")), 2);
  EXPECT_TRUE(fsToBool(B.Get(u"empty")));
  // Despite its name, the variable holds Q.IsEmpty, so false is the right answer for three rows.
  EXPECT_FALSE(fsToBool(B.Get(u"notEmpty")));
}

TEST_F(DBBindings, ActiveLastAndTheReportDatasetMembers) {
  Query(u"Q", u"SELECT ID FROM Names ORDER BY ID");
  // Setting Active opens and closes the query as Open and Close do. The loop moves through the
  // report dataset, and Eof is then asked of the platform dataset beneath it, which shows that
  // both share one cursor.
  ASSERT_TRUE(B.Run("var last, a1, a2: Boolean; id, cnt: Integer;\r\n"
                    "begin Q.Active := True; a1 := Q.Active; Q.Last; id := Q.FieldByName('ID').AsInteger;\r\n"
                    "  Q.First; cnt := 0; while not Q.Eof do begin cnt := cnt + 1; Q.Next; end;\r\n"
                    "  last := Q.DataSet.Eof; Q.Active := False; a2 := Q.Active; end."));
  EXPECT_TRUE(fsToBool(B.Get(u"a1")));
  EXPECT_EQ(fsToInt(B.Get(u"id")), 3);
  EXPECT_EQ(fsToInt(B.Get(u"cnt")), 3);
  EXPECT_TRUE(fsToBool(B.Get(u"last")));
  EXPECT_FALSE(fsToBool(B.Get(u"a2")));
}

TEST_F(DBBindings, ParametersByNameAndIndex) {
  Query(u"Q", u"SELECT NAME FROM Names WHERE ID = :id");
  // Parameter names are matched without regard to case: :id is found as ID and as Id. The second
  // value is set while the query is open, so it is closed and opened again to run with it, giving
  // abd for 3 and then xyz for 1.
  ASSERT_TRUE(B.Run("var i, j: Integer; nm: String;\r\n"
                    "begin i := Q.Params.IndexOf('ID'); j := Q.Params.IndexOf('other');\r\n"
                    "  Q.ParamByName('Id').Value := 3; Q.Open; nm := Q.FieldByName('NAME').AsString;\r\n"
                    "  Q.Params[0].Value := 1; Q.Close; Q.Open; nm := nm + Q.FieldByName('NAME').AsString; end."));
  EXPECT_EQ(fsToInt(B.Get(u"i")), 0);
  EXPECT_EQ(fsToInt(B.Get(u"j")), -1);
  EXPECT_EQ(Str(B.Get(u"nm")), "abdxyz");
  // IndexOf answers -1 for an unknown name, whereas ParamByName raises an error.
  EXPECT_EQ(Error("begin Q.ParamByName('x').Value := 1; end."), "Parameter \"x\" not found");
}

TEST_F(DBBindings, ExecSQLBindsTheParameterTextAndDropsNothing) {
  Query(u"Q", u"INSERT INTO x (T) VALUES (:t)");
  // In the script a doubled quote inside the literal stands for one quote, so the value starts
  // with a quote followed by a semicolon. It is bound as data and must be stored character for
  // character.
  ASSERT_TRUE(B.Run("begin Q.ParamByName('t').Value := '''; DROP TABLE x; --'; Q.ExecSQL; end."));
  EXPECT_EQ(db_.Scalar("SELECT count(*) FROM x"), "1");
  EXPECT_EQ(db_.Scalar("SELECT T FROM x"), "'; DROP TABLE x; --");
  EXPECT_EQ(db_.Scalar("SELECT count(*) FROM Names"), "3");
}

TEST_F(DBBindings, ErrorsOfThePlatformReachTheScript) {
  Query(u"Q", u"SELECT ID FROM Names");
  // The first text is searched for a part of the message, the other two are compared whole. Both
  // ways of changing data, Edit on the dataset and assigning to a field, meet the same read-only
  // error.
  EXPECT_NE(Error("var f: TField; begin Q.Open; f := Q.FieldByName('NOPE'); end.").find("'NOPE' not found"),
            std::string::npos);
  EXPECT_EQ(Error("begin Q.Open; Q.DataSet.Edit; end."), "Cannot modify a read-only dataset");
  EXPECT_EQ(Error("var f: TField; begin Q.Open; f := Q.FieldByName('ID'); f.AsInteger := 5; end."),
            "Cannot modify a read-only dataset");
}

TEST_F(DBBindings, AFieldKeptAcrossCloseOpenAndRefreshReadsItsColumn) {
  // A field kept in a variable stays the dataset's field while its column comes back, with the
  // handler a script gave it. Switching the filter on refreshes the open dataset.
  Query(u"Q", u"SELECT ID, NAME FROM Names ORDER BY ID");
  // After reopening, the cursor is on row 1, giving xyz and 1. Next moves to row 2, and the
  // refresh caused by the filter has to stay there, giving ABC and 2. The handler adds its
  // brackets to DisplayText only, so AsString stays plain.
  ASSERT_TRUE(B.Run("var f, g: TField; reopened, refreshed, shown: String; same: Boolean;\r\n"
                    "procedure NameText(Sender: TField; var Text: String; DisplayText: Boolean);\r\n"
                    "begin Text := '<' + Text + '>'; end;\r\n"
                    "begin Q.Open; f := Q.FieldByName('NAME'); g := Q.DataSet.Fields[0]; f.OnGetText := 'NameText';\r\n"
                    "  Q.Close; Q.Open; reopened := f.AsString + g.AsString;\r\n"
                    "  Q.Next; Q.DataSet.Filtered := True; refreshed := f.AsString + g.AsString; shown := f.DisplayText;\r\n"
                    "  same := Q.FieldByName('NAME') = f; end."));
  EXPECT_EQ(Str(B.Get(u"reopened")), "xyz1");
  EXPECT_EQ(Str(B.Get(u"refreshed")), "ABC2");
  EXPECT_EQ(Str(B.Get(u"shown")), "<ABC>");
  EXPECT_TRUE(fsToBool(B.Get(u"same")));
}

TEST_F(DBBindings, AFieldWhoseColumnIsGoneIsAStaleReference) {
  // The new text has no NAME: the field kept from before is freed and the script is told so.
  TfrxDBXQuery* q = Query(u"Q", u"SELECT ID, NAME FROM Names ORDER BY ID");
  (void)q;
  // The counterpart of the previous test: there the column came back and the field lived on, here
  // the kept handle no longer names an object.
  EXPECT_NE(Error("var f: TField; s: String; begin Q.Open; f := Q.FieldByName('NAME'); Q.Close;\r\n"
                  "  Q.SQL := 'SELECT ID FROM Names'; Q.Open; s := f.AsString; end.")
                .find("Invalid object reference"),
            std::string::npos);
}

TEST_F(DBBindings, PlatformDataSetMembers) {
  Query(u"Q", u"SELECT ID, NAME FROM Names ORDER BY ID");
  // The moves trace the cursor: FindLast lands on ID 3, FindNext has nowhere to go and answers
  // false, FindPrior steps to 2 and FindFirst returns to 1. The text and null checks therefore
  // read row 1. DataType is only read, to show that the member can be reached.
  ASSERT_TRUE(B.Run("var D: TDataSet; L: TStringList; names, defs, txt: String; a, b, c, e, bof: Boolean;\r\n"
                    "  t, n: Integer; nul: Boolean;\r\n"
                    "begin D := Q.DataSet; D.Open; L := TStringList.Create; D.GetFieldNames(L); names := L.CommaText;\r\n"
                    "  L.Free; defs := D.FieldDefs[1].Name; a := D.FindLast; n := D.Fields[0].AsInteger;\r\n"
                    "  b := D.FindNext; c := D.FindPrior; e := D.FindFirst; bof := D.Bof;\r\n"
                    "  t := D.FieldByName('NAME').DataType; txt := D.Fields.Fields[1].DisplayText;\r\n"
                    "  nul := D.FieldByName('NAME').IsNull; end."));
  EXPECT_EQ(Str(B.Get(u"names")), "ID,NAME");
  EXPECT_EQ(Str(B.Get(u"defs")), "NAME");
  EXPECT_TRUE(fsToBool(B.Get(u"a")));
  EXPECT_EQ(fsToInt(B.Get(u"n")), 3);
  EXPECT_FALSE(fsToBool(B.Get(u"b")));
  EXPECT_TRUE(fsToBool(B.Get(u"c")));
  EXPECT_TRUE(fsToBool(B.Get(u"e")));
  EXPECT_TRUE(fsToBool(B.Get(u"bof")));
  EXPECT_EQ(Str(B.Get(u"txt")), "xyz");
  EXPECT_FALSE(fsToBool(B.Get(u"nul")));
}

TEST_F(DBBindings, ConstantsOfDataAccess) {
  ASSERT_TRUE(B.Run("var a, b, c, d, e, f: Integer;\r\n"
                    "begin a := ftFMTBcd; b := ftWideString; c := loPartialKey; d := foNoPartialCompare;\r\n"
                    "  e := ptResult; f := bmReadWrite; end."));
  // Field, parameter and blob types are ordinals, while the loXXX and foXXX options are bits,
  // which is why scripts can combine them with a plus sign.
  EXPECT_EQ(fsToInt(B.Get(u"a")), 37);
  EXPECT_EQ(fsToInt(B.Get(u"b")), 24);
  EXPECT_EQ(fsToInt(B.Get(u"c")), 2);
  EXPECT_EQ(fsToInt(B.Get(u"d")), 2);
  EXPECT_EQ(fsToInt(B.Get(u"e")), 4);
  EXPECT_EQ(fsToInt(B.Get(u"f")), 2);
}

TEST_F(DBBindings, TemplateObjectsNamedByTheirOwnClasses) {
  Query(u"Q", u"SELECT ID, NAME FROM Names ORDER BY ID");
  // The variables are declared with the template classes themselves, so the text compiles only if
  // the script knows those names. q2 refers to the same query as Q, and Value reads a column of
  // the first row directly.
  ASSERT_TRUE(B.Run("var q2: TfrxDBXQuery; t: TfrxDBXTable; d: TfrxDBXDatabase; v: Variant;\r\n"
                    "begin q2 := Q; q2.Open; v := q2.Value['NAME']; t := nil; d := nil; end."));
  EXPECT_EQ(Str(B.Get(u"v")), "xyz");
}

}  // namespace

namespace {

TEST_F(DBBindings, FilterRecordAndNotifyEventsRunScriptProcedures) {
  Query(u"Q", u"SELECT ID, NAME FROM Names ORDER BY ID");
  Query(u"P", u"SELECT ID FROM Names ORDER BY ID");
  // Keep turns away ID 2, so Q yields 1 and 3, and it is asked once for each of the three rows.
  // WhenOpen adds the filtered RecordCount, 2, a single time; it is also bound to BeforeInsert,
  // which never fires as nothing is inserted. Untouched leaves Accept alone and all rows of P come
  // through, so Accept starts out true.
  ASSERT_TRUE(B.Run("var seen, opened: Integer; ids, all: String;\r\n"
                    "procedure Keep(DataSet: TDataSet; var Accept: Boolean);\r\n"
                    "begin seen := seen + 1; Accept := DataSet.FieldByName('ID').AsInteger <> 2; end;\r\n"
                    "procedure Untouched(DataSet: TDataSet; var Accept: Boolean); begin end;\r\n"
                    "procedure WhenOpen(DataSet: TDataSet); begin opened := opened + DataSet.RecordCount; end;\r\n"
                    "begin Q.DataSet.OnFilterRecord := 'Keep'; Q.DataSet.Filtered := True; Q.DataSet.AfterOpen := 'WhenOpen';\r\n"
                    "  Q.DataSet.BeforeInsert := 'WhenOpen';\r\n"
                    "  Q.Open; while not Q.Eof do begin ids := ids + Q.FieldByName('ID').AsString; Q.Next; end;\r\n"
                    "  P.DataSet.OnFilterRecord := 'Untouched'; P.DataSet.Filtered := True; P.Open;\r\n"
                    "  while not P.Eof do begin all := all + P.FieldByName('ID').AsString; P.Next; end; end."));
  EXPECT_EQ(Str(B.Get(u"ids")), "13");
  EXPECT_EQ(fsToInt(B.Get(u"seen")), 3);
  EXPECT_EQ(fsToInt(B.Get(u"opened")), 2);
  EXPECT_EQ(Str(B.Get(u"all")), "123");
}

TEST_F(DBBindings, BeforeScrollAndGetTextRunScriptProcedures) {
  Query(u"Q", u"SELECT ID, NAME FROM Names ORDER BY ID");
  // The scroll handlers are bound after Open, so opening is not logged. Before still sees the old
  // row and After the new one: Next logs b1a2, Last b2a3 and First b3a1.
  ASSERT_TRUE(B.Run("var log, shown, plain, kept: String; D: TDataSet;\r\n"
                    "procedure Before(DataSet: TDataSet); begin log := log + 'b' + DataSet.FieldByName('ID').AsString; end;\r\n"
                    "procedure After(DataSet: TDataSet); begin log := log + 'a' + DataSet.FieldByName('ID').AsString + ' '; end;\r\n"
                    "procedure NameText(Sender: TField; var Text: String; DisplayText: Boolean);\r\n"
                    "begin if DisplayText then Text := '<' + Text + '>'; end;\r\n"
                    "procedure Untouched(Sender: TField; var Text: String; DisplayText: Boolean); begin end;\r\n"
                    "begin D := Q.DataSet; Q.Open; D.BeforeScroll := 'Before'; D.AfterScroll := 'After';\r\n"
                    "  D.Next; D.Last; D.Next; D.First; D.Prior;\r\n"
                    "  D.FieldByName('NAME').OnGetText := 'NameText'; shown := D.FieldByName('NAME').DisplayText;\r\n"
                    "  plain := D.FieldByName('NAME').AsString;\r\n"
                    "  D.FieldByName('ID').OnGetText := 'Untouched'; kept := D.FieldByName('ID').DisplayText; end."));
  // Next at the end and Prior at the beginning move nothing and raise neither event
  EXPECT_EQ(Str(B.Get(u"log")), "b1a2 b2a3 b3a1 ");
  EXPECT_EQ(Str(B.Get(u"shown")), "<xyz>");
  // AsString does not take the text the handler produced for display.
  EXPECT_EQ(Str(B.Get(u"plain")), "xyz");
  // A handler that leaves Text alone yields the field's own text, so Text arrives already filled.
  EXPECT_EQ(Str(B.Get(u"kept")), "1");
}

}  // namespace

namespace {

// The shipped template over the shipped data: its script reads the query's fields and the
// report's variables before the report is built, and hands what it read out through the
// process-wide variables.
TEST(SampleTemplateScript, ReachesTheQueryFieldsAndTheReportVariables) {
  // The report classes, the data-access classes and the engine are registered first, as loading
  // and preparing the template depend on them.
  frxRegisterReportClasses();
  frxRegisterDBXClasses();
  frxRegisterEngine();
  // The schema comes first in the combined text, because the data is inserted into the tables it
  // creates.
  SqlTestDatabase db(ReadTextFile(VEMORA_SOURCE_DIR "/samples/schema.sql") +
                     ReadTextFile(VEMORA_SOURCE_DIR "/samples/data.sql"));
  TfrxDBXComponents components(nullptr);
  components.SetDefaultDatabase(&db.Connection());
  TfrxReport report(nullptr);
  // Keeps the run free of message boxes; failures are read from Errors() below.
  report.EngineOptions()->SetSilentMode(true);
  ASSERT_TRUE(report.LoadFromFile(Utf8ToUnicode(VEMORA_SOURCE_DIR "/samples/bill_of_materials.xml"), true));
  // A report variable that the script reads as Base. The value is far from zero, so a lookup that
  // found nothing would show in the sum.
  report.Variables()->SetVariable(u"Base", Variant(1000));
  // Takes the place of the template's script text. qSpec is the query's name in the template,
  // which the script can use directly as an object.
  report.SetScriptTextText(
      u"var q: TfrxDBXQuery;\r\n"
      u"begin q := qSpec; q.Open; q.First;\r\n"
      u"  frxGlobalVariables['Seen'] := q.FieldByName('ARTICLE').AsString;\r\n"
      u"  frxGlobalVariables['Rows'] := Report.Variables['Base'] + q.RecordCount; end.");
  ASSERT_TRUE(report.PrepareReport(true)) << UnicodeToUtf8(report.Errors()->Text());
  EXPECT_EQ(report.Errors()->Count(), 0) << UnicodeToUtf8(report.Errors()->Text());
  // The expected article is worked out by SQL of its own, with the sort order spelled out, so the
  // script's first row is checked against the data and not against a fixed text.
  const std::string first = db.Scalar(
      "SELECT p.ARTICLE FROM TbSpecification q JOIN TbProducts p ON p.ID = q.PRODUCT_ID"
      " JOIN TbSections s ON s.ID = p.SECTION_ID ORDER BY s.SORTORDER, q.POS LIMIT 1");
  // the report's own variables are put back after a run, the process-wide ones stay
  EXPECT_EQ(UnicodeToUtf8(VarToStr(frxGlobalVariables().GetVariable(u"Seen"))), first);
  EXPECT_EQ(UnicodeToUtf8(VarToStr(frxGlobalVariables().GetVariable(u"Rows"))),
            db.Scalar("SELECT 1000 + count(*) FROM TbSpecification"));
  // These variables outlive the report and would otherwise be visible to later tests in the same
  // process.
  frxGlobalVariables().DeleteVariable(u"Seen");
  frxGlobalVariables().DeleteVariable(u"Rows");
}

}  // namespace


namespace {

TEST_F(DBBindings, FilterOptionsFieldDefinitionsAndTheDatasetsOwnClass) {
  Query(u"Q", u"SELECT ID, NAME FROM Names ORDER BY ID");
  // The options are bits, 1 and 2, and read back as 3. The query has two columns, so the added
  // definition is at index 2; FieldNo counts from one and gives 3. The new definition has no name
  // yet.
  ASSERT_TRUE(B.Run("var fo, before, defs: Integer; def: TFieldDef; cls, defName: String;\r\n"
                    "begin before := Q.DataSet.FilterOptions;\r\n"
                    "  Q.DataSet.FilterOptions := foCaseInsensitive + foNoPartialCompare; fo := Q.DataSet.FilterOptions;\r\n"
                    "  Q.Open; def := Q.DataSet.FieldDefs.AddFieldDef; defs := Q.DataSet.FieldDefs.Items[2].FieldNo;\r\n"
                    "  defName := def.Name; cls := Q.DataSet.ClassName + ' ' + def.ClassName; end."));
  EXPECT_EQ(fsToInt(B.Get(u"before")), 0);
  EXPECT_EQ(fsToInt(B.Get(u"fo")), 3);
  EXPECT_EQ(fsToInt(B.Get(u"defs")), 3);
  EXPECT_EQ(Str(B.Get(u"defName")), "");
  // the dataset answers its own class, not the class scripts declare it as
  EXPECT_EQ(Str(B.Get(u"cls")), "TSQLQuery TFieldDef");
}

TEST_F(DBBindings, TheSQLListIsAnObjectAndTakesAWholeTextToo) {
  Query(u"Q", u"SELECT ID FROM Names");
  // Add changes the query text line by line, and the parameter in the second line can be found at
  // once. ID 2 is ABC, hence the length 3. Assigning a string replaces the whole text and leaves
  // two rows above ID 1. L is freed before the query is opened, so the assignment must have copied
  // its lines.
  ASSERT_TRUE(B.Run("var n1, n2, n3, cnt: Integer; L: TStringList;\r\n"
                    "begin Q.SQL.Clear; Q.SQL.Add('SELECT NAME FROM Names'); Q.SQL.Add('WHERE ID = :id');\r\n"
                    "  cnt := Q.SQL.Count; Q.ParamByName('id').Value := 2; Q.Open; n1 := Length(Q.FieldByName('NAME').AsString);\r\n"
                    "  Q.Close; Q.SQL := 'SELECT ID FROM Names WHERE ID > 1'; Q.Open; n2 := Q.RecordCount; Q.Close;\r\n"
                    "  L := TStringList.Create; L.Add('SELECT ID FROM Names'); Q.SQL := L; L.Free;\r\n"
                    "  Q.Open; n3 := Q.RecordCount; end."));
  EXPECT_EQ(fsToInt(B.Get(u"cnt")), 2);
  EXPECT_EQ(fsToInt(B.Get(u"n1")), 3);
  EXPECT_EQ(fsToInt(B.Get(u"n2")), 2);
  EXPECT_EQ(fsToInt(B.Get(u"n3")), 3);
  // The font travels in a Variant, so the compiler cannot object and the class is checked when the
  // assignment runs.
  EXPECT_EQ(Error("var F: Variant; begin F := TFont.Create; Q.SQL := F; end."),
            "Invalid class typecast: TStrings expected, TFont given");
}

TEST_F(DBBindings, AFilterHandlerWithoutTheAcceptParameterRaisesTheListIndexError) {
  Query(u"Q", u"SELECT ID FROM Names");
  // The handler binds by name without complaint. The error comes when the filter runs and the
  // second argument, index 1 counted from zero, is looked for in a procedure that has only one.
  EXPECT_EQ(Error("procedure OnlySender(DataSet: TDataSet); begin end;\r\n"
                  "begin Q.DataSet.OnFilterRecord := 'OnlySender'; Q.DataSet.Filtered := True; Q.Open; end."),
            "List index out of bounds (1)");
}

TEST_F(DBBindings, DataSourcesAndParameterListsAreMadeByScripts) {
  Query(u"Q", u"SELECT ID FROM Names");
  // FindParam answers nil for an unknown name where ParamByName raises an error, so the script can
  // test the result. The new collection counts 0, and the script frees the three objects it made.
  ASSERT_TRUE(B.Run("var S: TDataSource; P: TParams; C: TCollection; n: String;\r\n"
                    "begin S := TDataSource.Create(nil); P := TParams.Create; C := TCollection.Create;\r\n"
                    "  n := S.ClassName + ' ' + P.ClassName + ' ' + IntToStr(C.Count);\r\n"
                    "  if P.FindParam('x') = nil then n := n + ' none'; S.Free; P.Free; C.Free; end."));
  EXPECT_EQ(Str(B.Get(u"n")), "TDataSource TParams 0 none");
}

}  // namespace
