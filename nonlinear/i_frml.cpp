// FRML(IDENTITY) name depvar = expression: the formula's code becomes the compiled
// expression, evaluated entry by entry wherever the formula is used (a MAXIMIZE objective,
// name(t) in an expression, a member of a model). A new name becomes a formula variable.
// The optional depvar is the formula's dependent series (a new name becomes a series): the
// estimators then take depvar less the expression as the residual, and a model solves the
// formula for it. Without depvar the formula has none, and its value is the residual.
// IDENTITY marks the formula as an identity: as a member of a model it carries no shock.
//
// FRML(REGRESSORS,VECTOR=b) name depvar, with a regressor card: the formula is the linear
// combination of the card's terms. Its coefficients are the elements of the real vector b,
// read each time the formula is evaluated, so that a later change to b (an estimation
// writing it, a COMPUTE) shows in the formula's values. A new name b becomes a global
// vector of the term count filled with zeros. Without VECTOR the coefficients are zeros
// until the formula is defined again (by an estimator's FRML= option, for one).
// VARIANCE records the variance of the formula's shock.
#include "nonlinear/registration.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/frml.h"
#include "core/matrix.h"
#include "core/messages_1xx.h"
#include "core/messages_2xx.h"
#include "core/messages_3xx.h"
#include "core/messages_5xx.h"
#include "core/messages_15xx.h"
#include "core/missing.h"
#include "core/series.h"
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
#include "regression/regterms.h"

namespace {

const char kUsage[] = "FRML(IDENTITY) name depvar = expression";

constexpr OptionDescriptor kOptions[] = {
    {"IDENTITY", OptionKind::Switch, 0, nullptr, 0},
    {"REGRESSORS", OptionKind::Switch, 0, nullptr, 0},
    {"VECTOR", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"VARIANCE", OptionKind::Real, 0, nullptr, 0},
};
constexpr auto kOptIdentity = OptionIndex(kOptions, "IDENTITY");
constexpr auto kOptRegressors = OptionIndex(kOptions, "REGRESSORS");
constexpr auto kOptVector = OptionIndex(kOptions, "VECTOR");
constexpr auto kOptVariance = OptionIndex(kOptions, "VARIANCE");

// The dependent series a formula names: a new name becomes a series, a name of another
// type is refused (125) rather than replaced by a series.
SERIES* DependentSeries(const char* name) {
    if (!name[0]) return nullptr;
    const SymbolEntry* e = LookupSymbol(name);
    if (e && e->value && KindOf(e->type) != kKindSeries) {
        FindSymbolOfType(name, kTypeSeriesReal);
        AbandonInstruction();
    }
    SERIES* dependent = LookupIdentifier(name);
    if (!dependent) AbandonInstruction();
    return dependent;
}

// The variance VARIANCE gives (missing for a missing value); null when not given, and then
// the formula keeps the variance it has. An identity carries no shock, so it cannot take
// VARIANCE.
const double* FormulaVariance(const InstructionView& p, bool identity, double& value) {
    const double* given = p.OptionGiven(kOptVariance) ? p.OptionReal(kOptVariance) : nullptr;
    if (!given) return nullptr;
    if (identity) RaiseErrorHere(Msg::OptionsCannotBeUsedTogether, "IDENTITY", "VARIANCE");
    value = IsValidValue(*given) ? *given : MissingValue;
    if (IsValidValue(value) && value < 0.0) RaiseErrorHere(Msg::RealValueNotAllowed, "VARIANCE", value, "0 or more");
    return &value;
}

// The code of the linear combination of the terms with the vector's elements as their
// coefficients: the text vector(k)*series{lag} summed over the terms, compiled as any
// formula, so that the elements are read when the formula is evaluated.
void BuildVectorLinear(FRML* formula, const char* vectorName, const std::vector<RegressorTerm>& terms) {
    std::string text;
    for (std::size_t k = 0; k < terms.size(); ++k) {
        if (k > 0) text += "+";
        text += vectorName;
        text += "(" + std::to_string(k + 1) + ")";
        const SERIES* s = terms[k].series;
        if (s->number == kSeriesConstant) continue;
        text += "*";
        text += s->Name();
        if (terms[k].lag != 0) text += "{" + std::to_string(terms[k].lag) + "}";
    }
    if (text.empty()) text = "0.0";
    StringSource source(text);
    CompileResult r = CompileExpression(CompileContext::General, kTypeFrml, source);
    if (!r.code) AbandonInstruction();
    FRML::SetCode(formula, reinterpret_cast<const std::uint64_t*>(r.code));
}

// FRML(REGRESSORS): name and dependent series on the line, the terms on the card.
void DefineRegressorFormula(const InstructionView& p, bool identity, TextSource& source) {
    char name[17] = {};
    char dependentName[17] = {};
    source.NextNonBlank();
    bool wellFormed = source.ReadName(name) != 0;
    int next = source.NextNonBlank();
    if (wellFormed && next >= 0 && next != '\n') {
        wellFormed = source.ReadName(dependentName) != 0;
        next = source.NextNonBlank();
    }
    if (!wellFormed || (next >= 0 && next != '\n')) {
        RaiseSyntaxError(Msg::SyntaxError, "FRML(REGRESSORS,VECTOR=vector) name depvar");
        throw VoskInterrupt{303};
    }
    // The card next: an error below then leaves no card line behind.
    const std::span<const Word> card = p.RegressorCard(0, true);
    const std::vector<RegressorTerm> terms = RegressorListTerms(card.data(), static_cast<std::int64_t>(card.size()));
    for (const RegressorTerm& term : terms) {
        if (!term.series) RaiseErrorHere(Msg::SeriesNotDefined, "(none)", "FRML", std::int64_t{0}, std::int64_t{0});
        if (term.series->number != kSeriesConstant && (!term.series->Name() || !term.series->Name()[0]))
            RaiseErrorHere(Msg::IdentifierNotDefined, "(series without a name)");
    }
    double varianceValue = 0.0;
    const double* variance = FormulaVariance(p, identity, varianceValue);
    SERIES* dependent = DependentSeries(dependentName);
    const auto n = static_cast<std::int64_t>(terms.size());
    MATRIX* vector = nullptr;
    if (p.OptionGiven(kOptVector)) {
        const bool isNew = p.OptionObject<MATRIX>(kOptVector) == nullptr;
        vector = p.OutputObject<MATRIX>(kOptVector, kTypeVectorReal);
        if (!vector) AbandonInstruction();
        if (isNew || !vector->IsDimensioned()) {
            const std::vector<double> zeros(static_cast<std::size_t>(n > 0 ? n : 1), 0.0);
            if (!MATRIX::DimensionAndCopy(vector, n, 1, zeros.data())) AbandonInstruction();
        }
    }
    auto* formula = static_cast<FRML*>(GlobalObjectForDefinition(name, kTypeFrml));
    if (vector) {
        BuildVectorLinear(formula, p.OptionObjectName(kOptVector), terms);
    } else {
        std::vector<EquationTerm> equationTerms(terms.size());
        for (std::size_t k = 0; k < terms.size(); ++k) {
            equationTerms[k].ref = TermRef::Series(terms[k].series);
            equationTerms[k].lag = terms[k].lag;
        }
        const std::vector<double> zeros(terms.size(), 0.0);
        FRML::BuildLinear(formula, n, equationTerms.data(), zeros.data());
    }
    formula->identity = identity ? 1 : 0;
    formula->dependent = dependent;
    if (variance) formula->variance = *variance;
}

void InstrFrml() {
    const InstructionView p;
    const bool identity = p.Switch(kOptIdentity);
    TextSource* source = CurrentSource();
    if (!source) return;
    if (p.Switch(kOptRegressors)) {
        DefineRegressorFormula(p, identity, *source);
        return;
    }
    if (p.OptionGiven(kOptVector)) RaiseErrorHere(Msg::Needs, "VECTOR", "REGRESSORS");
    double varianceValue = 0.0;
    const double* variance = FormulaVariance(p, identity, varianceValue);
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
    SERIES* dependent = DependentSeries(dependentName);
    auto* formula = static_cast<FRML*>(GlobalObjectForDefinition(name, kTypeFrml));
    FRML::SetCode(formula, reinterpret_cast<const std::uint64_t*>(r.code));
    formula->identity = identity ? 1 : 0;
    formula->dependent = dependent;
    if (variance) formula->variance = *variance;
}

}  // namespace

std::span<const InstructionRecord> FrmlInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("FRML", kOptions, kUsage, InstrFrml),
    };
    return kRecords;
}
