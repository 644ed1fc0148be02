#include "engine/frxDBSet.h"

#include <cstring>

#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"
#include "report/WideStrings.h"
#include "report/frxReport.h"

namespace vemora {

namespace {

// Keys of the free notifications this dataset registers with platform objects.
void* BindingKey(TfrxDBDataset* ds) { return ds; }
void* HookKey(TfrxDBDataset* ds) { return reinterpret_cast<char*>(ds) + 1; }

bool IsWideBlob(TFieldType t) { return t == ftWideString || t == ftFixedWideChar || t == ftWideMemo; }

}  // namespace

const TClassInfo& TfrxDBDataset::StaticClassInfo() {
  using T = TfrxDBDataset;
  // DataSet and DataSource are platform objects, not components: a template has no name for
  // them, and inside a report they are never stored anyway.
  static const TClassInfo* info = TClassBuilder<T>("TfrxDBDataset", &TfrxCustomDBDataSet::StaticClassInfo())
                                      .Bool<&T::BCDToCurrency, &T::SetBCDToCurrency>("BCDToCurrency", false)
                                      .Build();
  return *info;
}

TfrxDBDataset::TfrxDBDataset(TComponent* AOwner) : TfrxCustomDBDataSet(AOwner) {}

TfrxDBDataset::~TfrxDBDataset() {
  Unhook();
  if (FDataSet) FDataSet->RemoveFreeNotification(BindingKey(this));
  if (FDataSource) FDataSource->RemoveFreeNotification(BindingKey(this));
}

// ---- binding -----------------------------------------------------------------------------------

TDataSet* TfrxDBDataset::GetDataSet() const {
  if (FDataSet) return FDataSet;
  if (FDataSource) return FDataSource->DataSet();
  return nullptr;
}

void TfrxDBDataset::Rebind() { FDS = GetDataSet(); }

void TfrxDBDataset::SetDataSet(TDataSet* Value) {
  if (FDataSet) FDataSet->RemoveFreeNotification(BindingKey(this));
  if (FDataSource) FDataSource->RemoveFreeNotification(BindingKey(this));
  FDataSet = Value;
  FDataSource = nullptr;
  if (FDataSet)
    FDataSet->AddFreeNotification(BindingKey(this), [this] {
      FDataSet = nullptr;
      Rebind();
    });
  Rebind();
}

void TfrxDBDataset::SetDataSource(TDataSource* Value) {
  if (FDataSet) FDataSet->RemoveFreeNotification(BindingKey(this));
  if (FDataSource) FDataSource->RemoveFreeNotification(BindingKey(this));
  FDataSource = Value;
  FDataSet = nullptr;
  if (FDataSource)
    FDataSource->AddFreeNotification(BindingKey(this), [this] {
      FDataSource = nullptr;
      Rebind();
    });
  Rebind();
}

// ---- hooks -------------------------------------------------------------------------------------

void TfrxDBDataset::HookAfterOpen(TDataSet* DataSet) {
  RebuildFieldMap();
  if (FSaveOpenEvent) FSaveOpenEvent(DataSet);
}

void TfrxDBDataset::HookAfterRefresh(TDataSet* DataSet) {
  RebuildFieldMap();
  if (FSaveAfterRefresh) FSaveAfterRefresh(DataSet);
}

void TfrxDBDataset::HookBeforeClose(TDataSet* DataSet) {
  if (FSaveCloseEvent) FSaveCloseEvent(DataSet);
  FBookmark.clear();
  FInitialized = false;
}

void TfrxDBDataset::Unhook() {
  if (!FHooked) return;
  if (FForwardOnlySet) FHooked->SetForwardOnly(FSaveForwardOnly);
  FForwardOnlySet = false;
  FHooked->AfterOpen = std::move(FSaveOpenEvent);
  FHooked->BeforeClose = std::move(FSaveCloseEvent);
  FHooked->AfterRefresh = std::move(FSaveAfterRefresh);
  FSaveOpenEvent = nullptr;
  FSaveCloseEvent = nullptr;
  FSaveAfterRefresh = nullptr;
  FHooked->RemoveFreeNotification(HookKey(this));
  FHooked = nullptr;
}

void TfrxDBDataset::Initialize() {
  Rebind();
  if (!FDS) throw Exception(Format(frxResources().Get(u"dbNotConn"), {Name()}));
  // A second run without a Finalize in between must not save our own hooks as the handlers.
  Unhook();
  FHooked = FDS;
  FSaveOpenEvent = std::move(FDS->AfterOpen);
  FSaveCloseEvent = std::move(FDS->BeforeClose);
  FSaveAfterRefresh = std::move(FDS->AfterRefresh);
  FDS->AfterOpen = [this](TDataSet* d) { HookAfterOpen(d); };
  FDS->BeforeClose = [this](TDataSet* d) { HookBeforeClose(d); };
  FDS->AfterRefresh = [this](TDataSet* d) { HookAfterRefresh(d); };
  FDS->AddFreeNotification(HookKey(this), [this] {
    // The dataset is going: its handlers go with it.
    FHooked = nullptr;
    FForwardOnlySet = false;
    FSaveOpenEvent = nullptr;
    FSaveCloseEvent = nullptr;
    FSaveAfterRefresh = nullptr;
    FBookmark.clear();
    FInitialized = false;
  });
  FEof = false;
  FInitialized = false;
}

void TfrxDBDataset::Finalize() {
  Rebind();
  if (!FDS) return;
  if (!FBookmark.empty()) {
    if (FDS->Active() && FDS->BookmarkValid(FBookmark)) FDS->GotoBookmark(FBookmark);
    FDS->FreeBookmark(FBookmark);
  }
  FBookmark.clear();
  if (FCloseDataSource) Close();
  Unhook();
  FInitialized = false;
}

// ---- moving ------------------------------------------------------------------------------------

void TfrxDBDataset::Open() {
  if (FInitialized) return;
  Rebind();
  // Nothing to open: the accessors answer as for a closed dataset (the run itself stops at
  // Initialize).
  if (!FDS) return;
  FInitialized = true;
  // A run that opens the dataset itself and needs no bookmark reads it forward only, so a long
  // result is not kept in memory (the builder can still step one record back).
  if (!FDS->Active() && FRangeBegin == rbFirst && FRangeEnd != reCurrent && FHooked == FDS && !FForwardOnlySet) {
    FSaveForwardOnly = FDS->ForwardOnly();
    FForwardOnlySet = true;
    FDS->SetForwardOnly(true);
  }
  try {
    FDS->Open();
  } catch (...) {
    // Left set, every later access would read a dataset that never opened.
    FInitialized = false;
    throw;
  }
  RebuildFieldMap();
  if (FRangeBegin == rbCurrent || FRangeEnd == reCurrent)
    FBookmark = FDS->GetBookmark();
  else
    FBookmark.clear();
  TfrxCustomDBDataSet::Open();
}

void TfrxDBDataset::Close() {
  TfrxCustomDBDataSet::Close();
  FBookmark.clear();
  FInitialized = false;
  Rebind();
  if (FDS) FDS->Close();
}

void TfrxDBDataset::First() {
  if (!FInitialized) Open();
  Rebind();
  if (!FDS) {
    TfrxCustomDBDataSet::First();
    return;
  }
  if (FRangeBegin == rbCurrent && FDS->BookmarkValid(FBookmark))
    FDS->GotoBookmark(FBookmark);
  else
    FDS->First();
  FEof = false;
  TfrxCustomDBDataSet::First();
}

void TfrxDBDataset::Next() {
  if (!FInitialized) Open();
  Rebind();
  FEof = false;
  if (!FDS) {
    TfrxCustomDBDataSet::Next();
    return;
  }
  // The bookmarked record is the last of a range that ends at the current record.
  if (FRangeEnd == reCurrent && FDS->CompareBookmarks(FDS->GetBookmark(), FBookmark) == 0) FEof = true;
  if (!(FRangeEnd == reCount && FRecNo + 1 >= FRangeEndCount)) FDS->Next();
  TfrxCustomDBDataSet::Next();
}

void TfrxDBDataset::Prior() {
  if (!FInitialized) Open();
  Rebind();
  if (FDS) FDS->Prior();
  TfrxCustomDBDataSet::Prior();
}

bool TfrxDBDataset::Eof() {
  if (!FInitialized) Open();
  Rebind();
  return TfrxCustomDBDataSet::Eof() || !FDS || FDS->Eof() || FEof;
}

// ---- fields ------------------------------------------------------------------------------------

void TfrxDBDataset::GetFieldList(TStrings& List) {
  List.Clear();
  if (FAliases.Count() > 0) {
    for (int i = 0; i < FAliases.Count(); ++i) {
      const UnicodeString name = FAliases.Names(i);
      if (!name.empty() && name[0] == u'-') continue;
      List.Add(FAliases.Values(name));
    }
    return;
  }
  TDataSet* ds = GetDataSet();
  if (!ds) return;
  try {
    TStringList names;
    ds->GetFieldNames(names);
    for (int i = 0; i < names.Count(); ++i) List.Add(names[i]);
  } catch (const std::exception&) {
    // A dataset that cannot list its fields shows what was listed so far.
  }
}

void TfrxDBDataset::RebuildFieldMap() {
  GetFieldList(FFields);
  TDataSet* ds = GetDataSet();
  FMap.assign(static_cast<size_t>(FFields.Count()), TMappedField());
  FExactIndex.clear();
  FRecentFields.fill(TRecentField());
  for (int i = 0; i < FFields.Count(); ++i) {
    TField* field = ds ? ds->FindField(ConvertAlias(FFields[i])) : nullptr;
    FFields.SetObjects(i, field);
    TMappedField& m = FMap[static_cast<size_t>(i)];
    m.Field = field;
    // Tested in this order: a decimal, a 64-bit integer, a timestamp, a blob, anything else.
    if (dynamic_cast<TFMTBCDField*>(field))
      m.Kind = TValueKind::BCD;
    else if (dynamic_cast<TLargeintField*>(field))
      m.Kind = TValueKind::Largeint;
    else if (dynamic_cast<TSQLTimeStampField*>(field))
      m.Kind = TValueKind::TimeStamp;
    else if (dynamic_cast<TBlobField*>(field))
      m.Kind = IsWideBlob(field->DataType()) ? TValueKind::WideBlob : TValueKind::AnsiBlob;
  }
}

int TfrxDBDataset::FieldIndex(const UnicodeString& Alias) {
  // Fibonacci hashing spreads the addresses of neighbouring strings over the slots.
  const uint64_t address = reinterpret_cast<uintptr_t>(&Alias);
  TRecentField& recent = FRecentFields[(address * 0x9E3779B97F4A7C15ull) >> 58];
  if (recent.Asker == &Alias && recent.Text.size() == Alias.size() &&
      std::memcmp(recent.Text.data(), Alias.data(), Alias.size() * sizeof(char16_t)) == 0)
    return recent.Index;
  int index = -1;
  if (auto it = FExactIndex.find(Alias); it != FExactIndex.end()) {
    index = it->second;
  } else {
    if (!FFields.Find(Alias, index)) return -1;
    // The map may be stale when someone refilled the list: then only the list answers.
    if (FMap.size() != static_cast<size_t>(FFields.Count())) return index;
    FExactIndex.emplace(Alias, index);
  }
  recent.Asker = &Alias;
  recent.Text = Alias;
  recent.Index = index;
  return index;
}

TfrxReport* TfrxDBDataset::WorkingReport() const { return FReportRef ? FReportRef->AsReport() : nullptr; }

void TfrxDBDataset::AddError(const UnicodeString& Text) {
  if (TfrxReport* report = WorkingReport()) report->Errors()->Add(report->CurObject() + u": " + Text);
}

TField* TfrxDBDataset::MappedField(const UnicodeString& Alias) {
  const int index = FieldIndex(Alias);
  return index < 0 ? nullptr : static_cast<TField*>(FFields.Objects(index));
}

Variant TfrxDBDataset::GetValue(const UnicodeString& Index) {
  if (!FInitialized) Open();
  const int index = FieldIndex(Index);
  TField* field = index < 0 ? nullptr : static_cast<TField*>(FFields.Objects(index));
  if (!field) {
    // An alias whose field the dataset does not have is as unknown as one that is not listed.
    AddError(frxResources().Get(u"dbFldNotFound") + u" " + FUserName + u".\"" + Index + u"\"");
    return Variant::Null();
  }
  const TValueKind kind = static_cast<size_t>(index) < FMap.size() && FMap[static_cast<size_t>(index)].Field == field
                              ? FMap[static_cast<size_t>(index)].Kind
                              : TValueKind::Plain;
  switch (kind) {
    case TValueKind::BCD:
      if (field->IsNull()) return Variant::Null();
      return FBCDToCurrency ? Variant::FromCurrency(field->AsFloat()) : Variant(field->AsFloat());
    case TValueKind::Largeint:
      if (field->IsNull()) return Variant::Null();
      return Variant(static_cast<long long>(field->AsLargeInt()));
    case TValueKind::TimeStamp:
      if (field->IsNull()) return Variant::Null();
      return Variant::FromDate(field->AsDateTime());
    case TValueKind::WideBlob:
      return field->IsNull() ? Variant(UnicodeString()) : Variant(field->AsString());
    case TValueKind::AnsiBlob:
      return field->IsNull() ? Variant(UnicodeString()) : Variant::FromAnsiString(field->AsString());
    case TValueKind::Plain:
      break;
  }
  return field->Value();
}

UnicodeString TfrxDBDataset::GetDisplayText(const UnicodeString& Index) {
  if (!FInitialized) Open();
  TDataSet* ds = GetDataSet();
  if (!ds || !ds->Active()) return FUserName + u".\"" + Index + u"\"";
  if (FFields.Count() == 0) return ds->FieldByName(Index)->DisplayText();
  TField* field = MappedField(Index);
  if (!field) {
    const UnicodeString text = frxResources().Get(u"dbFldNotFound") + u" " + FUserName + u".\"" + Index + u"\"";
    AddError(text);
    return text;
  }
  if (dynamic_cast<TWideStringField*>(field)) return VarToStr(field->Value());
  return field->DisplayText();
}

namespace {
// The definition of a field that has no field object, reading the definitions when they are
// not up to date; failures leave the caller without one.
const TFieldDef* FindFieldDef(TDataSet* ds, const UnicodeString& name) {
  try {
    if (!ds->FieldDefs().Updated()) ds->UpdateFieldDefs();
    return ds->FieldDefs().Find(name);
  } catch (const std::exception&) {
    return nullptr;
  }
}
}  // namespace

int32_t TfrxDBDataset::GetDisplayWidth(const UnicodeString& Index) {
  int32_t result = 10;
  TDataSet* ds = GetDataSet();
  if (!ds) return result;
  const UnicodeString name = ConvertAlias(Index);
  if (TField* field = ds->FindField(name)) return field->DisplayWidth();
  if (const TFieldDef* def = FindFieldDef(ds, name)) {
    switch (def->DataType()) {
      case ftString:
      case ftWideString: result = def->Size(); break;
      case ftDateTime: result = 20; break;
      case ftLargeint: result = 15; break;
      default: break;
    }
  }
  return result;
}

TfrxFieldType TfrxDBDataset::GetFieldType(const UnicodeString& Index) {
  TDataSet* ds = GetDataSet();
  if (!ds) return fftNumeric;
  const UnicodeString name = ConvertAlias(Index);
  TFieldType type = ftInteger;
  if (TField* field = ds->FindField(name)) {
    type = field->DataType();
    // A column without a declared type (an expression) is text when its values are: a null in
    // it then stands for an empty text, not for the number 0.
    if (auto* variant = dynamic_cast<TVariantField*>(field); variant && variant->ValueKind() == TFieldCell::Text)
      return fftString;
  } else if (const TFieldDef* def = FindFieldDef(ds, name)) {
    type = def->DataType();
  }
  switch (type) {
    case ftString:
    case ftMemo:
    case ftWideString: return fftString;
    case ftBoolean: return fftBoolean;
    case ftDate:
    case ftTime:
    case ftDateTime: return fftDateTime;
    default: return fftNumeric;
  }
}

bool TfrxDBDataset::IsBlobField(const UnicodeString& FieldName) {
  if (!FInitialized) Open();
  TField* field = MappedField(FieldName);
  return field && field->IsBlob();
}

bool TfrxDBDataset::IsHasMaster() {
  TDataSet* ds = GetDataSet();
  return ds && ds->DataSource() != nullptr;
}

int32_t TfrxDBDataset::RecordCount() {
  if (!FInitialized) Open();
  Rebind();
  return FDS ? FDS->RecordCount() : 0;
}

void TfrxDBDataset::AssignBlobTo(const UnicodeString& FieldName, TfrxWideStrings* Obj) {
  if (!FInitialized) Open();
  TField* field = MappedField(FieldName);
  if (!Obj || !field || !field->IsBlob()) return;
  if (dynamic_cast<TWideMemoField*>(field)) {
    // The database keeps the text as UTF-8; the field hands it over as 16-bit text.
    Obj->SetText(field->AsString());
    return;
  }
  TMemoryStream stream;
  static_cast<TBlobField*>(field)->SaveToStream(stream);
  stream.SetPosition(0);
  TStringList lines;
  lines.LoadFromStream(stream);
  Obj->Assign(lines);
}

void TfrxDBDataset::AssignBlobTo(const UnicodeString& FieldName, TStream* Obj) {
  if (!FInitialized) Open();
  TField* field = MappedField(FieldName);
  if (!Obj || !field || !field->IsBlob()) return;
  static_cast<TBlobField*>(field)->SaveToStream(*Obj);
  Obj->SetPosition(0);
}

}  // namespace vemora
