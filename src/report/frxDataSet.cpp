/*
 * Implements a row cursor whose position is the counter FRecNo, ended by a row count or by a host
 * callback, and the process-wide list in which datasets are found by user name. Construction
 * enters a dataset in that list and destruction removes it, both under the list's lock. Reading
 * starts with First, then alternates Eof and Next. The derived classes take values from callbacks
 * or translate between field names and aliases, and the report's dataset list hands each dataset
 * its report before initializing it.
 */
#include "report/frxDataSet.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"
#include "report/frxReport.h"

namespace vemora {

namespace {
// Both tables list the names in the order of the enum values, so rbCurrent, value 1, is the second
// name here.
const TEnumNames kRangeBeginNames = {u"rbFirst", u"rbCurrent"};
const TEnumNames kRangeEndNames = {u"reLast", u"reCurrent", u"reCount"};
}  // namespace

// ---- global list -----------------------------------------------------------------------------

void TfrxGlobalDataSetList::Remove(TfrxDataSet* ds) {
  auto it = std::find(FItems.begin(), FItems.end(), ds);
  // Removing a dataset that is not listed does nothing.
  if (it != FItems.end()) FItems.erase(it);
}

TfrxGlobalDataSetList& frxGlobalDataSetList() {
  static TfrxGlobalDataSetList list;
  return list;
}

TfrxComponent* frxLookupGlobalDataSet(TfrxComponent* DataSet, const UnicodeString& Name, TfrxComponent* Owner) {
  if (Name.empty()) return nullptr;
  if (!Owner) return DataSet;
  const bool ownerIsReport = Owner->AsReport() != nullptr;
  TfrxGlobalDataSetList& list = frxGlobalDataSetList();
  list.Lock();
  // Starting from DataSet makes the caller's current reference the result when the loop finds no
  // match.
  TfrxComponent* found = DataSet;
  for (TfrxDataSet* ds : list.Items()) {
    if (AnsiCompareText(ds->UserName(), Name) != 0) continue;
    auto* dsOwner = dynamic_cast<TfrxComponent*>(ds->Owner());
    // Two reports may each own a dataset with the same user name, and this keeps one from picking
    // up the other's. A dataset whose owner is not a report, or that has no owner, is open to
    // every report. When Owner is not a report, the first match wins whoever owns it.
    if (ownerIsReport && dsOwner && dsOwner->AsReport() && dsOwner != Owner) continue;
    found = ds;
    break;
  }
  list.Unlock();
  return found;
}

void frxListGlobalDataSets(TStrings& List) {
  TfrxGlobalDataSetList& list = frxGlobalDataSetList();
  list.Lock();
  List.Clear();
  for (TfrxDataSet* ds : list.Items())
    if (ds->Enabled() && !ds->UserName().empty()) List.AddObject(ds->UserName(), ds);
  list.Unlock();
}

// ---- TfrxDataSet -----------------------------------------------------------------------------

const TClassInfo& TfrxDataSet::StaticClassInfo() {
  using T = TfrxDataSet;
  // The host callbacks (OnCheckEOF, OnFirst, OnNext, OnPrior) are not script names and have no
  // stored form.
  static const TClassInfo* info = TClassBuilder<T>("TfrxDataSet", &TfrxDialogComponent::StaticClassInfo())
                                      .Bool<&T::Enabled, &T::SetEnabled>("Enabled", true)
                                      .Enum<&T::RangeBegin, &T::SetRangeBegin>("RangeBegin", kRangeBeginNames, rbFirst)
                                      .Enum<&T::RangeEnd, &T::SetRangeEnd>("RangeEnd", kRangeEndNames, reLast)
                                      .Int<&T::RangeEndCount, &T::SetRangeEndCount>("RangeEndCount", 0)
                                      .String<&T::UserName, &T::SetUserName>("UserName")
                                      .Build();
  return *info;
}

TfrxDataSet::TfrxDataSet(TComponent* AOwner) : TfrxDialogComponent(AOwner) {
  TfrxGlobalDataSetList& list = frxGlobalDataSetList();
  list.Lock();
  list.Add(this);
  list.Unlock();
  // The owning report drops its references when the dataset goes.
  if (Owner()) Owner()->FreeNotification(this);
}

// Once out of the list no reader can reach the dataset, so the rest of its destruction needs no
// lock.
TfrxDataSet::~TfrxDataSet() {
  TfrxGlobalDataSetList& list = frxGlobalDataSetList();
  list.Lock();
  list.Remove(this);
  list.Unlock();
}

void TfrxDataSet::SetName(const UnicodeString& NewName) {
  // An empty NewName goes no further than the component name, because SetUserName throws on blank
  // text.
  TfrxDialogComponent::SetName(NewName);
  // Expressions address the dataset by its user name: a rename of the component keeps it.
  if (!NewName.empty() && (FUserName.empty() || FUserName == NewName)) SetUserName(NewName);
}

void TfrxDataSet::SetUserName(const UnicodeString& Value) {
  // The check comes before the assignment, so a refused value leaves the old user name in place.
  if (Trim(Value).empty()) throw Exception(frxResources().Get(u"prInvProp"));
  FUserName = Value;
}

UnicodeString TfrxDataSet::GetDisplayText(const UnicodeString&) { return UnicodeString(); }

int32_t TfrxDataSet::GetDisplayWidth(const UnicodeString&) { return 10; }

TfrxFieldType TfrxDataSet::GetFieldType(const UnicodeString&) { return fftNumeric; }

Variant TfrxDataSet::GetValue(const UnicodeString&) { return Variant::Null(); }

void TfrxDataSet::Open() {
  if (OnOpen) OnOpen(this);
}

void TfrxDataSet::Close() {
  if (OnClose) OnClose(this);
}

void TfrxDataSet::First() {
  // The counter and the end flag are reset before the callback, so a host handler already sees
  // RecNo 0.
  FRecNo = 0;
  FEof = false;
  if (OnFirst) OnFirst(this);
}

void TfrxDataSet::Next() {
  FEof = false;
  ++FRecNo;
  // With reCount and a count of 3, the rows are 0, 1 and 2. Next on row 2 raises the counter to 3,
  // which is put back to 2 with FEof set, so RecNo stays on the last row while Eof reports the
  // end. OnNext is not called for that step, as there is no row to move to.
  if (FRangeEnd == reCount && FRecNo >= FRangeEndCount) {
    FRecNo = FRangeEndCount - 1;
    FEof = true;
  } else if (OnNext) {
    OnNext(this);
  }
}

void TfrxDataSet::Prior() {
  --FRecNo;
  if (OnPrior) OnPrior(this);
}

bool TfrxDataSet::Eof() {
  // The flag catches the end reached by Next, where the counter has been put back onto the last
  // row. The counter test catches an empty range: with a count of 0, Eof is true right after
  // First. For other range ends the result starts as false, so here only OnCheckEOF can end the
  // rows. The handler receives the result by reference and has the last word in every case.
  bool result = FRangeEnd == reCount && (FRecNo >= FRangeEndCount || FEof);
  if (OnCheckEOF) OnCheckEOF(this, result);
  return result;
}

int32_t TfrxDataSet::RecordCount() {
  // Other ranges have no count known in advance and report 0, so 0 does not prove that there are
  // no rows.
  return FRangeBegin == rbFirst && FRangeEnd == reCount ? FRangeEndCount : 0;
}

bool TfrxDataSet::HasField(const UnicodeString& FieldName) {
  TStringList list;
  // The call is virtual, so the names come from the derived class. The list is built anew for each
  // lookup, which makes repeated calls costly on long field lists.
  GetFieldList(list);
  for (int i = 0; i < list.Count(); ++i)
    if (AnsiCompareText(list[i], FieldName) == 0) return true;
  return false;
}

// ---- TfrxUserDataSet -------------------------------------------------------------------------

const TClassInfo& TfrxUserDataSet::StaticClassInfo() {
  using T = TfrxUserDataSet;
  static const TClassInfo* info = TClassBuilder<T>("TfrxUserDataSet", &TfrxDataSet::StaticClassInfo())
                                      .Strings<&T::FieldsText, &T::SetFieldsText, &T::Fields>("Fields")
                                      .Build();
  return *info;
}

TfrxUserDataSet::TfrxUserDataSet(TComponent* AOwner) : TfrxDataSet(AOwner) {}

Variant TfrxUserDataSet::GetValue(const UnicodeString& Index) {
  // Both callbacks work on the same variable: OnNewGetValue runs second, sees what OnGetValue
  // stored and may replace it. With neither set, the result is Null.
  Variant v = Variant::Null();
  if (OnGetValue) OnGetValue(Index, v);
  if (OnNewGetValue) OnNewGetValue(this, Index, v);
  return v;
}

UnicodeString TfrxUserDataSet::GetDisplayText(const UnicodeString& Index) {
  UnicodeString s;
  if (OnGetValue) {
    Variant v = Variant::Null();
    OnGetValue(Index, v);
    s = VarToStr(v);
  }
  // Each callback starts here from its own Null, unlike in GetValue. When both are set, the text
  // from OnNewGetValue replaces the earlier one.
  if (OnNewGetValue) {
    Variant v = Variant::Null();
    OnNewGetValue(this, Index, v);
    s = VarToStr(v);
  }
  return s;
}

// ---- TfrxCustomDBDataSet ---------------------------------------------------------------------

const TClassInfo& TfrxCustomDBDataSet::StaticClassInfo() {
  using T = TfrxCustomDBDataSet;
  static const TClassInfo* info = TClassBuilder<T>("TfrxCustomDBDataSet", &TfrxDataSet::StaticClassInfo())
                                      .Bool<&T::CloseDataSource, &T::SetCloseDataSource>("CloseDataSource", false)
                                      .Strings<&T::FieldAliasesText, &T::SetFieldAliasesText, &T::FieldAliases>("FieldAliases")
                                      .Bool<&T::OpenDataSource, &T::SetOpenDataSource>("OpenDataSource", true)
                                      .Build();
  return *info;
}

TfrxCustomDBDataSet::TfrxCustomDBDataSet(TComponent* AOwner) : TfrxDataSet(AOwner) {
  // A string list detects duplicates only while it is sorted, so dupIgnore depends on this line.
  FFields.SetSorted(true);
  FFields.SetDuplicates(dupIgnore);
}

int32_t TfrxCustomDBDataSet::FieldsCount() {
  TStringList list;
  GetFieldList(list);
  return list.Count();
}

UnicodeString TfrxCustomDBDataSet::ConvertAlias(const UnicodeString& Value) const {
  // With the line "CUST_NO=Customer", the value "customer" gives "CUST_NO". A name without an
  // alias line comes back unchanged, so callers may pass either form.
  for (int i = 0; i < FAliases.Count(); ++i)
    if (AnsiCompareText(FAliases.ValueFromIndex(i), Value) == 0) return FAliases.Names(i);
  return Value;
}

UnicodeString TfrxCustomDBDataSet::GetAlias(const UnicodeString& Value) const {
  // The reverse of ConvertAlias: with the same line, "cust_no" gives "Customer".
  for (int i = 0; i < FAliases.Count(); ++i)
    if (AnsiCompareText(FAliases.Names(i), Value) == 0) return FAliases.ValueFromIndex(i);
  return Value;
}

// ---- the report's dataset list at run time ---------------------------------------------------

void TfrxReportDataSets::Initialize() {
  // Items with no dataset, or with a component that is not a TfrxDataSet, fail the cast and are
  // skipped.
  for (int i = 0; i < Count(); ++i)
    if (auto* ds = dynamic_cast<TfrxDataSet*>(GetItem(i)->DataSet())) {
      // Set before Initialize, so that an override can already reach the report.
      ds->SetReportRef(Report());
      ds->Initialize();
    }
}

void TfrxReportDataSets::Finalize() {
  // This pass does not clear the report reference set by Initialize.
  for (int i = 0; i < Count(); ++i)
    if (auto* ds = dynamic_cast<TfrxDataSet*>(GetItem(i)->DataSet())) ds->Finalize();
}

// ---- other bases -----------------------------------------------------------------------------

const TClassInfo& TfrxDBComponents::StaticClassInfo() {
  static const TClassInfo* info =
      TClassBuilder<TfrxDBComponents>("TfrxDBComponents", &TComponent::StaticClassInfo()).Build();
  return *info;
}

const TClassInfo& TfrxCustomDatabase::StaticClassInfo() {
  static const TClassInfo* info =
      TClassBuilder<TfrxCustomDatabase>("TfrxCustomDatabase", &TfrxDialogComponent::StaticClassInfo()).Build();
  return *info;
}

void TfrxCustomDatabase::NotifyBeforeConnect(bool& Connected) {
  TfrxReport* report = Report();
  // Without a report or a handler, Connected keeps the value the caller gave it.
  if (report && report->OnBeforeConnect) report->OnBeforeConnect(this, Connected);
}

}  // namespace vemora
