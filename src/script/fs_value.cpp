#include "script/fs_value.h"

namespace vemora {

int fsVarType(const Variant& V) { return V.VType(); }
bool fsIsString(const Variant& V) { return V.IsString(); }
bool fsIsDate(const Variant& V) { return V.VType() == varDate; }
bool fsIsArray(const Variant& V) { return V.IsArray(); }
bool fsIsBool(const Variant& V) { return V.VType() == varBoolean; }

double fsToFloat(const Variant& V) { return V.IsEmpty() ? 0.0 : V.AsDouble(); }
UnicodeString fsToStr(const Variant& V) {
  if (V.IsEmpty()) return UnicodeString();
  if (V.IsString()) return V.StrRef();
  return V.AsString();
}

Variant fsArrayCreate(const std::vector<std::pair<int, int>>& Bounds) {
  std::vector<int> B;
  for (auto& P : Bounds) {
    B.push_back(P.first);
    B.push_back(P.second);
  }
  return VarArrayCreate(B, varVariant);
}
int fsArrayDimCount(const Variant& V) { return V.IsArray() ? VarArrayDimCount(V) : 0; }
int fsArrayLow(const Variant& V, int Dim) { return VarArrayLowBound(V, Dim); }
int fsArrayHigh(const Variant& V, int Dim) { return VarArrayHighBound(V, Dim); }
Variant fsArrayGet(const Variant& V, const int* Indexes, int Count) {
  return VarArrayGet(V, std::vector<int>(Indexes, Indexes + Count));
}
void fsArrayPut(Variant& V, const int* Indexes, int Count, const Variant& Value) {
  VarArrayPut(V, Value, std::vector<int>(Indexes, Indexes + Count));
}
void fsArrayRedim(Variant& V, int HighBound) { VarArrayRedim(V, HighBound); }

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
