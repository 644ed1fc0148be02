// Drawing of the check box view's marks.

#include "platform/graphics/Canvas.h"
#include "report/frxCheckBox.h"

namespace vemora {

namespace {

constexpr uint8_t SYMBOL_CHARSET_CODE = 2;

}  // namespace

// Reads FCanvas and the FX to FY1 rectangle, so Draw calls it only after BeginDraw.
void TfrxCheckBoxView::DrawCharMark(bool Check) {
  // A Wingdings character: FC is the check mark, FB the cross.
  TCanvas& C = *FCanvas;
  const int32_t L = FX, T = FY, R = FX1, B = FY1;
  C.Font().SetName(u"Wingdings");
  C.Font().SetColor(FCheckColor);
  C.Font().SetStyle(0);
  // A negative height sets the character height rather than the cell height: a box 19 pixels high
  // gives -19.
  C.Font().SetHeight(-(B - T));
  C.Font().SetCharset(SYMBOL_CHARSET_CODE);
  const UnicodeString mark(1, Check ? char16_t(0xFC) : char16_t(0xFB));
  // The clear brush and transparent mode keep the background drawn earlier visible around the
  // mark.
  C.Brush().SetStyle(bsClear);
  C.SetBkMode(bkTransparent);
  const int32_t w = C.TextWidth(mark);
  // Centres the mark: with L 100, R 120 and w 14 the text starts at 103. The width must be
  // measured after the font is set.
  C.TextRect(TRect{L, T, R, B}, L + (R - L - w) / 2, T, mark);
}

void TfrxCheckBoxView::Draw(TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) {
  BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  DrawBackground();
  const int32_t L = FX, T = FY, R = FX1, B = FY1;
  auto solidPen = [&] {
    TPen& pen = Canvas->Pen();
    pen.SetGeometric(pecRound);
    pen.SetMode(pmCopy);
    pen.SetStyle(psSolid);
    pen.SetWidth(1);
    pen.SetColor(FCheckColor);
  };
  // In a box from 0 to 19 this line runs from (3, 9) to (17, 9), and the plus adds (9, 3) to (9,
  // 17).
  auto horizontal = [&] { DrawThickLine(L + 3, T + (B - T) / 2, R - 2, T + (B - T) / 2, FFrameWidth); };
  auto lineCross = [&] {
    solidPen();
    DrawThickLine(L, T, R, B, FFrameWidth);
    DrawThickLine(L, B, R, T, FFrameWidth);
  };
  if (FChecked) {
    switch (FCheckStyle) {
      case csCross: DrawCharMark(false); break;
      case csCheck: DrawCharMark(true); break;
      case csLineCross: lineCross(); break;
      case csPlus:
        solidPen();
        horizontal();
        DrawThickLine(L + (R - L) / 2, T + 3, L + (R - L) / 2, B - 2, FFrameWidth);
        break;
    }
  } else {
    switch (FUncheckStyle) {
      case usEmpty: break;
      case usCross: DrawCharMark(false); break;
      case usLineCross: lineCross(); break;
      case usMinus:
        solidPen();
        horizontal();
        break;
    }
  }
  // Drawn last, so the frame lies over the ends of a line cross that reach the corners.
  DrawFrame();
}

}  // namespace vemora
