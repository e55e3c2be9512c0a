/*
 * Evaluates log densities from a log determinant and a quadratic form or trace, which come from
 * Cholesky routines run on private copies of the packed matrices. Every function ends in the same
 * check, so an optimiser sees either a finite number or the missing value.
 */
#include "numeric/loglik.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "core/missing.h"
#include "numeric/cholesky.h"
#include "numeric/machine.h"
#include "numeric/matops.h"

namespace {

// Catches overflow as well as missing data: a missing u, for instance, needs no test of its own
// because it carries through the sum to here.
double Checked(double v) { return IsValidValue(v) ? v : MissingValue; }

// q = u'S^-1 u and log det S on a copy of S; false when S is not positive definite.
bool QuadAndLogDet(const double* S, const double* u, long n, double* q, double* logDet) {
    std::vector<double> copy(S, S + PackedSize(n));
    return LogDetAndQuadForm(copy.data(), u, n, q, logDet) == 1 && IsValidValue(*q) &&
           IsValidValue(*logDet);
}

}  // namespace

double LogDensityDiagonal(const double* variances, const double* u, long n) {
    double sum = 0.0;
    for (long i = 0; i < n; ++i) {
        const double v = variances[i];
        if (!IsValidValue(v) || v <= 0.0) return MissingValue;
        sum += u[i] * u[i] / v + std::log(v);
    }
    return Checked(-static_cast<double>(n) * kLogSqrt2Pi - 0.5 * sum);
}

double LogNormalDensity(const double* variances, const double* u, long count) {
    double q = 0.0, ld = 0.0;
    if (!QuadAndLogDet(variances, u, count, &q, &ld)) return MissingValue;
    return Checked(-static_cast<double>(count) * kLogSqrt2Pi - 0.5 * (ld + q));
}

double LogLikelihoodNormalCv(const double* S, const double* M, long n, double T) {
    std::vector<double> inv(S, S + PackedSize(n));
    double ld = 0.0;
    // The result is compared with the order n; anything lower counts as rank deficient. The
    // inverse left in inv is then used for the trace.
    if (FactorInvertPacked(inv.data(), n, kCholInverse, &ld, nullptr) < n || !IsValidValue(ld))
        return MissingValue;
    const double trace = TracePackedProduct(inv.data(), M, n);
    return Checked(-T * static_cast<double>(n) * kLogSqrt2Pi - 0.5 * T * (ld + trace));
}

double LogLikelihoodNormalConc(const double* S, long n, double T) {
    std::vector<double> f(S, S + PackedSize(n));
    double ld = 0.0;
    // The factor alone is enough: with M equal to S the trace in LogLikelihoodNormalCv is n, which
    // gives the dn term below.
    if (FactorInvertPacked(f.data(), n, kCholFactor, &ld, nullptr) < n || !IsValidValue(ld))
        return MissingValue;
    const double dn = static_cast<double>(n);
    return Checked(-T * dn * kLogSqrt2Pi - 0.5 * T * (dn + ld));
}

double LogGedDensity(const double* H, const double* u, long n, double c) {
    if (!IsValidValue(c) || c <= 0.0 || n <= 0) return MissingValue;
    double q = 0.0, ld = 0.0;
    if (!QuadAndLogDet(H, u, n, &q, &ld)) return MissingValue;
    const double ln2 = std::log(2.0);
    if (n == 1) {
        // d is the log of the factor that makes H the variance. For c = 1 it is log(2 * 0.5) = 0,
        // and the expression reduces to the normal log density.
        const double d = std::lgamma(1.5 * c) + c * ln2 - std::lgamma(0.5 * c);
        return Checked(0.5 * d - 0.5 * std::pow(std::exp(d) * q, 1.0 / c) - 0.5 * ld -
                       std::lgamma(0.5 * c) - std::log(0.5 * c) - 0.5 * c * ln2 - ln2);
    }
    // Exponential power family with scale matrix H / k, where k makes H the covariance.
    const double dn = static_cast<double>(n);
    // For c = 1 this is 0, so H is used unscaled, and logNorm becomes -n/2 log(2 pi).
    const double logK = c * ln2 + std::lgamma(0.5 * c * (dn + 2.0)) - std::log(dn) -
                        std::lgamma(0.5 * c * dn);
    const double logNorm = std::log(dn) + std::lgamma(0.5 * dn) - 0.5 * dn * std::log(std::numbers::pi) -
                           std::lgamma(1.0 + 0.5 * c * dn) - (1.0 + 0.5 * c * dn) * ln2;
    // Dividing an n x n matrix by k divides its determinant by k^n and multiplies the quadratic
    // form by k.
    const double logDetScale = ld - dn * logK;
    return Checked(logNorm - 0.5 * logDetScale - 0.5 * std::pow(q * std::exp(logK), 1.0 / c));
}

double LogTDensity(const double* S, const double* u, long n, double nu) {
    if (!IsValidValue(nu) || nu == 0.0) return MissingValue;
    const double a = std::fabs(nu);
    // nu = 4 gives g = 0.5, while nu = -4 gives g = 1 with a = 4. For 0 < nu <= 2 no covariance
    // exists, g is not positive, and the result is missing.
    const double g = nu >= 0.0 ? (nu - 2.0) / nu : 1.0;
    if (!(g > 0.0)) return MissingValue;
    double q = 0.0, ld = 0.0;
    if (!QuadAndLogDet(S, u, n, &q, &ld)) return MissingValue;
    const double dn = static_cast<double>(n);
    // Uses log(1 + q/(g a)) = log(q/g + a) - log a, which is where the 0.5 a log a term comes
    // from.
    return Checked(std::lgamma(0.5 * (dn + a)) + 0.5 * a * std::log(a) - std::lgamma(0.5 * a) -
                   dn * kLogSqrtPi - 0.5 * ld - 0.5 * dn * std::log(g) -
                   0.5 * (dn + a) * std::log(q / g + a));
}
