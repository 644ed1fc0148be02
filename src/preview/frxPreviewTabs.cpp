/*
 * Keeps two parallel lists, the records in FItems and the tabs of the strip FTabs, where one index
 * means the same tab in both. Adding or removing through the preview's operations changes both
 * lists, while AddTab, DeleteTab, ClearItems and ForgetReport change the records alone. A switch
 * runs from the strip's index through TabChange to SetCurrentTab, which stores the view state of
 * the tab being left and binds the preview, the report and both workspaces to the new one. FCurTab
 * names the record that receives that state, so it must follow removals. SetTabStrip has to come
 * before the operations that add, select or remove strip tabs.
 */
#include "preview/frxPreviewTabs.h"

namespace vemora {

namespace {

// Sets the preview's re-entry guard for the life of the object, so that the report's Init
// caused by attaching or detaching it is ignored, also when that raises.
class CalledFromPreview {
 public:
  // The destructor clears the flag instead of restoring its former value, so these scopes must not
  // nest: an inner one would end the outer one's protection early.
  explicit CalledFromPreview(TfrxPreviewLink* p) : FPreview(p) { FPreview->SetCalledFromPreview(true); }
  ~CalledFromPreview() { FPreview->SetCalledFromPreview(false); }

 private:
  TfrxPreviewLink* FPreview;
};

// "reports/a.fr3" gives "a.fr3"; a path without a slash comes back whole.
UnicodeString WithoutFolder(const UnicodeString& path) {
  const size_t slash = path.find_last_of(u'/');
  return slash == UnicodeString::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Both workspace pointers are fetched once, so the preview must have created them before its tabs.
TfrxPreviewTabs::TfrxPreviewTabs(TfrxPreviewLink* APreview)
    : FThumbnail(APreview->Thumbnail()), FWorkspace(APreview->Workspace()), FPreview(APreview) {}

void TfrxPreviewTabs::AddTab(TfrxReportLink* AReport, const UnicodeString& aDetailPage, const UnicodeString& TabName,
                             bool AFreeObjects) {
  TfrxPreviewTabItem item;
  item.Name = TabName;
  item.ZoomMode = FPreview->ZoomMode();
  if (item.ZoomMode == zmDefault) item.Zoom = FPreview->Zoom();
  item.Report = AReport;
  // The pages are captured now, so the report must already hold the ones this tab is to show. Two
  // tabs may share a report and differ only here.
  item.PreviewPages = AReport->PreviewPages();
  item.PageNo = 1;
  item.FreeObjects = AFreeObjects;
  item.DetailPage = aDetailPage;
  FItems.push_back(item);
}

void TfrxPreviewTabs::DeleteTab(int Index) {
  if (Index < 0 || Index >= Count()) return;
  {
    const CalledFromPreview guard(FPreview);
    TfrxPreviewTabItem& item = FItems[static_cast<size_t>(Index)];
    // Detaching comes before freeing, while the report and its pages still exist.
    item.Report->SetPreview(nullptr);
    if (item.FreeObjects) {
      // If tabs 0 and 2 show one report, deleting tab 2 frees just its pages; tab 1, alone on
      // another report, frees that report.
      bool shared = false;
      for (int i = 0; i < Count(); ++i)
        if (i != Index && FItems[static_cast<size_t>(i)].Report == item.Report) shared = true;
      // A detail report tab owns its report (and with it the report's prepared pages); a
      // detail page tab shows the main report and owns only its own prepared pages.
      if (Index >= 1 && !shared) item.Report->FreeReport();
      else item.PreviewPages->FreePages();
    }
  }
  // Later records move down by one and FCurTab is left as it is; RemoveTab sets it afterwards.
  FItems.erase(FItems.begin() + Index);
}

void TfrxPreviewTabs::SetCurrentTab(int Index) {
  if (FItems.empty() || Index >= Count() || Index < 0) return;
  // When Index is already current nothing is stored, and the values in the record are applied
  // again.
  if (Index != FCurTab && FCurTab >= 0 && FCurTab < Count()) {
    TfrxPreviewTabItem& cur = FItems[static_cast<size_t>(FCurTab)];
    cur.ZoomMode = FPreview->ZoomMode();
    if (cur.ZoomMode == zmDefault) cur.Zoom = FPreview->Zoom();
    cur.Left = FWorkspace->HorzPosition();
    cur.Top = FWorkspace->VertPosition();
    cur.PageNo = FPreview->PageNo();
  }
  TfrxPreviewTabItem& tab = FItems[static_cast<size_t>(Index)];
  FPreview->SetReport(tab.Report);
  // A report shared by two tabs may still hold the other tab's pages, so it gets this tab's before
  // it is attached.
  tab.Report->SetPreviewPages(tab.PreviewPages);
  {
    const CalledFromPreview guard(FPreview);
    tab.Report->SetPreview(FPreview);
  }
  FPreview->SetPreviewPages(tab.PreviewPages);
  FWorkspace->SetPreviewPages(tab.PreviewPages);
  FThumbnail->SetPreviewPages(tab.PreviewPages);
  FPreview->SetCurrentPage(tab.PageNo);
  // A stored page of 0 becomes page 1 once there are pages to show.
  if (tab.PageNo == 0 && tab.PreviewPages != nullptr && tab.PreviewPages->Count() > 0) {
    FPreview->SetCurrentPage(1);
    FWorkspace->SetPageNo(1);
  }
  if (tab.ZoomMode != zmDefault) FPreview->SetZoomMode(tab.ZoomMode);
  else FPreview->SetZoom(tab.Zoom);
  // Scroll positions are pixels at the tab's zoom, so zoom and ranges are set before them.
  FWorkspace->UpdateScrollRanges();
  FWorkspace->SetHorzPosition(tab.Left);
  FWorkspace->SetVertPosition(tab.Top);
  FPreview->UpdateOutline();
  FCurTab = Index;
}

std::vector<int> TfrxPreviewTabs::ForgetReport(TfrxReportLink* AReport) {
  std::vector<int> dropped;
  // Going backwards keeps the remaining indexes valid after each erase. With tab 2 current,
  // dropping record 1 makes FCurTab 1, still the same tab.
  for (int i = Count() - 1; i >= 0; --i) {
    if (FItems[static_cast<size_t>(i)].Report != AReport) continue;
    FItems.erase(FItems.begin() + i);
    dropped.push_back(i);
    if (FCurTab >= i && FCurTab > 0) --FCurTab;
  }
  return dropped;
}

void TfrxPreviewTabs::ClearItems() {
  while (Count() > 1) DeleteTab(1);
}

// ---- the preview's operations

void TfrxPreviewTabs::AddCloseImage() {
  // Olive shows through: the lower-left pixel's colour is the transparent one.
  TBitmapCanvas bmp(16, 16);
  bmp.Brush().SetStyle(bsSolid);
  bmp.Brush().SetColor(clOlive);
  bmp.FillRect(TRect{0, 0, 16, 16});
  // The close mark: a small framed cross where a release closes the tab.
  bmp.Pen().SetWidth(1);
  bmp.Pen().SetColor(clGray);
  bmp.Brush().SetColor(clWhite);
  bmp.Rectangle(4, 3, 14, 13);
  bmp.Pen().SetColor(clBlack);
  // Two strokes, each two pixels wide, cross in rows 5 to 9: d = 0 paints x 6, 7, 11 and 12, and d
  // = 2 paints 8, 9 and 10, where they meet.
  for (int d = 0; d < 5; ++d) {
    bmp.SetPixel(6 + d, 5 + d, clBlack);
    bmp.SetPixel(7 + d, 5 + d, clBlack);
    bmp.SetPixel(11 - d, 5 + d, clBlack);
    bmp.SetPixel(12 - d, 5 + d, clBlack);
  }
  FTabs->AddImage(bmp, bmp.Pixel(0, 15));
}

void TfrxPreviewTabs::AddPreviewTab(TfrxReportLink* AReport, const UnicodeString& TabName,
                                    const UnicodeString& TabCaption, bool FreeObjects,
                                    const UnicodeString& aDetailPage) {
  // Keeps an image ready for each tab: with two images and two tabs, a third is added first.
  if (FTabs->ImageCount() <= FTabs->TabCount()) AddCloseImage();
  FTabs->AddTab(TabCaption.empty() ? TabName : TabCaption, AReport);
  AddTab(AReport, aDetailPage, TabName, FreeObjects);
  FTabs->SetVisible(FTabs->TabCount() > 1);
  SelectAndChange(FTabs->TabCount() - 1);
}

void TfrxPreviewTabs::AddPreviewTabOrSwitch(TfrxReportLink* AReport, const UnicodeString& TabName,
                                            const UnicodeString& TabCaption, bool FreeObjects,
                                            const UnicodeString& aDetailPage) {
  // A tab already showing the report's present pages is selected, and the remaining arguments go
  // unused.
  if (HasTab(AReport)) {
    SwitchToTab(AReport);
    return;
  }
  UnicodeString name = TabName;
  if (name.empty()) name = !AReport->FileName().empty() ? WithoutFolder(AReport->FileName()) : AReport->ReportName();
  AddPreviewTab(AReport, name, TabCaption, FreeObjects, aDetailPage);
}

void TfrxPreviewTabs::RemoveTab(int TabIndex) {
  if (TabIndex < 0 || TabIndex >= Count()) return;
  // A neighbour is selected before the deletion: the tab to the left, or tab 1 when the first
  // goes. The index is read back below because deleting can shift it.
  FTabs->SetTabIndex(TabIndex == 0 ? 1 : TabIndex - 1);
  FTabs->DeleteTab(TabIndex);
  DeleteTab(TabIndex);
  const int selected = FTabs->TabIndex();
  if (selected >= 0 && selected < Count()) {
    {
      const CalledFromPreview guard(FPreview);
      FItems[static_cast<size_t>(selected)].Report->SetPreview(FPreview);
    }
    // Nothing is recorded for the tab that is gone.
    FCurTab = selected;
    SetCurrentTab(selected);
  }
  FTabs->SetVisible(FTabs->TabCount() > 1);
}

int TfrxPreviewTabs::IndexOf(const UnicodeString& TabName) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[static_cast<size_t>(i)].Name == TabName) return i;
  return -1;
}

int TfrxPreviewTabs::IndexOf(TfrxReportLink* aReport) const {
  for (int i = 0; i < Count(); ++i) {
    const TfrxPreviewTabItem& t = FItems[static_cast<size_t>(i)];
    // The report alone is not enough, since a detail page tab can share it; the pages it holds now
    // decide which tab matches.
    if (t.Report == aReport && t.PreviewPages == aReport->PreviewPages()) return i;
  }
  return -1;
}

bool TfrxPreviewTabs::HasTab(const UnicodeString& TabName) const { return IndexOf(TabName) >= 0; }
bool TfrxPreviewTabs::HasTab(TfrxReportLink* aReport) const { return IndexOf(aReport) >= 0; }

void TfrxPreviewTabs::SwitchToTab(const UnicodeString& TabName) {
  const int i = IndexOf(TabName);
  if (i >= 0) SelectAndChange(i);
}

void TfrxPreviewTabs::SwitchToTab(TfrxReportLink* aReport) {
  const int i = IndexOf(aReport);
  if (i >= 0) SelectAndChange(i);
}

void TfrxPreviewTabs::SelectAndChange(int Index) {
  FTabs->SetTabIndex(Index);
  TabChange();
}

bool TfrxPreviewTabs::HasVisibleTabs() const { return FTabs != nullptr && FTabs->TabCount() > 1; }

void TfrxPreviewTabs::ClearAllTabs() {
  {
    const CalledFromPreview guard(FPreview);
    if (TfrxReportLink* r = FPreview->Report()) r->SetPreview(nullptr);
    if (Count() > 0) {
      TfrxPreviewTabItem& first = FItems.front();
      // The last tab shown may have left its own pages in a shared report. The first tab's pages
      // go back before ClearItems can free the others.
      first.Report->SetPreviewPages(first.PreviewPages);
      first.Report->SetPreview(nullptr);
    }
  }
  ClearItems();
}

void TfrxPreviewTabs::TabChange() {
  const int selected = FTabs->TabIndex();
  if (selected < 0) return;
  SetCurrentTab(selected);
  // A search match belongs to the pages just left; with it emptied, ShowSearchPosition only
  // repaints.
  FWorkspace->SetFoundRect(TfrxRectF{});
  FWorkspace->ShowSearchPosition();
}

void TfrxPreviewTabs::TabMouseUp(TMouseButton Button, TShiftState, int X, int Y) {
  const int selected = FTabs->TabIndex();
  // Rules out both no selection (-1) and the first tab, which has no closing by mouse.
  if (selected <= 0) return;
  const TRect r = FTabs->TabRect(selected);
  // X is measured from the tab's left edge, Y from the top of the strip: for a tab at 100, a left
  // release at X 108 to 118 and Y 6 to 18 closes it.
  if (Button == mbLeft && X >= r.Left + 8 && X <= r.Left + 18 && Y >= 6 && Y <= 18) RemoveTab(selected);
}

}  // namespace vemora
