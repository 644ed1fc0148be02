#pragma once
// The preview control: the on-screen view of a report's prepared pages and the report's one
// preview (TfrxCustomPreview). Inside its client area it arranges the tab strip, the outline tree
// or the thumbnail strip on the left with a splitter, the find panel on the right with a
// splitter, the message panel, and the main page workspace filling the rest. The report drives
// it through the interface operations (init, lock, progress); the user through keys, mouse,
// outline, tabs and the find panel; the host window through navigation, zoom and commands.

#include <functional>
#include <map>
#include <memory>

#include "platform/forms/ComCtrls.h"
#include "platform/forms/StdCtrls.h"
#include "platform/forms/Tabs.h"
#include "preview/frxPreviewLinks.h"
#include "preview/frxPreviewTabs.h"
#include "preview/frxPreviewWorkspace.h"
#include "report/frxInterfaces.h"
#include "report/frxReportOptions.h"

namespace vemora {

class TfrxReport;
class TfrxPreview;
class TfrxPreviewForm;
class TRecording;

enum TfrxPreviewTool { ptHand, ptZoom };
using TfrxPageChangedEvent = std::function<void(TComponent* Sender, int PageNo)>;

// One occurrence found by FindAllText: the page (0-based) and the matched text's box in page
// pixels at zoom 1.
struct TfrxFindAllTextItem {
  int PageNo = 0;
  TRect Bounds;
};
// True: go on with the page's further texts; false: stop the current page.
using TfrxFindAllTextCallbackFunc =
    std::function<bool(const TfrxFindAllTextItem& Item, const UnicodeString& Text, void* Data)>;

// The find panel the preview docks at its right edge.
class TfrxSearchForm : public TCustomControl {
 public:
  explicit TfrxSearchForm(TWinControl* AParent);
  // The narrowest width that shows every check box caption whole.
  int NeededWidth() const;
  TPanel* pnlSearch;
  TLabel* lblFind;
  TEdit* edtFind;
  TButton* btnFind;
  TGroupBox* gbSearch;
  TCheckBox* chkBeg;
  TCheckBox* chkCase;
  TCheckBox* chkFindAll;
  TTreeView* trvFind;
  // The find button's click (also Enter in the text field).
  TNotifyEvent OnFind;
  // Ctrl+F in the panel.
  TNotifyEvent OnHidePanel;
  void FormShow();
  void chkFindAllClick();

 protected:
  void Resize() override;
};

class TfrxPreview : public TCustomControl, public TfrxCustomPreview {
 public:
  explicit TfrxPreview(TWinControl* AParent);
  ~TfrxPreview() override;

  // ---- the report's interface ----
  bool Init(TfrxReport* aReport, TfrxCustomPreviewPages* aPrevPages) override;
  void UnInit(TfrxCustomPreviewPages* aPreviewPages) override;
  void Lock() override;
  void Unlock() override;
  void RefreshReport() override;
  void InternalOnProgressStart(TfrxReport* Sender, TfrxProgressType ProgressType, int32_t Progress) override;
  void InternalOnProgress(TfrxReport* Sender, TfrxProgressType ProgressType, int32_t Progress) override;
  void InternalOnProgressStop(TfrxReport* Sender, TfrxProgressType ProgressType, int32_t Progress) override;

  // ---- navigation and zoom ----
  int PageCount() const;
  int PageNo() const override { return FPageNo; }
  void SetPageNo(int Value) override;
  void First() { SetPageNo(1); }
  void Next() { SetPageNo(FPageNo + 1); }
  void Prior() { SetPageNo(FPageNo - 1); }
  void Last() { SetPageNo(PageCount()); }
  void SetPosition(int PageN, int Top) override;
  int GetTopPosition();
  double Zoom() const { return FZoom; }
  void SetZoom(double Value);
  TfrxZoomMode ZoomMode() const { return FZoomMode; }
  void SetZoomMode(TfrxZoomMode Value);
  void MouseWheelScroll(int Delta, bool Horz, bool Zoom);
  TfrxPreviewTool Tool() const { return FTool; }
  void SetTool(TfrxPreviewTool v) { FTool = v; }
  bool Locked() const { return FLocked; }
  bool Running() const { return FRunning; }
  void Clear();
  void Cancel();
  void ShowMessage(const UnicodeString& s);
  void HideMessage();
  // The page-layout update and the outline update.
  void UpdatePages();
  void UpdateOutline();
  // The keys of the control (arrows, pages, Home, End, F3, Ctrl+P/S/F/O).
  void KeyDown(uint16_t& Key, TShiftState Shift);

  // ---- tabs ----
  void AddPreviewTab(TfrxReport* AReport, const UnicodeString& TabName, const UnicodeString& TabCaption,
                     bool FreeObjects, const UnicodeString& aDetailPage) override;
  void AddPreviewTabOrSwitch(TfrxReport* AReport, const UnicodeString& TabName, const UnicodeString& TabCaption,
                             bool FreeObjects, const UnicodeString& aDetailPage);
  void RemoveTab(int TabIndex) { FTabItems->RemoveTab(TabIndex); }
  bool HasTab(const UnicodeString& TabName) const override { return FTabItems->HasTab(TabName); }
  bool HasTab(TfrxReport* aReport);
  void SwitchToTab(const UnicodeString& TabName) override { FTabItems->SwitchToTab(TabName); }
  void SwitchToTab(TfrxReport* aReport);
  bool HasVisibleTabs() const { return FTabItems->HasVisibleTabs(); }
  void ClearAllTabs() { FTabItems->ClearAllTabs(); }
  TfrxPreviewTabs& TabItems() { return *FTabItems; }

  // ---- find ----
  void Find();
  void FindNext();
  bool FindText(const UnicodeString& SearchString, bool FromTop, bool IsCaseSensitive);
  bool FindTextFound() const;
  void FindTextClear();
  void FindAllText(const UnicodeString& SearchString, bool IsCaseSensitive, const TfrxFindAllTextCallbackFunc& Callback,
                   void* Data);
  void FindAllTextItemHighlight(const TfrxFindAllTextItem& Item);
  bool FindFmVisible() const;
  void SetFindFmVisible(bool Value);
  bool AllowF3() const { return FAllowF3; }

  // ---- commands on the prepared pages ----
  void Print();
  void Export(TfrxCustomExportFilter* Filter);
  void SaveToFile();
  void SaveToFile(const UnicodeString& FileName);
  void LoadFromFile();
  void LoadFromFile(const UnicodeString& FileName);
  void LoadFromStream(TStream& Stream);
  void AddPage();
  void DeletePage();
  void Edit();
  // The page settings dialog for the current page: applied to that prepared page, or to every
  // template page with the report prepared again. Nothing while preparing or without a page.
  void PageSetupDlg();
  void PageSetupDialog() { PageSetupDlg(); }

  // ---- side panels and colours ----
  bool OutlineVisible() const override;
  void SetOutlineVisible(bool Value);
  int OutlineWidth() const;
  void SetOutlineWidth(int Value);
  bool ThumbnailVisible() const;
  void SetThumbnailVisible(bool Value);
  void SetOutlineColor(TColor Value);
  TColor ActiveFrameColor() const { return FWorkspace->ActiveFrameColor(); }
  void SetActiveFrameColor(TColor v) { FWorkspace->SetActiveFrameColor(v); }
  TColor BackColor() const { return FWorkspace->BackColor(); }
  void SetBackColor(TColor v) { FWorkspace->SetBackColor(v); }
  TColor FrameColor() const { return FWorkspace->FrameColor(); }
  void SetFrameColor(TColor v) { FWorkspace->SetFrameColor(v); }
  bool EachReportInTab() const { return FEachReportInTab; }
  void SetEachReportInTab(bool v) { FEachReportInTab = v; }
  // The page a host window keeps current while it changes the zoom (-1: none).
  void SetSavedPageNo(int v) { FSavedPageNo = v; }

  // ---- children ----
  TTreeView* OutlineTree() const { return FOutline; }
  TfrxSearchForm* SearchFrm() const { return FSearchFrm; }
  TSplitter* Splitter() const { return FSplitter; }
  TSplitter* FindSplitter() const { return FFindSplitter; }
  TfrxPreviewWorkspace* Thumbnail() const { return FThumbnail; }
  TfrxPreviewWorkspace* Workspace() const { return FWorkspace; }
  TTabControl* Tabs() const { return FTabs; }
  TPanel* MessagePanel() const { return FMessagePanel; }
  TLabel* MessageLabel() const { return FMessageLabel; }
  TPopupMenu* OutlinePopup() const { return FOutlinePopup; }

  TfrxPageChangedEvent OnPageChanged;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TPopupMenu* PopupMenu = nullptr;

  // The prepared pages' hit test (mouse over a page, clicks, hyperlinks, drill-down): handed to
  // the store being shown (its ObjectOver), which answers through the calls below.
  void ObjectOver(TfrxCustomPreviewPages* Pages, int Index, int X, int Y, TMouseButton Button, TShiftState Shift,
                  double Scale, double OffsetX, double OffsetY, TCursor& Cursor, TfrxMouseIntEvents MouseEvent);
  void HideReportHint() override { FShowHint = false; }
  // The hint window at the mouse's screen point, 22 units lower when tabs are shown.
  void ShowReportHint(const UnicodeString& Hint, int X, int Y) override;
  void RepaintPages() override;
  void DetachReport(TfrxReport* AReport) override;
  // The link objects the workspaces and tabs see for a report or store (made on first use).
  TfrxReportLink* ReportLinkOf(TfrxReport* Report);
  TfrxPreviewPagesLink* PagesLinkOf(TfrxCustomPreviewPages* Pages);
  TfrxReport* ReportOf(TfrxReportLink* Link) const;
  TfrxCustomPreviewPages* PagesOf(TfrxPreviewPagesLink* Link) const;
  // Frees a report or a store a tab owned, with its link.
  void FreeReportOf(TfrxReportLink* Link);
  void FreePagesOf(TfrxPreviewPagesLink* Link);
  void SetCalledFromPreview(bool v) { FCalledFromPreview = v; }
  // The preview's Hint / ShowHint as the hit test sets them.
  UnicodeString PreviewHint() const { return FHint; }
  bool PreviewShowHint() const { return FShowHint; }

 protected:
  void Resize() override;
  // A report being destroyed: its tabs are dropped and the control forgets it.
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  class TLink;
  class TReportAdapter;
  class TPagesAdapter;
  friend class TLink;

  void OutlineClick();
  void SetCurrentPageOnly(int Value);
  // The search over the pages (find button, F3, FindText).
  void SearchPages();
  void FindButtonClick();
  void FindTreeChange();
  void ShowFoundMatch();
  // No match is recorded or highlighted any more.
  void ForgetFoundMatch();
  const TRecording* SearchRecording(int Page);
  bool ButtonAllowed(TfrxPreviewButton b) const;
  // The standalone preview window hosting the control, or none.
  TfrxPreviewForm* HostForm() const { return static_cast<TfrxPreviewForm*>(PreviewForm()); }

  std::unique_ptr<TLink> FLink;
  std::map<TfrxReport*, std::unique_ptr<TReportAdapter>> FReportLinks;
  std::map<TfrxCustomPreviewPages*, std::unique_ptr<TPagesAdapter>> FPagesLinks;

  bool FAllowF3 = false;
  TButton* FCancelButton = nullptr;
  bool FLocked = false;
  TLabel* FMessageLabel = nullptr;
  TPanel* FMessagePanel = nullptr;
  TTreeView* FOutline = nullptr;
  TfrxSearchForm* FSearchFrm = nullptr;
  TColor FOutlineColor = clWindow;
  TPopupMenu* FOutlinePopup = nullptr;
  int FPageNo = 0;
  int FSavedPageNo = -1;
  bool FRefreshing = false;
  bool FSettingPage = false;
  bool FRunning = false;
  TSplitter* FSplitter = nullptr;
  TSplitter* FFindSplitter = nullptr;
  TfrxPreviewWorkspace* FThumbnail = nullptr;
  uint32_t FTick = 0;
  TfrxPreviewTool FTool = ptHand;
  TfrxPreviewWorkspace* FWorkspace = nullptr;
  double FZoom = 1.0;
  TfrxZoomMode FZoomMode = zmDefault;
  TTabControl* FTabs = nullptr;
  bool FInitialized = false;
  bool FCalledFromPreview = false;
  std::unique_ptr<TfrxPreviewTabs> FTabItems;
  bool FEachReportInTab = false;
  UnicodeString FHint;
  bool FShowHint = false;
  // The page drawn for searching, kept for the next search on the same page.
  std::unique_ptr<TRecording> FSearchPage;
  int FSearchPageIndex = -1;
  // The entries of the find-all list (tree nodes carry their index + 1).
  std::vector<TfrxFindAllTextItem> FFoundItems;
};

}  // namespace vemora
