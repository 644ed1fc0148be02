// Drawing of views, fills, frames, memo layout and the page background on a bitmap canvas, with
// golden images for each view kind.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstdlib>
#include <string>
#include <vector>

#include "../support/PixelCount.h"
#include "ReportFixtures.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphic.h"
#include "platform/graphics/Recording.h"
#include "platform/rtl/Math.h"
#include "report/frxBands.h"
#include "report/frxCheckBox.h"
#include "report/frxDataSet.h"
#include "report/frxDotMatrix.h"
#include "report/frxLineView.h"
#include "report/frxMemoView.h"
#include "report/frxPages.h"
#include "report/frxPictureView.h"
#include "report/frxReport.h"
#include "report/TextHeightCache.h"

using namespace vemora;
using vemora::test::CountColor;

namespace {

std::string DataPath(const std::string& name) { return std::string(VEMORA_TEST_DATA) + "/" + name; }

// A white canvas.
struct WhiteCanvas : TBitmapCanvas {
  // The fill covers the bitmap to its last pixel, so whatever a drawing leaves alone reads clWhite
  // and can be counted. The brush stays solid white afterwards.
  WhiteCanvas(int w, int h) : TBitmapCanvas(w, h) {
    Brush().SetColor(clWhite);
    Brush().SetStyle(bsSolid);
    FillRect(TRect{0, 0, w, h});
  }
};

// Compares the canvas with a golden PNG under tests/data/graphics/views; VEMORA_UPDATE_GOLDEN
// rewrites the golden files instead. A pixel counts as different when a channel differs by more
// than 48; glyph rendering may differ slightly between FreeType versions, so a few may.
void ExpectGolden(TBitmapCanvas& c, const std::string& name) {
  const std::string path = DataPath("graphics/views/" + name);
  const TSize size = c.DeviceSize();
  // In this mode nothing is compared: the test passes with whatever was drawn, so the new files
  // have to be looked at before they are kept.
  if (std::getenv("VEMORA_UPDATE_GOLDEN")) {
    ASSERT_TRUE(c.SavePng(path));
    return;
  }
  TPngImage golden;
  golden.LoadFromFile(Utf8ToUnicode(path));
  // Equal sizes are required before the loop reads both canvases at the same coordinates. A failed
  // ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(golden.Width(), size.cx);
  ASSERT_EQ(golden.Height(), size.cy);
  // The golden image is drawn onto a canvas of its own so that both sides are read through the
  // same Pixel call.
  TBitmapCanvas g(size.cx, size.cy);
  g.Draw(0, 0, golden);
  int bad = 0;
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x) {
      const int32_t a = c.Pixel(x, y), b = g.Pixel(x, y);
      // The three channels are taken out of the packed colour in turn. Leaving at the first that
      // is too far off counts a pixel once, however many channels differ.
      for (int shift : {0, 8, 16})
        if (std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > 48) {
          ++bad;
          break;
        }
    }
  // Half a percent of the pixels may differ: for the 400 x 130 fills image that is 52000 / 200 =
  // 260.
  EXPECT_LE(bad, size.cx * size.cy / 200) << name;
}

// A view placed in a band on a report page of a report, at (l, t) with size (w, h).
struct Scene {
  // The report owns the page, the page the band and the band the views, so everything is freed
  // with the scene. Pointers returned by Add must not be deleted or used after it.
  TfrxReport report;
  TfrxReportPage* page;
  TfrxMasterData* band;
  Scene() {
    page = new TfrxReportPage(&report);
    band = new TfrxMasterData(page);
    band->SetTop(0);
    // The band is taller than the views that the tests place in it.
    band->SetHeight(1000);
  }
  // Position and size go through the setters of T, so a class that snaps to cells may end up with
  // other bounds than those passed.
  template <class T> T* Add(double l, double t, double w, double h) {
    T* v = new T(band);
    v->SetLeft(l);
    v->SetTop(t);
    v->SetWidth(w);
    v->SetHeight(h);
    return v;
  }
};

}  // namespace

// ---- the view base ---------------------------------------------------------------------------

TEST(ViewDrawing, BeginDrawRoundsEachEdgeTiesToEven) {
  Scene s;
  auto* v = s.Add<TfrxShapeView>(10.4, 20.5, 100, 50);
  WhiteCanvas c(200, 100);
  // Each edge is rounded by itself, not the position and then the size: 110.4 gives 110 and 70.5
  // gives 70. The top edge 20.5 also goes to the even 20, so the height stays 50.
  v->BeginDraw(&c, 1, 1, 0, 0);
  EXPECT_EQ(v->X(), 10);
  EXPECT_EQ(v->Y(), 20);
  EXPECT_EQ(v->X1(), 110);
  EXPECT_EQ(v->Y1(), 70);
  EXPECT_EQ(v->DX(), 100);
  EXPECT_EQ(v->DY(), 50);
  EXPECT_EQ(v->FrameWidth(), 1);
  v->Frame()->SetDropShadow(true);
  v->BeginDraw(&c, 1, 1, 0, 0);
  // The default shadow of 4 is taken from the right and bottom before rounding: 106.4 gives 106,
  // and 66.5 goes to the even 66.
  EXPECT_EQ(v->X1(), 106);
  EXPECT_EQ(v->Y1(), 66);
  // Scales and offsets apply before rounding: 10.4 * 2 + 0.5 = 21.3, 20.5 * 2 + 1 = 42.
  v->Frame()->SetDropShadow(false);
  v->BeginDraw(&c, 2, 2, 0.5, 1);
  EXPECT_EQ(v->X(), 21);
  EXPECT_EQ(v->Y(), 42);
  // The far edges follow the same rule: 110.4 * 2 + 0.5 = 221.3 and 70.5 * 2 + 1 = 142.
  EXPECT_EQ(v->X1(), 221);
  EXPECT_EQ(v->Y1(), 142);
}

TEST(ViewDrawing, BackgroundGrowsUnderThickFrameSides) {
  Scene s;
  auto* v = s.Add<TfrxView>(20, 20, 40, 30);
  v->SetColor(clRed);
  v->Frame()->SetWidth(3);
  v->Frame()->SetTyp(15);
  // The frame's sides and width still count for the size of the fill even though no line is
  // painted.
  v->Frame()->SetColor(clNone);  // no frame drawn: only the fill shows
  WhiteCanvas c(100, 100);
  v->Draw(&c, 1, 1, 0, 0);
  // nearest(1.5) = 2 to the left and top; 2 + 1 to the right and bottom (fill edges exclusive).
  EXPECT_EQ(CountColor(c, TRect{0, 0, 100, 100}, clRed), (40 + 2 + 3) * (30 + 2 + 3));
  // The fill starts at 20 - 2 = 18. Its right edge is 20 + 40 + 3 = 63 and exclusive, so column 62
  // is the last red one; downwards the last row is 52 in the same way.
  EXPECT_EQ(c.Pixel(18, 18), clRed);
  EXPECT_EQ(c.Pixel(17, 18), clWhite);
  EXPECT_EQ(c.Pixel(62, 52), clRed);
  EXPECT_EQ(c.Pixel(63, 52), clWhite);
}

TEST(ViewDrawing, LeftFrameLineAloneIsOneVerticalLine) {
  Scene s;
  auto* v = s.Add<TfrxView>(10, 10, 30, 20);
  v->Frame()->SetTyp(frxFrameTypeBit(ftLeft));
  WhiteCanvas c(60, 60);
  v->Draw(&c, 1, 1, 0, 0);
  // The square cap of the one-pixel pen covers the end point too.
  EXPECT_EQ(CountColor(c, TRect{0, 0, 60, 60}, clBlack), 21);
  EXPECT_EQ(CountColor(c, TRect{10, 10, 11, 31}, clBlack), 21);
  // A frame without colour draws nothing even when the line has its own colour.
  WhiteCanvas c2(60, 60);
  v->Frame()->SetColor(clNone);
  v->Frame()->LeftLine()->SetColor(clRed);
  v->Draw(&c2, 1, 1, 0, 0);
  EXPECT_EQ(CountColor(c2, TRect{0, 0, 60, 60}, clWhite), 3600);
}

TEST(ViewDrawing, DoubleFrameDrawsEightLinesWithMeetingOuterCorners) {
  Scene s;
  auto* v = s.Add<TfrxView>(10, 10, 30, 20);
  v->Frame()->SetTyp(15);
  // With a line width of 1, one line is drawn a pixel outside each side and one a pixel inside:
  // around x 10 they land on 9 and 11, and 10 itself stays free.
  v->Frame()->SetStyle(fsDouble);
  WhiteCanvas c(60, 60);
  v->Draw(&c, 1, 1, 0, 0);
  // Outer rectangle 9..41 x 9..31 closed at the corners; inner one 11..39 x 11..29.
  for (int x = 9; x <= 40; ++x) EXPECT_EQ(c.Pixel(x, 9), clBlack) << x;
  for (int y = 9; y <= 30; ++y) EXPECT_EQ(c.Pixel(9, y), clBlack) << y;
  EXPECT_EQ(c.Pixel(11, 11), clBlack);
  EXPECT_EQ(c.Pixel(10, 10), clWhite);  // between the two lines
  EXPECT_EQ(c.Pixel(25, 20), clWhite);  // inside
}

TEST(ViewDrawing, ShadowLiesOutsideTheBoxRightAndBelow) {
  Scene s;
  // The shadow is part of the view's size: 44 x 34 leaves a box of 40 x 30.
  auto* v = s.Add<TfrxView>(10, 10, 44, 34);
  v->Frame()->SetDropShadow(true);
  v->Frame()->SetShadowColor(clBlue);
  WhiteCanvas c(80, 80);
  v->Draw(&c, 1, 1, 0, 0);
  // Box 10..50 x 10..40; shadow strips 4 pixels wide right of x 50 and below y 40.
  EXPECT_EQ(CountColor(c, TRect{0, 0, 50, 40}, clBlue), 0);
  EXPECT_EQ(c.Pixel(51, 20), clBlue);
  EXPECT_EQ(c.Pixel(53, 20), clBlue);
  EXPECT_EQ(c.Pixel(30, 41), clBlue);
  EXPECT_EQ(c.Pixel(30, 43), clBlue);
}

// ---- fills -------------------------------------------------------------------------------------

TEST(FillDrawing, BrushFillWithoutColourDrawsOnlyItsHatch) {
  WhiteCanvas c(40, 40);
  TfrxBrushFill f;
  f.Draw(&c, 0, 0, 40, 40, 1, 1);
  // A new brush fill has no background colour, and its solid style then paints nothing at all.
  EXPECT_EQ(CountColor(c, TRect{0, 0, 40, 40}, clWhite), 1600);
  f.SetStyle(bsCross);
  f.SetForeColor(clRed);
  f.Draw(&c, 0, 0, 20, 20, 1, 1);
  int red = CountColor(c, TRect{0, 0, 40, 40}, clRed), white = CountColor(c, TRect{0, 0, 40, 40}, clWhite);
  EXPECT_GT(red, 0);
  // Red and white together make up the whole canvas, so the gaps of the hatch were left as they
  // were and not painted with some other colour.
  EXPECT_EQ(red + white, 1600);
  // Columns 20 and 21 are left out of the check, which gives the hatch lines a little room past
  // the fill's edge at 20.
  EXPECT_EQ(CountColor(c, TRect{22, 0, 40, 40}, clRed), 0);
}

TEST(FillDrawing, HorizontalGradientPaintsOneColumnPerStepEndingInEndColor) {
  WhiteCanvas c(256, 4);
  TfrxGradientFill f;
  f.SetStartColor(0x000000);
  f.SetEndColor(0xFF8040);
  // A width of 256 gives one column to each of the steps 0 to 255, so both end colours appear
  // unmixed in the outermost columns.
  f.Draw(&c, 0, 0, 256, 4, 1, 1);
  EXPECT_EQ(c.Pixel(0, 0), 0x000000);
  EXPECT_EQ(c.Pixel(255, 3), 0xFF8040);
  // Each channel is interpolated on its own from 0: 128 * 0xFF / 255 = 128, 128 * 0x80 / 255 = 64
  // and 128 * 0x40 / 255 = 32, together 0x804020.
  EXPECT_EQ(c.Pixel(128, 0), (MulDiv(128, 0xFF, 255) << 16) | (MulDiv(128, 0x80, 255) << 8) | MulDiv(128, 0x40, 255));
}

TEST(FillDrawing, CenterGradientsOnAThinBoxPaintNothing) {
  for (TfrxGradientStyle style : {gsVertCenter, gsHorizCenter})
    for (int size : {0, 1}) {
      WhiteCanvas c(20, 20);
      TfrxGradientFill f;
      f.SetGradientStyle(style);
      f.SetStartColor(clRed);
      // The thin side has to be the one along which the gradient runs: the height for
      // gsVertCenter, the width for gsHorizCenter. Heights and widths of 0 and 1 are both tried,
      // and a single red pixel would break the count.
      if (style == gsVertCenter)
        f.Draw(&c, 5, 5, 15, 5 + size, 1, 1);
      else
        f.Draw(&c, 5, 5, 5 + size, 15, 1, 1);
      EXPECT_EQ(CountColor(c, TRect{0, 0, 20, 20}, clWhite), 400) << style << " " << size;
    }
}

TEST(FillDrawing, GlassBlendZeroIsPlainAndBlendOneHasAWhiteHalf) {
  TfrxGlassFill f;
  f.SetColor(0x204060);
  f.SetBlend(0);
  WhiteCanvas c(20, 20);
  f.Draw(&c, 0, 0, 20, 20, 1, 1);
  EXPECT_EQ(CountColor(c, TRect{0, 0, 20, 20}, 0x204060), 400);
  f.SetBlend(1);
  // This draws over the plain fill on the same canvas. That is enough because the fill covers all
  // 400 pixels, so nothing of the first drawing remains to be counted.
  f.Draw(&c, 0, 0, 20, 20, 1, 1);
  // With the default orientation the lighter half is the upper one, and a blend of 1 turns it
  // fully white. The lower half keeps the fill's own colour.
  EXPECT_EQ(CountColor(c, TRect{0, 0, 20, 10}, clWhite), 200);
  EXPECT_EQ(CountColor(c, TRect{0, 10, 20, 20}, 0x204060), 200);
  f.SetColor(clNone);
  WhiteCanvas c2(20, 20);
  f.Draw(&c2, 0, 0, 20, 20, 1, 1);
  EXPECT_EQ(CountColor(c2, TRect{0, 0, 20, 20}, clWhite), 400);
}

TEST(FillDrawing, GoldenGradientAndGlassFills) {
  WhiteCanvas c(400, 130);
  Scene s;
  const TfrxGradientStyle styles[] = {gsHorizontal, gsVertical, gsElliptic, gsRectangle, gsVertCenter, gsHorizCenter};
  for (int i = 0; i < 6; ++i) {
    auto* v = s.Add<TfrxView>(5 + i * 65, 5, 60, 55);
    v->SetFillType(ftGradient);
    // SetFillType replaces the fill object, so the pointer has to be fetched after it, and the
    // cast depends on the type just set.
    auto* g = static_cast<TfrxGradientFill*>(v->Fill());
    g->SetStartColor(0xFFE0C0);
    g->SetEndColor(0x803000);
    g->SetGradientStyle(styles[i]);
    v->Frame()->SetTyp(15);
    v->Draw(&c, 1, 1, 0, 0);
  }
  const TfrxGlassFillOrientation orients[] = {foVertical, foHorizontal, foVerticalMirror, foHorizontalMirror};
  for (int i = 0; i < 4; ++i) {
    auto* v = s.Add<TfrxView>(5 + i * 65, 70, 60, 55);
    v->SetFillType(ftGlass);
    auto* g = static_cast<TfrxGlassFill*>(v->Fill());
    g->SetColor(0x2060C0);
    g->SetOrientation(orients[i]);
    // Only the last of the four glass fills also gets a hatch, so the image covers both settings.
    g->SetHatch(i == 3);
    v->Frame()->SetTyp(15);
    v->Draw(&c, 1, 1, 0, 0);
  }
  auto* hatch = s.Add<TfrxView>(265, 70, 60, 55);
  hatch->SetColor(0xC0FFFF);
  hatch->SetBrushStyle(bsDiagCross);
  static_cast<TfrxBrushFill*>(hatch->Fill())->SetForeColor(0x008000);
  hatch->Draw(&c, 1, 1, 0, 0);
  auto* shaded = s.Add<TfrxView>(330, 70, 60, 55);
  shaded->SetColor(0xE0E0E0);
  shaded->Frame()->SetTyp(15);
  shaded->Frame()->SetWidth(2);
  shaded->Frame()->SetDropShadow(true);
  shaded->Draw(&c, 1, 1, 0, 0);
  ExpectGolden(c, "fills.png");
}

// ---- memo --------------------------------------------------------------------------------------

TEST(MemoDrawing, CalcHeightIsWhatTheWrappedLinesNeed) {
  Scene s;
  // The default gap is 2 on each side, so the text box is 203 - 4 + 1 = 200 wide, and the sample
  // text needs two lines in it.
  auto* m = s.Add<TfrxMemoView>(0, 0, 203, 20);  // text box 200 wide: 203 - 2 * GapX + 1
  m->SetText(U8("Лоток перфорированный 100х50 оцинкованный"));
  const UnicodeString wrapped = m->WrapText(true);
  EXPECT_EQ(UnicodeToUtf8(wrapped), "Лоток перфорированный\r\n100х50 оцинкованный\r\n");
  // Two lines of Arial 10 at 600 per inch (character height 83, cell height tmHeight) in
  // report units, plus the line spacing of each line and the gaps above and below.
  TBitmapCanvas measure(1, 1);
  measure.Font().SetName(u"Arial");
  measure.Font().SetHeight(-83);
  // The cell height depends on the installed font, so it is measured here rather than written down
  // as a number.
  const int32_t tmH = measure.GetTextMetrics().tmHeight;
  const double k = 600.0 / 96;
  // Each line takes 83 / 6.25 + 2 = 15.28, the 2 being the line spacing. The part of the cell
  // beyond the character height is added once for the whole text, and the last term is the gap of
  // 1 above and below.
  const double need = (83 / k + 2) * 2 + (tmH - 83) / k + 2 * 1;
  EXPECT_DOUBLE_EQ(m->CalcHeight(), static_cast<double>(Round(need)));
  // A frame adds half its width above and below, a shadow its width.
  m->Frame()->SetTyp(15);
  m->Frame()->SetWidth(3);
  // For a width of 3 the frame adds 1 above and 1.5 below. They go in before rounding, since
  // adding them to an already rounded height could end one unit off.
  EXPECT_DOUBLE_EQ(m->CalcHeight(), static_cast<double>(Round(need + 1 + 1.5)));
  // One line more when the text gets a third paragraph.
  m->Frame()->SetTyp(0);
  m->SetText(U8("Лоток перфорированный 100х50 оцинкованный\r\nКрышка"));
  EXPECT_DOUBLE_EQ(m->CalcHeight(), static_cast<double>(Round(need + 83 / k + 2)));
}

TEST(MemoDrawing, CalcWidthIsTheWidestLinePlusInsets) {
  Scene s;
  auto* m = s.Add<TfrxMemoView>(0, 0, 50, 20);
  m->SetText(u"a\r\nmmmm");
  TBitmapCanvas measure(1, 1);
  measure.Font().SetName(u"Arial");
  measure.Font().SetHeight(-83);
  // The text is measured at 600 per inch and divided by 600 / 96 = 6.25 to get report units. The 4
  // added below is the gap of 2 on both sides.
  const double w = measure.TextWidth(u"mmmm") / 6.25;
  EXPECT_NEAR(m->CalcWidth(), static_cast<double>(Round(w + 4)), 1.0);
}

TEST(MemoDrawing, DrawPartKeepsWhatFitsAndReturnsTheSpaceLeft) {
  Scene s;
  auto* m = s.Add<TfrxMemoView>(0, 0, 200, 40);
  m->SetText(u"one\r\ntwo\r\nthree\r\nfour\r\nfive");
  // InitPart hands the text over for splitting, and each DrawPart then takes the lines that fit.
  // Without it there would be no remainder to draw from.
  m->InitPart();
  const double left = m->DrawPart();
  // 40 px hold two lines of pitch 83 / 6.25 + 2 = 15.28 (text box 40 - 2 + 1 = 39 high, + 1).
  EXPECT_EQ(UnicodeToUtf8(m->Text()), "one\r\ntwo\r\n");
  EXPECT_EQ(UnicodeToUtf8(m->PartMemo()), "three\r\nfour\r\nfive\r\n");
  // The two lines take 30.56 of the 40, and giving back the spacing after the last one leaves 40 -
  // 30.56 + 2 = 11.44.
  EXPECT_NEAR(left, 40 - 2 * 15.28 + 2, 0.01);
  // Not one line fits: the whole height comes back.
  m->SetHeight(5);
  // A height of 5 is less than one pitch of 15.28, so the whole height is returned as space left.
  EXPECT_DOUBLE_EQ(m->DrawPart(), 5);
}

TEST(MemoDrawing, MacrosResolveWhenDrawn) {
  Scene s;
  auto* m = s.Add<TfrxMemoView>(0, 0, 200, 20);
  // Upper and lower case are treated alike. No copy name has been set at this point, so the second
  // macro is replaced with nothing.
  m->SetText(u"Page of [totalpages#][COPYNAME#]");
  m->TotalPages = 12;
  m->ExtractMacros();
  EXPECT_EQ(UnicodeToUtf8(m->Text()), "Page of 12\r\n");
  // Each copy has its own name: the global variable "CopyName" followed by the copy number.
  frxGlobalVariables().SetVariable(u"CopyName2", Variant(UnicodeString(u"Copy 2")));
  m->SetText(u"[CopyName#] [TOTALPAGES#]/[TOTALPAGES#]");
  m->CopyNo = 2;
  m->ExtractMacros();
  // The variable is global and would be seen by later tests. It can go before the check because
  // ExtractMacros has already written the name into the text.
  frxGlobalVariables().DeleteVariable(u"CopyName2");
  EXPECT_EQ(UnicodeToUtf8(m->Text()), "Copy 2 12/12\r\n");
  // Without AllowExpressions nothing is replaced.
  m->SetText(u"[TOTALPAGES#]");
  m->SetAllowExpressions(false);
  m->ExtractMacros();
  EXPECT_EQ(UnicodeToUtf8(m->Text()), "[TOTALPAGES#]\r\n");
}

TEST(MemoDrawing, TextBoxLiesInsideFrameLinesAndGaps) {
  Scene s;
  auto* m = s.Add<TfrxMemoView>(10, 10, 100, 50);
  m->Frame()->SetTyp(15);
  m->Frame()->SetWidth(3);
  WhiteCanvas c(200, 100);
  m->BeginDraw(&c, 1, 1, 0, 0);
  // Frame: left and top move in by nearest(1) = 1, right and bottom by nearest(1.5) = 2; then
  // the gaps 2 and 1, and the right and bottom edges one pixel further.
  EXPECT_EQ(m->TextRect.Left, 13);
  EXPECT_EQ(m->TextRect.Top, 12);
  EXPECT_EQ(m->TextRect.Right, 107);
  EXPECT_EQ(m->TextRect.Bottom, 58);
  // The insets add the gaps of both sides to the unrounded frame shares, 1 and 1.5, whereas the
  // box above works with whole pixels.
  EXPECT_DOUBLE_EQ(m->TextInsetWidth(), 4 + 1 + 1.5);
  EXPECT_DOUBLE_EQ(m->TextInsetHeight(), 2 + 1 + 1.5);
  m->Frame()->SetDropShadow(true);
  EXPECT_DOUBLE_EQ(m->TextInsetHeight(), 2 + 1 + 1.5 + 4);
}

TEST(MemoDrawing, DesignTimeDataFieldShowsItsBindingAndKeepsTheText) {
  // This report comes first so that it is destroyed last: the memo in the scene points to a data
  // set that belongs to it.
  TfrxReport r;
  test::BuildAllClassesReport(r);
  Scene s;
  auto* m = s.Add<TfrxMemoView>(0, 0, 300, 20);
  m->SetText(u"text");
  auto* ds = dynamic_cast<TfrxDataSet*>(r.FindObject(u"Users"));
  ASSERT_NE(ds, nullptr);
  m->SetDataSet(ds);
  m->SetDataField(u"Name");
  m->SetIsDesigning(true);
  // A recording keeps the text itself, which could not be read back from pixels. The runs are
  // joined below because one text may be drawn in several pieces.
  TRecordingCanvas rec(300, 20);
  m->Draw(&rec, 1, 1, 0, 0);
  UnicodeString drawn;
  for (const TRecord& rr : rec.Recording().Records())
    if (rr.Kind == TRecordKind::Text) drawn += rr.Run.Text;
  EXPECT_EQ(UnicodeToUtf8(drawn), UnicodeToUtf8(u"[" + ds->UserName() + u".\"Name\"]"));
  // The binding is only shown; drawing in the designer must not replace the memo's stored text.
  EXPECT_EQ(UnicodeToUtf8(m->Text()), "text\r\n");
}

TEST(MemoDrawing, UnderlinesWithAZeroLinePitchStop) {
  Scene s;
  auto* m = s.Add<TfrxMemoView>(0, 0, 100, 60);
  m->SetText(u"a\r\nb");
  m->SetUnderlines(true);
  // The negative spacing is chosen to cancel the height of a line. A loop that draws underlines by
  // stepping down one pitch at a time would then stand still, so the test is that Draw returns at
  // all; no pixel is checked.
  m->SetLineSpacing(-20);
  WhiteCanvas c(120, 80);
  m->Draw(&c, 1, 1, 0, 0);
  SUCCEED();
}

TEST(MemoDrawing, GoldenMemosWithFramesAndFills) {
  WhiteCanvas c(420, 250);
  Scene s;
  auto text = U8("Лоток перфорированный 100х50 оцинкованный, 3 м");
  auto* a = s.Add<TfrxMemoView>(5, 5, 130, 70);
  a->SetText(text);
  a->SetColor(0xCCFFFF);
  a->Frame()->SetTyp(15);
  auto* b = s.Add<TfrxMemoView>(145, 5, 130, 70);
  b->SetText(text);
  b->SetHAlign(haCenter);
  b->SetVAlign(vaCenter);
  b->Frame()->SetTyp(15);
  b->Frame()->SetWidth(2);
  b->Frame()->SetColor(0x800000);
  b->Frame()->SetDropShadow(true);
  b->SetColor(0xF0F0F0);
  auto* d = s.Add<TfrxMemoView>(285, 5, 130, 70);
  d->SetText(text);
  d->SetHAlign(haRight);
  d->Frame()->SetTyp(15);
  d->Frame()->SetStyle(fsDouble);
  d->SetFillType(ftGradient);
  static_cast<TfrxGradientFill*>(d->Fill())->SetStartColor(0xFFFFFF);
  static_cast<TfrxGradientFill*>(d->Fill())->SetEndColor(0xFFC080);
  auto* e = s.Add<TfrxMemoView>(5, 85, 130, 60);
  e->SetText(u"Dash frame\r\nUnderlined lines\r\nthird");
  e->SetUnderlines(true);
  e->Frame()->SetTyp(15);
  e->Frame()->SetStyle(fsDash);
  e->Frame()->SetColor(clRed);
  auto* f = s.Add<TfrxMemoView>(145, 85, 130, 60);
  f->SetText(u"<b>Bold</b> and <i>italic</i> text with tags");
  f->SetAllowHTMLTags(true);
  f->SetBrushStyle(bsBDiagonal);
  static_cast<TfrxBrushFill*>(f->Fill())->SetForeColor(0xC0C0C0);
  // Only top and bottom are switched on, so this memo also shows a frame with open sides.
  f->Frame()->SetTyp(frxFrameTypeBit(ftTop) | frxFrameTypeBit(ftBottom));
  f->Frame()->SetWidth(3);
  f->Font()->SetSize(11);
  auto* g = s.Add<TfrxMemoView>(285, 85, 40, 110);
  g->SetText(U8("Повёрнутый"));
  g->SetRotation(90);
  g->Frame()->SetTyp(15);
  auto* h = s.Add<TfrxMemoView>(335, 85, 80, 110);
  h->SetText(u"Dotted and square frame sides");
  h->Frame()->SetTyp(15);
  h->Frame()->SetStyle(fsDot);
  // Top and bottom get their own style and width after the frame-wide style, so four sides of one
  // frame are drawn in three different ways.
  h->Frame()->TopLine()->SetStyle(fsSquare);
  h->Frame()->TopLine()->SetWidth(3);
  h->Frame()->BottomLine()->SetStyle(fsAltDot);
  h->Frame()->BottomLine()->SetWidth(3);
  auto* t = s.Add<TfrxMemoView>(5, 195, 180, 30);
  t->SetText(u"Page [TOTALPAGES#] of a zoomed memo");
  t->TotalPages = 7;
  t->Frame()->SetTyp(15);
  t->SetColor(0xE0FFE0);
  t->Font()->SetStyle(1 << fsBold);
  // The memo t is missing from this list because it is drawn separately at another scale.
  for (TfrxMemoView* m : {a, b, d, e, f, g, h}) m->Draw(&c, 1, 1, 0, 0);
  // Drawn at 1.5 times the size, shifted so that it lands at (5, 195).
  t->Draw(&c, 1.5, 1.5, 5 - 5 * 1.5, 195 - 195 * 1.5);
  ExpectGolden(c, "memos.png");
}

// ---- line, picture, check box -----------------------------------------------------------------

TEST(LineDrawing, StraightLinesBecomeExactlyHorizontalOrVertical) {
  Scene s;
  auto* h = s.Add<TfrxLineView>(10, 10, 100, 3);
  auto* v = s.Add<TfrxLineView>(10, 10, 3, 100);
  WhiteCanvas c(200, 200);
  // Drawing changes the view itself. A line that is not diagonal loses its smaller extent, here 3,
  // and gets the one frame side that paints it: the top for a horizontal line, the left for a
  // vertical one.
  h->Draw(&c, 1, 1, 0, 0);
  v->Draw(&c, 1, 1, 0, 0);
  EXPECT_EQ(h->Height(), 0);
  EXPECT_EQ(h->Frame()->Typ(), frxFrameTypeBit(ftTop));
  EXPECT_EQ(v->Width(), 0);
  EXPECT_EQ(v->Frame()->Typ(), frxFrameTypeBit(ftLeft));
}

TEST(LineDrawing, VerticalArrowCornersLieArrowWidthAside) {
  Scene s;
  auto* v = s.Add<TfrxLineView>(50, 10, 0, 100);
  v->SetArrowEnd(true);
  v->SetArrowSolid(true);
  WhiteCanvas c(100, 130);
  // The default arrow is 20 long and reaches 5 to each side, which puts its base at y 90.
  v->Draw(&c, 1, 1, 0, 0);
  // Tip at (50, 110), base 20 above it, corners at x 45 and 55.
  EXPECT_EQ(c.Pixel(50, 100), clBlack);
  // One row below the base the half width is 5 * 19 / 20 = 4.75, so 46 and 54 lie inside the arrow
  // and 43 and 57 clearly outside.
  EXPECT_EQ(c.Pixel(46, 91), clBlack);
  EXPECT_EQ(c.Pixel(54, 91), clBlack);
  EXPECT_EQ(c.Pixel(43, 91), clWhite);
  EXPECT_EQ(c.Pixel(57, 91), clWhite);
}

TEST(LineDrawing, DiagonalLineWithoutFrameWidthDrawsNothing) {
  Scene s;
  auto* d = s.Add<TfrxLineView>(10, 10, 50, 50);
  d->SetDiagonal(true);
  // A pen of width 0 is commonly drawn as one pixel, so the diagonal has to be skipped explicitly
  // for the canvas to stay white.
  d->Frame()->SetWidth(0);
  WhiteCanvas c(80, 80);
  d->Draw(&c, 1, 1, 0, 0);
  EXPECT_EQ(CountColor(c, TRect{0, 0, 80, 80}, clWhite), 6400);
}

TEST(LineDrawing, GoldenLinesWithArrows) {
  WhiteCanvas c(300, 160);
  Scene s;
  auto* h = s.Add<TfrxLineView>(10, 20, 130, 0);
  h->SetArrowEnd(true);
  auto* h2 = s.Add<TfrxLineView>(10, 50, 130, 0);
  h2->SetArrowStart(true);
  h2->SetArrowEnd(true);
  h2->SetArrowSolid(true);
  h2->Frame()->SetWidth(2);
  h2->Frame()->SetColor(0x0000C0);
  auto* v = s.Add<TfrxLineView>(160, 10, 0, 140);
  v->SetArrowStart(true);
  v->SetArrowSolid(true);
  auto* dash = s.Add<TfrxLineView>(10, 80, 130, 0);
  dash->Frame()->SetStyle(fsDash);
  auto* d1 = s.Add<TfrxLineView>(180, 10, 110, 140);
  d1->SetDiagonal(true);
  d1->SetArrowEnd(true);
  d1->SetArrowStart(true);
  d1->Frame()->SetWidth(2);
  auto* d2 = s.Add<TfrxLineView>(10, 100, 130, 50);
  d2->SetDiagonal(true);
  d2->SetArrowEnd(true);
  d2->SetArrowSolid(true);
  d2->SetArrowWidth(8);
  d2->Frame()->SetColor(0x008000);
  // The first four lines are straight and the last two diagonal, so the image holds both ways of
  // drawing, with open and solid arrows in each.
  for (TfrxLineView* l : {h, h2, v, dash, d1, d2}) l->Draw(&c, 1, 1, 0, 0);
  ExpectGolden(c, "lines.png");
}

namespace {

// A 40 x 20 bitmap in four coloured quarters with a black diagonal, as BMP bytes.
std::string QuarterBitmapBytes() {
  TBitmap bmp(40, 20);
  TCanvas& c = bmp.Canvas();
  const TColor colors[] = {clRed, clLime, clBlue, clYellow};
  for (int i = 0; i < 4; ++i) {
    c.Brush().SetColor(colors[i]);
    // The remainder of i / 2 picks the column and the quotient the row: red and lime are the upper
    // quarters, blue and yellow the lower ones.
    c.FillRect(TRect{(i % 2) * 20, (i / 2) * 10, (i % 2) * 20 + 20, (i / 2) * 10 + 10});
  }
  c.Pen().SetColor(clBlack);
  c.MoveTo(0, 0);
  c.LineTo(40, 20);
  TMemoryStream m;
  bmp.SaveToStream(m);
  // The bytes are copied out with their length, because the stream's memory goes away with it and
  // a bitmap contains zero bytes.
  return std::string(static_cast<const char*>(m.Memory()), static_cast<size_t>(m.Size()));
}

void LoadBytes(TfrxPictureView* v, const std::string& bytes) {
  TMemoryStream m;
  m.WriteString(bytes);
  // After writing, the stream stands at its end; passing true makes the load begin at the start
  // again. On failure the ASSERT leaves only this helper, and the caller goes on without a
  // picture.
  ASSERT_EQ(v->LoadPictureFromStream(m, true), S_OK);
}

}  // namespace

TEST(PictureDrawing, AspectRatioAndCenterPlaceTheImage) {
  Scene s;
  auto* p = s.Add<TfrxPictureView>(0, 0, 100, 100);
  LoadBytes(p, QuarterBitmapBytes());  // 40 x 20: stretched into 100 x 50
  // Stretching and keeping the aspect ratio are already on in a new view. Scaled by 100 / 40 = 2.5
  // the image is 50 high, and centring puts it between y 25 and 75.
  p->SetCenter(true);
  WhiteCanvas c(100, 100);
  p->Draw(&c, 1, 1, 0, 0);
  EXPECT_EQ(c.Pixel(10, 24), clWhite);
  EXPECT_EQ(c.Pixel(10, 27), clRed);
  // The yellow quarter covers the image from x 50 and y 50 on. Finding it here shows that the
  // image fills the width and is not mirrored.
  EXPECT_EQ(c.Pixel(95, 60), clYellow);
  EXPECT_EQ(c.Pixel(90, 76), clWhite);
}

TEST(PictureDrawing, GoldenPictures) {
  WhiteCanvas c(400, 120);
  Scene s;
  const std::string bytes = QuarterBitmapBytes();
  // The same bitmap goes into four views that differ in their placement settings or box height, so
  // a difference between them in the image comes from those alone.
  auto* a = s.Add<TfrxPictureView>(5, 5, 90, 110);  // aspect, centred
  LoadBytes(a, bytes);
  a->SetCenter(true);
  auto* b = s.Add<TfrxPictureView>(105, 5, 90, 110);  // aspect, not centred
  LoadBytes(b, bytes);
  auto* d = s.Add<TfrxPictureView>(205, 5, 90, 110);  // stretched over the box
  LoadBytes(d, bytes);
  d->SetKeepAspectRatio(false);
  auto* e = s.Add<TfrxPictureView>(305, 5, 90, 50);  // natural size, centred
  LoadBytes(e, bytes);
  e->SetStretched(false);
  e->SetCenter(true);
  auto* png = s.Add<TfrxPictureView>(305, 65, 90, 50);  // a PNG file's bytes
  png->Picture()->LoadFromFile(Utf8ToUnicode(DataPath("views/pic.png")));
  png->SetCenter(true);
  for (TfrxPictureView* p : {a, b, d, e, png}) {
    p->Frame()->SetTyp(15);
    p->Frame()->SetColor(0x808080);
    p->Draw(&c, 1, 1, 0, 0);
  }
  ExpectGolden(c, "pictures.png");
}

TEST(CheckBoxDrawing, GoldenMarks) {
  WhiteCanvas c(300, 80);
  Scene s;
  // The counter runs on through both loops, so the four checked boxes and the four unchecked ones
  // stand side by side in one row, from x 5 to x 235.
  int i = 0;
  for (TfrxCheckStyle st : {csCross, csCheck, csLineCross, csPlus}) {
    auto* cb = s.Add<TfrxCheckBoxView>(5 + 30 * i++, 5, 20, 20);
    cb->SetCheckStyle(st);
    cb->Frame()->SetTyp(15);
    cb->Draw(&c, 1, 1, 0, 0);
  }
  for (TfrxUncheckStyle st : {usEmpty, usCross, usLineCross, usMinus}) {
    auto* cb = s.Add<TfrxCheckBoxView>(5 + 30 * i++, 5, 20, 20);
    cb->SetChecked(false);
    cb->SetUncheckStyle(st);
    cb->SetCheckColor(clRed);
    cb->SetColor(0xE0E0E0);
    cb->Frame()->SetTyp(15);
    cb->Draw(&c, 1, 1, 0, 0);
  }
  // The default size (5 mm) at twice the scale.
  auto* big = s.Add<TfrxCheckBoxView>(5, 15, 0, 0);
  big->SetWidth(5 * 3.77953);
  big->SetHeight(5 * 3.77953);
  big->SetCheckStyle(csCheck);
  big->SetCheckColor(0x008000);
  big->Frame()->SetTyp(15);
  // The scale applies to the position too: the box starts at (10, 30), below the first row, and is
  // about 38 pixels wide and high.
  big->Draw(&c, 2, 2, 0, 0);
  ExpectGolden(c, "checkboxes.png");
}

TEST(ShapeDrawing, GoldenShapes) {
  WhiteCanvas c(470, 70);
  Scene s;
  int i = 0;
  for (TfrxShapeKind k : {skRectangle, skRoundRectangle, skEllipse, skTriangle, skDiamond, skDiagonal1, skDiagonal2}) {
    auto* v = s.Add<TfrxShapeView>(5 + 66 * i, 5, 60, 60);
    v->SetShape(k);
    // Three looks take turns over the seven shapes: a plain colour, a gradient with a double
    // frame, and a hatch with a frame 2 wide. A shape added in the middle shifts the look of those
    // after it.
    if (i % 3 == 0) {
      v->SetColor(0xFFE0C0);
    } else if (i % 3 == 1) {
      v->SetFillType(ftGradient);
      v->Frame()->SetStyle(fsDouble);
    } else {
      v->SetColor(0xC0FFC0);
      v->SetBrushStyle(bsCross);
      v->Frame()->SetWidth(2);
    }
    v->Draw(&c, 1, 1, 0, 0);
    ++i;
  }
  ExpectGolden(c, "shapes.png");
}

TEST(ShapeDrawing, DoubleFrameRestoresBoundsAndStyle) {
  Scene s;
  auto* v = s.Add<TfrxShapeView>(10, 10, 40, 30);
  v->Frame()->SetStyle(fsDouble);
  WhiteCanvas c(60, 60);
  // The double frame is drawn by changing the shape's own bounds and style for a while. Both must
  // be back afterwards, or a second drawing would start from the wrong box.
  v->Draw(&c, 1, 1, 0, 0);
  EXPECT_EQ(v->Frame()->Style(), fsDouble);
  EXPECT_EQ(v->Left(), 10);
  EXPECT_EQ(v->Width(), 40);
  // The outer line of a shape lies on its edge and the inner one two pixels further in. The double
  // frame of a plain view instead lies one pixel to either side of the edge.
  EXPECT_EQ(c.Pixel(10, 20), clBlack);
  EXPECT_EQ(c.Pixel(11, 20), clWhite);
  EXPECT_EQ(c.Pixel(12, 20), clBlack);
}

// ---- the whole tree ----------------------------------------------------------------------------

TEST(ViewDrawing, EveryViewClassDrawsOnABitmapCanvas) {
  TfrxReport r;
  test::BuildAllClassesReport(r);
  Scene s;
  s.Add<TfrxMemoView>(0, 0, 100, 40)->SetText(u"memo");
  s.Add<TfrxSysMemoView>(0, 40, 100, 40)->SetText(u"sys");
  s.Add<TfrxShapeView>(0, 80, 50, 50);
  s.Add<TfrxLineView>(0, 140, 50, 0)->SetArrowEnd(true);
  s.Add<TfrxCheckBoxView>(60, 140, 20, 20);
  s.Add<TfrxDMPMemoView>(0, 170, 96, 34)->SetText(u"dmp");
  s.Add<TfrxDMPLineView>(0, 210, 96, 0);
  s.Add<TfrxDMPCommand>(0, 220, 10, 10);
  s.Add<TfrxSubreport>(0, 240, 100, 30)->SetName(u"Subreport1");
  const char* pictures[] = {"pic.bmp", "pic.jpg", "pic.png", "pic.ico", "pic.wmf", "pic.emf"};
  int n = 0;
  for (const char* f : pictures) {
    auto* p = s.Add<TfrxPictureView>(120, 40.0 * n++, 40, 30);
    p->Picture()->LoadFromFile(Utf8ToUnicode(DataPath(std::string("views/") + f)));
  }
  s.page->SetColor(0xF0F0F0);
  s.page->Frame()->SetTyp(15);
  int drawn = 0;
  // The report with all classes adds kinds that the scene does not contain, while the scene adds
  // views with text and pictures to draw.
  for (TfrxReport* rep : {&r, &s.report}) {
    for (TfrxComponent* c : rep->AllObjects()) {
      // A new canvas for each object keeps the state that one drawing leaves behind from hiding a
      // fault in the next.
      WhiteCanvas canvas(400, 400);
      if (auto* page = dynamic_cast<TfrxReportPage*>(c)) {
        page->Draw(&canvas, 0.5, 0.5, 0, 0);
        ++drawn;
      } else if (auto* rc = dynamic_cast<TfrxReportComponent*>(c)) {
        // Report components that are neither views nor bands are passed over and not counted.
        if (!dynamic_cast<TfrxView*>(c) && !dynamic_cast<TfrxBand*>(c)) continue;
        rc->Draw(&canvas, 1.25, 1.25, 3, 3);
        // Each one is drawn a second time on a recording canvas, so that both kinds of canvas are
        // covered, at different scales.
        TRecordingCanvas rec(400, 400);
        rc->Draw(&rec, 1, 1, 0, 0);
        ++drawn;
      }
    }
  }
  // The scene supplies at most 17 of these: 15 views, the band and the page. Reaching 20 takes
  // objects from the other report too, so an empty list there does not go unnoticed.
  EXPECT_GE(drawn, 20);
}

TEST(ViewDrawing, SubreportShowsItsNameAndBandsPaintOnlyWhileDesigning) {
  Scene s;
  auto* sub = s.Add<TfrxSubreport>(10, 10, 100, 30);
  sub->SetName(u"Subreport1");
  TRecordingCanvas rec(200, 100);
  sub->Draw(&rec, 1, 1, 0, 0);
  bool named = false;
  for (const TRecord& r : rec.Recording().Records())
    if (r.Kind == TRecordKind::Text && r.Run.Text == u"Subreport1" && r.Run.X == 12 && r.Run.Y == 12) named = true;
  EXPECT_TRUE(named);

  s.band->SetHeight(20);
  s.band->SetWidth(50);
  static_cast<TfrxBrushFill*>(s.band->Fill())->SetBackColor(clRed);
  WhiteCanvas c(100, 100);
  // The band has a fill of its own, yet outside the designer it leaves the canvas alone.
  s.band->Draw(&c, 1, 1, 0, 0);
  EXPECT_EQ(CountColor(c, TRect{0, 0, 100, 100}, clRed), 0);
  s.band->SetIsDesigning(true);
  s.band->Draw(&c, 1, 1, 0, 0);
  // The fill's right and bottom edges are exclusive, so exactly width times height pixels are red.
  EXPECT_EQ(CountColor(c, TRect{0, 0, 100, 100}, clRed), 50 * 20);
}

TEST(PageDrawing, BackgroundCoversThePrintableAreaOnly) {
  Scene s;
  s.page->SetLeftMargin(10);
  s.page->SetTopMargin(10);
  s.page->SetRightMargin(10);
  s.page->SetBottomMargin(10);
  s.page->SetColor(clRed);
  WhiteCanvas c(400, 600);
  s.page->Draw(&c, 0.5, 0.5, 0, 0);
  // 10 mm is 37.7953 pixels, 18.9 at half size.
  EXPECT_EQ(c.Pixel(18, 18), clWhite);
  EXPECT_EQ(c.Pixel(20, 20), clRed);
  // On a page 210 mm wide the printable area ends at 200 mm, which is 200 * 3.77953 / 2 = 378
  // pixels; the two points lie just inside and just outside it.
  EXPECT_EQ(c.Pixel(376, 540), clRed);
  EXPECT_EQ(c.Pixel(380, 540), clWhite);
  // Not printable: nothing on the printer.
  WhiteCanvas p(400, 600);
  // Both settings are needed: the page above was drawn with its colour because it was not
  // printing. The switch speaks of the picture but holds back the plain colour as well.
  s.page->SetBackPicturePrintable(false);
  s.page->SetIsPrinting(true);
  s.page->Draw(&p, 0.5, 0.5, 0, 0);
  EXPECT_EQ(p.Pixel(100, 100), clWhite);
}

// ---- heights kept by a memo ---------------------------------------------------------------------
// Heights a memo keeps for texts it already measured: every input of the layout drops them, and
// what is kept is what a memo that never measured anything computes.

namespace {

// A memo that tells how many heights it keeps.
class TProbeMemo : public TfrxMemoView {
 public:
  explicit TProbeMemo(TComponent* AOwner) : TfrxMemoView(AOwner) {}
  // The cache may not exist yet, for instance before a height was calculated, and that reads as
  // nothing kept.
  size_t Kept() const { return FHeightCache ? FHeightCache->Count() : 0; }
};

const UnicodeString kBaseText = U8("Лоток перфорированный 100х50 оцинкованный");
const UnicodeString kOtherText = U8("Крышка");

// The memo every case starts from: a text that wraps into two lines in a framed cell.
TProbeMemo* BaseMemo(Scene& s) {
  // Each call has to build the same memo, because the tests compare one that has measured before
  // with a new one. Font, size and frame are set explicitly so that the comparison does not rest
  // on defaults.
  auto* m = s.Add<TProbeMemo>(10, 0, 203, 20);
  m->Font()->SetName(u"Arial");
  m->Font()->SetSize(10);
  m->Frame()->SetTyp(15);
  m->SetText(kBaseText);
  return m;
}

struct HeightCase {
  const char* Name;
  // The scene is passed along because some inputs lie outside the memo, such as the left edge of
  // its band.
  std::function<void(Scene&, TProbeMemo&)> Change;
  // Where this is false, the height cannot reveal a value kept wrongly, and only the count in
  // KeptAfter can.
  bool HeightChanges;  // so a height kept from before would show
  size_t KeptAfter;    // 1 for an input of the layout: the heights kept before are dropped
};

const std::vector<HeightCase>& Cases() {
  // Two heights are kept when a change is made. An input of the layout drops both, and measuring
  // again leaves 1. Height and top are no inputs for upright text, so 2 remain. A new text is just
  // another entry, which makes 3. A new memo property that affects the layout needs a row here.
  static const std::vector<HeightCase> cases = {
      {"text", [](Scene&, TProbeMemo& m) { m.SetText(kBaseText + u"\r\n" + kOtherText); }, true, 3},
      {"width", [](Scene&, TProbeMemo& m) { m.SetWidth(120); }, true, 1},
      {"left", [](Scene&, TProbeMemo& m) { m.SetLeft(10.5); }, false, 1},
      {"band left", [](Scene& s, TProbeMemo&) { s.band->SetLeft(7.25); }, false, 1},
      {"height (lines run across it)", [](Scene&, TProbeMemo& m) { m.SetHeight(60); }, false, 2},
      {"top (lines run across it)", [](Scene&, TProbeMemo& m) { m.SetTop(33); }, false, 2},
      {"font size", [](Scene&, TProbeMemo& m) { m.Font()->SetSize(14); }, true, 1},
      {"font name", [](Scene&, TProbeMemo& m) { m.Font()->SetName(u"DejaVu Math TeX Gyre"); }, true, 1},
      {"font style", [](Scene&, TProbeMemo& m) { m.Font()->SetStyle(1 << fsBold); }, false, 1},
      {"font charset", [](Scene&, TProbeMemo& m) { m.Font()->SetCharset(RUSSIAN_CHARSET); }, false, 1},
      {"font colour", [](Scene&, TProbeMemo& m) { m.Font()->SetColor(0xFF); }, false, 1},
      {"word wrap", [](Scene&, TProbeMemo& m) { m.SetWordWrap(false); }, true, 1},
      {"tags", [](Scene&, TProbeMemo& m) { m.SetAllowHTMLTags(true); }, false, 1},
      {"right to left", [](Scene&, TProbeMemo& m) { m.SetRTLReading(true); }, false, 1},
      {"word break", [](Scene&, TProbeMemo& m) { m.SetWordBreak(true); }, false, 1},
      {"clipped", [](Scene&, TProbeMemo& m) { m.SetClipped(false); }, false, 1},
      {"wysiwyg", [](Scene&, TProbeMemo& m) { m.SetWysiwyg(false); }, false, 1},
      {"rotation", [](Scene&, TProbeMemo& m) { m.SetRotation(90); }, true, 1},
      {"paragraph gap", [](Scene&, TProbeMemo& m) { m.SetParagraphGap(150); }, true, 1},
      {"char spacing", [](Scene&, TProbeMemo& m) { m.SetCharSpacing(3); }, true, 1},
      {"line spacing", [](Scene&, TProbeMemo& m) { m.SetLineSpacing(10); }, true, 1},
      {"gap x", [](Scene&, TProbeMemo& m) { m.SetGapX(40); }, true, 1},
      {"gap y", [](Scene&, TProbeMemo& m) { m.SetGapY(6); }, true, 1},
      {"frame width", [](Scene&, TProbeMemo& m) { m.Frame()->SetWidth(5); }, true, 1},
      {"frame sides", [](Scene&, TProbeMemo& m) { m.Frame()->SetTyp(0); }, true, 1},
      {"shadow", [](Scene&, TProbeMemo& m) { m.Frame()->SetDropShadow(true); }, true, 1},
      {"shadow width", [](Scene&, TProbeMemo& m) { m.Frame()->SetShadowWidth(9); }, false, 1},
      {"auto width", [](Scene&, TProbeMemo& m) { m.SetAutoWidth(true); }, true, 1},
      {"default charset", [](Scene&, TProbeMemo& m) { m.SetUseDefaultCharset(true); }, false, 1},
      {"mask", [](Scene&, TProbeMemo& m) { m.SetDrawAsMask(true); }, false, 1},
  };
  return cases;
}

}  // namespace

TEST(MemoHeightCache, EveryInputGivesTheHeightOfAMemoThatNeverMeasured) {
  for (const HeightCase& c : Cases()) {
    // Names the row in the message of every failure below, which would otherwise point at the same
    // lines for all of them.
    SCOPED_TRACE(c.Name);
    Scene warm;
    TProbeMemo* m = BaseMemo(warm);
    // A second text is measured first so that two heights are kept. A change that dropped only the
    // current text's height would then show in the count.
    m->SetText(kOtherText);
    m->CalcHeight();
    m->SetText(kBaseText);
    const double before = m->CalcHeight();
    ASSERT_EQ(m->Kept(), 2u);
    // Measuring the same text again must return the kept height without adding an entry.
    EXPECT_EQ(m->CalcHeight(), before);
    ASSERT_EQ(m->Kept(), 2u);

    c.Change(warm, *m);
    const double after = m->CalcHeight();
    Scene cold;
    TProbeMemo* fresh = BaseMemo(cold);
    // The new memo gets the same change before it measures for the first time, so its height
    // cannot come from anything kept.
    c.Change(cold, *fresh);
    // The comparison is exact, not within a tolerance: a kept height has to be the very value a
    // calculation gives.
    EXPECT_EQ(after, fresh->CalcHeight());
    EXPECT_EQ(after != before, c.HeightChanges) << before << " -> " << after;
    EXPECT_EQ(m->Kept(), c.KeptAfter);
  }
}

TEST(MemoHeightCache, SidewaysLinesDependOnHeightAndTop) {
  Scene s;
  TProbeMemo* m = BaseMemo(s);
  m->SetRotation(90);
  m->SetHeight(300);
  const double tall = m->CalcHeight();
  m->SetHeight(80);
  const double shorter = m->CalcHeight();
  // At 90 degrees the lines run along the height. With 80 instead of 300 the text needs more
  // lines, and these stack up to a greater result.
  EXPECT_GT(shorter, tall);
  EXPECT_EQ(m->Kept(), 1u);
  m->SetTop(2.5);
  m->CalcHeight();
  // Moving the top dropped the earlier height and the new measurement is the only one left; for
  // upright text the same move keeps what was there.
  EXPECT_EQ(m->Kept(), 1u);
  m->SetWidth(50);  // the lines run along the height: the width is no input
  EXPECT_EQ(m->CalcHeight(), shorter);
  EXPECT_EQ(m->Kept(), 1u);
}

TEST(MemoHeightCache, KeepsABoundedNumberOfTextsAndStaysExact) {
  Scene s;
  TProbeMemo* m = BaseMemo(s);
  m->SetWidth(40);
  Scene cold;
  for (int i = 0; i < 700; ++i) {
    // Texts of one to several lines, and each one a second time after many others.
    const int n = i < 400 ? i : i - 400;
    // Multiplying by 7919 gives each n a different number, so the first 400 texts are all
    // distinct.
    UnicodeString text = Utf8ToUnicode(std::to_string(n * 7919));
    // Each round doubles the text, so n % 4 rounds give 1, 2, 4 or 8 copies of the number, which
    // wrap differently at a width of 40.
    for (int k = 0; k < n % 4; ++k) text += u" " + text;
    m->SetText(text);
    const double h = m->CalcHeight();
    EXPECT_LE(m->Kept(), TfrxTextHeightCache::kCapacity);
    // Every 37th text is compared with a new memo, 19 times in all. From i = 407 on these are
    // texts met a second time, when their heights may have been kept or dropped in between.
    if (i % 37 == 0) {
      TProbeMemo* fresh = BaseMemo(cold);
      fresh->SetWidth(40);
      fresh->SetText(text);
      EXPECT_EQ(h, fresh->CalcHeight()) << i;
    }
  }
  // Staying within the limit would be easy for a cache that keeps nothing, so it has to hold
  // something at the end.
  EXPECT_GT(m->Kept(), 0u);
}

TEST(MemoHeightCache, LinesAreComparedWhole) {
  // The same characters split into lines differently, and texts with empty lines, are different texts.
  Scene s;
  TProbeMemo* m = BaseMemo(s);
  TfrxWideStrings lines;
  // The first three rows are equal when joined without a separator. The next ones differ only in
  // where and how many empty lines they have, and the last has no line at all.
  const std::vector<std::vector<UnicodeString>> texts = {
      {u"ab", u"c"}, {u"a", u"bc"}, {u"abc"}, {u"abc", u""}, {u"", u"abc"}, {u"abc", u"", u""}, {}};
  for (const auto& t : texts) {
    lines.Clear();
    for (const UnicodeString& l : t) lines.Add(l);
    m->SetMemo(lines);
    m->CalcHeight();
  }
  // One entry per text means that no two were taken for the same; a mix-up would return the height
  // of a text with another number of lines.
  EXPECT_EQ(m->Kept(), texts.size());
}
