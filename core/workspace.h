// The workspace reset: one ordered list of steps, into which the runtime core and every
// subsystem built on it register their own.
//
// RunWorkspaceReset runs the steps by increasing order (steps of one order in the order
// they were registered), each with the reset's flag (0: also end pending input): user
// menus and the dialog under construction go, the source stack is unwound to its base,
// the data-editing file is closed, the stores the subsystems keep in the workspace
// (core/state.h) go with the other tear-downs that need their objects, every unlocked
// permanent block of the workspace is freed (locked blocks and the temporary pools are not
// touched), the core's tables and state are made anew, then the symbol tables with the
// reserved variables, the workspace defaults, the graph page, the menus, the clears of
// later subsystems, and last the procedure file is sourced again. All of it works on the
// workspace in use; the session (core/state.h) outlives the reset.
#pragma once
#include <cstdint>

inline constexpr int kResetUserMenus = 100;
inline constexpr int kResetDialogs = 200;
inline constexpr int kResetSources = 300;
inline constexpr int kResetDataEditing = 400;
inline constexpr int kResetBeforeMemory = 450;   // tear-downs that need their objects
inline constexpr int kResetFreeMemory = 500;     // every unlocked permanent block freed
inline constexpr int kResetSeriesTable = 510;    // re-create the table: series 0 "Constant"
inline constexpr int kResetComplexSeries = 520;  // empty complex series table
inline constexpr int kResetEquationTable = 530;
inline constexpr int kResetCalendar = 540;       // default calendar, calendar-set flag 0
inline constexpr int kResetSample = 550;         // SMPL range, its flag, default length
inline constexpr int kResetCoreState = 560;      // term accumulator, clean-up stack, ...
inline constexpr int kResetCoreStores = 590;     // stores built on the core outside the workspace's
inline constexpr int kResetTables = 600;         // global symbols and reserved variables
inline constexpr int kResetDefaults = 700;
inline constexpr int kResetGraphPage = 800;
inline constexpr int kResetMenus = 900;
inline constexpr int kResetSubsystems = 1000;    // estimators' setups and the like
inline constexpr int kResetPendingSource = 2000;

// A step gets the reset's flag; a step that does not need it can be a plain function.
using WorkspaceResetFn = void (*)(int flag);
using PlainResetFn = void (*)();
// Adds a step. Registering the same function again keeps the first registration.
void RegisterWorkspaceReset(int order, WorkspaceResetFn fn);
void RegisterWorkspaceReset(int order, PlainResetFn fn);
void UnregisterWorkspaceReset(WorkspaceResetFn fn);
void UnregisterWorkspaceReset(PlainResetFn fn);
// Runs every registered step (the core's own are registered on the first run).
void RunWorkspaceReset(int flag);

// The workspace instruction with key ALL: checks its first parameter, the workspace
// length. A negative or absent value is refused with 1501. The length sizes nothing by
// itself: the last-regression store is sized by what each regression holds.
void InstrAll(bool firstGiven, std::int64_t firstParameter);
