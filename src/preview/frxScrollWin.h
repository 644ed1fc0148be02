#pragma once
// The scrolling window under the preview workspace: two scroll bars, and per axis a range,
// a visible page and a position. It scrolls nothing itself; a derived class paints according
// to the positions and hears of each change through the two position-changed notifications.

#include <optional>

#include "platform/forms/Form.h"
#include "platform/forms/ScrollingControl.h"

namespace vemora {

using TBorderStyle = TFormBorderStyle;
enum TBevelKind { bkNone, bkTile, bkSoft, bkFlat };

// One axis of a scrolling window, without the window: what a position write, a range write
// and a scroll-bar action make of the numbers.
struct TfrxScrollAxis {
  int Range = 0;     // scrollable extent
  int Page = 0;      // visible extent (the bar's page)
  int Position = 0;  // 0 .. max(0, Range - Page) after every position write

  // The bar's maximum: the range, or 0 when the range is smaller than the page.
  int BarMax() const { return Range < Page ? 0 : Range; }
  // A requested position lowered to Range - Page, then raised to 0.
  int Clamp(int Value) const {
    if (Value > Range - Page) Value = Range - Page;
    if (Value < 0) Value = 0;
    return Value;
  }
  // The position a scroll-bar action asks for before clamping; none for end-scroll.
  std::optional<int> Requested(TScrollCode Code, int SmallChange, int LargeChange, int TrackPosition) const;
};

class TfrxScrollWin : public TCustomScrollingControl {
 public:
  explicit TfrxScrollWin(TWinControl* AParent);

  TBevelKind BevelKind() const { return FBevelKind; }
  void SetBevelKind(TBevelKind v) { FBevelKind = v; }
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  // Also when the value stays: the window is made again with or without its border.
  void SetBorderStyle(TBorderStyle Value);
  int HorzPage() const { return FHorz.Page; }
  void SetHorzPage(int Value);
  int HorzPosition() const { return FHorz.Position; }
  void SetHorzPosition(int Value);
  int HorzRange() const { return FHorz.Range; }
  void SetHorzRange(int Value);
  int LargeChange() const { return FLargeChange; }
  void SetLargeChange(int v) { FLargeChange = v; }
  int SmallChange() const { return FSmallChange; }
  void SetSmallChange(int v) { FSmallChange = v; }
  int VertPage() const { return FVert.Page; }
  void SetVertPage(int Value);
  int VertPosition() const { return FVert.Position; }
  void SetVertPosition(int Value);
  int VertRange() const { return FVert.Range; }
  void SetVertRange(int Value);

 protected:
  // Fills the client area with the control's colour.
  void Paint(TCanvas& Canvas) override;
  // The positions changed (not called when a write leaves a position as it was).
  virtual void OnHScrollChange() {}
  virtual void OnVScrollChange() {}
  void ScrollEvent(TScrollBarKind Kind, TScrollCode Code, int TrackPosition) override;

 private:
  void UpdateBar(TScrollBarKind Kind);
  TBevelKind FBevelKind = bkNone;
  TBorderStyle FBorderStyle = bsNone;
  TfrxScrollAxis FHorz;
  TfrxScrollAxis FVert;
  int FLargeChange = 10;
  int FSmallChange = 1;
};

}  // namespace vemora
