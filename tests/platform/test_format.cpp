/*
 * Checks the conversions between numbers and text: FloatToStr, FloatToStrF, Format and FormatFloat
 * are run over tables of values and expected texts, and StrToFloat goes the other way. Calls
 * without settings of their own expect a decimal comma, so tests that need a point change a local
 * copy of the Russian settings. The fixed and number forms are also compared with ReferenceFixed,
 * which works on a string of decimal digits, over thousands of repeatable pseudo-random values.
 * Failing input is checked by the exception raised, its exact message or a false result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <limits>

#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace vemora;

namespace {

// The thousands separator of the settings is a no-break space.
UnicodeString Nb(std::string_view utf8) {
  UnicodeString s = U8(utf8);
  // The underscore makes the invisible separator readable in the tables. A plain space stays as it
  // is, so in "1_234,50 ₽" the gap before the currency sign is an ordinary space.
  for (auto& c : s)
    if (c == u'_') c = u'\u00A0';
  return s;
}

struct FloatCase {
  double Value;
  const char* Expected;
};

TEST(FloatToStr, GeneralFormWithFifteenDigits) {
  // The table covers both sides of each switch of form: 0.0001 is written out but 0.00001 becomes
  // 1E-5, and 1e14 is written out but 1e15 becomes 1E15. Rounding to 15 digits comes first, so
  // 9999999999999999 turns into 1E16 and 0.1 + 0.2 into 0,3. Negative zero loses its sign.
  const FloatCase cases[] = {
      {0, "0"},
      {1, "1"},
      {100, "100"},
      {-1.5, "-1,5"},
      {0.1, "0,1"},
      {0.1 + 0.2, "0,3"},
      {1.0 / 3, "0,333333333333333"},
      {2.0 / 3, "0,666666666666667"},
      {12345.678, "12345,678"},
      {0.0001, "0,0001"},
      {0.00001, "1E-5"},
      {1.5e-10, "1,5E-10"},
      {1e14, "100000000000000"},
      {1e15, "1E15"},
      {123456789012345678.0, "1,23456789012346E17"},
      {-2.5e300, "-2,5E300"},
      {999999999999999.0, "999999999999999"},
      {9999999999999999.0, "1E16"},
      {-0.0, "0"},
      {-123, "-123"},
      {-999999999999999.0, "-999999999999999"},
      {4.35, "4,35"},
      {0.7 * 3, "2,1"},
      {4.9406564584124654e-324, "4,94065645841247E-324"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expected);
    EXPECT_EQ(UnicodeToUtf8(FloatToStr(c.Value)), c.Expected);
  }
}

TEST(FloatToStr, FixedFormRoundsTheExactValueHalfUp) {
  // Halves of the shortest text are decided on the value the double really holds.
  const FloatCase cases[] = {
      {50.825, "50,83"}, {0.125, "0,13"}, {2.675, "2,67"}, {1280.0, "1280,00"},
      {1.005, "1,00"},   {1.015, "1,01"}, {0.045, "0,04"}, {12.3456, "12,35"},
  };
  // 0.125 is held exactly, so it is a true half and goes up to 0,13. 2.675 is held slightly below
  // the half and goes down to 2,67, although its shortest text looks like a tie.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expected);
    // The width of 2 adds no padding, since each of these texts has at least four characters.
    EXPECT_EQ(UnicodeToUtf8(Format(u"%2.2f", {Variant(c.Value)})), c.Expected);
  }
}

TEST(FloatToStr, FollowsTheSettingsSeparator) {
  TFormatSettings fs = TFormatSettings::Russian();
  fs.DecimalSeparator = u'.';
  EXPECT_EQ(FloatToStr(2.75, fs), u"2.75");
}

TEST(FloatToStrF, EachFormat) {
  struct Case {
    double Value;
    TFloatFormat Format;
    // Precision counts significant digits. Digits counts decimals in the fixed, number and
    // currency forms, but in ffExponent it is the least number of exponent digits: 2 gives E+03
    // and 0 gives E-4.
    int Precision, Digits;
    const char* Expected;
  } cases[] = {
      {1234.567, ffFixed, 15, 2, "1234,57"},
      {-1234.567, ffFixed, 15, 1, "-1234,6"},
      {0.5, ffFixed, 15, 0, "1"},
      {2.5, ffFixed, 15, 0, "3"},
      {-0.001, ffFixed, 15, 2, "0,00"},
      {1e20, ffFixed, 15, 2, "1E20"},
      {1234.567, ffNumber, 15, 2, "1_234,57"},
      {1234567.0, ffNumber, 15, 0, "1_234_567"},
      {123.0, ffNumber, 15, 2, "123,00"},
      {1234.5, ffCurrency, 15, 2, "1_234,50 ₽"},
      {-1234.5, ffCurrency, 15, 2, "-1_234,50 ₽"},
      {1234.5, ffExponent, 4, 2, "1,235E+03"},
      {-0.00012345, ffExponent, 3, 0, "-1,23E-4"},
      {1.5, ffGeneral, 15, 0, "1,5"},
      {123456.0, ffGeneral, 3, 0, "1,23E5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expected);
    // Fixed form gives way to an exponent for 1e20, and a value that rounds to zero, such as
    // -0.001 at two decimals, is written without its minus.
    EXPECT_EQ(FloatToStrF(c.Value, c.Format, c.Precision, c.Digits), Nb(c.Expected));
  }
}

// The fixed form by its rule, worked out independently: the value written out to 18
// significant digits, rounded half up at the decimals, with '.' and ' ' as separators.
std::string ReferenceFixed(double value, int decimals, bool thousands) {
  std::string digits;
  int exponent = 0;
  if (value != 0) {
    char buf[64];
    // One digit before the point and 17 after it make the 18 significant digits. The sign is left
    // out here and decided after rounding.
    std::snprintf(buf, sizeof buf, "%.17e", std::fabs(value));
    const char* p = buf;
    for (; *p != 'e'; ++p)
      if (*p >= '0' && *p <= '9') digits.push_back(*p);
    // One is added because the point is taken to stand before the first digit, while %e puts it
    // after.
    exponent = std::atoi(p + 1) + 1;
    // The number of leading digits that survive: those before the point plus the decimals, at most
    // 18. It is negative when the first digit lies beyond the place that decides rounding, as for
    // 0.0049 at one decimal, where it is -2 + 1; the result is then zero.
    const long keep = std::min<long>(18, exponent + decimals);
    if (keep < 0) {
      digits.clear();
    } else if (keep < static_cast<long>(digits.size())) {
      const bool up = digits[static_cast<size_t>(keep)] >= '5';
      digits.resize(static_cast<size_t>(keep));
      if (up) {
        // The carry turns trailing nines into zeros and adds one to the digit before them.
        long i = keep - 1;
        while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
        if (i >= 0) {
          ++digits[static_cast<size_t>(i)];
        } else {
          // All kept digits were nines, so a leading 1 is put in and the last zero dropped,
          // keeping the length: 99999 becomes 10000 and the exponent goes from 3 to 4, which turns
          // 999.995 into 1000.00.
          digits.insert(digits.begin(), '1');
          digits.pop_back();
          // Nothing was kept but the first digit rounds up: 0.005 at two decimals has exponent -2
          // and keep 0, and becomes the digit 1 with exponent -1, which is 0.01.
          if (digits.empty()) digits = "1";
          ++exponent;
        }
      }
    }
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
  }
  // Positions outside the stored digits read as zero. That restores the trailing zeros stripped
  // above and supplies the zeros after the point when the exponent is negative.
  auto digitAt = [&](long i) { return i >= 0 && i < static_cast<long>(digits.size()) ? digits[i] : '0'; };
  // The minus is written only if a digit is left after rounding, so -0.004 at two decimals gives
  // 0.00.
  std::string out = std::signbit(value) && !digits.empty() ? "-" : "";
  if (digits.empty() || exponent <= 0) out += '0';
  for (long pos = digits.empty() ? 0 : exponent; pos >= 1; --pos) {
    out += digitAt(exponent - pos);
    // A separator follows when the number of integer digits still to come is a multiple of three:
    // seven digits get one after the first and one after the fourth.
    if (thousands && pos > 1 && (pos - 1) % 3 == 0) out += ' ';
  }
  if (decimals > 0) out += '.';
  for (int i = 0; i < decimals; ++i) out += digits.empty() ? '0' : digitAt(exponent + i);
  return out;
}

TEST(FloatToStrF, FixedAndNumberFormsFollowTheRoundingRule) {
  TFormatSettings fs = TFormatSettings::Russian();
  // ReferenceFixed writes a point and a plain space, so the settings are changed to match it.
  fs.DecimalSeparator = u'.';
  fs.ThousandSeparator = u' ';
  std::vector<double> values = {0.0,    -0.0,    0.5,     1.5,     2.5,     0.125,   0.375,  1.005,
                                1.015,  2.675,   50.825,  0.045,   0.005,   0.0049,  0.0051, 999.995,
                                999.994999, 9.995, 99999999999999.0, 12345678901234.5, 0.1 + 0.2,
                                1e-300, 4.9406564584124654e-324, 123456789.125, 1e13 + 0.5, 7.0 / 3};
  // Amounts as a database holds them, and values all over the range.
  uint64_t seed = 88172645463325252ull;
  auto next = [&]() {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  // Hundredths from 0 to 999999.99, then thousandths up to 1999.999, many of which fall close to a
  // half when rounded to two decimals.
  for (int i = 0; i < 1500; ++i) values.push_back(static_cast<double>(next() % 100000000) / 100.0);
  for (int i = 0; i < 1500; ++i) values.push_back(static_cast<double>(next() % 2000000) / 1000.0);
  // The upper 53 bits scaled by 2^-53 give a fraction from 0 up to but not including 1, which is
  // multiplied by a power of ten from -12 to 17. The values thus stay below 1e17, short of the
  // 1e20 that is written with an exponent.
  for (int i = 0; i < 1500; ++i)
    values.push_back(static_cast<double>(next() >> 11) * 0x1p-53 * std::pow(10.0, static_cast<int>(next() % 30) - 12));
  for (double v : values)
    for (double sv : {v, -v})
      for (int d = 0; d <= 9; ++d) {
        // The precision of 18 matches the digits ReferenceFixed works with. On failure the value
        // is printed in hexadecimal, which shows the exact double.
        ASSERT_EQ(UnicodeToUtf8(FloatToStrF(sv, ffFixed, 18, d, fs)), ReferenceFixed(sv, d, false))
            << std::hexfloat << sv << " decimals " << d;
        ASSERT_EQ(UnicodeToUtf8(FloatToStrF(sv, ffNumber, 18, d, fs)), ReferenceFixed(sv, d, true))
            << std::hexfloat << sv << " decimals " << d;
      }
}

TEST(FloatToStrF, FixedFormEdgeCases) {
  struct Case {
    double Value;
    TFloatFormat Format;
    int Digits;
    const char* Expected;
  } cases[] = {
      {-0.0, ffFixed, 2, "0,00"},
      {-0.004, ffFixed, 2, "0,00"},
      {-0.005, ffFixed, 2, "-0,01"},
      {0.005, ffFixed, 2, "0,01"},
      {1.005, ffFixed, 2, "1,00"},
      {0.125, ffFixed, 2, "0,13"},
      {-0.125, ffFixed, 2, "-0,13"},
      {2.5, ffFixed, 0, "3"},
      {-2.5, ffFixed, 0, "-3"},
      {999.995, ffFixed, 2, "1000,00"},
      {999999.999, ffNumber, 2, "1_000_000,00"},
      {-1234567.891, ffNumber, 2, "-1_234_567,89"},
      {99999999999999.0, ffNumber, 0, "99_999_999_999_999"},
      {123456789012345.0, ffFixed, 2, "123456789012345,00"},
      {1e-300, ffFixed, 2, "0,00"},
      {4.9406564584124654e-324, ffFixed, 2, "0,00"},
      {1.23456789, ffFixed, 8, "1,23456789"},
      {1.23456789, ffFixed, 9, "1,234567890"},
      {std::numeric_limits<double>::quiet_NaN(), ffFixed, 2, "NAN"},
      {-std::numeric_limits<double>::infinity(), ffFixed, 2, "-INF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expected);
    // Rounding may lengthen the integer part, so 999999.999 gains a digit and a second separator.
    // Decimals beyond the value's own digits are filled with zeros, and NaN and infinity ignore
    // the requested decimals.
    EXPECT_EQ(FloatToStrF(c.Value, c.Format, 18, c.Digits), Nb(c.Expected));
  }
}

// The type of each argument matters as much as its value, since the directives accept only certain
// types. Expected is the formatted text or, in MismatchedArgumentsRaise, the message of the
// exception.
struct FormatCase {
  const char* Format;
  std::vector<Variant> Args;
  const char* Expected;
};

// Integer precision pads with zeros and does not count the sign, so %.3d writes -5 as -005. For %e
// the precision counts all significant digits, so %.3e gives 1,23. A star takes the width or
// precision from the arguments ahead of the value, and -1 under %u or %x is written as a 32-bit
// number.
TEST(Format, Directives) {
  const FormatCase cases[] = {
      {"%d", {42}, "42"},
      {"%5d|", {42}, "   42|"},
      {"%-5d|", {42}, "42   |"},
      {"%.3d", {5}, "005"},
      {"%.3d", {-5}, "-005"},
      {"%d", {5000000000LL}, "5000000000"},
      {"%u", {-1}, "4294967295"},
      {"%x", {255}, "FF"},
      {"%.4x", {255}, "00FF"},
      {"%x", {-1}, "FFFFFFFF"},
      {"%.2x%.2x%.2x", {255, 0, 128}, "FF0080"},
      {"%s", {u"abc"}, "abc"},
      {"%.2s", {u"abc"}, "ab"},
      {"%5s|", {u"abc"}, "  abc|"},
      {"%-5s|", {u"abc"}, "abc  |"},
      {"%2.2f", {3.14159}, "3,14"},
      {"%9.2f", {12.3456}, "    12,35"},
      {"%9.2f", {-1.5}, "    -1,50"},
      {"%9.2f", {123456.0}, "123456,00"},
      {"%f", {1.0}, "1,00"},
      {"%.0f", {2.5}, "3"},
      {"%e", {1234.5}, "1,23450000000000E+003"},
      {"%.3e", {1234.5}, "1,23E+003"},
      {"%g", {0.5}, "0,5"},
      {"%n", {1234567.891}, "1_234_567,89"},
      {"%m", {1234.5}, "1_234,50 ₽"},
      {"%.0m", {-7.0}, "-7 ₽"},
      {"100%%", {}, "100%"},
      {"%1:s %0:s", {u"a", u"b"}, "b a"},
      {"%*d|", {5, 42}, "   42|"},
      {"%-*d|", {4, 7}, "7   |"},
      {"%.*f", {1, 2.25}, "2,3"},
      {"%d", {Variant::Null()}, "0"},
      {"%d", {Variant()}, "0"},
      {"Страница %d из %d", {2, 10}, "Страница 2 из 10"},
      {"%f", {Variant::FromCurrency(2.5)}, "2,50"},
  };
  // A null or unset argument counts as 0 for %d, and text that already fills the width, like
  // 123456,00 under %9.2f, gets no padding.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Format);
    EXPECT_EQ(Format(U8(c.Format), c.Args), Nb(c.Expected));
  }
}

TEST(Format, InitializerListAndSettings) {
  EXPECT_EQ(Format(u"%s=%d", {u"x", 3}), u"x=3");
  TFormatSettings fs = TFormatSettings::Russian();
  fs.DecimalSeparator = u'.';
  EXPECT_EQ(Format(u"%.1f", {1.25}, fs), u"1.3");
}

// A lone float directive takes a shorter road; with an argument index the same directive goes
// the general way, and both must write the same text.
TEST(Format, LoneFloatDirectiveWritesWhatTheGeneralWalkWrites) {
  // These are the directives without their percent sign, so that the loop can put either "%" or
  // "%0:" in front.
  const char* specs[] = {"f", "F", "n", "N", "2.2f", "2.2n", "12.2f", "12.3n", ".f", ".0f", "0.5f",
                         "1.9f", "30.1f", ".12f", "3f", "40.2n"};
  const double values[] = {0.0, -0.0, 1.005, -2.675, 1234567.891, -0.004, 0.125, 1e20, -1e-300, 99999999999999.0,
                           std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
  for (const char* spec : specs)
    for (double v : values) {
      SCOPED_TRACE(::testing::Message() << spec << " " << v);
      const UnicodeString lone = Format(u"%" + U8(spec), {Variant(v)});
      EXPECT_EQ(lone, Format(u"%0:" + U8(spec), {Variant(v)}));
      // The same argument handed over as a vector instead of a braced list must give the same
      // text.
      EXPECT_EQ(lone, Format(u"%" + U8(spec), std::vector<Variant>{Variant(v)}));
    }
  // Not for it: the general walk answers.
  EXPECT_EQ(Format(u"%-6.1f|", {Variant(1.25)}), u"1,3   |");
  // The stars take 6 as the width and 1 as the precision, in that order, before the value is read.
  EXPECT_EQ(Format(u"%*.*f", {Variant(6), Variant(1), Variant(1.25)}), u"   1,3");
  // An integer argument is not converted for %f but refused.
  EXPECT_THROW(Format(u"%2.2f", {Variant(5)}), EConvertError);
  EXPECT_THROW(Format(u"%2.2f", {}), EConvertError);
  EXPECT_EQ(Format(u"%2.2f%%", {Variant(1.0)}), u"1,00%");
}

// Arguments are not converted to suit a directive: %d refuses a fraction, a boolean and a numeric
// string, and %s refuses a number and a null. The message quotes the whole format, not just the
// failing directive, and running out of arguments has a message of its own.
TEST(Format, MismatchedArgumentsRaise) {
  const FormatCase cases[] = {
      {"%d", {1.5}, "Format '%d' invalid or incompatible with argument"},
      {"%d", {true}, "Format '%d' invalid or incompatible with argument"},
      {"%d", {u"1"}, "Format '%d' invalid or incompatible with argument"},
      {"%s", {1}, "Format '%s' invalid or incompatible with argument"},
      {"%s", {Variant::Null()}, "Format '%s' invalid or incompatible with argument"},
      {"%f", {1}, "Format '%f' invalid or incompatible with argument"},
      {"a %y", {1}, "Format 'a %y' invalid or incompatible with argument"},
      {"%", {1}, "Format '%' invalid or incompatible with argument"},
      {"%d %d", {1}, "No argument for format '%d %d'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Format);
    try {
      (void)Format(U8(c.Format), c.Args);
      // Records the missing exception and lets the loop go on to the remaining cases.
      ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), c.Expected);
    }
  }
}

// A 0 in the picture forces a digit and a # writes one only where the value has it, so #.## gives
// an empty text for 0 and ,5 for 0.5. Integer digits beyond the picture are kept: 00 writes 1234
// in full. Halves round away from zero, and a percent sign is plain text that does not scale the
// value.
TEST(FormatFloat, Pictures) {
  struct Case {
    const char* Format;
    double Value;
    const char* Expected;
  } cases[] = {
      {"0.00", 1234.567, "1234,57"},
      {"#,##0.00", 1234567.891, "1_234_567,89"},
      {"#,##0.00", -1234.5, "-1_234,50"},
      {"#,##0", 1234567, "1_234_567"},
      {"#,##0", 0, "0"},
      {"#,##0", 999, "999"},
      {"#.##", 0, ""},
      {"#.##", 0.5, ",5"},
      {"0.##", 1.5, "1,5"},
      {"0.##", 1, "1"},
      {"0.#0", 1, "1,00"},
      {"0.00", 0.125, "0,13"},
      {"0.00", -0.125, "-0,13"},
      {"0", 2.5, "3"},
      {"0", -2.5, "-3"},
      {"0", 3.5, "4"},
      {"000", 7, "007"},
      {"00", 1234, "1234"},
      {"#", 1234, "1234"},
      {".00", 12.5, "12,50"},
      {"0.00", -0.001, "0,00"},
      {"0.00;(0.00)", -5, "(5,00)"},
      {"0.00;(0.00)", 5, "5,00"},
      {"0.00;(0.00);'zero'", 0, "zero"},
      {"0.00;;'nil'", 0, "nil"},
      {"0.00;", -5, "-5,00"},
      {"0.0;(0.0);'-'", -0.01, "-"},
      {"0.00E+00", 1234.5, "1,23E+03"},
      {"0.00E-00", 0.00012345, "1,23E-04"},
      {"0.00E-00", 12345, "1,23E04"},
      {"0.###E+0", 1500, "1,5E+3"},
      {"00.0E+00", 1234.5, "12,3E+02"},
      {"'руб. '0.00", 5, "руб. 5,00"},
      {"0.00\" шт\"", 5, "5,00 шт"},
      {"0.00 кг", 2, "2,00 кг"},
      {"0%", 50, "50%"},
      {"", 1.5, "1,5"},
  };
  // Sections separated by semicolons serve positive, negative and zero values, and the choice
  // respects rounding: -0.01 under 0.0 takes the zero section. With an empty negative section the
  // first one is used with a minus. E- writes an exponent sign only when it is negative.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Format);
    EXPECT_EQ(FormatFloat(U8(c.Format), c.Value), Nb(c.Expected));
  }
}

TEST(StrToFloat, ReadsWithTheSettingsSeparator) {
  struct Case {
    const char* Text;
    double Value;
  } good[] = {
      {"1,5", 1.5}, {" 1,5 ", 1.5}, {"-1,5E3", -1500}, {"1E-5", 1e-5}, {"+2", 2}, {",5", 0.5}, {"5,", 5},
      {"1e400", HUGE_VAL},
  };
  for (const auto& c : good) {
    SCOPED_TRACE(c.Text);
    // Spaces around the number are accepted, and a value too large for a double, such as 1e400,
    // becomes infinity instead of failing.
    EXPECT_DOUBLE_EQ(StrToFloat(U8(c.Text)), c.Value);
  }
  EXPECT_TRUE(std::isnan(StrToFloat(u"NAN")));
  EXPECT_EQ(StrToFloat(u"-INF"), -HUGE_VAL);
  // The whole text must form one number: a point is refused while the separator is a comma, as are
  // grouped digits, an exponent without digits and blank text.
  for (const char* bad : {"1.5", "abc", "", " ", "1 000", "1,5,", "1E", "--1", "1,5x"}) {
    SCOPED_TRACE(bad);
    double v;
    EXPECT_FALSE(TryStrToFloat(U8(bad), v));
  }
  try {
    (void)StrToFloat(u"abc");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'abc' is not a valid floating point value");
  }
  TFormatSettings fs = TFormatSettings::Russian();
  fs.DecimalSeparator = u'.';
  EXPECT_DOUBLE_EQ(StrToFloat(u"1.5", fs), 1.5);
  EXPECT_DOUBLE_EQ(StrToFloatDef(u"x", 7), 7);
}

TEST(FloatText, RoundTripsThroughFloatToStr) {
  for (double v : {0.1, 1.0 / 7, 123456.789, -9.87654321e-7, 4.2e200}) {
    const double back = StrToFloat(FloatToStr(v));
    // FloatToStr keeps 15 digits, so the value read back can differ in its last bits. The
    // tolerance is relative, because the values range from about 1e-6 to 1e200.
    EXPECT_NEAR(back, v, std::fabs(v) * 1e-14);
  }
}

}  // namespace
