#include "language/workspace.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/seriestable.h"
#include "language/execute.h"
#include "language/symbols.h"
#include "language/variables.h"
#include "sources/himemory/himemory.h"

namespace {

struct Step {
    int order;
    int sequence;
    WorkspaceResetFn fn;
};

std::vector<Step>& Steps() {
    static std::vector<Step> steps;
    return steps;
}

std::string pendingSource;

void UnwindSources(int flag) {
    if (flag == 0) TheSourceStack().UnwindToBase();
}

void FreePermanent(int) {
    MemFreePermAll();
}

void RecreateTables(int) {
    // The series of the old tables went with the permanent memory.
    ResetSeriesTable();
    ResetComplexSeriesTable();
    RecreateGlobalSymbols();
    InstallReservedVariables();
}

void SourcePending(int) {
    OpenPendingSourceFile();
}

void RegisterOwnSteps() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterWorkspaceReset(kResetSources, UnwindSources);
    RegisterWorkspaceReset(kResetFreeMemory, FreePermanent);
    RegisterWorkspaceReset(kResetTables, RecreateTables);
    RegisterWorkspaceReset(kResetPendingSource, SourcePending);
}

}  // namespace

void RegisterWorkspaceReset(int order, WorkspaceResetFn fn) {
    if (!fn) return;
    auto& steps = Steps();
    for (const Step& s : steps)
        if (s.fn == fn) return;
    steps.push_back({order, static_cast<int>(steps.size()), fn});
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.order < b.order; });
}

void ResetWorkspace(int flag) {
    RegisterOwnSteps();
    // Copied: a step may register further steps.
    const std::vector<Step> steps = Steps();
    for (const Step& s : steps) s.fn(flag);
}

void SetPendingSourceFile(const char* path) {
    pendingSource = path ? path : "";
}

void OpenPendingSourceFile() {
    if (!pendingSource.empty()) PushFileSource(pendingSource.c_str(), kSourceListing);
}
