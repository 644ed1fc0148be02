/*
 * Turns an edit mask into a flat list of literals and data positions, then walks that list once to
 * merge it with the value. ParseMask resolves escapes, case switches and separators up front, so
 * FormatMaskText only has to tell literals from data positions. The mask's second field picks one
 * of two walks: one where the value may carry the literals itself, one where it holds data
 * characters alone.
 */
#include "platform/rtl/MaskUtils.h"

#include <vector>

#include "platform/rtl/SysUtils.h"

namespace vemora {

namespace {

enum class TCase { None, Upper, Lower };

struct TMaskItem {
  bool Literal;
  char16_t Char;  // the literal, or the picture character of a data position
  TCase Case;
};

struct TMask {
  std::vector<TMaskItem> Items;
  bool RightAlign = false;
  bool SaveLiterals = true;
};

TMask ParseMask(UnicodeStringView editMask) {
  TMask m;
  // The picture ends at the first unescaped ";" that starts the trailing fields.
  size_t end = editMask.size();
  // An escaped semicolon must not end the picture, so the character after a backslash is skipped
  // here just as the second pass consumes it. For "00/00;0;_" end becomes 5 and the rest is "0;_",
  // which turns SaveLiterals off.
  for (size_t i = 0; i < editMask.size(); ++i) {
    if (editMask[i] == u'\\') {
      ++i;
      continue;
    }
    if (editMask[i] == u';') {
      end = i;
      break;
    }
  }
  if (end < editMask.size()) {
    const UnicodeStringView rest = editMask.substr(end + 1);
    if (!rest.empty() && rest[0] == u'0') m.SaveLiterals = false;
  }
  const TFormatSettings& fs = FormatSettings();
  TCase mode = TCase::None;
  for (size_t i = 0; i < end; ++i) {
    const char16_t c = editMask[i];
    switch (c) {
      case u'!':
        m.RightAlign = true;
        break;
      case u'>':
        mode = TCase::Upper;
        break;
      case u'<':
        // "<>" has to be recognised as a pair; otherwise its ">" would be read next as the switch
        // to upper case.
        if (i + 1 < end && editMask[i + 1] == u'>') {
          mode = TCase::None;
          ++i;
        } else {
          mode = TCase::Lower;
        }
        break;
      case u'\\':
        // The escaped character is consumed here, so it becomes a literal even if it is a picture
        // character. A backslash that ends the picture adds nothing.
        if (i + 1 < end) m.Items.push_back({true, editMask[++i], TCase::None});
        break;
      case u'0': case u'9': case u'#': case u'L': case u'l': case u'A': case u'a': case u'C': case u'c':
        m.Items.push_back({false, c, mode});
        break;
      case u'_':
        m.Items.push_back({true, u' ', TCase::None});
        break;
      case u'/':
        m.Items.push_back({true, fs.DateSeparator, TCase::None});
        break;
      case u':':
        m.Items.push_back({true, fs.TimeSeparator, TCase::None});
        break;
      default:
        m.Items.push_back({true, c, TCase::None});
        break;
    }
  }
  return m;
}

char16_t ApplyCase(char16_t c, TCase mode) {
  switch (mode) {
    case TCase::Upper: return AnsiUpperChar(c);
    case TCase::Lower: return AnsiLowerChar(c);
    default: return c;
  }
}

}  // namespace

UnicodeString FormatMaskText(UnicodeStringView editMask, UnicodeStringView value) {
  const TMask m = ParseMask(editMask);
  UnicodeString out;
  if (m.SaveLiterals) {
    // The value carries the literals itself: walk both, keeping the mask's literal where the
    // value has something else there.
    size_t j = 0;
    for (const auto& item : m.Items) {
      if (item.Literal) {
        out.push_back(item.Char);
        // The value advances only when it really holds the literal. With "." as date separator,
        // mask "00/00" gives "12.34" for both "12.34" and "1234".
        if (j < value.size() && value[j] == item.Char) ++j;
      } else {
        out.push_back(j < value.size() ? ApplyCase(value[j++], item.Case) : u' ');
      }
    }
    return out;
  }
  // Only data positions count as slots, because the value holds no literals in this mode. Mask
  // "!0000;0" with value "12" has 4 slots, so 2 blanks come first and the result is "  12".
  size_t slots = 0;
  for (const auto& item : m.Items) slots += item.Literal ? 0 : 1;
  // Right alignment fills the first free positions with blanks.
  size_t skip = m.RightAlign && value.size() < slots ? slots - value.size() : 0;
  size_t j = 0;
  for (const auto& item : m.Items) {
    if (item.Literal) {
      out.push_back(item.Char);
    } else if (skip > 0) {
      out.push_back(u' ');
      --skip;
    } else {
      out.push_back(j < value.size() ? ApplyCase(value[j++], item.Case) : u' ');
    }
  }
  return out;
}

}  // namespace vemora
