// The portable text layout of whole series: per series a header (name, the line
// "<frequency> Data From <first> To <last>", up to two comment lines, a line of 79 "="),
// then lines of values each led by the date label of its first value. CopyPortable writes
// it; DataPortable reads it back.
#pragma once
#include "formats/reader.h"
#include "formats/textinput.h"
#include "formats/writer.h"

class CopyPortable final : public ESeriesCopy {
public:
    void BeginSeries(CopySeriesHeader& header, CopyComments& comments) override;
    void WriteValue(CopySeriesHeader& header) override;
    void EndSeries(CopySeriesHeader& header) override;

private:
    CalendarInfo calendar_;
    Entry first_ = 0;
    int perLine_ = 5;
    int offset_ = 0;
    std::int64_t written_ = 0;
};

class DataPortable final : public ESeriesRead {
public:
    const char* FormatName() override { return "PORTABLE"; }
    const char* Description() override { return "Portable Time Series Format"; }
    int OpenFile() override;
    int NextSeries(SeriesReadHeader& header) override;
    int ReadSeriesHeader(SeriesReadHeader& header) override;
    void SkipSeries() override;
    int NextValue(std::int64_t index, ValueAccumulator& accumulator) override;
    int ValueStatus() override { return 2; }
    void SetUnit(UNIT* unit) override;

private:
    void SkipDateLabel();
    // Reads the header lines after the name into the header; false at the end of the text.
    void ReadHeaderLines(SeriesReadHeader& header);
    TextDataUnit text_{CellTextBuffer()};
    int dateGroups_ = 1;
    std::vector<double> values_;
    std::size_t next_ = 0;
};
