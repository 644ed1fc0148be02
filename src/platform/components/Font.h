#pragma once
// The font description that report objects own and store (Font.Name, Font.Size ...): a
// persistent value object with a change event. Measuring and drawing belong to the graphics
// layer, which takes its values from here.

#include <cstdint>
#include <functional>

#include "platform/components/Persistent.h"

namespace vemora {

// Font style bits: 1 bold, 2 italic, 4 underline, 8 strikeout.
enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = uint8_t;
enum TFontPitch : uint8_t { fpDefault, fpVariable, fpFixed };

constexpr int32_t clBlack = 0;
constexpr int32_t clWindowText = static_cast<int32_t>(0x80000008u);

class TFont : public TPersistent {
 public:
  VEMORA_CLASS_INFO(TFont)
  TFont();

  // Copies every value (and PixelsPerInch) of another font.
  void Assign(const TPersistent* Source) override;

  const UnicodeString& Name() const { return FName; }
  void SetName(const UnicodeString& v);
  // Height in pixels at PixelsPerInch; negative for a character height.
  int32_t Height() const { return FHeight; }
  void SetHeight(int32_t v);
  // Size in points, derived from Height and PixelsPerInch (rounded).
  int32_t Size() const;
  void SetSize(int32_t v);
  int32_t Color() const { return FColor; }
  void SetColor(int32_t v);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles v);
  uint8_t Charset() const { return FCharset; }
  void SetCharset(uint8_t v);
  TFontPitch Pitch() const { return FPitch; }
  void SetPitch(TFontPitch v);
  int32_t Orientation() const { return FOrientation; }
  void SetOrientation(int32_t v);
  int32_t PixelsPerInch() const { return FPixelsPerInch; }
  // Keeps the point size.
  void SetPixelsPerInch(int32_t v);

  bool Equals(const TFont& other) const;

  // Called after every change.
  std::function<void(TFont*)> OnChange;

 protected:
  void Changed();

 private:
  UnicodeString FName = u"Tahoma";
  int32_t FHeight = -11;
  int32_t FColor = clWindowText;
  TFontStyles FStyle = 0;
  uint8_t FCharset = 1;  // the default character set
  TFontPitch FPitch = fpDefault;
  int32_t FOrientation = 0;
  int32_t FPixelsPerInch = 96;
};

// a * b / c rounded to the nearest integer, halves away from zero (the platform's MulDiv).
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

}  // namespace vemora
