#pragma once
// What every export's options dialog shares: the page-range group (all pages, the current page,
// or the page numbers typed in), its captions, the key filter of the numbers edit, and moving the
// choice to and from the export.

#include <memory>

#include "platform/forms/ControlEvents.h"
#include "platform/forms/Form.h"
#include "platform/forms/StdCtrls.h"
#include "platform/graphics/Types.h"

namespace vemora {

class TfrxCustomExportFilter;
class TfrxReport;

// The file name an export's save dialog proposes for Report: the name of the report's file, or
// else its title, with the extension Ext (".csv"); empty when the report has neither, so that
// no bare extension is offered as a name.
UnicodeString frxProposedExportFileName(const TfrxReport* Report, const UnicodeString& Ext);

// Where the group and its controls stand; the controls' places are inside the group.
struct TfrxPageRangeLayout {
  TRect Group, AllButton, CurrentButton, NumbersButton, NumbersEdit, Description;
};

// The layout the single-page dialogs use (CSV, DOCX, XLSX, ODS).
extern const TfrxPageRangeLayout frxNarrowPageRange;

class TfrxPageRangeDialog : public TForm {
 public:
  ~TfrxPageRangeDialog() override;

  TGroupBox* GroupPageRange = nullptr;
  TLabel* DescrL = nullptr;
  TRadioButton* AllRB = nullptr;
  TRadioButton* CurPageRB = nullptr;
  TRadioButton* PageNumbersRB = nullptr;
  TEdit* PageNumbersE = nullptr;

  // The page-number edit's key filter: digits, ",", "-" and backspace pass, anything else is
  // swallowed (set to 0).
  static void FilterPageNumberKey(char16_t& Key);

  // Checks "current page" when the export was set to it, else "page numbers" with the export's
  // numbers when it has some.
  void LoadPageRange(const TfrxCustomExportFilter& Export);
  // Sets the export's range from the choice: the current page, the numbers typed, or all pages.
  void StorePageRange(TfrxCustomExportFilter& Export) const;

 protected:
  explicit TfrxPageRangeDialog(TComponent* AOwner) : TForm(AOwner) {}

  // Makes the group on Parent with "all pages" checked; typing a number checks "page numbers".
  void MakePageRange(TWinControl* Parent, const TfrxPageRangeLayout& Layout);
  // The group's captions from the string resources.
  void PageRangeCaptions();

 private:
  std::unique_ptr<TControlEvents> FPageNumbersEvents;
};

}  // namespace vemora
