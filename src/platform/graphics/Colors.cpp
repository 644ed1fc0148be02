/*
 * Turns stored colour values into plain RGB and colour names into stored values. The two lookups
 * are independent: the name clBtnFace yields the system value 0x8000000F, and only ColorToRGB
 * replaces that by the palette entry 0xF0F0F0. Both read constant tables and change no shared
 * state, so they need no set order of calls.
 */
#include "platform/graphics/Colors.h"

#include <array>
#include <utility>

namespace vemora {

namespace {

// A light desktop theme; the same on every machine so that output does not depend on it.
constexpr std::array<int32_t, 31> kSystemPalette = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x544E43, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0};

// The list is searched from the top and the first match wins, so order matters only if a name were
// entered twice.
const std::pair<const char16_t*, TColor> kColorIdents[] = {
    {u"clBlack", clBlack},
    {u"clMaroon", clMaroon},
    {u"clGreen", clGreen},
    {u"clOlive", clOlive},
    {u"clNavy", clNavy},
    {u"clPurple", clPurple},
    {u"clTeal", clTeal},
    {u"clGray", clGray},
    {u"clSilver", clSilver},
    {u"clRed", clRed},
    {u"clLime", clLime},
    {u"clYellow", clYellow},
    {u"clBlue", clBlue},
    {u"clFuchsia", clFuchsia},
    {u"clAqua", clAqua},
    {u"clWhite", clWhite},
    {u"clMoneyGreen", clMoneyGreen},
    {u"clSkyBlue", clSkyBlue},
    {u"clCream", clCream},
    {u"clMedGray", clMedGray},
    {u"clActiveBorder", clActiveBorder},
    {u"clActiveCaption", clActiveCaption},
    {u"clAppWorkSpace", clAppWorkSpace},
    {u"clBackground", clBackground},
    {u"clBtnFace", clBtnFace},
    {u"clBtnHighlight", clBtnHighlight},
    {u"clBtnShadow", clBtnShadow},
    {u"clBtnText", clBtnText},
    {u"clCaptionText", clCaptionText},
    {u"clDefault", clDefault},
    {u"clGradientActiveCaption", clGradientActiveCaption},
    {u"clGradientInactiveCaption", clGradientInactiveCaption},
    {u"clGrayText", clGrayText},
    {u"clHighlight", clHighlight},
    {u"clHighlightText", clHighlightText},
    {u"clHotLight", clHotLight},
    {u"clInactiveBorder", clInactiveBorder},
    {u"clInactiveCaption", clInactiveCaption},
    {u"clInactiveCaptionText", clInactiveCaptionText},
    {u"clInfoBk", clInfoBk},
    {u"clInfoText", clInfoText},
    {u"clMenu", clMenu},
    {u"clMenuBar", clMenuBar},
    {u"clMenuHighlight", clMenuHighlight},
    {u"clMenuText", clMenuText},
    {u"clNone", clNone},
    {u"clScrollBar", clScrollBar},
    {u"cl3DDkShadow", cl3DDkShadow},
    {u"cl3DLight", cl3DLight},
    {u"clWindow", clWindow},
    {u"clWindowFrame", clWindowFrame},
    {u"clWindowText", clWindowText},
};

char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// The length test lets one counter index both views, and keeps a prefix such as clBtn from
// matching clBtnFace.
bool SameAscii(UnicodeStringView a, UnicodeStringView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

}  // namespace

int32_t ColorToRGB(TColor color) {
  // Both tests must precede the mask below, which would turn clNone into 0xFFFFFF and clDefault
  // into 0.
  if (color == clNone) return 0x000000;
  if (color == clDefault) return 0xFFFFFF;
  if (color < 0) {
    // The set high bit makes system colours negative. clHighlight, 0x8000000D, gives index 13 and
    // so 0xFF9933; an index of 31 or more gives black instead of reading past the table.
    uint32_t index = static_cast<uint32_t>(color) & 0xFF;
    return index < kSystemPalette.size() ? kSystemPalette[index] : 0;
  }
  return color & 0xFFFFFF;
}

// When no name matches, color keeps the value the caller gave it.
bool IdentToColor(UnicodeStringView ident, TColor& color) {
  for (const auto& [name, value] : kColorIdents) {
    if (SameAscii(ident, name)) {
      color = value;
      return true;
    }
  }
  return false;
}

}  // namespace vemora
