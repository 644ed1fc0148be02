/*
 * Lets report tables and queries run on SQL connections, either that of a database object or a
 * shared default. Holders form a chain in creation order, and the newest living one supplies the
 * default whenever a table or query has no database object. That choice is made in SetDatabase,
 * which runs at construction, on reassignment, when the database object goes away and again at
 * report start. The parameter and SQL line lists mirror the platform objects in both directions,
 * with a lock flag that keeps a refresh from being written back.
 */
#include "engine/frxDBXComponents.h"

#include <algorithm>
#include <vector>

#include "report/Resources.h"
#include "report/frxRegistries.h"

namespace vemora {

// ---- the holder --------------------------------------------------------------------------------

namespace {

// Every holder that exists, so that no holder ever remembers (or makes current) one that is gone.
std::vector<TfrxDBXComponents*>& LiveHolders() {
  // Created on first use, so a holder built during static start-up still finds a ready list.
  static std::vector<TfrxDBXComponents*> holders;
  return holders;
}

TfrxDBXComponents*& CurrentHolder() {
  static TfrxDBXComponents* current = nullptr;
  return current;
}

// The connection a table or query without a database object runs on.
TSQLConnection* ConnectionFor(TfrxDBXDatabase* Database) {
  // A database object wins even when its connection is closed; the default is not a fallback for
  // it. The result is null when there is no holder or the current one has no default.
  if (Database) return Database->Database();
  TfrxDBXComponents* holder = CurrentDBXComponents();
  return holder ? holder->DefaultDatabase() : nullptr;
}

}  // namespace

TfrxDBXComponents* CurrentDBXComponents() { return CurrentHolder(); }

const TClassInfo& TfrxDBXComponents::StaticClassInfo() {
  // DefaultDatabase is a platform connection, not a component: the viewer sets it in code.
  static const TClassInfo* info =
      TClassBuilder<TfrxDBXComponents>("TfrxDBXComponents", &TfrxDBComponents::StaticClassInfo()).Build();
  return *info;
}

TfrxDBXComponents::TfrxDBXComponents(TComponent* AOwner) : TfrxDBComponents(AOwner) {
  // The predecessor has to be read before the next line overwrites it. With A, then B, then C
  // created, C remembers B, B remembers A, and C is current.
  FOldComponents = CurrentHolder();
  CurrentHolder() = this;
  LiveHolders().push_back(this);
}

TfrxDBXComponents::~TfrxDBXComponents() {
  // Drops the free notification first, since its callback captures this holder and would otherwise
  // run on a destroyed object.
  SetDefaultDatabase(nullptr);
  auto& live = LiveHolders();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  // A holder that remembered this one remembers this one's predecessor instead, which exists.
  for (TfrxDBXComponents* h : live)
    if (h->FOldComponents == this) h->FOldComponents = FOldComponents;
  // With A, B, C created in that order, destroying B relinks C to A and leaves C current;
  // destroying C afterwards makes A current. Destroying the last holder leaves null.
  if (CurrentHolder() == this) CurrentHolder() = FOldComponents;
}

void TfrxDBXComponents::SetDefaultDatabase(TSQLConnection* Value) {
  if (Value == FDefaultDatabase) return;
  // The old connection must stop watching for this holder, or its later destruction would clear a
  // default that by then names another connection.
  if (FDefaultDatabase) FDefaultDatabase->RemoveFreeNotification(this);
  FDefaultDatabase = Value;
  if (FDefaultDatabase) FDefaultDatabase->AddFreeNotification(this, [this] { FDefaultDatabase = nullptr; });
}

// ---- the database object -----------------------------------------------------------------------

const TClassInfo& TfrxDBXDatabase::StaticClassInfo() {
  using T = TfrxDBXDatabase;
  static const TClassInfo* info =
      TClassBuilder<T>("TfrxDBXDatabase", &TfrxCustomDatabase::StaticClassInfo())
          .String<&T::ConnectionName, &T::SetConnectionName>("ConnectionName")
          .String<&T::DriverName, &T::SetDriverName>("DriverName")
          .String<&T::GetDriverFunc, &T::SetGetDriverFunc>("GetDriverFunc")
          .String<&T::LibraryName, &T::SetLibraryName>("LibraryName")
          .String<&T::VendorLib, &T::SetVendorLib>("VendorLib")
          .Bool<&T::LoginPrompt, &T::SetLoginPrompt>("LoginPrompt", true)
          .Strings<&T::ParamsText, &T::SetParamsText, &T::GetParams>("Params")
          .Bool<&T::Connected, &T::SetConnected>("Connected", false)
          .Build();
  return *info;
}

TfrxDBXDatabase::TfrxDBXDatabase(TComponent* AOwner)
    : TfrxCustomDatabase(AOwner), FDatabase(std::make_unique<TSQLConnection>()) {
  // Edits made directly to the returned list reach the connection through this handler. FLock is
  // set while GetParams fills the list, so that copy does not assign the parameters back to their
  // own source.
  FStrings.OnChange = [this](TStringList&) {
    if (!FLock) FDatabase->Params().Assign(FStrings);
  };
}

TfrxDBXDatabase::~TfrxDBXDatabase() { FStrings.OnChange = nullptr; }

UnicodeString TfrxDBXDatabase::GetDescription() const { return frxResources().Get(u"obDBXDB"); }

void TfrxDBXDatabase::SetConnected(bool Value) {
  // The notification runs before the connection changes state, and the connection receives
  // whatever the local holds afterwards.
  bool connected = Value;
  NotifyBeforeConnect(connected);
  FDatabase->SetConnected(connected);
}

TStrings* TfrxDBXDatabase::GetParams() {
  FLock = true;
  FStrings.Assign(FDatabase->Params());
  FLock = false;
  return &FStrings;
}

void TfrxDBXDatabase::SetParams(TStrings* Value) {
  // Writes only the mirror; its change handler carries the lines on to the connection. Null leaves
  // both as they are.
  if (Value) FStrings.Assign(*Value);
}

// The cast is needed because reading first refreshes the mirror, which replaces the lines a caller
// may still hold from GetParams.
UnicodeString TfrxDBXDatabase::ParamsText() const { return const_cast<TfrxDBXDatabase*>(this)->GetParams()->Text(); }

void TfrxDBXDatabase::SetParamsText(const UnicodeString& v) { FStrings.SetText(v); }

// ---- the table ---------------------------------------------------------------------------------

const TClassInfo& TfrxDBXTable::StaticClassInfo() {
  using T = TfrxDBXTable;
  static const TClassInfo* info = TClassBuilder<T>("TfrxDBXTable", &TfrxCustomTable::StaticClassInfo())
                                      .Ref<&T::Database, &T::SetDatabase>("Database")
                                      .Build();
  return *info;
}

TfrxDBXTable::TfrxDBXTable(TComponent* AOwner) : TfrxCustomTable(AOwner), FTable(std::make_unique<TSQLTable>()) {
  SetDataSet(FTable.get());
  // Passing null already binds the table to the current holder's default connection, if there is
  // one.
  SetDatabase(nullptr);
  PlatformDataSetBound();
}

TfrxDBXTable::~TfrxDBXTable() {
  if (FDatabase) RemoveFreeNotification(FDatabase);
  // The base class outlives FTable, so it must let go of the platform table before that member is
  // destroyed.
  SetDataSet(nullptr);
}

UnicodeString TfrxDBXTable::GetDescription() const { return frxResources().Get(u"obDBXTb"); }

// Does not return early for an unchanged value, because the connection behind it may have changed:
// a null database is resolved again through the current holder. FDBConnected records that a
// connection is assigned, not that it is open.
void TfrxDBXTable::SetDatabase(TfrxDBXDatabase* Value) {
  if (FDatabase && FDatabase != Value) RemoveFreeNotification(FDatabase);
  FDatabase = Value;
  if (FDatabase) FreeNotification(FDatabase);
  FTable->SetSQLConnection(ConnectionFor(FDatabase));
  FDBConnected = FTable->SQLConnection() != nullptr;
}

void TfrxDBXTable::Notification(TComponent* AComponent, TOperation Operation) {
  TfrxCustomTable::Notification(AComponent, Operation);
  // Falls back to the default connection, so the table keeps no pointer to the removed object or
  // its connection.
  if (Operation == opRemove && AComponent == FDatabase) SetDatabase(nullptr);
}

// Looks like a no-op but resolves the connection again, picking up a holder or default set after
// the table was created.
void TfrxDBXTable::BeforeStartReport() { SetDatabase(FDatabase); }

// ---- the query ---------------------------------------------------------------------------------

const TClassInfo& TfrxDBXQuery::StaticClassInfo() {
  using T = TfrxDBXQuery;
  static const TClassInfo* info = TClassBuilder<T>("TfrxDBXQuery", &TfrxCustomQuery::StaticClassInfo())
                                      .Ref<&T::Database, &T::SetDatabase>("Database")
                                      .Build();
  return *info;
}

TfrxDBXQuery::TfrxDBXQuery(TComponent* AOwner) : TfrxCustomQuery(AOwner), FQuery(std::make_unique<TSQLQuery>()) {
  SetDataSet(FQuery.get());
  SetDatabase(nullptr);
  // The existing handler is moved aside before this object's own takes its place; the destructor
  // moves it back.
  FSaveOnBeforeRefresh = std::move(FQuery->BeforeRefresh);
  FQuery->BeforeRefresh = [this](TDataSet* d) { HookBeforeRefresh(d); };
  PlatformDataSetBound();
  QueryBound();
}

TfrxDBXQuery::~TfrxDBXQuery() {
  // The hooks live in the platform query and in the lines, both of which go before the bases.
  UnhookQuery();
  FQuery->BeforeRefresh = std::move(FSaveOnBeforeRefresh);
  if (FDatabase) RemoveFreeNotification(FDatabase);
  SetDataSet(nullptr);
}

UnicodeString TfrxDBXQuery::GetDescription() const { return frxResources().Get(u"obDBXQ"); }

// Same rules as for the table: an unchanged value still resolves the connection again, which
// BeforeStartReport relies on.
void TfrxDBXQuery::SetDatabase(TfrxDBXDatabase* Value) {
  if (FDatabase && FDatabase != Value) RemoveFreeNotification(FDatabase);
  FDatabase = Value;
  if (FDatabase) FreeNotification(FDatabase);
  FQuery->SetSQLConnection(ConnectionFor(FDatabase));
  FDBConnected = FQuery->SQLConnection() != nullptr;
}

void TfrxDBXQuery::Notification(TComponent* AComponent, TOperation Operation) {
  TfrxCustomQuery::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDatabase) SetDatabase(nullptr);
}

TStrings* TfrxDBXQuery::GetSQL() {
  // Without the lock, HookSQLChange would take this refresh for an edit and assign the text back
  // to the query it came from.
  FLock = true;
  FStrings.Assign(FQuery->SQL());
  FLock = false;
  return &FStrings;
}

void TfrxDBXQuery::SetSQL(TStrings* Value) {
  if (!Value) return;
  FQuery->SQL().Assign(*Value);
  FStrings.Assign(*Value);
}

void TfrxDBXQuery::HookSQLChange(TStringList& Sender) {
  if (FLock) return;
  // The platform query gets the new text before the base handler runs, so that handler works
  // against current SQL.
  FQuery->SQL().Assign(FStrings);
  TfrxCustomQuery::HookSQLChange(Sender);
}

void TfrxDBXQuery::UpdateParams() { AssignParamValues(FQuery->Params()); }

void TfrxDBXQuery::BeforeStartReport() {
  // The connection is settled first, as it decides whether the SQL is assigned again from the
  // lines. Without one, the platform query keeps the text it has.
  SetDatabase(FDatabase);
  if (FQuery->SQLConnection()) FQuery->SQL().Assign(FStrings);
}

// ---- start-up ----------------------------------------------------------------------------------

void frxRegisterDBXClasses() {
  // The static initializer runs once per process, so a template reader calling this early and the
  // start-up object below do not enter the classes twice.
  static const bool done = [] {
    TfrxObjectCollection& registry = frxObjectRegistry();
    registry.RegisterObject1(&TfrxDBXDatabase::StaticClassInfo(), nullptr, UnicodeString(), UnicodeString(), 0, 57);
    registry.RegisterObject1(&TfrxDBXTable::StaticClassInfo(), nullptr, UnicodeString(), UnicodeString(), 0, 58);
    registry.RegisterObject1(&TfrxDBXQuery::StaticClassInfo(), nullptr, UnicodeString(), UnicodeString(), 0, 59);
    return true;
  }();
  (void)done;
}

void frxUnregisterDBXClasses() {
  TfrxObjectCollection& registry = frxObjectRegistry();
  // StaticClassInfo returns the same static object on each call, so this passes the very address
  // that registration used.
  registry.Unregister(&TfrxDBXDatabase::StaticClassInfo());
  registry.Unregister(&TfrxDBXTable::StaticClassInfo());
  registry.Unregister(&TfrxDBXQuery::StaticClassInfo());
}

namespace {
// The library loads every layer whole, so this runs when the host loads it.
struct TDBXStartUp {
  TDBXStartUp() { frxRegisterDBXClasses(); }
  ~TDBXStartUp() { frxUnregisterDBXClasses(); }
} dbxStartUp;
}  // namespace

}  // namespace vemora
