// The design-time look of dialog controls and non-visual dialog components.

#include <gtest/gtest.h>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Graphic.h"
#include "report/frxDialogComponent.h"
#include "report/frxDialogControls.h"

namespace vemora {
namespace {

// The white fill is the reference for each pixel check below, so it has to come before the button
// draws.
TEST(DialogDrawing, AControlIsDrawnAtItsPlaceOnButtonFace) {
  TBitmap bitmap(200, 100);
  TCanvas& canvas = bitmap.Canvas();
  canvas.Brush().SetColor(clWhite);
  canvas.FillRect(TRect{0, 0, 200, 100});
  TfrxButtonControl button(nullptr);
  button.SetName(u"Button1");
  button.SetBounds(20, 30, 75, 25);
  button.Draw(&canvas, 2, 2, 100, 100);  // scale and offsets are not used
  EXPECT_EQ(canvas.Pixel(10, 10), static_cast<TColor>(0xFFFFFF));  // outside: untouched
  // Inside the button's box something other than the white background was drawn.
  int drawn = 0;
  for (int y = 30; y < 55; ++y)
    for (int x = 20; x < 95; ++x)
      if (canvas.Pixel(x, y) != static_cast<TColor>(0xFFFFFF)) ++drawn;
  // Integer division makes the limit 937 of the box's 1875 pixels. A one-pixel outline alone, 196
  // pixels, would not pass, so the face must be filled too.
  EXPECT_GT(drawn, 75 * 25 / 2);
  EXPECT_EQ(canvas.Pixel(100, 60), static_cast<TColor>(0xFFFFFF));
}

TEST(DialogDrawing, AComponentIsARaisedSquareWithItsNameBelow) {
  TBitmap bitmap(120, 80);
  TCanvas& canvas = bitmap.Canvas();
  canvas.Brush().SetColor(clWhite);
  canvas.FillRect(TRect{0, 0, 120, 80});
  TfrxDialogComponent component(nullptr);
  component.SetName(u"Query1");
  component.SetBounds(40, 10, 50, 50);
  component.Draw(&canvas, 1, 1, 0, 0);
  // The 50 x 50 given to SetBounds does not last: the component ends up 28 x 28, and the pixel
  // positions below depend on that.
  EXPECT_EQ(component.Width(), 28);
  EXPECT_EQ(component.Height(), 28);
  // The square covers x 40 to 67 and y 10 to 37. These three points are its middle, its top left
  // corner and its bottom right corner.
  EXPECT_EQ(canvas.Pixel(54, 24), static_cast<TColor>(ColorToRGB(clBtnFace)));
  EXPECT_EQ(canvas.Pixel(40, 10), static_cast<TColor>(ColorToRGB(clBtnHighlight)));
  EXPECT_EQ(canvas.Pixel(67, 37), static_cast<TColor>(ColorToRGB(cl3DDkShadow)));
  int text = 0;
  // Row 42 lies below the square, so its frame is not counted as text. The columns reach past both
  // sides because a name may be wider than the square.
  for (int y = 42; y < 60; ++y)
    for (int x = 20; x < 110; ++x)
      if (canvas.Pixel(x, y) != static_cast<TColor>(0xFFFFFF) &&
          canvas.Pixel(x, y) != static_cast<TColor>(ColorToRGB(clWindow)))
        ++text;
  EXPECT_GT(text, 10);
}

}  // namespace
}  // namespace vemora
