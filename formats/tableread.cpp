/*
 * Reads tabular files into series by way of a grid of cells. A format's OpenFile, PutNumberCells
 * and NextItem supply the cells, ScanItems stores them, and what follows works on the grid through
 * GetCell, which leaves its answer in currentNumber or the shared cell-text buffer. ReadInto
 * drives a whole read: scan, labels, date detection, label-row repair, choice of series, then a
 * loop over observations that feeds the target. The sequential reads instead walk the grid cell by
 * cell from the window BeginScan sets. The organization decides the layout: 0 has a series in each
 * column, 1 in each row, and 2 one series running through the block row by row.
 */
#include "formats/tableread.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/dates.h"
#include "core/datelabels.h"
#include "core/errors.h"
#include "core/lexical.h"
#include "core/messages_18xx.h"
#include "core/missing.h"
#include "core/text.h"
#include "sources/formatio/printf.h"

// Reads the longest leading number and ignores what follows it, so "12abc" gives 12 and "1.5D3"
// gives 1500. The text is copied first because the exponent letters are changed in place; one
// longer than the buffer is cut.
double CellTextToReal(const char* text) {
    char s[kCellTextSize];
    std::strncpy(s, text, sizeof s - 1);
    s[sizeof s - 1] = '\0';
    for (char* p = s; *p; ++p)
        if (*p == 'D' || *p == 'd') *p = 'E';
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    // No number at the start, an overflow such as 1e400, and the words strtod takes for infinity
    // or NaN all come out as missing.
    if (end == s || !std::isfinite(v)) return MissingValue;
    return v;
}

// The plain-number test goes first, and its success is passed on in numberReady, so that ScanItems
// takes currentNumber and does not convert the text again. Only texts that fail it reach
// ClassifyCellText and the date statistics.
int ETableRead::ClassifyText() {
    if (const int kind = ParsePlainNumber(CellTextBuffer(), currentNumber)) {
        numberReady = true;
        return kind;
    }
    numberReady = false;
    return ClassifyCellText(CellTextBuffer(), &dateStats);
}

double ETableRead::TextToReal() {
    return CellTextToReal(CellTextBuffer());
}

// Must come before the scan it is for, since it empties the grid. Clearing datesDetected makes
// ReadInto look for dates again unless something sets the flag after this call.
void ETableRead::NewScan() {
    dateStats.Reset();
    dateStats.collecting = true;
    datesDetected = false;
    grid_.Clear();
}

namespace {

// Whether a date read from a file comes after another of the same file, by year, period
// (or month) and day; two-digit years are in the 1900s.
bool DateFollows(const CalendarDate& d, const CalendarDate& before) {
    // Makes a file that runs from 99 to 2000 ascend: 99 is compared as 1999.
    auto year = [](const CalendarDate& x) { return x.year >= 0 && x.year < 100 ? x.year + 1900 : x.year; };
    if (year(d) != year(before)) return year(d) > year(before);
    if (d.period != before.period) return d.period > before.period;
    // Strictly later: a repeated date does not follow itself, and DetectDates refuses it.
    return d.day > before.day;
}

bool IsStripChar(unsigned char c) {
    return lexical::IsTrailingBlank(c);
}

// A text cell as stored: without a leading quote, leading blanks, and trailing blanks and
// quotes.
void CleanCellText(const char* in, char* out) {
    const char* p = in;
    // At most one leading mark goes, but any number of trailing ones, so a quoted name with blanks
    // inside its quotes comes out bare. A text of nothing but quotes and blanks ends up empty.
    if (*p == '"' || *p == '\'' || *p == '^') ++p;
    while (*p && IsStripChar(static_cast<unsigned char>(*p))) ++p;
    std::size_t n = std::strlen(p);
    while (n > 0 && (IsStripChar(static_cast<unsigned char>(p[n - 1])) || p[n - 1] == '"' || p[n - 1] == '\'' || p[n - 1] == '^')) --n;
    // The result is never longer than the input, so an output buffer of the input's size is
    // enough.
    std::memcpy(out, p, n);
    out[n] = '\0';
}

}  // namespace

void ETableRead::ScanItems() {
    std::int64_t row = 0, column = 0;
    char clean[kCellTextSize];
    for (;;) {
        // Called before each NextItem, so a run of plain numbers is stored in bulk again after
        // every cell that had to go the slow way.
        PutNumberCells();
        const int kind = NextItem(row, column);
        if (kind == kCellEndOfFile) break;
        switch (kind) {
        case kCellInteger:
        case kCellReal: {
            // A number too large to be stored (1e400) is kept as its text: where a value
            // belongs it then gets the warning any other text gets, and the value is missing.
            const double v = numberReady ? currentNumber : TextToReal();
            if (IsValidValue(v)) {
                grid_.PutNumber(row, column, v);
            } else {
                // Stored as kCellText whatever number kind it had, so that GetCell later hands it
                // out as text.
                CleanCellText(CellTextBuffer(), clean);
                grid_.PutText(row, column, clean, kCellText);
            }
            break;
        }
        case kCellMissing: grid_.PutMissing(row, column); break;
        case kCellBlank: grid_.PutBlank(row, column); break;
        case kCellQuotedInteger:
        case kCellDate2:
        case kCellDate3:
        case kCellText:
            CleanCellText(CellTextBuffer(), clean);
            grid_.PutText(row, column, clean, kind);
            break;
        // Cells of other kinds are not stored; if nothing else fills their place, GetCell reports
        // it as kCellNone.
        default: break;
        }
    }
    // The window limits in the rest of the reader are cut to these, so they have to be set before
    // any of it runs.
    rows = grid_.Rows();
    columns = grid_.Columns();
}

// Each call may overwrite currentNumber or the cell-text buffer, so a caller must use or copy the
// result before asking for another cell. Integers come back as kCellReal, because the scan stores
// both number kinds alike; texts keep the kind they were classified as.
int ETableRead::GetCell(std::int64_t row, std::int64_t column) {
    const CellGrid::Cell* cell = grid_.At(row, column);
    if (!cell) return kCellNone;
    switch (cell->kind) {
    case kCellReal: currentNumber = cell->number; return kCellReal;
    case kCellMissing: currentNumber = MissingValue; return kCellMissing;
    case kCellBlank: return kCellBlank;
    case kCellText: SetCellText(grid_.TextOf(*cell)); return cell->textKind ? cell->textKind : kCellText;
    default: return kCellNone;
    }
}

int ETableRead::ScanForImport() {
    NewScan();
    if (!OpenFile()) return 0;
    ScanItems();
    return 1;
}

void ETableRead::DeriveFileDates() {
    // Kept because DetectDates can be overridden: whatever it does to the file calendar, a file
    // without dates leaves the calendar as it was.
    const CalendarInfo before = fileCalendar;
    DetectDates();
    if (!fileDates) fileCalendar = before;
}

// Date detection and the file calendar.

void ETableRead::DetectDates() {
    // Walks the first column (organization 0) or first row (organization 1) of the window,
    // collects the spacing of the dates found there, and derives the file calendar from it. The
    // results are set only at the end, so a file without dates leaves fileDates at 0.
    fileDates = 0;
    // A negative bound means not given: the window then starts at 0 or ends at the last row or
    // column of the grid. A given end past the grid is cut back to it.
    const std::int64_t top = std::max<std::int64_t>(topRow, 0);
    const std::int64_t left = std::max<std::int64_t>(leftColumn, 0);
    const std::int64_t bottom = bottomRow < 0 ? rows - 1 : std::min(bottomRow, rows - 1);
    const std::int64_t right = rightColumn < 0 ? columns - 1 : std::min(rightColumn, columns - 1);
    if (organization == 2) return;
    const bool byRows = organization == 0;
    const std::int64_t from = byRows ? top : left;
    const std::int64_t to = byRows ? bottom : right;
    bool seen = false;
    CalendarDate first, previous;
    std::int64_t firstIndex = 0, lastCount = 0, run = 0, longestRun = 0, largestPeriod = 0, largestDay = 0;
    std::int64_t firstDay = 0, lastDay = 0;
    for (std::int64_t i = from; i <= to; ++i) {
        const int kind = byRows ? GetCell(i, left) : GetCell(top, i);
        // The walk starts on the label row or column itself, so a heading, like an empty cell, is
        // passed over here and does not end the detection.
        if (!IsDateCell(kind)) continue;
        CalendarDate d;
        if (!ParseDate(CellTextBuffer(), kind, d)) continue;
        // Every date is checked before any series is touched, so that a bad one leaves the
        // workspace as it was.
        const std::int64_t line = byRows ? i + 1 : top + 1;
        CheckFileYear(d, CellTextBuffer(), line);
        if (seen && !DateFollows(d, previous)) RaiseErrorHere(Msg::DateAtLineDoesNotCome, CellTextBuffer(), static_cast<long>(line));
        if (!seen) {
            seen = true;
            first = d;
            firstIndex = i;
            previous = CalendarDate();
        }
        if (d.year >= 1) {
            if (d.day > 0) {
                const std::int64_t y = d.year < 100 ? d.year + 1900 : d.year;
                const std::int64_t dn = DayNumber(y, d.period, d.day);
                // Zero stands for no day seen yet, so the first dated day is kept and lastDay
                // moves on.
                if (firstDay == 0) firstDay = dn;
                lastDay = dn;
                // Counts consecutive days within one month; a month's end starts a new run. Jan
                // 30, Jan 31, Feb 1 gives runs of 2 and 1.
                if (previous.year == d.year && previous.period == d.period && d.day == previous.day + 1) {
                    ++run;
                } else {
                    run = 1;
                }
                longestRun = std::max(longestRun, run);
            }
            largestPeriod = std::max<std::int64_t>(largestPeriod, d.period);
            largestDay = std::max<std::int64_t>(largestDay, d.day);
        }
        previous = d;
        // Counts lines from the first date to this one, including lines between them that held no
        // date.
        lastCount = i - firstIndex + 1;
    }
    if (!seen) return;
    CalendarInfo c = CalendarInfo();
    // The calendar's fields are 16 bits wide, so the values are clamped before the cast and cannot
    // wrap.
    c.startYear = static_cast<std::int16_t>(std::clamp<std::int32_t>(first.year, -32768, 32767));
    c.startPeriod = static_cast<std::int16_t>(std::clamp<std::int32_t>(first.period > 0 ? first.period : 1, 1, 32767));
    c.startDay = static_cast<std::int16_t>(std::clamp<std::int32_t>(first.day > 0 ? first.day : 1, 1, 31));
    c.base = 0;
    // The first date must have a day as well, since the calendar's base is computed from it.
    const bool hasDays = largestDay > 0 && first.day > 0;
    if (!hasDays) {
        c.type = kCalPeriodsPerYear;
        if (largestPeriod <= 1) {
            c.frequency = 1;
            c.startPeriod = 1;
        } else if (lastCount + first.period - 1 > largestPeriod) {
            // More lines than fit in one year up to the largest period mean that the year turned
            // over, so that period is the frequency. 1960:1 to 1961:4 has 8 lines, 8 + 1 - 1 = 8
            // is more than 4, and the frequency is 4.
            c.frequency = static_cast<std::int32_t>(largestPeriod);
        } else if (targetCalendar.type == kCalPeriodsPerYear && targetCalendar.frequency >= largestPeriod) {
            // Within a single year the data cannot tell the frequency, so the target's is used if
            // it has room for the largest period.
            c.frequency = targetCalendar.frequency;
        } else {
            // Otherwise the smallest of 2, 4 and 12 that holds the largest period: 1960:1 to
            // 1960:3 is taken as quarterly.
            c.frequency = largestPeriod <= 1 ? 1 : largestPeriod == 2 ? 2 : largestPeriod <= 4 ? 4 : 12;
        }
        // Periods above 12 become the frequency themselves, so a largest period of 24 gives 24 and
        // not 12.
        if (c.frequency < largestPeriod) c.frequency = static_cast<std::int32_t>(largestPeriod);
    } else {
        const std::int64_t y = first.year < 100 ? first.year + 1900 : first.year;
        c.base = static_cast<std::int32_t>(DayNumber(y, first.period, first.day));
        // The average number of days from line to line. Twelve dates from 1 January to 1 December
        // 1999 span 334 days, 334 / 11 is about 30.4, and the thresholds below make that monthly.
        const double x = lastCount > 1 ? static_cast<double>(lastDay - firstDay) / static_cast<double>(lastCount - 1) : 0;
        if (lastCount > 1 && x >= 7) {
            if (x > 20) {
                c.type = kCalPeriodsPerYear;
                // The cuts lie between the usual spacings of about 365, 182, 91 and 30 days, so
                // uneven month lengths or a few missing dates do not change the result.
                c.frequency = x > 200 ? 1 : x > 120 ? 2 : x > 40 ? 4 : 12;
            } else {
                c.type = kCalEveryNDays;
                c.frequency = x > 10 ? 14 : 7;
            }
        } else if (longestRun < 6) {
            // A five-day week never shows six consecutive days, so one run of six settles on seven
            // days a week. A file too short to have such a run, even one with a single date, is
            // taken as five-day.
            c.type = kCalDaysPerWeek;
            c.frequency = 5;
        } else {
            c.type = kCalEveryNDays;
            c.frequency = 1;
        }
        // Dates with days that turned out to be yearly to monthly: the start is turned from a date
        // into a period of the frequency just chosen, which is why type and frequency have to be
        // set first. The day base set above is dropped again.
        if (c.type == kCalPeriodsPerYear) {
            CalendarDate start = first;
            start.year = static_cast<std::int32_t>(y);
            c.startYear = static_cast<std::int16_t>(y);
            c.startPeriod = static_cast<std::int16_t>(DateToPeriod(start, c));
            c.startDay = 1;
            c.base = 0;
        }
    }
    fileCalendar = c;
    fileDates = 1;
    datesDetected = true;
    VerbosePrintf("Spreadsheet file contains dates.\n");
}

void ETableRead::RefuseDateLineWithoutDates() {
    // The first line named DATE holds the dates: when none of its cells is one, the file
    // is not read undated with the dates as a series, the first cell is refused.
    if (fileDates || !labels || organization == 2) return;
    const std::int64_t top = std::max<std::int64_t>(topRow, 0);
    const std::int64_t left = std::max<std::int64_t>(leftColumn, 0);
    const CellGrid::Cell* corner = grid_.At(top, left);
    // Applies only when the corner cell is the text DATE, in any case; other headings make no
    // claim about the line.
    if (!corner || corner->kind != kCellText || StrCmpNoCase(grid_.TextOf(*corner), "DATE") != 0) return;
    const bool byRows = organization == 0;
    const std::int64_t last = byRows ? (bottomRow < 0 ? rows - 1 : std::min(bottomRow, rows - 1))
                                     : (rightColumn < 0 ? columns - 1 : std::min(rightColumn, columns - 1));
    for (std::int64_t i = (byRows ? top : left) + 1; i <= last; ++i) {
        const int kind = byRows ? GetCell(i, left) : GetCell(top, i);
        // Empty cells are passed over, so a DATE line with nothing under it raises no error.
        if (kind == kCellNone || kind == kCellBlank) continue;
        // GetCell leaves a number in currentNumber only, so it is written into the buffer that the
        // message quotes.
        if (IsNumberCell(kind)) BufPrintf(CellTextBuffer(), kCellTextSize, "%g", currentNumber);
        CloseFile();
        RaiseErrorHere(Msg::NotDateAtLine, CellTextBuffer(), static_cast<long>(i + 1));
    }
}

void ETableRead::RepairLabelRow() {
    // Depends on fileDates, so it can only run once the dates have been detected, and before the
    // names are read from the label row.
    if (!(optionSet & 0x40) || !fileDates || organization != 0 || !labels) return;
    const std::int64_t top = std::max<std::int64_t>(topRow, 0);
    const std::int64_t left = std::max<std::int64_t>(leftColumn, 0);
    const std::int64_t right = rightColumn < 0 ? columns - 1 : std::min(rightColumn, columns - 1);
    const CellGrid::Cell* corner = grid_.At(top, left);
    // A text other than DATE over the date column is taken for the first series' name, standing
    // one column too far left.
    if (!corner || corner->kind != kCellText || StrCmpNoCase(grid_.TextOf(*corner), "DATE") == 0) return;
    // Finds the end of the unbroken run of texts. With names A and B in columns 0 and 1 and
    // nothing in column 2, end is 2 and the names move over the two series. A run that reaches the
    // window's right edge has no free cell to move into, and the row is left alone.
    std::int64_t end = left;
    while (end <= right) {
        const CellGrid::Cell* cell = grid_.At(top, end);
        if (!cell || cell->kind != kCellText) break;
        ++end;
    }
    if (end > right) return;
    grid_.ShiftRowRight(top, left, end);
}

// The table loop.

void ETableRead::ReadInto(EDataTarget& t) {
    NewScan();
    if (!OpenFile()) return;
    target = &t;
    t.reader = this;
    ScanItems();
    if (!t.CheckLabels() || !t.ReadDateFormat()) {
        CloseFile();
        return;
    }
    // Skipped when the flag was set since NewScan, as by a reader that finds the dates while
    // opening or scanning.
    if (!datesDetected) {
        DetectDates();
        RefuseDateLineWithoutDates();
        if (!t.ConfirmDates()) {
            CloseFile();
            return;
        }
        ChooseDateMapping();
    }
    RepairLabelRow();
    const std::int64_t top = std::max<std::int64_t>(topRow, 0);
    const std::int64_t left = std::max<std::int64_t>(leftColumn, 0);
    const std::int64_t bottom = bottomRow < 0 ? rows - 1 : std::min(bottomRow, rows - 1);
    const std::int64_t right = rightColumn < 0 ? columns - 1 : std::min(rightColumn, columns - 1);
    const int org = organization;
    // Used as an offset: with dates in the file the first column or row belongs to them and is no
    // series.
    const int dates = fileDates ? 1 : 0;

    // The series and their observation cells.
    struct Line {
        std::int64_t index;  // the column (org 0) or row (org 1)
    };
    std::vector<Line> lines;
    std::int64_t firstObs = 0, lastObs = -1;
    if (org == 0) {
        for (std::int64_t c = left + dates; c <= right; ++c) lines.push_back({c});
        firstObs = top + (labels ? 1 : 0);
        lastObs = bottom;
    } else if (org == 1) {
        for (std::int64_t r = top + dates; r <= bottom; ++r) lines.push_back({r});
        firstObs = left + (labels ? 1 : 0);
        lastObs = right;
    } else if (bottom >= top && right >= left) {
        // One series over the whole block, its observations numbered across the rows: a block of 3
        // rows by 4 columns has 0 to 11, and with labels cell 0 is the name.
        lines.push_back({top});
        firstObs = labels ? 1 : 0;
        lastObs = (bottom - top + 1) * (right - left + 1) - 1;
    }
    valueCount = lastObs >= firstObs ? lastObs - firstObs + 1 : 0;

    // Columns of numbers read without dates go to their series whole, each column freed
    // once its series holds it: the cells never exist twice over.
    bool wholeColumns = org == 0 && !dates && mappingMode == kMapNoDates && t.TakesColumns();
    // All columns or none: a single text among the values sends the whole file through the
    // observation loop, which gives the warnings for such cells.
    for (std::size_t k = 0; k < lines.size() && wholeColumns; ++k)
        wholeColumns = grid_.HoldsNoText(lines[k].index, firstObs, lastObs);
    // The observations the series take: as many as the file has and the range holds.
    std::int64_t taken = 0;
    // The target asks for ranges counted from 0, which are moved to start at firstObs. The
    // column's cells are gone afterwards, so its name must have been read before.
    auto takeColumn = [&](ValueAccumulator& acc, std::int64_t column) {
        taken = t.TakeValuesWhole(acc, valueCount, [&](std::int64_t from, std::int64_t to, double* out) {
            grid_.CopyNumbers(column, firstObs + from, firstObs + to, out);
        });
        grid_.ReleaseColumn(column);
    };

    std::vector<ValueAccumulator> accs(lines.size());
    char name[kCellTextSize];
    // A line without a name and without a cell is no series of the file, only a gap
    // before a later one (a sheet with one cell in its last column has tens of thousands):
    // it is passed over without a word. A line of values without a name is named in a
    // warning by the target.
    std::vector<bool> holdsValues;
    // The names taken so far (in upper case), and the last column the label row names: a
    // column of values past it comes from lines with more fields than the first.
    std::set<std::string> named;
    std::int64_t lastNamed = -1;
    if (labels && org == 0)
        for (std::int64_t c = left; c <= right; ++c)
            if (const CellGrid::Cell* cell = grid_.At(top, c); cell && cell->kind != kCellBlank) lastNamed = c;
    bool extraFieldsTold = false;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        ValueAccumulator& acc = accs[k];
        acc.Clear();
        name[0] = '\0';
        if (labels) {
            const std::int64_t r = org == 0 ? top : org == 1 ? lines[k].index : top;
            const std::int64_t c = org == 0 ? lines[k].index : left;
            const int kind = GetCell(r, c);
            // A number as a label becomes a name through %g, which keeps six significant digits:
            // 1960 gives "1960", but 1234567 gives "1.23457e+06".
            if (IsNumberCell(kind))
                BufPrintf(name, sizeof name, "%g", currentNumber);
            else if (kind >= kCellQuotedInteger && kind <= kCellText)
                std::strcpy(name, CellTextBuffer());
        } else {
            SetCellText("");
            if (t.RequestedName(static_cast<std::int64_t>(k), CellTextBuffer())) std::strcpy(name, CellTextBuffer());
        }
        if (!name[0] && org != 2) {
            // Worked out once, at the first nameless line. Columns already released do not matter
            // to it, since the lines are visited in ascending order and only the present one and
            // later ones are looked up.
            if (holdsValues.empty()) holdsValues = grid_.LinesHoldingValues(org == 0);
            const auto at = static_cast<std::size_t>(lines[k].index);
            const bool values = at < holdsValues.size() && holdsValues[at];
            if (values && labels && org == 0 && lines[k].index > lastNamed && !extraFieldsTold) {
                // Said once, at the first line that has such a field.
                extraFieldsTold = true;
                for (std::int64_t r = firstObs; r <= lastObs; ++r)
                    if (grid_.At(r, lines[k].index)) {
                        ReportWarning(Msg::LineHasMoreFieldsThanFirst, static_cast<long>(r + 1));
                        break;
                    }
            }
            if (!values || (labels && org == 0 && lines[k].index > lastNamed)) {
                acc.skip = true;
                acc.Clear();
                continue;
            }
        }
        if (labels && name[0]) {
            std::string upper = name;
            for (char& ch : upper) ch = lexical::UpperChar(ch);
            // Names differing only in case count as the same, and the first line keeps the name,
            // even if the target then declines that series.
            if (!named.insert(upper).second) {
                ReportWarning(Msg::SeriesNamesTwoLinesOfFile, name);
                acc.skip = true;
                acc.Clear();
                continue;
            }
        }
        // The order is fixed: the target accepts the name, begins the series, then prepares it,
        // and only a prepared series takes its column. A failure at either test marks the line as
        // skipped.
        if (t.AcceptSeries(acc, name)) {
            VerbosePrintf("Processing %s\n", acc.name);
            t.BeginSeries(acc);
            if (!t.PrepareSeries(acc)) acc.skip = true;
            if (wholeColumns && !acc.skip) takeColumn(acc, lines[k].index);
        } else {
            acc.skip = true;
        }
        // The skip mark and the name are read after this point, so Clear must leave them standing.
        acc.Clear();
    }

    // The series being read: the observation loop visits only those, and with none it has
    // nothing to read (a damaged sheet may hold a cell in its last row and column, and
    // every other line be skipped).
    std::vector<std::size_t> live;
    for (std::size_t k = 0; k < accs.size(); ++k) {
        if (!accs[k].skip) live.push_back(k);
        accs[k].raw = MissingValue;
    }
    if (live.empty()) lastObs = firstObs - 1;

    Entry current = t.FirstEntry();
    if (wholeColumns) {
        // Each series took its values already; the entry after them is where the end
        // flush goes. Without a series taken the entries did not move.
        for (const ValueAccumulator& acc : accs)
            if (!acc.skip) {
                // Moved once and not once a series, since all of them fill the same entries.
                current += taken;
                break;
            }
        lastObs = firstObs - 1;
    }
    char dateText[40];
    BeginDates();
    // j counts observations from 1 whatever row or column they begin in, because a file without
    // dates is dated by that count. The loop also ends when the target's range is full.
    for (std::int64_t obs = firstObs, j = 1; obs <= lastObs && t.EntryInRange(current); ++obs, ++j) {
        std::int64_t obsRow, obsColumn;
        if (org == 2) {
            // In a block 4 columns wide, observation 6 lies in the second row, third column: 6 / 4
            // = 1 and 6 % 4 = 2.
            obsRow = top + obs / (right - left + 1);
            obsColumn = left + obs % (right - left + 1);
        } else {
            obsRow = org == 0 ? obs : top;
            obsColumn = org == 0 ? left : obs;
        }
        position = (org == 1 ? obsColumn : obsRow) + 1;
        if (!dates) {
            EntryDateOnCalendar(j, fileCalendar, valueDate, valueIndividual);
        } else if (mappingMode != kMapNoDates) {
            // Date cells are read only when the mapping uses them; under kMapNoDates the dated
            // column or row is merely left out of the series.
            const int kind = GetCell(obsRow, obsColumn);
            // Stricter than the detection, which passes over gaps: here every observation needs
            // its date, or its values could not be placed.
            if (kind == kCellBlank || kind == kCellNone) RaiseErrorHere(Msg::NotDateAtLine, "Empty Cell", static_cast<long>(position));
            CalendarDate d;
            if (!IsDateCell(kind) || !ParseDate(CellTextBuffer(), kind, d)) {
                if (IsNumberCell(kind)) BufPrintf(CellTextBuffer(), kCellTextSize, "%g", currentNumber);
                RaiseErrorHere(Msg::NotDateAtLine, CellTextBuffer(), static_cast<long>(position));
            }
            CompleteFileDate(d, fileCalendar);
            CheckFileDate(d, CellTextBuffer(), position);
            valueDate = d;
            valueIndividual = 1;
        }
        for (const std::size_t k : live) {
            ValueAccumulator& acc = accs[k];
            acc.raw = MissingValue;
            if (acc.skip) continue;
            const std::int64_t r = org == 0 ? obsRow : org == 1 ? lines[k].index : obsRow;
            const std::int64_t c = org == 0 ? lines[k].index : obsColumn;
            const int kind = GetCell(r, c);
            if (IsNumberCell(kind)) {
                acc.raw = t.TransformValue(currentNumber);
            } else if (kind != kCellMissing && kind != kCellBlank && kind != kCellNone) {
                // Without dates in the file the value's date is that of the entry it goes to.
                const char* when = dates ? DateText(valueDate, fileCalendar, dateText, sizeof dateText)
                                         : FormatEntryDate(current, targetCalendar, dateText, sizeof dateText, 1);
                // The read goes on after the warning, and the value stays missing as set above.
                ReportWarning(Msg::ValueAtLineCannotBeStored, CellTextBuffer(), static_cast<long>(position), acc.name, when);
            }
        }
        // A target that takes the row as it stands does its own placing, so the current entry is
        // not moved here.
        if (!t.TakesRawRow(obs, lastObs, accs.data())) {
            // Every series is given the same entry for this row; moving current inside the loop
            // would put later series one step ahead.
            Entry next = current;
            for (ValueAccumulator& acc : accs)
                if (!acc.skip) next = t.AccumulateValue(current, acc);
            current = next;
        }
    }
    for (ValueAccumulator& acc : accs) {
        if (acc.skip) continue;
        // Two ways to end: flush at the entry reached, if it is still in range, or flush what is
        // pending, and then only when some weight was gathered. Either must precede StoreSeries,
        // or the last entry would be lost.
        if (t.FlushAtEnd()) {
            if (t.EntryInRange(current)) t.FlushValue(current, acc);
        } else if (acc.weight != 0 && acc.pending != kNotGiven) {
            t.FlushValue(acc.pending, acc);
        }
        t.StoreSeries(acc, targetCalendar, nullptr);
    }
    CloseFile();
    t.FinishRead();
}

// Sequential reads.

int ETableRead::BeginScan() {
    // Does not open the source, so that must have been done already; Restart does both.
    NewScan();
    ScanItems();
    seqRow_ = std::max<std::int64_t>(topRow, 0);
    seqColumn_ = std::max<std::int64_t>(leftColumn, 0);
    seqLastRow_ = bottomRow < 0 ? rows - 1 : std::min(bottomRow, rows - 1);
    // With -1 each row ends at its own last cell. A given edge is not cut to the grid, so short
    // rows are padded: the cells past their end read as missing, 0 or an empty text.
    seqLastColumn_ = rightColumn < 0 ? -1 : rightColumn;
    return 1;
}

int ETableRead::Restart() {
    if (!OpenFile()) return 0;
    return BeginScan();
}

namespace {

// The last column of a row: the block's right edge, else the row's own last cell.
std::int64_t LastColumnOfRow(const CellGrid& grid, std::int64_t row, std::int64_t right) {
    // An empty row gives -1, which the sequential reads report at once as the end of the row.
    if (right >= 0) return right;
    for (std::int64_t c = grid.Columns() - 1; c >= 0; --c)
        if (grid.At(row, c)) return c;
    return -1;
}

}  // namespace

// Returns from the method that uses it, leaving the output untouched, when the window or the row
// is used up. The end of the data is tested first, and the column moves on whatever the cell
// holds. It expands to several statements and a declaration, so it cannot be the body of an if.
#define VOSK_SEQUENTIAL_CELL(kindVar)                                                   \
    if (seqRow_ > seqLastRow_) return kReadEnd;                                         \
    if (seqColumn_ > LastColumnOfRow(grid_, seqRow_, seqLastColumn_)) return kReadEndOfRow; \
    position = seqRow_ + 1;                                                             \
    const int kindVar = GetCell(seqRow_, seqColumn_++)

// Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2; text, blank and missing cells
// give 0. The bound lies just under the 64-bit limit, beyond which the cast would be undefined.
int ETableRead::ReadInteger(std::int64_t& out) {
    VOSK_SEQUENTIAL_CELL(kind);
    out = kind == kCellReal && IsValidValue(currentNumber) && std::fabs(currentNumber) < 9.2e18
              ? static_cast<std::int64_t>(currentNumber)
              : 0;
    return kReadOk;
}

// A text or empty cell is no error: it reads as missing and returns kReadOk.
int ETableRead::ReadReal(double& out) {
    VOSK_SEQUENTIAL_CELL(kind);
    out = (kind == kCellReal || kind == kCellMissing) ? currentNumber : MissingValue;
    return kReadOk;
}

// Takes two neighbouring cells. If the row ends between them the result is kReadEndOfRow, with re
// already set and its cell used up.
int ETableRead::ReadComplex(double& re, double& im) {
    const int a = ReadReal(re);
    if (a != kReadOk) return a;
    return ReadReal(im);
}

namespace {

// Writes up to limit characters and a terminator, so out needs limit + 1 bytes. Numbers lose their
// fraction (12.7 gives "12"), and blank or missing cells give an empty text.
void TextOfCell(ETableRead& reader, int kind, char* out, std::size_t limit, bool integerAsText) {
    out[0] = '\0';
    if (kind == kCellReal && integerAsText) {
        BufPrintf(out, limit + 1, "%ld", static_cast<long>(reader.currentNumber));
    } else if (kind >= kCellQuotedInteger && kind <= kCellText) {
        std::strncpy(out, reader.CellTextBuffer(), limit);
        out[limit] = '\0';
        // Trimmed after the cut, as cutting a longer text can leave a blank at its end.
        std::size_t n = std::strlen(out);
        while (n > 0 && out[n - 1] == ' ') out[--n] = '\0';
    }
}

}  // namespace

// 16 characters and the terminator; longer texts are cut without notice.
int ETableRead::ReadShortText(char* out17) {
    VOSK_SEQUENTIAL_CELL(kind);
    TextOfCell(*this, kind, out17, 16, true);
    return kReadOk;
}

int ETableRead::ReadLongText(char* out256) {
    VOSK_SEQUENTIAL_CELL(kind);
    TextOfCell(*this, kind, out256, 255, true);
    return kReadOk;
}

#undef VOSK_SEQUENTIAL_CELL

// Does not test for the last row: the next read past it returns kReadEnd. Cells not yet read in
// the present row are dropped.
void ETableRead::NextRow() {
    ++seqRow_;
    seqColumn_ = std::max<std::int64_t>(leftColumn, 0);
}
