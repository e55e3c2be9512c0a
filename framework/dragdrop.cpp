/*
 * Follows a drag across the documents and hands the dropped items to the one that agreed to take
 * them. DragOver keeps the accepting document in dragTarget and the last accepted point in
 * dragPoint; DropDragged works from these two alone, so a drop lands where DragOver last allowed
 * it. EndDragCursor puts the cursor state back to 0.
 */
#include <algorithm>

#include "framework/application.h"
#include "framework/selection.h"
#include "platform/gui/docwindow.h"

namespace {

// Looks the pointer up in the master's list without dereferencing it, so it can be asked about a
// document that may have been deleted during the drag.
bool IsDocument(const EDocumentMaster& master, const EDocument* d) {
    const auto all = master.Documents();
    return d && std::find(all.begin(), all.end(), d) != all.end();
}

}  // namespace

bool EApplication::DragOver(int kind, const void* data, plat::DocumentWindow* source, std::int64_t point) {
    EDocument* over = nullptr;
    std::int64_t at = 0;
    if (source) {
        int screenX = 0, screenY = 0, x = 0, y = 0;
        source->PointToScreen(plat::PointX(point), plat::PointY(point), screenX, screenY);
        if (plat::DocumentWindow* w = plat::DocumentWindowAt(screenX, screenY, x, y)) {
            over = FindByWindow(w);
            at = plat::PackPoint(x, y);
        }
    }
    // Must come before the feedback calls below, which dereference dragTarget.
    if (dragTarget && !IsDocument(*this, dragTarget)) dragTarget = nullptr;
    if (dragTarget && dragTarget != over) {
        dragTarget->ShowDropFeedback(nullptr, &dragPoint);
        dragTarget = nullptr;
    }
    bool answer = false;
    if (over && over->CanAcceptDrop(kind, data)) {
        if (over->CanDropAt(kind, data, at)) {
            // A dragTarget still set here equals over, so dragPoint is this document's own earlier
            // point. It is overwritten only after the call has used it.
            over->ShowDropFeedback(&at, dragTarget ? &dragPoint : nullptr);
            cursorState = 3;
            plat::SetDragCursor(3);
            dragPoint = at;
            dragTarget = over;
            return true;
        }
        if (dragTarget) {
            dragTarget->ShowDropFeedback(nullptr, &dragPoint);
            dragTarget = nullptr;
        }
        // The kind is welcome but not at this point: the answer is true although the cursor shows
        // a refusal.
        answer = true;
    }
    if (over) over->NoDropFeedback(at);
    cursorState = 2;
    plat::SetDragCursor(2);
    return answer;
}

void EApplication::DropDragged(int kind, EDragDrop& source) {
    EDocument* target = IsDocument(*this, dragTarget) ? dragTarget : nullptr;
    dragTarget = nullptr;
    if (!target) return;
    if (target->BeginDrop(kind)) {
        // Busy while the items go over; the state before (a run) comes back afterwards.
        const int wasBusy = busy.exchange(1);
        std::uint64_t item = 0, last = 0;
        while (source.NextItem(item)) {
            target->DropItem(kind, dragPoint, item);
            last = item;
        }
        target->ShowDropFeedback(nullptr, &dragPoint);
        // Without any items, last is still 0 here.
        target->EndDrop(kind, last);
        UpdateMenus();
        source.DragFinished();
        busy.store(wasBusy);
    } else {
        target->ShowDropFeedback(nullptr, &dragPoint);
    }
}

void EApplication::EndDragCursor() {
    cursorState = 0;
    plat::SetDragCursor(0);
}
