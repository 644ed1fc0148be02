// Drawing and measuring of dot-matrix memos on the character grid.

#include "platform/rtl/Math.h"
#include "report/frxDotMatrix.h"

namespace vemora {

double TfrxDMPMemoView::CalcWidth() {
  // Rounds to the nearest whole column, so the result can be narrower than measured: 3.4 cells
  // become 3.
  return static_cast<double>(Round(TfrxCustomMemoView::CalcWidth() / fr1CharX)) * fr1CharX;
}

void TfrxDMPMemoView::DrawFrame() {
  // Every edge moves outwards by half a character cell before scaling, which makes the box one
  // cell wider and higher than the memo.
  const double half = fr1CharX / 2, halfY = fr1CharY / 2;
  FX = static_cast<int32_t>(Round((AbsLeft() - half) * FScaleX + FOffsetX));
  FY = static_cast<int32_t>(Round((AbsTop() - halfY) * FScaleY + FOffsetY));
  FX1 = static_cast<int32_t>(Round((AbsLeft() + Width() + half) * FScaleX + FOffsetX));
  FY1 = static_cast<int32_t>(Round((AbsTop() + Height() + halfY) * FScaleY + FOffsetY));
  TfrxCustomMemoView::DrawFrame();
}

}  // namespace vemora
