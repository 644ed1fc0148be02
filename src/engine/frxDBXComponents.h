#pragma once
// The report datasets over the SQL connection layer: the holder that names the default
// connection (TfrxDBXComponents), a database object with a connection of its own
// (TfrxDBXDatabase), and the table and query objects templates place on their data page
// (TfrxDBXTable, TfrxDBXQuery). A table or query that names no database object runs on the
// default connection of the holder created last, chosen again at every report start, so stored
// templates carry no connection settings.

#include <memory>

#include "engine/frxCustomDB.h"
#include "platform/db/SqlExpr.h"

namespace vemora {

class TfrxDBXComponents : public TfrxDBComponents {
 public:
  VEMORA_CLASS_INFO(TfrxDBXComponents)
  // Becomes the current holder; the one current before is remembered.
  explicit TfrxDBXComponents(TComponent* AOwner);
  // When current, the remembered holder (if it still exists) becomes current again.
  ~TfrxDBXComponents() override;

  UnicodeString GetDescription() override { return u"DBX"; }

  TSQLConnection* DefaultDatabase() const { return FDefaultDatabase; }
  // Watches the connection: when it is destroyed the default becomes none.
  void SetDefaultDatabase(TSQLConnection* Value);
  TfrxDBXComponents* OldComponents() const { return FOldComponents; }

 private:
  TSQLConnection* FDefaultDatabase = nullptr;
  TfrxDBXComponents* FOldComponents = nullptr;
};

// The holder created last that still exists, or none.
TfrxDBXComponents* CurrentDBXComponents();

class TfrxDBXDatabase : public TfrxCustomDatabase {
 public:
  VEMORA_CLASS_INFO(TfrxDBXDatabase)
  explicit TfrxDBXDatabase(TComponent* AOwner);
  ~TfrxDBXDatabase() override;

  UnicodeString GetDescription() const override;

  // The accessors of the database base.
  void SetConnected(bool Value) override;
  void SetDatabaseName(const UnicodeString& Value) override { FDatabase->SetConnectionName(Value); }
  void SetLoginPrompt(bool Value) override { FDatabase->SetLoginPrompt(Value); }
  // Copies the lines into the mirror, and so into the connection's parameters.
  void SetParams(TStrings* Value) override;
  bool GetConnected() override { return FDatabase->Connected(); }
  UnicodeString GetDatabaseName() override { return FDatabase->ConnectionName(); }
  bool GetLoginPrompt() override { return FDatabase->LoginPrompt(); }
  // The mirror, refreshed from the connection's parameters.
  TStrings* GetParams() override;

  // Published forms.
  UnicodeString ConnectionName() const { return FDatabase->ConnectionName(); }
  void SetConnectionName(const UnicodeString& v) { FDatabase->SetConnectionName(v); }
  UnicodeString DriverName() const { return FDatabase->DriverName(); }
  void SetDriverName(const UnicodeString& v) { FDatabase->SetDriverName(v); }
  UnicodeString GetDriverFunc() const { return FDatabase->GetDriverFunc(); }
  void SetGetDriverFunc(const UnicodeString& v) { FDatabase->SetGetDriverFunc(v); }
  UnicodeString LibraryName() const { return FDatabase->LibraryName(); }
  void SetLibraryName(const UnicodeString& v) { FDatabase->SetLibraryName(v); }
  UnicodeString VendorLib() const { return FDatabase->VendorLib(); }
  void SetVendorLib(const UnicodeString& v) { FDatabase->SetVendorLib(v); }
  bool LoginPrompt() const { return FDatabase->LoginPrompt(); }
  bool Connected() const { return FDatabase->Connected(); }
  UnicodeString ParamsText() const;
  void SetParamsText(const UnicodeString& v);

  // The connection the object owns.
  TSQLConnection* Database() const { return FDatabase.get(); }

 private:
  std::unique_ptr<TSQLConnection> FDatabase;
  TStringList FStrings;
  bool FLock = false;
};

class TfrxDBXTable : public TfrxCustomTable {
 public:
  VEMORA_CLASS_INFO(TfrxDBXTable)
  explicit TfrxDBXTable(TComponent* AOwner);
  ~TfrxDBXTable() override;

  UnicodeString GetDescription() const override;
  void BeforeStartReport() override;

  void AssignMasterSource(TDataSource* DataSource) override { FTable->SetMasterSource(DataSource); }
  void AssignMasterFields(const UnicodeString& MasterFields) override { FTable->SetMasterFields(MasterFields); }
  UnicodeString GetIndexFieldNames() const override { return FTable->IndexFieldNames(); }
  UnicodeString GetIndexName() const override { return FTable->IndexName(); }
  UnicodeString GetTableName() const override { return FTable->TableName(); }
  void SetIndexFieldNames(const UnicodeString& Value) override { FTable->SetIndexFieldNames(Value); }
  void SetIndexName(const UnicodeString& Value) override { FTable->SetIndexName(Value); }
  void SetTableName(const UnicodeString& Value) override { FTable->SetTableName(Value); }

  TfrxDBXDatabase* Database() const { return FDatabase; }
  // The platform table runs on the object's connection, or on the current default one.
  void SetDatabase(TfrxDBXDatabase* Value);
  TSQLTable* Table() const { return FTable.get(); }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TfrxDBXDatabase* FDatabase = nullptr;
  std::unique_ptr<TSQLTable> FTable;
};

class TfrxDBXQuery : public TfrxCustomQuery {
 public:
  VEMORA_CLASS_INFO(TfrxDBXQuery)
  explicit TfrxDBXQuery(TComponent* AOwner);
  ~TfrxDBXQuery() override;

  UnicodeString GetDescription() const override;
  void BeforeStartReport() override;

  // The platform query's parameter source.
  void AssignMasterSource(TDataSource* DataSource) override { FQuery->SetDataSource(DataSource); }
  // The lines as templates read and write them, refreshed from the platform query.
  TStrings* GetSQL() override;
  // Into the platform query, then into the lines (which re-derives the parameters).
  void SetSQL(TStrings* Value) override;
  void HookSQLChange(TStringList& Sender) override;
  // The parameter values into the platform query's parameters.
  void UpdateParams() override;

  TfrxDBXDatabase* Database() const { return FDatabase; }
  void SetDatabase(TfrxDBXDatabase* Value);
  TSQLQuery* Query() const { return FQuery.get(); }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TfrxDBXDatabase* FDatabase = nullptr;
  std::unique_ptr<TSQLQuery> FQuery;
  TStringList FStrings;
  bool FLock = false;
};

// Enters TfrxDBXDatabase, TfrxDBXTable and TfrxDBXQuery in the object-class registry (button
// images 57, 58, 59), so templates naming them can be read. Idempotent; the library's start-up
// runs it, and anything reading templates before may call it.
void frxRegisterDBXClasses();
// Removes the three classes from the object-class registry.
void frxUnregisterDBXClasses();

}  // namespace vemora
