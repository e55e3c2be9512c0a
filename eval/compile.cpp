/*
 * Holds the one table of evaluator hooks, zeroed at first use, through which CompileExpression
 * reaches whichever compiler has been installed.
 */
#include "eval/compile.h"

#include "core/errors.h"
#include "eval/hooks.h"

EvalHooks& EvaluatorHooks() {
    static EvalHooks hooks = {};
    return hooks;
}

ExpressionCode* CompileExpression(int wantedType, int context, TextSource& source) {
    const auto compile = EvaluatorHooks().compileExpression;
    if (!compile) RaiseErrorHere(619, "The expression compiler");
    return compile(wantedType, context, source);
}
