#pragma once
// Where the preview puts its pages, with no window involved: the page list laid out in rows,
// the page under a point, the zoom that fits a page into the workspace, and the scroll
// positions that show a page. The workspace and the preview control only read these answers.
//
// Everything is in pixels of the workspace's scrollable area at the list's zoom unless a
// comment says "at zoom 1" (96 pixels per inch, the prepared pages' own unit). Scaled values
// become pixels by rounding to the nearest integer, halves to the even neighbour.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/graphics/Types.h"
#include "report/frxReportOptions.h"

namespace vemora {

// Gap between pages and around the rows.
constexpr int frxPageGap = 10;
// Room the preview keeps free beside the pages when it fits them (workspace minus this).
constexpr int frxPreviewFitMargin = 26;

// One laid-out page.
struct TfrxPageItem {
  int Height = 0;
  int Width = 0;
  int OffsetX = 0;  // top-left corner in the scrollable area
  int OffsetY = 0;
};

class TfrxPageList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  const TfrxPageItem& GetItems(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
  void Clear();
  // Appends a page given at zoom 1; its size becomes round(size * Zoom). Not placed until
  // CalcBounds runs.
  void AddPage(int AWidth, int AHeight, double Zoom);
  // Places all pages in centred rows that fit ClientWidth, 10 pixels apart; a page wider
  // than ClientWidth gets a row of its own.
  void CalcBounds(int ClientWidth);
  // Index of the page at (OffsetX, OffsetY); with OffsetX 0 the last page whose top lies at
  // or above OffsetY plus a fifth of its height; -1 when there is none.
  int FindPage(int OffsetY, int OffsetX) const;
  // The first page of the row that page Index sits in (pages side by side share a top); Index
  // itself when it is outside the list.
  int FirstOfRow(int Index) const;
  // The rectangle of page Index; for an index outside the list an A4 page (794 x 1123 at
  // zoom 1) at Scale, centred in ClientWidth. RTL mirrors the page within ClientWidth.
  TRect GetPageBounds(int Index, int ClientWidth, double Scale, bool RTL) const;
  // (width of the widest row with its trailing gap, bottom of the last page); (0, 0) empty.
  TPoint GetMaxBounds() const;
  int MaxWidth() const { return FMaxWidth; }

 private:
  std::vector<TfrxPageItem> FItems;
  int FMaxWidth = 0;
};

// Zoom modes of the preview (TfrxZoomMode, with the report's preview options): a zoom set by
// hand, the whole page in view, the page's width in view, and as many pages as fit side by side
// at the zoom set by hand.

// The zoom the preview shows a page of PageWidth x PageHeight (at zoom 1) with, in a
// workspace of WorkspaceWidth x WorkspaceHeight, for Mode; for zmDefault and zmManyPages
// CurrentZoom stays. ScrollBarWidth is taken off the width for zmPageWidth always and for
// zmWholePage only when there are two pages or more (a single page needs no scroll bar).
// The fitted zooms have no lower bound.
double frxFitZoom(TfrxZoomMode Mode, double CurrentZoom, int WorkspaceWidth, int WorkspaceHeight,
                  int PageCount, int ScrollBarWidth, int PageWidth, int PageHeight);
// The width the main workspace lays its pages out for.
inline int frxLayoutWidth(int WorkspaceWidth, int ScrollBarWidth) {
  return WorkspaceWidth - ScrollBarWidth - frxPreviewFitMargin;
}
// A zoom written by the user or the host: never below 0.25.
double frxLimitZoom(double Zoom);
// One wheel step with zooming: 0.1 up for a positive delta, down for a negative one, never
// below 0.3; a zero delta leaves the zoom as it is. The size of the delta does not matter.
double frxWheelZoom(double Zoom, int Delta);
// One wheel step without zooming: the scroll distance, 20 pixels against the delta's sign.
int frxWheelScroll(int Delta);

// Scroll positions of a workspace whose pages are laid out in List.
// The vertical position that shows a page whose rectangle begins at PageTop.
inline int frxScrollTopForPage(int PageTop) { return PageTop - frxPageGap; }
// The vertical position that shows a point Top pixels (at zoom 1) below the top margin of a
// page; TopMarginMM is the page's top margin in millimetres. Top 0 shows the page's top.
int frxPositionInPage(int PageTop, int Top, double TopMarginMM, double Zoom);
// The reverse of frxPositionInPage: the offset (at zoom 1, from the top margin) that a
// vertical position shows in a page beginning at PageTop.
int frxTopInPage(int VertPosition, int PageTop, double TopMarginMM, double Zoom);
// Scroll ranges after layout: the largest extent plus one gap.
inline TPoint frxScrollRanges(const TfrxPageList& List) {
  const TPoint m = List.GetMaxBounds();
  return TPoint{m.X + frxPageGap, m.Y + frxPageGap};
}

// The pages a paint or hit test looks at: from 60 before to 340 after the page at the top
// of the view (First), limited to the list; Last < First when the list is empty.
struct TfrxPageRange {
  int First = 0;
  int Last = -1;
};
TfrxPageRange frxCandidatePages(const TfrxPageList& List, int VertOffset);
// Whether a page rectangle, already moved into client coordinates, shows in a client area of
// ClientHeight rows (touching an edge counts).
inline bool frxPageInView(const TRect& r, int ClientHeight) { return r.Bottom >= 0 && r.Top <= ClientHeight; }

}  // namespace vemora
