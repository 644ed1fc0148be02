#pragma once
// Driving windows from tests: actions that run while a modal loop runs, and where screenshots go.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/forms/Application.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Form.h"
#include "platform/forms/WindowTools.h"

namespace vemora::test {

// Runs action once the next modal loop runs (the form it shows is the active form then).
inline void WhenModal(std::function<void(TForm&)> action) {
  // Timers of earlier calls have fired by now; they go when the next one is made (or at exit).
  static std::vector<std::unique_ptr<TTimer>> timers;
  // A timer made before the application exists would never fire.
  Application();
  timers.clear();
  auto& timer = timers.emplace_back(std::make_unique<TTimer>(nullptr));
  TTimer* t = timer.get();
  t->SetInterval(1);
  t->OnTimer = [t, action](TComponent*) {
    t->SetEnabled(false);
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
