#pragma once
// TfrxDBDataset: the report's row source over a platform dataset. Bands iterate it and memo
// expressions read its fields by the names FieldAliases give them; it keeps the platform
// dataset's field map current through hooks on its open, refresh and close events while a
// report runs, and maps platform field classes to report values.

#include <array>
#include <unordered_map>
#include <vector>

#include "platform/components/TypeInfo.h"
#include "platform/db/DB.h"
#include "report/frxDataSet.h"

namespace vemora {

class TfrxReport;
class TfrxWideStrings;

class TfrxDBDataset : public TfrxCustomDBDataSet {
 public:
  VEMORA_CLASS_INFO(TfrxDBDataset)
  explicit TfrxDBDataset(TComponent* AOwner);
  // Gives the platform dataset its own handlers back when a run left them hooked.
  ~TfrxDBDataset() override;

  // ---- the row source ----
  // The display text of the field; with no open platform dataset: UserName."Index".
  UnicodeString GetDisplayText(const UnicodeString& Index) override;
  // The field's width in characters, else its definition's (strings: size, date-time 20,
  // 64-bit integers 15), else 10.
  int32_t GetDisplayWidth(const UnicodeString& Index) override;
  TfrxFieldType GetFieldType(const UnicodeString& Index) override;
  // The typed value; an unknown field gives Null and an error line in the report's list.
  Variant GetValue(const UnicodeString& Index) override;
  // Binds and hooks the platform dataset; raises "dbNotConn" when there is none.
  void Initialize() override;
  // Back to the bookmarked record, closed when CloseDataSource, hooks removed.
  void Finalize() override;
  void Open() override;
  void Close() override;
  void First() override;
  void Next() override;
  void Prior() override;
  bool Eof() override;
  bool IsBlobField(const UnicodeString& FieldName) override;
  bool IsHasMaster() override;
  int32_t RecordCount() override;
  using TfrxCustomDBDataSet::AssignBlobTo;
  // Blob content as lines of text.
  void AssignBlobTo(const UnicodeString& FieldName, TfrxWideStrings* Obj);
  // Blob content into a stream, rewound to 0.
  void AssignBlobTo(const UnicodeString& FieldName, TStream* Obj) override;
  // The aliases of FieldAliases that are not hidden, else the platform dataset's field names.
  void GetFieldList(TStrings& List) override;

  // ---- binding ----
  // DataSet when set, else the data source's dataset, else none.
  TDataSet* GetDataSet() const;
  TDataSet* DataSet() const { return FDataSet; }
  // Clears DataSource.
  void SetDataSet(TDataSet* Value);
  TDataSource* DataSource() const { return FDataSource; }
  // Clears DataSet.
  void SetDataSource(TDataSource* Value);
  bool BCDToCurrency() const { return FBCDToCurrency; }
  void SetBCDToCurrency(bool v) { FBCDToCurrency = v; }

 protected:
  // FFields from GetFieldList, each entry with the platform field behind its alias (or none).
  void RebuildFieldMap();
  // The report the dataset currently works for, or none.
  TfrxReport* WorkingReport() const;
  // The line "<current object>: <Text>" in the report's error list (no report: nothing).
  void AddError(const UnicodeString& Text);
  // The platform field an FFields entry maps to; null when the alias is unknown or unmapped.
  TField* MappedField(const UnicodeString& Alias);

  TBookmark FBookmark;
  TDataSet* FDataSet = nullptr;
  TDataSource* FDataSource = nullptr;
  // Recomputed before use: a data source's dataset may change or go at any time.
  TDataSet* FDS = nullptr;
  // End reached by the current-record range end (the base class keeps its own end flag).
  bool FEof = false;
  bool FBCDToCurrency = false;
  TDataSetNotifyEvent FSaveOpenEvent;
  TDataSetNotifyEvent FSaveCloseEvent;
  TDataSetNotifyEvent FSaveAfterRefresh;

 private:
  void HookAfterOpen(TDataSet* DataSet);
  void HookBeforeClose(TDataSet* DataSet);
  void HookAfterRefresh(TDataSet* DataSet);
  void Unhook();
  void Rebind();

  // How GetValue reads a mapped field, decided once per field map instead of per value.
  enum class TValueKind : uint8_t { Plain, BCD, Largeint, TimeStamp, WideBlob, AnsiBlob };
  struct TMappedField {
    TField* Field = nullptr;
    TValueKind Kind = TValueKind::Plain;
  };
  // The FFields entry of an alias (letter case ignored), or -1; exact spellings seen before are
  // found by hash, as expressions ask for the same names row after row.
  int FieldIndex(const UnicodeString& Alias);
  std::vector<TMappedField> FMap;  // parallel to FFields
  std::unordered_map<UnicodeString, int, TNameHash, std::equal_to<>> FExactIndex;
  // Recent answers of FExactIndex in slots chosen by the address of the asking text: expressions
  // ask with the same string objects row after row. A slot keeps a copy of the text, so it only
  // answers for equal text, and it is emptied with FExactIndex.
  struct TRecentField {
    const UnicodeString* Asker = nullptr;
    UnicodeString Text;
    int Index = -1;
  };
  std::array<TRecentField, 64> FRecentFields;

  TDataSet* FHooked = nullptr;  // the platform dataset whose handlers are saved above
  bool FForwardOnlySet = false;  // the run made FHooked forward-only; FSaveForwardOnly restores it
  bool FSaveForwardOnly = false;
};

}  // namespace vemora
