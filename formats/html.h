// The HTML table writer, and the text clean-up shared by the markup writers.
#pragma once
#include <cstdint>
#include <string>

#include "regression/reportwriter.h"

// A cell text without its trailing blanks, tabs and the bytes 0xA0 and 0xFE (a 0xA0 that
// ends a UTF-8 character stays).
std::string TrimCellText(const char* text);
// The text with &, <, > and " written as character references, so that it stays
// intact inside markup and attribute values.
std::string EscapeMarkup(const std::string& text);

// Format code 129: an HTML table, one line per row.
class CopyHTML final : public ReportTableWriter {
public:
    CopyHTML();
    void BeginTable(std::int64_t rows, std::int64_t columns) override;
    void BeginRow(std::int64_t row) override;
    void EndRow(std::int64_t row) override;
    void WriteText(std::int64_t row, std::int64_t column, const char* text) override;
    void WriteLabel(std::int64_t row, std::int64_t column, const char* text, int alignment,
                    std::int64_t spanEnd) override;
    void WriteReal(std::int64_t row, std::int64_t column, double value, const char* text, int alignment) override;
    void WriteInteger(std::int64_t row, std::int64_t column, std::int64_t value, int alignment) override;
    void EndTable() override;

private:
    bool Covered(std::int64_t column) const;
    void Cell(const char* align, const std::string& text);
    std::int64_t spanEnd_;  // the last column of the row's span
    std::int64_t columns_ = 0;
};
