/*
 * Runs program texts one after another through an engine that is set up once per process.
 * FuzzInitialize makes and enters a temporary folder, prepares the units and installs the hooks;
 * FuzzRunProgram relies on all of that, so it must come second. Each run renews the units, puts
 * the text on the source stack, sets the deadline and interprets until the program ends or an
 * interrupt is thrown. The deadline is shared with the break hook, which ends an overlong run by
 * raising the break flag.
 */
#include "fuzz/driver.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/batch.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/hooks.h"
#include "core/units.h"
#include "language/execute.h"
#include "language/interp.h"
#include "language/textsource.h"
#include "language/workspace.h"
#include "sources/formatio/printf.h"
#include "sources/himemory/himemory.h"

namespace {

std::string folder;
std::chrono::steady_clock::time_point deadline;
constexpr auto kRunBudget = std::chrono::seconds(3);

// Endless loops are the program's own doing: they end as a user break would end them.
void CheckDeadline() {
    if (std::chrono::steady_clock::now() > deadline) BreakFlag.store(1);
}

// Units outlive a run (instructions keep pointers to those they made): the files the last
// input opened are closed, and the output goes to /dev/null again.
void PrepareUnits() {
    for (UNIT* u = FirstUnit(); u; u = u->Next())
        if (u->IsOpen() && !u->IsFixed()) u->CloseQuietly();
    CreateStandardUnits();
    UNIT* output = CreateNamedUnit("OUTPUT", "/dev/null", kUnitWrite | kUnitTruncate);
    output->SetQuiet(true);
    output->Open();
    ResolveUnits(true);
    SetCurrentDataDirectory(folder.c_str());
}

}  // namespace

const std::string& FuzzFolder() {
    return folder;
}

void FuzzInitialize(const char* const* copyFrom) {
    // A folder name that is set marks the engine as ready, so later calls return at once and
    // ignore copyFrom.
    if (!folder.empty()) return;
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char name[] = "/tmp/vosk_fuzz_XXXXXX";
    if (!mkdtemp(name)) {
        std::perror("mkdtemp");
        std::abort();
    }
    folder = std::string(name) + "/";
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
    namespace fs = std::filesystem;
    for (; copyFrom && *copyFrom; ++copyFrom) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(*copyFrom, ec))
            if (entry.is_regular_file()) fs::copy_file(entry.path(), folder + entry.path().filename().string(), ec);
    }
    if (chdir(folder.c_str()) != 0) {
        std::perror("chdir");
        std::abort();
    }
    MemInitialize();
    PrepareUnits();
    InitializeBatchEngine();
    SetDefaultDirectory(folder.c_str());
    Hooks().checkBreak = CheckDeadline;
    Hooks().outputText = [](const char*) {};
}

void FuzzRunProgram(const std::string& text) {
    PrepareUnits();
    EExecute& stack = TheSourceStack();
    stack.Clear();
    stack.Push(std::make_unique<StringSource>(text, "fuzz.vkp"), kSourceEcho | kSourceListing);
    stack.SetBase(1);
    BatchMode.store(1);
    deadline = std::chrono::steady_clock::now() + kRunBudget;
    try {
        ResetWorkspace(0);
        InterpreterLoop();
    } catch (const VoskInterrupt&) {
    }
    stack.Clear();
    FlushOutputLine();
    // This reset has a handler of its own, so that an interrupt thrown by it still lets
    // MemResetTemp run.
    try {
        ResetWorkspace(0);
    } catch (const VoskInterrupt&) {
    }
    MemResetTemp();
}
