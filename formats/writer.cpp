/*
 * Drives the copying of series from a source to a writer, either one series after another or as a
 * table of cells. The series path fetches values in blocks and hands them over between BeginSeries
 * and EndSeries. The table path first reads all headers, turns each series' range into integer
 * keys and merges these into commonCalendar and the key range; it then lists the keys to write and
 * looks up, for each cell, the series' own entry for that key. Keys are comparable only on one
 * scale, so the merge, the validity test and the lookup have to agree on how a key is formed.
 */
#include "formats/writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "core/dates.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/messages_18xx.h"
#include "core/missing.h"
#include "sources/category/numformat.h"
#include "sources/formatio/printf.h"

EBaseCopy::EBaseCopy() {
    outputCalendar = CalendarInfo();
    outputCalendar.startYear = 1900;
    commonCalendar = outputCalendar;
}

void EBaseCopy::SetPicture(const char* format) {
    std::strncpy(picture_, format ? format : "", sizeof picture_ - 1);
    // strncpy leaves no terminator when the format fills the buffer; a longer one is cut to 256
    // characters.
    picture_[sizeof picture_ - 1] = '\0';
}

void EBaseCopy::SetPictureText(const std::string& text) {
    if (text.empty()) return;
    // The conversion rewrites its argument, so it works on a copy and picture_ changes only when
    // it succeeds.
    char picture[sizeof picture_];
    std::snprintf(picture, sizeof picture, "%s", text.c_str());
    if (PictureToNumberFormat(picture)) SetPicture(picture);
}

void EBaseCopy::FormatReal(char* out, std::size_t size, double value) const {
    if (!out || size == 0) return;
    // A missing value is written as the formatter writes it ("NA").
    if (picture_[0] != '\0' || !IsValidValue(value)) {
        BufPrintf(out, size, picture_[0] != '\0' ? picture_ : "%lf", value);
        return;
    }
    ShortestRealText(out, size, value);
}

void ShortestRealText(char* out, std::size_t size, double value) {
    if (!out || size == 0) return;
    // to_chars writes no terminator, so one byte is held back for it. A number that does not fit
    // gives an empty text, not a cut one.
    const std::to_chars_result r = std::to_chars(out, out + size - 1, value);
    *(r.ec == std::errc() ? r.ptr : out) = '\0';
}

// Series writers.

void ESeriesCopy::AddComment(const char* line, CopyComments& comments) {
    // At most two lines of 80 characters are kept; further lines are dropped silently.
    if (comments.count >= 2) return;
    const std::size_t n = std::min<std::size_t>(std::strlen(line), 80);
    std::memcpy(comments.lines[comments.count], line, n);
    comments.lines[comments.count][n] = '\0';
    ++comments.count;
}

void ESeriesCopy::CopyAll(ECopySource& source) {
    BeginFile(source);
    const std::int64_t n = source.SeriesCount();
    CopySeriesHeader header;
    CopyComments comments;
    for (std::int64_t i = 0; i < n; ++i) {
        Hooks().progressStep(i, n);
        // Header and comments start afresh, so that nothing of the previous series stays behind if
        // the source leaves a field unset.
        header = CopySeriesHeader();
        comments = CopyComments();
        source.GetSeries(header, comments);
        if (!header.nonEmpty || header.first == kEmpty || header.last < header.first) {
            ReportWarning(Msg::SeriesHasNoValueInRange, header.name);
            continue;
        }
        // The count starts again at 0, so the lines counted for BeginSeries are those taken from
        // NextComment here.
        comments.count = 0;
        for (int k = 0; k < headerLines; ++k)
            if (source.NextComment(comments.buffer)) AddComment(comments.buffer, comments);
        BeginSeries(header, comments);
        // The values go over in blocks, each fetched whole and then written.
        constexpr Entry kBlock = 4096;
        std::vector<double> block(static_cast<std::size_t>(std::min<Entry>(kBlock, header.last - header.first + 1)));
        // A range of 10000 entries goes over as 4096, 4096 and 1808 values. The buffer is no
        // longer than the range, so a short series allocates little.
        for (Entry e = header.first; e <= header.last;) {
            const Entry to = std::min<Entry>(header.last, e + kBlock - 1);
            source.GetValues(e, to, header, block.data());
            WriteValues(header, block.data(), to - e + 1);
            e = to + 1;
        }
        EndSeries(header);
    }
    EndFile();
}

// Table keys.

std::int64_t TableKeyOfEntry(Entry entry, const CalendarInfo& c, std::int64_t& individual) {
    // For periods per year the key is year * frequency + period, so March 1990 in a monthly
    // calendar is 1990 * 12 + 3 = 23883. Day calendars use the day number, the others count up
    // from base. Years 0 to 99 are taken as 19xx, and KeyToEntry must do the same to invert the
    // key.
    const PanelSplit split = ReducePanelEntry(entry, c);
    individual = c.panelKind == kPanelNone ? 1 : split.individual;
    CalendarDate date;
    switch (c.type) {
    case kCalPeriodsPerYear: {
        EntryToDate(split.reduced, c, date);
        std::int64_t year = date.year;
        if (year >= 0 && year < 100) year += 1900;
        return year * CalendarFrequency(c) + date.period;
    }
    case kCalDaysPerWeek:
    case kCalEveryNDays:
        EntryToDate(split.reduced, c, date);
        return date.dayNumber;
    default: return static_cast<std::int64_t>(c.base) + split.reduced - 1;
    }
}

const char* TableKeyLabel(std::int64_t key, const CalendarInfo& common, char* buffer, std::size_t capacity) {
    if (common.type == kCalPeriodsPerYear) {
        // Periods run from 1, so 1 is taken off before dividing: key 23892 gives 23891, which is
        // year 1990 and remainder 11, hence 1990:12. Dividing the key itself would put the last
        // period into the next year.
        const std::int64_t f = CalendarFrequency(common);
        BufPrintf(buffer, capacity, "%04ld:%02ld", static_cast<long>(FloorDiv(key - 1, f)), static_cast<long>(FloorMod(key - 1, f) + 1));
    } else if (common.type == kCalDaysPerWeek || common.type == kCalEveryNDays) {
        std::int64_t y;
        int m, d;
        DateFromDayNumber(key, y, m, d);
        BufPrintf(buffer, capacity, "%04ld:%02ld:%02ld", static_cast<long>(y), static_cast<long>(m), static_cast<long>(d));
    } else {
        BufPrintf(buffer, capacity, "%06ld", static_cast<long>(key));
    }
    return buffer;
}

namespace {

// A series with its range as keys. The key range starts out empty (0 to -1) and stays so for a
// series without values.
struct TableSeries {
    CopySeriesHeader header;
    std::int64_t firstKey = 0, lastKey = -1, firstIndividual = 1, lastIndividual = 1;
};

bool KeyValid(std::int64_t key, const CalendarInfo& c) {
    // The shifted remainder is the place of the day in the week, from 0. With 5 days a week, keys
    // 1 to 5 give 0 to 4 and are valid, while 6 and 7 give 5 and 6 and are not.
    if (c.type == kCalDaysPerWeek) return FloorMod(key + 6, 7) < CalendarFrequency(c);
    if (c.type == kCalEveryNDays) return FloorMod(key - c.base, CalendarFrequency(c)) == 0;
    return true;
}

// The entry of a series for a key of the common calendar; kEmpty when there is none.
Entry KeyToEntry(std::int64_t key, std::int64_t individual, const TableSeries& s, const CalendarInfo& common) {
    const CalendarInfo& c = s.header.calendar;
    const std::int64_t fc = CalendarFrequency(common);
    const std::int64_t fs = CalendarFrequency(c);
    Entry entry;
    if (c.type == kCalPeriodsPerYear) {
        // The key must fall on the series' own periods.
        if (common.type == kCalPeriodsPerYear && fc != fs && FloorMod(key - 1, fc / std::max<std::int64_t>(fs, 1)) != 0) return kEmpty;
        // Rescales the key to the series' frequency. For a quarterly series in a monthly table,
        // key 23881 (January 1990) becomes 23880 * 4 / 12 + 1 = 7961, the first quarter. February
        // has been turned away above, so a quarter's value appears only in its first month.
        const std::int64_t k = fc != fs ? FloorDiv((key - 1) * fs, fc) + 1 : key;
        std::int64_t startYear = c.startYear;
        if (startYear >= 0 && startYear < 100) startYear += 1900;
        // startYear * fs + startPeriod is the key of entry 1, so that key itself gives 1.
        entry = k + 1 - (startYear * fs + c.startPeriod);
    } else if (c.type == kCalDaysPerWeek || c.type == kCalEveryNDays) {
        // The common calendar may hold days that the series does not have, such as weekends for a
        // 5-day series.
        if (c.type == kCalDaysPerWeek && FloorMod(key + 6, 7) >= fs) return kEmpty;
        if (c.type == kCalEveryNDays && FloorMod(key - c.base, fs) != 0) return kEmpty;
        entry = EntryOfDayNumber(c, key);
    } else {
        entry = key - c.base + 1;
    }
    if (c.panelKind == kPanelIndividuals) {
        // Individuals lie one after another: with 20 entries each, entry 5 of individual 3 is 2 *
        // 20 + 5 = 45.
        entry = (individual - 1) * PanelSize(c) + entry;
    } else if (c.panelKind == kPanelPerDay) {
        if (individual > PanelSize(c)) return kEmpty;
        // Here the entries of one day lie together: with 24 a day, entry 5 of day 3 is 24 * 2 + 5
        // = 53.
        entry = PanelSize(c) * (entry - 1) + individual;
    }
    if (entry < s.header.first || entry > s.header.last) return kEmpty;
    return entry;
}

bool Compatible(int t, int u) {
    // Three groups: undated and irregular, year-based, and the rest, which are day-based. Only
    // calendars of one group can share a table; MergeCalendar narrows the year-based group
    // further.
    auto group = [](int x) { return x == kCalUndated || x == kCalIrregular ? 0 : x == kCalPeriodsPerYear || x == kCalEveryNYears ? 2 : 3; };
    return group(t) == group(u);
}

// Merges a series' calendar and keys into the common calendar and key range.
void MergeCalendar(EBaseCopy& w, TableSeries& s) {
    CalendarInfo& t = w.commonCalendar;
    const CalendarInfo& u = s.header.calendar;
    if (t.panelKind != u.panelKind) RaiseErrorHere(Msg::PanelCalendarCannotBeRelated);
    if (!Compatible(t.type, u.type)) RaiseErrorHere(Msg::SeriesOfFrequenciesAndCannotShare, static_cast<long>(t.frequency), static_cast<long>(u.frequency));
    if (t.type == kCalPeriodsPerYear || t.type == kCalEveryNYears) {
        if (t.type != u.type || (t.type == kCalEveryNYears && t.frequency != u.frequency))
            RaiseErrorHere(Msg::SeriesOfFrequenciesAndCannotShare, static_cast<long>(t.frequency), static_cast<long>(u.frequency));
        if (t.type == kCalPeriodsPerYear && t.frequency != u.frequency) {
            const std::int64_t f = CalendarFrequency(t);
            const std::int64_t g = CalendarFrequency(u);
            const std::int64_t m = std::max(f, g);
            const std::int64_t lo = std::min(f, g);
            if (m % lo != 0) RaiseErrorHere(Msg::SeriesOfFrequenciesAndCannotShare, static_cast<long>(f), static_cast<long>(g));
            // The finer frequency wins and the coarser range is stretched to whole periods.
            // Quarterly keys 7961 to 7964 become 7960 * 3 + 1 = 23881 and 7964 * 3 = 23892,
            // January to December 1990. Both ranges must be on the new scale before the minimum
            // and maximum are taken below.
            if (m != f) {
                w.firstKey = (w.firstKey - 1) * (m / f) + 1;
                w.lastKey = w.lastKey * (m / f);
                t.frequency = static_cast<std::int32_t>(m);
            }
            if (m != g) {
                s.firstKey = (s.firstKey - 1) * (m / g) + 1;
                s.lastKey = s.lastKey * (m / g);
            }
        }
    } else if (t.type == kCalDaysPerWeek || t.type == kCalEveryNDays) {
        if (t.type == kCalDaysPerWeek && u.type == kCalDaysPerWeek) {
            // The fuller week wins: 5 and 7 days a week give 7. Day numbers need no rescaling.
            t.frequency = std::max(t.frequency, u.frequency);
        } else if (t.type == kCalEveryNDays && u.type == kCalEveryNDays) {
            if (t.frequency != u.frequency) {
                const std::int32_t a = std::min(t.frequency, u.frequency), b = std::max(t.frequency, u.frequency);
                // Steps of 7 and 14 days share a step of 7; steps of 7 and 10 fall back to daily.
                t.frequency = (a > 0 && b % a == 0) ? a : 1;
            }
            // Equal steps are not enough: bases 3 days apart with a step of 7 never meet, so the
            // table becomes daily.
            if (t.frequency > 1 && FloorMod(u.base - t.base, t.frequency) != 0) t.frequency = 1;
        } else if (static_cast<std::int64_t>(t.frequency) * u.frequency != 7) {
            // One calendar counts days per week, the other steps of days. They merge into a daily
            // one unless the frequencies multiply to 7, as 7 days a week and every 1 day do.
            t.type = kCalEveryNDays;
            t.frequency = 1;
        }
    }
    w.firstKey = std::min(w.firstKey, s.firstKey);
    w.lastKey = std::max(w.lastKey, s.lastKey);
    if (t.panelKind == kPanelIndividuals) {
        w.firstIndividual = std::min(w.firstIndividual, s.firstIndividual);
        w.lastIndividual = std::max(w.lastIndividual, s.lastIndividual);
    } else if (t.panelKind == kPanelPerDay) {
        w.firstIndividual = 1;
        // The largest number of entries per day is used; KeyToEntry returns kEmpty for a series
        // that has fewer.
        t.entriesPerIndividual = std::max(t.entriesPerIndividual, u.entriesPerIndividual);
        w.lastIndividual = std::max<std::int64_t>(w.lastIndividual, t.entriesPerIndividual);
    }
}

}  // namespace

// The header pass must finish before the first row is written, since any series can widen the key
// range or refine the calendar. The headers are kept because the values are fetched through them
// later.
void ETableCopy::CopyTable(ECopySource& source) {
    const std::int64_t n = source.SeriesCount();
    std::vector<TableSeries> series(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
    bool any = false;
    for (TableSeries& s : series) {
        CopyComments unused;
        source.GetSeries(s.header, unused);
        // Such a series has no say in the calendar or key range but keeps its column or row in the
        // table.
        if (!s.header.nonEmpty || s.header.first == kEmpty || s.header.last < s.header.first) continue;
        s.firstKey = TableKeyOfEntry(s.header.first, s.header.calendar, s.firstIndividual);
        s.lastKey = TableKeyOfEntry(s.header.last, s.header.calendar, s.lastIndividual);
        if (!any) {
            any = true;
            commonCalendar = s.header.calendar;
            firstKey = s.firstKey;
            lastKey = s.lastKey;
            firstIndividual = s.firstIndividual;
            lastIndividual = s.lastIndividual;
            if (commonCalendar.panelKind == kPanelPerDay) {
                // The first series may start or end in the middle of a day, so the individuals
                // span the whole day and not just those of its first and last entries.
                firstIndividual = 1;
                lastIndividual = PanelSize(commonCalendar);
            }
        } else {
            MergeCalendar(*this, s);
        }
    }
    if (!any) {
        ReportWarning(Msg::NoSeriesOfListHasValue);
        lastKey = firstKey - 1;
    }
    // The first non-empty series decides which keys the sample selection drops.
    const TableSeries* firstSeries = nullptr;
    for (const TableSeries& s : series)
        if (s.header.nonEmpty && s.header.first != kEmpty && s.header.last >= s.header.first) {
            firstSeries = &s;
            break;
        }
    struct Row {
        std::int64_t key, individual;
    };
    std::vector<Row> keys;
    auto walk = [&](std::int64_t individual) {
        for (std::int64_t key = firstKey; key <= lastKey; ++key) {
            if (!KeyValid(key, commonCalendar)) continue;
            if (firstSeries) {
                const Entry e = KeyToEntry(key, individual, *firstSeries, commonCalendar);
                // A key at which the first series has no entry is kept, since another series may
                // have a value there.
                if (e != kEmpty && !source.EntryIncluded(e)) continue;
            }
            keys.push_back({key, individual});
        }
    };
    if (any) {
        if (commonCalendar.panelKind == kPanelIndividuals) {
            // All keys of one individual come before the next individual; the per-day case below
            // takes all individuals of one day before the next day.
            for (std::int64_t i = firstIndividual; i <= lastIndividual; ++i) walk(i);
        } else if (commonCalendar.panelKind == kPanelPerDay) {
            for (std::int64_t key = firstKey; key <= lastKey; ++key)
                for (std::int64_t i = 1; i <= PanelSize(commonCalendar); ++i) {
                    if (!KeyValid(key, commonCalendar)) continue;
                    if (firstSeries) {
                        const Entry e = KeyToEntry(key, i, *firstSeries, commonCalendar);
                        if (e != kEmpty && !source.EntryIncluded(e)) continue;
                    }
                    keys.push_back({key, i});
                }
        } else {
            walk(1);
        }
    }
    CopyTableOptions options;
    // When the source gives no options the copy ends here, before BeginFile.
    if (!source.GetOptions(options)) return;
    BeginFile(options);
    const bool dates = options.dates != 0;
    const int d = dates ? 1 : 0;
    CopyComments comments;
    for (int k = 0; k < headerLines; ++k)
        if (source.NextComment(comments.buffer)) AddComment(comments.buffer, comments);
    // Seven is the six digits of a plain key label and one space. For dated calendars the width
    // comes from the label of the last key, so 1990:12 gives 8.
    int dateWidth = 7;
    char label[40];
    if (dates && commonCalendar.type > kCalIrregular)
        dateWidth = static_cast<int>(std::strlen(TableKeyLabel(lastKey > 999 ? lastKey : 999, commonCalendar, label, sizeof label))) + 1;
    const std::int64_t rowsCounted = static_cast<std::int64_t>(keys.size());
    auto cellOf = [&](std::int64_t row, std::int64_t column, TableSeries& s, const Row& key) {
        const Entry e = KeyToEntry(key.key, key.individual, s, commonCalendar);
        // A series without an entry at this key gets an empty cell, which is distinct from a
        // missing value: that goes through WriteReal.
        if (!s.header.nonEmpty || e == kEmpty) {
            WriteEmpty(row, column);
            return;
        }
        source.GetValue(e, s.header);
        WriteReal(row, column, s.header.value, 0);
    };
    if (options.organization == 1) {
        BeginTable(n + d, rowsCounted + 1);
        BeginColumns();
        // With across set, the heading row is left out and the labels are written at each line
        // break instead.
        if (dates && across == 0) {
            BeginRow(0);
            WriteEmpty(0, 0);
            for (std::int64_t k = 0; k < rowsCounted; ++k)
                WriteDateLabel(0, k + 1, TableKeyLabel(keys[static_cast<std::size_t>(k)].key, commonCalendar, label, sizeof label));
            EndRow(0);
        }
        for (std::int64_t j = 0; j < n; ++j) {
            Hooks().progressStep(j, n);
            TableSeries& s = series[static_cast<std::size_t>(j)];
            const std::int64_t r = j + d;
            BeginRow(r);
            if (across == 0) WriteText(r, 0, s.header.name);
            std::int64_t l = 0;
            for (const Row& key : keys) {
                // Breaks come before the first value too: with across 5, at l = 0, 5 and 10. l is
                // raised before the cell is written because column 0 belongs to the name.
                if (across > 0 && l % across == 0) {
                    NewLineInRow(r, l);
                    if (dates) WriteDateLabel(r, l, TableKeyLabel(key.key, commonCalendar, label, sizeof label));
                }
                ++l;
                cellOf(r, l, s, key);
            }
            EndRow(r);
        }
    } else {
        BeginTable(rowsCounted + 1, n + d);
        BeginColumns();
        if (across == 0) {
            BeginRow(0);
            if (dates) WriteColumnHeader(0, "", 7, dateWidth, &commonCalendar);
            for (std::int64_t j = 0; j < n; ++j)
                WriteColumnHeader(j + d, series[static_cast<std::size_t>(j)].header.name, 8, 14, nullptr);
            EndRow(0);
        }
        std::int64_t k = 0;
        for (const Row& key : keys) {
            ++k;
            Hooks().progressStep(k, rowsCounted);
            BeginRow(k);
            if (dates) WriteDateLabel(k, 0, TableKeyLabel(key.key, commonCalendar, label, sizeof label));
            for (std::int64_t l = 0; l < n; ++l) {
                // Unlike the layout above, there is no break before the first value, as BeginRow
                // has already opened the line.
                if (across > 0 && l > 0 && l % across == 0) NewLineInRow(k, l);
                cellOf(k, l + d, series[static_cast<std::size_t>(l)], key);
            }
            EndRow(k);
        }
    }
    EndTable();
    Finish();
}

std::unique_ptr<EBaseCopy> CreateWriterForFormat(DataFormatCode code) {
    // An unknown code and a record without a factory both give null, so the caller has to test the
    // result.
    const DataFormatRecord* format = FindDataFormat(code);
    return format && format->writer ? format->writer(code) : nullptr;
}
