// The interpreter: its state, the loop, instruction recognition and the dispatcher.
//
// Each statement: the thread's temporary memory is freed, blank and comment lines are
// skipped, the instruction is recognised by its name and its handler is called through
// the dispatcher, which polls the break flag first. An error prints its message and ends
// the instruction; the loop then drops the rest of the input line, and a batch run stops.
//
// Handlers are registered by the subsystems that own them, by instruction code. A
// recognised instruction whose handler is not registered gives error 302, so that every
// later handler is added without touching the loop.
#pragma once
#include <atomic>
#include <cstddef>

#include "core/errors.h"
#include "language/hooks.h"
#include "language/instable.h"
#include "language/parsed.h"

class TextSource;

// InterpreterMode: 1 immediate (each instruction runs as it is read), 2 compiling a block,
// 3 running compiled code.
inline constexpr int kModeImmediate = 1;
inline constexpr int kModeCompiling = 2;
inline constexpr int kModeRunning = 3;
extern std::atomic<int> InterpreterMode;
// Set to end the loop (end of the input, HALT, an error in a batch run).
extern std::atomic<int> QuitFlag;
// While above 0 the loop waits in rounds of 100 ms before running a statement.
extern std::atomic<int> GuiWaitCount;
// 1 while a program runs in batch: the first error stops the run.
extern std::atomic<int> BatchMode;
// The number of the error that ended the last run (0 after a normal end), or of a warning
// about work the run was to do and could not (a graph not saved, a series not fetched).
extern std::atomic<int> RunErrorNumber;

// Warns of work a program asked for that could not be done (a graph that could not be
// saved, a series that could not be fetched): the program goes on, and a batch run, where
// nobody sees the warning as it comes, then ends with a non-zero status.
template <int N, int P, class... A>
void ReportUndoneWork(MessageId<N, P> id, const A&... args) {
    ReportWarning(id, args...);
    if (BatchMode.load()) RunErrorNumber.store(N);
}

// Attaches each record's options, usage text and handler to its instruction; what every
// folder's registration function does with its records.
void RegisterInstructionRecords(std::span<const InstructionRecord> records);
// Registers the handler of an instruction code (a later registration replaces an earlier).
void RegisterInstructionHandler(int code, InstructionHandler handler);
// A check run before the handler (for instance a state the instruction needs).
void RegisterInstructionPrecheck(int code, InstructionHandler check);
InstructionHandler FindInstructionHandler(int code);

// Reads the instruction name at the source (after blanks), fills the parsed
// instruction's code and word, and returns its entry; "@" is EXECUTE, "?" DISPLAY.
// An unknown name is syntax error 301.
InstructionEntry& ReadInstructionName(TextSource& source);
// The recogniser of END (the word END already read): END(SYS...) gives instruction 170,
// END(RES...) instruction 40; another word is error 203, "(" without a word error 206,
// END alone outside a compiled block error 121. Returns the code to dispatch.
int CheckBlockEnd(TextSource& source);
// Polls the break, counts the use and calls the handler of the code (error 302 when none).
void InstructionDispatcher(InstructionEntry& entry);

// An instruction being parsed and run. One that starts while another is in progress (a
// user function called by an expression of the other runs statements of its own) keeps
// the other's parsed form and puts it back when it ends, so that the other reads its own
// options and parameters afterwards.
class InstructionScope {
public:
    InstructionScope();
    ~InstructionScope();
    InstructionScope(const InstructionScope&) = delete;
    InstructionScope& operator=(const InstructionScope&) = delete;

private:
    bool nested_;
    int code_ = 0;
    const InstructionEntry* entry_ = nullptr;
    char word_[17];
    int optionCount_ = 0;
    int parameterCount_ = 0;
    std::size_t base_ = 0;  // where its slots start in the stack of kept slots
};

// Runs one statement in the current mode.
void RunOneStatement();
// Runs statements until QuitFlag is set, catching errors.
void InterpreterLoop();

// Starts the interpreter: the type table, the evaluator, instruction parsing, the error
// hooks, and the language's own instructions (SOURCE, HALT, END(RESET), DEFAULT, DECLARE,
// DIMENSION). The control words come with InitializeControlStructures (blocks.h).
void InitializeInterpreter();
// The records InitializeInterpreter registers.
std::span<const InstructionRecord> LanguageInstructionRecords();

// The folder SOURCE looks in for a relative file name not found otherwise (the folder of
// the program file in a batch run).
void SetDefaultDirectory(const char* directory);
