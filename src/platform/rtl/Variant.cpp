/*
 * Holds the out-of-line half of the tagged value: ownership of array storage, conversions between
 * kinds, array access, and the arithmetic, logic and comparison operators. A conversion switches
 * on the stored kind, reads the number or text kept with it, and raises EVariantError when that
 * kind or value cannot be converted. Arithmetic and logic first refuse arrays, dispatch and error
 * values, then deal with Null, and only then reduce each operand through the conversions to a
 * small plain struct, TOperand or TIntOperand. The kinds of the two operands, and whether the
 * exact result fits, then choose the kind of the result. An array's storage belongs to one
 * variant, so copying the variant copies the elements.
 */
#include "platform/rtl/Variant.h"

#include <cmath>
#include <limits>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"

namespace vemora {

// Elements are stored with the first index varying fastest, so changing the high bound of the
// last dimension only grows or shrinks the tail.
struct VarArrayData {
  // The kind without the varArray flag. VarArrayPut converts values to it before storing them,
  // unless it is varVariant, which takes any value as it is.
  TVarType ElementType = varVariant;
  // High may be as low as low - 1, which makes the dimension, and so the whole array, empty.
  std::vector<std::pair<int, int>> Bounds;  // low, high per dimension
  // Its size equals the product of (high - low + 1) over Bounds. Offset relies on this, so code
  // that changes a bound must resize the vector too.
  std::vector<Variant> Items;
};

namespace {

// Marked noreturn, like the two helpers below, so that value-returning functions may end in a call
// to it without a return statement.
[[noreturn]] void RaiseInvalidOp() { throw EVariantError("Invalid variant operation"); }

[[noreturn]] void RaiseBadIndex() { throw EVariantError("Variant or safe array index out of bounds"); }

[[noreturn]] void RaiseCast(TVarType from, TVarType to) {
  throw EVariantError(u"Could not convert variant of type (" + VarTypeAsText(from) + u") into type (" +
                      VarTypeAsText(to) + u")");
}

bool IsIntKind(TVarType t) {
  switch (t) {
    case varShortInt:
    case varByte:
    case varSmallint:
    case varWord:
    case varInteger:
    case varLongWord:
    case varInt64:
    case varUInt64:
      return true;
    default:
      return false;
  }
}

// Integer kinds that fit a signed 32-bit value.
bool IsInt32Kind(TVarType t) {
  // varLongWord is left out because its values reach 4294967295. Arithmetic therefore treats it as
  // a 64-bit operand.
  return t == varShortInt || t == varByte || t == varSmallint || t == varWord || t == varInteger;
}

bool IsStrKind(TVarType t) { return t == varOleStr || t == varString || t == varUString; }

bool FitsInt32(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// Halves to even on the scaled currency value (units of 1/10000) to a whole number.
int64_t CurrencyToInt(int64_t scaled) {
  // C++ division truncates toward zero, so r carries the sign of the input and both signs need
  // their own test below. 25000 gives q 2 and r 5000, and the even 2 stays; 35000 gives q 3, which
  // is odd and becomes 4; -35000 becomes -4.
  int64_t q = scaled / 10000, r = scaled % 10000;
  if (r > 5000 || (r == 5000 && (q & 1))) ++q;
  else if (r < -5000 || (r == -5000 && (q & 1))) --q;
  return q;
}

// Returns false and leaves out untouched when the value is not usable, so that callers can raise
// an error naming their own target kind.
bool DoubleToInt64(double d, int64_t& out) {
  // The test is written as a negated range so that NaN, which fails both comparisons, is rejected
  // too. The upper bound is exclusive because 2 to the power 63 is one more than the largest
  // int64_t. The check must come before the rounding, which needs a value in range.
  if (!(d > -9223372036854775808.0 - 1.0 && d < 9223372036854775808.0)) return false;
  out = Round(d);
  return true;
}

}  // namespace

// --- life cycle -----------------------------------------------------------------------------

VarArrayData* Variant::CloneArray(const VarArrayData* data) { return new VarArrayData(*data); }

// Takes over the other value's text, interface and array, and leaves it as an empty variant. The
// inline move assignment comes here when either side may have such parts.
Variant& Variant::MoveAssignParts(Variant&& other) noexcept {
  if (this != &other) {
    if (FArray) FreeArray(FArray);
    FType = other.FType;
    // FInt shares its storage with FDouble, so this one assignment also carries over floats and
    // dates.
    FInt = other.FInt;
    FStr = std::move(other.FStr);
    FDisp = std::move(other.FDisp);
    FArray = other.FArray;
    // Ownership has moved, so the source must drop its pointer or its destructor would free the
    // same array again.
    other.FArray = nullptr;
    other.FType = varEmpty;
    other.FInt = 0;
  }
  return *this;
}

// Completes the copy constructor, which has already copied the kind and the number. It expects
// FArray to be null, as it is in a variant under construction, because the old pointer is
// overwritten without being freed. The interface is shared, while the array is cloned with its
// elements, nested arrays included.
void Variant::CopyParts(const Variant& other) {
  FStr = other.FStr;
  FDisp = other.FDisp;
  if (other.FArray) FArray = CloneArray(other.FArray);
}

// Kept here because VarArrayData is only declared in the header, and deleting an incomplete type
// would not run its destructor properly.
void Variant::FreeArray(VarArrayData* data) noexcept { delete data; }

void Variant::Clear() noexcept {
  delete FArray;
  FArray = nullptr;
  FDisp.reset();
  FStr.clear();
  FType = varEmpty;
  FInt = 0;
}

// The value is scaled before it is rounded, so 1.23456 becomes 12345.6 and is stored as 12346,
// which is 1.2346.
Variant Variant::FromCurrency(double value) {
  return FromCurrencyScaled(Round(value * 10000.0));
}

// The string constructor marks the value as varUString, so the kind is replaced afterwards. The
// text itself is not converted; FromAnsiString works the same way.
Variant Variant::FromOleStr(UnicodeString s) {
  Variant v(std::move(s));
  v.FType = varOleStr;
  return v;
}

Variant Variant::FromAnsiString(UnicodeString s) {
  Variant v(std::move(s));
  v.FType = varString;
  return v;
}

Variant Variant::FromDispatch(std::shared_ptr<IDispatchLike> disp) {
  Variant v;
  v.FType = varDispatch;
  v.FDisp = std::move(disp);
  return v;
}

bool Variant::IsOrdinal() const noexcept { return IsIntKind(FType); }

// --- conversions ----------------------------------------------------------------------------

int64_t Variant::AsInt64Slow() const {
  switch (FType) {
    case varEmpty: return 0;
    // True is stored as 1 but counts as -1 in numeric conversions, here and in AsDouble.
    case varBoolean: return FInt ? -1 : 0;
    case varShortInt: case varByte: case varSmallint: case varWord:
    case varInteger: case varLongWord: case varInt64: case varUInt64:
      return FInt;
    case varSingle: case varDouble: case varDate: {
      int64_t v;
      if (!DoubleToInt64(FDouble, v)) RaiseCast(FType, varInt64);
      return v;
    }
    case varCurrency: return CurrencyToInt(FInt);
    case varOleStr: case varString: case varUString: {
      int64_t v;
      // The integer parse comes first because a double holds only 53 significant bits, and long
      // whole numbers would lose digits on the way. Text that is no plain integer, such as 1e3,
      // goes through the float parse and is rounded.
      if (TryStrToInt64(FStr, v)) return v;
      double d;
      if (TryStrToFloat(FStr, d) && DoubleToInt64(d, v)) return v;
      RaiseCast(FType, varInt64);
    }
    // Null, dispatch, error and array kinds end here.
    default:
      RaiseCast(FType, varInt64);
  }
}

int32_t Variant::AsIntegerSlow() const {
  int64_t v;
  // The error is caught and raised again so that the message names Integer as the target, not the
  // Int64 used as the intermediate step.
  try {
    v = AsInt64();
  } catch (const EVariantError&) {
    RaiseCast(FType, varInteger);
  }
  // A 32-bit unsigned value keeps its bits, as a cast between 32-bit kinds does.
  if (FType == varLongWord) return static_cast<int32_t>(static_cast<uint32_t>(v));
  // Checked on the 64-bit value, since the cast below would silently drop the high bits.
  // 2147483648 raises here unless it came from a varLongWord, which has already returned.
  if (!FitsInt32(v)) RaiseCast(FType, varInteger);
  return static_cast<int32_t>(v);
}

// A negative number keeps its bit pattern, so -1 gives 18446744073709551615.
uint64_t Variant::AsUInt64() const {
  if (FType == varUInt64) return static_cast<uint64_t>(FInt);
  return static_cast<uint64_t>(AsInt64());
}

double Variant::AsDouble() const {
  switch (FType) {
    case varEmpty: return 0;
    case varBoolean: return FInt ? -1 : 0;
    case varShortInt: case varByte: case varSmallint: case varWord:
    case varInteger: case varLongWord: case varInt64:
      return static_cast<double>(FInt);
    // Handled apart from the other integer kinds because the bits are stored in a signed field.
    // Without the cast, values from 2 to the power 63 upward would come out negative.
    case varUInt64: return static_cast<double>(static_cast<uint64_t>(FInt));
    case varSingle: case varDouble: case varDate: return FDouble;
    case varCurrency: return static_cast<double>(FInt) / 10000.0;
    case varOleStr: case varString: case varUString: {
      double d;
      if (TryStrToFloat(FStr, d)) return d;
      RaiseCast(FType, varDouble);
    }
    default:
      RaiseCast(FType, varDouble);
  }
}

double Variant::AsDate() const {
  if (IsString()) {
    double d;
    // The date parse goes first, and a plain number is then accepted as a day count. Both must
    // fail before the conversion does.
    if (TryStrToDateTime(FStr, d) || TryStrToFloat(FStr, d)) return d;
    RaiseCast(FType, varDate);
  }
  try {
    return AsDouble();
  } catch (const EVariantError&) {
    RaiseCast(FType, varDate);
  }
}

// Returns the value times 10000. Integer kinds are scaled exactly in integer arithmetic; the
// remaining kinds pass through AsDouble and are rounded to the nearest 1/10000, so 12.34 gives
// 123400.
int64_t Variant::AsCurrency() const {
  switch (FType) {
    case varCurrency: return FInt;
    case varShortInt: case varByte: case varSmallint: case varWord:
    case varInteger: case varLongWord: case varInt64: case varUInt64:
      // The limits are divided before the multiplication because signed overflow is undefined. The
      // largest whole amount that passes is 922337203685477.
      if (FInt > std::numeric_limits<int64_t>::max() / 10000 || FInt < std::numeric_limits<int64_t>::min() / 10000)
        RaiseCast(FType, varCurrency);
      return FInt * 10000;
    default: {
      double d;
      try {
        d = AsDouble();
      } catch (const EVariantError&) {
        RaiseCast(FType, varCurrency);
      }
      int64_t v;
      if (!DoubleToInt64(d * 10000.0, v)) RaiseCast(FType, varCurrency);
      return v;
    }
  }
}

bool Variant::AsBooleanSlow() const {
  switch (FType) {
    case varEmpty: return false;
    case varBoolean: return FInt != 0;
    case varShortInt: case varByte: case varSmallint: case varWord:
    case varInteger: case varLongWord: case varInt64: case varUInt64: case varCurrency:
      // Currency is tested on its scaled value, so even 0.0001 counts as true.
      return FInt != 0;
    case varSingle: case varDouble: case varDate: return FDouble != 0;
    case varOleStr: case varString: case varUString: {
      bool b;
      if (TryStrToBool(FStr, b)) return b;
      RaiseCast(FType, varBoolean);
    }
    default:
      RaiseCast(FType, varBoolean);
  }
}

UnicodeString Variant::AsString() const {
  switch (FType) {
    case varEmpty: return {};
    case varBoolean: return FInt ? u"True" : u"False";
    case varShortInt: case varByte: case varSmallint: case varWord:
    case varInteger: case varLongWord: case varInt64:
      return IntToStr(FInt);
    case varUInt64: return UIntToStr(static_cast<uint64_t>(FInt));
    case varSingle: case varDouble: return FloatToStr(FDouble);
    case varDate: return DateTimeToStr(FDouble);
    case varCurrency: return CurrToStr(static_cast<double>(FInt) / 10000.0);
    case varOleStr: case varString: case varUString: return FStr;
    default:
      RaiseCast(FType, varUString);
  }
}

// Empty yields a null pointer instead of an error, so callers have to test the result. The other
// kinds raise, Null included.
std::shared_ptr<IDispatchLike> Variant::AsDispatch() const {
  if (FType == varDispatch) return FDisp;
  if (FType == varEmpty) return nullptr;
  RaiseCast(FType, varDispatch);
}

UnicodeString VarToStr(const Variant& v) {
  if (v.IsNull()) return {};
  return v.AsString();
}

// The default replaces Null only. An empty variant still gives the empty text, because AsString
// handles it.
UnicodeString VarToStrDef(const Variant& v, const UnicodeString& def) {
  if (v.IsNull()) return def;
  return v.AsString();
}

UnicodeString VarTypeAsText(TVarType type) {
  static const struct {
    TVarType Type;
    const char16_t* Name;
  } kNames[] = {
      {varEmpty, u"Empty"},       {varNull, u"Null"},       {varSmallint, u"Smallint"},
      {varInteger, u"Integer"},   {varSingle, u"Single"},   {varDouble, u"Double"},
      {varCurrency, u"Currency"}, {varDate, u"Date"},       {varOleStr, u"OleStr"},
      {varDispatch, u"Dispatch"}, {varError, u"Error"},     {varBoolean, u"Boolean"},
      {varVariant, u"Variant"},   {varUnknown, u"Unknown"}, {varShortInt, u"ShortInt"},
      {varByte, u"Byte"},         {varWord, u"Word"},       {varLongWord, u"LongWord"},
      {varInt64, u"Int64"},       {varUInt64, u"UInt64"},   {varString, u"String"},
      {varAny, u"Any"},           {varUString, u"UnicodeString"},
  };
  // The array and by-reference flags are stripped for the lookup and put back as prefixes below.
  // 0x2003 is varArray with varInteger and reads "Array Integer".
  const TVarType base = type & varTypeMask;
  UnicodeString name;
  for (const auto& n : kNames)
    if (n.Type == base) name = n.Name;
  // A kind missing from the table is shown as four hex digits, so varStrArg gives "$0048".
  if (name.empty()) name = u"$" + IntToHex(base, 4);
  // The array prefix is added before the reference prefix, so a value with both flags reads "Ref
  // to Array Integer".
  if (type & varArray) name = u"Array " + name;
  if (type & varByRef) name = u"Ref to " + name;
  return name;
}

// Each case reads the value through the matching As method, which raises if the value cannot be
// converted, and wraps the result in the requested kind.
Variant VarAsType(const Variant& v, TVarType type) {
  // An equal kind returns a plain copy. This is also the only way an array gets through with an
  // array kind requested, since no case below matches a kind with the varArray flag.
  if (v.VType() == type) return v;
  switch (type) {
    // Asking for Empty or Null discards the value and cannot fail.
    case varEmpty: return Variant();
    case varNull: return Variant::Null();
    case varSmallint: return Variant(static_cast<short>(v.AsInteger()));
    case varInteger: return Variant(v.AsInteger());
    case varSingle: return Variant(static_cast<float>(v.AsDouble()));
    case varDouble: return Variant(v.AsDouble());
    case varCurrency: return Variant::FromCurrencyScaled(v.AsCurrency());
    case varDate: return Variant::FromDate(v.AsDate());
    case varOleStr: return Variant::FromOleStr(v.AsString());
    case varString: return Variant::FromAnsiString(v.AsString());
    case varUString: return Variant(v.AsString());
    case varBoolean: return Variant(v.AsBoolean());
    case varShortInt: return Variant(static_cast<signed char>(v.AsInteger()));
    case varByte: return Variant(static_cast<unsigned char>(v.AsInteger()));
    case varWord: return Variant(static_cast<unsigned short>(v.AsInteger()));
    case varLongWord: return Variant(static_cast<unsigned int>(v.AsInt64()));
    case varInt64: return Variant(static_cast<long long>(v.AsInt64()));
    case varUInt64: return Variant(static_cast<unsigned long long>(v.AsUInt64()));
    case varVariant: return v;
    default: RaiseCast(v.VType(), type);
  }
}

// --- arrays ---------------------------------------------------------------------------------

struct VariantAccess {
  static VarArrayData* Array(const Variant& v) { return v.FArray; }
  // Takes ownership of data, which the returned variant frees. The kind is the element kind with
  // the varArray flag added.
  static Variant MakeArray(VarArrayData* data) {
    Variant v;
    v.FType = static_cast<TVarType>(varArray | data->ElementType);
    v.FArray = data;
    return v;
  }
};

namespace {

// The storage pointer decides whether the value is an array. The reference is writable even when
// the variant is const, so the functions that only read bind it to a const reference.
VarArrayData& ArrayOf(const Variant& a) {
  VarArrayData* d = VariantAccess::Array(a);
  if (!d) RaiseInvalidOp();
  return *d;
}

// Turns one index per dimension into a position in Items. With bounds 0..2 and 1..2, the indices 1
// and 2 give 1 * 1 + (2 - 1) * 3 = 4, because one step in the second dimension skips the three
// elements of the first.
size_t Offset(const VarArrayData& d, const std::vector<int>& indices) {
  if (indices.size() != d.Bounds.size()) RaiseBadIndex();
  size_t offset = 0, stride = 1;
  for (size_t k = 0; k < indices.size(); ++k) {
    const auto [lo, hi] = d.Bounds[k];
    // Each index is checked on its own. A check of the final offset alone would let an index that
    // is too large in one dimension land on an element of the next row.
    if (indices[k] < lo || indices[k] > hi) RaiseBadIndex();
    offset += static_cast<size_t>(indices[k] - lo) * stride;
    stride *= static_cast<size_t>(hi - lo + 1);
  }
  return offset;
}

// Text kinds start as empty text, since converting the number 0 would store the text "0". The
// other kinds convert 0, so a kind that cannot hold a number, such as varDispatch, raises here.
Variant InitialElement(TVarType type) {
  switch (type) {
    case varVariant: return Variant();
    case varOleStr: return Variant::FromOleStr({});
    case varString: return Variant::FromAnsiString({});
    case varUString: return Variant(UnicodeString());
    default: return VarAsType(Variant(0), type);
  }
}

}  // namespace

Variant VarArrayCreate(const std::vector<int>& bounds, TVarType elementType) {
  // The list holds low and high pairs, so it must have an even length and describe at least one
  // dimension. VarArrayRedim depends on there being a last one.
  if (bounds.empty() || bounds.size() % 2 != 0) throw EVariantError("Invalid argument");
  // The unique_ptr frees the storage if a bound check or the initial element raises; ownership
  // passes to the variant only at the end.
  auto data = std::make_unique<VarArrayData>();
  data->ElementType = elementType & varTypeMask;
  size_t count = 1;
  for (size_t i = 0; i < bounds.size(); i += 2) {
    if (bounds[i + 1] < bounds[i] - 1) throw EVariantError("Invalid argument");
    data->Bounds.emplace_back(bounds[i], bounds[i + 1]);
    // The bounds 0, 2, 1, 2 give 3 * 2 = 6 elements. A single empty dimension makes the whole
    // count 0.
    count *= static_cast<size_t>(bounds[i + 1] - bounds[i] + 1);
  }
  if (count > 0) data->Items.assign(count, InitialElement(data->ElementType));
  return VariantAccess::MakeArray(data.release());
}

Variant VarArrayOf(const std::vector<Variant>& values) {
  auto data = std::make_unique<VarArrayData>();
  // An empty list gives the bounds 0 and -1, the form of an empty dimension. ElementType keeps its
  // varVariant default, so each element retains its own kind.
  data->Bounds.emplace_back(0, static_cast<int>(values.size()) - 1);
  data->Items = values;
  return VariantAccess::MakeArray(data.release());
}

// A value that is no array has 0 dimensions and raises nothing, unlike the two bound functions
// below.
int VarArrayDimCount(const Variant& a) {
  const VarArrayData* d = VariantAccess::Array(a);
  return d ? static_cast<int>(d->Bounds.size()) : 0;
}

int VarArrayLowBound(const Variant& a, int dim) {
  const VarArrayData& d = ArrayOf(a);
  if (dim < 1 || dim > static_cast<int>(d.Bounds.size())) RaiseBadIndex();
  return d.Bounds[static_cast<size_t>(dim - 1)].first;
}

int VarArrayHighBound(const Variant& a, int dim) {
  const VarArrayData& d = ArrayOf(a);
  if (dim < 1 || dim > static_cast<int>(d.Bounds.size())) RaiseBadIndex();
  return d.Bounds[static_cast<size_t>(dim - 1)].second;
}

// Works in place. Growing a 2 by 3 array to 2 by 4 takes it from 6 to 8 elements, and the two new
// ones are appended with the initial value of the element kind. References obtained earlier from
// Item may dangle afterwards, because the vector can reallocate.
void VarArrayRedim(Variant& a, int highBound) {
  VarArrayData& d = ArrayOf(a);
  auto& last = d.Bounds.back();
  if (highBound < last.first - 1) throw EVariantError("Invalid argument");
  last.second = highBound;
  size_t count = 1;
  for (const auto& [lo, hi] : d.Bounds) count *= static_cast<size_t>(hi - lo + 1);
  d.Items.resize(count, InitialElement(d.ElementType));
}

// The reference leads straight into the storage, so assigning through it skips the conversion to
// the element kind that VarArrayPut performs.
Variant& Variant::Item(const std::vector<int>& indices) {
  VarArrayData& d = ArrayOf(*this);
  return d.Items[Offset(d, indices)];
}

const Variant& Variant::Item(const std::vector<int>& indices) const {
  const VarArrayData& d = ArrayOf(*this);
  return d.Items[Offset(d, indices)];
}

Variant& Variant::Item(int index) { return Item(std::vector<int>{index}); }
const Variant& Variant::Item(int index) const { return Item(std::vector<int>{index}); }

Variant VarArrayGet(const Variant& a, const std::vector<int>& indices) { return a.Item(indices); }

// The offset is checked before the value is converted, and a failed conversion leaves the old
// element in place.
void VarArrayPut(Variant& a, const Variant& value, const std::vector<int>& indices) {
  VarArrayData& d = ArrayOf(a);
  Variant& slot = d.Items[Offset(d, indices)];
  slot = d.ElementType == varVariant ? value : VarAsType(value, d.ElementType);
}

// --- arithmetic -----------------------------------------------------------------------------

namespace {

// How an operand takes part in arithmetic once Null, arrays and string concatenation are out
// of the way.
enum class TNum { Int32, Int64, Currency, Date, Double };

struct TOperand {
  TNum Kind;
  int64_t I = 0;  // Int32, Int64; Currency scaled
  double D = 0;   // Date, Double
  double AsDouble() const {
    switch (Kind) {
      case TNum::Int32:
      case TNum::Int64: return static_cast<double>(I);
      case TNum::Currency: return static_cast<double>(I) / 10000.0;
      default: return D;
    }
  }
};

// Empty counts as 0, True as -1, and text is parsed as a double, raising if it is no number. Null
// has to be handled by the caller, since it would end in the error at the bottom.
TOperand ToOperand(const Variant& v) {
  const TVarType t = v.VType();
  if (t == varEmpty) return {TNum::Int32, 0, 0};
  if (t == varBoolean) return {TNum::Int32, v.AsBoolean() ? -1 : 0, 0};
  if (IsInt32Kind(t)) return {TNum::Int32, v.AsInt64(), 0};
  if (IsIntKind(t)) return {TNum::Int64, v.AsInt64(), 0};
  if (t == varCurrency) return {TNum::Currency, v.AsCurrency(), 0};
  if (t == varDate) return {TNum::Date, 0, v.AsDouble()};
  if (t == varSingle || t == varDouble) return {TNum::Double, 0, v.AsDouble()};
  if (IsStrKind(t)) return {TNum::Double, 0, v.AsDouble()};
  RaiseInvalidOp();
}

// Callers in arithmetic and logic test this before Null, so Null combined with an array raises and
// does not give Null.
bool Unusable(const Variant& v) { return v.IsArray() || v.VType() == varDispatch || v.VType() == varError; }

enum class TArith { Add, Sub, Mul };

// After concatenation is ruled out, the stronger kind decides the calculation: date before double,
// double before currency, currency before integer. The order of the branches below is that
// ranking.
Variant Arith(const Variant& a, const Variant& b, TArith op) {
  if (Unusable(a) || Unusable(b)) RaiseInvalidOp();
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  if (op == TArith::Add) {
    const bool sa = a.IsString(), sb = b.IsString();
    // Plus joins text only when both sides are text, or one is text and the other Empty, whose
    // StrRef is the empty text. Text with a number is added as numbers, so "5" + 3 gives the
    // double 8.
    if ((sa && sb) || (sa && b.IsEmpty()) || (sb && a.IsEmpty())) {
      // The result takes the kind of the left operand when that is text, otherwise that of the
      // right one.
      const TVarType kind = (sa && sb && a.VType() == b.VType()) ? a.VType() : (sa ? a.VType() : b.VType());
      Variant r(a.StrRef() + b.StrRef());
      return kind == varUString ? r : VarAsType(r, kind);
    }
  }
  const TOperand x = ToOperand(a), y = ToOperand(b);
  auto dbl = [&](double r, bool asDate) { return asDate ? Variant::FromDate(r) : Variant(r); };
  auto floatOp = [&](double p, double q) {
    switch (op) {
      case TArith::Add: return p + q;
      case TArith::Sub: return p - q;
      default: return p * q;
    }
  };
  // A date met by a number stays a date for + and -; two dates differ by a plain number.
  if (x.Kind == TNum::Date || y.Kind == TNum::Date) {
    // 45000.5 minus 45000, both dates, gives the plain number 0.5, whereas 45000.5 minus the
    // number 1 is still a date. A product involving a date is always a plain double.
    const bool keepDate = op != TArith::Mul && !(x.Kind == TNum::Date && y.Kind == TNum::Date && op == TArith::Sub);
    return dbl(floatOp(x.AsDouble(), y.AsDouble()), keepDate);
  }
  if (x.Kind == TNum::Double || y.Kind == TNum::Double) {
    const double p = x.AsDouble(), q = y.AsDouble(), r = floatOp(p, q);
    // Finite operands with an infinite result overflowed, as the platform's float unit reports.
    if (std::isinf(r) && std::isfinite(p) && std::isfinite(q)) throw EOverflow("Floating point overflow");
    return Variant(r);
  }
  if (x.Kind == TNum::Currency || y.Kind == TNum::Currency) {
    // Currency with currency or an integer stays currency while it fits.
    __int128 r;
    // Both sides are brought to units of 1/10000 so that they can be added directly; an integer 2
    // becomes 20000.
    const __int128 p = x.Kind == TNum::Currency ? x.I : static_cast<__int128>(x.I) * 10000;
    const __int128 q = y.Kind == TNum::Currency ? y.I : static_cast<__int128>(y.I) * 10000;
    switch (op) {
      case TArith::Add: r = p + q; break;
      case TArith::Sub: r = p - q; break;
      default: {
        const __int128 prod = p * q;
        // The product carries the scale twice, so one factor of 10000 is divided out with halves
        // going to even. 1.5 * 2 is 15000 * 20000 / 10000 = 30000, which is 3. For 0.0003 * 0.5
        // the quotient is 1 with remainder 5000, and the odd 1 becomes 2.
        __int128 quo = prod / 10000, rem = prod % 10000;
        if (rem > 5000 || (rem == 5000 && (quo & 1))) ++quo;
        else if (rem < -5000 || (rem == -5000 && (quo & 1))) --quo;
        r = quo;
      }
    }
    if (r >= std::numeric_limits<int64_t>::min() && r <= std::numeric_limits<int64_t>::max())
      return Variant::FromCurrencyScaled(static_cast<int64_t>(r));
    // A result outside the currency range is calculated again as a double instead of raising.
    return Variant(floatOp(x.AsDouble(), y.AsDouble()));
  }
  // Integers: exact in 128 bits, then the narrowest of the operands' widths that holds it.
  __int128 r;
  switch (op) {
    case TArith::Add: r = static_cast<__int128>(x.I) + y.I; break;
    case TArith::Sub: r = static_cast<__int128>(x.I) - y.I; break;
    default: r = static_cast<__int128>(x.I) * y.I; break;
  }
  // Two 32-bit operands never widen to Int64: 2147483647 + 1 gives the double 2147483648. If
  // either operand is 64-bit, the result is Int64 even when small, and becomes a double only
  // beyond the 64-bit range.
  if (x.Kind == TNum::Int32 && y.Kind == TNum::Int32) {
    if (r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max())
      return Variant(static_cast<int>(r));
    return Variant(static_cast<double>(r));
  }
  if (r >= std::numeric_limits<int64_t>::min() && r <= std::numeric_limits<int64_t>::max())
    return Variant(static_cast<long long>(r));
  return Variant(static_cast<double>(r));
}

// Integer operands of div, mod, shifts and bitwise logic: floats round halves to even.
struct TIntOperand {
  int64_t V;
  // Decides the width of shifts and the kind of the result. Integer kinds set it by kind; floats,
  // dates, currency and text set it only when the rounded value does not fit 32 bits.
  bool Wide;  // 64-bit
};

TIntOperand ToIntOperand(const Variant& v) {
  const TVarType t = v.VType();
  if (t == varEmpty) return {0, false};
  if (t == varBoolean) return {v.AsBoolean() ? -1 : 0, false};
  if (IsInt32Kind(t)) return {v.AsInt64(), false};
  if (IsIntKind(t)) return {v.AsInt64(), true};
  if (t == varSingle || t == varDouble || t == varDate || t == varCurrency || IsStrKind(t)) {
    const int64_t i = v.AsInt64();
    return {i, !FitsInt32(i)};
  }
  RaiseInvalidOp();
}

// A result from narrow operands can still outgrow 32 bits, as -2147483648 div -1 does, and is then
// returned as Int64.
Variant IntResult(int64_t r, bool wide) {
  if (!wide && FitsInt32(r)) return Variant(static_cast<int>(r));
  return Variant(static_cast<long long>(r));
}

}  // namespace

Variant VarAdd(const Variant& a, const Variant& b) { return Arith(a, b, TArith::Add); }
Variant VarSub(const Variant& a, const Variant& b) { return Arith(a, b, TArith::Sub); }
Variant VarMul(const Variant& a, const Variant& b) { return Arith(a, b, TArith::Mul); }
Variant operator+(const Variant& a, const Variant& b) { return VarAdd(a, b); }
Variant operator-(const Variant& a, const Variant& b) { return VarSub(a, b); }
Variant operator*(const Variant& a, const Variant& b) { return VarMul(a, b); }

// Divides as doubles whatever the operand kinds, so 6 / 3 gives the double 2. Null is tested
// first, which makes Null / 0 Null and not an error.
Variant VarRDiv(const Variant& a, const Variant& b) {
  if (Unusable(a) || Unusable(b)) RaiseInvalidOp();
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  const double p = ToOperand(a).AsDouble(), q = ToOperand(b).AsDouble();
  if (q == 0) {
    // Zero divided by zero has no defined value and gets a different exception from a nonzero
    // number divided by zero.
    if (p == 0 || std::isnan(p)) throw EInvalidOp("Invalid floating point operation");
    throw EZeroDivide("Floating point division by zero");
  }
  return Variant(p / q);
}

Variant operator/(const Variant& a, const Variant& b) { return VarRDiv(a, b); }

// Operands are rounded before dividing and the quotient is truncated toward zero: 7.5 div 2 is 8
// div 2 = 4, and -7 div 2 is -3.
Variant VarIntDiv(const Variant& a, const Variant& b) {
  if (Unusable(a) || Unusable(b)) RaiseInvalidOp();
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  const TIntOperand x = ToIntOperand(a), y = ToIntOperand(b);
  if (y.V == 0) throw EDivByZero("Division by zero");
  // The one quotient that does not fit int64_t, undefined in C++ and a trap on common processors,
  // so it is returned as a double.
  if (x.V == std::numeric_limits<int64_t>::min() && y.V == -1) return Variant(-static_cast<double>(x.V));
  return IntResult(x.V / y.V, x.Wide || y.Wide);
}

// The remainder has the sign of the left operand: -7 mod 3 is -1.
Variant VarMod(const Variant& a, const Variant& b) {
  if (Unusable(a) || Unusable(b)) RaiseInvalidOp();
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  const TIntOperand x = ToIntOperand(a), y = ToIntOperand(b);
  if (y.V == 0) throw EDivByZero("Division by zero");
  // The remainder by -1 is always 0. Answering directly avoids calculating the smallest int64_t %
  // -1, which is undefined like the matching division.
  if (y.V == -1) return IntResult(0, x.Wide || y.Wide);
  return IntResult(x.V % y.V, x.Wide || y.Wide);
}

// Only the left operand sets the width, and the count is reduced modulo that width. A 32-bit 1 shl
// 33 therefore shifts by 1 and gives 2, while an Int64 1 gives 8589934592.
Variant VarShl(const Variant& a, const Variant& b) {
  if (Unusable(a) || Unusable(b)) RaiseInvalidOp();
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  const TIntOperand x = ToIntOperand(a), y = ToIntOperand(b);
  if (x.Wide) return Variant(static_cast<long long>(static_cast<uint64_t>(x.V) << (y.V & 63)));
  return Variant(static_cast<int>(static_cast<uint32_t>(x.V) << (y.V & 31)));
}

// Shifts in zeros from the left, even for negative numbers, because the value is shifted as
// unsigned. A 32-bit -8 shr 1 gives 2147483644.
Variant VarShr(const Variant& a, const Variant& b) {
  if (Unusable(a) || Unusable(b)) RaiseInvalidOp();
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  const TIntOperand x = ToIntOperand(a), y = ToIntOperand(b);
  if (x.Wide) return Variant(static_cast<long long>(static_cast<uint64_t>(x.V) >> (y.V & 63)));
  return Variant(static_cast<int>(static_cast<uint32_t>(x.V) >> (y.V & 31)));
}

namespace {

enum class TLogic { And, Or, Xor };

// Whether two operands are combined logically: both Boolean, or a Boolean with a text.
bool LogicalPair(const Variant& a, const Variant& b) {
  const bool ba = a.VType() == varBoolean, bb = b.VType() == varBoolean;
  return (ba && bb) || (ba && b.IsString()) || (bb && a.IsString());
}

Variant Logic(const Variant& a, const Variant& b, TLogic op) {
  if (Unusable(a) || Unusable(b)) RaiseInvalidOp();
  if (a.IsNull() || b.IsNull()) {
    // Three-valued logic: Null and False is False, Null or True is True, otherwise Null.
    const Variant& other = a.IsNull() ? b : a;
    // Only a Boolean can settle the result against Null. Null and 0 stays Null because 0 is an
    // integer, and xor with Null is always Null.
    if (!other.IsNull() && other.VType() == varBoolean) {
      if (op == TLogic::And && !other.AsBoolean()) return Variant(false);
      if (op == TLogic::Or && other.AsBoolean()) return Variant(true);
    }
    return Variant::Null();
  }
  if (LogicalPair(a, b)) {
    const bool p = a.AsBoolean(), q = b.AsBoolean();
    switch (op) {
      case TLogic::And: return Variant(p && q);
      case TLogic::Or: return Variant(p || q);
      default: return Variant(p != q);
    }
  }
  // A Boolean paired with a number arrives here as -1 or 0, so True and 5 gives 5, and True or 4
  // gives -1.
  const TIntOperand x = ToIntOperand(a), y = ToIntOperand(b);
  int64_t r;
  switch (op) {
    case TLogic::And: r = x.V & y.V; break;
    case TLogic::Or: r = x.V | y.V; break;
    default: r = x.V ^ y.V; break;
  }
  return IntResult(r, x.Wide || y.Wide);
}

}  // namespace

Variant VarAnd(const Variant& a, const Variant& b) { return Logic(a, b, TLogic::And); }
Variant VarOr(const Variant& a, const Variant& b) { return Logic(a, b, TLogic::Or); }
Variant VarXor(const Variant& a, const Variant& b) { return Logic(a, b, TLogic::Xor); }

Variant VarNot(const Variant& a) {
  if (Unusable(a)) RaiseInvalidOp();
  if (a.IsNull()) return Variant::Null();
  if (a.VType() == varBoolean) return Variant(!a.AsBoolean());
  if (a.IsString()) {
    bool b;
    // Only the two words are negated logically. Other text is read as a number and inverted
    // bitwise, so "5" gives -6.
    if (SameText(a.StrRef(), u"True") || SameText(a.StrRef(), u"False")) {
      TryStrToBool(a.StrRef(), b);
      return Variant(!b);
    }
  }
  const TIntOperand x = ToIntOperand(a);
  return IntResult(~x.V, x.Wide);
}

// Single, double, date and currency keep their kind, text becomes a double, and the remaining
// kinds go through the integer operand, so -True is 1.
Variant VarNeg(const Variant& a) {
  if (Unusable(a)) RaiseInvalidOp();
  if (a.IsNull()) return Variant::Null();
  switch (a.VType()) {
    case varEmpty: return Variant(0);
    case varSingle: return Variant(static_cast<float>(-a.AsDouble()));
    case varDouble: return Variant(-a.AsDouble());
    case varDate: return Variant::FromDate(-a.AsDouble());
    case varCurrency: {
      const int64_t s = a.AsCurrency();
      // The smallest scaled value has no positive counterpart in 64 bits, so it is negated as a
      // double. The integer branch below does the same.
      if (s == std::numeric_limits<int64_t>::min()) return Variant(-a.AsDouble());
      return Variant::FromCurrencyScaled(-s);
    }
    case varOleStr: case varString: case varUString: return Variant(-a.AsDouble());
    default: {
      const TIntOperand x = ToIntOperand(a);
      if (x.V == std::numeric_limits<int64_t>::min()) return Variant(-static_cast<double>(x.V));
      return IntResult(-x.V, x.Wide || a.VType() == varInt64 || a.VType() == varUInt64);
    }
  }
}

Variant operator-(const Variant& a) { return VarNeg(a); }

// --- comparison -----------------------------------------------------------------------------

namespace {

template <class T>
TVariantRelationship Rel(T p, T q) {
  if (p < q) return TVariantRelationship::vrLessThan;
  if (q < p) return TVariantRelationship::vrGreaterThan;
  if (p == q) return TVariantRelationship::vrEqual;
  return TVariantRelationship::vrNotEqual;  // NaN
}

}  // namespace

// Narrows down in order: Null, text with text, Boolean pairs, integers, currency, and finally
// doubles. Null is tested before the unusable kinds, so comparing Null with an array gives an
// order, while comparing an array with a number raises.
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) {
    if (a.IsNull() && b.IsNull()) return TVariantRelationship::vrEqual;
    return a.IsNull() ? TVariantRelationship::vrLessThan : TVariantRelationship::vrGreaterThan;
  }
  if (Unusable(a) || Unusable(b)) RaiseInvalidOp();
  if (a.IsEmpty() && b.IsEmpty()) return TVariantRelationship::vrEqual;
  const bool sa = a.IsString(), sb = b.IsString();
  // Empty stands for the empty text here, so it equals "" and lies below "a". Against a number it
  // counts as 0 instead.
  if ((sa || a.IsEmpty()) && (sb || b.IsEmpty())) {
    const int c = CompareStr(a.StrRef(), b.StrRef());
    return c < 0 ? TVariantRelationship::vrLessThan
                 : (c > 0 ? TVariantRelationship::vrGreaterThan : TVariantRelationship::vrEqual);
  }
  const bool ba = a.VType() == varBoolean, bb = b.VType() == varBoolean;
  // With a Boolean or text on the other side True counts as 1, so it lies above False. Against a
  // number the operand conversion makes it -1, so True equals -1 and not 1.
  if ((ba && (bb || sb)) || (bb && sa)) return Rel<int>(a.AsBoolean() ? 1 : 0, b.AsBoolean() ? 1 : 0);
  const TOperand x = ToOperand(a), y = ToOperand(b);
  const bool ix = x.Kind == TNum::Int32 || x.Kind == TNum::Int64;
  const bool iy = y.Kind == TNum::Int32 || y.Kind == TNum::Int64;
  if (ix && iy) {
    // The operands hold unsigned values as signed bits, so the signs are settled first. Int64 -1
    // and the largest UInt64 have identical bits, yet only the first counts as negative and is
    // therefore less. When neither is negative, the bits are compared as unsigned.
    if (a.VType() == varUInt64 || b.VType() == varUInt64) {
      const bool negA = a.VType() != varUInt64 && x.I < 0, negB = b.VType() != varUInt64 && y.I < 0;
      if (negA != negB) return negA ? TVariantRelationship::vrLessThan : TVariantRelationship::vrGreaterThan;
      if (negA) return Rel<int64_t>(x.I, y.I);
      return Rel<uint64_t>(static_cast<uint64_t>(x.I), static_cast<uint64_t>(y.I));
    }
    return Rel<int64_t>(x.I, y.I);
  }
  // Two currencies are compared exactly on their scaled values; currency with any other kind is
  // compared as doubles.
  if (x.Kind == TNum::Currency && y.Kind == TNum::Currency) return Rel<int64_t>(x.I, y.I);
  return Rel<double>(x.AsDouble(), y.AsDouble());
}

bool VarSameValue(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
  return VarCompareValue(a, b) == TVariantRelationship::vrEqual;
}

bool operator==(const Variant& a, const Variant& b) { return VarSameValue(a, b); }
// Differs from the ordering operators for NaN: this one gives true, while ==, <, >, <= and >= all
// give false.
bool operator!=(const Variant& a, const Variant& b) { return !VarSameValue(a, b); }
bool operator<(const Variant& a, const Variant& b) {
  return VarCompareValue(a, b) == TVariantRelationship::vrLessThan;
}
bool operator>(const Variant& a, const Variant& b) {
  return VarCompareValue(a, b) == TVariantRelationship::vrGreaterThan;
}
bool operator<=(const Variant& a, const Variant& b) {
  const auto r = VarCompareValue(a, b);
  // Tests the two accepted results by name. Negating the greater-than test would wrongly accept
  // vrNotEqual, the result for NaN.
  return r == TVariantRelationship::vrLessThan || r == TVariantRelationship::vrEqual;
}
bool operator>=(const Variant& a, const Variant& b) {
  const auto r = VarCompareValue(a, b);
  return r == TVariantRelationship::vrGreaterThan || r == TVariantRelationship::vrEqual;
}

}  // namespace vemora
