// The selection machinery lists and tables share. A selection model says which cells are
// selected (a cell is a line number in lists, a row and a column in tables); the
// multiple-choice part on top of it turns the user's gestures into changes of the model:
// a click anchors there and clears the rest unless Ctrl is held, Shift extends from the
// anchor, Space toggles, and after each gesture only the cells whose state changed since
// the snapshot taken at its start are repainted. The drag part receives the mouse
// gestures of a list or table and may start a drag of its selected items into another
// document. The type-ahead buffer lets a list jump to an entry by its first letters.
#pragma once
#include <cstdint>
#include <vector>

#include "framework/zone.h"

class EList;

struct TableCell {
    std::int64_t row = 0;
    std::int64_t column = 0;
    bool operator==(const TableCell&) const = default;
};

// Whether a cell lies between two others, in either order (in both coordinates for table
// cells).
bool CellInRange(std::int64_t a, std::int64_t b, std::int64_t cell);
bool CellInRange(const TableCell& a, const TableCell& b, const TableCell& cell);

// The model interface: which cells are selected, and the three cells of a gesture.
template <class Cell>
class ESelectCellsOf {
public:
    virtual ~ESelectCellsOf() = default;
    // The owner's current cell (a list's current line, a table's current row and column).
    virtual void GetCurrentCell(Cell&) {}
    virtual bool IsSelected(const Cell&) { return false; }
    virtual void SelectAll(int /*select*/) {}
    virtual void SelectRange(const Cell&, const Cell&, int /*select*/) {}
    // Answers the cell's new state.
    virtual int ToggleCell(const Cell&) { return 0; }

    Cell anchor{};
    Cell end{};
    Cell currentCell{};
};
using ESelectCellsInteger = ESelectCellsOf<std::int64_t>;
using ESelectCellsTable = ESelectCellsOf<TableCell>;

class ENavigator {
public:
    virtual ~ENavigator() = default;
    // Told at the start of every selection gesture.
    virtual void BeginGesture() {}
};

// The user's gestures over a model.
template <class Cell>
class EMultipleChoiceOf : public virtual ESelectCellsOf<Cell>, public virtual ENavigator {
public:
    // Remembers the selection before a change.
    virtual void TakeSnapshot() {}
    // Repaints what changed since the snapshot.
    virtual void ShowChanges() {}
    // The selection went from empty to not empty, or back.
    virtual void OnSelectionEmptied() {}
    virtual std::int64_t SelectedCount() { return 0; }

    void BeginChange();
    void EndChange();
    // The current cell alone is the gesture: the others cleared when asked, the current
    // one toggled unless noToggle; it becomes the anchor.
    void SelectCurrentOnly(bool clearOthers, bool noToggle);
    // Shift: from the anchor to the current cell; a shrinking or crossing extension first
    // takes back what it selected before.
    void ExtendSelection(bool clearOthers);
    // After a keyboard move: Shift extends (Ctrl keeps the other selected cells); without
    // Shift the selection stays.
    void SelectWithModifiers(bool shift, bool control);
    // Nothing selected, no anchor.
    void ClearSelection();

    // The select flag extensions hand to SelectRange (1 select, 0 deselect).
    int mode = 1;
    // 0 no anchor yet, 1 anchor set, 2 extending.
    int state = 0;
    int hasSelection = 0;
    int hadSelection = 0;
};
using EMultipleChoice = EMultipleChoiceOf<std::int64_t>;

// The drag part of a list or table: it receives the mouse gestures, remembers the press,
// and on moves away from it drags the selected items over the documents under the
// pointer; on release the document that accepted them receives them one by one.
class EDragDrop : public virtual EEventZone {
public:
    // Selects at the current cell with the mouse key state of the gesture.
    virtual void SelectWithKeys(int /*keyFlags*/) {}
    // The press counted as a click: no drag followed it.
    virtual void Click(int keyFlags) { SelectWithKeys(keyFlags); }
    virtual void BeginDrag(std::int64_t /*from*/, std::int64_t /*to*/) {}
    // Restarts the walk over the dragged items; answers the drag kind, 0 when there is
    // nothing to drop.
    virtual int StartItems() { return 0; }
    // The next dragged item; false at the end.
    virtual bool NextItem(std::uint64_t&) { return false; }
    virtual void DragFinished() {}

    // A mouse event (kinds: 0 move with the button held, 1 press, 2 double click, 3
    // release) at a packed point of the zone's window; true when the drag used it.
    bool TrackDrag(int kind, std::int64_t point);
    // The release: ends a drag, or runs a pending click.
    int ButtonUp(int kind, std::int64_t point);
    // True when a drag was going on.
    bool FinishDrag();

    // What the targets are told the dragged items come from.
    const void* dragData = nullptr;
    int dragEnabled = 0;
    int dragging = 0;
    // When 0, a move that found no target still counts as used.
    int handOn = 0;
    // Set by the list when the press landed on its selection: it counts as a click on
    // release when no drag follows, and only such a press starts a drag.
    int pendingClick = 0;
    int pressKeys = 0;
    // 1 after every event that is not a drag move, 2 after an activation (a double click
    // on the current line, Return where double clicks count), 0 after other keys.
    int activation = 0;
    std::int64_t pressPoint = 0;
    int dragKind = 0;
    int acceptsDoubleClicks = 0;
    int selectionEnabled = 0;
    int toggleOnClick = 0;
};

// Jumping to an entry by its first letters: up to 30 characters.
class TypeAheadBuffer {
public:
    static constexpr int kLimit = 30;
    // Backspace removes the last character; a character from 32 to 159 is appended while
    // there is room (the answer is 1 also when full); a space is refused on an empty text;
    // other keys answer 0.
    int AddKey(int key);
    void Clear() { length_ = 0; text_[0] = 0; }
    const char* Text() const { return text_; }
    int Length() const { return length_; }

private:
    char text_[kLimit + 1] = {};
    int length_ = 0;
};

// The table's side of the table models: its range of cells and its current cell.
class ETableCells {
public:
    virtual ~ETableCells() = default;
    virtual void GetTableRange(TableCell& first, TableCell& last) = 0;
    virtual TableCell OwnerCurrentCell() = 0;
};

// The rectangle model: one rectangle of cells (matrix, report and dialog tables).
class ERectSelect : public EMultipleChoiceOf<TableCell> {
public:
    explicit ERectSelect(ETableCells& owner) : owner_(owner) {}
    std::int64_t RowCount() const;
    std::int64_t ColumnCount() const;
    bool HasSelection() const { return !empty; }
    // 1 newly selected since the snapshot, 2 newly deselected, 0 unchanged.
    int CellState(std::int64_t row, std::int64_t column) const;

    void TakeSnapshot() override;
    std::int64_t SelectedCount() override { return RowCount(); }
    bool IsSelected(const TableCell& cell) override;
    void SelectRange(const TableCell& a, const TableCell& b, int select) override;
    int ToggleCell(const TableCell& cell) override;
    void SelectAll(int select) override;
    void GetCurrentCell(TableCell& cell) override { cell = owner_.OwnerCurrentCell(); }

    // first row, first column, last row, last column
    TableCell snapshotFirst{0, 0}, snapshotLast{-1, -1};
    TableCell first{0, 0}, last{-1, -1};
    int empty = 1;

private:
    ETableCells& owner_;
};

// The flag model: a flag per cell; made with kind 1 it holds one selected cell a row,
// with kind 2 one a column.
class EScatteredSelect : public EMultipleChoiceOf<TableCell> {
public:
    EScatteredSelect(ETableCells& owner, int kind) : onePerRow(kind == 1), onePerColumn(kind == 2), owner_(owner) {}
    // Sets the counts; every cell unselected.
    void Resize(std::int64_t rows, std::int64_t columns);
    bool HasSelection() const { return selectedCount != 0; }
    int CellState(std::int64_t row, std::int64_t column) const;

    void TakeSnapshot() override;
    std::int64_t SelectedCount() override { return selectedCount; }
    bool IsSelected(const TableCell& cell) override;
    void SelectRange(const TableCell& a, const TableCell& b, int select) override;
    int ToggleCell(const TableCell& cell) override;
    void SelectAll(int select) override;
    void GetCurrentCell(TableCell& cell) override { cell = owner_.OwnerCurrentCell(); }

    // One byte a cell, (r, c) at r + c * rowCount: bit 0 selected, bit 1 selected at the
    // snapshot.
    std::vector<std::uint8_t> flags;
    std::int64_t rowCount = 0;
    std::int64_t columnCount = 0;
    std::int64_t selectedCount = 0;
    const bool onePerRow;
    const bool onePerColumn;

private:
    void SetCell(std::int64_t row, std::int64_t column, bool on);
    ETableCells& owner_;
};

// The row model: whole rows, a flag an entry of a list with one entry a row.
class ERowSelect : public EMultipleChoiceOf<std::int64_t> {
public:
    explicit ERowSelect(EList& rows) : rows_(rows) {}
    // 1 newly selected since the snapshot, 2 newly deselected, 0 unchanged (also for a
    // row beyond the entries).
    int RowState(std::int64_t row) const;
    int ToggleRow(std::int64_t row) { return ToggleCell(row); }
    // Escape: every row unselected, the anchor forgotten.
    void ClearRows();

    void TakeSnapshot() override;
    std::int64_t SelectedCount() override;
    bool IsSelected(const std::int64_t& row) override;
    void SelectRange(const std::int64_t& a, const std::int64_t& b, int select) override;
    int ToggleCell(const std::int64_t& row) override;
    void SelectAll(int select) override;

private:
    EList& rows_;
};

// The change state of an entry of a list from its flags: 1 newly selected, 2 newly
// deselected, 0 unchanged; and the snapshot that makes every state 0.
int ListEntryState(const EList& list, std::int64_t i);
void TakeListSnapshot(EList& list);
// Toggles an entry; answers its new state (0 beyond the list).
int ToggleListEntry(EList& list, std::int64_t i);
