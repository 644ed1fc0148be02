/*
 * Wraps the platform's lookup combo box as a dialog control that lists a report dataset through a
 * data source the wrapper owns. Setting, resolving or losing the dataset ends in UpdateDataSource,
 * which points that source at the platform dataset and refreshes the list. Field names can be
 * translated only while a dataset is resolved, so BeforeStartReport repeats the translation and
 * installs the handler that prepares the list on activation. A static object registers the class
 * at load and removes it at unload.
 */
#include "engine/frxDBLookupComboBox.h"

#include "engine/frxDBSet.h"
#include "platform/db/DB.h"
#include "platform/forms/LookupComboBox.h"
#include "report/Resources.h"
#include "report/frxRegistries.h"
#include "report/frxReport.h"

namespace vemora {

const TClassInfo& TfrxDBLookupComboBox::StaticClassInfo() {
  using T = TfrxDBLookupComboBox;
  // The lambda gives the builder a name, because frxPublishInputEvents has to add its events to it
  // before Build.
  static const TClassInfo* info = [] {
    TClassBuilder<T> b("TfrxDBLookupComboBox", &TfrxDialogControl::StaticClassInfo());
    b.Bool<&T::AutoOpenDataSet, &T::SetAutoOpenDataSet>("AutoOpenDataSet", false)
        .Ref<&T::DataSet, &T::SetDataSet>("DataSet")
        .String<&T::DataSetName, &T::SetDataSetName>("DataSetName")
        .String<&T::ListField, &T::SetListField>("ListField")
        .String<&T::KeyField, &T::SetKeyField>("KeyField")
        .Int<&T::DropDownWidth, &T::SetDropDownWidth>("DropDownWidth", 0)
        .Int<&T::DropDownRows, &T::SetDropDownRows>("DropDownRows", 7);
    return frxPublishInputEvents<T>(b).Build();
  }();
  return *info;
}

TfrxDBLookupComboBox::TfrxDBLookupComboBox(TComponent* AOwner)
    : TfrxDialogControl(AOwner), FDataSource(std::make_unique<TDataSource>()) {
  // Created without a component owner; BindControl ties it to the base, which frees it.
  auto* c = new TDBLookupComboBox(nullptr);
  c->OnClick = [this](TComponent* s) { DoOnClick(s); };
  BindControl(c, true);
  SetWidth(145);
  SetHeight(21);
  c->SetListSource(FDataSource.get());
}

TfrxDBLookupComboBox::~TfrxDBLookupComboBox() { FDataSource.reset(); }

TDBLookupComboBox* TfrxDBLookupComboBox::DBLookupComboBox() const {
  // The unchecked cast relies on the constructor having bound exactly this class of control, so it
  // must not be used before BindControl.
  return static_cast<TDBLookupComboBox*>(Control());
}

UnicodeString TfrxDBLookupComboBox::GetDescription() const { return frxResources().Get(u"obDBLookup"); }

void TfrxDBLookupComboBox::Notification(TComponent* AComponent, TOperation Operation) {
  TfrxDialogControl::Notification(AComponent, Operation);
  if (Operation == opRemove && FDataSet != nullptr && static_cast<TComponent*>(FDataSet) == AComponent) {
    // Cleared before UpdateDataSource, which reads it; in the other order the source would be
    // given the platform dataset of the object being removed.
    FDataSet = nullptr;
    UpdateDataSource();
  }
}

// ---- dataset ---------------------------------------------------------------------------------

void TfrxDBLookupComboBox::SetDataSet(TfrxDBDataset* Value) {
  FDataSet = Value;
  FDataSetName = Value != nullptr ? Value->UserName() : UnicodeString();
  if (Value != nullptr) FreeNotification(Value);
  UpdateDataSource();
}

UnicodeString TfrxDBLookupComboBox::DataSetName() const {
  // The live name comes first, so a dataset renamed after it was set shows its new name.
  return FDataSet != nullptr ? FDataSet->UserName() : FDataSetName;
}

void TfrxDBLookupComboBox::SetDataSetName(const UnicodeString& Value) {
  FDataSetName = Value;
  // A dataset of that name but of another class gives null; the name is still kept and the list
  // source is left without a dataset.
  FDataSet = dynamic_cast<TfrxDBDataset*>(FindDataSet(FDataSet, FDataSetName));
  if (FDataSet != nullptr) FreeNotification(FDataSet);
  UpdateDataSource();
}

void TfrxDBLookupComboBox::UpdateDataSource() {
  FDataSource->SetDataSet(FDataSet != nullptr ? FDataSet->GetDataSet() : nullptr);
  DBLookupComboBox()->RefreshList();
}

// ---- fields ----------------------------------------------------------------------------------

void TfrxDBLookupComboBox::SetListField(const UnicodeString& Value) {
  // Without a dataset the alias reaches the control as it is and waits there for
  // BeforeStartReport.
  DBLookupComboBox()->SetListField(FDataSet != nullptr ? FDataSet->ConvertAlias(Value) : Value);
}

UnicodeString TfrxDBLookupComboBox::ListField() const {
  const UnicodeString field = DBLookupComboBox()->ListField();
  // The list field is read back through the report's own dataset of that name.
  TfrxReport* report = Report();
  // The lookup goes by the stored name, not by FDataSet as in KeyField. With no report or no match
  // the control's field name is returned untranslated.
  auto* ds = report != nullptr ? dynamic_cast<TfrxDBDataset*>(report->GetDataset(FDataSetName)) : nullptr;
  return ds != nullptr ? ds->GetAlias(field) : field;
}

void TfrxDBLookupComboBox::SetKeyField(const UnicodeString& Value) {
  DBLookupComboBox()->SetKeyField(FDataSet != nullptr ? FDataSet->ConvertAlias(Value) : Value);
}

UnicodeString TfrxDBLookupComboBox::KeyField() const {
  const UnicodeString field = DBLookupComboBox()->KeyField();
  return FDataSet != nullptr ? FDataSet->GetAlias(field) : field;
}

int32_t TfrxDBLookupComboBox::DropDownWidth() const { return DBLookupComboBox()->DropDownWidth(); }
void TfrxDBLookupComboBox::SetDropDownWidth(int32_t Value) { DBLookupComboBox()->SetDropDownWidth(Value); }
int32_t TfrxDBLookupComboBox::DropDownRows() const { return DBLookupComboBox()->DropDownRows(); }
void TfrxDBLookupComboBox::SetDropDownRows(int32_t Value) { DBLookupComboBox()->SetDropDownRows(Value); }

Variant TfrxDBLookupComboBox::KeyValue() const { return DBLookupComboBox()->KeyValue(); }
void TfrxDBLookupComboBox::SetKeyValue(const Variant& Value) { DBLookupComboBox()->SetKeyValue(Value); }
UnicodeString TfrxDBLookupComboBox::Text() const { return DBLookupComboBox()->Text(); }

// ---- report start ----------------------------------------------------------------------------

void TfrxDBLookupComboBox::BeforeStartReport() {
  TDBLookupComboBox* box = DBLookupComboBox();
  // Read from the control and not through ListField(), which would turn the name back into an
  // alias. If "Customer" was stored before the dataset was known and is the alias of CUST_NAME,
  // the control holds CUST_NAME from here on.
  SetListField(box->ListField());
  SetKeyField(box->KeyField());
  OnActivate = [this](TComponent*) { DoActivate(); };
}

void TfrxDBLookupComboBox::DoActivate() {
  // Runs even without AutoOpenDataSet, since the report dataset may have been bound to another
  // platform dataset in the meantime.
  UpdateDataSource();
  if (FDataSet != nullptr && FAutoOpenDataSet) {
    FDataSet->Open();
    // The refresh inside UpdateDataSource ran before the dataset was opened, so the list is read
    // once more.
    DBLookupComboBox()->RefreshList();
  }
}

// ---- registration ----------------------------------------------------------------------------

void frxRegisterDBLookupComboBox() {
  // The static's initializer runs once per process, so later calls register nothing, even after
  // frxUnregisterDBLookupComboBox.
  static const bool done = [] {
    frxObjectRegistry().RegisterObject1(&TfrxDBLookupComboBox::StaticClassInfo(), nullptr, UnicodeString(),
                                        UnicodeString(), 0, 41);
    return true;
  }();
  (void)done;
}

void frxUnregisterDBLookupComboBox() { frxObjectRegistry().Unregister(&TfrxDBLookupComboBox::StaticClassInfo()); }

namespace {
// The library loads every layer whole, so this runs when the host loads it.
struct TLookupStartUp {
  TLookupStartUp() { frxRegisterDBLookupComboBox(); }
  // Takes the class out at unload, so the registry does not keep a pointer to class information
  // that goes with the library.
  ~TLookupStartUp() { frxUnregisterDBLookupComboBox(); }
} lookupStartUp;
}  // namespace

}  // namespace vemora
