#pragma once
// The preview's tabs: one per prepared report shown, the first for the report the preview was
// given, further ones for detail reports and detail pages opened by hyperlinks. Each tab keeps
// its report, its prepared pages, zoom, scroll position and current page; switching tabs
// binds the preview, both workspaces and the report to the tab's pages. Every tab but the
// first closes with the mark at the left of its caption. The strip shows only with two tabs
// or more.
//
// TfrxPreviewTabs holds the records; the preview's own tab operations (AddPreviewTab ...
// ClearAllTabs, the strip's change and mouse-up handling) are here too, working on the
// preview's tab strip, so that the preview control only forwards to them.

#include <vector>

#include "platform/forms/Tabs.h"
#include "preview/frxPreviewLayout.h"
#include "preview/frxPreviewLinks.h"
#include "preview/frxPreviewWorkspace.h"

namespace vemora {

struct TfrxPreviewTabItem {
  UnicodeString Name;       // the report's name (first tab) or the hyperlink's value
  int Top = 0;              // saved scroll positions
  int Left = 0;
  int PageNo = 1;           // saved current page, 1-based
  TfrxReportLink* Report = nullptr;
  TfrxPreviewPagesLink* PreviewPages = nullptr;
  UnicodeString DetailPage;  // the report page a detail-page tab shows
  double Zoom = 1.0;         // used when ZoomMode is zmDefault
  TfrxZoomMode ZoomMode = zmDefault;
  bool FreeObjects = false;  // the tab frees its report or its prepared pages when deleted
};

class TfrxPreviewTabs {
 public:
  // Takes the preview's two workspaces; the current tab is 0.
  explicit TfrxPreviewTabs(TfrxPreviewLink* APreview);
  TfrxPreviewTabs(const TfrxPreviewTabs&) = delete;
  TfrxPreviewTabs& operator=(const TfrxPreviewTabs&) = delete;

  int Count() const { return static_cast<int>(FItems.size()); }
  TfrxPreviewTabItem& GetItems(int Index) { return FItems.at(static_cast<size_t>(Index)); }
  int CurTab() const { return FCurTab; }
  void AddTab(TfrxReportLink* AReport, const UnicodeString& aDetailPage, const UnicodeString& TabName,
              bool AFreeObjects);
  void DeleteTab(int Index);
  void SetCurrentTab(int Index);
  // Deletes every tab but the first.
  void ClearItems();
  // Drops the records of a report that is being destroyed, touching neither it nor its pages;
  // returns the indexes dropped, highest first.
  std::vector<int> ForgetReport(TfrxReportLink* AReport);

  // ---- the preview's tab operations, on its tab strip
  void SetTabStrip(TTabControl* ATabs) { FTabs = ATabs; }
  void AddPreviewTab(TfrxReportLink* AReport, const UnicodeString& TabName, const UnicodeString& TabCaption,
                     bool FreeObjects, const UnicodeString& aDetailPage);
  void AddPreviewTabOrSwitch(TfrxReportLink* AReport, const UnicodeString& TabName, const UnicodeString& TabCaption,
                             bool FreeObjects, const UnicodeString& aDetailPage);
  void RemoveTab(int TabIndex);
  bool HasTab(const UnicodeString& TabName) const;
  bool HasTab(TfrxReportLink* aReport) const;
  void SwitchToTab(const UnicodeString& TabName);
  void SwitchToTab(TfrxReportLink* aReport);
  bool HasVisibleTabs() const;
  void ClearAllTabs();
  // The strip's change event and mouse-up event.
  void TabChange();
  void TabMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);

 private:
  int IndexOf(const UnicodeString& TabName) const;
  int IndexOf(TfrxReportLink* aReport) const;
  void SelectAndChange(int Index);
  void AddCloseImage();

  std::vector<TfrxPreviewTabItem> FItems;
  TfrxPreviewWorkspace* FThumbnail = nullptr;
  TfrxPreviewWorkspace* FWorkspace = nullptr;
  TfrxPreviewLink* FPreview = nullptr;
  int FCurTab = 0;
  TTabControl* FTabs = nullptr;
};

}  // namespace vemora
