/*
 * Lays out, paints and steers a list whose lines come from LineCount and GetLineText. Layout cuts
 * off the header and sets page; UpdateExtent then derives the scroll range from LineCount, so it
 * has to run again when the number of lines changes. Keys and mouse events move current through
 * SetCurrent, hand the modifiers to the selection calls and leave in activation whether a line was
 * activated. Changes merely invalidate rectangles; the drawing is done in Paint, for the lines
 * that meet paintRect.
 */
#include "framework/scrolllist.h"

#include <algorithm>
#include <QPainter>
#include <cctype>

#include "core/lexical.h"
#include "platform/gui/docwindow.h"

namespace {

// Edges are half-open: a rectangle ending at 20 does not meet one starting at 20, so neighbouring
// lines are not repainted for each other.
bool Intersects(const ZoneRect& a, const ZoneRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// These are the keys that NavigateByKey consumes; HandleKey drops the typed letters on them. Keep
// the two lists in step.
bool IsNavigationKey(int key) {
    switch (key) {
        case plat::kKeyUp:
        case plat::kKeyDown:
        case plat::kKeyPageUp:
        case plat::kKeyPageDown:
        case plat::kKeyHome:
        case plat::kKeyEnd:
        case plat::kKeyLeft:
        case plat::kKeyRight: return true;
        default: return false;
    }
}

}  // namespace

EScrollList::EScrollList(unsigned flags) {
    selectionEnabled = (flags & kListSelection) ? 1 : 0;
    acceptsDoubleClicks = (flags & kListDoubleClicks) ? 1 : 0;
    dragEnabled = (flags & kListDrag) ? 1 : 0;
    handOn = (flags & kListHandOn) ? 1 : 0;
    toggleOnClick = (flags & kListNoToggle) ? 0 : 1;
    escapeToOwner = (flags & kListEscapeToOwner) ? 1 : 0;
    dragging = 0;
    pendingClick = 0;
    dragData = this;
}

int EScrollList::Modifiers() const {
    const plat::DocumentWindow* w = EEventZone::window;
    return w ? w->EventModifiers() : 0;
}

double EScrollList::StopWidth(char character, int count) {
    // The extra character width is what DrawLineText trims from a column, half on either side, so
    // the counted characters still fit.
    return TextWidth(count, character) + charWidth;
}

void EScrollList::MeasureFont() {
    const FontMeasure m = EDisplay::MeasureFont();
    // At least 1, because pixelsPerUnit is a divisor in Layout and because Layout takes a height
    // of 0 to mean that the font was not measured yet.
    lineHeight = std::max(1, m.lineHeight);
    extraSpacing = m.unused;
    charWidth = m.characterWidth;
    ComputePositions();
    pixelsPerUnit = linesPerItem * lineHeight;
}

void EScrollList::UpdateMetrics() {
    MeasureFont();
}

void EScrollList::Layout(const ZoneRect& rect) {
    if (lineHeight == 0) MeasureFont();
    pixelsPerUnit = linesPerItem * lineHeight;
    ZoneRect view = rect;
    // The header takes its height from the top of the rectangle, but never more than the rectangle
    // has.
    view.top = std::min(view.bottom, view.top + HeaderHeight(rect, top));
    SetViewRect(view);
    viewExtent = view.bottom - view.top;
    // Only whole lines count: a view of 105 pixels with 16 per line gives a page of 6 steps. The
    // page must be set before UpdateExtent, which subtracts it to find lastTop.
    page = std::max<std::int64_t>(0, (view.bottom - view.top) / pixelsPerUnit) * step;
    UpdateExtent();
}

void EScrollList::UpdateExtent() {
    // An empty list passes -1, so last falls below first; code that clamps to the range therefore
    // uses max(first, last).
    SetExtent(LineCount() - 1);
}

// The extent comes first, since the clamp in SetCurrent uses last. SetTop is enough in place of
// ScrollTo because the whole window is repainted anyway.
void EScrollList::ResetContents() {
    UpdateExtent();
    SetTop(first);
    // Line 0 becomes current as it is: opening a list selects nothing.
    EFocusObject::SetCurrent(first, 3);
    const int has = LineCount() > 0 ? 1 : 0;
    if (has != hasItem) pending = 2;
    hasItem = has;
    RefreshFocusBox(0);
    UpdateScrollBar();
    InvalidateWindow(nullptr);
}

void EScrollList::RefreshContents() {
    UpdateExtent();
    // Keeps the current line where it is unless it fell off the end: with current 9 and 6 lines
    // left it becomes 5. The fields are set directly, as the SetCurrent of this class could change
    // the selection.
    const std::int64_t clamped = std::clamp(current, first, std::max(first, last));
    if (clamped != current) {
        previous = current;
        current = clamped;
        pending = 2;
    }
    const int has = LineCount() > 0 ? 1 : 0;
    if (has != hasItem) pending = 2;
    hasItem = has;
    RefreshFocusBox(0);
    // The top moves only when it now lies past the last allowed one; a list shorter than a page
    // goes back to first.
    if (top > lastTop) SetTop(std::max(first, lastTop));
    UpdateScrollBar();
    InvalidateWindow(nullptr);
}

std::int64_t EScrollList::LineAtPoint(std::int64_t point) {
    const std::int64_t y = plat::PointY(point);
    return ((y + StepsToPixels(top) - viewRect.top) / std::max(1, pixelsPerUnit)) * step;
}

std::int64_t EScrollList::FirstVisible() {
    return std::max<std::int64_t>(0, LineAtPoint(plat::PackPoint(viewRect.left, viewRect.top)));
}

ZoneRect EScrollList::LineRect(std::int64_t line) {
    ZoneRect r;
    r.top = viewRect.top + static_cast<int>(StepsToPixels(line));
    r.bottom = r.top + static_cast<int>(StepsToPixels(1 * step));
    r.left = viewRect.left;
    r.right = RightEdge();
    return r;
}

ZoneRect EScrollList::ShownLineRect(std::int64_t line) {
    ZoneRect r = LineRect(line);
    const int shift = static_cast<int>(StepsToPixels(top));
    r.top -= shift;
    r.bottom -= shift;
    return r;
}

// Expects the unscrolled rectangle of LineRect and subtracts the scroll shift itself; a rectangle
// from ShownLineRect would be shifted twice.
bool EScrollList::IsLineRectVisible(const ZoneRect& rect) {
    const int shift = static_cast<int>(StepsToPixels(top));
    return rect.top - shift < viewRect.bottom && rect.bottom - shift > viewRect.top && rect.left < viewRect.right &&
           rect.right > viewRect.left;
}

void EScrollList::InvalidateLine(std::int64_t line) {
    if (!IsLineRectVisible(LineRect(line))) return;
    const WinRect r = ZoneToWindowRect(ShownLineRect(line));
    InvalidateWindow(&r);
}

void EScrollList::InvalidateSelection() {
    // Goes one line past the full page, to include a line cut off at the bottom edge.
    const std::int64_t end = std::min(top + PageForwardSize(top), last);
    for (std::int64_t line = std::max(top, first); line <= end; ++line)
        if (ItemState(line) != 0) InvalidateLine(line);
}

// Here from is a distance from the top of the view, not a line number: 3 at 16 pixels per line
// leaves the upper 48 pixels alone, and 0 repaints the whole view.
void EScrollList::InvalidateView(std::int64_t from) {
    ZoneRect r = viewRect;
    if (from != 0) r.top = std::min(r.bottom, r.top + static_cast<int>(StepsToPixels(from)));
    const WinRect w = ZoneToWindowRect(r);
    InvalidateWindow(&w);
}

void EScrollList::ShowDropTarget(std::int64_t line, bool flag) {
    // The old mark is erased through its stored window rectangle, which needs no knowledge of the
    // line it belonged to. Hiding, a line before first and a line out of view all end after this
    // step.
    if (dropShown) {
        const WinRect old = dropRect;
        dropShown = 0;
        InvalidateWindow(&old);
    }
    if (!flag || line < first || !IsLineRectVisible(LineRect(line))) return;
    dropShown = 1;
    dropRect = ZoneToWindowRect(ShownLineRect(line));
    InvalidateWindow(&dropRect);
}

bool EScrollList::FocusBoxOf(std::int64_t line, WinRect& box) {
    // Both current and previous can name a line that no longer exists after entries were removed,
    // hence the range check. On false the box is left untouched.
    if (!hasItem || LineCount() <= 0 || line < 0 || line >= LineCount()) return false;
    if (!IsLineRectVisible(LineRect(line))) return false;
    box = ZoneToWindowRect(ShownLineRect(line));
    return true;
}

bool EScrollList::GetFocusBox(WinRect& box) {
    return FocusBoxOf(current, box);
}

bool EScrollList::GetPreviousFocusBox(WinRect& box) {
    return FocusBoxOf(previous, box);
}

void EScrollList::SetCurrent(std::int64_t line, int mode) {
    // The line moves first, because the selection call works on the current line. It also runs
    // when the line did not change.
    EFocusObject::SetCurrent(line, mode);
    if (!selectionEnabled && LineCount() > 0) SelectCurrentOnly(true, !toggleOnClick);
}

void EScrollList::Paint() {
    if (paintMode == 0) return;
    PaintLines(paintRect, FirstVisible());
    // Clears the request, so a second Paint without a new one draws nothing.
    paintMode = 0;
}

void EScrollList::PaintLines(const ZoneRect& update, std::int64_t firstLine) {
    AcquireDC();
    SelectFont();
    // Reaches past the full page for a partly visible last line; lines outside the update
    // rectangle are skipped.
    const std::int64_t end = top + PageForwardSize(top) + 1;
    for (std::int64_t line = firstLine; line <= end; ++line) {
        const ZoneRect r = ShownLineRect(line);
        if (!Intersects(r, update)) continue;
        std::string text;
        bool selected = false;
        if (GetLineText(line, text, selected)) {
            DrawLineText(text, r, selected ? kCellHighlight : kCellNormal);
        } else {
            // Lines past the end of the list are painted blank, which wipes what stood there
            // before.
            const WinRect w = ZoneToWindowRect(r);
            DrawCellText(0, w, w, kCellNormal, 0, 0, 0, "");
        }
    }
    // HeaderHeight gets the view below the header here but the full rectangle in Layout; an
    // override must return the same height for both, or the strip will not match the space kept
    // for it.
    if (const int h = HeaderHeight(viewRect, top); h > 0) {
        const ZoneRect strip{viewRect.top - h, viewRect.left, viewRect.top, viewRect.right};
        if (Intersects(strip, update)) {
            // The header's columns stand at the same tab stops as the lines'.
            std::string header;
            GetHeaderText(header);
            DrawLineText(header, strip, kCellButton);
        }
    }
    if (dropShown && dc) {
        // Where a dragged item would land: a bar over the line.
        dc->fillRect(dropRect.left, dropRect.top, dropRect.Width(), 2, Qt::black);
    }
    // The focus box comes after the lines and the header, whose backgrounds would otherwise cover
    // it.
    DrawFocusRects();
    ReleaseFont();
    ReturnDC();
}

// Cuts the text at tabs and newlines and puts each piece at the current tab stop. Pieces beyond
// the last stop reuse the rectangle of the piece before, and without stops that is the whole line.
// A trailing tab yields one more, empty piece.
void EScrollList::DrawLineText(const std::string& text, const ZoneRect& rect, int colourKind) {
    WinRect line = ZoneToWindowRect(rect);
    const int right = line.right;
    line.bottom = line.top + lineHeight;
    // The whole line in its colour first: the gaps between the columns too.
    const WinRect whole = ZoneToWindowRect(rect);
    DrawCellText(0, whole, whole, colourKind, 0, 0, 0, "");
    const int offset = HorizontalOffset(rect);
    std::size_t stop = 0;
    WinRect previousPiece = line;
    std::size_t at = 0;
    for (;;) {
        const std::size_t cut = text.find_first_of("\t\n", at);
        const std::string piece = text.substr(at, cut == std::string::npos ? std::string::npos : cut - at);
        WinRect r = previousPiece;
        int alignment = 0;
        if (stop < stops.size()) {
            const TabStop& s = stops[stop];
            r.left = line.left + static_cast<int>(s.position);
            r.right = line.left + static_cast<int>(s.position + s.width);
            alignment = s.alignment;
            // Half a character is trimmed on each side as a gap: with charWidth 7, a stop at 40 of
            // width 87 runs from 43 to 123. A stop of alignment 6 keeps its full width, is not
            // stepped past and is drawn with alignment 0.
            if (s.alignment != 6) {
                r.left += charWidth / 2;
                r.right -= (charWidth + 1) / 2;
                ++stop;
            }
        }
        r.top = line.top;
        r.bottom = line.bottom;
        WinRect clip = r;
        clip.right = std::min(clip.right, right);
        // A column that starts beyond the right edge of the line has an empty clip and is not
        // drawn.
        if (clip.right > clip.left) DrawCellText(offset, r, clip, colourKind, alignment == 6 ? 0 : alignment, 0, 0, piece);
        previousPiece = r;
        if (cut == std::string::npos) break;
        if (text[cut] == '\n') {
            // The item's next text line, one line lower, from the first column again.
            line.top += lineHeight;
            line.bottom += lineHeight;
            stop = 0;
            previousPiece = line;
        }
        at = cut + 1;
    }
}

std::int64_t EScrollList::FindTypedLine() {
    // The typed text must already be in upper case, as HandleKey makes it; only the letters of the
    // line are converted here. An empty text would match the first line that has text, so the
    // caller checks the length.
    const std::string typed = typeAhead.Text();
    const std::int64_t n = LineCount();
    for (std::int64_t line = 0; line < n; ++line) {
        std::string text;
        bool selected = false;
        if (!GetLineText(line, text, selected)) continue;
        if (text.size() < typed.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < typed.size() && same; ++i)
            same = lexical::ToUpper(static_cast<unsigned char>(text[i])) == static_cast<unsigned char>(typed[i]);
        if (same) return line;
    }
    return -1;
}

int EScrollList::HandleKey(int message, int key, int isKeyDown) {
    if (message == plat::kMsgChar) {
        const int c = key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
        if ((c == plat::kKeyBack || (c >= 32 && c <= 159)) && typeAhead.AddKey(c)) {
            // Backspace can empty the buffer; then nothing is searched and the current line stays.
            // An accepted key is consumed even when no line matches.
            const std::int64_t line = typeAhead.Length() > 0 ? FindTypedLine() : -1;
            if (line >= 0) SetCurrent(line, 1);
            activation = 0;
            return 1;
        }
        typeAhead.Clear();
        return 0;
    }
    if (!isKeyDown) return 0;
    // A blank typed after letters belongs to them.
    if (key == plat::kKeySpace && typeAhead.Length() > 0) return 0;
    if (IsNavigationKey(key)) typeAhead.Clear();
    // Stands before the selection branch, so that Escape reaches the owner without clearing the
    // selection.
    if (key == plat::kKeyEscape && escapeToOwner) return 0;
    if (selectionEnabled) {
        if (key == plat::kKeySpace) {
            SelectCurrentOnly(false, false);
            activation = 0;
            return 1;
        }
        if (key == plat::kKeyEscape) {
            ClearSelection();
            activation = 0;
            return 1;
        }
    }
    // The anchor has to be taken before the key moves the current line.
    if (state == 0) {
        anchor = current;
        state = 1;
    }
    const std::int64_t before = current;
    // NavigateByKey also returns 1 for Left and Right and at either end of the list, so the move
    // is proved by comparing the current line.
    const bool moved = NavigateByKey(key, true) && current != before;
    if (moved && selectionEnabled) {
        const int modifiers = Modifiers();
        SelectWithModifiers((modifiers & plat::kMouseShift) != 0, (modifiers & plat::kMouseControl) != 0);
    }
    // Return sets activation 2 and is consumed when double clicks are accepted; otherwise it sets
    // 1 and returns 0. Any other key that gets here resets it.
    activation = key == plat::kKeyReturn ? (acceptsDoubleClicks ? 2 : 1) : 0;
    return moved || activation == 2 ? 1 : 0;
}

int EScrollList::HandleMouse(int kind, int keys, std::int64_t point) {
    typeAhead.Clear();
    const int y = plat::PointY(point);
    // Only the height counts: 1 is above the view, 255 below it, 0 level with it.
    const int where = y < viewRect.top ? 1 : y >= viewRect.bottom ? 255 : 0;
    if (state == 0) {
        anchor = current;
        state = 1;
    }
    if (TrackDrag(kind, point)) return 0;
    // While dragging, the pointer beyond an edge scrolls one step per event and leaves the current
    // line alone.
    if (dragging && handOn) {
        if (where == 1) ScrollTo(top - step);
        else if (where == 255) ScrollTo(top + step);
        return 0;
    }
    if (where != 0) {
        // A move beyond an edge steps the current line by one, and mode 2 scrolls along with it. A
        // release out there still has to reach ButtonUp; a press is ignored.
        if (kind == 0) {
            SetCurrent(current + (where == 1 ? -1 : 1), 2);
            return 1;
        }
        if (kind == 3) return ButtonUp(kind, point);
        return 0;
    }
    if (kind == 2 && !acceptsDoubleClicks) return 0;
    if (kind == 3) return ButtonUp(kind, point);
    const std::int64_t line = std::clamp(LineAtPoint(point), first, std::max(first, last));
    // A double click on a line that is not current falls through and is handled like a click.
    if (kind == 2 && line == current) {
        activation = 2;
        return 1;
    }
    if (kind == 0 && line == current) return 1;
    // Mode 3, because scrolling now would pull the line away from under the pointer.
    SetCurrent(line, 3);
    if (dragging) return 1;
    if (kind == 1 && dragEnabled && IsSelected(current)) {
        // The selection changes on release, unless the press starts a drag.
        pendingClick = 1;
        pressKeys = keys;
        return 1;
    }
    if (selectionEnabled) SelectWithKeys(keys);
    return 1;
}

void EScrollList::SelectWithKeys(int keyFlags) {
    BeginGesture();
    const bool control = (keyFlags & plat::kMouseControl) != 0;
    // Shift decides between extending and selecting the current line; Control only turns off the
    // first argument of either call.
    if (keyFlags & plat::kMouseShift) ExtendSelection(!control);
    else SelectCurrentOnly(!control, !toggleOnClick);
    OnSelectionEmptied();
}

// ---- lists over entries ----

int ESelectList::GetLineText(std::int64_t line, std::string& text, bool& selected) {
    // Painting asks for lines past the end too; the 0 makes PaintLines draw them blank.
    if (!entries || line < 0 || line >= entries->count) return 0;
    const EListItem& e = entries->entries[static_cast<size_t>(line)];
    text = FormatItem(e.value);
    selected = (e.flags & kItemSelected) != 0;
    return 1;
}

bool ESelectList::IsSelected(const std::int64_t& line) {
    return entries && line >= 0 && line < entries->count &&
           (entries->entries[static_cast<size_t>(line)].flags & kItemSelected);
}

void ESelectList::SelectAll(int select) {
    // The range includes both ends, so an empty list would give 0 to -1.
    if (entries && entries->count > 0) entries->SetSelected(0, entries->count - 1, select);
}

void ESelectList::SelectRange(const std::int64_t& a, const std::int64_t& b, int select) {
    if (entries) entries->SetSelected(a, b, select);
}

int DialogSelectList::HandleMouse(int kind, int keys, std::int64_t point) {
    // The list handles every event in full; only the result is filtered, so a press that selects a
    // line still returns 0.
    const int changed = ESelectList::HandleMouse(kind, keys, point);
    return changed && (kind == 2 || kind == 3) ? 1 : 0;
}

void DialogSelectList::HandleVScroll(int code, std::int64_t position) {
    HandleScrollCode(code, position);
    // Drops a paint request left after the scroll; Paint does nothing until paintMode is set
    // again.
    paintMode = 0;
}
