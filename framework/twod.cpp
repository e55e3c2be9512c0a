/*
 * Gives a grid of numbers its margins, header lines, value search, focus box and edit menu, and
 * builds on it a grid whose rows act as a list to select from. The searches reach the data through
 * GetCellValue alone: WalkCells hands on just the cells for which it returns 1, and the answer
 * here is -2, so they find nothing unless a grid supplies its own. EHybridDocument turns keys and
 * mouse events into calls on the selection. The last two functions place document windows in the
 * cells of a grid.
 */
#include "framework/twod.h"

#include <cmath>

#include "core/missing.h"
#include "core/uicallbacks.h"
#include "framework/application.h"
#include "framework/dialog.h"
#include "platform/gui/docwindow.h"
#include "platform/gui/guicall.h"

ETwoDDisplayDocument::ETwoDDisplayDocument(int withDone, unsigned displayFlags, unsigned selection)
    : ETableEditDocument(withDone), selectionFlags(selection) {
    editingDisabled = (displayFlags & kDisplayNoEditor) ? 1 : 0;
    // These four keep the masked bit and not 0 or 1: flags of 15 give displayBit2 = 4, displayBit1
    // = 2, displayBit4 = 0 and displayBit3 = 8. Test them against zero.
    displayBit2 = static_cast<int>(displayFlags & 4);
    displayBit1 = static_cast<int>(displayFlags & 2);
    displayBit4 = static_cast<int>(displayFlags & 16);
    displayBit3 = static_cast<int>(displayFlags & 8);
    // Down wins when both directions are asked for.
    enterDirection = (displayFlags & kDisplayEnterDown) ? 1 : (displayFlags & kDisplayEnterRight) ? 2 : 0;
}

int ETwoDDisplayDocument::GetCellValue(std::int64_t, std::int64_t, double& value) {
    value = MissingValue;
    return -2;
}

void ETwoDDisplayDocument::UpdateMetrics() {
    ETableEdit::UpdateMetrics();
    // Replaces the top margin instead of adding to it, so repeated calls don't pile up: two header
    // lines of height 18 give 36, and the entry line's offset comes on top only when editing is
    // possible.
    topMargin = HeaderLineCount() * rowHeight;
    if (editingDisabled) return;
    topMargin += editorOffset;
    // The entry line is made when it does not exist yet.
    if (plat::DocumentWindow* w = EEventZone::window) plat::GuiCall([w] { w->Send(plat::kMsgUser + 1); });
}

void ETwoDDisplayDocument::Draw() {
    // The paint's context is held over the header lines and the table: each drawing
    // returns it, and the last return of a lent context gives it back for good.
    AcquireDC();
    std::string text;
    for (int i = 0; i < HeaderLineCount(); ++i) {
        GetHeaderLine(i, text);
        DrawRowLabel(i, text);
    }
    Paint();
    ReturnDC();
}

// Goes down each column before moving to the next, both limits included, so the first match is the
// topmost one in the leftmost column. A visitor that returns false ends the whole walk, not just
// its column.
template <class Visit>
void ETwoDDisplayDocument::WalkCells(Visit visit) {
    const HViewScroll& h = Columns();
    const VViewScroll& v = Rows();
    for (std::int64_t c = h.first; c <= h.last; ++c)
        for (std::int64_t r = v.first; r <= v.last; ++r) {
            double value = MissingValue;
            if (GetCellValue(r, c, value) == 1 && !visit(r, c, value)) return;
        }
}

bool ETwoDDisplayDocument::FindValue(double target, std::int64_t& row, std::int64_t& column) {
    bool found = false;
    const bool missing = IsMissingValue(target);
    WalkCells([&](std::int64_t r, std::int64_t c, double v) {
        // The tolerance is relative: a target of 1000 accepts a difference up to 1e-9, while 0
        // matches only 0. A missing target looks for missing cells. Row and column are left
        // untouched when nothing matches.
        const bool match = missing ? IsMissingValue(v)
                                   : IsValidValue(v) && std::fabs(v - target) <= std::fabs(target) * 1e-12;
        if (!match) return true;
        row = r;
        column = c;
        found = true;
        return false;
    });
    return found;
}

void ETwoDDisplayDocument::MoveToCell(std::int64_t row, std::int64_t column) {
    SetCurrentCell(row, column, 0);
    RefreshFocusBox(1);
}

void ETwoDDisplayDocument::Find() {
    double target = 0;
    if (RunValueFindDialog(&target) != 1) return;
    std::int64_t row = 0, column = 0;
    if (FindValue(target, row, column)) MoveToCell(row, column);
    else UICallbacks().Alert("Not found");
}

void ETwoDDisplayDocument::FindExtreme(bool largest) {
    bool any = false;
    double best = 0;
    std::int64_t row = 0, column = 0;
    WalkCells([&](std::int64_t r, std::int64_t c, double v) {
        if (!IsValidValue(v)) return true;
        // The strict comparison keeps the first of equal values, and the any flag lets the first
        // valid cell in whatever its sign, so the starting 0 in best never competes.
        if (!any || (largest ? v > best : v < best)) {
            any = true;
            best = v;
            row = r;
            column = c;
        }
        return true;
    });
    if (any) MoveToCell(row, column);
}

void ETwoDDisplayDocument::OnActivate() {
    if (Editor()) plat::GuiCall([this] { Editor()->setFocus(Qt::OtherFocusReason); });
    typedEntry = 1;
    WinRect box;
    if ((readiness & kReadyLaidOut) && shown != 1 && GetFocusBox(box)) {
        shown = 1;
        pending = 1;
        // Remembered because OnDeactivate repaints this place to wipe the box.
        lastBox = box;
    }
    RefreshFocusBox(0);
}

void ETwoDDisplayDocument::OnDeactivate(EDocument*) {
    if (shown != 1) return;
    shown = 0;
    pending = -1;
    RefreshFocusBox(0);
    // The box is drawn with the cells: its place is painted again without it.
    const WinRect box = lastBox;
    InvalidateWindow(&box);
}

void ETwoDDisplayDocument::UpdateEditMenu() {
    EApplication* app = EApplication::Instance();
    if (!app) return;
    for (const int command : {Cmd::Print, Cmd::Close, Cmd::Find}) app->SetMenuItem(command, 1, nullptr, -1);
    for (const int command : {Cmd::Save, Cmd::SaveAs, Cmd::Cut, Cmd::Copy, Cmd::CopySpecial, Cmd::Paste, Cmd::Delete,
                              Cmd::SelectAll, Cmd::FindNext, Cmd::Replace})
        app->SetMenuItem(command, 0, nullptr, -1);
    for (const int command : kQuickViewCommands) app->SetMenuItem(command, 0, nullptr, -1);
}

// ---- grids that are lists ----

EHybridDocument::EHybridDocument() : ETwoDDisplayDocument(0, 15, 7) {
    // With the selection flags of 7 given above, bits 16 and 32 are clear: Escape clears the
    // selection and a plain click toggles.
    escapeToOwner = (selectionFlags & 32) != 0;
    toggleOnClick = (selectionFlags & 16) == 0;
}

int EHybridDocument::CellHighlighted(std::int64_t row, std::int64_t) {
    // The range is checked before the entry is read. The column plays no part, so a selected row
    // is highlighted across its full width.
    return row >= 0 && row < list.count && (list.entries[static_cast<size_t>(row)].flags & kItemSelected) ? 1 : 0;
}

void EHybridDocument::Activate() {
    ActivateCell(Rows().current, Columns().current);
    if (EApplication* app = EApplication::Instance()) app->UpdateMenus();
}

int EHybridDocument::HandleCommandKey(int, int key, int isKeyDown) {
    if (!isKeyDown) return 0;
    if (key == plat::kKeySpace) {
        SelectCurrentOnly(false, true);
        return 1;
    }
    if (key == plat::kKeyEscape) {
        // Returning 0 leaves the key unhandled and the selection as it is.
        if (escapeToOwner) return 0;
        ClearSelection();
        return 1;
    }
    if (key == plat::kKeyReturn && (selectionFlags & 2)) {
        Activate();
        return 1;
    }
    return 0;
}

void EHybridDocument::AfterNavigate(int key, int) {
    if (!(selectionFlags & 1) || key == plat::kKeyReturn) return;
    plat::DocumentWindow* w = EEventZone::window;
    const int modifiers = w ? w->EventModifiers() : 0;
    if (modifiers & plat::kMouseShift) ExtendSelection((modifiers & plat::kMouseControl) == 0);
    else if (EMultipleChoice::state == 0) SelectCurrentOnly(false, true);  // the first move sets the anchor
}

int EHybridDocument::HandleMouse(int kind, int keys, std::int64_t point) {
    // Taken before ETable::HandleMouse, which may move the current cell; a drag extends the
    // selection only when the row has really changed.
    const std::int64_t before = Rows().current;
    if (kind == 2) {
        // A double click in the data activates the cell under it.
        std::int64_t row = 0, column = 0;
        if (!CellAtPoint(point, row, column) || !(selectionFlags & 2)) return 0;
        // The cell under the pointer must be current first, because Activate works on the current
        // one.
        if (row != Rows().current || column != Columns().current) SetCurrentCell(row, column, 0);
        Activate();
        return 1;
    }
    const int used = ETable::HandleMouse(kind, keys, point);
    if (!used || !(selectionFlags & 1)) return used;
    const bool control = (keys & plat::kMouseControl) != 0;
    if (kind == 1) {
        std::int64_t row = 0, column = 0;
        if (!CellAtPoint(point, row, column)) return used;
        // A row of 0 or more marks a press that began on a cell; without it, moves don't extend
        // the selection.
        pressRow_ = Rows().current;
        if (keys & plat::kMouseShift) ExtendSelection(!control);
        else SelectCurrentOnly(!control, !toggleOnClick);
    } else if (kind == 0 && pressRow_ >= 0 && Rows().current != before) {
        // Held down: the rows from the anchor to the one under the pointer.
        ExtendSelection(!control);
    } else if (kind == 3) {
        pressRow_ = -1;
    }
    return used;
}

void EHybridDocument::UpdateEditMenu() {
    // The base greys the selection commands, so the list's own update has to come second for its
    // settings to stand.
    ETwoDDisplayDocument::UpdateEditMenu();
    ESelectDocument::UpdateEditMenu();
}

WinRect GridCellRect(const WinRect& area, int i, int j, int n, int m) {
    if (n < 1 || m < 1) return area;
    // Zone order, products before the division.
    const std::int64_t top = area.top, left = area.left, bottom = area.bottom, right = area.right;
    // Neighbours share an edge, with no gap from rounding: a width of 100 in three columns gives
    // edges at 0, 33, 66 and 100. The 64-bit products can't overflow as int ones might.
    const std::int64_t t = top + (bottom - top) * i / n;
    const std::int64_t b = top + (i + 1) * (bottom - top) / n;
    const std::int64_t l = left + (right - left) * j / m;
    const std::int64_t r = left + (j + 1) * (right - left) / m;
    return {static_cast<int>(l), static_cast<int>(t), static_cast<int>(r), static_cast<int>(b)};
}

void TileWindowInGrid(EDocument& document, int i, int j, int n, int m) {
    plat::DocumentWindow* w = document.Window();
    if (!w) return;
    plat::GuiCall([&] {
        const WinRect cell = GridCellRect(w->AreaRect(), i, j, n, m);
        // One pixel off each side leaves two between neighbouring windows.
        w->ShowInArea({cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1});
    });
    document.OnSize();
    // Repainting waits until the metrics are ready and no hold is in force.
    if ((document.readiness & kReadyMetrics) && document.holdCount <= 0) {
        document.InvalidateWindow(nullptr);
        document.RefreshFocusBox(1);
    }
}
