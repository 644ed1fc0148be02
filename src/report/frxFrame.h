#pragma once
// Frames: four side lines and a drop shadow around a view, highlight or style. The frame-wide
// Color, Style and Width set all four lines; a line stores its own value only where it differs
// from the frame's, so templates read the frame's attributes first and the lines' after them.

#include <cstdint>
#include <memory>

#include "platform/components/Persistent.h"

namespace vemora {

class TCanvas;

enum TfrxFrameStyle : uint8_t { fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble, fsAltDot, fsSquare };
extern const TEnumNames frxFrameStyleNames;

// Sides of a frame; TfrxFrameTypes is the set as one byte: ftLeft 1, ftRight 2, ftTop 4, ftBottom 8.
enum TfrxFrameType : uint8_t { ftLeft, ftRight, ftTop, ftBottom };
using TfrxFrameTypes = uint8_t;
extern const TEnumNames frxFrameTypeNames;
constexpr TfrxFrameTypes frxFrameTypeBit(TfrxFrameType t) { return static_cast<TfrxFrameTypes>(1u << t); }

class TfrxFrame;

// One side of a frame.
class TfrxFrameLine : public TPersistent {
 public:
  VEMORA_CLASS_INFO(TfrxFrameLine)
  explicit TfrxFrameLine(TfrxFrame* AFrame);
  // Copies Color, Style and Width from another line; any other source is ignored.
  void Assign(const TPersistent* Source) override;
  // The line's attributes under LineName (" <LineName>.Color=..."): a value is written when its
  // frame-wide counterpart changed (the flag) and the line's own value differs from its frame's,
  // or when it did not change and the line differs from ALine.
  UnicodeString Diff(const TfrxFrameLine* ALine, UnicodeStringView LineName, bool ColorChanged,
                     bool StyleChanged, bool WidthChanged) const;

  TfrxFrame* Frame() const { return FFrame; }
  int32_t Color() const { return FColor; }
  void SetColor(int32_t v) { FColor = v; }
  TfrxFrameStyle Style() const { return FStyle; }
  void SetStyle(TfrxFrameStyle v) { FStyle = v; }
  double Width() const { return FWidth; }
  void SetWidth(double v) { FWidth = v; }
  // Stored only where the line differs from its frame.
  bool IsColorStored() const;
  bool IsStyleStored() const;
  bool IsWidthStored() const;

 private:
  TfrxFrame* FFrame;
  int32_t FColor = 0;
  TfrxFrameStyle FStyle = fsSolid;
  double FWidth = 1.0;
};

class TfrxFrame : public TPersistent {
 public:
  VEMORA_CLASS_INFO(TfrxFrame)
  TfrxFrame();
  ~TfrxFrame() override;
  // Copies the frame-wide values (without touching the lines), then each line from Source's.
  void Assign(const TPersistent* Source) override;
  // The attributes in which this frame differs from AFrame, under the fixed prefix "Frame":
  // Color, DropShadow, ShadowColor, ShadowWidth, Style, Typ, Width, then the four lines.
  UnicodeString Diff(const TfrxFrame* AFrame) const;
  // Draws the drop shadow (outside the box, to the right and below) and the sides in Typ around
  // the pixel box (FX, FY)-(FX1, FY1). ScaleX sizes the side lines, ScaleY the lower shadow.
  void Draw(TCanvas* Canvas, int32_t FX, int32_t FY, int32_t FX1, int32_t FY1, double ScaleX,
            double ScaleY) const;

  TfrxFrameLine* LeftLine() const { return &FLeftLine; }
  TfrxFrameLine* TopLine() const { return &FTopLine; }
  TfrxFrameLine* RightLine() const { return &FRightLine; }
  TfrxFrameLine* BottomLine() const { return &FBottomLine; }
  // Writing a line copies the given one into it.
  void SetLeftLine(TfrxFrameLine* v) { FLeftLine.Assign(v); }
  void SetTopLine(TfrxFrameLine* v) { FTopLine.Assign(v); }
  void SetRightLine(TfrxFrameLine* v) { FRightLine.Assign(v); }
  void SetBottomLine(TfrxFrameLine* v) { FBottomLine.Assign(v); }

  int32_t Color() const { return FColor; }
  // Also sets the colour of all four lines.
  void SetColor(int32_t v);
  bool DropShadow() const { return FDropShadow; }
  void SetDropShadow(bool v) { FDropShadow = v; }
  double ShadowWidth() const { return FShadowWidth; }
  void SetShadowWidth(double v) { FShadowWidth = v; }
  int32_t ShadowColor() const { return FShadowColor; }
  void SetShadowColor(int32_t v) { FShadowColor = v; }
  TfrxFrameStyle Style() const { return FStyle; }
  // Also sets the style of all four lines.
  void SetStyle(TfrxFrameStyle v);
  TfrxFrameTypes Typ() const { return FTyp; }
  void SetTyp(TfrxFrameTypes v) { FTyp = v; }
  double Width() const { return FWidth; }
  // Also sets the width of all four lines.
  void SetWidth(double v);

  bool IsShadowWidthStored() const { return FShadowWidth != 4.0; }
  bool IsTypStored() const { return FTyp != 0; }
  bool IsWidthStored() const { return FWidth != 1.0; }

 private:
  // Held in place: every view and highlight has a frame, and four separate blocks per frame
  // made building and freeing prepared pages mostly allocator work.
  mutable TfrxFrameLine FLeftLine{this}, FTopLine{this}, FRightLine{this}, FBottomLine{this};
  int32_t FColor = 0;
  bool FDropShadow = false;
  double FShadowWidth = 4.0;
  int32_t FShadowColor = 0;
  TfrxFrameStyle FStyle = fsSolid;
  TfrxFrameTypes FTyp = 0;
  double FWidth = 1.0;
};

// A line of w pixels drawn as w parallel one-pixel lines with the canvas pen (w = 0 counts as 1):
// offsets from -(w div 2) across the line's minor axis.
void frxDrawThickLine(TCanvas& Canvas, int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t w);

}  // namespace vemora
