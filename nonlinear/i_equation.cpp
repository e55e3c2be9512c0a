// EQUATION(options) name depvar, with a regressor card: defines a linear equation from its
// terms. The card is a regressor list (CONSTANT, X{1 TO 4}, ...) that may hold the
// moving-average work series %MVGAVGE at lags from 1, the lagged residuals of the
// equation; those terms are put last, where the estimators and the forecasts of equations
// look for them. The coefficients come from COEFFS, else they are missing until an
// estimation or INITIAL gives them. VARIANCE gives the variance of the equation's shock;
// IDENTITY makes it an identity (no shock, variance 0). A name that is not yet defined
// becomes a global equation; without depvar the equation has no dependent variable.
#include <algorithm>
#include <string>
#include <vector>

#include "core/equation.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_1xx.h"
#include "core/messages_2xx.h"
#include "core/messages_4xx.h"
#include "core/messages_5xx.h"
#include "core/messages_6xx.h"
#include "core/messages_8xx.h"
#include "core/messages_15xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "language/instable.h"
#include "language/symbols.h"
#include "language/variables.h"
#include "language/view.h"
#include "nonlinear/registration.h"
#include "nonlinear/resultarrays.h"
#include "regression/lastreg_equation.h"
#include "regression/regterms.h"

namespace {

const char kUsage[] = "EQUATION(options) equation depvar";

constexpr OptionDescriptor kOptions[] = {
    {"IDENTITY", OptionKind::Switch, 0, nullptr, 0},
    {"VARIANCE", OptionKind::Real, 0, nullptr, 0},
    {"COEFFS", OptionKind::Object, kTypeVectorReal, nullptr, 0},
};
constexpr auto kOptIdentity = OptionIndex(kOptions, "IDENTITY");
constexpr auto kOptVariance = OptionIndex(kOptions, "VARIANCE");
constexpr auto kOptCoeffs = OptionIndex(kOptions, "COEFFS");

// The equation parameter 1 names: an equation, an equation number, or a name, which
// becomes a global equation when it is new.
EQUATION* TargetEquation(const InstructionView& p) {
    const TypeCode type = p.ParameterType(1);
    if (type == kTypeEquation) {
        auto* e = p.ParameterObject<EQUATION>(1);
        if (!e) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        return e;
    }
    if (type == kTypeInteger) {
        EQUATION* e = EquationByNumber(p.ParameterInteger(1));
        if (!e || IsAllEquationsMarker(e)) p.BadInput();
        return e;
    }
    if (type == kTypeLabel) {
        const std::string name = p.ParameterWord(1);
        if (name.empty()) p.BadInput();
        return static_cast<EQUATION*>(GlobalObjectForDefinition(name.c_str(), kTypeEquation));
    }
    // A number or text is no equation; a declared object of another type is named.
    if (type >= kTypeInteger && type <= kTypeString) p.BadInput();
    // Any other parameter type is an object (a series, an array, a formula ...): named.
    Word value[2];
    p.ParameterValue(1, value);
    const auto* object = reinterpret_cast<const EObject*>(value[0]);
    char have[48];
    FormatTypeName(type, have, sizeof have);
    RaiseErrorHere(Msg::WrongKindOfObject, object && object->Name() ? object->Name() : "", WithArticle(have).c_str(), "an EQUATION");
}

// The dependent series: a series, its number, or a name (a new name becomes a series).
SERIES* DependentSeries(const InstructionView& p) {
    if (!p.ParameterGiven(2)) return nullptr;
    SERIES* s = p.SeriesNamed(2, true, "EQUATION");
    if (s && AsArraySeries(s)) {
        char have[48];
        FormatTypeName(s->TypeCode(), have, sizeof have);
        RaiseErrorHere(Msg::WrongKindOfObject, s->Name(), WithArticle(have).c_str(), "a SERIES[REAL]");
    }
    return s;
}

// The work series a regressor card of an equation may name: %MVGAVGE only.
SERIES* MovingAverageWorkSeries(Entry number) {
    return number == kSeriesMvgAvge ? ReservedWorkSeries(number) : nullptr;
}

void InstrEquation() {
    const InstructionView p;
    if (!p.ParameterGiven(1)) RaiseErrorHere(Msg::RequiresParameter, "EQUATION", "equation");
    // The card next: an error below then leaves no card line behind.
    const std::span<const Word> card = p.RegressorCard(0, true);
    std::vector<RegressorTerm> terms =
        RegressorListTerms(card.data(), static_cast<std::int64_t>(card.size()), MovingAverageWorkSeries);
    EQUATION* equation = TargetEquation(p);
    SERIES* dependent = DependentSeries(p);
    const bool identity = p.Switch(kOptIdentity);
    const double* varianceOption = p.OptionGiven(kOptVariance) ? p.OptionReal(kOptVariance) : nullptr;
    if (identity && varianceOption) RaiseErrorHere(Msg::OptionsCannotBeUsedTogether, "IDENTITY", "VARIANCE");
    double variance = identity ? 0.0 : MissingValue;
    if (varianceOption && IsValidValue(*varianceOption)) {
        if (*varianceOption < 0.0) RaiseErrorHere(Msg::RealValueNotAllowed, "VARIANCE", *varianceOption, "0 or more");
        variance = *varianceOption;
    }

    // The terms, the moving-average ones last in the order written.
    for (const RegressorTerm& term : terms) {
        if (!term.series) RaiseErrorHere(Msg::SeriesNotDefined, "(none)", "EQUATION", std::int64_t{0}, std::int64_t{0});
        if (term.series->number == kSeriesMvgAvge && term.lag < 1) RaiseErrorHere(Msg::MovingAverageTermOfEquationNeeds, static_cast<long>(term.lag));
    }
    std::stable_partition(terms.begin(), terms.end(),
                          [](const RegressorTerm& term) { return term.series->number != kSeriesMvgAvge; });
    const auto n = static_cast<std::int64_t>(terms.size());

    std::vector<double> coefficients(static_cast<std::size_t>(n), MissingValue);
    if (MATRIX* given = p.GivenObject<MATRIX>(kOptCoeffs)) {
        std::int64_t rows = 0, columns = 0;
        const auto* data = static_cast<const double*>(MATRIX::DataAndSize(given, &rows, &columns));
        if (!data) AbandonInstruction();
        if (rows * std::max<std::int64_t>(columns, 1) != n) RaiseErrorHere(Msg::ArrayShouldHaveDimensions, n, std::int64_t{1}, rows, columns);
        std::copy(data, data + n, coefficients.begin());
    } else if (p.OptionGiven(kOptCoeffs)) {
        RaiseErrorHere(Msg::IdentifierNotDefined, p.OptionObjectName(kOptCoeffs));
    }

    std::vector<SERIES*> series;
    std::vector<std::int64_t> lags;
    for (const RegressorTerm& term : terms) {
        series.push_back(term.series);
        lags.push_back(term.lag);
    }
    DefineEquationFromParts(equation, n, series.data(), lags.data(), coefficients.data(), dependent, nullptr, 0, 0,
                            variance);
    equation->identity = identity ? 1 : 0;
}

}  // namespace

std::span<const InstructionRecord> EquationInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("EQUATION", kOptions, kUsage, InstrEquation),
    };
    return kRecords;
}
