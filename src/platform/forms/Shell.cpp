#include "platform/forms/Shell.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <cerrno>
#include <thread>

#include "platform/forms/Desktop.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/SysUtils.h"

extern char** environ;

namespace vemora {

namespace {
std::string& OpenerProgram() {
  static std::string program = "xdg-open";
  return program;
}

// Says that Target could not be opened, and why, in a message box of the application.
void ReportOpenFailure(const UnicodeString& Target, const UnicodeString& Reason) {
  MessageBox(u"Не удалось открыть \"" + Target + u"\": " + Reason, ApplicationTitle(), MB_OK | MB_ICONERROR);
}
}  // namespace

void SetShellOpener(const std::string& Program) { OpenerProgram() = Program.empty() ? "xdg-open" : Program; }
const std::string& ShellOpener() { return OpenerProgram(); }

bool ShellOpen(const UnicodeString& Target) {
  if (Target.empty()) return false;
  const std::string program = OpenerProgram();
  const std::string target = UnicodeToUtf8(Target);
  // The target goes in as one element of the argument vector; no shell ever parses it.
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(target.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
    ReportOpenFailure(Target, u"программа " + Utf8ToUnicode(program) +
                                  u" не найдена (в Debian она входит в пакет xdg-utils).");
    return false;
  }
  // The opener is reaped in the background so that no zombie stays behind; when it could not
  // open the target, the window thread says so.
  std::thread([pid, Target, program] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    const UnicodeString reason = u"программа " + Utf8ToUnicode(program) + u" завершилась с ошибкой" +
                                 (WIFEXITED(status) ? u" (код " + IntToStr(WEXITSTATUS(status)) + u")." : u".");
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, [Target, reason] { ReportOpenFailure(Target, reason); }, Qt::QueuedConnection);
  }).detach();
  return true;
}

}  // namespace vemora
