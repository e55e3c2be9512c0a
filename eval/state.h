// The evaluator's run-time state: the value stack, the code being run, the array walk in
// progress, the line the display operations build and the depth of user function calls.
//
// There is one, and it belongs to the interpreter thread: every evaluator file reaches it
// through TheEvaluator(), and the interpreter's own state (language/state.h) holds it, so
// the whole state of a running program is reached from one handle.
#pragma once
#include <cstdint>

#include "eval/evaluator.h"

struct MATRIX;

struct EvaluatorState {
    // The value stack: entry 0 is the empty position, the entries in use are 1 to
    // kValueStackSize.
    ValueStackEntry stack[kValueStackSize + 1] = {};
    ValueStackEntry* top = &stack[0];
    const Word* codePointer = nullptr;  // the operation word being run
    Word* localFrame = nullptr;         // the locals of the running procedure or function
    int nesting = 0;                    // evaluations open inside one another
    int functionDepth = 0;              // user functions being called
    // Set when an element reference fell outside its array (the reference then holds no
    // value); cleared only by those who look at it (DISPLAY).
    bool readOutsideArray = false;
    // The last element reference outside its object (an array's elements, or the entries a
    // series has been given), for DISPLAY's warning: the name, the subscripts and, per
    // subscript, the bounds. Cleared, like readOutsideArray, by DISPLAY.
    struct OutsideRead {
        const char* name = nullptr;  // null when no reference fell outside
        int subscripts = 0;          // 1 or 2
        std::int64_t at[2] = {};
        std::int64_t lowest[2] = {};
        std::int64_t highest[2] = {};
    } outsideRead;

    // The one array walk in progress (an array's elements handed out one at a time).
    struct ArrayWalk {
        MATRIX* array = nullptr;
        const char* next = nullptr;
        std::int64_t left = 0;
        std::int64_t size = 0;
        int elementType = 0;
        int target = 0;
        bool objects = false;
    } walk;

    // The output line of the display operations and its layout; kept between
    // instructions only through HOLD.
    static constexpr int kLineColumns = 255;
    struct DisplayLine {
        char line[kLineColumns + 2] = {};  // columns 1..255 at line[1..255]
        int next = 1;
        int anchor = 1;
        int position = 0;
        int relative = 1;
        int alignment = 0;
        int sticky = 0;
        int width = 0;
        int decimals = 0;
        int suppress = 0;
        char delimiter = 0;
        void (*writeLine)(const char*) = nullptr;
    } display;
};

namespace evaluator_detail {
extern EvaluatorState instance;
}

inline constexpr EvaluatorState& TheEvaluator() {
    return evaluator_detail::instance;
}
