/*
 * Gathers the terms of one equation in the current workspace's TermAccumulation, then writes them
 * out as an EQUATION. Adding merges repeated terms as they come, and a reset from an existing
 * equation feeds its terms through the same path. Writing out reorders the gathered entries in
 * place but does not empty them, so a new equation needs a reset first.
 */
#include "core/termacc.h"

#include <utility>
#include <vector>

#include "core/missing.h"
#include "core/state.h"

namespace {

using Accumulator = TermAccumulation;

// Only the interpreter thread builds equations.
Accumulator& Acc() {
    return TheWorkspace().terms;
}

bool SameReference(const TermRef& a, const TermRef& b) {
    return a == b;
}

}  // namespace

void TermAccumulatorReset(const EQUATION* equation) {
    Accumulator& acc = Acc();
    acc.entries.clear();
    if (!equation) {
        acc.dependent = nullptr;
        return;
    }
    acc.dependent = equation->dependent;
    acc.variance = equation->variance;
    const double* b = equation->Coefficients();
    // An equation without coefficients gives its terms a missing value as coefficient.
    for (std::int64_t k = 0; k < equation->termCount; ++k)
        TermAccumulatorAdd(equation->terms[k].ref, equation->terms[k].lag, b ? b[k] : MissingValue);
}

// A merged entry keeps the lag it was first added with: the constant at lag 0 with 1, then at lag
// 2 with 3, leaves one entry at lag 0 with 4. The search is linear in the number of entries.
void TermAccumulatorAdd(const TermRef& ref, std::int64_t lag, double coefficient) {
    Accumulator& acc = Acc();
    const bool constant = IsConstantTerm(ref);
    for (AccumulatedTerm& e : acc.entries) {
        if (!SameReference(e.term.ref, ref)) continue;
        if (constant || e.term.lag == lag) {
            e.coefficient += coefficient;
            return;
        }
    }
    acc.entries.push_back(AccumulatedTerm{EquationTerm{ref, lag}, coefficient});
}

EQUATION* TermAccumulatorToEquation(EQUATION* equation) {
    Accumulator& acc = Acc();
    std::vector<AccumulatedTerm>& e = acc.entries;
    const std::size_t n = e.size();
    // Fills position i by swapping in later entries. The constant goes to the front, entries that
    // refer to nothing drift to the back, and a reference equal to the one just placed is pulled
    // up behind it, lower lags first. For ordinary series, X at lag 1, Y, X at lag 0 becomes X at
    // 0, Y, X at 1 in the first round and X at 0, X at 1, Y in the second.
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            const TermRef& rj = e[j].term.ref;
            if (rj.IsNone()) continue;
            const TermRef& ri = e[i].term.ref;
            const bool differs = !SameReference(rj, ri) || e[j].term.lag < e[i].term.lag;
            if (!differs || IsConstantTerm(ri)) continue;
            const bool follows = i > 0 && SameReference(rj, e[i - 1].term.ref);
            if (follows || SameReference(rj, ri) || IsConstantTerm(rj) || ri.IsNone() || IsMvgAvgeTerm(ri))
                std::swap(e[i], e[j]);
        }
    }
    if (!equation) equation = NewEQUATION(kPoolCurrentTemp);
    if (!equation) return nullptr;
    // The count must use the same IsNone test as the copy below, or the terms would not fill the
    // equation exactly.
    std::int64_t count = 0;
    for (const AccumulatedTerm& t : e)
        if (!t.term.ref.IsNone()) ++count;
    EQUATION::SetSize(equation, count);
    double* b = equation->Coefficients();
    std::int64_t k = 0;
    for (const AccumulatedTerm& t : e) {
        if (t.term.ref.IsNone()) continue;
        equation->terms[k] = t.term;
        b[k] = t.coefficient;
        ++k;
    }
    equation->dependent = acc.dependent;
    equation->variance = acc.variance;
    return equation;
}

// The pointer is good only until entries are added, as the vector may then move its storage.
const AccumulatedTerm* TermAccumulatorTerms() {
    return Acc().entries.data();
}

std::int64_t TermAccumulatorCount() {
    return static_cast<std::int64_t>(Acc().entries.size());
}

SERIES* TermAccumulatorDependent() {
    return Acc().dependent;
}

double TermAccumulatorVariance() {
    return Acc().variance;
}

void TermAccumulatorRecord(SERIES* dependent, double variance) {
    Acc().dependent = dependent;
    Acc().variance = variance;
}

void TermAccumulatorClearAll() {
    Accumulator& acc = Acc();
    acc.entries.clear();
    acc.dependent = nullptr;
    acc.variance = MissingValue;
}
