/*
 * Holds the picks of a grid as one flag byte a cell and turns mouse gestures into changes of those
 * flags. Reset sizes the flags and sets the mode, which then decides how PickAt treats a click. In
 * whole-row mode a row's flag lives in column 0, and the methods that take a column fold it onto
 * that one, so a click on any cell of a row counts for the row.
 */
#include "windows/cellpicks.h"

#include <algorithm>

#include "platform/gui/win.h"

void CellPicks::Reset(DBoxTableMode mode, std::int64_t rows, std::int64_t columns) {
    mode_ = mode;
    rows_ = std::max<std::int64_t>(rows, 0);
    columns_ = std::max<std::int64_t>(columns, 0);
    flags_.assign(static_cast<std::size_t>(rows_ * columns_), 0);
    anchor_ = 0;
}

std::uint8_t& CellPicks::Flag(std::int64_t row, std::int64_t column) {
    // Unchecked: the callers test the bounds first. With 4 rows, cell (2, 1) is flag 2 + 1 * 4 =
    // 6.
    return flags_[static_cast<std::size_t>(row + column * rows_)];
}

bool CellPicks::Selected(std::int64_t row, std::int64_t column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return false;
    if (mode_ == DBoxTableMode::Rows) column = 0;
    return flags_[static_cast<std::size_t>(row + column * rows_)] != 0;
}

bool CellPicks::Any() const {
    return std::any_of(flags_.begin(), flags_.end(), [](std::uint8_t f) { return f != 0; });
}

void CellPicks::Preselect(const std::vector<std::pair<std::int64_t, std::int64_t>>& cells) {
    if (mode_ == DBoxTableMode::Edit) return;
    for (const auto& [row, column] : cells)
        if (row >= 0 && row < rows_ && column >= 0 && column < columns_)
            Flag(row, mode_ == DBoxTableMode::Rows ? 0 : column) = 1;
}

bool CellPicks::PickAt(std::int64_t row, std::int64_t column, int keys) {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return false;
    const bool control = (keys & plat::kMouseControl) != 0;
    const bool shift = (keys & plat::kMouseShift) != 0;
    switch (mode_) {
        case DBoxTableMode::Rows:
            if (shift) {
                if (!control) std::fill(flags_.begin(), flags_.end(), 0);
                // The anchor stays where it is, so a later Shift click turns about the same row:
                // with anchor 5, Shift on 2 picks 2 to 5, then Shift on 8 picks 5 to 8.
                for (std::int64_t r = std::min(anchor_, row); r <= std::max(anchor_, row); ++r) Flag(r, 0) = 1;
            } else if (control) {
                Flag(row, 0) ^= 1;
                anchor_ = row;
            } else {
                std::fill(flags_.begin(), flags_.end(), 0);
                Flag(row, 0) = 1;
                anchor_ = row;
            }
            return true;
        case DBoxTableMode::One:
            if (control) {
                Flag(row, column) ^= 1;
            } else {
                std::fill(flags_.begin(), flags_.end(), 0);
                Flag(row, column) = 1;
            }
            return true;
        case DBoxTableMode::ByRow: {
            // One cell a row: the row's cell moves here (Ctrl on it takes it away).
            const std::uint8_t was = Flag(row, column);
            for (std::int64_t c = 0; c < columns_; ++c) Flag(row, c) = 0;
            Flag(row, column) = control && was ? 0 : 1;
            return true;
        }
        case DBoxTableMode::ByColumn: {
            // Read before the loop clears the column; otherwise Ctrl on the picked cell would find
            // 0 and pick it again.
            const std::uint8_t was = Flag(row, column);
            for (std::int64_t r = 0; r < rows_; ++r) Flag(r, column) = 0;
            Flag(row, column) = control && was ? 0 : 1;
            return true;
        }
        default: return false;
    }
}

bool CellPicks::PickAllRows() {
    // A grid without columns has no flags at all, so Flag(r, 0) would index an empty vector.
    if (mode_ != DBoxTableMode::Rows || rows_ <= 0 || columns_ <= 0) return false;
    for (std::int64_t r = 0; r < rows_; ++r) Flag(r, 0) = 1;
    return true;
}

std::vector<std::int64_t> CellPicks::Picks() const {
    std::vector<std::int64_t> picks;
    for (std::int64_t r = 0; r < rows_; ++r) {
        if (mode_ == DBoxTableMode::Rows) {
            if (Selected(r, 0)) picks.push_back(r);
            continue;
        }
        for (std::int64_t c = 0; c < columns_; ++c)
            if (Selected(r, c)) {
                // Pairs are laid flat: cells (0, 1) and (2, 0) give 0, 1, 2, 0.
                picks.push_back(r);
                picks.push_back(c);
            }
    }
    return picks;
}
