/*
 * Keeps a small table of program-defined menus in step with the frame's menu bar, and lets the
 * interpreter thread sleep until the user picks an item. Defining a menu makes its slot current,
 * and items are then appended to that slot. Each item's command number encodes slot and item
 * index, so a click can be traced back to the stored key. A pick posts that key to the interpreter
 * first and lowers GuiWaitCount second; the waiting loop polls the count and then runs the posted
 * job. Each access to the table is preceded by Bar(), which drops slots belonging to an earlier
 * frame.
 */
#include "app/usermenus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/interpreter.h"
#include "textwindows/keyboard.h"
#include "textwindows/textwin.h"
#include "core/errors.h"
#include "core/workspace.h"
#include "framework/application.h"
#include "framework/dialog.h"
#include "framework/dialogtable.h"
#include "language/guihooks.h"
#include "language/interp.h"
#include "language/variables.h"
#include "platform/gui/guicall.h"
#include "platform/gui/qtext.h"

namespace {

// The label's number must differ from the buttons' 1 and 2, because BreakDialogRun tells the
// answer by comparing with 1.
constexpr int kBreakQuestion = 3;

// Command numbers leave 100 places per slot, so kItems must not exceed 100. The highest command in
// use is 30001 + 100 * 7 + 29 = 30730, below kLastUserMenuCommand.
constexpr int kSlots = 8;
constexpr int kItems = 30;

// The keys and actions arrays run in parallel: entry j of both describes item j, and only entries
// below count are meaningful.
struct MenuSlot {
    QPointer<QMenu> popup;  // null: a free slot
    std::int64_t key = 0;
    int position = 0;  // in the menu bar
    int count = 0;
    std::array<std::int64_t, kItems> keys{};
    // Not owned here: the popup owns its actions, so these pointers die with it and must be
    // cleared whenever the slot gets another popup.
    std::array<QAction*, kItems> actions{};
};

// The slot table; used on the GUI thread only.
struct UserMenuTable {
    std::array<MenuSlot, kSlots> menus;
    int inUse = 0;  // high-water mark: free slots below it are used again
    // The slot that UserMenuAddItem appends to, or -1 when no menu is open for items.
    int current = -1;
    // Turns null by itself when the bar is destroyed, so the comparison in Bar() never meets a
    // dangling pointer.
    QPointer<QMenuBar> bar;
};

UserMenuTable& Table() {
    static UserMenuTable table;
    return table;
}

// The frame's menu bar; the table starts afresh with a new frame (its menus went with the
// old one).
QMenuBar* Bar() {
    // Without an application or a frame the result is null, and callers that touch the bar must
    // test for that.
    EApplication* app = EApplication::Instance();
    QMenuBar* bar = app && app->Frame() ? app->Frame()->menuBar() : nullptr;
    UserMenuTable& t = Table();
    if (t.bar != bar) {
        t = UserMenuTable{};
        t.bar = bar;
    }
    return bar;
}

// The popups have to be looked at, because inUse does not fall when a single menu is removed.
bool AnyMenuLeft() {
    const UserMenuTable& t = Table();
    for (int i = 0; i < t.inUse; ++i)
        if (t.menus[static_cast<size_t>(i)].popup) return true;
    return false;
}

// Lowers the count by one but never below zero. A failed exchange reloads count, so the loop tests
// the fresh value again: two calls on a count of 1 leave 0, not -1.
void LowerGuiWait() {
    int count = GuiWaitCount.load();
    while (count > 0 && !GuiWaitCount.compare_exchange_weak(count, count - 1)) {
    }
}

// Takes the popup at a position out of the menu bar, and the popup with it.
void RemoveAt(QMenuBar* bar, int position) {
    const auto actions = bar->actions();
    if (position < 0 || position >= actions.size()) return;
    QAction* entry = actions[position];
    QMenu* menu = entry->menu();
    // The entry is the menu's own action and is destroyed with it, so it leaves the bar while the
    // pointer is still valid. Deleting the menu also nulls the slot's QPointer.
    bar->removeAction(entry);
    delete menu;
}

// Finds the slot by key, or takes a free one, and builds an empty popup there. The result is
// written by reference inside the lambda, so this relies on GuiCall returning only after the
// lambda has run.
int UserMenuDefine(const char* title, std::int64_t key) {
    int result = kUserMenuDone;
    const std::string text = title ? title : "";
    plat::GuiCall([&] {
        QMenuBar* bar = Bar();
        if (!bar) return;
        UserMenuTable& t = Table();
        // Cleared first, so that after a refused definition the following items go nowhere instead
        // of into the previous menu.
        t.current = -1;
        for (int i = 0; i < t.inUse; ++i)
            if (t.menus[static_cast<size_t>(i)].popup && t.menus[static_cast<size_t>(i)].key == key) t.current = i;
        if (t.current < 0) {
            // After the last entry of the menu bar that has a title.
            const auto actions = bar->actions();
            // Trailing entries without text are stepped over: for "File", "Edit" and an untitled
            // third entry, position goes from 3 to 2 and the new menu lands before the untitled
            // one.
            int position = static_cast<int>(actions.size());
            while (position > 0 && actions[position - 1]->text().isEmpty()) --position;
            int free = -1;
            for (int i = 0; i < t.inUse && free < 0; ++i)
                if (!t.menus[static_cast<size_t>(i)].popup) free = i;
            // A freed slot is preferred; the high-water mark rises only when there is none. With
            // all eight slots live the definition is refused and the bar stays as it was.
            if (free < 0) {
                if (t.inUse >= kSlots) {
                    result = kUserMenuTooManyMenus;
                    return;
                }
                free = t.inUse++;
            }
            t.current = free;
            t.menus[static_cast<size_t>(free)].position = position;
        } else {
            // Defined again: the new menu takes the old one's place.
            RemoveAt(bar, t.menus[static_cast<size_t>(t.current)].position);
        }
        MenuSlot& s = t.menus[static_cast<size_t>(t.current)];
        // The bar is the parent, so the popup is destroyed with the frame's menu bar if it was not
        // removed earlier.
        auto* menu = new QMenu(plat::ToQt(text), bar);
        QObject::connect(menu, &QMenu::aboutToShow, bar, [] {
            if (EApplication* app = EApplication::Instance()) app->UpdateMenuBar();
        });
        // Read again, because RemoveAt may just have shortened the list. When the position is past
        // the end, a null "before" action makes insertMenu append.
        const auto actions = bar->actions();
        bar->insertMenu(s.position < actions.size() ? actions[s.position] : nullptr, menu);
        s.popup = menu;
        s.key = key;
        // A redefined menu starts empty: its earlier items went with the old popup, and their
        // pointers must not survive in the slot.
        s.count = 0;
        s.keys.fill(0);
        s.actions.fill(nullptr);
    });
    return result;
}

// A null text asks for a separator, while an empty string still makes an ordinary item. Without a
// current menu nothing is added and the result is still kUserMenuDone.
int UserMenuAddItem(std::int64_t itemKey, const char* text) {
    int result = kUserMenuDone;
    const bool separator = text == nullptr;
    const std::string label = text ? text : "";
    plat::GuiCall([&] {
        // Called for its side effect: a table left from another frame is reset before the slots
        // are read.
        Bar();
        UserMenuTable& t = Table();
        if (t.current < 0 || !t.menus[static_cast<size_t>(t.current)].popup) return;
        MenuSlot& s = t.menus[static_cast<size_t>(t.current)];
        if (s.count >= kItems) {
            result = kUserMenuTooManyItems;
            return;
        }
        QAction* action = nullptr;
        if (separator) {
            action = s.popup->addSeparator();
        } else {
            action = s.popup->addAction(plat::ToQt(label));
            // Item 4 of slot 2 gets 30001 + 200 + 4 = 30205. The number uses count before it is
            // raised, so it matches the index at which the key is stored below.
            const int command = kFirstUserMenuCommand + 100 * t.current + s.count;
            QObject::connect(action, &QAction::triggered, s.popup, [command] {
                EApplication* app = EApplication::Instance();
                if (app && app->Frame() && app->Frame()->onCommand) app->Frame()->onCommand(command);
            });
        }
        // Separators take an entry too, which keeps item indexes equal to positions in the popup
        // and counts them towards kItems.
        s.keys[static_cast<size_t>(s.count)] = itemKey;
        s.actions[static_cast<size_t>(s.count)] = action;
        ++s.count;
    });
    return result;
}

// Searches the live menus in slot order. For enable and check, 0 leaves the state alone, 2 turns
// it on and other values turn it off; a null text keeps the label.
void UserMenuModifyItem(std::int64_t itemKey, const char* text, int enable, int check) {
    const bool newText = text != nullptr;
    const std::string label = text ? text : "";
    plat::GuiCall([&] {
        Bar();
        UserMenuTable& t = Table();
        for (int i = 0; i < t.inUse; ++i) {
            MenuSlot& s = t.menus[static_cast<size_t>(i)];
            if (!s.popup) continue;
            for (int j = 0; j < s.count; ++j) {
                if (s.keys[static_cast<size_t>(j)] != itemKey) continue;
                // The first item of the key; a separator has nothing to change.
                QAction* a = s.actions[static_cast<size_t>(j)];
                if (!a || a->isSeparator()) return;
                if (newText) a->setText(plat::ToQt(label));
                if (enable) a->setEnabled(enable == 2);
                if (check) {
                    // A QAction shows a check state only while it is checkable, so this comes
                    // before setChecked.
                    a->setCheckable(true);
                    a->setChecked(check == 2);
                }
                return;
            }
        }
    });
}

// Without hasKey the key is ignored and all menus go.
void UserMenuRemove(bool hasKey, std::int64_t key) {
    plat::GuiCall([&] {
        QMenuBar* bar = Bar();
        UserMenuTable& t = Table();
        for (int i = 0; i < t.inUse && bar; ++i) {
            MenuSlot& s = t.menus[static_cast<size_t>(i)];
            if (!s.popup || (hasKey && s.key != key)) continue;
            // The slot's position is still needed by the loop below, so the slot is cleared last.
            // With menus at 5, 6 and 7, removing the one at 5 moves the others to 5 and 6.
            RemoveAt(bar, s.position);
            for (MenuSlot& other : t.menus)
                if (other.popup && other.position > s.position) --other.position;
            s = MenuSlot{};
        }
        // With no menu left nothing can be picked: the table starts afresh, and a wait for
        // a pick ends.
        if (!hasKey || !AnyMenuLeft()) {
            t.inUse = 0;
            t.current = -1;
            LowerGuiWait();
        }
    });
}

// The interpreter thread waits until the user picks an item, or no menu is left.
void UserMenuRun() {
    bool menus = false;
    // Checked before the wait starts, since without a menu no pick could ever end it.
    plat::GuiCall([&] {
        Bar();
        menus = AnyMenuLeft();
    });
    if (!menus) return;
    EnterGuiWait();
    for (;;) {
        // Work for the interpreter that cannot wait (a workspace reset, the program ending)
        // ends the instruction: that work runs next, and a reset removes the menus.
        if (RunWaitingJobs() || TheLineFeeder().Stopping() || BreakFlag.load()) {
            LeaveGuiWait();
            if (TheLineFeeder().Stopping()) QuitFlag.store(1);
            AbandonInstruction();
            return;
        }
        // The count is polled, so a pick or the removal of the last menu is noticed after at most
        // about one 100 ms sleep.
        if (GuiWaitCount.load() <= 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The pick's key was handed over before the count fell.
    RunWaitingJobs();
    LeaveGuiWait();
}

void RemoveAllAtReset(int) {
    if (GuiHooks().userMenuRemove) GuiHooks().userMenuRemove(false, 0);
}

// The break dialog "PoisonDialog": Skip Instruction is the default button (Return), Ignore
// Me the cancel (Escape).
const dlg::DialogTable& BreakDialogTable() {
    using dlg::Kind;
    static const dlg::DialogTable t(
        "Break Processing",
        {{kBreakQuestion, Kind::Label, "You Have Interrupted the Program. What Next?", "question", dlg::Width(156)},
         {1, Kind::Button, "Skip Instruction", "skip", dlg::Width(80)},
         {2, Kind::Button, "Ignore Me", "ignore", dlg::Width(80)}});
    return t;
}

class PoisonDialogClass : public EDialog {
public:
    PoisonDialogClass() : EDialog(BreakDialogTable()) {}
};

}  // namespace

void InstallUserMenuHooks() {
    GUIHookTable& hooks = GuiHooks();
    hooks.breakDialog = BreakDialogRun;
    hooks.userMenuDefine = UserMenuDefine;
    hooks.userMenuAddItem = UserMenuAddItem;
    hooks.userMenuModifyItem = UserMenuModifyItem;
    hooks.userMenuRun = UserMenuRun;
    hooks.userMenuRemove = UserMenuRemove;
    RegisterWorkspaceReset(kResetUserMenus, RemoveAllAtReset);
}

bool UserMenuPicked(int command) {
    if (command < kFirstUserMenuCommand || command > kLastUserMenuCommand) return false;
    // Undoes the numbering of UserMenuAddItem: 30205 gives 204, hence slot 2 and item 4.
    const int slot = (command - kFirstUserMenuCommand) / 100;
    const int item = (command - kFirstUserMenuCommand) % 100;
    Bar();
    const UserMenuTable& t = Table();
    // The command range is wider than the table: 31000 gives slot 9 and item 99, which must be
    // refused before indexing.
    if (slot < kSlots && item < kItems) {
        const MenuSlot& s = t.menus[static_cast<size_t>(slot)];
        if (s.popup && item < s.count) {
            // Copied by value into the job, because the slot may be cleared before the interpreter
            // thread runs it.
            const std::int64_t key = s.keys[static_cast<size_t>(item)];
            // The variable belongs to the interpreter: it is set there, before the wait
            // for this pick ends.
            PostToInterpreter([key] { SetScalarVariable("%MENUCHOICE", key); }, false);
        }
    }
    LowerGuiWait();
    return true;
}

std::vector<UserMenuState> UserMenus() {
    std::vector<UserMenuState> menus;
    QMenuBar* bar = Bar();
    if (!bar) return menus;
    const auto actions = bar->actions();
    // Walking the bar rather than the table gives menu-bar order, as a reused slot may stand
    // anywhere in the table.
    for (int i = 0; i < actions.size(); ++i) {
        for (const MenuSlot& s : Table().menus) {
            if (!s.popup || actions[i]->menu() != s.popup) continue;
            UserMenuState state;
            state.position = i;
            state.title = plat::FromQt(s.popup->title());
            for (int j = 0; j < s.count; ++j) {
                const QAction* a = s.actions[static_cast<size_t>(j)];
                state.items.push_back(!a || a->isSeparator() ? "-" : plat::FromQt(a->text()));
            }
            menus.push_back(state);
        }
    }
    return menus;
}

int BreakDialogRun() {
    PoisonDialogClass dialog;
    return dialog.RunModal() == 1 ? 1 : 2;
}

void EnterGuiWait() {
    // Only the step from 0 to 1 changes the display; a nested wait just raises the count.
    if (GuiWaitCount.fetch_add(1) != 0) return;
    plat::GuiCall([] {
        if (VoskTextDocument* input = TheTextWindowsState().inputWindow.load()) input->ShowRunState(kRunWaiting);
        if (EApplication* app = EApplication::Instance()) {
            app->Broadcast(514, 0);
            app->UpdateMenus();
        }
    });
}

void LeaveGuiWait() {
    plat::GuiCall([] {
        // The state is restored only if the window still shows the wait, so a state set in the
        // meantime is kept. The count itself is not touched here; LowerGuiWait does that.
        VoskTextDocument* input = TheTextWindowsState().inputWindow.load();
        if (input && input->runState == kRunWaiting)
            input->ShowRunState(TheLineFeeder().Running() ? kRunRunning : kRunReady);
        if (EApplication* app = EApplication::Instance()) app->UpdateMenus();
    });
}
