/*
 * Turns entries into date labels and typed dates back into entries. Formatting splits a panel
 * entry, prints the date of the reduced part and joins the two numbers with "//". Parsing looks
 * for the same "//", reads each side strictly and leaves a CalendarDate, which DateTextEntry then
 * turns into an entry. The text functions write into the caller's buffer, and the pointer they
 * return may lie past its beginning. The workspace supplies the calendar, sample and default
 * length where the caller gives none.
 */
#include "core/datelabels.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/dates.h"
#include "core/entryrange.h"
#include "core/errors.h"
#include "core/lexical.h"
#include "core/messages_5xx.h"
#include "core/state.h"
#include "sources/formatio/printf.h"

namespace {

// The date part of a label, for a reduced entry.
void DatePart(Entry reduced, const CalendarInfo& c, char* out, std::size_t capacity) {
    CalendarDate d;
    EntryToDate(reduced, c, d);
    switch (c.type) {
    case kCalPeriodsPerYear:
    case kCalEveryNYears:
        // The year is padded to four places, so year 85 starts with two blanks; callers skip them
        // with SkipBlanks.
        BufPrintf(out, capacity, "%4ld:%02ld", static_cast<long>(d.year), static_cast<long>(d.period));
        break;
    case kCalDaysPerWeek:
    case kCalEveryNDays:
        BufPrintf(out, capacity, "%4ld:%02ld:%02ld", static_cast<long>(d.year), static_cast<long>(d.period),
                      static_cast<long>(d.day));
        break;
    default: BufPrintf(out, capacity, "%10ld", static_cast<long>(d.dayNumber)); break;
    }
}

const char* SkipBlanks(const char* s) {
    while (*s == ' ') ++s;
    return s;
}

// Reads a whole number (optional sign) at s; returns the character after it, or null.
const char* ReadWhole(const char* s, std::int64_t& value) {
    const char* p = s;
    if (*p == '+' || *p == '-') ++p;
    // strtoll would skip leading white space by itself; asking for a digit here rejects it, along
    // with a lone sign.
    if (!lexical::IsDigit(static_cast<unsigned char>(*p))) return nullptr;
    // strtoll sets errno only on failure, so an old ERANGE would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s, &end, 10);
    if (errno == ERANGE) return nullptr;
    value = v;
    return end;
}

// Reads "year[sep period[sep day]]" filling the date; false on a malformed text.
bool ReadDateFields(const char* s, const char* stop, CalendarDate& date) {
    std::int64_t v[3] = {0, 0, 0};
    int n = 0;
    const char* p = s;
    while (p < stop) {
        if (n == 3) return false;
        const char* q = ReadWhole(p, v[n]);
        // strtoll knows nothing of stop and can read beyond it, so a number that crosses the limit
        // is refused.
        if (!q || q > stop) return false;
        ++n;
        p = q;
        if (p == stop) break;
        // One separator, which must be followed by a number.
        ++p;
        // The separator can be any one character, but a digit must follow, so only the first
        // number can carry a sign. "2001-3" reads as 2001 and 3, while "2001:-3" is refused.
        if (p >= stop || !lexical::IsDigit(static_cast<unsigned char>(*p))) return false;
    }
    if (n == 0) return false;
    // The limits are checked before the first field is stored, so the casts below keep the values
    // and a refused text leaves the date untouched.
    for (int i = 0; i < n; ++i)
        if (v[i] < INT32_MIN || v[i] > INT32_MAX) return false;
    date.year = static_cast<std::int32_t>(v[0]);
    date.period = static_cast<std::int32_t>(v[1]);
    date.day = static_cast<std::int32_t>(v[2]);
    date.fields = n;
    return true;
}

bool ReadWholeWord(const char* s, const char* stop, std::int64_t& value) {
    const char* q = ReadWhole(s, value);
    if (!q) return false;
    while (q < stop && *q == ' ') ++q;
    // Blanks may follow the number, but nothing else: "2.5" stops at the point and fails.
    return q == stop;
}

}  // namespace

const char* FormatEntryDate(Entry entry, const CalendarInfo& c, char* buffer, std::size_t capacity, int flag) {
    if (!buffer || capacity == 0) return "";
    if (flag == 0) {
        BufPrintf(buffer, capacity, "%10ld", static_cast<long>(entry));
        return SkipBlanks(buffer);
    }
    const PanelSplit split = ReducePanelEntry(entry, c);
    char date[96];
    if (c.panelKind == kPanelIndividuals) {
        if (IsDated(c)) {
            // The split has already removed the individual, so the date is that of the position
            // within it.
            DatePart(split.reduced, c, date, sizeof date);
            BufPrintf(buffer, capacity, "%6ld//%s", static_cast<long>(split.individual), SkipBlanks(date));
        } else {
            // An undated panel shows the position padded with zeros to labelWidth: individual 2,
            // position 7 and width 2 give "2//07".
            BufPrintf(buffer, capacity, "%6ld//%0*ld", static_cast<long>(split.individual),
                          static_cast<int>(c.labelWidth), static_cast<long>(split.reduced));
        }
    } else if (c.panelKind == kPanelPerDay) {
        DatePart(split.reduced, c, date, sizeof date);
        BufPrintf(buffer, capacity, "%s//%0*ld", SkipBlanks(date), static_cast<int>(c.labelWidth),
                      static_cast<long>(split.individual));
    } else {
        DatePart(entry, c, buffer, capacity);
    }
    return SkipBlanks(buffer);
}

const char* FormatDateText(int formFlag, const CalendarInfo& c, char* buffer, std::size_t capacity) {
    if (!buffer || capacity == 0) return "";
    if (formFlag == 0 || !IsDated(c)) {
        BufPrintf(buffer, capacity, "%10ld", static_cast<long>(c.base));
        return SkipBlanks(buffer);
    }
    // Entry 1 goes straight to DatePart, without an individual or position even on a panel
    // calendar.
    DatePart(1, c, buffer, capacity);
    return SkipBlanks(buffer);
}

int ParseDateText(const char* text, const CalendarInfo& c, CalendarDate& date) {
    date = CalendarDate{};
    if (!text) return -1;
    const char* s = SkipBlanks(text);
    const char* stop = s + std::strlen(s);
    while (stop > s && stop[-1] == ' ') --stop;
    if (s == stop) return -1;
    const char* joint = nullptr;
    // The first "//" inside the trimmed text splits it; testing p + 1 keeps both slashes before
    // stop.
    for (const char* p = s; p + 1 < stop; ++p)
        if (p[0] == '/' && p[1] == '/') {
            joint = p;
            break;
        }
    if (c.panelKind != kPanelNone && joint) {
        std::int64_t number = 0;
        const char* left = s;
        // With nothing after the joint, right is at or past stop and both readers fail, so "5//"
        // is not a date.
        const char* right = SkipBlanks(joint + 2);
        const char* leftStop = joint;
        while (leftStop > left && leftStop[-1] == ' ') --leftStop;
        bool ok;
        if (c.panelKind == kPanelIndividuals)
            ok = ReadWholeWord(left, leftStop, number) && ReadDateFields(right, stop, date);
        else
            ok = ReadDateFields(left, leftStop, date) && ReadWholeWord(right, stop, number);
        // Numbers start at 1 because 0 in date.individual means none. The date is cleared on
        // failure since one side may already have been filled in.
        if (!ok || number < 1) {
            date = CalendarDate{};
            return -1;
        }
        date.individual = number;
        return 1;
    }
    // Without a panel kind there is nothing for the second part to mean, so the text is refused.
    if (joint) return -1;
    if (!ReadDateFields(s, stop, date)) {
        date = CalendarDate{};
        return -1;
    }
    return 1;
}

bool DescribeWorkspace(const EntryRange& range, char* buffer, std::size_t capacity) {
    return DescribeWorkspace(range, buffer, capacity, TheWorkspace().calendar);
}

bool DescribeWorkspace(const EntryRange& range, char* buffer, std::size_t capacity, const CalendarInfo& c) {
    if (!buffer || capacity == 0) return false;
    if (!IsDated(c) && c.panelKind == kPanelNone) return false;
    Entry start = range.start, end = range.end;
    // An end that is not given comes from the sample in force if it has one; otherwise the start
    // is 1 and the end is the default length.
    if (start == kNotGiven) start = (TheWorkspace().sampleInForce && TheWorkspace().sample.start != kNotGiven) ? TheWorkspace().sample.start : 1;
    if (end == kNotGiven) end = (TheWorkspace().sampleInForce && TheWorkspace().sample.end != kNotGiven) ? TheWorkspace().sample.end : TheWorkspace().defaultLength.load();
    // The default length can itself be not given, so the end is tested again after the
    // replacement.
    if (start == kEmpty || end == kEmpty || end == kNotGiven) return false;
    char frequency[96], first[kDateLabelBytes], last[kDateLabelBytes];
    DescribeFrequency(c, frequency, sizeof frequency);
    // a and b point into first and last, past any leading blanks, so both arrays must last until
    // the text is printed.
    const char* a = FormatEntryDate(start, c, first, 1);
    const char* b = FormatEntryDate(end, c, last, 1);
    BufPrintf(buffer, capacity, "%s Data From %s To %s", frequency, a, b);
    return true;
}

// The entry is written only on success. On an undated calendar with startYear 1, "5:1" gives 5 - 1
// + 1 = 5.
bool DateTextEntry(const char* text, const CalendarInfo& calendar, std::int64_t& entry) {
    CalendarDate date;
    if (ParseDateText(text, calendar, date) < 0) return false;
    if (date.fields >= 2) {
        entry = IsDated(calendar) ? DateToEntry(calendar, date) : date.year - calendar.startYear + 1;
    } else {
        // A plain number with an individual ("2//3" on a panel, "5//2" several a day) is
        // that individual's entry, as its label reads.
        entry = calendar.panelKind != kPanelNone && date.individual > 0 ? JoinPanelEntry(date.individual, date.year, calendar)
                                                                        : date.year;
    }
    return true;
}

std::string EntryDateText(Entry entry) {
    char buffer[kDateLabelBytes];
    // The returned string copies the label before the local buffer goes away.
    return FormatEntryDate(entry, TheWorkspace().calendar, buffer, 1);
}

void ReportRangeBeforeFirstEntry(const char* purpose, Entry start, Entry end, const char* name) {
    RaiseError(Msg::RangeStartsBeforeFirstEntry, purpose, EntryDateText(start).c_str(), EntryDateText(end).c_str(), name,
               EntryDateText(1).c_str());
}

void RaiseRangeBeforeFirstEntry(const char* purpose, Entry start, Entry end, const char* name) {
    ReportRangeBeforeFirstEntry(purpose, start, end, name);
    // RaiseError may return, so this throw is what keeps the [[noreturn]] promise.
    throw VoskInterrupt{505};
}
