// The TeX table writer: a tabular environment with one multicolumn per cell, decimal
// point columns through the dcolumn package's D columns.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "regression/reportwriter.h"

// TeX's special characters written as their commands; a text that begins and ends with
// "$" (and has more than that one character) is mathematics and stays as it is.
std::string EscapeTeX(const std::string& text);

// Format code 130.
class CopyTEX final : public ReportTableWriter {
public:
    CopyTEX();
    void BeginTable(std::int64_t rows, std::int64_t columns) override;
    // The plain column format: every column right-aligned.
    void BeginColumns() override;
    void BeginColumnSpecs() override;
    void ColumnSpec(std::int64_t column, const CellDisplayInfo& info) override;
    void EndColumnSpecs() override;
    void BeginRow(std::int64_t row) override;
    void EndRow(std::int64_t row) override;
    void WriteText(std::int64_t row, std::int64_t column, const char* text) override;
    void WriteLabel(std::int64_t row, std::int64_t column, const char* text, int alignment,
                    std::int64_t spanEnd) override;
    void WriteReal(std::int64_t row, std::int64_t column, double value, const char* text, int alignment) override;
    void WriteInteger(std::int64_t row, std::int64_t column, std::int64_t value, int alignment) override;
    void WriteEmpty(std::int64_t row, std::int64_t column) override;
    void EndTable() override;

private:
    bool Covered(std::int64_t column) const;
    void Separator();
    void Cell(int alignment, const std::string& body);
    std::int64_t spanEnd_;  // the last column of the row's span
    std::int64_t columns_ = 0;
    bool firstInRow_ = true;
    std::vector<bool> pointColumns_;  // columns given a D column format
};
