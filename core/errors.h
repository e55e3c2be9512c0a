// Numbered errors and warnings.
//
// RaiseError prints the numbered message (its text from the message file), runs the
// registered clean-up handlers newest first, prints where in compiled code the error
// happened, resets the interpreter and unwinds to the interpreter loop by throwing a
// VoskInterrupt. Off the interpreter thread it only sets the break flag and returns, so
// code that can run on either thread tests what a raising call returned.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "core/messageid.h"
#include "sources/formatio/fmtarg.h"

// The one thing the program throws. It is not a std::exception, so library handlers for
// those never swallow it; it is caught by the interpreter loop and a few named boundaries.
struct VoskInterrupt {
    int code;
};

// Error modes: normal; a dialog compiles or evaluates typed text (the message goes to the
// printer and control returns to the dialog); silent (nothing printed).
inline constexpr int kErrorModeNormal = 0;
inline constexpr int kErrorModeDialog = 1;
inline constexpr int kErrorModeSilent = 2;
extern std::atomic<int> ErrorMode;

// Prints one numbered message line. The default writes "## text" to the output.
using ErrorLinePrinterFn = void (*)(const char* line);
extern std::atomic<ErrorLinePrinterFn> ErrorLinePrinter;
void DefaultErrorLinePrinter(const char* line);

extern std::atomic<int> BreakFlag;
extern std::atomic<int> InterpreterWasReset;

void RaiseErrorArgs(int number, FmtArgs args);
void RaiseSyntaxErrorArgs(int number, FmtArgs args);
void ReportWarningArgs(int number, FmtArgs args);

template <class... A>
void RaiseError(int number, const A&... args) {
    const FmtArg packed[] = {FmtArg(args)..., FmtArg()};
    RaiseErrorArgs(number, FmtArgs(packed, sizeof...(A)));
}
template <class... A>
void RaiseSyntaxError(int number, const A&... args) {
    const FmtArg packed[] = {FmtArg(args)..., FmtArg()};
    RaiseSyntaxErrorArgs(number, FmtArgs(packed, sizeof...(A)));
}
template <class... A>
void ReportWarning(int number, const A&... args) {
    const FmtArg packed[] = {FmtArg(args)..., FmtArg()};
    ReportWarningArgs(number, FmtArgs(packed, sizeof...(A)));
}
// For code that only runs on the interpreter thread: never returns.
template <class... A>
[[noreturn]] void RaiseErrorHere(int number, const A&... args) {
    RaiseError(number, args...);
    throw VoskInterrupt{number};
}

template <class... A>
[[noreturn]] void RaiseSyntaxErrorHere(int number, const A&... args) {
    RaiseSyntaxError(number, args...);
    throw VoskInterrupt{number};
}

// The same, raising a message by its name (Msg::IdentifierNotDefined, declared in the
// generated header of its hundred, core/messages_1xx.h):
// a call whose arguments do not fill the places of the text does not compile. The forms
// taking a number stay for numbers that are computed.
template <int N, int P, class... A>
void RaiseError(MessageId<N, P>, const A&... args) {
    static_assert(sizeof...(A) == P, "the message's text has a different number of places");
    RaiseError(N, args...);
}
template <int N, int P, class... A>
void RaiseSyntaxError(MessageId<N, P>, const A&... args) {
    static_assert(sizeof...(A) == P, "the message's text has a different number of places");
    RaiseSyntaxError(N, args...);
}
template <int N, int P, class... A>
void ReportWarning(MessageId<N, P>, const A&... args) {
    static_assert(sizeof...(A) == P, "the message's text has a different number of places");
    ReportWarning(N, args...);
}
template <int N, int P, class... A>
[[noreturn]] void RaiseErrorHere(MessageId<N, P>, const A&... args) {
    static_assert(sizeof...(A) == P, "the message's text has a different number of places");
    RaiseErrorHere(N, args...);
}
template <int N, int P, class... A>
[[noreturn]] void RaiseSyntaxErrorHere(MessageId<N, P>, const A&... args) {
    static_assert(sizeof...(A) == P, "the message's text has a different number of places");
    RaiseSyntaxErrorHere(N, args...);
}

// A kind of object as message 125 names it: with its indefinite article ("an INTEGER",
// "a SERIES[REAL]", "a new name"); "undefined" stays as it is.
std::string WithArticle(const char* kind);

// Ends the current instruction without a message.
void AbandonInstruction();

// Polls the user break (Hooks().checkBreak) and, when it is set, clears it and raises 1506.
// Called between instructions and statements, and every so many entries by long loops.
void PollUserBreak();

// True while RaiseError is printing or running clean-ups on this thread: break polling is
// off then, and a nested raise only prints its message.
bool InRaiseError();

// An internal inconsistency: prints "Program Bug:\<source> Line <line>" and stops.
[[noreturn]] void ProgramBug(const char* source, int line);
#define VOSK_ASSERT(cond)                                                                       \
    do {                                                                                        \
        if (!(cond)) ::ProgramBug(__FILE__, __LINE__);                                          \
    } while (0)

// The clean-up stack: pairs of function and argument that RaiseError calls newest first
// after the message, then empties. It has room for 20; deeper pushes are counted but not
// stored, so deep nesting loses context lines but never corrupts memory.
using CleanUpFn = void (*)(void* arg);
inline constexpr int kCleanUpCapacity = 20;
void PushErrorCleanUp(CleanUpFn fn, void* arg);
void PopErrorCleanUp();
int ErrorCleanUpDepth();
void SetErrorCleanUpDepth(int depth);

// Pushes on construction; on destruction lowers the depth back to what it was, which
// stays right when RaiseError has already emptied the stack.
class CleanupEntry {
public:
    CleanupEntry(CleanUpFn fn, void* arg) : saved_(ErrorCleanUpDepth()) { PushErrorCleanUp(fn, arg); }
    ~CleanupEntry() {
        if (ErrorCleanUpDepth() > saved_) SetErrorCleanUpDepth(saved_);
    }
    CleanupEntry(const CleanupEntry&) = delete;
    CleanupEntry& operator=(const CleanupEntry&) = delete;

private:
    int saved_;
};

// Clean-up function: prints "Error was evaluating entry %ld" with the 64-bit entry found
// at its argument.
void EntryErrorContext(void* arg);

// Functions that RaiseError and AbandonInstruction call to reset the interpreter's state
// (the panel guard, input state and the like). Each module registers its own.
using ResetFn = void (*)();
void RegisterInterpreterReset(ResetFn fn);

// Runs a piece of work in the dialog error mode: an error inside it prints through the
// given printer and returns false here, with the error mode, printer, clean-up depth and
// temporary level as they were before.
bool RunInDialogErrorMode(void (*work)(void* context), void* context, ErrorLinePrinterFn printer);

// The text of a numbered message with its arguments inserted: "506. text". A number with
// no text gives "Message 506" followed by the raw arguments.
// Writes at most capacity-1 bytes; returns the length written.
std::size_t FormatNumberedMessage(char* out, std::size_t capacity, int number, FmtArgs args);
