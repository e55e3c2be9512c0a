// The calendar and date built-ins (records in eval/builtins.def). Entries are 1-based
// entry numbers of the workspace calendar; on a panel the date functions work on the
// position within the individual, with several entries a day on the day.
#pragma once
#include "eval/builtins.h"

// %CAL(year, period): the entry of the year and period.
void BuiltinCal(const BuiltinRecord& self);
// %YEAR, %MONTH, %DAY, %WEEKDAY of an entry: fields of its date. %MONTH is the period on
// calendars of periods a year and %DAY is 1 there; on undated calendars both are 1.
void BuiltinYear(const BuiltinRecord& self);
void BuiltinMonth(const BuiltinRecord& self);
void BuiltinDay(const BuiltinRecord& self);
void BuiltinWeekday(const BuiltinRecord& self);
// %INDIV(entry): the individual (panel), the position within the day, else 1.
void BuiltinIndiv(const BuiltinRecord& self);
// %PERIOD(entry): the period of the entry's year (the position on any panel).
void BuiltinPeriod(const BuiltinRecord& self);
// %JULIAN(entry): the day number of the last day the entry covers.
void BuiltinJulian(const BuiltinRecord& self);
// %DATELABEL(entry): the entry's date label as a LABEL.
void BuiltinDateLabel(const BuiltinRecord& self);
// %CALENDAR(): the calendar as the 9-element vector that CALENDAR(RECALL=) restores.
void BuiltinCalendar(const BuiltinRecord& self);
// %PANELOBS(), %PANELSIZE(): entries per individual and individuals of a panel, else 0.
void BuiltinPanelObs(const BuiltinRecord& self);
void BuiltinPanelSize(const BuiltinRecord& self);
// %DATEANDTIME(): "mm/dd/yyyy hh:mm" of the local clock. %TODAY(): the entry of today.
void BuiltinDateAndTime(const BuiltinRecord& self);
void BuiltinToday(const BuiltinRecord& self);
// %TRADEDAY(entry, weekday): how often the weekday falls within the entry (0 counts as 7;
// other weekdays outside 1-7 give 0). %DAYCOUNT(entry): the days the entry covers.
void BuiltinTradeDay(const BuiltinRecord& self);
void BuiltinDayCount(const BuiltinRecord& self);
// %EASTER(year): Easter Sunday in days after 22 March (two-digit years as 19xx).
void BuiltinEaster(const BuiltinRecord& self);
// %FLOATINGDATE(year, month, weekday, n): day of the n-th weekday of the month.
void BuiltinFloatingDate(const BuiltinRecord& self);
// %CLOSESTDATE(year, month, day, weekday): day of the weekday nearest the day, in the month.
void BuiltinClosestDate(const BuiltinRecord& self);
// %CLOSESTWEEKDAY(year, month, day): the day a holiday on the date is observed.
void BuiltinClosestWeekday(const BuiltinRecord& self);
// %DOW and %YMDDOW(year, month, day): the weekday, 1 Monday ... 7 Sunday.
void BuiltinDow(const BuiltinRecord& self);
// %YMDJULIAN(year, month, day): the day number. %YMDAYCOUNT(year, month): days in the month.
void BuiltinYmdJulian(const BuiltinRecord& self);
void BuiltinYmdDayCount(const BuiltinRecord& self);
