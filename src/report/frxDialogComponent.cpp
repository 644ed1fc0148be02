/*
 * Gives dialog components a fixed box of 28 by 28 pixels with the component name beneath it. FLeft
 * and FTop hold the position, which DefineProperties stores as whole numbers and Draw rounds the
 * same way for painting.
 */
#include "report/frxDialogComponent.h"

#include "platform/components/Filer.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/rtl/Math.h"

namespace vemora {

const TClassInfo& TfrxDialogComponent::StaticClassInfo() {
  static const TClassInfo* info =
      TClassBuilder<TfrxDialogComponent>("TfrxDialogComponent", &TfrxReportComponent::StaticClassInfo()).Build();
  return *info;
}

TfrxDialogComponent::TfrxDialogComponent(TComponent* AOwner) : TfrxReportComponent(AOwner) {
  // Clears this one style bit and keeps the others set by the base constructor.
  FComponentStyle &= static_cast<TfrxComponentStyle>(~csPreviewVisible);
  FWidth = 28;
  FHeight = 28;
}

TfrxDialogComponent::~TfrxDialogComponent() = default;

void TfrxDialogComponent::DefineProperties(TFiler& Filer) {
  TfrxReportComponent::DefineProperties(Filer);
  // Decides only whether the position is written; stored values are still read without a report.
  // Fractions are lost on writing: 12.6 is stored as 13.
  const bool inReport = ReportComponent() != nullptr;
  Filer.DefineProperty(
      u"pLeft", [this](TReader& r) { FLeft = static_cast<double>(r.ReadInteger()); },
      [this](TWriter& w) { w.WriteInteger(Round(FLeft)); }, inReport);
  Filer.DefineProperty(
      u"pTop", [this](TReader& r) { FTop = static_cast<double>(r.ReadInteger()); },
      [this](TWriter& w) { w.WriteInteger(Round(FTop)); }, inReport);
}

void TfrxDialogComponent::Draw(TCanvas* Canvas, double, double, double, double) {
  if (Canvas == nullptr) return;
  // Restores the fixed size at each draw, undoing any resize. The scale and offset arguments are
  // not used.
  FWidth = 28;
  FHeight = 28;
  const int32_t x = Round(FLeft), y = Round(FTop);
  Canvas->Brush().SetColor(clBtnFace);
  Canvas->FillRect(TRect{x, y, x + 28, y + 28});
  // A raised edge: light outer top and left, dark outer bottom and right, then the inner pair.
  auto line = [Canvas](int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor c) {
    Canvas->Pen().SetColor(c);
    Canvas->MoveTo(x1, y1);
    Canvas->LineTo(x2, y2);
  };
  // LineTo leaves out its end point, so lines run one pixel further than they paint: the one
  // ending at x - 1 colours up to x.
  line(x, y + 27, x, y, clBtnHighlight);
  line(x, y, x + 27, y, clBtnHighlight);
  line(x + 27, y, x + 27, y + 27, cl3DDkShadow);
  line(x + 27, y + 27, x - 1, y + 27, cl3DDkShadow);
  line(x + 1, y + 26, x + 1, y + 1, cl3DLight);
  line(x + 1, y + 1, x + 26, y + 1, cl3DLight);
  line(x + 26, y + 1, x + 26, y + 26, clBtnShadow);
  line(x + 26, y + 26, x, y + 26, clBtnShadow);
  // No shared object pictures exist in this system: the class picture is left out.
  Canvas->Font().SetName(u"Tahoma");
  Canvas->Font().SetSize(8);
  Canvas->Font().SetColor(clBlack);
  Canvas->Brush().SetColor(clWindow);
  // Measured after the font is set, since the width depends on it. A name 40 pixels wide starts at
  // x - 6, centred on x + 14.
  const int32_t w = Canvas->TextWidth(Name());
  Canvas->TextOut(x + 14 - w / 2, y + 32, Name());
}

}  // namespace vemora
