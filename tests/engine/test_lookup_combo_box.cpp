// The lookup combo box of dialog pages over report queries on a real SQLite file: the rows it
// lists, the key it returns, the alias translation, an empty dataset, null keys, and its
// template form.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "SqlTestDatabase.h"
#include "engine/frxDBLookupComboBox.h"
#include "engine/frxDBXComponents.h"
#include "platform/forms/Application.h"
#include "platform/forms/LookupComboBox.h"
#include "platform/rtl/Streams.h"
#include "report/frxPages.h"
#include "report/frxRegistries.h"
#include "report/frxReport.h"

namespace vemora::test {
namespace {

// Runs the lookup box against real rows: the fixture builds a report with a data page for queries
// and a dialog page for the box, both over one SQLite database. NewQuery gives a query its field
// aliases, NewBox ties a box to that query by those aliases, and StartAndActivate takes the report
// through its start and the activation that fills the list. The tests then choose rows or set keys
// and compare the wrapper, which speaks in aliases, with the inner control, which uses real field
// names. Anything read from the list therefore needs an open dataset and an activation first.
class LookupComboBox : public ::testing::Test {
 protected:
  void SetUp() override {
    Application();
    frxRegisterDBXClasses();
    frxRegisterDBLookupComboBox();
    holder_ = std::make_unique<TfrxDBXComponents>(nullptr);
    // NewQuery names no database, so its queries depend on this default connection.
    holder_->SetDefaultDatabase(&db_.Connection());
    report_ = std::make_unique<TfrxReport>();
    data_ = new TfrxDataPage(report_.get());
    data_->SetName(u"Data");
    dialog_ = new TfrxDialogPage(report_.get());
    dialog_->SetName(u"Dialog1");
  }
  // The report goes before the holder, and db_, whose connection the holder was given, is
  // destroyed only after both.
  void TearDown() override {
    report_.reset();
    holder_.reset();
  }

  TfrxDBXQuery* NewQuery(const char16_t* user, const char16_t* sql) {
    auto* q = new TfrxDBXQuery(data_);
    // The number is a single character, '0' plus the count of objects on the page, so it is a
    // digit only up to nine objects.
    q->SetName(u"Q" + UnicodeString(1, static_cast<char16_t>(u'0' + data_->Objects().size())));
    q->SetUserName(user);
    q->SetSQLText(sql);
    // The field name stands left of the sign and the alias right of it, so the SQL of a test must
    // return columns named K and NAME.
    q->FieldAliases().Add(u"K=Код");
    q->FieldAliases().Add(u"NAME=Название");
    report_->DataSets()->Add(q);
    return q;
  }
  TfrxDBLookupComboBox* NewBox(TfrxDBXQuery* q) {
    auto* box = new TfrxDBLookupComboBox(dialog_);
    box->SetName(u"DBLookupComboBox1");
    box->SetDataSet(q);
    // Both fields are given by alias and after the dataset; the first test expects the inner
    // control to hold the real names even before the start.
    box->SetListField(u"Название");
    box->SetKeyField(u"Код");
    return box;
  }
  // What the report does before a run, then the dialog window's activation.
  void StartAndActivate() {
    // Two passes, so that every object, queries included, has had its start call before the first
    // control is activated.
    for (TfrxComponent* c : report_->AllObjects()) c->BeforeStartReport();
    for (TfrxComponent* c : report_->AllObjects())
      if (auto* control = dynamic_cast<TfrxDialogControl*>(c); control && control->OnActivate)
        control->OnActivate(dialog_);
  }
  static std::vector<UnicodeString> Rows(const TfrxDBLookupComboBox& box) {
    std::vector<UnicodeString> out;
    for (int i = 0; i < box.DBLookupComboBox()->RowCount(); ++i) out.push_back(box.DBLookupComboBox()->RowText(i));
    return out;
  }

  SqlTestDatabase db_;
  std::unique_ptr<TfrxDBXComponents> holder_;
  std::unique_ptr<TfrxReport> report_;
  TfrxDataPage* data_ = nullptr;
  TfrxDialogPage* dialog_ = nullptr;
};

TEST_F(LookupComboBox, ListsTheRowsAndReturnsTheKeyOfTheChosenRow) {
  // The order by ID fixes the row numbers: rows 0, 1 and 2 carry the keys 1, 2 and 3.
  TfrxDBXQuery* q = NewQuery(u"Разделы", u"SELECT ID AS K, NAME FROM Sections ORDER BY ID");
  TfrxDBLookupComboBox* box = NewBox(q);
  box->SetAutoOpenDataSet(true);
  // The control works with the real field names, the wrapper with the aliases.
  EXPECT_EQ(box->DBLookupComboBox()->ListField(), u"NAME");
  EXPECT_EQ(box->DBLookupComboBox()->KeyField(), u"K");
  EXPECT_EQ(box->ListField(), u"Название");
  EXPECT_EQ(box->KeyField(), u"Код");
  EXPECT_EQ(box->DataSetName(), u"Разделы");

  StartAndActivate();
  EXPECT_EQ(Rows(*box), (std::vector<UnicodeString>{u"Лотки", u"Крепёж", u"Пустой"}));
  // Filling the list chooses nothing: the key stays null until a row is selected or a key is set.
  EXPECT_TRUE(VarIsNull(box->KeyValue()));
  EXPECT_EQ(box->Text(), u"");

  int clicks = 0;
  box->DBLookupComboBox()->OnChange = [&](TComponent*) { ++clicks; };
  // Rows count from zero, so row 1 is the second section, with key 2; the choice must report
  // exactly one change.
  box->DBLookupComboBox()->SelectRow(1);
  EXPECT_EQ(box->KeyValue(), Variant(2));
  EXPECT_EQ(box->Text(), u"Крепёж");
  EXPECT_EQ(clicks, 1);

  struct Case {
    Variant Key;
    const char16_t* Text;
  };
  // The missing key 99 follows key 1, whose text was found, so a text left over from the previous
  // key would show here.
  for (const Case& c : {Case{Variant(3), u"Пустой"}, Case{Variant(1), u"Лотки"}, Case{Variant(99), u""},
                        Case{Variant::Null(), u""}}) {
    box->SetKeyValue(c.Key);
    EXPECT_EQ(box->Text(), c.Text) << UnicodeToUtf8(VarToStr(c.Key));
  }
  // Reading the rows left the dataset on its first record.
  EXPECT_EQ(q->GetDataSet()->RecNo(), 1);
}

TEST_F(LookupComboBox, WithoutAutoOpenTheListStaysEmptyUntilTheDatasetIsOpened) {
  TfrxDBXQuery* q = NewQuery(u"Разделы", u"SELECT ID AS K, NAME FROM Sections ORDER BY ID");
  TfrxDBLookupComboBox* box = NewBox(q);
  StartAndActivate();
  EXPECT_TRUE(Rows(*box).empty());
  q->Open();
  // The rows are read on activation, so after the query is opened by hand the box is activated a
  // second time.
  box->OnActivate(dialog_);
  EXPECT_EQ(Rows(*box).size(), 3u);
}

TEST_F(LookupComboBox, AnEmptyDatasetListsNothingAndGivesNoKey) {
  // This dataset is open but has no rows, unlike the closed one of the test above.
  TfrxDBLookupComboBox* box = NewBox(NewQuery(u"Пусто", u"SELECT ID AS K, NAME FROM Sections WHERE ID < 0"));
  box->SetAutoOpenDataSet(true);
  StartAndActivate();
  EXPECT_EQ(box->DBLookupComboBox()->RowCount(), 0);
  // Row 0 does not exist in an empty list; selecting it must leave the key null and the text
  // empty.
  box->DBLookupComboBox()->SelectRow(0);
  EXPECT_TRUE(VarIsNull(box->KeyValue()));
  EXPECT_EQ(box->Text(), u"");
  box->SetKeyValue(Variant(1));
  EXPECT_EQ(box->Text(), u"");
}

// NULLIF turns ID 2 into null, so the three rows have the keys 1, null and 3.
TEST_F(LookupComboBox, ARowWithANullKeyGivesNullAndNullChoosesNoRow) {
  TfrxDBLookupComboBox* box =
      NewBox(NewQuery(u"Разделы", u"SELECT NULLIF(ID, 2) AS K, NAME FROM Sections ORDER BY ID"));
  box->SetAutoOpenDataSet(true);
  StartAndActivate();
  ASSERT_EQ(Rows(*box).size(), 3u);
  box->DBLookupComboBox()->SelectRow(1);
  EXPECT_TRUE(VarIsNull(box->KeyValue()));
  // The null key alone would look like no choice; the text shows that the second row really is
  // chosen.
  EXPECT_EQ(box->Text(), u"Крепёж");
  // Null is not looked up among the keys, otherwise the row with the null key would be found and
  // its text would stay.
  box->SetKeyValue(Variant::Null());
  EXPECT_EQ(box->Text(), u"");
  box->SetKeyValue(Variant(3));
  EXPECT_EQ(box->Text(), u"Пустой");
}

TEST_F(LookupComboBox, RemovingTheDatasetKeepsItsName) {
  TfrxDBXQuery* q = NewQuery(u"Разделы", u"SELECT ID AS K, NAME FROM Sections ORDER BY ID");
  TfrxDBLookupComboBox* box = NewBox(q);
  box->SetAutoOpenDataSet(true);
  StartAndActivate();
  // The list lets go of the query before it is deleted, so that it keeps no dangling pointer; the
  // box has to drop its own reference when the query goes.
  report_->DataSets()->Clear();
  delete q;
  EXPECT_EQ(box->DataSet(), nullptr);
  EXPECT_EQ(box->DataSetName(), u"Разделы");
  EXPECT_EQ(box->DBLookupComboBox()->RowCount(), 0);
}

TEST_F(LookupComboBox, TemplatesKeepTheAliasesAndTheStartResolvesThem) {
  TfrxDBXQuery* q = NewQuery(u"Разделы", u"SELECT ID AS K, NAME FROM Sections ORDER BY ID");
  TfrxDBLookupComboBox* box = NewBox(q);
  box->SetAutoOpenDataSet(true);
  box->SetDropDownRows(5);
  TMemoryStream stream;
  report_->SaveToStream(stream);
  const std::string xml = stream.DataString();
  EXPECT_NE(xml.find("<TfrxDBLookupComboBox"), std::string::npos) << xml;
  EXPECT_NE(xml.find("ListField=\"Название\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("KeyField=\"Код\""), std::string::npos) << xml;

  TfrxReport loaded;
  // Writing left the position at the end of the stream, so it is set back before reading.
  stream.SetPosition(0);
  loaded.LoadFromStream(stream);
  EXPECT_EQ(loaded.Errors()->Text(), u"");
  auto* copy = dynamic_cast<TfrxDBLookupComboBox*>(loaded.FindObject(u"DBLookupComboBox1"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->DataSetName(), u"Разделы");
  EXPECT_EQ(copy->DropDownRows(), 5);
  // Only the start calls are made on the loaded report; after them the inner control must have the
  // field names while the wrapper still gives the aliases.
  for (TfrxComponent* c : loaded.AllObjects()) c->BeforeStartReport();
  EXPECT_EQ(copy->DBLookupComboBox()->ListField(), u"NAME");
  EXPECT_EQ(copy->DBLookupComboBox()->KeyField(), u"K");
  EXPECT_EQ(copy->ListField(), u"Название");
  EXPECT_EQ(copy->KeyField(), u"Код");
  copy->OnActivate(nullptr);
  // Nothing here opens the loaded query, so three rows also show that the automatic opening came
  // through the template.
  EXPECT_EQ(copy->DBLookupComboBox()->RowCount(), 3);
}

TEST_F(LookupComboBox, IsADialogControlOfTheObjectRegistry) {
  TfrxObjectCollection& registry = frxObjectRegistry();
  const TfrxObjectItem* found = nullptr;
  // Classes are compared by the address of their class info, not by name.
  for (int i = 0; i < registry.Count(); ++i)
    if (registry.GetObjectItem(i).ClassRef == &TfrxDBLookupComboBox::StaticClassInfo()) found = &registry.GetObjectItem(i);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->ButtonImageIndex, 41);
  // The category is a bit mask, with the dialog kind as one shifted bit.
  EXPECT_EQ(found->Category, 1 << ctDialog);
  TfrxDBLookupComboBox box(nullptr);
  EXPECT_EQ(box.GetDescription(), u"obDBLookup");
  EXPECT_EQ(box.Width(), 145);
  EXPECT_EQ(box.Height(), 21);
}

}  // namespace
}  // namespace vemora::test
