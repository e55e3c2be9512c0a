// Quantile regression by an exterior-point simplex on a condensed tableau: the basis is
// k observations with zero residuals, and each iteration moves along the basis direction
// of steepest descent of the check-function sum to its weighted-median minimum.
#pragma once
#include <cstdint>
#include <vector>

struct QuantileProgress {
    std::int64_t limit = 100;     // iteration limit
    std::int64_t iterations = 0;  // iterations made
    int status = 0;               // 1 converged, 0 limit reached
    double criterion = 0.0;       // the best gain of the last search
};

struct QuantileFit {
    std::vector<double> coefficients;  // k
    std::vector<double> residuals;     // n
    double objective = 0.0;            // the sum of the check function of the residuals
};

// data: n rows of k regressors and then the dependent value, column-major with leading
// dimension n (k + 1 columns); 0 < tau < 1; n >= k. An iteration limit below 1 makes no
// search: the starting basis is returned as not converged.
QuantileFit QuantileSimplex(const double* data, std::int64_t n, std::int64_t k, double tau,
                            QuantileProgress& progress);

// Pivots the (rows x columns, column-major) tableau on the element of row L in column K:
// false, with nothing changed, when that element is exactly 0.
bool TableauPivot(double* tableau, std::int64_t rows, std::int64_t columns, std::int64_t K, std::int64_t L);
