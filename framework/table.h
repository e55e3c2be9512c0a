// The framework's cell grid. A table has rows of one height, columns of their own widths,
// a band of column labels along the top and a band of row labels along the left, a current
// cell with its focus box, keyboard navigation, mouse moves with automatic scrolling, and
// paints only the cells that meet the update rectangle. It stores no cell contents: a
// derived class answers the dimensions, the column widths and the text and format of every
// label and cell.
//
// The horizontal axis counts columns, the vertical one rows (Part of every window: the
// shared scroll axes). Rectangles are in zone order (top, left, bottom, right); a cell's
// table rectangle is placed in the window by the data area's corner less the pixels of
// the rows and columns scrolled away.
#pragma once
#include <cstdint>
#include <string>

#include "framework/scroll.h"

// How a cell's text is drawn.
inline constexpr int kSpanNone = -32764;      // the text stays in its column
inline constexpr int kSpanToViewEnd = -999;   // the text runs to the view's right edge

// Border bits of a cell.
inline constexpr int kBorderBottom = 1;
inline constexpr int kBorderLeft = 2;
inline constexpr int kBorderRight = 4;
inline constexpr int kBorderTop = 8;

// What GetCellText answers besides the text: the format a cell is drawn in. The record
// starts each paint as selected 0, decimals 0, borders 0 and spanEnd kSpanNone; borders
// is reset before each cell, borders and spanEnd before each row label; the rest keeps
// what the previous call left, so GetCellText sets every member it relies on.
struct CellFormat {
    std::int64_t reserved = 0;
    int selected = 0;
    int alignment = 0;  // 0 left, 1 right, 2 centred, 5 on the decimal point
    int decimals = 0;
    int borders = 0;
    int spanEnd = kSpanNone;  // else the last column the text may cover
};

// GetCellText's answers.
inline constexpr int kCellLabelColours = 0;   // drawn in label colours
inline constexpr int kCellOrdinary = 1;
inline constexpr int kCellEmpty = -2;         // empty, in label colours
// Any other negative answer: not drawn at all (covered by a neighbour's spanning text).

class ETable;

// The horizontal axis of a table: its positions are columns of different widths, measured
// one by one.
class HTableScroll : public virtual HViewScroll {
public:
    std::int64_t PageBackSize(std::int64_t a) override;
    std::int64_t PageForwardSize(std::int64_t a) override;
    std::int64_t PositionsToPixels(std::int64_t n) override;
    std::int64_t PixelDistance(std::int64_t a, std::int64_t b) override;

protected:
    virtual ETable& Table() = 0;
};

class VTableScroll : public virtual VViewScroll {};

class ETable : public HTableScroll, public VTableScroll, public virtual EEventHandler {
public:
    ETable();
    ~ETable() override = default;
    ETable(const ETable&) = delete;
    ETable& operator=(const ETable&) = delete;

    HViewScroll& Columns() { return *this; }
    VViewScroll& Rows() { return *this; }

    // Lays the table out in a rectangle (zone order) and reads its dimensions again.
    virtual void SetTableViewRect(const ZoneRect& rect);
    // After the contents changed their size: the axes' extents and the scroll bars.
    void UpdateExtents();

    // The table's own operations.
    virtual ZoneRect CellRect(std::int64_t row, std::int64_t column);
    // y (x) from the data area's top (left); -1 above (left of) it, -2 past the last row
    // (column).
    virtual std::int64_t RowAtPoint(int y);
    virtual std::int64_t ColumnAtPoint(int x);
    virtual void NotifyEditor() {}
    virtual void StartEditing() {}
    virtual ZoneRect CurrentCellRect() { return CellRect(Rows().current, Columns().current); }
    virtual int TopMargin() { return topMargin; }
    // The colour kind of a cell (0 window, 1 button face, 2 highlight).
    virtual int CellColourKind(int selected, int textResult);
    virtual void AdjustFocusBox(WinRect&) {}
    virtual int ShouldDrawCell(const WinRect&) { return 1; }
    virtual void ValidatePainted(const ZoneRect*) {}
    // Makes a cell current (mode is handed to CanMoveTo); 0 when the move was refused.
    virtual int SetCurrentCell(std::int64_t row, std::int64_t column, int mode);
    // 1 newly selected, 2 newly deselected since the last snapshot, 0 unchanged.
    virtual int SelectionChangeAt(std::int64_t, std::int64_t) { return 0; }
    virtual void GetDimensions(std::int64_t& rows, std::int64_t& columns) { rows = columns = 0; }
    virtual int GetCellText(std::int64_t row, std::int64_t column, std::string& text, CellFormat& format) = 0;
    virtual int GetColumnLabel(std::int64_t, std::string& text, int& alignment) {
        text.clear();
        alignment = 1;
        return 0;
    }
    virtual int ColumnWidth(std::int64_t) { return 0; }
    // The pixel width a text starting in column may take.
    virtual int SpanWidth(std::int64_t column, int spanEnd);
    virtual int ColumnHeaderHeight() { return static_cast<int>(Rows().pixelsPerUnit); }
    virtual int GetRowLabel(std::int64_t, std::string& text, int& alignment) {
        text.clear();
        alignment = 1;
        return 0;
    }
    virtual int RowLabelWidth() { return 0; }
    virtual int RowHeight(std::int64_t) { return static_cast<int>(Rows().pixelsPerUnit); }
    virtual int HandleNavigationKey(int message, int key, int isKeyDown);
    // Non-zero consumes a navigation command before the table acts on it.
    virtual int HandleCommandKey(int, int, int) { return 0; }
    virtual int OnEscape() { return 0; }
    virtual void BeforeNavigate(int, int) {}
    virtual void AfterNavigate(int, int) {}
    virtual int CanMoveTo(std::int64_t row, std::int64_t column, int mode);
    // Non-zero makes the table ignore a mouse event.
    virtual int PreviewMouse(int, int, std::int64_t) { return 0; }

    // Zone operations.
    int HandleKey(int message, int key, int isKeyDown) override { return HandleNavigationKey(message, key, isKeyDown); }
    int HandleMouse(int kind, int keys, std::int64_t point) override;
    void HandleHScroll(int code, std::int64_t position) override { Columns().HandleScrollCode(code, position); }
    void HandleVScroll(int code, std::int64_t position) override { Rows().HandleScrollCode(code, position); }
    void Paint() override;
    void Draw() override { Paint(); }
    void UpdateMetrics() override;
    bool GetFocusBox(WinRect& box) override;
    bool GetPreviousFocusBox(WinRect& box) override;

    // Geometry.
    // The cell under a point relative to the data area: 0 when above the rows or past them
    // (row then holds RowAtPoint's answer), 1 when a column is under it too.
    int CellAtPoint(std::int64_t point, std::int64_t& row, std::int64_t& column);
    bool CellRectInView(const ZoneRect& rect) const;
    bool CellInsideView(const ZoneRect& rect) const;
    // The cell placed in the window relative to the data area's corner, and whether it
    // lies wholly inside it.
    bool CellRectInWindow(std::int64_t row, std::int64_t column, ZoneRect& out);
    // The cell placed in the window (zone order).
    ZoneRect PlacedCellRect(std::int64_t row, std::int64_t column);
    void InvalidateCell(std::int64_t row, std::int64_t column);
    // Every visible cell whose selection changed since the last snapshot.
    void InvalidateFlaggedCells();
    void InvalidateDataArea();
    // Walking left (right) from column a: the last column reached that still fits in the
    // view together with the ones passed.
    std::int64_t FirstFittingColumn(std::int64_t a);
    std::int64_t LastVisibleColumn(std::int64_t a);
    // The widths of the columns from min(a, b) to max(a, b) - 1, negative when b < a.
    std::int64_t SumColumnWidths(std::int64_t a, std::int64_t b);
    void DrawRowLabel(int line, const std::string& text);
    void InvalidateFirstLine();
    void InvalidateAll();

    int reserved0 = 0;
    int rowHeight = 0;
    int linesPerRow = 1;
    int charWidth = 0;
    int topMargin = 0;
    int charWidth2 = 0;
    ZoneRect tableRect;
    ZoneRect fullRect;
    ZoneRect dataRect;
    int derivedFlag = 1;
    int derivedValue = 0;
    // What Enter does: 0 nothing, 1 moves down a row, 2 moves right a column.
    int enterDirection = 0;

protected:
    ETable& Table() override { return *this; }
    // Keeps the new current cell visible after a move from (oldRow, oldColumn).
    void ScrollToCurrent(std::int64_t oldRow, std::int64_t oldColumn);
    // Draws one cell (zone order) with its text and format.
    void DrawCell(const ZoneRect& rect, int colourKind, const CellFormat& format, const std::string& text);
    // The pixels scrolled away above and left of the data area.
    int ScrolledX();
    int ScrolledY();

private:
    void ComputeDataRect();
    void PaintArea(const ZoneRect& update);
    void UpdateAxisExtent(EViewScroll& axis, std::int64_t last);
};
