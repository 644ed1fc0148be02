/*
 * Buffers the rows of a query as they are asked for and offers them through typed fields, named
 * parameters and master-detail links. A dataset opens with InternalOpen, pulls rows with FetchRow
 * when FetchTo needs them and numbers them from 0; FRowBase is the number of the oldest row still
 * held. Fields keep no data of their own: they look up the cell of row FCurrent on each call and
 * convert it then. A completed move ends in Scrolled, which tells the attached data sources, and
 * these refresh their open detail datasets.
 */
#include "platform/db/DB.h"

#include <atomic>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/rtl/CodePages.h"
#include "platform/rtl/SysUtils.h"

namespace vemora {

namespace {

const TFieldCell& NullCell() {
  static const TFieldCell cell;
  return cell;
}

// Text cells are decoded as UTF-8 and byte cells through the ANSI conversion. A null gives an
// empty string, so a caller that must tell null from empty has to test the kind first.
UnicodeString CellText(const TFieldCell& c) {
  switch (c.kind) {
    case TFieldCell::Null: return {};
    case TFieldCell::Int: return IntToStr(c.i);
    case TFieldCell::Float: return FloatToStr(c.d);
    case TFieldCell::Text: return Utf8ToUnicode(c.s);
    case TFieldCell::Bytes: return AnsiToUnicode(c.s);
  }
  return {};
}

// Null counts as 0. Text that neither number format accepts raises EDatabaseError instead of
// passing for 0.
double CellFloat(const TFieldCell& c) {
  switch (c.kind) {
    case TFieldCell::Int: return static_cast<double>(c.i);
    case TFieldCell::Float: return c.d;
    case TFieldCell::Text:
    case TFieldCell::Bytes: {
      // The database keeps numbers as text with a "." whatever the desktop says.
      double v = 0;
      // Works on a copy, so changing the separator leaves the settings used by the rest of the
      // program alone.
      TFormatSettings fs = FormatSettings();
      fs.DecimalSeparator = u'.';
      if (TryStrToFloat(Utf8ToUnicode(c.s), v, fs)) return v;
      // Second try with the desktop's own settings: where the decimal separator is a comma, "1,5"
      // fails above and is read here.
      if (TryStrToFloat(Utf8ToUnicode(c.s), v)) return v;
      throw EDatabaseError("'" + c.s + "' is not a valid floating point value");
    }
    case TFieldCell::Null: break;
  }
  return 0;
}

// Fractions round to the nearest integer with halves away from zero: 2.5 gives 3 and -2.5 gives
// -3. Null counts as 0.
int64_t CellInt(const TFieldCell& c) {
  switch (c.kind) {
    case TFieldCell::Int: return c.i;
    case TFieldCell::Float: return static_cast<int64_t>(std::llround(c.d));
    case TFieldCell::Text:
    case TFieldCell::Bytes: {
      int64_t v = 0;
      // The integer parse comes first because a double holds whole numbers exactly only up to
      // 2^53; larger keys stored as text would lose digits on the way through CellFloat. Text such
      // as "12.0" fails here and takes that way.
      if (TryStrToInt64(Utf8ToUnicode(c.s), v)) return v;
      return static_cast<int64_t>(std::llround(CellFloat(c)));
    }
    case TFieldCell::Null: break;
  }
  return 0;
}

// Dates come as ISO text ("YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.fff]]", "HH:MM:SS"), as Julian day
// numbers (what SQLite's date functions give) or as day counts since 1899-12-30.
double CellDateTime(const TFieldCell& c) {
  if (c.kind == TFieldCell::Int || c.kind == TFieldCell::Float) {
    const double v = c.kind == TFieldCell::Int ? static_cast<double>(c.i) : c.d;
    // The size of the number tells the two forms apart. Julian day 2451545.0, noon on 1 January
    // 2000, becomes 36526.5: day 36526 plus half a day. A value of one million or less is taken as
    // a day count already.
    return v > 1000000.0 ? v - 2415018.5 : v;
  }
  const std::string& s = c.s;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
  double date = 0, time = 0;
  size_t pos = 0;
  // Reads at most the given number of digits from pos and moves pos past them. It stops early at a
  // non-digit and returns false if there was none to read, with out set to 0.
  auto num = [&](int digits, int& out) {
    out = 0;
    int n = 0;
    while (pos < s.size() && n < digits && s[pos] >= '0' && s[pos] <= '9') out = out * 10 + (s[pos++] - '0'), ++n;
    return n > 0;
  };
  bool haveDate = false;
  // A date is recognised by length and the two dashes alone; TryEncodeDate then rejects impossible
  // parts such as month 13. An empty text passes both this test and the next and ends as 0.
  if (s.size() >= 10 && s[4] == '-' && s[7] == '-') {
    num(4, y); ++pos; num(2, mo); ++pos; num(2, d);
    if (!TryEncodeDate(y, mo, d, date)) throw EDatabaseError("'" + s + "' is not a valid date");
    haveDate = true;
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == 'T')) ++pos;
  }
  if (pos < s.size()) {
    // Text with neither an ISO date nor an hour followed by a colon goes to the general parser as
    // a whole. "31.12.2024" lands here: 31 is read as the hour, but a dot follows it.
    if (!num(2, h) || pos >= s.size() || s[pos] != ':') {
      if (!haveDate) {
        double v = 0;
        if (TryStrToDateTime(Utf8ToUnicode(s), v)) return v;
        throw EDatabaseError("'" + s + "' is not a valid date and time");
      }
    } else {
      ++pos;
      num(2, mi);
      if (pos < s.size() && s[pos] == ':') { ++pos; num(2, sec); }
      if (pos < s.size() && s[pos] == '.') {
        ++pos;
        // Keeps three digits and skips the rest, then pads short fractions: ".5" becomes 500 ms
        // and ".123456" becomes 123 ms.
        int frac = 0, digits = 0;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
          if (digits < 3) frac = frac * 10 + (s[pos] - '0'), ++digits;
          ++pos;
        }
        while (digits < 3) frac *= 10, ++digits;
        ms = frac;
      }
      if (!TryEncodeTime(h, mi, sec, ms, time)) throw EDatabaseError("'" + s + "' is not a valid time");
    }
  }
  return date + time;
}

}  // namespace

// The position of a name is the numeric value of its TFieldType, which FieldTypeFromName relies on
// when it casts the index. The order must stay in step with the enum.
const std::vector<UnicodeString>& FieldTypeNames() {
  static const std::vector<UnicodeString> names = {
      u"ftUnknown", u"ftString", u"ftSmallint", u"ftInteger", u"ftWord", u"ftBoolean", u"ftFloat",
      u"ftCurrency", u"ftBCD", u"ftDate", u"ftTime", u"ftDateTime", u"ftBytes", u"ftVarBytes",
      u"ftAutoInc", u"ftBlob", u"ftMemo", u"ftGraphic", u"ftFmtMemo", u"ftParadoxOle",
      u"ftDBaseOle", u"ftTypedBinary", u"ftCursor", u"ftFixedChar", u"ftWideString", u"ftLargeint",
      u"ftADT", u"ftArray", u"ftReference", u"ftDataSet", u"ftOraBlob", u"ftOraClob", u"ftVariant",
      u"ftInterface", u"ftIDispatch", u"ftGuid", u"ftTimeStamp", u"ftFMTBcd", u"ftFixedWideChar",
      u"ftWideMemo", u"ftOraTimeStamp", u"ftOraInterval", u"ftLongWord", u"ftShortint", u"ftByte",
      u"ftExtended", u"ftConnection", u"ftParams", u"ftStream", u"ftTimeStampOffset", u"ftObject",
      u"ftSingle"};
  return names;
}

// The comparison ignores case, and an unknown name gives ftUnknown rather than an error.
TFieldType FieldTypeFromName(UnicodeStringView name) {
  const auto& names = FieldTypeNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (SameText(names[i], name)) return static_cast<TFieldType>(i);
  return ftUnknown;
}

// --- field definitions ------------------------------------------------------------------------

const TFieldDef* TFieldDefs::Find(UnicodeStringView name) const {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : FItems[static_cast<size_t>(i)].get();
}

// The first match wins, so when a join yields two columns of one name the later one can be reached
// only by index.
int TFieldDefs::IndexOf(UnicodeStringView name) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (AnsiSameText(FItems[i]->Name(), name)) return static_cast<int>(i);
  return -1;
}

// The last argument numbers the definitions from 1, while Items and IndexOf count from 0.
void TFieldDefs::Add(UnicodeString name, TFieldType type, int size) {
  FItems.push_back(std::make_unique<TFieldDef>(std::move(name), type, size, Count() + 1));
}

// --- fields -------------------------------------------------------------------------------------

TField::TField(TDataSet* dataSet, const TFieldDef& def, int index)
    : FDataSet(dataSet), FFieldName(def.Name()), FDataType(def.DataType()), FSize(def.Size()), FIndex(index) {}

namespace {
// One hook for all fields in the process. It is atomic, so it can be set while fields are being
// destroyed on another thread.
std::atomic<void (*)(const TField*)> FieldFreeNotify{nullptr};
}

// Runs in the base destructor, when the derived part of the field is already gone. The hook can
// use the pointer to find and forget its own references, but must not treat it as a TStringField
// or other derived class. The acquire load pairs with the release store in SetFreeNotification, so
// the hook sees what was written before it was installed.
TField::~TField() {
  if (auto* Notify = FieldFreeNotify.load(std::memory_order_acquire)) Notify(this);
}

void TField::SetFreeNotification(void (*Notify)(const TField*)) { FieldFreeNotify.store(Notify, std::memory_order_release); }

// The reference points into the dataset's row buffer. It must not be kept across a move, a refresh
// or a close, since these can drop the row.
const TFieldCell& TField::Cell() const { return FDataSet ? FDataSet->CurrentCell(FIndex) : NullCell(); }

bool TField::IsNull() const { return Cell().kind == TFieldCell::Null; }

Variant TField::Value() const {
  const TFieldCell& c = Cell();
  switch (c.kind) {
    case TFieldCell::Null: return Variant::Null();
    case TFieldCell::Int: return Variant(static_cast<long long>(c.i));
    case TFieldCell::Float: return Variant(c.d);
    case TFieldCell::Text: return Variant(Utf8ToUnicode(c.s));
    case TFieldCell::Bytes: return Variant::FromAnsiString(AnsiToUnicode(c.s));
  }
  return Variant::Null();
}

UnicodeString TField::AsString() const { return CellText(Cell()); }
UnicodeString TField::FormatDisplayText() const { return AsString(); }

// The handler receives the text already formatted and may replace it; without a handler that text
// stands. The cast is needed because the handler takes a non-const field.
UnicodeString TField::DisplayText() const {
  UnicodeString Text = FormatDisplayText();
  if (OnGetText) OnGetText(const_cast<TField*>(this), Text, true);
  return Text;
}

// Converts in 64 bits first, so a value such as 3000000000 raises an error instead of wrapping to
// a negative number.
int32_t TField::AsInteger() const {
  const int64_t v = AsLargeInt();
  if (v < INT32_MIN || v > INT32_MAX)
    throw EDatabaseError(UnicodeToUtf8(IntToStr(v)) + " is not a valid integer value for field '" +
                         UnicodeToUtf8(FFieldName) + "'");
  return static_cast<int32_t>(v);
}

int64_t TField::AsLargeInt() const { return CellInt(Cell()); }
double TField::AsFloat() const { return CellFloat(Cell()); }
// Null is tested first and gives 0, which as a date is the same as 1899-12-30; callers that care
// must check IsNull.
double TField::AsDateTime() const {
  const TFieldCell& c = Cell();
  return c.kind == TFieldCell::Null ? 0 : CellDateTime(c);
}
// Words such as "True" are tried first, then the cell is read as a number where nonzero means
// true. Null is false, and text that is neither a boolean nor a number raises EDatabaseError.
bool TField::AsBoolean() const {
  const TFieldCell& c = Cell();
  if (c.kind == TFieldCell::Text) {
    bool b = false;
    if (TryStrToBool(Utf8ToUnicode(c.s), b)) return b;
  }
  return CellInt(c) != 0;
}

// Converts whatever kind the cell has to text, so a number stored in a string column still comes
// out as a string. Null stays null instead of becoming "".
Variant TStringField::Value() const {
  const TFieldCell& c = Cell();
  if (c.kind == TFieldCell::Null) return Variant::Null();
  return Variant(CellText(c));
}

Variant TIntegerField::Value() const {
  if (IsNull()) return Variant::Null();
  return Variant(AsInteger());
}

// Shows the value through AsLargeInt, so a number outside the 32-bit range can still be displayed
// although Value and AsInteger raise an error for it.
UnicodeString TIntegerField::FormatDisplayText() const {
  if (IsNull()) return {};
  if (!DisplayFormat().empty()) return FormatFloat(DisplayFormat(), static_cast<double>(AsLargeInt()));
  return IntToStr(AsLargeInt());
}

Variant TLargeintField::Value() const {
  if (IsNull()) return Variant::Null();
  return Variant(static_cast<long long>(AsLargeInt()));
}

UnicodeString TLargeintField::FormatDisplayText() const {
  if (IsNull()) return {};
  // With a display format the number passes through a double, exact up to 2^53; without one the
  // full 64-bit value is printed.
  if (!DisplayFormat().empty()) return FormatFloat(DisplayFormat(), static_cast<double>(AsLargeInt()));
  return IntToStr(AsLargeInt());
}

Variant TFloatField::Value() const {
  // The row's cell is found once, not once for the null test and again for the number.
  const TFieldCell& c = Cell();
  if (c.kind == TFieldCell::Null) return Variant::Null();
  return Variant(CellFloat(c));
}

UnicodeString TFloatField::FormatDisplayText() const {
  if (IsNull()) return {};
  if (!DisplayFormat().empty()) return FormatFloat(DisplayFormat(), AsFloat());
  return FloatToStr(AsFloat());
}

Variant TBooleanField::Value() const {
  if (IsNull()) return Variant::Null();
  return Variant(AsBoolean());
}

UnicodeString TBooleanField::FormatDisplayText() const {
  if (IsNull()) return {};
  return AsBoolean() ? u"True" : u"False";
}

Variant TDateTimeField::Value() const {
  if (IsNull()) return Variant::Null();
  return Variant::FromDate(AsDateTime());
}

UnicodeString TDateTimeField::FormatDisplayText() const {
  if (IsNull()) return {};
  if (!DisplayFormat().empty()) return FormatDateTime(DisplayFormat(), AsDateTime());
  return DateTimeToStr(AsDateTime());
}

UnicodeString TDateField::FormatDisplayText() const {
  if (IsNull()) return {};
  if (!DisplayFormat().empty()) return FormatDateTime(DisplayFormat(), AsDateTime());
  return DateToStr(AsDateTime());
}

UnicodeString TTimeField::FormatDisplayText() const {
  if (IsNull()) return {};
  if (!DisplayFormat().empty()) return FormatDateTime(DisplayFormat(), AsDateTime());
  return TimeToStr(AsDateTime());
}

// The answer comes from the column's data rather than its declared type, so asking can fetch
// further rows; see TDataSet::ColumnKind.
TFieldCell::Kind TVariantField::ValueKind() const { return DataSet()->ColumnKind(Index()); }

// Cells of one column may differ in kind, so the choice is made per cell: the number format
// applies to numbers, and other cells show as plain text.
UnicodeString TVariantField::FormatDisplayText() const {
  const TFieldCell& c = Cell();
  if (!DisplayFormat().empty() && (c.kind == TFieldCell::Int || c.kind == TFieldCell::Float))
    return FormatFloat(DisplayFormat(), CellFloat(c));
  return CellText(c);
}

// Text and byte cells are handed out exactly as stored, without any decoding. Numbers become their
// printed form in UTF-8, and null becomes an empty string.
std::string TBlobField::AsBytes() const {
  const TFieldCell& c = Cell();
  if (c.kind == TFieldCell::Text || c.kind == TFieldCell::Bytes) return c.s;
  if (c.kind == TFieldCell::Null) return {};
  return UnicodeToUtf8(CellText(c));
}

Variant TBlobField::Value() const {
  if (IsNull()) return Variant::Null();
  return Variant::FromAnsiString(AnsiToUnicode(AsBytes()));
}

UnicodeString TBlobField::AsString() const { return AnsiToUnicode(AsBytes()); }

// A grid shows the kind of a blob, not its bytes.
UnicodeString TBlobField::FormatDisplayText() const { return IsNull() ? u"(BLOB)" : u"(BLOB)"; }

void TBlobField::SaveToStream(TStream& stream) const { stream.WriteString(AsBytes()); }

// Memo text is stored as UTF-8 by the database.
UnicodeString TMemoField::AsString() const {
  // Only cells marked as text are known to be UTF-8. A memo delivered as bytes takes the blob's
  // ANSI conversion instead.
  const TFieldCell& c = Cell();
  if (c.kind == TFieldCell::Text) return Utf8ToUnicode(c.s);
  return TBlobField::AsString();
}

Variant TMemoField::Value() const {
  if (IsNull()) return Variant::Null();
  return Variant(AsString());
}

TField* TFields::FindField(UnicodeStringView name) const {
  for (const auto& f : FItems)
    if (AnsiSameText(f->FieldName(), name)) return f.get();
  return nullptr;
}

// --- parameters ---------------------------------------------------------------------------------

void TParam::SetValue(const Variant& v) {
  // The flag separates a parameter set to null from one that was never set; AssignValues and
  // Rebuild carry that difference over.
  FValue = v;
  FBound = true;
}

// Names are not checked for duplicates: a statement that uses a name twice gets two entries. The
// list owns the parameter, and the returned pointer survives further additions because the list
// stores pointers.
TParam* TParams::CreateParam(TFieldType type, UnicodeString name, TParamType paramType) {
  auto p = std::make_unique<TParam>(std::move(name));
  p->SetDataType(type);
  p->SetParamType(paramType);
  FItems.push_back(std::move(p));
  return FItems.back().get();
}

TParam* TParams::FindParam(UnicodeStringView name) const {
  for (const auto& p : FItems)
    if (AnsiSameText(p->Name(), name)) return p.get();
  return nullptr;
}

TParam* TParams::ParamByName(UnicodeStringView name) const {
  if (TParam* p = FindParam(name)) return p;
  throw EDatabaseError("Parameter '" + UnicodeToUtf8(name) + "' not found");
}

// Pairs parameters by name. Where a name occurs twice, both entries take the value of the first
// match in the source; entries without a match keep what they have. The parameter type is not
// copied.
void TParams::AssignValues(const TParams& source) {
  for (const auto& p : FItems) {
    if (const TParam* s = source.FindParam(p->Name())) {
      p->SetDataType(s->DataType());
      if (s->Bound()) p->SetValue(s->Value()); else p->SetBound(false);
    }
  }
}

// Keeps the values of parameters whose names survive a change of the SQL text. They are copied
// aside because ParseSQL empties the list. The entries are created anew, so pointers from an
// earlier ParamByName must be looked up again.
void TParams::Rebuild(UnicodeStringView sql) {
  TParams old;
  for (const auto& p : FItems) {
    TParam* o = old.CreateParam(p->DataType(), p->Name(), p->ParamType());
    if (p->Bound()) o->SetValue(p->Value());
  }
  ParseSQL(sql, true);
  AssignValues(old);
}

namespace {
// Above ASCII, characters from 0xC0 on count as part of a name, except the multiplication and
// division signs and the general punctuation block. Surrogates pass too, so letters beyond the
// 16-bit range do not end a name.
bool IsNameChar(char16_t c) {
  if (c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return true;
  // Letters of other scripts (Cyrillic names are common in these databases).
  return c >= 0x00C0 && c != 0x00D7 && c != 0x00F7 && !(c >= 0x2000 && c <= 0x206F) && c != 0x00A0;
}
}  // namespace

// Returns the SQL with each named parameter replaced by "?". "a = :x or b = :x" becomes "a = ? or
// b = ?" and, with doCreate, adds two entries named x, so the list lines up with the marks by
// position. Without doCreate the list is left untouched.
UnicodeString TParams::ParseSQL(UnicodeStringView sql, bool doCreate) {
  if (doCreate) Clear();
  UnicodeString out;
  out.reserve(sql.size());
  const size_t n = sql.size();
  size_t i = 0;
  while (i < n) {
    const char16_t c = sql[i];
    // Quoted text and quoted identifiers are copied through unchanged, so the colon in '12:30'
    // does not start a parameter. An unclosed quote runs to the end of the statement.
    if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
      const char16_t close = c == u'[' ? u']' : c;
      out += c;
      ++i;
      while (i < n) {
        out += sql[i];
        if (sql[i] == close) {
          // A doubled quote is an escaped one and does not end the text: 'it''s' is a single
          // literal. Brackets have no such rule here.
          if (i + 1 < n && sql[i + 1] == close && close != u']') { out += sql[++i]; ++i; continue; }
          ++i;
          break;
        }
        ++i;
      }
      continue;
    }
    // Comments are copied too, so a colon or an apostrophe inside them has no effect on parsing.
    // The line break is left for the main loop.
    if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
      while (i < n && sql[i] != u'\n') out += sql[i++];
      continue;
    }
    if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
      const size_t end = sql.find(u"*/", i + 2);
      const size_t stop = end == UnicodeStringView::npos ? n : end + 2;
      out.append(sql.substr(i, stop - i));
      i = stop;
      continue;
    }
    if (c == u':') {
      // A doubled colon is an escape for a plain one: "a::b" comes out as "a:b" and creates no
      // parameter.
      if (i + 1 < n && sql[i + 1] == u':') {
        out += u':';
        i += 2;
        continue;
      }
      UnicodeString name;
      size_t j = i + 1;
      if (j < n && sql[j] == u'"') {
        // A quoted name may hold spaces, as in :"order no". If the closing quote is missing, the
        // name stays empty and the colon is copied as ordinary text.
        const size_t end = sql.find(u'"', j + 1);
        if (end != UnicodeStringView::npos) {
          name = UnicodeString(sql.substr(j + 1, end - j - 1));
          j = end + 1;
        }
      } else {
        while (j < n && IsNameChar(sql[j])) name += sql[j++];
      }
      // A colon with no name after it, as in ":=", falls through to the plain copy below. Digits
      // do count as a name, so an unquoted 12:30 yields a parameter named 30.
      if (!name.empty()) {
        if (doCreate) CreateParam(ftUnknown, name, ptInput);
        out += u'?';
        i = j;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

// --- data sources -------------------------------------------------------------------------------

namespace {
using TFreeNotifies = std::vector<std::pair<void*, std::function<void()>>>;

// The key identifies the listener: adding again under the same key replaces its callback, so it is
// notified once.
void AddNotify(TFreeNotifies& list, void* key, std::function<void()> callback) {
  std::erase_if(list, [key](const auto& n) { return n.first == key; });
  list.emplace_back(key, std::move(callback));
}

void RemoveNotify(TFreeNotifies& list, void* key) {
  std::erase_if(list, [key](const auto& n) { return n.first == key; });
}

// Callbacks may remove others (or themselves) while the list is walked, so the list is taken
// away first.
void RunNotifies(TFreeNotifies& list) {
  const TFreeNotifies notifies = std::move(list);
  list.clear();
  for (const auto& n : notifies) n.second();
}
}  // namespace

void TDataSource::AddFreeNotification(void* key, std::function<void()> callback) {
  AddNotify(FFreeNotifies, key, std::move(callback));
}

void TDataSource::RemoveFreeNotification(void* key) { RemoveNotify(FFreeNotifies, key); }

// The callbacks run first, while the source is still whole. Detaching from the dataset then makes
// open details refresh without a master row, and they still reach this source through
// FMasterSource, so that pointer is cleared last.
TDataSource::~TDataSource() {
  RunNotifies(FFreeNotifies);
  SetDataSet(nullptr);
  for (TDataSet* d : FDetails) d->FMasterSource = nullptr;
}

// Both ends of the link are kept in step: this source's FDataSet and the dataset's FSources list.
// Details refresh at once, since their master row has changed.
void TDataSource::SetDataSet(TDataSet* value) {
  if (value == FDataSet) return;
  if (FDataSet) {
    auto& v = FDataSet->FSources;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  FDataSet = value;
  if (FDataSet) FDataSet->FSources.push_back(this);
  MasterChanged();
}

void TDataSource::AddDetail(TDataSet* detail) {
  if (std::find(FDetails.begin(), FDetails.end(), detail) == FDetails.end()) FDetails.push_back(detail);
}

void TDataSource::RemoveDetail(TDataSet* detail) {
  FDetails.erase(std::remove(FDetails.begin(), FDetails.end(), detail), FDetails.end());
}

void TDataSource::MasterChanged() {
  if (!FEnabled) return;
  // A detail that reopens may master others in turn; copy, as the list can change meanwhile.
  const auto details = FDetails;
  for (TDataSet* d : details) d->MasterChanged();
}

// --- datasets -----------------------------------------------------------------------------------

TDataSet::TDataSet() = default;

void TDataSet::AddFreeNotification(void* key, std::function<void()> callback) {
  AddNotify(FFreeNotifies, key, std::move(callback));
}

void TDataSet::RemoveFreeNotification(void* key) { RemoveNotify(FFreeNotifies, key); }

// The sources are cleared directly rather than through SetDataSet, which would erase entries from
// FSources during this loop and refresh the details of a dataset that is going away.
TDataSet::~TDataSet() {
  RunNotifies(FFreeNotifies);
  for (TDataSource* s : FSources) s->FDataSet = nullptr;
  if (FMasterSource) FMasterSource->RemoveDetail(this);
}

void TDataSet::CheckActive() const {
  if (!FActive) throw EDatabaseError(UnicodeToUtf8(FName) + ": Cannot perform this operation on a closed dataset");
}

void TDataSet::CheckInactive() const {
  if (FActive) throw EDatabaseError(UnicodeToUtf8(FName) + ": Cannot perform this operation on an open dataset");
}

void TDataSet::CreateFields() {
  // Callers keep fields across a reopen or a refresh (a script variable, a lookup list, a detail
  // that requeries on every master record), so a column that comes back keeps its object. The
  // fields that are not taken again are freed only once the new list stands, so none of the new
  // fields can take the address of one just freed.
  std::vector<std::unique_ptr<TField>> old = std::move(FFields.FItems);
  FFields.FItems.clear();
  FFields.FItems.reserve(static_cast<size_t>(FFieldDefs.Count()));
  for (int i = 0; i < FFieldDefs.Count(); ++i) {
    const TFieldDef& def = FFieldDefs.Items(i);
    std::unique_ptr<TField> f;
    // Columns of the same name (a join's two IDs) pair up in their order.
    for (auto& o : old)
      if (o && o->FDataType == def.DataType() && AnsiSameText(o->FFieldName, def.Name())) {
        // The taken slot turns null and is skipped from then on. With old columns ID, Name, ID and
        // new columns ID, ID, the first new column takes old slot 0 and the second takes slot 2.
        // Handlers and display formats stay with the object; only name, size and index are brought
        // up to date.
        f = std::move(o);
        f->FFieldName = def.Name();
        f->FSize = def.Size();
        f->FIndex = i;
        break;
      }
    if (f) {
      FFields.Add(std::move(f));
      continue;
    }
    // Columns without an old match get the class for their type. Types without a case, such as
    // ftGuid, become a plain TField, which returns values by the kind of the stored cell.
    switch (def.DataType()) {
      case ftString: case ftFixedChar: f = std::make_unique<TStringField>(this, def, i); break;
      case ftWideString: case ftFixedWideChar: f = std::make_unique<TWideStringField>(this, def, i); break;
      case ftSmallint: case ftShortint: case ftByte: f = std::make_unique<TSmallintField>(this, def, i); break;
      case ftInteger: case ftWord: case ftAutoInc: case ftLongWord: f = std::make_unique<TIntegerField>(this, def, i); break;
      case ftLargeint: f = std::make_unique<TLargeintField>(this, def, i); break;
      case ftFloat: case ftCurrency: case ftExtended: case ftSingle: f = std::make_unique<TFloatField>(this, def, i); break;
      case ftBCD: case ftFMTBcd: f = std::make_unique<TFMTBCDField>(this, def, i); break;
      case ftBoolean: f = std::make_unique<TBooleanField>(this, def, i); break;
      case ftDate: f = std::make_unique<TDateField>(this, def, i); break;
      case ftTime: f = std::make_unique<TTimeField>(this, def, i); break;
      case ftDateTime: f = std::make_unique<TDateTimeField>(this, def, i); break;
      case ftTimeStamp: f = std::make_unique<TSQLTimeStampField>(this, def, i); break;
      case ftMemo: case ftFmtMemo: f = std::make_unique<TMemoField>(this, def, i); break;
      case ftWideMemo: f = std::make_unique<TWideMemoField>(this, def, i); break;
      case ftBlob: case ftGraphic: case ftBytes: case ftVarBytes: case ftTypedBinary:
        f = std::make_unique<TBlobField>(this, def, i); break;
      case ftVariant: f = std::make_unique<TVariantField>(this, def, i); break;
      default: f = std::make_unique<TField>(this, def, i); break;
    }
    FFields.Add(std::move(f));
  }
}

// Does nothing if the state is already as asked, so opening an open dataset neither reruns the
// query nor fires events.
void TDataSet::SetActive(bool value) {
  if (value == FActive) return;
  if (value) {
    if (BeforeOpen) BeforeOpen(this);
    ClearRows();
    FAllFetched = false;
    FCurrent = -1;
    try {
      InternalOpen();
    } catch (...) {
      // Cleans up after a failed open, so InternalClose must cope with an InternalOpen that
      // stopped halfway. FActive is still false, and the dataset stays closed.
      InternalClose();
      throw;
    }
    FFieldDefs.SetUpdated(true);
    CreateFields();
    // Must come after CreateFields and before the first fetch: OnFilterRecord reads the row
    // through the fields, and CurrentCell gives null for every column while the dataset is
    // inactive.
    FActive = true;
    FBof = true;
    // Looks for the first row that passes the filter. An empty result leaves FCurrent at -1 with
    // FBof and FEof both true.
    FEof = !FetchTo(0);
    FCurrent = FEof ? -1 : 0;
    if (AfterOpen) AfterOpen(this);
    Scrolled();
  } else {
    if (BeforeClose) BeforeClose(this);
    InternalClose();
    FActive = false;
    ClearRows();
    FCurrent = -1;
    // Both ends are reported on a closed dataset, so a loop that runs until the end stops at once.
    FEof = FBof = true;
    if (AfterClose) AfterClose(this);
    // AfterScroll is held back because FActive is already false, but detail datasets are still
    // told that their master row is gone.
    Scrolled();
  }
}

void TDataSet::Refresh() {
  CheckActive();
  if (BeforeRefresh) BeforeRefresh(this);
  // The position is kept as a row number, not as a key, so after inserts or deletions the same
  // number may be another record.
  const int64_t keep = FCurrent;
  // While this is above zero MasterChanged is ignored, so a signal that arrives during the reopen
  // cannot start a second one inside it.
  ++FInRefresh;
  try {
    // Reopen quietly: refresh is not a close and an open to those who watch the dataset.
    InternalClose();
    ClearRows();
    FAllFetched = false;
    InternalOpen();
    CreateFields();
    FEof = !FetchTo(0);
    FBof = true;
    FCurrent = FEof ? -1 : 0;
    // If the new result is shorter than the old position, the dataset stays on its first row.
    if (keep > 0 && FetchTo(keep)) FCurrent = keep;
    DropPassedRows();
  } catch (...) {
    --FInRefresh;
    throw;
  }
  --FInRefresh;
  if (AfterRefresh) AfterRefresh(this);
  Scrolled();
}

// Buffers rows until the given number is held or the result ends. Returns false for a row past the
// end and also for one that a forward-only dataset has already dropped.
bool TDataSet::FetchTo(int64_t row) {
  while (!FAllFetched && RowEnd() <= row) {
    std::vector<TFieldCell> cells;
    if (!FSpareRows.empty()) {
      // A dropped row's cells keep their text capacity: refilling them allocates nothing.
      cells = std::move(FSpareRows.back());
      FSpareRows.pop_back();
    } else {
      cells.reserve(static_cast<size_t>(FFieldDefs.Count()));
    }
    // A reused vector still holds the cells of an earlier row, so FetchRow has to set each cell,
    // nulls included.
    if (!FetchRow(cells)) {
      // Remembered so that FetchRow is not called again after reporting the end, until the
      // statement is run anew.
      FAllFetched = true;
      FSpareRows.push_back(std::move(cells));
      break;
    }
    FRows.push_back(std::move(cells));
    // The row goes into the buffer before it is judged, because the handler can read it only from
    // there. A rejected row is taken out again and uses no row number, so numbers count accepted
    // rows only.
    if (FFiltered && OnFilterRecord && !AcceptRow()) {
      FSpareRows.push_back(std::move(FRows.back()));
      FRows.pop_back();
    }
  }
  return row >= FRowBase && row < RowEnd();
}

bool TDataSet::AcceptRow() {
  // The handler reads the new row through the fields, so it is current while the handler runs.
  struct Restore {
    int64_t& Current;
    int64_t Was;
    ~Restore() { Current = Was; }
  } restore{FCurrent, FCurrent};
  FCurrent = RowEnd() - 1;
  bool accept = true;
  try {
    OnFilterRecord(this, accept);
  } catch (...) {
    // A row whose handler failed was not accepted, so it must not stay in the buffer. FCurrent is
    // put back by Restore as the exception leaves.
    FSpareRows.push_back(std::move(FRows.back()));
    FRows.pop_back();
    throw;
  }
  return accept;
}

// Finds what a column really holds from its first non-null value among the rows still held and
// those yet to come. It can read ahead, but the current row does not move. The result is cached,
// with -1 for a column not yet examined, until ClearRows.
TFieldCell::Kind TDataSet::ColumnKind(int fieldIndex) {
  if (!FActive || fieldIndex < 0 || fieldIndex >= FFieldDefs.Count()) return TFieldCell::Null;
  FColumnKinds.resize(static_cast<size_t>(FFieldDefs.Count()), -1);
  const size_t column = static_cast<size_t>(fieldIndex);
  if (FColumnKinds[column] >= 0) return static_cast<TFieldCell::Kind>(FColumnKinds[column]);
  TFieldCell::Kind kind = TFieldCell::Null;
  // Stops at the first value; a column of nulls is read to its end once, then known.
  for (int64_t row = FRowBase; kind == TFieldCell::Null && (row < RowEnd() || FetchTo(row)); ++row) {
    const std::vector<TFieldCell>& cells = Row(row);
    if (column < cells.size()) kind = cells[column].kind;
  }
  FColumnKinds[column] = static_cast<int8_t>(kind);
  return kind;
}

void TDataSet::ClearRows() {
  FColumnKinds.clear();
  // Only a forward-only dataset reuses rows; a full one would hold its whole result twice.
  if (FForwardOnly)
    while (!FRows.empty() && FSpareRows.size() < 4) {
      // At most four rows are kept for reuse; the others are freed below.
      FSpareRows.push_back(std::move(FRows.back()));
      FRows.pop_back();
    }
  FRows.clear();
  FRowBase = 0;
  // Rows rejected by a filter can leave spares on a fully buffered dataset as well; they are
  // released here.
  if (!FForwardOnly) FSpareRows.clear();
}

void TDataSet::DropPassedRows() {
  if (!FForwardOnly) return;
  // One row behind the current one stays, so that a single Prior still works.
  const int64_t keepFrom = FCurrent - 1;
  // On row 10 keepFrom is 9: rows up to 8 go, FRowBase becomes 9, and rows 9 and 10 stay. With no
  // current row keepFrom is -2 and nothing is dropped.
  while (FRowBase < keepFrom && !FRows.empty()) {
    if (FSpareRows.size() < 4) FSpareRows.push_back(std::move(FRows.front()));
    FRows.pop_front();
    ++FRowBase;
  }
}

// Runs the same statement again from the start. The columns cannot have changed through it, so the
// fields are not rebuilt, and events are left to the caller.
void TDataSet::Requery() {
  InternalClose();
  ClearRows();
  FAllFetched = false;
  InternalOpen();
  FEof = !FetchTo(0);
  FBof = true;
  FCurrent = FEof ? -1 : 0;
}

// Takes effect at once on an open dataset: switching it on drops the rows already passed.
// Switching it off does not bring them back, but First then runs the statement again.
void TDataSet::SetForwardOnly(bool v) {
  FForwardOnly = v;
  if (!v) FSpareRows.clear();
  DropPassedRows();
}

// No result reaches this row number, so the loop ends only when FetchRow reports the end. Even a
// forward-only dataset holds all the remaining rows until DropPassedRows is called.
void TDataSet::FetchAll() { FetchTo(INT64_MAX - 1); }

void TDataSet::Scrolling() {
  if (BeforeScroll && FActive) BeforeScroll(this);
}

// The dataset's own handler runs before the details are refreshed, so inside AfterScroll the
// detail datasets may still show the rows of the previous master.
void TDataSet::Scrolled() {
  if (AfterScroll && FActive) AfterScroll(this);
  for (TDataSource* s : FSources) s->MasterChanged();
}

void TDataSet::First() {
  CheckActive();
  Scrolling();
  if (FRowBase > 0) {
    // The first rows are gone: the statement runs again.
    Requery();
    Scrolled();
    return;
  }
  FBof = true;
  FEof = !FetchTo(0);
  FCurrent = FEof ? -1 : 0;
  Scrolled();
}

// The end is noticed only by trying to pass it. On the last of three rows FEof is still false; one
// more Next sets it, while FCurrent stays at 2 and AfterScroll does not run.
void TDataSet::Next() {
  CheckActive();
  if (FEof) return;
  Scrolling();
  if (FetchTo(FCurrent + 1)) {
    ++FCurrent;
    FBof = false;
    DropPassedRows();
    Scrolled();
  } else {
    FEof = true;
  }
}

void TDataSet::Prior() {
  CheckActive();
  if (!FBof) Scrolling();
  if (FCurrent > 0) {
    // The row before may have been dropped: one step back from the newest position works, a second
    // one raises this error.
    if (FCurrent - 1 < FRowBase)
      throw EDatabaseError(UnicodeToUtf8(FName) + ": Operation not allowed on a forward-only dataset");
    --FCurrent;
    FEof = false;
    Scrolled();
  } else {
    FBof = true;
  }
}

void TDataSet::Last() {
  CheckActive();
  Scrolling();
  FetchAll();
  // Gives -1 for an empty result. FBof is also set for a single row, which is both first and last.
  FCurrent = RowEnd() - 1;
  FEof = true;
  FBof = FCurrent <= 0;
  DropPassedRows();
  Scrolled();
}

// Returns the steps really made, negative for backward ones. From the first of three rows
// MoveBy(5) makes two moves, the third Next sets FEof, and the result is 2. Each step fires the
// scroll events and refreshes the details.
int TDataSet::MoveBy(int distance) {
  int moved = 0;
  while (distance > 0 && !FEof) {
    const int64_t before = FCurrent;
    Next();
    if (FCurrent != before) ++moved;
    --distance;
  }
  while (distance < 0 && !FBof) {
    const int64_t before = FCurrent;
    Prior();
    if (FCurrent != before) --moved;
    ++distance;
  }
  return moved;
}

// RowEnd counts from the start of the result, so rows dropped by a forward-only dataset still
// count and it does not appear empty.
bool TDataSet::IsEmpty() const { return !FActive || RowEnd() == 0; }

int TDataSet::RecNo() const { return FActive && FCurrent >= 0 ? static_cast<int>(FCurrent + 1) : 0; }

// Reads the whole result to count it, which can be slow and fills the buffer; the position stays.
// Only rows that passed the filter are counted.
int TDataSet::RecordCount() {
  if (!FActive) return 0;
  FetchAll();
  return static_cast<int>(RowEnd());
}

TField* TDataSet::FieldByName(UnicodeStringView name) const {
  if (TField* f = FindField(name)) return f;
  throw EDatabaseError(UnicodeToUtf8(FName) + ": Field '" + UnicodeToUtf8(name) + "' not found");
}

void TDataSet::GetFieldNames(TStrings& list) const {
  list.Clear();
  if (FFields.Count() > 0) {
    for (int i = 0; i < FFields.Count(); ++i) list.Add(FFields[i]->FieldName());
  } else {
    for (int i = 0; i < FFieldDefs.Count(); ++i) list.Add(FFieldDefs.Items(i).Name());
  }
}

// Learns the columns by a real open and close, so the statement runs and the open and close events
// fire. Once the definitions are marked as updated it does nothing.
void TDataSet::UpdateFieldDefs() {
  if (FActive || FFieldDefs.Updated()) return;
  Open();
  Close();
}

// A bookmark is just the row number in raw bytes. It belongs to the current result: after a
// refresh it names whatever row then has that number.
TBookmark TDataSet::GetBookmark() const {
  if (!FActive || FCurrent < 0) return {};
  TBookmark b(sizeof(int64_t));
  std::memcpy(b.data(), &FCurrent, sizeof FCurrent);
  return b;
}

// The row must be in the buffer now, so a row not yet fetched, or one a forward-only dataset has
// dropped, is not valid.
bool TDataSet::BookmarkValid(const TBookmark& bookmark) const {
  if (bookmark.size() != sizeof(int64_t)) return false;
  int64_t row = 0;
  std::memcpy(&row, bookmark.data(), sizeof row);
  return FActive && row >= FRowBase && row < RowEnd();
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  CheckActive();
  if (!BookmarkValid(bookmark)) throw EDatabaseError("Record not found");
  Scrolling();
  std::memcpy(&FCurrent, bookmark.data(), sizeof FCurrent);
  FEof = false;
  FBof = false;
  DropPassedRows();
  Scrolled();
}

// A bookmark of the wrong size, such as the empty one from a closed dataset, counts as row -1 and
// sorts before real rows; two of them are equal.
int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
  auto row = [](const TBookmark& m) -> int64_t {
    if (m.size() != sizeof(int64_t)) return -1;
    int64_t r = 0;
    std::memcpy(&r, m.data(), sizeof r);
    return r;
  };
  const int64_t ra = row(a), rb = row(b);
  return ra < rb ? -1 : ra > rb ? 1 : 0;
}

void TDataSet::SetFilter(const UnicodeString& v) {
  if (v == FFilter) return;
  FFilter = v;
  if (FActive && FFiltered) Refresh();
}

// Rows already buffered were accepted under the old setting and rejected ones are gone, so an open
// dataset has to be read again in either direction.
void TDataSet::SetFiltered(bool v) {
  if (v == FFiltered) return;
  FFiltered = v;
  if (FActive) Refresh();
}

void TDataSet::SetDataSource(TDataSource* source) {
  if (source == FMasterSource) return;
  // A dataset that was its own master would refresh itself on each move.
  if (source && source->DataSet() == this) throw EDatabaseError("Circular datalinks are not allowed");
  if (FMasterSource) FMasterSource->RemoveDetail(this);
  FMasterSource = source;
  // Linking does not requery by itself; the detail refreshes the next time the master signals a
  // change.
  if (FMasterSource) FMasterSource->AddDetail(this);
}

// A closed detail is not opened by its master; it picks up the master row when it is opened.
void TDataSet::MasterChanged() {
  if (FActive && FInRefresh == 0) Refresh();
}

// All field reads end here. A closed dataset, no current row, or a row with fewer cells than there
// are fields gives the null cell, so fields can be read without checks and report null.
const TFieldCell& TDataSet::CurrentCell(int fieldIndex) const {
  if (!FActive || FCurrent < FRowBase || FCurrent >= RowEnd()) return NullCell();
  const auto& row = Row(FCurrent);
  if (fieldIndex < 0 || fieldIndex >= static_cast<int>(row.size())) return NullCell();
  return row[static_cast<size_t>(fieldIndex)];
}

}  // namespace vemora
