// The import dialog: how a table file's cells are laid out before its series are read
// (organisation, header rows, columns to skip, last row and column, sheet), how its dates
// are written, which dates the file and the receiving side have and how a higher
// frequency is compacted, with a preview of the scanned cells. It reads no series itself:
// it leaves its choices in the reader.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/calendar.h"

#include "framework/table.h"

class EDataTarget;
class ETableRead;

// The part of the scanned table that is read: header rows and skipped columns before it,
// the last row and column (from 1) it takes.
struct ImportArea {
    std::int64_t headerRows = 0;
    std::int64_t skipColumns = 0;
    std::int64_t bottomRow = 0;
    std::int64_t rightColumn = 0;
    int organization = 0;  // 0 down the page, 1 across, 2 one series on several lines, 3 one observation
};

// The read-only grid of a reader's scanned cells; the cells outside the area are drawn in
// the label colours, those inside as ordinary cells.
class DataPreviewTable : public ETable {
public:
    DataPreviewTable(const ImportArea& area, ETableRead& reader);
    // After a rescan: the grid's size and column widths taken again, and repainted.
    void ShowNoSelection();
    void FitColumnWidths();

    void GetDimensions(std::int64_t& rows, std::int64_t& columns) override;
    int GetCellText(std::int64_t row, std::int64_t column, std::string& text, CellFormat& format) override;
    int GetColumnLabel(std::int64_t column, std::string& text, int& alignment) override;
    int GetRowLabel(std::int64_t row, std::string& text, int& alignment) override;
    int ColumnWidth(std::int64_t column) override;
    int RowLabelWidth() override;
    // Whether a cell (from 0) lies inside the area that is read.
    bool InsideArea(std::int64_t row, std::int64_t column) const;

private:
    const ImportArea& area_;
    ETableRead& reader_;
    std::vector<int> widths_;  // in characters, a column each
};

// The text of a scanned cell as the preview shows it.
std::string PreviewCellText(ETableRead& reader, std::int64_t row, std::int64_t column);

// Scans a reader's file for the dialog: the cells, the guessed date form and the dates the
// default area shows (a date out of order there is left for the dialog's own Scan).
// Engine errors of the scan are raised; 0 when the source cannot be opened.
int PrepareImportScan(ETableRead& reader);

// Runs the dialog over the target's reader, a table reader that has scanned its file
// (GUI thread): 1 for OK with the choices in the reader, 0 for Cancel.
int RunImportDialog(EDataTarget& target);
// Asks the dates of a file that has none: the date dialog on "Data File" over the reader's
// file calendar, into its target calendar. 0 for Cancel.
int AskFileDates(EDataTarget& target);

// The description of a calendar the dialogs show: "Quarterly Data From 1990:01", or
// "Undated Data".
std::string CalendarDescription(const CalendarInfo& c);

// The position of the compaction method offered first (0 "Average" .. 6 "Last Subperiod"),
// shared by the dialogs that offer compaction.
int& RememberedCompactionPosition();
// The compaction methods in the order the dialogs list them.
inline constexpr const char* kCompactionChoices =
    "Average\nGeometric Average\nSum\nMaximum\nMinimum\nFirst Subperiod\nLast Subperiod";
