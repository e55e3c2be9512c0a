// A grid document whose cells select as one rectangle, the base of the report and matrix
// windows: a press on a cell anchors there and clears the rectangle (Shift extends it from
// the anchor instead), a move with the button held spans the anchor and the cell under the
// pointer, Shift with the arrow keys extends from the anchor, Escape clears. A change
// between empty and not empty marks the menus for refresh.
#pragma once
#include <cstdint>

#include "framework/selection.h"
#include "framework/twod.h"

class ERectGridDocument : public ETwoDDisplayDocument, public ETableCells {
public:
    using ETwoDDisplayDocument::ETwoDDisplayDocument;

    // The selection: a rectangle of cells, empty when nothing is selected.
    ERectSelect selection{*this};
    // Select the cells from (r1, c1) to (r2, c2), corners in any order.
    void SelectBlock(std::int64_t r1, std::int64_t c1, std::int64_t r2, std::int64_t c2);
    void ClearSelection();

    int HandleMouse(int kind, int keys, std::int64_t point) override;
    int HandleCommandKey(int command, int key, int isKeyDown) override;
    void BeforeNavigate(int key, int isKeyDown) override;
    void AfterNavigate(int key, int isKeyDown) override;
    TableCell OwnerCurrentCell() override { return {Rows().current, Columns().current}; }

    // The toolbar buttons the grid windows share: 1 Save (an export), 2 Print, 3 Select
    // All, 4 Copy, 5 Copy as TeX, 6 Export; 0 for another button.
    int DoGridCommand(int button);

private:
    TableCell anchor_{};
    TableCell navigatedFrom_{};
    bool pressed_ = false;
};
