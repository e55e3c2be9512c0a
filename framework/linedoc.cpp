/*
 * Joins a scrolling list of lines to a document window. ELineDocument derives the scroll ranges
 * from the font, the column stops and the window size, passes input to EScrollList and opens the
 * current line when the input activated it. EListDocument supplies the lines from its EList and
 * carries items in and out by dragging. A change to the lines has to be followed by RefreshLines,
 * which brings the current line, the scroll state and the display up to date.
 */
#include "framework/linedoc.h"

#include <algorithm>

#include "framework/application.h"

int ELineDocument::RightEdge() {
    return static_cast<int>(Horizontal().last);
}

int ELineDocument::HorizontalOffset(const ZoneRect&) {
    return static_cast<int>(Horizontal().top);
}

void ELineDocument::Resize(const ZoneRect& client) {
    ZoneRect r = client;
    // The margin is cut off at the right edge, so a very narrow window gives width 0, not a
    // negative one.
    r.left = std::min(r.right, r.left + LeftMargin(r));
    Layout(r);
    HViewScroll& h = Horizontal();
    const int width = r.right - r.left;
    // Without column stops a line is as wide as the view.
    if (stops.empty() || h.last == 0) h.SetExtent(width - 1);
    h.viewExtent = width;
    h.page = width;
    // Puts the start of the last page on a whole step. With first 0, last 199, step 8 and a
    // page-back size of 100, (8 + 199 - 100) / 8 is 13, so lastTop is 104.
    h.lastTop = h.first + h.step * ((h.step + h.last - h.first - h.PageBackSize(h.last + 1)) / h.step);
    h.UpdateScrollBar();
    h.viewRect = r;
    RefreshScrollState();
}

void ELineDocument::RefreshScrollState() {
    UpdateExtent();
    Horizontal().UpdateScrollBar();
    const bool active = TheDocumentMaster() && TheDocumentMaster()->Active() == this;
    const int has = LineCount() > 0 && active ? 1 : 0;
    // pending is touched only when the state really changes.
    if (has != hasItem) pending = 2;
    hasItem = has;
}

void ELineDocument::UpdateMetrics() {
    MeasureFont();
    HViewScroll& h = Horizontal();
    // The font has to be measured first, as charWidth is the scroll step. The minimum of 1
    // protects Resize, which divides by the step.
    h.step = h.pixelsPerUnit = std::max(1, charWidth);
    const auto width = static_cast<std::int64_t>(ComputePositions());
    // A last of 0 tells Resize that there are no columns, and it then uses the width of the view.
    if (width > 0) h.SetExtent(width);
    else h.last = 0;
}

void ELineDocument::RefreshLines() {
    BeginGesture();
    if (readiness != kReadyAll) return;
    RefreshScrollState();
    VViewScroll& v = Vertical();
    // In an empty list last can lie below first; the inner max keeps the bounds of clamp in order,
    // as it requires.
    v.current = std::clamp(v.current, v.first, std::max(v.first, v.last));
    // While updates are held the state above is still corrected, and only the repainting is left
    // out.
    if (holdCount < 1) {
        InvalidateWindow(nullptr);
        RefreshFocusBox(1);
    }
}

int ELineDocument::HandleMouse(int kind, int keys, std::int64_t point) {
    if (!EScrollList::HandleMouse(kind, keys, point)) return 0;
    if (activation == 2) {
        OpenLine(Vertical().current);
        if (EApplication* app = EApplication::Instance()) app->UpdateMenus();
    }
    return 1;
}

int ELineDocument::HandleKey(int message, int key, int isKeyDown) {
    if (EScrollList::HandleKey(message, key, isKeyDown) && activation == 2) {
        OpenLine(Vertical().current);
        if (EApplication* app = EApplication::Instance()) app->UpdateMenus();
    }
    // A line document takes every key that reaches it.
    return 1;
}

void ELineDocument::HandleHScroll(int code, std::int64_t position) {
    Horizontal().HandleScrollCode(code, position);
}

void ELineDocument::HandleVScroll(int code, std::int64_t position) {
    Vertical().HandleScrollCode(code, position);
}

void ELineDocument::ShowFocusBox(int has) {
    WinRect box;
    // The box is repainted where it is before it goes, and where it comes.
    if (has == 0 && GetFocusBox(box)) InvalidateWindow(&box);
    // Set between the two lookups, so the old box is fetched under the old state and the new one
    // under the new.
    hasItem = has && LineCount() > 0 ? 1 : 0;
    if (hasItem && GetFocusBox(box)) InvalidateWindow(&box);
}

void ELineDocument::OnActivate() {
    ShowFocusBox(1);
}

void ELineDocument::OnDeactivate(EDocument*) {
    ShowFocusBox(0);
}

// ---- list documents ----

int EListDocument::GetLineText(std::int64_t line, std::string& text, bool& selected) {
    // Outside the list text and selected are left untouched.
    if (line < 0 || line >= list.count) return 0;
    const EListItem& e = list.entries[static_cast<size_t>(line)];
    text = FormatItem(e.value);
    selected = (e.flags & kItemSelected) != 0;
    return 1;
}

bool EListDocument::IsSelected(const std::int64_t& line) {
    return line >= 0 && line < list.count && (list.entries[static_cast<size_t>(line)].flags & kItemSelected);
}

void EListDocument::SelectAll(int select) {
    if (list.count > 0) list.SetSelected(0, list.count - 1, select);
}

void EListDocument::SelectRange(const std::int64_t& a, const std::int64_t& b, int select) {
    list.SetSelected(a, b, select);
}

int EListDocument::StartItems() {
    // Rewinds the walk so that NextItem begins with the first selected entry. The answer 0 means
    // there is nothing to drag.
    list.iterator = -1;
    return list.selectedCount > 0 ? dragKind : 0;
}

bool EListDocument::NextItem(std::uint64_t& item) {
    const std::uint64_t value = list.NextSelected();
    // The end is read from the iterator, because 0 could be a real value.
    if (list.iterator >= list.count) return false;
    item = value;
    return true;
}

int EListDocument::CanAcceptDrop(int kind, const void* data) {
    // The window's own items are refused: they are here already.
    return acceptKind != 0 && kind == acceptKind && data != static_cast<const void*>(static_cast<EScrollList*>(this));
}

// The drop point is not used, and the window is not refreshed here: EndDrop does that once for the
// whole drop.
int EListDocument::DropItem(int kind, std::int64_t, std::uint64_t item) {
    if (kind != acceptKind) return 0;
    AddDroppedItem(item);
    return 1;
}

int EListDocument::EndDrop(int, std::uint64_t) {
    ShowDropTarget(-1, false);
    RefreshLines();
    return 1;
}

void EListDocument::ShowDropFeedback(const std::int64_t* point, const std::int64_t* previous) {
    if (!point) {
        ShowDropTarget(-1, false);
        return;
    }
    // The line may equal count, the place after the last entry.
    const std::int64_t line = std::clamp(LineAtPoint(*point), std::int64_t{0}, list.count);
    // The mark is already on this line, so it need not be drawn again.
    if (previous && dropShown && line == std::clamp(LineAtPoint(*previous), std::int64_t{0}, list.count)) return;
    ShowDropTarget(line, true);
}
