#pragma once
// The variant operations the engine performs, in one place: conversions, kind tests,
// array access and the operators, each with the behaviour the scripts rely on.

#include <cstdint>
#include <climits>
#include <vector>

#include "platform/rtl/UnicodeString.h"
#include "platform/rtl/Variant.h"

namespace vemora {

inline Variant fsNull() { return Variant::Null(); }
inline Variant fsEmpty() { return Variant(); }
inline bool fsIsNull(const Variant& V) { return V.IsNull(); }
inline bool fsIsEmpty(const Variant& V) { return V.IsEmpty(); }
// Kind code of the value (varInteger, varUString, varArray | varVariant ...).
int fsVarType(const Variant& V);
bool fsIsString(const Variant& V);  // 8-bit, OLE or Unicode string
bool fsIsDate(const Variant& V);
bool fsIsArray(const Variant& V);
bool fsIsBool(const Variant& V);

inline int32_t fsToInt(const Variant& V) { return V.IsEmpty() ? 0 : V.AsInteger(); }
inline int64_t fsToInt64(const Variant& V) { return V.IsEmpty() ? 0 : V.AsInt64(); }
double fsToFloat(const Variant& V);
inline bool fsToBool(const Variant& V) { return V.IsEmpty() ? false : V.AsBoolean(); }
UnicodeString fsToStr(const Variant& V);

// Arrays with bounds per dimension; elements start empty.
Variant fsArrayCreate(const std::vector<std::pair<int, int>>& Bounds);
// Sizes a script asks for (string lengths, array elements) beyond these are taken as more than
// memory can hold: fsCheckSize raises std::bad_alloc (which ends as the script's "Out of
// memory") before anything is allocated. Trying instead would make a sanitizer build abort
// and lets an overcommitting system hand out gigabytes to one script.
constexpr int64_t kfsMaxStringLength = int64_t(1) << 28;
constexpr int64_t kfsMaxArrayElements = int64_t(1) << 24;
void fsCheckSize(int64_t Count, int64_t Limit);
// The element count of an array with these bounds (pairs of low, high), checked.
void fsCheckArrayBounds(const std::vector<int>& Bounds);
int fsArrayDimCount(const Variant& V);
int fsArrayLow(const Variant& V, int Dim);   // Dim from 1
int fsArrayHigh(const Variant& V, int Dim);  // Dim from 1
// Element access; an index outside the bounds raises.
Variant fsArrayGet(const Variant& V, const int* Indexes, int Count);
void fsArrayPut(Variant& V, const int* Indexes, int Count, const Variant& Value);
// Changes the high bound of a one-dimensional array, keeping the elements that remain.
void fsArrayRedim(Variant& V, int HighBound);

// Sets. A set-typed value is a bit mask, and each member of a set type is registered as its own
// bit (AddEnumSet: 1, 2, 4 ...). A set constructor ([a, b, c..d]) evaluates to an array whose
// entries are the members, with a null entry between the two bounds of a range; written to a
// set, or meeting one in an operator, it stands for the union of its members' bits, a range
// for every bit from its low to its high member.
int64_t fsSetToMask(const Variant& Set);
// The value a set-typed target (property, variable, parameter) stores: a set constructor's
// array becomes its mask, anything else stays as it is.
Variant fsSetValue(const Variant& Value);
// An array operand of + - * = <> (a set constructor) makes the operator work on sets:
// union, difference, intersection and equality of masks. The other operand is a mask or a
// set constructor too.
inline bool fsIsSetOperation(const Variant& A, const Variant& B) {
  return (A.IsArray() || B.IsArray()) && (A.IsArray() || A.IsOrdinal()) && (B.IsArray() || B.IsOrdinal());
}
Variant fsSetUnion(const Variant& A, const Variant& B);
Variant fsSetDifference(const Variant& A, const Variant& B);
Variant fsSetIntersection(const Variant& A, const Variant& B);
// Whether Member's bits are all in the mask Set (the right operand of "in" that is no
// set constructor).
bool fsSetContains(const Variant& Set, const Variant& Member);

// The operators. Two 32-bit integers, by far the commonest operands, are handled inline
// with the results the variant operators give; everything else goes to them.
namespace fsdetail {
inline bool BothInt(const Variant& A, const Variant& B) { return A.VType() == varInteger && B.VType() == varInteger; }
// A 32-bit result, or a double when + - * overflow 32 bits.
inline Variant Int32OrDouble(int64_t V) {
  if (V >= INT32_MIN && V <= INT32_MAX) return Variant(static_cast<int>(V));
  return Variant(static_cast<double>(V));
}
}  // namespace fsdetail

inline Variant fsAdd(const Variant& A, const Variant& B) {
  if (fsdetail::BothInt(A, B)) return fsdetail::Int32OrDouble(int64_t{A.AsInteger()} + B.AsInteger());
  if (fsIsSetOperation(A, B)) return fsSetUnion(A, B);
  return VarAdd(A, B);
}
inline Variant fsSub(const Variant& A, const Variant& B) {
  if (fsdetail::BothInt(A, B)) return fsdetail::Int32OrDouble(int64_t{A.AsInteger()} - B.AsInteger());
  if (fsIsSetOperation(A, B)) return fsSetDifference(A, B);
  return VarSub(A, B);
}
inline Variant fsMul(const Variant& A, const Variant& B) {
  if (fsdetail::BothInt(A, B)) return fsdetail::Int32OrDouble(int64_t{A.AsInteger()} * B.AsInteger());
  if (fsIsSetOperation(A, B)) return fsSetIntersection(A, B);
  return VarMul(A, B);
}
Variant fsDivFloat(const Variant& A, const Variant& B);
Variant fsDivInt(const Variant& A, const Variant& B);
inline Variant fsMod(const Variant& A, const Variant& B) {
  if (fsdetail::BothInt(A, B) && B.AsInteger() != 0) {
    const int32_t D = B.AsInteger();
    return Variant(D == -1 ? 0 : A.AsInteger() % D);
  }
  return VarMod(A, B);
}
Variant fsAnd(const Variant& A, const Variant& B);
Variant fsOr(const Variant& A, const Variant& B);
Variant fsXor(const Variant& A, const Variant& B);
Variant fsShl(const Variant& A, const Variant& B);
Variant fsShr(const Variant& A, const Variant& B);
Variant fsNot(const Variant& A);
Variant fsNeg(const Variant& A);
inline bool fsEq(const Variant& A, const Variant& B) {
  if (fsdetail::BothInt(A, B)) return A.AsInteger() == B.AsInteger();
  if (fsIsSetOperation(A, B)) return fsSetToMask(A) == fsSetToMask(B);
  return A == B;
}
inline bool fsNe(const Variant& A, const Variant& B) { return !fsEq(A, B); }
inline bool fsLt(const Variant& A, const Variant& B) {
  return fsdetail::BothInt(A, B) ? A.AsInteger() < B.AsInteger() : A < B;
}
inline bool fsLe(const Variant& A, const Variant& B) {
  return fsdetail::BothInt(A, B) ? A.AsInteger() <= B.AsInteger() : A <= B;
}
inline bool fsGt(const Variant& A, const Variant& B) {
  return fsdetail::BothInt(A, B) ? A.AsInteger() > B.AsInteger() : A > B;
}
inline bool fsGe(const Variant& A, const Variant& B) {
  return fsdetail::BothInt(A, B) ? A.AsInteger() >= B.AsInteger() : A >= B;
}

}  // namespace vemora
