#include "core/workspace.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "core/calendar.h"
#include "core/entryrange.h"
#include "core/equation.h"
#include "core/errors.h"
#include "core/parmset.h"
#include "core/seriestable.h"
#include "core/termacc.h"
#include "sources/himemory/himemory.h"

namespace {

struct Registration {
    int order;
    long sequence;
    CoreResetFn fn;
};

std::mutex registryMutex;
long nextSequence = 0;

std::vector<Registration>& Registry() {
    static std::vector<Registration> registry;
    return registry;
}

void ResetCoreEquationTable() {
    ResetEquationTable();
}

void ResetCoreState() {
    TermAccumulatorClearAll();
    SetErrorCleanUpDepth(0);
    ResetDefaultParameterSet();
}

void RegisterCoreResets() {
    static const bool done = [] {
        RegisterCoreReset(WorkspaceResetOrder::kSeriesTable, ResetSeriesTable);
        RegisterCoreReset(WorkspaceResetOrder::kComplexSeries, ResetComplexSeriesTable);
        RegisterCoreReset(WorkspaceResetOrder::kCalendar, ResetWorkspaceCalendar);
        RegisterCoreReset(WorkspaceResetOrder::kSample, ResetSampleState);
        RegisterCoreReset(WorkspaceResetOrder::kEquationTable, ResetCoreEquationTable);
        RegisterCoreReset(WorkspaceResetOrder::kCoreState, ResetCoreState);
        return true;
    }();
    (void)done;
}

}  // namespace

void RegisterCoreReset(int order, CoreResetFn fn) {
    if (!fn) return;
    std::lock_guard<std::mutex> lock(registryMutex);
    std::vector<Registration>& r = Registry();
    for (const Registration& e : r)
        if (e.fn == fn) return;
    r.push_back(Registration{order, nextSequence++, fn});
    std::stable_sort(r.begin(), r.end(), [](const Registration& a, const Registration& b) {
        return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
    });
}

void UnregisterCoreReset(CoreResetFn fn) {
    std::lock_guard<std::mutex> lock(registryMutex);
    std::vector<Registration>& r = Registry();
    r.erase(std::remove_if(r.begin(), r.end(), [fn](const Registration& e) { return e.fn == fn; }), r.end());
}

void CoreResetWorkspace() {
    RegisterCoreResets();
    std::vector<Registration> steps;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        steps = Registry();
    }
    bool memoryFreed = false;
    for (const Registration& step : steps) {
        if (!memoryFreed && step.order >= 0) {
            MemFreePermAll();
            memoryFreed = true;
        }
        step.fn();
    }
    if (!memoryFreed) MemFreePermAll();
}

void InstrAll(bool firstGiven, std::int64_t firstParameter) {
    if (!firstGiven || firstParameter < 0) {
        RaiseError(1501, "ALL", firstGiven ? firstParameter : static_cast<std::int64_t>(-32766),
                   static_cast<std::int64_t>(0), static_cast<std::int64_t>(INT64_MAX));
        return;
    }
}
