// Dates and times as days since 1899-12-30: encoding, decoding, pictures and reading.

#include <cmath>

#include "platform/rtl/Clock.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"

namespace vemora {

namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian) and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as the last months of the previous year, so the leap day falls at
  // the end of a year that starts in March.
  y -= m <= 2;
  // An era is a 400-year cycle of 146097 days. Division truncates toward zero, so 399 is taken off
  // negative years first: year -1 belongs to era -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Months run from March as 0, and (153 * month + 2) / 5 is the number of days before each: April
  // is 1 and gives 31, May is 2 and gives 61. For m > 2 the unsigned sum wraps around to the right
  // small value.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the number of days from 0000-03-01 to 1970-01-01, so 1970-01-01 itself gives 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The leap days are taken out before dividing by 365. For the last day of an era, 146096, this
  // gives 145999 / 365 = 399, where a plain division would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // The inverse of the month formula above: day 30 gives 0 (March), day 31 gives 1 (April).
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February go back to the following calendar year.
  y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

constexpr int64_t kDelta = 25569;  // days from 1899-12-30 to 1970-01-01

// The day number and the milliseconds of the day, as the platform splits a date-time: the
// day is the value truncated; the time is the fraction's magnitude. A time that rounds up to
// a whole day moves to the next day.
void SplitDateTime(TDateTime dt, int64_t& day, int64_t& msec) {
  // -1.25 splits into day -1 and 0.25 of a day, which is 1899-12-29 06:00: the fraction counts
  // forward in the day even when the value is negative.
  day = Trunc(dt);
  msec = Round(std::fabs(Frac(dt)) * MSecsPerDay);
  // 1.999999999 rounds to 86400000 ms and so becomes day 2 at midnight. Without this the hour
  // would decode as 24.
  if (msec >= 86400000) {
    msec -= 86400000;
    ++day;
  }
}

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInAMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Keeps the index inside the table.
  if (month < 1 || month > 12) return 0;
  return kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
  // The month is tested before DaysInAMonth is called, and date is left untouched on failure.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
    return false;
  // 1970-01-01 is 0 days from the civil epoch and so encodes as 25569.
  date = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kDelta);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime d;
  if (!TryEncodeDate(year, month, day, d)) throw EConvertError("Invalid argument to date encode");
  return d;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time) {
  // Hour 24 and second 60 are both refused.
  if (hour < 0 || hour >= 24 || min < 0 || min >= 60 || sec < 0 || sec >= 60 || msec < 0 || msec >= 1000)
    return false;
  // 06:00 is 21600000 ms, which gives 0.25.
  time = (((hour * 60.0 + min) * 60.0 + sec) * 1000.0 + msec) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime t;
  if (!TryEncodeTime(hour, min, sec, msec, t)) throw EConvertError("Invalid argument to time encode");
  return t;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
  const TDateTime d = EncodeDate(year, month, day);
  const TDateTime t = EncodeTime(hour, min, sec, msec);
  // Before the base date the time is subtracted, so that its magnitude still counts forward in the
  // day: 1899-12-29 06:00 is -1 - 0.25 = -1.25, which SplitDateTime takes apart again.
  return d >= 0 ? d + t : d - t;
}

void DecodeDateTime(TDateTime dt, uint16_t& year, uint16_t& month, uint16_t& day, uint16_t& hour,
                    uint16_t& min, uint16_t& sec, uint16_t& msec) {
  int64_t dayNo, ms;
  SplitDateTime(dt, dayNo, ms);
  int y, m, d;
  CivilFromDays(dayNo - kDelta, y, m, d);
  // A year that cannot be encoded gives a date of zeros, while the time fields below are still
  // filled in. Callers that index by month must allow for 0.
  if (y < 1 || y > 9999) {
    y = 0;
    m = 0;
    d = 0;
  }
  year = static_cast<uint16_t>(y);
  month = static_cast<uint16_t>(m);
  day = static_cast<uint16_t>(d);
  // 45296789 ms decodes as 12:34:56.789.
  hour = static_cast<uint16_t>(ms / 3600000);
  min = static_cast<uint16_t>(ms / 60000 % 60);
  sec = static_cast<uint16_t>(ms / 1000 % 60);
  msec = static_cast<uint16_t>(ms % 1000);
}

void DecodeDate(TDateTime date, uint16_t& year, uint16_t& month, uint16_t& day) {
  uint16_t h, n, s, z;
  DecodeDateTime(date, year, month, day, h, n, s, z);
}

void DecodeTime(TDateTime time, uint16_t& hour, uint16_t& min, uint16_t& sec, uint16_t& msec) {
  uint16_t y, m, d;
  DecodeDateTime(time, y, m, d, hour, min, sec, msec);
}

int DayOfWeek(TDateTime date) {
  int64_t day, ms;
  SplitDateTime(date, day, ms);
  // Day 1 (1899-12-31) was a Sunday.
  int64_t r = (day - 1) % 7;
  // The remainder is negative for early days. Day 0, 1899-12-30, gives -1, then 6, and returns 7
  // for Saturday; Sunday is 1.
  if (r < 0) r += 7;
  return static_cast<int>(r) + 1;
}

TDateTime IncMonth(TDateTime date, int months) {
  uint16_t y, m, d;
  DecodeDate(date, y, m, d);
  // Months are counted from year 0 with January as 0, so the year carries by itself: January 2024
  // less one month is 24287, which gives year 2023 and month 12.
  int64_t total = static_cast<int64_t>(y) * 12 + (m - 1) + months;
  int ny = static_cast<int>(total / 12);
  int nm = static_cast<int>(total % 12) + 1;
  int nd = d;
  // The day is cut to the length of the new month: 31 January 2024 plus one month is 29 February.
  if (nd > DaysInAMonth(ny, nm)) nd = DaysInAMonth(ny, nm);
  // Raises EConvertError when the shifted year leaves 1 to 9999.
  const TDateTime nd0 = EncodeDate(ny, nm, nd);
  const double time = std::fabs(Frac(date));
  // The time goes back on with the sign rule of EncodeDateTime.
  return nd0 >= 0 ? nd0 + time : nd0 - time;
}

TDateTime Now() { return CurrentClock().Now(); }

TDateTime Date() { return std::floor(Now()); }

TDateTime Time() { return Frac(Now()); }

// --- pictures -------------------------------------------------------------------------------

namespace {

// Pads but does not shorten: 7 with two digits gives "07", 123 stays "123".
UnicodeString Num(int value, int minDigits) {
  UnicodeString s = IntToStr(value);
  while (static_cast<int>(s.size()) < minDigits) s.insert(s.begin(), u'0');
  return s;
}

bool StartsWithNoCase(UnicodeStringView s, size_t at, UnicodeStringView what) {
  // Tested first, so that substr does not run past the end and match a shortened piece.
  if (at + what.size() > s.size()) return false;
  return SameText(s.substr(at, what.size()), what);
}

// Decodes the date-time once, then walks the picture and adds each piece to FOut. Append calls
// itself for tokens that stand for a format from the settings, so nested formats write into the
// same output.
class TDateFormatter {
 public:
  TDateFormatter(TDateTime dt, const TFormatSettings& fs) : FFs(fs) {
    DecodeDateTime(dt, FYear, FMonth, FDay, FHour, FMin, FSec, FMSec);
    FDayOfWeek = DayOfWeek(dt);
    FHasTime = FHour || FMin || FSec || FMSec;
  }

  void Append(UnicodeStringView format, int level = 0) {
    if (level > 2) return;  // a settings format naming another one must not loop
    char16_t lastToken = u' ';
    // Worked out for each format on its own: an am/pm marker in the outer picture does not change
    // the hours of a nested time format.
    const bool twelveHour = UsesTwelveHour(format);
    size_t i = 0;
    while (i < format.size()) {
      const char16_t starter = format[i];
      char16_t token = starter;
      if (token >= u'a' && token <= u'z') token = static_cast<char16_t>(token - 32);
      if (token >= u'A' && token <= u'Z') {
        // In "dd.mm.yyyy hh:mm" the first "mm" is the month and the second the minutes. Separators
        // and quoted text leave lastToken alone, so only the previous letter token counts.
        if (token == u'M' && lastToken == u'H') token = u'N';
        lastToken = token;
      }
      const size_t start = i++;
      // Measures the run of the same letter in the same case and moves i past it, so "Dd" is read
      // as two tokens of one letter each.
      auto count = [&]() {
        while (i < format.size() && (format[i] == starter)) ++i;
        return static_cast<int>(i - start);
      };
      switch (token) {
        case u'Y': {
          const int n = count();
          // For 2024, "yy" gives "24" while "yyy" and "yyyy" give "2024".
          FOut += n <= 2 ? Num(FYear % 100, 2) : Num(FYear, 4);
          break;
        }
        case u'M': {
          const int n = count();
          // The month is 0 when the date could not be decoded: the digits then show 0, and the
          // name branch below has to skip it.
          if (n <= 2) FOut += Num(FMonth, n);
          else if (FMonth >= 1) FOut += n == 3 ? FFs.ShortMonthNames[FMonth - 1] : FFs.LongMonthNames[FMonth - 1];
          break;
        }
        case u'D': {
          const int n = count();
          if (n <= 2) FOut += Num(FDay, n);
          else if (n == 3) FOut += FFs.ShortDayNames[FDayOfWeek - 1];
          else if (n == 4) FOut += FFs.LongDayNames[FDayOfWeek - 1];
          else if (n == 5) Append(FFs.ShortDateFormat, level + 1);
          else Append(FFs.LongDateFormat, level + 1);
          break;
        }
        case u'H': {
          const int n = count();
          int h = FHour;
          if (twelveHour) {
            // Hour 0 shows as 12 and hour 13 as 1.
            h %= 12;
            if (h == 0) h = 12;
          }
          FOut += Num(h, n >= 2 ? 2 : 1);
          break;
        }
        case u'N': {
          // "m" after "h" counts its own letters: the starter may be 'm' or 'n'.
          const int n = count();
          FOut += Num(FMin, n >= 2 ? 2 : 1);
          break;
        }
        case u'S': {
          const int n = count();
          FOut += Num(FSec, n >= 2 ? 2 : 1);
          break;
        }
        case u'Z': {
          const int n = count();
          // 7 ms shows as "7" for "z" and as "007" for any longer run.
          FOut += Num(FMSec, n >= 2 ? 3 : 1);
          break;
        }
        case u'T': {
          const int n = count();
          Append(n == 1 ? FFs.ShortTimeFormat : FFs.LongTimeFormat, level + 1);
          break;
        }
        case u'C': {
          // Called only to step over the run, so "ccc" writes the date and time once.
          count();
          Append(FFs.ShortDateFormat, level + 1);
          // At exactly midnight the date stands alone.
          if (FHasTime) {
            FOut.push_back(u' ');
            Append(FFs.LongTimeFormat, level + 1);
          }
          break;
        }
        case u'A': {
          const bool pm = FHour >= 12;
          // The two slash markers copy their text from the picture and so keep its case: at 15:00
          // "am/pm" gives "pm". "AMPM" takes the strings of the settings instead. "AAAA" must be
          // tried before "AAA", which would match its first three letters.
          if (StartsWithNoCase(format, start, u"AM/PM")) {
            FOut += format.substr(pm ? start + 3 : start, 2);
            i = start + 5;
          } else if (StartsWithNoCase(format, start, u"A/P")) {
            FOut += format.substr(pm ? start + 2 : start, 1);
            i = start + 3;
          } else if (StartsWithNoCase(format, start, u"AMPM")) {
            FOut += pm ? FFs.TimePMString : FFs.TimeAMString;
            i = start + 4;
          } else if (StartsWithNoCase(format, start, u"AAAA")) {
            count();
            FOut += FFs.LongDayNames[FDayOfWeek - 1];
          } else if (StartsWithNoCase(format, start, u"AAA")) {
            count();
            FOut += FFs.ShortDayNames[FDayOfWeek - 1];
          } else {
            FOut.push_back(starter);
          }
          break;
        }
        case u'/':
          // A separator set to zero writes nothing.
          if (FFs.DateSeparator) FOut.push_back(FFs.DateSeparator);
          break;
        case u':':
          if (FFs.TimeSeparator) FOut.push_back(FFs.TimeSeparator);
          break;
        // Quoted text is copied as it stands until the same mark returns, so an apostrophe may
        // stand inside double quotes. Without a closing mark the rest of the picture is literal.
        case u'"':
        case u'\'': {
          while (i < format.size() && format[i] != starter) FOut.push_back(format[i++]);
          if (i < format.size()) ++i;
          break;
        }
        default:
          // Adds the starter, not the token, so a letter without a meaning keeps its case.
          FOut.push_back(starter);
          break;
      }
    }
  }

  // Moves the text out, so it is called once, after the last Append.
  UnicodeString Result() { return std::move(FOut); }

 private:
  // The hour is shown on a 12-hour clock when the picture has an am/pm marker anywhere.
  static bool UsesTwelveHour(UnicodeStringView f) {
    char16_t quote = 0;
    for (size_t i = 0; i < f.size(); ++i) {
      // A marker inside quotes is plain text and must not switch the hours.
      if (quote) {
        if (f[i] == quote) quote = 0;
        continue;
      }
      if (f[i] == u'"' || f[i] == u'\'') {
        quote = f[i];
        continue;
      }
      if (StartsWithNoCase(f, i, u"AM/PM") || StartsWithNoCase(f, i, u"A/P") || StartsWithNoCase(f, i, u"AMPM"))
        return true;
    }
    return false;
  }

  // Held by reference: the settings must outlive the formatter.
  const TFormatSettings& FFs;
  uint16_t FYear, FMonth, FDay, FHour, FMin, FSec, FMSec;
  int FDayOfWeek;
  bool FHasTime;
  UnicodeString FOut;
};

}  // namespace

UnicodeString FormatDateTime(UnicodeStringView format, TDateTime dt, const TFormatSettings& fs) {
  TDateFormatter f(dt, fs);
  // An empty picture acts as "c", the short date followed by the long time.
  f.Append(format.empty() ? UnicodeStringView(u"c") : format);
  return f.Result();
}

UnicodeString FormatDateTime(UnicodeStringView format, TDateTime dt) {
  return FormatDateTime(format, dt, FormatSettings());
}

UnicodeString DateToStr(TDateTime date, const TFormatSettings& fs) {
  return FormatDateTime(fs.ShortDateFormat, date, fs);
}
UnicodeString TimeToStr(TDateTime time, const TFormatSettings& fs) {
  return FormatDateTime(fs.LongTimeFormat, time, fs);
}
UnicodeString DateTimeToStr(TDateTime dt, const TFormatSettings& fs) { return FormatDateTime(u"c", dt, fs); }
UnicodeString DateToStr(TDateTime date) { return DateToStr(date, FormatSettings()); }
UnicodeString TimeToStr(TDateTime time) { return TimeToStr(time, FormatSettings()); }
UnicodeString DateTimeToStr(TDateTime dt) { return DateTimeToStr(dt, FormatSettings()); }

// --- reading --------------------------------------------------------------------------------

namespace {

// Reads a date or time from left to right, with FPos as the only state. Blanks are skipped before
// each number and separator. A failed scan leaves FPos where it stopped, so another attempt has to
// begin from the start of the text.
class TDateScanner {
 public:
  TDateScanner(UnicodeStringView s, const TFormatSettings& fs) : FS(s), FFs(fs) {}

  bool AtEnd() {
    SkipBlanks();
    return FPos >= FS.size();
  }

  bool ScanDate(TDateTime& date) {
    enum Order { DMY, MDY, YMD };
    Order order = DMY;
    // The first d, m or y in the short date format decides the order: "dd.MM.yyyy" means day,
    // month, year. Clearing bit 0x20 turns a small ASCII letter into its capital.
    for (char16_t c : FFs.ShortDateFormat) {
      const char16_t u = static_cast<char16_t>(c & ~0x20);
      if (u == u'D') { order = DMY; break; }
      if (u == u'M') { order = MDY; break; }
      if (u == u'Y') { order = YMD; break; }
    }
    int n1, n2, n3 = 0, l1, l2, l3 = 0;
    if (!ScanNumber(n1, l1) || !ScanChar(FFs.DateSeparator) || !ScanNumber(n2, l2)) return false;
    int y, m, d, yearDigits;
    if (ScanChar(FFs.DateSeparator)) {
      if (!ScanNumber(n3, l3)) return false;
      switch (order) {
        case MDY: y = n3; yearDigits = l3; m = n1; d = n2; break;
        case DMY: y = n3; yearDigits = l3; d = n1; m = n2; break;
        default: y = n1; yearDigits = l1; m = n2; d = n3; break;
      }
    } else {
      // With only two numbers the year is that of Now(), so an installed clock decides it. "5.3"
      // is then 5 March in day-first order and May 3 in the other two.
      uint16_t cy, cm, cd;
      DecodeDate(Now(), cy, cm, cd);
      y = cy;
      yearDigits = 4;
      if (order == DMY) { d = n1; m = n2; }
      else { m = n1; d = n2; }
    }
    // The digits typed count as well as the value: "24" gets a century, "0024" stays the year 24.
    if (yearDigits <= 2 && y <= 99) {
      uint16_t cy, cm, cd;
      DecodeDate(Now(), cy, cm, cd);
      // With the current year 2024 and a window of 50, the window starts at 1974: 75 becomes 1975,
      // while 24 becomes 1924, lies before the start and moves to 2024. A window of 0 keeps the
      // current century.
      const int century = cy - FFs.TwoDigitYearCenturyWindow;
      y += century / 100 * 100;
      if (FFs.TwoDigitYearCenturyWindow > 0 && y < century) y += 100;
    }
    // A trailing date separator is allowed ("31.12.2024.").
    ScanChar(FFs.DateSeparator);
    // The scan checks only the layout; ranges are checked here, so 31.02.2024 fails.
    return TryEncodeDate(y, m, d, date);
  }

  // Minutes, seconds and milliseconds may be left out from the right; a bare hour is enough.
  // Digits after the decimal sign are taken as a whole number of milliseconds, so ".5" means 5 ms.
  bool ScanTime(TDateTime& time) {
    int h, n = 0, s = 0, ms = 0, len;
    if (!ScanNumber(h, len)) return false;
    if (ScanChar(FFs.TimeSeparator)) {
      if (!ScanNumber(n, len)) return false;
      if (ScanChar(FFs.TimeSeparator)) {
        if (!ScanNumber(s, len)) return false;
        if (ScanChar(FFs.DecimalSeparator) || ScanChar(u'.')) {
          if (!ScanNumber(ms, len)) return false;
        }
      }
    }
    SkipBlanks();
    int ampm = 0;  // 0 none, 1 am, 2 pm
    const UnicodeStringView rest = FS.substr(FPos);
    auto take = [&](UnicodeStringView marker, int kind) {
      // An empty marker would match any text and end the search before the others were tried.
      if (!marker.empty() && rest.size() >= marker.size() && AnsiSameText(rest.substr(0, marker.size()), marker)) {
        FPos += marker.size();
        ampm = kind;
        return true;
      }
      return false;
    };
    // The chain stops at the first match, so the strings of the settings come before plain AM and
    // PM. No match is also fine and leaves a 24-hour time.
    take(FFs.TimeAMString, 1) || take(FFs.TimePMString, 2) || take(u"AM", 1) || take(u"PM", 2);
    if (ampm) {
      // With a marker the hour must be 1 to 12: 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes
      // 13.
      if (h < 1 || h > 12) return false;
      if (ampm == 1 && h == 12) h = 0;
      if (ampm == 2 && h < 12) h += 12;
    }
    return TryEncodeTime(h, n, s, ms, time);
  }

  void Reset() { FPos = 0; }

 private:
  void SkipBlanks() {
    while (FPos < FS.size() && FS[FPos] == u' ') ++FPos;
  }

  bool ScanNumber(int& value, int& digits) {
    SkipBlanks();
    value = 0;
    digits = 0;
    while (FPos < FS.size() && FS[FPos] >= u'0' && FS[FPos] <= u'9') {
      // Stops adding digits at 100000, so the value stays below 1000000 and cannot overflow. The
      // remaining digits are still consumed, and a number that large fails the range checks of the
      // encoders.
      if (value < 100000) value = value * 10 + (FS[FPos] - u'0');
      ++FPos;
      ++digits;
    }
    return digits > 0;
  }

  bool ScanChar(char16_t c) {
    SkipBlanks();
    // A zero character matches nothing, so settings without a date separator make ScanDate fail.
    if (c && FPos < FS.size() && FS[FPos] == c) {
      ++FPos;
      return true;
    }
    return false;
  }

  UnicodeStringView FS;
  const TFormatSettings& FFs;
  size_t FPos = 0;
};

[[noreturn]] void RaiseNotValid(UnicodeStringView s, const char16_t* what) {
  throw EConvertError(u"'" + UnicodeString(s) + u"' is not a valid " + what);
}

}  // namespace

bool TryStrToDate(UnicodeStringView s, TDateTime& value, const TFormatSettings& fs) {
  TDateScanner sc(s, fs);
  TDateTime d;
  // Text left over after the date makes the whole string invalid; value is written only on
  // success.
  if (!sc.ScanDate(d) || !sc.AtEnd()) return false;
  value = d;
  return true;
}

bool TryStrToTime(UnicodeStringView s, TDateTime& value, const TFormatSettings& fs) {
  TDateScanner sc(s, fs);
  TDateTime t;
  if (!sc.ScanTime(t) || !sc.AtEnd()) return false;
  value = t;
  return true;
}

bool TryStrToDateTime(UnicodeStringView s, TDateTime& value, const TFormatSettings& fs) {
  TDateScanner sc(s, fs);
  TDateTime d, t = 0;
  // Accepts a date alone or a date followed by a time, in both cases with nothing after it.
  if (sc.ScanDate(d) && (sc.AtEnd() || (sc.ScanTime(t) && sc.AtEnd()))) {
    value = d >= 0 ? d + t : d - t;
    return true;
  }
  // Starts again from the beginning of s with a new scanner. With "." as date separator, "12:30"
  // fails as a date and is read here as a time of day.
  return TryStrToTime(s, value, fs);
}

bool TryStrToDate(UnicodeStringView s, TDateTime& value) { return TryStrToDate(s, value, FormatSettings()); }
bool TryStrToTime(UnicodeStringView s, TDateTime& value) { return TryStrToTime(s, value, FormatSettings()); }
bool TryStrToDateTime(UnicodeStringView s, TDateTime& value) {
  return TryStrToDateTime(s, value, FormatSettings());
}

TDateTime StrToDate(UnicodeStringView s, const TFormatSettings& fs) {
  TDateTime v;
  // A failed parse leaves v unset, but RaiseNotValid does not return, so v is not read in that
  // case.
  if (!TryStrToDate(s, v, fs)) RaiseNotValid(s, u"date");
  return v;
}

TDateTime StrToTime(UnicodeStringView s, const TFormatSettings& fs) {
  TDateTime v;
  if (!TryStrToTime(s, v, fs)) RaiseNotValid(s, u"time");
  return v;
}

TDateTime StrToDateTime(UnicodeStringView s, const TFormatSettings& fs) {
  TDateTime v;
  if (!TryStrToDateTime(s, v, fs)) RaiseNotValid(s, u"date and time");
  return v;
}

TDateTime StrToDate(UnicodeStringView s) { return StrToDate(s, FormatSettings()); }
TDateTime StrToTime(UnicodeStringView s) { return StrToTime(s, FormatSettings()); }
TDateTime StrToDateTime(UnicodeStringView s) { return StrToDateTime(s, FormatSettings()); }

}  // namespace vemora
