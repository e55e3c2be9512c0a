// Compiled blocks: control structures, procedures and functions.
//
// A control-structure word (DO, IF, PROCEDURE ...) starts a compile: the statements that
// follow are compiled into one block until the outermost block closes; the block then runs
// (a PROCEDURE or FUNCTION is stored under its name instead). Code words of a block:
//   1, expression code            evaluate the expression (its word 0 is its length)
//   2, target / 14, target        jump to a position of the block
//   3, instruction code, record   an instruction; record: index of its statement record
//   4, target, expression code    jump when the condition is not true (missing is false)
//   5, loop / 6, loop, target     DO: set up / step and jump back to the body
//   7, loop / 8, loop, target     DOFOR: set up / next item and jump back
//   9, exit, n, positions...      MENU (the prompt code follows the positions)
//   10, text code                 CHOICE (only its text is read, by MENU)
//   13                            return: the run of this block ends
// Loops keep their state per run (so a recursive call does not disturb its caller's).
//
// A procedure's or function's frame holds four words per slot: declared type, value (for
// scalars the address of the storage, for objects and reference formals the object or the
// caller's variable, 0 when no argument was given), the type of what the slot holds now
// (0: nothing; scalars hold their reference type), and the local object that owns the
// slot's storage. The compiler reads a slot with opcode 7 (operand: the slot's word index).
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/objects.h"
#include "language/instable.h"
#include "language/parsed.h"
#include "language/types.h"

struct ExpressionCode;
class KeptInstruction;
class EHashTable;
class TextSource;

namespace exec {
enum Op : Word {
    kEvaluate = 1,
    kJump = 2,
    kInstruction = 3,
    kJumpIfFalse = 4,
    kDoInit = 5,
    kDoStep = 6,
    kDoforInit = 7,
    kDoforNext = 8,
    kMenu = 9,
    kChoice = 10,
    kFind = 11,       // record, goal, body position, end position
    kFindValue = 12,  // the goal expression of a FIND block
    kReturn = 13,
    kJumpAlso = 14,
};
}  // namespace exec

inline constexpr int kSlotWords = 4;
inline constexpr int kSlotDeclared = 0;
inline constexpr int kSlotValue = 1;
inline constexpr int kSlotActual = 2;
inline constexpr int kSlotObject = 3;

struct SymbolEntry;
// What a name stands for now: a local or formal of the running procedure or function
// lives in its frame slot (a by-reference formal: the caller's variable or array), any
// other name in its symbol's value. Null when there is nothing.
EObject* SymbolCurrentObject(const SymbolEntry* entry);

enum class BlockKind : int { Main = 0, Procedure = 1, Function = 2 };

// An option of a procedure: a switch, a choice among names, or a value of a type.
struct ProcedureOption {
    std::string name;                  // upper case
    int kind = 0;                      // 0 switch, n > 0 value of type n, -n choice among n
    int slot = 0;                      // word index of its frame slot
    std::vector<std::string> choices;  // upper case
    ExpressionCode* defaultCode = nullptr;  // owned copy, or null
    bool given = false;
};

// A DO or DOFOR loop of the block: its codes and where its state lives in a run.
struct LoopRecord {
    std::int64_t* index = nullptr;    // DO: a global index variable's value
    int indexSlot = -1;               // DO: a local index variable's frame slot
    ExpressionCode* start = nullptr;
    ExpressionCode* end = nullptr;
    ExpressionCode* step = nullptr;   // null: 1
    std::vector<ExpressionCode*> items;  // DOFOR: "variable = item" per item
    ExpressionCode* count = nullptr;     // DOFOR over one array or list: its size
    ExpressionCode* element = nullptr;   // "variable = array(%DOFORPASS)"
    int seriesSlot = -1;                 // DOFOR over series: the variable's frame slot,
                                         // bound to each series (items: the series)
    int state = 0;                       // first of its state words in a run
    int exit = 0;                        // the position after the loop
};

class CompiledBlock {
public:
    CompiledBlock(BlockKind kind, const char* name);
    ~CompiledBlock();
    CompiledBlock(const CompiledBlock&) = delete;
    CompiledBlock& operator=(const CompiledBlock&) = delete;

    BlockKind kind;
    std::string name;        // PROCEDURE or FUNCTION name; empty for a main block
    std::string sourceName;  // the file the block was read from (base name)
    std::vector<Word> code;
    struct LineMark {
        int position;
        std::int64_t line;
    };
    std::vector<LineMark> lines;
    // Statements run through their handlers: the text after the name, cards included; and,
    // from their first run on, their option fields and parameters kept parsed (null for
    // the instructions that read their own text).
    std::vector<std::string> records;
    std::vector<std::shared_ptr<KeptInstruction>> keptRecords;
    std::vector<LoopRecord> loops;
    int stateWords = 0;

    // Procedures and functions.
    std::vector<Word> frame;
    std::vector<int> parameters;   // word index of each formal's slot
    std::vector<bool> byReference;
    std::vector<ProcedureOption> options;
    int resultSlot = -1;            // functions
    std::vector<Word> header;       // functions: what opcode 24 reads (eval/userfunc.h)
    std::unique_ptr<EHashTable> locals;
    std::vector<EObject*> owned;    // slot storage and local objects
    int active = 0;                 // runs in progress (recursion)
    bool complete = false;

    // Adds a slot of the type to the frame and returns its word index; scalars get their
    // storage, LOCAL arrays and other objects an empty object of the type.
    int AddSlot(TypeCode type, bool makeObject);
    void SetSlotType(int slot, TypeCode type, bool makeObject);
    // The address of a scalar slot's own storage.
    void* ScalarStorage(int slot) const;
    std::int64_t LineAt(int position) const;
    // Keeps a copy of compiled code for the life of the block.
    ExpressionCode* Keep(const ExpressionCode* code);

private:
    std::vector<ExpressionCode*> kept_;
};

// EmitCode(block, count, words...): appends words to the block being compiled.
void EmitCode(CompiledBlock& block, int count, const Word* words);
inline void EmitCode(CompiledBlock& block, std::initializer_list<Word> words) {
    EmitCode(block, static_cast<int>(words.size()), words.begin());
}
// Removes the last three words (an instruction statement just started).
void DropLastCodeWords(CompiledBlock& block);

// A FIND block being run: its block, the position of its goal expression, the position of
// its first statement and its goal (1 maximum, 0 minimum, -1 root).
struct FindSite {
    CompiledBlock* block = nullptr;
    std::size_t goalAt = 0;
    std::size_t bodyAt = 0;
    int goal = 0;
};
// The optimisation that runs a FIND block, called with the instruction's options parsed;
// set by the estimation code.
using FindRunner = void (*)(const FindSite& site);
void SetFindRunner(FindRunner runner);
// The FIND word met outside a compile: starts compiling its block from the current source.
void BeginFindBlock();
// Runs the block's statements and then its goal expression once; returns the goal's
// value (missing when it has none).
double RunFindBody(const FindSite& site);

// Kinds of open blocks on the compiler's stack.
enum BlockStackKind : int {
    kBlockProcedure = 1,
    kBlockFunction = 2,
    kBlockDo = 3,
    kBlockDofor = 4,
    kBlockWhile = 5,
    kBlockUntil = 6,
    kBlockLoop = 7,
    kBlockIf = 8,
    kBlockElse = 9,
    kBlockBrace = 10,
    kBlockMenu = 16,
    kBlockChoice = 17,
    kBlockFind = 99,
};

// The state of the control-structure compiler.
class CompilerStatus {
public:
    // Opens a block. flags 1: the block is one statement (IF, ELSE without a brace).
    // Kind 99 (FIND): at its close a jump to `first` is emitted and the position after it
    // is written into the word at `second`.
    void PushBlock(int kind, int flags, Word first, Word second);
    int Depth() const { return static_cast<int>(stack_.size()); }
    CompiledBlock* Block() const { return block_.get(); }
    bool Compiling() const { return block_ != nullptr; }

    struct Open {
        int kind;
        int flags;
        Word first;
        Word second;
        std::vector<int> breaks;  // jumps to patch with the loop's exit
        int continueAt = -1;      // NEXT: where the next pass starts (-1: patch later)
        std::vector<int> nexts;   // jumps to patch with the continue position
        int loop = -1;            // loop record
        std::vector<int> menuChoices;
        bool braced = false;      // IF/ELSE/CHOICE whose body is a brace block
    };
    std::vector<Open> stack_;
    std::unique_ptr<CompiledBlock> block_;
    // The IF that closed with the last statement: an ELSE may still follow.
    bool pendingIf = false;
    int pendingIfJump = -1;  // the word holding its false-jump target
    bool awaitElse = false;  // the outermost block ended with an IF
    EHashTable* savedLocals = nullptr;
    int savedMode = 1;
};
CompilerStatus& TheCompilerStatus();

// True while a statement is compiled into a block (a compile in progress).
bool CompilingBlock();
// Starts a compile at a control-structure word (the word already read).
void BeginCompile(int code, TextSource& source);
// One statement while compiling (the interpreter's step in mode 2).
void CompileStatement();
// Forgets the block being compiled (after an error).
void DiscardCompiles();

// Runs a block: a main block in place, a procedure or function with its frame active.
// Nested runs are kept on a run stack, which error locations are printed from.
void RunCompiledCode(CompiledBlock& block);
// The innermost running procedure or function block, or null.
CompiledBlock* RunningProcedure();
// Runs the statements of the sources pushed above `depth` until they end (a procedure
// file loaded while code runs).
void RunPushedSources(int depth);

// The trace of compiled code that DEBUG(EXECUTE) switches on: the time it was switched on
// (seconds since 1970), or -1 while it is off. Before each compiled word runs, a line
// "%8ld: %ld" (its code position, the seconds since the trace began) goes to the output.
// The switches are the interpreter's state's.
std::int64_t& ExecutionTraceSince();

// The listings of DEBUG(COMPILE) and DEBUG(SYMBOLS): while a switch is on, each block
// that completes its compile is listed before it runs or is defined: COMPILE lists its code
// statement by statement, one line per operation with its operands; SYMBOLS its local
// names and the global names it used, each with its kind, its type and the lines whose
// compile used it (instructions compiled when they run, such as DISPLAY, are not seen).
bool& ListCompiledCode();
bool& ListCompiledSymbols();
void ListCompiledBlock(const CompiledBlock& block);
// Notes the use of a name (a 16-character field) of the local or the global table by the
// statement being compiled.
void NoteNameUse(const char* field, bool local);
void ForgetNameUses();

// Menu hooks: the window system fills them; the default answers 0 (no choice).
struct MenuHooks {
    void (*begin)(const char* prompt);
    void (*addChoice)(const char* text);
    int (*show)(int mode);
};
MenuHooks& Menus();

// Installs the block compiler: the control words and LOCAL/TYPE/OPTION (the records
// below), user function calls and the error location printer. Called by
// InitializeInterpreter's caller after the evaluator.
void InitializeControlStructures();
std::span<const InstructionRecord> ControlInstructionRecords();
// The procedure or function object bound to a symbol.
CompiledBlock* BlockOfSymbol(EObject* value);
EObject* SymbolOfBlock(CompiledBlock* block);
