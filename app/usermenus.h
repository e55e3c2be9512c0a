// The menus a program puts into the frame's menu bar (USERMENU), the wait for the user's
// pick, and the break dialog: the interpreter's GUI hooks.
//
// The menus live on the GUI thread; the hooks, called on the interpreter thread, change
// them through plat::GuiCall. Up to eight menus of up to thirty items (separators
// included); item i of the menu in slot s has the command 30001 + 100 s + i. A pick comes
// back on the GUI thread as a menu command: it hands the item's key to the interpreter
// thread, which stores it in %MENUCHOICE, and ends the wait.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kFirstUserMenuCommand = 30001;
inline constexpr int kLastUserMenuCommand = 31000;

// Fills the break dialog and the user-menu entries of the interpreter's GUI hooks, and
// removes the user menus at each workspace reset.
void InstallUserMenuHooks();

// A user-menu item was chosen (GUI thread). True when the command is one of theirs.
bool UserMenuPicked(int command);

// The menus as they stand (GUI thread), for the tests: the title of each live menu in
// menu-bar order with its items' texts ("-" for a separator).
struct UserMenuState {
    int position = 0;
    std::string title;
    std::vector<std::string> items;
};
std::vector<UserMenuState> UserMenus();

// The break dialog ("Break Processing"): 1 when "Skip Instruction" was chosen, 2 for
// "Ignore Me" or Escape.
int BreakDialogRun();

// The interpreter thread enters a wait for the user (the GUI-wait count rises): the run
// state of the input window shows the wait and its output is written out. LeaveGuiWait
// shows the run going on again.
void EnterGuiWait();
void LeaveGuiWait();
