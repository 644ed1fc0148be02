#pragma once
// Driving windows from tests: actions that run while a modal loop runs, and where screenshots go.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>
#include <memory>

#include <gtest/gtest.h>

#include "platform/forms/Application.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Form.h"
#include "platform/forms/WindowTools.h"

namespace vemora::test {

// Runs action once the next modal loop runs (the form it shows is the active form then).
inline void WhenModal(std::function<void(TForm&)> action) {
  // A timer only fires once the Qt application exists; a test run on its own may not have one yet.
  Application().Initialize();
  // A timer cannot be freed inside its own handler; spent timers are kept and freed at exit.
  static std::vector<std::unique_ptr<TTimer>> spent;
  spent.push_back(std::make_unique<TTimer>(nullptr));
  TTimer* timer = spent.back().get();
  timer->SetInterval(1);
  timer->OnTimer = [timer, action](TComponent*) {
    timer->SetEnabled(false);
    TForm* form = ActiveForm();
    ASSERT_NE(form, nullptr);
    action(*form);
  };
}

inline std::filesystem::path ScreenshotPath(const char* name) {
  if (const char* dir = std::getenv("VEMORA_SCREENSHOT_DIR")) return std::filesystem::path(dir) / name;
  return std::filesystem::temp_directory_path() / name;
}

}  // namespace vemora::test
