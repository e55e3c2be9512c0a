// The interpreter's state: the workspace and the session (core/state.h), and everything
// the dispatcher, the option and parameter parsers, the card reader, the symbol tables,
// the source stack and the compiled blocks keep between one call and the next while a
// program runs, together with the evaluator's state.
//
// The state in use belongs to the interpreter thread (the only thread that runs programs):
// every file of the command language reaches it through TheInterpreter(), and every layer
// reaches its workspace and session through TheWorkspace() and TheSession(), so what a
// running program holds is in one place. The program has one, made on first use; a test
// can put a fresh one in use (InterpreterStateScope). Tables filled once at start-up (the
// instruction table, the option synonyms, the hook tables) are not part of it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/state.h"
#include "eval/state.h"
#include "language/blocks.h"
#include "language/execute.h"
#include "language/kept.h"
#include "language/parsed.h"

class EHashTable;
struct OptionDescriptor;
namespace blockc {
struct Run;
}

// The option values DEF stored for one instruction: the slots and the storage they point to.
struct StoredOptionDefaults {
    bool set[kMaxOptionSlots] = {};
    Slot slots[kMaxOptionSlots] = {};
    double reals[kMaxOptionSlots] = {};
    std::string texts[kMaxOptionSlots];
    std::string names[kMaxOptionSlots];
    ExpressionCode* codes[kMaxOptionSlots] = {};
    StoredOptionDefaults() = default;
    StoredOptionDefaults(const StoredOptionDefaults&) = delete;
    StoredOptionDefaults& operator=(const StoredOptionDefaults&) = delete;
    ~StoredOptionDefaults();
};

struct InterpreterState {
    InterpreterState() = default;
    ~InterpreterState();
    InterpreterState(const InterpreterState&) = delete;
    InterpreterState& operator=(const InterpreterState&) = delete;

    // Declared first, so that they go last: the other members may hold its memory.
    Workspace workspace;
    Session session;

    EvaluatorState& evaluator = TheEvaluator();

    // The instruction being run, how deep instructions are nested, and the option and
    // parameter slots of the instructions that nested ones interrupted.
    ParsedInstruction current;
    int instructionDepth = 0;
    std::vector<Slot> interruptedSlots;

    struct OptionParser {
        const OptionDescriptor* lastParsed = nullptr;  // the option read last (for messages)
        int mode = 1;                                  // kOptionsParse, or the mode of a special parse
        std::vector<KeptValue>* kept = nullptr;        // while set, every option read is kept here
        std::string objectNames[kMaxOptionSlots];      // the names given to object options
        std::map<int, StoredOptionDefaults> defaults;  // DEF defaults, by instruction code
    } options;

    struct ParameterParser {
        bool endedAtEquals = false;              // the parameters ended at "="
        std::vector<KeptValue>* kept = nullptr;  // while set, every parameter read is kept here
    } parameters;

    struct Cards {
        std::vector<std::string> texts;  // the card texts read for this instruction
        std::size_t next = 0;            // the next card a sequential read hands out
        std::vector<Word> regressors;    // the regressor list read from the cards
        // A CARDS line in place of the cards: its text stands for every card from
        // generatedFrom on, read with I = 1, 2, ...
        bool generated = false;
        std::size_t generatedFrom = 0;
        std::string generator;
    } cards;

    EHashTable* globalSymbols = nullptr;  // owned
    EHashTable* localSymbols = nullptr;  // the running procedure's names, or null

    EExecute sources;                  // the stack of text sources instructions are read from
    bool inputEcho = true;             // input lines are echoed to the output
    // Names written with more than the 16 characters a name keeps: the first name written
    // that was cut to each kept 16, and every name written that has been warned of.
    struct CutNames {
        std::map<std::string, std::string> firstWritten;
        std::set<std::string> warned;
    } cutNames;
    std::string pendingSource;         // a program file to run after the workspace reset
    std::string defaultDirectory;      // where a file not found as named is looked for

    CompilerStatus compiler;                                  // the block being compiled
    std::vector<std::unique_ptr<CompiledBlock>> definedBlocks;  // procedures and functions
    std::vector<blockc::Run*> runStack;                       // the blocks running, innermost last
    double findGoalValue = 0.0;                               // the goal of the FIND block running

    // DEBUG's switches (language/blocks.h), and the lines of the block being compiled that
    // used each local and global name.
    struct Debugging {
        std::int64_t traceSince = -1;
        bool listCode = false;
        bool listSymbols = false;
        std::map<std::string, std::set<std::int64_t>> localUses, globalUses;
    } debugging;
};

// The state in use.
InterpreterState& TheInterpreter();
// Puts a state in use, with its workspace and session (null: the program's own, made on
// first use); returns the state it replaces (null when none was in use).
InterpreterState* UseInterpreterState(InterpreterState* state);

// Puts a state in use for the life of the scope, then the one it replaced.
class InterpreterStateScope {
public:
    explicit InterpreterStateScope(InterpreterState& state) : previous_(UseInterpreterState(&state)) {}
    ~InterpreterStateScope() { UseInterpreterState(previous_); }
    InterpreterStateScope(const InterpreterStateScope&) = delete;
    InterpreterStateScope& operator=(const InterpreterStateScope&) = delete;

private:
    InterpreterState* previous_;
};
