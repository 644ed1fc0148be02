#pragma once
// SQL connection and datasets over the SQLite C API: a connection named by its parameters
// ("Database=<file>"), and query, table and plain SQL datasets whose parameters are always bound
// through SQLite's own binding, never pasted into the statement text.

#include <functional>
#include <memory>
#include <vector>

#include "platform/db/DB.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vemora {

class TCustomSQLDataSet;

class TSQLConnection {
 public:
  TSQLConnection();
  ~TSQLConnection();
  TSQLConnection(const TSQLConnection&) = delete;
  TSQLConnection& operator=(const TSQLConnection&) = delete;

  const UnicodeString& Name() const { return FName; }
  void SetName(UnicodeString v) { FName = std::move(v); }
  const UnicodeString& ConnectionName() const { return FConnectionName; }
  void SetConnectionName(UnicodeString v) { FConnectionName = std::move(v); }
  const UnicodeString& DriverName() const { return FDriverName; }
  void SetDriverName(UnicodeString v) { FDriverName = std::move(v); }
  const UnicodeString& GetDriverFunc() const { return FGetDriverFunc; }
  void SetGetDriverFunc(UnicodeString v) { FGetDriverFunc = std::move(v); }
  const UnicodeString& LibraryName() const { return FLibraryName; }
  void SetLibraryName(UnicodeString v) { FLibraryName = std::move(v); }
  const UnicodeString& VendorLib() const { return FVendorLib; }
  void SetVendorLib(UnicodeString v) { FVendorLib = std::move(v); }
  bool LoginPrompt() const { return FLoginPrompt; }
  void SetLoginPrompt(bool v) { FLoginPrompt = v; }
  // "Name=Value" lines; "Database" names the SQLite file.
  TStringList& Params() { return FParams; }

  bool Connected() const { return FDb != nullptr; }
  // Opening a file that does not exist fails (no empty database is created); the message
  // names the file. Closing closes every dataset open on the connection first.
  void SetConnected(bool value);
  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }

  // Runs a statement that returns no rows; returns the number of rows changed.
  int ExecuteDirect(const UnicodeString& sql);

  sqlite3* Handle() const { return FDb; }
  // Raises EDatabaseError with the database's message and, when given, what was being done.
  [[noreturn]] void RaiseError(const std::string& context) const;

  // Called (once each) when the connection is being destroyed.
  void AddFreeNotification(void* key, std::function<void()> callback);
  void RemoveFreeNotification(void* key);

 private:
  friend class TCustomSQLDataSet;
  void Attach(TCustomSQLDataSet* ds);
  void Detach(TCustomSQLDataSet* ds);

  UnicodeString FName, FConnectionName, FDriverName, FGetDriverFunc, FLibraryName, FVendorLib;
  bool FLoginPrompt = true;
  TStringList FParams;
  sqlite3* FDb = nullptr;
  std::vector<TCustomSQLDataSet*> FDataSets;
  std::vector<std::pair<void*, std::function<void()>>> FFreeNotifies;
};

// What CommandText means.
enum TSQLCommandType : uint8_t { ctQuery, ctTable, ctStoredProc };

// Common part of the SQL datasets: runs a statement on the connection and fetches its rows.
class TCustomSQLDataSet : public TDataSet {
 public:
  TCustomSQLDataSet();
  ~TCustomSQLDataSet() override;

  TSQLConnection* SQLConnection() const { return FConnection; }
  void SetSQLConnection(TSQLConnection* value);
  TParams& Params() { return FParams; }
  // Metadata retrieval is a property of the platform's drivers; SQLite needs none.
  bool GetMetadata() const { return FGetMetadata; }
  void SetGetMetadata(bool v) { FGetMetadata = v; }
  // Runs the statement without fetching rows (INSERT, UPDATE ...); returns rows changed.
  int ExecSQL();

 protected:
  // The statement text to prepare, with "?" for each parameter, and the parameter per "?".
  virtual UnicodeString StatementText() = 0;
  virtual std::vector<Variant> StatementArguments();
  // Values for parameters that nobody bound: the master's field of the same name.
  Variant UnboundValue(const TParam& p) const;

  void InternalOpen() override;
  void InternalClose() override;
  bool FetchRow(std::vector<TFieldCell>& cells) override;

  TParams FParams;

 private:
  void Prepare(const UnicodeString& sql, const std::vector<Variant>& args);
  void BindArgument(int index, const Variant& v, TFieldType type);

  TSQLConnection* FConnection = nullptr;
  sqlite3_stmt* FStmt = nullptr;
  bool FGetMetadata = true;
  bool FFirstRowPending = false;
  std::vector<int> FColumnTypeFromData;  // columns typed by the first row's storage class
};

// A dataset named by its command text: SQL, or a table name with ctTable.
class TSQLDataSet : public TCustomSQLDataSet {
 public:
  const UnicodeString& CommandText() const { return FCommandText; }
  void SetCommandText(const UnicodeString& v);
  TSQLCommandType CommandType() const { return FCommandType; }
  void SetCommandType(TSQLCommandType v) { FCommandType = v; }

 protected:
  UnicodeString StatementText() override;

 private:
  UnicodeString FCommandText;
  TSQLCommandType FCommandType = ctQuery;
};

// A query: SQL text lines whose parameters are re-derived whenever the text changes.
class TSQLQuery : public TCustomSQLDataSet {
 public:
  TSQLQuery();
  TStringList& SQL() { return FSQL; }

 protected:
  UnicodeString StatementText() override;

 private:
  TStringList FSQL;
};

// A whole table, optionally ordered by IndexFieldNames and restricted to the master's current
// record through MasterFields (detail fields matched against the master's fields of the same
// positions in IndexFieldNames).
class TSQLTable : public TCustomSQLDataSet {
 public:
  const UnicodeString& TableName() const { return FTableName; }
  void SetTableName(const UnicodeString& v) { FTableName = v; }
  const UnicodeString& IndexName() const { return FIndexName; }
  void SetIndexName(const UnicodeString& v) { FIndexName = v; }
  const UnicodeString& IndexFieldNames() const { return FIndexFieldNames; }
  void SetIndexFieldNames(const UnicodeString& v) { FIndexFieldNames = v; }
  TDataSource* MasterSource() const { return DataSource(); }
  void SetMasterSource(TDataSource* v) { SetDataSource(v); }
  const UnicodeString& MasterFields() const { return FMasterFields; }
  void SetMasterFields(const UnicodeString& v) { FMasterFields = v; }

 protected:
  UnicodeString StatementText() override;
  std::vector<Variant> StatementArguments() override;

 private:
  UnicodeString FTableName, FIndexName, FIndexFieldNames, FMasterFields;
  std::vector<Variant> FLinkValues;
};

// An SQL identifier in double quotes, with embedded quotes doubled.
UnicodeString QuoteSQLIdentifier(UnicodeStringView name);

}  // namespace vemora
