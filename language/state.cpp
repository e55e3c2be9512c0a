#include "language/state.h"

#include "language/block_internal.h"
#include "language/compiler.h"

StoredOptionDefaults::~StoredOptionDefaults() {
    for (ExpressionCode* c : codes) FreeCodeCopy(c);
}

InterpreterState& TheInterpreter() {
    static InterpreterState state;
    return state;
}
