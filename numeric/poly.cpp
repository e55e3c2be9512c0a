/*
 * Finds polynomial roots and divides power series, with coefficients running from the constant
 * term upwards. PolynomialRoots strips zero leading coefficients, then repeatedly runs Laguerre on
 * a shrinking deflated copy and again on the untouched original, so errors of the deflation do not
 * accumulate in the reported roots. PowerSeriesDivide is independent of this and solves for one
 * quotient coefficient at a time. Both screen their input with IsValidValue and report what cannot
 * be computed as missing values.
 */
#include "numeric/poly.h"

#include <cmath>

#include "core/missing.h"
#include "numeric/machine.h"

namespace {

// Laguerre's iteration for a root of the polynomial a[0..m] from the start x.
Complex Laguerre(const Complex* a, long m, Complex x) {
    // Step fractions for every tenth iteration, indexed by iter / kCycle: 0.5 at 10, 0.25 at 20,
    // up to 1.0 at 80. Raising kMaxIterations needs a longer table.
    static const double frac[] = {0.0, 0.5, 0.25, 0.75, 0.13, 0.38, 0.62, 0.88, 1.0};
    constexpr int kCycle = 10, kMaxIterations = 80;
    for (int iter = 1; iter <= kMaxIterations; ++iter) {
        Complex b = a[m], d = 0.0, f = 0.0;
        double err = std::abs(b);
        const double abx = std::abs(x);
        for (long j = m - 1; j >= 0; --j) {
            // Horner's scheme gives b = p(x), d = p'(x) and f = p''(x)/2. The order matters: f
            // needs the old d, and d the old b.
            f = x * f + d;
            d = x * d + b;
            b = x * b + a[j];
            err = std::abs(b) + abx * err;
        }
        // err bounds the rounding error of b, so a smaller |b| cannot be told from zero. Returning
        // here also keeps b out of the divisions below when it is 0.
        if (std::abs(b) <= err * kDoubleEpsilon) return x;
        const Complex g = d / b;
        const Complex g2 = g * g;
        const Complex h = g2 - 2.0 * f / b;
        const Complex sq = std::sqrt(static_cast<double>(m - 1) * (static_cast<double>(m) * h - g2));
        Complex gp = g + sq;
        const Complex gm = g - sq;
        const double abp = std::abs(gp), abm = std::abs(gm);
        // The larger denominator gives the smaller step. For x^2 + 1 from 0, g = 0 and sq = 2i, so
        // dx = -i and the first step lands on the root i.
        if (abp < abm) gp = gm;
        const Complex dx = std::fmax(abp, abm) > 0.0
                               ? static_cast<double>(m) / gp
                               : (1.0 + abx) * Complex(std::cos(iter), std::sin(iter));
        const Complex x1 = x - dx;
        if (x == x1) return x;
        if (!IsValidValue(x1.real()) || !IsValidValue(x1.imag())) return x;
        if (iter % kCycle)
            x = x1;
        else
            x -= frac[iter / kCycle] * dx;
    }
    return x;
}

const Complex kMissingComplex(MissingValue, MissingValue);

}  // namespace

long PolynomialRoots(const PolynomialRecord& polynomial, Complex* roots) {
    const long n = polynomial.degree;
    if (n <= 0) return 0;
    Complex* out = roots ? roots : polynomial.work;
    if (!out) return 0;
    const double* c = polynomial.coefficients;
    for (long i = 0; i <= n; ++i)
        if (!IsValidValue(c[i])) {
            for (long k = 0; k < n; ++k) out[k] = kMissingComplex;
            return 0;
        }
    long m = n;
    while (m > 0 && c[m] == 0.0) --m;
    std::vector<Complex> original(static_cast<size_t>(m + 1)), deflated(static_cast<size_t>(m + 1));
    for (long i = 0; i <= m; ++i) original[i] = deflated[i] = c[i];
    std::vector<Complex> found;
    found.reserve(static_cast<size_t>(m));
    for (long j = m; j >= 1; --j) {
        Complex x = Laguerre(deflated.data(), j, Complex(0.0, 0.0));
        // Deflate by the root found on the deflated polynomial.
        Complex b = deflated[j];
        // Synthetic division in place. Dividing {2, -3, 1} by the root 1 leaves {-2, 1} in the low
        // slots and the remainder 0 in b.
        for (long jj = j - 1; jj >= 0; --jj) {
            const Complex t = deflated[jj];
            deflated[jj] = b;
            b = x * b + t;
        }
        x = Laguerre(original.data(), m, x);
        const double size = std::abs(x);
        if (std::fabs(x.imag()) <= size * MachineEpsilon) x = Complex(x.real(), 0.0);
        auto pos = found.begin();
        while (pos != found.end() && !(std::abs(*pos) < size)) ++pos;
        found.insert(pos, x);
    }
    for (long k = 0; k < n; ++k) out[k] = k < m ? found[k] : kMissingComplex;
    return m;
}

long PowerSeriesDivide(PowerSeries& result, const PolynomialRecord& numerator,
                       const PolynomialRecord& denominator, long m) {
    const long degA = numerator.degree, degB = denominator.degree;
    const long d = m >= 1 ? m : degB - degA;
    result.degree = d;
    result.coefficients.clear();
    if (d < 0) return d;
    // Filled beforehand so that the early return below leaves d + 1 missing values.
    result.coefficients.assign(static_cast<size_t>(d + 1), MissingValue);
    if (degB < 0 || !IsValidValue(denominator.coefficients[0]) || denominator.coefficients[0] == 0.0)
        return d;
    const double* a = numerator.coefficients;
    const double* b = denominator.coefficients;
    std::vector<double>& r = result.coefficients;
    for (long i = 0; i <= d; ++i) {
        double s = i <= degA ? a[i] : 0.0;
        const long top = i < degB ? i : degB;
        // Uses the quotient terms already found. For 1 / (1 - 0.5x) they come out as 1, 0.5, 0.25,
        // and so on.
        for (long j = 1; j <= top; ++j) s -= r[i - j] * b[j];
        r[i] = s / b[0];
    }
    for (double& v : r)
        if (!IsValidValue(v)) v = MissingValue;
    return d;
}
