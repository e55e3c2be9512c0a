// The reader protocol: every data-file reader derives from EBaseRead, through ESeriesRead
// (files that store whole series one after another) or ETableRead (tables of cells), and
// hands what it reads to an EDataTarget. The date mapping here turns values dated on the
// file's calendar into entries of the target calendar, compacting or expanding
// frequencies.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/calendar.h"
#include "core/entryarray.h"
#include "core/missing.h"
#include "formats/cells.h"
#include "formats/registry.h"

class UNIT;
class SERIES;
class EDataTarget;

// Compaction methods, and the mapping modes besides them.
inline constexpr int kCompactAverage = 1;
inline constexpr int kCompactGeometric = 2;
inline constexpr int kCompactSum = 3;
inline constexpr int kCompactMaximum = 4;
inline constexpr int kCompactMinimum = 5;
inline constexpr int kCompactFirst = 6;
inline constexpr int kCompactLast = 7;
inline constexpr int kCompactSelect = 8;
inline constexpr int kMapSame = 0;
inline constexpr int kMapExpand = 9;
inline constexpr int kMapNoDates = -1;
inline constexpr int kMapPanels = -2;

// One series being read: the value just read, what has been accumulated for the pending
// target entry, and where the values go.
struct ValueAccumulator {
    double raw = 0;
    double value = 0;
    double weight = 0;  // -1: a geometric mean spoiled by a value that is not positive
    bool skip = false;
    char name[17] = {};
    EntryArray<double> data;
    SERIES* series = nullptr;
    Entry pending = kNotGiven;
    void Clear();
};

// What a series reader knows of a series before its values.
struct SeriesReadHeader {
    char name[17] = {};
    CalendarInfo calendar;
    std::int64_t valueCount = 0;
    int commentCount = 0;
    char comments[2][81] = {};
};

// How two calendars' frequencies compare: 0 equal, 1 the file's higher (compaction), 9 lower
// (expansion), -2 both panels, -1 no usable dates.
int CompareCalendarFrequency(const CalendarInfo& file, const CalendarInfo& target);

class EBaseRead {
public:
    EBaseRead();
    virtual ~EBaseRead();
    EBaseRead(const EBaseRead&) = delete;
    EBaseRead& operator=(const EBaseRead&) = delete;

    virtual const char* FormatName() { return ""; }
    virtual const char* Description() { return FormatName(); }
    virtual void SetSourceText(const char*) {}
    virtual void ReadInto(EDataTarget& target) = 0;
    virtual void DetectDates() {}
    virtual void SetUnit(UNIT* unit) { unit_ = unit; }
    void ClearSheetName() { sheetGiven = 0, sheetName.clear(); }
    virtual int Organization() { return organization; }
    virtual int SetOrganization(int value) { organization = value; return 0; }
    virtual int AllowsOrganization0() { return 1; }
    virtual int AllowsOrganization1() { return 1; }
    virtual int AllowsOrganization2() { return 0; }
    virtual int AllowsCellRange() { return 1; }
    virtual int CanReadWithoutLabels() { return 0; }

    UNIT* Unit() const { return unit_; }
    // Sets the date-format state from a DATEFORM text (none: flag 0).
    void ParseDateFormat(const char* text);
    // The mapping mode from the file and target calendars and the compaction method;
    // prints the mapping in verbose mode.
    void ChooseDateMapping();
    // A date read from the file at the line: its year must be one a calendar can start in,
    // and (CompleteFileDate done) it must come after the one before it since BeginDates;
    // errors 1878 and 1877 with the date's text.
    static void CheckFileYear(const CalendarDate& date, const char* text, std::int64_t line);
    void BeginDates() { previousDay_ = kNoPreviousDay; }
    void CheckFileDate(const CalendarDate& date, const char* text, std::int64_t line);
    // Output only in verbose mode.
    template <class... A>
    void VerbosePrintf(const char* format, const A&... args);

    // The text of the cell just read (kCellTextSize characters), its number beside it.
    char* CellTextBuffer() { return cellText_; }
    // Copies text into it, cut to 255 characters.
    void SetCellText(const char* text) { CopyCellText(cellText_, text); }
    void QuoteCellText() { ::QuoteCellText(cellText_); }

    // State shared with the target and the table loop.
    EDataTarget* target = nullptr;
    double currentNumber = 0;
    CalendarInfo fileCalendar;
    CalendarInfo targetCalendar;
    CalendarDate valueDate;
    std::int64_t valueIndividual = 1;
    int sheetGiven = 0;
    std::string sheetName;
    int organization = 0;
    int optionSet = 0;
    int mappingMode = 0;
    int compaction = kCompactAverage;
    int selectedEntry = 0;
    int blankIsMissing = 0;
    DateFormat dateFormat;
    DateStatistics dateStats;
    std::int64_t valueCount = 0;
    std::int64_t rows = 0, columns = 0;
    // The cell block, from 0; -999 for bottom and right: to the last row or column.
    std::int64_t topRow = 0, firstDataRow = 0, leftColumn = 0, bottomRow = -999, rightColumn = -999;
    std::int64_t position = 0;
    int fileDates = 0;
    int labels = 1;
    int verbose = 0;
    // What the import dialog settles: the date form it guessed (a DATEFORM text, empty for
    // none), whether the workspace calendar is to be set from the target calendar,
    // whether the target dates were settled, and whether the date dialog starts from the
    // target calendar.
    std::string dateForm;
    int resetCalendar = 0;
    int targetSettled = 0;
    int startFromTarget = 0;

protected:
    UNIT* unit_ = nullptr;

private:
    static constexpr std::int64_t kNoPreviousDay = INT64_MIN;
    std::int64_t previousDay_ = kNoPreviousDay;
    char cellText_[kCellTextSize] = {};
};

class ESeriesRead : public EBaseRead {
public:
    void ReadInto(EDataTarget& target) override;
    virtual int OpenFile() = 0;
    virtual int NextSeries(SeriesReadHeader& header) = 0;
    virtual int ReadSeriesHeader(SeriesReadHeader& header) = 0;
    virtual void SkipSeries() {}
    virtual int LoadSeriesData(SeriesReadHeader&) { return 1; }
    // Reads value `index` (from 1) into the reader; 0 when it cannot be read.
    virtual int NextValue(std::int64_t index, ValueAccumulator& accumulator) = 0;
    // 1 or 2 a number, 3 missing, 8 or 9 empty, 4 to 6 a date; others are text.
    virtual int ValueStatus() { return 2; }
    virtual double ValueAsReal() { return currentNumber; }
    virtual int ReadValueDate(CalendarDate&) { return 0; }
    virtual void CloseFile() {}
    // The values of the named series as the source holds them, for a data window that
    // lists the source; 0 when the reader cannot read a series by name or has none of it.
    virtual int ReadSeriesByName(const char*, std::vector<double>&) { return 0; }
    // After ReadSeriesHeader: all the series' values in memory, when the reader holds them
    // so (null otherwise); the series loop may then move them in one piece.
    virtual const double* HeldValues() { return nullptr; }
    // Series known to the reader (for the progress range), 0 when unknown.
    std::int64_t seriesTotal = 0;

private:
    void ReadOneSeries(EDataTarget& target, SeriesReadHeader& header, ValueAccumulator& acc);
};

// Runs work for a window: a numbered error raised inside it is shown as an alert (with the
// error mode, printer and clean-ups put back afterwards) and the answer is false.
bool RunReportingByAlert(void (*work)(void* context), void* context);
template <class F>
bool RunReportingByAlert(F&& work) {
    using W = std::remove_reference_t<F>;
    return RunReportingByAlert([](void* c) { (*static_cast<W*>(c))(); }, &work);
}

// The headers of every series an opened reader lists, in its order, for a data window
// that browses a database; series whose header the reader refuses are left out. An error
// while listing is shown as an alert and ends the list (false).
bool ListDatabaseSeries(ESeriesRead& reader, std::vector<SeriesReadHeader>& entries);

// The target of a read: the DATA instruction's series, a data file being edited, a preview.
class EDataTarget {
public:
    virtual ~EDataTarget() = default;
    EBaseRead* reader = nullptr;

    virtual Entry EntryCount() { return -1; }
    virtual std::int64_t RequestedCount() { return -1; }
    virtual void SortRequests() {}
    virtual void FileCalendar(CalendarInfo& out) { out = reader->fileCalendar; }
    virtual void TargetCalendar(CalendarInfo& out) { out = reader->targetCalendar; }
    virtual int FileHasDates() { return reader->fileDates; }
    virtual int TakesRawRow(std::int64_t, std::int64_t, ValueAccumulator*) { return 0; }
    // 1 when the values of a file without dates go one by one into the accumulator's data
    // from FirstEntry on, none excluded, each transformed and a value that is no number
    // stored as missing: a table reader may then move a series' cells in one piece.
    virtual int TakesColumns() { return 0; }
    // For a target that TakesColumns: the first `count` values of a file without dates into
    // the accumulator's series from FirstEntry on, as many as the range holds, each
    // transformed and a value that is no number stored as missing. copy(from, to, out)
    // puts values from..to (counted from 0) into out. Returns the number taken.
    template <class Copy>
    std::int64_t TakeValuesWhole(ValueAccumulator& acc, std::int64_t count, Copy&& copy);
    virtual int EntryExcluded(Entry) { return 0; }
    virtual double TransformValue(double value) { return value; }
    // Values as a series keeps them, in place: each number transformed, and what is no
    // number, before or after, missing.
    virtual void StoredValues(double* values, std::int64_t count) {
        for (std::int64_t k = 0; k < count; ++k) {
            const double v = IsValidValue(values[k]) ? TransformValue(values[k]) : MissingValue;
            values[k] = IsValidValue(v) ? v : MissingValue;
        }
    }
    virtual int EntryInRange(Entry) { return 1; }
    virtual int FlushAtEnd() { return 0; }
    virtual Entry FirstEntry() { return 1; }
    virtual void StoreValue(Entry, ValueAccumulator&) {}
    virtual void BeginSeries(ValueAccumulator&) {}
    virtual int CheckLabels() { return 1; }
    virtual int ConfirmDates() { return 1; }
    virtual int ReadDateFormat() { return 1; }
    // Puts the index-th requested name (from 0) into the cell text given (kCellTextSize
    // characters); 0 when none.
    virtual int RequestedName(std::int64_t, char*) { return 1; }
    virtual int AcceptSeries(ValueAccumulator&, const char*) { return 0; }
    virtual int PrepareSeries(ValueAccumulator&) { return 1; }
    virtual void StoreSeries(ValueAccumulator&, const CalendarInfo&, const SeriesReadHeader*) {}
    virtual int ReceiveCell(const char*, std::int64_t) { return 0; }
    virtual int BeginReceive() { return 1; }
    virtual void FinishRead() {}

    // What the import dialog asks of the side that receives the series.
    virtual int StartFromTarget() { return reader->startFromTarget; }
    virtual int OffersCalendarReset() { return 0; }
    virtual int TargetDatesFixed() { return 0; }

    // Folds the accumulator's raw value into the entry's value by the reader's mapping
    // mode; returns the entry at which the next value continues.
    Entry AccumulateValue(Entry entry, ValueAccumulator& acc);
    // Stores what was accumulated for the entry and starts afresh.
    void FlushValue(Entry entry, ValueAccumulator& acc);
};

template <class Copy>
std::int64_t EDataTarget::TakeValuesWhole(ValueAccumulator& acc, std::int64_t count, Copy&& copy) {
    const Entry first = FirstEntry();
    // The range is one piece: when it holds the last value it holds them all.
    std::int64_t taken = count > 0 && EntryInRange(first + count - 1) && EntryInRange(first) ? count : 0;
    if (taken == 0)
        while (taken < count && EntryInRange(first + taken)) ++taken;
    // The series' storage covers the range, so the entries taken lie in one piece.
    double* out = acc.data.at(first);
    if (taken > 0 && out && acc.data.contains(first + taken - 1)) {
        // A block at a time, so that the values are made what the series keeps while they
        // are still in the cache.
        constexpr std::int64_t kBlock = 4096;
        for (std::int64_t from = 0; from < taken; from += kBlock) {
            const std::int64_t n = std::min(kBlock, taken - from);
            copy(from, from + n - 1, out + from);
            StoredValues(out + from, n);
        }
    } else {
        for (std::int64_t i = 0; i < taken; ++i) {
            double v = MissingValue;
            copy(i, i, &v);
            StoredValues(&v, 1);
            if (double* p = acc.data.at(first + i)) *p = v;
        }
    }
    return taken;
}

// The reader of a format code, or null for a code without a reader here.
std::unique_ptr<EBaseRead> CreateReaderForFormat(DataFormatCode code);

// Date of entry j (from 1) of a calendar, split into individual for panels.
void EntryDateOnCalendar(Entry j, const CalendarInfo& calendar, CalendarDate& date, std::int64_t& individual);
// Completes a date read from a file for a calendar: the day number, and the period for
// periods-per-year calendars when the date has a day.
void CompleteFileDate(CalendarDate& date, const CalendarInfo& calendar);
// The text of a date for messages ("1990:03", "1990:03:31", "7").
const char* DateText(const CalendarDate& date, const CalendarInfo& calendar, char* buffer, std::size_t capacity);

#include "sources/formatio/printf.h"
template <class... A>
void EBaseRead::VerbosePrintf(const char* format, const A&... args) {
    if (verbose) OutputPrintf(format, args...);
}
