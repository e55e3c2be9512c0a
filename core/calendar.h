// The calendar of the workspace, of a series or of a data file: how entry numbers map to
// dates, the frequency table, and the split of panel entries.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/entryarray.h"

// Calendar types.
inline constexpr int kCalUndated = 0;
inline constexpr int kCalIrregular = 1;        // undated as well
inline constexpr int kCalPeriodsPerYear = 2;   // frequency = periods a year
inline constexpr int kCalDaysPerWeek = 3;      // frequency = days a week (the first from Monday)
inline constexpr int kCalEveryNDays = 4;       // frequency = days a period
inline constexpr int kCalEveryNYears = 5;      // frequency = years a period

// Panel kinds.
inline constexpr int kPanelNone = 0;
inline constexpr int kPanelIndividuals = 1;    // individuals, each of entriesPerIndividual periods
inline constexpr int kPanelPerDay = 2;         // several entries each day (or period)

// The calendar record, with the field widths it has in files and saved vectors. It is
// always copied as a whole; readers and writers of files go field by field.
struct CalendarInfo {
    std::int32_t base = 1;                  // day number of entry 1 (day-based); undated: the workspace entry that is entry 1
    std::int16_t panelKind = kPanelNone;
    std::int32_t entriesPerIndividual = 0;  // or entries per day
    std::int16_t type = kCalUndated;
    std::int32_t frequency = 1;
    std::int16_t labelWidth = 0;            // digits of the position in panel labels
    std::int16_t startYear = 1;
    std::int16_t startPeriod = 1;           // month on day-based calendars
    std::int16_t startDay = 1;
    std::int32_t calendarSet = 0;           // 1 once CALENDAR has run; not stored in files
};

// A date on a calendar. In memory the fields are wide enough for any entry; files narrow
// them explicitly.
struct CalendarDate {
    std::int32_t year = 0;
    std::int32_t period = 0;     // period of the year, or month on day-based calendars
    std::int32_t day = 0;
    std::int64_t dayNumber = 0;  // day number, or on undated calendars base + entry - 1
    // Filled by ParseDateText and read by DateToEntry: the individual (panel) or the position
    // within the day (several per day), 0 when none; and how many date fields were read.
    std::int64_t individual = 0;
    int fields = 0;
};

inline bool IsDated(const CalendarInfo& c) { return c.type > kCalIrregular; }
inline bool IsPanel(const CalendarInfo& c) { return c.panelKind == kPanelIndividuals; }
inline bool IsDayBased(const CalendarInfo& c) { return c.type == kCalDaysPerWeek || c.type == kCalEveryNDays; }
// The frequency and panel size as the date arithmetic uses them: at least 1 (and at most 7
// days a week), so a damaged calendar record gives odd dates but never a division by zero.
std::int64_t CalendarFrequency(const CalendarInfo& c);
std::int64_t PanelSize(const CalendarInfo& c);

// The calendar that the workspace reset restores (undated); the workspace's calendar is
// TheWorkspace().calendar (core/state.h).
CalendarInfo DefaultCalendar();
// Restores the default calendar and clears the calendar-set flag (part of the workspace reset).
void ResetWorkspaceCalendar();
// The label width of a panel of n entries: (int)(log10(n) + 1.00001).
int PanelLabelWidth(std::int64_t n);

// Splits an entry of a panel (kind 1) into its individual and its position, or an entry
// of a several-per-day calendar into its day index and its position within the day.
// Without a panel the reduced entry is the entry and the individual is 1.
struct PanelSplit {
    std::int64_t individual;  // individual (kind 1) or position within the day (kind 2); 1 otherwise
    Entry reduced;            // position within the individual (kind 1), day index (kind 2)
};
PanelSplit ReducePanelEntry(Entry entry, const CalendarInfo& c);
// The same, with the date of the reduced entry.
void SplitPanelEntry(Entry entry, const CalendarInfo& c, CalendarDate& date, std::int64_t& individual);
// The entry of an individual (or position within a day) and a reduced entry.
Entry JoinPanelEntry(std::int64_t individual, Entry reduced, const CalendarInfo& c);

// The frequency table: code letter, label, and whether the label takes the frequency.
struct FrequencyRow {
    char code;
    const char* label;
    bool takesNumber;
};
inline constexpr int kFrequencyRows = 13;
extern const FrequencyRow FrequencyTable[kFrequencyRows];
// The row of the frequency table that describes a calendar.
int FrequencyCode(const CalendarInfo& c);
// The frequency's name ("Quarterly", "Daily(5)", "13/Year"), wrapped as "Panel(%ld) of %s"
// or "%ld/Day of %s" for panels and several entries a day unless plainOnly is set.
// Returns the text (in buffer).
const char* DescribeFrequency(const CalendarInfo& c, char* buffer, std::size_t capacity, bool plainOnly = false);

// A copy of the calendar whose entry 1 is the given entry of c. On undated calendars the
// base becomes 1 and the start fields take their defaults.
CalendarInfo CalendarStartingAt(Entry entry, const CalendarInfo& c);
// Re-bases the calendar in place so that the given entry becomes entry 1 (on undated
// calendars the base moves with it).
void CalendarShiftStart(CalendarInfo& c, Entry entry);
