/*
 * Builds the page-range controls and carries the user's choice between them and an export filter.
 * MakePageRange has to run first, because the captions, loading and storing all use the controls
 * it creates. An export expresses the choice by two settings, a current-page flag and a text of
 * page numbers; with neither set it covers all pages. A separate helper proposes a file name for
 * the save dialog.
 */
#include "export/common/frxPageRangeDialog.h"

#include "export/common/frxrcExports.h"
#include "report/Resources.h"
#include "platform/rtl/SysUtils.h"
#include "report/frxExportFilter.h"
#include "report/frxReport.h"

namespace vemora {

namespace {

TControl* PlaceAt(TControl* Control, const TRect& R) {
  return Place(Control, R.Left, R.Top, R.Width(), R.Height());
}

}  // namespace

const TfrxPageRangeLayout frxNarrowPageRange = {
    Rect(4, 4, 257, 121),   Rect(12, 20, 165, 37),  Rect(12, 40, 165, 57),
    Rect(12, 60, 89, 77),   Rect(92, 58, 241, 79),  Rect(12, 82, 244, 111)};

UnicodeString frxProposedExportFileName(const TfrxReport* Report, const UnicodeString& Ext) {
  if (Report == nullptr) return {};
  UnicodeString name = ChangeFileExt(ExtractFileName(Report->FileName()), UnicodeString());
  // The title is a fallback for a report without a file name. A file "/data/sales.abc" with Ext
  // ".csv" gives "sales.csv"; a title "Q1/Q2" gives "Q1_Q2.csv".
  if (name.empty()) name = Trim(Report->ReportOptions()->FName);
  // A title may hold a path delimiter, which would name a folder instead of the file.
  for (char16_t& c : name)
    if (c == u'/' || c == u'\\' || c < u' ') c = u'_';
  if (name.empty()) return {};
  return name + Ext;
}

// The hook is attached to the numbers edit, so it is released before the form's own destructor
// runs.
TfrxPageRangeDialog::~TfrxPageRangeDialog() { FPageNumbersEvents.reset(); }

void TfrxPageRangeDialog::FilterPageNumberKey(char16_t& Key) {
  // 8 is the backspace character, which arrives as a key press too and would otherwise be
  // swallowed.
  const bool allowed = (Key >= u'0' && Key <= u'9') || Key == u',' || Key == u'-' || Key == 8;
  if (!allowed) Key = 0;
}

void TfrxPageRangeDialog::MakePageRange(TWinControl* Parent, const TfrxPageRangeLayout& Layout) {
  GroupPageRange = new TGroupBox(Parent);
  PlaceAt(GroupPageRange, Layout.Group);
  AllRB = new TRadioButton(GroupPageRange);
  PlaceAt(AllRB, Layout.AllButton);
  CurPageRB = new TRadioButton(GroupPageRange);
  PlaceAt(CurPageRB, Layout.CurrentButton);
  PageNumbersRB = new TRadioButton(GroupPageRange);
  PlaceAt(PageNumbersRB, Layout.NumbersButton);
  PageNumbersE = new TEdit(GroupPageRange);
  PlaceAt(PageNumbersE, Layout.NumbersEdit);
  DescrL = new TLabel(GroupPageRange);
  // Automatic sizing is turned off before placing, so that the label keeps the layout's rectangle
  // and wraps its text inside it.
  DescrL->SetAutoSize(false);
  DescrL->SetWordWrap(true);
  PlaceAt(DescrL, Layout.Description);
  AllRB->SetChecked(true);

  PageNumbersE->OnChange = [this](TComponent*) { PageNumbersRB->SetChecked(true); };
  FPageNumbersEvents = std::make_unique<TControlEvents>(PageNumbersE);
  FPageNumbersEvents->OnKeyPress = [](TComponent*, char16_t& Key) { FilterPageNumberKey(Key); };
}

void TfrxPageRangeDialog::PageRangeCaptions() {
  // The captions are looked up by number, so the table has to be registered first; repeated calls
  // cost nothing.
  frxRegisterExportResources();
  GroupPageRange->SetCaption(frxGet(7));
  AllRB->SetCaption(frxGet(3));
  CurPageRB->SetCaption(frxGet(4));
  PageNumbersRB->SetCaption(frxGet(5));
  DescrL->SetCaption(frxGet(9));
}

void TfrxPageRangeDialog::LoadPageRange(const TfrxCustomExportFilter& Export) {
  // The last export's page numbers are the current page it wrote, not a range the user typed.
  if (Export.CurPage()) {
    CurPageRB->SetChecked(true);
    return;
  }
  // Without numbers the buttons stay as they were, which after MakePageRange means "all pages".
  if (Export.PageNumbers().empty()) return;
  PageNumbersE->SetText(Export.PageNumbers());
  PageNumbersRB->SetChecked(true);
}

void TfrxPageRangeDialog::StorePageRange(TfrxCustomExportFilter& Export) const {
  // Both settings are cleared first, so a range left from an earlier export can't survive a switch
  // to "all pages" or "current page".
  Export.SetPageNumbers(UnicodeString());
  Export.SetCurPage(false);
  if (CurPageRB->Checked())
    Export.SetCurPage(true);
  else if (PageNumbersRB->Checked())
    Export.SetPageNumbers(PageNumbersE->Text());
}

}  // namespace vemora
