/*
 * Paints the tool bar pictures with canvas calls and puts them into an image list.
 * FillViewerImages gives each index a fresh bitmap filled with the mask colour, lets the matching
 * drawing function paint on it, and adds the result. The drawing functions build on small helpers
 * that set the pen, and for filled shapes the brush, before drawing, so they can be called in any
 * order.
 */
#include "viewer/ViewerIcons.h"

#include <functional>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphic.h"

namespace vemora {

namespace {

// Serves both as the bitmap's fill and as the mask, so a picture that painted with this colour
// would lose those pixels.
constexpr TColor kBack = clFuchsia;

void Solid(TCanvas& c, TColor pen, TColor brush) {
  c.Pen().SetStyle(psSolid);
  c.Pen().SetWidth(1);
  c.Pen().SetColor(pen);
  c.Brush().SetStyle(bsSolid);
  c.Brush().SetColor(brush);
}

// Leaves its width in the pen; Solid sets it back to 1 for the next outline.
void Line(TCanvas& c, int x1, int y1, int x2, int y2, TColor color, int width = 1) {
  c.Pen().SetStyle(psSolid);
  c.Pen().SetWidth(width);
  c.Pen().SetColor(color);
  c.MoveTo(x1, y1);
  c.LineTo(x2, y2);
}

// A sheet of paper with a folded top-right corner.
void Sheet(TCanvas& c, int l, int t, int r, int b) {
  Solid(c, 0x505050, clWhite);
  c.Polygon({{l, t}, {r - 7, t}, {r, t + 7}, {r, b}, {l, b}});
  Solid(c, 0x505050, 0xD8D8D8);
  c.Polygon({{r - 7, t}, {r - 7, t + 7}, {r, t + 7}});
}

void DrawPrint(TCanvas& c) {
  Sheet(c, 9, 2, 23, 13);
  Solid(c, 0x404040, 0xB0B0B0);
  c.Rectangle(3, 12, 29, 25);
  Solid(c, 0x404040, 0x707070);
  c.Rectangle(6, 21, 26, 24);
  Solid(c, 0x505050, clWhite);
  c.Rectangle(8, 23, 24, 30);
  Line(c, 10, 26, 21, 26, 0x909090);
  Solid(c, 0x008000, 0x00C000);
  c.Rectangle(24, 14, 27, 17);
}

// The header band fills the top, with row lines from t + 6 every 5 pixels and column lines from l
// + 8 every 7. For 2, 4, 30, 28 the rows fall at 10, 15, 20, 25 and the columns at 10, 17, 24.
void Grid(TCanvas& c, int l, int t, int r, int b, TColor header) {
  Solid(c, 0x404040, clWhite);
  c.Rectangle(l, t, r, b);
  Solid(c, header, header);
  c.Rectangle(l + 1, t + 1, r - 1, t + 6);
  for (int y = t + 6; y < b - 1; y += 5) Line(c, l + 1, y, r - 2, y, 0xA0A0A0);
  for (int x = l + 8; x < r - 1; x += 7) Line(c, x, t + 1, x, b - 2, 0xA0A0A0);
}

void DrawSpreadsheet(TCanvas& c) {
  Grid(c, 2, 4, 30, 28, 0x1E7B21);
  Solid(c, 0x1E7B21, 0x1E7B21);
  c.Rectangle(16, 17, 22, 21);
}

void DrawWordProcessing(TCanvas& c) {
  Sheet(c, 5, 2, 27, 30);
  Solid(c, 0x9A4A1A, 0xC0602A);
  c.Rectangle(8, 6, 20, 10);
  // A step of 3 flips between odd and even, so long and short lines alternate: 13, 19 and 25 reach
  // x = 23, 16 and 22 reach 20.
  for (int y = 13; y <= 26; y += 3) Line(c, 8, y, y % 2 ? 23 : 20, y, 0x606060);
}

void DrawPdf(TCanvas& c) {
  Sheet(c, 5, 2, 27, 30);
  Solid(c, 0x1010B0, 0x2020D0);
  c.Rectangle(3, 17, 25, 27);
  // Three white bars standing for the format's letters, drawn as shapes only.
  Solid(c, clWhite, clWhite);
  c.Rectangle(6, 19, 9, 25);
  c.Rectangle(12, 19, 15, 25);
  c.Rectangle(18, 19, 21, 25);
  for (int y = 7; y <= 13; y += 3) Line(c, 8, y, 22, y, 0x606060);
}

void Arrow(TCanvas& c, int x, int y, int dx, int dy) {
  // A small filled arrow head pointing along (dx, dy) with its tip at (x, y).
  Solid(c, 0x800000, 0x800000);
  // One direction is 1 or -1 and the other 0. With the tip at (1, 16) and dx = -1 the base stands
  // at x = 5, from y = 12 to 20.
  if (dx != 0) c.Polygon({{x, y}, {x - 4 * dx, y - 4}, {x - 4 * dx, y + 4}});
  else c.Polygon({{x, y}, {x - 4, y - 4 * dy}, {x + 4, y - 4 * dy}});
}

void DrawWholePage(TCanvas& c) {
  Sheet(c, 9, 5, 23, 27);
  for (int y = 10; y <= 22; y += 3) Line(c, 11, y, 20, y, 0x909090);
  Arrow(c, 16, 1, 0, -1);
  Arrow(c, 16, 31, 0, 1);
  Line(c, 16, 2, 16, 4, 0x800000);
  Line(c, 16, 28, 16, 30, 0x800000);
}

void DrawPageWidth(TCanvas& c) {
  Sheet(c, 6, 3, 26, 29);
  for (int y = 8; y <= 24; y += 4) Line(c, 9, y, 23, y, 0x909090);
  Line(c, 3, 16, 29, 16, 0x800000, 2);
  Arrow(c, 1, 16, -1, 0);
  Arrow(c, 31, 16, 1, 0);
}

}  // namespace

void FillViewerImages(TImageList& List) {
  List.Clear();
  for (int i = 0; i < 24; ++i) {
    TBitmap bmp(32, 32);
    TCanvas& c = bmp.Canvas();
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(kBack);
    c.FillRect(TRect{0, 0, 32, 32});
    std::function<void(TCanvas&)> draw;
    switch (i) {
      case viPrint: draw = DrawPrint; break;
      case viSpreadsheet: draw = DrawSpreadsheet; break;
      case viWordProcessing: draw = DrawWordProcessing; break;
      case viPdf: draw = DrawPdf; break;
      case viWholePage: draw = DrawWholePage; break;
      case viPageWidth: draw = DrawPageWidth; break;
      default: break;
    }
    if (draw) draw(c);
    // Undrawn indexes are added too, because an image's position in the list is its index.
    List.AddMasked(bmp, kBack);
  }
}

}  // namespace vemora
