/*
 * Turns entry numbers into dates and back by way of a single day count, in which day 1 is a
 * Monday. DaysOf and DateFromDayNumber convert between that count and year, month and day, and the
 * calendar functions switch on the calendar type and do their sums in day numbers or in whole
 * periods. EntryToDate fills a CalendarDate, DateSpanDays turns that record into a half-open
 * stretch of days, and the counting, comparing and mapping functions work on such stretches.
 * Nothing is kept between calls. Panel entries have to be reduced before EntryToDate sees them,
 * and months have to be normalised before DaysOf indexes its table.
 */
#include "core/dates.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/messages_15xx.h"
#include "core/messages_18xx.h"

namespace {

// Years and entries beyond these bounds are clamped before any multiplication, so absurd
// input gives far-off dates but never an overflow.
constexpr std::int64_t kYearBound = std::int64_t{1} << 40;
// Small enough that the product with 400 in DateFromDayNumber, about 2^57, still fits in 64 bits.
constexpr std::int64_t kDayBound = std::int64_t{1} << 48;
constexpr std::int64_t kEntryBound = std::int64_t{1} << 40;

// Days before each month in a common year; DaysOf adds the leap day itself from March on.
constexpr int kCumulativeDays[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

std::int64_t Clamp(std::int64_t v, std::int64_t bound) {
    return std::clamp(v, -bound, bound);
}

// FloorMod keeps the rule right for year 0 and negative years. 1900 fails on the century test,
// 2000 passes through the 400 test.
bool Leap(std::int64_t y) {
    return FloorMod(y, 4) == 0 && (FloorMod(y, 100) != 0 || FloorMod(y, 400) == 0);
}

// Day number of a normalised date.
std::int64_t DaysOf(std::int64_t year, int month, std::int64_t day) {
    // Leap days are counted over the completed years only, so this year's own leap day is added
    // separately below. 1 March 2000: 365 * 1999 + 499 - 19 + 4 = 730119, plus 59 for January and
    // February, 1 for the leap day and 1 for the day, gives 730180.
    const std::int64_t yy = year - 1;
    std::int64_t n = 365 * yy + FloorDiv(yy, 4) - FloorDiv(yy, 100) + FloorDiv(yy, 400);
    n += kCumulativeDays[month - 1];
    if (month > 2 && Leap(year)) n += 1;
    return n + day;
}

// Brings the month into 1-12 and carries the rest into the year. The year is worked out first
// because it needs the month as it was passed. Month 0 of 2000 becomes December 1999, month 14
// becomes February 2001.
void Normalise(std::int64_t& year, std::int64_t& month) {
    year = Clamp(year, kYearBound) + FloorDiv(Clamp(month, kYearBound) - 1, 12);
    month = FloorMod(Clamp(month, kYearBound) - 1, 12) + 1;
}

// The test has no lower limit, so negative years are shifted as well: 99 gives 1999, -5 gives
// 1895, and 100 stays 100.
std::int64_t Year19xx(std::int64_t year) {
    return year < 100 ? year + 1900 : year;
}

std::int64_t YearLength(std::int64_t year) {
    return Leap(year) ? 366 : 365;
}

// The first day of a periods-per-year period (its year and period normalised by the caller).
double PeriodStart(std::int64_t year, std::int64_t period, std::int64_t f) {
    if (12 % f == 0) return static_cast<double>(DaysOf(year, static_cast<int>((period - 1) * (12 / f) + 1), 1));
    return static_cast<double>(DaysOf(year, 1, 1)) +
           static_cast<double>((period - 1) * YearLength(year)) / static_cast<double>(f);
}

// The Monday of the week of a days-a-week calendar's first entry, and the position of that
// entry in its week (0 Monday). A first day outside the week's days moves to the next week.
void WeekOrigin(const CalendarInfo& c, std::int64_t& monday, std::int64_t& offset) {
    const std::int64_t n = CalendarFrequency(c);
    std::int64_t base = c.base;
    std::int64_t w0 = WeekdayOfDayNumber(base);
    // With five days a week, a base on a Saturday (6) moves on 2 days to Monday and the offset is
    // 0. A base on a Wednesday stays, with an offset of 2.
    if (w0 > n) {
        base += 8 - w0;
        w0 = 1;
    }
    monday = base - (w0 - 1);
    offset = w0 - 1;
}

}  // namespace

bool IsLeapYear(std::int64_t year) {
    return Leap(year);
}

int DaysInMonth(std::int64_t year, std::int64_t month) {
    // Works on the by-value copies, and must come before the table lookup, which needs a month in
    // 1-12. Month 14 of 2023 is February 2024 and gives 29.
    Normalise(year, month);
    return kMonthDays[month - 1] + (month == 2 && Leap(year) ? 1 : 0);
}

std::int64_t DayNumber(std::int64_t year, std::int64_t month, std::int64_t day) {
    Normalise(year, month);
    return DaysOf(year, static_cast<int>(month), Clamp(day, kDayBound));
}

// Inverse of DaysOf. 400 Gregorian years hold 146097 days, so the estimate lands next to the right
// year and the two loops only have to step over the difference; they end with 1 January of y on or
// before the day and 1 January of y + 1 after it. Day 730180 gives year 2000 with 60 days left;
// January takes 31 and February 29, which leaves 0, so 1 March.
void DateFromDayNumber(std::int64_t dayNumber, std::int64_t& year, int& month, int& day) {
    const std::int64_t dn = Clamp(dayNumber, kDayBound);
    // Estimate the year from the mean Gregorian year, then correct it.
    std::int64_t y = FloorDiv((dn - 1) * 400, 146097) + 1;
    while (DaysOf(y + 1, 1, 1) <= dn) ++y;
    while (DaysOf(y, 1, 1) > dn) --y;
    std::int64_t left = dn - DaysOf(y, 1, 1);  // 0-based day of the year
    int m = 1;
    // Stopping at 12 leaves whatever remains to December, so the table is not read past its end.
    while (m < 12) {
        const int len = kMonthDays[m - 1] + (m == 2 && Leap(y) ? 1 : 0);
        if (left < len) break;
        left -= len;
        ++m;
    }
    year = y;
    month = m;
    day = static_cast<int>(left + 1);
}

int WeekdayOfDayNumber(std::int64_t dayNumber) {
    // FloorMod keeps days before day 1 in step: day 0 gives 6 + 1 = 7, a Sunday.
    return static_cast<int>(FloorMod(dayNumber - 1, 7)) + 1;
}

int DayOfWeek(std::int64_t year, std::int64_t month, std::int64_t day) {
    // The century is added before DayNumber carries the month, so year 99, month 13 means January
    // 2000.
    return WeekdayOfDayNumber(DayNumber(Year19xx(year), month, day));
}

int EasterDate(std::int64_t year) {
    // The Gregorian computus. For 1900-2099 it equals the short rule
    // H = (204 - 11*(Y mod 19)) mod 30 + 21 (less 1 above 48), H - 15 - ((Y/4 + H + Y + 1) mod 7),
    // which is wrong outside those years.
    const std::int64_t y = Clamp(Year19xx(year), kYearBound);
    // For 2024: a = 10, b = 20, c = 24, then h = 4, l = 5, m = 0 and s = 123, so month 3 and day
    // 123 mod 31 + 1 = 31. Easter is 31 March and the result is 9.
    const std::int64_t a = FloorMod(y, 19), b = FloorDiv(y, 100), c = FloorMod(y, 100);
    const std::int64_t d = FloorDiv(b, 4), e = FloorMod(b, 4);
    const std::int64_t f = FloorDiv(b + 8, 25), g = FloorDiv(b - f + 1, 3);
    const std::int64_t h = FloorMod(19 * a + b - d - g + 15, 30);
    const std::int64_t i = c / 4, k = c % 4;
    const std::int64_t l = FloorMod(32 + 2 * e + 2 * i - h - k, 7);
    const std::int64_t m = (a + 11 * h + 22 * l) / 451;
    const std::int64_t s = h + l - 7 * m + 114;
    const std::int64_t month = s / 31, dayOfMonth = s % 31 + 1;
    return static_cast<int>(month == 3 ? dayOfMonth - 22 : dayOfMonth + 9);
}

int NthWeekdayOfMonth(std::int64_t year, std::int64_t month, Weekday weekday, int n) {
    const int wd = static_cast<int>(weekday);
    const int w1 = DayOfWeek(year, month, 1);
    // When the weekday comes before that of the 1st, its first occurrence falls a week later,
    // hence n instead of n - 1. Fourth Thursday of November 2024: the 1st is a Friday (5), so 4 *
    // 7 + 4 - 5 + 1 = 28. An n of 5 can give a day past the end of the month.
    return wd >= w1 ? (n - 1) * 7 + wd - w1 + 1 : n * 7 + wd - w1 + 1;
}

int ClosestWeekdayInMonth(std::int64_t year, std::int64_t month, int day, Weekday weekday) {
    // k is the number of days back to the last such weekday, 0 if the day is one itself. More than
    // 3 back means the next one is nearer. The Wednesday nearest to Friday 1 November 2024 has k =
    // 2 and would be day -1, so the step of 7 below moves it to the 6th.
    const int k = static_cast<int>(FloorMod(DayOfWeek(year, month, day) - static_cast<int>(weekday), 7));
    int result = k > 3 ? day - k + 7 : day - k;
    if (result < 1) result += 7;
    // DaysInMonth does not add the century itself, so it is done here. It matters for February:
    // year 0 counts as a leap year, 1900 does not.
    if (result > DaysInMonth(Year19xx(year), month)) result -= 7;
    return result;
}

int ObservedHolidayDay(std::int64_t year, std::int64_t month, int day) {
    const int wd = DayOfWeek(year, month, day);
    // The two exceptions keep the observed day inside the month: Saturday the 1st moves to Monday
    // the 3rd, and a Sunday that ends the month moves back two days to the Friday.
    if (wd == 6) return day == 1 ? day + 2 : day - 1;
    if (wd == 7) return day == DaysInMonth(Year19xx(year), month) ? day - 2 : day + 1;
    return day;
}

// The meaning of date.period depends on the type: a period of the year on periods-per-year
// calendars, a month on day-based ones. The record is reset first, so fields that a branch leaves
// alone hold their defaults. Years are clamped before being narrowed to 32 bits.
int EntryToDate(Entry entry, const CalendarInfo& c, CalendarDate& date) {
    const std::int64_t e = Clamp(entry, kEntryBound);
    const std::int64_t f = CalendarFrequency(c);
    date = CalendarDate{};
    switch (c.type) {
    case kCalPeriodsPerYear: {
        // k counts periods from period 1 of the start year. Quarterly from 2000 period 3, entry 3
        // has k = 2 + 2 = 4, so year 2001, period 1.
        const std::int64_t k = (c.startPeriod - 1) + (e - 1);
        const std::int64_t year = c.startYear + FloorDiv(k, f);
        date.year = static_cast<std::int32_t>(Clamp(year, INT32_MAX));
        date.period = static_cast<std::int32_t>(FloorMod(k, f) + 1);
        date.day = 1;
        // Rounded up to the first whole day that begins in the period, and taken from the clamped
        // year so that it agrees with date.year.
        date.dayNumber = static_cast<std::int64_t>(std::ceil(PeriodStart(date.year, date.period, f)));
        break;
    }
    case kCalEveryNYears: {
        const std::int64_t year = c.startYear + (e - 1) * f;
        date.year = static_cast<std::int32_t>(Clamp(year, INT32_MAX));
        date.period = 1;
        date.day = 1;
        date.dayNumber = DaysOf(date.year, 1, 1);
        break;
    }
    case kCalEveryNDays:
    case kCalDaysPerWeek: {
        std::int64_t dn;
        if (c.type == kCalEveryNDays) {
            // This is the last day of the entry, not the first; DateSpanDays and EntryOfDayNumber
            // count on that.
            dn = c.base + (e - 1) * f;
        } else {
            std::int64_t monday, offset;
            WeekOrigin(c, monday, offset);
            // Counts valid days from the Monday of the first week, then skips the days off by
            // stepping 7 per f entries. Five days a week from a Wednesday: entry 4 has k = 2 + 3 =
            // 5, which is the Monday after.
            const std::int64_t k = offset + (e - 1);
            dn = monday + 7 * FloorDiv(k, f) + FloorMod(k, f);
        }
        std::int64_t y;
        int m, d;
        DateFromDayNumber(dn, y, m, d);
        date.year = static_cast<std::int32_t>(Clamp(y, INT32_MAX));
        date.period = m;
        date.day = d;
        date.dayNumber = dn;
        break;
    }
    default:  // undated, irregular, and any unknown type
        date.year = static_cast<std::int32_t>(Clamp(c.startYear + e - 1, INT32_MAX));
        date.dayNumber = c.base + e - 1;
        break;
    }
    return c.type;
}

std::int64_t EntryPeriodOfYear(Entry entry, const CalendarInfo& c) {
    // Comes before the undated test, so an undated panel also gets a position and not its raw
    // entry.
    if (c.panelKind != kPanelNone) return FloorMod(ClampEntry(entry) - 1, PanelSize(c)) + 1;
    if (!IsDated(c)) return entry;
    CalendarDate d;
    EntryToDate(entry, c, d);
    return d.period;
}

Entry EntryOfDayNumber(const CalendarInfo& c, std::int64_t dayNumber, bool roundUp) {
    const std::int64_t dn = Clamp(dayNumber, kDayBound);
    const std::int64_t f = CalendarFrequency(c);
    switch (c.type) {
    case kCalDaysPerWeek: {
        std::int64_t monday, offset;
        WeekOrigin(c, monday, offset);
        const int wd = WeekdayOfDayNumber(dn);
        // Both days are Mondays, so the division is exact and truncation does no harm for days
        // before the start.
        std::int64_t weeks = (dn - (wd - 1) - monday) / 7;
        std::int64_t pos = wd - 1;
        // The day is not one of the week's days. With f = 5 a Saturday has pos 5 and becomes
        // either Monday of the next week or Friday, pos 4, of its own.
        if (pos >= f) {
            if (roundUp) {
                ++weeks;
                pos = 0;
            } else {
                pos = f - 1;
            }
        }
        return weeks * f + pos - offset + 1;
    }
    // Rounds up because an entry ends on its base day. With f = 7 and base 100, days 94 to 100
    // give entry 1 and day 101 gives entry 2.
    case kCalEveryNDays: return CeilDiv(dn - c.base, f) + 1;
    case kCalPeriodsPerYear: {
        std::int64_t y;
        int m, d;
        DateFromDayNumber(dn, y, m, d);
        // Must agree with PeriodStart. With 52 periods, 8 January is 7 days in and 7 * 52 / 365 is
        // 0, so period 1; 9 January gives 1, so period 2, which matches the start at 7.02 rounded
        // up.
        std::int64_t period;
        if (12 % f == 0)
            period = (m - 1) / (12 / f) + 1;
        else
            period = std::min(f, FloorDiv((dn - DaysOf(y, 1, 1)) * f, YearLength(y)) + 1);
        return EntryOfYearPeriod(c, y, period);
    }
    case kCalEveryNYears: {
        std::int64_t y;
        int m, d;
        DateFromDayNumber(dn, y, m, d);
        // FloorDiv puts the years just before the start in entry 0, where truncation would mix
        // them with entry 1.
        return FloorDiv(y - c.startYear, f) + 1;
    }
    default: return dn - c.base + 1;
    }
}

Entry EntryOfYearPeriod(const CalendarInfo& c, std::int64_t year, std::int64_t period) {
    const std::int64_t f = CalendarFrequency(c);
    year = Clamp(year, kYearBound);
    period = Clamp(period, kYearBound);
    switch (c.type) {
    // The sum is linear, so a period outside 1 to f carries into neighbouring years without being
    // normalised.
    case kCalPeriodsPerYear: return (year - c.startYear) * f + (period - c.startPeriod) + 1;
    case kCalEveryNYears: return FloorDiv(year - c.startYear, f) + 1;
    case kCalDaysPerWeek:
    // Rounds up, so when 1 January is not one of the week's days, period 1 is the first valid day
    // after it, not one of the old year.
    case kCalEveryNDays: return EntryOfDayNumber(c, DaysOf(year, 1, 1), true) + period - 1;
    default: return year - c.base + 1;
    }
}

// Months and days below 1 count as 1. Only the period is returned, so a caller whose month may
// carry into another year must normalise it first, as EntryOfDate does.
std::int64_t DateToPeriod(const CalendarDate& date, const CalendarInfo& c) {
    const std::int64_t f = CalendarFrequency(c);
    std::int64_t year = date.year, month = date.period < 1 ? 1 : date.period;
    const std::int64_t day = date.day < 1 ? 1 : date.day;
    if (12 % f == 0) {
        Normalise(year, month);
        return f * (month - 1) / 12 + 1;
    }
    Normalise(year, month);
    const std::int64_t days = DaysOf(year, static_cast<int>(month), day) - DaysOf(year, 1, 1);
    // The cap is needed at the end of a leap year: 31 December is 365 days in, and with 52 periods
    // 365 * 52 / 365 + 1 would be 53.
    return std::min(f, days * f / 365 + 1);
}

Entry EntryOfDate(const CalendarInfo& c, std::int64_t year, std::int64_t month, std::int64_t day) {
    switch (c.type) {
    case kCalPeriodsPerYear: {
        Normalise(year, month);
        CalendarDate d;
        d.year = static_cast<std::int32_t>(Clamp(year, INT32_MAX));
        d.period = static_cast<std::int32_t>(month);
        d.day = static_cast<std::int32_t>(Clamp(day, INT32_MAX));
        return EntryOfYearPeriod(c, year, DateToPeriod(d, c));
    }
    case kCalEveryNYears: return EntryOfYearPeriod(c, year, 1);
    case kCalDaysPerWeek:
    case kCalEveryNDays: {
        Normalise(year, month);
        return EntryOfDayNumber(c, DaysOf(year, static_cast<int>(month), Clamp(day, kDayBound)), false);
    }
    default: return year - c.base + 1;
    }
}

Entry DateToEntry(const CalendarInfo& c, const CalendarDate& date) {
    Entry reduced;
    if (!IsDated(c)) {
        reduced = static_cast<Entry>(date.year) - c.base + 1;
    } else {
        const std::int64_t year = Year19xx(date.year);
        const std::int64_t period = date.period < 1 ? 1 : date.period;
        // On day-based calendars the second field is a month and the day counts. On the other
        // dated ones it is already a period, so EntryOfDate, which would convert it from a month,
        // is not used.
        if (IsDayBased(c))
            reduced = EntryOfDate(c, year, period, date.day < 1 ? 1 : date.day);
        else
            reduced = EntryOfYearPeriod(c, year, period);
    }
    if (c.panelKind != kPanelNone && date.individual > 0) return JoinPanelEntry(date.individual, reduced, c);
    return reduced;
}

// Periods-per-year and every-n-years calendars use the year and period of the record; the other
// types use only dayNumber, which must then be filled in, as EntryToDate does. The bounds can be
// fractional where a period starts inside a day.
bool DateSpanDays(const CalendarDate& date, const CalendarInfo& c, double& first, double& end) {
    const std::int64_t f = CalendarFrequency(c);
    switch (c.type) {
    case kCalUndated:
    case kCalIrregular:
        first = static_cast<double>(date.dayNumber);
        end = first + 1;
        return true;
    case kCalPeriodsPerYear: {
        const std::int64_t k = date.period - 1;
        const std::int64_t year = Year19xx(date.year) + FloorDiv(k, f);
        const std::int64_t period = FloorMod(k, f) + 1;
        first = PeriodStart(year, period, f);
        // The last period ends on 1 January of the next year. Asking PeriodStart for period f + 1
        // would give month 13 when f divides 12, past the end of the month table.
        end = period == f ? static_cast<double>(DaysOf(year + 1, 1, 1)) : PeriodStart(year, period + 1, f);
        return true;
    }
    case kCalDaysPerWeek:
        first = static_cast<double>(date.dayNumber);
        end = first + 1;
        return true;
    case kCalEveryNDays:
        // dayNumber is the entry's last day: with f = 7 and day 107 the span is 101 up to, but not
        // including, 108.
        first = static_cast<double>(date.dayNumber + 1 - f);
        end = static_cast<double>(date.dayNumber + 1);
        return true;
    case kCalEveryNYears: {
        const std::int64_t year = Year19xx(date.year);
        first = static_cast<double>(DaysOf(year, 1, 1));
        end = static_cast<double>(DaysOf(Clamp(year + f, kYearBound), 1, 1));
        return true;
    }
    default:
        // Set before the error is raised, so both outputs have a value if RaiseError returns.
        first = end = 0;
        RaiseError(Msg::CalendarTypeNotKnown, static_cast<std::int64_t>(c.type));
        return false;
    }
}

std::int64_t CountWeekdaysInEntry(Entry entry, int weekday, const CalendarInfo& c) {
    if (weekday == 0) weekday = 7;
    if (weekday < 1 || weekday > 7) return 0;
    CalendarDate date;
    EntryToDate(ReducePanelEntry(entry, c).reduced, c, date);
    double first, end;
    if (!DateSpanDays(date, c, first, end)) return 0;
    const std::int64_t d = static_cast<std::int64_t>(end - first);
    if (d <= 0) return 0;
    // k is the number of days from the first day to the first such weekday. Each full week holds
    // one, and the leftover days hold one more when k falls among them. Sundays in 31 days
    // starting on a Friday: k = 2, 31 / 7 = 4 with 3 left over, so 5.
    const std::int64_t k = FloorMod(weekday - WeekdayOfDayNumber(static_cast<std::int64_t>(std::floor(first))), 7);
    return d / 7 + (k < d % 7 ? 1 : 0);
}

std::int64_t DaysInEntry(Entry entry, const CalendarInfo& c) {
    CalendarDate date;
    EntryToDate(ReducePanelEntry(entry, c).reduced, c, date);
    double first, end;
    if (!DateSpanDays(date, c, first, end)) return 0;
    return static_cast<std::int64_t>(end - first);
}

double CompareDatePeriods(std::int64_t individualA, const CalendarDate& a, const CalendarInfo& calA,
                          std::int64_t individualB, const CalendarDate& b, const CalendarInfo& calB) {
    if (IsPanel(calA) != IsPanel(calB)) {
        RaiseError(Msg::PanelCalendarCannotBeRelated);
        return 0;
    }
    if (IsPanel(calA)) {
        if (individualA < individualB) return 2;
        if (individualA > individualB) return -2;
    }
    double a0, a1, b0, b1;
    if (!DateSpanDays(a, calA, a0, a1) || !DateSpanDays(b, calB, b0, b1)) return 0;
    // Ends are exclusive, so periods that merely touch count as wholly before or after. For
    // overlapping ones the share is of b: January 2023 against its first quarter gives 31 / 90,
    // the quarter against January gives 1.
    if (a1 <= b0) return 2;
    if (a0 >= b1) return -2;
    const double overlap = std::min(a1, b1) - std::max(a0, b0);
    return b1 > b0 ? overlap / (b1 - b0) : 0;
}

Entry MapEntryToCalendar(Entry entry, const CalendarInfo& from, const CalendarInfo& to, bool first) {
    if ((!IsDated(from) && from.panelKind == kPanelNone) || (!IsDated(to) && to.panelKind == kPanelNone))
        return entry;
    if (IsPanel(from) != IsPanel(to)) {
        RaiseError(Msg::PanelCalendarCannotBeRelated);
        return entry;
    }
    const PanelSplit split = ReducePanelEntry(entry, from);
    // Bounded because it may be multiplied by the panel size below. It stands as the result when
    // the calendars are not both dated, so the position within the individual is kept.
    Entry mapped = std::clamp<Entry>(split.reduced, -kEntryBound, kEntryBound);
    if (IsDated(from) && IsDated(to)) {
        CalendarDate date;
        EntryToDate(split.reduced, from, date);
        double s0, s1;
        if (!DateSpanDays(date, from, s0, s1)) return entry;
        // Takes the first day that begins within the span, or the last one: an end of 100 gives
        // day 99, an end of 100.4 gives day 100. The flag is then passed on as roundUp, so a month
        // that starts on a Saturday maps forward to Monday and one that ends on a Sunday maps back
        // to Friday on a five-day calendar.
        const std::int64_t day = first ? static_cast<std::int64_t>(std::ceil(s0))
                                       : static_cast<std::int64_t>(std::ceil(s1)) - 1;
        mapped = EntryOfDayNumber(to, day, first);
    }
    if (IsPanel(to)) return JoinPanelEntry(split.individual, mapped, to);
    if (to.panelKind == kPanelPerDay) {
        // Each mapped entry stands for n consecutive entries here. With n = 24, mapped entry 3
        // covers 49 to 72.
        const std::int64_t n = PanelSize(to);
        return first ? (mapped - 1) * n + 1 : mapped * n;
    }
    return mapped;
}
