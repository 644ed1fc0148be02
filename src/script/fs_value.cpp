/*
 * Connects script values to the platform's Variant: type tests, conversions, sets, arrays and
 * operators. A set is a 64-bit mask or an array of members; the set operators reduce both operands
 * with fsSetToMask, combine the bits and wrap the result with MaskValue. Array creation and
 * resizing check the element count before calling the platform, and the arithmetic and logical
 * operators pass straight through to it.
 */
#include "script/fs_value.h"

#include <new>

#include "platform/rtl/Exception.h"

namespace vemora {

int fsVarType(const Variant& V) { return V.VType(); }
bool fsIsString(const Variant& V) { return V.IsString(); }
bool fsIsDate(const Variant& V) { return V.VType() == varDate; }
bool fsIsArray(const Variant& V) { return V.IsArray(); }
bool fsIsBool(const Variant& V) { return V.VType() == varBoolean; }

// An empty value counts as zero and is not handed to the conversion.
double fsToFloat(const Variant& V) { return V.IsEmpty() ? 0.0 : V.AsDouble(); }
UnicodeString fsToStr(const Variant& V) {
  if (V.IsEmpty()) return UnicodeString();
  // A value that is already a string skips the general conversion.
  if (V.IsString()) return V.StrRef();
  return V.AsString();
}

namespace {

Variant MaskValue(int64_t Mask) {
  // Kept in 32 bits when it fits, as integer literals are; a mask with bit 31 set, 2147483648,
  // needs the 64-bit form.
  if (Mask >= INT32_MIN && Mask <= INT32_MAX) return Variant(static_cast<int32_t>(Mask));
  return Variant(Mask);
}

// Every single bit from the mask Low to the mask High.
int64_t RangeMask(int64_t Low, int64_t High) {
  int64_t Mask = 0;
  // Stops at bit 62, because bit 63 is the sign and would compare as negative. Low 2 and High 16
  // give 2 + 4 + 8 + 16 = 30; a Low above High gives 0.
  for (int Bit = 0; Bit < 63; ++Bit) {
    const int64_t B = int64_t{1} << Bit;
    if (B >= Low && B <= High) Mask |= B;
  }
  return Mask;
}

}  // namespace

int64_t fsSetToMask(const Variant& Set) {
  // Ends the recursion: a plain value is its own mask and Null is the empty set.
  if (!Set.IsArray()) return fsIsNull(Set) ? 0 : fsToInt64(Set);
  if (fsArrayDimCount(Set) != 1) throw EVariantError("Invalid set");
  const int Low = fsArrayLow(Set, 1), High = fsArrayHigh(Set, 1);
  auto Entry = [&](int i) { return fsArrayGet(Set, &i, 1); };
  int64_t Mask = 0;
  for (int i = Low; i <= High; ++i) {
    const Variant Member = Entry(i);
    if (fsIsNull(Member)) continue;  // a stray range marker
    // A member may itself be a set array, so it is reduced the same way.
    const int64_t Bits = fsSetToMask(Member);
    // a null entry marks a range; one without a high bound stands for its low member alone
    if (i + 2 <= High && fsIsNull(Entry(i + 1))) {
      // The array 1, Null, 4 gives the range mask 1 + 2 + 4 = 7.
      Mask |= RangeMask(Bits, fsSetToMask(Entry(i + 2)));
      // Steps over the marker and the high bound; the loop's own increment then reaches the next
      // member.
      i += 2;
    } else {
      Mask |= Bits;
    }
  }
  return Mask;
}

Variant fsSetValue(const Variant& Value) { return Value.IsArray() ? MaskValue(fsSetToMask(Value)) : Value; }

Variant fsSetUnion(const Variant& A, const Variant& B) { return MaskValue(fsSetToMask(A) | fsSetToMask(B)); }
Variant fsSetDifference(const Variant& A, const Variant& B) { return MaskValue(fsSetToMask(A) & ~fsSetToMask(B)); }
Variant fsSetIntersection(const Variant& A, const Variant& B) {
  return MaskValue(fsSetToMask(A) & fsSetToMask(B));
}

bool fsSetContains(const Variant& Set, const Variant& Member) {
  const int64_t Bits = fsSetToMask(Member);
  // All bits of Member must be present: set 6 contains 2 but not 3. An empty Member would pass
  // that test for any set, so it is excluded first.
  return Bits != 0 && (fsSetToMask(Set) & Bits) == Bits;
}

void fsCheckSize(int64_t Count, int64_t Limit) {
  // An oversized request fails the way a failed allocation does; a Count equal to Limit is
  // allowed.
  if (Count > Limit) throw std::bad_alloc();
}

void fsCheckArrayBounds(const std::vector<int>& Bounds) {
  int64_t Count = 1;
  for (size_t i = 0; i + 1 < Bounds.size(); i += 2) {
    // Widened before subtracting, since the distance between two int bounds can exceed an int.
    const int64_t N = int64_t(Bounds[i + 1]) - Bounds[i] + 1;
    if (N <= 0) return;  // an empty array; its creation reports any other fault
    Count *= N;
    // Checked after each dimension, so the running product is limited before the next
    // multiplication.
    fsCheckSize(Count, kfsMaxArrayElements);
  }
}

// Flattens the pairs into the low, high, low, high order that both the size check and the platform
// call take.
Variant fsArrayCreate(const std::vector<std::pair<int, int>>& Bounds) {
  std::vector<int> B;
  for (auto& P : Bounds) {
    B.push_back(P.first);
    B.push_back(P.second);
  }
  fsCheckArrayBounds(B);
  return VarArrayCreate(B, varVariant);
}
// A value that is no array reports 0 dimensions, so callers can test it before asking for bounds.
int fsArrayDimCount(const Variant& V) { return V.IsArray() ? VarArrayDimCount(V) : 0; }
int fsArrayLow(const Variant& V, int Dim) { return VarArrayLowBound(V, Dim); }
int fsArrayHigh(const Variant& V, int Dim) { return VarArrayHighBound(V, Dim); }
Variant fsArrayGet(const Variant& V, const int* Indexes, int Count) {
  // Indexes must point to at least Count values, one for each dimension.
  return VarArrayGet(V, std::vector<int>(Indexes, Indexes + Count));
}
void fsArrayPut(Variant& V, const int* Indexes, int Count, const Variant& Value) {
  VarArrayPut(V, Value, std::vector<int>(Indexes, Indexes + Count));
}
void fsArrayRedim(Variant& V, int HighBound) {
  // The new size is counted from the existing low bound; a value that is no array skips the check
  // and goes to the platform call as it is.
  if (V.IsArray()) fsCheckSize(int64_t(HighBound) - VarArrayLowBound(V, 1) + 1, kfsMaxArrayElements);
  VarArrayRedim(V, HighBound);
}

Variant fsDivFloat(const Variant& A, const Variant& B) { return VarRDiv(A, B); }
Variant fsDivInt(const Variant& A, const Variant& B) { return VarIntDiv(A, B); }
Variant fsAnd(const Variant& A, const Variant& B) { return VarAnd(A, B); }
Variant fsOr(const Variant& A, const Variant& B) { return VarOr(A, B); }
Variant fsXor(const Variant& A, const Variant& B) { return VarXor(A, B); }
Variant fsShl(const Variant& A, const Variant& B) { return VarShl(A, B); }
Variant fsShr(const Variant& A, const Variant& B) { return VarShr(A, B); }
Variant fsNot(const Variant& A) { return VarNot(A); }
Variant fsNeg(const Variant& A) { return VarNeg(A); }

}  // namespace vemora
