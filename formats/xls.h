// The binary Excel workbook reader (record streams of the 2 to 8 versions, bare or in a
// compound document) and the version-3 worksheet writer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/tableread.h"
#include "formats/xlssheetcopy.h"
#include "formats/xlsbook.h"

class DataBIFF final : public ETableRead {
public:
    const char* FormatName() override { return "XLS"; }
    const char* Description() override { return "Excel spreadsheet"; }
    int OpenFile() override;
    int NextItem(std::int64_t& row, std::int64_t& column) override;
    void CloseFile() override;
    // Makes entry i of the sheet list the selected sheet and goes to its first record.
    int SelectSheet(int i);
    const std::vector<SheetEntry>& Sheets() const { return sheets_; }
    std::vector<std::string> SheetNames() const override {
        std::vector<std::string> names;
        for (const SheetEntry& e : sheets_) names.push_back(e.name);
        return names;
    }
    int Version() const { return version_; }

private:
    struct Record {
        int type = 0, versionByte = 0;
        std::size_t body = 0, length = 0;
    };
    bool NextRecord(Record& r);
    void HandleGlobal(const Record& r);
    void ReadSharedStrings(const Record& first);
    int NumberItem(double value, bool dateFormatted);
    int TextItem(const std::string& text);
    bool IsDateXf(const Record& r, std::size_t at) const;
    std::string Text(std::size_t at, std::size_t end, std::size_t count, bool wide) const;
    std::uint16_t U16(std::size_t at) const;
    std::uint32_t U32(std::size_t at) const;
    double F64(std::size_t at) const;
    [[noreturn]] void Damaged(const char* what) const;

    std::vector<unsigned char> stream_;
    std::size_t pos_ = 0;
    int version_ = 0;
    bool system1904_ = false;
    std::vector<int> dateFormats_;
    std::vector<bool> dateXfs_;
    int formatCount_ = 0;
    std::vector<std::string> strings_;
    std::vector<SheetEntry> sheets_;
    std::size_t sheetOffset_ = 0;
    // A run of packed numbers in progress: its record, the next entry and the entry count.
    Record run_;
    std::size_t runNext_ = 0, runCount_ = 0;
    std::int64_t runRow_ = 0, runColumn_ = 0;
};

// Writes a table as one version-3 worksheet: at most 16384 rows and 255 columns (warning
// 1815 and the rest dropped).
class CopyXLS final : public SheetCopy {
public:
    CopyXLS() : SheetCopy(16384, 255) {}
    void BeginTable(std::int64_t rows, std::int64_t columns) override;
    void WriteText(std::int64_t row, std::int64_t column, const char* text) override;
    void WriteReal(std::int64_t row, std::int64_t column, double value, int flags) override;
    void WriteInteger(std::int64_t row, std::int64_t column, std::int64_t value) override;
    void WriteMissing(std::int64_t row, std::int64_t column) override;
    void EndTable() override;

private:
    void WriteDateNumber(std::int64_t row, std::int64_t column, double serial) override;
    void WriteHeader(std::int64_t rows, std::int64_t columns);
    void WriteNumber(std::int64_t row, std::int64_t column, double value, unsigned xf);
};
