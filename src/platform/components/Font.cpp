/*
 * Publishes a font's values as a property table and holds them with change notices. A property
 * setter ignores an unchanged value, otherwise stores it and reaches OnChange through Changed.
 * Only the height in pixels is kept; the point size is worked out from it and the pixels per inch,
 * so SetSize ends in SetHeight.
 */
#include "platform/components/Font.h"

#include <cstdlib>

namespace vemora {

namespace {
const TEnumNames kFontStyleNames = {u"fsBold", u"fsItalic", u"fsUnderline", u"fsStrikeOut"};
const TEnumNames kFontPitchNames = {u"fpDefault", u"fpVariable", u"fpFixed"};
}  // namespace

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  int64_t p = static_cast<int64_t>(a) * b;
  int64_t q = p / c, r = p % c;
  // A remainder of at least half the divisor moves the quotient one step away from zero. The sign
  // comes from p and c because q may be 0: -1 * 1 / 2 gives q = 0, r = -1 and the result -1.
  if (2 * std::llabs(r) >= std::llabs(static_cast<int64_t>(c))) q += ((p < 0) != (c < 0)) ? -1 : 1;
  return static_cast<int32_t>(q);
}

const TClassInfo& TFont::StaticClassInfo() {
  // Stored(false) acts on the property declared just before it, so it must stay right after Size;
  // Height carries the stored value.
  static const TClassInfo* info = TClassBuilder<TFont>("TFont", &TPersistent::StaticClassInfo())
                                      .Int<&TFont::Charset, &TFont::SetCharset>("Charset")
                                      .Int<&TFont::Color, &TFont::SetColor>("Color")
                                      .Int<&TFont::Height, &TFont::SetHeight>("Height")
                                      .String<&TFont::Name, &TFont::SetName>("Name")
                                      .Int<&TFont::Orientation, &TFont::SetOrientation>("Orientation", 0)
                                      .Enum<&TFont::Pitch, &TFont::SetPitch>("Pitch", kFontPitchNames, fpDefault)
                                      .Int<&TFont::Size, &TFont::SetSize>("Size")
                                      .Stored(false)
                                      .Set<&TFont::Style, &TFont::SetStyle>("Style", kFontStyleNames)
                                      .Build();
  return *info;
}

TFont::TFont() = default;

void TFont::Assign(const TPersistent* Source) {
  // Every report object copies its parent's font: checked by class information.
  auto* f = Source && Source->InheritsFrom(StaticClassInfo()) ? static_cast<const TFont*>(Source) : nullptr;
  if (!f) {
    TPersistent::Assign(Source);
    return;
  }
  // Fields are copied directly, not through the setters, so the listener hears one change after
  // all values are in place. OnChange itself is not copied.
  FName = f->FName;
  FHeight = f->FHeight;
  FColor = f->FColor;
  FStyle = f->FStyle;
  FCharset = f->FCharset;
  FPitch = f->FPitch;
  FOrientation = f->FOrientation;
  FPixelsPerInch = f->FPixelsPerInch;
  Changed();
}

void TFont::Changed() {
  if (OnChange) OnChange(this);
}

void TFont::SetName(const UnicodeString& v) {
  if (v.empty() || v == FName) return;
  FName = v;
  Changed();
}

void TFont::SetHeight(int32_t v) {
  if (v == FHeight) return;
  FHeight = v;
  Changed();
}

int32_t TFont::Size() const { return -MulDiv(FHeight, 72, FPixelsPerInch); }

// At 96 pixels per inch, 8 points give 768 / 72 = 10.67, so Height becomes -11, which Size turns
// back into 8.
void TFont::SetSize(int32_t v) { SetHeight(-MulDiv(v, FPixelsPerInch, 72)); }

void TFont::SetColor(int32_t v) {
  if (v == FColor) return;
  FColor = v;
  Changed();
}

void TFont::SetStyle(TFontStyles v) {
  v &= 0x0F;
  if (v == FStyle) return;
  FStyle = v;
  Changed();
}

void TFont::SetCharset(uint8_t v) {
  if (v == FCharset) return;
  FCharset = v;
  Changed();
}

void TFont::SetPitch(TFontPitch v) {
  if (v == FPitch) return;
  FPitch = v;
  Changed();
}

void TFont::SetOrientation(int32_t v) {
  if (v == FOrientation) return;
  FOrientation = v;
  Changed();
}

void TFont::SetPixelsPerInch(int32_t v) {
  if (v <= 0 || v == FPixelsPerInch) return;
  // Must be read before the resolution changes, since Size divides by it: height -11 at 96 is 8
  // points, which at 120 becomes -13.
  int32_t size = Size();
  FPixelsPerInch = v;
  FHeight = -MulDiv(size, v, 72);
}

bool TFont::Equals(const TFont& o) const {
  return FName == o.FName && FHeight == o.FHeight && FColor == o.FColor && FStyle == o.FStyle &&
         FCharset == o.FCharset && FPitch == o.FPitch && FOrientation == o.FOrientation;
}

}  // namespace vemora
