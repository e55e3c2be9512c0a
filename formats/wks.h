// Lotus worksheets: the reader of the WKS/WK1 and WK3/WK4 record families (the first sheet
// of the latter) and the WKS writer.
#pragma once
#include <cstdint>
#include <vector>

#include "formats/tableread.h"
#include "formats/xlssheetcopy.h"

class DataWKS final : public ETableRead {
public:
    const char* FormatName() override { return "WKS"; }
    const char* Description() override { return "Lotus spreadsheet"; }
    int OpenFile() override;
    int NextItem(std::int64_t& row, std::int64_t& column) override;
    void CloseFile() override;

private:
    int NumberItem(double value, bool date);
    std::vector<unsigned char> bytes_;
    std::size_t pos_ = 0;
    int family_ = 0;  // 0 WKS/WK1, 1 WK3/WK4
    std::int64_t dateColumn_ = 0x7FFF, dateRow_ = 0x7FFF;
};

// Writes a table as a WKS worksheet: at most 8192 rows and 256 columns (warning 1815 and
// the rest dropped).
class CopyWKS final : public SheetCopy {
public:
    CopyWKS() : SheetCopy(8192, 256) {}
    void BeginTable(std::int64_t rows, std::int64_t columns) override;
    void WriteText(std::int64_t row, std::int64_t column, const char* text) override;
    void WriteReal(std::int64_t row, std::int64_t column, double value, int flags) override;
    void WriteInteger(std::int64_t row, std::int64_t column, std::int64_t value) override;
    void EndTable() override;

private:
    void WriteDateNumber(std::int64_t row, std::int64_t column, double serial) override;
    void WriteNumber(std::int64_t row, std::int64_t column, double value, unsigned format);
};

// The number of a 10-byte extended real (missing for the exponent word 0xFFFF).
double LotusExtendedReal(const unsigned char* p);
// The number of a packed 16-bit value.
double LotusSmallNumber(std::uint16_t v);
