#pragma once
// Fills: the background of a view, highlight or style. Three kinds - a solid or hatched brush,
// a two-colour gradient and a "glass" fill (a colour with a lighter half). A holder changes the
// kind of its fill by replacing the object (frxNewFillOfType), so references to a fill must not
// be kept across a change of kind. Each fill paints itself into a pixel box on a canvas.

#include <cstdint>
#include <memory>

#include "platform/components/Persistent.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/GraphicsObjects.h"

namespace vemora {

class TCanvas;

// Colours (red in the low byte, clNone = no colour) and the brush styles are the graphics
// layer's.
extern const TEnumNames frxBrushStyleNames;

enum TfrxFillType : uint8_t { ftBrush, ftGradient, ftGlass };
extern const TEnumNames frxFillTypeNames;

enum TfrxGradientStyle : uint8_t { gsHorizontal, gsVertical, gsElliptic, gsRectangle, gsVertCenter, gsHorizCenter };
extern const TEnumNames frxGradientStyleNames;

enum TfrxGlassFillOrientation : uint8_t { foVertical, foHorizontal, foVerticalMirror, foHorizontalMirror };
extern const TEnumNames frxGlassFillOrientationNames;

class TfrxCustomFill : public TPersistent {
 public:
  VEMORA_CLASS_INFO(TfrxCustomFill)
  // The attributes in which this fill differs from AFill, each " <Add>.<Name>="value"". A fill
  // of another kind counts as different in every property.
  virtual UnicodeString Diff(const TfrxCustomFill* AFill, UnicodeStringView Add) const = 0;
  // Paints the pixel box (X, Y)-(X1, Y1) on the canvas; the scales are not used by the fills.
  virtual void Draw(TCanvas* ACanvas, int32_t X, int32_t Y, int32_t X1, int32_t Y1, double ScaleX,
                    double ScaleY) const = 0;
};

class TfrxBrushFill : public TfrxCustomFill {
 public:
  VEMORA_CLASS_INFO(TfrxBrushFill)
  TfrxBrushFill() = default;
  // Copies every property from another brush fill; any other source is ignored.
  void Assign(const TPersistent* Source) override;
  UnicodeString Diff(const TfrxCustomFill* AFill, UnicodeStringView Add) const override;
  void Draw(TCanvas* ACanvas, int32_t X, int32_t Y, int32_t X1, int32_t Y1, double ScaleX,
            double ScaleY) const override;

  int32_t BackColor() const { return FBackColor; }
  void SetBackColor(int32_t v) { FBackColor = v; }
  int32_t ForeColor() const { return FForeColor; }
  void SetForeColor(int32_t v) { FForeColor = v; }
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle v) { FStyle = v; }

 private:
  int32_t FBackColor = clNone;
  int32_t FForeColor = 0;
  TBrushStyle FStyle = bsSolid;
};

class TfrxGradientFill : public TfrxCustomFill {
 public:
  VEMORA_CLASS_INFO(TfrxGradientFill)
  TfrxGradientFill() = default;
  void Assign(const TPersistent* Source) override;
  UnicodeString Diff(const TfrxCustomFill* AFill, UnicodeStringView Add) const override;
  void Draw(TCanvas* ACanvas, int32_t X, int32_t Y, int32_t X1, int32_t Y1, double ScaleX,
            double ScaleY) const override;
  // The colour half way from StartColor to EndColor (step 127 of 255 in each channel).
  int32_t GetColor() const;

  int32_t StartColor() const { return FStartColor; }
  void SetStartColor(int32_t v) { FStartColor = v; }
  int32_t EndColor() const { return FEndColor; }
  void SetEndColor(int32_t v) { FEndColor = v; }
  TfrxGradientStyle GradientStyle() const { return FGradientStyle; }
  void SetGradientStyle(TfrxGradientStyle v) { FGradientStyle = v; }

 private:
  int32_t FStartColor = clWhite;
  int32_t FEndColor = 0;
  TfrxGradientStyle FGradientStyle = gsHorizontal;
};

class TfrxGlassFill : public TfrxCustomFill {
 public:
  VEMORA_CLASS_INFO(TfrxGlassFill)
  TfrxGlassFill() = default;
  void Assign(const TPersistent* Source) override;
  UnicodeString Diff(const TfrxCustomFill* AFill, UnicodeStringView Add) const override;
  void Draw(TCanvas* ACanvas, int32_t X, int32_t Y, int32_t X1, int32_t Y1, double ScaleX,
            double ScaleY) const override;

  // Grey at creation, but the declared default is white: a white glass fill is not written
  // and reads back grey.
  int32_t Color() const { return FColor; }
  void SetColor(int32_t v) { FColor = v; }
  double Blend() const { return FBlend; }
  void SetBlend(double v) { FBlend = v; }
  bool Hatch() const { return FHatch; }
  void SetHatch(bool v) { FHatch = v; }
  TfrxGlassFillOrientation Orientation() const { return FOrient; }
  void SetOrientation(TfrxGlassFillOrientation v) { FOrient = v; }

 private:
  int32_t FColor = clGray;
  double FBlend = 0.5;
  bool FHatch = false;
  TfrxGlassFillOrientation FOrient = foHorizontal;
};

// A new fill of the kind with its creation values.
std::unique_ptr<TfrxCustomFill> frxNewFillOfType(TfrxFillType FillType);
// ftGradient for a gradient fill, ftGlass for a glass fill, ftBrush for anything else.
TfrxFillType frxFillTypeOf(const TfrxCustomFill* Fill);
// Replaces Fill by a new fill of FillType when its kind differs; true when it was replaced.
bool frxSwitchFillType(std::unique_ptr<TfrxCustomFill>& Fill, TfrxFillType FillType);
// Switches Fill to Source's kind, then copies Source.
void frxAssignFill(std::unique_ptr<TfrxCustomFill>& Fill, const TfrxCustomFill* Source);
// The colour a holder reports for its fill: a brush fill's BackColor, a gradient's middle
// colour, clNone for a glass fill.
int32_t frxFillColor(const TfrxCustomFill* Fill);

// Attribute text helpers shared by the diff writers: ` Name="value"`.
UnicodeString frxDiffAttr(UnicodeStringView Name, const UnicodeString& Value);
UnicodeString frxDiffInt(UnicodeStringView Name, int64_t Value);
UnicodeString frxDiffBool(UnicodeStringView Name, bool Value);
UnicodeString frxDiffFloat(UnicodeStringView Name, double Value);
UnicodeString frxDiffStr(UnicodeStringView Name, const UnicodeString& Value);  // escaped
// The same appended to a text being built (no temporary strings): the value as it stands /
// escaped / a number in FloatToStr's form.
void frxAppendDiffAttr(UnicodeString& s, UnicodeStringView Name, UnicodeStringView Value);
// "<Prefix><Property>" (Prefix "Fill", Property ".Style"), made only for a difference.
UnicodeString frxDiffName(UnicodeStringView Prefix, UnicodeStringView Property);
void frxAppendDiffStr(UnicodeString& s, UnicodeStringView Name, UnicodeStringView Value);
void frxAppendDiffFloat(UnicodeString& s, UnicodeStringView Name, double Value);

}  // namespace vemora
