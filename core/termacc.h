// The term accumulator: the workspace's builder of equations (core/state.h). Terms are
// added with coefficients (the same term twice adds the coefficients; terms on the
// constant series merge whatever their lag) and finally ordered into an equation.
#pragma once
#include <cstdint>
#include <vector>

#include "core/equation.h"
#include "core/missing.h"

struct AccumulatedTerm {
    EquationTerm term;
    double coefficient;
};

// What the accumulator holds.
struct TermAccumulation {
    std::vector<AccumulatedTerm> entries;
    SERIES* dependent = nullptr;
    double variance = MissingValue;
};

// Empties the accumulator. With an equation: records its dependent variable and variance
// and adds its terms with their coefficients. With none: clears the recorded dependent
// variable; the recorded variance stays as it was.
void TermAccumulatorReset(const EQUATION* equation);
// Adds the coefficient to the entry of the same reference and lag (for the constant
// series to its entry at any lag), else appends a new entry.
void TermAccumulatorAdd(const TermRef& ref, std::int64_t lag, double coefficient);
// Orders the entries in one pass and stores them, their count and coefficients in the
// equation (a new temporary equation at the current level when none is given), with the
// recorded dependent variable and variance; entries that refer to nothing are dropped.
EQUATION* TermAccumulatorToEquation(EQUATION* equation);
// The entries as gathered so far.
const AccumulatedTerm* TermAccumulatorTerms();
std::int64_t TermAccumulatorCount();
SERIES* TermAccumulatorDependent();
double TermAccumulatorVariance();
void TermAccumulatorRecord(SERIES* dependent, double variance);
// Back to empty with no dependent variable and a missing variance (the workspace reset).
void TermAccumulatorClearAll();
