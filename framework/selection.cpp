/*
 * Turns click, Shift and clear gestures into changes of a selection model, and implements three
 * such models (one rectangle, a flag per cell, flags on list entries) beside the drag and
 * type-ahead state of a list. A gesture puts its model calls between BeginChange, which takes a
 * snapshot, and EndChange, which has the differences shown; CellState and RowState compare the
 * present selection with that snapshot. The anchor, end and state fields live on between gestures,
 * so a Shift extension builds on what the previous one left. A drag runs apart from this, from
 * TrackDrag to ButtonUp.
 */
#include "framework/selection.h"

#include <algorithm>

#include "framework/application.h"
#include "framework/itemlist.h"

bool CellInRange(std::int64_t a, std::int64_t b, std::int64_t cell) {
    return std::min(a, b) <= cell && cell <= std::max(a, b);
}

// Rows and columns are tested apart, so a and b may be any two opposite corners: between (5, 1)
// and (2, 4), cell (3, 2) is inside and (3, 5) is not.
bool CellInRange(const TableCell& a, const TableCell& b, const TableCell& cell) {
    return CellInRange(a.row, b.row, cell.row) && CellInRange(a.column, b.column, cell.column);
}

// ---- gestures ----

template <class Cell>
void EMultipleChoiceOf<Cell>::BeginChange() {
    // The snapshot must precede the first change of the model, because changed cells are found by
    // comparing with it. A second BeginChange within one gesture would hide what was changed
    // before it.
    TakeSnapshot();
    hadSelection = SelectedCount() > 0;
}

// OnSelectionEmptied runs here when the selection crosses between none and some, in either
// direction; going from 3 selected cells to 1 does not trigger it.
template <class Cell>
void EMultipleChoiceOf<Cell>::EndChange() {
    ShowChanges();
    hasSelection = SelectedCount() > 0;
    if (hasSelection != hadSelection) OnSelectionEmptied();
}

template <class Cell>
void EMultipleChoiceOf<Cell>::SelectCurrentOnly(bool clearOthers, bool noToggle) {
    BeginGesture();
    BeginChange();
    // Clearing comes before the toggle: once the model is cleared, a current cell that was
    // selected toggles back on, so clicking it does not lose it.
    if (clearOthers) this->SelectAll(0);
    this->GetCurrentCell(this->currentCell);
    if (!noToggle) this->ToggleCell(this->currentCell);
    this->anchor = this->end = this->currentCell;
    state = 1;
    EndChange();
    mode = 1;
}

template <class Cell>
void EMultipleChoiceOf<Cell>::ExtendSelection(bool clearOthers) {
    BeginGesture();
    BeginChange();
    if (clearOthers) this->SelectAll(0);
    if (state == 0) state = 1;
    this->GetCurrentCell(this->currentCell);
    // The old extension is taken back when its end falls outside the new one. With anchor 5 and
    // end 9, moving to 7 deselects 5 to 9 and then selects 5 to 7; moving from 7 to 9 just selects
    // 5 to 9. Both steps share one snapshot, so the intermediate state is not shown.
    if (state == 2 && !CellInRange(this->anchor, this->currentCell, this->end))
        this->SelectRange(this->anchor, this->end, 0);
    this->SelectRange(this->anchor, this->currentCell, mode);
    this->end = this->currentCell;
    state = 2;
    EndChange();
}

template <class Cell>
void EMultipleChoiceOf<Cell>::SelectWithModifiers(bool shift, bool control) {
    // With Shift, BeginGesture runs again inside ExtendSelection, and OnSelectionEmptied is called
    // at the end even if nothing changed. Overrides of both must bear repeated calls.
    BeginGesture();
    if (shift) ExtendSelection(!control);
    OnSelectionEmptied();
}

template <class Cell>
void EMultipleChoiceOf<Cell>::ClearSelection() {
    BeginGesture();
    BeginChange();
    this->SelectAll(0);
    state = 0;
    EndChange();
}

// The template bodies live in this source file, so other files can link to just the cell types
// instantiated here; another cell type needs its own line.
template class EMultipleChoiceOf<std::int64_t>;
template class EMultipleChoiceOf<TableCell>;

// ---- the drag ----

bool EDragDrop::TrackDrag(int kind, std::int64_t point) {
    // A press resets pendingClick, so a list that lets the press start a drag must set the flag
    // after this call, not before.
    if (kind == 1) {
        pressPoint = point;
        pendingClick = 0;
    }
    if (!dragEnabled || kind != 0) {
        activation = 1;
        return false;
    }
    // Only a press on the selection drags it; moves after another press are the list's.
    if (!dragging && (point == pressPoint || !pendingClick)) return false;
    if (!dragging) {
        dragging = 1;
        BeginDrag(pressPoint, point);
    }
    EApplication* app = EApplication::Instance();
    const bool taken = app && app->DragOver(dragKind, dragData, EEventZone::window, point);
    return taken || !handOn;
}

bool EDragDrop::FinishDrag() {
    if (!dragging) return false;
    EApplication* app = EApplication::Instance();
    // A kind of 0 skips the drop, but the drag still ends and the answer is still true.
    const int kind = StartItems();
    // The source is still dragging while the target takes the items: that is how the
    // target finds where they come from.
    if (app && kind != 0) app->DropDragged(kind, *this);
    dragging = 0;
    if (app) app->EndDragCursor();
    return true;
}

int EDragDrop::ButtonUp(int, std::int64_t) {
    // A finished drag swallows the click. Otherwise pendingClick is cleared before Click runs, so
    // a release arriving during Click cannot run it twice.
    if (!FinishDrag() && pendingClick) {
        pendingClick = 0;
        Click(pressKeys);
    }
    return 1;
}

// ---- type-ahead ----

int TypeAheadBuffer::AddKey(int key) {
    if (key == 8) {
        if (length_ > 0) text_[--length_] = 0;
        return 1;
    }
    if (key < 32 || key > 159) return 0;
    if (key == ' ' && length_ == 0) return 0;
    // The length stops at 30 and the buffer has 31 bytes, so the closing zero still fits at index
    // 30.
    if (length_ < kLimit) {
        text_[length_++] = static_cast<char>(key);
        text_[length_] = 0;
    }
    return 1;
}

// ---- the rectangle model ----

std::int64_t ERectSelect::RowCount() const {
    return empty || last.row < first.row ? 0 : last.row - first.row + 1;
}

std::int64_t ERectSelect::ColumnCount() const {
    return empty || last.column < first.column ? 0 : last.column - first.column + 1;
}

namespace {
bool InRect(const TableCell& first, const TableCell& last, std::int64_t row, std::int64_t column) {
    return first.row <= row && row <= last.row && first.column <= column && column <= last.column;
}
}  // namespace

int ERectSelect::CellState(std::int64_t row, std::int64_t column) const {
    const bool now = !empty && InRect(first, last, row, column);
    const bool before = InRect(snapshotFirst, snapshotLast, row, column);
    return now == before ? 0 : now ? 1 : 2;
}

void ERectSelect::TakeSnapshot() {
    // An empty selection is stored as (0, 0) to (-1, -1), where InRect finds no cell, so the
    // snapshot needs no empty flag of its own.
    if (empty) {
        snapshotFirst = {0, 0};
        snapshotLast = {-1, -1};
    } else {
        snapshotFirst = first;
        snapshotLast = last;
    }
}

bool ERectSelect::IsSelected(const TableCell& cell) {
    return !empty && InRect(first, last, cell.row, cell.column);
}

void ERectSelect::SelectRange(const TableCell& a, const TableCell& b, int select) {
    const TableCell low{std::min(a.row, b.row), std::min(a.column, b.column)};
    const TableCell high{std::max(a.row, b.row), std::max(a.column, b.column)};
    if (select) {
        first = low;
        last = high;
        empty = 0;
        return;
    }
    if (empty) return;
    // The model holds one rectangle: taking a range back moves a corner of the snapshot's
    // rectangle that the range covers to just past the range (a one-cell rectangle taken
    // back is empty).
    first = snapshotFirst;
    last = snapshotLast;
    if (InRect(low, high, snapshotFirst.row, snapshotFirst.column)) first = {high.row + 1, high.column + 1};
    if (InRect(low, high, snapshotLast.row, snapshotLast.column)) last = {low.row - 1, low.column - 1};
    if (last.row < first.row || last.column < first.column) empty = 1;
}

int ERectSelect::ToggleCell(const TableCell& cell) {
    const int now = IsSelected(cell) ? 0 : 1;
    SelectRange(cell, cell, now);
    return IsSelected(cell) ? 1 : 0;
}

void ERectSelect::SelectAll(int select) {
    TableCell a, b;
    owner_.GetTableRange(a, b);
    SelectRange(a, b, select);
    // A deselect in SelectRange restarts from the snapshot's rectangle and may leave part of it
    // standing, so the flag is set here whatever the result was.
    if (!select) empty = 1;
}

// ---- the flag model ----

void EScatteredSelect::Resize(std::int64_t rows, std::int64_t columns) {
    rowCount = std::max<std::int64_t>(0, rows);
    columnCount = std::max<std::int64_t>(0, columns);
    flags.assign(static_cast<size_t>(rowCount * columnCount), 0);
    selectedCount = 0;
}

int EScatteredSelect::CellState(std::int64_t row, std::int64_t column) const {
    if (row < 0 || column < 0 || row >= rowCount || column >= columnCount) return 0;
    const int f = flags[static_cast<size_t>(row + column * rowCount)] & 3;
    return f == 1 ? 1 : f == 2 ? 2 : 0;
}

void EScatteredSelect::TakeSnapshot() {
    // Copies bit 0 into bit 1: a flag becomes 0 or 3, both of which CellState reports as
    // unchanged.
    for (auto& f : flags) f = (f & 1) ? 3 : 0;
}

bool EScatteredSelect::IsSelected(const TableCell& cell) {
    if (cell.row < 0 || cell.column < 0 || cell.row >= rowCount || cell.column >= columnCount) return false;
    return flags[static_cast<size_t>(cell.row + cell.column * rowCount)] & 1;
}

// The one place that changes bit 0 of a single cell. It counts real changes alone, so
// selectedCount stays equal to the number of selected cells even when ranges overlap; cells
// outside the table are ignored.
void EScatteredSelect::SetCell(std::int64_t row, std::int64_t column, bool on) {
    if (row < 0 || column < 0 || row >= rowCount || column >= columnCount) return;
    std::uint8_t& f = flags[static_cast<size_t>(row + column * rowCount)];
    if (on && !(f & 1)) {
        f |= 1;
        ++selectedCount;
    } else if (!on && (f & 1)) {
        f &= static_cast<std::uint8_t>(~1);
        --selectedCount;
    }
}

void EScatteredSelect::SelectRange(const TableCell& a, const TableCell& b, int select) {
    const std::int64_t r0 = std::min(a.row, b.row), r1 = std::max(a.row, b.row);
    const std::int64_t c0 = std::min(a.column, b.column), c1 = std::max(a.column, b.column);
    if (onePerRow) {
        if (!select) return;
        // One cell a row, on the diagonal that joins the two corners.
        const std::int64_t direction = (a.row <= b.row) == (a.column <= b.column) ? 1 : -1;
        // From (1, 4) to (3, 2) the direction is -1 and the start column 4, so rows 1, 2 and 3 get
        // columns 4, 3 and 2. With more rows than columns the clamp keeps the remaining rows on
        // the last column reached.
        const std::int64_t startColumn = direction > 0 ? c0 : c1;
        for (std::int64_t r = r0; r <= r1; ++r) {
            const std::int64_t c = std::clamp(startColumn + direction * (r - r0), c0, c1);
            for (std::int64_t k = 0; k < columnCount; ++k) SetCell(r, k, k == c);
        }
        return;
    }
    if (onePerColumn) {
        if (!select) return;
        for (std::int64_t c = c0; c <= c1; ++c) {
            const std::int64_t r = std::min(r0 + (c - c0), r1);
            for (std::int64_t k = 0; k < rowCount; ++k) SetCell(k, c, k == r);
        }
        return;
    }
    for (std::int64_t c = c0; c <= c1; ++c)
        for (std::int64_t r = r0; r <= r1; ++r) SetCell(r, c, select != 0);
}

// In the one-per-row and one-per-column kinds SelectRange ignores a deselect, so a selected cell
// stays selected; the answer is therefore read back rather than assumed.
int EScatteredSelect::ToggleCell(const TableCell& cell) {
    SelectRange(cell, cell, IsSelected(cell) ? 0 : 1);
    return IsSelected(cell) ? 1 : 0;
}

void EScatteredSelect::SelectAll(int select) {
    // These kinds ignore clearing as well, so ClearSelection resets the state but leaves their
    // cells selected.
    if (onePerRow || onePerColumn) return;
    TableCell a, b;
    owner_.GetTableRange(a, b);
    SelectRange(a, b, select);
}

// ---- lists of entries ----

int ListEntryState(const EList& list, std::int64_t i) {
    if (i < 0 || i >= list.count) return 0;
    const int f = list.entries[static_cast<size_t>(i)].flags & 3;
    return f == 1 ? 1 : f == 2 ? 2 : 0;
}

void TakeListSnapshot(EList& list) {
    for (std::int64_t i = 0; i < list.count; ++i) {
        std::uint8_t& f = list.entries[static_cast<size_t>(i)].flags;
        f = (f & kItemSelected) ? kItemSelected | kItemWasSelected : 0;
    }
}

int ToggleListEntry(EList& list, std::int64_t i) {
    if (i < 0 || i >= list.count) return 0;
    const bool on = !(list.entries[static_cast<size_t>(i)].flags & kItemSelected);
    list.SetSelected(i, i, on ? 1 : 0);
    return on ? 1 : 0;
}

// ---- the row model ----

int ERowSelect::RowState(std::int64_t row) const {
    return ListEntryState(rows_, row);
}

void ERowSelect::ClearRows() {
    BeginChange();
    // Stops early once no row is selected, which relies on SetSelected keeping selectedCount up to
    // date.
    for (std::int64_t i = 0; i < rows_.count && rows_.selectedCount > 0; ++i) rows_.SetSelected(i, i, 0);
    state = 0;
    EndChange();
}

void ERowSelect::TakeSnapshot() {
    TakeListSnapshot(rows_);
}

std::int64_t ERowSelect::SelectedCount() {
    return rows_.selectedCount;
}

bool ERowSelect::IsSelected(const std::int64_t& row) {
    return row >= 0 && row < rows_.count && (rows_.entries[static_cast<size_t>(row)].flags & kItemSelected);
}

void ERowSelect::SelectRange(const std::int64_t& a, const std::int64_t& b, int select) {
    rows_.SetSelected(a, b, select);
}

int ERowSelect::ToggleCell(const std::int64_t& row) {
    return ToggleListEntry(rows_, row);
}

void ERowSelect::SelectAll(int select) {
    // Without the test an empty list would be handed the range 0 to -1.
    if (rows_.count > 0) rows_.SetSelected(0, rows_.count - 1, select);
}
