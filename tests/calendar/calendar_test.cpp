/*
 * Checks the conversions between entry numbers, dates, day numbers and printed labels, along with
 * holiday rules and the mapping of entries between calendars. Expected values come from
 * std::chrono, from a table of Easter dates and from cases worked by hand. Small builders make
 * calendar records field by field, and the tests pass these to the conversion functions, often
 * converting back again to compare with the starting entry. The fixture installs an output hook
 * that collects message text in one string shared by the tests, so a test that provokes an error
 * can check both its number and its wording.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "core/calendar.h"
#include "core/dates.h"
#include "core/datelabels.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/msgfile.h"
#include "../common/raised.h"

namespace {

namespace chr = std::chrono;

// The day number of a date by the standard library's civil calendar (1 January of year 1 is
// day 1; 1970-01-01 is day 719163).
std::int64_t ChronoDayNumber(int y, unsigned m, unsigned d) {
    const chr::sys_days days{chr::year{y} / chr::month{m} / chr::day{d}};
    return days.time_since_epoch().count() + 719163;
}
// Inverse of ChronoDayNumber: the same offset is taken off again, so day 719163 becomes
// 1970-01-01.
chr::year_month_day ChronoDate(std::int64_t dayNumber) {
    return chr::year_month_day{chr::sys_days{chr::days{dayNumber - 719163}}};
}

// Kept at namespace level because the output hook is a plain function with no object to write to.
// SetUp empties it, so text from one test cannot satisfy a search in the next.
std::string captured;
void Capture(const char* text) {
    captured += text;
}

// Puts the shared state into a known condition before a test: hooks, message catalogue and
// workspace calendar. TearDown resets the hooks so that Capture does not stay installed after the
// test.
class Calendars : public testing::Test {
protected:
    void SetUp() override {
        // The reset comes before the assignment below; in the opposite order it would undo the
        // capture.
        ResetCoreHooks();
        Hooks().outputText = Capture;
        captured.clear();
        std::ifstream in(VOSK_SOURCE_DIR "/data/voskerrs.msg");
        std::stringstream text;
        text << in.rdbuf();
        // Loaded before a test raises an error, since SpansWeekdayCountsAndDays looks for the
        // wording of message 1503 and not just its number.
        LoadMessageCatalogue(text.str());
        ResetWorkspaceCalendar();
    }
    void TearDown() override { ResetCoreHooks(); }
};

using testsupport::Raised;

// Entry 1 is the given period of the given year. With f = 4, year 1990 and period 3, entry 3 is
// therefore the first quarter of 1991.
CalendarInfo PeriodsPerYear(int f, int year, int period) {
    CalendarInfo c;
    c.type = kCalPeriodsPerYear;
    c.frequency = f;
    c.startYear = static_cast<std::int16_t>(year);
    c.startPeriod = static_cast<std::int16_t>(period);
    c.base = 1;
    return c;
}
// The meaning of n depends on the type: weekdays in a week for kCalDaysPerWeek, the step in days
// for kCalEveryNDays. The base is the day number of the start date, and the start fields keep that
// date as given, even when it is a weekend day that a 5-day calendar does not contain.
CalendarInfo DayBased(int type, int n, int y, int m, int d) {
    CalendarInfo c;
    c.type = static_cast<std::int16_t>(type);
    c.frequency = n;
    c.base = static_cast<std::int32_t>(DayNumber(y, m, d));
    c.startYear = static_cast<std::int16_t>(y);
    c.startPeriod = static_cast<std::int16_t>(m);
    c.startDay = static_cast<std::int16_t>(d);
    return c;
}
// Takes the calendar by value, so the caller's record stays without a panel. Here n is the number
// of entries for one individual, or the number within one day when the kind is kPanelPerDay. The
// label width has to be set from the same n, as labels of undated panels are padded: entry 45 with
// n = 20 prints as 3//05.
CalendarInfo WithPanel(CalendarInfo c, int kind, int n) {
    c.panelKind = static_cast<std::int16_t>(kind);
    c.entriesPerIndividual = n;
    c.labelWidth = static_cast<std::int16_t>(PanelLabelWidth(n));
    return c;
}

// Walks the days in order while expected counts them, so DayNumber is checked against a plain
// count as well as against std::chrono. The same day number is then turned back into a date and a
// weekday, where Monday is 1 and Sunday is 7.
TEST_F(Calendars, DayNumbersAgreeWithTheCivilCalendarOverTenThousandYears) {
    EXPECT_EQ(DayNumber(1, 1, 1), 1);
    std::int64_t expected = 1;
    int failures = 0;
    // The failure limit is tested between years only, so a faulty year still reports all its bad
    // days before the loop stops.
    for (int y = 1; y <= 9999 && failures < 5; ++y) {
        for (unsigned m = 1; m <= 12; ++m) {
            // The month length comes from std::chrono and not from DaysInMonth, which keeps an
            // error there from hiding itself.
            const unsigned last = static_cast<unsigned>(chr::year_month_day_last{chr::year{y} / chr::month{m} / chr::last}.day());
            for (unsigned d = 1; d <= last; ++d, ++expected) {
                const std::int64_t n = DayNumber(y, m, d);
                std::int64_t yy;
                int mm, dd;
                DateFromDayNumber(n, yy, mm, dd);
                if (n != expected || n != ChronoDayNumber(y, m, d) || yy != y || mm != static_cast<int>(m) ||
                    dd != static_cast<int>(d) ||
                    WeekdayOfDayNumber(n) != static_cast<int>(chr::weekday{chr::sys_days{chr::days{n - 719163}}}.iso_encoding())) {
                    ADD_FAILURE() << y << "-" << m << "-" << d << " gives day " << n << " -> " << yy << "-" << mm << "-" << dd;
                    ++failures;
                }
            }
        }
    }
    // The loop leaves expected one past the last day, hence the subtraction. The comparison also
    // fails if the failure limit ended the loop early.
    EXPECT_EQ(expected - 1, ChronoDayNumber(9999, 12, 31));
}

TEST_F(Calendars, DayNumberCarriesMonthsAndFebruaryFollowsTheLeapYears) {
    // Months outside 1 to 12 carry into the neighbouring years: month 0 of 2000 is December 1999
    // and month -11 is January 1999. Day 0 is likewise the day before the first, which gives the
    // end of the previous month.
    EXPECT_EQ(DayNumber(2000, 13, 1), DayNumber(2001, 1, 1));
    EXPECT_EQ(DayNumber(2000, 0, 1), DayNumber(1999, 12, 1));
    EXPECT_EQ(DayNumber(2000, -11, 1), DayNumber(1999, 1, 1));
    EXPECT_EQ(DayNumber(2024, 3, 0), DayNumber(2024, 2, 29));
    // Century years are leap years only when divisible by 400, so 1900 and 2100 have 28 days in
    // February while 2000 has 29.
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(2100, 2), 28);
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DayNumber(2100, 3, 1) - DayNumber(2100, 2, 1), 28);
    EXPECT_EQ(DayNumber(2024, 3, 1) - DayNumber(2024, 2, 1), 29);
    // Absurd input gives far-off days, never an overflow.
    EXPECT_NO_FATAL_FAILURE(DayNumber(INT64_MAX, INT64_MAX, INT64_MAX));
    EXPECT_NO_FATAL_FAILURE(DayNumber(INT64_MIN, INT64_MIN, INT64_MIN));
}

TEST_F(Calendars, WeekdaysTakeTwoDigitYearsAs19xx) {
    EXPECT_EQ(DayOfWeek(2024, 1, 1), 1);
    EXPECT_EQ(DayOfWeek(2024, 3, 31), 7);
    EXPECT_EQ(DayOfWeek(5, 1, 1), DayOfWeek(1905, 1, 1));
    EXPECT_EQ(DayOfWeek(99, 12, 31), 5);  // 31 December 1999 was a Friday
}

// EasterDate counts days after 22 March: the value 11 for 1961 means 2 April.
TEST_F(Calendars, EasterMatchesTheGregorianComputusInEveryYear) {
    std::ifstream in(VOSK_CALENDAR_FIXTURES "/easter_gregorian.txt");
    ASSERT_TRUE(in) << "easter_gregorian.txt missing";
    int year, days, lines = 0;
    while (in >> year >> days) {
        ++lines;
        EXPECT_EQ(EasterDate(year), days) << year;
        if (year >= 1900 && year <= 2099) {
            // The short rule that is exact in these years.
            int h = (204 - 11 * (year % 19)) % 30 + 21;
            if (h > 48) h -= 1;
            EXPECT_EQ(EasterDate(year), h - 15 - ((year / 4 + h + year + 1) % 7)) << year;
        }
    }
    // The reading loop ends quietly at the first line it cannot parse, so the count is what shows
    // a truncated or damaged table.
    EXPECT_EQ(lines, 2517);
    EXPECT_EQ(EasterDate(61), EasterDate(1961));
    EXPECT_EQ(EasterDate(1961), 11);
}

TEST_F(Calendars, HolidayHelpers) {
    EXPECT_EQ(NthWeekdayOfMonth(2024, 11, Weekday::Thursday, 4), 28);
    EXPECT_EQ(NthWeekdayOfMonth(2024, 9, Weekday::Monday, 1), 2);
    EXPECT_EQ(NthWeekdayOfMonth(2024, 5, Weekday::Monday, 4), 27);
    EXPECT_EQ(NthWeekdayOfMonth(2024, 5, Weekday::Monday, 5), 34);  // not checked to exist
    // The nearest Monday to 31 May 2024 is 3 June, but the result has to be a day of the same
    // month, so the search goes back to the 27th.
    EXPECT_EQ(ClosestWeekdayInMonth(2024, 5, 31, Weekday::Monday), 27);
    EXPECT_EQ(ClosestWeekdayInMonth(2024, 5, 1, Weekday::Monday), 6);   // the Monday before is in April
    EXPECT_EQ(ClosestWeekdayInMonth(2024, 5, 15, Weekday::Friday), 17);
    // The result is a day of the same month, which decides the edge cases. A Saturday normally
    // moves to Friday, but from 1 January that would be in December, so it moves to Monday. A
    // Sunday normally moves to Monday, but from 31 December it goes back to Friday.
    EXPECT_EQ(ObservedHolidayDay(2020, 7, 4), 3);     // Saturday -> Friday
    EXPECT_EQ(ObservedHolidayDay(2022, 1, 1), 3);     // Saturday the 1st -> Monday
    EXPECT_EQ(ObservedHolidayDay(2017, 12, 31), 29);  // Sunday, last day -> Friday
    EXPECT_EQ(ObservedHolidayDay(2023, 1, 1), 2);     // Sunday -> Monday
    EXPECT_EQ(ObservedHolidayDay(2024, 7, 4), 4);     // a Thursday stays
}

// One calendar, one entry, its full label.
struct LabelCase {
    const char* name;
    CalendarInfo calendar;
    Entry entry;
    const char* label;
};

// Formats an entry, parses the label and converts the date back, so the label has to identify the
// entry completely. Entries at or before 0 lie ahead of the start: entry 0 of a quarterly calendar
// from 1990:01 is 1989:04.
TEST_F(Calendars, EntryLabelsForEveryCalendarKindRoundTrip) {
    const CalendarInfo daily7 = DayBased(kCalEveryNDays, 1, 2024, 1, 1);
    // In a panel the entry is split first: entry 45 with 20 per individual leaves 44 / 20 = 2 full
    // individuals, so it is the 5th entry of individual 3, which is 1994 when the years start at
    // 1990. With 4 a day, entry 6 is the 2nd entry of the 2nd day.
    const LabelCase cases[] = {
        {"annual", PeriodsPerYear(1, 1950, 1), 51, "2000:01"},
        {"annual before start", PeriodsPerYear(1, 1950, 1), 0, "1949:01"},
        {"quarterly", PeriodsPerYear(4, 1990, 1), 5, "1991:01"},
        {"quarterly presample", PeriodsPerYear(4, 1990, 1), 0, "1989:04"},
        {"quarterly from Q3", PeriodsPerYear(4, 1990, 3), 3, "1991:01"},
        {"monthly", PeriodsPerYear(12, 1990, 11), 3, "1991:01"},
        {"monthly", PeriodsPerYear(12, 1990, 11), 14, "1991:12"},
        {"13 a year", PeriodsPerYear(13, 2024, 1), 13, "2024:13"},
        {"13 a year", PeriodsPerYear(13, 2024, 1), 14, "2025:01"},
        {"5-day", DayBased(kCalDaysPerWeek, 5, 2024, 1, 3), 1, "2024:01:03"},
        {"5-day", DayBased(kCalDaysPerWeek, 5, 2024, 1, 3), 3, "2024:01:05"},
        {"5-day", DayBased(kCalDaysPerWeek, 5, 2024, 1, 3), 4, "2024:01:08"},
        {"5-day", DayBased(kCalDaysPerWeek, 5, 2024, 1, 3), 0, "2024:01:02"},
        {"5-day from a Saturday", DayBased(kCalDaysPerWeek, 5, 2024, 1, 6), 1, "2024:01:08"},
        {"6-day", DayBased(kCalDaysPerWeek, 6, 2024, 1, 5), 2, "2024:01:06"},
        {"6-day", DayBased(kCalDaysPerWeek, 6, 2024, 1, 5), 3, "2024:01:08"},
        {"weekly", DayBased(kCalEveryNDays, 7, 2024, 1, 5), 2, "2024:01:12"},
        {"7-day", DayBased(kCalEveryNDays, 1, 2024, 2, 27), 3, "2024:02:29"},
        {"7-day", DayBased(kCalEveryNDays, 1, 2024, 2, 27), 4, "2024:03:01"},
        {"every 14 days", DayBased(kCalEveryNDays, 14, 2024, 1, 1), 3, "2024:01:29"},
        {"every 2 years", [] { CalendarInfo c = PeriodsPerYear(2, 1990, 1); c.type = kCalEveryNYears; return c; }(), 3,
         "1994:01"},
        {"undated", CalendarInfo{}, 7, "7"},
        {"panel of annual", WithPanel(PeriodsPerYear(1, 1990, 1), kPanelIndividuals, 20), 45, "3//1994:01"},
        {"panel of annual", WithPanel(PeriodsPerYear(1, 1990, 1), kPanelIndividuals, 20), 20, "1//2009:01"},
        {"undated panel", WithPanel(CalendarInfo{}, kPanelIndividuals, 20), 45, "3//05"},
        {"undated panel", WithPanel(CalendarInfo{}, kPanelIndividuals, 20), 60, "3//20"},
        {"4 a day", WithPanel(daily7, kPanelPerDay, 4), 6, "2024:01:02//2"},
        {"4 a day", WithPanel(daily7, kPanelPerDay, 4), 4, "2024:01:01//4"},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[kDateLabelBytes];
        EXPECT_STREQ(FormatEntryDate(c.entry, c.calendar, buffer, 1), c.label) << "entry " << c.entry;
        CalendarDate date;
        // Asserted because the conversion on the next line needs a date that was really parsed.
        ASSERT_EQ(ParseDateText(c.label, c.calendar, date), 1) << c.label;
        EXPECT_EQ(DateToEntry(c.calendar, date), c.entry) << c.label;
    }
}

TEST_F(Calendars, DayCalendarsAgreeWithTheCivilCalendar) {
    // Every n days: day number = base + (e - 1) n.
    for (int n : {1, 7, 14, 30}) {
        const CalendarInfo c = DayBased(kCalEveryNDays, n, 1999, 12, 30);
        // Starts at -50 so that dates before the calendar's start are covered. The step of 7 keeps
        // the run short.
        for (Entry e = -50; e <= 5000; e += 7) {
            CalendarDate d;
            EntryToDate(e, c, d);
            const auto civil = ChronoDate(ChronoDayNumber(1999, 12, 30) + (e - 1) * n);
            ASSERT_EQ(d.year, static_cast<int>(civil.year()));
            ASSERT_EQ(d.period, static_cast<int>(static_cast<unsigned>(civil.month())));
            ASSERT_EQ(d.day, static_cast<int>(static_cast<unsigned>(civil.day())));
            ASSERT_EQ(EntryOfDate(c, d.year, d.period, d.day), e);
        }
    }
    // n days a week: consecutive entries are the consecutive days Monday .. n-th weekday.
    for (int n : {5, 6, 7}) {
        // 29 December 2023 is a Friday, a valid entry for 5, 6 and 7 days a week alike, so the
        // expected day can start there without adjustment.
        const CalendarInfo c = DayBased(kCalDaysPerWeek, n, 2023, 12, 29);
        std::int64_t day = ChronoDayNumber(2023, 12, 29);
        for (Entry e = 1; e <= 3000; ++e) {
            CalendarDate d;
            EntryToDate(e, c, d);
            const auto civil = ChronoDate(day);
            ASSERT_EQ(d.dayNumber, day) << "n " << n << " entry " << e;
            ASSERT_EQ(d.year, static_cast<int>(civil.year()));
            ASSERT_EQ(d.day, static_cast<int>(static_cast<unsigned>(civil.day())));
            ASSERT_EQ(EntryOfDate(c, d.year, d.period, d.day), e);
            // Advances at least one day and then passes over weekdays beyond the nth. With n = 5,
            // Friday goes through Saturday (6) and Sunday (7) to Monday (1); with n = 7 nothing is
            // skipped.
            do {
                ++day;
            } while (chr::weekday{chr::sys_days{chr::days{day - 719163}}}.iso_encoding() > static_cast<unsigned>(n));
        }
    }
    // A Saturday on a 5-day calendar is taken as the Friday before.
    const CalendarInfo c5 = DayBased(kCalDaysPerWeek, 5, 2024, 1, 3);
    EXPECT_EQ(EntryOfDate(c5, 2024, 1, 6), 3);
    EXPECT_EQ(EntryOfDate(c5, 2024, 1, 7), 3);
    // With true as the last argument a day that falls between entries goes to the following one:
    // the same Saturday gives Monday 8 January, entry 4, and not Friday's entry 3.
    EXPECT_EQ(EntryOfDayNumber(c5, DayNumber(2024, 1, 6), true), 4);
}

TEST_F(Calendars, YearPeriodAndMonthConversions) {
    const CalendarInfo q = PeriodsPerYear(4, 1990, 1);
    EXPECT_EQ(EntryOfYearPeriod(q, 1991, 1), 5);
    EXPECT_EQ(EntryOfDate(q, 1991, 6, 30), 6);
    EXPECT_EQ(EntryPeriodOfYear(6, q), 2);
    const CalendarInfo p13 = PeriodsPerYear(13, 2023, 1);
    EXPECT_EQ(EntryOfDate(p13, 2023, 12, 31), 13);  // never a 14th period
    // Days already passed in the year are scaled to periods: 28 * 13 / 365 is 0.997, still period
    // 1, while 29 * 13 / 365 is 1.03 and gives period 2.
    EXPECT_EQ(EntryOfDate(p13, 2023, 1, 29), 1);    // 28 days * 13 / 365 < 1
    EXPECT_EQ(EntryOfDate(p13, 2023, 1, 30), 2);
    const CalendarInfo d5 = DayBased(kCalDaysPerWeek, 5, 2024, 1, 3);
    // On a day-based calendar the period is the day of the year, not a month. Period 4 is thus
    // Thursday 4 January, one weekday after the start, which is entry 2.
    EXPECT_EQ(EntryOfYearPeriod(d5, 2024, 1), -1);  // Monday 1 January, two weekdays before the start
    EXPECT_EQ(EntryOfYearPeriod(d5, 2024, 4), 2);
    // Without dates the year field holds the entry number itself, and month and day play no part.
    EXPECT_EQ(EntryOfDate(CalendarInfo{}, 17, 1, 1), 17);
    EXPECT_EQ(EntryPeriodOfYear(17, CalendarInfo{}), 17);
    // Within a panel the count restarts for each individual: 45 - 2 * 20 = 5.
    EXPECT_EQ(EntryPeriodOfYear(45, WithPanel(PeriodsPerYear(1, 1990, 1), kPanelIndividuals, 20)), 5);
}

TEST_F(Calendars, SpansWeekdayCountsAndDays) {
    const CalendarInfo p13 = PeriodsPerYear(13, 2024, 1);
    CalendarDate d;
    EntryToDate(2, p13, d);
    double first, end;
    // Thirteen periods divide the year evenly, so limits may fall within a day: in 2024 one period
    // is 366 / 13, about 28.15 days. The end of a period equals the start of the next.
    ASSERT_TRUE(DateSpanDays(d, p13, first, end));
    const double jan1 = static_cast<double>(DayNumber(2024, 1, 1));
    EXPECT_DOUBLE_EQ(first, jan1 + 366.0 / 13);
    EXPECT_DOUBLE_EQ(end, jan1 + 2 * 366.0 / 13);

    const CalendarInfo m = PeriodsPerYear(12, 2024, 1);
    // February 2024 has 29 days and begins on a Thursday, so Thursday is the one weekday that
    // occurs five times. Weekday numbers outside the valid range count as 0 and raise no error.
    EXPECT_EQ(CountWeekdaysInEntry(2, 1, m), 4);  // Mondays of February 2024
    EXPECT_EQ(CountWeekdaysInEntry(2, 4, m), 5);  // Thursdays: 1, 8, 15, 22, 29
    EXPECT_EQ(CountWeekdaysInEntry(2, 0, m), 4);  // 0 counts Sundays
    EXPECT_EQ(CountWeekdaysInEntry(2, 8, m), 0);
    EXPECT_EQ(CountWeekdaysInEntry(2, -1, m), 0);
    EXPECT_EQ(DaysInEntry(2, m), 29);
    EXPECT_EQ(DaysInEntry(14, m), 28);
    EXPECT_EQ(DaysInEntry(3, DayBased(kCalEveryNDays, 14, 2024, 1, 1)), 14);
    const CalendarInfo panel = WithPanel(m, kPanelIndividuals, 12);
    EXPECT_EQ(DaysInEntry(14, panel), 29);  // individual 2, February

    CalendarInfo broken = m;
    broken.type = 6;
    // An unknown type passes through EntryToDate without an error; the error comes from
    // DateSpanDays, and Raised returns its number.
    EntryToDate(1, broken, d);
    EXPECT_EQ(Raised([&] { DateSpanDays(d, broken, first, end); }), 1503);
    EXPECT_NE(captured.find("1503. Calendar type 6"), std::string::npos);
}

// The last argument of MapEntryToCalendar chooses the end of the period to match: true takes its
// first day, false its last. On a calendar with gaps both round inwards, so September 1990 runs
// from Monday the 3rd to Friday the 28th.
TEST_F(Calendars, RelatingTwoCalendars) {
    const CalendarInfo m = PeriodsPerYear(12, 1990, 1), q = PeriodsPerYear(4, 1990, 1);
    EXPECT_EQ(MapEntryToCalendar(2, m, q, true), 1);   // February -> Q1
    EXPECT_EQ(MapEntryToCalendar(4, m, q, false), 2);  // April -> Q2
    EXPECT_EQ(MapEntryToCalendar(2, q, m, true), 4);   // Q2 -> April
    EXPECT_EQ(MapEntryToCalendar(2, q, m, false), 6);  // Q2 -> June
    const CalendarInfo d5 = DayBased(kCalDaysPerWeek, 5, 1990, 1, 1);
    EXPECT_EQ(MapEntryToCalendar(6, m, d5, true), EntryOfDate(d5, 1990, 6, 1));   // 1 June 1990, a Friday
    EXPECT_EQ(MapEntryToCalendar(9, m, d5, true), EntryOfDate(d5, 1990, 9, 3));   // 1 September is a Saturday
    EXPECT_EQ(MapEntryToCalendar(9, m, d5, false), EntryOfDate(d5, 1990, 9, 28)); // 30 September a Sunday
    // If either calendar is undated there is nothing to relate, and the entry number comes back
    // unchanged.
    EXPECT_EQ(MapEntryToCalendar(7, CalendarInfo{}, q, true), 7);
    EXPECT_EQ(MapEntryToCalendar(7, q, CalendarInfo{}, false), 7);
    const CalendarInfo pq = WithPanel(q, kPanelIndividuals, 8), pm = WithPanel(m, kPanelIndividuals, 24);
    EXPECT_EQ(MapEntryToCalendar(10, pq, pm, true), 24 + 4);  // individual 2, 1990:2 -> April
    // Both calendars must be panels or neither; a mixture raises 1838 here and in
    // CompareDatePeriods below.
    EXPECT_EQ(Raised([&] { MapEntryToCalendar(3, pq, m, true); }), 1838);

    // Weeks against 21-day periods: a week within a period covers a third of it.
    const CalendarInfo w = DayBased(kCalEveryNDays, 7, 2024, 1, 7), p21 = DayBased(kCalEveryNDays, 21, 2024, 1, 21);
    CalendarDate a, b;
    EntryToDate(2, w, a);   // 8..14 January
    EntryToDate(1, p21, b); // 1..21 January
    // Periods that overlap give the share covered, here 7 / 21. Without overlap the result is 2
    // when the first period is earlier and -2 when it is later.
    EXPECT_DOUBLE_EQ(CompareDatePeriods(1, a, w, 1, b, p21), 1.0 / 3);
    EntryToDate(5, w, a);   // 29 January .. 4 February
    EXPECT_EQ(CompareDatePeriods(1, a, w, 1, b, p21), -2);
    EntryToDate(2, p21, b);
    EntryToDate(1, w, a);
    EXPECT_EQ(CompareDatePeriods(1, a, w, 1, b, p21), 2);
    // The dates are identical, so the individual numbers alone decide the order.
    EXPECT_EQ(CompareDatePeriods(1, b, pq, 2, b, pq), 2);
    EXPECT_EQ(CompareDatePeriods(3, b, pq, 2, b, pq), -2);
    EXPECT_EQ(Raised([&] { CompareDatePeriods(1, a, w, 1, b, pq); }), 1838);
}

// The label is right-aligned in the buffer, and the returned pointer skips the leading blanks. It
// therefore points into the buffer and its text changes with the next call. The last argument
// selects the plain entry number (0) or the date (1).
TEST_F(Calendars, LabelsKeepTheirBlanksInTheBuffer) {
    char buffer[kDateLabelBytes];
    const char* text = FormatEntryDate(42, CalendarInfo{}, buffer, 0);
    EXPECT_STREQ(text, "42");
    EXPECT_STREQ(buffer, "        42");
    text = FormatEntryDate(5, PeriodsPerYear(4, 1990, 1), buffer, 0);
    EXPECT_STREQ(text, "5");
    text = FormatEntryDate(45, WithPanel(PeriodsPerYear(1, 1990, 1), kPanelIndividuals, 20), buffer, 1);
    EXPECT_STREQ(buffer, "     3//1994:01");
    EXPECT_STREQ(FormatDateText(1, PeriodsPerYear(4, 1990, 2), buffer, sizeof buffer), "1990:02");
    EXPECT_STREQ(FormatDateText(1, DayBased(kCalEveryNDays, 1, 2024, 2, 29), buffer, sizeof buffer), "2024:02:29");
    EXPECT_STREQ(FormatDateText(0, CalendarInfo{}, buffer, sizeof buffer), "1");
    // A label never overruns a small buffer.
    char small[5];
    // Five bytes leave room for four characters and the terminating null, so 1991:01 is cut after
    // the year.
    EXPECT_STREQ(FormatEntryDate(5, PeriodsPerYear(4, 1990, 1), small, 1), "1991");
}

// The parser returns 1 or -1, and a failure leaves fields at 0. The individual before the double
// slash is not counted in fields, must be a whole number from 1 up, and is accepted only when the
// calendar is a panel.
TEST_F(Calendars, ParsingDates) {
    const CalendarInfo q = PeriodsPerYear(4, 1990, 1);
    const CalendarInfo panel = WithPanel(q, kPanelIndividuals, 10);
    struct Case {
        const char* text;
        const CalendarInfo* calendar;
        int result;
        int fields;
    } cases[] = {
        {"1990:3", &q, 1, 2},      {"1990:", &q, -1, 0},      {"1990", &q, 1, 1},
        {"1990.3", &q, 1, 2},      {"1990:3:", &q, -1, 0},    {"1990::3", &q, -1, 0},
        {"  1990:3  ", &q, 1, 2},  {"abc", &q, -1, 0},        {"", &q, -1, 0},
        {"1990:3:4:5", &q, -1, 0}, {"3//1990:2", &panel, 1, 2}, {"2.5//1990", &panel, -1, 0},
        {"0//1990:2", &panel, -1, 0}, {"3//", &panel, -1, 0}, {"3//1990:2", &q, -1, 0},
        {"99999999999999999999", &q, -1, 0},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that fields from the previous case cannot carry over.
        CalendarDate d;
        EXPECT_EQ(ParseDateText(c.text, *c.calendar, d), c.result) << c.text;
        EXPECT_EQ(d.fields, c.fields) << c.text;
    }
    CalendarDate d;
    ASSERT_EQ(ParseDateText("3//1990:2", panel, d), 1);
    EXPECT_EQ(d.individual, 3);
    // Two full individuals of 10 entries come first, then the second quarter: 2 * 10 + 2 = 22.
    EXPECT_EQ(DateToEntry(panel, d), 22);
    ASSERT_EQ(ParseDateText("90:2", q, d), 1);  // two-digit year as 19xx
    EXPECT_EQ(DateToEntry(q, d), 2);
}

// Different records can share a row: one day a week and every 7 days are both Weekly, row 8. A
// panel keeps the row of its underlying calendar and changes only the text, and an unknown type
// falls to the last row.
TEST_F(Calendars, FrequencyTableAndDescriptions) {
    struct Case {
        CalendarInfo calendar;
        int row;
        const char* text;
    } cases[] = {
        {CalendarInfo{}, 0, "Undated"},
        {PeriodsPerYear(1, 1990, 1), 1, "Annual"},
        {PeriodsPerYear(2, 1990, 1), 2, "Semi-Annual"},
        {PeriodsPerYear(4, 1990, 1), 3, "Quarterly"},
        {PeriodsPerYear(12, 1990, 1), 4, "Monthly"},
        {PeriodsPerYear(13, 1990, 1), 5, "13/Year"},
        {DayBased(kCalDaysPerWeek, 5, 2024, 1, 1), 6, "Daily(5)"},
        {DayBased(kCalDaysPerWeek, 1, 2024, 1, 1), 8, "Weekly"},
        {DayBased(kCalEveryNDays, 1, 2024, 1, 1), 7, "Daily(7)"},
        {DayBased(kCalEveryNDays, 7, 2024, 1, 1), 8, "Weekly"},
        {DayBased(kCalEveryNDays, 14, 2024, 1, 1), 9, "BiWeekly"},
        {DayBased(kCalEveryNDays, 10, 2024, 1, 1), 10, "10-Day"},
        {[] { CalendarInfo c = PeriodsPerYear(5, 1990, 1); c.type = kCalEveryNYears; return c; }(), 11, "5-Year"},
        {WithPanel(PeriodsPerYear(1, 1990, 1), kPanelIndividuals, 20), 1, "Panel(20) of Annual"},
        {WithPanel(DayBased(kCalEveryNDays, 1, 2024, 1, 1), kPanelPerDay, 4), 7, "4/Day of Daily(7)"},
        {[] { CalendarInfo c; c.type = 9; return c; }(), 12, "Irregular"},
    };
    for (const Case& c : cases) {
        char buffer[128];
        EXPECT_EQ(FrequencyCode(c.calendar), c.row) << c.text;
        EXPECT_STREQ(DescribeFrequency(c.calendar, buffer, sizeof buffer), c.text);
    }
}

TEST_F(Calendars, ShiftingTheStart) {
    const CalendarInfo q = PeriodsPerYear(4, 1990, 1);
    // Entry 6 counted from the first quarter of 1990 is the second quarter of 1991, and that
    // becomes entry 1 of the returned calendar.
    const CalendarInfo s = CalendarStartingAt(6, q);
    EXPECT_EQ(s.startYear, 1991);
    EXPECT_EQ(s.startPeriod, 2);
    CalendarInfo d = DayBased(kCalDaysPerWeek, 5, 2024, 1, 3);
    // Changes the record in place. Entry 4 from Wednesday 3 January is Monday the 8th, so the
    // weekend is skipped and the base and start day move together.
    CalendarShiftStart(d, 4);
    EXPECT_EQ(d.base, DayNumber(2024, 1, 8));
    EXPECT_EQ(d.startDay, 8);
    CalendarInfo u;
    u.base = 5;
    // The two functions differ for undated calendars. CalendarStartingAt numbers the new calendar
    // from 1 again, while CalendarShiftStart keeps the old numbering: 5 + 3 - 1 = 7, which is then
    // the label of entry 1.
    EXPECT_EQ(CalendarStartingAt(3, u).base, 1);
    CalendarShiftStart(u, 3);
    EXPECT_EQ(u.base, 7);
    char buffer[kDateLabelBytes];
    EXPECT_STREQ(FormatEntryDate(1, u, buffer, 1), "7");
}

// Zero, oversized and negative frequencies are combined with a panel of zero entries, and most
// calls use the extreme 64-bit entries. No particular label is expected; the calls must return,
// with a pointer that is not null.
TEST_F(Calendars, DamagedCalendarRecordsNeverDivideByZero) {
    CalendarInfo c = PeriodsPerYear(0, 1990, 1);
    c.panelKind = kPanelIndividuals;
    c.entriesPerIndividual = 0;
    char buffer[kDateLabelBytes];
    EXPECT_NE(FormatEntryDate(5, c, buffer, 1), nullptr);
    c.type = kCalDaysPerWeek;
    c.frequency = 99;
    EXPECT_NE(FormatEntryDate(INT64_MAX, c, buffer, 1), nullptr);
    EXPECT_NE(FormatEntryDate(INT64_MIN, c, buffer, 1), nullptr);
    c.type = kCalEveryNDays;
    c.frequency = -3;
    EXPECT_NE(FormatEntryDate(INT64_MAX, c, buffer, 1), nullptr);
    // Maps a calendar with a negative step onto itself at the largest entry; the check is that the
    // result is not zero.
    EXPECT_EQ(MapEntryToCalendar(INT64_MAX, c, c, true) != 0, true);
}

}  // namespace
