// Calls from the interpreter to the dialogs and menus of the windows.
//
// The windows fill this table at start-up, before their interpreter thread starts, and
// never change it afterwards. Every entry is called on the thread that runs the
// interpreter. An entry left null means there is nobody to ask (a batch run), and the
// caller does what its batch form does.
#pragma once
#include <cstdint>

// Results of the user-menu entries that can refuse.
inline constexpr int kUserMenuDone = 0;
inline constexpr int kUserMenuTooManyMenus = 1;
inline constexpr int kUserMenuTooManyItems = 2;

struct GUIHookTable {
    // The break dialog, after the user interrupted a run: 1 skips the running instruction,
    // 2 lets it go on.
    int (*breakDialog)();
    // A menu of the program's own in the frame's menu bar, under its key: a new one after
    // the last menu with a title, or the one of the same key emptied in its place. Its
    // items follow with userMenuAddItem (a null text makes a separator).
    int (*userMenuDefine)(const char* title, std::int64_t key);
    int (*userMenuAddItem)(std::int64_t itemKey, const char* text);
    // Changes the first item of the key: its text (null keeps it), enable and check
    // (0 left, 1 no, 2 yes). An unknown key changes nothing.
    void (*userMenuModifyItem)(std::int64_t itemKey, const char* text, int enable, int check);
    // Shows the menus and waits until the user picks an item (which sets %MENUCHOICE) or
    // until no menu is left. Returns at once when there is no menu.
    void (*userMenuRun)();
    // Removes the menu of a key, or every menu (hasKey false); a wait for a pick ends when
    // no menu is left.
    void (*userMenuRemove)(bool hasKey, std::int64_t key);
};

GUIHookTable& GuiHooks();
