/*
 * Shows a report's prepared pages in a scrolling workspace, with an outline, thumbnails, a find
 * panel and tabs around it. Init stores the report and its page store and opens the first tab;
 * UpdatePages then rebuilds the page lists from the store, and runs again after a change of zoom,
 * size or panels. Workspaces and tabs reach the report through link objects, which the preview
 * creates on demand and keeps in maps keyed by address. Lock makes UpdatePages return at once
 * until Unlock, so long operations stand between the two. The find state is shared by the previews
 * of the process.
 */
#include "preview/frxPreview.h"

#include <cmath>

#include "platform/forms/Application.h"
#include "platform/forms/Desktop.h"
#include "platform/forms/Dialogs.h"
#include "platform/graphics/Recording.h"
#include "platform/rtl/SysUtils.h"
#include "preview/PreviewButtonImages.h"
#include "preview/PrintDialog.h"
#include "preview/frxPreviewForm.h"
#include "preview/frxReportCalls.h"
#include "report/Resources.h"
#include "report/frxPages.h"
#include "report/frxReport.h"

namespace vemora {

namespace {

// Runs Action on a preview locked beforehand (by the caller, or by the pages' own progress start)
// and unlocks it however Action ends.
template <class F>
void UnlockAfter(TfrxPreview& Preview, F&& Action) {
  // The second Unlock stands outside the try block, so an exception thrown by Unlock itself does
  // not start another one. Each path through here unlocks once, and an exception from Action still
  // reaches the caller.
  try {
    Action();
  } catch (...) {
    Preview.Unlock();
    throw;
  }
  Preview.Unlock();
}

}  // namespace

// ---- the links the workspaces and tabs see -------------------------------------------------

class TfrxPreview::TPagesAdapter : public TfrxPreviewPagesLink {
 public:
  // The adapter keeps plain pointers and owns neither the preview nor the pages. It lives in
  // FPagesLinks, so its address is valid only until that entry is erased.
  TPagesAdapter(TfrxPreview* AOwner, TfrxCustomPreviewPages* APages) : FOwner(AOwner), FPages(APages) {}
  TfrxCustomPreviewPages* Pages() const { return FPages; }
  int Count() override { return FPages->Count(); }
  TPoint GetPageSize(int Index) override { return FPages->GetPageSize(Index); }
  bool GetPageTopMargin(int Index, double& TopMargin) override {
    // The index is checked before GetPage is asked, and TopMargin is written only when the result
    // is true. On false the caller's value is unchanged.
    if (Index < 0 || Index >= FPages->Count()) return false;
    TfrxReportPage* page = FPages->GetPage(Index);
    if (page == nullptr) return false;
    TopMargin = page->TopMargin();
    return true;
  }
  void DrawPage(int Index, TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) override {
    FPages->DrawPage(Index, Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  }
  void ObjectOver(int Index, int X, int Y, TMouseButton Button, TShiftState Shift, double Scale, double OffsetX,
                  double OffsetY, TCursor& Cursor, TfrxMouseIntEvents MouseEvent) override {
    FOwner->ObjectOver(FPages, Index, X, Y, Button, Shift, Scale, OffsetX, OffsetY, Cursor, MouseEvent);
  }
  // This call destroys the adapter itself, because FreePagesOf erases the map entry that owns it.
  // Nothing may use the adapter's members after it returns.
  void FreePages() override { FOwner->FreePagesOf(this); }

 private:
  TfrxPreview* FOwner;
  TfrxCustomPreviewPages* FPages;
};

// Translates between the links that workspaces and tabs hold and the real report objects. Page
// stores handed in or out go through the owner's maps, so one store keeps one link as long as its
// entry exists.
class TfrxPreview::TReportAdapter : public TfrxReportLink {
 public:
  TReportAdapter(TfrxPreview* AOwner, TfrxReport* AReport) : FOwner(AOwner), FReport(AReport) {}
  TfrxReport* Report() const { return FReport; }
  TfrxPreviewPagesLink* PreviewPages() override { return FOwner->PagesLinkOf(FReport->PreviewPages()); }
  void SetPreviewPages(TfrxPreviewPagesLink* Value) override { FReport->SetPreviewPages(FOwner->PagesOf(Value)); }
  // Any non-null link stands for the owning preview; which link it is plays no part. Null detaches
  // the report.
  void SetPreview(TfrxPreviewLink* Value) override { FReport->SetPreview(Value != nullptr ? FOwner : nullptr); }
  UnicodeString FileName() override { return FReport->FileName(); }
  UnicodeString ReportName() override { return FReport->ReportOptions()->FName; }
  // As with FreePages, the adapter is gone when this returns: FreeReportOf erases its map entry
  // before deleting the report.
  void FreeReport() override { FOwner->FreeReportOf(this); }

 private:
  TfrxPreview* FOwner;
  TfrxReport* FReport;
};

// Gives the workspaces and the tabs access to the preview's private state without making them
// depend on the preview class. The setters for page number and zoom run the full methods of the
// preview, with their clamping and relayout, unlike SetCurrentPage.
class TfrxPreview::TLink : public TfrxPreviewLink {
 public:
  explicit TLink(TfrxPreview* AOwner) : P(AOwner) {}
  int PageNo() override { return P->FPageNo; }
  void SetPageNo(int Value) override { P->SetPageNo(Value); }
  // Stores the number alone: no clamping, no scrolling and no OnPageChanged. SetPageNo above is
  // the one that moves the view.
  void SetCurrentPage(int Value) override { P->FPageNo = Value; }
  int SavedPageNo() override { return P->FSavedPageNo; }
  void DoClick() override {
    if (P->OnClick) P->OnClick(P);
  }
  void DoDblClick() override {
    if (P->OnDblClick) P->OnDblClick(P);
  }
  bool RightClickTakenByMenu() override { return P->PopupMenu != nullptr; }
  TfrxZoomMode ZoomMode() override { return P->FZoomMode; }
  void SetZoomMode(TfrxZoomMode Value) override { P->SetZoomMode(Value); }
  double Zoom() override { return P->FZoom; }
  void SetZoom(double Value) override { P->SetZoom(Value); }
  TfrxReportLink* Report() override { return P->ReportLinkOf(P->TfrxCustomPreview::Report()); }
  void SetReport(TfrxReportLink* Value) override { P->TfrxCustomPreview::SetReport(P->ReportOf(Value)); }
  TfrxPreviewPagesLink* PreviewPages() override { return P->PagesLinkOf(P->TfrxCustomPreview::PreviewPages()); }
  void SetPreviewPages(TfrxPreviewPagesLink* Value) override {
    P->TfrxCustomPreview::SetPreviewPages(P->PagesOf(Value));
  }
  void SetCalledFromPreview(bool Value) override { P->FCalledFromPreview = Value; }
  TfrxPreviewWorkspace* Workspace() override { return P->FWorkspace; }
  TfrxPreviewWorkspace* Thumbnail() override { return P->FThumbnail; }
  void UpdateOutline() override { P->UpdateOutline(); }

 private:
  TfrxPreview* P;
};

// The slot is a reference into the map, so filling it stores the link. The free notification is
// requested only when a link is created; a second call for the same report returns the same link
// and registers nothing. Notification relies on this request to learn that a report is being
// destroyed.
TfrxReportLink* TfrxPreview::ReportLinkOf(TfrxReport* Report) {
  if (Report == nullptr) return nullptr;
  auto& slot = FReportLinks[Report];
  if (!slot) {
    slot = std::make_unique<TReportAdapter>(this, Report);
    Report->FreeNotification(this);
  }
  return slot.get();
}

// Drops what the preview still holds of a report that is being destroyed. The tabs go first, then
// the current report and page lists, and the link goes last, because ForgetReport needs it to find
// the tabs.
void TfrxPreview::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Only addresses are compared: the report is half destroyed already.
  for (auto it = FReportLinks.begin(); it != FReportLinks.end(); ++it) {
    if (static_cast<TComponent*>(it->first) != AComponent) continue;
    // Each deletion moves the later tabs of the strip down by one, so this loop depends on the
    // order in which ForgetReport returns the indexes. The bound check covers a strip that holds
    // fewer tabs than the list.
    for (int i : FTabItems->ForgetReport(it->second.get()))
      if (i < FTabs->TabCount()) FTabs->DeleteTab(i);
    // A single tab gives nothing to choose from, so the strip shows from two tabs on.
    FTabs->SetVisible(FTabs->TabCount() > 1);
    if (static_cast<TComponent*>(TfrxCustomPreview::Report()) == AComponent) {
      TfrxCustomPreview::SetReport(nullptr);
      TfrxCustomPreview::SetPreviewPages(nullptr);
      FWorkspace->SetPreviewPages(nullptr);
      FThumbnail->SetPreviewPages(nullptr);
      FWorkspace->ClearPageList();
      FThumbnail->ClearPageList();
      FPageNo = 0;
    }
    // Without tabs the preview counts as new again: the next Init reads zoom and panel options
    // from its report and adds a first tab, instead of reusing one.
    if (FTabItems->Count() == 0) FInitialized = false;
    // Erasing destroys the link and invalidates the iterator, so the loop has to end right here.
    FReportLinks.erase(it);
    break;
  }
}

// Unlike ReportLinkOf, this requests no free notification. The entry must be erased when the pages
// go, as UnInit, FreePagesOf and FreeReportOf do; otherwise a new store at the same address would
// be given the old link.
TfrxPreviewPagesLink* TfrxPreview::PagesLinkOf(TfrxCustomPreviewPages* Pages) {
  if (Pages == nullptr) return nullptr;
  auto& slot = FPagesLinks[Pages];
  if (!slot) slot = std::make_unique<TPagesAdapter>(this, Pages);
  return slot.get();
}

// The cast is unchecked, so a link passed in must be one that ReportLinkOf made. Null is allowed
// and gives null; PagesOf below follows the same rule for page links.
TfrxReport* TfrxPreview::ReportOf(TfrxReportLink* Link) const {
  return Link != nullptr ? static_cast<TReportAdapter*>(Link)->Report() : nullptr;
}

TfrxCustomPreviewPages* TfrxPreview::PagesOf(TfrxPreviewPagesLink* Link) const {
  return Link != nullptr ? static_cast<TPagesAdapter*>(Link)->Pages() : nullptr;
}

void TfrxPreview::FreeReportOf(TfrxReportLink* Link) {
  // The report is read out of the link first, since erasing the map entry destroys the link. By
  // the time the report is deleted its entry is gone, so Notification finds nothing to clean up;
  // the tabs are the business of the caller.
  TfrxReport* report = ReportOf(Link);
  // The report takes its prepared pages with it; their link goes too.
  FPagesLinks.erase(report->PreviewPages());
  FReportLinks.erase(report);
  delete report;
}

void TfrxPreview::FreePagesOf(TfrxPreviewPagesLink* Link) {
  // The address has to be taken before the erase, which destroys the link that holds it.
  TfrxCustomPreviewPages* pages = PagesOf(Link);
  FPagesLinks.erase(pages);
  delete pages;
}

// ---- the find panel --------------------------------------------------------------------------

TfrxSearchForm::TfrxSearchForm(TWinControl* AParent) : TCustomControl(AParent) {
  // Positions and heights are fixed here, while the widths are provisional and are set again by
  // Resize. The group box ends at 86 + 84 = 170, inside the 176 pixels that Resize gives the
  // panel.
  pnlSearch = new TPanel(this);
  pnlSearch->SetBevelOuter(bvNone);
  lblFind = new TLabel(pnlSearch);
  lblFind->SetBounds(8, 8, 100, 16);
  edtFind = new TEdit(pnlSearch);
  edtFind->SetBounds(8, 26, 100, 22);
  btnFind = new TButton(pnlSearch);
  btnFind->SetBounds(8, 54, 100, 25);
  gbSearch = new TGroupBox(pnlSearch);
  gbSearch->SetBounds(8, 86, 100, 84);
  chkBeg = new TCheckBox(gbSearch);
  chkBeg->SetBounds(8, 18, 90, 18);
  chkCase = new TCheckBox(gbSearch);
  chkCase->SetBounds(8, 38, 90, 18);
  chkFindAll = new TCheckBox(gbSearch);
  chkFindAll->SetBounds(8, 58, 90, 18);
  trvFind = new TTreeView(this);
  trvFind->SetVisible(false);
  // Enter in the edit field starts the same search as the button and names the button as sender,
  // so the handler sees no difference.
  edtFind->OnKeyDown = [this](TComponent*, uint16_t& Key, TShiftState) {
    if (Key == VK_RETURN && OnFind) OnFind(btnFind);
  };
  btnFind->OnClick = [this](TComponent*) {
    if (OnFind) OnFind(btnFind);
  };
  chkFindAll->OnClick = [this](TComponent*) { chkFindAllClick(); };
  OnKeyDown = [this](TComponent*, uint16_t& Key, TShiftState Shift) {
    if (Key == 'F' && (Shift & ssCtrl) && OnHidePanel) {
      OnHidePanel(this);
      // Taken here: the preview's own Ctrl+F would show the panel again.
      Key = 0;
    }
  };
}

void TfrxSearchForm::Resize() {
  const int w = std::max(10, ClientWidth());
  pnlSearch->SetBounds(0, 0, w, 176);
  lblFind->SetWidth(w - 16);
  edtFind->SetWidth(w - 16);
  btnFind->SetWidth(w - 16);
  gbSearch->SetWidth(w - 16);
  for (TCheckBox* c : {chkBeg, chkCase, chkFindAll}) c->SetWidth(w - 32);
  // The result tree takes the height left under the 176-pixel block: a client height of 400 gives
  // it 224, and a form shorter than the block gives it 0 instead of a negative height.
  trvFind->SetBounds(0, 176, w, std::max(0, ClientHeight() - 176));
}

int TfrxSearchForm::NeededWidth() const {
  // The check boxes sit 8 pixels into the group, which sits 8 pixels into the panel.
  int w = 0;
  // The 32 pixels are the 16 to the left of a check box and the same again to the right, matching
  // the w - 32 in Resize. Natural widths of 100, 120 and 90 give 152.
  for (TCheckBox* c : {chkBeg, chkCase, chkFindAll}) w = std::max(w, c->NaturalWidth() + 32);
  return w;
}

void TfrxSearchForm::FormShow() {
  // The old search text is selected, so typing replaces it at once. The form must be visible by
  // now, which is why SetFindFmVisible calls this after showing and aligning it.
  edtFind->SetFocus();
  edtFind->SelectAll();
}

void TfrxSearchForm::chkFindAllClick() {
  // Results of an earlier search are dropped on either change of the box. The tree shows only in
  // find-all mode, where it has entries to offer.
  trvFind->Clear();
  trvFind->SetVisible(chkFindAll->Checked());
}

// ---- construction ----------------------------------------------------------------------------

TfrxPreview::TfrxPreview(TWinControl* AParent) : TCustomControl(AParent), FLink(std::make_unique<TLink>(this)) {
  SetColor(clBtnFace);
  // Printing from here asks the user first when the print options say so.
  frxRegisterPrintDialog();
  frxRegisterPreviewButtonStrip();
  // 1. The outline's context menu.
  FOutlinePopup = new TPopupMenu(this);
  TMenuItem* collapse = FOutlinePopup->Add(frxGet(601));
  collapse->ImageIndex = 13;
  collapse->OnClick = [this](TComponent*) {
    FOutline->FullCollapse();
    // The focus goes to the workspace, whose key handler passes keys on to KeyDown, so the arrow
    // keys scroll the pages right after the menu command.
    FWorkspace->SetFocus();
  };
  TMenuItem* expand = FOutlinePopup->Add(frxGet(600));
  expand->ImageIndex = 14;
  expand->OnClick = [this](TComponent*) {
    FOutline->FullExpand();
    // Expanding a long tree can leave it scrolled somewhere in the middle; this brings the first
    // entry back to the top. An empty tree has no item 0, hence the check.
    if (FOutline->Count() > 0) FOutline->MakeTop(FOutline->Item(0));
    FWorkspace->SetFocus();
  };
  // 3. The tab strip.
  FTabs = new TTabControl(this);
  FTabs->SetHeight(22);
  SetControlAlign(*FTabs, alTop);
  FTabs->SetVisible(false);
  // 4. The outline tree.
  FOutline = new TTreeView(this);
  FOutline->SetWidth(120);
  SetControlAlign(*FOutline, alLeft);
  FOutline->SetPopupMenu(FOutlinePopup);
  FOutline->OnClick = [this](TComponent*) { OutlineClick(); };
  FOutline->SetVisible(false);
  // 5. The find panel.
  FSearchFrm = new TfrxSearchForm(this);
  FSearchFrm->SetWidth(120);
  SetControlAlign(*FSearchFrm, alRight);
  FSearchFrm->SetVisible(false);
  FSearchFrm->lblFind->SetCaption(frxGet(301));
  FSearchFrm->chkCase->SetCaption(frxGet(305));
  FSearchFrm->btnFind->SetCaption(frxGet(300));
  FSearchFrm->chkBeg->SetCaption(frxGet(304));
  FSearchFrm->gbSearch->SetCaption(frxGet(302));
  FSearchFrm->chkFindAll->SetCaption(frxGet(306));
  FSearchFrm->btnFind->SetHint(u"Enter \u2014 искать, F3 \u2014 найти далее");
  FSearchFrm->btnFind->SetShowHint(true);
  FSearchFrm->edtFind->SetHint(u"Enter \u2014 искать, Ctrl+F \u2014 закрыть панель");
  FSearchFrm->edtFind->SetShowHint(true);
  FSearchFrm->OnHidePanel = [this](TComponent*) {
    SetFindFmVisible(false);
    SetFocus();
  };
  // 6. The find splitter.
  FFindSplitter = new TSplitter(this);
  FFindSplitter->SetWidth(4);
  SetControlAlign(*FFindSplitter, alRight);
  FFindSplitter->SetVisible(false);
  // The panel lies to the right of this splitter, so a move to the right makes it narrower: width
  // 120 and Delta 30 give 90. It stops at 50. The pages are laid out again because the workspace
  // changes width in turn.
  FFindSplitter->OnMoved = [this](TComponent*, int Delta) {
    FSearchFrm->SetWidth(std::max(50, FSearchFrm->Width() - Delta));
    UpdatePages();
  };
  // 7. The thumbnail strip.
  FThumbnail = new TfrxPreviewWorkspace(this);
  FThumbnail->SetIsThumbnail(true);
  // Thumbnails are drawn at a tenth of the page size, so a page 800 wide takes 80 of the strip's
  // 120 pixels. UpdatePages sets the same factor again.
  FThumbnail->SetZoom(0.1);
  FThumbnail->SetWidth(120);
  FThumbnail->SetPreview(FLink.get());
  SetControlAlign(*FThumbnail, alLeft);
  FThumbnail->SetVisible(false);
  // 8. The left splitter.
  FSplitter = new TSplitter(this);
  FSplitter->SetWidth(4);
  SetControlAlign(*FSplitter, alLeft);
  FSplitter->SetVisible(false);
  // The panels lie to the left of this splitter, so here a positive Delta widens them. Width 120
  // and Delta -110 would give 10 and are held at 20. Outline and thumbnails take the same width
  // through SetOutlineWidth.
  FSplitter->OnMoved = [this](TComponent*, int Delta) {
    SetOutlineWidth(std::max(20, OutlineWidth() + Delta));
    UpdatePages();
  };
  // 9. The main workspace.
  FWorkspace = new TfrxPreviewWorkspace(this);
  FWorkspace->SetPreview(FLink.get());
  SetControlAlign(*FWorkspace, alClient);
  // Workspace and preview share one key handler, so the shortcuts work whichever of the two has
  // the focus.
  FWorkspace->OnKeyDown = [this](TComponent*, uint16_t& Key, TShiftState Shift) { KeyDown(Key, Shift); };
  OnKeyDown = [this](TComponent*, uint16_t& Key, TShiftState Shift) { KeyDown(Key, Shift); };
  // 10. The message panel.
  FMessagePanel = new TPanel(this);
  FMessagePanel->SetVisible(false);
  FMessagePanel->SetBounds(0, 0, 260, 75);
  FMessageLabel = new TLabel(FMessagePanel);
  FMessageLabel->SetAutoSize(false);
  FMessageLabel->SetBounds(4, 20, 255, 20);
  FCancelButton = new TButton(FMessagePanel);
  FCancelButton->SetBounds(92, 44, 75, 25);
  FCancelButton->SetCaption(frxResources().Get(u"clCancel"));
  FCancelButton->SetVisible(false);
  FCancelButton->OnClick = [this](TComponent*) { Cancel(); };

  SetBorder(true);
  FPageNo = 1;
  FSavedPageNo = -1;
  FZoom = 1.0;
  FZoomMode = zmDefault;
  SetUseReportHints(true);
  SetBounds(0, 0, 100, 100);
  // The tab list needs the link and the strip, so it is created after both. The strip's handlers
  // below use it without a check and are therefore attached only once it exists.
  FTabItems = std::make_unique<TfrxPreviewTabs>(FLink.get());
  FTabItems->SetTabStrip(FTabs);
  FTabs->OnChange = [this](TComponent*) { FTabItems->TabChange(); };
  FTabs->OnMouseUp = [this](TComponent*, TMouseButton Button, TShiftState Shift, int X, int Y) {
    FTabItems->TabMouseUp(Button, Shift, X, Y);
  };
}

TfrxPreview::~TfrxPreview() {
  // The tabs are cleared and their list is released in the destructor body, while the link, the
  // adapters and the strip they refer to still exist. Left to member destruction, the order would
  // depend on how the members are declared.
  ClearAllTabs();
  FTabItems.reset();
}

void TfrxPreview::Resize() {
  // The size affects the layout and, in the two fitting zoom modes, the zoom itself. Without pages
  // there is nothing to lay out.
  if (TfrxCustomPreview::PreviewPages() != nullptr) UpdatePages();
}

// ---- the report's interface ------------------------------------------------------------------

namespace {

UnicodeString WithoutFolder(const UnicodeString& path) {
  // Only a forward slash separates folders here: "/data/sales.fr3" gives "sales.fr3", and a path
  // without a slash comes back whole.
  const size_t slash = path.find_last_of(u'/');
  return slash == UnicodeString::npos ? path : path.substr(slash + 1);
}

// The find state: one per process, shared by all previews.
struct TFindState {
  UnicodeString Text;
  bool CaseSensitive = false;
  bool FindAll = false;
  bool FromTop = false;
  // Index of the text record matched last on the page being searched; only records with a higher
  // index are looked at next. -1 means that the page is searched from its start.
  int LastRecord = -1;
  bool Found = false;
  // The match in page coordinates at scale 1, as SearchRecording draws the page, so it does not
  // depend on the current zoom.
  TfrxRectF Rect;
};

TFindState& FindState() {
  // Created on first use. Previews share the text, the options and the last match, but the page
  // where a search goes on is kept by each preview's workspace.
  static TFindState state;
  return state;
}

bool TextMatches(const UnicodeString& Text, const UnicodeString& Needle, bool CaseSensitive) {
  // An empty needle would be found at position 0 of any text, so it is ruled out first. Without
  // case sensitivity both sides are put in upper case: "tot" matches "Total" because "TOTAL"
  // contains "TOT".
  if (Needle.empty()) return false;
  if (CaseSensitive) return Text.find(Needle) != UnicodeString::npos;
  return AnsiUpperCase(Text).find(AnsiUpperCase(Needle)) != UnicodeString::npos;
}

}  // namespace

bool TfrxPreview::Init(TfrxReport* aReport, TfrxCustomPreviewPages* aPrevPages) {
  // Returns true when the report has taken over the main view, and false when the call changed
  // nothing or the report went into a tab of its own. A call from within the preview returns
  // before anything is stored.
  if (FCalledFromPreview) return false;
  TfrxCustomPreview::SetReport(aReport);
  TfrxCustomPreview::SetPreviewPages(aPrevPages);
  if (FInitialized && FEachReportInTab) {
    AddPreviewTabOrSwitch(aReport, UnicodeString(), UnicodeString(), false, UnicodeString());
    return false;
  }
  // The form is stored as an untyped pointer, so reading it back must cast to exactly
  // TfrxPreviewForm. A preview placed on some other parent gets no host here.
  if (auto* host = dynamic_cast<TfrxPreviewForm*>(Parent())) SetPreviewForm(static_cast<void*>(host));
  FWorkspace->SetPreviewPages(PagesLinkOf(aPrevPages));
  FThumbnail->SetPreviewPages(PagesLinkOf(aPrevPages));
  TFindState& fs = FindState();
  // The last match and its rectangle belong to the pages shown before. They are reset so that the
  // new pages carry no old highlight and F3 does not go on from there.
  fs.Found = false;
  fs.LastRecord = -1;
  FWorkspace->SetLastFoundPage(0);
  FWorkspace->SetFoundRect(TfrxRectF{});
  FAllowF3 = false;
  // A report shown again in an initialised preview reuses the first tab. The tab receives the new
  // links before SwitchToTab is called, and the zoom and panels stay as the user left them.
  if (FInitialized) {
    if (FTabItems->Count() > 0) {
      TfrxPreviewTabItem& first = FTabItems->GetItems(0);
      first.Report = ReportLinkOf(aReport);
      first.PreviewPages = PagesLinkOf(aPrevPages);
    }
    SwitchToTab(aReport);
    return true;
  }
  // The options give either a mode or a number. With a fitting mode, UpdatePages works out FZoom
  // later, so the number in the options is not taken.
  if (aReport->PreviewOptions()->FZoomMode != zmDefault) FZoomMode = aReport->PreviewOptions()->FZoomMode;
  else FZoom = aReport->PreviewOptions()->FZoom;
  const UnicodeString name =
      !aReport->FileName().empty() ? WithoutFolder(aReport->FileName()) : aReport->ReportOptions()->FName;
  AddPreviewTab(aReport, name, UnicodeString(), true, UnicodeString());
  FInitialized = true;
  SetOutlineWidth(aReport->PreviewOptions()->FOutlineWidth);
  SetOutlineVisible(aReport->PreviewOptions()->FOutlineVisible);
  // Comes after the outline on purpose: showing the thumbnails hides the outline, so they win when
  // the options ask for both. A false value here leaves the outline alone.
  SetThumbnailVisible(aReport->PreviewOptions()->FThumbnailVisible);
  UpdatePages();
  UpdateOutline();
  First();
  return true;
}

void TfrxPreview::UnInit(TfrxCustomPreviewPages* aPreviewPages) {
  // Runs backwards because a deletion moves the later items down. With tabs 0 to 2, deleting 1
  // first would put the old tab 2 at index 1, where a forward loop would skip it. Strip and list
  // use the same indexes, so both lose index i.
  for (int i = FTabItems->Count() - 1; i >= 0; --i) {
    TfrxPreviewTabItem& item = FTabItems->GetItems(i);
    if (PagesOf(item.PreviewPages) != aPreviewPages) continue;
    // The store belongs to the report that is letting go of it, never to the tab.
    item.FreeObjects = false;
    if (i < FTabs->TabCount()) FTabs->DeleteTab(i);
    FTabItems->DeleteTab(i);
  }
  FTabs->Invalidate();
  FPagesLinks.erase(aPreviewPages);
  // With no tab left, the next Init starts afresh. The current pages are let go below only if they
  // are the ones leaving; another tab's pages stay on view.
  if (FTabItems->Count() == 0) FInitialized = false;
  if (TfrxCustomPreview::PreviewPages() == aPreviewPages) {
    TfrxCustomPreview::SetPreviewPages(nullptr);
    FWorkspace->SetPreviewPages(nullptr);
    FThumbnail->SetPreviewPages(nullptr);
  }
}

void TfrxPreview::Lock() {
  // The lock is a flag, not a count, so with nested calls the first Unlock ends the lock for the
  // outer caller too. The workspaces have flags of their own, which RefreshReport clears at
  // different moments.
  FLocked = true;
  FWorkspace->SetLocked(true);
  FThumbnail->SetLocked(true);
}

void TfrxPreview::Unlock() {
  HideMessage();
  // The flag has to fall before UpdatePages, which returns at once while it is set. The repaint
  // comes last, when the page lists match the store again.
  FLocked = false;
  FWorkspace->SetLocked(false);
  FThumbnail->SetLocked(false);
  UpdatePages();
  FWorkspace->RepaintPages(false);
  FThumbnail->RepaintPages(false);
}

int TfrxPreview::PageCount() const {
  TfrxCustomPreviewPages* pages = TfrxCustomPreview::PreviewPages();
  return pages != nullptr ? pages->Count() : 0;
}

// ---- page layout -----------------------------------------------------------------------------

void TfrxPreview::UpdatePages() {
  TfrxCustomPreviewPages* pages = TfrxCustomPreview::PreviewPages();
  // On an empty store the old page lists stay as they are, so code that empties the store must
  // clear them itself, as Clear does.
  if (FLocked || pages == nullptr || pages->Count() == 0) return;
  // The pages may have changed since the last search, so the cached recording is dropped, and F3
  // is off until another search allows it again.
  FAllowF3 = false;
  FWorkspace->ForgetSearchPage();
  FSearchPage.reset();
  FSearchPageIndex = -1;
  const TPoint size = pages->GetPageSize(FPageNo - 1);
  // A page without height cannot be fitted or laid out. This also ends the call before the page
  // lists below are cleared.
  if (size.Y == 0) return;
  const int sbw = TCustomScrollingControl::VerticalScrollBarWidth();
  const int count = pages->Count();
  // Where the view stands in the current page, to stand there again at another zoom.
  const bool laidOut = FWorkspace->PageList().Count() > 0;
  // Zoom and position must be read before SetZoom and ClearPageList change them. Without laid-out
  // pages there is no position to keep.
  const double oldZoom = FWorkspace->Zoom();
  const int oldTop = laidOut ? FWorkspace->GetTopPosition() : 0;
  // Only the two fitting modes work out the zoom from the workspace size; in any other mode FZoom
  // stays as it was set.
  if (FZoomMode == zmWholePage || FZoomMode == zmPageWidth)
    FZoom = frxFitZoom(FZoomMode, FZoom, FWorkspace->Width(), FWorkspace->Height(), count, sbw, size.X, size.Y);
  FWorkspace->SetZoom(FZoom);
  FThumbnail->SetZoom(0.1);
  FWorkspace->ClearPageList();
  FThumbnail->ClearPageList();
  for (int i = 0; i < count; ++i) {
    const TPoint s = pages->GetPageSize(i);
    FWorkspace->AddPage(s.X, s.Y);
    // While a report is running the thumbnails stay empty. InternalOnProgressStop clears FRunning
    // before it calls this method, and that call fills them.
    if (!FRunning) FThumbnail->AddPage(s.X, s.Y);
  }
  FWorkspace->CalcPageBounds(frxLayoutWidth(FWorkspace->Width(), sbw));
  if (!FRunning) FThumbnail->CalcPageBounds(frxLayoutWidth(FThumbnail->Width(), sbw));
  FWorkspace->UpdateScrollRanges();
  FThumbnail->UpdateScrollRanges();
  // The positions are put through their setters once more because the ranges have just changed,
  // and an old position may lie beyond the end of a shorter layout.
  FWorkspace->SetHorzPosition(FWorkspace->HorzPosition());
  FWorkspace->SetVertPosition(FWorkspace->VertPosition());
  // The whole page is shown from its top; that needs the pages laid out at the new zoom.
  if (FZoomMode == zmWholePage) SetPosition(FPageNo, 0);
  // At another zoom the same scroll position lies in another page: the current page stays in
  // view, so that the page shown and the page the status names stay the same.
  else if (laidOut && FZoom != oldZoom) SetPosition(FPageNo, oldTop);
  // During a refresh the painting is left to RefreshReport, which first puts the old scroll
  // position back.
  if (!FRefreshing) {
    FWorkspace->RepaintPages(false);
    FThumbnail->RepaintPages(false);
  }
  if (TfrxPreviewForm* host = HostForm()) host->ShowZoomInBox();
}

void TfrxPreview::SetZoom(double Value) {
  FZoom = frxLimitZoom(Value);
  // A zoom given as a number has to leave the fitting modes, or UpdatePages would replace it with
  // the fitted value at once.
  FZoomMode = zmDefault;
  UpdatePages();
}

void TfrxPreview::SetZoomMode(TfrxZoomMode Value) {
  FZoomMode = Value;
  UpdatePages();
}

void TfrxPreview::MouseWheelScroll(int Delta, bool Horz, bool Zoom) {
  if (Delta == 0) return;
  if (Zoom) {
    // Zooming with the wheel goes through SetZoom, so it is limited in the same way and also ends
    // a fitting mode.
    SetZoom(frxWheelZoom(FZoom, Delta));
    return;
  }
  const int d = frxWheelScroll(Delta);
  if (Horz) FWorkspace->SetHorzPosition(FWorkspace->HorzPosition() + d);
  else FWorkspace->SetVertPosition(FWorkspace->VertPosition() + d);
}

void TfrxPreview::SetPageNo(int Value) {
  // Scrolling to the page makes the workspace report the page it now shows; that report is
  // the echo of this write (near the end of the list it could name an earlier page).
  if (FSettingPage) return;
  // The guard clears the flag when the method is left by any way, including an exception; a flag
  // left set would block page changes for good.
  struct Guard {
    bool& Flag;
    explicit Guard(bool& f) : Flag(f) { Flag = true; }
    ~Guard() { Flag = false; }
  } guard(FSettingPage);
  // The lower limit is applied first, so with an empty store a value of 1 still ends as 0, which
  // stands for no page. With 7 pages, 0 becomes 1 and 12 becomes 7.
  if (Value <= 0) Value = 1;
  if (Value > PageCount()) Value = PageCount();
  const bool changed = FPageNo != Value;
  FPageNo = Value;
  FWorkspace->SetPageNo(Value);
  FThumbnail->SetPageNo(Value);
  // Only a real change costs a repaint. Scrolling and OnPageChanged happen in either case, so
  // setting the current page again brings its start back into view.
  if (changed) {
    FWorkspace->RepaintPages(true);
    FThumbnail->RepaintPages(true);
  }
  FWorkspace->ScrollToPage();
  FThumbnail->ScrollToPage();
  if (OnPageChanged) OnPageChanged(this, FPageNo);
}

void TfrxPreview::SetCurrentPageOnly(int Value) {
  // Marks a page as current where the view already stands: no clamping, no scrolling and no
  // OnPageChanged. OutlineClick needs this, since scrolling to the page would lose the position
  // inside it.
  const bool changed = FPageNo != Value;
  FPageNo = Value;
  FWorkspace->SetPageNo(Value);
  FThumbnail->SetPageNo(Value);
  if (changed) {
    FWorkspace->RepaintPages(true);
    FThumbnail->RepaintPages(true);
  }
}

void TfrxPreview::SetPosition(int PageN, int Top) {
  // The limits are applied in the opposite order to SetPageNo, so an empty store ends at page 1
  // here, not at 0.
  if (PageN > PageCount()) PageN = PageCount();
  if (PageN <= 0) PageN = 1;
  FWorkspace->SetPosition(PageN, Top);
}

int TfrxPreview::GetTopPosition() { return FWorkspace->GetTopPosition(); }

bool TfrxPreview::ButtonAllowed(TfrxPreviewButton b) const {
  const TfrxReport* r = TfrxCustomPreview::Report();
  // FButtons holds one bit for each button: a button with the value 3 is tested with 1 << 3 = 8.
  // Without a report no button is allowed, which also turns off its shortcut.
  return r != nullptr && (r->PreviewOptions()->FButtons & (1u << b)) != 0;
}

void TfrxPreview::KeyDown(uint16_t& Key, TShiftState Shift) {
  const bool ctrl = (Shift & ssCtrl) != 0;
  switch (Key) {
    case VK_UP: FWorkspace->SetVertPosition(FWorkspace->VertPosition() - 8); break;
    case VK_DOWN: FWorkspace->SetVertPosition(FWorkspace->VertPosition() + 8); break;
    case VK_LEFT: FWorkspace->SetHorzPosition(FWorkspace->HorzPosition() - 8); break;
    case VK_RIGHT: FWorkspace->SetHorzPosition(FWorkspace->HorzPosition() + 8); break;
    case VK_PRIOR:
      if (ctrl) SetPageNo(FPageNo - 1);
      else FWorkspace->SetVertPosition(FWorkspace->VertPosition() - 300);
      break;
    case VK_NEXT:
      if (ctrl) SetPageNo(FPageNo + 1);
      else FWorkspace->SetVertPosition(FWorkspace->VertPosition() + 300);
      break;
    case VK_HOME: SetPageNo(1); break;
    case VK_END: SetPageNo(PageCount()); break;
    // The function keys have consecutive codes, so this is F3. The letter cases below compare with
    // virtual key codes, which equal the capital letters whether or not Shift is held.
    case VK_F1 + 2:
      if (ButtonAllowed(pbFind)) FindNext();
      break;
    case 'P':
      if (ctrl && ButtonAllowed(pbPrint)) Print();
      break;
    case 'S':
      if (ctrl && ButtonAllowed(pbSave)) SaveToFile();
      break;
    case 'F':
      if (ctrl && ButtonAllowed(pbFind)) Find();
      break;
    case 'O':
      if (ctrl && ButtonAllowed(pbLoad)) LoadFromFile();
      break;
    default: break;
  }
}

// ---- outline ---------------------------------------------------------------------------------

void TfrxPreview::UpdateOutline() {
  FOutline->BeginUpdate();
  FOutline->Clear();
  TfrxCustomPreviewPages* pages = TfrxCustomPreview::PreviewPages();
  TfrxCustomOutline* outline = pages != nullptr ? pages->Outline() : nullptr;
  if (outline != nullptr) {
    outline->LevelRoot();
    // The outline is walked with a cursor: Count and GetItem refer to the level it stands on.
    // LevelDown and LevelUp must therefore stay paired around the recursion, or the next i would
    // address another level. The std::function lets the lambda call itself.
    std::function<void(TTreeNode*)> build = [&](TTreeNode* parent) {
      const int n = outline->Count();
      for (int i = 0; i < n; ++i) {
        UnicodeString text;
        int32_t page = 0, top = 0;
        outline->GetItem(i, text, page, top);
        TTreeNode* node = FOutline->AddChild(parent, text);
        // The outline counts pages from 0 and the preview from 1, so page 4 is stored as 5.
        // OutlineClick uses both stored values without further conversion.
        node->Data = page + 1;
        node->Data2 = top;
        outline->LevelDown(i);
        build(node);
        outline->LevelUp();
      }
    };
    build(nullptr);
    const TfrxReport* r = TfrxCustomPreview::Report();
    if (r != nullptr && r->PreviewOptions()->FOutlineExpand) FOutline->FullExpand();
    if (FOutline->Count() > 0) FOutline->MakeTop(FOutline->Item(0));
  }
  FOutline->EndUpdate();
}

void TfrxPreview::OutlineClick() {
  TTreeNode* node = FOutline->Selected();
  if (node == nullptr) return;
  const int page = static_cast<int>(node->Data);
  // The view is moved to the exact height first, and then the page is only marked as current.
  // SetPageNo would scroll to the start of the page instead.
  SetPosition(page, static_cast<int>(node->Data2));
  SetCurrentPageOnly(page);
  SetFocus();
}

// ---- side panels -----------------------------------------------------------------------------

bool TfrxPreview::OutlineVisible() const { return FOutline->Visible(); }
bool TfrxPreview::ThumbnailVisible() const { return FThumbnail->Visible(); }
int TfrxPreview::OutlineWidth() const { return FOutline->Width(); }

void TfrxPreview::SetOutlineVisible(bool Value) {
  const bool changed = OutlineVisible() != Value;
  // Outline and thumbnails share one splitter, which shows while either of them does.
  FSplitter->SetVisible(Value || ThumbnailVisible());
  FOutline->SetVisible(Value);
  if (Value) FThumbnail->SetVisible(false);
  // The window's outline and thumbnail buttons act as a group: at most one is down.
  if (TfrxPreviewForm* host = HostForm()) {
    host->OutlineB->SetDown(Value);
    if (Value) host->ThumbB->SetDown(false);
  }
  RealignControls(*this);
  // Follows the realignment because the page layout depends on the workspace's new width. Setting
  // the same value again costs no relayout.
  if (changed) UpdatePages();
}

void TfrxPreview::SetThumbnailVisible(bool Value) {
  const bool changed = ThumbnailVisible() != Value;
  FSplitter->SetVisible(Value || OutlineVisible());
  FThumbnail->SetVisible(Value);
  if (TfrxPreviewForm* host = HostForm()) {
    host->ThumbB->SetDown(Value);
    if (Value) host->OutlineB->SetDown(false);
  }
  if (Value) {
    FOutline->SetVisible(false);
    FThumbnail->SetHorzPosition(FThumbnail->HorzPosition());
    FThumbnail->SetVertPosition(FThumbnail->VertPosition());
  }
  RealignControls(*this);
  if (changed) UpdatePages();
}

void TfrxPreview::SetOutlineWidth(int Value) {
  // Both panels get the same width, so switching between them does not move the pages. With Value
  // 120 and a needed width of 152, the outline gets 120 and the find panel 152.
  FOutline->SetWidth(Value);
  FThumbnail->SetWidth(Value);
  // The find panel is never so narrow that its check box captions are cut off.
  FSearchFrm->SetWidth(std::max(Value, FSearchFrm->NeededWidth()));
  RealignControls(*this);
}

void TfrxPreview::SetOutlineColor(TColor Value) {
  FOutlineColor = Value;
  FOutline->SetColor(Value);
}

// ---- progress --------------------------------------------------------------------------------

void TfrxPreview::InternalOnProgressStart(TfrxReport* Sender, TfrxProgressType, int32_t) {
  // A refresh keeps the old pages on view, so it clears nothing here. Otherwise Clear has to come
  // before FRunning is set, since it returns at once while a report is running.
  if (FRefreshing) return;
  Clear();
  if (TfrxReport* r = TfrxCustomPreview::Report()) r->DrillState().Clear();
  FRunning = true;
  if (TfrxPreviewForm* host = HostForm()) host->RefreshToolState();
}

void TfrxPreview::InternalOnProgress(TfrxReport* Sender, TfrxProgressType, int32_t Progress) {
  if (FRefreshing) {
    if (OnPageChanged) OnPageChanged(this, FPageNo);
    return;
  }
  TfrxReport* report = Sender != nullptr ? Sender : TfrxCustomPreview::Report();
  // Without a report or an engine to ask, the pass counts as final. Pages of an earlier pass are
  // not shown, as they are not yet the result.
  const bool finalPass = report == nullptr || report->Engine() == nullptr || report->Engine()->FinalPass();
  TfrxCustomPreviewPages* pages = report != nullptr ? report->PreviewPages() : nullptr;
  // Progress serves as the index of the new page. Pages 0 to 49 join the workspace one by one;
  // later ones appear when UpdatePages runs at the stop.
  if (finalPass && pages != nullptr && Progress < 50) {
    const TPoint s = pages->GetPageSize(Progress);
    FWorkspace->AddPage(s.X, s.Y);
    FWorkspace->CalcPageBounds(frxLayoutWidth(FWorkspace->Width(), TCustomScrollingControl::VerticalScrollBarWidth()));
  }
  if (Progress == 0) {
    SetPageNo(1);
    if (finalPass) UpdatePages();
    if (TfrxPreviewForm* host = HostForm()) host->CancelB->SetCaption(frxResources().Get(u"clCancel"));
    // FTick has two uses: here it holds the start time of the first page, and from Progress 1 on
    // the number of pages between two status updates.
    FTick = GetTickCount();
  } else if (Progress == 1) {
    const uint32_t elapsed = GetTickCount() - FTick;
    // The faster the first page, the rarer the updates: 3 ms give one in 50 pages, 7 ms one in 20,
    // and 40 ms one in 5. The unsigned subtraction also holds when the tick counter wraps round.
    FTick = elapsed < 5 ? 50 : elapsed < 10 ? 20 : 5;
    SetPageNo(1);
    if (finalPass) UpdatePages();
  } else if (FTick != 0 && Progress % static_cast<int32_t>(FTick) == 0) {
    if (OnPageChanged) OnPageChanged(this, FPageNo);
    if (finalPass) FWorkspace->UpdateScrollRanges();
  }
  // Lets the window react while the report is being built; a click on Cancel can reach Cancel
  // through this call.
  ProcessMessages();
}

void TfrxPreview::InternalOnProgressStop(TfrxReport* Sender, TfrxProgressType, int32_t) {
  if (FRefreshing) return;
  // Has to fall before UpdatePages, which leaves out the thumbnails while a report is running.
  FRunning = false;
  if (OnPageChanged) OnPageChanged(this, FPageNo);
  FWorkspace->UpdateScrollRanges();
  FThumbnail->UpdateScrollRanges();
  UpdatePages();
  UpdateOutline();
  if (TfrxPreviewForm* host = HostForm()) {
    host->CancelB->SetCaption(frxResources().Get(u"clClose"));
    host->RefreshToolState();
    // Last: showing a status text lets pending messages run, which may use the tools.
    host->SetMessageText(UnicodeString());
  }
}

void TfrxPreview::Clear() {
  if (FRunning) return;
  Lock();
  UnlockAfter(*this, [this] {
    if (TfrxCustomPreviewPages* pages = TfrxCustomPreview::PreviewPages()) pages->Clear();
  });
  // The unlock above does not do this: UpdatePages returns early on an empty store and leaves the
  // page lists untouched.
  FWorkspace->ClearPageList();
  FThumbnail->ClearPageList();
  UpdateOutline();
  SetPageNo(1);
  FWorkspace->SetHorzRange(0);
  FWorkspace->SetVertRange(0);
  if (ThumbnailVisible()) {
    FThumbnail->SetHorzRange(0);
    FThumbnail->SetVertRange(0);
  }
}

void TfrxPreview::Cancel() {
  if (FRunning)
    if (TfrxReport* r = TfrxCustomPreview::Report()) r->SetTerminated(true);
}

void TfrxPreview::ShowMessage(const UnicodeString& s) {
  // The panel is centred across and sits at a third of the free height: a preview of 860 by 675
  // puts it at 300, 200. Running pending messages gets it painted before the caller starts its
  // long work.
  FMessagePanel->SetBounds((Width() - 260) / 2, (Height() - 75) / 3, 260, 75);
  FMessageLabel->SetCaption(s);
  FMessagePanel->SetVisible(true);
  FMessagePanel->Invalidate();
  ProcessMessages();
}

void TfrxPreview::HideMessage() {
  FMessagePanel->SetVisible(false);
  FCancelButton->SetVisible(false);
}

// ---- refresh ---------------------------------------------------------------------------------

void TfrxPreview::RefreshReport() {
  TfrxReport* report = TfrxCustomPreview::Report();
  if (report == nullptr) return;
  // The view is noted before the report is prepared again, because building the pages moves the
  // scroll position and can change the page number.
  const int hpos = FWorkspace->HorzPosition();
  const int vpos = FWorkspace->VertPosition();
  const int pageNo = FPageNo;
  const double zoom = FZoom;
  Lock();
  FRefreshing = true;
  try {
    const int cur = FTabItems->CurTab();
    if (FTabItems->Count() <= 1 || cur == 0) {
      report->PrepareReport(true);
    } else {
      TfrxPreviewTabItem& tab = FTabItems->GetItems(cur);
      // A detail tab has its own page store, so that store is emptied and given to the report, and
      // just the named page is prepared. A tab without a detail page prepares the whole report.
      if (!tab.DetailPage.empty()) {
        TfrxCustomPreviewPages* pages = PagesOf(tab.PreviewPages);
        if (pages != nullptr) {
          pages->Clear();
          report->SetPreviewPages(pages);
        }
        if (auto* page = dynamic_cast<TfrxPage*>(report->FindObject(tab.DetailPage))) report->PreparePage(page);
      } else {
        report->PrepareReport(true);
      }
    }
  } catch (...) {
    FRefreshing = false;
    throw;
  }
  FZoom = zoom;
  // UpdatePages needs the preview's own flag cleared, but the main workspace stays locked until
  // the old scroll position is back, so that the intermediate states are not shown.
  FLocked = false;
  FThumbnail->SetLocked(false);
  // Written directly, because SetPageNo would scroll and report a page change. A refresh from 10
  // pages down to 7 turns page 10 into 7.
  FPageNo = pageNo > PageCount() ? PageCount() : pageNo;
  UpdatePages();
  UpdateOutline();
  // Cleared only after UpdatePages, which would otherwise repaint before the scroll position has
  // been restored.
  FRefreshing = false;
  FWorkspace->SetHorzPosition(hpos);
  FWorkspace->SetVertPosition(vpos);
  FWorkspace->SetLocked(false);
  FWorkspace->RepaintPages(false);
  FThumbnail->RepaintPages(false);
  if (pageNo > PageCount()) SetPageNo(PageCount());
}

// ---- tabs ------------------------------------------------------------------------------------

void TfrxPreview::AddPreviewTab(TfrxReport* AReport, const UnicodeString& TabName, const UnicodeString& TabCaption,
                                bool FreeObjects, const UnicodeString& aDetailPage) {
  FTabItems->AddPreviewTab(ReportLinkOf(AReport), TabName, TabCaption, FreeObjects, aDetailPage);
  // The first additional tab can make the strip appear, which takes height from the controls below
  // it.
  RealignControls(*this);
}

void TfrxPreview::AddPreviewTabOrSwitch(TfrxReport* AReport, const UnicodeString& TabName,
                                        const UnicodeString& TabCaption, bool FreeObjects,
                                        const UnicodeString& aDetailPage) {
  FTabItems->AddPreviewTabOrSwitch(ReportLinkOf(AReport), TabName, TabCaption, FreeObjects, aDetailPage);
  RealignControls(*this);
}

// Asking about a report that is not yet known creates a link for it, which stays in the map until
// the report is destroyed or freed.
bool TfrxPreview::HasTab(TfrxReport* aReport) { return FTabItems->HasTab(ReportLinkOf(aReport)); }
void TfrxPreview::SwitchToTab(TfrxReport* aReport) { FTabItems->SwitchToTab(ReportLinkOf(aReport)); }

// ---- find ------------------------------------------------------------------------------------

bool TfrxPreview::FindFmVisible() const { return FSearchFrm->Visible(); }

void TfrxPreview::SetFindFmVisible(bool Value) {
  const bool changed = FindFmVisible() != Value;
  // Clearing the remembered text makes the next find-all run even for the same words;
  // FindButtonClick would otherwise take it for a repetition and leave the freshly emptied tree
  // empty.
  if (Value) FindState().Text.clear();
  FSearchFrm->trvFind->Clear();
  FSearchFrm->trvFind->OnChange = [this](TComponent*) { FindTreeChange(); };
  FSearchFrm->OnFind = [this](TComponent*) { FindButtonClick(); };
  FSearchFrm->SetVisible(Value);
  FFindSplitter->SetVisible(Value);
  if (TfrxPreviewForm* host = HostForm()) host->FindB->SetDown(Value);
  // Closing the panel also takes the highlight off the page.
  if (!Value) ForgetFoundMatch();
  RealignControls(*this);
  if (Value) FSearchFrm->FormShow();
  if (changed) UpdatePages();
}

void TfrxPreview::Find() { SetFindFmVisible(!FindFmVisible()); }

void TfrxPreview::FindNext() {
  if (FAllowF3) SearchPages();
}

bool TfrxPreview::FindTextFound() const { return FindState().Found; }

const TRecording* TfrxPreview::SearchRecording(int Page) {
  // One page is cached, so F3 within a page does not draw it again. The pointer returned is valid
  // until another page is asked for or UpdatePages drops the cache.
  if (FSearchPage && FSearchPageIndex == Page) return FSearchPage.get();
  TfrxCustomPreviewPages* pages = TfrxCustomPreview::PreviewPages();
  if (pages == nullptr) return nullptr;
  const TPoint size = pages->GetPageSize(Page);
  // The page is drawn at scale 1 into a recording, which yields its texts with their bounds. A
  // page without a size still gets a canvas of one pixel.
  TRecordingCanvas canvas(std::max(1, size.X), std::max(1, size.Y));
  pages->DrawPage(Page, &canvas, 1, 1, 0, 0);
  FSearchPage = canvas.TakeRecording();
  FSearchPageIndex = Page;
  return FSearchPage.get();
}

void TfrxPreview::SearchPages() {
  TFindState& fs = FindState();
  // The search goes on from a pair: the page in LastFoundPage and the record in LastRecord. After
  // a match in record 5 of page index 2, the next call starts with record 6 there, then takes page
  // index 3 from its first record. Find-all ignores the old page and starts at index 0.
  fs.Found = false;
  FSearchFrm->trvFind->Clear();
  FFoundItems.clear();
  if (fs.FindAll) FWorkspace->SetLastFoundPage(0);
  const int count = FWorkspace->PageList().Count();
  while (FWorkspace->LastFoundPage() < count) {
    const int page = FWorkspace->LastFoundPage();
    if (const TRecording* rec = SearchRecording(page)) {
      const std::vector<TRecordedText> texts = rec->Texts();
      for (size_t i = 0; i < texts.size(); ++i) {
        const int index = static_cast<int>(i);
        if (index <= fs.LastRecord || !TextMatches(texts[i].Text, fs.Text, fs.CaseSensitive)) continue;
        const TRect& b = texts[i].Bounds;
        if (fs.FindAll) {
          const UnicodeString caption = frxGet(153) + u" " + IntToStr(page + 1);
          TTreeNode* pageNode = nullptr;
          // Hits on the same page share one node, found by its caption. The caption ends in a
          // blank and the page number counted from 1, which FindTreeChange reads back.
          for (TTreeNode* n : FSearchFrm->trvFind->AllNodes())
            if (n->Text() == caption) {
              pageNode = n;
              break;
            }
          if (pageNode == nullptr) pageNode = FSearchFrm->trvFind->AddChild(nullptr, caption);
          TTreeNode* item = FSearchFrm->trvFind->AddChild(pageNode, texts[i].Text);
          FFoundItems.push_back(TfrxFindAllTextItem{page, b});
          // The size after the push is the entry's position counted from 1, so the first hit
          // stores 1. FindTreeChange subtracts 1 again.
          item->Data = static_cast<int64_t>(FFoundItems.size());
          item->Data2 = 1;  // a result entry (page nodes have 0)
          continue;
        }
        fs.Found = true;
        fs.Rect = TfrxRectF{double(b.Left), double(b.Top), double(b.Right), double(b.Bottom)};
        fs.LastRecord = index;
        break;
      }
    }
    // The page index is left on the page of the match, because further matches may follow there.
    if (!fs.FindAll && fs.Found) {
      ShowFoundMatch();
      FAllowF3 = true;
      return;
    }
    // Past the last page the index equals the page count, so the loop ends, and a further search
    // from there finds nothing without wrapping round.
    FWorkspace->SetLastFoundPage(page + 1);
    fs.LastRecord = -1;
  }
  if (!fs.FindAll) {
    ForgetFoundMatch();
    MessageBox(frxResources().Get(u"clStrNotFound"), ApplicationTitle(), MB_OK | MB_ICONINFORMATION);
    FAllowF3 = false;
  }
}

void TfrxPreview::ForgetFoundMatch() {
  FindState().Found = false;
  FWorkspace->SetFoundRect(TfrxRectF{});
  FWorkspace->InvalidateClient();
}

void TfrxPreview::ShowFoundMatch() {
  FWorkspace->SetFoundRect(FindState().Rect);
  FWorkspace->ShowSearchPosition();
}

void TfrxPreview::FindButtonClick() {
  if (PageCount() == 0) return;
  TFindState& fs = FindState();
  const UnicodeString text = FSearchFrm->edtFind->Text();
  const bool caseSensitive = FSearchFrm->chkCase->Checked();
  const bool findAll = FSearchFrm->chkFindAll->Checked();
  // A find-all with the same text and options would only rebuild the tree it already shows. A
  // single search is not skipped, since pressing the button again means the next match.
  if (text == fs.Text && caseSensitive == fs.CaseSensitive && fs.FindAll && findAll) return;
  fs.Text = text;
  fs.CaseSensitive = caseSensitive;
  fs.FindAll = findAll;
  fs.FromTop = FSearchFrm->chkBeg->Checked();
  FSearchFrm->trvFind->Clear();
  // The match of the last search is no answer to this one.
  ForgetFoundMatch();
  if (!findAll) {
    if (fs.FromTop) {
      FWorkspace->SetLastFoundPage(0);
      fs.LastRecord = -1;
    } else {
      // LastRecord is kept here, so pressing the button again while the same page is current goes
      // on behind the match shown.
      FWorkspace->SetLastFoundPage(FPageNo - 1);
    }
    // The focus leaves the edit field, so that F3 and the scrolling keys reach the preview.
    SetFocus();
  } else {
    fs.LastRecord = -1;
    FAllowF3 = false;
  }
  SearchPages();
  if (findAll) FSearchFrm->trvFind->FullExpand();
}

void TfrxPreview::FindTreeChange() {
  TTreeNode* node = FSearchFrm->trvFind->Selected();
  if (node == nullptr) return;
  // Data2 tells a hit from a page node. The range check keeps the index inside the list before it
  // is used.
  if (node->Data2 == 1 && node->Data >= 1 && node->Data <= static_cast<int64_t>(FFoundItems.size())) {
    const TfrxFindAllTextItem& item = FFoundItems[static_cast<size_t>(node->Data - 1)];
    TFindState& fs = FindState();
    fs.Rect = TfrxRectF{double(item.Bounds.Left), double(item.Bounds.Top), double(item.Bounds.Right),
                        double(item.Bounds.Bottom)};
    fs.Found = true;
    FWorkspace->SetLastFoundPage(item.PageNo);
    ShowFoundMatch();
    return;
  }
  const UnicodeString caption = node->Text();
  const size_t blank = caption.find(u' ');
  // The page number is read from behind the first blank of the caption: "Page 12" leads to page
  // 12. If no number stands there, the current page is set again.
  if (blank != UnicodeString::npos) SetPageNo(StrToIntDef(caption.substr(blank + 1), FPageNo));
}

bool TfrxPreview::FindText(const UnicodeString& SearchString, bool FromTop, bool IsCaseSensitive) {
  TFindState& fs = FindState();
  fs.Text = SearchString;
  fs.CaseSensitive = IsCaseSensitive;
  // The workspace counts pages from 0 and FPageNo from 1, so a search from current page 4 starts
  // at index 3. It takes that page from its first record, unlike the find button.
  FWorkspace->SetLastFoundPage(FromTop ? 0 : FPageNo - 1);
  fs.LastRecord = -1;
  SearchPages();
  // SearchPages turns F3 off after a miss; a search started by code leaves it on in either case.
  FAllowF3 = true;
  return fs.Found;
}

void TfrxPreview::FindTextClear() {
  TFindState& fs = FindState();
  // Puts the search position back to the start, so that a later continuation begins at the first
  // record of the first page.
  fs.LastRecord = -1;
  FWorkspace->SetLastFoundPage(0);
  fs.Found = false;
  FWorkspace->SetFoundRect(TfrxRectF{});
  Invalidate();
  FWorkspace->InvalidateClient();
}

void TfrxPreview::FindAllText(const UnicodeString& SearchString, bool IsCaseSensitive,
                              const TfrxFindAllTextCallbackFunc& Callback, void* Data) {
  TFindState& fs = FindState();
  fs.Text = SearchString;
  fs.CaseSensitive = IsCaseSensitive;
  FSearchFrm->trvFind->Clear();
  for (int page = 0; page < PageCount(); ++page) {
    const TRecording* rec = SearchRecording(page);
    if (rec == nullptr) continue;
    for (const TRecordedText& t : rec->Texts()) {
      if (!TextMatches(t.Text, SearchString, IsCaseSensitive)) continue;
      // The callback gets the page counted from 0 and the bounds at scale 1, the form that
      // FindAllTextItemHighlight accepts. The hits are not entered in the tree.
      if (Callback && !Callback(TfrxFindAllTextItem{page, t.Bounds}, t.Text, Data)) break;
    }
  }
  // The search position is reset, so going through the pages here does not decide where a later
  // search continues.
  FWorkspace->SetLastFoundPage(0);
  fs.LastRecord = -1;
  fs.Found = false;
}

void TfrxPreview::FindAllTextItemHighlight(const TfrxFindAllTextItem& Item) {
  TFindState& fs = FindState();
  // The page must be set before ShowFoundMatch, since the rectangle alone does not say which page
  // it lies on.
  FWorkspace->SetLastFoundPage(Item.PageNo);
  fs.Rect = TfrxRectF{double(Item.Bounds.Left), double(Item.Bounds.Top), double(Item.Bounds.Right),
                      double(Item.Bounds.Bottom)};
  fs.Found = true;
  ShowFoundMatch();
}

// ---- commands --------------------------------------------------------------------------------

void TfrxPreview::Print() {
  TfrxCustomPreviewPages* pages = TfrxCustomPreview::PreviewPages();
  if (FRunning || pages == nullptr) return;
  pages->SetCurPreviewPage(FPageNo);
  // The lock is a flag, so unlocking is allowed even when printing ended before anything had
  // locked the preview. The pages are laid out again afterwards in either case.
  UnlockAfter(*this, [pages] { pages->Print(); });
}

void TfrxPreview::Export(TfrxCustomExportFilter* Filter) {
  TfrxCustomPreviewPages* pages = TfrxCustomPreview::PreviewPages();
  if (FRunning || pages == nullptr) return;
  pages->SetCurPreviewPage(FPageNo);
  // No dot-matrix export is registered, so every filter is used as it is.
  UnlockAfter(*this, [pages, Filter] { pages->Export(Filter); });
}

void TfrxPreview::SaveToFile() {
  if (FRunning || TfrxCustomPreview::PreviewPages() == nullptr) return;
  TSaveDialog dialog(nullptr);
  dialog.Options = ofNoChangeDir;
  dialog.Filter = frxResources().Get(u"clZA3files") + u" (*.za3)|*.za3";
  if (!dialog.Execute()) return;
  FWorkspace->RepaintPages(false);
  // No compressor for prepared reports is registered: the dialog offers one entry only, so the
  // report's compressed option is always cleared.
  if (TfrxReport* r = TfrxCustomPreview::Report()) r->ReportOptions()->FCompressed = false;
  // The ending is forced: both "sales" and "sales.txt" are saved as "sales.za3".
  SaveToFile(ChangeFileExt(dialog.FileName, u".za3"));
}

void TfrxPreview::SaveToFile(const UnicodeString& FileName) {
  TfrxCustomPreviewPages* pages = TfrxCustomPreview::PreviewPages();
  if (FRunning || pages == nullptr) return;
  // The lock comes before the message, because ShowMessage runs pending messages and one of them
  // could otherwise lay out the pages again.
  Lock();
  ShowMessage(frxResources().Get(u"clSaving"));
  UnlockAfter(*this, [pages, &FileName] { pages->SaveToFile(FileName); });
}

void TfrxPreview::LoadFromFile() {
  if (FRunning || TfrxCustomPreview::PreviewPages() == nullptr) return;
  TOpenDialog dialog(nullptr);
  dialog.Options = ofHideReadOnly | ofNoChangeDir;
  dialog.Filter = frxResources().Get(u"clZA3files") + u" (*.za3)|*.za3";
  if (!dialog.Execute()) return;
  FWorkspace->RepaintPages(false);
  LoadFromFile(dialog.FileName);
}

void TfrxPreview::LoadFromFile(const UnicodeString& FileName) {
  TfrxCustomPreviewPages* pages = TfrxCustomPreview::PreviewPages();
  if (FRunning || pages == nullptr) return;
  Lock();
  ShowMessage(frxResources().Get(u"clLoading"));
  // Runs after success and after failure alike, so a file that cannot be read does not leave the
  // preview locked with its message showing. The exception is passed on afterwards.
  auto finish = [this] {
    ForgetFoundMatch();
    // With the number already at 1, the SetPageNo below sees no change and asks for no repaint
    // while the pages are still locked, provided that pages were loaded.
    FPageNo = 1;
    SetPageNo(1);
    UpdateOutline();
    Unlock();
    // Repeated because the first call ran before Unlock had laid out the loaded pages; only now
    // can the view scroll to the first of them.
    SetPageNo(1);
  };
  try {
    pages->LoadFromFile(FileName, false);
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TfrxPreview::LoadFromStream(TStream& Stream) {
  TfrxCustomPreviewPages* pages = TfrxCustomPreview::PreviewPages();
  if (FRunning || pages == nullptr) return;
  Lock();
  ShowMessage(frxResources().Get(u"clLoading"));
  // The same ending as for a file: the page is set once under the lock, and again when Unlock has
  // laid out the new pages.
  auto finish = [this] {
    ForgetFoundMatch();
    SetPageNo(1);
    UpdateOutline();
    Unlock();
    SetPageNo(1);
  };
  try {
    pages->LoadFromStream(Stream, false);
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TfrxPreview::AddPage() {
  TfrxCustomPreviewPages* pages = TfrxCustomPreview::PreviewPages();
  if (FRunning || pages == nullptr) return;
  pages->AddEmptyPage(FPageNo - 1);
  // The new page must be in the layout before SetPageNo scrolls to it and reports the page to the
  // listener.
  UpdatePages();
  SetPageNo(FPageNo);
}

void TfrxPreview::DeletePage() {
  TfrxCustomPreviewPages* pages = TfrxCustomPreview::PreviewPages();
  if (FRunning || pages == nullptr) return;
  pages->DeletePage(FPageNo - 1);
  // Keeps the number within the shorter list: deleting page 5 of 5 moves to page 4, while deleting
  // page 3 of 5 stays at 3, which is now the following page. It is set before UpdatePages, which
  // reads the size of the current page.
  if (FPageNo >= PageCount()) FPageNo = FPageNo - 1;
  UpdatePages();
  if (OnPageChanged) OnPageChanged(this, FPageNo);
}

void TfrxPreview::Edit() {
  // No page designer is part of the system: the report's page-design service answers that
  // nothing was modified, so the prepared page stays as it is.
  TfrxCustomPreviewPages* pages = TfrxCustomPreview::PreviewPages();
  if (FRunning || pages == nullptr || FPageNo < 1 || FPageNo > pages->Count()) return;
  // Exceptions from the temporary report end here, so the command does not pass a failure on to
  // its caller.
  try {
    TfrxReport temp;
    if (temp.DesignPreviewPage()) {
      Lock();
      UnlockAfter(*this, [&] {
        if (temp.PagesCount() > 0)
          if (auto* page = dynamic_cast<TfrxReportPage*>(temp.Pages(0))) pages->ModifyPage(FPageNo - 1, page);
      });
    }
  } catch (...) {
  }
}

}  // namespace vemora
