/*
 * Turns mouse and key events into changes of one rectangle of cells, held in a selection object
 * and a table that belong to the owner. Mouse and AfterNavigate compare the table's current cell
 * with anchor_ and end in SelectBlock or Clear, whose results pass up to the caller.
 * BeforeNavigate has to run before the table moves, AfterNavigate afterwards.
 */
#include "windows/rectgestures.h"

#include <algorithm>

#include "platform/gui/win.h"

bool RectGestures::SelectBlock(std::int64_t r1, std::int64_t c1, std::int64_t r2, std::int64_t c2) {
    const bool had = selection_.HasSelection();
    selection_.first = {std::min(r1, r2), std::min(c1, c2)};
    selection_.last = {std::max(r1, r2), std::max(c1, c2)};
    selection_.empty = 0;
    table_.InvalidateDataArea();
    return !had;
}

bool RectGestures::Clear() {
    if (!selection_.HasSelection()) return false;
    selection_.empty = 1;
    selection_.first = {0, 0};
    // The last corner lies before the first, so a loop from first to last visits no cell.
    selection_.last = {-1, -1};
    table_.InvalidateDataArea();
    return true;
}

bool RectGestures::Mouse(int kind, int keys, std::int64_t point) {
    const TableCell current = Current();
    if (kind == 1) {
        std::int64_t row = 0, column = 0;
        if (!table_.CellAtPoint(point, row, column)) return false;
        pressed_ = true;
        if (keys & plat::kMouseShift) return SelectBlock(anchor_.row, anchor_.column, current.row, current.column);
        anchor_ = current;
        return Clear();
    }
    if (kind == 0 && pressed_) {
        // Held down: the rectangle from the anchor to the cell under the pointer.
        if (current == anchor_) return Clear();
        return SelectBlock(anchor_.row, anchor_.column, current.row, current.column);
    }
    if (kind == 3) pressed_ = false;
    return false;
}

bool RectGestures::Escape(int key, int isKeyDown) {
    if (!isKeyDown || key != plat::kKeyEscape || !selection_.HasSelection()) return false;
    return Clear();
}

bool RectGestures::AfterNavigate(int key, int modifiers) {
    if (key == plat::kKeyReturn) return false;
    const TableCell current = Current();
    if (modifiers & plat::kMouseShift) {
        // The table has already moved here, so the anchor comes from the stored cell: Shift+Down
        // from (2, 1) selects rows 2 to 3.
        if (!selection_.HasSelection()) anchor_ = navigatedFrom_;
        return SelectBlock(anchor_.row, anchor_.column, current.row, current.column);
    }
    anchor_ = current;
    return false;
}
