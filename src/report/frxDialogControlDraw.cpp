// Drawing of dialog controls, apart from the rest: the canvas's colour names and the report
// page classes' own ones cannot meet in one unit.

#include "platform/forms/ControlProperties.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphic.h"
#include "platform/rtl/Math.h"
#include "report/frxDialogControl.h"

namespace vemora {

void TfrxDialogControl::Draw(TCanvas* Canvas, double, double, double, double) {
  if (!FControl || Canvas == nullptr) return;
  const int w = Round(FWidth), h = Round(FHeight);
  if (w <= 0 || h <= 0) return;
  const std::vector<uint8_t> png =
      ControlPicture(*FControl, w, h, static_cast<int32_t>(0xFF00000F));  // button face
  if (png.empty()) return;
  TPngImage picture;
  TMemoryStream ms(std::string(png.begin(), png.end()));
  picture.LoadFromStream(ms);
  Canvas->Draw(Round(AbsLeft()), Round(AbsTop()), picture);
}

}  // namespace vemora
