#include "export/common/frxNumberText.h"

#include <string_view>

#include "platform/rtl/SysUtils.h"
#include "report/frxHighlight.h"

namespace vemora {

namespace {

bool IsBlankOrControl(char16_t c) { return c <= 32; }

// [+-]digits[.digits][(e|E)[+-]digits] with at least one digit before the exponent.
bool IsPlainNumber(std::string_view s) {
  size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++exp;
    if (exp == 0) return false;
  }
  return i == n;
}

}  // namespace

bool frxNumberText(UnicodeStringView Text, char16_t Thousand, char16_t Decimal, std::string& Value) {
  const TFormatSettings& fs = FormatSettings();
  size_t b = 0, e = Text.size();
  while (b < e && IsBlankOrControl(Text[b])) ++b;
  while (e > b && IsBlankOrControl(Text[e - 1])) --e;
  // The text without spaces, each character checked; thousand separators dropped and the first
  // decimal separator made a point on the way.
  const size_t start = Value.size();
  bool any = false, point = false;
  for (size_t i = b; i < e; ++i) {
    const char16_t c = Text[i];
    if (c == u' ') continue;
    any = true;
    const bool ok = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'E' || c == u'e' ||
                    c == fs.DecimalSeparator || c == fs.ThousandSeparator || c == Decimal || c == Thousand;
    if (!ok) {
      Value.resize(start);
      return false;
    }
    if (c == Thousand) continue;
    if (c == Decimal && !point) {
      Value.push_back('.');
      point = true;
      continue;
    }
    if (c >= 0x80) {
      // A separator of the system's that is not the format's: no number.
      Value.resize(start);
      return false;
    }
    Value.push_back(static_cast<char>(c));
  }
  // Only a real number: "12-34" passes the character test but stays text.
  if (!any || !IsPlainNumber(std::string_view(Value).substr(start))) {
    Value.resize(start);
    return false;
  }
  return true;
}

char16_t frxFormatThousandSeparator(const TfrxFormat& Format) {
  return !Format.ThousandSeparator().empty() ? Format.ThousandSeparator()[0] : FormatSettings().ThousandSeparator;
}

char16_t frxFormatDecimalSeparator(const TfrxFormat& Format) {
  return !Format.DecimalSeparator().empty() ? Format.DecimalSeparator()[0] : FormatSettings().DecimalSeparator;
}

}  // namespace vemora
