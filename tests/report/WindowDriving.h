#pragma once
// Driving windows from tests: actions that run while a modal loop runs, and where screenshots go.

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Form.h"
#include "platform/forms/WindowTools.h"

namespace vemora::test {

// Runs action once the next modal loop runs (the form it shows is the active form then).
inline void WhenModal(std::function<void(TForm&)> action) {
  auto* timer = new TTimer(nullptr);
  timer->SetInterval(1);
  timer->OnTimer = [timer, action](TComponent*) {
    timer->SetEnabled(false);
    TForm* form = ActiveForm();
    ASSERT_NE(form, nullptr);
    action(*form);
    // Freed after this handler has returned.
    auto* reaper = new TTimer(nullptr);
    reaper->SetInterval(1);
    reaper->OnTimer = [timer, reaper](TComponent*) {
      reaper->SetEnabled(false);
      delete timer;
    };
  };
}

inline std::filesystem::path ScreenshotPath(const char* name) {
  if (const char* dir = std::getenv("VEMORA_SCREENSHOT_DIR")) return std::filesystem::path(dir) / name;
  return std::filesystem::temp_directory_path() / name;
}

}  // namespace vemora::test
