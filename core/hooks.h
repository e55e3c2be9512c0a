// Calls from the runtime core up into the subsystems built on it.
//
// The core links nothing above it. Where it must reach the interpreter, the evaluator or
// the windows, it calls through this table, which those subsystems fill at start-up. Every
// entry has a harmless default, so the core runs and is tested on its own.
#pragma once
#include <cstdint>

class SERIES;
class UNIT;

struct CoreHooks {
    // Writes text to the current output. Default: standard output.
    void (*outputText)(const char* text);
    // Prints where in compiled code the running statement is ("The Error Occurred At",
    // "Called From"). Default: nothing (no compiled code runs).
    void (*printErrorLocation)();
    // Resets the interpreter after an error: pending compiles and input state.
    void (*resetInterpreter)();
    // Empties the source stack above its base.
    void (*abandonSources)();
    // Marks the echoed input with "<<<<" and drops the rest of the input line.
    void (*markSyntaxEcho)();
    // Progress display: reset, and one step of a long job (done of total).
    void (*progressReset)();
    void (*progressStep)(std::int64_t done, std::int64_t total);
    // Polls the user break; may raise 1506.
    void (*checkBreak)();
    // Ends an error on the interpreter thread. Default: throws VoskInterrupt{code}.
    void (*interrupt)(int code);
    // True on the thread that runs the interpreter. Default: true on every thread until
    // SetInterpreterThread has been called.
    bool (*isInterpreterThread)();
    // Evaluates compiled code at an entry (CurrentEntry already set); false when it yields
    // no value. Default: no evaluator, always false.
    bool (*evaluate)(const void* code, std::int64_t entry, double* value);
    // Tells the open windows of a change (516: a series was released, argument its number).
    // Default: nothing.
    void (*notifyWindows)(int message, std::int64_t argument);
    // The symbol table's series of a name, or null when the name is not declared (may raise
    // 101 when it names another kind). Default: null.
    SERIES* (*findSeriesSymbol)(const char* name);
    // Declares a new series under its name in the symbol table. Default: nothing.
    void (*declareSeries)(const char* name, SERIES* series);
    // The largest squared modulus of the eigenvalues of an n x n column-major real matrix,
    // from the numeric library. Default: a missing value.
    double (*eigenModulusSquared)(const double* matrix, std::int64_t n);
    // Asks for a unit's file name (the file dialog); false when the user cancelled.
    // Default: null, nobody can be asked (a batch run), and opening a unit without a
    // file name says so.
    bool (*askUnitFileName)(UNIT& unit);
    // Asks the user a yes/no question and returns 1 for yes, 0 for no. Default (a batch
    // run, where nobody can be asked): the question's own default answer, which the caller
    // gives as defaultAnswer.
    int (*askYesNo)(const char* question, int defaultAnswer);
    // The text of a preference (FRED, HAVER, CITIBASE...), or null when it is not set.
    // Default: none is set.
    const char* (*preferenceText)(const char* name);
};

CoreHooks& Hooks();
// Puts every entry back to its default.
void ResetCoreHooks();

// Names the calling thread as the interpreter thread for the default isInterpreterThread.
void SetInterpreterThread();
void ClearInterpreterThread();
