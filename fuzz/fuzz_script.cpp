// The script compiler and runner of one language (VEMORA_FUZZ_LANGUAGE), with the library. A run
// is stopped by Terminate after a short time budget, as a host would stop an endless script.

#include <chrono>

#include "FuzzSupport.h"
#include "platform/rtl/Exception.h"
#include "script/fs_script.h"

using namespace vemora;

namespace {
const char16_t* const kLanguages[] = {u"PascalScript", u"C++Script", u"BasicScript", u"JScript"};
}  // namespace

VEMORA_FUZZ_TARGET {
  const fuzz::TScriptBudget Budget(std::chrono::milliseconds(200));
  TfsScript script;
  script.AddRTTI();
  script.SetSyntaxType(kLanguages[VEMORA_FUZZ_LANGUAGE]);
  script.SetText(Utf8ToUnicode(fuzz::Bytes(Data, Size)));
  Budget.Watch(script);
  try {
    if (script.Compile()) script.Execute();
  } catch (const Exception&) {
  }
  return 0;
}
