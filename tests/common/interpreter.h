// The start-up every fixture that runs statements shares: memory pools, default hooks, the
// message file and the interpreter. The folders' registration functions follow it.
#pragma once
#include "core/hooks.h"
#include "core/msgfile.h"
#include "language/interp.h"
#include "sources/himemory/himemory.h"

namespace testsupport {

inline void StartInterpreter() {
    MemInitialize();
    ResetCoreHooks();
    OpenMessageFile();
    InitializeInterpreter();
}

}  // namespace testsupport
