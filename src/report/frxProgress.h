#pragma once
// The progress window of report runs: a borderless box with a message, an optional bar and a
// Cancel button, shown while a report is prepared, printed or exported. While it exists the
// form that was active when it was created is disabled; hiding or freeing it enables that
// form again. The window is used on the user-interface thread only.

#include <cstdint>
#include <memory>

#include "platform/forms/ComCtrls.h"
#include "platform/forms/Form.h"
#include "platform/forms/StdCtrls.h"
#include "report/frxInterfaces.h"

namespace vemora {

class TfrxReport;

class TfrxProgress : public TForm {
 public:
  explicit TfrxProgress(TComponent* AOwner = nullptr);
  ~TfrxProgress() override;

  TPanel* Panel1;
  TLabel* LMessage;
  TProgressBar* Bar;
  TButton* CancelB;

  // Starts a run: not terminated, Cancel shown when Canceled, the bar shown when Progress,
  // position 0 of MaxValue, the message Msg; shows the window (not modally) on the monitor of
  // the remembered form and lets pending messages run.
  void Execute(int32_t MaxValue, const UnicodeString& Msg, bool Canceled, bool Progress);
  // One more unit of work: Position + 1 while Position lies in the bar's range below its
  // maximum (so nothing happens at the maximum, or after Execute with MaxValue 0).
  void Tick();
  // Position := 0.
  void Reset();

  // Set by the Cancel button; reset by Execute. Setting it True also hides the window.
  bool Terminated() const { return FTerminated; }
  void SetTerminated(bool Value);
  // Stores it, moves the bar, brings the window to the front and lets pending messages run,
  // so the window repaints and a Cancel click is seen during long work.
  int32_t Position() const { return FPosition; }
  void SetPosition(int32_t Value);
  // Shows or hides the bar; the message sits at top 15 above a bar, at 35 without one.
  bool ShowProgress() const { return FProgress; }
  void SetShowProgress(bool Value);
  // Stores it, shows it in the label and repaints the label at once.
  const UnicodeString& Message() const { return FMessage; }
  void SetMessage(const UnicodeString& Value);

  // The form disabled while this window exists (null when none was active).
  TForm* RememberedForm() const { return FActiveForm; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void FormCreate();
  void FormHide();
  void FormDestroy();
  void CancelBClick();

  TForm* FActiveForm = nullptr;
  bool FTerminated = false;
  int32_t FPosition = 0;
  UnicodeString FMessage;
  bool FProgress = false;
};

// The progress-window side of a report's progress operations (start, progress, stop): which
// runs get a window, the message shown per page and the Cancel button reaching the report.
// Nothing happens while the report's EnableThreadSafe option is on. The report's events, its
// preview and the processing of pending messages are the report's own part.
class TfrxReportProgressWindow {
 public:
  TfrxReportProgressWindow() = default;
  TfrxReportProgressWindow(const TfrxReportProgressWindow&) = delete;
  TfrxReportProgressWindow& operator=(const TfrxReportProgressWindow&) = delete;
  ~TfrxReportProgressWindow();

  // Whether a run of this kind reports to a window: the report shows progress, and either it
  // uses old-style progress or the run is not a preparation; never in thread-safe mode.
  static bool UsesWindow(const TfrxReport& Report, TfrxProgressType ProgressType);
  // The message for page Progress: "prRunningFirst" in the first of two passes, "prRunning"
  // otherwise, "prExporting", "prPrinting", each formatted with Progress; printing and exporting
  // add "clOf" with the number of prepared pages ("Экспорт страницы 5 из 12").
  static UnicodeString MessageFor(const TfrxReport& Report, TfrxProgressType ProgressType, int32_t Progress);

  // Frees a window left from before and shows a fresh one (message only, Cancel shown).
  void Start(TfrxReport& Report, TfrxProgressType ProgressType);
  // Shows the page's message; a cancelled window sets the report's Terminated.
  void Progress(TfrxReport& Report, TfrxProgressType ProgressType, int32_t Progress);
  // Frees the window.
  void Stop(TfrxReport& Report, TfrxProgressType ProgressType);

  // The window shown now, or null.
  TfrxProgress* Window() const { return FWindow.get(); }
  void Free() { FWindow.reset(); }

 private:
  std::unique_ptr<TfrxProgress> FWindow;
};

}  // namespace vemora
