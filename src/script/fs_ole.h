#pragma once
// Late-bound members of automation objects: each member name a script applies to a
// dispatch value becomes a TfsOLEHelper, resolved by name only when it runs. The objects
// come through the IDispatchLike interface; this system creates none itself (there is no
// OLE automation on Linux), so CreateOleObject raises an "OLE error".

#include "script/fs_program.h"

namespace vemora {

class TfsOLEHelper : public TfsCustomHelper {
 public:
  explicit TfsOLEHelper(const UnicodeString& AName);
  // Method call or property get with the current parameter values.
  Variant GetValue() override;
  // Property put (by reference when the value is a dispatch value).
  void SetValue(const Variant& Value) override;

  // Most arguments an access may pass, the written value of a put included.
  static constexpr int MaxArgs = 64;

 private:
  void DispatchInvoke(Variant* Result, std::vector<Variant>& Args, uint16_t Flags);
};

// The automation class registered under ProgID, as a dispatch value. Always raises
// "OLE error 80040154: <ProgID>: ..." here: automation servers do not exist on this system.
Variant fsCreateOleObject(const UnicodeString& ProgID);

}  // namespace vemora
