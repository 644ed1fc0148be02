#pragma once
// The database layer between the report dataset and a concrete access layer: master-detail
// linking, filter and activity (TfrxCustomDataset), the table form (TfrxCustomTable), the query
// form (TfrxCustomQuery) with its parameters (TfrxParams, TfrxParamItem), and the pass-over that
// evaluates each parameter's report expression just before the query opens or refreshes.

#include <functional>
#include <memory>

#include "engine/frxDBSet.h"
#include "platform/components/Collection.h"

namespace vemora {

class TfrxReport;

// How a query parameter's expression is evaluated for a report: the report's Calc unless
// replaced; cleared, an expression raises (values set directly are used as they are).
using TfrxExpressionEvaluator = std::function<Variant(TfrxReport* Report, const UnicodeString& Expression)>;
TfrxExpressionEvaluator& frxParamExpressionEvaluator();

class TfrxParamItem : public TCollectionItem {
 public:
  VEMORA_CLASS_INFO(TfrxParamItem)
  explicit TfrxParamItem(TCollection* Collection);

  // Copies Name, DataType, Expression and Value of another parameter item; ignores the rest.
  void Assign(const TPersistent* Source) override;

  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType v) { FDataType = v; }
  const UnicodeString& Expression() const { return FExpression; }
  void SetExpression(const UnicodeString& v) { FExpression = v; }
  const UnicodeString& Name() const { return FName; }
  void SetName(const UnicodeString& v) { FName = v; }
  // The last computed or assigned value; Empty until then.
  const Variant& Value() const { return FValue; }
  void SetValue(const Variant& v) { FValue = v; }

 private:
  TFieldType FDataType = ftUnknown;
  UnicodeString FExpression;
  UnicodeString FName;
  Variant FValue;
};

class TfrxParams : public TCollection {
 public:
  VEMORA_CLASS_INFO(TfrxParams)
  TfrxParams();

  TfrxParamItem* Add() { return static_cast<TfrxParamItem*>(TCollection::Add()); }
  TfrxParamItem* Items(int Index) const { return static_cast<TfrxParamItem*>(TCollection::Items(Index)); }
  TfrxParamItem* operator[](int Index) const { return Items(Index); }
  // The first item of that name (letter case ignored), or null / -1.
  TfrxParamItem* Find(const UnicodeString& Name) const;
  int IndexOf(const UnicodeString& Name) const;
  // Re-derives the items from the SQL text: one per parameter occurrence in text order (one
  // per name with IgnoreDuplicates); a name that stays keeps its DataType, Value and Expression.
  void UpdateParams(const UnicodeString& SQL);

  bool IgnoreDuplicates() const { return FIgnoreDuplicates; }
  void SetIgnoreDuplicates(bool v) { FIgnoreDuplicates = v; }

 private:
  bool FIgnoreDuplicates = false;
};

class TfrxCustomDataset : public TfrxDBDataset {
 public:
  VEMORA_CLASS_INFO(TfrxCustomDataset)
  // CloseDataSource on; owns the data source that carries the master's platform dataset.
  explicit TfrxCustomDataset(TComponent* AOwner);
  ~TfrxCustomDataset() override;

  // Passes the master data source to the platform dataset; the base does nothing.
  virtual void AssignMasterSource(TDataSource* DataSource) {}
  // Passes the master's field names (";"-separated) to the platform dataset; the base does nothing.
  virtual void AssignMasterFields(const UnicodeString& MasterFields) {}

  TfrxDBDataset* Master() const { return FMaster; }
  // The owned data source takes the master's platform dataset (or none).
  void SetMaster(TfrxDBDataset* Value);
  const UnicodeString& MasterFields() const { return FMasterFields; }
  // "detail=master" pairs separated by ";": master names (through the master's aliases) go to
  // AssignMasterFields; a table also takes the detail names as its IndexFieldNames.
  void SetMasterFields(const UnicodeString& Value);

  // Straight to the platform dataset bound as DataSet.
  UnicodeString Filter() const;
  void SetFilter(const UnicodeString& Value);
  bool Filtered() const;
  void SetFiltered(bool Value);
  bool Active() const;
  void SetActive(bool Value);
  TFields* Fields() const;

  bool DBConnected() const { return FDBConnected; }
  TDataSource* MasterDataSource() const { return FDataSourceOwned.get(); }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The table form sets its index fields from the detail side of MasterFields.
  virtual void SetDetailFieldNames(const UnicodeString& Names) {}
  // Ends construction once the concrete class has bound its platform dataset: the owned data
  // source becomes the platform dataset's master source.
  void PlatformDataSetBound();

  bool FDBConnected = false;
  std::unique_ptr<TDataSource> FDataSourceOwned;
  TfrxDBDataset* FMaster = nullptr;
  UnicodeString FMasterFields;
};

class TfrxCustomTable : public TfrxCustomDataset {
 public:
  VEMORA_CLASS_INFO(TfrxCustomTable)
  explicit TfrxCustomTable(TComponent* AOwner) : TfrxCustomDataset(AOwner) {}

  virtual UnicodeString GetIndexFieldNames() const { return UnicodeString(); }
  virtual UnicodeString GetIndexName() const { return UnicodeString(); }
  virtual UnicodeString GetTableName() const { return UnicodeString(); }
  virtual void SetIndexFieldNames(const UnicodeString& Value) {}
  virtual void SetIndexName(const UnicodeString& Value) {}
  virtual void SetTableName(const UnicodeString& Value) {}

  UnicodeString IndexFieldNames() const { return GetIndexFieldNames(); }
  UnicodeString IndexName() const { return GetIndexName(); }
  UnicodeString TableName() const { return GetTableName(); }

 protected:
  void SetDetailFieldNames(const UnicodeString& Names) override { SetIndexFieldNames(Names); }
};

class TfrxCustomQuery : public TfrxCustomDataset {
 public:
  VEMORA_CLASS_INFO(TfrxCustomQuery)
  explicit TfrxCustomQuery(TComponent* AOwner);
  ~TfrxCustomQuery() override;

  // "Parameters": the items' Name, DataType and Expression; reading them ends in UpdateParams.
  void DefineProperties(TFiler& Filer) override;

  // The query's SQL lines; the base has none.
  virtual TStrings* GetSQL() { return nullptr; }
  virtual void SetSQL(TStrings* Value) {}
  // Assigns the parameter values to the platform query; the base does nothing.
  virtual void UpdateParams() {}
  // Query-builder support of a designer: none.
  virtual void* QBEngine() { return nullptr; }
  // UpdateParams, then the saved before-open handler.
  virtual void HookBeforeOpen(TDataSet* DataSet);
  // UpdateParams, then the saved before-refresh handler.
  virtual void HookBeforeRefresh(TDataSet* DataSet);
  // The saved change handler of the SQL lines, then the parameters re-derived from the text.
  virtual void HookSQLChange(TStringList& Sender);

  // The item of that name (letter case ignored); raises when there is none.
  TfrxParamItem* ParamByName(const UnicodeString& Value) const;
  // Fills the platform parameters from the items of the same names, evaluating expressions.
  void AssignParamValues(TParams& Params);

  TfrxParams* Params() const { return FParams.get(); }
  void SetParams(TfrxParams* Value) { FParams->Assign(Value); }
  bool IgnoreDupParams() const { return FParams->IgnoreDuplicates(); }
  // Re-derives the parameters from the current SQL text.
  void SetIgnoreDupParams(bool Value);
  // The SQL lines as one text (empty without lines).
  UnicodeString SQLText() const;
  void SetSQLText(const UnicodeString& Value);
  const UnicodeString& SQLSchema() const { return FSQLSchema; }
  void SetSQLSchema(const UnicodeString& v) { FSQLSchema = v; }

 protected:
  // Ends construction once the concrete class has bound its platform dataset and made its SQL
  // lines: hooks the platform dataset's before-open handler and the lines' change handler.
  void QueryBound();
  // Gives the platform dataset and the SQL lines their own handlers back.
  void UnhookQuery();

  std::unique_ptr<TfrxParams> FParams;
  TDataSetNotifyEvent FSaveOnBeforeOpen;
  TStringList::TNotifyEvent FSaveOnChange;
  UnicodeString FSQLSchema;
  TDataSetNotifyEvent FSaveOnBeforeRefresh;

 private:
  TDataSet* FHookedOpen = nullptr;
  TStringList* FHookedSQL = nullptr;
};

}  // namespace vemora
