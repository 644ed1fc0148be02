/*
 * Draws the preview's toolbar icons in code, as 16 by 16 pictures on a mask colour. Small helpers
 * set pen and brush and draw common shapes, and one function per icon combines them. The first
 * call of frxPreviewButtonImages paints all icons into an image list that later calls share.
 * frxRegisterPreviewButtonStrip offers the same pictures to the resources as one wide bitmap, made
 * from that list when it is requested.
 */
#include "preview/PreviewButtonImages.h"

#include <functional>
#include <memory>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphic.h"
#include "report/Resources.h"

namespace vemora {

namespace {

// Becomes transparent when an icon is added to the list, so no drawing may use it as a visible
// colour.
constexpr TColor kBack = clFuchsia;
constexpr TColor kInk = 0x404040;
// TColor holds red in the lowest byte, so this is red 0x10, green 0x50 and blue 0xB0.
constexpr TColor kBlue = 0xB05010;
constexpr TColor kGreen = 0x208020;

// Sets style, width and colour every time, because the canvas keeps its pen between shapes and a
// thick line would otherwise leak into the next one.
void Pen(TCanvas& c, TColor color, int width = 1) {
  c.Pen().SetStyle(psSolid);
  c.Pen().SetWidth(width);
  c.Pen().SetColor(color);
}

void Solid(TCanvas& c, TColor pen, TColor brush) {
  Pen(c, pen);
  c.Brush().SetStyle(bsSolid);
  c.Brush().SetColor(brush);
}

void Line(TCanvas& c, int x1, int y1, int x2, int y2, TColor color, int width = 1) {
  Pen(c, color, width);
  // LineTo leaves out the end point, so a line from 4 to 9 covers pixels 4 to 8.
  c.MoveTo(x1, y1);
  c.LineTo(x2, y2);
}

// A sheet with a folded top-right corner.
void Sheet(TCanvas& c, int l, int t, int r, int b) {
  Solid(c, kInk, clWhite);
  c.Polygon({{l, t}, {r - 4, t}, {r, t + 4}, {r, b}, {l, b}});
  Solid(c, kInk, 0xD0D0D0);
  c.Polygon({{r - 4, t}, {r - 4, t + 4}, {r, t + 4}});
}

void Open(TCanvas& c) {
  Solid(c, 0x006080, 0x40B0E0);
  c.Polygon({{1, 4}, {6, 4}, {7, 6}, {13, 6}, {13, 13}, {1, 13}});
  Solid(c, 0x006080, 0x80D8F8);
  // The front flap is drawn second so that it covers the lower part of the folder's back.
  c.Polygon({{3, 8}, {15, 8}, {13, 13}, {1, 13}});
}

void Save(TCanvas& c) {
  Solid(c, 0x603010, kBlue);
  c.Rectangle(1, 1, 15, 15);
  Solid(c, kInk, clWhite);
  c.Rectangle(4, 2, 12, 7);
  Solid(c, kInk, 0xC0C0C0);
  c.Rectangle(5, 10, 11, 15);
}

void Print(TCanvas& c) {
  Sheet(c, 4, 1, 12, 7);
  Solid(c, kInk, 0xB0B0B0);
  // The body overlaps the bottom of the sheet above it, and the printed page is drawn over the
  // body in turn, so the order gives the depth.
  c.Rectangle(1, 6, 15, 12);
  Solid(c, kInk, clWhite);
  c.Rectangle(4, 10, 12, 15);
  Solid(c, kGreen, kGreen);
  c.Rectangle(12, 7, 14, 9);
}

// A magnifying glass; Mark draws inside the lens.
void Glass(TCanvas& c, const std::function<void()>& Mark) {
  // The handle goes first so that the lens covers its inner end.
  Line(c, 10, 10, 14, 14, kInk, 3);
  Solid(c, kInk, 0xF8F0E0);
  c.Ellipse(1, 1, 12, 12);
  // Find passes an empty function for a plain lens; calling that without the test would throw.
  if (Mark) Mark();
}

void Find(TCanvas& c) { Glass(c, {}); }

void ZoomIn(TCanvas& c) {
  Glass(c, [&] {
    // Both strokes cover pixels 4 to 8 and cross at (6, 6), the middle of a lens that spans 1 to
    // 11.
    Line(c, 4, 6, 9, 6, kBlue);
    Line(c, 6, 4, 6, 9, kBlue);
  });
}

void ZoomOut(TCanvas& c) {
  Glass(c, [&] { Line(c, 4, 6, 9, 6, kBlue); });
}

void Thumbnails(TCanvas& c) {
  for (int y : {1, 9})
    for (int x : {1, 9}) {
      Solid(c, kInk, clWhite);
      // The right and bottom edges are exclusive, so the squares cover 1 to 6 and 9 to 14 with a
      // gap of two pixels.
      c.Rectangle(x, y, x + 6, y + 6);
    }
}

void PageSettings(TCanvas& c) {
  Sheet(c, 2, 1, 14, 15);
  Pen(c, 0x0000C0);
  // Sheet leaves a grey brush behind; without clearing it the margin frame would be filled and
  // hide the page.
  c.Brush().SetStyle(bsClear);
  c.Rectangle(4, 4, 11, 13);
}

// A triangle pointing left (Dir -1) or right (Dir 1) with its tip at x, optionally with a bar.
void Arrow(TCanvas& c, int x, int Dir, bool Bar) {
  Solid(c, kBlue, kBlue);
  // Dir moves the base away from the tip: tip 5 with Dir -1 puts the base at 10, tip 11 with Dir 1
  // puts it at 6.
  c.Polygon({{x, 8}, {x - 5 * Dir, 3}, {x - 5 * Dir, 13}});
  if (Bar) {
    Solid(c, kBlue, kBlue);
    // The bar stands beyond the tip, from 2 to 4 for the left arrow at 5 and from 12 to 14 for the
    // right arrow at 11.
    const int bx = Dir < 0 ? x - 3 : x + 1;
    c.Rectangle(bx, 3, bx + 2, 14);
  }
}

void Outline(TCanvas& c) {
  Solid(c, kInk, 0xE0E0E0);
  c.Rectangle(1, 1, 6, 5);
  Line(c, 3, 5, 3, 12, kInk);
  Line(c, 3, 8, 8, 8, kInk);
  Line(c, 3, 12, 8, 12, kInk);
  Solid(c, kBlue, kBlue);
  c.Rectangle(8, 6, 15, 10);
  c.Rectangle(8, 10, 15, 14);
}

void BoxWith(TCanvas& c, bool Plus) {
  Solid(c, kInk, clWhite);
  c.Rectangle(3, 3, 13, 13);
  Line(c, 5, 8, 11, 8, kInk);
  if (Plus) Line(c, 8, 5, 8, 11, kInk);
}

void CloseMark(TCanvas& c) {
  Line(c, 4, 4, 12, 12, 0x2020A0, 2);
  Line(c, 12, 4, 4, 12, 0x2020A0, 2);
}

void Edit(TCanvas& c) {
  Solid(c, 0x006080, 0x40C0F0);
  c.Polygon({{11, 1}, {15, 5}, {6, 14}, {2, 10}});
  Solid(c, kInk, 0x80A0C0);
  c.Polygon({{2, 10}, {6, 14}, {1, 15}});
}

void FullScreen(TCanvas& c) {
  Solid(c, kInk, clWhite);
  c.Rectangle(3, 3, 13, 13);
  // The corner triangles come after the box so that they lie over its corners and point outwards.
  Solid(c, kBlue, kBlue);
  c.Polygon({{1, 1}, {6, 1}, {1, 6}});
  c.Polygon({{15, 1}, {10, 1}, {15, 6}});
  c.Polygon({{1, 15}, {6, 15}, {1, 10}});
  c.Polygon({{15, 15}, {10, 15}, {15, 10}});
}

void Email(TCanvas& c) {
  Solid(c, kInk, 0xF0F8FF);
  c.Rectangle(1, 3, 15, 13);
  Line(c, 1, 3, 8, 9, kInk);
  Line(c, 14, 3, 7, 9, kInk);
}

void Pdf(TCanvas& c) {
  Sheet(c, 3, 1, 14, 15);
  Solid(c, 0x1010B0, 0x2020D0);
  // The band starts left of the sheet, at 1 against 3, so it looks like a label laid across the
  // page.
  c.Rectangle(1, 8, 12, 13);
}

}  // namespace

TImageList& frxPreviewButtonImages() {
  static TImageList list = [] {
    TImageList l(16, 16);
    // Each pass adds exactly one picture, so the position in the list equals the pbi value that
    // callers use as the index.
    for (int i = 0; i < pbiCount; ++i) {
      TBitmap bmp(16, 16);
      TCanvas& c = bmp.Canvas();
      c.Brush().SetStyle(bsSolid);
      c.Brush().SetColor(kBack);
      c.FillRect(TRect{0, 0, 16, 16});
      switch (i) {
        case pbiOpen: Open(c); break;
        case pbiSave: Save(c); break;
        case pbiPrint: Print(c); break;
        case pbiFind: Find(c); break;
        case pbiThumbnails: Thumbnails(c); break;
        case pbiPageSettings: PageSettings(c); break;
        case pbiFirst: Arrow(c, 5, -1, true); break;
        case pbiPrior: Arrow(c, 5, -1, false); break;
        case pbiNext: Arrow(c, 11, 1, false); break;
        case pbiLast: Arrow(c, 11, 1, true); break;
        case pbiOutline: Outline(c); break;
        case pbiCollapse: BoxWith(c, false); break;
        case pbiExpand: BoxWith(c, true); break;
        case pbiZoomIn: ZoomIn(c); break;
        case pbiZoomOut: ZoomOut(c); break;
        case pbiClose: CloseMark(c); break;
        case pbiEdit: Edit(c); break;
        case pbiFullScreen: FullScreen(c); break;
        case pbiEmail: Email(c); break;
        case pbiPdf: Pdf(c); break;
        // A value without a drawing still gets its all-transparent picture, which keeps the later
        // indexes in step.
        default: break;
      }
      l.AddMasked(bmp, kBack);
    }
    return l;
  }();
  return list;
}

void frxRegisterPreviewButtonStrip() {
  frxRegisterImageStrip(u"PreviewButtons", [] {
    // Runs when the strip is requested, not at registration, so registering alone draws no icons.
    TImageList& list = frxPreviewButtonImages();
    auto strip = std::make_unique<TBitmap>(list.Width() * list.Count(), list.Height());
    TCanvas& c = strip->Canvas();
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(kBack);
    // The listed icons are transparent around their shapes, so the mask colour has to be laid down
    // again for the strip to carry it.
    c.FillRect(TRect{0, 0, strip->Width(), strip->Height()});
    // Icon i starts at i * 16, so icon 3 lies at x 48.
    for (int i = 0; i < list.Count(); ++i) list.Draw(c, i * list.Width(), 0, i);
    return strip;
  });
}

}  // namespace vemora
