/*
 * Reports numbered errors and warnings and takes control out of the instruction that failed. On
 * the interpreter thread a raise prints the message, runs the clean-up stack, prints the location,
 * resets the interpreter state and calls the interrupt hook, in that order. In dialog mode it
 * prints and throws VoskInterrupt, which RunInDialogErrorMode catches. Outside dialog mode other
 * threads only set BreakFlag, which PollUserBreak later turns into an error. A raiseDepth above 0
 * means a report is under way on this thread, and a further raise then counts as nested.
 */
#include "core/errors.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/hooks.h"
#include "core/messages_15xx.h"
#include "core/msgfile.h"
#include "sources/formatio/printf.h"
#include "sources/himemory/himemory.h"

std::atomic<int> ErrorMode{kErrorModeNormal};
std::atomic<ErrorLinePrinterFn> ErrorLinePrinter{DefaultErrorLinePrinter};
std::atomic<int> BreakFlag{0};
std::atomic<int> InterpreterWasReset{0};

namespace {

// Messages are formatted into fixed buffers: the error path must not allocate, since
// running out of memory is one of the errors it reports.
constexpr std::size_t kMessageBytes = 1024;

struct CleanUpPair {
    CleanUpFn fn;
    void* arg;
};

// Each thread has its own clean-up stack and raise depth.
thread_local CleanUpPair cleanUps[kCleanUpCapacity];
thread_local int cleanUpDepth = 0;
thread_local int raiseDepth = 0;

constexpr int kMaxResets = 32;
ResetFn resets[kMaxResets];
std::atomic<int> resetCount{0};

void PrintNumbered(const char* prefix, int number, FmtArgs args) {
    char line[kMessageBytes];
    const std::size_t n = std::strlen(prefix);
    // The prefix is copied without its terminator; FormatNumberedMessage continues right behind it
    // and ends the line.
    std::memcpy(line, prefix, n);
    FormatNumberedMessage(line + n, sizeof line - n, number, args);
    ErrorLinePrinter.load()(line);
}

void RunCleanUps() {
    // Newest first; each runs once, even when it raises in turn.
    while (cleanUpDepth > 0) {
        const int i = --cleanUpDepth;
        // Positions past the capacity were only counted by PushErrorCleanUp and hold no function
        // to call.
        if (i >= kCleanUpCapacity) continue;
        try {
            cleanUps[i].fn(cleanUps[i].arg);
        } catch (const VoskInterrupt&) {
        }
    }
    cleanUpDepth = 0;
}

void ResetInterpreterState() {
    // Set before the reset functions run, so it holds even when one of them throws and the rest
    // are skipped.
    InterpreterWasReset.store(1);
    const int n = resetCount.load();
    for (int i = 0; i < n; ++i) resets[i]();
    Hooks().resetInterpreter();
}

// Prints a nested error's message (a raise from inside the reporting of another one) and
// unwinds back to the outer report, which then ends with a single interrupt.
[[noreturn]] void NestedRaise(int number, FmtArgs args) {
    // The outer report runs at depth 1, so nested raises print at depths 1 and 2. At depth 3 a
    // raise only unwinds, which ends the recursion when printing itself keeps raising.
    if (raiseDepth < 3 && ErrorMode.load() != kErrorModeSilent) {
        ++raiseDepth;
        PrintNumbered("", number, args);
        --raiseDepth;
    }
    throw VoskInterrupt{number};
}

void Raise(int number, FmtArgs args, bool syntax) {
    if (raiseDepth > 0) NestedRaise(number, args);
    const int mode = ErrorMode.load();
    // Tested before the thread, so dialog mode throws on whichever thread raises. Neither
    // clean-ups nor resets run on this path.
    if (mode == kErrorModeDialog) {
        raiseDepth = 1;
        try {
            PrintNumbered("", number, args);
        } catch (const VoskInterrupt&) {
        }
        raiseDepth = 0;
        throw VoskInterrupt{number};
    }
    // Here the raise returns to its caller without printing, which is why callers need a return
    // statement after raising.
    if (!Hooks().isInterpreterThread()) {
        BreakFlag.store(1);
        return;
    }
    raiseDepth = 1;
    // Each stage has its own try block, so a nested raise in one does not keep the later stages
    // from running.
    try {
        if (syntax) Hooks().markSyntaxEcho();
        if (mode != kErrorModeSilent) PrintNumbered("", number, args);
    } catch (const VoskInterrupt&) {
    }
    RunCleanUps();
    try {
        Hooks().printErrorLocation();
    } catch (const VoskInterrupt&) {
    }
    try {
        ResetInterpreterState();
    } catch (const VoskInterrupt&) {
    }
    // Cleared before the hook is called, so that an unwinding hook does not leave the depth at 1
    // and make the next error look nested.
    raiseDepth = 0;
    Hooks().interrupt(number);
}

}  // namespace

void DefaultErrorLinePrinter(const char* line) {
    // The frame adds "## " and a newline, four characters, so a full line of 1023 characters still
    // fits with its terminator.
    char out[kMessageBytes + 8];
    std::snprintf(out, sizeof out, "## %s\n", line);
    // The message starts a line of its own on the current output.
    FlushOutputLine();
    OutputText(out);
}

std::size_t FormatNumberedMessage(char* out, std::size_t capacity, int number, FmtArgs args) {
    if (capacity == 0) return 0;
    const int head = std::snprintf(out, capacity, "%d. ", number);
    if (head < 0 || static_cast<std::size_t>(head) >= capacity) return std::strlen(out);
    char* rest = out + head;
    const std::size_t room = capacity - static_cast<std::size_t>(head);
    if (const char* text = MessageText(number)) return head + FormatMessageArgs(rest, room, text, args);

    // No text for this number: say so, and show the arguments as they came.
    std::size_t n = static_cast<std::size_t>(std::snprintf(out, capacity, "Message %d", number));
    // The fallback text has replaced the number written at the start: an unknown 999 with
    // arguments 3 and 2.5 gives "Message 999 3 2.5". Texts are cut at 300 characters to fit the
    // piece buffer.
    for (const FmtArg& a : args) {
        if (n + 2 >= capacity) break;
        char piece[320];
        switch (a.kind) {
        case FmtArg::Kind::Text: std::snprintf(piece, sizeof piece, " %.300s", a.s); break;
        case FmtArg::Kind::Real: std::snprintf(piece, sizeof piece, " %g", a.d); break;
        default: std::snprintf(piece, sizeof piece, " %" PRId64, a.AsInt()); break;
        }
        const int w = std::snprintf(out + n, capacity - n, "%s", piece);
        if (w < 0) break;
        n = std::min(capacity - 1, n + static_cast<std::size_t>(w));
    }
    return n;
}

void RaiseErrorArgs(int number, FmtArgs args) {
    Raise(number, args, false);
}

void RaiseSyntaxErrorArgs(int number, FmtArgs args) {
    Raise(number, args, true);
}

void ReportWarningArgs(int number, FmtArgs args) {
    if (ErrorMode.load() == kErrorModeSilent) return;
    if (raiseDepth > 0) return;
    // A raise during the printing becomes a nested one and throws. The catch clears the depth
    // before passing it on, or later warnings on this thread would be dropped.
    raiseDepth = 1;
    try {
        PrintNumbered("Warning ", number, args);
        Hooks().printErrorLocation();
    } catch (const VoskInterrupt&) {
        raiseDepth = 0;
        throw;
    }
    raiseDepth = 0;
}

void PollUserBreak() {
    Hooks().checkBreak();
    if (BreakFlag.load()) {
        // Cleared first, so that the next poll does not report the same request again.
        BreakFlag.store(0);
        RaiseErrorHere(Msg::InstructionSkippedAtUserRequest);
    }
}

void AbandonInstruction() {
    if (!Hooks().isInterpreterThread()) {
        BreakFlag.store(1);
        return;
    }
    // Unlike a raise, this drops the pending clean-ups without running them and prints no message.
    cleanUpDepth = 0;
    Hooks().progressReset();
    Hooks().abandonSources();
    ResetInterpreterState();
    Hooks().interrupt(1);
}

bool InRaiseError() {
    return raiseDepth > 0;
}

void ProgramBug(const char* source, int line) {
    // The source's base name without its extension, as the program names its modules.
    const char* base = std::strrchr(source, '/');
    // A source of core/errors.cpp is reported as errors.
    base = base ? base + 1 : source;
    char name[128];
    std::snprintf(name, sizeof name, "%s", base);
    if (char* dot = std::strrchr(name, '.')) *dot = '\0';
    char text[256];
    std::snprintf(text, sizeof text, "Program Bug:\\%s Line %d\n", name, line);
    std::fputs(text, stderr);
    // Flushes all open output streams, since abort need not do so.
    std::fflush(nullptr);
    std::abort();
}

void PushErrorCleanUp(CleanUpFn fn, void* arg) {
    // A push beyond the capacity stores nothing but is still counted, so that the matching
    // PopErrorCleanUp does not remove an older entry.
    if (cleanUpDepth < kCleanUpCapacity) cleanUps[cleanUpDepth] = {fn, arg};
    ++cleanUpDepth;
}

void PopErrorCleanUp() {
    if (cleanUpDepth > 0) --cleanUpDepth;
}

int ErrorCleanUpDepth() {
    return cleanUpDepth;
}

void SetErrorCleanUpDepth(int depth) {
    cleanUpDepth = depth < 0 ? 0 : depth;
}

void EntryErrorContext(void* arg) {
    if (!arg) return;
    char line[64];
    // The entry is read when this runs, not when it was registered, so the pointed-to counter must
    // still exist then.
    std::snprintf(line, sizeof line, "Error was evaluating entry %" PRId64 "\n", *static_cast<std::int64_t*>(arg));
    // On the current output, after the message it belongs to.
    OutputText(line);
}

void RegisterInterpreterReset(ResetFn fn) {
    const int n = resetCount.load();
    for (int i = 0; i < n; ++i)
        if (resets[i] == fn) return;
    VOSK_ASSERT(n < kMaxResets);
    resets[n] = fn;
    // The count goes up only after the slot is filled, so ResetInterpreterState never calls an
    // empty one.
    resetCount.store(n + 1);
}

bool RunInDialogErrorMode(void (*work)(void* context), void* context, ErrorLinePrinterFn printer) {
    // Mode, printer, clean-up depth and temporary memory level are saved so that an interrupted
    // call can be wound back. Levels the work left open are popped, and clean-ups it left on the
    // stack are dropped without being run. A null printer selects the default one.
    const int savedMode = ErrorMode.exchange(kErrorModeDialog);
    const ErrorLinePrinterFn savedPrinter = ErrorLinePrinter.exchange(printer ? printer : DefaultErrorLinePrinter);
    const int savedDepth = cleanUpDepth;
    const int savedLevel = MemTempLevel();
    bool ok = true;
    try {
        work(context);
    } catch (const VoskInterrupt&) {
        ok = false;
    }
    while (MemTempLevel() > savedLevel) MemPopTemp();
    cleanUpDepth = savedDepth;
    ErrorLinePrinter.store(savedPrinter);
    ErrorMode.store(savedMode);
    return ok;
}

std::string WithArticle(const char* kind) {
    const std::string text = kind ? kind : "";
    if (text.empty() || text == "undefined") return text;
    const char first = text[0];
    // The letter u is not in the list, so "user" takes "a" while "unknown" takes "an" through the
    // "un" test.
    const bool vowel = std::strchr("AEIOaeio", first) != nullptr || text.rfind("un", 0) == 0;
    return (vowel ? "an " : "a ") + text;
}
