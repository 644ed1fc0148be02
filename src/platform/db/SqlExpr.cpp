/*
 * Opens SQLite databases and feeds the dataset base with rows from SQL statements, queries and
 * whole tables. On open, a dataset builds its text through StatementText, gathers values through
 * StatementArguments, and Prepare compiles the text and binds the values by position. InternalOpen
 * then describes the columns from the first step, and FetchRow copies one row per call into cells.
 * A connection keeps a list of the datasets attached to it, so that disconnecting closes them and
 * destroying it detaches them. FStmt lives from Prepare until InternalClose, ExecSQL or the
 * destructor finalizes it.
 */
#include "platform/db/SqlExpr.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "platform/rtl/SysUtils.h"

namespace vemora {

namespace {

std::string Utf8(UnicodeStringView s) { return UnicodeToUtf8(s); }

// Field type of a declared column type, by the words SQLite's own affinity rules look at, with
// the date and decimal kinds that a declared type can name besides.
TFieldType TypeFromDecl(std::string decl, int& size) {
  size = 0;
  for (char& c : decl) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto open = decl.find('(');
  // The number after the bracket is read up to the first non-digit: "VARCHAR(40)" gives 40,
  // "NUMERIC(10,2)" gives 10, and a type without brackets keeps 0.
  if (open != std::string::npos) size = std::atoi(decl.c_str() + open + 1);
  auto has = [&](const char* w) { return decl.find(w) != std::string::npos; };
  // The order of these tests matters, because the words are looked for anywhere in the name.
  // "SMALLINT" also contains "INT", "DATETIME" contains both "DATE" and "TIME", and "TIMESTAMP"
  // contains "TIME", so the longer words must be tested first.
  if (has("BOOL")) return ftBoolean;
  if (has("BIGINT") || has("INTEGER") || has("INT64")) return ftLargeint;
  if (has("SMALLINT") || has("TINYINT")) return ftSmallint;
  if (has("INT")) return ftInteger;
  if (has("TIMESTAMP")) return ftTimeStamp;
  if (has("DATETIME")) return ftDateTime;
  if (has("DATE")) return ftDate;
  if (has("TIME")) return ftTime;
  if (has("CHAR") || has("CLOB") || has("TEXT") || has("STRING")) {
    // Text with no length becomes a memo: "TEXT" gives ftWideMemo, while "TEXT(30)" falls through
    // to a ftWideString of size 30. "VARCHAR" without a length gets 255.
    if (has("CLOB") || (has("TEXT") && size == 0)) return ftWideMemo;
    if (size == 0) size = 255;
    return ftWideString;
  }
  if (has("BLOB") || has("BINARY") || has("IMAGE")) return ftBlob;
  if (has("REAL") || has("FLOA") || has("DOUB")) return ftFloat;
  if (has("NUMERIC") || has("DECIMAL") || has("MONEY") || has("CURRENCY")) return ftFMTBcd;
  if (decl.empty()) return ftUnknown;
  return ftFMTBcd;  // SQLite gives any other declared type numeric affinity
}

// Formats a date value as fixed-width text with the largest unit first, so that comparing the
// texts in SQL orders them by time. ftDate drops the time of day and ftTime drops the date and the
// milliseconds. The other types add a fraction only when there is one: 14:05:09 stays as it is, 7
// ms more gives 14:05:09.007.
std::string IsoDateTime(double dt, TFieldType type) {
  uint16_t y, mo, d, h, mi, s, ms;
  DecodeDateTime(dt, y, mo, d, h, mi, s, ms);
  char buf[64];
  if (type == ftDate) {
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", y, mo, d);
  } else if (type == ftTime) {
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", h, mi, s);
  } else if (ms) {
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u.%03u", y, mo, d, h, mi, s, ms);
  } else {
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", y, mo, d, h, mi, s);
  }
  return buf;
}

}  // namespace

// Wraps a name in double quotes and doubles each quote inside it, so A"B becomes "A""B". The whole
// string is one identifier: a dot in it does not separate a schema from a table.
UnicodeString QuoteSQLIdentifier(UnicodeStringView name) {
  UnicodeString out = u"\"";
  for (char16_t c : name) {
    if (c == u'"') out += u'"';
    out += c;
  }
  out += u'"';
  return out;
}

// --- connection ---------------------------------------------------------------------------------

TSQLConnection::TSQLConnection() = default;

TSQLConnection::~TSQLConnection() {
  // The list is moved out first, so a callback that calls RemoveFreeNotification does not change
  // the vector being walked.
  const auto notifies = std::move(FFreeNotifies);
  for (const auto& n : notifies) n.second();
  // SetSQLConnection(nullptr) closes an active dataset and detaches it, which erases it from
  // FDataSets; the loop therefore walks a copy. It runs before the disconnect, while the datasets'
  // statements still have their database.
  for (TCustomSQLDataSet* ds : std::vector<TCustomSQLDataSet*>(FDataSets)) ds->SetSQLConnection(nullptr);
  SetConnected(false);
}

void TSQLConnection::AddFreeNotification(void* key, std::function<void()> callback) {
  // Removing first keeps one entry per key, so an owner that registers again is not called twice.
  RemoveFreeNotification(key);
  FFreeNotifies.emplace_back(key, std::move(callback));
}

void TSQLConnection::RemoveFreeNotification(void* key) {
  std::erase_if(FFreeNotifies, [key](const auto& n) { return n.first == key; });
}

void TSQLConnection::Attach(TCustomSQLDataSet* ds) { FDataSets.push_back(ds); }
void TSQLConnection::Detach(TCustomSQLDataSet* ds) { std::erase(FDataSets, ds); }

// Throws with SQLite's latest message for this handle, so it has to be called before another
// database call replaces that message. The context, usually the statement text, follows in
// brackets.
void TSQLConnection::RaiseError(const std::string& context) const {
  std::string msg = FDb ? sqlite3_errmsg(FDb) : "database is not connected";
  if (!context.empty()) msg += " (" + context + ")";
  throw EDatabaseError(msg);
}

void TSQLConnection::SetConnected(bool value) {
  if (value == Connected()) return;
  if (!value) {
    // Closing a dataset finalizes its statement and may run its event handlers, which could attach
    // or detach datasets; hence the copy of the list.
    for (TCustomSQLDataSet* ds : std::vector<TCustomSQLDataSet*>(FDataSets)) ds->Close();
    sqlite3_close_v2(FDb);
    FDb = nullptr;
    return;
  }
  const UnicodeString file = FParams.Values(u"Database");
  const std::string path = Utf8(file);
  // SQLite takes an empty file name as a request for a temporary database, so a missing parameter
  // would otherwise open an empty one without an error.
  if (path.empty()) throw EDatabaseError("Не указан файл базы данных: у соединения нет параметра Database");
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw EDatabaseError("Файл базы данных \"" + path + "\" не существует");
  if (!S_ISREG(st.st_mode)) throw EDatabaseError("Файл базы данных \"" + path + "\" не является файлом");
  sqlite3* db = nullptr;
  // A connection and the datasets on it are only ever used by the thread working with them (the
  // viewer's, or a host's preparing its report): no lock is taken around every call into the
  // database, which would otherwise cost a lock and an unlock for each column of each row read.
  const int threading = SQLITE_OPEN_NOMUTEX;
  // SQLITE_OPEN_CREATE is left out, so opening cannot make a new database file.
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | threading, nullptr);
  if (rc != SQLITE_OK) {
    // A file we may read but not write still serves a viewer.
    sqlite3_close_v2(db);
    // A failed open can still hand back a handle, which has to be closed before the variable is
    // used for the second attempt.
    db = nullptr;
    rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | threading, nullptr);
  }
  if (rc == SQLITE_OK) {
    // Reading the schema proves that the file is a database at all.
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) {
    // The message belongs to the handle and is copied before the handle is closed. Without a
    // handle, only the general text for the result code is available.
    const std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    throw EDatabaseError("Cannot open database file \"" + path + "\": " + msg);
  }
  // A statement that meets another connection's lock is retried for up to 5 seconds before it
  // fails as busy.
  sqlite3_busy_timeout(db, 5000);
  // The member is set only after all checks have passed, so a failed open leaves the connection
  // disconnected.
  FDb = db;
}

// Runs the text as it stands, without parameters; it may hold several statements separated by
// semicolons. The result is the row count of the latest INSERT, UPDATE or DELETE on this
// connection.
int TSQLConnection::ExecuteDirect(const UnicodeString& sql) {
  if (!FDb) throw EDatabaseError("Database is not connected");
  char* err = nullptr;
  if (sqlite3_exec(FDb, Utf8(sql).c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    // The error text is allocated by SQLite, so it is copied and then released before the throw.
    std::string msg = err ? err : "SQL error";
    sqlite3_free(err);
    throw EDatabaseError(msg);
  }
  return sqlite3_changes(FDb);
}

// --- SQL datasets -------------------------------------------------------------------------------

TCustomSQLDataSet::TCustomSQLDataSet() = default;

// Finalizes the statement here because the base destructor can no longer reach this class's
// InternalClose.
TCustomSQLDataSet::~TCustomSQLDataSet() {
  if (FStmt) sqlite3_finalize(FStmt);
  if (FConnection) FConnection->Detach(this);
}

void TCustomSQLDataSet::SetSQLConnection(TSQLConnection* value) {
  if (value == FConnection) return;
  // The open statement belongs to the old connection, so the dataset closes before it changes
  // over.
  if (Active()) Close();
  if (FConnection) FConnection->Detach(this);
  FConnection = value;
  if (FConnection) FConnection->Attach(this);
}

// Supplies a parameter nobody assigned from the master's current record, by the field of the same
// name. It is Null when there is no data source, the master is closed or it has no such field.
Variant TCustomSQLDataSet::UnboundValue(const TParam& p) const {
  if (TDataSource* src = DataSource())
    if (TDataSet* master = src->DataSet(); master && master->Active())
      if (TField* f = master->FindField(p.Name())) return f->Value();
  return Variant::Null();
}

// Collects one value per parameter in list order, which is the order of the "?" marks in the
// parsed text. A bound parameter keeps its own value, even a Null one, and the master is asked
// only for the others.
std::vector<Variant> TCustomSQLDataSet::StatementArguments() {
  std::vector<Variant> args;
  args.reserve(static_cast<size_t>(FParams.Count()));
  for (int i = 0; i < FParams.Count(); ++i) {
    const TParam* p = FParams[i];
    args.push_back(p->Bound() ? p->Value() : UnboundValue(*p));
  }
  return args;
}

// Binds one value at a 1-based position, converted to the declared type so that SQLite compares
// numbers with numbers and dates with ISO text. A null or empty value is bound as NULL whatever
// the type. Texts are passed as SQLITE_TRANSIENT because their buffers are local and gone before
// the statement is stepped.
void TCustomSQLDataSet::BindArgument(int index, const Variant& v, TFieldType type) {
  sqlite3* db = FConnection->Handle();
  int rc = SQLITE_OK;
  if (v.IsNull() || v.IsEmpty()) {
    rc = sqlite3_bind_null(FStmt, index);
  } else {
    switch (type) {
      case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftAutoInc: case ftLongWord:
      case ftShortint: case ftByte:
        if (v.IsString()) {
          int64_t i = 0;
          if (!TryStrToInt64(Trim(v.StrRef()), i))
            throw EDatabaseError("'" + Utf8(v.StrRef()) + "' is not a valid integer value");
          rc = sqlite3_bind_int64(FStmt, index, i);
        } else {
          rc = sqlite3_bind_int64(FStmt, index, v.AsInt64());
        }
        break;
      case ftBoolean:
        rc = sqlite3_bind_int(FStmt, index, v.AsBoolean() ? 1 : 0);
        break;
      case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: case ftExtended: case ftSingle:
        rc = sqlite3_bind_double(FStmt, index, v.IsString() ? StrToFloat(Trim(v.StrRef())) : v.AsDouble());
        break;
      case ftDate: case ftTime: case ftDateTime: case ftTimeStamp: {
        // Text input is parsed and written again, so a date typed in the user's format reaches the
        // database in ISO form.
        const double dt = v.IsString() ? StrToDateTime(v.StrRef()) : v.AsDouble();
        const std::string text = IsoDateTime(dt, type);
        rc = sqlite3_bind_text(FStmt, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        break;
      }
      case ftBlob: case ftGraphic: case ftBytes: case ftVarBytes: {
        const std::string bytes = Utf8(VarToStr(v));
        rc = sqlite3_bind_blob(FStmt, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        break;
      }
      case ftUnknown:
        // No declared type: bind as the value is.
        if (v.IsOrdinal() || v.VType() == varBoolean) {
          rc = sqlite3_bind_int64(FStmt, index, v.VType() == varBoolean ? (v.AsBoolean() ? 1 : 0) : v.AsInt64());
          break;
        }
        if (v.IsFloat()) {
          rc = sqlite3_bind_double(FStmt, index, v.AsDouble());
          break;
        }
        if (v.VType() == varDate) {
          const std::string text = IsoDateTime(v.AsDouble(), ftDateTime);
          rc = sqlite3_bind_text(FStmt, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
          break;
        }
        [[fallthrough]];
      default: {
        const std::string text = Utf8(VarToStr(v));
        rc = sqlite3_bind_text(FStmt, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        break;
      }
    }
  }
  if (rc != SQLITE_OK) throw EDatabaseError(std::string("Cannot bind parameter: ") + sqlite3_errmsg(db));
}

// Compiles the statement into FStmt, connecting first if needed. The earlier statement must
// already be finalized, as the pointer is overwritten.
void TCustomSQLDataSet::Prepare(const UnicodeString& sql, const std::vector<Variant>& args) {
  if (!FConnection) throw EDatabaseError(Utf8(Name()) + ": Missing SQLConnection property");
  if (!FConnection->Connected()) FConnection->Open();
  const std::string text = Utf8(sql);
  if (sqlite3_prepare_v2(FConnection->Handle(), text.c_str(), static_cast<int>(text.size()), &FStmt, nullptr) != SQLITE_OK) {
    FStmt = nullptr;
    FConnection->RaiseError(text);
  }
  // Text with nothing but blanks or comments compiles without an error but yields no statement.
  if (!FStmt) throw EDatabaseError("SQL statement is empty");
  const int expected = sqlite3_bind_parameter_count(FStmt);
  // The shorter of the two counts wins: with three markers and two values, the third marker stays
  // NULL, as SQLite leaves unbound parameters. A value with no entry in FParams is bound by its
  // own kind.
  for (int i = 0; i < expected && i < static_cast<int>(args.size()); ++i) {
    const TFieldType type = i < FParams.Count() ? FParams[i]->DataType() : ftUnknown;
    BindArgument(i + 1, args[static_cast<size_t>(i)], type);
  }
}

void TCustomSQLDataSet::InternalOpen() {
  // The text must be built before the arguments are asked for, since a TSQLTable collects its link
  // values while building it. A filter wraps the whole statement, giving for example SELECT * FROM
  // (SELECT * FROM "T") WHERE QTY > 5.
  UnicodeString sql = StatementText();
  if (Filtered() && !Trim(Filter()).empty())
    sql = u"SELECT * FROM (" + sql + u") WHERE " + Filter();
  Prepare(sql, StatementArguments());
  const int cols = sqlite3_column_count(FStmt);
  // Checked before the first step, so an INSERT or UPDATE opened as a dataset is refused without
  // being carried out.
  if (cols == 0) throw EDatabaseError("The SQL statement returns no result set");
  // The first row is stepped now, so that a failing statement fails at open rather than at the
  // first read, and a column without a declared type that starts with a blob is known as one.
  const int rc = sqlite3_step(FStmt);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) FConnection->RaiseError(Utf8(sql));
  // The row already stepped to is remembered, so FetchRow delivers it instead of stepping past it.
  FFirstRowPending = rc == SQLITE_ROW;
  FieldDefs().Clear();
  for (int c = 0; c < cols; ++c) {
    const char* decl = sqlite3_column_decltype(FStmt, c);
    int size = 0;
    TFieldType type = TypeFromDecl(decl ? decl : "", size);
    if (type == ftUnknown) {
      // Every row keeps its own kind of value: the first row must not turn 10.5 into 11 below
      // it, nor a first Null turn the numbers below into texts.
      const bool blob = FFirstRowPending && sqlite3_column_type(FStmt, c) == SQLITE_BLOB;
      type = blob ? ftBlob : ftVariant;
    }
    const char* name = sqlite3_column_name(FStmt, c);
    FieldDefs().Add(Utf8ToUnicode(name ? name : ""), type, size);
  }
}

void TCustomSQLDataSet::InternalClose() {
  if (FStmt) sqlite3_finalize(FStmt);
  FStmt = nullptr;
  FFirstRowPending = false;
}

// Copies the next row into cells. A cell's kind tells which of its members holds the value; the
// others may keep leftovers, because only the matching one is written.
bool TCustomSQLDataSet::FetchRow(std::vector<TFieldCell>& cells) {
  if (!FStmt) return false;
  if (FFirstRowPending) {
    FFirstRowPending = false;
  } else {
    const int rc = sqlite3_step(FStmt);
    if (rc == SQLITE_DONE) return false;
    if (rc != SQLITE_ROW) FConnection->RaiseError("fetching rows");
  }
  const int cols = sqlite3_column_count(FStmt);
  cells.resize(static_cast<size_t>(cols));
  for (int c = 0; c < cols; ++c) {
    TFieldCell& cell = cells[static_cast<size_t>(c)];
    switch (sqlite3_column_type(FStmt, c)) {
      case SQLITE_INTEGER:
        cell.kind = TFieldCell::Int;
        cell.i = sqlite3_column_int64(FStmt, c);
        break;
      case SQLITE_FLOAT:
        cell.kind = TFieldCell::Float;
        cell.d = sqlite3_column_double(FStmt, c);
        break;
      case SQLITE_TEXT: {
        cell.kind = TFieldCell::Text;
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, c));
        // The length is asked for after the text, so it counts the bytes of the UTF-8 form just
        // fetched.
        cell.s.assign(p, static_cast<size_t>(sqlite3_column_bytes(FStmt, c)));
        break;
      }
      case SQLITE_BLOB: {
        cell.kind = TFieldCell::Bytes;
        const auto* p = static_cast<const char*>(sqlite3_column_blob(FStmt, c));
        // SQLite returns a null pointer for a blob of zero length, which assign must not be given.
        cell.s.assign(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(FStmt, c)));
        break;
      }
      default:
        cell.kind = TFieldCell::Null;
        break;
    }
  }
  return true;
}

// Runs a statement for its effect and returns the changed row count. It takes one step only, so
// rows the statement may return are not read. The statement is finalized before an error is
// raised, so a failure leaves nothing open.
int TCustomSQLDataSet::ExecSQL() {
  if (Active()) Close();
  Prepare(StatementText(), StatementArguments());
  const int rc = sqlite3_step(FStmt);
  const int changes = sqlite3_changes(FConnection->Handle());
  sqlite3_finalize(FStmt);
  FStmt = nullptr;
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) FConnection->RaiseError("");
  return changes;
}

void TSQLDataSet::SetCommandText(const UnicodeString& v) {
  // Setting the same text again returns early and leaves an open dataset open.
  if (v == FCommandText) return;
  if (Active()) Close();
  FCommandText = v;
  FParams.Rebuild(FCommandText);
}

UnicodeString TSQLDataSet::StatementText() {
  if (FCommandType == ctTable) return u"SELECT * FROM " + QuoteSQLIdentifier(FCommandText);
  // A scratch list does the parsing, so replacing the markers by "?" does not touch FParams and
  // the values in it.
  TParams scratch;
  return scratch.ParseSQL(FCommandText, false);
}

TSQLQuery::TSQLQuery() {
  // A change of the SQL lines closes the query and derives the parameters again, so the open rows
  // and the list do not outlive the text they came from.
  FSQL.OnChange = [this](TStringList&) {
    if (Active()) Close();
    FParams.Rebuild(FSQL.Text());
  };
}

UnicodeString TSQLQuery::StatementText() {
  TParams scratch;
  return scratch.ParseSQL(FSQL.Text(), false);
}

// Builds the table's SELECT, restricted to the master's current record and sorted by the index
// fields. With index fields "ORDER_ID;LINE" and master field "ID" it ends in WHERE "ORDER_ID" = ?
// ORDER BY "ORDER_ID", "LINE". A closed master or no master fields gives all rows.
UnicodeString TSQLTable::StatementText() {
  if (FTableName.empty()) throw EDatabaseError(Utf8(Name()) + ": Missing TableName property");
  UnicodeString sql = u"SELECT * FROM " + QuoteSQLIdentifier(FTableName);
  // Refilled on each call, in step with the "?" marks, so values of an earlier master record are
  // not bound again.
  FLinkValues.clear();
  // Index and master fields are lists separated by ";".
  auto split = [](const UnicodeString& s) {
    std::vector<UnicodeString> out;
    size_t start = 0;
    while (start <= s.size()) {
      const size_t end = s.find(u';', start);
      UnicodeString part = Trim(UnicodeStringView(s).substr(start, end == UnicodeString::npos ? UnicodeString::npos : end - start));
      // Blank parts are dropped: "A;;B;" gives A and B.
      if (!part.empty()) out.push_back(part);
      if (end == UnicodeString::npos) break;
      start = end + 1;
    }
    return out;
  };
  const auto indexFields = split(FIndexFieldNames);
  TDataSet* master = DataSource() ? DataSource()->DataSet() : nullptr;
  if (master && master->Active() && !FMasterFields.empty()) {
    const auto masterFields = split(FMasterFields);
    UnicodeString where;
    for (size_t i = 0; i < masterFields.size(); ++i) {
      // Master and index fields are paired by position; a master field beyond the index list is
      // looked up in the detail under its own name.
      const UnicodeString& detail = i < indexFields.size() ? indexFields[i] : masterFields[i];
      TField* mf = master->FindField(masterFields[i]);
      if (!mf) throw EDatabaseError(Utf8(master->Name()) + ": Field '" + Utf8(masterFields[i]) + "' not found");
      where += (where.empty() ? u" WHERE " : u" AND ") + QuoteSQLIdentifier(detail) + u" = ?";
      // A Null master value matches no detail rows, because "=" with NULL is not true in SQL.
      FLinkValues.push_back(mf->Value());
    }
    sql += where;
  }
  if (!indexFields.empty()) {
    sql += u" ORDER BY ";
    for (size_t i = 0; i < indexFields.size(); ++i) sql += (i ? u", " : u"") + QuoteSQLIdentifier(indexFields[i]);
  }
  return sql;
}

// Returns what the last StatementText call collected, so it has to be called after it.
std::vector<Variant> TSQLTable::StatementArguments() { return FLinkValues; }

}  // namespace vemora
