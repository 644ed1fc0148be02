/*
 * Draws text, lines and rectangles in device units through a QPainter that it borrows. SetPainter
 * has to bind one first; without it nothing is drawn or measured, though the pen position is still
 * tracked. Text, line and outline calls wrap their painter changes in save and restore, so only
 * SaveDC, RestoreDC and IntersectClipRect change painter state for later calls.
 */
#include "platform/printers/DeviceCanvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include "platform/forms/QtText_p.h"

namespace vemora {

int TDeviceFont::PixelHeight() const {
  // MulDiv rounding of the platform: Size * PixelsPerInch / 72, halves away from zero.
  const int64_t num = static_cast<int64_t>(Size) * PixelsPerInch;
  // Division truncates toward zero, so half of 72 is added with the sign of num: 10 points at 96
  // gives (960 + 36) / 72 = 13.
  const int64_t h = (num >= 0 ? num + 36 : num - 36) / 72;
  return h < 1 ? 1 : static_cast<int>(h);
}

void TDeviceCanvas::SetPainter(QPainter* painter) {
  FPainter = painter;
  // Levels counted on the former painter mean nothing on the new one.
  FSaveLevel = 0;
}

void TDeviceCanvas::SetFont(const TDeviceFont& font) {
  FFont = font;
  Changed();
}

void TDeviceCanvas::ApplyFont() {
  // Runs before the size is computed, so an override can still adjust FFont, which callers may
  // also have edited through Font() unnoticed.
  Changed();
  QFont f(MapFontFamily(ToQString(FFont.Name)));
  f.setPixelSize(FFont.PixelHeight());
  f.setBold(FFont.Style & dfsBold);
  f.setItalic(FFont.Style & dfsItalic);
  f.setUnderline(FFont.Style & dfsUnderline);
  f.setStrikeOut(FFont.Style & dfsStrikeOut);
  f.setKerning(false);
  FPainter->setFont(f);
  FPainter->setPen(ToQColor(FFont.Color));
}

void TDeviceCanvas::TextOut(int x, int y, const UnicodeString& text) {
  if (FPainter == nullptr) return;
  FPainter->save();
  ApplyFont();
  const QFontMetrics fm(FPainter->font(), FPainter->device());
  // drawText places the baseline, hence the shift by the ascent.
  FPainter->drawText(QPoint(x, y + fm.ascent()), ToQString(text));
  FPainter->restore();
}

int TDeviceCanvas::TextWidth(const UnicodeString& text) {
  if (FPainter == nullptr) return 0;
  FPainter->save();
  ApplyFont();
  const QFontMetrics fm(FPainter->font(), FPainter->device());
  const int w = fm.horizontalAdvance(ToQString(text));
  FPainter->restore();
  return w;
}

int TDeviceCanvas::TextHeight(const UnicodeString&) {
  if (FPainter == nullptr) return 0;
  FPainter->save();
  ApplyFont();
  const QFontMetrics fm(FPainter->font(), FPainter->device());
  const int h = fm.height();
  FPainter->restore();
  return h;
}

void TDeviceCanvas::MoveTo(int x, int y) {
  FPenX = x;
  FPenY = y;
}

void TDeviceCanvas::LineTo(int x, int y) {
  if (FPainter != nullptr) {
    FPainter->save();
    FPainter->setPen(QPen(ToQColor(PenColor), PenWidth));
    FPainter->drawLine(FPenX, FPenY, x, y);
    FPainter->restore();
  }
  FPenX = x;
  FPenY = y;
}

void TDeviceCanvas::Rectangle(int left, int top, int right, int bottom) {
  if (FPainter == nullptr || right <= left || bottom <= top) return;
  FPainter->save();
  if (!BrushClear) FPainter->fillRect(QRect(left, top, right - left, bottom - top), ToQColor(BrushColor));
  FPainter->setPen(QPen(ToQColor(PenColor), PenWidth));
  FPainter->setBrush(Qt::NoBrush);
  // The outline covers one pixel more than the QRect's width: left 10, right 20 gives width 9 and
  // edges at 10 and 19.
  FPainter->drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
  FPainter->restore();
}

void TDeviceCanvas::FillRect(int left, int top, int right, int bottom) {
  if (FPainter == nullptr || right <= left || bottom <= top) return;
  FPainter->fillRect(QRect(left, top, right - left, bottom - top), ToQColor(BrushColor));
}

int TDeviceCanvas::SaveDC() {
  if (FPainter == nullptr) return 0;
  FPainter->save();
  return ++FSaveLevel;
}

void TDeviceCanvas::RestoreDC(int level) {
  if (FPainter == nullptr) return;
  // At level 3, both -1 and 3 give target 2; the loop never goes below 0.
  const int target = level < 0 ? FSaveLevel + level : level - 1;
  while (FSaveLevel > target && FSaveLevel > 0) {
    FPainter->restore();
    --FSaveLevel;
  }
}

void TDeviceCanvas::IntersectClipRect(int left, int top, int right, int bottom) {
  if (FPainter == nullptr) return;
  // The first clip replaces, later ones narrow: 0 to 100, then 50 to 200, leaves 50 to 100.
  FPainter->setClipRect(QRect(left, top, std::max(0, right - left), std::max(0, bottom - top)),
                        FPainter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

}  // namespace vemora
