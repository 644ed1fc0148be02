#pragma once
// Parts of a date-time, as the date functions of scripts give them.

#include "platform/rtl/SysUtils.h"

namespace vemora {

int YearOf(TDateTime dt);
int MonthOf(TDateTime dt);   // 1..12
int DayOf(TDateTime dt);     // 1..31
int HourOf(TDateTime dt);
int MinuteOf(TDateTime dt);
int SecondOf(TDateTime dt);
int MilliSecondOf(TDateTime dt);
// Days of a month by the calendar table, 29 for a leap February; raises EConvertError
// "Invalid argument to date encode" for a month outside 1..12.
int DaysInMonth(int year, int month);
TDateTime IncDay(TDateTime dt, int days = 1);

}  // namespace vemora
