// The Excel 2007 workbook reader: the cells of one worksheet of a zip package of XML parts.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "formats/tableread.h"
#include "formats/xlsbook.h"

class DataXLSX final : public ETableRead {
public:
    DataXLSX();
    ~DataXLSX() override;
    const char* FormatName() override { return "XLSX"; }
    const char* Description() override { return "Excel 2007 Spreadsheet"; }
    int OpenFile() override;
    int NextItem(std::int64_t& row, std::int64_t& column) override;
    void CloseFile() override;
    // Opens the worksheet of entry i of the sheet list and starts the cell walk there.
    int SelectSheet(int i);
    const std::vector<SheetEntry>& Sheets() const { return sheets_; }
    std::vector<std::string> SheetNames() const override {
        std::vector<std::string> names;
        for (const SheetEntry& e : sheets_) names.push_back(e.name);
        return names;
    }

    struct Content;

private:
    std::unique_ptr<Content> content_;
    std::vector<SheetEntry> sheets_;
};
