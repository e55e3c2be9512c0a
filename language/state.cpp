#include "language/state.h"

#include <atomic>

#include "language/block_internal.h"
#include "language/compiler.h"
#include "language/symbols.h"

StoredOptionDefaults::~StoredOptionDefaults() {
    for (ExpressionCode* c : codes) FreeCodeCopy(c);
}

InterpreterState::~InterpreterState() {
    delete globalSymbols;
}

namespace {

constinit std::atomic<InterpreterState*> current{nullptr};

// The program's own state. It lives as long as the program, so that nothing the exit runs
// reaches a state that has gone.
void UseProgramState() {
    static InterpreterState* const state = new InterpreterState();
    UseInterpreterState(state);
}

// The core puts the program's state in use when something first needs a workspace.
const bool programStateNamed = (SetDefaultStateMaker(UseProgramState), true);

}  // namespace

InterpreterState& TheInterpreter() {
    InterpreterState* s = current.load(std::memory_order_acquire);
    if (!s) [[unlikely]] {
        UseProgramState();
        s = current.load(std::memory_order_acquire);
    }
    return *s;
}

InterpreterState* UseInterpreterState(InterpreterState* state) {
    InterpreterState* previous = current.exchange(state, std::memory_order_acq_rel);
    if (state)
        UseState({&state->workspace, &state->session});
    else
        UseState({});
    return previous;
}
