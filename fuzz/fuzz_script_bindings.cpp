// Scripts against every binding module: forms, controls, dialogs, graphics, string lists, ini
// files, the report classes and data access. The first byte picks the language (PascalScript,
// C++Script, BasicScript, JScript); the rest is the script text. Forms shown modally and the
// dialogs are answered for the user, file dialogs cancel; a run that goes on too long is
// stopped as a host would stop it. What a script writes lands in a temporary folder.

#include <chrono>

#include "FuzzSupport.h"
#include "platform/rtl/Exception.h"
#include "bindings/fs_bindings.h"
#include "script/fs_script.h"

using namespace vemora;

namespace {
const char16_t* const kLanguages[] = {u"PascalScript", u"C++Script", u"BasicScript", u"JScript"};
}  // namespace

VEMORA_FUZZ_TARGET {
  if (Size < 1) return 0;
  fuzz::InitReport();
  fuzz::AnswerForUser();
  const fuzz::TInTempDir InTemp;
  // The modules are registered once, in a parent every input's script finds them through.
  static TfsScript* const Modules = [] {
    fsInstallBindingModules();
    auto* S = new TfsScript;
    S->AddRTTI();
    return S;
  }();
  const fuzz::TScriptBudget Budget(std::chrono::milliseconds(200));
  TfsScript Script;
  Script.SetParent(Modules);
  Script.SetSyntaxType(kLanguages[Data[0] % 4]);
  Script.SetText(Utf8ToUnicode(fuzz::Bytes(Data + 1, Size - 1)));
  Budget.Watch(Script);
  try {
    if (Script.Compile()) Script.Execute();
  } catch (const Exception&) {
  }
  return 0;
}
