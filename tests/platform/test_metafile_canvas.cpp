// A canvas recording onto a metafile: the metafile takes the drawing when the canvas goes, keeps a
// size of its own or takes the drawing's extent, and draws what was recorded.

#include <gtest/gtest.h>

#include <memory>

#include "platform/graphics/Graphic.h"
#include "platform/graphics/MetafileCanvas.h"

using namespace vemora;

namespace {

TEST(MetafileCanvas, AnUnsizedMetafileTakesTheExtentOfTheDrawingAndDrawsIt) {
  TMetafile Mf;
  {
    TMetafileCanvas C(Mf, 0);
    C.Brush().SetColor(clRed);
    C.Rectangle(2, 2, 12, 9);
    // nothing reaches the metafile while the canvas records
    EXPECT_EQ(Mf.Recording(), nullptr);
  }
  ASSERT_NE(Mf.Recording(), nullptr);
  EXPECT_EQ(Mf.Width(), 12);
  EXPECT_EQ(Mf.Height(), 9);
  TBitmap Bmp(20, 20);
  Bmp.Canvas().Brush().SetColor(clWhite);
  Bmp.Canvas().FillRect(TRect{0, 0, 20, 20});
  Bmp.Canvas().Draw(0, 0, Mf);
  EXPECT_EQ(Bmp.Canvas().Pixel(6, 5), clRed);
  EXPECT_EQ(Bmp.Canvas().Pixel(15, 15), clWhite);
}

TEST(MetafileCanvas, ASizedMetafileKeepsItsSizeAndADetachedCanvasLeavesItAlone) {
  TMetafile Mf;
  Mf.SetSize(40, 30);
  {
    TMetafileCanvas C(Mf, 7);
    EXPECT_EQ(C.ReferenceDevice(), 7u);
    C.Rectangle(0, 0, 5, 5);
  }
  EXPECT_EQ(Mf.Width(), 40);
  EXPECT_EQ(Mf.Height(), 30);
  ASSERT_NE(Mf.Recording(), nullptr);
  EXPECT_EQ(Mf.Recording()->Records().size(), 1u);

  TMetafile Other;
  auto C = std::make_unique<TMetafileCanvas>(Other, 0);
  C->Rectangle(0, 0, 5, 5);
  C->Detach();
  C.reset();
  EXPECT_EQ(Other.Recording(), nullptr);
}

}  // namespace
