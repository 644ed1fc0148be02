// The report dataset over a platform dataset: field aliases, ranges, typed values, display texts
// and widths, hooks around a run, blobs; against a real SQLite file.

#include <gtest/gtest.h>

#include <memory>

#include "SqlTestDatabase.h"
#include "engine/frxDBSet.h"
#include "platform/rtl/SysUtils.h"
#include "report/WideStrings.h"
#include "report/frxReport.h"

namespace vemora::test {
namespace {

// Each test gets its own database and report. Queries and datasets are locals of the test body, so
// they are destroyed before these members, and the connection and the report outlive everything
// that points at them.
class ReportDataset : public ::testing::Test {
 protected:
  // The query comes back unopened: a run opens it, or the test does when it needs a current row
  // first. The caller keeps ownership, because the report dataset is given only a raw pointer.
  std::unique_ptr<TSQLQuery> Query(const char* sql) {
    auto q = std::make_unique<TSQLQuery>();
    q->SetSQLConnection(&db_.Connection());
    q->SQL().SetText(Utf8ToUnicode(sql));
    return q;
  }
  // A dataset over the query, working for report_.
  std::unique_ptr<TfrxDBDataset> Dataset(TDataSet* source, const char16_t* name = u"Items") {
    auto ds = std::make_unique<TfrxDBDataset>(nullptr);
    // Component names are identifiers; expressions know the dataset by its user name.
    ds->SetName(u"Items");
    // This name, not the component name, appears in the field messages, as in Items."NAME".
    ds->SetUserName(name);
    ds->SetDataSet(source);
    // Field errors land in this report's error list; a test that wants none clears the reference.
    ds->SetReportRef(&report_);
    return ds;
  }

  SqlTestDatabase db_;
  TfrxReport report_;
};

// Walks the dataset the way a report band does, starting over from First, and leaves it at the
// end.
std::vector<int> Rows(TfrxDBDataset& ds, const char16_t* field = u"N") {
  std::vector<int> rows;
  for (ds.First(); !ds.Eof(); ds.Next()) rows.push_back(ds.GetValue(field).AsInteger());
  return rows;
}

TEST_F(ReportDataset, AliasesHideFieldsAndMatchIgnoringCase) {
  auto q = Query("SELECT * FROM Items ORDER BY ID");
  auto ds = Dataset(q.get());
  ds->FieldAliases().Add(u"CODE=Код");
  // A leading minus hides the field: neither its alias nor its own name finds it afterwards.
  // Fields without an alias drop out too, so the list holds only Код although the query selects
  // every column.
  ds->FieldAliases().Add(u"-NAME=Наименование");
  ds->Initialize();
  TStringList list;
  ds->GetFieldList(list);
  EXPECT_EQ(list.Text(), u"Код\r\n");
  EXPECT_EQ(ds->FieldsCount(), 1);
  ds->First();
  EXPECT_EQ(ds->GetValue(u"код").AsString(), u"Л-1");
  EXPECT_EQ(ds->GetDisplayText(u"КОД"), u"Л-1");

  // The current object's name becomes the prefix of the error line checked below.
  report_.SetCurObject(u"Memo1");
  EXPECT_TRUE(ds->GetValue(u"Наименование").IsNull());
  ASSERT_EQ(report_.Errors()->Count(), 1);
  EXPECT_EQ(report_.Errors()->Strings(0), u"Memo1: Поле не найдено: Items.\"Наименование\"");
  // For a missing field the display text is the message itself, without the object prefix, and a
  // second line is added to the error list.
  EXPECT_EQ(ds->GetDisplayText(u"NAME"), u"Поле не найдено: Items.\"NAME\"");
  EXPECT_EQ(report_.Errors()->Count(), 2);
  ds->Finalize();
}

TEST_F(ReportDataset, UnknownFieldOutsideAReportWritesNoLine) {
  auto q = Query("SELECT * FROM Ten");
  auto ds = Dataset(q.get());
  ds->SetReportRef(nullptr);
  ds->Initialize();
  // The value is null as before, but with no report reference there is no list to write to.
  EXPECT_TRUE(ds->GetValue(u"Nope").IsNull());
  EXPECT_EQ(report_.Errors()->Count(), 0);
}

TEST_F(ReportDataset, CountRangeGivesTheFirstRowsAndKeepsTheLastRecordNumber) {
  auto q = Query("SELECT N FROM Ten ORDER BY N");
  auto ds = Dataset(q.get());
  ds->SetRangeEnd(reCount);
  ds->SetRangeEndCount(3);
  ds->Initialize();
  EXPECT_EQ(Rows(*ds), (std::vector<int>{1, 2, 3}));
  // Record numbers start at 0, so the third row is number 2. The number stays there at the end of
  // the data, and asking Eof again must not move it.
  EXPECT_EQ(ds->RecNo(), 2);
  EXPECT_TRUE(ds->Eof());
  EXPECT_EQ(ds->RecNo(), 2);
  ds->Finalize();
}

TEST_F(ReportDataset, CurrentRecordRangesStartAndEndAtTheOpeningRecord) {
  auto q = Query("SELECT N FROM Ten ORDER BY N");
  q->Open();
  q->MoveBy(3);  // row 4 is current when the run starts
  struct Case { TfrxRangeBegin begin; TfrxRangeEnd end; std::vector<int> rows; };
  const Case cases[] = {
      {rbCurrent, reLast, {4, 5, 6, 7, 8, 9, 10}},
      {rbFirst, reCurrent, {1, 2, 3, 4}},
      {rbCurrent, reCurrent, {4}},
  };
  // All cases share one open query standing on row 4, so each run must put the position back or
  // the next case would start from the wrong row.
  for (const Case& c : cases) {
    auto ds = Dataset(q.get());
    ds->SetRangeBegin(c.begin);
    ds->SetRangeEnd(c.end);
    ds->Initialize();
    EXPECT_EQ(Rows(*ds), c.rows) << c.begin << "/" << c.end;
    ds->Finalize();
    // Back where the run found it; not closed, CloseDataSource being off.
    EXPECT_TRUE(q->Active());
    EXPECT_EQ(q->FieldByName(u"N")->AsInteger(), 4);
  }
}

TEST_F(ReportDataset, CloseDataSourceClosesThePlatformDatasetAfterTheRun) {
  auto q = Query("SELECT N FROM Ten");
  auto ds = Dataset(q.get());
  // Without this the query would stay open after Finalize, as the range test above checks.
  ds->SetCloseDataSource(true);
  ds->Initialize();
  ds->First();
  EXPECT_TRUE(q->Active());
  ds->Finalize();
  EXPECT_FALSE(q->Active());
}

TEST_F(ReportDataset, ValuesByFieldClass) {
  // Only ID is given, so this row supplies the nulls checked at the end of the test.
  db_.Exec("INSERT INTO Items (ID) VALUES (4);");
  auto q = Query("SELECT * FROM Items ORDER BY ID");
  auto ds = Dataset(q.get());
  ds->Initialize();
  ds->First();
  Variant price = ds->GetValue(u"PRICE");
  EXPECT_EQ(price.VType(), varDouble);
  EXPECT_EQ(price.AsDouble(), 10.25);
  EXPECT_EQ(ds->GetValue(u"ID").VType(), varInt64);
  EXPECT_EQ(ds->GetValue(u"STAMP").VType(), varDate);
  EXPECT_EQ(FormatDateTime(u"dd.mm.yyyy hh:nn", ds->GetValue(u"STAMP").AsDate()), u"05.03.2026 10:00");
  EXPECT_EQ(ds->GetValue(u"NOTE").VType(), varUString);
  EXPECT_EQ(ds->GetValue(u"NOTE").AsString(), u"Примечание");
  EXPECT_EQ(ds->GetValue(u"PIC").VType(), varString);
  // The bytes of the blob come back as one character each, here two.
  EXPECT_EQ(ds->GetValue(u"PIC").AsString().size(), 2u);
  EXPECT_EQ(ds->GetValue(u"QTY").AsDouble(), 1.5);
  EXPECT_EQ(ds->GetValue(u"MADE").VType(), varDate);
  EXPECT_TRUE(ds->GetValue(u"OK").AsBoolean());

  // Takes effect at once, in the middle of the run and on the same row. Currency is an integer
  // scaled by 10000, so 10.25 reads as 102500.
  ds->SetBCDToCurrency(true);
  EXPECT_EQ(ds->GetValue(u"PRICE").VType(), varCurrency);
  EXPECT_EQ(ds->GetValue(u"PRICE").AsCurrency(), 102500);

  while (!ds->Eof() && ds->GetValue(u"ID").AsInteger() != 4) ds->Next();
  // The loop above also stops at the end of the data, so this makes sure that row 4 was really
  // found.
  ASSERT_FALSE(ds->Eof());
  EXPECT_TRUE(ds->GetValue(u"PRICE").IsNull());
  EXPECT_TRUE(ds->GetValue(u"SECTION_ID").IsNull());
  EXPECT_TRUE(ds->GetValue(u"STAMP").IsNull());
  // A null memo or blob is empty text, not null.
  EXPECT_EQ(ds->GetValue(u"NOTE").VType(), varUString);
  EXPECT_EQ(ds->GetValue(u"NOTE").AsString(), u"");
  EXPECT_EQ(ds->GetValue(u"PIC").AsString(), u"");
  ds->Finalize();
}

TEST_F(ReportDataset, DisplayTexts) {
  auto q = Query("SELECT * FROM Items ORDER BY ID");
  auto ds = Dataset(q.get(), u"Позиции");
  // Before any run the platform dataset is closed: the text names the field.
  auto closed = Dataset(nullptr, u"Пусто");
  // With no platform dataset the text is the user name and the quoted field name, rather than an
  // error message.
  EXPECT_EQ(closed->GetDisplayText(u"X"), u"Пусто.\"X\"");
  ds->Initialize();
  ds->First();
  EXPECT_EQ(ds->GetDisplayText(u"NAME"), u"Лоток 100х50");
  EXPECT_EQ(ds->GetDisplayText(u"QTY"), u"1,5");
  EXPECT_EQ(ds->GetDisplayText(u"MADE"), u"05.03.2026 14:30:00");
  EXPECT_EQ(ds->GetDisplayText(u"PRICE"), u"10,25");
  ds->Next();
  // The first row shows date and time; a value without a time part shows the date alone.
  EXPECT_EQ(ds->GetDisplayText(u"MADE"), u"06.03.2026");
  ds->Finalize();
}

TEST_F(ReportDataset, DisplayWidthsFromFieldDefinitions) {
  auto q = Query("SELECT ID, MADE, CODE, QTY FROM Items");
  auto ds = Dataset(q.get());
  ASSERT_EQ(q->Fields().Count(), 0);  // never opened: only definitions can answer
  struct Case { const char16_t* field; int width; };
  // 10 is also the answer for an unknown field, so only the widths of ID and MADE prove that a
  // definition was found.
  const Case cases[] = {{u"ID", 15}, {u"MADE", 20}, {u"CODE", 10}, {u"QTY", 10}, {u"Nope", 10}};
  for (const Case& c : cases) EXPECT_EQ(ds->GetDisplayWidth(c.field), c.width) << UnicodeToUtf8(c.field);
  // release() hands the query over to the test, since the report dataset does not own it; the
  // delete below frees it.
  auto widths = Dataset(Query("SELECT NAME FROM Items").release());
  EXPECT_EQ(widths->GetDisplayWidth(u"NAME"), 100);
  delete widths->DataSet();
  EXPECT_EQ(Dataset(nullptr)->GetDisplayWidth(u"ID"), 10);
}

TEST_F(ReportDataset, DisplayWidthThroughAnAlias) {
  auto q = Query("SELECT ID, MADE FROM Items");
  auto ds = Dataset(q.get());
  ds->FieldAliases().Add(u"MADE=Дата");
  // 20 is the width of MADE; a failed alias lookup would give the default 10. The dataset has not
  // been initialized, so aliases must work before a run.
  EXPECT_EQ(ds->GetDisplayWidth(u"дата"), 20);
}

TEST_F(ReportDataset, FieldTypes) {
  auto q = Query("SELECT * FROM Items");
  auto ds = Dataset(q.get());
  struct Case { const char16_t* field; TfrxFieldType type; };
  // fftNumeric doubles as the fallback for unknown fields and for a missing dataset. STAMP is
  // numeric here even though GetValue returns it as a date.
  const Case cases[] = {
      {u"ID", fftNumeric}, {u"CODE", fftString}, {u"OK", fftBoolean}, {u"MADE", fftDateTime},
      {u"QTY", fftNumeric}, {u"NOTE", fftNumeric},  // wide memo counts as numeric
      {u"STAMP", fftNumeric}, {u"Nope", fftNumeric},
  };
  for (const Case& c : cases) EXPECT_EQ(ds->GetFieldType(c.field), c.type) << UnicodeToUtf8(c.field);
  EXPECT_EQ(Dataset(nullptr)->GetFieldType(u"CODE"), fftNumeric);
}

TEST_F(ReportDataset, NoPlatformDatasetStopsTheRunNamingTheComponent) {
  TfrxDBDataset ds(nullptr);
  ds.SetName(u"Orders");
  try {
    ds.Initialize();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    // The message carries the component name, as no user name was set here.
    EXPECT_EQ(e.Message(), u"Компонент Orders не подключен к данным");
  }
}

TEST_F(ReportDataset, HooksRebuildTheFieldMapAndGiveTheHandlersBack) {
  auto q = Query("SELECT N FROM Ten ORDER BY N");
  int opened = 0, refreshed = 0, closing = 0;
  // The query's own handlers are set before the run, and the counters show that they still fire
  // while the report dataset is listening to the same events.
  q->AfterOpen = [&](TDataSet*) { ++opened; };
  q->AfterRefresh = [&](TDataSet*) { ++refreshed; };
  q->BeforeClose = [&](TDataSet*) { ++closing; };
  auto ds = Dataset(q.get());
  ds->Initialize();
  ds->First();
  EXPECT_TRUE(ds->Initialized());
  EXPECT_EQ(opened, 1);
  // The query text changes under the run: a refresh brings the new fields into the map.
  q->Refresh();
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(ds->GetValue(u"N").AsInteger(), 1);
  // Closing the platform dataset ends the run's open state; the next access reopens.
  q->Close();
  EXPECT_EQ(closing, 1);
  EXPECT_FALSE(ds->Initialized());
  // Eof is the access that reopens the closed query, which the next check confirms.
  EXPECT_FALSE(ds->Eof());
  EXPECT_TRUE(q->Active());
  ds->Finalize();
  // The handlers are the query's own again.
  opened = refreshed = closing = 0;
  // Finalize left the query open, so Refresh is allowed here. Each handler must fire exactly once.
  q->Refresh();
  q->Close();
  q->Open();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(closing, 1);
}

TEST_F(ReportDataset, NamesAskedAgainFollowTheColumnsOfAReopenedQuery) {
  auto q = Query("SELECT N, NAME FROM Ten ORDER BY N");
  auto ds = Dataset(q.get());
  ds->Initialize();
  // The same string objects row after row, as expressions ask.
  const UnicodeString n = u"N", name = u"NAME";
  ds->First();
  EXPECT_EQ(ds->GetValue(n).AsInteger(), 1);
  EXPECT_EQ(ds->GetValue(name).AsString(), u"Строка 1");
  ds->Next();
  EXPECT_EQ(ds->GetValue(n).AsInteger(), 2);

  // Reopened with another column before N and without NAME.
  q->Close();
  // N moves from the first column to the second and is multiplied by ten. A remembered column
  // position would read 7 from A; the right answer is 10.
  q->SQL().SetText(u"SELECT 7 AS A, N * 10 AS N FROM Ten ORDER BY N");
  // First reopens the closed query with its new text.
  ds->First();
  EXPECT_EQ(ds->GetValue(n).AsInteger(), 10);
  report_.SetCurObject(u"Memo1");
  EXPECT_TRUE(ds->GetValue(name).IsNull());
  EXPECT_EQ(report_.Errors()->Count(), 1);

  // And back: NAME is found again, N where it was at first.
  q->Close();
  q->SQL().SetText(u"SELECT NAME, N FROM Ten ORDER BY N");
  ds->First();
  EXPECT_EQ(ds->GetValue(name).AsString(), u"Строка 1");
  EXPECT_EQ(ds->GetValue(n).AsInteger(), 1);
  // A text of equal content at another address, and another text at a used address.
  EXPECT_EQ(ds->GetValue(UnicodeString(u"n")).AsInteger(), 1);
  ds->Finalize();
}

TEST_F(ReportDataset, ADestroyedPlatformDatasetUnbindsItself) {
  auto q = Query("SELECT N FROM Ten");
  auto ds = Dataset(q.get());
  ds->Initialize();
  ds->First();
  // The query goes away in the middle of a run. The report dataset must drop its pointer, refuse a
  // new run and still get through Finalize.
  q.reset();
  EXPECT_EQ(ds->GetDataSet(), nullptr);
  EXPECT_THROW(ds->Initialize(), Exception);
  ds->Finalize();

  TDataSource src;
  auto q2 = Query("SELECT N FROM Ten");
  src.SetDataSet(q2.get());
  auto viaSource = Dataset(nullptr);
  viaSource->SetDataSource(&src);
  EXPECT_EQ(viaSource->GetDataSet(), q2.get());
  // A direct dataset and a data source exclude each other: setting either one clears the other.
  viaSource->SetDataSet(q2.get());
  EXPECT_EQ(viaSource->DataSource(), nullptr);
  viaSource->SetDataSource(&src);
  EXPECT_EQ(viaSource->DataSet(), nullptr);
}

TEST_F(ReportDataset, PriorRecordCountAndMaster) {
  auto q = Query("SELECT N FROM Ten ORDER BY N");
  auto ds = Dataset(q.get());
  ds->Initialize();
  EXPECT_EQ(ds->RecordCount(), 10);
  ds->First();
  ds->Next();
  ds->Next();
  ds->Prior();
  // First and two Next calls reach row 3, and Prior returns to row 2, which is record number 1.
  EXPECT_EQ(ds->GetValue(u"N").AsInteger(), 2);
  EXPECT_EQ(ds->RecNo(), 1);
  EXPECT_FALSE(ds->IsHasMaster());
  TDataSource master;
  q->SetDataSource(&master);
  EXPECT_TRUE(ds->IsHasMaster());
  // Detached by hand because master, declared last, is destroyed before the query that points at
  // it.
  q->SetDataSource(nullptr);
  ds->Finalize();
}

TEST_F(ReportDataset, ARunWithoutCurrentRangesReadsForwardOnlyAndGivesTheModeBack) {
  auto q = Query("SELECT N FROM Ten ORDER BY N");
  auto ds = Dataset(q.get());
  ds->Initialize();
  ds->First();
  EXPECT_TRUE(q->ForwardOnly());
  // From row 1 this reaches row 6, so the single step back below lands on row 5.
  for (int i = 0; i < 5; ++i) ds->Next();
  ds->Prior();  // one record back is always possible
  EXPECT_EQ(ds->GetValue(u"N").AsInteger(), 5);
  // Starting over must work in forward-only mode too, and it must deliver all ten rows again.
  EXPECT_EQ(Rows(*ds), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  ds->Finalize();
  EXPECT_FALSE(q->ForwardOnly());
  // A range that starts at the current record keeps every row (its bookmark must stay valid).
  q->Open();
  q->MoveBy(2);
  auto current = Dataset(q.get());
  current->SetRangeBegin(rbCurrent);
  current->Initialize();
  current->First();
  EXPECT_FALSE(q->ForwardOnly());
  current->Finalize();
}

TEST_F(ReportDataset, BlobsIntoLinesAndStreams) {
  auto q = Query("SELECT NOTE, PIC, CODE FROM Items ORDER BY ID");
  auto ds = Dataset(q.get());
  ds->Initialize();
  ds->First();
  EXPECT_TRUE(ds->IsBlobField(u"NOTE"));
  EXPECT_TRUE(ds->IsBlobField(u"PIC"));
  EXPECT_FALSE(ds->IsBlobField(u"CODE"));
  EXPECT_FALSE(ds->IsBlobField(u"Nope"));
  TfrxWideStrings lines;
  ds->AssignBlobTo(u"NOTE", &lines);
  EXPECT_EQ(lines.Text(), u"Примечание\r\n");
  TMemoryStream stream;
  ds->AssignBlobTo(u"PIC", &stream);
  // The stream is rewound after the copy, ready to be read from the start.
  EXPECT_EQ(stream.Position(), 0);
  // The explicit length keeps the leading zero byte, which would otherwise end the string at once.
  EXPECT_EQ(stream.DataString(), std::string("\x00\xFF", 2));
  TMemoryStream untouched;
  // A field that is not a blob leaves the target as it was.
  ds->AssignBlobTo(u"CODE", &untouched);
  EXPECT_EQ(untouched.Size(), 0);
  ds->Finalize();
}

}  // namespace
}  // namespace vemora::test
