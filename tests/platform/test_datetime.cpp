/*
 * Checks the date and time routines, in which a moment is a floating-point number: whole days
 * counted from 30.12.1899, with the time of day as the fraction. The tests go from encoding and
 * decoding through calendar arithmetic to formatting and parsing, and end with a round trip
 * through text. Expected values are mostly built with EncodeDate and EncodeTime, so the other
 * tests lean on the first one. Where a result depends on the current date, a TScopedClock fixes
 * it. The texts expected by default are Russian, and single settings are changed to show which of
 * them a routine obeys.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Clock.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace vemora;

namespace {

TEST(DateTime, EncodeAndDecodeCountDaysFrom18991230) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
  EXPECT_EQ(EncodeDate(2000, 1, 1), 36526);
  EXPECT_EQ(EncodeDate(1899, 12, 29), -1);
  EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_DOUBLE_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  // Before day 0 the time still counts forward in the day but is added away from zero: day -1 at
  // noon is -1.5, not -0.5.
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 12, 0, 0, 0), -1.5);

  uint16_t y, m, d, h, n, s, ms;
  DecodeDateTime(EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 59, 999), y, m, d, h, n, s, ms);
  EXPECT_EQ(y, 2024);
  EXPECT_EQ(m, 2);
  EXPECT_EQ(d, 29);
  EXPECT_EQ(h, 23);
  EXPECT_EQ(n, 59);
  EXPECT_EQ(s, 59);
  EXPECT_EQ(ms, 999);
  // Decoding follows the same rule: -1.5 splits into day -1, the 29th, and a time of 0.5, which is
  // 12 hours.
  DecodeDate(-1.5, y, m, d);
  DecodeTime(-1.5, h, n, s, ms);
  EXPECT_EQ(d, 29);
  EXPECT_EQ(h, 12);
  // A time that rounds up to midnight belongs to the next day.
  DecodeDateTime(EncodeDate(2024, 12, 31) + 0.9999999999, y, m, d, h, n, s, ms);
  EXPECT_EQ(y, 2025);
  EXPECT_EQ(m, 1);
  EXPECT_EQ(d, 1);
  EXPECT_EQ(h, 0);
}

TEST(DateTime, InvalidPartsRaise) {
  try {
    (void)EncodeDate(2023, 2, 29);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Invalid argument to date encode");
  }
  try {
    (void)EncodeTime(24, 0, 0, 0);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Invalid argument to time encode");
  }
  // Month 13 and year 0 are refused in the same way as a day the month does not have.
  EXPECT_THROW((void)EncodeDate(2023, 13, 1), EConvertError);
  EXPECT_THROW((void)EncodeDate(0, 1, 1), EConvertError);
}

TEST(DateTime, CalendarHelpers) {
  EXPECT_TRUE(IsLeapYear(2024));
  // A year divisible by 100 is a leap year only if 400 divides it too, so 1900 is not one and 2000
  // is.
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_EQ(DaysInAMonth(2024, 2), 29);
  EXPECT_EQ(DaysInAMonth(1900, 2), 28);
  EXPECT_EQ(DaysInAMonth(2023, 4), 30);
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 3)), 1);  // Sunday
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 5)), 3);  // Tuesday
  // Days are numbered from Sunday as 1 to Saturday as 7. Day 0 was a Saturday, and the next check,
  // on day -5, shows that the count also holds for negative dates.
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 25)), 2);
  // The day is cut to the length of the target month, so 31 January becomes 29 February. The step
  // is one month when none is given, it may be negative and cross a year, and the time of day is
  // kept.
  EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31)), EncodeDate(2024, 2, 29));
  EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 15), -2), EncodeDate(2023, 11, 15));
  EXPECT_DOUBLE_EQ(IncMonth(EncodeDate(2024, 1, 15) + 0.5, 12), EncodeDate(2025, 1, 15) + 0.5);
}

TEST(DateTime, NowDateAndTimeComeFromTheClock) {
  const TDateTime moment = EncodeDate(2026, 5, 17) + EncodeTime(10, 30, 0, 0);
  // While this object lives, Now returns the given moment; Date and Time are its whole part and
  // its fraction.
  TScopedClock clock(moment);
  EXPECT_DOUBLE_EQ(Now(), moment);
  EXPECT_DOUBLE_EQ(Date(), EncodeDate(2026, 5, 17));
  EXPECT_DOUBLE_EQ(Time(), EncodeTime(10, 30, 0, 0));
}

TEST(FormatDateTime, Pictures) {
  const TDateTime dt = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);  // a Tuesday
  // The letter m depends on what stands before it: after an hour it means minutes, even across a
  // space as in "h mm", and otherwise the month. The slash stands for the date separator of the
  // settings, so "mm/dd" gives "03.05". Quoted text is copied as it is.
  struct Case {
    const char* Format;
    const char* Expected;
  } cases[] = {
      {"dd.mm.yyyy", "05.03.2024"},
      {"d/m/yy", "5.3.24"},
      {"yyyy-mm-dd", "2024-03-05"},
      {"hh:nn:ss", "14:07:09"},
      {"h:mm", "14:07"},
      {"hh:mm:ss.zzz", "14:07:09.045"},
      {"h mm", "14 07"},
      {"m", "3"},
      {"mm/dd", "03.05"},
      {"d m", "5 3"},
      {"ddd", "Вт"},
      {"dddd", "вторник"},
      {"mmm", "мар"},
      {"mmmm", "Март"},
      {"ddddd", "05.03.2024"},
      {"dddddd", "5 Март 2024 г."},
      {"c", "05.03.2024 14:07:09"},
      {"", "05.03.2024 14:07:09"},
      {"t", "14:07"},
      {"tt", "14:07:09"},
      {"h:nn am/pm", "2:07 pm"},
      {"hh:nn AM/PM", "02:07 PM"},
      {"h a/p", "2 p"},
      {"h ampm", "2 PM"},
      {"yyyy 'год'", "2024 год"},
      {"\"d\" d", "d 5"},
      {"z", "45"},
      {"s.zzz", "9.045"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Format);
    EXPECT_EQ(UnicodeToUtf8(FormatDateTime(U8(c.Format), dt)), c.Expected);
  }
  // The picture "c" drops the time when it is exactly midnight.
  EXPECT_EQ(FormatDateTime(u"c", EncodeDate(2024, 3, 5)), u"05.03.2024");
  // On the 12-hour clock hour 0 is written as 12.
  EXPECT_EQ(FormatDateTime(u"h:nn am/pm", EncodeDate(2024, 3, 5)), u"12:00 am");
}

TEST(FormatDateTime, ShortcutsUseTheSettings) {
  const TDateTime dt = EncodeDate(2024, 3, 5) + EncodeTime(7, 8, 9, 0);
  EXPECT_EQ(DateToStr(dt), u"05.03.2024");
  EXPECT_EQ(TimeToStr(dt), u"7:08:09");
  EXPECT_EQ(DateTimeToStr(dt), u"05.03.2024 7:08:09");
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), u"05.03.2024");
  TFormatSettings fs = TFormatSettings::Russian();
  fs.ShortDateFormat = u"yyyy/mm/dd";
  // The slashes in the format come out as this separator, giving dashes.
  fs.DateSeparator = u'-';
  EXPECT_EQ(DateToStr(dt, fs), u"2024-03-05");
}

TEST(StrToDate, ReadsInTheOrderOfTheShortDateFormat) {
  // The clock is fixed because short dates are completed from the current year. In 2026 the
  // two-digit years cover 1976 to 2075, so 76 becomes 1976 and 75 becomes 2075; "5.3" without a
  // year falls in 2026.
  TScopedClock clock(EncodeDate(2026, 6, 1));
  struct Case {
    const char* Text;
    TDateTime Value;
  } cases[] = {
      {"05.03.2024", EncodeDate(2024, 3, 5)},
      {"5.3.2024", EncodeDate(2024, 3, 5)},
      {" 5 . 3 . 2024 ", EncodeDate(2024, 3, 5)},
      {"5.3.24", EncodeDate(2024, 3, 5)},
      {"5.3.76", EncodeDate(1976, 3, 5)},
      {"5.3.75", EncodeDate(2075, 3, 5)},
      {"5.3", EncodeDate(2026, 3, 5)},
      {"1.1.0001", EncodeDate(1, 1, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_DOUBLE_EQ(StrToDate(U8(c.Text)), c.Value);
  }
  // Refused are a day the month does not have, a lone number, empty text, trailing text, a
  // separator other than the one set, and letters.
  for (const char* bad : {"31.02.2024", "2024", "", "5.3.2024 x", "5/3/2024", "a.b.c"}) {
    SCOPED_TRACE(bad);
    TDateTime v;
    EXPECT_FALSE(TryStrToDate(U8(bad), v));
  }
  try {
    (void)StrToDate(u"31.02.2024");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'31.02.2024' is not a valid date");
  }
  TFormatSettings fs = TFormatSettings::Russian();
  // The month now comes first, so 3/5 is 5 March and not 3 May.
  fs.ShortDateFormat = u"M/d/yyyy";
  fs.DateSeparator = u'/';
  EXPECT_DOUBLE_EQ(StrToDate(u"3/5/2024", fs), EncodeDate(2024, 3, 5));
}

TEST(StrToTime, HoursMinutesSecondsAndMarkers) {
  // The digits after the comma are a count of milliseconds, not a decimal fraction: ",5" is 5 ms
  // and not half a second. A lone number is read as the hour, and 12 am is midnight.
  struct Case {
    const char* Text;
    TDateTime Value;
  } cases[] = {
      {"14:07", EncodeTime(14, 7, 0, 0)},
      {"14:07:09", EncodeTime(14, 7, 9, 0)},
      {"14:07:09,5", EncodeTime(14, 7, 9, 5)},
      {"2:07 PM", EncodeTime(14, 7, 0, 0)},
      {"12:00 am", EncodeTime(0, 0, 0, 0)},
      {"9", EncodeTime(9, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_DOUBLE_EQ(StrToTime(U8(c.Text)), c.Value);
  }
  TDateTime v;
  EXPECT_FALSE(TryStrToTime(u"25:00", v));
  // An hour above 12 cannot be combined with a marker.
  EXPECT_FALSE(TryStrToTime(u"13:00 PM", v));
  EXPECT_THROW((void)StrToTime(u"x"), EConvertError);
  // The date or the time may be left out. A time alone gives a bare fraction, which lies on day 0.
  EXPECT_DOUBLE_EQ(StrToDateTime(u"05.03.2024 14:07:09"), EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0));
  EXPECT_DOUBLE_EQ(StrToDateTime(u"05.03.2024"), EncodeDate(2024, 3, 5));
  EXPECT_DOUBLE_EQ(StrToDateTime(u"14:07"), EncodeTime(14, 7, 0, 0));
  try {
    (void)StrToDateTime(u"05.03.2024 x");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'05.03.2024 x' is not a valid date and time");
  }
}

TEST(DateTime, TextRoundTrip) {
  // The milliseconds are 0 because the text form ends at whole seconds and would lose them.
  const TDateTime dt = EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 58, 0);
  EXPECT_DOUBLE_EQ(StrToDateTime(DateTimeToStr(dt)), dt);
}

}  // namespace
