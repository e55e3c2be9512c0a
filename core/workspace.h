// The workspace reset of the runtime core, and the registration point through which the
// series table, the calendar, the sample and every later subsystem add their own resets.
//
// CoreResetWorkspace runs, in increasing order, the functions registered before the
// memory goes (orders below 0: objects that must be torn down while their memory is still
// there), then frees every unlocked permanent block, then the functions from order 0 on.
// Locked blocks and the temporary pools are not touched.
#pragma once
#include <cstdint>

using CoreResetFn = void (*)();

namespace WorkspaceResetOrder {
inline constexpr int kBeforeMemory = -100;     // tear-downs that need their objects
inline constexpr int kSeriesTable = 100;       // re-create the table: series 0 "Constant"
inline constexpr int kComplexSeries = 200;     // empty complex series table
inline constexpr int kEquationTable = 300;     // (core) the equation table
inline constexpr int kCalendar = 400;          // default calendar, calendar-set flag 0
inline constexpr int kSample = 500;            // SMPL range, SmplInForce, default length
inline constexpr int kCoreState = 600;         // (core) term accumulator, clean-up stack, ...
inline constexpr int kLaterSubsystems = 1000;  // everything built on the core
}  // namespace WorkspaceResetOrder

// Adds a reset function; functions of equal order run in the order they were registered.
// Registering the same function twice keeps the first registration.
void RegisterCoreReset(int order, CoreResetFn fn);
void UnregisterCoreReset(CoreResetFn fn);
void CoreResetWorkspace();

// The workspace instruction with key ALL: checks its first parameter, the workspace
// length. A negative or absent value is refused with 1501. The length sizes nothing by
// itself: the last-regression store is sized by what each regression holds.
void InstrAll(bool firstGiven, std::int64_t firstParameter);
