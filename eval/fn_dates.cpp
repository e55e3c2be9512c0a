// The calendar and date built-ins: dates of entries and entries of dates on the workspace
// calendar, properties of single days, panel positions and the calendar as a vector. The
// date arithmetic is the calendar services' (core/dates.h); these functions only move
// values between the stack and those services.
#include "eval/fn_dates.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/calendar.h"
#include "core/datelabels.h"
#include "core/dates.h"
#include "core/entryrange.h"
#include "core/matrix.h"
#include "core/state.h"
#include "core/typeinfo.h"
#include "eval/evaluator.h"
#include "eval/fn_support.h"

namespace {

// The mark that CALENDAR recognises at the head of a saved calendar vector.
constexpr std::int64_t kSavedCalendarTag = 52719;

// The date of an entry's reduced entry (the position within an individual or the day of a
// several-per-day calendar). Undated calendars have no month or day: both read as 1, so
// that every date function gives a defined value there.
CalendarDate ReducedDate(std::int64_t entry) {
    const CalendarInfo c = TheWorkspace().calendar;
    CalendarDate date;
    EntryToDate(ReducePanelEntry(entry, c).reduced, c, date);
    if (!IsDated(c)) {
        date.period = 1;
        date.day = 1;
    }
    return date;
}

// Days, counts and months far outside any calendar are held to a bound, so that the day
// arithmetic on them cannot overflow; dates there are meaningless either way.
int Bounded(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, -1000000, 1000000));
}

// The weekday argument of the day functions: 1 Monday ... 7 Sunday.
Weekday WeekdayArgument(std::int64_t w) {
    return static_cast<Weekday>(Bounded(w));
}

std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace

void BuiltinCal(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(2);
    builtin::ReturnInteger(a, EntryOfYearPeriod(TheWorkspace().calendar, a[0].value, a[1].value));
}

void BuiltinYear(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(1);
    builtin::ReturnInteger(a, ReducedDate(a->value).year);
}

void BuiltinMonth(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(1);
    builtin::ReturnInteger(a, ReducedDate(a->value).period);
}

void BuiltinDay(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(1);
    builtin::ReturnInteger(a, ReducedDate(a->value).day);
}

void BuiltinWeekday(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(1);
    const CalendarDate d = ReducedDate(a->value);
    builtin::ReturnInteger(a, DayOfWeek(d.year, d.period, d.day));
}

void BuiltinIndiv(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(1);
    builtin::ReturnInteger(a, ReducePanelEntry(a->value, TheWorkspace().calendar).individual);
}

void BuiltinPeriod(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(1);
    builtin::ReturnInteger(a, EntryPeriodOfYear(a->value, TheWorkspace().calendar));
}

void BuiltinJulian(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(1);
    const CalendarInfo c = TheWorkspace().calendar;
    CalendarDate date;
    EntryToDate(ReducePanelEntry(a->value, c).reduced, c, date);
    double first = 0.0, end = 0.0;
    std::int64_t day = 0;
    if (DateSpanDays(date, c, first, end)) day = static_cast<std::int64_t>(std::trunc(end - 0.000001));
    builtin::ReturnInteger(a, day);
}

void BuiltinDateLabel(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(1);
    char buffer[kDateLabelBytes];
    const char* label = FormatEntryDate(a->value, TheWorkspace().calendar, buffer, 1);
    builtin::ReturnLabel(a, label);
}

void BuiltinCalendar(const BuiltinRecord&) {
    const CalendarInfo& c = TheWorkspace().calendar;
    MATRIX* v = NewTempArray(kTypeVectorInteger);
    auto* e = static_cast<std::int64_t*>(DimensionArray(v, 9, 1));
    // Panel kind and calendar type go out as the 32-bit words that hold them.
    const std::int64_t words[9] = {kSavedCalendarTag, c.base,      c.panelKind,  c.entriesPerIndividual,
                                   c.type,            c.frequency, c.startYear, c.startPeriod,
                                   c.startDay};
    std::memcpy(e, words, sizeof words);
    builtin::ReturnObject(PushValue(), v, kTypeVectorInteger);
}

void BuiltinPanelObs(const BuiltinRecord&) {
    const CalendarInfo& c = TheWorkspace().calendar;
    builtin::ReturnInteger(&PushValue(), c.panelKind == kPanelIndividuals ? PanelSize(c) : 0);
}

void BuiltinPanelSize(const BuiltinRecord&) {
    const CalendarInfo& c = TheWorkspace().calendar;
    const Entry length = TheWorkspace().defaultLength.load();
    std::int64_t individuals = 0;
    // No individuals are known while the workspace length is unset.
    if (c.panelKind == kPanelIndividuals && length != kNotGiven && length > 0)
        individuals = (length - 1) / PanelSize(c) + 1;
    builtin::ReturnInteger(&PushValue(), individuals);
}

void BuiltinDateAndTime(const BuiltinRecord&) {
    const std::tm t = LocalNow();
    char text[80];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900,
                  t.tm_hour, t.tm_min);
    ValueStackEntry& r = PushValue();
    r.type = kTypeString;
    r.SetPointer(CopyStringValue(text));
}

void BuiltinToday(const BuiltinRecord&) {
    const std::tm t = LocalNow();
    builtin::ReturnInteger(&PushValue(), EntryOfDate(TheWorkspace().calendar, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday));
}

void BuiltinTradeDay(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(2);
    const std::int64_t w = a[1].value;
    const int weekday = (w < 0 || w > 7) ? -1 : static_cast<int>(w);
    builtin::ReturnInteger(a, CountWeekdaysInEntry(a[0].value, weekday, TheWorkspace().calendar));
}

void BuiltinDayCount(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(1);
    builtin::ReturnInteger(a, DaysInEntry(a->value, TheWorkspace().calendar));
}

void BuiltinEaster(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(1);
    builtin::ReturnInteger(a, EasterDate(a->value));
}

void BuiltinFloatingDate(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(4);
    builtin::ReturnInteger(a, NthWeekdayOfMonth(a[0].value, a[1].value, WeekdayArgument(a[2].value),
                                                Bounded(a[3].value)));
}

void BuiltinClosestDate(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(4);
    builtin::ReturnInteger(a, ClosestWeekdayInMonth(a[0].value, a[1].value, Bounded(a[2].value),
                                                    WeekdayArgument(a[3].value)));
}

void BuiltinClosestWeekday(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(3);
    builtin::ReturnInteger(a, ObservedHolidayDay(a[0].value, a[1].value, Bounded(a[2].value)));
}

void BuiltinDow(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(3);
    builtin::ReturnInteger(a, DayOfWeek(a[0].value, a[1].value, a[2].value));
}

void BuiltinYmdJulian(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(3);
    builtin::ReturnInteger(a, DayNumber(a[0].value, a[1].value, a[2].value));
}

void BuiltinYmdDayCount(const BuiltinRecord&) {
    ValueStackEntry* a = builtin::Arguments(2);
    const std::int64_t month = Bounded(a[1].value);
    builtin::ReturnInteger(a, DayNumber(a[0].value, month + 1, 1) - DayNumber(a[0].value, month, 1));
}
