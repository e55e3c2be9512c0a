/*
 * Moves series from a file into a target's entries, changing their frequency where the two
 * calendars differ. ReadInto walks the file and hands each accepted series to ReadOneSeries, which
 * picks a mapping mode and feeds the values one at a time to AccumulateValue. That collects them
 * per target entry, and FlushValue turns the collected value into the stored one. A
 * ValueAccumulator carries the running value and weight between these calls; the mode and the
 * current date are shared through the reader, so a target needs its reader set first.
 */
#include "formats/reader.h"

#include <cmath>
#include <cstring>

#include "core/dates.h"
#include "core/datelabels.h"
#include "core/errors.h"
#include "core/messages_18xx.h"
#include "core/missing.h"
#include "core/uicallbacks.h"
#include "core/units.h"

// Resets the running value but leaves name and skip alone, so ReadOneSeries can call it after the
// series is prepared. A weight of 0 means that nothing has been collected yet.
void ValueAccumulator::Clear() {
    raw = MissingValue;
    value = MissingValue;
    weight = 0;
    pending = kNotGiven;
}

namespace {

// Gives entries per year on a scale where a year has 52 whole weeks, or 364 days. Seven days per
// week and every 1 day then both give exactly 364, and every 7 days gives 52, so the rates can be
// compared with ==.
double CalendarRate(const CalendarInfo& c) {
    switch (c.type) {
    case kCalPeriodsPerYear: return static_cast<double>(c.frequency);
    case kCalDaysPerWeek: return static_cast<double>(c.frequency) * 52.0;
    case kCalEveryNDays: return c.frequency > 0 ? 364.0 / static_cast<double>(c.frequency) : 0.0;
    default: return 0.0;
    }
}

}  // namespace

// Returns 1, a placeholder and not a final mode, when the file is finer than the target, as for
// monthly (12) into quarterly (4); ChooseDateMapping replaces it. A coarser file gives kMapExpand.
int CompareCalendarFrequency(const CalendarInfo& file, const CalendarInfo& target) {
    const bool fileDated = file.type != kCalUndated && file.type != kCalIrregular;
    const bool targetDated = target.type != kCalUndated && target.type != kCalIrregular;
    if (fileDated && targetDated) {
        double a = CalendarRate(file);
        double b = CalendarRate(target);
        if (file.panelKind == kPanelPerDay) a *= file.entriesPerIndividual;
        if (target.panelKind == kPanelPerDay) b *= target.entriesPerIndividual;
        if (a == b) return kMapSame;
        return a > b ? 1 : kMapExpand;
    }
    return (file.panelKind == kPanelIndividuals && target.panelKind == kPanelIndividuals) ? kMapPanels : kMapNoDates;
}

EBaseRead::EBaseRead() {
    fileCalendar = CalendarInfo();
    fileCalendar.startYear = 1900;
    targetCalendar = fileCalendar;
}

EBaseRead::~EBaseRead() = default;

void EBaseRead::ParseDateFormat(const char* text) {
    dateFormat = ParseDateFormatText(text);
}

void EBaseRead::ChooseDateMapping() {
    int mode = CompareCalendarFrequency(fileCalendar, targetCalendar);
    // Only a finer file needs the caller's choice of how several values become one; the other
    // modes follow from the calendars alone.
    if (mode == 1) mode = compaction;
    mappingMode = mode;
    if (!verbose) return;
    switch (mode) {
    case kMapSame: OutputPrintf("Copy with dates"); break;
    case kCompactSelect: OutputPrintf("Select entry %d", static_cast<long>(selectedEntry)); break;
    case kMapNoDates:
    case kMapPanels: OutputPrintf("Copy without dates"); break;
    case kMapExpand: OutputPrintf("Expand"); break;
    default: OutputPrintf("Compact"); break;
    }
    // Both buffers are filled twice, so the pieces are printed by separate calls; in a single call
    // two arguments would share one buffer.
    char freq[64], date[64];
    OutputPrintf(" from %s ", DescribeFrequency(fileCalendar, freq, sizeof freq));
    OutputPrintf("%s ", FormatEntryDate(1, fileCalendar, date, 1));
    OutputPrintf("to %s ", DescribeFrequency(targetCalendar, freq, sizeof freq));
    OutputPrintf("%s\n", FormatEntryDate(1, targetCalendar, date, 1));
}

void EBaseRead::CheckFileYear(const CalendarDate& date, const char* text, std::int64_t line) {
    // Two-digit years are in the 1900s; calendars count years in 16 bits.
    const std::int64_t year = date.year >= 0 && date.year < 100 ? date.year + 1900 : date.year;
    constexpr std::int64_t kFirstYear = -32767, kLastYear = 32767;
    if (year < kFirstYear || year > kLastYear)
        RaiseErrorHere(Msg::DateAtLineLiesOutsideYears, text, static_cast<long>(line), static_cast<long>(kFirstYear), static_cast<long>(kLastYear));
}

// Dates must rise strictly, so a repeated date is an error too. The comparison uses dayNumber,
// which CompleteFileDate has to fill in first.
void EBaseRead::CheckFileDate(const CalendarDate& date, const char* text, std::int64_t line) {
    CheckFileYear(date, text, line);
    if (previousDay_ != kNoPreviousDay && date.dayNumber <= previousDay_)
        RaiseErrorHere(Msg::DateAtLineDoesNotCome, text, static_cast<long>(line));
    previousDay_ = date.dayNumber;
}

void EntryDateOnCalendar(Entry j, const CalendarInfo& calendar, CalendarDate& date, std::int64_t& individual) {
    date = CalendarDate();
    // Without a panel everything belongs to individual 1, so comparisons that also take an
    // individual still work.
    individual = 1;
    if (calendar.panelKind != kPanelNone) {
        SplitPanelEntry(j, calendar, date, individual);
    } else {
        EntryToDate(j, calendar, date);
    }
}

// Fills in dayNumber and brings the period to the calendar's own unit. With a day given, period
// arrives as a month, so the day number is computed before period is overwritten.
void CompleteFileDate(CalendarDate& date, const CalendarInfo& calendar) {
    std::int64_t year = date.year;
    if (year >= 0 && year < 100) year += 1900;
    if (date.day > 0) {
        date.dayNumber = DayNumber(year, date.period, date.day);
        if (calendar.type == kCalPeriodsPerYear) {
            date.period = static_cast<std::int32_t>(DateToPeriod(date, calendar));
            date.day = 0;
        }
    } else if (calendar.type == kCalPeriodsPerYear || calendar.type == kCalEveryNYears) {
        const std::int64_t f = CalendarFrequency(calendar);
        const std::int64_t period = date.period > 0 ? date.period : 1;
        // First month of the period: quarter 3 with f = 4 gives (3 - 1) * 12 / 4 + 1 = 7, July.
        const std::int64_t month = calendar.type == kCalPeriodsPerYear ? (period - 1) * 12 / f + 1 : 1;
        date.dayNumber = DayNumber(year, month, 1);
    } else {
        date.dayNumber = DayNumber(year, date.period > 0 ? date.period : 1, 1);
    }
}

const char* DateText(const CalendarDate& date, const CalendarInfo& calendar, char* buffer, std::size_t capacity) {
    if (calendar.type == kCalPeriodsPerYear)
        BufPrintf(buffer, capacity, "%04ld:%02ld", static_cast<long>(date.year), static_cast<long>(date.period));
    else if ((calendar.type == kCalDaysPerWeek || calendar.type == kCalEveryNDays) && date.day > 0)
        BufPrintf(buffer, capacity, "%04ld:%02ld:%02ld", static_cast<long>(date.year), static_cast<long>(date.period),
                  static_cast<long>(date.day));
    else if (calendar.type == kCalDaysPerWeek || calendar.type == kCalEveryNDays)
        // A date of the file without a day (a month or quarter): no day of 00.
        BufPrintf(buffer, capacity, "%04ld:%02ld", static_cast<long>(date.year), static_cast<long>(date.period));
    else if (calendar.type == kCalEveryNYears)
        BufPrintf(buffer, capacity, "%04ld", static_cast<long>(date.year));
    else
        BufPrintf(buffer, capacity, "%ld", static_cast<long>(date.dayNumber));
    return buffer;
}

// The date mapping.

Entry EDataTarget::AccumulateValue(Entry entry, ValueAccumulator& acc) {
    if (!EntryInRange(entry)) return entry;
    EBaseRead& r = *reader;
    const int mode = r.mappingMode;
    acc.pending = entry;
    for (Entry e = entry;; ++e) {
        if (!EntryInRange(e)) return acc.pending;
        if (EntryExcluded(e)) continue;
        CalendarDate eDate;
        std::int64_t eIndividual = 1;
        if (mode != kMapNoDates) EntryDateOnCalendar(e, r.targetCalendar, eDate, eIndividual);
        double c;
        // From here c steers the loop: below 0 moves on to the next entry, above 1 leaves the
        // value unused and returns, and 0 to 1 is the weight of the value in entry e, where 0 also
        // completes the entry.
        if (mode == kMapNoDates) {
            c = 0;
        } else if (mode == kMapPanels) {
            if (r.valueIndividual == eIndividual) {
                c = 0;
            } else if (r.valueIndividual < eIndividual) {
                return acc.pending;
            } else {
                c = -2;
            }
        } else if (mode == kMapExpand) {
            c = CompareDatePeriods(r.valueIndividual, r.valueDate, r.fileCalendar, eIndividual, eDate, r.targetCalendar);
        } else {
            c = CompareDatePeriods(eIndividual, eDate, r.targetCalendar, r.valueIndividual, r.valueDate, r.fileCalendar);
            // The target comes first in this call and the file in the one for kMapExpand, so
            // results outside 0 to 1 have the opposite sense and are negated to fit the tests
            // below.
            if (c < 0 || c > 1) c = -c;
        }
        // Reaching a later entry closes the pending one. Entries passed over on the way are
        // flushed with weight 0, which stores them as missing.
        if (c <= 1 && e != acc.pending) {
            FlushValue(acc.pending, acc);
            acc.pending = e;
        }
        if (c < 0) continue;
        if (c > 1) return acc.pending;
        if (!acc.skip && acc.weight >= 0) {
            const double x = acc.raw;
            const bool missing = !IsValidValue(x);
            // Missing values leave the entry's result untouched, except in selection, where they
            // still count towards the position.
            if (!missing || mode == kCompactSelect) {
                switch (mode) {
                case kMapPanels:
                case kMapNoDates:
                case kMapSame:
                case kCompactLast:
                    acc.value = x;
                    acc.weight = 1;
                    break;
                // Average and sum collect alike; only FlushValue tells them apart. Values 10 with
                // weight 1 and 20 with weight 0.5 give 20 and weight 1.5: the sum is 20, the
                // average about 13.3.
                case kCompactAverage:
                case kCompactSum:
                case kMapExpand:
                    if (acc.weight == 0) {
                        acc.value = x * c;
                        acc.weight = c;
                    } else {
                        acc.value += x * c;
                        acc.weight += c;
                    }
                    break;
                case kCompactGeometric:
                    if (x > 0) {
                        const double lx = std::log(x);
                        if (acc.weight == 0) {
                            acc.value = lx * c;
                            acc.weight = c;
                        } else {
                            acc.value += lx * c;
                            acc.weight += c;
                        }
                    } else {
                        // A value of zero or less has no logarithm. Weight -1 spoils the entry:
                        // later values are ignored until FlushValue stores it as missing and
                        // resets the weight.
                        acc.weight = -1;
                        continue;
                    }
                    break;
                case kCompactMaximum:
                    if (acc.weight == 0 || x > acc.value) acc.value = x;
                    acc.weight = 1;
                    break;
                case kCompactMinimum:
                    if (acc.weight == 0 || x < acc.value) acc.value = x;
                    acc.weight = 1;
                    break;
                case kCompactFirst:
                    if (acc.weight == 0) acc.value = x;
                    acc.weight = 1;
                    break;
                case kCompactSelect:
                    // The weight counts positions here. With selectedEntry 3 and weights of 1, the
                    // third value is taken and the count jumps to 4, so no later value matches and
                    // FlushValue can see that one was found.
                    acc.weight += c;
                    if (static_cast<std::int64_t>(acc.weight) == r.selectedEntry) {
                        acc.value = x;
                        acc.weight = r.selectedEntry + 1;
                    }
                    break;
                default: break;
                }
            }
        }
        if (c == 0) {
            FlushValue(acc.pending, acc);
            return acc.pending + 1;
        }
    }
}

// Finishes the entry, stores it and clears the accumulator for the next. For the geometric mean
// the logarithms are averaged before exp: 2 and 8 give 4.
void EDataTarget::FlushValue(Entry entry, ValueAccumulator& acc) {
    if (acc.skip) return;
    const int mode = reader->mappingMode;
    if (acc.weight > 0 && (mode == kCompactAverage || mode == kCompactGeometric)) {
        acc.value /= acc.weight;
        if (mode == kCompactGeometric) acc.value = std::exp(acc.value);
    }
    if (acc.weight < 0 || (acc.weight == 0 && mode != kCompactSelect)) acc.value = MissingValue;
    if (mode == kCompactSelect && acc.weight <= reader->selectedEntry) acc.value = MissingValue;
    StoreValue(entry, acc);
    acc.weight = 0;
    acc.value = MissingValue;
}

// The series loop.

bool RunReportingByAlert(void (*work)(void* context), void* context) {
    return RunInDialogErrorMode(work, context, [](const char* line) { UICallbacks().Alert(line); });
}

bool ListDatabaseSeries(ESeriesRead& reader, std::vector<SeriesReadHeader>& entries) {
    // A reader without a target of its own lists every series, as for an empty request.
    EDataTarget everySeries;
    EDataTarget* const saved = reader.target;
    if (!saved) {
        everySeries.reader = &reader;
        reader.target = &everySeries;
    }
    const bool ok = RunReportingByAlert([&] {
        for (;;) {
            SeriesReadHeader header;
            if (!reader.NextSeries(header)) break;
            if (reader.ReadSeriesHeader(header)) entries.push_back(header);
        }
    });
    // Put back after a failure as well, since everySeries ends with this function and the reader
    // must not keep pointing to it.
    reader.target = saved;
    return ok;
}

void ESeriesRead::ReadInto(EDataTarget& t) {
    if (!OpenFile()) return;
    target = &t;
    t.reader = this;
    SeriesReadHeader header;
    ValueAccumulator acc;
    std::int64_t read = 0;
    while (NextSeries(header)) {
        acc = ValueAccumulator();
        acc.Clear();
        // AcceptSeries sees the cell text as NextSeries left it, so nothing that writes to that
        // buffer may come between the two.
        if (!t.AcceptSeries(acc, CellTextBuffer())) {
            SkipSeries();
            continue;
        }
        if (!ReadSeriesHeader(header)) continue;
        ReadOneSeries(t, header, acc);
        ++read;
        // Stops early once every requested series is read. The count is at least 1 here, so a
        // requested count of 0 never matches and the file is read to its end.
        if (read == t.RequestedCount()) break;
    }
    CloseFile();
    t.FinishRead();
}

void ESeriesRead::ReadOneSeries(EDataTarget& t, SeriesReadHeader& header, ValueAccumulator& acc) {
    t.BeginSeries(acc);
    VerbosePrintf("Processing %s\n", acc.name);
    for (int k = 0; k < header.commentCount && k < 2; ++k) VerbosePrintf("  %s\n", header.comments[k]);
    fileCalendar = header.calendar;
    valueCount = header.valueCount;
    ChooseDateMapping();
    if (!t.PrepareSeries(acc)) return;
    LoadSeriesData(header);
    BeginDates();
    acc.Clear();
    Entry current = t.FirstEntry();
    // Values held in memory, without dates, go to the series in one piece.
    if (const double* held = HeldValues(); held && !acc.skip && !t.FileHasDates() && mappingMode == kMapNoDates && t.TakesColumns()) {
        // The range is inclusive and counts from 0: from 0 to 9 copies ten values.
        current += t.TakeValuesWhole(acc, header.valueCount, [held](std::int64_t from, std::int64_t to, double* out) {
            std::memcpy(out, held + from, static_cast<std::size_t>(to - from + 1) * sizeof(double));
        });
        if (t.EntryInRange(current)) t.FlushValue(current, acc);
        t.StoreSeries(acc, fileCalendar, &header);
        return;
    }
    char dateText[40];
    for (std::int64_t j = 1; j <= header.valueCount && t.EntryInRange(current); ++j) {
        position = j;
        if (!t.FileHasDates()) {
            EntryDateOnCalendar(j, fileCalendar, valueDate, valueIndividual);
        } else {
            // In a file with dates each item is two cells, so NextValue is called twice with the
            // same j, first for the date. The date cell is stepped over even when the mapping
            // ignores dates.
            if (!NextValue(j, acc)) {
                if (unit_ && unit_->AtEnd()) RaiseErrorHere(Msg::DataEndedAtItem, static_cast<long>(j), "DATE", DateText(valueDate, fileCalendar, dateText, sizeof dateText));
                RaiseErrorHere(Msg::NotDateAtLine, "?", static_cast<long>(j));
            }
            if (mappingMode != kMapNoDates) {
                const int status = ValueStatus();
                if (status >= 4 && status <= 6) {
                    ReadValueDate(valueDate);
                    CompleteFileDate(valueDate, fileCalendar);
                    CheckFileDate(valueDate, CellTextBuffer(), j);
                } else if (status == 8 || status == 9) {
                    RaiseErrorHere(Msg::NotDateAtLine, "Empty Cell", static_cast<long>(j));
                } else {
                    RaiseErrorHere(Msg::NotDateAtLine, CellTextBuffer(), static_cast<long>(j));
                }
            }
            valueIndividual = 1;
        }
        // Set before reading, so a value that is skipped, empty or unreadable reaches
        // AccumulateValue as missing and still holds its place.
        acc.raw = MissingValue;
        if (NextValue(j, acc)) {
            if (!acc.skip) {
                const int status = ValueStatus();
                if (status == 1 || status == 2) {
                    acc.raw = t.TransformValue(ValueAsReal());
                } else if (status != 3 && status != 8 && status != 9) {
                    ReportWarning(Msg::ValueAtLineCannotBeStored, CellTextBuffer(), static_cast<long>(j), acc.name,
                                  DateText(valueDate, fileCalendar, dateText, sizeof dateText));
                }
            }
        } else if (!acc.skip) {
            // Running out of data ends the read with an error, while a single bad item only gives
            // a warning.
            if (unit_ && unit_->AtEnd())
                RaiseErrorHere(Msg::DataEndedAtItem, static_cast<long>(j), acc.name, DateText(valueDate, fileCalendar, dateText, sizeof dateText));
            ReportWarning(Msg::ItemCannotBeRead, static_cast<long>(j), acc.name, DateText(valueDate, fileCalendar, dateText, sizeof dateText));
        }
        current = t.AccumulateValue(current, acc);
    }
    // An entry is normally flushed when a later one is reached, so the last one still pending has
    // to be stored here.
    if (t.EntryInRange(current)) t.FlushValue(current, acc);
    t.StoreSeries(acc, fileCalendar, &header);
}

// Returns null for an unknown code and for a format without a reader, so callers must test the
// result.
std::unique_ptr<EBaseRead> CreateReaderForFormat(DataFormatCode code) {
    const DataFormatRecord* format = FindDataFormat(code);
    return format && format->reader ? format->reader(code) : nullptr;
}
