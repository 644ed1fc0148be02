#include "preview/frxPreviewWorkspace.h"

#include <cstdlib>

#include "platform/forms/Desktop.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"

namespace vemora {

namespace {

int RoundInt(double v) { return static_cast<int>(Round(v)); }

// A match (page pixels at zoom 1) on the page rectangle Page, at Zoom.
TRect PlacedOn(const TfrxRectF& Match, double Zoom, const TRect& Page) {
  return {RoundInt(Match.Left * Zoom) + Page.Left, RoundInt(Match.Top * Zoom) + Page.Top,
          RoundInt(Match.Right * Zoom) + Page.Left, RoundInt(Match.Bottom * Zoom) + Page.Top};
}

TRect Moved(const TRect& r, int dx, int dy) { return TRect{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy}; }

bool Touches(const TRegion& region, const TRect& r) {
  return !region.Intersected(TRegion::FromRect(r)).IsEmpty();
}

}  // namespace

TfrxPreviewWorkspace::TfrxPreviewWorkspace(TWinControl* AOwner) : TfrxScrollWin(AOwner) {
  SetLargeChange(300);
  SetSmallChange(8);
  SetCursor(FDefaultCursor);
  OnDblClick = [this](TComponent*) {
    if (!FIsThumbnail && FPreview != nullptr) FPreview->DoDblClick();
  };
  TickSource = [] { return GetTickCount(); };
}

TfrxPreviewWorkspace::~TfrxPreviewWorkspace() = default;

void TfrxPreviewWorkspace::AddPage(int AWidth, int AHeight) { FPageList.AddPage(AWidth, AHeight, FZoom); }

void TfrxPreviewWorkspace::CalcPageBounds(int ClientWidth) { FPageList.CalcBounds(ClientWidth); }

void TfrxPreviewWorkspace::ClearPageList() { FPageList.Clear(); }

TRect TfrxPreviewWorkspace::ClientPageRect(int Index) {
  return Moved(FPageList.GetPageBounds(Index, ClientWidth(), FZoom, FRTLLanguage), -FOffset.X, -FOffset.Y);
}

void TfrxPreviewWorkspace::SetPosition(int PageN, int Top) {
  double topMargin = 0;
  if (FPreviewPages == nullptr || !FPreviewPages->GetPageTopMargin(PageN - 1, topMargin)) return;
  const TRect r = FPageList.GetPageBounds(PageN - 1, ClientWidth(), FZoom, FRTLLanguage);
  SetVertPosition(frxPositionInPage(r.Top, Top, topMargin, FZoom));
}

int TfrxPreviewWorkspace::GetTopPosition() {
  const int pageNo = FPreview != nullptr ? FPreview->PageNo() : FPageNo;
  double topMargin = 0;
  if (FPreviewPages == nullptr || !FPreviewPages->GetPageTopMargin(pageNo - 1, topMargin)) return 0;
  const TRect r = FPageList.GetPageBounds(pageNo - 1, ClientWidth(), FZoom, FRTLLanguage);
  return frxTopInPage(VertPosition(), r.Top, topMargin, FZoom);
}

void TfrxPreviewWorkspace::RepaintPages(bool FramesOnly) {
  if (!Visible()) return;
  FFramesOnly = FramesOnly;
  Repaint();
  FFramesOnly = false;
}

void TfrxPreviewWorkspace::ScrollToPage() {
  if (FDisableUpdate) return;
  const TRect r = FPageList.GetPageBounds(FPageNo - 1, ClientWidth(), FZoom, FRTLLanguage);
  SetVertPosition(frxScrollTopForPage(r.Top));
}

void TfrxPreviewWorkspace::UpdateScrollRanges() {
  const TPoint r = frxScrollRanges(FPageList);
  SetHorzRange(r.X);
  SetVertRange(r.Y);
}

void TfrxPreviewWorkspace::ShowSearchPosition() {
  // Without a recorded match there is no search position to bring into view.
  if (FFoundRect.IsEmpty()) {
    InvalidateClient();
    return;
  }
  // The match on its page, in client coordinates: when it sticks out of the view, its far
  // corner comes 20 pixels inside the far edge.
  const TRect m = PlacedOn(FFoundRect, FZoom, ClientPageRect(FLastFoundPage));
  if (m.Top < 0 || m.Bottom > ClientHeight()) SetVertPosition(VertPosition() + m.Bottom - ClientHeight() + 20);
  if (m.Left < 0 || m.Right > ClientWidth()) SetHorzPosition(HorzPosition() + m.Right - ClientWidth() + 20);
  InvalidateClient();
}

void TfrxPreviewWorkspace::Paint(TCanvas& Canvas) {
  // Pages on the screen at any zoom: text keeps the layout's spacing (printing and exports use
  // the device's own metrics).
  const bool scaled = Canvas.ScaledLayout();
  Canvas.SetScaledLayout(true);
  DrawPages(Canvas, FFramesOnly);
  Canvas.SetScaledLayout(scaled);
}

void TfrxPreviewWorkspace::DrawPages(TCanvas& Canvas, bool FramesOnly) {
  if (!Visible()) return;
  const TRect client{0, 0, ClientWidth(), ClientHeight()};
  if (FLocked || FPageList.Count() == 0) {
    Canvas.Brush().SetStyle(bsSolid);
    Canvas.Brush().SetColor(FBackColor);
    Canvas.FillRect(client);
    return;
  }
  if (FPreviewPages == nullptr) return;

  // Background around the pages only: the pages in view are cut out of the clip first, so
  // nothing is painted twice.
  const std::optional<TRegion> saved = Canvas.ClipRegion();
  const TRegion target = saved ? *saved : TRegion::FromRect(client);
  const TfrxPageRange range = frxCandidatePages(FPageList, FOffset.Y);
  TRegion background = target;
  for (int i = range.First; i <= range.Last; ++i) {
    const TRect r = ClientPageRect(i);
    if (frxPageInView(r, client.Bottom) && Touches(target, r)) background = background.Subtracted(TRegion::FromRect(r));
  }
  Canvas.SetClipRegion(background);
  Canvas.Brush().SetStyle(bsSolid);
  Canvas.Brush().SetColor(FBackColor);
  Canvas.FillRect(client);
  Canvas.SetClipRegion(saved);

  // The current page's frame, two pixels wide, just outside the page.
  const TRect a = ClientPageRect(FPageNo - 1);
  Canvas.Pen().SetStyle(psSolid);
  Canvas.Pen().SetMode(pmCopy);
  Canvas.Pen().SetWidth(2);
  Canvas.Pen().SetColor(FActiveFrameColor);
  Canvas.Polyline({{a.Left - 1, a.Top - 1}, {a.Right + 1, a.Top - 1}, {a.Right + 1, a.Bottom + 1},
                   {a.Left - 1, a.Bottom + 1}, {a.Left - 1, a.Top - 2}});
  if (FramesOnly) return;

  for (int i = range.First; i <= range.Last; ++i) {
    const TRect r = ClientPageRect(i);
    const TRect extended{r.Left, r.Top, r.Right, r.Bottom + 1};
    if (!frxPageInView(extended, client.Bottom) || !Touches(target, extended)) continue;
    Canvas.Pen().SetWidth(1);
    Canvas.Pen().SetStyle(psSolid);
    Canvas.Pen().SetColor(FFrameColor);
    Canvas.Brush().SetStyle(bsSolid);
    Canvas.Brush().SetColor(clWhite);
    Canvas.Rectangle(r);
    FPreviewPages->DrawPage(i, &Canvas, FZoom, FZoom, r.Left, r.Top);
    if (FIsThumbnail) {
      Canvas.Font().SetName(u"Arial");
      Canvas.Font().SetSize(8);
      Canvas.Font().SetStyle(0);
      Canvas.Font().SetColor(clWhite);
      Canvas.Brush().SetStyle(bsSolid);
      Canvas.Brush().SetColor(FBackColor);
      Canvas.TextOut(r.Left + 1, r.Top + 1, u" " + IntToStr(i + 1) + u" ");
    }
    if (i == FLastFoundPage && !FFoundRect.IsEmpty()) {
      const TRect m = PlacedOn(FFoundRect, FZoom, r);
      Canvas.Pen().SetWidth(1);
      Canvas.Pen().SetColor(clWhite);
      Canvas.Pen().SetMode(pmXor);
      for (int y = m.Top; y <= m.Bottom; ++y) {
        Canvas.MoveTo(m.Left - 1, y);
        Canvas.LineTo(m.Right + 1, y);
      }
      Canvas.Pen().SetMode(pmCopy);
    }
  }
}

// A scroll paints the whole view again rather than moving what is on screen and painting the
// strip uncovered: moved pixels and a strip painted at another offset could meet at a seam, and
// several steps taken before one paint could leave one page's rows over another's.
void TfrxPreviewWorkspace::OnHScrollChange() {
  FOffset.X = HorzPosition();
  InvalidateClient();
}

void TfrxPreviewWorkspace::OnVScrollChange() {
  FOffset.Y = VertPosition();
  InvalidateClient();
  if (FIsThumbnail || FPreview == nullptr) return;
  const int saved = FPreview->SavedPageNo();
  PageChangedByMe(saved != -1 ? saved : MostShownPage() + 1);
}

int TfrxPreviewWorkspace::MostShownPage() const {
  // The top of the view alone names a page that may hardly be in view (with whole pages the
  // next row can fill most of it): the page that takes the most of the view's height is the
  // one read. Pages side by side are read from the left.
  const int atTop = FPageList.FindPage(FOffset.Y, 0);
  const int viewBottom = FOffset.Y + ClientHeight();
  int best = atTop, bestHeight = 0;
  for (int i = FPageList.FirstOfRow(std::max(0, atTop - 1)); i >= 0 && i < FPageList.Count(); ++i) {
    const TRect r = FPageList.GetPageBounds(i, ClientWidth(), FZoom, FRTLLanguage);
    if (r.Top >= viewBottom) break;
    const int shown = std::min(r.Bottom, viewBottom) - std::max(r.Top, FOffset.Y);
    if (shown > bestHeight) {
      best = i;
      bestHeight = shown;
    }
  }
  return FPageList.FirstOfRow(best);
}

void TfrxPreviewWorkspace::PageChangedByMe(int PageNo) {
  FDisableUpdate = true;
  try {
    FPreview->SetPageNo(PageNo);
  } catch (...) {
    FDisableUpdate = false;
    throw;
  }
  FDisableUpdate = false;
}

void TfrxPreviewWorkspace::Resize() {
  SetHorzPage(ClientWidth());
  SetVertPage(ClientHeight());
}

int TfrxPreviewWorkspace::PageAt(int X, int Y) {
  int mx = X + FOffset.X;
  if (FRTLLanguage) mx = ClientWidth() - mx;
  return FPageList.FindPage(Y + FOffset.Y, mx);
}

void TfrxPreviewWorkspace::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  FMouseMoved = false;
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
  if (FPageList.Count() > 0 && !FLocked && Button == mbLeft) {
    FDown = true;
    FSavedPoint = TPoint{X, Y};
    FLastPoint = FSavedPoint;
  }
}

void TfrxPreviewWorkspace::MouseMove(TShiftState Shift, int X, int Y) {
  if (FPageList.Count() == 0 || FLocked || FIsThumbnail) return;
  if (FDown) {
    SetHorzPosition(HorzPosition() + FLastPoint.X - X);
    SetVertPosition(VertPosition() + FLastPoint.Y - Y);
    FLastPoint = TPoint{X, Y};
    if (std::abs(X - FSavedPoint.X) > 5 || std::abs(Y - FSavedPoint.Y) > 5) FMouseMoved = true;
    return;
  }
  const int page = PageAt(X, Y);
  TCursor cursor = FDefaultCursor;
  // No page under the mouse (above the first page): nothing to ask the hit test about.
  if (FPreviewPages != nullptr && page >= 0) {
    const TRect r = ClientPageRect(page);
    FPreviewPages->ObjectOver(page, X, Y, mbLeft, 0, FZoom, r.Left, r.Top, cursor, meMouseMove);
  }
  SetCursor(cursor);
}

void TfrxPreviewWorkspace::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (!FIsThumbnail && FPreview != nullptr) FPreview->DoClick();
  if (FPageList.Count() == 0 || FLocked) return;
  FDown = false;
  const int page = PageAt(X, Y);
  if (FPreview != nullptr) PageChangedByMe(page + 1);
  if (FIsThumbnail) return;
  if (Button == mbRight && FPreview != nullptr && FPreview->RightClickTakenByMenu()) return;
  if (FPreviewPages == nullptr || page < 0) return;
  const TRect r = ClientPageRect(page);
  TCursor scratch = FDefaultCursor;
  FPreviewPages->ObjectOver(page, X, Y, Button, Shift, FZoom, r.Left, r.Top, scratch, meMouseUp);
  const uint32_t now = TickSource();
  if (now - FTimeOffset > DoubleClickTime()) {
    FTimeOffset = now;
    FPreviewPages->ObjectOver(page, X, Y, Button, Shift, FZoom, r.Left, r.Top, scratch, meClick);
  } else {
    FTimeOffset = 0;
    FPreviewPages->ObjectOver(page, X, Y, Button, Shift, FZoom, r.Left, r.Top, scratch, meDbClick);
  }
}

void TfrxPreviewWorkspace::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

}  // namespace vemora
