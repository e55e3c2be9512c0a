// Binary data: 8-byte doubles in the machine's byte order, nothing else. With series in
// columns the values go observation by observation (entry 1 of every series, then entry
// 2, ...), with series in rows series by series. The file has no names or dates: the
// reader takes the shape from the request (the series listed and the entries of the
// range), and the series take the names requested, in order.
#pragma once
#include "formats/tableread.h"
#include "formats/writer.h"

class DataBinary final : public ETableRead {
public:
    const char* FormatName() override { return "BINARY"; }
    const char* Description() override { return "Native Binary"; }
    int OpenFile() override;
    int NextItem(std::int64_t& row, std::int64_t& column) override;
    int ClassifyText() override { return kCellReal; }
    double TextToReal() override { return currentNumber; }
    int CanReadWithoutLabels() override { return 1; }

private:
    std::int64_t row_ = 0, column_ = 0;
};

class CopyBinary final : public ETableCopy {
public:
    void WriteText(std::int64_t, std::int64_t, const char*) override {}
    void WriteReal(std::int64_t row, std::int64_t column, double value, int flags) override;
    void WriteInteger(std::int64_t row, std::int64_t column, std::int64_t value) override;
    void WriteMissing(std::int64_t row, std::int64_t column) override;
    void WriteEmpty(std::int64_t, std::int64_t) override {}
    void WriteDateLabel(std::int64_t, std::int64_t, const char*) override {}
    void WriteLabel(std::int64_t, std::int64_t, const char*) override {}
    void WriteColumnHeader(std::int64_t, const char*, int, int, const CalendarInfo*) override {}
    void Finish() override;
};
