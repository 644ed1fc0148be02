/*
 * Shows a small window during long work and carries its Cancel button through to the report. A
 * click is handled when pending messages run, for instance inside SetPosition; it sets FTerminated
 * and hides the window, and TfrxReportProgressWindow::Progress later reads the flag and terminates
 * the report. Start, Progress and Stop each ask UsesWindow afresh, so the options it reads have to
 * stay the same from Start to Stop.
 */
#include "report/frxProgress.h"

#include "platform/forms/Application.h"
#include "platform/forms/WindowTools.h"
#include "platform/rtl/SysUtils.h"
#include "report/Resources.h"
#include "report/frxReport.h"

namespace vemora {

// ---- the window -------------------------------------------------------------------------------

TfrxProgress::TfrxProgress(TComponent* AOwner) : TForm(AOwner) {
  SetBorderStyle(bsNone);
  // Qualified because this class's own SetPosition, which moves the bar, hides the form's method
  // of that name.
  TForm::SetPosition(poScreenCenter);
  SetClientWidth(271);
  SetClientHeight(101);

  Panel1 = new TPanel(this);
  Panel1->SetAlign(alClient);
  Panel1->SetBevelOuter(bvRaised);
  SetPanelBevelWidth(*Panel1, 2);

  LMessage = new TLabel(Panel1);
  LMessage->SetAutoSize(false);
  LMessage->SetBounds(16, 11, 237, 20);
  SetLabelAlignment(*LMessage, taCenter);
  SetFontPixelHeight(*LMessage, u"Tahoma", 11);

  Bar = new TProgressBar(Panel1);
  Bar->SetBounds(16, 37, 237, 17);
  Bar->SetStep(1);

  CancelB = new TButton(Panel1);
  CancelB->SetBounds(100, 64, 75, 25);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);
  SetFontPixelHeight(*CancelB, u"Tahoma", 11);
  CancelB->OnClick = [this](TComponent*) { CancelBClick(); };

  OnHide = [this](TComponent*) { FormHide(); };
  AllowDragByClientArea(*this);
  // Has to follow the creation of the controls: it sets the button's caption and the bar's range
  // and may mirror them all.
  FormCreate();
}

TfrxProgress::~TfrxProgress() { FormDestroy(); }

void TfrxProgress::FormCreate() {
  CancelB->SetCaption(frxResTextById(2));
  // Taken before this window is shown, so it finds the form the user was working in.
  FActiveForm = ActiveForm();
  if (FActiveForm != nullptr) {
    // Asks for the notice on which Notification clears FActiveForm if that form is freed first.
    FActiveForm->FreeNotification(this);
    FActiveForm->SetEnabled(false);
  }
  Bar->SetRange(0, 100);
  SetPosition(0);
  if (UseRightToLeftAlignment(*this)) FlipChildren(*this, true);
}

void TfrxProgress::FormHide() {
  // FActiveForm stays set, so FormDestroy enables the form a second time, which changes nothing.
  if (FActiveForm != nullptr) FActiveForm->SetEnabled(true);
}

void TfrxProgress::FormDestroy() {
  if (FActiveForm != nullptr) {
    FActiveForm->SetEnabled(true);
    FActiveForm->RemoveFreeNotification(this);
    FActiveForm = nullptr;
  }
}

void TfrxProgress::Notification(TComponent* AComponent, TOperation Operation) {
  TForm::Notification(AComponent, Operation);
  // The remembered form may go first (its owner closed it); it must not be enabled afterwards.
  if (Operation == opRemove && AComponent == FActiveForm) FActiveForm = nullptr;
}

void TfrxProgress::Execute(int32_t MaxValue, const UnicodeString& Msg, bool Canceled, bool Progress) {
  // Clears the flag of an earlier run; a False value does not show the window, Show below does.
  SetTerminated(false);
  CancelB->SetVisible(Canceled);
  SetShowProgress(Progress);
  Bar->SetMin(0);
  // The position returns to 0 before the new maximum is set, so a smaller maximum never meets an
  // old position above it.
  Reset();
  Bar->SetMax(MaxValue);
  SetMessage(Msg);
  // A window shown over a modal one takes input only as the topmost modal window; the form
  // it stands over is disabled anyway.
  SetApplicationModal(*this, true);
  Show();
  if (FActiveForm != nullptr) MakeFullyVisibleOn(*this, *FActiveForm);
  // Lets the window paint before the caller starts its work.
  ProcessMessages();
}

void TfrxProgress::Tick() {
  // With a range of 0 to 3, calls move the position to 1, 2 and 3, and a fourth call does nothing.
  if (FPosition < Bar->Max() && FPosition >= Bar->Min()) SetPosition(FPosition + 1);
}

void TfrxProgress::Reset() { SetPosition(0); }

void TfrxProgress::SetTerminated(bool Value) {
  FTerminated = Value;
  // Hiding runs FormHide through OnHide, which gives the disabled form back.
  if (Value) Hide();
}

void TfrxProgress::SetPosition(int32_t Value) {
  // Stored as given, even outside the bar's range; Tick then leaves it alone.
  FPosition = Value;
  Bar->SetPosition(Value);
  BringToFront(*this);
  // Event handlers run inside this call, so Terminated may have become true when it returns.
  ProcessMessages();
}

void TfrxProgress::SetShowProgress(bool Value) {
  FProgress = Value;
  Bar->SetVisible(Value);
  LMessage->SetTop(Value ? 15 : 35);
}

void TfrxProgress::SetMessage(const UnicodeString& Value) {
  FMessage = Value;
  LMessage->SetCaption(Value);
  // No messages are processed here, so without the immediate repaint the old text could stay
  // during long work.
  RepaintNow(*LMessage);
}

void TfrxProgress::CancelBClick() { SetTerminated(true); }

// ---- the report's use -----------------------------------------------------------------------

TfrxReportProgressWindow::~TfrxReportProgressWindow() = default;

bool TfrxReportProgressWindow::UsesWindow(const TfrxReport& Report, TfrxProgressType ProgressType) {
  if (Report.EngineOptions()->EnableThreadSafe()) return false;
  return (Report.OldStyleProgress() || ProgressType != ptRunning) && Report.ShowProgress();
}

UnicodeString TfrxReportProgressWindow::MessageFor(const TfrxReport& Report, TfrxProgressType ProgressType,
                                                   int32_t Progress) {
  const char16_t* key = u"prRunning";
  switch (ProgressType) {
    case ptRunning: {
      const TfrxCustomEngine* engine = Report.Engine();
      // A missing engine counts as a single pass and gets the plain message.
      const bool firstOfTwo = Report.EngineOptions()->DoublePass() && engine != nullptr && !engine->FinalPass();
      key = firstOfTwo ? u"prRunningFirst" : u"prRunning";
      break;
    }
    case ptExporting: key = u"prExporting"; break;
    case ptPrinting: key = u"prPrinting"; break;
  }
  UnicodeString message = Format(frxResources().Get(key), {Variant(Progress)});
  // Printing and exporting walk pages the store already holds: their count is known.
  if (ProgressType != ptRunning)
    if (const TfrxCustomPreviewPages* pages = Report.PreviewPages(); pages != nullptr && pages->Count() > 0)
      message += u" " + Format(frxResources().Get(u"clOf"), {Variant(pages->Count())});
  return message;
}

void TfrxReportProgressWindow::Start(TfrxReport& Report, TfrxProgressType ProgressType) {
  if (!UsesWindow(Report, ProgressType)) return;
  // Freed before the new window is built: its destructor enables the remembered form, and the new
  // constructor then looks for the active form without the old window in the way. Assigning alone
  // would build the new window first.
  FWindow.reset();
  FWindow = std::make_unique<TfrxProgress>(nullptr);
  // Maximum 0 and no bar: this window shows text alone, and Tick has no effect on it.
  FWindow->Execute(0, u"", true, false);
}

void TfrxReportProgressWindow::Progress(TfrxReport& Report, TfrxProgressType ProgressType, int32_t Progress) {
  // FWindow is null when Start was not called or Free came before.
  if (!UsesWindow(Report, ProgressType) || !FWindow) return;
  FWindow->SetMessage(MessageFor(Report, ProgressType, Progress));
  // Passed on in one direction: a window that was not cancelled leaves the report's flag
  // untouched.
  if (FWindow->Terminated()) Report.SetTerminated(true);
}

void TfrxReportProgressWindow::Stop(TfrxReport& Report, TfrxProgressType ProgressType) {
  if (!UsesWindow(Report, ProgressType)) return;
  // The window's destructor enables the form it had disabled.
  FWindow.reset();
}

}  // namespace vemora
