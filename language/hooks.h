// Calls from the command language to what is built on it or beside it.
//
// The language's own later parts (the block compiler, the instruction parser) and the
// subsystems above it (arrays, documents and windows) fill this table at start-up. An
// entry left null means that nothing is there to call, and the language does without.
#pragma once
#include <cstdint>

class EObject;
class TextSource;
class UNIT;
struct InstructionEntry;

struct LanguageHooks {
    // The statement step while compiling (mode 2) and while running compiled code (mode 3).
    void (*compileStatement)();
    void (*runCompiledCode)();
    // Parses an instruction's options and parameters before its handler runs.
    void (*parseInstruction)(InstructionEntry& entry, TextSource& source);
    // Discards the blocks being compiled after an error.
    void (*discardCompiles)();
    // Called with 517 before a mode-1 declaration, so that open documents can let go of
    // objects about to be rebound.
    void (*documentNotice)(int message);
    // Dimensions an array object made for DECLARE A(rows, columns), by the subsystem
    // that owns arrays.
    void (*dimensionArray)(EObject* array, std::int64_t rows, std::int64_t columns);
    // Writes one echoed input line (without its line end). Null: the current output.
    void (*echoLine)(const char* line);
    // Called before each instruction's handler (the batch run flushes its output there, so
    // that the output of a run that stops shows where it stopped).
    void (*beforeInstruction)();
    // HALT with windows open: closes them first; false when one refused to close, and the
    // program goes on in immediate mode. Null: HALT ends the run.
    bool (*quitApplication)();
    // Called by the interpreter loop before each statement: work that other threads hand
    // to the interpreter runs there, between two statements (a workspace reset asked for
    // by a window). Null: nothing.
    void (*betweenStatements)();
    // OPEN(WINDOW): binds the unit (its own file closed) to a new text window with the
    // title. False or null: there are no windows, and the unit writes to the screen.
    bool (*openUnitWindow)(UNIT& unit, const char* title);
};
LanguageHooks& Language();
