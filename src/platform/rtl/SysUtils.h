#pragma once
// Text, number and date conversions with the format settings of a Russian desktop. Nothing here
// reads the process locale, so output is the same on every machine. Positions in strings are
// 1-based, as scripts and templates count them.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/rtl/UnicodeString.h"
#include "platform/rtl/Variant.h"

namespace vemora {

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

constexpr double HoursPerDay = 24;
constexpr double MinsPerDay = 24 * 60;
constexpr double SecsPerDay = 24 * 60 * 60;
constexpr double MSecsPerDay = 24.0 * 60 * 60 * 1000;

struct TFormatSettings {
  UnicodeString CurrencyString;
  uint8_t CurrencyFormat = 0;  // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  uint8_t CurrencyDecimals = 2;
  char16_t DateSeparator = u'/';
  char16_t TimeSeparator = u':';
  char16_t ListSeparator = u',';
  UnicodeString ShortDateFormat;
  UnicodeString LongDateFormat;
  UnicodeString TimeAMString;
  UnicodeString TimePMString;
  UnicodeString ShortTimeFormat;
  UnicodeString LongTimeFormat;
  std::array<UnicodeString, 12> ShortMonthNames;  // January first
  std::array<UnicodeString, 12> LongMonthNames;
  std::array<UnicodeString, 7> ShortDayNames;  // Sunday first
  std::array<UnicodeString, 7> LongDayNames;
  char16_t ThousandSeparator = u',';
  char16_t DecimalSeparator = u'.';
  uint16_t TwoDigitYearCenturyWindow = 50;
  uint8_t NegCurrFormat = 0;  // 0..15, the platform's negative currency patterns

  // The settings of a Russian desktop (separator ",", thousands U+00A0, "dd.MM.yyyy", "H:mm:ss").
  static TFormatSettings Russian();
};

// The one shared settings object; starts as TFormatSettings::Russian().
TFormatSettings& FormatSettings();

// --- integers -------------------------------------------------------------------------------
UnicodeString IntToStr(int64_t value);
UnicodeString UIntToStr(uint64_t value);
// Upper-case hexadecimal with at least digits digits; negative values as two's complement.
UnicodeString IntToHex(int64_t value, int digits);
// Decimal or hexadecimal ("$FF", "0xFF", "xFF") with optional sign and leading blanks.
// Failures raise EConvertError "'%s' is not a valid integer value".
int32_t StrToInt(UnicodeStringView s);
int64_t StrToInt64(UnicodeStringView s);
int32_t StrToIntDef(UnicodeStringView s, int32_t def);
int64_t StrToInt64Def(UnicodeStringView s, int64_t def);
bool TryStrToInt(UnicodeStringView s, int32_t& value);
bool TryStrToInt64(UnicodeStringView s, int64_t& value);

// --- Booleans -------------------------------------------------------------------------------
// "-1"/"0", or "True"/"False" with useBoolStrs.
UnicodeString BoolToStr(bool value, bool useBoolStrs = false);
// "True"/"False" in any case, or a number (non-zero is true). Failures raise EConvertError
// "'%s' is not a valid boolean value".
bool StrToBool(UnicodeStringView s);
bool TryStrToBool(UnicodeStringView s, bool& value);

// --- floats ---------------------------------------------------------------------------------
enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// General form with 15 significant digits: "0,0001", "1E-5", "100000000000000", "1E15",
// "NAN", "INF", "-INF".
UnicodeString FloatToStr(double value);
UnicodeString FloatToStr(double value, const TFormatSettings& fs);
// precision: significant digits; digits: ffGeneral/ffExponent minimum exponent digits,
// ffFixed/ffNumber/ffCurrency decimals.
UnicodeString FloatToStrF(double value, TFloatFormat format, int precision, int digits);
UnicodeString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                          const TFormatSettings& fs);
// Same as FloatToStrF (the platform's buffer routine, returning its text).
UnicodeString FloatToText(double value, TFloatFormat format, int precision, int digits,
                          const TFormatSettings& fs);
// Picture formatting: sections "pos;neg;zero", "0", "#", ",", ".", "E+"/"E-", quoted text;
// rounds halves away from zero on the decimal digits.
UnicodeString FormatFloat(UnicodeStringView format, double value);
UnicodeString FormatFloat(UnicodeStringView format, double value, const TFormatSettings& fs);
// Currency values are floats here; CurrToStr prints up to four decimals.
UnicodeString CurrToStr(double value);
// Blanks around the number are allowed; only the settings' decimal separator; "INF"/"NAN".
// Failures raise EConvertError "'%s' is not a valid floating point value".
double StrToFloat(UnicodeStringView s);
double StrToFloat(UnicodeStringView s, const TFormatSettings& fs);
double StrToFloatDef(UnicodeStringView s, double def);
bool TryStrToFloat(UnicodeStringView s, double& value);
bool TryStrToFloat(UnicodeStringView s, double& value, const TFormatSettings& fs);

// --- Format ---------------------------------------------------------------------------------
// Directives "%[index:][-][width][.prec]type", type one of d u e f g n m p s x; "*" takes width
// or precision from the next argument; "%%" is "%". Null and empty arguments count as the
// integer 0. A mismatch raises EConvertError "Format '%s' invalid or incompatible with argument";
// a missing argument "No argument for format '%s'".
UnicodeString Format(UnicodeStringView format, std::initializer_list<Variant> args);
UnicodeString Format(UnicodeStringView format, const std::vector<Variant>& args);
UnicodeString Format(UnicodeStringView format, const std::vector<Variant>& args,
                     const TFormatSettings& fs);

// --- dates and times ------------------------------------------------------------------------
bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);  // month 1..12; 0 outside
// Invalid parts raise EConvertError "Invalid argument to date encode" / "... time encode".
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
void DecodeDate(TDateTime date, uint16_t& year, uint16_t& month, uint16_t& day);
void DecodeTime(TDateTime time, uint16_t& hour, uint16_t& min, uint16_t& sec, uint16_t& msec);
void DecodeDateTime(TDateTime dt, uint16_t& year, uint16_t& month, uint16_t& day, uint16_t& hour,
                    uint16_t& min, uint16_t& sec, uint16_t& msec);
// 1 for Sunday up to 7 for Saturday.
int DayOfWeek(TDateTime date);
// Moves by whole months; the day is clipped to the length of the target month.
TDateTime IncMonth(TDateTime date, int months = 1);
// Current date and time from the replaceable clock (Clock.h).
TDateTime Now();
TDateTime Date();
TDateTime Time();

// Pictures: c d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz t tt
// am/pm a/p ampm / : "text" 'text'; "m" after "h"/"hh" means minutes. Empty format = "c".
UnicodeString FormatDateTime(UnicodeStringView format, TDateTime dt);
UnicodeString FormatDateTime(UnicodeStringView format, TDateTime dt, const TFormatSettings& fs);
UnicodeString DateToStr(TDateTime date);
UnicodeString TimeToStr(TDateTime time);
UnicodeString DateTimeToStr(TDateTime dt);
UnicodeString DateToStr(TDateTime date, const TFormatSettings& fs);
UnicodeString TimeToStr(TDateTime time, const TFormatSettings& fs);
UnicodeString DateTimeToStr(TDateTime dt, const TFormatSettings& fs);
// Dates in the order of ShortDateFormat with DateSeparator; a missing year is this year; a
// two-digit year goes through TwoDigitYearCenturyWindow. Failures raise EConvertError
// "'%s' is not a valid date" / "'%s' is not a valid time" / "'%s' is not a valid date and time".
TDateTime StrToDate(UnicodeStringView s);
TDateTime StrToTime(UnicodeStringView s);
TDateTime StrToDateTime(UnicodeStringView s);
TDateTime StrToDate(UnicodeStringView s, const TFormatSettings& fs);
TDateTime StrToTime(UnicodeStringView s, const TFormatSettings& fs);
TDateTime StrToDateTime(UnicodeStringView s, const TFormatSettings& fs);
bool TryStrToDate(UnicodeStringView s, TDateTime& value);
bool TryStrToTime(UnicodeStringView s, TDateTime& value);
bool TryStrToDateTime(UnicodeStringView s, TDateTime& value);
bool TryStrToDate(UnicodeStringView s, TDateTime& value, const TFormatSettings& fs);
bool TryStrToTime(UnicodeStringView s, TDateTime& value, const TFormatSettings& fs);
bool TryStrToDateTime(UnicodeStringView s, TDateTime& value, const TFormatSettings& fs);

// --- strings --------------------------------------------------------------------------------
UnicodeString UpperCase(UnicodeStringView s);  // ASCII letters only
UnicodeString LowerCase(UnicodeStringView s);  // ASCII letters only
// Every letter of Latin, Latin-1, Latin Extended-A, Greek and Cyrillic.
UnicodeString AnsiUpperCase(UnicodeStringView s);
UnicodeString AnsiLowerCase(UnicodeStringView s);
char16_t AnsiUpperChar(char16_t c);
char16_t AnsiLowerChar(char16_t c);
// Without leading/trailing characters <= ' ' (blanks and control characters).
UnicodeString Trim(UnicodeStringView s);
UnicodeString TrimLeft(UnicodeStringView s);
UnicodeString TrimRight(UnicodeStringView s);
// Ordinal comparisons: CompareStr by code unit, CompareText with ASCII letters folded.
// Results are negative, 0 or positive.
int CompareStr(UnicodeStringView a, UnicodeStringView b);
int CompareText(UnicodeStringView a, UnicodeStringView b);
bool SameText(UnicodeStringView a, UnicodeStringView b);
bool SameStr(UnicodeStringView a, UnicodeStringView b);
// Linguistic comparisons: letters of every case folded first (Ё right after Е); the
// case-sensitive form then puts a lower-case letter before its capital.
int AnsiCompareText(UnicodeStringView a, UnicodeStringView b);
int AnsiCompareStr(UnicodeStringView a, UnicodeStringView b);
bool AnsiSameText(UnicodeStringView a, UnicodeStringView b);
// 1-based position of the first sub in s; 0 when absent or sub is empty.
int Pos(UnicodeStringView sub, UnicodeStringView s);
int Pos(UnicodeStringView sub, UnicodeStringView s, int offset);
// count characters from 1-based index; a start before 1 counts from 1, the end is clipped.
UnicodeString Copy(UnicodeStringView s, int64_t index, int64_t count);
// Removes count characters from index (1-based); nothing outside the text.
void Delete(UnicodeString& s, int64_t index, int64_t count);
// Inserts sub before 1-based index (clamped to the text).
void Insert(UnicodeStringView sub, UnicodeString& s, int64_t index);

enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = unsigned;
// rfIgnoreCase folds letters as AnsiUpperCase does.
UnicodeString StringReplace(UnicodeStringView s, UnicodeStringView oldPattern,
                            UnicodeStringView newPattern, TReplaceFlags flags);
// 'text' with inner quotes doubled.
UnicodeString QuotedStr(UnicodeStringView s);
UnicodeString AnsiQuotedStr(UnicodeStringView s, char16_t quote);
// Text between quote characters with doubled quotes undone; s unchanged when it does not
// start with quote.
UnicodeString AnsiDequotedStr(UnicodeStringView s, char16_t quote);
UnicodeString StringOfChar(char16_t c, int64_t count);
// Whether s[index] (1-based) is one of delimiters.
bool IsDelimiter(UnicodeStringView delimiters, UnicodeStringView s, int64_t index);
// 1-based position of the last character of s that is in delimiters; 0 when none.
int LastDelimiter(UnicodeStringView delimiters, UnicodeStringView s);

// --- file names ("/" delimits folders) --------------------------------------------------------
constexpr char16_t PathDelim = u'/';
UnicodeString ExtractFileName(UnicodeStringView fileName);
// Up to and including the last "/"; empty when there is none.
UnicodeString ExtractFilePath(UnicodeStringView fileName);
UnicodeString ExtractFileDir(UnicodeStringView fileName);
// From the last "." of the name part on ("" when the name has none).
UnicodeString ExtractFileExt(UnicodeStringView fileName);
UnicodeString ChangeFileExt(UnicodeStringView fileName, UnicodeStringView extension);
UnicodeString IncludeTrailingPathDelimiter(UnicodeStringView path);
UnicodeString ExcludeTrailingPathDelimiter(UnicodeStringView path);

}  // namespace vemora
