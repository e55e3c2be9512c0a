// Rows or single cells picked in a table by the user: DBOX's selection tables and the
// matrix windows of MEDIT(SELECT=...) work through it. A click picks, Ctrl toggles, Shift
// extends a range of rows; with one cell a row (or a column) a pick moves that row's
// (column's) cell.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "instructions/dboxhooks.h"

class CellPicks {
public:
    // Nothing picked in a grid of that size.
    void Reset(DBoxTableMode mode, std::int64_t rows, std::int64_t columns);
    DBoxTableMode Mode() const { return mode_; }
    bool Selected(std::int64_t row, std::int64_t column) const;
    bool Any() const;
    // The cells (from 0) picked at the start; cells outside the grid are passed over.
    void Preselect(const std::vector<std::pair<std::int64_t, std::int64_t>>& cells);
    // A gesture at a cell with the mouse keys held (kMouseControl, kMouseShift); false
    // when the cell lies outside the grid or nothing picks.
    bool PickAt(std::int64_t row, std::int64_t column, int keys);
    // Every row (whole-row mode only).
    bool PickAllRows();
    // The picks from 0: the rows (whole-row mode), else row, column pairs row by row and
    // within a row column by column.
    std::vector<std::int64_t> Picks() const;

private:
    std::uint8_t& Flag(std::int64_t row, std::int64_t column);
    DBoxTableMode mode_ = DBoxTableMode::Edit;
    std::int64_t rows_ = 0;
    std::int64_t columns_ = 0;
    std::vector<std::uint8_t> flags_;  // (row, column) at row + column * rows; column 0 for rows
    std::int64_t anchor_ = 0;
};
