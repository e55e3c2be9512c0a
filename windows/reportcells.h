// What the report windows ask of a report table, and the two edits they make to it
// (Change Layout and the paste of a table). Kept apart from the window code: the report
// table's cell codes and the grid's share names.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class SPREADREPORT;

// A locked copy of a report (an empty one for null) and its release.
SPREADREPORT* NewLockedReportCopy(const SPREADREPORT* source);
void DeleteReportCopy(SPREADREPORT* report);
std::string ReportTitleOf(const SPREADREPORT& report);
std::int64_t ReportRowsUsed(const SPREADREPORT& report);
std::int64_t ReportColumnsUsed(const SPREADREPORT& report);
void FitReportColumns(SPREADREPORT& report);

// A cell as the window shows it.
struct ReportCellView {
    enum Kind { kText, kReal, kInteger, kEmpty } kind = kEmpty;
    bool displayed = false;  // false for an empty cell and one marked not to be shown
    std::string text;
    double value = 0;
    bool missing = false;
    int alignment = 0;  // 0 left, 1 right, 2 centred, 5 on the decimal point
    int decimals = 0;
    int spanEnd = 0;
};
ReportCellView ViewReportCell(const SPREADREPORT& report, std::int64_t row, std::int64_t column);

// A column: its header and alignment (0 left, 1 right, 2 centred), its width in
// characters and content letter ('0' numbers, 'N' names and texts, 'O' other).
struct ReportColumnView {
    std::string header;
    int headerAlignment = 0;
    std::int64_t width = 0;
    char letter = 'O';
    int decimals = 0;
};
ReportColumnView ViewReportColumn(SPREADREPORT& report, std::int64_t column);

// ---- Change Layout ----

// The widest number width and the largest precision of the pictures of the cells of a
// block ("%10.3lf" gives 10 and 3; a cell without a picture counts as "%lf"); -1 each
// when none gives one.
void BlockPictureWidths(const SPREADREPORT& report, std::int64_t r1, std::int64_t r2, std::int64_t c1, std::int64_t c2,
                        int& width, int& decimals);
// Gives the block its new format: with decimals -1 one common format fitted to the width,
// else "%.<d>lf" (no width) or "%<w>.<d>lf" on every cell; then its columns are refitted.
void ApplyReportLayout(SPREADREPORT& report, std::int64_t r1, std::int64_t r2, std::int64_t c1, std::int64_t c2, int width,
                       int decimals);
// The picture of a cell, "" when there is no cell.
std::string ReportCellPicture(const SPREADREPORT& report, std::int64_t row, std::int64_t column);

// ---- Paste ----

// A table read from the clipboard: its cells by row and column.
struct PastedTable {
    struct Cell {
        enum Kind { kNone, kInteger, kReal, kText, kBlank } kind = kNone;
        double number = 0;
        std::string text;
    };
    std::int64_t rows = 0, columns = 0;
    std::vector<std::vector<Cell>> cells;
};
// Reads clipboard bytes with the reader of a data format (127 WKS, 124 DIF, 121 text);
// raises the reader's errors (engine side).
PastedTable ReadPastedTable(const std::string& bytes, int formatCode);
// The clipboard's first readable table (GUI side): its bytes and the code to read them
// with, WKS (127), then DIF (124), then text (121, carriage returns removed); 0 when it
// holds none of them.
int TakeClipboardTable(std::string& bytes);
// Whether the clipboard offers a table in one of those formats.
bool ClipboardHoldsTable();
// The cells a table reader has scanned (engine side).
class ETableRead;
PastedTable TableOfScan(ETableRead& cells);
// Inserts the table's rows at row r0 (the rows from r0 on move down) and puts its cells
// from column c0 on: integers, reals (missing values among them) in the default format,
// texts, and blank fields as empty cells.
void InsertPastedTable(SPREADREPORT& report, const PastedTable& table, std::int64_t r0, std::int64_t c0);
// The report's cells replaced by the table's (its title kept).
void ReplaceReportTable(SPREADREPORT& report, const PastedTable& table);

// Fills the engine's report-window hooks.
void SetReportWindowHooks(void (*remember)(const SPREADREPORT&), void (*show)(const SPREADREPORT&, const char*));

// ---- Copy as TeX ----

// A locked copy of a block of a report: its cells (with their pictures and spans cut at
// the block's edge), column records and title, the block's corner at (0, 0).
SPREADREPORT* NewReportBlockCopy(const SPREADREPORT& report, std::int64_t r1, std::int64_t r2, std::int64_t c1,
                                 std::int64_t c2);
// The report as the TeX table writer writes it (engine side: the writer's errors raise).
std::string ReportTexText(SPREADREPORT& report);
// Whether the format has a writer of report tables of its own (HTML, TeX, the XML
// spreadsheet), which keeps the report's spans, alignments and number formats.
bool IsReportTableFormat(int formatCode);
// Writes the report to a file with that writer (engine side: 1803 when the file cannot be
// written, the writer's errors).
void WriteReportFile(SPREADREPORT& report, int formatCode, const std::string& path);
// The report's lines as the output shows it (its columns fitted first).
std::vector<std::string> ReportTextLines(SPREADREPORT& report);
