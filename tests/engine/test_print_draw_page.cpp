// Drawing prepared pages on a bitmap: views land where the page's margins and the scale put
// them, hidden views stay away, and mirrored margins swap sides on even-numbered pages.

#include <gtest/gtest.h>

#include "../support/PixelCount.h"
#include "PreparedPagesFixtures.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphic.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/Streams.h"
#include "report/frxLineView.h"
#include "report/frxPictureView.h"

namespace vemora {
namespace {

using test::CountColor;

// The fixture's page with a red memo, a hidden green memo, a line and a blue picture added to its
// data band (drawn after the row's cells). The data band lies under the title on the first page
// and at the top of the others.
class DrawPageTest : public test::PreparedPagesTest {
 protected:
  void SetUp() override {
    PreparedPagesTest::SetUp();
    data->SetHeight(100);
    red = Add<TfrxMemoView>(u"Red", 10, 10, 100, 20);
    red->SetColor(clRed);
    hidden = Add<TfrxMemoView>(u"Hidden", 10, 40, 100, 5);
    hidden->SetColor(clLime);
    hidden->SetVisibility(1 << vsPrint);
    auto* line = Add<TfrxLineView>(u"Line", 10, 60, 200, 0);
    line->Frame()->SetColor(clBlack);
    auto* picture = Add<TfrxPictureView>(u"Picture", 250, 10, 40, 40);
    picture->SetStretched(true);
    picture->SetKeepAspectRatio(false);
    TBitmap blue(4, 4);
    blue.Canvas().Brush().SetColor(clBlue);
    blue.Canvas().FillRect(TRect{0, 0, 4, 4});
    TMemoryStream bytes;
    blue.SaveToStream(bytes);
    picture->Picture()->SetGraphic(gkBitmap, bytes.DataString());
  }

  template <class T>
  T* Add(const char16_t* name, double l, double t, double w, double h) {
    T* v = new T(data);
    v->SetName(name);
    v->SetBounds(l, t, w, h);
    return v;
  }

  static double BandTop(int Index) { return Index == 0 ? 40 : 0; }

  TfrxMemoView* red = nullptr;
  TfrxMemoView* hidden = nullptr;
};

// A view's device pixel along one axis: the page margin and the view position, scaled.
int32_t At(double marginMM, double pos, double scale) { return Round(marginMM * fr01cm * scale + pos * scale); }

TEST_F(DrawPageTest, ViewsLandInsideTheMarginsAtScaleOneAndTwo) {
  Prepare(2, 1);
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    const double margin = page->LeftMargin();
    ASSERT_EQ(margin, page->TopMargin());
    TBitmapCanvas canvas(Round(210 * fr01cm * scale), Round(297 * fr01cm * scale));
    pages->DrawPage(1, &canvas, scale, scale, 0, 0);

    // The red memo covers its box exactly.
    const TRect memo{At(margin, 10, scale), At(margin, 10, scale), At(margin, 110, scale), At(margin, 30, scale)};
    EXPECT_EQ(CountColor(canvas, memo, clRed), memo.Width() * memo.Height());
    EXPECT_NE(canvas.Pixel(memo.Left - 2, memo.Top + 3), clRed);
    EXPECT_NE(canvas.Pixel(memo.Right + 1, memo.Top + 3), clRed);
    // The memo meant for printing only is not shown.
    EXPECT_EQ(CountColor(canvas, TRect{0, 0, canvas.DeviceSize().cx, canvas.DeviceSize().cy}, clLime), 0);
    // The line: black pixels in one or two rows at its height, along its whole length.
    const int32_t ly = At(margin, 60, scale);
    const TRect lineBand{At(margin, 12, scale), ly - 3, At(margin, 208, scale), ly + 4};
    const int black = CountColor(canvas, lineBand, clBlack);
    EXPECT_GE(black, lineBand.Width());
    EXPECT_LE(black, 2 * lineBand.Width());
    // The picture is stretched over its box.
    const TRect pic{At(margin, 252, scale), At(margin, 12, scale), At(margin, 288, scale), At(margin, 48, scale)};
    EXPECT_EQ(CountColor(canvas, pic, clBlue), pic.Width() * pic.Height());
  }
}

TEST_F(DrawPageTest, OffsetsMoveThePageAndDrawingStaysOnThePaper) {
  Prepare(2, 1);
  TBitmapCanvas canvas(1000, 1300);
  pages->DrawPage(1, &canvas, 1, 1, 100, 50);
  EXPECT_EQ(canvas.Pixel(100 + At(page->LeftMargin(), 60, 1), 50 + At(page->TopMargin(), 20, 1)), clRed);
  // A memo moved past the paper's right edge is cut at the paper.
  red->SetLeft(780);
  pages->Clear();
  Prepare(2, 1);
  TBitmapCanvas wide(1000, 400);
  pages->DrawPage(1, &wide, 1, 1, 0, 0);
  const int32_t paperRight = Round(210 * fr01cm) - 1;
  const int32_t y = At(page->TopMargin(), 20, 1);
  EXPECT_EQ(wide.Pixel(paperRight - 1, y), clRed);
  EXPECT_NE(wide.Pixel(paperRight + 1, y), clRed);
  // The canvas's own clip comes back afterwards.
  EXPECT_FALSE(wide.ClipRegion().has_value());
}

TEST_F(DrawPageTest, MirroredMarginsPutTheRightMarginLeftOnEvenPages) {
  page->SetMirrorMargins(true);
  page->SetLeftMargin(10);
  page->SetRightMargin(30);
  Prepare(2, 1);
  TBitmapCanvas first(800, 300), second(800, 300);
  pages->DrawPage(0, &first, 1, 1, 0, 0);
  pages->DrawPage(1, &second, 1, 1, 0, 0);
  EXPECT_EQ(first.Pixel(At(10, 12, 1), At(page->TopMargin(), BandTop(0) + 20, 1)), clRed);
  const int32_t y = At(page->TopMargin(), BandTop(1) + 20, 1);
  EXPECT_NE(second.Pixel(At(10, 12, 1), y), clRed);
  EXPECT_EQ(second.Pixel(At(30, 12, 1), y), clRed);
  // The page keeps its own margins.
  TfrxReportPage* p = pages->GetPage(1);
  EXPECT_EQ(p->LeftMargin(), 10);
  EXPECT_EQ(p->RightMargin(), 30);
}

TEST_F(DrawPageTest, MissingPagesDrawNothing) {
  Prepare(1, 1);
  TBitmapCanvas canvas(50, 50);
  pages->DrawPage(5, &canvas, 1, 1, 0, 0);
  pages->DrawPage(-1, &canvas, 1, 1, 0, 0);
  EXPECT_EQ(CountColor(canvas, TRect{0, 0, 50, 50}, clWhite), 2500);
}

}  // namespace
}  // namespace vemora
