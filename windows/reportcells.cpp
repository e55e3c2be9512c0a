// The report windows' side of the report table (see reportcells.h).
#include "windows/reportcells.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/files.h"
#include "core/messages_18xx.h"
#include "core/missing.h"
#include "core/units.h"
#include "formats/reportwriters.h"
#include "regression/report.h"

// The caller owns the result and releases it with DeleteReportCopy. It is null when
// NewSpreadReport gives none.
SPREADREPORT* NewLockedReportCopy(const SPREADREPORT* source) {
    SPREADREPORT* copy = NewSpreadReport(kPoolLocked);
    if (copy && source) copy->CopyFrom(*source);
    return copy;
}

void DeleteReportCopy(SPREADREPORT* report) {
    if (report) DeleteSpreadReport(report);
}

std::string ReportTitleOf(const SPREADREPORT& report) { return report.Title(); }
std::int64_t ReportRowsUsed(const SPREADREPORT& report) { return report.RowsUsed(); }
std::int64_t ReportColumnsUsed(const SPREADREPORT& report) { return report.ColumnsUsed(); }
void FitReportColumns(SPREADREPORT& report) { report.FitColumnWidths(kReportAllColumns); }

ReportCellView ViewReportCell(const SPREADREPORT& report, std::int64_t row, std::int64_t column) {
    ReportCellView view;
    char text[kReportTextMax + 1];
    CellDisplayInfo info;
    int kind = kDisplayEmpty;
    // One call fills the text, the value, the display info and the kind. Its result is kept apart
    // from the kind, because a cell can have content and still not be shown.
    const int shown = report.FormatCell(row, column, text, view.value, info, kind);
    view.text = text;
    view.alignment = info.alignment;
    view.decimals = info.decimalPart;
    view.spanEnd = info.spanEnd;
    // The report's display kinds are mapped to the view's own, so window code never meets the
    // report's codes. An unlisted kind counts as empty.
    switch (kind) {
        case kDisplayText: view.kind = ReportCellView::kText; break;
        case kDisplayReal: view.kind = ReportCellView::kReal; break;
        case kDisplayInteger: view.kind = ReportCellView::kInteger; break;
        default: view.kind = ReportCellView::kEmpty; break;
    }
    // This reads view.kind, so it must follow the switch. Real cells alone are tested: texts and
    // integers never count as missing here.
    view.missing = view.kind == ReportCellView::kReal && !IsValidValue(view.value);
    view.displayed = shown != 0 && view.kind != ReportCellView::kEmpty;
    return view;
}

ReportColumnView ViewReportColumn(SPREADREPORT& report, std::int64_t column) {
    ReportColumnView view;
    view.width = report.ColumnWidth(column);
    const ReportAttributeRecord* a = report.Attributes(column);
    // A column without an attribute record keeps the defaults of the view, an empty header and the
    // letter 'O', but its width is already set.
    if (!a) return view;
    view.header = a->header;
    // Centre is tested first, so it wins when both flags are set.
    view.headerAlignment = (a->headerFlags & kCellCentre) ? 2 : (a->headerFlags & kCellRight) ? 1 : 0;
    view.letter = a->content == '0' || a->content == 'N' ? a->content : 'O';
    view.decimals = a->decimalPart;
    return view;
}

// ---- Change Layout ----

namespace {

// The width written right after the '%' (none after a flag or without digits: -1) and the
// precision (the digits after the point; -1 for a star, -2 without a point).
void PictureWidths(const char* picture, int& width, int& precision) {
    // "%10.3lf" gives 10 and 3, "%-8.2lf" gives -1 and 2 because of the flag, "%lf" gives -1 and
    // -2, and "%.lf" gives -1 and 0. A null picture, or one without a '%', keeps the two starting
    // values.
    width = -1;
    precision = -2;
    const char* p = picture ? std::strchr(picture, '%') : nullptr;
    if (!p) return;
    ++p;
    if (*p >= '1' && *p <= '9') {
        // The number is capped at 1000 at each digit, so a long run of digits can't overflow.
        long w = 0;
        while (*p >= '0' && *p <= '9') w = std::min(w * 10 + (*p++ - '0'), 1000L);
        width = static_cast<int>(w);
    } else {
        while (*p && std::strchr("-+ 0#^", *p)) ++p;
        while (*p >= '0' && *p <= '9') ++p;
    }
    if (*p != '.') return;
    ++p;
    if (*p == '*') {
        precision = -1;
        return;
    }
    long d = 0;
    while (*p >= '0' && *p <= '9') d = std::min(d * 10 + (*p++ - '0'), 1000L);
    precision = static_cast<int>(d);
}

}  // namespace

std::string ReportCellPicture(const SPREADREPORT& report, std::int64_t row, std::int64_t column) {
    const char* picture = report.GetPicture(row, column);
    return picture ? picture : "";
}

void BlockPictureWidths(const SPREADREPORT& report, std::int64_t r1, std::int64_t r2, std::int64_t c1, std::int64_t c2,
                        int& width, int& decimals) {
    // Both results start at -1 and can only grow. A block holding "%8.2lf" and "%.4lf" gives 8 and
    // 4, which may come from different cells, while the -2 of a plain "%lf" can't pull the
    // decimals below -1.
    width = -1;
    decimals = -1;
    for (std::int64_t r = r1; r <= r2; ++r)
        for (std::int64_t c = c1; c <= c2; ++c) {
            const char* picture = report.GetPicture(r, c);
            if (!picture) continue;  // no cell there
            int w = -1, d = -2;
            PictureWidths(picture, w, d);
            width = std::max(width, w);
            decimals = std::max(decimals, d);
        }
}

void ApplyReportLayout(SPREADREPORT& report, std::int64_t r1, std::int64_t r2, std::int64_t c1, std::int64_t c2, int width,
                       int decimals) {
    // Negative decimals with no positive width change no format, yet the columns are still
    // refitted below.
    if (decimals < 0) {
        if (width > 0) report.SetCommonFormat(r1, r2, c1, c2, width);
    } else {
        // Width 8 with 3 decimals becomes "%8.3lf", and width -1 with 3 decimals becomes "%.3lf".
        char picture[32];
        if (width < 0) std::snprintf(picture, sizeof picture, "%%.%dlf", decimals);
        else std::snprintf(picture, sizeof picture, "%%%d.%dlf", width, decimals);
        report.SetPicture(r1, r2, c1, c2, picture);
    }
    // kReportLast is a marker and not an index, so it is turned into the last column's number
    // before the loop can run up to it.
    const std::int64_t last = c2 == kReportLast ? report.Columns() - 1 : c2;
    for (std::int64_t c = std::max<std::int64_t>(c1, 0); c <= last; ++c) report.FitColumnWidths(c);
}

// ---- Paste ----

void ReplaceReportTable(SPREADREPORT& report, const PastedTable& table) {
    // The title is copied into a string of its own before Clear, so that it can be put back
    // afterwards.
    const std::string title = report.Title();
    report.Clear();
    report.SetTitle(title.c_str());
    InsertPastedTable(report, table, 0, 0);
}

void InsertPastedTable(SPREADREPORT& report, const PastedTable& table, std::int64_t r0, std::int64_t c0) {
    // An empty table inserts nothing. When the call comes from ReplaceReportTable the report has
    // been cleared by then and stays empty.
    if (table.rows <= 0 || table.columns <= 0) return;
    // Rows are inserted before the size is ensured and the cells are put. A table of 2 rows and 3
    // columns at (4, 1) fills rows 4 and 5, columns 1 to 3, and asks for a size of 6 by 4.
    report.InsertRows(r0, table.rows);
    report.EnsureSize(r0 + table.rows, c0 + table.columns);
    for (std::int64_t j = 0; j < table.rows; ++j)
        for (std::int64_t k = 0; k < table.columns; ++k) {
            // The indexes aren't checked: table.cells must hold at least table.rows rows of
            // table.columns cells.
            const PastedTable::Cell& cell = table.cells[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)];
            const std::int64_t row = r0 + j, column = c0 + k;
            switch (cell.kind) {
                case PastedTable::Cell::kInteger: report.PutInteger(row, column, kCellRight, static_cast<std::int64_t>(cell.number)); break;
                case PastedTable::Cell::kReal: report.PutReal(row, column, kCellRight, cell.number); break;
                case PastedTable::Cell::kText: report.PutText(row, column, kCellLeft, cell.text.c_str()); break;
                case PastedTable::Cell::kBlank: report.PutBlank(row, column, 0, kCellBlankField); break;
                // A kNone cell puts nothing into the report.
                default: break;
            }
        }
    report.SetCurrentRow(report.RowsUsed());
}

void SetReportWindowHooks(void (*remember)(const SPREADREPORT&), void (*show)(const SPREADREPORT&, const char*)) {
    ReportWindows().remember = remember;
    ReportWindows().showInWindow = show;
}

// ---- Copy as TeX ----

SPREADREPORT* NewReportBlockCopy(const SPREADREPORT& report, std::int64_t r1, std::int64_t r2, std::int64_t c1,
                                 std::int64_t c2) {
    // The new report belongs to the caller, as with NewLockedReportCopy, and null is passed on.
    SPREADREPORT* copy = NewSpreadReport(kPoolLocked);
    if (!copy) return nullptr;
    copy->SetTitle(report.Title());
    // Columns are defined before the cells go in, renumbered so that c1 becomes 0. A negative
    // width is replaced by 0.
    for (std::int64_t c = c1; c <= c2; ++c)
        if (const ReportAttributeRecord* a = report.Attributes(c))
            copy->DefineColumn(c - c1, std::max<std::int64_t>(a->width, 0), a->content, a->header, a->headerFlags);
    for (std::int64_t r = r1; r <= r2; ++r)
        for (std::int64_t c = c1; c <= c2; ++c) {
            ReportCell cell;
            if (!report.GetCell(r, c, cell)) continue;
            cell.row = r - r1;
            cell.column = c - c1;
            // Span ends are column numbers and shift with the block. With c1 = 2 and c2 = 5, a
            // span ending at 4 now ends at 2, one ending at 7 or at kReportLast is cut to 3, and
            // other negative values stay as they are.
            if (cell.spanEnd == kReportLast || cell.spanEnd > c2) cell.spanEnd = c2 - c1;
            else if (cell.spanEnd >= 0) cell.spanEnd -= c1;
            // The source's picture value is not carried over. The picture goes across as text
            // below, for real cells whose picture differs from "%lf".
            cell.picture = -1;
            copy->PutCell(cell);
            const char* picture = report.GetPicture(r, c);
            if (cell.kind == kCellReal && picture && std::strcmp(picture, "%lf") != 0)
                copy->SetPicture(r - r1, r - r1, c - c1, c - c1, picture);
        }
    // The fit needs the finished cells and pictures, so it comes last.
    copy->FitColumnWidths(kReportAllColumns);
    return copy;
}

std::string ReportTexText(SPREADREPORT& report) {
    MEMORYUNIT unit("COPY", kUnitWrite);
    unit.Open();
    ExportReport(report, 130, &unit);
    // The line is flushed before Data and Size are read, and the text is copied because the unit
    // ends with this function.
    unit.FlushLine();
    return std::string(unit.Data(), unit.Size());
}

std::vector<std::string> ReportTextLines(SPREADREPORT& report) {
    MEMORYUNIT unit("PRINT", kUnitWrite);
    unit.Open();
    report.RenderText(&unit);
    unit.FlushLine();
    std::vector<std::string> lines;
    const std::string text(unit.Data(), unit.Size());
    std::size_t start = 0;
    // A final line break adds no empty line: "a\nb\n" and "a\nb" both give two lines, while
    // "a\n\nb" gives three. Trailing spaces are dropped.
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

bool IsReportTableFormat(int formatCode) { return formatCode == 129 || formatCode == 130 || formatCode == 131; }

void WriteReportFile(SPREADREPORT& report, int formatCode, const std::string& path) {
    UNIT unit("EXPORT");
    unit.SetMode(kUnitWrite | kUnitTruncate);
    unit.SetFileName(path.c_str());
    // The unit is kept quiet because a failed open is raised just below, with the path and the
    // system's reason.
    unit.SetQuiet(true);
    if (!unit.Open()) RaiseError(Msg::FileCannotBeOpenedBecause, path.c_str(), LastFileErrorText());
    ExportReport(report, formatCode, &unit);
    unit.FlushLine();
    unit.CloseQuietly();
}
