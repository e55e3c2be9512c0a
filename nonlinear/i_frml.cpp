// FRML(IDENTITY) name = expression: the formula's code becomes the compiled expression,
// evaluated entry by entry wherever the formula is used (a MAXIMIZE objective, name(t) in
// an expression, a member of a model). A new name becomes a formula variable. IDENTITY
// marks the formula as an identity: as a member of a model it carries no shock.
#include "nonlinear/registration.h"

#include <cstdint>
#include <string>

#include "core/errors.h"
#include "core/frml.h"
#include "language/compiler.h"
#include "language/execute.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/params.h"
#include "language/symbols.h"
#include "language/textsource.h"
#include "language/view.h"
#include "language/variables.h"

namespace {

const char kUsage[] = "FRML(IDENTITY) name = expression";

constexpr OptionDescriptor kOptions[] = {
    {"IDENTITY", OptionKind::Switch, 0, nullptr, 0},
};
constexpr int kOptIdentity = OptionIndex(kOptions, "IDENTITY");

void InstrFrml() {
    const bool identity = InstructionView().Switch(kOptIdentity);
    TextSource* source = CurrentSource();
    if (!source) return;
    char name[17] = {};
    source->NextNonBlank();
    if (source->ReadName(name) == 0 || source->NextNonBlank() != '=') {
        RaiseSyntaxError(303, kUsage);
        throw VoskInterrupt{303};
    }
    source->GetChar();
    CompileResult r = CompileExpression(CompileContext::General, kTypeFrml, *source);
    if (!r.code) AbandonInstruction();
    FRML* formula = nullptr;
    if (SymbolEntry* e = LookupSymbol(name)) {
        formula = static_cast<FRML*>(FindSymbolOfType(name, kTypeFrml));
        if (!formula) {
            formula = static_cast<FRML*>(CreateObjectOfType(kTypeFrml, kPoolPermanent));
            DeclareSymbol(name, e->kind, kTypeFrml, formula, kScopeGlobal);
        }
    } else {
        formula = static_cast<FRML*>(CreateObjectOfType(kTypeFrml, kPoolPermanent));
        DeclareSymbol(name, kSymbolVariable, kTypeFrml, formula, kScopeGlobal);
    }
    FRML::SetCode(formula, reinterpret_cast<const std::uint64_t*>(r.code));
    formula->identity = identity ? 1 : 0;
}

}  // namespace

std::span<const InstructionRecord> FrmlInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("FRML", kOptions, kUsage, InstrFrml),
    };
    return kRecords;
}
