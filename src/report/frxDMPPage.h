#pragma once
// The dot-matrix report page: its paper and margins lie on the character grid (9.6 x 17 pixels)
// and its font style is the one its dot-matrix objects take while they use the parent font.

#include "report/frxPages.h"

namespace vemora {

// From the dot-matrix objects (report/frxDotMatrix.h, which also defines fr01cm).
using TfrxDMPFontStyles = uint16_t;
extern const TEnumNames frxDMPFontStyleNames;
void frxDMPResetFont(TFont* Font, TfrxDMPFontStyles Style);

class TfrxDMPPage : public TfrxReportPage {
 public:
  VEMORA_CLASS_INFO(TfrxDMPPage)
  // A report page with the font "Courier New" 12 in the page's style.
  explicit TfrxDMPPage(TComponent* AOwner);

  // The report page's setters, then the side brought to a whole number of cells (rounded).
  void SetPaperWidth(double Value) override;
  void SetPaperHeight(double Value) override;
  void SetPaperSize(int32_t Value) override;
  // The report page's defaults, margins of one cell, paper cut down to whole cells.
  void SetDefaults() override;
  void ResetFontOptions();

  TfrxDMPFontStyles FontStyle() const { return FFontStyle; }
  // Also re-applies the parent font of every object of the page that uses it.
  void SetFontStyle(TfrxDMPFontStyles Value);

 private:
  TfrxDMPFontStyles FFontStyle = 0;
};

}  // namespace vemora
