// Date labels of entries, and the reading of dates typed as text.
#pragma once
#include <cstddef>
#include <string>

#include "core/calendar.h"

struct EntryRange;

inline constexpr std::size_t kDateLabelBytes = 256;

// The label of an entry, into the buffer (256 bytes). Flag 0: the entry number ("%10ld").
// Flag 1: its date on the calendar: the entry number (undated), "year:period" (periods per
// year, every n years), "year:month:day" (day-based), "individual//date" for a panel (the
// period "%0*ld" on an undated panel) and "date//position" for several entries a day.
// The buffer may begin with blanks; the pointer returned skips them.
const char* FormatEntryDate(Entry entry, const CalendarInfo& c, char* buffer, std::size_t capacity, int flag);
template <std::size_t N>
const char* FormatEntryDate(Entry entry, const CalendarInfo& c, char (&buffer)[N], int flag) {
    return FormatEntryDate(entry, c, buffer, N, flag);
}
// An entry as messages name it: its date on the workspace's calendar, its number when the
// calendar is undated.
std::string EntryDateText(Entry entry);
// Error 505: the range of the named series starts before the first entry; its ends are
// named as dates. Report... returns where RaiseError returns; Raise... never returns.
void ReportRangeBeforeFirstEntry(const char* purpose, Entry start, Entry end, const char* name);
[[noreturn]] void RaiseRangeBeforeFirstEntry(const char* purpose, Entry start, Entry end, const char* name);
// The date text of a calendar's first entry. The form flag 0 gives the entry number form.
const char* FormatDateText(int formFlag, const CalendarInfo& c, char* buffer, std::size_t capacity);

// Reads a date typed as text: "individual//date" on a panel, "date//position" with several
// entries a day (the number part a whole number), the date as up to three numbers (year,
// period or month, day) separated by single non-digit characters. Returns 1, or -1 when the
// text is not a date (a separator with nothing after it, a fraction where a whole number
// must be, anything left over). The date's `fields` tells how many numbers were read.
int ParseDateText(const char* text, const CalendarInfo& c, CalendarDate& date);
// The entry of a date text on a calendar, or false when it is not a date: with a period
// part the calendar's entry of the date (on an undated calendar the year counted from the
// first), a plain number the number itself, or with an individual that individual's entry.
bool DateTextEntry(const char* text, const CalendarInfo& calendar, std::int64_t& entry);

// A one-line description of the data of a range: "%s Data From %s To %s" (frequency, first
// and last label). Returns false, writing nothing, for an undated calendar that is not a
// panel or a range whose ends cannot be found. Without a calendar, the workspace's.
bool DescribeWorkspace(const EntryRange& range, char* buffer, std::size_t capacity);
bool DescribeWorkspace(const EntryRange& range, char* buffer, std::size_t capacity, const CalendarInfo& c);
