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

// The row the simplex steps to along a basis column s with residuals r: in the order of
// the step ratios r_i / s_i (0 where s_i is 0; ties by row), the first row at which the
// weights |s_i| summed so far pass their share (half, less 1e-5, at tau = 0.5, else the
// tau-weighted one); the last row when none does. SortedStepRow sorts every ratio;
// QuantileStepRow finds the same row by a weighted selection in expected O(n), work its
// scratch.
struct QuantileStepCandidate {
    double ratio = 0.0, weight = 0.0;
    std::int64_t row = 0;
};
std::int64_t SortedStepRow(const double* s, const double* r, std::int64_t n, double tau);
std::int64_t QuantileStepRow(const double* s, const double* r, std::int64_t n, double tau,
                             std::vector<QuantileStepCandidate>& work);

// Pivots the (rows x columns, column-major) tableau on the element of row L in column K:
// false, with nothing changed, when that element is exactly 0.
bool TableauPivot(double* tableau, std::int64_t rows, std::int64_t columns, std::int64_t K, std::int64_t L);
