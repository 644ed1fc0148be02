/*
 * A drop-down list that shows one field of a dataset's rows and holds the key of the chosen row.
 * RefreshList copies texts and keys into FRows, and ShowRows fills the widget from them and looks
 * up the current key. A user's pick arrives through the activated signal at Choose, which stores
 * the key and runs the handlers. FShowing is set while code changes the widget, so that such
 * changes are not taken for a pick.
 */
#include "platform/forms/LookupComboBox.h"

#include <QComboBox>
#include <QListView>

#include "platform/db/DB.h"
#include "platform/forms/QtText_p.h"

namespace vemora {

namespace {

// The combo box widget, reading the rows afresh whenever its list is about to drop down.
class LookupWidget : public QComboBox {
 public:
  std::function<void()> OnPopup;
  int ListWidth = 0;

 protected:
  void showPopup() override {
    if (OnPopup) OnPopup();
    if (ListWidth > 0) view()->setMinimumWidth(ListWidth);
    QComboBox::showPopup();
  }
};

LookupWidget* WidgetOf(const TControl* c) { return static_cast<LookupWidget*>(c->Widget()); }

// The first name of a ";"-separated field list.
UnicodeString FirstField(const UnicodeString& Names) {
  const size_t semicolon = Names.find(u';');
  return semicolon == UnicodeString::npos ? Names : Names.substr(0, semicolon);
}

}  // namespace

TDBLookupComboBox::TDBLookupComboBox(TWinControl* AParent) : TControl(AParent) {
  auto* w = new LookupWidget;
  w->setEditable(false);
  w->setMaxVisibleItems(FDropDownRows);
  w->OnPopup = [this] { RefreshList(); };
  // The signal also comes when the user picks the row already shown, so the handlers run then too.
  QObject::connect(w, &QComboBox::activated, w, [this](int index) {
    if (!FShowing) Choose(index);
  });
  SetWidget(w);
  FKeyValue = Variant::Null();
}

TDBLookupComboBox::~TDBLookupComboBox() {
  // The notification captures this object, so it must be withdrawn before the object is gone.
  if (FListSource != nullptr) FListSource->RemoveFreeNotification(this);
}

void TDBLookupComboBox::SetListSource(TDataSource* Value) {
  if (FListSource != nullptr) FListSource->RemoveFreeNotification(this);
  FListSource = Value;
  if (FListSource != nullptr)
    FListSource->AddFreeNotification(this, [this] {
      // The pointer is dropped before the refresh, which then empties the list without touching
      // the source being freed.
      FListSource = nullptr;
      RefreshList();
    });
  RefreshList();
}

void TDBLookupComboBox::SetListField(const UnicodeString& Value) {
  FListField = Value;
  RefreshList();
}

void TDBLookupComboBox::SetKeyField(const UnicodeString& Value) {
  FKeyField = Value;
  RefreshList();
}

void TDBLookupComboBox::SetDropDownRows(int Value) {
  FDropDownRows = Value;
  if (LookupWidget* w = WidgetOf(this)) w->setMaxVisibleItems(Value > 0 ? Value : 1);
}

// Without an enabled source, an open dataset and a key field that exists, the list ends up empty.
// Without a list field the key field is shown; "Name;City" shows Name.
void TDBLookupComboBox::RefreshList() {
  FRows.clear();
  TDataSet* ds = FListSource != nullptr && FListSource->Enabled() ? FListSource->DataSet() : nullptr;
  if (ds != nullptr && ds->Active() && !FKeyField.empty()) {
    TField* key = ds->FindField(FKeyField);
    TField* list = ds->FindField(FirstField(FListField.empty() ? FKeyField : FListField));
    if (key != nullptr && list != nullptr) {
      // Reading the rows must not move the dataset for its other users.
      const TBookmark place = ds->GetBookmark();
      for (ds->First(); !ds->Eof(); ds->Next()) FRows.push_back({list->DisplayText(), key->Value()});
      // An empty or no longer valid bookmark cannot be returned to, so the dataset goes to its
      // first row.
      if (!place.empty() && ds->BookmarkValid(place)) ds->GotoBookmark(place);
      else ds->First();
    }
  }
  ShowRows();
}

void TDBLookupComboBox::ShowRows() {
  LookupWidget* w = WidgetOf(this);
  if (w == nullptr) return;
  FShowing = true;
  w->clear();
  for (const TRow& row : FRows) w->addItem(ToQString(row.Text));
  // A key without a matching row shows no selection, but FKeyValue is kept, so the row is selected
  // once a later refresh brings it.
  FChosen = VarIsNull(FKeyValue) ? -1 : IndexOfKey(FKeyValue);
  w->setCurrentIndex(FChosen);
  w->ListWidth = FDropDownWidth;
  FShowing = false;
}

// Null keys never match, and of several rows with the same key the first one wins.
int TDBLookupComboBox::IndexOfKey(const Variant& Key) const {
  for (size_t i = 0; i < FRows.size(); ++i)
    if (!VarIsNull(FRows[i].Key) && FRows[i].Key == Key) return static_cast<int>(i);
  return -1;
}

// Sets the key from code without running OnClick or OnChange. An unassigned value is stored as
// Null, so there is one form of "no key" to test for.
void TDBLookupComboBox::SetKeyValue(const Variant& Value) {
  FKeyValue = Value.IsEmpty() ? Variant::Null() : Value;
  FChosen = VarIsNull(FKeyValue) ? -1 : IndexOfKey(FKeyValue);
  if (LookupWidget* w = WidgetOf(this)) {
    FShowing = true;
    w->setCurrentIndex(FChosen);
    FShowing = false;
  }
}

UnicodeString TDBLookupComboBox::Text() const {
  return FChosen >= 0 && FChosen < RowCount() ? FRows[static_cast<size_t>(FChosen)].Text : UnicodeString();
}

// Behaves like a user's pick, handlers included. The widget is set under FShowing so that Choose
// runs just once, from here.
void TDBLookupComboBox::SelectRow(int Index) {
  if (LookupWidget* w = WidgetOf(this)) {
    FShowing = true;
    w->setCurrentIndex(Index >= 0 && Index < RowCount() ? Index : -1);
    FShowing = false;
  }
  Choose(Index);
}

// An index outside the rows clears the choice: with 5 rows, index 5 gives a Null key. The new key
// is stored before the handlers run, so they read the new choice, and they run even when it has
// not changed.
void TDBLookupComboBox::Choose(int Index) {
  const bool valid = Index >= 0 && Index < RowCount();
  FChosen = valid ? Index : -1;
  FKeyValue = valid ? FRows[static_cast<size_t>(Index)].Key : Variant::Null();
  if (OnClick) OnClick(this);
  if (OnChange) OnChange(this);
}

}  // namespace vemora
