#pragma once
// Opening a document or URL with the desktop's handler: the opener program ("xdg-open") is
// started with an argument vector, never through a shell, so the target is always exactly one
// argument whatever characters it holds.

#include <string>

#include "platform/rtl/UnicodeString.h"

namespace vemora {

// Starts the opener with Target as its one argument and does not wait for it; false when the
// program cannot be started or Target is empty.
bool ShellOpen(const UnicodeString& Target);
// The program ShellOpen starts (looked up in PATH when it has no "/"); empty restores "xdg-open".
void SetShellOpener(const std::string& Program);
const std::string& ShellOpener();

}  // namespace vemora
