// Colours, font, pen and brush names, and drawing from scripts on a bitmap they make.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "BindingScript.h"
#include "platform/graphics/Graphic.h"
#include "platform/graphics/Canvas.h"
#include "script/fs_value.h"

using namespace vemora;
using namespace vemora::test;

namespace {

TEST(GraphicsBindings, ColoursAndTheNamesOfFontsPensAndBrushes) {
  BindingScript B;
  ASSERT_TRUE(B.Run("var a, b, c, d, e, f, g, h, i, j, k: Integer;\r\n"
                    "begin a := clRed; b := clBlue; c := clBtnFace; d := fsBold + fsItalic; e := psInsideFrame;\r\n"
                    "  f := pmNotXor; g := bsDiagCross; h := clNone; i := clDefault; j := clWindowText; k := fpFixed; end."));
  // Colours keep red in the low byte, so clRed is 255 and clBlue is 255 shifted left by 16 bits,
  // 16711680. System colours have FF in the top byte and come out negative as 32-bit integers:
  // clBtnFace is 0xFF00000F, which reads as -16777201. Font styles are bits that scripts add up,
  // so fsBold + fsItalic gives 3.
  const struct {
    const char16_t* Name;
    int32_t Value;
  } Expected[] = {{u"a", 255},        {u"b", 16711680}, {u"c", -16777201}, {u"d", 3},
                  {u"e", 6},          {u"f", 15},       {u"g", 7},         {u"h", 0x1FFFFFFF},
                  {u"i", 0x20000000}, {u"j", -16777208}, {u"k", 2}};
  for (const auto& E : Expected) EXPECT_EQ(fsToInt(B.Get(E.Name)), E.Value) << UnicodeToUtf8(E.Name);
}

TEST(GraphicsBindings, AScriptDrawsOnABitmapAndSavesIt) {
  const std::string Path = std::string(::testing::TempDir()) + "b2_drawn.bmp";
  // A file left by an earlier run would let LoadFromFile succeed even if SaveToFile wrote nothing.
  std::remove(Path.c_str());
  BindingScript B;
  // With pen and brush both white, the rectangle leaves the 20 by 10 bitmap white before the red
  // line is drawn at y = 5. Pixel (3, 5) lies on that line and must read 255.
  ASSERT_TRUE(B.Run("var Bmp, Back: TBitmap; P: TPicture; px, corner, w, h, pw, tw: Integer;\r\n"
                    "begin Bmp := TBitmap.Create; Bmp.Width := 20; Bmp.Height := 10;\r\n"
                    "  Bmp.Canvas.Brush.Color := clWhite; Bmp.Canvas.Pen.Color := clWhite; Bmp.Canvas.Rectangle(0, 0, 20, 10);\r\n"
                    "  Bmp.Canvas.Pen.Color := clRed; Bmp.Canvas.MoveTo(0, 5); Bmp.Canvas.LineTo(20, 5);\r\n"
                    "  Bmp.Canvas.Pixels[1, 1] := clBlue; px := Bmp.Canvas.Pixels[3, 5]; corner := Bmp.Canvas.Pixels[1, 1];\r\n"
                    "  tw := Bmp.Canvas.TextWidth('WWW'); Bmp.SaveToFile('" + Path + "');\r\n"
                    "  P := TPicture.Create; P.LoadFromFile('" + Path + "'); P.Width := 10; pw := P.Width;\r\n"
                    "  w := Bmp.Width; h := Bmp.Height; P.Free; Bmp.Free; end."));
  EXPECT_EQ(fsToInt(B.Get(u"px")), 255);
  EXPECT_EQ(fsToInt(B.Get(u"corner")), 16711680);
  EXPECT_EQ(fsToInt(B.Get(u"w")), 20);
  EXPECT_EQ(fsToInt(B.Get(u"h")), 10);
  // The exact width depends on the font in use, so the test asks just for a positive number.
  EXPECT_GT(fsToInt(B.Get(u"tw")), 0);
  // The script sets P.Width to 10 after loading, yet reads back 20: the assignment leaves the
  // picture at the width of the loaded bitmap.
  EXPECT_EQ(fsToInt(B.Get(u"pw")), 20);
  std::remove(Path.c_str());
}

TEST(GraphicsBindings, PensBrushesFontsAndAbstractGraphics) {
  BindingScript B;
  ASSERT_TRUE(B.Run("var P: TPen; Br: TBrush; F: TFont; s, m, bs: Integer; fn: String;\r\n"
                    "begin P := TPen.Create; P.Style := psDot; P.Mode := pmXor; P.Width := 3; s := P.Style + P.Width;\r\n"
                    "  m := P.Mode; Br := TBrush.Create; Br.Style := bsCross; bs := Br.Style;\r\n"
                    "  F := TFont.Create; F.Name := 'Arial'; F.Style := fsBold; fn := F.Name;\r\n"
                    "  P.Free; Br.Free; F.Free; end."));
  // Style and Width read back as plain integers, so psDot (2) plus the width 3 makes 5.
  EXPECT_EQ(fsToInt(B.Get(u"s")), 5);
  EXPECT_EQ(fsToInt(B.Get(u"m")), 14);
  EXPECT_EQ(fsToInt(B.Get(u"bs")), 6);
  EXPECT_EQ(UnicodeToUtf8(fsToStr(B.Get(u"fn"))), "Arial");

  BindingScript A;
  // TGraphic is known to the compiler, so the script compiles, and the constructor call raises at
  // run time. Compile and Execute are called apart to show in which of the two steps it fails.
  A.S.SetText(u"var G: TGraphic; begin G := TGraphic.Create; end.");
  ASSERT_TRUE(A.S.Compile());
  EXPECT_THROW(A.S.Execute(), Exception);
}

}  // namespace
