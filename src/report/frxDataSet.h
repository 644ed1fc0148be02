#pragma once
// The row source that bands iterate and views read (TfrxDataSet), its two ready bases (rows
// from host callbacks; field aliases for database datasets), the bases of data-access
// components, and the process-wide list of every live dataset with its lock.

#include <functional>
#include <mutex>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Variant.h"
#include "report/frxDialogComponent.h"

namespace vemora {

enum TfrxRangeBegin { rbFirst, rbCurrent };
enum TfrxRangeEnd { reLast, reCurrent, reCount };
enum TfrxFieldType { fftNumeric, fftString, fftBoolean, fftDateTime };

class TfrxDataSet;
class TfrxCustomDatabase;
class TfrxWideStrings;

using TfrxDataSetNotifyEvent = std::function<void(TPersistent* Sender)>;
using TfrxCheckEOFEvent = std::function<void(TPersistent* Sender, bool& Eof)>;
using TfrxGetValueEvent = std::function<void(const UnicodeString& VarName, Variant& Value)>;
using TfrxNewGetValueEvent = std::function<void(TPersistent* Sender, const UnicodeString& VarName, Variant& Value)>;
using TfrxBeforeConnectEvent = std::function<void(TfrxCustomDatabase* Sender, bool& Connected)>;

class TfrxDataSet : public TfrxDialogComponent {
 public:
  VEMORA_CLASS_INFO(TfrxDataSet)
  // Enabled, OpenDataSource, rbFirst, reLast; enters the global dataset list.
  explicit TfrxDataSet(TComponent* AOwner);
  // Leaves the global dataset list first.
  ~TfrxDataSet() override;

  // A dataset without a user name (or with its old name as user name) takes the new name.
  void SetName(const UnicodeString& NewName) override;

  virtual UnicodeString GetDisplayText(const UnicodeString& Index);
  virtual int32_t GetDisplayWidth(const UnicodeString& Index);
  virtual TfrxFieldType GetFieldType(const UnicodeString& Index);
  virtual Variant GetValue(const UnicodeString& Index);
  // A text that is blank after trimming raises the "prInvProp" text; otherwise stored untrimmed.
  virtual void SetUserName(const UnicodeString& Value);
  virtual void Initialize() {}
  virtual void Finalize() {}
  virtual void Open();
  virtual void Close();
  virtual void First();
  virtual void Next();
  virtual void Prior();
  virtual bool Eof();
  virtual int32_t FieldsCount() { return 0; }
  virtual bool IsBlobField(const UnicodeString& FieldName) { return false; }
  virtual bool IsHasMaster() { return false; }
  // RangeEndCount for rbFirst with reCount, else 0.
  virtual int32_t RecordCount();
  // Copies a blob into a line list or a stream; the base does nothing.
  virtual void AssignBlobTo(const UnicodeString& FieldName, TPersistent* Obj) {}
  virtual void AssignBlobTo(const UnicodeString& FieldName, TStream* Obj) {}
  // Copies a blob into the lines of a memo; the base does nothing.
  virtual void AssignBlobTo(const UnicodeString& FieldName, TfrxWideStrings* Obj) {}
  // Fills List with the field names; the base empties it.
  virtual void GetFieldList(TStrings& List) { List.Clear(); }
  // GetFieldList lists the name (letter case ignored).
  bool HasField(const UnicodeString& FieldName);

  UnicodeString DisplayText(const UnicodeString& Index) { return GetDisplayText(Index); }
  int32_t DisplayWidth(const UnicodeString& Index) { return GetDisplayWidth(Index); }
  TfrxFieldType FieldType(const UnicodeString& Index) { return GetFieldType(Index); }
  Variant Value(const UnicodeString& Index) { return GetValue(Index); }

  bool CloseDataSource() const { return FCloseDataSource; }
  void SetCloseDataSource(bool v) { FCloseDataSource = v; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v) { FEnabled = v; }
  bool OpenDataSource() const { return FOpenDataSource; }
  void SetOpenDataSource(bool v) { FOpenDataSource = v; }
  TfrxRangeBegin RangeBegin() const { return FRangeBegin; }
  void SetRangeBegin(TfrxRangeBegin v) { FRangeBegin = v; }
  TfrxRangeEnd RangeEnd() const { return FRangeEnd; }
  void SetRangeEnd(TfrxRangeEnd v) { FRangeEnd = v; }
  int32_t RangeEndCount() const { return FRangeEndCount; }
  void SetRangeEndCount(int32_t v) { FRangeEndCount = v; }
  TfrxComponent* ReportRef() const { return FReportRef; }
  void SetReportRef(TfrxComponent* v) { FReportRef = v; }
  const UnicodeString& UserName() const { return FUserName; }
  bool Initialized() const { return FInitialized; }
  void SetInitialized(bool v) { FInitialized = v; }
  int32_t RecNo() const { return FRecNo; }

  TfrxCheckEOFEvent OnCheckEOF;
  TfrxDataSetNotifyEvent OnFirst, OnNext, OnPrior, OnOpen, OnClose;

 protected:
  bool FCloseDataSource = false;
  bool FEnabled = true;
  bool FEof = false;
  bool FOpenDataSource = true;
  TfrxRangeBegin FRangeBegin = rbFirst;
  TfrxRangeEnd FRangeEnd = reLast;
  int32_t FRangeEndCount = 0;
  TfrxComponent* FReportRef = nullptr;
  UnicodeString FUserName;
  bool FInitialized = false;
  int32_t FRecNo = 0;
};

// Rows and values supplied by host callbacks; also the data band's virtual dataset.
class TfrxUserDataSet : public TfrxDataSet {
 public:
  VEMORA_CLASS_INFO(TfrxUserDataSet)
  explicit TfrxUserDataSet(TComponent* AOwner);

  UnicodeString GetDisplayText(const UnicodeString& Index) override;
  Variant GetValue(const UnicodeString& Index) override;
  int32_t FieldsCount() override { return FFields.Count(); }
  void GetFieldList(TStrings& List) override { List.Assign(FFields); }

  TStringList& Fields() { return FFields; }
  UnicodeString FieldsText() const { return FFields.Text(); }
  void SetFieldsText(const UnicodeString& v) { FFields.SetText(v); }

  TfrxGetValueEvent OnGetValue;
  TfrxNewGetValueEvent OnNewGetValue;

 private:
  TStringList FFields;
};

// Datasets over database tables and queries: field aliases "FIELD=Alias".
class TfrxCustomDBDataSet : public TfrxDataSet {
 public:
  VEMORA_CLASS_INFO(TfrxCustomDBDataSet)
  explicit TfrxCustomDBDataSet(TComponent* AOwner);

  // The number of names GetFieldList gives.
  int32_t FieldsCount() override;
  // The field of the first alias line whose alias equals Value (letter case ignored), else Value.
  UnicodeString ConvertAlias(const UnicodeString& Value) const;
  // The alias of the first line whose field equals Value (letter case ignored), else Value.
  UnicodeString GetAlias(const UnicodeString& Value) const;

  TStringList& FieldAliases() { return FAliases; }
  UnicodeString FieldAliasesText() const { return FAliases.Text(); }
  void SetFieldAliasesText(const UnicodeString& v) { FAliases.SetText(v); }
  // The field cache implementations fill (sorted, duplicates ignored).
  TStringList& FieldsCache() { return FFields; }

 protected:
  TStringList FAliases;
  TStringList FFields;
};

// Base of data-access component packages.
class TfrxDBComponents : public TComponent {
 public:
  VEMORA_CLASS_INFO(TfrxDBComponents)
  explicit TfrxDBComponents(TComponent* AOwner) : TComponent(AOwner) {}
  virtual UnicodeString GetDescription() { return UnicodeString(); }
};

// Base of database connection components; the SQL database implements the accessors.
class TfrxCustomDatabase : public TfrxDialogComponent {
 public:
  VEMORA_CLASS_INFO(TfrxCustomDatabase)
  explicit TfrxCustomDatabase(TComponent* AOwner) : TfrxDialogComponent(AOwner) {}

  virtual void SetConnected(bool Value) {}
  virtual void SetDatabaseName(const UnicodeString& Value) {}
  virtual void SetLoginPrompt(bool Value) {}
  virtual void SetParams(TStrings* Value) {}
  virtual bool GetConnected() { return false; }
  virtual UnicodeString GetDatabaseName() { return UnicodeString(); }
  virtual bool GetLoginPrompt() { return false; }
  virtual TStrings* GetParams() { return nullptr; }
  virtual UnicodeString ToString() { return UnicodeString(); }
  virtual void FromString(const UnicodeString& Connection) {}
  virtual void SetLogin(const UnicodeString& Login, const UnicodeString& Password) {}

  // The owning report's OnBeforeConnect, when set, may change Connected.
  void NotifyBeforeConnect(bool& Connected);
};

// Every live dataset (not owned), behind one lock.
class TfrxGlobalDataSetList {
 public:
  void Lock() { FCriticalSection.lock(); }
  void Unlock() { FCriticalSection.unlock(); }
  // Callers hold the lock.
  void Add(TfrxDataSet* ds) { FItems.push_back(ds); }
  void Remove(TfrxDataSet* ds);
  const std::vector<TfrxDataSet*>& Items() const { return FItems; }
  int Count() const { return static_cast<int>(FItems.size()); }

 private:
  std::recursive_mutex FCriticalSection;
  std::vector<TfrxDataSet*> FItems;
};

// The process-wide list, created on first use.
TfrxGlobalDataSetList& frxGlobalDataSetList();
// An empty Name gives none; without Owner, DataSet unchanged. Otherwise the first live dataset
// whose user name equals Name (letter case ignored), passing over datasets owned by another
// report when Owner is a report; DataSet unchanged when none matches.
TfrxComponent* frxLookupGlobalDataSet(TfrxComponent* DataSet, const UnicodeString& Name, TfrxComponent* Owner);
// Clears List, then adds the user name of every enabled dataset with a user name, the dataset
// as object.
void frxListGlobalDataSets(TStrings& List);

}  // namespace vemora
