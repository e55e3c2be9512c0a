/*
 * Adds source unwinding, symbol table rebuilding and the pending procedure file to the core's
 * reset list, then runs that list. The pending path stays in the interpreter state until replaced.
 */
#include "language/workspace.h"

#include <string>

#include "core/errors.h"
#include "core/messages_3xx.h"
#include "core/workspace.h"
#include "language/execute.h"
#include "language/state.h"
#include "language/symbols.h"
#include "language/variables.h"

namespace {


void UnwindSources(int flag) {
    // With a nonzero flag the source stack is left as it is.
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
    // The static initializer runs once, so repeated resets do not register the steps again.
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
    // Null becomes an empty path, which OpenPendingSourceFile skips.
    TheInterpreter().pendingSource = path ? path : "";
}

void OpenPendingSourceFile() {
    const std::string& path = TheInterpreter().pendingSource;
    // A procedure file that cannot be read is an error, as it is for SOURCE.
    if (!path.empty() && !PushFileSource(path.c_str(), kSourceListing)) RaiseError(Msg::FileCannotBeOpened, path.c_str());
}
