// The table writers of report exports: HTML, TeX and the XML spreadsheet have writers of
// their own; the other table formats go through their data-file writer.
#include "formats/reportwriters.h"

#include <memory>

#include "core/missing.h"
#include "core/units.h"
#include "formats/html.h"
#include "formats/registry.h"
#include "formats/tex.h"
#include "formats/writer.h"
#include "formats/xmlss.h"

namespace {

// The report export through a table writer of the data formats (delimited text, free
// format): cells go to it by row and column; numbers as numbers, texts as texts.
class TableCopyReportWriter final : public ReportTableWriter {
public:
    explicit TableCopyReportWriter(std::unique_ptr<EBaseCopy> writer)
        : writer_(std::move(writer)), table_(dynamic_cast<ETableCopy*>(writer_.get())) {}
    bool Usable() const { return table_ != nullptr; }

    void BeginTable(std::int64_t rows, std::int64_t columns) override {
        table_->SetUnit(unit_);
        table_->BeginFile(CopyTableOptions{});
        table_->BeginTable(rows, columns);
        table_->BeginColumns();
    }
    void BeginRow(std::int64_t row) override { table_->BeginRow(row); }
    void EndRow(std::int64_t row) override { table_->EndRow(row); }
    void WriteColumnHeader(std::int64_t column, const char* text, int kind, std::int64_t width) override {
        table_->WriteColumnHeader(column, text, kind, static_cast<int>(width), nullptr);
    }
    void WriteText(std::int64_t row, std::int64_t column, const char* text) override {
        table_->WriteText(row, column, text);
    }
    void WriteLabel(std::int64_t row, std::int64_t column, const char* text, int, std::int64_t) override {
        table_->WriteLabel(row, column, text);
    }
    void WriteReal(std::int64_t row, std::int64_t column, double value, const char*, int) override {
        if (IsValidValue(value))
            table_->WriteNumberCell(row, column, value, 0);
        else
            table_->WriteMissingCell(row, column);
    }
    void WriteInteger(std::int64_t row, std::int64_t column, std::int64_t value, int) override {
        table_->WriteIntegerCell(row, column, value);
    }
    void WriteEmpty(std::int64_t row, std::int64_t column) override { table_->WriteEmptyCell(row, column); }
    void EndTable() override { table_->EndTable(); }
    void Finish() override {
        table_->Finish();
        ReportTableWriter::Finish();
    }

private:
    std::unique_ptr<EBaseCopy> writer_;
    ETableCopy* table_;
};

}  // namespace

ReportTableWriter* NewReportTableWriter(int formatCode) {
    switch (formatCode) {
    case 129: return new CopyHTML();
    case 130: return new CopyTEX();
    case 131: return new CopyXML();
    default: {
        auto writer = std::make_unique<TableCopyReportWriter>(CreateWriterForFormat(formatCode));
        return writer->Usable() ? writer.release() : nullptr;
    }
    }
}


int ExportReportToUnit(SPREADREPORT& report, const char* format, const char* unitName) {
    const DataFormatCode code = FormatFromExtension(format);
    std::unique_ptr<ReportTableWriter> probe(NewReportTableWriter(static_cast<int>(code)));
    if (!probe) RejectFormatCode(code);
    UNIT* unit = OpenUnit(unitName && *unitName ? unitName : "COPY", kOpenWriteBinary);
    if (!unit) return 0;
    const int written = report.ExportToFile(static_cast<int>(code), unit);
    unit->FlushLine();
    return written;
}
