#pragma once
// The application object of the windowing layer. Every window, control, timer and printer
// needs a Qt application; a host that has none gets one on first use, with a static argument
// vector, living until the process ends.

#include <vector>

namespace vemora {

class TForm;

class TApplication {
 public:
  // Creates the Qt application when the process has none. Without a display (no DISPLAY,
  // WAYLAND_DISPLAY or QT_QPA_PLATFORM) the offscreen platform is chosen, so that printing
  // and drawing work in headless processes instead of aborting.
  void Initialize();
  // Lets the message queue run: pending events, timers and repaints are handled, then it
  // returns without waiting.
  void ProcessMessages();
  // Dots per inch of the primary screen (96 when there is no screen).
  int ScreenPixelsPerInch();
  // The innermost form shown modally, or null.
  TForm* ActiveForm() const { return FModalForms.empty() ? nullptr : FModalForms.back(); }

  // Kept by TForm::ShowModal.
  void PushModalForm(TForm* form) { FModalForms.push_back(form); }
  void PopModalForm(TForm* form);

 private:
  bool FOwnsQApplication = false;
  std::vector<TForm*> FModalForms;
};

// The process-wide application object, initialised.
TApplication& Application();
// Application().ProcessMessages().
void ProcessMessages();

}  // namespace vemora
