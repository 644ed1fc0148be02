#pragma once
// The surface that shows prepared pages: the preview's main workspace, and in thumbnail mode
// its thumbnail strip. It keeps the pages' rectangles at its zoom (TfrxPageList), scrolls over
// them, paints the pages in view through the prepared pages, frames the current page, and
// hands mouse moves and clicks to the prepared pages' hit test. Dragging with the left button
// moves the pages with the mouse.

#include <functional>

#include "platform/graphics/Canvas.h"
#include "preview/frxPreviewLayout.h"
#include "preview/frxPreviewLinks.h"
#include "preview/frxScrollWin.h"

namespace vemora {

// A rectangle in page pixels at zoom 1 (a search match).
struct TfrxRectF {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool IsEmpty() const { return Right <= Left && Bottom <= Top; }
};

class TfrxPreviewWorkspace : public TfrxScrollWin {
 public:
  explicit TfrxPreviewWorkspace(TWinControl* AOwner);
  ~TfrxPreviewWorkspace() override;

  TColor ActiveFrameColor() const { return FActiveFrameColor; }
  void SetActiveFrameColor(TColor v) { FActiveFrameColor = v; }
  TColor BackColor() const { return FBackColor; }
  void SetBackColor(TColor v) { FBackColor = v; }
  TColor FrameColor() const { return FFrameColor; }
  void SetFrameColor(TColor v) { FFrameColor = v; }
  bool IsThumbnail() const { return FIsThumbnail; }
  void SetIsThumbnail(bool v) { FIsThumbnail = v; }
  bool Locked() const { return FLocked; }
  void SetLocked(bool v) { FLocked = v; }
  bool MouseMoved() const { return FMouseMoved; }
  int PageNo() const { return FPageNo; }
  void SetPageNo(int v) { FPageNo = v; }
  TfrxPreviewLink* Preview() const { return FPreview; }
  void SetPreview(TfrxPreviewLink* v) { FPreview = v; }
  TfrxPreviewPagesLink* PreviewPages() const { return FPreviewPages; }
  void SetPreviewPages(TfrxPreviewPagesLink* v) { FPreviewPages = v; }
  double Zoom() const { return FZoom; }
  void SetZoom(double v) { FZoom = v; }
  bool RTLLanguage() const { return FRTLLanguage; }
  void SetRTLLanguage(bool v) { FRTLLanguage = v; }
  // Fired on a press, with this workspace as sender (the preview's OnMouseDown).
  TMouseEvent OnMouseDown;
  TNotifyEvent OnDblClick;
  // Keys pressed while the workspace has the focus (the preview's key handling).
  TKeyEvent OnKeyDown;

  const TfrxPageList& PageList() const { return FPageList; }
  // Adds a page of AWidth x AHeight (zoom 1) to the list at the workspace's zoom.
  void AddPage(int AWidth, int AHeight);
  // Lays the list out for ClientWidth.
  void CalcPageBounds(int ClientWidth);
  void ClearPageList();
  // Shows page PageN (1-based) Top pixels (zoom 1) below its top margin; nothing without it.
  void SetPosition(int PageN, int Top);
  // The offset of the view within the preview's current page (the reverse of SetPosition).
  int GetTopPosition();

  // Used by the preview.
  // Repaints everything, or with FramesOnly the background and the current page's frame.
  void RepaintPages(bool FramesOnly);
  // Scrolls so that page PageNo shows at the top (not while this workspace changes the page).
  void ScrollToPage();
  // Scroll ranges from the laid-out pages.
  void UpdateScrollRanges();
  bool DisableUpdate() const { return FDisableUpdate; }
  // The search state: the page where the search stands and its last match (page pixels at
  // zoom 1; empty for none). ShowSearchPosition scrolls the page's top-left corner into view
  // when a match is recorded, and repaints.
  int LastFoundPage() const { return FLastFoundPage; }
  void SetLastFoundPage(int v) { FLastFoundPage = v; }
  void SetFoundRect(const TfrxRectF& r) { FFoundRect = r; }
  const TfrxRectF& FoundRect() const { return FFoundRect; }
  void ShowSearchPosition();
  // Forgets the picture cached for searching.
  void ForgetSearchPage() { FEMFImagePage = -1; }
  // Replaces the system tick count (tests).
  std::function<uint32_t()> TickSource;

 protected:
  void Paint(TCanvas& Canvas) override;
  void OnHScrollChange() override;
  void OnVScrollChange() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DblClick() override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
  }
  void Resize() override;

 private:
  void DrawPages(TCanvas& Canvas, bool FramesOnly);
  // The page under a client point (mirrored in right-to-left layout).
  int PageAt(int X, int Y);
  TRect ClientPageRect(int Index);
  void PageChangedByMe(int PageNo);
  // The page (0-based) that takes the most of the view's height, the first of its row.
  int MostShownPage() const;

  TColor FActiveFrameColor = 3983359;
  TColor FBackColor = 8421504;
  TCursor FDefaultCursor = crHand;
  bool FDisableUpdate = false;
  bool FDown = false;
  bool FMouseMoved = false;
  int FEMFImagePage = -1;
  TColor FFrameColor = 6316128;
  bool FIsThumbnail = false;
  int FLastFoundPage = 0;
  TfrxRectF FFoundRect;
  TPoint FLastPoint;
  TPoint FSavedPoint;
  bool FLocked = false;
  TPoint FOffset;
  uint32_t FTimeOffset = 0;
  TfrxPageList FPageList;
  int FPageNo = 0;
  TfrxPreviewLink* FPreview = nullptr;
  TfrxPreviewPagesLink* FPreviewPages = nullptr;
  double FZoom = 1.0;
  bool FRTLLanguage = false;
  bool FFramesOnly = false;
};

}  // namespace vemora
