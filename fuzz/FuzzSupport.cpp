/*
 * Readies a process to run report code on arbitrary input without a screen or a user. The two
 * setup functions do their work in the initialiser of a static, so calling them for each input
 * costs only a check. TInTempDir and TScriptBudget instead act per object, and must stay alive for
 * as long as the run they cover.
 */
#include "FuzzSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/forms/Application.h"
#include "platform/forms/CommonDialogs.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Form.h"
#include "platform/forms/MessageDialogs.h"
#include "report/frxExportFilter.h"
#include "report/frxReport.h"
#include "report/frxReportClasses.h"
#include "script/fs_script.h"

namespace vemora::fuzz {

void InitReport() {
  // The final 0 of setenv keeps a platform already chosen in the environment.
  static const bool done = [] {
    // Qt picture decoding and canvases need no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    frxRegisterReportClasses();
    return true;
  }();
  (void)done;
}

void ExportQuietly(TfrxReport& Report, TfrxCustomExportFilter& Filter, TStream& Output) {
  Filter.SetShowDialog(false);
  Filter.SetShowProgress(false);
  Filter.SetStream(&Output);
  Report.Export(&Filter);
}

void AnswerForUser() {
  static const bool done = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application().Initialize();
    SetMessageBoxHook([](const UnicodeString&, const UnicodeString&, uint32_t Flags) {
      // The low four bits hold the button set, the higher ones the icon and default button:
      // MB_YESNO with a question icon, 0x24, masks to 4 and answers IDYES.
      switch (Flags & 0x0F) {
        case MB_ABORTRETRYIGNORE: return IDABORT;
        case MB_YESNOCANCEL:
        case MB_YESNO: return IDYES;
        case MB_RETRYCANCEL: return IDRETRY;
        default: return IDOK;
      }
    });
    SetMessageDlgHook([](const UnicodeString&, TMsgDlgType, uint32_t) { return static_cast<int>(mrOk); });
    SetInputQueryHook([](const UnicodeString&, const UnicodeString&, UnicodeString&) { return true; });
    SetCommonDialogHook([](TCommonDialog&) { return true; });
    // Lives as long as the process: forms may be shown modally in any input.
    static TTimer* closer = new TTimer(nullptr);
    closer->SetInterval(1);
    closer->OnTimer = [](TComponent*) {
      if (TForm* form = Application().ActiveForm()) form->SetModalResult(mrCancel);
    };
    return true;
  }();
  (void)done;
}

TInTempDir::TInTempDir() {
  static const std::string dir = [] {
    char name[] = "/tmp/vemora-fuzz-XXXXXX";
    if (mkdtemp(name) == nullptr) std::abort();
    return std::string(name);
  }();
  // A descriptor is kept rather than a path, and each object has its own, so nested guards return
  // step by step.
  FBack = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (FBack < 0 || chdir(dir.c_str()) != 0) std::abort();
}

TInTempDir::~TInTempDir() {
  if (fchdir(FBack) != 0) std::abort();
  close(FBack);
}

// The handler captures this budget and Script by reference, so both must outlive the run. Time is
// checked only when a line event arrives, so one long-running line is not interrupted midway.
void TScriptBudget::Watch(TfsScript& Script) const {
  // Terminating the watched script reaches the scripts of its procedures too.
  Script.SetOnRunLine([this, &Script](TfsScript*, const UnicodeString&, const UnicodeString&) {
    if (Over()) Script.Terminate();
  });
}

}  // namespace vemora::fuzz
