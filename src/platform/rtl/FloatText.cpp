// Floats to text and back: the general form, the fixed/number/currency/exponent forms, numeric
// pictures, and reading with the settings' decimal separator.

#include <cmath>
#include <cstdio>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

namespace vemora {

namespace {

// A float as decimal digits: value = 0.D1D2D3... * 10^Exponent. Digits holds no trailing
// zeros; empty Digits means zero (after rounding).
struct TFloatRec {
  int Exponent = 0;
  bool Negative = false;
  bool Nan = false;
  bool Inf = false;
  std::string Digits;
};

constexpr int kMaxPrecision = 18;

TFloatRec ZeroRec(bool negative) {
  TFloatRec rec;
  rec.Negative = negative;
  return rec;
}

// Rounds the digits (no trailing zeros, at least one) to `keep` digits, halves up, trailing zeros
// dropped; Exponent follows a carry out of the first digit.
void RoundDigits(std::string& digits, int& exponent, long keep) {
  if (keep < static_cast<long>(digits.size())) {
    const bool up = digits[static_cast<size_t>(keep)] >= '5';
    digits.resize(static_cast<size_t>(keep));
    if (up) {
      long i = keep - 1;
      while (i >= 0 && digits[static_cast<size_t>(i)] == '9') {
        digits[static_cast<size_t>(i)] = '0';
        --i;
      }
      if (i >= 0) {
        ++digits[static_cast<size_t>(i)];
      } else {
        digits.insert(digits.begin(), '1');
        digits.pop_back();
        ++exponent;
        if (digits.empty()) digits = "1";
      }
    }
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
}

// The digits FloatToDecimal gives, taken from the shortest text that reads back as the same
// double, which is much cheaper than the 18-digit expansion. A double lies within 1.2e-16 of its
// shortest text S, so while at most 15 digits are kept and S has at most 15, rounding the
// expansion and rounding S agree, except when S itself ends on a half at the cut: those (and
// everything else) answer false and take the expansion.
bool ShortestDigits(double magnitude, int precision, int decimals, TFloatRec& rec) {
  // Subnormals carry fewer bits, so their shortest text can lie farther off.
  if (!(magnitude >= std::numeric_limits<double>::min())) return false;
  char buf[40];
  const auto res = std::to_chars(buf, buf + sizeof buf - 1, magnitude, std::chars_format::scientific);
  if (res.ec != std::errc()) return false;
  *res.ptr = '\0';
  std::string digits;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits.push_back(*p);
  if (*p != 'e' || digits.empty() || digits.size() > 15) return false;
  // The exponent as to_chars writes it: a sign and at least two digits.
  const bool negativeExponent = p[1] == '-';
  int exponent = 0;
  for (const char* q = p + 2; *q; ++q) exponent = exponent * 10 + (*q - '0');
  exponent = (negativeExponent ? -exponent : exponent) + 1;
  if (precision > kMaxPrecision) precision = kMaxPrecision;
  if (precision < 1) precision = 1;
  long keep = precision;
  if (static_cast<long>(exponent) + decimals < keep) keep = static_cast<long>(exponent) + decimals;
  if (keep < 1 || keep > 15) return false;
  if (keep < static_cast<long>(digits.size()) && digits[static_cast<size_t>(keep)] == '5' &&
      digits.size() == static_cast<size_t>(keep) + 1)
    return false;
  RoundDigits(digits, exponent, keep);
  if (digits.empty()) return false;
  rec.Digits = std::move(digits);
  rec.Exponent = exponent;
  return true;
}

// Rounds to at most `precision` significant digits and to at most `decimals` digits after the
// decimal point, halves away from zero on the decimal digits (the binary value is first written
// out to 18 significant digits).
TFloatRec FloatToDecimal(double value, int precision, int decimals) {
  TFloatRec rec;
  rec.Negative = std::signbit(value);
  if (std::isnan(value)) {
    rec.Nan = true;
    return rec;
  }
  if (std::isinf(value)) {
    rec.Inf = true;
    return rec;
  }
  if (value == 0) return rec;
  if (ShortestDigits(std::fabs(value), precision, decimals, rec)) return rec;
  // Exact decimal expansion, correctly rounded at kMaxPrecision digits (as printf's %e gives,
  // several times faster: templates write thousands of coordinates).
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(value), std::chars_format::scientific,
                                 kMaxPrecision - 1);
  *res.ptr = '\0';
  // buf: d.ddddddddddddddddde[+-]xx
  std::string digits;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits.push_back(*p);
  const int exp10 = std::atoi(p + 1);
  int exponent = exp10 + 1;
  if (precision > kMaxPrecision) precision = kMaxPrecision;
  if (precision < 1) precision = 1;
  long keep = precision;
  if (static_cast<long>(exponent) + decimals < keep) keep = static_cast<long>(exponent) + decimals;
  if (keep < 0) return ZeroRec(rec.Negative);
  RoundDigits(digits, exponent, keep);
  if (digits.empty()) return ZeroRec(rec.Negative);
  rec.Digits = std::move(digits);
  rec.Exponent = exponent;
  return rec;
}

char16_t DigitAt(const TFloatRec& rec, long index) {
  if (index < 0 || index >= static_cast<long>(rec.Digits.size())) return u'0';
  return static_cast<char16_t>(rec.Digits[static_cast<size_t>(index)]);
}

void AppendExponent(UnicodeString& out, int exponent, bool forceSign, int minDigits) {
  if (exponent < 0) out.push_back(u'-');
  else if (forceSign) out.push_back(u'+');
  UnicodeString e = UIntToStr(static_cast<uint64_t>(exponent < 0 ? -exponent : exponent));
  if (minDigits > 4) minDigits = 4;
  while (static_cast<int>(e.size()) < minDigits) e.insert(e.begin(), u'0');
  out += e;
}

UnicodeString SpecialText(const TFloatRec& rec) {
  if (rec.Nan) return u"NAN";
  return rec.Negative ? u"-INF" : u"INF";
}

// Integer digits of rec (at least "0"), with thousands separators when sep is non-zero.
UnicodeString IntegerPart(const TFloatRec& rec, char16_t sep) {
  UnicodeString out;
  if (rec.Exponent <= 0) return u"0";
  for (long pos = rec.Exponent; pos >= 1; --pos) {
    out.push_back(DigitAt(rec, rec.Exponent - pos));
    if (sep && pos > 1 && (pos - 1) % 3 == 0) out.push_back(sep);
  }
  return out;
}

// "d.ddd" mantissa + "E" + exponent, as the general and exponent forms write it.
UnicodeString ExponentForm(const TFloatRec& rec, int mantissaDigits, bool forceSign, int expDigits,
                           const TFormatSettings& fs) {
  UnicodeString out;
  if (rec.Negative && !rec.Digits.empty()) out.push_back(u'-');
  out.push_back(DigitAt(rec, 0));
  if (mantissaDigits > 1) {
    out.push_back(fs.DecimalSeparator);
    for (int i = 1; i < mantissaDigits; ++i) out.push_back(DigitAt(rec, i));
  }
  out.push_back(u'E');
  AppendExponent(out, rec.Digits.empty() ? 0 : rec.Exponent - 1, forceSign, expDigits);
  return out;
}

UnicodeString GeneralForm(double value, int precision, int expDigits, const TFormatSettings& fs) {
  if (precision > kMaxPrecision) precision = kMaxPrecision;
  if (precision < 1) precision = 1;
  // A whole number of at most 15 digits is its own text (coordinates mostly are).
  if (precision >= 15 && std::fabs(value) < 1e15 && value == std::trunc(value)) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
    return UnicodeString(buf, res.ptr);
  }
  const TFloatRec rec = FloatToDecimal(value, precision, 9999);
  if (rec.Nan || rec.Inf) return SpecialText(rec);
  if (rec.Digits.empty()) return u"0";
  if (rec.Exponent > precision || rec.Exponent < -3)
    return ExponentForm(rec, static_cast<int>(rec.Digits.size()), false, expDigits, fs);
  UnicodeString out;
  if (rec.Negative) out.push_back(u'-');
  out += IntegerPart(rec, 0);
  const long fraction = static_cast<long>(rec.Digits.size()) - rec.Exponent;
  if (fraction > 0) {
    out.push_back(fs.DecimalSeparator);
    for (long i = 0; i < fraction; ++i) out.push_back(DigitAt(rec, rec.Exponent + i));
  }
  return out;
}

// Fixed/number form of rec with `decimals` decimals.
UnicodeString FixedForm(const TFloatRec& rec, int decimals, char16_t thousandSep, const TFormatSettings& fs) {
  UnicodeString out = IntegerPart(rec, thousandSep);
  if (decimals > 0) {
    out.push_back(fs.DecimalSeparator);
    for (int i = 0; i < decimals; ++i) out.push_back(DigitAt(rec, rec.Exponent + i));
  }
  return out;
}

UnicodeString CurrencyForm(const UnicodeString& number, bool negative, const TFormatSettings& fs) {
  const UnicodeString& c = fs.CurrencyString;
  if (!negative) {
    switch (fs.CurrencyFormat) {
      case 0: return c + number;
      case 1: return number + c;
      case 2: return c + u" " + number;
      default: return number + u" " + c;
    }
  }
  switch (fs.NegCurrFormat) {
    case 0: return u"(" + c + number + u")";
    case 1: return u"-" + c + number;
    case 2: return c + u"-" + number;
    case 3: return c + number + u"-";
    case 4: return u"(" + number + c + u")";
    case 5: return u"-" + number + c;
    case 6: return number + u"-" + c;
    case 7: return number + c + u"-";
    case 8: return u"-" + number + u" " + c;
    case 9: return u"-" + c + u" " + number;
    case 10: return number + u" " + c + u"-";
    case 11: return c + u" " + number + u"-";
    case 12: return c + u" -" + number;
    case 13: return number + u"- " + c;
    case 14: return u"(" + c + u" " + number + u")";
    default: return u"(" + number + u" " + c + u")";
  }
}

// The fixed digits of |value| at `decimals` decimals as one whole number, when every way of
// rounding agrees on them: the scaled value lies well away from a half. The scaled product is
// within a few units of 2^-53 of the exact value, of the shortest text and of the 18-digit
// expansion alike, so away from a half all three round to the same neighbour. Values this size
// keep all their digits at 16 or more significant digits.
bool PlainScaledDigits(double magnitude, int decimals, uint64_t& scaled) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  if (decimals > 8) return false;
  const double y = magnitude * kPowers[decimals];
  if (!(y < 1e14)) return false;  // NaN and infinities too
  const double whole = std::floor(y);
  const double fraction = y - whole;
  if (std::fabs(fraction - 0.5) <= y * 0x1p-48) return false;
  scaled = static_cast<uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
  return true;
}

// The fixed or number form of a plainly rounded value: integer part, then the decimals.
UnicodeString PlainFixedForm(uint64_t scaled, int decimals, bool negative, char16_t thousandSep,
                             const TFormatSettings& fs) {
  static constexpr uint64_t kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
  const uint64_t unit = kPowers[decimals];
  uint64_t whole = scaled / unit;
  uint64_t fraction = scaled % unit;
  // 15 digits, 4 separators, the sign and the point, 8 decimals.
  char16_t buf[40];
  char16_t* end = buf + sizeof buf / sizeof buf[0];
  char16_t* p = end;
  for (int i = 0; i < decimals; ++i) {
    *--p = static_cast<char16_t>(u'0' + fraction % 10);
    fraction /= 10;
  }
  if (decimals > 0) *--p = fs.DecimalSeparator;
  int written = 0;
  do {
    if (thousandSep && written > 0 && written % 3 == 0) *--p = thousandSep;
    *--p = static_cast<char16_t>(u'0' + whole % 10);
    whole /= 10;
    ++written;
  } while (whole != 0);
  if (negative) *--p = u'-';
  return UnicodeString(p, end);
}

}  // namespace

UnicodeString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                          const TFormatSettings& fs) {
  if (precision > kMaxPrecision) precision = kMaxPrecision;
  if (precision < 1) precision = 1;
  if (digits < 0) digits = 0;
  // Report cells mostly show ordinary amounts with two decimals: those need no digit strings.
  uint64_t scaled = 0;
  if ((format == ffFixed || format == ffNumber) && precision >= 16 &&
      PlainScaledDigits(std::fabs(value), digits, scaled))
    return PlainFixedForm(scaled, digits, std::signbit(value) && scaled != 0,
                          format == ffFixed ? 0 : fs.ThousandSeparator, fs);
  switch (format) {
    case ffGeneral:
      return GeneralForm(value, precision, digits, fs);
    case ffExponent: {
      const TFloatRec rec = FloatToDecimal(value, precision, 9999);
      if (rec.Nan || rec.Inf) return SpecialText(rec);
      return ExponentForm(rec, precision, true, digits, fs);
    }
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
      if (digits > 18) digits = 18;
      const TFloatRec rec = FloatToDecimal(value, format == ffCurrency ? kMaxPrecision : precision, digits);
      if (rec.Nan || rec.Inf) return SpecialText(rec);
      if (rec.Exponent > precision && format != ffCurrency) return GeneralForm(value, precision, 0, fs);
      const bool negative = rec.Negative && !rec.Digits.empty();
      const UnicodeString number = FixedForm(rec, digits, format == ffFixed ? 0 : fs.ThousandSeparator, fs);
      if (format == ffCurrency) return CurrencyForm(number, negative, fs);
      return negative ? u"-" + number : number;
    }
  }
  return {};
}

UnicodeString FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
  return FloatToStrF(value, format, precision, digits, FormatSettings());
}

UnicodeString FloatToText(double value, TFloatFormat format, int precision, int digits,
                          const TFormatSettings& fs) {
  return FloatToStrF(value, format, precision, digits, fs);
}

UnicodeString FloatToStr(double value, const TFormatSettings& fs) { return GeneralForm(value, 15, 0, fs); }
UnicodeString FloatToStr(double value) { return FloatToStr(value, FormatSettings()); }

UnicodeString CurrToStr(double value) {
  // Currency keeps four decimals.
  return GeneralForm(std::round(value * 10000.0) / 10000.0, 15, 0, FormatSettings());
}

// --- numeric pictures -----------------------------------------------------------------------

namespace {

// Splits a picture into its sections at ";" outside quoted text.
std::vector<UnicodeString> SplitSections(UnicodeStringView format) {
  std::vector<UnicodeString> sections(1);
  char16_t quote = 0;
  for (char16_t c : format) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u';') {
      sections.emplace_back();
      continue;
    }
    sections.back().push_back(c);
  }
  return sections;
}

// What a section asks for, found in one pass before any digit is written.
struct TPicture {
  int IntDigits = 0;        // "0"/"#" before the decimal point
  int FirstIntZero = -1;    // index among them of the first "0" (-1: none)
  int Decimals = 0;         // "0"/"#" after the decimal point
  int LastDecimalZero = 0;  // 1-based index among them of the last "0" (0: none)
  bool HasPoint = false;
  bool Thousands = false;
  bool Scientific = false;
  bool ExpForceSign = false;
  int ExpDigits = 0;
};

TPicture ScanPicture(UnicodeStringView s) {
  TPicture p;
  char16_t quote = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    switch (c) {
      case u'"':
      case u'\'':
        quote = c;
        break;
      case u'0':
      case u'#':
        if (p.Scientific) break;
        if (p.HasPoint) {
          ++p.Decimals;
          if (c == u'0') p.LastDecimalZero = p.Decimals;
        } else {
          if (c == u'0' && p.FirstIntZero < 0) p.FirstIntZero = p.IntDigits;
          ++p.IntDigits;
        }
        break;
      case u'.':
        if (!p.Scientific) p.HasPoint = true;
        break;
      case u',':
        if (!p.HasPoint && !p.Scientific) p.Thousands = true;
        break;
      case u'E':
      case u'e':
        if (!p.Scientific && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
          p.Scientific = true;
          p.ExpForceSign = s[i + 1] == u'+';
          size_t j = i + 2;
          while (j < s.size() && s[j] == u'0') {
            ++p.ExpDigits;
            ++j;
          }
          i = j - 1;
        }
        break;
      default:
        break;
    }
  }
  return p;
}

bool HasDigitPlaceholder(const TPicture& p) { return p.IntDigits + p.Decimals > 0; }

UnicodeString ApplyPicture(UnicodeStringView s, const TPicture& p, const TFloatRec& rec, bool minus,
                           const TFormatSettings& fs) {
  UnicodeString out;
  if (minus) out.push_back(u'-');
  const int exponent = rec.Digits.empty() ? 0 : rec.Exponent;
  // Digits of rec that stand before the decimal point of the output.
  const long shownInt = p.Scientific ? p.IntDigits : exponent;
  const bool writePoint = p.LastDecimalZero > 0 ||
                          (p.Decimals > 0 && static_cast<long>(rec.Digits.size()) > shownInt);
  int intIndex = 0;      // integer placeholders written so far
  int decimalIndex = 0;  // decimal placeholders written so far
  bool leadingDone = false;
  auto putIntDigit = [&](long pos, bool force) {
    if (pos <= exponent) out.push_back(DigitAt(rec, exponent - pos));
    else if (force) out.push_back(u'0');
    else return;
    if (p.Thousands && pos > 1 && (pos - 1) % 3 == 0) out.push_back(fs.ThousandSeparator);
  };
  // Integer digits beyond the placeholders go before the first of them.
  auto putLeading = [&]() {
    if (leadingDone || p.Scientific) return;
    leadingDone = true;
    for (long pos = exponent; pos > p.IntDigits; --pos) putIntDigit(pos, p.IntDigits > 0);
  };
  char16_t quote = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (quote) {
      if (c == quote) quote = 0;
      else out.push_back(c);
      continue;
    }
    switch (c) {
      case u'"':
      case u'\'':
        quote = c;
        break;
      case u'0':
      case u'#':
        if (intIndex < p.IntDigits) {
          putLeading();
          if (p.Scientific) {
            out.push_back(DigitAt(rec, intIndex));
          } else {
            const bool force = p.FirstIntZero >= 0 && intIndex >= p.FirstIntZero;
            putIntDigit(p.IntDigits - intIndex, force);
          }
          ++intIndex;
        } else if (decimalIndex < p.Decimals) {
          ++decimalIndex;
          const long idx = shownInt + decimalIndex - 1;
          if (decimalIndex <= p.LastDecimalZero || idx < static_cast<long>(rec.Digits.size()))
            out.push_back(DigitAt(rec, idx));
        }
        break;
      case u'.':
        if (!p.Scientific) putLeading();
        if (writePoint) out.push_back(fs.DecimalSeparator);
        break;
      case u',':
        break;
      case u'E':
      case u'e':
        if (p.Scientific && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
          out.push_back(c);
          const int shown = rec.Digits.empty() ? 0 : rec.Exponent - p.IntDigits;
          AppendExponent(out, shown, p.ExpForceSign, p.ExpDigits);
          size_t j = i + 2;
          while (j < s.size() && s[j] == u'0') ++j;
          i = j - 1;
        } else {
          out.push_back(c);
        }
        break;
      default:
        out.push_back(c);
        break;
    }
  }
  return out;
}

}  // namespace

UnicodeString FormatFloat(UnicodeStringView format, double value, const TFormatSettings& fs) {
  if (std::isnan(value) || std::isinf(value)) return FloatToStr(value, fs);
  const std::vector<UnicodeString> sections = SplitSections(format);
  if (format.empty()) return FloatToStr(value, fs);
  auto sectionOk = [&](size_t i) { return i < sections.size() && !sections[i].empty(); };
  size_t chosen = 0;
  bool minus = false;
  if (value < 0) {
    if (sectionOk(1)) chosen = 1;
    else minus = true;
  } else if (value == 0) {
    if (sectionOk(2)) chosen = 2;
  }
  const double magnitude = std::fabs(value);
  auto render = [&](size_t section, bool withMinus) -> UnicodeString {
    const UnicodeString& s = sections[section];
    const TPicture p = ScanPicture(s);
    TFloatRec rec;
    if (p.Scientific) {
      rec = FloatToDecimal(magnitude, std::max(1, p.IntDigits + p.Decimals), 9999);
    } else {
      rec = FloatToDecimal(magnitude, kMaxPrecision, p.Decimals);
      if (rec.Exponent > kMaxPrecision) return FloatToStr(withMinus ? -magnitude : magnitude, fs);
    }
    if (!HasDigitPlaceholder(p)) rec = TFloatRec{};
    return ApplyPicture(s, p, rec, withMinus && !rec.Digits.empty(), fs);
  };
  // A value that rounds to zero in its section is shown by the zero section when there is one.
  if (chosen != 2 && value != 0) {
    const TPicture p = ScanPicture(sections[chosen]);
    const TFloatRec rec = p.Scientific ? FloatToDecimal(magnitude, std::max(1, p.IntDigits + p.Decimals), 9999)
                                       : FloatToDecimal(magnitude, kMaxPrecision, p.Decimals);
    if (rec.Digits.empty() && sectionOk(2)) return render(2, false);
  }
  return render(chosen, minus);
}

UnicodeString FormatFloat(UnicodeStringView format, double value) {
  return FormatFloat(format, value, FormatSettings());
}

// --- reading --------------------------------------------------------------------------------

bool TryStrToFloat(UnicodeStringView s, double& value, const TFormatSettings& fs) {
  size_t i = 0, n = s.size();
  while (i < n && s[i] == u' ') ++i;
  while (n > i && s[n - 1] == u' ') --n;
  UnicodeStringView t = s.substr(i, n - i);
  if (t.empty()) return false;
  std::string ascii;
  size_t k = 0;
  if (t[k] == u'+' || t[k] == u'-') {
    if (t[k] == u'-') ascii.push_back('-');
    ++k;
  }
  const UnicodeString rest = UpperCase(t.substr(k));
  if (rest == u"INF" || rest == u"NAN") {
    value = rest == u"NAN" ? std::nan("") : (ascii == "-" ? -HUGE_VAL : HUGE_VAL);
    return true;
  }
  bool digits = false, point = false;
  for (; k < t.size(); ++k) {
    const char16_t c = t[k];
    if (c >= u'0' && c <= u'9') {
      ascii.push_back(static_cast<char>(c));
      digits = true;
    } else if (c == fs.DecimalSeparator && !point) {
      ascii.push_back('.');
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return false;
  if (k < t.size() && (t[k] == u'E' || t[k] == u'e')) {
    ascii.push_back('e');
    ++k;
    if (k < t.size() && (t[k] == u'+' || t[k] == u'-')) {
      if (t[k] == u'-') ascii.push_back('-');
      ++k;
    }
    bool expDigits = false;
    for (; k < t.size() && t[k] >= u'0' && t[k] <= u'9'; ++k) {
      ascii.push_back(static_cast<char>(t[k]));
      expDigits = true;
    }
    if (!expDigits) return false;
  }
  if (k != t.size()) return false;
  double v = 0;
  const auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
  if (ec == std::errc::result_out_of_range) {
    // Too large overflows to infinity; too small underflows to zero.
    const auto e = ascii.find('e');
    const bool tiny = e != std::string::npos && e + 1 < ascii.size() && ascii[e + 1] == '-';
    v = tiny ? 0.0 : HUGE_VAL;
    if (ascii[0] == '-') v = -v;
  } else if (ec != std::errc() || ptr != ascii.data() + ascii.size()) {
    return false;
  }
  value = v;
  return true;
}

bool TryStrToFloat(UnicodeStringView s, double& value) { return TryStrToFloat(s, value, FormatSettings()); }

double StrToFloat(UnicodeStringView s, const TFormatSettings& fs) {
  double v;
  if (!TryStrToFloat(s, v, fs))
    throw EConvertError(u"'" + UnicodeString(s) + u"' is not a valid floating point value");
  return v;
}

double StrToFloat(UnicodeStringView s) { return StrToFloat(s, FormatSettings()); }

double StrToFloatDef(UnicodeStringView s, double def) {
  double v;
  return TryStrToFloat(s, v) ? v : def;
}

}  // namespace vemora
