// COMPUTE: evaluates the rest of the statement (assignments separated by commas are one
// expression, each part dropped from the stack before the next).
#include "core/errors.h"
#include "eval/compile.h"
#include "eval/evaluator.h"
#include "instructions/output_instructions.h"
#include "language/execute.h"
#include "language/interp.h"

namespace {

void InstrCompute() {
    TextSource* source = CurrentSource();
    if (!source) return;
    ExpressionCode* code = CompileExpression(0, kCompileStatement, *source);
    if (!code) return;  // the compiler has reported the error
    Word type = 0;
    EvaluateExpression(&type, code);
}

}  // namespace

void RegisterComputeInstruction() {
    RegisterInstructionHandler(kInstrCompute, InstrCompute);
}
