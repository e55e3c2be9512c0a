// The workspace reset, as an ordered list of steps that the subsystems register.
//
// ResetWorkspace runs the steps by their order: user menus and the dialog under
// construction go, the source stack is unwound to its base (flag 0 only), the data-editing
// file is closed, every unlocked permanent block is freed, the series table and the global
// symbol table are re-created with the reserved variables, the workspace defaults come
// back, the current graph page is none, the menus are reset; then the clears of the other
// subsystems, and last the procedure file is sourced again.
#pragma once

inline constexpr int kResetUserMenus = 100;
inline constexpr int kResetDialogs = 200;
inline constexpr int kResetSources = 300;
inline constexpr int kResetDataEditing = 400;
inline constexpr int kResetFreeMemory = 500;
inline constexpr int kResetTables = 600;
inline constexpr int kResetDefaults = 700;
inline constexpr int kResetGraphPage = 800;
inline constexpr int kResetMenus = 900;
inline constexpr int kResetSubsystems = 1000;  // estimators' stores, setups and the like
inline constexpr int kResetPendingSource = 2000;

// A step gets the reset's flag (0: also end pending input).
using WorkspaceResetFn = void (*)(int flag);
// Adds a step; steps of one order run in the order they were registered. Registering
// the same function again does nothing.
void RegisterWorkspaceReset(int order, WorkspaceResetFn fn);
void ResetWorkspace(int flag);

// The procedure file sourced after each reset (PROC setting); empty for none.
void SetPendingSourceFile(const char* path);
void OpenPendingSourceFile();
