/*
 * Turns scroll-bar actions and position writes into clamped positions on two independent axes.
 * ScrollEvent asks the axis for the wanted position and passes it to the position setter, which
 * clamps it, stores it, moves the bar and then calls the change notification. Range, page and
 * border writes refresh the bars through UpdateBar and send no notification.
 */
#include "preview/frxScrollWin.h"

namespace vemora {

std::optional<int> TfrxScrollAxis::Requested(TScrollCode Code, int SmallChange, int LargeChange,
                                             int TrackPosition) const {
  switch (Code) {
    case scLineUp: return Position - SmallChange;
    case scLineDown: return Position + SmallChange;
    // Relative steps may leave the valid range, because the position setter clamps them. With
    // Range 100, Page 30 and Position 65, a page down of 10 asks for 75 and ends at 70.
    case scPageUp: return Position - LargeChange;
    case scPageDown: return Position + LargeChange;
    case scPosition:
    case scTrack: return TrackPosition;
    case scTop: return 0;
    case scBottom: return Range;
    case scEndScroll: break;
  }
  return std::nullopt;
}

TfrxScrollWin::TfrxScrollWin(TWinControl* AParent) : TCustomScrollingControl(AParent) {
  SetBorder(false);
  UpdateBar(sbHorizontal);
  UpdateBar(sbVertical);
}

void TfrxScrollWin::SetBorderStyle(TBorderStyle Value) {
  FBorderStyle = Value;
  SetBorder(Value == bsSingle);
  UpdateBar(sbHorizontal);
  UpdateBar(sbVertical);
}

void TfrxScrollWin::UpdateBar(TScrollBarKind Kind) {
  const TfrxScrollAxis& a = Kind == sbHorizontal ? FHorz : FVert;
  SetScrollInfo(Kind, a.BarMax(), a.Page, a.Position);
}

// Range and page writes update the bar but leave the position alone: it is clamped again only
// by the next position write.
void TfrxScrollWin::SetHorzRange(int Value) {
  FHorz.Range = Value;
  UpdateBar(sbHorizontal);
}

void TfrxScrollWin::SetHorzPage(int Value) {
  FHorz.Page = Value;
  // Rewriting the unchanged range refreshes the bar with the new page.
  SetHorzRange(FHorz.Range);
}

void TfrxScrollWin::SetVertRange(int Value) {
  FVert.Range = Value;
  UpdateBar(sbVertical);
}

void TfrxScrollWin::SetVertPage(int Value) {
  FVert.Page = Value;
  SetVertRange(FVert.Range);
}

void TfrxScrollWin::SetHorzPosition(int Value) {
  Value = FHorz.Clamp(Value);
  if (Value == FHorz.Position) return;
  FHorz.Position = Value;
  // The new position is stored before the notification, so a derived class reads the current value
  // there.
  SetScrollPos(sbHorizontal, Value);
  OnHScrollChange();
}

void TfrxScrollWin::SetVertPosition(int Value) {
  Value = FVert.Clamp(Value);
  if (Value == FVert.Position) return;
  FVert.Position = Value;
  SetScrollPos(sbVertical, Value);
  OnVScrollChange();
}

void TfrxScrollWin::ScrollEvent(TScrollBarKind Kind, TScrollCode Code, int TrackPosition) {
  const TfrxScrollAxis& a = Kind == sbHorizontal ? FHorz : FVert;
  const std::optional<int> p = a.Requested(Code, FSmallChange, FLargeChange, TrackPosition);
  if (!p) return;
  if (Kind == sbHorizontal) SetHorzPosition(*p);
  else SetVertPosition(*p);
}

void TfrxScrollWin::Paint(TCanvas& Canvas) { TCustomScrollingControl::Paint(Canvas); }

}  // namespace vemora
