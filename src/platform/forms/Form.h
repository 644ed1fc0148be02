#pragma once
// A top-level window. Shown modally it runs its own message loop until a modal result is set
// (by a button with a ModalResult, by Esc, by the close box or by code) and returns it.

#include <memory>

#include "platform/forms/Controls.h"

namespace vemora {

class TCanvas;
class TBitmapCanvas;

// Modal results.
enum TModalResult : int {
  mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
  mrNo = 7, mrClose = 8, mrAll = 12, mrNoToAll = 13, mrYesToAll = 14,
};

enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter,
                 poDesktopCenter, poMainFormCenter, poOwnerFormCenter };

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

enum TWindowState { wsNormal, wsMinimized, wsMaximized };

enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TComponent* Sender, TCloseAction& Action)>;
// The handler may set CanClose to False to keep the form open.
using TCloseQueryEvent = std::function<void(TComponent* Sender, bool& CanClose)>;
// WheelDelta: 120 per notch, positive away from the user; MousePos in screen coordinates.
using TMouseWheelEvent =
    std::function<void(TComponent* Sender, TShiftState Shift, int WheelDelta, int MouseX, int MouseY, bool& Handled)>;

class TForm : public TWinControl {
 public:
  VEMORA_CLASS_INFO(TForm)
  // AOwner frees the form when it is freed itself (null: whoever creates it frees it).
  explicit TForm(TComponent* AOwner = nullptr);
  ~TForm() override;

  UnicodeString Caption() const;
  void SetCaption(const UnicodeString& v);
  // Size of the client area (the window has no frame of its own in this layer).
  int ClientWidth() const { return Width(); }
  int ClientHeight() const { return Height(); }
  void SetClientWidth(int v) { SetWidth(v); }
  void SetClientHeight(int v) { SetHeight(v); }
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition v) { FPosition = v; }
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle v);
  TWindowState WindowState() const;
  void SetWindowState(TWindowState v);
  // Key events of every control go to the form's OnKeyDown first.
  // fsNormal 0 or fsStayOnTop 3 (kept above other windows); the two MDI styles show as normal.
  int FormStyle() const;
  void SetFormStyle(int v);
  // The title bar's buttons as a set: biSystemMenu 1 (menu and close box), biMinimize 2,
  // biMaximize 4, biHelp 8.
  int BorderIcons() const;
  void SetBorderIcons(int v);
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool v) { FKeyPreview = v; }

  // Shows the form modally and returns its modal result: OnShow runs when it appears, OnHide
  // when the loop has ended (a handler may still change ModalResult there).
  int ShowModal();
  // Shows the form without a loop of its own.
  void Show();
  void Hide();
  // Closes the form: OnClose decides; a modal form ends its loop with mrCancel unless a
  // result was set.
  void Close();
  int ModalResult() const { return FModalResult; }
  // Setting a result other than mrNone ends a running modal loop.
  void SetModalResult(int v);
  bool Showing() const;

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  // Asked first when the form is to close; CanClose set to False keeps it open.
  TCloseQueryEvent OnCloseQuery;
  TCloseEvent OnClose;
  // Runs when the form is being freed, its controls still there.
  TNotifyEvent OnDestroy;
  // The form has been created. A form made in code exists before a handler can be set, so a
  // handler set afterwards never runs (scripts may still assign one).
  TNotifyEvent OnCreate;
  // Runs each time the window is painted, after its background: what it draws on Canvas shows.
  TNotifyEvent OnPaint;
  // The drawing surface of the client area, its size; OnPaint's drawing shows on the window.
  TCanvas& Canvas();
  // Called by the layer when the window paints; the picture to draw over the background, or
  // null when nothing is drawn.
  TBitmapCanvas* DoPaint(uint32_t BackgroundColor);
  // Key events of the form itself (when it holds the focus), and of every control with KeyPreview.
  TKeyEvent OnKeyDown;
  // The window became the active window of the application.
  TNotifyEvent OnActivate;
  // A wheel turn that no control inside handled.
  TMouseWheelEvent OnMouseWheel;

  // Called by the layer: a key pressed in the form or one of its controls. Returns true when
  // the key was swallowed.
  bool DispatchKeyDown(uint16_t& Key, TShiftState Shift);
  // Called by the layer: the window was activated / a wheel turn reached the window.
  void DoActivate() {
    if (OnActivate) OnActivate(this);
  }
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, int X, int Y) {
    bool handled = false;
    if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, X, Y, handled);
    return handled;
  }
  // Called by the layer when the window's close box is used; false keeps the form open.
  bool DoCloseQuery();
  // Watches the key events of the form's controls.
  QObject* KeyFilter() const { return FKeyFilter; }

 private:
  QObject* FKeyFilter = nullptr;
  void PlaceOnScreen();
  TPosition FPosition = poDesigned;
  TFormBorderStyle FBorderStyle = bsSizeable;
  bool FKeyPreview = false;
  int FModalResult = mrNone;
  bool FInModalLoop = false;
  std::unique_ptr<TBitmapCanvas> FCanvas;
};

}  // namespace vemora
