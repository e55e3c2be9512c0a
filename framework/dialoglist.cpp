// The lists and tables of dialogs: a list bound to a "DialogList" control, or a table bound
// to a "DialogTable" control, receives its keys, mouse, scrolling and painting. A list
// tells the dialog of activations (a double click, or Return in a list that takes double
// clicks) and of releases, a table of every mouse event it used; both tell of the keys
// they used. Enter and Escape that the list or table does not use are the dialog's OK and
// Cancel; Tab moves on to the next control.
#include <memory>

#include "framework/dialog.h"
#include "framework/scrolllist.h"
#include "framework/table.h"
#include "platform/gui/dialogwindow.h"
#include "platform/gui/docwindow.h"

namespace {

std::uint64_t Command(int id) {
    return static_cast<std::uint64_t>(id & 0xFFFF);
}

// The button held in a control: presses capture it, releases free it, and while it is held
// the timer repeats the last move (so that the list or table goes on scrolling at its
// edges). Answers the kind of mouse event (0 move, 1 press, 2 double click, 3 release) with
// its keys and point, or -1 for an event the control ignores.
struct MouseState {
    bool captured = false;
    std::int64_t last = 0;

    int Kind(int message, int& keys, std::int64_t& point) {
        int kind = 0;
        if (message == plat::kMsgLButtonDown) {
            captured = true;
            kind = 1;
        } else if (message == plat::kMsgLButtonDblClk) {
            kind = 2;
        } else if (message == plat::kMsgLButtonUp) {
            if (!captured) return -1;
            captured = false;
            kind = 3;
        } else {
            if (!captured) return -1;
            if (message == plat::kMsgTimer) {
                keys = plat::kMouseLeft;
                point = last;
            }
        }
        if (message != plat::kMsgTimer) last = point;
        return kind;
    }
};

bool IsMouseMessage(int message) {
    return message == plat::kMsgLButtonDown || message == plat::kMsgLButtonDblClk || message == plat::kMsgLButtonUp ||
           message == plat::kMsgMouseMove || message == plat::kMsgTimer;
}

void BindList(DialogSelectList& list, plat::DocumentWindow* w) {
    list.EEventZone::window = list.ownerWindow = w;
    list.EDisplay::window = w;
    list.barWindow = w;
    list.barKind = plat::kBarVertical;
}

// An object bound to an item replaces the one bound before.
template <class T>
void RememberAttached(std::vector<std::pair<int, T*>>& bound, int item, T* object) {
    for (auto& [i, o] : bound)
        if (i == item) {
            o = object;
            return;
        }
    bound.emplace_back(item, object);
}

// Paints the control's update region through the bound object's zone.
template <class T>
void PaintControl(T& object, plat::DocumentWindow* w) {
    object.lentDC = w->PaintPainter();
    object.paintRect = object.WindowToZoneRect(w->PaintRect());
    object.paintMode = 2;
    object.Paint();
    object.lentDC = nullptr;
}

// A key to the bound object; one it does not use may be the dialog's Return or Escape.
template <class T, class Tell>
int ControlKey(T& object, int message, std::uint64_t wParam, int id, const Tell& tell) {
    const int key = static_cast<int>(wParam);
    const int used = object.HandleKey(message, key, message == plat::kMsgKeyDown ? 1 : 0);
    object.RefreshFocusBox(0);
    if (used) tell(Command(id));
    else if (message == plat::kMsgKeyDown && key == plat::kKeyReturn) tell(Command(1));
    else if (message == plat::kMsgKeyDown && key == plat::kKeyEscape) tell(Command(2));
    return used;
}

}  // namespace

void EDialog::AttachSelectList(int item, DialogSelectList* list) {
    if (!list) return;
    RememberAttached(lists_, item, list);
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
            case plat::kMsgPaint: PaintControl(*list, w); return 0;
            case plat::kMsgKeyDown:
            case plat::kMsgChar: return ControlKey(*list, message, wParam, id, tell);
            case plat::kMsgVScroll:
                list->HandleVScroll(static_cast<int>(wParam), lParam);
                list->RefreshFocusBox(0);
                w->SetKeyboardFocus();
                return 0;
            case plat::kMsgMouseWheel:
                list->HandleVScroll(static_cast<std::int64_t>(wParam) >= 1 ? plat::kScrollLineUp : plat::kScrollLineDown, 0);
                list->RefreshFocusBox(0);
                return 0;
            default:
                if (IsMouseMessage(message)) {
                    int keys = static_cast<int>(wParam);
                    std::int64_t point = lParam;
                    const int kind = mouse->Kind(message, keys, point);
                    if (kind < 0) return 0;
                    const int changed = list->HandleMouse(kind, keys, point);
                    list->RefreshFocusBox(0);
                    if (changed && (kind == 2 || kind == 3)) tell(Command(id));
                }
                return 0;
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

namespace {

void BindTable(ETable& table, plat::DocumentWindow* w) {
    table.EEventZone::window = table.ownerWindow = w;
    table.EDisplay::window = w;
    table.Columns().barWindow = w;
    table.Columns().barKind = plat::kBarHorizontal;
    table.Rows().barWindow = w;
    table.Rows().barKind = plat::kBarVertical;
}

}  // namespace

void EDialog::AttachTable(int item, ETable* table) {
    if (!table) return;
    RememberAttached(tables_, item, table);
    const int id = ItemToControlId(item);
    plat::DocumentWindow* w = window ? window->ListControl(id) : nullptr;
    if (!w) return;
    BindTable(*table, w);
    auto mouse = std::make_shared<MouseState>();
    w->SetProcedure([this, table, id, w, mouse](int message, std::uint64_t wParam, std::int64_t lParam) -> std::int64_t {
        const auto tell = [this](std::uint64_t command) {
            if (window) window->Send(plat::kMsgCommand, command);
        };
        switch (message) {
            case plat::kMsgSize: table->SetTableViewRect(table->WindowToZoneRect(w->ClientRect())); return 0;
            case plat::kMsgPaint: PaintControl(*table, w); return 0;
            case plat::kMsgKeyDown:
            case plat::kMsgChar: return ControlKey(*table, message, wParam, id, tell);
            case plat::kMsgHScroll:
            case plat::kMsgVScroll:
            case plat::kMsgMouseWheel:
                if (message == plat::kMsgHScroll) table->HandleHScroll(static_cast<int>(wParam), lParam);
                else if (message == plat::kMsgVScroll) table->HandleVScroll(static_cast<int>(wParam), lParam);
                else
                    table->HandleVScroll(static_cast<std::int64_t>(wParam) >= 1 ? plat::kScrollLineUp : plat::kScrollLineDown,
                                         0);
                table->RefreshFocusBox(1);
                w->SetKeyboardFocus();
                return 0;
            case plat::kMsgUser + 1: table->CreateControls(0); return 0;
            default:
                if (IsMouseMessage(message)) {
                    int keys = static_cast<int>(wParam);
                    std::int64_t point = lParam;
                    const int kind = mouse->Kind(message, keys, point);
                    if (kind < 0) return 0;
                    const int used = table->HandleMouse(kind, keys, point);
                    table->RefreshFocusBox(0);
                    if (used) tell(Command(id));
                }
                return 0;
        }
    });
    table->UpdateMetrics();
    table->readiness = kReadyAll;
    table->SetTableViewRect(table->WindowToZoneRect(w->ClientRect()));
    table->InvalidateWindow(nullptr);
}

ETable* EDialog::AttachedTable(int item) const {
    for (const auto& [i, t] : tables_)
        if (i == item) return t;
    return nullptr;
}

void EDialog::ForgetListWindows() {
    for (auto& [item, list] : lists_) {
        if (window)
            if (plat::DocumentWindow* w = window->ListControl(ItemToControlId(item))) w->SetProcedure(nullptr);
        BindList(*list, nullptr);
    }
    for (auto& [item, table] : tables_) {
        if (window)
            if (plat::DocumentWindow* w = window->ListControl(ItemToControlId(item))) w->SetProcedure(nullptr);
        BindTable(*table, nullptr);
    }
}
