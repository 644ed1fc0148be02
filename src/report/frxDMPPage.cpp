/*
 * Keeps a report page on a character grid. Each size setter lets TfrxReportPage store the value
 * first, reads the side back and writes it again as a whole number of cells. A style change resets
 * the page font and then passes it down to the objects that use the parent font.
 */
#include "report/frxDMPPage.h"

#include "platform/rtl/Math.h"

namespace vemora {

namespace {
constexpr double kCellWidth = 9.6;
constexpr double kCellHeight = 17;

// A length in millimetres as a whole number of cells, rounded or truncated.
double ToCells(double mm, double cell, bool truncate) {
  // 82.7 cells become 83 when rounded and 82 when truncated, then go back to millimetres.
  const double cells = mm * fr01cm / cell;
  return static_cast<double>(truncate ? Trunc(cells) : Round(cells)) * cell / fr01cm;
}
}  // namespace

const TClassInfo& TfrxDMPPage::StaticClassInfo() {
  using T = TfrxDMPPage;
  static const TClassInfo* info = TClassBuilder<T>("TfrxDMPPage", &TfrxReportPage::StaticClassInfo())
                                      .Set<&T::FontStyle, &T::SetFontStyle>("FontStyle", frxDMPFontStyleNames, 0)
                                      .Build();
  return *info;
}

TfrxDMPPage::TfrxDMPPage(TComponent* AOwner) : TfrxReportPage(AOwner) {
  // The base constructor's paper setting could not reach this class's grid.
  SetPaperSize(PaperSize());
  ResetFontOptions();
}

void TfrxDMPPage::ResetFontOptions() { frxDMPResetFont(Font(), FFontStyle); }

void TfrxDMPPage::SetFontStyle(TfrxDMPFontStyles Value) {
  FFontStyle = Value;
  ResetFontOptions();
  // Walks a copy of the list, so the loop stays valid if SetParentFont alters it. Setting a flag
  // that is already true is what re-applies the font.
  for (TfrxComponent* c : std::vector<TfrxComponent*>(AllObjects()))
    if (c->ParentFont()) c->SetParentFont(true);
}

void TfrxDMPPage::SetPaperWidth(double Value) {
  TfrxReportPage::SetPaperWidth(Value);
  // The qualified call matters: the override would call itself without end.
  TfrxReportPage::SetPaperWidth(ToCells(PaperWidth(), kCellWidth, false));
}

void TfrxDMPPage::SetPaperHeight(double Value) {
  TfrxReportPage::SetPaperHeight(Value);
  TfrxReportPage::SetPaperHeight(ToCells(PaperHeight(), kCellHeight, false));
}

void TfrxDMPPage::SetPaperSize(int32_t Value) {
  TfrxReportPage::SetPaperSize(Value);
  SetSizeAndDimensions(Value, ToCells(PaperWidth(), kCellWidth, false), ToCells(PaperHeight(), kCellHeight, false));
}

void TfrxDMPPage::SetDefaults() {
  TfrxReportPage::SetDefaults();
  SetLeftMargin(kCellWidth / fr01cm);
  SetRightMargin(kCellWidth / fr01cm);
  SetTopMargin(kCellHeight / fr01cm);
  SetBottomMargin(kCellHeight / fr01cm);
  // Truncating keeps the sides from growing past the default paper.
  SetSizeAndDimensions(PaperSize(), ToCells(PaperWidth(), kCellWidth, true), ToCells(PaperHeight(), kCellHeight, true));
}

}  // namespace vemora
