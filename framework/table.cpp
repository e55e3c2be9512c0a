/*
 * Lays out a scrolling table of cells, moves its current cell by keyboard and mouse, and paints
 * it. SetTableViewRect splits the given area into a view rectangle for each axis, and their
 * intersection, dataRect, is where the cells lie; hit testing, visibility tests and painting all
 * measure from it. Keys and mouse both lead to SetCurrentCell, which records the old cell, scrolls
 * the new one into view and invalidates what scrolling uncovered. Paint later draws the update
 * area through PaintArea and DrawCell. Page sizes and extents depend on the view rectangles, so
 * these must be set before scrolling works properly.
 */
#include "framework/table.h"

#include <QPainter>
#include <algorithm>

#include "platform/gui/docwindow.h"
#include "platform/gui/guicall.h"

namespace {

// Right and bottom edges lie outside a rectangle, so one that ends at 10 and one that starts at 10
// do not meet.
bool Meets(const ZoneRect& a, const ZoneRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// ZoneRect lists top, left, bottom, right, whereas WinRect lists left, top, right, bottom. The
// result is a proper rectangle just when the two meet, so callers test that first.
ZoneRect Intersection(const ZoneRect& a, const ZoneRect& b) {
    return {std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom), std::min(a.right, b.right)};
}

// Navigation commands of the key table.
enum Command { kUp = 1, kDown, kLeft, kRight, kPageUp, kPageDown, kHome, kEnd, kPageRight, kPageLeft, kEnter, kEscape, kSpace };

// Commands start at 1, which leaves 0 free to mean that the key is not a navigation key.
int CommandOfKey(int key) {
    switch (key) {
        case plat::kKeyEnd: return kEnd;
        case plat::kKeyDown: return kDown;
        case plat::kKeyPageDown: return kPageDown;
        case plat::kKeyLeft: return kLeft;
        case plat::kKeyRight: return kRight;
        case plat::kKeyHome: return kHome;
        case plat::kKeyUp: return kUp;
        case plat::kKeyPageUp: return kPageUp;
        case plat::kKeyReturn: return kEnter;
        case plat::kKeyEscape: return kEscape;
        case plat::kKeySpace: return kSpace;
        default: return 0;
    }
}

}  // namespace

// ---- the horizontal axis ----

std::int64_t HTableScroll::PageBackSize(std::int64_t a) {
    return a - Table().FirstFittingColumn(a - 1);
}

std::int64_t HTableScroll::PageForwardSize(std::int64_t a) {
    return std::max<std::int64_t>(Table().LastVisibleColumn(a) - a + 1, 0);
}

// Columns differ in width, so n positions have no fixed size: the answer is the width of the first
// n columns counted from column 0.
std::int64_t HTableScroll::PositionsToPixels(std::int64_t n) {
    return Table().SumColumnWidths(0, n);
}

std::int64_t HTableScroll::PixelDistance(std::int64_t a, std::int64_t b) {
    return Table().SumColumnWidths(a, b);
}

// ---- the table ----

ETable::ETable() {
    for (EScrollObject* axis : {static_cast<EScrollObject*>(&Columns()), static_cast<EScrollObject*>(&Rows())}) {
        axis->first = axis->last = axis->top = axis->lastTop = axis->page = 0;
        // The step must not be 0, because UpdateAxisExtent divides by it.
        axis->step = 1;
    }
    Columns().current = Columns().previous = 0;
    Rows().current = Rows().previous = 0;
}

// Adds the widths from the smaller index up to but not including the larger one, negative when b
// lies before a. With widths 50, 60 and 70, (1, 3) gives 130, (3, 1) gives -130 and equal indices
// give 0.
std::int64_t ETable::SumColumnWidths(std::int64_t a, std::int64_t b) {
    const std::int64_t from = std::min(a, b), to = std::max(a, b);
    std::int64_t sum = 0;
    for (std::int64_t c = from; c < to; ++c) sum += ColumnWidth(c);
    return b < a ? -sum : sum;
}

// Walks left from column a while whole columns still fit; a column that fills the room exactly
// still fits. The answer a + 1 means none fits or a is out of range, which makes PageBackSize 0.
std::int64_t ETable::FirstFittingColumn(std::int64_t a) {
    HViewScroll& h = Columns();
    if (a < h.first || a > h.last) return a + 1;
    const int room = h.viewRect.right - h.viewRect.left;
    std::int64_t used = 0, result = a + 1;
    for (std::int64_t c = a; c >= h.first; --c) {
        used += ColumnWidth(c);
        if (used > room) break;
        result = c;
    }
    return result;
}

// The mirror of FirstFittingColumn, walking right from a. The answer a - 1 means none fits, so the
// count LastVisibleColumn(a) - a + 1 comes out as 0.
std::int64_t ETable::LastVisibleColumn(std::int64_t a) {
    HViewScroll& h = Columns();
    if (a < h.first || a > h.last) return a - 1;
    const int room = h.viewRect.right - h.viewRect.left;
    std::int64_t used = 0, result = a - 1;
    for (std::int64_t c = a; c <= h.last; ++c) {
        used += ColumnWidth(c);
        if (used > room) break;
        result = c;
    }
    return result;
}

int ETable::SpanWidth(std::int64_t column, int spanEnd) {
    if (spanEnd == kSpanToViewEnd) return Columns().viewRect.right;
    if (spanEnd == kSpanNone || spanEnd < column) return ColumnWidth(column);
    // The end column belongs to the span, hence the + 1: column 2 with span end 4 covers columns
    // 2, 3 and 4.
    return static_cast<int>(SumColumnWidths(column, static_cast<std::int64_t>(spanEnd) + 1));
}

// Gives the cell's place in the unscrolled table, with cell (0, 0) at the origin. The top is the
// row number times this row's height, so the layout relies on all rows being equally high.
ZoneRect ETable::CellRect(std::int64_t row, std::int64_t column) {
    ZoneRect r;
    const int h = RowHeight(row);
    r.top = static_cast<int>(row * h);
    r.bottom = r.top + h;
    r.left = static_cast<int>(SumColumnWidths(0, column));
    r.right = r.left + ColumnWidth(column);
    return r;
}

int ETable::ScrolledX() {
    return static_cast<int>(SumColumnWidths(0, Columns().top));
}

int ETable::ScrolledY() {
    return static_cast<int>(Rows().top * RowHeight(Rows().top));
}

// Shifts the cell so that the top row and leftmost scrolled column land at the corner of dataRect.
// With top row 10, height 20 and dataRect.top 30, row 12 starts at 240 - 200 + 30 = 70.
ZoneRect ETable::PlacedCellRect(std::int64_t row, std::int64_t column) {
    ZoneRect r = CellRect(row, column);
    const int dx = dataRect.left - ScrolledX(), dy = dataRect.top - ScrolledY();
    return {r.top + dy, r.left + dx, r.bottom + dy, r.right + dx};
}

// Takes y relative to dataRect.top and uses up row heights from the top row on: with top row 10
// and height 20, y = 45 leaves 25, 5 and -15, so the answer is row 12. Above the data it answers
// -1, past the last row -2.
std::int64_t ETable::RowAtPoint(int y) {
    if (y < 0) return -1;
    VViewScroll& v = Rows();
    for (std::int64_t r = v.top; r <= v.last; ++r) {
        y -= RowHeight(r);
        if (y < 0) return r;
    }
    return -2;
}

std::int64_t ETable::ColumnAtPoint(int x) {
    if (x < 0) return -1;
    HViewScroll& h = Columns();
    for (std::int64_t c = h.top; c <= h.last; ++c) {
        x -= ColumnWidth(c);
        if (x < 0) return c;
    }
    return -2;
}

// Row and column are valid just when the answer is 1. On 0 the row may hold -1 or -2, and the
// column is left untouched if the row already failed.
int ETable::CellAtPoint(std::int64_t point, std::int64_t& row, std::int64_t& column) {
    row = RowAtPoint(plat::PointY(point) - dataRect.top);
    if (row < 0) return 0;
    column = ColumnAtPoint(plat::PointX(point) - dataRect.left);
    return column >= 0 ? 1 : 0;
}

// True for a cell that shows even in part; CellInsideView asks for the whole cell. Painting uses
// the first test and scrolling the second.
bool ETable::CellRectInView(const ZoneRect& rect) const {
    return Meets(rect, dataRect);
}

bool ETable::CellInsideView(const ZoneRect& rect) const {
    return rect.top >= dataRect.top && rect.left >= dataRect.left && rect.bottom <= dataRect.bottom &&
           rect.right <= dataRect.right;
}

// The rectangle is measured from the corner of dataRect and is filled in even when the answer is
// false, which means the cell is not wholly in view.
bool ETable::CellRectInWindow(std::int64_t row, std::int64_t column, ZoneRect& out) {
    const ZoneRect placed = PlacedCellRect(row, column);
    out = {placed.top - dataRect.top, placed.left - dataRect.left, placed.bottom - dataRect.top,
           placed.right - dataRect.left};
    return CellInsideView(placed);
}

int ETable::CellColourKind(int selected, int textResult) {
    // An empty cell keeps the button colours even when it is selected, so this test must come
    // before the highlight.
    if (textResult == kCellEmpty) return kCellButton;
    if (selected) return kCellHighlight;
    return textResult == kCellOrdinary ? kCellNormal : kCellButton;
}

void ETable::ComputeDataRect() {
    const ZoneRect& h = Columns().viewRect;
    const ZoneRect& v = Rows().viewRect;
    dataRect = {std::max(h.top, v.top), std::max(h.left, v.left), std::min(h.bottom, v.bottom),
                std::min(h.right, v.right)};
}

// lastTop is the top position at which the last cell just fits. With first 0, last 99, step 1 and
// 10 cells fitting it is (1 + 99 - 10) / 1 = 90, so 90 to 99 show. SetExtent has to come first,
// because measuring the last page of columns checks against the axis's last index.
void ETable::UpdateAxisExtent(EViewScroll& axis, std::int64_t last) {
    axis.SetExtent(last);
    axis.lastTop = axis.first + axis.step * ((axis.step + axis.last - axis.first - axis.PageBackSize(axis.last + 1)) / axis.step);
    // When all cells fit, the formula falls below first; raising it also keeps the bounds of the
    // clamp below in order, as std::clamp requires.
    if (axis.lastTop < axis.first) axis.lastTop = axis.first;
    const std::int64_t top = std::clamp(axis.top, axis.first, axis.lastTop);
    if (top != axis.top) axis.ScrollBy(axis.top, top);
    else axis.UpdateScrollBar();
}

void ETable::UpdateExtents() {
    std::int64_t rows = 0, columns = 0;
    GetDimensions(rows, columns);
    UpdateAxisExtent(Rows(), rows - 1);
    UpdateAxisExtent(Columns(), columns - 1);
    // The current cell stays inside the table.
    Rows().current = std::clamp(Rows().current, Rows().first, std::max(Rows().first, Rows().last));
    // An empty table gives a last index of -1, below first, so the upper bound is raised to first
    // to keep the clamp valid.
    Columns().current = std::clamp(Columns().current, Columns().first, std::max(Columns().first, Columns().last));
}

void ETable::SetTableViewRect(const ZoneRect& rect) {
    tableRect = rect;
    tableRect.top += TopMargin();
    Rows().pixelsPerUnit = linesPerRow * rowHeight;
    // Column labels stay in the horizontal view and row labels in the vertical one; each axis cuts
    // off just the labels of the other. Intersecting both in ComputeDataRect removes the two
    // bands.
    ZoneRect h = tableRect, v = tableRect;
    h.left += RowLabelWidth();
    v.top += ColumnHeaderHeight();
    Columns().viewRect = h;
    Rows().viewRect = v;
    Columns().viewExtent = h.right - h.left;
    Rows().viewExtent = v.bottom - v.top;
    std::int64_t rows = 0, columns = 0;
    GetDimensions(rows, columns);
    // The extents are set before the page sizes, since LastVisibleColumn looks no further than the
    // axis's last column.
    Rows().SetExtent(rows - 1);
    Columns().SetExtent(columns - 1);
    fullRect = tableRect;
    Columns().page = LastVisibleColumn(0) + 1;
    // At least 1 pixel, so a height of 0 cannot cause a division by zero. The page counts whole
    // rows: 205 pixels at 20 a row give 10.
    const int rowPixels = std::max(1, RowHeight(0));
    Rows().page = std::max(0, v.bottom - v.top) / rowPixels;
    ComputeDataRect();
    pending = shown ? pending : 2;
    shown = 1;
    UpdateExtents();
    NotifyEditor();
}

// Refuses the cell that is already current, so SetCurrentCell then answers 0 without touching
// previous or scrolling.
int ETable::CanMoveTo(std::int64_t row, std::int64_t column, int) {
    return row == Rows().current && column == Columns().current ? 0 : 1;
}

// Stores the position as given without a range check here, so callers clamp it first or take it
// from CellAtPoint. The old cell goes to previous, from which GetPreviousFocusBox finds the box
// left behind.
int ETable::SetCurrentCell(std::int64_t row, std::int64_t column, int mode) {
    if (!CanMoveTo(row, column, mode)) return 0;
    VViewScroll& v = Rows();
    HViewScroll& h = Columns();
    const std::int64_t oldRow = v.current, oldColumn = h.current;
    v.previous = oldRow;
    h.previous = oldColumn;
    v.current = row;
    h.current = column;
    pending = 2;
    // The areas scrolling uncovers are collected and repainted once.
    WinRect collected{0, 0, 0, 0};
    updateRegion = &collected;
    ScrollToCurrent(oldRow, oldColumn);
    // The pointer refers to a local rectangle and must be cleared before this method returns.
    updateRegion = nullptr;
    if (collected.Width() > 0 && collected.Height() > 0) InvalidateWindow(&collected);
    return 1;
}

void ETable::ScrollToCurrent(std::int64_t oldRow, std::int64_t oldColumn) {
    VViewScroll& v = Rows();
    HViewScroll& h = Columns();
    if (CellInsideView(PlacedCellRect(v.current, h.current))) return;
    const auto rowVisible = [&](std::int64_t r) { return r >= v.top && r < v.top + v.page; };
    const auto columnVisible = [&](std::int64_t c) { return c >= h.top && c < h.top + h.PageForwardSize(h.top); };
    const bool rowShown = rowVisible(v.current), columnShown = columnVisible(h.current);
    // When both axes must move, the tops are set directly and the whole area is invalidated once,
    // in place of two scrolls.
    if (!rowShown && !columnShown) {
        const auto place = [](EViewScroll& axis, std::int64_t target, std::int64_t firstPage) {
            // A target on the first page goes back to the start, others become the top as far as
            // lastTop allows. With first 0, a page of 10 and lastTop 90, target 7 gives 0, 50
            // gives 50 and 97 gives 90.
            const std::int64_t t = target < axis.first + firstPage ? axis.first : std::min(target, axis.lastTop);
            axis.SetTop(std::max(axis.first, t));
            axis.UpdateScrollBar();
        };
        place(v, v.current, v.page);
        place(h, h.current, LastVisibleColumn(h.first) - h.first + 1);
        const WinRect r = ZoneToWindowRect(fullRect);
        InvalidateWindow(&r);
        return;
    }
    if (!rowShown) {
        const std::int64_t d = v.current - oldRow;
        // If the old row was visible, the scroll follows the size of the move: one step for a
        // neighbour, a page for up to a page. Otherwise the new row is scrolled to directly.
        if (!rowVisible(oldRow)) v.ScrollTo(v.current);
        else if (d == 1) v.ScrollTo(v.top + v.step);
        else if (d == -1) v.ScrollTo(v.top - v.step);
        else if (d > 0 && d <= v.page) v.PageForward();
        else if (d < 0 && -d <= v.page) v.PageBack();
        else v.ScrollTo(v.current);
    }
    if (!columnShown) {
        const std::int64_t d = h.current - oldColumn;
        const std::int64_t visible = h.PageForwardSize(h.top);
        if (!columnVisible(oldColumn)) h.ScrollTo(h.current);
        else if (d == 1) h.ScrollTo(FirstFittingColumn(h.current));
        else if (d > 1 && d <= visible) h.PageForward();
        else h.ScrollTo(h.current);
    }
}

int ETable::HandleNavigationKey(int, int key, int isKeyDown) {
    if (!isKeyDown) return 0;
    int command = CommandOfKey(key);
    if (!command) return 0;
    // HandleCommandKey sees the command before Enter is turned into a move, so it can still tell
    // Enter from an arrow key.
    if (HandleCommandKey(command, key, isKeyDown)) return 1;
    if (command == kEnter) command = enterDirection == 1 ? kDown : enterDirection == 2 ? kRight : kEnter;
    if (command == kEscape && OnEscape()) return 1;
    VViewScroll& v = Rows();
    HViewScroll& h = Columns();
    std::int64_t row = v.current, column = h.current;
    switch (command) {
        case kUp: --row; break;
        case kDown: ++row; break;
        case kLeft: --column; break;
        case kRight: ++column; break;
        case kPageUp: row -= v.page; break;
        case kPageDown: row += v.page; break;
        case kHome: (enterDirection == 2 ? column : row) = enterDirection == 2 ? h.first : v.first; break;
        case kEnd: (enterDirection == 2 ? column : row) = enterDirection == 2 ? h.last : v.last; break;
        // A column wider than the view gives a page of 0, so at least one column is moved or the
        // key would do nothing.
        case kPageRight: column += std::max<std::int64_t>(h.PageForwardSize(h.top), 1); break;
        case kPageLeft: column -= std::max<std::int64_t>(h.PageBackSize(h.top), 1); break;
        default: break;
    }
    row = std::clamp(row, v.first, std::max(v.first, v.last));
    column = std::clamp(column, h.first, std::max(h.first, h.last));
    // Both hooks run even when the cell does not change, as with Space or with Enter when no
    // direction is set; BeforeNavigate still sees the old current cell.
    BeforeNavigate(key, isKeyDown);
    SetCurrentCell(row, column, 0);
    AfterNavigate(key, isKeyDown);
    return 1;
}

int ETable::HandleMouse(int kind, int keys, std::int64_t point) {
    // When PreviewMouse answers true, the table does nothing more with the event and reports 0.
    if (PreviewMouse(kind, keys, point)) return 0;
    const int x = plat::PointX(point), y = plat::PointY(point);
    const ZoneRect& h = Columns().viewRect;
    const ZoneRect& v = Rows().viewRect;
    const int horizontal = x < dataRect.left ? -1 : x >= h.right ? 1 : 0;
    const int vertical = y < dataRect.top ? -1 : y >= v.bottom ? 1 : 0;
    VViewScroll& rows = Rows();
    HViewScroll& columns = Columns();
    if (horizontal == 0 && vertical == 0) {
        if (kind == 0 || kind == 1) {
            std::int64_t row = 0, column = 0;
            if (CellAtPoint(point, row, column)) SetCurrentCell(row, column, 0);
            return 1;
        }
        return kind == 3 ? 1 : 0;
    }
    if (kind == 0) {
        // Held outside the view: the current cell moves towards the pointer, one cell each
        // move or timer repeat, and the view scrolls with it.
        std::int64_t row = rows.current, column = columns.current;
        // Sideways the cell stops moving once the view cannot scroll further, while up and down it
        // goes on until the clamp holds it at the first or last row.
        if (horizontal < 0 && columns.top > columns.first) --column;
        if (horizontal > 0 && columns.top < columns.lastTop) ++column;
        if (vertical < 0) --row;
        if (vertical > 0) ++row;
        row = std::clamp(row, rows.first, std::max(rows.first, rows.last));
        column = std::clamp(column, columns.first, std::max(columns.first, columns.last));
        SetCurrentCell(row, column, 0);
        return 1;
    }
    return kind == 3 ? 1 : 0;
}

void ETable::InvalidateCell(std::int64_t row, std::int64_t column) {
    const ZoneRect placed = PlacedCellRect(row, column);
    if (!CellRectInView(placed)) return;
    const WinRect r = ZoneToWindowRect(placed);
    InvalidateWindow(&r);
}

// Visits the cells from the scrolled corner and stops at the first column or row past the data
// area, as later ones lie further out. InvalidateCell then covers just those for which
// SelectionChangeAt is not 0.
void ETable::InvalidateFlaggedCells() {
    const VViewScroll& v = Rows();
    const HViewScroll& h = Columns();
    for (std::int64_t c = h.top; c <= h.last; ++c) {
        if (PlacedCellRect(v.top, c).left >= dataRect.right) break;
        for (std::int64_t r = v.top; r <= v.last; ++r) {
            const ZoneRect placed = PlacedCellRect(r, c);
            if (placed.top >= dataRect.bottom) break;
            if (SelectionChangeAt(r, c)) InvalidateCell(r, c);
        }
    }
}

void ETable::InvalidateDataArea() {
    const WinRect r = ZoneToWindowRect(dataRect);
    InvalidateWindow(&r);
}

void ETable::DrawRowLabel(int line, const std::string& text) {
    QPainter* p = AcquireDC();
    SelectFont();
    if (p) {
        const int top = line * rowHeight + 2;
        DrawCellText(0, {2, top, 2 + 300, top + rowHeight}, {2, top, 2 + 300, top + rowHeight}, kCellButton, 0, 0, 0,
                     text);
    }
    ReleaseFont();
    ReturnDC();
}

void ETable::InvalidateFirstLine() {
    const WinRect r{2, 2, 302, rowHeight + 2};
    InvalidateWindow(&r);
}

void ETable::InvalidateAll() {
    // While holdCount is above 0 the request is dropped, not kept for later, so whoever ends the
    // hold must invalidate again.
    if (holdCount > 0) return;
    InvalidateWindow(nullptr);
}

void ETable::UpdateMetrics() {
    const FontMeasure m = MeasureFont();
    rowHeight = m.lineHeight;
    charWidth = charWidth2 = m.characterWidth;
    // Page sizes and extents are not refreshed here; SetTableViewRect recomputes them from the new
    // row height.
    Rows().pixelsPerUnit = linesPerRow * rowHeight;
}

bool ETable::GetFocusBox(WinRect& box) {
    if (Rows().last < Rows().first || Columns().last < Columns().first) return false;
    const ZoneRect placed = PlacedCellRect(Rows().current, Columns().current);
    if (!CellRectInView(placed)) return false;
    // Clipped to the data area, so the box of a partly visible cell does not run over the labels.
    box = ZoneToWindowRect(Intersection(placed, dataRect));
    AdjustFocusBox(box);
    return true;
}

// Places the previous cell with the present scroll position, so after a scroll the box is where
// that cell is now, not where it was drawn.
bool ETable::GetPreviousFocusBox(WinRect& box) {
    if (!shown || Rows().last < Rows().first || Columns().last < Columns().first) return false;
    const ZoneRect placed = PlacedCellRect(Rows().previous, Columns().previous);
    if (!CellRectInView(placed)) return false;
    box = ZoneToWindowRect(Intersection(placed, dataRect));
    AdjustFocusBox(box);
    return true;
}

void ETable::DrawCell(const ZoneRect& rect, int colourKind, const CellFormat& format, const std::string& text) {
    ZoneRect textRect = rect;
    // Insets the text by half a character on both sides, 3 pixels for a width of 7, while the
    // background still gets the full cell.
    textRect.left += charWidth / 2;
    textRect.right -= charWidth / 2;
    const WinRect cell = ZoneToWindowRect(rect);
    if (!ShouldDrawCell(cell)) return;
    DrawCellText(0, ZoneToWindowRect(textRect), cell, colourKind, format.alignment, format.decimals, format.borders, text);
}

void ETable::Paint() {
    if (!paintMode) return;
    const ZoneRect update = paintRect;
    QPainter* p = AcquireDC();
    if (p) {
        p->save();
        const WinRect clip = ZoneToWindowRect(update);
        p->setClipRect(QRect(clip.left, clip.top, clip.Width(), clip.Height()));
        SelectFont();
        PaintArea(update);
        ReleaseFont();
        // Restoring removes the clip set above, so the focus rectangles drawn next are not cut to
        // the update area.
        p->restore();
        if (shown == 1) DrawFocusRects();
    }
    ReturnDC();
    ValidatePainted(&update);
}

void ETable::PaintArea(const ZoneRect& u) {
    const VViewScroll& v = Rows();
    const HViewScroll& h = Columns();
    const int labelTop = h.viewRect.top, labelBottom = labelTop + ColumnHeaderHeight();
    const int labelLeft = v.viewRect.left, labelRight = labelLeft + RowLabelWidth();
    const int dx = dataRect.left - ScrolledX(), dy = dataRect.top - ScrolledY();
    const int viewRight = h.viewRect.right, viewBottom = v.viewRect.bottom;
    std::string text;
    CellFormat format;
    // Column labels.
    int right = dataRect.left;
    for (std::int64_t c = h.top; c <= h.last; ++c) {
        const int left = static_cast<int>(SumColumnWidths(0, c)) + dx;
        if (left >= u.right || left >= viewRight) break;
        const ZoneRect label{labelTop, left, labelBottom, left + ColumnWidth(c)};
        right = label.right;
        if (!Meets(label, u)) continue;
        int alignment = 1;
        GetColumnLabel(c, text, alignment);
        CellFormat centred;
        centred.alignment = 2;
        DrawCell(label, kCellButton, centred, text);
    }
    // If the loop stopped at the update's right edge, right is already at or past that edge, so
    // this filler does not meet the update and leaves the unvisited labels alone. The fill below
    // the last row works the same way with bottom.
    if (right < viewRight) {
        const ZoneRect rest{labelTop, right, labelBottom, viewRight};
        if (Meets(rest, u)) DrawCell(rest, kCellButton, CellFormat{}, "");
    }
    // The corner.
    const ZoneRect corner{labelTop, labelLeft, labelBottom, labelRight};
    if (labelRight > labelLeft && labelBottom > labelTop && Meets(corner, u)) DrawCell(corner, kCellButton, CellFormat{}, "");
    // Rows.
    int bottom = dataRect.top;
    for (std::int64_t r = v.top; r <= v.last; ++r) {
        const int top = static_cast<int>(r * RowHeight(r)) + dy;
        if (top >= viewBottom || top >= u.bottom) break;
        const int rowBottom = top + RowHeight(r);
        bottom = rowBottom;
        const ZoneRect rowLabel{top, labelLeft, rowBottom, labelRight};
        if (labelRight > labelLeft && Meets(rowLabel, u)) {
            int alignment = 1;
            format.borders = 0;
            format.spanEnd = kSpanNone;
            GetRowLabel(r, text, alignment);
            CellFormat labelFormat = format;
            labelFormat.alignment = alignment;
            DrawCell(rowLabel, kCellButton, labelFormat, text);
        }
        int left = dataRect.left;
        for (std::int64_t c = h.top; c <= h.last; ++c) {
            left = static_cast<int>(SumColumnWidths(0, c)) + dx;
            if (left >= viewRight) break;
            // One format object serves all cells, and just borders and text are reset here; fields
            // that GetCellText leaves alone keep their earlier values.
            format.borders = 0;
            text.clear();
            // The text is fetched before the test against the update area, because the span end it
            // returns decides how wide the cell is: a cell starting left of the area may reach
            // into it.
            const int result = GetCellText(r, c, text, format);
            int cellRight = left + ColumnWidth(c);
            if (result == kCellOrdinary || result == kCellLabelColours)
                cellRight = format.spanEnd == kSpanToViewEnd ? viewRight : left + SpanWidth(c, format.spanEnd);
            const ZoneRect cell{top, left, rowBottom, cellRight};
            left += ColumnWidth(c);
            if (!Meets(cell, u)) continue;
            // Results other than these three draw nothing, so a cell lying under a span from its
            // left can leave the span's text in place.
            if (result == kCellEmpty) DrawCell(cell, CellColourKind(format.selected, kCellEmpty), format, "");
            else if (result == kCellOrdinary || result == kCellLabelColours)
                DrawCell(cell, CellColourKind(format.selected, result), format, text);
        }
        left = static_cast<int>(SumColumnWidths(0, h.last + 1)) + dx;
        if (left < viewRight) {
            const ZoneRect rest{top, std::max(left, dataRect.left), rowBottom, viewRight};
            if (Meets(rest, u)) DrawCell(rest, kCellNormal, CellFormat{}, "");
        }
    }
    // Below the last row: the label band in label colours, the rest in window colours.
    if (bottom < viewBottom) {
        const ZoneRect band{bottom, labelLeft, viewBottom, labelRight};
        if (labelRight > labelLeft && Meets(band, u)) DrawCell(band, kCellButton, CellFormat{}, "");
        const ZoneRect rest{bottom, labelRight, viewBottom, viewRight};
        if (Meets(rest, u)) DrawCell(rest, kCellNormal, CellFormat{}, "");
    }
}
