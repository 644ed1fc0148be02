#pragma once
// The application object of the windowing layer. Every window, control, timer and printer
// needs a Qt application; a host that has none gets one on first use, with a static argument
// vector, living until the process ends.
//
// Every Qt event reaches our handlers through the application's notify: an exception that a
// handler raises is caught there, shown in the standard error message box (OnException may
// take it instead) and the event loop goes on, so no exception ever crosses Qt's event loop.
// Qt's own dialogs and buttons speak Russian: Qt's translations for Russian are loaded.

#include <functional>
#include <vector>

#include "platform/components/Component.h"
#include "platform/rtl/UnicodeString.h"

namespace vemora {

class TForm;

// A component, so that forms and other components can be given it as their owner; the one
// object lives until the process ends, and so do the components it owns.
class TApplication : public TComponent {
 public:
  VEMORA_CLASS_INFO(TApplication)
  TApplication() : TComponent(nullptr) {}
  // Creates the Qt application when the process has none. Without a display (no DISPLAY,
  // WAYLAND_DISPLAY or QT_QPA_PLATFORM) the offscreen platform is chosen, so that printing
  // and drawing work in headless processes instead of aborting.
  void Initialize();
  // Lets the message queue run: pending events, timers and repaints are handled, then it
  // returns without waiting.
  void ProcessMessages();
  // Minimizes every top-level window of the application / shows them again as they were.
  void Minimize();
  void Restore();
  // The full path of the running program.
  UnicodeString ExeName() const;
  // Dots per inch of the primary screen (96 when there is no screen).
  int ScreenPixelsPerInch();
  // The innermost form shown modally, or null.
  TForm* ActiveForm() const { return FModalForms.empty() ? nullptr : FModalForms.back(); }

  // The standard display of an exception: a message box with its message, captioned with the
  // application's title, error icon. Returns when the box is closed.
  void ShowException(const UnicodeString& Message);
  // An exception caught where a Qt event reached a handler: OnException when assigned, else
  // ShowException.
  void HandleException(const UnicodeString& Message);
  // Takes the exceptions of event handlers instead of the message box (the message is given).
  std::function<void(const UnicodeString& Message)> OnException;
  // The title message boxes are captioned with; empty: Qt's application name.
  UnicodeString Title;
  // Whether Qt's own translations for Russian were found and installed.
  bool QtTranslationsLoaded() const { return FQtTranslations; }

  // Kept by TForm::ShowModal.
  void PushModalForm(TForm* form) { FModalForms.push_back(form); }
  void PopModalForm(TForm* form);

 private:
  void LoadQtTranslations();

  bool FOwnsQApplication = false;
  bool FQtTranslations = false;
  std::vector<TForm*> FModalForms;
};

// The process-wide application object, initialised.
TApplication& Application();
// The same object without starting the Qt application (for naming it, as scripts do).
TApplication& ApplicationObject();
// Application().ProcessMessages().
void ProcessMessages();

}  // namespace vemora
