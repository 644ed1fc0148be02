#pragma once
// The window of a dialog page, and the hidden form that parents dialog controls which lie on
// no dialog page.
//
// The window's outer size is its client size plus the frame of a sizeable window on the
// classic desktop (8 pixels at each side, a 23-pixel caption above), so that templates written
// with outer and client sizes read back the same numbers whatever frame the window system draws.

#include <functional>
#include <memory>

#include "platform/forms/ControlEvents.h"
#include "platform/forms/Form.h"

namespace vemora {

enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };

using TCloseQueryEvent = std::function<void(TComponent* Sender, bool& CanClose)>;

class TfrxDialogForm : public TForm {
 public:
  // ThreadSafe when AOwner's Tag is 318; the window itself has no owner. Without ThreadSafe
  // the stored form is read: caption one blank, client area 115 x 59, Tahoma at 11 pixels, key
  // preview on, close query answered by FormCloseQuery; with it the window keeps the
  // platform's default size and no caption.
  explicit TfrxDialogForm(TComponent* AOwner);
  ~TfrxDialogForm() override;

  // A window without a dialog page cannot be closed.
  void FormCloseQuery(TComponent* Sender, bool& CanClose);

  bool ThreadSafe() const { return FThreadSafe; }
  void SetThreadSafe(bool v) { FThreadSafe = v; }
  // The window was moved or resized by the user (the end of a move or size).
  TNotifyEvent OnModify;
  // Asked before the window closes; CanClose comes in True.
  TCloseQueryEvent OnCloseQuery;
  // The window's mouse, key (with key preview), activation and size events.
  TControlEvents& Events() { return *FEvents; }

  // Outer size, frame included.
  int WindowWidth() const { return ClientWidth() + FrameWidth(); }
  int WindowHeight() const { return ClientHeight() + FrameHeight(); }
  void SetWindowWidth(int v) { SetClientWidth(v - FrameWidth()); }
  void SetWindowHeight(int v) { SetClientHeight(v - FrameHeight()); }
  // The frame around the client area: none for a window without border.
  int FrameWidth() const;
  int FrameHeight() const;

  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle v);
  int WindowState() const { return FWindowState; }
  void SetWindowState(int v);
  // Whether the window shows the hints of its controls.
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool v) { FShowHint = v; }
  void SetColor(int32_t v);

 private:
  // The stored form (the platform's reading of a form resource); skipped when ThreadSafe.
  void ReadState();

  bool FThreadSafe = false;
  TFormStyle FFormStyle = fsNormal;
  int FWindowState = 0;
  bool FShowHint = false;
  std::unique_ptr<TControlEvents> FEvents;
};

// The one hidden form that holds the platform controls of dialog controls placed on no dialog
// page; created on first use, alive until the process ends.
TForm* frxHiddenParentForm();

}  // namespace vemora
