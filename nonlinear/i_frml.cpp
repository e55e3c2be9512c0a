// FRML(IDENTITY) name depvar = expression: the formula's code becomes the compiled
// expression, evaluated entry by entry wherever the formula is used (a MAXIMIZE objective,
// name(t) in an expression, a member of a model). A new name becomes a formula variable.
// The optional depvar is the formula's dependent series (a new name becomes a series): the
// estimators then take depvar less the expression as the residual, and a model solves the
// formula for it. Without depvar the formula has none, and its value is the residual.
// IDENTITY marks the formula as an identity: as a member of a model it carries no shock.
#include "nonlinear/registration.h"

#include <cstdint>
#include <string>

#include "core/errors.h"
#include "core/frml.h"
#include "core/seriestable.h"
#include "core/typeinfo.h"
#include "language/compiler.h"
#include "language/execute.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/params.h"
#include "language/symbols.h"
#include "language/textsource.h"
#include "language/view.h"
#include "language/variables.h"
#include "nonlinear/resultarrays.h"

namespace {

const char kUsage[] = "FRML(IDENTITY) name depvar = expression";

constexpr OptionDescriptor kOptions[] = {
    {"IDENTITY", OptionKind::Switch, 0, nullptr, 0},
};
constexpr auto kOptIdentity = OptionIndex(kOptions, "IDENTITY");

void InstrFrml() {
    const bool identity = InstructionView().Switch(kOptIdentity);
    TextSource* source = CurrentSource();
    if (!source) return;
    char name[17] = {};
    char dependentName[17] = {};
    source->NextNonBlank();
    bool wellFormed = source->ReadName(name) != 0;
    if (wellFormed && source->NextNonBlank() != '=')
        wellFormed = source->ReadName(dependentName) != 0 && source->NextNonBlank() == '=';
    if (!wellFormed) {
        RaiseSyntaxError(Msg::SyntaxError, kUsage);
        throw VoskInterrupt{303};
    }
    source->GetChar();
    CompileResult r = CompileExpression(CompileContext::General, kTypeFrml, *source);
    if (!r.code) AbandonInstruction();
    SERIES* dependent = nullptr;
    if (dependentName[0]) {
        // A name of another type is refused (125) rather than replaced by a series.
        const SymbolEntry* e = LookupSymbol(dependentName);
        if (e && e->value && KindOf(e->type) != kKindSeries) {
            FindSymbolOfType(dependentName, kTypeSeriesReal);
            AbandonInstruction();
        }
        dependent = LookupIdentifier(dependentName);
        if (!dependent) AbandonInstruction();
    }
    auto* formula = static_cast<FRML*>(GlobalObjectForDefinition(name, kTypeFrml));
    FRML::SetCode(formula, reinterpret_cast<const std::uint64_t*>(r.code));
    formula->identity = identity ? 1 : 0;
    formula->dependent = dependent;
}

}  // namespace

std::span<const InstructionRecord> FrmlInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("FRML", kOptions, kUsage, InstrFrml),
    };
    return kRecords;
}
