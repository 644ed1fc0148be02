/*
 * Runs the page settings dialog on a page known only through a set of callbacks. An adapter turns
 * each call the dialog makes on its page into a call of the matching accessor, so the edits reach
 * the real page from the dialog's own hide handler and nothing is copied back here.
 */
#include "preview/PageSettings.h"
#include "preview/PageSettingsAccess_p.h"

namespace vemora {

namespace {

// The dialog's page over the accessors.
class TAccessedPage : public TfrxPageSettingsPage {
 public:
  // Keeps a reference, so the accessors must outlive the adapter. Every one the dialog calls must
  // be set, since calling an empty std::function throws.
  explicit TAccessedPage(const TfrxPageSettingsAccess& Access) : A(Access) {}
  TPrinterOrientation Orientation() const override {
    // Any code other than 0 reads as landscape; the setter writes back only 0 or 1.
    return A.Orientation() == 0 ? poPortrait : poLandscape;
  }
  void SetOrientation(TPrinterOrientation v) override { A.SetOrientation(v == poPortrait ? 0 : 1); }
  double PaperWidth() const override { return A.PaperWidth(); }
  void SetPaperWidth(double v) override { A.SetPaperWidth(v); }
  double PaperHeight() const override { return A.PaperHeight(); }
  void SetPaperHeight(double v) override { A.SetPaperHeight(v); }
  int32_t PaperSize() const override { return A.PaperSize(); }
  void SetPaperSize(int32_t v) override { A.SetPaperSize(v); }
  double LeftMargin() const override { return A.LeftMargin(); }
  void SetLeftMargin(double v) override { A.SetLeftMargin(v); }
  double RightMargin() const override { return A.RightMargin(); }
  void SetRightMargin(double v) override { A.SetRightMargin(v); }
  double TopMargin() const override { return A.TopMargin(); }
  void SetTopMargin(double v) override { A.SetTopMargin(v); }
  double BottomMargin() const override { return A.BottomMargin(); }
  void SetBottomMargin(double v) override { A.SetBottomMargin(v); }
  void AlignChildren() override { A.AlignChildren(); }

 private:
  const TfrxPageSettingsAccess& A;
};

}  // namespace

bool frxRunPageSettingsDialog(const TfrxPageSettingsAccess& Page, const UnicodeString& IniFile, bool& NeedRebuild) {
  // Declared before the dialog so that it is destroyed after it; the dialog holds a plain pointer
  // to it.
  TAccessedPage page(Page);
  TfrxPageSettingsForm dialog(nullptr);
  dialog.SetPage(&page);
  if (!IniFile.empty()) dialog.SetIniFile(IniFile);
  const bool ok = dialog.ShowModal() == mrOk;
  // Read from the radio button while the form still exists. It is written after a cancel too, so
  // it means something only when the result is true.
  NeedRebuild = dialog.NeedRebuild();
  return ok;
}

}  // namespace vemora
