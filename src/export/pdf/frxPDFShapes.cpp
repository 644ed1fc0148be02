// Lines, shapes and check boxes as vector paths. They draw their outlines themselves (no view
// frame) and leave colour, width, dash and join in force for the next object, which sets its own.

#include <cmath>

#include "export/pdf/frxExportPDF.h"
#include "report/frxCheckBox.h"
#include "report/frxLineView.h"
#include "report/frxView.h"

namespace vemora {

namespace {

// S only strokes the path, B fills and strokes it. With clNone the fill colour set before the path
// is therefore never used.
const char* PaintOp(int32_t Color) { return Color == clNone ? "S" : "B"; }

}  // namespace

// xL, yT, xR and yB are not computed here: they must already hold this line's edges as page
// coordinate text when the method is called.
void TfrxPDFExport::WriteLine(TfrxCustomLineView* Line) {
  TfrxFrame* f = Line->Frame();
  const double L = Line->AbsLeft(), T = Line->AbsTop(), W = Line->Width(), H = Line->Height();
  const double FW = f->Width();
  const std::string fc = ColorText(f->Color());
  WriteAnsiLn(*OutStream, DashPattern(f->Style(), FW));
  const std::string width = FloatText(0.75 * FW);
  auto stroke = [&](const std::string& x1, const std::string& y1, const std::string& x2, const std::string& y2) {
    WriteAnsi(*OutStream, fc + " RG\r\n" + width + " w\r\n" + x1 + " " + y1 + " m\r\n" + x2 + " " + y2 + " l\r\nS\r\n");
  };
  // A double line is two strokes, one unit to either side of the axis, so at T = 50 a horizontal
  // one runs at 49 and 51.
  if (f->Style() != fsDouble) {
    stroke(xL, yT, xR, yB);
  } else if (H == 0) {
    stroke(xL, YText(T + 1), xR, YText(T + 1));
    stroke(xL, YText(T - 1), xR, YText(T - 1));
  } else if (W == 0) {
    stroke(XText(L + 1), yT, XText(L + 1), yB);
    stroke(XText(L - 1), yT, XText(L - 1), yB);
  }
  // WriteArrow calculates with numbers, not text, so the ends are converted to points here. PDF's
  // y axis points up, hence the subtraction: with a page height of 842 and a top margin of 28, y =
  // 100 becomes 842 - 28 - 75 = 739.
  auto px = [&](double x) { return FMarginLeft + 0.75 * x; };
  auto py = [&](double y) { return FHeight - FMarginTop - 0.75 * y; };
  // The arrow's tip is the second point, so the start arrow is passed the line's ends in reverse.
  if (Line->ArrowStart()) WriteArrow(px(L + W), py(T + H), px(L), py(T));
  if (Line->ArrowEnd()) WriteArrow(px(L), py(T), px(L + W), py(T + H));
}

// Draws an arrowhead with its tip at (x2, y2), all in page points. The base lies d back along the
// line, with a corner e to each side, so the head is 2e wide. FView must be the line being
// written, as the cast is unchecked. Stroke colour and width are not set here but taken from what
// is in force in the content.
void TfrxPDFExport::WriteArrow(double x1, double y1, double x2, double y2) {
  auto* line = static_cast<TfrxCustomLineView*>(FView);
  TfrxFrame* f = line->Frame();
  const double d = 0.75 * line->ArrowLength(), e = 0.75 * line->ArrowWidth();
  double p1x, p1y, p2x, p2y;
  // The slope divides by x2 - x1, so a vertical line takes the other branch.
  if (std::fabs(x2 - x1) > 0) {
    // The base point lies where the line y = k * x + b0 meets the circle of radius d around the
    // tip. Putting the line into the circle's equation gives v * h * h + u * h + c0 = 0 for its x
    // coordinate h.
    const double k = (y2 - y1) / (x2 - x1);
    const double b0 = (x2 * y1 - x1 * y2) / (x2 - x1);
    const double u = 2 * (k * (b0 - y2) - x2);
    const double v = k * k + 1;
    const double c0 = x2 * x2 + y2 * y2 - d * d + b0 * b0 - 2 * y2 * b0;
    const double q = u * u - 4 * v * c0;
    double h = (-u + std::sqrt(q)) / (2 * v);
    // The circle cuts the line on both sides of the tip, and the root between the two ends is
    // wanted. From (0, 0) to (100, 0) with d = 10 the first root is 110, beyond both ends, so the
    // second, 90, is taken.
    if ((h > x1 && h > x2) || (h < x1 && h < x2)) h = (-u - std::sqrt(q)) / (2 * v);
    const double g = k * h + b0;
    if (y1 != y2) {
      // The corners are offset at right angles to the line: (sin a, -cos a) is the unit normal of
      // the direction (cos a, sin a).
      const double a = std::atan(k);
      p1x = h + e * std::sin(a);
      p1y = g - e * std::cos(a);
      p2x = h - e * std::sin(a);
      p2y = g + e * std::cos(a);
    } else {
      p1x = h;
      p1y = g - e;
      p2x = h;
      p2y = g + e;
    }
  } else {
    // The same choice without a slope: from y1 = 700 down to y2 = 600 with d = 10, 590 lies past
    // the tip, so the base goes to 610.
    double g = y2 - d;
    if ((g > y1 && g > y2) || (g < y1 && g < y2)) g = y2 + d;
    p1x = x2 - e;
    p1y = g;
    p2x = x2 + e;
    p2y = g;
  }
  WriteAnsiLn(*OutStream, DashPattern(f->Style(), f->Width()));
  WriteAnsiLn(*OutStream, FloatText(p1x) + " " + FloatText(p1y) + " m\r\n" + FloatText(x2) + " " + FloatText(y2) +
                              " l\r\n" + FloatText(p2x) + " " + FloatText(p2y) + " l");
  // The path runs corner, tip, corner. For a solid arrow, b closes it into a triangle, then fills
  // and strokes it; S leaves an open V.
  if (line->ArrowSolid())
    WriteAnsiLn(*OutStream, "1 j\r\n" + ColorText(f->Color()) + " rg\r\nb");
  else
    WriteAnsiLn(*OutStream, "S");
}

void TfrxPDFExport::WriteShape(TfrxShapeView* Shape) {
  TfrxFrame* f = Shape->Frame();
  const double L = Shape->AbsLeft(), T = Shape->AbsTop(), W = Shape->Width(), H = Shape->Height();
  const double FW = f->Width();
  const int32_t color = Shape->Color();
  const std::string fc = ColorText(f->Color());
  const std::string width = FloatText(0.75 * FW);
  // Leaves before anything is written, since WriteRoundRect sets dash, colours and width itself.
  if (Shape->Shape() == skRoundRectangle) {
    WriteRoundRect(Shape);
    return;
  }
  WriteAnsiLn(*OutStream, DashPattern(f->Style(), FW));
  auto head = [&] { WriteAnsiLn(*OutStream, fc + " RG\r\n" + width + " w\r\n" + ColorText(color) + " rg"); };
  auto paint = [&] { WriteAnsi(*OutStream, std::string(PaintOp(color)) + "\r\n"); };
  auto pt = [&](double x, double y) { return XText(x) + " " + YText(y); };
  switch (Shape->Shape()) {
    case skRectangle:
      // The re operator takes the lower left corner and the size, hence yB rather than yT.
      WriteAnsi(*OutStream, fc + " RG\r\n" + width + " w\r\n" + ColorText(color) + " rg\r\n" + xL + " " + yB +
                                " \r\n" + wS + " " + hS + " re\r\n");
      paint();
      break;
    // The diagonals are open lines, so they set no fill colour and are stroked whatever the
    // shape's colour.
    case skDiagonal1:
      WriteAnsi(*OutStream, fc + " RG\r\n" + width + " w\r\n" + xL + " " + yB + " m\r\n" + xR + " " + yT + " l\r\nS\r\n");
      break;
    case skDiagonal2:
      WriteAnsi(*OutStream, fc + " RG\r\n" + width + " w\r\n" + xL + " " + yT + " m\r\n" + xR + " " + yB + " l\r\nS\r\n");
      break;
    case skDiamond:
      head();
      WriteAnsiLn(*OutStream, pt(L + W / 2, T) + " m " + pt(L + W, T + H / 2) + " l " + pt(L + W / 2, T + H) + " l " +
                                  pt(L, T + H / 2) + " l " + pt(L + W / 2, T) + " l");
      paint();
      break;
    case skTriangle:
      head();
      WriteAnsiLn(*OutStream, pt(L + W / 2, T) + " m " + pt(L + W, T + H) + " l " + pt(L, T + H) + " l " +
                                  pt(L + W / 2, T) + " l");
      paint();
      break;
    case skEllipse: {
      head();
      const double rx = W / 2, ry = H / 2;
      // A quarter ellipse is drawn as one Bezier curve whose control points lie about 0.5523 of
      // the radius from its ends; k1 is 1 plus that and k0 is 1 minus it, measured from the left
      // or top edge. With rx = 50 they fall at about 77.6 and 22.4. The four curves run from the
      // right middle through bottom, left and top back to the start.
      const double k1 = 1.5522847498, k0 = 0.4477152501999999;
      WriteAnsiLn(*OutStream, pt(L + 2 * rx, T + ry) + " m");
      WriteAnsiLn(*OutStream, pt(L + 2 * rx, T + ry * k1) + " " + pt(L + rx * k1, T + 2 * ry) + " " +
                                  pt(L + rx, T + 2 * ry) + " c");
      WriteAnsiLn(*OutStream, pt(L + rx * k0, T + 2 * ry) + " " + pt(L, T + ry * k1) + " " + pt(L, T + ry) + " c");
      WriteAnsiLn(*OutStream, pt(L, T + ry * k0) + " " + pt(L + rx * k0, T) + " " + pt(L + rx, T) + " c");
      WriteAnsiLn(*OutStream, pt(L + rx * k1, T) + " " + pt(L + 2 * rx, T + ry * k0) + " " + pt(L + 2 * rx, T + ry) +
                                  " c");
      paint();
      break;
    }
    default: break;
  }
}

void TfrxPDFExport::WriteRoundRect(TfrxShapeView* Shape) {
  TfrxFrame* f = Shape->Frame();
  const double L = Shape->AbsLeft(), T = Shape->AbsTop();
  const double R = L + Shape->Width(), B = T + Shape->Height();
  // The corner radius in report units: a Curve of 5 gives 18.7, and 0 stands for the default, the
  // same radius as a Curve of 2.
  const double a = Shape->Curve() != 0 ? Shape->Curve() * 3.74 : 7.48;
  // The control points sit halfway between the end of the straight edge and the corner, which
  // gives a slightly flatter curve than a true circle.
  const double b = a / 2;
  WriteOp(DashPattern(f->Style(), f->Width()), "");
  WriteOp(ColorText(f->Color()), "RG");
  WriteOp(FloatText(0.75 * f->Width()), "w");
  WriteOp(ColorText(Shape->Color()), "rg");
  // The outline runs along the bottom to the right, up, back along the top and down. Each piece
  // must start where the last one ended, and the last curve returns to this point.
  MoveTo(L + a, B);
  LineTo(R - a, B);
  CurveTo(R - b, B, R, B - b, R, B - a);
  LineTo(R, T + a);
  CurveTo(R, T + b, R - b, T, R - a, T);
  LineTo(L + a, T);
  CurveTo(L + b, T, L, T + b, L, T + a);
  LineTo(L, B - a);
  CurveTo(L, B - b, L + b, B, L + a, B);
  WriteOp("", PaintOp(Shape->Color()));
}

void TfrxPDFExport::WriteCheckBox(TfrxCheckBoxView* View) {
  TfrxFrame* f = View->Frame();
  const double L = View->AbsLeft(), T = View->AbsTop(), W = View->Width(), H = View->Height();
  const double FW = f->Width();
  const int32_t color = View->Color();
  // The previous object's dash pattern is still in force, so it is reset for the mark to be drawn
  // in solid lines.
  WriteAnsiLn(*OutStream, "[] 0 d");
  WriteAnsiLn(*OutStream, ColorText(View->CheckColor()) + " RG\r\n" + FloatText(1.5 * FW) + " w " + ColorText(color) +
                              " rg");
  // Cross and tick are laid out from a centred square half as large as the shorter side: a box of
  // 20 by 16 gives s = 8, mx = 6 and my = 4.
  const double s = std::min(W, H) / 2;
  const double mx = (W - s) / 2, my = (H - s) / 2;
  auto pt = [&](double x, double y) { return XText(x) + " " + YText(y); };
  const bool checked = View->Checked();
  const TfrxCheckStyle cs = View->CheckStyle();
  const TfrxUncheckStyle us = View->UncheckStyle();
  std::string mark;
  if ((checked && cs == csCross) || (!checked && us == usCross)) {
    // This width replaces the one set above, and 2 J makes the ends project past the end points.
    mark = FloatText(4.5 * FW) + " w 2 J " + pt(L + mx, T + my) + " m " + pt(L + W - mx, T + H - my) + " l " +
           pt(L + W - mx, T + my) + " m " + pt(L + mx, T + H - my) + " l ";
  } else if (checked && cs == csCheck) {
    // The stroke grows with the box's height. In the 20 by 16 box the tick goes from (6, 8) down
    // to (8.67, 12) and up to (14, 2), a quarter of s above the square.
    mark = FloatText(0.75 * FW * H / 10) + " w 2 J " + pt(L + mx, T + H / 2) + " m " + pt(L + mx + s / 3, T + H - my) +
           " l " + pt(L + mx + s, T + my - s / 4) + " l ";
  } else if ((checked && cs == csLineCross) || (!checked && us == usLineCross)) {
    mark = xL + " " + yT + " m " + pt(L + W, T + H) + " l " + XText(L + W) + " " + yT + " m " + xL + " " +
           YText(T + H) + " l ";
  } else if (checked && cs == csPlus) {
    mark = pt(L + 4, T + H / 2) + " m " + pt(L + W - 4, T + H / 2) + " l " + pt(L + W / 2, T + 4) + " m " +
           pt(L + W / 2, T + H - 4) + " l ";
  } else if (!checked && us == usMinus) {
    mark = pt(L + 4, T + H / 2) + " m " + pt(L + W - 4, T + H / 2) + " l ";
  }
  // Some states have no mark, such as an unchecked box whose style is none of cross, line cross
  // and minus. A paint operator is written only when there is a path for it.
  if (!mark.empty()) {
    WriteAnsiLn(*OutStream, mark);
    WriteAnsi(*OutStream, std::string(PaintOp(color)) + "\r\n");
  }

  // Each side present in the bit set is drawn with its own colour, style and width, independent of
  // the mark's settings.
  const TfrxFrameTypes typ = f->Typ();
  auto side = [&](TfrxFrameLine* fl, double x1, double y1, double x2, double y2) {
    WriteFrameLine(fl->Color(), fl->Style(), fl->Width(), XText(x1), YText(y1), XText(x2), YText(y2));
  };
  if (typ & frxFrameTypeBit(ftTop)) {
    TfrxFrameLine* fl = f->TopLine();
    side(fl, L, T, L + W, T);
    // The second line of a double side lies outside the box by the line's width plus 2 and is
    // longer by as much at both ends, so that neighbouring double sides of equal width meet at the
    // corners. With width 1 the top one runs from L - 3 to L + W + 3 at T - 3.
    const double o = fl->Width() + 2;
    if (fl->Style() == fsDouble) side(fl, L - o, T - o, L + W + o, T - o);
  }
  if (typ & frxFrameTypeBit(ftRight)) {
    TfrxFrameLine* fl = f->RightLine();
    side(fl, L + W, T, L + W, T + H);
    const double o = fl->Width() + 2;
    if (fl->Style() == fsDouble) side(fl, L + W + o, T - o, L + W + o, T + H + o);
  }
  if (typ & frxFrameTypeBit(ftBottom)) {
    TfrxFrameLine* fl = f->BottomLine();
    side(fl, L, T + H, L + W, T + H);
    const double o = fl->Width() + 2;
    if (fl->Style() == fsDouble) side(fl, L - o, T + H + o, L + W + o, T + H + o);
  }
  if (typ & frxFrameTypeBit(ftLeft)) {
    TfrxFrameLine* fl = f->LeftLine();
    side(fl, L, T, L, T + H);
    const double o = fl->Width() + 2;
    if (fl->Style() == fsDouble) side(fl, L - o, T - o, L - o, T + H + o);
  }
}

}  // namespace vemora
