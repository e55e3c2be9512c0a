// The document that shows a grid of numbers (a matrix, a correlation table, a data
// table) in an editable table with header lines above the grid: activation with the
// focus box, the Edit menu state, finding a value and finding the largest or smallest
// value. And the placing of a document window in one cell of a grid laid over the frame's
// window area, which puts the input and output windows side by side or one above the
// other.
#pragma once
#include <cstdint>
#include <string>

#include "framework/tableedit.h"

// Display flags of a two-dimensional document.
inline constexpr unsigned kDisplayNoEditor = 1;        // no in-place editor
inline constexpr unsigned kDisplayEnterDown = 1 << 5;  // Enter moves down a row
inline constexpr unsigned kDisplayEnterRight = 1 << 6; // Enter moves right a column

class ETwoDDisplayDocument : public ETableEditDocument {
public:
    // withDone: a Done button beside the entry line; displayFlags as above (bits 1 to 4
    // are kept for the derived documents); selectionFlags those of a list.
    ETwoDDisplayDocument(int withDone, unsigned displayFlags, unsigned selectionFlags);

    // A cell was activated (Return or a double click in hybrid documents).
    virtual void ActivateCell(std::int64_t, std::int64_t) {}
    // The text of header line n (HeaderLineCount of them) shown above the grid.
    virtual void GetHeaderLine(int, std::string& text) { text.clear(); }
    virtual int HeaderLineCount() { return 0; }
    // 1 with the value when the cell holds a number; else -2 with the missing value.
    virtual int GetCellValue(std::int64_t row, std::int64_t column, double& value);

    void Resize(const ZoneRect& rect) override { SetTableViewRect(rect); }
    void UpdateMetrics() override;
    void Draw() override;
    void Find() override;
    void OnActivate() override;
    void OnDeactivate(EDocument* other) override;
    void UpdateEditMenu() override;

    // Moves to the first cell holding the largest (or smallest) number; equal extremes:
    // the first in walking order. Missing values are passed over; no number, no move.
    void FindExtreme(bool largest);
    // The first cell whose value equals the target within a relative 1e-12 (a missing
    // target finds a missing value): true with the cell when there is one.
    bool FindValue(double target, std::int64_t& row, std::int64_t& column);

    // Display bits 2, 1, 4 and 3, each its own value when set and 0 otherwise.
    int displayBit2 = 0, displayBit1 = 0, displayBit4 = 0, displayBit3 = 0;
    unsigned selectionFlags = 0;

private:
    // Walks the cells column by column, each column from its first row to its last.
    template <class Visit>
    void WalkCells(Visit visit);
    void MoveToCell(std::int64_t row, std::int64_t column);
};

// Places a document's window in cell (i, j) of a grid of n rows and m columns laid over
// the frame's window area, shown without being activated, one pixel inside the cell.
void TileWindowInGrid(EDocument& document, int i, int j, int n, int m);
// The rectangle (window order) of cell (i, j) of such a grid over an area.
WinRect GridCellRect(const WinRect& area, int i, int j, int n, int m);
