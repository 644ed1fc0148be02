// The preview's page settings command: the dialog edits the current prepared page through the
// page's own setters; the result replaces that page, or goes to every page of the template and
// the report is prepared again.

#include "preview/PageSettingsAccess_p.h"
#include "preview/frxPreview.h"
#include "preview/frxReportCalls.h"
#include "report/frxPages.h"
#include "report/frxReport.h"

namespace vemora {

namespace {

TfrxPageSettingsAccess AccessTo(TfrxReportPage& P) {
  TfrxPageSettingsAccess a;
  a.Orientation = [&P] { return P.Orientation() == poPortrait ? 0 : 1; };
  a.SetOrientation = [&P](int v) { P.SetOrientation(v == 0 ? poPortrait : poLandscape); };
  a.PaperWidth = [&P] { return P.PaperWidth(); };
  a.SetPaperWidth = [&P](double v) { P.SetPaperWidth(v); };
  a.PaperHeight = [&P] { return P.PaperHeight(); };
  a.SetPaperHeight = [&P](double v) { P.SetPaperHeight(v); };
  a.PaperSize = [&P] { return P.PaperSize(); };
  a.SetPaperSize = [&P](int32_t v) { P.SetPaperSize(v); };
  a.LeftMargin = [&P] { return P.LeftMargin(); };
  a.SetLeftMargin = [&P](double v) { P.SetLeftMargin(v); };
  a.RightMargin = [&P] { return P.RightMargin(); };
  a.SetRightMargin = [&P](double v) { P.SetRightMargin(v); };
  a.TopMargin = [&P] { return P.TopMargin(); };
  a.SetTopMargin = [&P](double v) { P.SetTopMargin(v); };
  a.BottomMargin = [&P] { return P.BottomMargin(); };
  a.SetBottomMargin = [&P](double v) { P.SetBottomMargin(v); };
  a.AlignChildren = [&P] { P.AlignChildren(); };
  return a;
}

}  // namespace

void TfrxPreview::PageSetupDlg() {
  TfrxReport* report = TfrxCustomPreview::Report();
  TfrxCustomPreviewPages* pages = TfrxCustomPreview::PreviewPages();
  if (FRunning || report == nullptr || pages == nullptr) return;
  TfrxReportPage* page = FPageNo >= 1 && FPageNo <= pages->Count() ? pages->GetPage(FPageNo - 1) : nullptr;
  if (page == nullptr) return;
  bool rebuild = false;
  if (!frxRunPageSettingsDialog(AccessTo(*page), report->IniFile(), rebuild)) return;
  if (rebuild) {
    for (int i = 0; i < report->PagesCount(); ++i) {
      auto* p = dynamic_cast<TfrxReportPage*>(report->Pages(i));
      if (p == nullptr) continue;
      p->SetOrientation(page->Orientation());
      p->SetPaperWidth(page->PaperWidth());
      p->SetPaperHeight(page->PaperHeight());
      p->SetPaperSize(page->PaperSize());
      p->SetLeftMargin(page->LeftMargin());
      p->SetRightMargin(page->RightMargin());
      p->SetTopMargin(page->TopMargin());
      p->SetBottomMargin(page->BottomMargin());
    }
    frxPrepareReport(report, true);
    return;
  }
  Lock();
  try {
    pages->ModifyPage(FPageNo - 1, page);
  } catch (...) {
    Unlock();
    throw;
  }
  Unlock();
}

}  // namespace vemora
