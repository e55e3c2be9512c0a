// Day arithmetic on the proleptic Gregorian calendar, and the conversion between entry
// numbers and dates on every kind of calendar.
#pragma once
#include <cstdint>

#include "core/calendar.h"

enum class Weekday : int { Monday = 1, Tuesday, Wednesday, Thursday, Friday, Saturday, Sunday };

// Day count with 1 January of year 1 as day 1 (a Monday). A month outside 1-12 carries into
// the year, and the day may run past the month. The month lengths are a constant table;
// nothing is left behind for another call.
std::int64_t DayNumber(std::int64_t year, std::int64_t month, std::int64_t day);
// The date of a day number.
void DateFromDayNumber(std::int64_t dayNumber, std::int64_t& year, int& month, int& day);
// 1 Monday ... 7 Sunday. A year below 100 gives the weekday of the same date in 1900 + year.
int DayOfWeek(std::int64_t year, std::int64_t month, std::int64_t day);
// The weekday of a day number, 1 Monday ... 7 Sunday.
int WeekdayOfDayNumber(std::int64_t dayNumber);
bool IsLeapYear(std::int64_t year);

// Days in a month (the month carried into the year first).
int DaysInMonth(std::int64_t year, std::int64_t month);

// Easter Sunday in days after 22 March (0 = 22 March, 10 = 1 April). A year below 100 is
// taken as 1900 + year. Exact for every Gregorian year.
int EasterDate(std::int64_t year);
// Day of the month of the n-th given weekday of a month (not checked to exist). Years below
// 100 as 19xx.
int NthWeekdayOfMonth(std::int64_t year, std::int64_t month, Weekday weekday, int n);
// Day of the month of the given weekday nearest to the given day, kept within the month.
int ClosestWeekdayInMonth(std::int64_t year, std::int64_t month, int day, Weekday weekday);
// The day on which a holiday falling on the date is observed: a Saturday gives the Friday
// before (the Monday after when it is the 1st), a Sunday the Monday after (the Friday before
// when it is the month's last day).
int ObservedHolidayDay(std::int64_t year, std::int64_t month, int day);

// The date of an entry (entries count from the calendar's start, entry 1). Panel entries are
// reduced first by the caller (ReducePanelEntry). Returns the calendar type.
int EntryToDate(Entry entry, const CalendarInfo& c, CalendarDate& date);
// The period of an entry's year: for any panel kind the position (entry-1) mod n + 1, on
// undated calendars the entry itself, otherwise the date's second field.
std::int64_t EntryPeriodOfYear(Entry entry, const CalendarInfo& c);
// The entry of a year and period. On day-based calendars the entry of 1 January of the year
// plus period - 1; on undated calendars year - base + 1.
Entry EntryOfYearPeriod(const CalendarInfo& c, std::int64_t year, std::int64_t period);
// The entry of a date. On periods-per-year calendars the month is turned into the period
// first; on a days-a-week calendar a day outside the week's days maps to the last day before
// it; on undated calendars year - base + 1.
Entry EntryOfDate(const CalendarInfo& c, std::int64_t year, std::int64_t month, std::int64_t day);
// The entry of a date record (a panel's individual included when the record has one).
// Two-digit years are taken as 19xx on dated calendars.
Entry DateToEntry(const CalendarInfo& c, const CalendarDate& date);
// The period of a periods-per-year calendar that holds a month-based date.
std::int64_t DateToPeriod(const CalendarDate& date, const CalendarInfo& c);
// The entry whose time holds a day. On a days-a-week calendar a day outside the week's days
// gives the next valid day's entry when roundUp is set, the previous one's otherwise.
Entry EntryOfDayNumber(const CalendarInfo& c, std::int64_t dayNumber, bool roundUp = false);

// The first day number and the exclusive end of the time a date stands for. Error 1503 for
// an unknown calendar type (false when the error returned). Years below 100 as 19xx.
bool DateSpanDays(const CalendarDate& date, const CalendarInfo& c, double& first, double& end);
// How often a weekday (1 Monday ... 7 Sunday, 0 taken as 7) falls within an entry's days;
// 0 for a weekday outside 0-7. Panel entries are reduced first.
std::int64_t CountWeekdaysInEntry(Entry entry, int weekday, const CalendarInfo& c);
// The number of days an entry covers (truncated). Panel entries are reduced first.
std::int64_t DaysInEntry(Entry entry, const CalendarInfo& c);

// Relates a's period to b's: 2 when a lies wholly before b, -2 wholly after, else the part
// of b's span that a covers (0 to 1). For two panels the individuals decide first. Error 1838
// when only one of the calendars is a panel (0 when the error returned).
double CompareDatePeriods(std::int64_t individualA, const CalendarDate& a, const CalendarInfo& calA,
                          std::int64_t individualB, const CalendarDate& b, const CalendarInfo& calB);
// The entry of calendar `to` that matches an entry of calendar `from`: the first entry of
// `to` within the entry's time when first is set, else the last. Unchanged when either
// calendar is undated and not a panel. Error 1838 when only one is a panel (the entry
// unchanged when the error returned).
Entry MapEntryToCalendar(Entry entry, const CalendarInfo& from, const CalendarInfo& to, bool first);
