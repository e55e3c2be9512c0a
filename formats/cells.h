// Cells of the table readers: their kinds, the cell-text buffer shared by reader, classifier
// and target, the classifier of cell texts, date parsing, and the grid that holds the cells
// of one read.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/missing.h"

// Cell kinds.
inline constexpr int kCellInteger = 1;
inline constexpr int kCellReal = 2;
inline constexpr int kCellMissing = 3;
inline constexpr int kCellQuotedInteger = 4;  // a year written as a label
inline constexpr int kCellDate2 = 5;          // year and period
inline constexpr int kCellDate3 = 6;          // three numbers
inline constexpr int kCellText = 7;
inline constexpr int kCellBlank = 8;
inline constexpr int kCellNone = 9;
inline constexpr int kCellOther = 10;
inline constexpr int kCellEndOfFile = 11;
inline constexpr int kCellEndOfRow = 12;

inline bool IsDateCell(int kind) { return kind >= kCellQuotedInteger && kind <= kCellDate3; }
inline bool IsNumberCell(int kind) { return kind == kCellInteger || kind == kCellReal; }

inline constexpr std::size_t kCellTextSize = 256;
// Copies text into a cell text of kCellTextSize characters, cut to 255 characters.
void CopyCellText(char* cell, const char* text);

// Running statistics of the two- and three-part dates seen while classifying.
struct DateStatistics {
    std::int64_t low[3] = {-1, -1, -1};
    std::int64_t high[3] = {-1, -1, -1};
    std::int64_t changes[3] = {-1, -1, -1};
    std::int64_t last[3] = {-1, -1, -1};
    char separator = 0;
    bool collecting = false;
    void Reset() { *this = DateStatistics(); }
};

// A plain decimal number (an optional sign, digits with at most one point, an optional
// exponent with E) that is the whole text and can be stored: its value, and kCellInteger
// or kCellReal as ClassifyCellText would say. 0 for any other text, which then takes the
// full classification.
int ParsePlainNumber(const char* text, double& value);
// The same for the length characters at text.
int ParsePlainNumber(const char* text, std::size_t length, double& value);

// The fast path of the plain numbers: a decimal number from text (an optional minus sign,
// digits with at most one point, an optional exponent with E) of at most 19 significant
// digits, whose digits make an integer below 2^53 and whose power of ten lies within
// +-22. Both are then exact doubles and the value is one correctly rounded multiplication
// or division: the double from_chars and strtod give. Its kind as for ParsePlainNumber,
// with stop after the number (the first character that cannot continue it); 0 for any
// other text, which then takes the full conversion.
int ParseDecimalExactly(const char* text, const char* end, double& value, const char*& stop);

// The kind of a text (trailing terminator included). Updates the statistics when given
// and collecting.
int ClassifyCellText(const char* text, DateStatistics* stats = nullptr);

// The positions (1 to 3, 0 absent) of year, period and day in a date-format text.
struct DateFormat {
    int flag = 0;  // 0 none, 1 from a DATEFORM text, 2 set by a dialog
    int yearAt = 0, periodAt = 0, dayAt = 0;
};
// Finds y, m (or q, else p) and d in the text (no regard to case).
DateFormat ParseDateFormatText(const char* text);
// Year, period and day of a date cell (kinds 4 to 6). False for other texts.
bool ParseCellDate(const char* text, int kind, const DateFormat& format, CalendarDate& date);
// Wraps a cell text of kCellTextSize characters in single quotes (a cell that the file
// marks as text).
void QuoteCellText(char* cell);

// The cells of one table read. Rows and columns count from 0. A stored text is kept as it
// was read; numbers, missing values and blanks by their kind. Cells are kept by column,
// eight bytes each: a number as itself, anything else (numbers stored are finite) as an
// infinity or NaN that carries its kind and text.
class CellGrid {
public:
    struct Cell {
        std::uint8_t kind = 0;  // 0 no cell, else kCellReal, kCellMissing, kCellBlank, kCellText
        std::uint8_t textKind = 0;  // a text's kind as read (kCellQuotedInteger .. kCellText)
        double number = 0;
        std::uint32_t text = 0;  // index into the texts
    };
    void Clear();
    void PutNumber(std::int64_t row, std::int64_t column, double value);
    // PutNumber for a row read in order: the cell goes straight below the last of its column
    // when it is next there.
    void AppendNumber(std::int64_t row, std::int64_t column, double value) {
        // The usual cell, below the last of its column with room there, goes in place.
        if (column < static_cast<std::int64_t>(columns_.size()) && IsValidValue(value)) {
            std::vector<std::uint64_t>& c = columns_[static_cast<std::size_t>(column)];
            if (static_cast<std::int64_t>(c.size()) == row && c.size() < c.capacity()) {
                c.push_back(std::bit_cast<std::uint64_t>(value));
                ++cells_;
                ++slots_;
                if (row + 1 > rows_) rows_ = row + 1;
                return;
            }
        }
        AppendNumberSlowly(row, column, value);
    }
    // The rows the file probably holds: a column that must grow takes room for that many at
    // once instead of growing by doubling (each doubling copies the column and touches new
    // memory). Room not used is never touched.
    void ExpectRows(std::int64_t rows) { expectedRows_ = rows; }
    void PutMissing(std::int64_t row, std::int64_t column);
    void PutBlank(std::int64_t row, std::int64_t column);
    void PutText(std::int64_t row, std::int64_t column, const char* text, int kind = kCellText);
    // Null when the position holds no cell. The cell pointed at holds until the next At.
    const Cell* At(std::int64_t row, std::int64_t column) const;
    const char* TextOf(const Cell& cell) const { return texts_[cell.text].c_str(); }
    // Rows and columns used (one more than the largest index).
    std::int64_t Rows() const { return rows_; }
    std::int64_t Columns() const { return static_cast<std::int64_t>(columns_.size()); }
    // Moves the cells of a row from `from` up to `to` (exclusive) one column to the right;
    // the cell at `from` becomes blank.
    void ShiftRowRight(std::int64_t row, std::int64_t from, std::int64_t to);
    // Whether rows from..to of a column hold no text (numbers, missing, blank or no cell).
    bool HoldsNoText(std::int64_t column, std::int64_t from, std::int64_t to) const;
    // Which columns (byColumn) or rows hold a cell other than a blank: one flag each, for
    // every column or every row used.
    std::vector<bool> LinesHoldingValues(bool byColumn) const;
    // Rows from..to of a column into out: numbers as they are, the rest missing.
    void CopyNumbers(std::int64_t column, std::int64_t from, std::int64_t to, double* out) const;
    // Frees a column's cells: the column then holds none.
    void ReleaseColumn(std::int64_t column);

private:
    void AppendNumberSlowly(std::int64_t row, std::int64_t column, double value);
    void NoteTextRow(std::int64_t row, std::int64_t column);
    std::uint64_t& Place(std::int64_t row, std::int64_t column);
    std::vector<std::vector<std::uint64_t>> columns_;
    std::vector<std::string> texts_;
    std::int64_t rows_ = 0;
    std::int64_t slots_ = 0;  // places held by all columns
    std::int64_t cells_ = 0;  // cells put (an overwritten cell counts again)
    std::int64_t expectedRows_ = 0;
    // The last row of each column that may hold a text (-1 none): a column of numbers
    // under its label is known to hold no text below it without a look at its cells.
    std::vector<std::int64_t> lastTextRow_;
    mutable Cell at_;
};
