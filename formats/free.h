// The free format: numbers separated by blanks, tabs or commas, without labels; the shape
// of the table comes from the number of series and entries requested.
#pragma once
#include "formats/tableread.h"
#include "formats/textinput.h"
#include "formats/writer.h"

class DataFree : public ETableRead {
public:
    const char* FormatName() override { return "FREE"; }
    const char* Description() override { return "Free format"; }
    void SetUnit(UNIT* unit) override;
    int AllowsOrganization2() override { return 1; }
    int CanReadWithoutLabels() override { return 1; }
    int OpenFile() override;
    int NextItem(std::int64_t& row, std::int64_t& column) override;
    // Token reads straight from the text (UPD and the READ family).
    int Restart() override;
    int ReadInteger(std::int64_t& out) override;
    int ReadReal(double& out) override;
    int ReadComplex(double& re, double& im) override;
    int ReadShortText(char* out17) override;
    int ReadLongText(char* out256) override;
    void NextRow() override { SkipRestOfLine(source_); }

private:
    // The next token of the line into the buffer: kReadOk, kReadEndOfRow or kReadEnd.
    int NextToken();
    TextDataUnit source_{CellTextBuffer()};
    std::int64_t line_ = 0, column_ = 0;
    std::int64_t lines_ = -1, perLine_ = -1;  // -1: no limit
};

class CopyFree final : public ETableCopy {
public:
    void AddComment(const char* line, CopyComments&) override;
    void EndRow(std::int64_t) override;
    int NewLineInRow(std::int64_t row, std::int64_t column) override;
    int BlockBreak(std::int64_t row) override;
    void WriteText(std::int64_t row, std::int64_t column, const char* text) override;
    void WriteReal(std::int64_t row, std::int64_t column, double value, int flags) override;
    void WriteInteger(std::int64_t row, std::int64_t column, std::int64_t value) override;
    void WriteMissing(std::int64_t row, std::int64_t column) override;
};
