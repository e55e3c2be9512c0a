// The work area of multi-equation estimators: m equations, K coefficients in one stacked
// vector, the m x m matrices of the system (V1 the residual cross products, V2 the matrix
// applied to residual vectors in the weighted forms: the inverse residual covariance of
// GLS), the Gaussian log likelihood, and for linear systems the equations' layout over
// one moment matrix of all their variables: the GLS normal equations X'(V2 x I)X and
// X'(V2 x I)y formed from cross moments only, and each equation's residuals.
#pragma once
#include <cstdint>
#include <vector>

#include "core/entryrange.h"
#include "sources/linreg/linreg.h"

// One equation of a linear system: for each regressor the index of its variable in the
// moment matrix and of its coefficient in the stacked vector; the dependent's variable.
struct SystemEquation {
    std::vector<std::int64_t> variables;
    std::vector<std::int64_t> coefficients;
    std::int64_t dependent = 0;
};

struct SystemWork {
    std::int64_t m = 0;
    std::int64_t K = 0;
    std::vector<double> V1;  // packed m x m
    std::vector<double> V2;  // packed m x m
    const double* fixedCovariance = nullptr;  // packed m x m: the likelihood is taken at it
    std::int64_t count = 0;                   // entries of the last moment sum

    // Linear systems.
    std::vector<SystemEquation> equations;
    std::int64_t variables = 0;
    std::vector<double> moments;  // packed variables x variables

    // V1 and V2 the identity, no fixed covariance.
    static void Init(SystemWork& s, std::int64_t m, std::int64_t K);
    // A (packed K x K) and g (K): sums over equation pairs (i, k) with weight V2(i, k) of
    // the cross moments of i's regressors with k's regressors and k's dependent.
    static void GlsNormalEquations(const SystemWork& s, double* A, double* g);
    // residuals[i] at the used entries of the range (missing elsewhere): the dependent less
    // the regressors times their coefficients, the variables read from columns.
    static void EquationResiduals(const SystemWork& s, const double* coefficients, const ColumnData* columns,
                                  const EntryRange& range, std::vector<EntryArray<double>>& residuals);
    // With a fixed covariance: -mT/2 log 2 pi - T/2 (log det S + tr S^-1 V1); otherwise the
    // concentrated form from V1; T the entry count.
    static double LogLikelihood(const SystemWork& s);
};
