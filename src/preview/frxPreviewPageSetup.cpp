// The preview's page settings command: the dialog edits the current prepared page through the
// page's own setters; the result replaces that page, or goes to every page of the template and
// the report is prepared again.

#include "preview/PageSettings.h"
#include "preview/frxPreview.h"
#include "preview/frxReportCalls.h"
#include "report/frxPages.h"
#include "report/frxReport.h"

namespace vemora {

namespace {

// What the dialog edits, on a report page.
class TReportPageSettings : public TfrxPageSettingsPage {
 public:
  // The page is kept by reference, so it must outlive this adapter; the setters write straight
  // into that page, with no copy in between.
  explicit TReportPageSettings(TfrxReportPage& Page) : P(Page) {}
  TPrinterOrientation Orientation() const override { return P.Orientation(); }
  void SetOrientation(TPrinterOrientation v) override { P.SetOrientation(v); }
  double PaperWidth() const override { return P.PaperWidth(); }
  void SetPaperWidth(double v) override { P.SetPaperWidth(v); }
  double PaperHeight() const override { return P.PaperHeight(); }
  void SetPaperHeight(double v) override { P.SetPaperHeight(v); }
  int32_t PaperSize() const override { return P.PaperSize(); }
  void SetPaperSize(int32_t v) override { P.SetPaperSize(v); }
  double LeftMargin() const override { return P.LeftMargin(); }
  void SetLeftMargin(double v) override { P.SetLeftMargin(v); }
  double RightMargin() const override { return P.RightMargin(); }
  void SetRightMargin(double v) override { P.SetRightMargin(v); }
  double TopMargin() const override { return P.TopMargin(); }
  void SetTopMargin(double v) override { P.SetTopMargin(v); }
  double BottomMargin() const override { return P.BottomMargin(); }
  void SetBottomMargin(double v) override { P.SetBottomMargin(v); }
  void AlignChildren() override { P.AlignChildren(); }

 private:
  TfrxReportPage& P;
};

}  // namespace

void TfrxPreview::PageSetupDlg() {
  TfrxReport* report = TfrxCustomPreview::Report();
  TfrxCustomPreviewPages* pages = TfrxCustomPreview::PreviewPages();
  if (FRunning || report == nullptr || pages == nullptr) return;
  // FPageNo counts from 1 and GetPage from 0: with three pages, 3 fetches GetPage(2), while 0 or 4
  // gives null and the command ends before a dialog is made.
  TfrxReportPage* page = FPageNo >= 1 && FPageNo <= pages->Count() ? pages->GetPage(FPageNo - 1) : nullptr;
  if (page == nullptr) return;
  TReportPageSettings settings(*page);
  TfrxPageSettingsForm dialog(nullptr);
  dialog.SetPage(&settings);
  // The dialog is given an ini file only when the report names one.
  if (!report->IniFile().empty()) dialog.SetIniFile(report->IniFile());
  if (dialog.ShowModal() != mrOk) return;
  // The edited values are read back from page, the same object the dialog worked on through
  // settings. Entries of the report that are not a TfrxReportPage fail the cast and keep their
  // settings.
  if (dialog.NeedRebuild()) {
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
    // The copying has to be finished by now, because preparing again renews the prepared pages
    // that page came from. For the same reason page is not used after this call, and ModifyPage is
    // skipped.
    report->PrepareReport(true);
    return;
  }
  Lock();
  try {
    // ModifyPage takes the same 0-based index as GetPage above. A throw from it still passes
    // through Unlock before going on to the caller, so the preview does not stay locked.
    pages->ModifyPage(FPageNo - 1, page);
  } catch (...) {
    Unlock();
    throw;
  }
  Unlock();
}

}  // namespace vemora
