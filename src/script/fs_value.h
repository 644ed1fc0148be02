#pragma once
// The variant operations the engine performs, in one place: conversions, kind tests,
// array access and the operators, each with the behaviour the scripts rely on.

#include <cstdint>
#include <vector>

#include "platform/rtl/UnicodeString.h"
#include "platform/rtl/Variant.h"

namespace vemora {

Variant fsNull();
Variant fsEmpty();
bool fsIsNull(const Variant& V);
bool fsIsEmpty(const Variant& V);
// Kind code of the value (varInteger, varUString, varArray | varVariant ...).
int fsVarType(const Variant& V);
bool fsIsString(const Variant& V);  // 8-bit, OLE or Unicode string
bool fsIsDate(const Variant& V);
bool fsIsArray(const Variant& V);
bool fsIsBool(const Variant& V);

int32_t fsToInt(const Variant& V);
int64_t fsToInt64(const Variant& V);
double fsToFloat(const Variant& V);
bool fsToBool(const Variant& V);
UnicodeString fsToStr(const Variant& V);

// Arrays with bounds per dimension; elements start empty.
Variant fsArrayCreate(const std::vector<std::pair<int, int>>& Bounds);
int fsArrayDimCount(const Variant& V);
int fsArrayLow(const Variant& V, int Dim);   // Dim from 1
int fsArrayHigh(const Variant& V, int Dim);  // Dim from 1
// Element access; an index outside the bounds raises.
Variant fsArrayGet(const Variant& V, const int* Indexes, int Count);
void fsArrayPut(Variant& V, const int* Indexes, int Count, const Variant& Value);
// Changes the high bound of a one-dimensional array, keeping the elements that remain.
void fsArrayRedim(Variant& V, int HighBound);

Variant fsAdd(const Variant& A, const Variant& B);
Variant fsSub(const Variant& A, const Variant& B);
Variant fsMul(const Variant& A, const Variant& B);
Variant fsDivFloat(const Variant& A, const Variant& B);
Variant fsDivInt(const Variant& A, const Variant& B);
Variant fsMod(const Variant& A, const Variant& B);
Variant fsAnd(const Variant& A, const Variant& B);
Variant fsOr(const Variant& A, const Variant& B);
Variant fsXor(const Variant& A, const Variant& B);
Variant fsShl(const Variant& A, const Variant& B);
Variant fsShr(const Variant& A, const Variant& B);
Variant fsNot(const Variant& A);
Variant fsNeg(const Variant& A);
bool fsEq(const Variant& A, const Variant& B);
bool fsNe(const Variant& A, const Variant& B);
bool fsLt(const Variant& A, const Variant& B);
bool fsLe(const Variant& A, const Variant& B);
bool fsGt(const Variant& A, const Variant& B);
bool fsGe(const Variant& A, const Variant& B);

}  // namespace vemora
