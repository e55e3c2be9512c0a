// What the spreadsheet writers share: little-endian record bytes, their write to the
// output unit's file, the size of the table written so far within the sheet's limits
// (warning 1815 for what does not fit), and date labels of day calendars as serial days.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include "formats/writer.h"

struct SheetBytes {
    std::vector<unsigned char> b;
    void U8(unsigned v) { b.push_back(static_cast<unsigned char>(v)); }
    void U16(unsigned v) { U8(v & 0xFF), U8(v >> 8 & 0xFF); }
    void Raw(const void* p, std::size_t n) {
        const unsigned char* c = static_cast<const unsigned char*>(p);
        b.insert(b.end(), c, c + n);
    }
};

class SheetCopy : public ETableCopy {
public:
    void WriteEmpty(std::int64_t, std::int64_t) override {}
    void WriteDateLabel(std::int64_t row, std::int64_t column, const char* label) override;
    void Finish() override;

protected:
    SheetCopy(std::int64_t maxRows, std::int64_t maxColumns) : maxRows_(maxRows), maxColumns_(maxColumns) {}
    // The date-formatted number cell of a day-calendar date label.
    virtual void WriteDateNumber(std::int64_t row, std::int64_t column, double serial) = 0;
    // Counts the cell into the table's size; false for a cell outside the sheet's limits.
    bool Take(std::int64_t row, std::int64_t column);
    // Warns of rows or columns beyond the limits and cuts the counts to them.
    void LimitSize(std::int64_t& rows, std::int64_t& columns) const;
    std::FILE* File();
    // Goes back to the start of the file, for the header written again at the end.
    void RewindFile();
    void Put(const SheetBytes& bytes);
    // Writes the end record and flushes.
    void PutEnd(const SheetBytes& end);
    std::int64_t rows_ = 0, columns_ = 0;

private:
    std::int64_t maxRows_, maxColumns_;
};
