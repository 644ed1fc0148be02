// Page numbering, anchors, column state and the keep-together support of the prepared pages:
// the operations the report builder calls while it lays pages out.

#include <cmath>

#include "engine/frxPreviewPages.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"
#include "report/Utils.h"
#include "report/XMLText.h"
#include "report/frxBands.h"
#include "report/frxReport.h"

namespace vemora {

namespace {

// A float attribute in either decimal separator; Default when absent or empty.
double FloatProp(const TfrxXMLItem* Item, UnicodeStringView Name, double Default) {
  if (!Item->PropExists(Name)) return Default;
  const UnicodeString value = Item->GetProp(Name);
  return value.empty() ? Default : frxParseFloatAnySep(value);
}

}  // namespace

// ---- logical page numbers --------------------------------------------------------------------

// In the final pass of a double pass the first pass's numbers stand.
static bool KeepsFirstPassNumbers(const TfrxCustomEngine* Engine, const TfrxReport* Report) {
  return Engine && Engine->FinalPass() && Report && Report->EngineOptions() &&
         Report->EngineOptions()->DoublePass();
}

// Adds one entry per call. GetLogicalPageNo looks entries up by page index, so there must be one
// call for each page, in page order.
void TfrxPreviewPages::IncLogicalPageNumber() {
  if (KeepsFirstPassNumbers(FEngine, FReport)) return;
  ++FLogicalPageN;
  Section(u"logicalpagenumbers")->Add(u"page")->SetText(u"n=\"" + IntToStr(FLogicalPageN) + u"\"");
}

// Closes a run of numbered pages: walks back from the current page, writing the run's total into
// "t", and stops after the entry numbered 1. For pages numbered 1, 2, 3 each gets a total of 3.
// The counter then returns to 0, so the next page is 1 again.
void TfrxPreviewPages::ResetLogicalPageNumber() {
  if (KeepsFirstPassNumbers(FEngine, FReport)) return;
  if (TfrxXMLItem* numbers = FindSection(u"logicalpagenumbers")) {
    for (int32_t i = FCurPage; i > FFirstPageIndex; --i) {
      if (i < 0 || i >= numbers->Count()) continue;
      TfrxXMLItem* item = numbers->GetItems(i);
      item->SetProp(u"t", IntToStr(FLogicalPageN));
      if (item->GetProp(u"n") == u"1") break;
    }
  }
  FLogicalPageN = 0;
}

int32_t TfrxPreviewPages::GetLogicalPageNo() {
  TfrxXMLItem* numbers = FindSection(u"logicalpagenumbers");
  if (numbers && FCurPage >= 0 && FCurPage < numbers->Count())
    return StrToIntDef(numbers->GetItems(FCurPage)->GetProp(u"n"), 0);
  // Without an entry the number is counted from FFirstPage: page index 4 with a first page of 2
  // gives 3.
  return FCurPage - FFirstPage + 1;
}

int32_t TfrxPreviewPages::GetLogicalTotalPages() {
  const int32_t total = (FEngine ? FEngine->TotalPages() : 0) - FFirstPage;
  if (FCurPage < 0) return total;
  TfrxXMLItem* numbers = FindSection(u"logicalpagenumbers");
  if (numbers && FCurPage < numbers->Count()) {
    const UnicodeString t = numbers->GetItems(FCurPage)->GetProp(u"t");
    // "t" is written only by ResetLogicalPageNumber, so the total reads 0 until the page's run has
    // been closed.
    return t.empty() ? 0 : StrToInt(t);
  }
  return total;
}

// ---- anchors ---------------------------------------------------------------------------------

void TfrxPreviewPages::AddAnchor(const UnicodeString& Text) {
  const double y = FEngine ? FEngine->CurY() : 0;
  UnicodeString text = u"text=\"";
  text += frxEscapeXMLChars(Text);
  text += u"\" page=\"";
  text += IntToStr(FCurPage);
  text += u"\" top=\"";
  text += IntToStr(Round(y));
  text += u'"';
  Section(u"anchors")->Add(u"item")->SetText(std::move(text));
}

TfrxXMLItem* TfrxPreviewPages::FindAnchor(const UnicodeString& Text) {
  TfrxXMLItem* anchors = FindSection(u"anchors");
  if (!anchors) return nullptr;
  // Searches from the end, so among anchors with equal text the latest wins. The comparison
  // ignores case.
  for (int i = anchors->Count() - 1; i >= 0; --i) {
    TfrxXMLItem* item = anchors->GetItems(i);
    if (AnsiCompareText(item->GetProp(u"text"), Text) == 0) return item;
  }
  return nullptr;
}

int32_t TfrxPreviewPages::GetAnchorPage(const UnicodeString& Text) {
  TfrxXMLItem* item = FindAnchor(Text);
  // Stored pages are 0-based and the result is 1-based. An unknown anchor also gives 1, so callers
  // cannot tell it from one on the first page.
  return item ? StrToIntDef(item->GetProp(u"page"), 0) + 1 : 1;
}

// Index of the last anchor, or -1 when there are none. Passed later to ShiftAnchors as From, it
// selects just the anchors added since; -1 selects them all.
int32_t TfrxPreviewPages::GetAnchorCurPosition() {
  TfrxXMLItem* anchors = FindSection(u"anchors");
  return (anchors ? anchors->Count() : 0) - 1;
}

void TfrxPreviewPages::ShiftAnchors(int32_t From, int32_t NewTop) {
  TfrxXMLItem* anchors = FindSection(u"anchors");
  if (!anchors || From + 1 < 0 || From + 1 >= anchors->Count()) return;
  // Read before the loop overwrites it, as every later top is measured from it. With a NewTop of
  // 40, anchors at 900 and 950 move to 40 and 90 on the next page.
  const int32_t first = StrToIntDef(anchors->GetItems(From + 1)->GetProp(u"top"), 0);
  for (int i = From + 1; i < anchors->Count(); ++i) {
    TfrxXMLItem* item = anchors->GetItems(i);
    item->SetProp(u"page", IntToStr(StrToIntDef(item->GetProp(u"page"), 0) + 1));
    item->SetProp(u"top", IntToStr(NewTop + StrToIntDef(item->GetProp(u"top"), 0) - first));
  }
}

// ---- column state ----------------------------------------------------------------------------

void TfrxPreviewPages::UpdatePageLastColumn(int32_t aColumn, double aColumnPos, bool aReset) {
  TfrxXMLItem* page = CurrentPageItem();
  if (!page) return;
  // A zero column or position is written only on a reset; otherwise the value already on the page
  // stays.
  if (aColumn > 0 || aReset) page->SetProp(u"c", IntToStr(aColumn));
  if (aColumnPos != 0 || aReset) page->SetProp(u"cp", FloatToStr(aColumnPos));
}

// Both arguments keep the caller's values when there is no page or the attribute is absent.
void TfrxPreviewPages::GetLastColumnPos(int32_t& aColumn, double& ColumnPos) {
  TfrxXMLItem* page = CurrentPageItem();
  if (!page) return;
  if (page->PropExists(u"c")) aColumn = StrToIntDef(page->GetProp(u"c"), aColumn);
  ColumnPos = FloatProp(page, u"cp", ColumnPos);
}

// ---- bands on the current page ---------------------------------------------------------------

double TfrxPreviewPages::GetLastY(double ColumnPosition) {
  // Finds the lowest bottom edge among the bands on the page, leaving out page footers and
  // overlays. A ColumnPosition of 0 takes all columns; otherwise the band's left must match,
  // except for page headers and report titles, which count for every column.
  double result = 0;
  if (TfrxXMLItem* page = CurrentPageItem()) {
    for (int i = 0; i < page->Count(); ++i) {
      TfrxXMLItem* item = page->GetItems(i);
      auto* band = dynamic_cast<TfrxBand*>(SourceObjectOf(item->Name()));
      if (!band || dynamic_cast<TfrxPageFooter*>(band) || dynamic_cast<TfrxOverlay*>(band)) continue;
      // An attribute missing from the stored item falls back to the source band's own value, here
      // and for the top and height below.
      const double left = FloatProp(item, u"l", band->Left());
      if (ColumnPosition == 0 || std::fabs(ColumnPosition - left) < 0.001 || dynamic_cast<TfrxPageHeader*>(band) ||
          dynamic_cast<TfrxReportTitle*>(band)) {
        const double bottom = FloatProp(item, u"t", band->Top()) + FloatProp(item, u"h", band->Height());
        if (bottom > result) result = bottom;
      }
    }
  }
  // With nothing measurable on the page, the remembered FLastY is used if it is set.
  if (result == 0 && FLastY != 0) result = FLastY;
  return result;
}

bool TfrxPreviewPages::BandExists(TfrxBand* Band) {
  TfrxXMLItem* page = CurrentPageItem();
  if (!page || !Band) return false;
  // Page and column footers match by kind: one already on the page counts as present even if it
  // came from a different band.
  const bool pageFooter = dynamic_cast<TfrxPageFooter*>(Band) != nullptr;
  const bool columnFooter = dynamic_cast<TfrxColumnFooter*>(Band) != nullptr;
  for (int i = 0; i < page->Count(); ++i) {
    TfrxComponent* source = SourceObjectOf(page->GetItems(i)->Name());
    if (!source) continue;
    if (source->OriginalComponent() == Band) return true;
    if (pageFooter && dynamic_cast<TfrxPageFooter*>(source)) return true;
    if (columnFooter && dynamic_cast<TfrxColumnFooter*>(source)) return true;
  }
  return false;
}

// ---- keep-together ---------------------------------------------------------------------------

int32_t TfrxPreviewPages::GetCurPosition() {
  TfrxXMLItem* page = CurrentPageItem();
  return page ? page->Count() : 0;
}

void TfrxPreviewPages::CutObjects(int32_t APosition) {
  TfrxXMLItem* page = CurrentPageItem();
  if (!page || APosition < 0) return;
  // Relies on AddItem taking the element out of the page, which shrinks the count and brings the
  // next one to the same index. With 7 items and APosition 5, the last two move over in order.
  TfrxXMLItem* cutted = Section(u"cutted");
  page->SetModified(true);
  while (page->Count() > APosition) cutted->AddItem(page->GetItems(APosition));
}

void TfrxPreviewPages::PasteObjects(double X, double Y) {
  TfrxXMLItem* cutted = FindSection(u"cutted");
  if (!cutted) return;
  TfrxXMLItem* page = CurrentPageItem();
  if (page && cutted->Count() > 0) {
    TfrxXMLItem* first = cutted->GetItems(0);
    // One offset serves all items, so the first lands at X, Y and the others keep their distance
    // from it: tops of 900 and 930 pasted at 50 become 50 and 80.
    const double dx = X - FloatProp(first, u"l", 0);
    const double dy = Y - FloatProp(first, u"t", 0);
    page->SetModified(true);
    while (cutted->Count() > 0) {
      // Index 0 each time, because AddItem moves the element to the page; this also preserves the
      // order.
      TfrxXMLItem* item = cutted->GetItems(0);
      item->SetProp(u"l", FloatToStr(FloatProp(item, u"l", 0) + dx));
      item->SetProp(u"t", FloatToStr(FloatProp(item, u"t", 0) + dy));
      page->AddItem(item);
    }
  }
  // A cut can be pasted once: the section is removed afterwards, even when there was no current
  // page to receive its items.
  delete cutted;
}

}  // namespace vemora
