/*
 * Wraps a TfsScript so that the report can hold it through the general TfrxReportScript type. Code
 * that needs the engine itself gets it back with frxFsScriptOf, which gives null for any other
 * kind of script. Setting a parent updates both the wrapper and the engine's script, so the two
 * chains stay in step. The report's resource texts are also fed into the script engine's messages
 * here.
 */
#include "report/frxReportScript.h"

#include <array>
#include <typeinfo>

#include "report/Resources.h"
#include "script/fs_iconst.h"
#include "script/fs_script.h"

namespace vemora {

TfrxFsReportScript::TfrxFsReportScript() : FScript(std::make_unique<TfsScript>()) {
  FScript->SetExtendedCharset(true);
  FScript->AddRTTI();
}

TfrxFsReportScript::~TfrxFsReportScript() = default;

void TfrxFsReportScript::Terminate() { FScript->Terminate(); }

void TfrxFsReportScript::SetParent(TfrxReportScript* Value) {
  TfrxReportScript::SetParent(Value);
  // A null parent, or one of another kind, reaches the engine's script as null.
  FScript->SetParent(frxFsScriptOf(Value));
}

TfsScript* frxFsScriptOf(const TfrxReportScript* Script) {
  // Asked for every expression a report evaluates: the exact class, the usual case, is told by
  // its type alone; only a derived or foreign kind needs the full cast.
  if (!Script) return nullptr;
  if (typeid(*Script) == typeid(TfrxFsReportScript)) return static_cast<const TfrxFsReportScript*>(Script)->Script();
  auto* fs = dynamic_cast<const TfrxFsReportScript*>(Script);
  return fs ? fs->Script() : nullptr;
}

std::unique_ptr<TfrxReportScript> frxNewFsReportScript(TfrxReport*) { return std::make_unique<TfrxFsReportScript>(); }

void frxInstallScriptMessages() {
  // The static's initializer runs once, so repeated calls do not register the callback again.
  static const bool installed = [] {
    frxResources().SetOnUpdateFSResources([](const TfrxResources::TfrxScriptMessages& M) {
      const std::array<UnicodeString*, 17> targets = {
          &SLangNotFound,  &SInvalidLanguage, &SIdRedeclared,    &SUnknownType,   &SIncompatibleTypes,
          &SIdUndeclared,  &SClassRequired,   &SIndexRequired,   &SStringError,   &SClassError,
          &SArrayRequired, &SVarRequired,     &SNotEnoughParams, &STooManyParams, &SLeftCantAssigned,
          &SForError,      &SEventError};
      // Texts are matched by position, so targets must keep the order of M.
      for (size_t i = 0; i < targets.size(); ++i) *targets[i] = M[i];
    });
    return true;
  }();
  (void)installed;
}

}  // namespace vemora
