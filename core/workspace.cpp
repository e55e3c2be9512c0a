/*
 * Keeps one process-wide list of reset steps, sorted as steps are added, and walks a copy of it on
 * each reset. Both registering overloads and the runner first make sure that the core's own steps
 * are in the list, so those hold the lowest sequence numbers and win ties of order. The list and
 * its counter are touched only under one mutex, which is released before the steps run. The
 * parameter check of the ALL instruction shares nothing with the list.
 */
#include "core/workspace.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "core/calendar.h"
#include "core/entryrange.h"
#include "core/equation.h"
#include "core/errors.h"
#include "core/messages_15xx.h"
#include "core/parmset.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "core/termacc.h"
#include "sources/himemory/himemory.h"

namespace {

// Add's callers set exactly one of the two function pointers and leave the other null; the runner
// chooses the call by testing withFlag.
struct Registration {
    int order;
    long sequence;
    WorkspaceResetFn withFlag;
    PlainResetFn plain;
};

std::mutex registryMutex;
long nextSequence = 0;

// A function-local static is built on first use, so a static initialiser in another source file
// can register a step before this one's globals are set up.
std::vector<Registration>& Registry() {
    static std::vector<Registration> registry;
    return registry;
}

void Add(int order, WorkspaceResetFn withFlag, PlainResetFn plain) {
    std::lock_guard<std::mutex> lock(registryMutex);
    std::vector<Registration>& r = Registry();
    // The null tests matter: two plain steps both have a null withFlag and would otherwise count
    // as the same step.
    for (const Registration& e : r)
        if ((withFlag && e.withFlag == withFlag) || (plain && e.plain == plain)) return;
    r.push_back(Registration{order, nextSequence++, withFlag, plain});
    std::stable_sort(r.begin(), r.end(), [](const Registration& a, const Registration& b) {
        return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
    });
}

void Remove(WorkspaceResetFn withFlag, PlainResetFn plain) {
    std::lock_guard<std::mutex> lock(registryMutex);
    std::vector<Registration>& r = Registry();
    r.erase(std::remove_if(r.begin(), r.end(),
                           [&](const Registration& e) {
                               return (withFlag && e.withFlag == withFlag) || (plain && e.plain == plain);
                           }),
            r.end());
}

void ResetCoreEquationTable() {
    ResetEquationTable();
}

// The stores the subsystems keep in the workspace go before the memory they point into.
void ClearWorkspaceStores() {
    TheWorkspace().stores.Clear();
}

void ResetCoreState() {
    TermAccumulatorClearAll();
    SetErrorCleanUpDepth(0);
    ResetDefaultParameterSet();
}

// The core's own steps come first among the steps of their orders.
void RegisterCoreResets() {
    // The static's initialiser runs once, even with concurrent callers. The calls need not follow
    // the orders: the calendar (540) is added before the equation table (530) but sorts after it.
    static const bool done = [] {
        Add(kResetBeforeMemory, nullptr, ClearWorkspaceStores);
        Add(kResetFreeMemory, nullptr, MemFreePermAll);
        Add(kResetSeriesTable, nullptr, ResetSeriesTable);
        Add(kResetComplexSeries, nullptr, ResetComplexSeriesTable);
        Add(kResetCalendar, nullptr, ResetWorkspaceCalendar);
        Add(kResetSample, nullptr, ResetSampleState);
        Add(kResetEquationTable, nullptr, ResetCoreEquationTable);
        Add(kResetCoreState, nullptr, ResetCoreState);
        return true;
    }();
    (void)done;
}

}  // namespace

void RegisterWorkspaceReset(int order, WorkspaceResetFn fn) {
    RegisterCoreResets();
    if (fn) Add(order, fn, nullptr);
}

void RegisterWorkspaceReset(int order, PlainResetFn fn) {
    RegisterCoreResets();
    if (fn) Add(order, nullptr, fn);
}

void UnregisterWorkspaceReset(WorkspaceResetFn fn) {
    if (fn) Remove(fn, nullptr);
}

void UnregisterWorkspaceReset(PlainResetFn fn) {
    if (fn) Remove(nullptr, fn);
}

void RunWorkspaceReset(int flag) {
    RegisterCoreResets();
    // Copied: a step may register further steps.
    std::vector<Registration> steps;
    {
        // The lock covers the copy only. Add takes the same non-recursive mutex, so holding it
        // during the steps would deadlock a step that registers another. Changes made during a run
        // count from the next one.
        std::lock_guard<std::mutex> lock(registryMutex);
        steps = Registry();
    }
    for (const Registration& step : steps) {
        if (step.withFlag)
            step.withFlag(flag);
        else
            step.plain();
    }
}

void InstrAll(bool firstGiven, std::int64_t firstParameter) {
    // Zero passes. An absent parameter is reported as -32766, a negative one as itself.
    if (!firstGiven || firstParameter < 0) {
        RaiseError(Msg::OutsideBounds, "ALL", firstGiven ? firstParameter : static_cast<std::int64_t>(-32766),
                   static_cast<std::int64_t>(0), static_cast<std::int64_t>(INT64_MAX));
        return;
    }
}
