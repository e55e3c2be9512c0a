// What the fixtures that run statements share: the start-up (memory pools, default hooks,
// the message file and the interpreter; the folders' registration functions follow it)
// and running a program.
#pragma once
#include <memory>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/msgfile.h"
#include "language/execute.h"
#include "language/interp.h"
#include "language/textsource.h"
#include "sources/himemory/himemory.h"

namespace testsupport {

inline void StartInterpreter() {
    MemInitialize();
    ResetCoreHooks();
    OpenMessageFile();
    InitializeInterpreter();
}

// Runs a program text in batch mode (the first error ends it); the number of the error
// that ended it, 0 for none. Error locations name the text `name`.
inline int RunProgram(const std::string& text, const char* name = "test") {
    TheSourceStack().Clear();
    TheSourceStack().Push(std::make_unique<StringSource>(text, name), 0);
    TheSourceStack().SetBase(1);
    BatchMode.store(1);
    InterpreterLoop();
    BatchMode.store(0);
    return RunErrorNumber.load();
}

// The output and the error lines of the runs that follow go to `out`.
inline std::string* capturedOutput = nullptr;
inline void CaptureOutput(std::string& out) {
    capturedOutput = &out;
    Hooks().outputText = [](const char* text) { *capturedOutput += text; };
    ErrorLinePrinter.store([](const char* line) {
        *capturedOutput += line;
        *capturedOutput += "\n";
    });
}

// Puts back what the runs changed: the error printer, the sources, batch mode, the hooks.
inline void EndRuns() {
    ErrorLinePrinter.store(DefaultErrorLinePrinter);
    TheSourceStack().Clear();
    BatchMode.store(0);
    ResetCoreHooks();
}

}  // namespace testsupport
