// Export of a report table through a table writer (the data formats make them).
#include <algorithm>
#include <cstring>
#include <memory>

#include "regression/report.h"
#include "regression/reportwriter.h"

// Sends the finished table to a writer in a fixed order of calls: output unit, table size, one
// spec for each column, the header row, the data rows, then the closing calls. Widths are fitted
// first because the specs and headers carry them. The headers take row 0, so data row r goes out
// as row r + 1. Without a unit it returns 0 before it touches the writer or the table.
int SPREADREPORT::ExportToFile(ReportTableWriter& writer, UNIT* unit) {
    if (!unit) return 0;
    FitColumnWidths(kReportAllColumns);
    writer.SetOutput(unit);
    writer.BeginTable(rows_ + 1, columns_);
    writer.BeginColumnSpecs();
    for (std::int64_t c = 0; c < columns_; ++c) {
        const ReportAttributeRecord* a = Attributes(c);
        CellDisplayInfo info;
        info.width = static_cast<std::int32_t>(std::max<std::int64_t>(ColumnWidth(c), 0));
        info.decimalPart = a ? a->decimalPart : 0;
        std::memcpy(info.picture, "%lf", 4);
        writer.ColumnSpec(c, info);
    }
    writer.EndColumnSpecs();
    writer.BeginRow(0);
    for (std::int64_t c = 0; c < columns_; ++c) {
        const ReportAttributeRecord* a = Attributes(c);
        writer.WriteColumnHeader(c, a ? a->header : "", 6, std::max<std::int64_t>(ColumnWidth(c), 0));
    }
    writer.EndRow(0);
    char text[kReportTextMax + 1];
    for (std::int64_t r = 0; r < rows_; ++r) {
        writer.BeginRow(r + 1);
        for (std::int64_t c = 0; c < columns_; ++c) {
            double value;
            CellDisplayInfo info;
            int kind;
            FormatCell(r, c, text, value, info, kind);
            ReportCell cell;
            // The record is read again for its flags, integer and span end. The end is passed on
            // as stored, so kReportLast reaches the writer as a code, not as a column number.
            const bool spanning = GetCell(r, c, cell) && (cell.flags & kCellSpan);
            switch (kind) {
            case kDisplayText:
                writer.WriteLabel(r + 1, c, text, info.alignment, spanning ? cell.spanEnd : kReportNoSpan);
                break;
            case kDisplayReal:
                writer.WriteReal(r + 1, c, value, text, info.alignment);
                break;
            case kDisplayInteger:
                writer.WriteInteger(r + 1, c, cell.integer, info.alignment);
                break;
            default:
                writer.WriteEmpty(r + 1, c);
            }
        }
        writer.EndRow(r + 1);
    }
    writer.EndTable();
    writer.Finish();
    return 1;
}
