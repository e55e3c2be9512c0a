#include "eval/compile.h"

#include "core/errors.h"

namespace {
CompileExpressionFn compiler = nullptr;
}

void SetExpressionCompiler(CompileExpressionFn fn) {
    compiler = fn;
}

CompileExpressionFn ExpressionCompiler() {
    return compiler;
}

ExpressionCode* CompileExpression(int wantedType, int context, TextSource& source) {
    if (!compiler) RaiseErrorHere(619, "The expression compiler");
    return compiler(wantedType, context, source);
}
