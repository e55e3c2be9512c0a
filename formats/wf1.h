// Workfiles of the MicroTSP family: a header with the calendar and the number of
// observations, a directory of objects of which the series are read, each series a run of
// 8-byte doubles for a span of rows. Every series is a column whose first row holds its
// name; a dated file has a first column of dates.
#pragma once
#include <vector>

#include "formats/tableread.h"

class DataWF1 final : public ETableRead {
public:
    const char* FormatName() override { return "WF1"; }
    const char* Description() override { return "EViews workfile"; }
    int AllowsOrganization1() override { return 0; }
    int OpenFile() override;
    int NextItem(std::int64_t& row, std::int64_t& column) override;
    double TextToReal() override { return currentNumber; }
    // The calendar comes from the header, not from the dates delivered.
    void DetectDates() override;
    void CloseFile() override;

private:
    // Moves to the next series of the directory; false when none is left.
    bool NextSeries();
    std::vector<unsigned char> bytes_;
    CalendarInfo calendar_;
    bool dated_ = false;
    std::int64_t observations_ = 0, entriesLeft_ = 0, row_ = 0, column_ = 0;
    std::size_t directory_ = 0;
    // The current series: where its values start, the rows they take, the row being read.
    std::size_t values_ = 0;
    std::int64_t firstRow_ = 0, lastRow_ = -1;
    bool inSeries_ = false;
    std::int64_t valuesListed_ = 0;
};
