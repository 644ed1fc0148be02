/*
 * Scales pages to pixels, places them in rows and answers position queries from the stored
 * rectangles. The order of calls matters: Clear, AddPage for the pages, then CalcBounds, since
 * until then added pages sit at offset 0 and the searches have no real tops to compare. The list
 * keeps scaled sizes and not the originals, so a new zoom means refilling it. The free functions
 * hold no state and work out zooms and scroll positions from their arguments.
 */
#include "preview/frxPreviewLayout.h"

#include <algorithm>

#include "platform/rtl/Math.h"

namespace vemora {

namespace {

constexpr int kDefaultPageWidth = 794;    // A4 at zoom 1
constexpr int kDefaultPageHeight = 1123;
constexpr double kPixelsPerMM = 3.77953;

int RoundInt(double v) { return static_cast<int>(Round(v)); }

}  // namespace

void TfrxPageList::Clear() {
  FItems.clear();
  FMaxWidth = 0;
}

void TfrxPageList::AddPage(int AWidth, int AHeight, double Zoom) {
  TfrxPageItem item;
  item.Width = RoundInt(AWidth * Zoom);
  item.Height = RoundInt(AHeight * Zoom);
  FItems.push_back(item);
}

void TfrxPageList::CalcBounds(int ClientWidth) {
  FMaxWidth = 0;
  int y = frxPageGap;
  size_t i = 0;
  while (i < FItems.size()) {
    const size_t rowStart = i;
    int w = 0;
    // Here w already includes the gap after the last placed page, so only the new page's own width
    // is tested.
    int h = 0;
    // An empty row always takes the next page, so a page wider than the client still gets
    // placed (alone) instead of looping for ever.
    while (i < FItems.size() && (i == rowStart || w + FItems[i].Width <= ClientWidth)) {
      FItems[i].OffsetX = w;
      FItems[i].OffsetY = y;
      w += FItems[i].Width + frxPageGap;
      h = std::max(h, FItems[i].Height);
      ++i;
    }
    FMaxWidth = std::max(FMaxWidth, w);
    // Adding the gap back ignores the trailing one in w. With ClientWidth 1000 and pages 400 wide,
    // two fit (w = 820), s is 95 and then 105, so they start at 105 and 515.
    int s = (ClientWidth - w + frxPageGap) / 2;  // integer division cuts toward zero
    if (s < 0) s = 0;
    s += frxPageGap;
    for (size_t j = rowStart; j < i; ++j) FItems[j].OffsetX += s;
    y += h + frxPageGap;
  }
}

// The binary search relies on tops that never decrease with the index, as CalcBounds leaves them.
// It ends with hi on the last page that passed, or -1.
int TfrxPageList::FindPage(int OffsetY, int OffsetX) const {
  int lo = 0;
  int hi = Count() - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const TfrxPageItem& p = FItems[static_cast<size_t>(mid)];
    const int d = OffsetX == 0 ? RoundInt(p.Height / 5.0) : 0;
    if (p.OffsetY > OffsetY + d) hi = mid - 1;
    else lo = mid + 1;
  }
  int result = hi;
  // Pages in a row share a top, so the search lands on the row's last page; the neighbours are
  // tested for the one under the point. A point in a gap keeps the search result.
  if (OffsetX != 0) {
    const int from = std::max(0, result - 20);
    const int to = std::min(Count() - 1, result + 20);
    for (int k = from; k <= to; ++k) {
      const TfrxPageItem& p = FItems[static_cast<size_t>(k)];
      if (OffsetX >= p.OffsetX && OffsetX < p.OffsetX + p.Width && OffsetY >= p.OffsetY &&
          OffsetY < p.OffsetY + p.Height)
        return k;
    }
  }
  return result;
}

int TfrxPageList::FirstOfRow(int Index) const {
  if (Index <= 0 || Index >= Count()) return Index;
  while (Index > 0 && FItems[static_cast<size_t>(Index - 1)].OffsetY == FItems[static_cast<size_t>(Index)].OffsetY)
    --Index;
  return Index;
}

TRect TfrxPageList::GetPageBounds(int Index, int ClientWidth, double Scale, bool RTL) const {
  if (Index >= 0 && Index < Count()) {
    const TfrxPageItem& p = FItems[static_cast<size_t>(Index)];
    const int left = RTL ? ClientWidth - p.Width - p.OffsetX : p.OffsetX;
    return TRect{left, p.OffsetY, left + p.Width, p.OffsetY + p.Height};
  }
  const double w = kDefaultPageWidth * Scale;
  const int left = w > ClientWidth ? frxPageGap : RoundInt((ClientWidth - w) / 2);
  const int top = RoundInt(frxPageGap * Scale);
  return TRect{left, top, left + RoundInt(w), top + RoundInt(kDefaultPageHeight * Scale)};
}

TPoint TfrxPageList::GetMaxBounds() const {
  if (FItems.empty()) return TPoint{0, 0};
  const TfrxPageItem& last = FItems.back();
  return TPoint{FMaxWidth, last.OffsetY + last.Height};
}

double frxFitZoom(TfrxZoomMode Mode, double CurrentZoom, int WorkspaceWidth, int WorkspaceHeight,
                  int PageCount, int ScrollBarWidth, int PageWidth, int PageHeight) {
  switch (Mode) {
    case zmWholePage: {
      const int w = std::max(1, WorkspaceWidth - (PageCount >= 2 ? ScrollBarWidth : 0) - frxPreviewFitMargin);
      const int h = std::max(1, WorkspaceHeight - frxPreviewFitMargin);
      // The side with the larger ratio limits the zoom. A 794 x 1123 page in 800 x 600 gives 0.99
      // against 1.87, so height decides: 600 / 1123, about 0.53.
      if (static_cast<double>(PageWidth) / w > static_cast<double>(PageHeight) / h)
        return static_cast<double>(w) / PageWidth;
      return static_cast<double>(h) / PageHeight;
    }
    case zmPageWidth:
      return static_cast<double>(WorkspaceWidth - ScrollBarWidth - frxPreviewFitMargin) / PageWidth;
    case zmDefault:
    case zmManyPages:
      break;
  }
  return CurrentZoom;
}

double frxLimitZoom(double Zoom) { return Zoom < 0.25 ? 0.25 : Zoom; }

double frxWheelZoom(double Zoom, int Delta) {
  if (Delta == 0) return Zoom;
  const double z = Delta > 0 ? Zoom + 0.1 : Zoom - 0.1;
  // A zoom already below 0.3 rises to 0.3 even on a downward step.
  return z < 0.3 ? 0.3 : z;
}

int frxWheelScroll(int Delta) {
  if (Delta == 0) return 0;
  return Delta > 0 ? -20 : 20;
}

int frxPositionInPage(int PageTop, int Top, double TopMarginMM, double Zoom) {
  // Top 0 skips the margin, so the gap above the page shows too; frxTopInPage then returns a
  // negative offset, not 0.
  const int d = Top == 0 ? 0 : RoundInt((Top + TopMarginMM * kPixelsPerMM) * Zoom);
  return d + PageTop - frxPageGap;
}

int frxTopInPage(int VertPosition, int PageTop, double TopMarginMM, double Zoom) {
  return RoundInt((VertPosition - PageTop + frxPageGap) / Zoom - TopMarginMM * kPixelsPerMM);
}

TfrxPageRange frxCandidatePages(const TfrxPageList& List, int VertOffset) {
  const int first = List.FindPage(VertOffset, 0);
  TfrxPageRange r;
  if (List.Count() == 0) return r;
  // FindPage may give -1 for a position above the first page, which the clamp turns into 0.
  r.First = std::max(0, first - 60);
  r.Last = std::min(List.Count() - 1, first + 340);
  return r;
}

}  // namespace vemora
