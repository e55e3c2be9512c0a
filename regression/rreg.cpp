#include "regression/rreg.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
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

// a where take is true, else b: a select by masks, since the signs these loops test are
// as good as random and a branch on them mispredicts half the time.
inline double Pick(bool take, double a, double b) {
    const std::uint64_t m = 0 - static_cast<std::uint64_t>(take);
    return std::bit_cast<double>((std::bit_cast<std::uint64_t>(a) & m) | (std::bit_cast<std::uint64_t>(b) & ~m));
}

double CheckSum(const double* r, std::int64_t n, double tau) {
    double sum = 0.0;
    for (std::int64_t i = 0; i < n; ++i) sum += Pick(r[i] >= 0.0, tau, tau - 1.0) * r[i];
    return sum;
}

// The gain of moving along a basis column d with residuals r. A term a sum does not take
// is +0, which leaves the sum (of nonnegative terms from +0) as it is.
double Gain(const double* d, const double* r, std::int64_t n, double tau) {
    double plus = 0.0, minus = 0.0, z1 = 0.0, z2 = 0.0;
    const double lower = 1.0 - tau;
    for (std::int64_t i = 0; i < n; ++i) {
        const double di = d[i];
        const bool used = di != 0.0;
        const double ratio = r[i] / di;
        const double a = std::fabs(di);
        const bool far = std::fabs(ratio) >= 1e-9;
        const bool moves = used & far, stays = used & !far;
        const double w = a * Pick(r[i] <= 0.0, lower, tau);
        const bool up = ratio > 0.0;
        plus += Pick(moves & up, w, 0.0);
        minus += Pick(moves & !up, w, 0.0);
        const double high = a * tau, low = a * lower;
        const bool positive = di >= 0.0;
        z1 += Pick(stays, Pick(positive, high, low), 0.0);
        z2 += Pick(stays, Pick(positive, low, high), 0.0);
    }
    if (minus - plus > 0.0) return (minus - plus - z1) / (z1 + minus + plus);
    return (plus - minus - z2) / (z2 + minus + plus);
}

}  // namespace

std::int64_t SortedStepRow(const double* s, const double* r, std::int64_t n, double tau) {
    std::vector<std::pair<double, std::int64_t>> order;
    order.reserve(static_cast<std::size_t>(n));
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

namespace {

// (ratio, row) before (ratio, row), as the pairs sort.
bool Before(const QuantileStepCandidate& a, const QuantileStepCandidate& b) {
    return (a.ratio < b.ratio) | (!(b.ratio < a.ratio) & (a.row < b.row));
}

}  // namespace

std::int64_t QuantileStepRow(const double* s, const double* r, std::int64_t n, double tau,
                             std::vector<QuantileStepCandidate>& work) {
    // The threshold the running sum of |s_i| must pass, summed as the sorted scan sums it.
    double threshold = 0.0, total = 0.0;
    if (tau == 0.5) {
        threshold = -0.00001;
        for (std::int64_t i = 0; i < n; ++i) threshold += 0.5 * std::fabs(s[i]);
    } else {
        for (std::int64_t i = 0; i < n; ++i) threshold += std::fabs(s[i]) * (s[i] < 0.0 ? 1.0 - tau : tau);
    }
    work.resize(static_cast<std::size_t>(n));
    bool finite = true;
    for (std::int64_t i = 0; i < n; ++i) {
        const double ratio = s[i] != 0.0 ? r[i] / s[i] : 0.0, weight = std::fabs(s[i]);
        work[static_cast<std::size_t>(i)] = {ratio, weight, i};
        finite = finite && std::isfinite(ratio) && std::isfinite(weight);
        total += weight;
    }
    // The sums here and in the sorted scan take the weights in other orders: where the
    // chosen row's sums come within their rounding of the threshold (or none passes it, or
    // a value is not finite), the sorted scan decides.
    const double margin = 4.0 * static_cast<double>(n + 2) * 2.220446049250313e-16 * (total + std::fabs(threshold)) + 1e-300;
    if (!finite || !(total > threshold + margin)) return SortedStepRow(s, r, n, tau);
    // A selection by partitions: the range [lo, hi) of the order holds the row, before
    // the weight of everything ordered ahead of it.
    QuantileStepCandidate* c = work.data();
    std::int64_t lo = 0, hi = n, passes = 0;
    double before = 0.0;
    while (hi - lo > 16 && passes++ < 64) {
        // The median of three as the pivot, moved to the end.
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (Before(c[mid], c[lo])) std::swap(c[mid], c[lo]);
        if (Before(c[hi - 1], c[lo])) std::swap(c[hi - 1], c[lo]);
        if (Before(c[mid], c[hi - 1])) std::swap(c[mid], c[hi - 1]);
        const QuantileStepCandidate pivot = c[hi - 1];
        // Each candidate goes to the front when it is ordered before the pivot; the one
        // that was there takes its place (a partition without branches on the order).
        std::int64_t store = lo;
        double below = 0.0;
        for (std::int64_t i = lo; i + 1 < hi; ++i) {
            const QuantileStepCandidate x = c[i];
            const bool less = Before(x, pivot);
            c[i] = c[store];
            c[store] = x;
            store += less ? 1 : 0;
            below += Pick(less, x.weight, 0.0);
        }
        std::swap(c[store], c[hi - 1]);
        if (before + below > threshold) {
            hi = store;
        } else if (before + below + pivot.weight > threshold) {
            lo = store;
            hi = store + 1;
            before += below;
            break;
        } else {
            before += below + pivot.weight;
            lo = store + 1;
        }
    }
    std::sort(c + lo, c + hi, Before);
    for (std::int64_t i = lo; i < hi; ++i) {
        const double after = before + c[i].weight;
        if (after > threshold) {
            if (before < threshold - margin && after > threshold + margin) return c[i].row;
            break;
        }
        before = after;
    }
    return SortedStepRow(s, r, n, tau);
}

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

    std::vector<QuantileStepCandidate> order;
    double best = -1e100;
    progress.status = 0;
    progress.iterations = 0;
    progress.criterion = 0.0;
    for (std::int64_t t = 0;; ) {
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
        const std::int64_t L = QuantileStepRow(T + K * rows, r, n, tau, order);
        if (!TableauPivot(T, rows, columns, K, L)) {
            // A zero step element cannot change the basis: the search is at its end.
            progress.status = 1;
            progress.criterion = best;
            break;
        }
        basis[static_cast<std::size_t>(K)] = L;
    }

    QuantileFit fit;
    // The search leaves r as it was at the top of its last iteration.
    fit.objective = CheckSum(r, n, tau);
    fit.coefficients.resize(static_cast<std::size_t>(k));
    for (std::int64_t j = 0; j < k; ++j) fit.coefficients[static_cast<std::size_t>(j)] = -r[n + j];
    fit.residuals.assign(r, r + n);
    return fit;
}
