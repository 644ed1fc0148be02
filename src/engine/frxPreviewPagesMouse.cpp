// The mouse over prepared pages: which view is under the mouse, enter and leave, cursor and
// hints, the views' and the report's mouse events, hyperlinks and drill-down groups. The
// preview hands every mouse event over a page here and answers through its interface
// (TfrxCustomPreview) for hints, scrolling and tabs.

#include <cmath>

#include "engine/frxPreviewPages.h"
#include "platform/forms/Shell.h"
#include "platform/rtl/SysUtils.h"
#include "report/XMLItem.h"
#include "report/frxBands.h"
#include "report/frxHyperlink.h"
#include "report/frxPages.h"
#include "report/frxReport.h"
#include "report/frxView.h"

namespace vemora {

namespace {

constexpr double frxMMToPixels = 3.77953;
constexpr int16_t kDefaultCursor = 0;
constexpr int16_t kHandPointCursor = -21;
constexpr int kLeftButton = 0;

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int RoundInt(double v) { return static_cast<int>(std::nearbyint(v)); }

// The view's box at the preview's zoom and offset; right and bottom edges are outside.
bool Under(const TfrxComponent* C, int X, int Y, double Scale, double OffsetX, double OffsetY) {
  const int ox = RoundInt(OffsetX), oy = RoundInt(OffsetY);
  const int l = RoundInt(C->AbsLeft() * Scale) + ox;
  const int t = RoundInt(C->AbsTop() * Scale) + oy;
  // The far edge is rounded from the scaled sum, not from a separately rounded width, so a
  // neighbour starting at that sum shares the edge without gap or overlap. Left 10.3 and width
  // 10.3 at scale 1 end at 21; rounding the two parts first would give 20.
  const int r = RoundInt((C->AbsLeft() + C->Width()) * Scale) + ox;
  const int b = RoundInt((C->AbsTop() + C->Height()) * Scale) + oy;
  return X >= l && X < r && Y >= t && Y < b;
}

}  // namespace

// Serves one mouse event for at most one view, since the loop stops at the first view hit.
// FLastObjectOver carries that view over to the next call, and comparing it with the new hit
// yields the enter and leave events. Cursor keeps the caller's value unless a view, a link or a
// drill-down group asks for another.
void TfrxPreviewPages::ObjectOver(int32_t Index, int32_t X, int32_t Y, int32_t Button, uint32_t Shift, double Scale,
                                  double OffsetX, double OffsetY, int16_t& Cursor, TfrxMouseIntEvents MouseEvent) {
  TfrxReport* report = FReport;
  if (report == nullptr || Index < 0 || Index >= Count()) return;
  if (report->Engine() != nullptr && report->Engine()->Running()) return;
  TfrxReportPage* P = GetPage(Index);
  if (P == nullptr) return;
  TfrxCustomPreview* preview = report->Preview();
  // Index counts from 0, so an odd Index is an even-numbered page, where mirrored margins put the
  // right margin on the left. A 10 mm margin at scale 2 moves the offset by 75.5906 pixels.
  OffsetX += ((P->MirrorMargins() && Index % 2 == 1) ? P->RightMargin() : P->LeftMargin()) * frxMMToPixels * Scale;
  OffsetY += P->TopMargin() * frxMMToPixels * Scale;
  // Both message slots are emptied before the search, so the text of a view the mouse has left
  // does not linger.
  report->SetProgressMessage(UnicodeString(), false);
  report->SetProgressMessage(UnicodeString(), true);

  bool refresh = false;
  bool found = false;
  TfrxGroupHeader* drillGroup = nullptr;
  const std::vector<TfrxComponent*> objects = P->AllObjects();
  // Walking backwards makes the view latest in the list win where views overlap.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    TfrxComponent* c = *it;
    if (auto* g = dynamic_cast<TfrxGroupHeader*>(c); g != nullptr && g->DrillDown() &&
                                                      Under(g, X, Y, Scale, OffsetX, OffsetY))
      drillGroup = g;
    auto* v = dynamic_cast<TfrxView*>(c);
    if (v == nullptr || !Under(v, X, Y, Scale, OffsetX, OffsetY)) {
      // These calls come before the hint is shown below, because the hit view ends the loop; they
      // cannot hide the hint of the view under the mouse.
      if (v != nullptr && v->ShowHint() && preview != nullptr && preview->UseReportHints()) preview->HideReportHint();
      continue;
    }
    found = true;
    // The old view gets its leave before the new one gets its enter. Staying on the same view
    // raises neither.
    if (FLastObjectOver != nullptr && FLastObjectOver != v) report->DoMouseLeave(FLastObjectOver, refresh);
    if (FLastObjectOver != v) {
      report->DoMouseEnter(v, refresh);
      FLastObjectOver = v;
    }
    // The loop ends with this view, so a header further along the backward walk would be missed;
    // it is found here as the view's parent.
    if (auto* g = dynamic_cast<TfrxGroupHeader*>(v->Parent()); g != nullptr && g->DrillDown()) drillGroup = g;
    if (v->Cursor() != kDefaultCursor) Cursor = v->Cursor();
    if (!v->Hyperlink()->Value().empty()) {
      report->SetProgressMessage(v->Hyperlink()->Value(), false);
      if (v->Cursor() == kDefaultCursor) Cursor = kHandPointCursor;
    }
    if (!v->Hint().empty() && v->ShowHint() && preview != nullptr && preview->UseReportHints()) {
      const UnicodeString& hint = v->Hint();
      // A hint may hold two texts: "Total|Sum of group" shows "Total" at the mouse and sends "Sum
      // of group" to the progress message. Without a bar, both get the whole text.
      const size_t bar = hint.find(u'|');
      report->SetProgressMessage(bar == UnicodeString::npos ? hint : hint.substr(bar + 1), true);
      preview->ShowReportHint(bar == UnicodeString::npos ? hint : hint.substr(0, bar), X, Y);
    }
    v->DoMouseMove(X, Y, Button, Shift, refresh);
    if (MouseEvent == meMouseUp) report->DoMouseUp(v, X, Y, Button, Shift, refresh);
    bool modified = false;
    const bool click = MouseEvent == meClick || MouseEvent == meDbClick;
    if (click) {
      const bool dbl = MouseEvent == meDbClick;
      report->DoPreviewClick(v, Button, Shift, modified, dbl);
      // FLastObjectOver was set to v above, so null here means that a handler has cleared it
      // meanwhile. The view's click, and below it the link, are then skipped.
      if (FLastObjectOver != nullptr) v->DoMouseClick(v, dbl, refresh, refresh);
    }
    if (click && drillGroup == nullptr && FLastObjectOver != nullptr) {
      FollowHyperlink(v);
      if (modified) {
        ModifyPage(Index, P);
        if (preview != nullptr) preview->RepaintPages();
        FLastObjectOver = nullptr;
      }
    } else if (report->OnMouseOverObject) {
      report->OnMouseOverObject(v);
    }
    break;
  }
  if (!found && FLastObjectOver != nullptr) {
    report->DoMouseLeave(FLastObjectOver, refresh);
    FLastObjectOver = nullptr;
  }
  if (refresh && preview != nullptr) preview->RepaintPages();
  // The hand replaces even a cursor set by the view. A single left click toggles the group's name
  // in the drill state, so a second click restores the former state; a double click does not
  // toggle.
  if (drillGroup != nullptr) {
    Cursor = kHandPointCursor;
    if (MouseEvent == meClick && Button == kLeftButton) {
      TStringList& state = report->DrillState();
      const int i = state.IndexOf(drillGroup->DrillName());
      if (i >= 0)
        state.Delete(i);
      else
        state.Add(drillGroup->DrillName());
      if (preview != nullptr) preview->RefreshReport();
      FLastObjectOver = nullptr;
    }
  }
}

void TfrxPreviewPages::FollowHyperlink(TfrxView* C) {
  TfrxReport* report = FReport;
  TfrxCustomPreview* preview = report->Preview();
  TfrxHyperlink* link = C->Hyperlink();
  const UnicodeString value = link->Value();
  switch (link->Kind()) {
    case hkURL:
      if (!value.empty()) ShellOpen(value);
      break;
    case hkAnchor:
      // The anchor's page number is raised by one for the preview: a stored "4" goes to 5. A
      // number that cannot be read counts as 0.
      if (!value.empty() && preview != nullptr)
        if (TfrxXMLItem* anchor = FindAnchor(value))
          preview->SetPosition(StrToIntDef(anchor->GetProp(u"page"), 0) + 1, StrToIntDef(anchor->GetProp(u"top"), 0));
      break;
    case hkPageNumber:
      // Text that is not a number falls back to the current page.
      if (!value.empty() && preview != nullptr) preview->SetPageNo(StrToIntDef(value, preview->PageNo()));
      break;
    case hkDetailReport: {
      if (preview == nullptr) break;
      // An open tab of that name is reused, so a repeated click does not prepare the report again.
      if (preview->HasTab(value)) {
        preview->SwitchToTab(value);
        break;
      }
      // Owned here until release() hands it to the new tab; leaving early after a failed load
      // deletes it.
      auto detail = std::make_unique<TfrxReport>(nullptr);
      detail->OnLoadTemplate = report->OnLoadTemplate;
      bool loaded = false;
      if (report->OnLoadDetailTemplate)
        loaded = report->OnLoadDetailTemplate(detail.get(), link->DetailReport(), link);
      // A handler that did not load it leaves the file of that name.
      if (!loaded) loaded = detail->LoadFromFile(link->DetailReport(), false);
      if (!loaded) break;
      link->AssignVariables(detail->Variables());
      detail->PrepareReport(true);
      FLastObjectOver = nullptr;
      preview->AddPreviewTab(detail.release(), value, link->TabCaption(), true, UnicodeString());
      break;
    }
    case hkDetailPage: {
      if (preview == nullptr) break;
      if (preview->HasTab(value)) {
        preview->SwitchToTab(value);
        break;
      }
      TfrxComponent* found = report->FindObject(link->DetailPage());
      if (found == nullptr) break;
      auto* page = dynamic_cast<TfrxPage*>(found);
      // An unknown name ends quietly above, while a name that belongs to something other than a
      // page raises an error.
      if (page == nullptr) throw EConvertError(u"Invalid class typecast");
      link->AssignVariables(report->Variables());
      TfrxCustomPreviewPages* pages = frxPreviewPagesFactory() ? frxPreviewPagesFactory()(report).release() : nullptr;
      if (pages == nullptr) break;
      FLastObjectOver = nullptr;
      // From here this store may be let go of: nothing of it is touched after.
      report->SetPreviewPages(pages);
      preview->DetachReport(report);
      report->PreparePage(page);
      preview->AddPreviewTab(report, value, link->TabCaption(), true, link->DetailPage());
      break;
    }
    case hkCustom: break;
  }
}

}  // namespace vemora
