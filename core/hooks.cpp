/*
 * Holds the one table of callbacks through which the core reaches higher layers, filled with
 * defaults at program start. Hooks returns it by reference, so a caller installs an entry by
 * assigning to it, and ResetCoreHooks overwrites the whole table. The interpreter thread's
 * identity is kept apart from the table and survives that reset.
 */
#include "core/hooks.h"

#include <atomic>
#include <cstdio>
#include <thread>

#include "core/errors.h"
#include "core/missing.h"

namespace {

std::atomic<bool> interpreterThreadSet{false};
std::thread::id interpreterThreadId;

void DefaultOutputText(const char* text) {
    std::fputs(text, stdout);
}
void Nothing() {}
void NoProgress(std::int64_t, std::int64_t) {}
[[noreturn]] void ThrowInterrupt(int code) {
    throw VoskInterrupt{code};
}
bool DefaultIsInterpreterThread() {
    // Until the flag is set, every thread passes. The acquire load pairs with the release store in
    // SetInterpreterThread, so a thread that sees true also sees the id written before it.
    return !interpreterThreadSet.load(std::memory_order_acquire) ||
           std::this_thread::get_id() == interpreterThreadId;
}

bool NoEvaluator(const void*, std::int64_t, double*) {
    return false;
}
void NoWindows(int, std::int64_t) {}
SERIES* NoSeriesSymbol(const char*) {
    return nullptr;
}
void NoDeclare(const char*, SERIES*) {}

double NoEigenModulus(const double*, std::int64_t) {
    return MissingValue;
}

CoreHooks Defaults() {
    CoreHooks h;
    h.outputText = DefaultOutputText;
    h.printErrorLocation = Nothing;
    h.resetInterpreter = Nothing;
    h.abandonSources = Nothing;
    h.markSyntaxEcho = Nothing;
    h.progressReset = Nothing;
    h.progressStep = NoProgress;
    h.checkBreak = Nothing;
    h.interrupt = ThrowInterrupt;
    h.isInterpreterThread = DefaultIsInterpreterThread;
    h.evaluate = NoEvaluator;
    h.notifyWindows = NoWindows;
    h.findSeriesSymbol = NoSeriesSymbol;
    h.declareSeries = NoDeclare;
    h.eigenModulusSquared = NoEigenModulus;
    h.askUnitFileName = nullptr;
    h.askYesNo = [](const char*, int defaultAnswer) { return defaultAnswer; };
    h.preferenceText = [](const char*) -> const char* { return nullptr; };
    return h;
}

CoreHooks hooks = Defaults();

}  // namespace

CoreHooks& Hooks() {
    return hooks;
}

void ResetCoreHooks() {
    hooks = Defaults();
}

void SetInterpreterThread() {
    interpreterThreadId = std::this_thread::get_id();
    interpreterThreadSet.store(true, std::memory_order_release);
}

void ClearInterpreterThread() {
    // Clearing the flag is enough: the old id stays stored, but the default test no longer
    // consults it.
    interpreterThreadSet.store(false, std::memory_order_release);
}
