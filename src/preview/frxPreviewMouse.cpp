// The mouse over prepared pages: which view is under the mouse, enter and leave, cursor and
// hints, the views' and the report's mouse events, hyperlinks and drill-down groups.
#include <cmath>

#include "engine/frxPreviewPages.h"
#include "platform/forms/Shell.h"
#include "platform/rtl/SysUtils.h"
#include "preview/frxPreview.h"
#include "preview/frxReportCalls.h"
#include "report/XMLItem.h"
#include "report/frxBands.h"
#include "report/frxPages.h"
#include "report/frxReport.h"
#include "report/frxView.h"

namespace vemora {

namespace {

constexpr double frxMMToPixels = 3.77953;

int RoundInt(double v) { return static_cast<int>(std::nearbyint(v)); }

bool Under(const TfrxComponent* C, int X, int Y, double Scale, double OffsetX, double OffsetY) {
  const int ox = RoundInt(OffsetX), oy = RoundInt(OffsetY);
  const int l = RoundInt(C->AbsLeft() * Scale) + ox;
  const int t = RoundInt(C->AbsTop() * Scale) + oy;
  const int r = RoundInt((C->AbsLeft() + C->Width()) * Scale) + ox;
  const int b = RoundInt((C->AbsTop() + C->Height()) * Scale) + oy;
  return X >= l && X < r && Y >= t && Y < b;
}

}  // namespace

void TfrxPreview::ObjectOver(TfrxCustomPreviewPages* Pages, int Index, int X, int Y, TMouseButton Button,
                             TShiftState Shift, double Scale, double OffsetX, double OffsetY, TCursor& Cursor,
                             TfrxMouseIntEvents MouseEvent) {
  auto* store = dynamic_cast<TfrxPreviewPages*>(Pages);
  TfrxReport* report = Pages != nullptr ? Pages->Report() : nullptr;
  if (store == nullptr || report == nullptr) return;
  if (Index < 0 || Index >= store->Count() || frxEngineRunning(report)) return;
  TfrxReportPage* P = store->GetPage(Index);
  if (P == nullptr) return;
  OffsetX += ((P->MirrorMargins() && Index % 2 == 1) ? P->RightMargin() : P->LeftMargin()) * frxMMToPixels * Scale;
  OffsetY += P->TopMargin() * frxMMToPixels * Scale;
  report->SetProgressMessage(UnicodeString(), false);
  report->SetProgressMessage(UnicodeString(), true);

  bool refresh = false;
  bool found = false;
  TfrxGroupHeader* drillGroup = nullptr;
  const std::vector<TfrxComponent*> objects = P->AllObjects();
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    TfrxComponent* c = *it;
    if (auto* g = dynamic_cast<TfrxGroupHeader*>(c); g != nullptr && g->DrillDown() &&
                                                      Under(g, X, Y, Scale, OffsetX, OffsetY))
      drillGroup = g;
    auto* v = dynamic_cast<TfrxView*>(c);
    if (v == nullptr || !Under(v, X, Y, Scale, OffsetX, OffsetY)) {
      if (v != nullptr && v->ShowHint() && UseReportHints()) FShowHint = false;
      continue;
    }
    found = true;
    TfrxView* last = store->LastObjectOver();
    if (last != nullptr && last != v) report->DoMouseLeave(last, refresh);
    if (last != v) {
      report->DoMouseEnter(v, refresh);
      store->SetLastObjectOver(v);
    }
    if (auto* g = dynamic_cast<TfrxGroupHeader*>(v->Parent()); g != nullptr && g->DrillDown()) drillGroup = g;
    if (v->Cursor() != crDefault) Cursor = v->Cursor();
    if (!v->Hyperlink()->Value().empty()) {
      report->SetProgressMessage(v->Hyperlink()->Value(), false);
      if (v->Cursor() == crDefault) Cursor = crHandPoint;
    }
    if (!v->Hint().empty() && v->ShowHint() && UseReportHints()) {
      const UnicodeString& hint = v->Hint();
      const size_t bar = hint.find(u'|');
      report->SetProgressMessage(bar == UnicodeString::npos ? hint : hint.substr(bar + 1), true);
      FHint = bar == UnicodeString::npos ? hint : hint.substr(0, bar);
      FShowHint = true;
      const TPoint at = ClientToScreen(*this, X, Y + (HasVisibleTabs() ? 22 : 0));
      ActivateHint(at.X, at.Y, FHint);
    }
    v->DoMouseMove(X, Y, int(Button), uint32_t(Shift), refresh);
    if (MouseEvent == meMouseUp) report->DoMouseUp(v, X, Y, int(Button), uint32_t(Shift), refresh);
    bool modified = false;
    if (MouseEvent == meDbClick || MouseEvent == meClick) {
      const bool dbl = MouseEvent == meDbClick;
      report->DoPreviewClick(v, int(Button), uint32_t(Shift), modified, dbl);
      if (store->LastObjectOver() != nullptr) v->DoMouseClick(v, dbl, refresh, refresh);
    }
    if ((MouseEvent == meClick || MouseEvent == meDbClick) && drillGroup == nullptr &&
        store->LastObjectOver() != nullptr) {
      FollowHyperlink(store, v);
      if (modified) {
        store->ModifyPage(Index, P);
        FWorkspace->RepaintPages(false);
        store->SetLastObjectOver(nullptr);
      }
    }
    break;
  }
  if (!found && store->LastObjectOver() != nullptr) {
    report->DoMouseLeave(store->LastObjectOver(), refresh);
    store->SetLastObjectOver(nullptr);
  }
  if (refresh && report->Preview() != nullptr) FWorkspace->RepaintPages(false);
  if (drillGroup != nullptr) {
    Cursor = crHandPoint;
    if (MouseEvent == meClick && Button == mbLeft) {
      TStringList& state = report->DrillState();
      const int i = state.IndexOf(drillGroup->DrillName());
      if (i >= 0) state.Delete(i);
      else state.Add(drillGroup->DrillName());
      RefreshReport();
      store->SetLastObjectOver(nullptr);
    }
  }
}

void TfrxPreview::FollowHyperlink(TfrxCustomPreviewPages* Pages, TfrxView* C) {
  auto* store = dynamic_cast<TfrxPreviewPages*>(Pages);
  TfrxReport* report = Pages->Report();
  TfrxHyperlink* link = C->Hyperlink();
  const UnicodeString value = link->Value();
  switch (link->Kind()) {
    case hkURL:
      if (!value.empty()) ShellOpen(value);
      break;
    case hkAnchor:
      if (!value.empty() && store != nullptr)
        if (TfrxXMLItem* anchor = store->FindAnchor(value))
          SetPosition(StrToIntDef(anchor->GetProp(u"page"), 0) + 1, StrToIntDef(anchor->GetProp(u"top"), 0));
      break;
    case hkPageNumber:
      if (!value.empty()) SetPageNo(StrToIntDef(value, FPageNo));
      break;
    case hkDetailReport: {
      if (HasTab(value)) {
        SwitchToTab(value);
        break;
      }
      auto detail = std::make_unique<TfrxReport>(nullptr);
      detail->OnLoadTemplate = report->OnLoadTemplate;
      bool loaded = false;
      if (report->OnLoadDetailTemplate) {
        report->OnLoadDetailTemplate(detail.get(), link->DetailReport());
        loaded = true;
      } else {
        loaded = detail->LoadFromFile(link->DetailReport(), false);
      }
      if (!loaded) break;
      link->AssignVariables(detail->Variables());
      detail->PrepareReport(true);
      AddPreviewTab(detail.release(), value, link->TabCaption(), true, UnicodeString());
      if (store != nullptr) store->SetLastObjectOver(nullptr);
      break;
    }
    case hkDetailPage: {
      if (HasTab(value)) {
        SwitchToTab(value);
        break;
      }
      TfrxComponent* found = report->FindObject(link->DetailPage());
      if (found == nullptr) break;
      auto* page = dynamic_cast<TfrxPage*>(found);
      if (page == nullptr) throw EConvertError(u"Invalid class typecast");
      link->AssignVariables(report->Variables());
      TfrxCustomPreviewPages* pages = frxPreviewPagesFactory() ? frxPreviewPagesFactory()(report).release() : nullptr;
      if (pages == nullptr) break;
      report->SetPreviewPages(pages);
      FCalledFromPreview = true;
      report->SetPreview(nullptr);
      FCalledFromPreview = false;
      report->PreparePage(page);
      AddPreviewTab(report, value, link->TabCaption(), true, link->DetailPage());
      if (store != nullptr) store->SetLastObjectOver(nullptr);
      break;
    }
    case hkCustom: break;
  }
}

}  // namespace vemora
