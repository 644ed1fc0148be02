// The preview's side of the mouse over prepared pages: every mouse event over a page goes to the
// store shown, which answers through the hint, repaint, scrolling and tab calls here.
#include "engine/frxPreviewPages.h"
#include "platform/forms/ComCtrls.h"
#include "preview/frxPreview.h"
#include "preview/frxPreviewWorkspace.h"
#include "report/frxReport.h"

namespace vemora {

void TfrxPreview::ObjectOver(TfrxCustomPreviewPages* Pages, int Index, int X, int Y, TMouseButton Button,
                             TShiftState Shift, double Scale, double OffsetX, double OffsetY, TCursor& Cursor,
                             TfrxMouseIntEvents MouseEvent) {
  if (Pages == nullptr) return;
  int16_t cursor = static_cast<int16_t>(Cursor);
  Pages->ObjectOver(Index, X, Y, static_cast<int32_t>(Button), static_cast<uint32_t>(Shift), Scale, OffsetX, OffsetY,
                    cursor, MouseEvent);
  Cursor = static_cast<TCursor>(cursor);
}

void TfrxPreview::ShowReportHint(const UnicodeString& Hint, int X, int Y) {
  FHint = Hint;
  FShowHint = true;
  const TPoint at = ClientToScreen(*this, X, Y + (HasVisibleTabs() ? 22 : 0));
  ActivateHint(at.X, at.Y, FHint);
}

void TfrxPreview::RepaintPages() { FWorkspace->RepaintPages(false); }

void TfrxPreview::DetachReport(TfrxReport* AReport) {
  FCalledFromPreview = true;
  AReport->SetPreview(nullptr);
  FCalledFromPreview = false;
}

}  // namespace vemora
