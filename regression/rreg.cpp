#include "regression/rreg.h"

#include <algorithm>
#include <cmath>
#include <utility>

bool TableauPivot(double* tableau, std::int64_t rows, std::int64_t columns, std::int64_t K, std::int64_t L) {
    auto at = [&](std::int64_t i, std::int64_t j) -> double& { return tableau[i + j * rows]; };
    const double c = at(L, K);
    if (c == 0.0) return false;
    double* pivotColumn = tableau + K * rows;
    for (std::int64_t i = 0; i < rows; ++i) pivotColumn[i] /= c;
    for (std::int64_t j = 0; j < columns; ++j) {
        if (j == K) continue;
        double* column = tableau + j * rows;
        const double lj = column[L];
        if (lj == 0.0) continue;
        for (std::int64_t i = 0; i < rows; ++i)
            if (i != L) column[i] -= pivotColumn[i] * lj;
    }
    // Row L becomes the unit row of position K.
    for (std::int64_t j = 0; j < columns; ++j) at(L, j) = 0.0;
    at(L, K) = 1.0;
    return true;
}

namespace {

double CheckSum(const double* r, std::int64_t n, double tau) {
    double sum = 0.0;
    for (std::int64_t i = 0; i < n; ++i) sum += r[i] >= 0.0 ? tau * r[i] : (tau - 1.0) * r[i];
    return sum;
}

// The gain of moving along a basis column d with residuals r.
double Gain(const double* d, const double* r, std::int64_t n, double tau) {
    double plus = 0.0, minus = 0.0, z1 = 0.0, z2 = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        const double di = d[i];
        if (di == 0.0) continue;
        const double ratio = r[i] / di;
        const double a = std::fabs(di);
        if (std::fabs(ratio) >= 1e-9) {
            const double w = a * (r[i] <= 0.0 ? 1.0 - tau : tau);
            if (ratio > 0.0) plus += w;
            else minus += w;
        } else if (di >= 0.0) {
            z1 += a * tau;
            z2 += a * (1.0 - tau);
        } else {
            z1 += a * (1.0 - tau);
            z2 += a * tau;
        }
    }
    if (minus - plus > 0.0) return (minus - plus - z1) / (z1 + minus + plus);
    return (plus - minus - z2) / (z2 + minus + plus);
}

// The row at the weighted median of the step ratios along column s.
std::int64_t StepRow(const double* s, const double* r, std::int64_t n, double tau,
                     std::vector<std::pair<double, std::int64_t>>& order) {
    order.clear();
    for (std::int64_t i = 0; i < n; ++i) order.emplace_back(s[i] != 0.0 ? r[i] / s[i] : 0.0, i);
    std::sort(order.begin(), order.end());
    if (tau == 0.5) {
        double remainder = -0.00001;
        for (std::int64_t i = 0; i < n; ++i) remainder += 0.5 * std::fabs(s[i]);
        for (const auto& [g, i] : order) {
            remainder -= std::fabs(s[i]);
            if (remainder < 0.0) return i;
        }
    } else {
        double left = 0.0, right = 0.0;
        for (std::int64_t i = 0; i < n; ++i) right += std::fabs(s[i]) * (s[i] < 0.0 ? 1.0 - tau : tau);
        for (const auto& [g, i] : order) {
            const double h = std::fabs(s[i]);
            left += h * (s[i] >= 0.0 ? 1.0 - tau : tau);
            right -= h * (s[i] >= 0.0 ? tau : 1.0 - tau);
            if (left > right) return i;
        }
    }
    return order.back().second;
}

}  // namespace

QuantileFit QuantileSimplex(const double* data, std::int64_t n, std::int64_t k, double tau,
                            QuantileProgress& progress) {
    const std::int64_t rows = n + k, columns = k + 1;
    std::vector<double> tableau(static_cast<std::size_t>(rows * columns), 0.0);
    for (std::int64_t j = 0; j < columns; ++j)
        for (std::int64_t i = 0; i < n; ++i) tableau[static_cast<std::size_t>(i + j * rows)] = data[i + j * n];
    for (std::int64_t j = 0; j < k; ++j) tableau[static_cast<std::size_t>(n + j + j * rows)] = 1.0;
    double* T = tableau.data();
    const double* r = T + k * rows;  // the right-hand side: residuals, then -coefficients

    // The starting basis: the first observations that pivot, or those needed to fill it.
    std::vector<std::int64_t> basis(static_cast<std::size_t>(k), -1);
    std::int64_t l = 0;
    for (std::int64_t i = 0; i < n && l < k; ++i) {
        if (TableauPivot(T, rows, columns, l, i) || i + k >= l + n) basis[static_cast<std::size_t>(l++)] = i;
    }

    std::vector<std::pair<double, std::int64_t>> order;
    order.reserve(static_cast<std::size_t>(n));
    double best = -1e100, objective = 0.0;
    progress.status = 0;
    progress.iterations = 0;
    progress.criterion = 0.0;
    for (std::int64_t t = 0;; ) {
        objective = CheckSum(r, n, tau);
        progress.iterations = t;
        if (++t > progress.limit) {
            progress.status = 0;
            progress.criterion = best == -1e100 ? 0.0 : best;
            break;
        }
        best = -1e100;
        std::int64_t K = -1;
        for (std::int64_t j = 0; j < k; ++j) {
            const double g = Gain(T + j * rows, r, n, tau);
            if (g > best) {
                best = g;
                K = j;
            }
        }
        if (k == 0 || !(best > 0.0)) {
            progress.status = 1;
            progress.criterion = best;
            break;
        }
        const std::int64_t L = StepRow(T + K * rows, r, n, tau, order);
        if (!TableauPivot(T, rows, columns, K, L)) {
            // A zero step element cannot change the basis: the search is at its end.
            progress.status = 1;
            progress.criterion = best;
            break;
        }
        basis[static_cast<std::size_t>(K)] = L;
    }

    QuantileFit fit;
    fit.objective = objective;
    fit.coefficients.resize(static_cast<std::size_t>(k));
    for (std::int64_t j = 0; j < k; ++j) fit.coefficients[static_cast<std::size_t>(j)] = -r[n + j];
    fit.residuals.assign(r, r + n);
    return fit;
}
