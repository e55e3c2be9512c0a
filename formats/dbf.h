// dBase tables: a header with the record count and the header length, 32-byte field
// descriptors, then fixed-width records of text, each after a deletion-flag byte. Every
// field is a column (a series), every record an entry, whatever organisation is asked.
#pragma once
#include <string>
#include <vector>

#include "formats/tableread.h"
#include "formats/writer.h"

class DataDBF final : public ETableRead {
public:
    const char* FormatName() override { return "DBF"; }
    const char* Description() override { return "dBase database"; }
    int AllowsOrganization1() override { return 0; }
    int OpenFile() override;
    int NextItem(std::int64_t& row, std::int64_t& column) override;
    void CloseFile() override;

    struct Field {
        char name[12] = {};
        char type = 0;
        int width = 0;
        int decimals = 0;
        std::size_t offset = 0;  // within the record, after the deletion flag
    };

private:
    std::vector<unsigned char> bytes_;
    std::vector<Field> fields_;
    std::int64_t records_ = 0, record_ = -1, field_ = 0;
    std::size_t headerLength_ = 0, recordLength_ = 0;
};

class CopyDBF final : public ETableCopy {
public:
    // The table is always written with series in columns.
    void Copy(ECopySource& source) override;
    void BeginTable(std::int64_t rows, std::int64_t columns) override;
    void BeginRow(std::int64_t row) override;
    void EndRow(std::int64_t row) override;
    void WriteColumnHeader(std::int64_t column, const char* text, int kind, int width, const CalendarInfo* calendar) override;
    void WriteText(std::int64_t row, std::int64_t column, const char* text) override;
    void WriteReal(std::int64_t row, std::int64_t column, double value, int flags) override;
    void WriteInteger(std::int64_t row, std::int64_t column, std::int64_t value) override;
    void WriteEmpty(std::int64_t row, std::int64_t column) override;
    void WriteMissing(std::int64_t row, std::int64_t column) override { WriteEmpty(row, column); }
    void WriteDateLabel(std::int64_t row, std::int64_t column, const char* text) override;
    void EndTable() override;
    void Finish() override;

private:
    struct Field {
        std::string name;
        std::string given;  // the name before it was cut to the 10 characters of a field name
        char type = 'C';
        int width = 0;
        int decimals = 0;  // of an N field: those of the number format, as its values are written
    };
    // The field of a column, or null for a column without one.
    Field* FieldOf(std::int64_t column);
    void PutCell(std::int64_t column, const std::string& text, bool right);
    std::vector<Field> fields_;
    std::vector<unsigned char> out_;
    std::int64_t records_ = 0;
};
