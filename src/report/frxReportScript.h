#pragma once
// The report's script: the script engine's TfsScript behind the report's TfrxReportScript
// interface. frxReportScriptFactory() gives reports this kind unless a host installs another.
// The script is made with extended identifier characters and every binding module (AddRTTI).

#include <memory>

#include "report/frxInterfaces.h"

namespace vemora {

class TfsScript;

class TfrxFsReportScript : public TfrxReportScript {
 public:
  TfrxFsReportScript();
  ~TfrxFsReportScript() override;

  // Stops the running script at its next statement.
  void Terminate() override;
  // Also links the engine scripts (a parent of another kind gives the engine script none).
  void SetParent(TfrxReportScript* Value) override;

  TfsScript* Script() const { return FScript.get(); }

 private:
  std::unique_ptr<TfsScript> FScript;
};

// The engine script behind a report script; none for a script of another kind or none.
TfsScript* frxFsScriptOf(const TfrxReportScript* Script);
// The factory reports use by default.
std::unique_ptr<TfrxReportScript> frxNewFsReportScript(TfrxReport* Report);

// Points the script engine's compile messages at the string resources, once per process: the
// seventeen texts then follow the loaded string table (Russian by default).
void frxInstallScriptMessages();

}  // namespace vemora
