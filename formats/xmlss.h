// The XML spreadsheet writer (a one-sheet XML Spreadsheet 2003 workbook).
#pragma once
#include <cstdint>
#include <string>

#include "regression/reportwriter.h"

// Text for XML character data: markup characters as references, control characters
// other than tab, line feed and carriage return dropped, and bytes that do not form UTF-8
// taken as Latin-1 and written as UTF-8.
std::string EscapeXmlText(const std::string& text);

// Format code 131.
class CopyXML final : public ReportTableWriter {
public:
    void BeginTable(std::int64_t rows, std::int64_t columns) override;
    void BeginRow(std::int64_t row) override;
    void EndRow(std::int64_t row) override;
    void WriteText(std::int64_t row, std::int64_t column, const char* text) override;
    void WriteReal(std::int64_t row, std::int64_t column, double value, const char* text, int alignment) override;
    void WriteInteger(std::int64_t row, std::int64_t column, std::int64_t value, int alignment) override;
    void WriteEmpty(std::int64_t row, std::int64_t column) override;
    void EndTable() override;
};
