/*
 * Gives a grid document its rectangular selection and its shared toolbar commands. The base class
 * handles an event first, then the overrides read the current cell and span it with anchor_
 * through SelectBlock or ClearSelection. Those two repaint the data area and set menusDirty when
 * the selection starts or stops being empty. BeforeNavigate must precede AfterNavigate, which may
 * take its anchor from the stored cell.
 */
#include "windows/rectgrid.h"

#include <algorithm>

#include "platform/gui/docwindow.h"
#include "platform/gui/win.h"

void ERectGridDocument::SelectBlock(std::int64_t r1, std::int64_t c1, std::int64_t r2, std::int64_t c2) {
    const bool had = selection.HasSelection();
    selection.first = {std::min(r1, r2), std::min(c1, c2)};
    selection.last = {std::max(r1, r2), std::max(c1, c2)};
    selection.empty = 0;
    InvalidateDataArea();
    if (!had) menusDirty = 1;
}

void ERectGridDocument::ClearSelection() {
    if (!selection.HasSelection()) return;
    selection.empty = 1;
    selection.first = {0, 0};
    selection.last = {-1, -1};
    InvalidateDataArea();
    menusDirty = 1;
}

int ERectGridDocument::HandleMouse(int kind, int keys, std::int64_t point) {
    // The base class goes first because it may move the current cell, and the code below needs the
    // cell as it is after the event.
    const int used = ETwoDDisplayDocument::HandleMouse(kind, keys, point);
    const TableCell current = OwnerCurrentCell();
    if (kind == 1) {
        std::int64_t row = 0, column = 0;
        if (!CellAtPoint(point, row, column)) return used;
        pressed_ = true;
        if (keys & plat::kMouseShift) {
            SelectBlock(anchor_.row, anchor_.column, current.row, current.column);
        } else {
            anchor_ = current;
            ClearSelection();
        }
    } else if (kind == 0 && pressed_) {
        // Held down: the rectangle from the anchor to the cell under the pointer.
        if (current == anchor_) ClearSelection();
        else SelectBlock(anchor_.row, anchor_.column, current.row, current.column);
    } else if (kind == 3) {
        pressed_ = false;
    }
    return used;
}

int ERectGridDocument::HandleCommandKey(int, int key, int isKeyDown) {
    if (!isKeyDown || key != plat::kKeyEscape || !selection.HasSelection()) return 0;
    ClearSelection();
    return 1;
}

void ERectGridDocument::BeforeNavigate(int, int) { navigatedFrom_ = OwnerCurrentCell(); }

void ERectGridDocument::AfterNavigate(int key, int) {
    // Return leaves both the anchor and the rectangle as they were.
    if (key == plat::kKeyReturn) return;
    plat::DocumentWindow* w = EEventZone::window;
    const TableCell current = OwnerCurrentCell();
    // Without a window the modifiers can't be read, so the move counts as one without Shift and
    // just sets the anchor.
    if (w && (w->EventModifiers() & plat::kMouseShift)) {
        if (!selection.HasSelection()) anchor_ = navigatedFrom_;
        SelectBlock(anchor_.row, anchor_.column, current.row, current.column);
    } else {
        anchor_ = current;
    }
}

int ERectGridDocument::DoGridCommand(int button) {
    switch (button) {
        case 1:
        case 6: Export(); return 1;
        case 2: Print(); return 1;
        case 3: SelectAll(); return 1;
        case 4: Copy(); return 1;
        case 5: CopySpecial(); return 1;
        default: return 0;
    }
}
