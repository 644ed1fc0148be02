/*
 * Turns fills into difference text and keeps a holder's fill of the right kind. Each Diff compares
 * its fill with another and appends one attribute per differing property through the frxDiff
 * helpers; float values pass through a per-thread text cache. The kind functions work on a
 * holder's unique_ptr: frxAssignFill first lets frxSwitchFillType replace the object if the kinds
 * differ, then calls the virtual Assign, which copies nothing between different kinds. The class
 * information declares the properties with their names, accessors and, for some, defaults.
 */
#include "report/frxFill.h"

#include <array>
#include <cstring>
#include <typeinfo>

#include "platform/components/Font.h"
#include "platform/rtl/SysUtils.h"
#include "report/XMLText.h"

namespace vemora {

const TEnumNames frxBrushStyleNames = {u"bsSolid",     u"bsClear",     u"bsHorizontal", u"bsVertical",
                                       u"bsFDiagonal", u"bsBDiagonal", u"bsCross",      u"bsDiagCross"};
const TEnumNames frxFillTypeNames = {u"ftBrush", u"ftGradient", u"ftGlass"};
const TEnumNames frxGradientStyleNames = {u"gsHorizontal", u"gsVertical",   u"gsElliptic",
                                          u"gsRectangle",  u"gsVertCenter", u"gsHorizCenter"};
const TEnumNames frxGlassFillOrientationNames = {u"foVertical", u"foHorizontal", u"foVerticalMirror",
                                                 u"foHorizontalMirror"};

// ---- diff attribute helpers ------------------------------------------------------------------

namespace {

void AppendAttrStart(UnicodeString& s, UnicodeStringView Name) {
  s += u' ';
  s += Name;
  s += u"=\"";
}

// FloatToStr of values written in difference texts. Positions and sizes repeat from row to row
// and page to page, so the last texts are kept per thread, keyed on the value's bits and the
// decimal separator, which is all the text depends on.
const UnicodeString& FloatText(double Value) {
  struct TEntry {
    uint64_t Bits = 0;
    char16_t Separator = 0;
    UnicodeString Text;
  };
  // The slot is the top 6 bits of the multiplied key (64 - 58 = 6), which gives 0 to 63 and fits
  // the 64 entries exactly. A change of the array size needs a change of the shift too.
  thread_local std::array<TEntry, 64> cache;
  uint64_t bits;
  // The bits are compared rather than the number: 0.0 and -0.0 get separate entries, and a NaN can
  // match its own entry, which == would refuse.
  std::memcpy(&bits, &Value, sizeof bits);
  const char16_t separator = FormatSettings().DecimalSeparator;
  TEntry& e = cache[(bits * 0x9E3779B97F4A7C15ull) >> 58];
  // An empty text marks an unused entry: FloatToStr never gives one.
  if (e.Text.empty() || e.Bits != bits || e.Separator != separator) {
    // A collision overwrites the slot, so the returned reference holds good until a later call on
    // the same thread lands there with another key. The callers here copy the text at once.
    e.Text = FloatToStr(Value);
    e.Bits = bits;
    e.Separator = separator;
  }
  return e.Text;
}

}  // namespace

UnicodeString frxDiffName(UnicodeStringView Prefix, UnicodeStringView Property) {
  UnicodeString n(Prefix);
  n += Property;
  return n;
}

// Value goes in unescaped, which suits numbers. Text that may hold quotes has to go through
// frxAppendDiffStr, or it could end the attribute early.
void frxAppendDiffAttr(UnicodeString& s, UnicodeStringView Name, UnicodeStringView Value) {
  AppendAttrStart(s, Name);
  s += Value;
  s += u'"';
}

void frxAppendDiffStr(UnicodeString& s, UnicodeStringView Name, UnicodeStringView Value) {
  AppendAttrStart(s, Name);
  frxAppendEscapedXMLChars(s, Value);
  s += u'"';
}

void frxAppendDiffFloat(UnicodeString& s, UnicodeStringView Name, double Value) {
  frxAppendDiffAttr(s, Name, FloatText(Value));
}

UnicodeString frxDiffAttr(UnicodeStringView Name, const UnicodeString& Value) {
  UnicodeString s;
  frxAppendDiffAttr(s, Name, Value);
  return s;
}

UnicodeString frxDiffInt(UnicodeStringView Name, int64_t Value) { return frxDiffAttr(Name, IntToStr(Value)); }
UnicodeString frxDiffBool(UnicodeStringView Name, bool Value) { return frxDiffAttr(Name, Value ? u"1" : u"0"); }
UnicodeString frxDiffFloat(UnicodeStringView Name, double Value) { return frxDiffAttr(Name, FloatText(Value)); }
UnicodeString frxDiffStr(UnicodeStringView Name, const UnicodeString& Value) {
  UnicodeString s;
  frxAppendDiffStr(s, Name, Value);
  return s;
}

// ---- class information -----------------------------------------------------------------------

const TClassInfo& TfrxCustomFill::StaticClassInfo() {
  // Built on the first call and kept for the life of the program. The parent's information is an
  // argument, so it is complete before the builder starts.
  static const TClassInfo* info =
      TClassBuilder<TfrxCustomFill>("TfrxCustomFill", &TPersistent::StaticClassInfo()).Build();
  return *info;
}

const TClassInfo& TfrxBrushFill::StaticClassInfo() {
  using T = TfrxBrushFill;
  // The declared defaults equal the field initialisers in the header (clNone, 0, bsSolid), and the
  // two have to change together.
  static const TClassInfo* info = TClassBuilder<T>("TfrxBrushFill", &TfrxCustomFill::StaticClassInfo())
                                      .Int<&T::BackColor, &T::SetBackColor>("BackColor", clNone)
                                      .Int<&T::ForeColor, &T::SetForeColor>("ForeColor", 0)
                                      .Enum<&T::Style, &T::SetStyle>("Style", frxBrushStyleNames, bsSolid)
                                      .Build();
  return *info;
}

const TClassInfo& TfrxGradientFill::StaticClassInfo() {
  using T = TfrxGradientFill;
  static const TClassInfo* info =
      TClassBuilder<T>("TfrxGradientFill", &TfrxCustomFill::StaticClassInfo())
          .Int<&T::StartColor, &T::SetStartColor>("StartColor", clWhite)
          .Int<&T::EndColor, &T::SetEndColor>("EndColor", 0)
          .Enum<&T::GradientStyle, &T::SetGradientStyle>("GradientStyle", frxGradientStyleNames)
          .Build();
  return *info;
}

const TClassInfo& TfrxGlassFill::StaticClassInfo() {
  using T = TfrxGlassFill;
  static const TClassInfo* info =
      TClassBuilder<T>("TfrxGlassFill", &TfrxCustomFill::StaticClassInfo())
          .Int<&T::Color, &T::SetColor>("Color", clWhite)
          .Float<&T::Blend, &T::SetBlend>("Blend")
          .Bool<&T::Hatch, &T::SetHatch>("Hatch", false)
          .Enum<&T::Orientation, &T::SetOrientation>("Orientation", frxGlassFillOrientationNames, foHorizontal)
          .Build();
  return *info;
}

// ---- brush -----------------------------------------------------------------------------------

void TfrxBrushFill::Assign(const TPersistent* Source) {
  // The cast yields null for a null source or another kind, and the fill then keeps its values.
  if (auto* s = dynamic_cast<const TfrxBrushFill*>(Source)) {
    FBackColor = s->FBackColor;
    FForeColor = s->FForeColor;
    FStyle = s->FStyle;
  }
}

UnicodeString TfrxBrushFill::Diff(const TfrxCustomFill* AFill, UnicodeStringView Add) const {
  // f is null when AFill is null or of another kind; each test below then short-circuits, so f is
  // not read and every property is written. With Add "Fill", a BackColor of 255 against clNone
  // gives Fill.BackColor="255" after a leading space, so results can be joined as they are.
  auto* f = dynamic_cast<const TfrxBrushFill*>(AFill);
  UnicodeString s;
  if (!f || FBackColor != f->FBackColor) s += frxDiffInt(frxDiffName(Add, u".BackColor"), FBackColor);
  if (!f || FForeColor != f->FForeColor) s += frxDiffInt(frxDiffName(Add, u".ForeColor"), FForeColor);
  if (!f || FStyle != f->FStyle) s += frxDiffInt(frxDiffName(Add, u".Style"), FStyle);
  return s;
}

// ---- gradient --------------------------------------------------------------------------------

void TfrxGradientFill::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TfrxGradientFill*>(Source)) {
    FStartColor = s->FStartColor;
    FEndColor = s->FEndColor;
    FGradientStyle = s->FGradientStyle;
  }
}

UnicodeString TfrxGradientFill::Diff(const TfrxCustomFill* AFill, UnicodeStringView Add) const {
  auto* f = dynamic_cast<const TfrxGradientFill*>(AFill);
  UnicodeString s;
  if (!f || FStartColor != f->FStartColor) s += frxDiffInt(frxDiffName(Add, u".StartColor"), FStartColor);
  if (!f || FEndColor != f->FEndColor) s += frxDiffInt(frxDiffName(Add, u".EndColor"), FEndColor);
  if (!f || FGradientStyle != f->FGradientStyle) s += frxDiffInt(frxDiffName(Add, u".GradientStyle"), FGradientStyle);
  return s;
}

int32_t TfrxGradientFill::GetColor() const {
  auto channel = [](int32_t c, int shift) { return (c >> shift) & 0xFF; };
  int32_t result = 0;
  // Each channel is worked out alone, red at shift 0, then green and blue, so no carry passes
  // between them. White to black gives 255 + MulDiv(127, -255, 255) = 128 per channel, that is
  // 0x808080.
  for (int shift = 0; shift <= 16; shift += 8) {
    int32_t c0 = channel(FStartColor, shift);
    int32_t d = channel(FEndColor, shift) - c0;
    result |= ((c0 + MulDiv(127, d, 255)) & 0xFF) << shift;
  }
  return result;
}

// ---- glass -----------------------------------------------------------------------------------

void TfrxGlassFill::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TfrxGlassFill*>(Source)) {
    FColor = s->FColor;
    FBlend = s->FBlend;
    FHatch = s->FHatch;
    FOrient = s->FOrient;
  }
}

UnicodeString TfrxGlassFill::Diff(const TfrxCustomFill* AFill, UnicodeStringView Add) const {
  auto* f = dynamic_cast<const TfrxGlassFill*>(AFill);
  UnicodeString s;
  if (!f || FColor != f->FColor) s += frxDiffInt(frxDiffName(Add, u".Color"), FColor);
  if (!f || FBlend != f->FBlend) s += frxDiffFloat(frxDiffName(Add, u".Blend"), FBlend);
  if (!f || FHatch != f->FHatch) s += frxDiffBool(frxDiffName(Add, u".Hatch"), FHatch);
  if (!f || FOrient != f->FOrient) s += frxDiffInt(frxDiffName(Add, u".Orientation"), FOrient);
  return s;
}

// ---- kinds -----------------------------------------------------------------------------------

std::unique_ptr<TfrxCustomFill> frxNewFillOfType(TfrxFillType FillType) {
  switch (FillType) {
    case ftGradient:
      return std::make_unique<TfrxGradientFill>();
    case ftGlass:
      return std::make_unique<TfrxGlassFill>();
    // ftBrush and any value outside the enum end here, so the result is not null.
    default:
      return std::make_unique<TfrxBrushFill>();
  }
}

TfrxFillType frxFillTypeOf(const TfrxCustomFill* Fill) {
  // By class information: views ask for their fill type in every difference they write.
  if (!Fill) return ftBrush;
  // InheritsFrom also accepts classes derived from these two kinds; a null Fill has already been
  // answered as a brush.
  if (Fill->InheritsFrom(TfrxGradientFill::StaticClassInfo())) return ftGradient;
  if (Fill->InheritsFrom(TfrxGlassFill::StaticClassInfo())) return ftGlass;
  return ftBrush;
}

bool frxSwitchFillType(std::unique_ptr<TfrxCustomFill>& Fill, TfrxFillType FillType) {
  // The null test matters: frxFillTypeOf calls a null fill ftBrush, so without it an empty holder
  // asked for ftBrush would stay empty and frxAssignFill would call Assign through null. When the
  // kind already fits, the object and its values are kept.
  if (Fill && frxFillTypeOf(Fill.get()) == FillType) return false;
  Fill = frxNewFillOfType(FillType);
  return true;
}

void frxAssignFill(std::unique_ptr<TfrxCustomFill>& Fill, const TfrxCustomFill* Source) {
  if (!Source) return;
  // Source may be the holder's own fill: the kinds then match, nothing is replaced, and the copy
  // below is onto itself.
  frxSwitchFillType(Fill, frxFillTypeOf(Source));
  Fill->Assign(Source);
}

int32_t frxFillColor(const TfrxCustomFill* Fill) {
  // Asked for every view an export meets, and nearly every fill is a plain brush: its exact
  // type answers before the general casts.
  if (Fill && typeid(*Fill) == typeid(TfrxBrushFill)) return static_cast<const TfrxBrushFill*>(Fill)->BackColor();
  // Null also gets this far, fails both casts and yields clNone. Classes derived from a brush fill
  // are answered here, as the exact type test above turns them away.
  if (auto* b = dynamic_cast<const TfrxBrushFill*>(Fill)) return b->BackColor();
  if (auto* g = dynamic_cast<const TfrxGradientFill*>(Fill)) return g->GetColor();
  return clNone;
}

}  // namespace vemora
