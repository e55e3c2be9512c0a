// The report table: a growable grid of typed cells with per-cell alignment and
// decoration flags, per-column attribute records, a pool of picture texts and a current
// row that the builders advance.
//
// Storage: cell records sit one after another in the cell store and are never moved; a
// grid of 64-bit words (row slot x column slot) holds each cell's byte offset in the store
// or -1. Logical rows and columns reach their slots through the row and column maps, so
// sorting rows only rewrites the row map. A replacement that is not longer than the record
// it replaces is written over it in place; a longer one marks the old record dead (kind -1)
// and is appended.
//
// Every buffer lives in the table's pool; a temporary table goes with its level.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "core/objects.h"
#include "core/typeinfo.h"
#include "sources/formatio/printf.h"
#include "sources/himemory/memhandle.h"

// Cell kinds.
inline constexpr int kCellInteger = 0;
inline constexpr int kCellReal = 1;
inline constexpr int kCellText = 2;
inline constexpr int kCellEmpty = 3;
// Kind stored by the table readers for a blank field (displays as empty).
inline constexpr int kCellBlankField = 5;
// A record superseded by a longer replacement.
inline constexpr int kCellDead = -1;

// Row and column codes.
inline constexpr std::int64_t kReportCurrentRow = -32764;  // a row argument: the current row
inline constexpr std::int64_t kReportNoSpan = -32764;      // span end: the cell spans nothing
inline constexpr std::int64_t kReportLast = -999;          // last row/column; span to the end
inline constexpr std::int64_t kReportFirst = -1;           // first row/column of a block: 0
inline constexpr std::int64_t kReportAllColumns = -32765;  // FitColumnWidths: every column

// Cell flags.
inline constexpr std::int64_t kCellRight = 0x02;
inline constexpr std::int64_t kCellLeft = 0x04;
inline constexpr std::int64_t kCellCentre = 0x08;
inline constexpr std::int64_t kCellDecimal = 0x10;
inline constexpr std::int64_t kCellSpan = 0x20;
inline constexpr std::int64_t kCellParens = 0x40;
inline constexpr std::int64_t kCellStar1 = 0x80;
inline constexpr std::int64_t kCellStar2 = 0x100;
inline constexpr std::int64_t kCellStar3 = 0x200;
inline constexpr std::int64_t kCellBrackets = 0x400;
inline constexpr std::int64_t kCellNoDisplay = 0x800;
inline constexpr std::int64_t kCellRuleBelow = 0x1000;
inline constexpr std::int64_t kCellRuleAbove = 0x8000;
inline constexpr std::int64_t kCellAlignmentBits = 0x1E;
inline constexpr std::int64_t kCellDecorationBits = 0x7C0;

// Header flags of a column (kCellCentre, kCellRight, else left) and the underline.
inline constexpr std::int64_t kHeaderUnderline = 0x1000;
// Border flag: rule lines one position longer at the first column.
inline constexpr std::int32_t kBorderWideFirst = 0x02;

// Longest cell or header text kept (longer texts are cut).
inline constexpr int kReportTextMax = 255;

// The stored header of a cell record; the payload follows it (an 8-byte integer or double,
// or the text with its zero byte). Records start at 8-byte boundaries of the cell store.
struct ReportCellHeader {
    std::int32_t kind;
    std::int32_t picture;  // text-pool offset of a real cell's display format, -1 = "%lf"
    std::int32_t length;   // 56 integer/real, 48 no payload, 49 + text length for text
    std::int32_t reserved;
    std::int64_t row;
    std::int64_t column;
    std::int64_t spanEnd;  // last column covered; kReportNoSpan; kReportLast
    std::int64_t flags;
};
static_assert(sizeof(ReportCellHeader) == 48);

// A cell as handed to PutCell, or as read back by GetCell. For a text cell `text` points
// at the caller's text (PutCell) or into the cell store (GetCell: valid until the next
// change of the table).
struct ReportCell {
    int kind = kCellEmpty;
    std::int64_t row = 0;
    std::int64_t column = 0;
    std::int64_t spanEnd = kReportNoSpan;
    std::int64_t flags = 0;
    std::int32_t picture = -1;
    std::int32_t length = 0;  // set by the table
    std::int64_t integer = 0;
    double real = 0.0;
    const char* text = nullptr;
};

// The attribute record of a column (column slot >= 0, row slot -1) or of a row (column
// slot -1; nothing in the table makes one, but RowSize reads them).
struct ReportAttributeRecord {
    std::int64_t columnSlot;
    std::int64_t rowSlot;
    std::int64_t width;        // fitted or defined width; -1 until either
    std::int64_t widestText;   // widest display text seen, spanning cells included
    std::int32_t decimalPart;  // widest part from the point on, point-aligned real cells
    std::int32_t integerPart;  // widest part before the point, same cells
    std::int32_t displayWidth; // cached AdjustColumnWidth result, -1 = not computed
    char content;              // '0' numbers, 'N' names and texts, or the caller's letter
    char pad[3];
    std::int64_t headerFlags;
    std::int32_t borderFlags;
    char header[kReportTextMax + 1];
};

// The display record of a cell or column.
struct CellDisplayInfo {
    std::int32_t width = 0;
    std::int32_t reserved = 0;
    std::int32_t zero = 0;
    std::int32_t alignment = 0;  // 0 left, 1 right, 2 centred, 5 decimal point
    std::int32_t decimalPart = 0;
    std::int32_t style = 0;
    std::int32_t spanEnd = static_cast<std::int32_t>(kReportNoSpan);
    char picture[16] = {};
};
inline constexpr int kAlignLeft = 0;
inline constexpr int kAlignRight = 1;
inline constexpr int kAlignCentre = 2;
inline constexpr int kAlignDecimal = 5;

// Display kinds returned by FormatCell.
inline constexpr int kDisplayText = 0;
inline constexpr int kDisplayReal = 1;
inline constexpr int kDisplayInteger = 2;
inline constexpr int kDisplayEmpty = 3;

class ReportTableWriter;

class SPREADREPORT : public EObject {
public:
    explicit SPREADREPORT(PoolCode pool);
    ~SPREADREPORT() override;

    // Maps a fitted column width to the display width; the base keeps it.
    virtual std::int64_t AdjustColumnWidth(std::int64_t width, char content);

    // Copies counters, title and all buffers of another table into this table's pool.
    void CopyFrom(const SPREADREPORT& other);

    // ---- Sizes
    std::int64_t Rows() const { return rows_; }
    std::int64_t Columns() const { return columns_; }
    std::int64_t RowSlots() const { return rowSlots_; }
    std::int64_t ColumnSlots() const { return columnSlots_; }
    std::int64_t RowsUsed() const { return rowsUsed_; }
    std::int64_t ColumnsUsed() const { return columnsUsed_; }
    std::int64_t CurrentRow() const { return currentRow_; }
    void SetCurrentRow(std::int64_t row) { currentRow_ = row < 0 ? 0 : row; }
    // Advances the current row by n (never below 0).
    void AdvanceRow(std::int64_t n = 1) { SetCurrentRow(currentRow_ + n); }
    // The column the builders of user tables add to next to (-1 before the first).
    std::int64_t CurrentColumn() const { return currentColumn_; }
    void SetCurrentColumn(std::int64_t column) { currentColumn_ = column < -1 ? -1 : column; }
    bool Modified() const { return modified_ != 0; }
    void ClearModified() { modified_ = 0; }
    const char* Title() const { return title_; }
    void SetTitle(const char* title);
    // Grows the grid to at least rows x columns.
    void EnsureSize(std::int64_t rows, std::int64_t columns);
    // Empties the table: no cells, columns, pictures or title; current row 0.
    void Clear();

    // ---- Cells (row kReportCurrentRow is the current row)
    void PutCell(const ReportCell& cell);
    void PutInteger(std::int64_t row, std::int64_t column, std::int64_t flags, std::int64_t value);
    void PutReal(std::int64_t row, std::int64_t column, std::int64_t flags, double value);
    // Spans through the last column when flags contain kCellSpan.
    void PutText(std::int64_t row, std::int64_t column, std::int64_t flags, const char* text);
    // Text in column first, spanning through last when flags contain kCellSpan.
    void PutTextSpan(std::int64_t row, std::int64_t first, std::int64_t last, std::int64_t flags,
                     const char* text);
    // Formats with the system's formatter (printf-like conversions) into 256 characters.
    template <class... A>
    void PutFormattedText(std::int64_t row, std::int64_t first, std::int64_t last,
                          std::int64_t flags, const char* format, const A&... args);
    // A record without payload of the given kind (kCellEmpty, kCellBlankField).
    void PutBlank(std::int64_t row, std::int64_t column, std::int64_t flags, int kind);
    // Replaces the flags of an existing cell; -1 when the cell is empty, else 0.
    int SetCellValue(std::int64_t row, std::int64_t column, std::int64_t flags);
    // The cell's offset in the cell store; -1 when empty or outside the grid.
    std::int64_t CellOffset(std::int64_t row, std::int64_t column) const;
    // Reads a cell; false (and out of kind kCellEmpty) when there is none.
    bool GetCell(std::int64_t row, std::int64_t column, ReportCell& out) const;
    // The kind of a cell; kCellEmpty for an empty cell or one outside the grid.
    int CellKind(std::int64_t row, std::int64_t column) const;
    // Whether row's column-0 cell is a text equal to the text (case-sensitive).
    int CellTextEquals(std::int64_t row, const char* text) const;
    // The first row whose column-0 cell is that text, or -1.
    std::int64_t FindRowByLabel(const char* text) const;
    // Puts every cell of the source, shifted by the offsets (pictures are not carried).
    void CopyCellsFrom(const SPREADREPORT& source, std::int64_t rowOffset, std::int64_t columnOffset);
    // count > 0: copies rows first.. down by count (grid grows); count <= 0: rows from
    // first on move up by -count through the row map.
    void ShiftRows(std::int64_t first, std::int64_t count);
    // Inserts count empty rows at first: the rows from first on move down by count.
    void InsertRows(std::int64_t first, std::int64_t count);
    // Moves cells (row, first..last) one column right; an empty source empties the target.
    void ShiftRowRight(std::int64_t row, std::int64_t first, std::int64_t last);

    // ---- Blocks of cells (-1 first = 0, -999 last = last slot)
    void SetAlignment(std::int64_t firstRow, std::int64_t lastRow, std::int64_t firstColumn,
                      std::int64_t lastColumn, std::int64_t bits);
    void SetDecorations(std::int64_t firstRow, std::int64_t lastRow, std::int64_t firstColumn,
                        std::int64_t lastColumn, std::int64_t bits);
    void SetPicture(std::int64_t firstRow, std::int64_t lastRow, std::int64_t firstColumn,
                    std::int64_t lastColumn, const char* picture);
    // The cell's picture, "%lf" when none; null when there is no cell.
    const char* GetPicture(std::int64_t row, std::int64_t column) const;
    void SetCommonFormat(std::int64_t firstRow, std::int64_t lastRow, std::int64_t firstColumn,
                         std::int64_t lastColumn, std::int64_t width);
    // The real cell with the smallest (largest) valid value; outputs untouched when none.
    void FindExtremeCell(std::int64_t firstRow, std::int64_t lastRow, std::int64_t firstColumn,
                         std::int64_t lastColumn, bool findLargest, std::int64_t& outRow,
                         std::int64_t& outColumn) const;
    // Sorts rows first..end-1 (end -999: through the last row) ascending by the key
    // column's real values; missing or non-real keys first.
    void SortRows(std::int64_t keyColumn, std::int64_t first, std::int64_t end);

    // ---- Columns
    void DefineColumn(std::int64_t column, std::int64_t width, char content, const char* header,
                      std::int64_t headerFlags);
    // Offset of the attribute record of the column (column >= 0) or row (row >= 0); -1 none.
    std::int64_t FindAttributes(std::int64_t column, std::int64_t row) const;
    const ReportAttributeRecord* Attributes(std::int64_t column) const;
    void SetMinColumnWidth(std::int64_t firstColumn, std::int64_t lastColumn, std::int64_t width);
    std::int64_t ColumnWidth(std::int64_t column);
    void SetDisplayWidth(std::int64_t column, std::int64_t width);
    void SetColumnBorderFlags(std::int64_t column, std::int32_t bits);
    std::int64_t RowSize(std::int64_t row) const;

    // ---- Display and export (reportshow.cpp)
    void FitColumnWidths(std::int64_t column);
    // Display text (at most 255 characters, buffer of 256), value, display record and
    // display kind of a cell; 0 for a cell with kCellNoDisplay, else 1.
    int FormatCell(std::int64_t row, std::int64_t column, char* text, double& value,
                   CellDisplayInfo& info, int& kind) const;
    // Prints the table as text to an I/O unit (null: the current output).
    void RenderText(UNIT* unit);
    // Writes the table to an open unit through a table writer: 1, or 0 without a unit.
    int ExportToFile(ReportTableWriter& writer, UNIT* unit);

    // ---- Raw access for tests and the display code
    const EMemoryHandle& CellStore() const { return *cells_; }
    const EMemoryHandle& TextPool() const { return *texts_; }
    std::int64_t LastCellOffset() const { return lastAppended_; }

private:
    std::int64_t ResolveRow(std::int64_t row) const { return row == kReportCurrentRow ? currentRow_ : row; }
    std::int64_t* GridWord(std::int64_t row, std::int64_t column) const;
    ReportCellHeader* HeaderAt(std::int64_t offset) const;
    ReportAttributeRecord* AttributesAt(std::int64_t offset) const;
    ReportAttributeRecord* MutableAttributes(std::int64_t column);
    std::int64_t AppendRecord(const ReportCellHeader& header, const void* payload, std::int64_t bytes);
    void WriteRecord(std::int64_t offset, const ReportCellHeader& header, const void* payload,
                     std::int64_t bytes);
    std::int32_t AppendPicture(const char* picture);
    void ResolveBlock(std::int64_t& firstRow, std::int64_t& lastRow, std::int64_t& firstColumn,
                      std::int64_t& lastColumn) const;
    void ReplaceFlags(std::int64_t firstRow, std::int64_t lastRow, std::int64_t firstColumn,
                      std::int64_t lastColumn, std::int64_t keep, std::int64_t bits);
    void FormatTextCell(std::int64_t row, std::int64_t first, std::int64_t last, std::int64_t flags,
                        const char* buffer);

    EMemoryHandle* cells_ = nullptr;       // bytes
    EMemoryHandle* attributes_ = nullptr;  // bytes
    EMemoryHandle* grid_ = nullptr;        // 64-bit offsets
    EMemoryHandle* columnMap_ = nullptr;   // 64-bit column slots
    EMemoryHandle* rowMap_ = nullptr;      // 64-bit row slots
    EMemoryHandle* texts_ = nullptr;       // picture texts
    std::int64_t rows_ = 0;
    std::int64_t columns_ = 0;
    std::int64_t rowSlots_ = 0;
    std::int64_t columnSlots_ = 0;
    std::int64_t rowsUsed_ = 0;
    std::int64_t columnsUsed_ = 0;
    std::int64_t currentRow_ = 0;
    std::int64_t currentColumn_ = 0;
    std::int64_t lastAppended_ = -1;
    std::int32_t modified_ = 0;
    char title_[256] = {};
};

class SPREADREPORT_TEMP : public SPREADREPORT, public ETempObject {
public:
    SPREADREPORT_TEMP() : SPREADREPORT(ETempObject::kPool) {}
    explicit SPREADREPORT_TEMP(InLevel l) : SPREADREPORT(l.level) {}
    using ETempObject::operator new;
    using ETempObject::operator delete;
};
class SPREADREPORT_PERM final : public SPREADREPORT, public EPermObject {
public:
    SPREADREPORT_PERM() : SPREADREPORT(EPermObject::kPool) {}
    using EPermObject::operator new;
    using EPermObject::operator delete;
};
class SPREADREPORT_LOCKED final : public SPREADREPORT, public ELockedObject {
public:
    SPREADREPORT_LOCKED() : SPREADREPORT(ELockedObject::kPool) {}
    using ELockedObject::operator new;
    using ELockedObject::operator delete;
};

// A new table: kPoolLocked a locked permanent one, kPoolPermanent a permanent one, any
// other code a temporary one at the current level.
SPREADREPORT* NewSpreadReport(PoolCode pool);
// Constructs a table in given memory: permanent for kPoolPermanent, else temporary. Used
// by the data-object factory of the report type.
SPREADREPORT* ConstructSpreadReport(void* memory, PoolCode pool);
// Frees a table made by NewSpreadReport (temporary tables only run their destructor).
void DeleteSpreadReport(SPREADREPORT* report);

// Where reports go when there are windows: the window layer fills this table before its
// interpreter thread starts; both entries are called on the interpreter thread and copy
// the report (the caller keeps it). Null entries: a batch run.
struct ReportWindowHooks {
    // Keeps a copy among the reports the Report Windows menu reopens.
    void (*remember)(const SPREADREPORT& report);
    // Shows a copy in a report window of that title.
    void (*showInWindow)(const SPREADREPORT& report, const char* title);
};
ReportWindowHooks& ReportWindows();

// Shows a report. Without report windows (batch runs) it is printed as text on the
// current output. With them it is remembered for the Report Windows menu, then shown in
// a window titled by window (the instruction's WINDOW option) or, without one, printed
// as text followed by an empty line on the output; without an OUTPUT unit that is error
// 1804.
void ShowReport(SPREADREPORT& report, const char* window = nullptr);
// The owner of a finished report: fits its column widths, shows it and frees it.
void ShowReport(std::unique_ptr<SPREADREPORT> report, const char* window = nullptr);
// Keeps a copy of a report for the Report Windows menu (nothing in a batch run).
void RememberReport(const SPREADREPORT& report);

// ---- Template body
template <class... A>
void SPREADREPORT::PutFormattedText(std::int64_t row, std::int64_t first, std::int64_t last,
                                    std::int64_t flags, const char* format, const A&... args) {
    char buffer[kReportTextMax + 1];
    BufPrintf(buffer, sizeof buffer, format, args...);
    FormatTextCell(row, first, last, flags, buffer);
}
