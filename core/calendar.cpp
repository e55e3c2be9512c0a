/*
 * Does the panel arithmetic of calendars, names their frequencies and moves their starting points.
 * An entry is first reduced to a position within its individual, or to a day index, and only that
 * reduced entry goes to the date arithmetic of EntryToDate. Joining reverses the split. The
 * frequency names depend on FrequencyCode and FrequencyTable agreeing on the row order. Apart from
 * the workspace reset, the functions work on the record they are given and keep no state.
 */
#include "core/calendar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/dates.h"
#include "core/state.h"
#include "sources/formatio/printf.h"

std::int64_t CalendarFrequency(const CalendarInfo& c) {
    std::int64_t f = c.frequency < 1 ? 1 : c.frequency;
    if (c.type == kCalDaysPerWeek && f > 7) f = 7;
    return f;
}

std::int64_t PanelSize(const CalendarInfo& c) {
    return c.entriesPerIndividual < 1 ? 1 : c.entriesPerIndividual;
}

CalendarInfo DefaultCalendar() {
    return CalendarInfo{};
}

void ResetWorkspaceCalendar() {
    TheWorkspace().calendar = DefaultCalendar();
}

// The sum is truncated: 999 gives 2.9996 + 1.00001, so 3, and 1000 gives 4.00001, so 4. The small
// excess keeps a power of ten from dropping a digit if log10 comes out just below the whole
// number.
int PanelLabelWidth(std::int64_t n) {
    if (n < 1) return 1;
    return static_cast<int>(std::log10(static_cast<double>(n)) + 1.00001);
}

// With 12 periods an individual, entry 14 gives 13 / 12 + 1 = 2 and 13 mod 12 + 1 = 2: individual
// 2, period 2. With 3 entries a day, entry 5 is position 2 of day 2. Floor division keeps the
// position in 1..n for entries below 1 too.
PanelSplit ReducePanelEntry(Entry entry, const CalendarInfo& c) {
    entry = ClampEntry(entry);
    if (c.panelKind == kPanelIndividuals) {
        const std::int64_t n = PanelSize(c);
        return {FloorDiv(entry - 1, n) + 1, FloorMod(entry - 1, n) + 1};
    }
    if (c.panelKind == kPanelPerDay) {
        const std::int64_t n = PanelSize(c);
        return {FloorMod(entry - 1, n) + 1, FloorDiv(entry - 1, n) + 1};
    }
    return {1, entry};
}

void SplitPanelEntry(Entry entry, const CalendarInfo& c, CalendarDate& date, std::int64_t& individual) {
    const PanelSplit s = ReducePanelEntry(entry, c);
    individual = s.individual;
    EntryToDate(s.reduced, c, date);
}

// The inverse of ReducePanelEntry: individual 2, period 2 with 12 periods gives 1 * 12 + 2 = 14. A
// factor near 2^30 times a 32-bit panel size stays near 2^61, within 64 bits.
Entry JoinPanelEntry(std::int64_t individual, Entry reduced, const CalendarInfo& c) {
    // Panels are far smaller than this; the bounds only keep the products in range.
    constexpr std::int64_t kBound = std::int64_t{1} << 30;
    individual = std::clamp(individual, -kBound, kBound);
    reduced = std::clamp(reduced, -kBound, kBound);
    if (c.panelKind == kPanelIndividuals) return (individual - 1) * PanelSize(c) + reduced;
    if (c.panelKind == kPanelPerDay) return (reduced - 1) * PanelSize(c) + individual;
    return reduced;
}

// FrequencyCode returns positions in this table, so a row added or moved here needs the same
// change there.
const FrequencyRow FrequencyTable[kFrequencyRows] = {
    {'U', "Undated", false},     {'A', "Annual", false},    {'S', "Semi-Annual", false},
    {'Q', "Quarterly", false},   {'M', "Monthly", false},   {'i', "%ld/Year", true},
    {'D', "Daily(%ld)", true},   {'7', "Daily(7)", false},  {'W', "Weekly", false},
    {'B', "BiWeekly", false},    {'i', "%ld-Day", true},    {'i', "%ld-Year", true},
    {'i', "Irregular", false},
};

// Different calendars can share a row: one day a week and periods of seven days both give row 8,
// "Weekly".
int FrequencyCode(const CalendarInfo& c) {
    switch (c.type) {
    case kCalUndated:
    case kCalIrregular: return 0;
    case kCalPeriodsPerYear:
        switch (c.frequency) {
        case 1: return 1;
        case 2: return 2;
        case 4: return 3;
        case 12: return 4;
        default: return 5;
        }
    case kCalDaysPerWeek: return c.frequency == 1 ? 8 : 6;
    case kCalEveryNDays:
        switch (c.frequency) {
        case 1: return 7;
        case 7: return 8;
        case 14: return 9;
        default: return 10;
        }
    case kCalEveryNYears: return 11;
    default: return 12;
    }
}

// The label itself is the format when takesNumber is set, so that flag must match the presence of
// %ld in the row. Five days a week picks row 6 and gives "Daily(5)"; on a panel of 20 periods it
// becomes "Panel(20) of Daily(5)".
const char* DescribeFrequency(const CalendarInfo& c, char* buffer, std::size_t capacity, bool plainOnly) {
    if (!buffer || capacity == 0) return "";
    const FrequencyRow& row = FrequencyTable[FrequencyCode(c)];
    char name[64];
    if (row.takesNumber)
        BufPrintf(name, sizeof name, row.label, static_cast<long>(c.frequency));
    else
        BufPrintf(name, sizeof name, "%s", row.label);
    if (!plainOnly && c.panelKind == kPanelIndividuals)
        BufPrintf(buffer, capacity, "Panel(%ld) of %s", static_cast<long>(c.entriesPerIndividual), name);
    else if (!plainOnly && c.panelKind == kPanelPerDay)
        BufPrintf(buffer, capacity, "%ld/Day of %s", static_cast<long>(c.entriesPerIndividual), name);
    else
        BufPrintf(buffer, capacity, "%s", name);
    return buffer;
}

namespace {

// Values outside the field's range stop at its limit instead of wrapping to an unrelated number.
std::int16_t Narrow16(std::int64_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, INT16_MIN, INT16_MAX));
}
std::int32_t Narrow32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Moves the start of a calendar to the date of one of its (reduced) entries.
void MoveStart(CalendarInfo& c, Entry reduced) {
    CalendarDate d;
    // The date has to be found before the switch changes c, because it is computed from the old
    // start.
    EntryToDate(reduced, c, d);
    switch (c.type) {
    case kCalPeriodsPerYear:
    case kCalEveryNYears:
        c.startYear = Narrow16(d.year);
        c.startPeriod = Narrow16(c.type == kCalEveryNYears ? c.startPeriod : d.period);
        break;
    case kCalDaysPerWeek:
    case kCalEveryNDays:
        // Day-based calendars hold their start twice, as a day number and as year, month and day;
        // both must move together.
        c.base = Narrow32(d.dayNumber);
        c.startYear = Narrow16(d.year);
        c.startPeriod = Narrow16(d.period);
        c.startDay = Narrow16(d.day);
        break;
    default: break;
    }
}

}  // namespace

CalendarInfo CalendarStartingAt(Entry entry, const CalendarInfo& c) {
    CalendarInfo out = c;
    if (!IsDated(c)) {
        out.base = 1;
        out.startYear = 1;
        out.startPeriod = 1;
        out.startDay = 1;
        return out;
    }
    // Only the position within the individual counts: on a panel of 12 periods, entry 14 moves the
    // start to the date of period 2. The panel kind and size stay as they are.
    MoveStart(out, ReducePanelEntry(entry, c).reduced);
    return out;
}

void CalendarShiftStart(CalendarInfo& c, Entry entry) {
    if (!IsDated(c)) {
        // The sum is formed in 64 bits and then limited to the field. With base 1, entry 5 gives
        // base 5.
        c.base = Narrow32(static_cast<std::int64_t>(c.base) + entry - 1);
        return;
    }
    MoveStart(c, ReducePanelEntry(entry, c).reduced);
}
