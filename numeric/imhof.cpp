// Imhof's method for quadratic forms, and the Nyblom tail.
#include "numeric/imhof.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/missing.h"
#include "numeric/distributions.h"
#include "numeric/eigen.h"
#include "numeric/specfun.h"

namespace {

constexpr double kPi = 3.14159265358979323846264338327950288;

// Composite Simpson's rule over [0, limit] with doubling: f0 is the integrand's limit at 0.
// Returns h Σ w_i f_i (weights 1 4 2 ... 4 1, without the factor 1/3).
template <class F>
double SimpsonDoubling(F f, double f0, double limit, double tolerance, std::int64_t minIntervals,
                       std::int64_t maxIntervals) {
    std::int64_t n = 2;
    double ends = f0 + f(limit);
    double odd = f(0.5 * limit);
    double even = 0.0;
    double previous = (limit / n) * (ends + 4.0 * odd + 2.0 * even);
    for (;;) {
        n *= 2;
        const double h = limit / n;
        even += odd;
        odd = 0.0;
        for (std::int64_t i = 1; i < n; i += 2) odd += f(i * h);
        const double current = h * (ends + 4.0 * odd + 2.0 * even);
        if ((n >= minIntervals && std::fabs(current - previous) < tolerance) || n > maxIntervals)
            return current;
        previous = current;
    }
}

}  // namespace

double QuadFormDiagonalLimit(const double* values, std::int64_t count) {
    if (values == nullptr || count < 1) return MissingValue;
    double sumLog = 0.0;
    std::int64_t m = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        if (!IsValidValue(values[i])) return MissingValue;
        if (std::fabs(values[i]) > 1e-4) {
            sumLog += std::log(std::fabs(values[i]));
            ++m;
        }
    }
    if (m == 0) return 0.0;
    const double half = 0.5 * m;
    return std::exp(-(std::log(kPi * half) + 0.5 * sumLog + std::log(1e-4)) / half) + 5.0 / half;
}

double QuadFormDiagonalImhof(double x, double limit, const double* values, std::int64_t count) {
    if (!IsValidValue(x) || !IsValidValue(limit) || values == nullptr || count < 1) return MissingValue;
    double sum = 0.0;
    for (std::int64_t i = 0; i < count; ++i) {
        if (!IsValidValue(values[i])) return MissingValue;
        sum += values[i];
    }
    if (!(limit > 0.0)) {
        // Every value negligible: the form is (close to) 0.
        return x >= 0.0 ? 1.0 : 0.0;
    }
    auto f = [&](double u) {
        double theta = -0.5 * x * u, logRho = 0.0;
        for (std::int64_t i = 0; i < count; ++i) {
            const double lu = values[i] * u;
            theta += 0.5 * std::atan(lu);
            logRho += 0.25 * std::log1p(lu * lu);
        }
        return std::sin(theta) / (u * std::exp(logRho));
    };
    const double f0 = 0.5 * (sum - x);
    const double integral = SimpsonDoubling(f, f0, limit, 0.0009424777960769379, 64, 199998);
    const double p = 0.5 - integral * 0.1061032953945969;
    return std::clamp(p, 0.0, 1.0);
}

double QuadFormDiagonalDistribution(const double* values, std::int64_t count, double x) {
    if (!values || count < 1 || !IsValidValue(x)) return MissingValue;
    // With at most one value that is not negligible the form is a scaled chi-square with
    // one degree of freedom (or zero), whose distribution is known exactly; Imhof's
    // integral converges badly there.
    double largest = 0.0;
    for (std::int64_t i = 0; i < count; ++i) {
        if (!IsValidValue(values[i])) return MissingValue;
        largest = std::max(largest, std::fabs(values[i]));
    }
    std::int64_t significant = 0;
    double d = 0.0;
    for (std::int64_t i = 0; i < count; ++i)
        if (std::fabs(values[i]) > 1e-12 * largest && values[i] != 0.0) {
            ++significant;
            d = values[i];
        }
    if (significant == 0) return x >= 0.0 ? 1.0 : 0.0;
    if (significant == 1) {
        if (d > 0.0) return x <= 0.0 ? 0.0 : 1.0 - ChiSquareTail(x / d, 1.0);
        return x >= 0.0 ? 1.0 : ChiSquareTail(x / d, 1.0);
    }
    const double limit = QuadFormDiagonalLimit(values, count);
    if (!IsValidValue(limit)) return MissingValue;
    return QuadFormDiagonalImhof(x, limit, values, count);
}

double QuadFormDistribution(const double* packedA, std::int64_t order, double x) {
    if (packedA == nullptr || order < 1 || !IsValidValue(x)) return MissingValue;
    const long n = static_cast<long>(order);
    for (std::int64_t i = 0; i < n * (n + 1) / 2; ++i)
        if (!IsValidValue(packedA[i])) return MissingValue;
    std::vector<double> vectors(static_cast<std::size_t>(n * n)), eig(static_cast<std::size_t>(n)),
        work(static_cast<std::size_t>(n));
    TridiagonalizeSymmetric(packedA, n, vectors.data(), eig.data(), work.data());
    if (EigenTridiagonalQL(n, vectors.data(), eig.data(), work.data()) != 0) return MissingValue;
    return QuadFormDiagonalDistribution(eig.data(), n, x);
}

double NyblomTail(double x, std::int64_t components) {
    if (!IsValidValue(x) || components < 1) return MissingValue;
    if (x <= 0.0) return 1.0;
    const double p = static_cast<double>(components);
    // Weights λ_k = 1/(k²π²) of multiplicity p. The first K enter exactly; beyond K,
    // atan and log1p are replaced by their first two Taylor terms with the power sums
    // Σ_{k>K} k^-s from the Euler-Maclaurin formula.
    constexpr int K = 100;
    auto tailSum = [](double s) {
        const double k = K + 0.0;
        return std::pow(k, 1.0 - s) / (s - 1.0) - 0.5 * std::pow(k, -s) + s * std::pow(k, -s - 1.0) / 12.0;
    };
    const double pi2 = kPi * kPi;
    const double s1 = Trigamma(K + 1.0) / pi2;
    const double s2 = tailSum(4.0) / (pi2 * pi2);
    const double s3 = tailSum(6.0) / (pi2 * pi2 * pi2);
    const double s4 = tailSum(8.0) / (pi2 * pi2 * pi2 * pi2);
    double lambda[K];
    for (int k = 1; k <= K; ++k) lambda[k - 1] = 1.0 / (k * k * pi2);
    auto f = [&](double u) {
        double theta = u * s1 - u * u * u * s3 / 3.0;
        double logRho = u * u * s2 - 0.5 * u * u * u * u * s4;
        for (int k = 0; k < K; ++k) {
            const double lu = lambda[k] * u;
            theta += std::atan(lu);
            logRho += std::log1p(lu * lu);
        }
        theta = 0.5 * p * theta - 0.5 * x * u;
        return std::sin(theta) / (u * std::exp(0.25 * p * logRho));
    };
    // The integrand decays like exp(-p √u / π); beyond this limit it is below 1e-16.
    const double limit = std::pow(40.0 * kPi / p, 2.0) + 10.0;
    const double f0 = 0.5 * (p / 6.0 - x);
    const double integral = SimpsonDoubling(f, f0, limit, 1e-12, 256, 1 << 21);
    const double tail = 0.5 + integral / (3.0 * kPi);
    return std::clamp(tail, 0.0, 1.0);
}
