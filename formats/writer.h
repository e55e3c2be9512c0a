// The writer protocol: every data-file writer derives from EBaseCopy, through ESeriesCopy
// (series one after another) or ETableCopy (tables of cells), and takes its series from an
// ECopySource. CopyTable lays series of possibly different calendars out on one common
// calendar.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/calendar.h"
#include "core/entryarray.h"
#include "formats/registry.h"

class UNIT;

struct CopySeriesHeader {
    double value = 0;  // the value just fetched
    CalendarInfo calendar;
    Entry first = kEmpty, last = kEmpty;                // the range to write
    Entry definedFirst = kEmpty, definedLast = kEmpty;  // the first and last valid entries
    EntryArray<double> data;
    int nonEmpty = 0;
    char name[17] = {};
};

struct CopyComments {
    char lines[2][81] = {};
    int count = 0;
    char buffer[256] = {};
};

struct CopyTableOptions {
    int organization = 0;  // 1: series in rows
    int verbose = 0;
    int dates = 0;
};

class ECopySource {
public:
    virtual ~ECopySource() = default;
    // The number of series; rewinds the iterator.
    virtual std::int64_t SeriesCount() = 0;
    virtual void GetSeries(CopySeriesHeader& header, CopyComments& comments) = 0;
    // The value at the entry into header.value (missing outside the defined range).
    virtual void GetValue(Entry entry, CopySeriesHeader& header) = 0;
    // The values at entries first..last into out, as GetValue gives them one by one.
    virtual void GetValues(Entry first, Entry last, CopySeriesHeader& header, double* out) {
        for (Entry e = first; e <= last; ++e) {
            GetValue(e, header);
            out[e - first] = header.value;
        }
    }
    virtual int GetOptions(CopyTableOptions& options) = 0;
    virtual int EntryIncluded(Entry) { return 1; }
    // The next comment line into line (256 bytes); 0 when there is none.
    virtual int NextComment(char* line) { line[0] = '\0'; return 0; }
};

// The shortest text that reads back as exactly the value ("3.3e-07", "0.1", "1234.5").
void ShortestRealText(char* out, std::size_t size, double value);

class EBaseCopy {
public:
    EBaseCopy();
    virtual ~EBaseCopy() = default;
    EBaseCopy(const EBaseCopy&) = delete;
    EBaseCopy& operator=(const EBaseCopy&) = delete;
    virtual void AddComment(const char*, CopyComments&) {}
    virtual void SetSourceText(const char*) {}
    virtual void Copy(ECopySource& source) = 0;

    void SetUnit(UNIT* unit) { unit_ = unit; }
    UNIT* Unit() const { return unit_; }
    // Sets the number picture (a printf format for one real); null or empty: the default.
    void SetPicture(const char* format);
    // A PICTURE option's picture ("###.##"): turned into a number format; an empty or
    // invalid one leaves the picture as it was.
    void SetPictureText(const std::string& picture);
    // The picture set, empty for the default.
    const char* Picture() const { return picture_; }
    // The value by the picture; by default the shortest text that reads back as the same
    // number ("3.3e-07", "0.1", "1234.5"), so that no value is lost on the file.
    void FormatReal(char* out, std::size_t size, double value) const;

    CalendarInfo outputCalendar;
    int fieldWidth = 15;
    int across = 0;
    CalendarInfo commonCalendar;
    std::int64_t firstKey = 0, firstIndividual = 1, lastKey = -1, lastIndividual = 1;
    int headerLines = 0;

protected:
    UNIT* unit_ = nullptr;
    char picture_[257] = "";
};

class ESeriesCopy : public EBaseCopy {
public:
    void AddComment(const char* line, CopyComments& comments) override;
    void Copy(ECopySource& source) override { CopyAll(source); }
    void CopyAll(ECopySource& source);
    virtual void BeginFile(ECopySource&) {}
    virtual void BeginSeries(CopySeriesHeader&, CopyComments&) {}
    virtual void WriteValue(CopySeriesHeader&) {}
    // The next count values of the series, as WriteValue takes them one by one.
    virtual void WriteValues(CopySeriesHeader& header, const double* values, std::int64_t count) {
        for (std::int64_t k = 0; k < count; ++k) {
            header.value = values[k];
            WriteValue(header);
        }
    }
    virtual void EndSeries(CopySeriesHeader&) {}
    virtual void EndFile() {}
};

class ETableCopy : public EBaseCopy {
public:
    void Copy(ECopySource& source) override { CopyTable(source); }
    void CopyTable(ECopySource& source);

    virtual void BeginFile(const CopyTableOptions&) {}
    virtual void BeginTable(std::int64_t, std::int64_t) {}
    virtual void BeginColumns() {}
    virtual void BeginRow(std::int64_t) {}
    virtual void EndRow(std::int64_t) {}
    virtual int NewLineInRow(std::int64_t, std::int64_t) { return 0; }
    virtual int BlockBreak(std::int64_t) { return 0; }
    virtual void WriteColumnHeader(std::int64_t column, const char* text, int, int, const CalendarInfo*) {
        WriteText(0, column, text);
    }
    virtual void WriteLabel(std::int64_t row, std::int64_t column, const char* text) { WriteText(row, column, text); }
    virtual void WriteText(std::int64_t row, std::int64_t column, const char* text) = 0;
    virtual void WriteNumberCell(std::int64_t row, std::int64_t column, double value, int flags) {
        WriteReal(row, column, value, flags);
    }
    virtual void WriteReal(std::int64_t row, std::int64_t column, double value, int flags) = 0;
    virtual void WriteIntegerCell(std::int64_t row, std::int64_t column, std::int64_t value) {
        WriteInteger(row, column, value);
    }
    virtual void WriteInteger(std::int64_t row, std::int64_t column, std::int64_t value) {
        WriteReal(row, column, static_cast<double>(value), 0);
    }
    virtual void WriteEmptyCell(std::int64_t row, std::int64_t column) { WriteEmpty(row, column); }
    virtual void WriteEmpty(std::int64_t row, std::int64_t column) { WriteText(row, column, ""); }
    virtual void WriteMissingCell(std::int64_t row, std::int64_t column) { WriteMissing(row, column); }
    virtual void WriteMissing(std::int64_t row, std::int64_t column) { WriteText(row, column, "NA"); }
    virtual void WriteDateLabel(std::int64_t row, std::int64_t column, const char* text) { WriteText(row, column, text); }
    virtual void EndTable() {}
    virtual void Finish() {}
};

// The writer of a format code, or null for a code without a writer here.
std::unique_ptr<EBaseCopy> CreateWriterForFormat(DataFormatCode code);

// Table keys: the key of an entry on a calendar and the row label of a key.
std::int64_t TableKeyOfEntry(Entry entry, const CalendarInfo& calendar, std::int64_t& individual);
const char* TableKeyLabel(std::int64_t key, const CalendarInfo& common, char* buffer, std::size_t capacity);
