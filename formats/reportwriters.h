// The two directions between the table writers of the data formats (ETableCopy) and the
// writers of report tables (ReportTableWriter): a format has one writer class, and the
// other kind of writer is made over it. HTML, TeX and the XML spreadsheet are report-table
// writers that also write data files; the other table formats are data-file writers that
// also export report tables.
#pragma once
#include <cstdint>
#include <memory>

#include "formats/registry.h"
#include "formats/writer.h"
#include "regression/reportwriter.h"

class SPREADREPORT;
class UNIT;

// A report-table writer over the table writer of a data format: cells go to it by row and
// column; numbers as numbers, texts as texts.
class TableCopyReportWriter final : public ReportTableWriter {
public:
    // A report's numbers are written whole (the writer's default picture), so that no
    // digit the report shows, nor any it rounds away, is lost.
    explicit TableCopyReportWriter(std::unique_ptr<ETableCopy> writer) : table_(std::move(writer)) {}

    void BeginTable(std::int64_t rows, std::int64_t columns) override;
    void BeginRow(std::int64_t row) override { table_->BeginRow(row); }
    void EndRow(std::int64_t row) override { table_->EndRow(row); }
    void WriteColumnHeader(std::int64_t column, const char* text, int kind, std::int64_t width) override;
    void WriteText(std::int64_t row, std::int64_t column, const char* text) override {
        table_->WriteText(row, column, text);
    }
    void WriteLabel(std::int64_t row, std::int64_t column, const char* text, int, std::int64_t) override {
        table_->WriteLabel(row, column, text);
    }
    void WriteReal(std::int64_t row, std::int64_t column, double value, const char* text, int alignment) override;
    void WriteInteger(std::int64_t row, std::int64_t column, std::int64_t value, int) override {
        table_->WriteIntegerCell(row, column, value);
    }
    void WriteEmpty(std::int64_t row, std::int64_t column) override { table_->WriteEmptyCell(row, column); }
    void EndTable() override { table_->EndTable(); }
    void Finish() override;

private:
    std::unique_ptr<ETableCopy> table_;
};

// The table writer of a data file over a report-table writer: what COPY, WRITE and PRTDATA
// lay out in rows and columns goes to it cell by cell; numbers are formatted with the
// writer's picture, missing values are the text "NA".
class ReportTableCopy final : public ETableCopy {
public:
    explicit ReportTableCopy(std::unique_ptr<ReportTableWriter> writer) : writer_(std::move(writer)) {}

    void BeginTable(std::int64_t rows, std::int64_t columns) override;
    void BeginColumns() override { writer_->BeginColumns(); }
    void BeginRow(std::int64_t row) override { writer_->BeginRow(row); }
    void EndRow(std::int64_t row) override { writer_->EndRow(row); }
    void WriteColumnHeader(std::int64_t column, const char* text, int kind, int width, const CalendarInfo*) override {
        writer_->WriteColumnHeader(column, text, kind, width);
    }
    void WriteText(std::int64_t row, std::int64_t column, const char* text) override {
        writer_->WriteText(row, column, text);
    }
    void WriteReal(std::int64_t row, std::int64_t column, double value, int flags) override;
    void WriteInteger(std::int64_t row, std::int64_t column, std::int64_t value) override;
    void WriteEmpty(std::int64_t row, std::int64_t column) override { writer_->WriteEmpty(row, column); }
    void EndTable() override { writer_->EndTable(); }
    void Finish() override { writer_->Finish(); }

private:
    std::unique_ptr<ReportTableWriter> writer_;
};

// A new writer of report tables for a format code, or null when the format has none.
std::unique_ptr<ReportTableWriter> NewReportTableWriter(DataFormatCode code);
// Exports the report through the writer of a format code: 1 when written, 0 when the
// code has no report-table writer or there is no unit.
int ExportReport(SPREADREPORT& report, DataFormatCode code, UNIT* unit);
// Exports the report in the format named by a keyword or extension to the unit of the
// name (opened for writing; empty: COPY): 1 when written, 0 when the unit could not be
// opened. A format without a report-table writer is error 1843.
int ExportReportToUnit(SPREADREPORT& report, const char* format, const char* unit);
