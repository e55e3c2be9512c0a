// COMPUTE: evaluates the expressions of the statement, separated by commas, one after
// the other.
#include "core/errors.h"
#include "core/messages_1xx.h"
#include "eval/evaluator.h"
#include "instructions/registration.h"
#include "language/compiler.h"
#include "language/execute.h"
#include "language/interp.h"

namespace {

void InstrCompute() {
    TextSource* source = CurrentSource();
    if (!source) return;
    for (;;) {
        ExpressionCode* code = CompileExpression(CompileContext::General, 0, *source).code;
        if (!code) return;  // the compiler has reported the error
        // The expression ends the statement or is followed by the next one after a comma:
        // anything else (a stray ")") is refused before the assignment is made.
        const int next = source->NextNonBlank();
        if (next >= 0 && next != '\n' && next != ';' && next != ',')
            RaiseSyntaxErrorHere(Msg::CannotStandHere, source->CharacterText(next).c_str());
        Word type = 0;
        EvaluateExpression(&type, code);
        if (source->NextNonBlank() != ',') return;
        source->GetChar();
    }
}

}  // namespace

std::span<const InstructionRecord> ComputeInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("COMPUTE", nullptr, InstrCompute),
    };
    return kRecords;
}
