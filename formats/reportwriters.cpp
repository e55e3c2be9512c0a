/*
 * Adapts the two kinds of table writer to each other and picks one to export a report. Each
 * adapter owns the writer it wraps and forwards calls to it, handing over its unit only when a
 * table begins, so the unit must be set before BeginTable. The export functions look a writer up
 * by format code and pass it with the unit to the report's ExportToFile.
 */
#include "formats/reportwriters.h"

#include "core/missing.h"
#include "core/units.h"
#include "regression/report.h"
#include "sources/formatio/printf.h"

// The file and the column headings are started here, since this class forwards no separate call
// for either; each BeginTable therefore starts a file.
void TableCopyReportWriter::BeginTable(std::int64_t rows, std::int64_t columns) {
    table_->SetUnit(unit_);
    table_->BeginFile(CopyTableOptions{});
    table_->BeginTable(rows, columns);
    table_->BeginColumns();
}

void TableCopyReportWriter::WriteColumnHeader(std::int64_t column, const char* text, int kind, std::int64_t width) {
    table_->WriteColumnHeader(column, text, kind, static_cast<int>(width), nullptr);
}

void TableCopyReportWriter::WriteReal(std::int64_t row, std::int64_t column, double value, const char*, int) {
    // A missing value needs its own call, or its internal code would go out as a number.
    if (IsValidValue(value))
        table_->WriteNumberCell(row, column, value, 0);
    else
        table_->WriteMissingCell(row, column);
}

void TableCopyReportWriter::Finish() {
    table_->Finish();
    ReportTableWriter::Finish();
}

void ReportTableCopy::BeginTable(std::int64_t rows, std::int64_t columns) {
    writer_->SetOutput(unit_);
    writer_->BeginTable(rows, columns);
}

void ReportTableCopy::WriteReal(std::int64_t row, std::int64_t column, double value, int) {
    if (!IsValidValue(value)) {
        WriteMissing(row, column);
        return;
    }
    char text[kReportTextMax + 1];
    FormatReal(text, sizeof text, value);
    writer_->WriteReal(row, column, value, text, kAlignRight);
}

void ReportTableCopy::WriteInteger(std::int64_t row, std::int64_t column, std::int64_t value) {
    writer_->WriteInteger(row, column, value, kAlignRight);
}

std::unique_ptr<ReportTableWriter> NewReportTableWriter(DataFormatCode code) {
    const DataFormatRecord* format = FindDataFormat(code);
    return format && format->reportWriter ? format->reportWriter(code) : nullptr;
}

int ExportReport(SPREADREPORT& report, DataFormatCode code, UNIT* unit) {
    const std::unique_ptr<ReportTableWriter> writer = NewReportTableWriter(code);
    return writer && unit ? report.ExportToFile(*writer, unit) : 0;
}

int ExportReportToUnit(SPREADREPORT& report, const char* format, const char* unitName) {
    const DataFormatCode code = FormatFromExtension(format);
    const std::unique_ptr<ReportTableWriter> writer = NewReportTableWriter(code);
    // Checked before the unit is opened, so that a format without a report writer does not touch
    // the output.
    if (!writer) RejectFormatCode(code);
    UNIT* unit = OpenUnit(unitName && *unitName ? unitName : "COPY", kOpenWriteBinary);
    if (!unit) return 0;
    const UnitWriteGuard guard(unit);
    const int written = report.ExportToFile(*writer, unit);
    // Runs while the guard still holds the unit; the guard ends on return.
    unit->FlushLine();
    return written;
}
