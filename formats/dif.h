// DIF (Data Interchange Format): a header of items (TABLE, VECTORS, TUPLES, ..., DATA),
// then rows of cells, each row opened by a BOT record and the data closed by EOD. Every
// header item and every cell takes two lines: a line "type,number" and a string line.
#pragma once
#include <string>

#include "formats/tableread.h"
#include "formats/textinput.h"
#include "formats/writer.h"

class DataDIF final : public ETableRead {
public:
    const char* FormatName() override { return "DIF"; }
    const char* Description() override { return "DIF (Data Interchange Format)"; }
    int AllowsOrganization2() override { return 1; }
    int OpenFile() override;
    int NextItem(std::int64_t& row, std::int64_t& column) override;

private:
    // The next line (without its line end) into line_; false at the end of the file.
    bool NextLine();
    // The next cell into the cell-text buffer or currentNumber: its kind, or
    // kCellEndOfFile at EOD.
    int ReadNextCell();
    // Error 1820: the file ends before its EOD record.
    [[noreturn]] void RaiseCutShort();
    TextDataUnit source_{CellTextBuffer()};
    std::string line_;
    std::int64_t row_ = -1, column_ = 0;
    bool atStart_ = false;
    bool ended_ = false;  // the EOD record was read
};

class CopyDIF final : public ETableCopy {
public:
    void BeginTable(std::int64_t rows, std::int64_t columns) override;
    void BeginRow(std::int64_t row) override;
    void WriteText(std::int64_t row, std::int64_t column, const char* text) override;
    void WriteReal(std::int64_t row, std::int64_t column, double value, int flags) override;
    void WriteInteger(std::int64_t row, std::int64_t column, std::int64_t value) override;
    void WriteEmpty(std::int64_t row, std::int64_t column) override;
    void WriteMissing(std::int64_t row, std::int64_t column) override { WriteEmpty(row, column); }
    void EndTable() override;
    void Finish() override;
};
