#include "language/workspace.h"

#include <string>

#include "core/workspace.h"
#include "language/execute.h"
#include "language/symbols.h"
#include "language/variables.h"

namespace {

std::string pendingSource;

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
    static bool done = false;
    if (done) return;
    done = true;
    RegisterWorkspaceReset(kResetSources, UnwindSources);
    RegisterWorkspaceReset(kResetTables, RecreateTables);
    RegisterWorkspaceReset(kResetPendingSource, SourcePending);
}

}  // namespace

void ResetWorkspace(int flag) {
    RegisterOwnSteps();
    RunWorkspaceReset(flag);
}

void SetPendingSourceFile(const char* path) {
    pendingSource = path ? path : "";
}

void OpenPendingSourceFile() {
    if (!pendingSource.empty()) PushFileSource(pendingSource.c_str(), kSourceListing);
}
