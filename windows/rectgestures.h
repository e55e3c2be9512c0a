// The gestures that select one rectangle of a grid's cells, shared by the report and
// matrix windows: a press on a cell anchors there and clears the rectangle (Shift extends
// it from the anchor instead), a move with the button held spans the anchor and the cell
// under the pointer, Shift with the arrow keys extends from the anchor, Escape clears.
#pragma once
#include <cstdint>

#include "framework/selection.h"
#include "framework/table.h"

class RectGestures {
public:
    RectGestures(ERectSelect& selection, ETable& table) : selection_(selection), table_(table) {}
    // The rectangle from (r1, c1) to (r2, c2), corners in any order, and repaints; true
    // when the rectangle was empty before (the menus then change).
    bool SelectBlock(std::int64_t r1, std::int64_t c1, std::int64_t r2, std::int64_t c2);
    // Nothing selected; true when something was.
    bool Clear();
    // After the table's own handling of a mouse event (kinds as ETable's): true when the
    // menus change.
    bool Mouse(int kind, int keys, std::int64_t point);
    // Escape: true when it cleared a rectangle.
    bool Escape(int key, int isKeyDown);
    void BeforeNavigate() { navigatedFrom_ = Current(); }
    // After a move by a key with the modifiers held then: true when the menus change.
    bool AfterNavigate(int key, int modifiers);

private:
    TableCell Current() { return {table_.Rows().current, table_.Columns().current}; }
    ERectSelect& selection_;
    ETable& table_;
    TableCell anchor_{};
    TableCell navigatedFrom_{};
    bool pressed_ = false;
};
