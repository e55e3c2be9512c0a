#include "language/workspace.h"

#include <string>

#include "core/workspace.h"
#include "language/execute.h"
#include "language/state.h"
#include "language/symbols.h"
#include "language/variables.h"

namespace {


void UnwindSources(int flag) {
    if (flag == 0) TheSourceStack().UnwindToBase();
}

void RecreateTables(int) {
    RecreateGlobalSymbols();
    InstallReservedVariables();
}

void SourcePending(int) {
    OpenPendingSourceFile();
}

void RegisterOwnSteps() {
    static const bool done = [] {
        RegisterWorkspaceReset(kResetSources, UnwindSources);
        RegisterWorkspaceReset(kResetTables, RecreateTables);
        RegisterWorkspaceReset(kResetPendingSource, SourcePending);
        return true;
    }();
    (void)done;
}

}  // namespace

void ResetWorkspace(int flag) {
    RegisterOwnSteps();
    RunWorkspaceReset(flag);
}

void SetPendingSourceFile(const char* path) {
    TheInterpreter().pendingSource = path ? path : "";
}

void OpenPendingSourceFile() {
    if (!TheInterpreter().pendingSource.empty()) PushFileSource(TheInterpreter().pendingSource.c_str(), kSourceListing);
}
