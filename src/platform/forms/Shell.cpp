#include "platform/forms/Shell.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace vemora {

namespace {
std::string& OpenerProgram() {
  static std::string program = "xdg-open";
  return program;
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
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // The opener is reaped in the background so that no zombie stays behind.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace vemora
