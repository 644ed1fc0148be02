/*
 * Runs one named member of an automation object for a script. GetValue and SetValue gather the
 * parameter values into an argument list, and DispatchInvoke checks the count and the object, asks
 * the object for the member's id by name and then invokes it. Failures at these steps surface as
 * one exception text carrying a code, the member name and a reason.
 */
#include "script/fs_ole.h"

#include "platform/rtl/Exception.h"
#include "script/fs_value.h"

namespace vemora {

namespace {

constexpr uint32_t DISP_E_UNKNOWNNAME = 0x80020006;
constexpr uint32_t DISP_E_EXCEPTION = 0x80020009;
constexpr uint32_t DISP_E_BADPARAMCOUNT = 0x8002000E;
constexpr uint32_t REGDB_E_CLASSNOTREG = 0x80040154;

UnicodeString Hex8(uint32_t Code) {
  static const char Digits[] = "0123456789ABCDEF";
  UnicodeString R(8, u'0');
  for (int i = 7; i >= 0; --i, Code >>= 4) R[i] = Digits[Code & 15];
  return R;
}

[[noreturn]] void RaiseOleError(uint32_t Code, const UnicodeString& Name, const UnicodeString& Text) {
  throw Exception(u"OLE error " + Hex8(Code) + u": " + Name + u": " + Text);
}

}  // namespace

TfsOLEHelper::TfsOLEHelper(const UnicodeString& AName) : TfsCustomHelper(AName, fvtVariant, u"") {}

void TfsOLEHelper::DispatchInvoke(Variant* Result, std::vector<Variant>& Args, uint16_t Flags) {
  if (static_cast<int>(Args.size()) > MaxArgs)
    RaiseOleError(DISP_E_BADPARAMCOUNT, Name(), u"Too many arguments");
  if (fsIsEmpty(FParentValue)) RaiseOleError(DISP_E_EXCEPTION, Name(), u"The variable holds no object");
  // Two checks are needed: the variable may hold nothing at all, or hold a value that yields no
  // dispatch object.
  std::shared_ptr<IDispatchLike> Disp = FParentValue.AsDispatch();
  if (!Disp) RaiseOleError(DISP_E_EXCEPTION, Name(), u"The variable holds no object");
  int32_t DispId;
  try {
    DispId = Disp->GetIDOfName(Name());
  } catch (const Exception& E) {
    RaiseOleError(DISP_E_UNKNOWNNAME, Name(), E.Message());
  }
  try {
    Disp->Invoke(DispId, Flags, Args, Result);
  } catch (const Exception& E) {
    RaiseOleError(DISP_E_EXCEPTION, Name(), E.Message());
  }
}

Variant TfsOLEHelper::GetValue() {
  std::vector<Variant> Args;
  for (int i = 0; i < Count(); ++i) Args.push_back(GetParam(i)->Value());
  Variant Result;
  // Flags 3 joins method call and property get, since the script syntax does not tell them apart;
  // with no result wanted it is a plain method call, 1.
  if (FNeedResult) DispatchInvoke(&Result, Args, 3);
  else DispatchInvoke(nullptr, Args, 1);
  // Drops the helper's hold on the object after a successful call; EvaluatePath sets the parent
  // value afresh before the next use.
  FParentValue = fsNull();
  return Result;
}

void TfsOLEHelper::SetValue(const Variant& Value) {
  std::vector<Variant> Args;
  for (int i = 0; i < Count(); ++i) Args.push_back(GetParam(i)->Value());
  Args.push_back(Value);
  DispatchInvoke(nullptr, Args, fsVarType(Value) == varDispatch ? 8 : 4);
  FParentValue = fsNull();
}

Variant fsCreateOleObject(const UnicodeString& ProgID) {
  RaiseOleError(REGDB_E_CLASSNOTREG, ProgID, u"OLE automation is not available on this system");
}

}  // namespace vemora
