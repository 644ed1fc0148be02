/*
 * Links a report dataset to its master and keeps a query's parameters in step with its SQL text
 * and its platform query. A change of the SQL lines re-derives the parameter items; opening the
 * platform dataset first calls the virtual UpdateParams, where a concrete class can pass its
 * platform parameters to AssignParamValues. A concrete class binds its platform dataset before it
 * calls PlatformDataSetBound or QueryBound, because both work on what is bound by then. Filter and
 * activity are not stored here but read from and written to that dataset.
 */
#include "engine/frxCustomDB.h"

#include "platform/components/Filer.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxReport.h"
#include "report/frxXMLSerializer.h"

namespace vemora {

// Returns a reference to one shared object, so an assignment to the result changes the evaluation
// for every query that goes through AssignParamValues.
TfrxExpressionEvaluator& frxParamExpressionEvaluator() {
  // The report's own evaluation by default; tests and hosts may replace it.
  static TfrxExpressionEvaluator evaluator = [](TfrxReport* Report, const UnicodeString& Expression) {
    return Report->Calc(Expression);
  };
  return evaluator;
}

// ---- parameters --------------------------------------------------------------------------------

const TClassInfo& TfrxParamItem::StaticClassInfo() {
  using T = TfrxParamItem;
  static const TClassInfo* info = TClassBuilder<T>("TfrxParamItem", &TCollectionItem::StaticClassInfo())
                                      .Enum<&T::DataType, &T::SetDataType>("DataType", FieldTypeNames())
                                      .String<&T::Expression, &T::SetExpression>("Expression")
                                      .String<&T::Name, &T::SetName>("Name")
                                      .Build();
  return *info;
}

TfrxParamItem::TfrxParamItem(TCollection* Collection) : TCollectionItem(Collection) {}

void TfrxParamItem::Assign(const TPersistent* Source) {
  const auto* p = dynamic_cast<const TfrxParamItem*>(Source);
  // A source of another class, or null, leaves the item unchanged instead of raising.
  if (!p) return;
  FName = p->FName;
  FDataType = p->FDataType;
  FExpression = p->FExpression;
  FValue = p->FValue;
}

const TClassInfo& TfrxParams::StaticClassInfo() {
  static const TClassInfo* info =
      TClassBuilder<TfrxParams>("TfrxParams", &TCollection::StaticClassInfo()).Build();
  return *info;
}

TfrxParams::TfrxParams() : TCollection(TfrxParamItem::StaticClassInfo()) {}

TfrxParamItem* TfrxParams::Find(const UnicodeString& Name) const {
  const int i = IndexOf(Name);
  return i < 0 ? nullptr : Items(i);
}

int TfrxParams::IndexOf(const UnicodeString& Name) const {
  // The scan starts at the front, so later items of a repeated name are never reached by name.
  for (int i = 0; i < Count(); ++i)
    if (AnsiCompareText(Items(i)->Name(), Name) == 0) return i;
  return -1;
}

void TfrxParams::UpdateParams(const UnicodeString& SQL) {
  TParams parsed;
  parsed.ParseSQL(SQL, true);
  // The new list is built aside because Find below still needs the old items; emptying this list
  // first would lose their types, values and expressions.
  TfrxParams fresh;
  for (int i = 0; i < parsed.Count(); ++i) {
    const UnicodeString& name = parsed[i]->Name();
    // The comparison ignores letter case: with :id and later :ID in the text, one item remains,
    // spelled "id".
    if (FIgnoreDuplicates && fresh.IndexOf(name) >= 0) continue;
    TfrxParamItem* item = fresh.Add();
    item->SetName(name);
    // Repeated names all copy from the first old item of that name.
    if (const TfrxParamItem* old = Find(name)) {
      item->SetDataType(old->DataType());
      item->SetValue(old->Value());
      item->SetExpression(old->Expression());
    }
  }
  // TfrxParams has no Assign of its own, so FIgnoreDuplicates keeps its value here although fresh
  // has the default. Old names that left the text are gone after this.
  Assign(&fresh);
}

// ---- the dataset -------------------------------------------------------------------------------

const TClassInfo& TfrxCustomDataset::StaticClassInfo() {
  using T = TfrxCustomDataset;
  static const TClassInfo* info = TClassBuilder<T>("TfrxCustomDataset", &TfrxDBDataset::StaticClassInfo())
                                      .String<&T::Filter, &T::SetFilter>("Filter")
                                      .Bool<&T::Filtered, &T::SetFiltered>("Filtered", false)
                                      .Ref<&T::Master, &T::SetMaster>("Master")
                                      .Build();
  return *info;
}

TfrxCustomDataset::TfrxCustomDataset(TComponent* AOwner)
    : TfrxDBDataset(AOwner), FDataSourceOwned(std::make_unique<TDataSource>()) {
  // With this set, the base's Finalize closes the dataset at the end of a run.
  FCloseDataSource = true;
}

TfrxCustomDataset::~TfrxCustomDataset() {
  // Without this the master would later notify an object that no longer exists.
  if (FMaster) FMaster->RemoveFreeNotification(this);
}

// The source is handed over even while it has no dataset; SetMaster later changes only the dataset
// inside it.
void TfrxCustomDataset::PlatformDataSetBound() { AssignMasterSource(FDataSourceOwned.get()); }

void TfrxCustomDataset::SetMaster(TfrxDBDataset* Value) {
  if (Value == this) Value = nullptr;  // a dataset cannot follow itself
  // Setting the same master again keeps the registration; a different one must first let go of
  // this object.
  if (FMaster && FMaster != Value) FMaster->RemoveFreeNotification(this);
  FMaster = Value;
  if (FMaster) FMaster->FreeNotification(this);
  // The platform dataset is read at this moment, so the master should already have its own bound.
  FDataSourceOwned->SetDataSet(FMaster ? FMaster->GetDataSet() : nullptr);
}

void TfrxCustomDataset::SetMasterFields(const UnicodeString& Value) {
  FMasterFields = Value;
  // Pairs "detail=master", split at ";" untrimmed; a trailing ";" makes no empty pair.
  TStringList pairs;
  // For "a=b;c=d" the first pass adds "a=b" and goes on at 4, the second finds no ";", adds "c=d"
  // and stops. An empty text adds no pair, so both name lists end up empty.
  size_t start = 0;
  while (start < Value.size()) {
    const size_t end = Value.find(u';', start);
    pairs.Add(Value.substr(start, end == UnicodeString::npos ? UnicodeString::npos : end - start));
    if (end == UnicodeString::npos) break;
    start = end + 1;
  }
  // Without a master the names pass unconverted, and SetMaster does not repeat the conversion, so
  // Master has to be set before MasterFields.
  auto convert = [this](const UnicodeString& name) {
    if (auto* m = dynamic_cast<TfrxCustomDBDataSet*>(FMaster)) return m->ConvertAlias(name);
    return name;
  };
  UnicodeString masterNames, detailNames;
  for (int i = 0; i < pairs.Count(); ++i) {
    // Separators go by position, not by content, so the two lists stay aligned pair by pair even
    // when one side of a pair is empty.
    if (i > 0) {
      masterNames += u';';
      detailNames += u';';
    }
    // For "CustNo=Id" the value "Id" is the master side and the name "CustNo" the detail side.
    masterNames += convert(pairs.ValueFromIndex(i));
    detailNames += convert(pairs.Names(i));
  }
  AssignMasterFields(masterNames);
  SetDetailFieldNames(detailNames);
}

void TfrxCustomDataset::Notification(TComponent* AComponent, TOperation Operation) {
  TfrxDBDataset::Notification(AComponent, Operation);
  // The data source is emptied along with the pointer; otherwise it would still carry the platform
  // dataset of a master that is going away.
  if (Operation == opRemove && AComponent == FMaster) {
    FMaster = nullptr;
    FDataSourceOwned->SetDataSet(nullptr);
  }
}

UnicodeString TfrxCustomDataset::Filter() const { return FDataSet ? FDataSet->Filter() : UnicodeString(); }

// Nothing is remembered without a bound dataset, so the value has an effect only after binding;
// the same holds for Filtered and Active.
void TfrxCustomDataset::SetFilter(const UnicodeString& Value) {
  if (FDataSet) FDataSet->SetFilter(Value);
}

bool TfrxCustomDataset::Filtered() const { return FDataSet && FDataSet->Filtered(); }

void TfrxCustomDataset::SetFiltered(bool Value) {
  if (FDataSet) FDataSet->SetFiltered(Value);
}

bool TfrxCustomDataset::Active() const { return FDataSet && FDataSet->Active(); }

void TfrxCustomDataset::SetActive(bool Value) {
  if (FDataSet) FDataSet->SetActive(Value);
}

// The result points into the platform dataset and must not be kept beyond its life.
TFields* TfrxCustomDataset::Fields() const { return FDataSet ? &FDataSet->Fields() : nullptr; }

// ---- the query ---------------------------------------------------------------------------------

const TClassInfo& TfrxCustomTable::StaticClassInfo() {
  using T = TfrxCustomTable;
  static const TClassInfo* info = TClassBuilder<T>("TfrxCustomTable", &TfrxCustomDataset::StaticClassInfo())
                                      .String<&T::MasterFields, &T::SetMasterFields>("MasterFields")
                                      .String<&T::TableName, &T::SetTableName>("TableName")
                                      .String<&T::IndexName, &T::SetIndexName>("IndexName")
                                      .String<&T::IndexFieldNames, &T::SetIndexFieldNames>("IndexFieldNames")
                                      .Build();
  return *info;
}

const TClassInfo& TfrxCustomQuery::StaticClassInfo() {
  using T = TfrxCustomQuery;
  // The items travel as the defined property "Parameters", not as Params.
  static const TClassInfo* info = TClassBuilder<T>("TfrxCustomQuery", &TfrxCustomDataset::StaticClassInfo())
                                      .Bool<&T::IgnoreDupParams, &T::SetIgnoreDupParams>("IgnoreDupParams")
                                      .Object<&T::Params, &T::SetParams>("Params")
                                      .Stored(false)
                                      .Strings<&T::SQLText, &T::SetSQLText, &T::GetSQL>("SQL")
                                      .String<&T::SQLSchema, &T::SetSQLSchema>("SQLSchema")
                                      .Build();
  return *info;
}

TfrxCustomQuery::TfrxCustomQuery(TComponent* AOwner)
    : TfrxCustomDataset(AOwner), FParams(std::make_unique<TfrxParams>()) {}

// The installed handlers capture this object, so they have to be taken back before it goes. A
// derived destructor runs earlier than this one; if it frees the dataset or the SQL lines, it must
// call UnhookQuery itself first.
TfrxCustomQuery::~TfrxCustomQuery() { UnhookQuery(); }

// Must not run twice without UnhookQuery in between: the second call would save our own hook as
// the previous handler, and HookBeforeOpen would then call itself without end.
void TfrxCustomQuery::QueryBound() {
  if (FDataSet) {
    FHookedOpen = FDataSet;
    FSaveOnBeforeOpen = std::move(FDataSet->BeforeOpen);
    FDataSet->BeforeOpen = [this](TDataSet* d) { HookBeforeOpen(d); };
  }
  // OnChange is reached through TStringList, so lines of another class stay unhooked and their
  // changes do not re-derive the parameters.
  if (auto* lines = dynamic_cast<TStringList*>(GetSQL())) {
    FHookedSQL = lines;
    FSaveOnChange = std::move(lines->OnChange);
    lines->OnChange = [this](TStringList& s) { HookSQLChange(s); };
  }
}

void TfrxCustomQuery::UnhookQuery() {
  // Each pointer doubles as the "hooked" mark and is cleared once its handler is back, so a
  // repeated call does nothing.
  if (FHookedOpen) {
    FHookedOpen->BeforeOpen = std::move(FSaveOnBeforeOpen);
    FHookedOpen = nullptr;
  }
  if (FHookedSQL) {
    FHookedSQL->OnChange = std::move(FSaveOnChange);
    FHookedSQL = nullptr;
  }
}

void TfrxCustomQuery::HookBeforeOpen(TDataSet* DataSet) {
  // The values are assigned first, so the saved handler runs with the parameters already filled.
  UpdateParams();
  if (FSaveOnBeforeOpen) FSaveOnBeforeOpen(DataSet);
}

void TfrxCustomQuery::HookBeforeRefresh(TDataSet* DataSet) {
  UpdateParams();
  if (FSaveOnBeforeRefresh) FSaveOnBeforeRefresh(DataSet);
}

void TfrxCustomQuery::HookSQLChange(TStringList& Sender) {
  if (FSaveOnChange) FSaveOnChange(Sender);
  FParams->UpdateParams(SQLText());
}

void TfrxCustomQuery::SetIgnoreDupParams(bool Value) {
  // The flag must be set before the text is parsed again. For ":a, :b, :a" turning it on leaves
  // two items, turning it off gives three.
  FParams->SetIgnoreDuplicates(Value);
  FParams->UpdateParams(SQLText());
}

UnicodeString TfrxCustomQuery::SQLText() const {
  TStrings* lines = const_cast<TfrxCustomQuery*>(this)->GetSQL();
  return lines ? lines->Text() : UnicodeString();
}

void TfrxCustomQuery::SetSQLText(const UnicodeString& Value) {
  // These lines end with this call, so an override of SetSQL has to copy their content and not
  // keep the pointer.
  TStringList lines;
  lines.SetText(Value);
  SetSQL(&lines);
}

TfrxParamItem* TfrxCustomQuery::ParamByName(const UnicodeString& Value) const {
  if (TfrxParamItem* p = FParams->Find(Value)) return p;
  throw Exception(u"Parameter \"" + Value + u"\" not found");
}

void TfrxCustomQuery::DefineProperties(TFiler& Filer) {
  TfrxCustomDataset::DefineProperties(Filer);
  Filer.DefineProperty(
      u"Parameters",
      [this](TReader& r) {
        frxCollectionFromFiler(FParams.get(), r, this);
        UpdateParams();
      },
      [this](TWriter& w) { frxCollectionToFiler(FParams.get(), w, this); }, true);
}

void TfrxCustomQuery::AssignParamValues(TParams& Params) {
  TfrxReport* report = Report();
  const bool loadingOrDesigning = IsLoading() || IsDesigning();
  for (int i = 0; i < Params.Count(); ++i) {
    TParam* param = Params[i];
    const int index = FParams->IndexOf(param->Name());
    // A platform parameter without an item keeps whatever it holds.
    if (index < 0) continue;
    TfrxParamItem* item = FParams->Items(index);
    // Clearing first keeps a value from an earlier open from surviving when nothing is assigned
    // below.
    param->Clear();
    param->SetDataType(item->DataType());
    // The 0 is only a placeholder: an item that already holds a value replaces it further down.
    if (loadingOrDesigning && !item->Expression().empty()) {
      // A template being read has no report to evaluate against yet.
      param->SetValue(Variant(0));
      param->SetBound(true);
    } else {
      param->SetBound(false);
    }
    if (!Trim(item->Expression()).empty() && !loadingOrDesigning && report) {
      // Dataset errors are recorded under CurObject, so a field missing inside the expression is
      // reported with this query's name.
      report->SetCurObject(Name());
      TfrxExpressionEvaluator& evaluate = frxParamExpressionEvaluator();
      if (!evaluate) throw Exception(u"No report expression evaluator for the parameter \"" + item->Name() + u"\"");
      // The result is kept in the item, where ParamByName can read it; the next pass evaluates the
      // expression again.
      item->SetValue(evaluate(report, item->Expression()));
    }
    // No value: left unbound, so the platform takes the master's field of the same name.
    if (item->Value().IsEmpty()) continue;
    param->SetBound(true);
    // Dates and times keep their variant type, while other values travel as text: the number 42
    // arrives as "42", with the data type set above.
    switch (item->DataType()) {
      case ftDate:
      case ftTime:
      case ftDateTime: param->SetValue(item->Value()); break;
      default: param->SetValue(Variant(VarToStr(item->Value()))); break;
    }
  }
}

}  // namespace vemora
