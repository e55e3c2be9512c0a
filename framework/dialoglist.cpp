// The lists of dialogs: a list bound to a "DialogList" control receives its keys, mouse,
// scrolling and painting, and tells the dialog of activations (a double click, or Return
// in a list that takes double clicks) and of releases; Enter and Escape that the list does
// not use are the dialog's OK and Cancel; Tab moves on to the next control.
#include <memory>

#include "framework/dialog.h"
#include "framework/scrolllist.h"
#include "platform/gui/dialogwindow.h"
#include "platform/gui/docwindow.h"

namespace {

std::uint64_t Command(int id) {
    return static_cast<std::uint64_t>(id & 0xFFFF);
}

struct MouseState {
    bool captured = false;
    std::int64_t last = 0;
};

void BindList(DialogSelectList& list, plat::DocumentWindow* w) {
    list.EEventZone::window = list.ownerWindow = w;
    list.EDisplay::window = w;
    list.barWindow = w;
    list.barKind = plat::kBarVertical;
}

}  // namespace

void EDialog::AttachSelectList(int item, DialogSelectList* list) {
    if (!list) return;
    bool known = false;
    for (auto& [i, l] : lists_)
        if (i == item) {
            l = list;
            known = true;
        }
    if (!known) lists_.emplace_back(item, list);
    const int id = ItemToControlId(item);
    plat::DocumentWindow* w = window ? window->ListControl(id) : nullptr;
    if (!w) return;
    BindList(*list, w);
    auto mouse = std::make_shared<MouseState>();
    w->SetProcedure([this, list, id, w, mouse](int message, std::uint64_t wParam, std::int64_t lParam) -> std::int64_t {
        const auto tell = [this](std::uint64_t command) {
            if (window) window->Send(plat::kMsgCommand, command);
        };
        switch (message) {
            case plat::kMsgSize: list->Layout(list->WindowToZoneRect(w->ClientRect())); return 0;
            case plat::kMsgPaint:
                list->lentDC = w->PaintPainter();
                list->paintRect = list->WindowToZoneRect(w->PaintRect());
                list->paintMode = 2;
                list->Paint();
                list->lentDC = nullptr;
                return 0;
            case plat::kMsgKeyDown:
            case plat::kMsgChar: {
                const int key = static_cast<int>(wParam);
                const int used = list->HandleKey(message, key, message == plat::kMsgKeyDown ? 1 : 0);
                list->RefreshFocusBox(0);
                if (used) tell(Command(id));
                else if (message == plat::kMsgKeyDown && key == plat::kKeyReturn) tell(Command(1));
                else if (message == plat::kMsgKeyDown && key == plat::kKeyEscape) tell(Command(2));
                return used;
            }
            case plat::kMsgLButtonDown:
            case plat::kMsgLButtonDblClk:
            case plat::kMsgLButtonUp:
            case plat::kMsgMouseMove:
            case plat::kMsgTimer: {
                int kind = 0;
                int keys = static_cast<int>(wParam);
                std::int64_t point = lParam;
                if (message == plat::kMsgLButtonDown) {
                    mouse->captured = true;
                    kind = 1;
                } else if (message == plat::kMsgLButtonDblClk) {
                    kind = 2;
                } else if (message == plat::kMsgLButtonUp) {
                    if (!mouse->captured) return 0;
                    mouse->captured = false;
                    kind = 3;
                } else {
                    if (!mouse->captured) return 0;
                    if (message == plat::kMsgTimer) {
                        // Held still: the last move again, so that the list goes on scrolling.
                        keys = plat::kMouseLeft;
                        point = mouse->last;
                    }
                }
                if (message != plat::kMsgTimer) mouse->last = point;
                const int changed = list->HandleMouse(kind, keys, point);
                list->RefreshFocusBox(0);
                if (changed && (kind == 2 || kind == 3)) tell(Command(id));
                return 0;
            }
            case plat::kMsgVScroll:
                list->HandleVScroll(static_cast<int>(wParam), lParam);
                list->RefreshFocusBox(0);
                w->SetKeyboardFocus();
                return 0;
            case plat::kMsgMouseWheel:
                list->HandleVScroll(static_cast<std::int64_t>(wParam) >= 1 ? plat::kScrollLineUp : plat::kScrollLineDown, 0);
                list->RefreshFocusBox(0);
                return 0;
            default: return 0;
        }
    });
    list->UpdateMetrics();
    list->readiness = kReadyAll;
    list->Layout(list->WindowToZoneRect(w->ClientRect()));
}

DialogSelectList* EDialog::AttachedList(int item) const {
    for (const auto& [i, l] : lists_)
        if (i == item) return l;
    return nullptr;
}

std::uint64_t EDialog::FirstSelectedListItem(int item) {
    DialogSelectList* list = AttachedList(item);
    return list && list->entries ? list->entries->FirstSelected() : 0;
}

std::uint64_t EDialog::NextSelectedListItem(int item) {
    DialogSelectList* list = AttachedList(item);
    return list && list->entries ? list->entries->NextSelected() : 0;
}

void EDialog::ForgetListWindows() {
    for (auto& [item, list] : lists_) {
        if (window)
            if (plat::DocumentWindow* w = window->ListControl(ItemToControlId(item))) w->SetProcedure(nullptr);
        BindList(*list, nullptr);
    }
}
