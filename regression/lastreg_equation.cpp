/*
 * Carries regression terms and results into equations and formulas, and reads terms back out as
 * {series, lag} pairs. On the way in, parallel arrays of series and lags become one temporary
 * array of term records, which fills the equation and feeds the linear formula builder. On the way
 * out, the term count comes first, because the caller's arrays are sized by it before they are
 * filled. A count of -1 stands for a null equation.
 */
#include "regression/lastreg_equation.h"

#include <new>

#include "core/equation.h"
#include "core/errors.h"
#include "core/frml.h"
#include "core/messages_8xx.h"
#include "sources/himemory/himemory.h"

// The equations' term record shares its name with the regression engine's {series, lag}
// pair, so this file keeps its arrays of it in plain temporary memory rather than in
// library containers whose instantiations the two records would share.
namespace {
// The block is raw memory, so each record is constructed in place before its fields are set. At
// least one record is requested, so n = 0 does not ask for an empty block.
EquationTerm* EquationTerms(std::int64_t n, SERIES* const* series, const std::int64_t* lags) {
    auto* terms = static_cast<EquationTerm*>(MemAllocTemp(n > 0 ? n : 1, static_cast<std::int64_t>(sizeof(EquationTerm))));
    for (std::int64_t i = 0; i < n; ++i) {
        new (terms + i) EquationTerm();
        terms[i].ref = TermRef::Series(series[i]);
        terms[i].lag = lags[i];
    }
    return terms;
}
}  // namespace

void DefineEquationFromParts(EQUATION* equation, std::int64_t n, SERIES* const* series, const std::int64_t* lags,
                             const double* coefficients, SERIES* dependent, const double* residuals,
                             std::int64_t start, std::int64_t end, double variance) {
    if (!equation) return;
    // Sizing comes before Coefficients() is called, since the loop below writes n entries through
    // that pointer and through the equation's terms.
    EQUATION::SetSize(equation, n);
    const EquationTerm* terms = EquationTerms(n, series, lags);
    double* target = equation->Coefficients();
    for (std::int64_t i = 0; i < n; ++i) {
        equation->terms[i] = terms[i];
        target[i] = coefficients[i];
    }
    equation->dependent = dependent;
    Univariate::SetSeries(equation, residuals, start, end);
    equation->variance = variance;
    equation->extraWord = 0;
    // The attached formula is built from the same term and coefficient arrays, so both describe
    // the same combination.
    if (equation->formula) {
        FRML::BuildLinear(equation->formula, n, terms, coefficients);
        equation->formula->dependent = dependent;
    }
}

void DefineLinearFormula(FRML* formula, std::int64_t n, SERIES* const* series, const std::int64_t* lags,
                         const double* coefficients, SERIES* dependent, double variance) {
    if (!formula) return;
    const EquationTerm* terms = EquationTerms(n, series, lags);
    FRML::BuildLinear(formula, n, terms, coefficients);
    formula->dependent = dependent;
    formula->variance = variance;
}

std::int64_t EquationTermCount(const EQUATION* equation) {
    return equation ? equation->termCount : -1;
}

void EquationTermsAsSeries(const EQUATION* equation, SERIES** series, std::int64_t* lags) {
    for (std::int64_t i = 0; i < equation->termCount; ++i) {
        const EquationTerm& t = equation->terms[i];
        // A term that refers to something other than a series gives a null pointer but keeps its
        // position and lag, so the arrays stay aligned with the equation's terms.
        // ResolveLinearRange raises an error when it meets such a term.
        series[i] = t.ref.kind == TermRef::kSeries ? t.ref.series : nullptr;
        lags[i] = t.lag;
    }
}

SERIES* EquationDependent(const EQUATION* equation) {
    return equation ? equation->dependent : nullptr;
}

const char* EquationName(const EQUATION* equation) {
    return equation ? equation->Name() : "";
}

std::vector<RegressorTerm> EquationRegressorTerms(const EQUATION* equation) {
    const std::int64_t n = EquationTermCount(equation);
    // This test has to precede the vectors: -1 converted to size_t would be an enormous size, and
    // EquationTermsAsSeries reads the equation without a null test.
    if (n < 0) RaiseErrorHere(Msg::EquationNotDefined, EquationName(equation));
    std::vector<SERIES*> series(static_cast<std::size_t>(n));
    std::vector<std::int64_t> lags(static_cast<std::size_t>(n));
    EquationTermsAsSeries(equation, series.data(), lags.data());
    std::vector<RegressorTerm> terms;
    for (std::int64_t i = 0; i < n; ++i) terms.push_back({series[static_cast<std::size_t>(i)], lags[static_cast<std::size_t>(i)]});
    return terms;
}
