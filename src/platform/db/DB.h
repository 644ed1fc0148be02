#pragma once
// The data-access layer the report's datasets stand on: fields, field definitions, parameters,
// data sources and the dataset base with bookmarks, master links and open/close/refresh events.
// The concrete SQL datasets (SqlExpr.h) fill it from SQLite.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Variant.h"

namespace vemora {

// Field types in the platform's order: the ordinal is what binary component data stores.
enum TFieldType : uint8_t {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
  ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
  ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
  ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
  ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar, ftWideMemo,
  ftOraTimeStamp, ftOraInterval, ftLongWord, ftShortint, ftByte, ftExtended, ftConnection,
  ftParams, ftStream, ftTimeStampOffset, ftObject, ftSingle
};
// "ftUnknown", "ftString" ... indexed by the type's ordinal.
const std::vector<UnicodeString>& FieldTypeNames();
// The type of a name from FieldTypeNames (letter case ignored); ftUnknown when not found.
TFieldType FieldTypeFromName(UnicodeStringView name);

// Failures of the data-access layer: connections, statements, fields and parameters.
class EDatabaseError : public Exception { using Exception::Exception; };

class TDataSet;
class TDataSource;

// One cell of a fetched row. Text is kept in UTF-8 as the database hands it over and converted
// when a field is read, so rows nobody reads cost no conversion.
struct TFieldCell {
  enum Kind : uint8_t { Null, Int, Float, Text, Bytes } kind = Null;
  int64_t i = 0;
  double d = 0;
  std::string s;
};

// A column description as the dataset learns it when it opens.
class TFieldDef {
 public:
  TFieldDef(UnicodeString name, TFieldType type, int size, int fieldNo)
      : FName(std::move(name)), FDataType(type), FSize(size), FFieldNo(fieldNo) {}
  const UnicodeString& Name() const { return FName; }
  TFieldType DataType() const { return FDataType; }
  int Size() const { return FSize; }
  int FieldNo() const { return FFieldNo; }

 private:
  UnicodeString FName;
  TFieldType FDataType;
  int FSize;
  int FFieldNo;
};

class TFieldDefs {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  const TFieldDef& Items(int index) const { return *FItems.at(static_cast<size_t>(index)); }
  // The definition of that name (letter case ignored), or null.
  const TFieldDef* Find(UnicodeStringView name) const;
  int IndexOf(UnicodeStringView name) const;
  bool Updated() const { return FUpdated; }
  void SetUpdated(bool v) { FUpdated = v; }
  void Clear() { FItems.clear(); FUpdated = false; }
  void Add(UnicodeString name, TFieldType type, int size);

 private:
  std::vector<std::unique_ptr<TFieldDef>> FItems;
  bool FUpdated = false;
};

// A column of the current row. Fields are created by their dataset when it opens and read the
// dataset's current row; the classes below differ in how a value is typed and shown.
class TField {
 public:
  TField(TDataSet* dataSet, const TFieldDef& def, int index);
  virtual ~TField();
  // A field lives while its column does: an open or refresh that brings back a column of the
  // same name and type keeps its field object (and the settings and handlers given to it); a
  // field whose column is gone is freed then, or with its dataset. Whoever hands a field's
  // address out (the script engine's live-object registry) is told of each one freed through
  // this function, so an address kept past that point is known to be stale. Set once.
  static void SetFreeNotification(void (*Notify)(const TField*));
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  TDataSet* DataSet() const { return FDataSet; }
  const UnicodeString& FieldName() const { return FFieldName; }
  TFieldType DataType() const { return FDataType; }
  int Size() const { return FSize; }
  int FieldNo() const { return FIndex + 1; }
  int Index() const { return FIndex; }
  const UnicodeString& DisplayLabel() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
  void SetDisplayLabel(UnicodeString v) { FDisplayLabel = std::move(v); }
  bool Visible() const { return FVisible; }
  void SetVisible(bool v) { FVisible = v; }
  // Width in characters a grid or report column gives the field.
  int DisplayWidth() const { return FDisplayWidth > 0 ? FDisplayWidth : DefaultDisplayWidth(); }
  void SetDisplayWidth(int v) { FDisplayWidth = v; }
  const UnicodeString& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(UnicodeString v) { FDisplayFormat = std::move(v); }

  bool IsNull() const;
  virtual bool IsBlob() const { return false; }
  // The typed value: Null for a null cell.
  virtual Variant Value() const;
  // The text a user sees: the formatted value (FormatDisplayText), as OnGetText leaves it when
  // that is assigned.
  UnicodeString DisplayText() const;
  // May change the text shown for the field (DisplayText true) or edited (false); Text arrives
  // as the formatted value.
  std::function<void(TField* Sender, UnicodeString& Text, bool DisplayText)> OnGetText;
  virtual UnicodeString AsString() const;
  int32_t AsInteger() const;
  int64_t AsLargeInt() const;
  double AsFloat() const;
  double AsDateTime() const;
  bool AsBoolean() const;

 protected:
  virtual int DefaultDisplayWidth() const { return 10; }
  // The value with the format settings (and DisplayFormat where set); "" for null.
  virtual UnicodeString FormatDisplayText() const;
  const TFieldCell& Cell() const;

 private:
  friend class TDataSet;
  TDataSet* FDataSet;
  UnicodeString FFieldName;
  TFieldType FDataType;
  int FSize;
  int FIndex;
  UnicodeString FDisplayLabel;
  UnicodeString FDisplayFormat;
  int FDisplayWidth = 0;
  bool FVisible = true;
};

class TStringField : public TField {
 public:
  using TField::TField;
  Variant Value() const override;
 protected:
  int DefaultDisplayWidth() const override { return Size() > 0 ? Size() : 20; }
};
// 16-bit text (the database's TEXT columns with a declared length).
class TWideStringField : public TStringField { using TStringField::TStringField; };

class TNumericField : public TField { using TField::TField; };
class TIntegerField : public TNumericField {
 public:
  using TNumericField::TNumericField;
  Variant Value() const override;
  UnicodeString FormatDisplayText() const override;
 protected:
  int DefaultDisplayWidth() const override { return 11; }
};
class TSmallintField : public TIntegerField {
  using TIntegerField::TIntegerField;
 protected:
  int DefaultDisplayWidth() const override { return 6; }
};
class TLargeintField : public TNumericField {
 public:
  using TNumericField::TNumericField;
  Variant Value() const override;
  UnicodeString FormatDisplayText() const override;
 protected:
  int DefaultDisplayWidth() const override { return 15; }
};
class TFloatField : public TNumericField {
 public:
  using TNumericField::TNumericField;
  Variant Value() const override;
  UnicodeString FormatDisplayText() const override;
};
// Decimal columns (NUMERIC/DECIMAL); the value is a double.
class TFMTBCDField : public TFloatField { using TFloatField::TFloatField; };
class TBooleanField : public TField {
 public:
  using TField::TField;
  Variant Value() const override;
  UnicodeString FormatDisplayText() const override;
 protected:
  int DefaultDisplayWidth() const override { return 5; }
};
class TDateTimeField : public TField {
 public:
  using TField::TField;
  Variant Value() const override;
  UnicodeString FormatDisplayText() const override;
 protected:
  int DefaultDisplayWidth() const override { return 20; }
};
class TDateField : public TDateTimeField {
 public:
  using TDateTimeField::TDateTimeField;
  UnicodeString FormatDisplayText() const override;
 protected:
  int DefaultDisplayWidth() const override { return 10; }
};
class TTimeField : public TDateTimeField {
 public:
  using TDateTimeField::TDateTimeField;
  UnicodeString FormatDisplayText() const override;
 protected:
  int DefaultDisplayWidth() const override { return 8; }
};
// TIMESTAMP columns.
class TSQLTimeStampField : public TDateTimeField { using TDateTimeField::TDateTimeField; };

class TBlobField : public TField {
 public:
  using TField::TField;
  bool IsBlob() const override { return true; }
  // Raw bytes as 8-bit text in the ANSI code page.
  Variant Value() const override;
  UnicodeString AsString() const override;
  UnicodeString FormatDisplayText() const override;
  // The stored bytes; empty for null.
  std::string AsBytes() const;
  void SaveToStream(TStream& stream) const;
};
class TMemoField : public TBlobField {
 public:
  using TBlobField::TBlobField;
  UnicodeString AsString() const override;
  Variant Value() const override;
};
// Unbounded 16-bit text (TEXT columns without a length).
class TWideMemoField : public TMemoField { using TMemoField::TMemoField; };

// A column without a declared type (an expression such as "PRICE * QTY AS TOTAL"): each row
// keeps the kind of its own value, an integer, a float, a text or a blob, so no row's number is
// rounded or read as text because of another row.
class TVariantField : public TField {
 public:
  using TField::TField;
  // Numbers in DisplayFormat where one is set; otherwise the value's own text.
  UnicodeString FormatDisplayText() const override;
  // What the column holds, for readers that need one type for all its rows (a null's empty
  // value): see TDataSet::ColumnKind.
  TFieldCell::Kind ValueKind() const;
};

class TFields {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TField* Fields(int index) const { return FItems.at(static_cast<size_t>(index)).get(); }
  TField* operator[](int index) const { return Fields(index); }
  TField* FindField(UnicodeStringView name) const;
  void Clear() { FItems.clear(); }
  void Add(std::unique_ptr<TField> f) { FItems.push_back(std::move(f)); }

 private:
  friend class TDataSet;
  std::vector<std::unique_ptr<TField>> FItems;
};

// --- parameters -------------------------------------------------------------------------------
enum TParamType : uint8_t { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam {
 public:
  explicit TParam(UnicodeString name) : FName(std::move(name)) {}
  const UnicodeString& Name() const { return FName; }
  void SetName(UnicodeString v) { FName = std::move(v); }
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType v) { FDataType = v; }
  TParamType ParamType() const { return FParamType; }
  void SetParamType(TParamType v) { FParamType = v; }
  // Assigning a value marks the parameter bound.
  const Variant& Value() const { return FValue; }
  void SetValue(const Variant& v);
  bool Bound() const { return FBound; }
  void SetBound(bool v) { FBound = v; }
  bool IsNull() const { return FValue.IsNull() || FValue.IsEmpty(); }
  // Empties the value (Null) without changing the type; the parameter stays as bound as it was.
  void Clear() { FValue = Variant::Null(); }
  void SetAsString(const UnicodeString& v) { SetValue(Variant(v)); if (FDataType == ftUnknown) FDataType = ftWideString; }
  void SetAsInteger(int32_t v) { SetValue(Variant(v)); if (FDataType == ftUnknown) FDataType = ftInteger; }
  void SetAsFloat(double v) { SetValue(Variant(v)); if (FDataType == ftUnknown) FDataType = ftFloat; }
  void SetAsDateTime(double v) { SetValue(Variant::FromDate(v)); if (FDataType == ftUnknown) FDataType = ftDateTime; }
  UnicodeString AsString() const { return VarToStr(FValue); }

 private:
  UnicodeString FName;
  TFieldType FDataType = ftUnknown;
  TParamType FParamType = ptInput;
  Variant FValue;
  bool FBound = false;
};

class TParams {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TParam* Items(int index) const { return FItems.at(static_cast<size_t>(index)).get(); }
  TParam* operator[](int index) const { return Items(index); }
  TParam* CreateParam(TFieldType type, UnicodeString name, TParamType paramType);
  // The first parameter of that name (letter case ignored), or null.
  TParam* FindParam(UnicodeStringView name) const;
  // As FindParam; raises EDatabaseError "Parameter 'X' not found" when there is none.
  TParam* ParamByName(UnicodeStringView name) const;
  void Clear() { FItems.clear(); }
  // Copies names, types, values and bound flags of the parameters whose names stay.
  void AssignValues(const TParams& source);
  // Re-derives the list from SQL text, keeping type, value and bound flag of names that stay.
  void Rebuild(UnicodeStringView sql);
  // Parses the parameter markers out of SQL text: one parameter per occurrence, in text order,
  // when doCreate; returns the text with every marker replaced by "?". A marker is ":" followed
  // by a name (letters of any script, digits, "_") or by a double-quoted name; "::" stands for a
  // single ":"; markers inside quoted text and comments are not parameters.
  UnicodeString ParseSQL(UnicodeStringView sql, bool doCreate);

 private:
  std::vector<std::unique_ptr<TParam>> FItems;
};

// --- data sources and datasets ------------------------------------------------------------------
using TDataSetNotifyEvent = std::function<void(TDataSet*)>;

// A link to a dataset that masters others: details follow its current record.
class TDataSource {
 public:
  TDataSource() = default;
  ~TDataSource();
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;

  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v) { FEnabled = v; }

  // Called (once each) when the data source is being destroyed; a second call with the same key
  // replaces the first.
  void AddFreeNotification(void* key, std::function<void()> callback);
  void RemoveFreeNotification(void* key);

 private:
  friend class TDataSet;
  void AddDetail(TDataSet* detail);
  void RemoveDetail(TDataSet* detail);
  void MasterChanged();

  TDataSet* FDataSet = nullptr;
  bool FEnabled = true;
  std::vector<TDataSet*> FDetails;
  std::vector<std::pair<void*, std::function<void()>>> FFreeNotifies;
};

// A bookmark: an opaque token of one record of its dataset.
using TBookmark = std::vector<uint8_t>;

// A dataset over fetched rows. Derived classes say how rows come (InternalOpen/FetchRow);
// the base keeps them, so moving back, bookmarks and record counts work on any source.
class TDataSet {
 public:
  TDataSet();
  virtual ~TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  const UnicodeString& Name() const { return FName; }
  void SetName(UnicodeString v) { FName = std::move(v); }

  bool Active() const { return FActive; }
  void SetActive(bool value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  // Closes and opens again, keeping the record number where the data allow.
  void Refresh();

  void First();
  void Next();
  void Prior();
  void Last();
  // Moves by distance records; returns how far it moved.
  int MoveBy(int distance);
  bool Eof() const { return FEof; }
  bool Bof() const { return FBof; }
  bool IsEmpty() const;
  // 1-based number of the current record; 0 when empty or closed.
  int RecNo() const;
  int RecordCount();

  TFields& Fields() { return FFields; }
  const TFields& Fields() const { return FFields; }
  TFieldDefs& FieldDefs() { return FFieldDefs; }
  // The field of that name (letter case ignored) or null.
  TField* FindField(UnicodeStringView name) const { return FFields.FindField(name); }
  // As FindField; raises EDatabaseError "<dataset>: Field 'X' not found" when there is none.
  TField* FieldByName(UnicodeStringView name) const;
  void GetFieldNames(TStrings& list) const;
  // Reads the field definitions without opening for good (opens and closes when needed).
  virtual void UpdateFieldDefs();

  TBookmark GetBookmark() const;
  void GotoBookmark(const TBookmark& bookmark);
  void FreeBookmark(TBookmark& bookmark) { bookmark.clear(); }
  bool BookmarkValid(const TBookmark& bookmark) const;
  // <0, 0, >0 as a lies before, at or after b; empty bookmarks sort first.
  int CompareBookmarks(const TBookmark& a, const TBookmark& b) const;

  // Filter text in SQL expression syntax; applied by the source while Filtered.
  const UnicodeString& Filter() const { return FFilter; }
  void SetFilter(const UnicodeString& v);
  bool Filtered() const { return FFiltered; }
  void SetFiltered(bool v);
  // The filter options as a set: bit 0 foCaseInsensitive, bit 1 foNoPartialCompare. Kept as they
  // are set; the SQL filter compares as the database does.
  uint8_t FilterOptions() const { return FFilterOptions; }
  void SetFilterOptions(uint8_t v) { FFilterOptions = v & 3; }

  // Forward-only reading: rows behind the previous one are dropped as the dataset moves on, so a
  // long run keeps a few rows in memory instead of all of them. Prior works one row back;
  // bookmarks of dropped rows are no longer valid; First runs the statement again; RecordCount
  // still counts every row (fetching the rest ahead). Off by default.
  bool ForwardOnly() const { return FForwardOnly; }
  void SetForwardOnly(bool v);

  // The master of this dataset (parameter source of a query, master source of a table).
  TDataSource* DataSource() const { return FMasterSource; }
  void SetDataSource(TDataSource* source);

  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeRefresh, AfterRefresh,
      AfterScroll;
  // Before a move that may change the current record (First, Last, GotoBookmark; Next unless at
  // the end, Prior unless at the beginning).
  TDataSetNotifyEvent BeforeScroll;
  // While Filtered, asked for every row as it is fetched, with that row current: a row whose
  // Accept comes back false is left out (Accept starts true).
  std::function<void(TDataSet*, bool& Accept)> OnFilterRecord;

  // The cell of the current row behind field index; a closed or empty dataset has none.
  const TFieldCell& CurrentCell(int fieldIndex) const;
  // The kind of the values in a column: that of its first value that is not null, read ahead
  // past the rows fetched so far when these hold only nulls there; Null when the column holds
  // nothing but nulls (or the dataset is closed). Kept until the rows are fetched anew.
  TFieldCell::Kind ColumnKind(int fieldIndex);

  // Called (once each) when the dataset is being destroyed: holders forget it and must not use
  // it any more. A second call with the same key replaces the first.
  void AddFreeNotification(void* key, std::function<void()> callback);
  void RemoveFreeNotification(void* key);

 protected:
  // Runs the query and fills FieldDefs; rows come through FetchRow afterwards.
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  // Fetches the next row into cells (one per field def); false at the end.
  virtual bool FetchRow(std::vector<TFieldCell>& cells) = 0;
  // The master's record changed: a linked detail requeries.
  virtual void MasterChanged();
  void CheckActive() const;
  void CheckInactive() const;
  // Makes the field list follow the definitions: a field whose column comes back (same name,
  // same type) is kept and reads the column where it now is; the others are made anew or freed.
  void CreateFields();

 private:
  friend class TDataSource;
  bool FetchTo(int64_t row);
  // Asks OnFilterRecord about the row fetched last.
  bool AcceptRow();
  void FetchAll();
  void Scrolling();
  void Scrolled();
  // Forward-only: drops the rows before the one behind the current row, keeping their storage
  // for the rows still to come.
  void DropPassedRows();
  // Empties the row window (storage kept for reuse).
  void ClearRows();
  // Runs the statement again from its first row, quietly (no open or close events).
  void Requery();
  const std::vector<TFieldCell>& Row(int64_t row) const { return FRows[static_cast<size_t>(row - FRowBase)]; }
  int64_t RowEnd() const { return FRowBase + static_cast<int64_t>(FRows.size()); }

  UnicodeString FName;
  bool FActive = false;
  bool FEof = true;
  bool FBof = true;
  bool FAllFetched = false;
  int64_t FCurrent = -1;
  // The fetched rows still kept: FRows[i] is row FRowBase + i (FRowBase > 0 only forward-only).
  std::deque<std::vector<TFieldCell>> FRows;
  int64_t FRowBase = 0;
  std::vector<std::vector<TFieldCell>> FSpareRows;
  // ColumnKind's answers by field index (-1: not known yet).
  std::vector<int8_t> FColumnKinds;
  bool FForwardOnly = false;
  TFields FFields;
  TFieldDefs FFieldDefs;
  UnicodeString FFilter;
  bool FFiltered = false;
  uint8_t FFilterOptions = 0;
  TDataSource* FMasterSource = nullptr;
  std::vector<TDataSource*> FSources;  // data sources whose DataSet is this
  int FInRefresh = 0;
  std::vector<std::pair<void*, std::function<void()>>> FFreeNotifies;
};

}  // namespace vemora
