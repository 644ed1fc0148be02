#pragma once
// The value type of scripts and report expressions: a tagged value with the kind codes,
// conversions and operators that scripts rely on. Objects travel as 64-bit integers holding
// the object reference. Arrays are copied by value, like every other kind.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/rtl/UnicodeString.h"

namespace vemora {

using TVarType = uint16_t;

// Kind codes, as scripts see them through VarType.
enum : TVarType {
  varEmpty = 0x0000,
  varNull = 0x0001,
  varSmallint = 0x0002,
  varInteger = 0x0003,
  varSingle = 0x0004,
  varDouble = 0x0005,
  varCurrency = 0x0006,
  varDate = 0x0007,
  varOleStr = 0x0008,
  varDispatch = 0x0009,
  varError = 0x000A,
  varBoolean = 0x000B,
  varVariant = 0x000C,
  varUnknown = 0x000D,
  varShortInt = 0x0010,
  varByte = 0x0011,
  varWord = 0x0012,
  varLongWord = 0x0013,
  varInt64 = 0x0014,
  varUInt64 = 0x0015,
  varStrArg = 0x0048,
  varString = 0x0100,   // 8-bit string (held here as UTF-16 text; the kind is what matters)
  varAny = 0x0101,
  varUString = 0x0102,  // Unicode string: the kind of every string literal
  varTypeMask = 0x0FFF,
  varArray = 0x2000,
  varByRef = 0x4000,
};

class Variant;

// Stand-in for an automation object's dispatch interface (there is no OLE on Linux; nothing
// in the system creates one, but the kind and its late-bound calls keep their shape).
class IDispatchLike {
 public:
  virtual ~IDispatchLike() = default;
  // Dispatch identifier of a member name; raises when the object has no such member.
  virtual int32_t GetIDOfName(const UnicodeString& name) = 0;
  // Calls member dispId. args are in call order; flags as in automation (1 method, 2 get,
  // 4 put, 8 put by reference). result is null when the caller needs none.
  virtual void Invoke(int32_t dispId, uint16_t flags, std::vector<Variant>& args, Variant* result) = 0;
};

// Result of VarCompareValue.
enum class TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

struct VarArrayData;

class Variant {
 public:
  Variant() noexcept {}
  // Copies, moves and destruction are inline: script interpreters create and drop
  // variants by the million, nearly all of them plain numbers.
  Variant(const Variant& other) : FType(other.FType) {
    FInt = other.FInt;
    if (!other.IsPlain()) CopyParts(other);
  }
  Variant(Variant&& other) noexcept : FType(other.FType), FArray(other.FArray) {
    FInt = other.FInt;
    if (!other.IsPlain()) {
      FStr = std::move(other.FStr);
      FDisp = std::move(other.FDisp);
    }
    other.FArray = nullptr;
    other.FType = varEmpty;
    other.FInt = 0;
  }
  Variant& operator=(const Variant& other) {
    if (IsPlain() && other.IsPlain()) {
      FType = other.FType;
      FInt = other.FInt;
    } else if (this != &other) {
      Variant copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  Variant& operator=(Variant&& other) noexcept {
    if (IsPlain() && other.IsPlain() && this != &other) {
      FType = other.FType;
      FInt = other.FInt;
      other.FType = varEmpty;
      other.FInt = 0;
      return *this;
    }
    return MoveAssignParts(std::move(other));
  }
  ~Variant() {
    if (FArray) FreeArray(FArray);
  }

  Variant(bool v) : FType(varBoolean) { FInt = v ? 1 : 0; }
  Variant(signed char v) : FType(varShortInt) { FInt = v; }
  Variant(unsigned char v) : FType(varByte) { FInt = v; }
  Variant(short v) : FType(varSmallint) { FInt = v; }
  Variant(unsigned short v) : FType(varWord) { FInt = v; }
  Variant(int v) : FType(varInteger) { FInt = v; }
  Variant(unsigned int v) : FType(varLongWord) { FInt = v; }
  Variant(long v) : FType(varInt64) { FInt = v; }
  Variant(long long v) : FType(varInt64) { FInt = v; }
  Variant(unsigned long v) : FType(varUInt64) { FInt = static_cast<int64_t>(v); }
  Variant(unsigned long long v) : FType(varUInt64) { FInt = static_cast<int64_t>(v); }
  Variant(float v) : FType(varSingle) { FDouble = v; }
  Variant(double v) : FType(varDouble) { FDouble = v; }
  Variant(char) = delete;  // ambiguous: a byte or a character? Say which.
  Variant(char16_t c) : FType(varUString), FStr(1, c) {}
  // Strings become the Unicode string kind (258), like script literals.
  Variant(UnicodeString s) : FType(varUString), FStr(std::move(s)) {}
  Variant(UnicodeStringView s) : FType(varUString), FStr(s) {}
  Variant(const char16_t* s) : FType(varUString), FStr(s) {}
  // UTF-8 text.
  Variant(const char* utf8) : FType(varUString), FStr(Utf8ToUnicode(utf8)) {}
  Variant(const std::string& utf8) : FType(varUString), FStr(Utf8ToUnicode(utf8)) {}
  // A pointer would silently become a Boolean; objects go through FromObject.
  template <class T>
  Variant(T*) = delete;

  static Variant Null() { Variant v; v.FType = varNull; return v; }
  static Variant FromDate(double dateTime) { Variant v; v.FType = varDate; v.FDouble = dateTime; return v; }
  // Currency given as its scaled 64-bit value (units of 1/10000).
  static Variant FromCurrencyScaled(int64_t scaled) { Variant v; v.FType = varCurrency; v.FInt = scaled; return v; }
  // Currency from a float, rounded to four decimals (halves to even).
  static Variant FromCurrency(double value);
  static Variant FromOleStr(UnicodeString s);
  static Variant FromAnsiString(UnicodeString s);  // the 8-bit string kind (256)
  static Variant FromDispatch(std::shared_ptr<IDispatchLike> disp);
  // An object reference travels as a 64-bit integer.
  static Variant FromObject(const void* object) {
    return Variant(static_cast<long long>(reinterpret_cast<intptr_t>(object)));
  }

  TVarType VType() const noexcept { return FType; }
  bool IsEmpty() const noexcept { return FType == varEmpty; }
  bool IsNull() const noexcept { return FType == varNull; }
  bool IsArray() const noexcept { return (FType & varArray) != 0; }
  // OLE string, 8-bit string or Unicode string.
  bool IsString() const noexcept { return FType == varOleStr || FType == varString || FType == varUString; }
  // Integer kinds of 8 to 64 bits, signed or unsigned (not Boolean).
  bool IsOrdinal() const noexcept;
  // Single, double, currency (a date is not a float here, as in VarIsFloat).
  bool IsFloat() const noexcept { return FType == varSingle || FType == varDouble || FType == varCurrency; }
  bool IsNumeric() const noexcept { return IsOrdinal() || IsFloat(); }

  // Conversions with the variant rules; failures raise EVariantError
  // "Could not convert variant of type (X) into type (Y)". Null raises too (use VarToStr for text).
  int32_t AsInteger() const {  // floats round halves to even; out of range raises
    return FType == varInteger ? static_cast<int32_t>(FInt) : AsIntegerSlow();
  }
  int64_t AsInt64() const { return FType == varInteger || FType == varInt64 ? FInt : AsInt64Slow(); }
  uint64_t AsUInt64() const;
  double AsDouble() const;
  double AsDate() const;       // as AsDouble, for the date kind
  int64_t AsCurrency() const;  // scaled by 10000
  // numbers: non-zero; text: "True"/"False" (any case) or a number
  bool AsBoolean() const { return FType == varBoolean ? FInt != 0 : AsBooleanSlow(); }
  UnicodeString AsString() const;  // Boolean gives "True"/"False"; Null raises
  std::shared_ptr<IDispatchLike> AsDispatch() const;
  template <class T>
  T* AsObject() const { return reinterpret_cast<T*>(static_cast<intptr_t>(AsInt64())); }

  // Direct access to the stored text of a string kind (no conversion); empty for other kinds.
  const UnicodeString& StrRef() const noexcept { return FStr; }
  // Appends to the text of a varUString value in its own buffer (amortised growth): the same
  // value as VarAdd of it and a string, without copying what is already there.
  void AppendToUString(UnicodeStringView text) { FStr.append(text); }

  // Array elements (any dimension count). Indices outside the bounds raise EVariantError
  // "Variant or safe array index out of bounds"; a non-array raises "Invalid variant operation".
  Variant& Item(int index);
  const Variant& Item(int index) const;
  Variant& Item(const std::vector<int>& indices);
  const Variant& Item(const std::vector<int>& indices) const;

 private:
  friend struct VariantAccess;
  void Clear() noexcept;
  // A kind whose whole value is the kind and the number: no text, interface or array can
  // be attached (only the string kinds carry FStr, varDispatch FDisp, array kinds FArray).
  bool IsPlain() const noexcept {
    constexpr uint32_t kWithParts = (1u << varOleStr) | (1u << varDispatch);
    return FType < 32 && ((kWithParts >> FType) & 1u) == 0;
  }
  void CopyParts(const Variant& other);
  Variant& MoveAssignParts(Variant&& other) noexcept;
  static VarArrayData* CloneArray(const VarArrayData* data);
  static void FreeArray(VarArrayData* data) noexcept;
  int32_t AsIntegerSlow() const;
  int64_t AsInt64Slow() const;
  bool AsBooleanSlow() const;

  TVarType FType = varEmpty;
  union {
    int64_t FInt = 0;  // integers, Boolean (0/1), currency (scaled)
    double FDouble;    // single, double, date
  };
  UnicodeString FStr;
  std::shared_ptr<IDispatchLike> FDisp;
  VarArrayData* FArray = nullptr;  // owned; copied with the variant
};

// --- kind tests and conversions -------------------------------------------------------------
inline TVarType VarType(const Variant& v) { return v.VType(); }
inline bool VarIsNull(const Variant& v) { return v.IsNull(); }
inline bool VarIsEmpty(const Variant& v) { return v.IsEmpty(); }
inline bool VarIsStr(const Variant& v) { return v.IsString(); }
inline bool VarIsOrdinal(const Variant& v) { return v.IsOrdinal(); }
inline bool VarIsFloat(const Variant& v) { return v.IsFloat(); }
inline bool VarIsNumeric(const Variant& v) { return v.IsNumeric(); }
inline bool VarIsArray(const Variant& v) { return v.IsArray(); }
// Text of any value: Null and empty give the empty text, Boolean "True"/"False", floats through
// FloatToStr, dates through DateTimeToStr, all with the format settings.
UnicodeString VarToStr(const Variant& v);
UnicodeString VarToStrDef(const Variant& v, const UnicodeString& def);
// The value converted to another kind (varArray kinds excluded).
Variant VarAsType(const Variant& v, TVarType type);
// Kind name as in conversion messages: "Integer", "Double", "UnicodeString", "Array Integer"...
UnicodeString VarTypeAsText(TVarType type);

// --- arrays ---------------------------------------------------------------------------------
// bounds holds a low and a high bound per dimension; elements start empty (or as zero of
// elementType for the numeric kinds). elementType is recorded in the kind (varArray | type).
Variant VarArrayCreate(const std::vector<int>& bounds, TVarType elementType);
// A one-dimensional array of variants indexed from 0.
Variant VarArrayOf(const std::vector<Variant>& values);
int VarArrayDimCount(const Variant& a);
int VarArrayLowBound(const Variant& a, int dim);   // dim from 1
int VarArrayHighBound(const Variant& a, int dim);  // dim from 1
// Changes the high bound of the last dimension, keeping the elements that remain.
void VarArrayRedim(Variant& a, int highBound);
Variant VarArrayGet(const Variant& a, const std::vector<int>& indices);
void VarArrayPut(Variant& a, const Variant& value, const std::vector<int>& indices);

// --- operators ------------------------------------------------------------------------------
// Arithmetic follows the script rules: Null in, Null out; strings meet numbers as doubles;
// 32-bit overflow of + - * gives a double; "/" always a double; Boolean counts as -1/0.
Variant operator+(const Variant& a, const Variant& b);
Variant operator-(const Variant& a, const Variant& b);
Variant operator*(const Variant& a, const Variant& b);
Variant operator/(const Variant& a, const Variant& b);  // x/0 raises EZeroDivide
Variant operator-(const Variant& a);
Variant VarAdd(const Variant& a, const Variant& b);
Variant VarSub(const Variant& a, const Variant& b);
Variant VarMul(const Variant& a, const Variant& b);
Variant VarRDiv(const Variant& a, const Variant& b);
Variant VarIntDiv(const Variant& a, const Variant& b);  // div: by zero raises EDivByZero
Variant VarMod(const Variant& a, const Variant& b);     // mod: by zero raises EDivByZero
Variant VarShl(const Variant& a, const Variant& b);
Variant VarShr(const Variant& a, const Variant& b);
// and/or: three-valued with Null; logical on two Booleans; bitwise otherwise.
Variant VarAnd(const Variant& a, const Variant& b);
Variant VarOr(const Variant& a, const Variant& b);
Variant VarXor(const Variant& a, const Variant& b);
Variant VarNot(const Variant& a);
Variant VarNeg(const Variant& a);

// Comparison: two Nulls are equal; Null lies below every other value; strings compare
// case-sensitively by code unit; a string met by a number compares as a number.
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b);
bool VarSameValue(const Variant& a, const Variant& b);  // "=": false for Null against non-Null
bool operator==(const Variant& a, const Variant& b);
bool operator!=(const Variant& a, const Variant& b);
bool operator<(const Variant& a, const Variant& b);
bool operator>(const Variant& a, const Variant& b);
bool operator<=(const Variant& a, const Variant& b);
bool operator>=(const Variant& a, const Variant& b);

}  // namespace vemora
