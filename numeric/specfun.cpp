// Special functions. See specfun.h for the contracts.
#include "numeric/specfun.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/missing.h"

namespace {

// Written with more digits than a double holds, so each constant rounds to the nearest double.
constexpr double kPi = 3.14159265358979323846264338327950288;
constexpr double kLnSqrt2Pi = 0.918938533204672741780329736405617640;  // log(sqrt(2π))
constexpr double kLn2Pi = 1.83787706640934548356065947281123527;
constexpr double kEulerGamma = 0.577215664901532860606512090082402431;
// Replaces a denominator that comes out near zero in the continued fractions below, so that the
// division that follows stays finite.
constexpr double kTiny = 1e-300;

// The public functions pass computed results through here, so a value that IsValidValue rejects
// leaves as MissingValue.
inline double Checked(double v) { return IsValidValue(v) ? v : MissingValue; }

// ζ(k) - 1 for k = 2, 3, ..., 41: the coefficients of the Taylor series of lnΓ(1 + z).
constexpr double kZetaMinusOne[] = {
    6.44934066848226406e-01, 2.02056903159594292e-01, 8.23232337111381857e-02,
    3.69277551433699266e-02, 1.73430619844491402e-02, 8.34927738192282713e-03,
    4.07735619794433960e-03, 2.00839282608221426e-03, 9.94575127818085256e-04,
    4.94188604119464529e-04, 2.46086553308048320e-04, 1.22713347578489145e-04,
    6.12481350587048277e-05, 3.05882363070204933e-05, 1.52822594086518710e-05,
    7.63719763789976257e-06, 3.81729326499984022e-06, 1.90821271655393897e-06,
    9.53962033872796212e-07, 4.76932986787806447e-07, 2.38450502727733004e-07,
    1.19219925965311064e-07, 5.96081890512594801e-08, 2.98035035146522793e-08,
    1.49015548283650427e-08, 7.45071178983543006e-09, 3.72533402478845728e-09,
    1.86265972351304914e-09, 9.31327432419668166e-10, 4.65662906503378366e-10,
    2.32831183367650534e-10, 1.16415501727005193e-10, 5.82077208790270145e-11,
    2.91038504449710001e-11, 1.45519218910419849e-11, 7.27595983505748180e-12,
    3.63797954737865086e-12, 1.81898965030706607e-12, 9.09494784026388841e-13,
    4.54747378304215422e-13};

// Σ_{k>=2} (-1)^k (ζ(k) - 1) z^k / k for |z| <= 0.5.
double ZetaSeries(double z) {
    // The 40 coefficients reach k = 41. At |z| = 0.5 the last term is about 5e-27, far below
    // double precision.
    constexpr int n = sizeof(kZetaMinusOne) / sizeof(kZetaMinusOne[0]);
    double sum = 0.0;
    // Horner's scheme from the highest power down, so the smallest terms are added first.
    for (int i = n - 1; i >= 0; --i) {
        const int k = i + 2;
        const double c = ((k % 2 == 0) ? 1.0 : -1.0) * kZetaMinusOne[i] / k;
        sum = sum * z + c;
    }
    // The loop yields the polynomial with z^2 taken out, since index 0 belongs to k = 2.
    return sum * z * z;
}

// lnΓ(1 + z) for |z| <= 0.5.
double LogGamma1p(double z) {
    // Splitting off -log(1 + z) leaves coefficients ζ(k) - 1, which fall like 2^-k, instead of
    // ζ(k), which tends to 1. Each part vanishes at z = 0, so relative accuracy holds near Γ(1) =
    // 1.
    return -kEulerGamma * z - numeric_detail::Log1pMinusX(z) + ZetaSeries(z);
}

// The Stirling series S(x) = lnΓ(x) - ((x - 0.5) log x - x + 0.5 log 2π), x >= 15.
double StirlingSeries(double x) {
    // At the lower limit x = 15 the last term is about 7e-20. Below that limit the truncated
    // series loses accuracy quickly, so callers must shift x upwards or use another branch.
    const double r = 1.0 / x;
    const double r2 = r * r;
    return r * (1.0 / 12 + r2 * (-1.0 / 360 + r2 * (1.0 / 1260 + r2 * (-1.0 / 1680 +
                r2 * (1.0 / 1188 + r2 * (-691.0 / 360360 + r2 * (1.0 / 156 +
                r2 * (-3617.0 / 122400))))))));
}

// lnΓ(x) for x > 0.
double LogGammaPositive(double x) {
    // Γ(x) = Γ(x + 1) / x moves the argument into (1, 1.5), so the recursion goes one level deep.
    if (x < 0.5) return LogGammaPositive(x + 1.0) - std::log(x);
    if (x <= 1.5) return LogGamma1p(x - 1.0);
    if (x <= 2.5) {
        // The root at x = 2 is kept exactly: the log(1 + z) of Γ(2 + z) = (1 + z) Γ(1 + z) cancels
        // the one in LogGamma1p, and what remains is proportional to z.
        const double z = x - 2.0;
        return (1.0 - kEulerGamma) * z + ZetaSeries(z);
    }
    if (x < 15.0) {
        double product = 1.0;
        // Steps x down into (1.5, 2.5] and collects the factors, so a single log is needed. For x
        // = 4.2 the product is 3.2 * 2.2 = 7.04 and x ends at 2.2.
        while (x > 2.5) {
            x -= 1.0;
            product *= x;
        }
        return std::log(product) + LogGammaPositive(x);
    }
    return (x - 0.5) * std::log(x) - x + kLnSqrt2Pi + StirlingSeries(x);
}

// sin(π x) with exact argument reduction.
double SinPi(double x) {
    // Taking away the nearest even integer leaves the sine unchanged and avoids rounding a large π
    // x. For x = 2.7 this gives r = 0.7, folded below to 0.3.
    double r = x - 2.0 * std::nearbyint(0.5 * x);  // exact, in [-1, 1]
    if (r > 0.5) r = 1.0 - r;
    else if (r < -0.5) r = -1.0 - r;
    return std::sin(kPi * r);
}

// Also true for infinities, and false for a NaN.
bool IsIntegral(double x) { return std::floor(x) == x; }

// The sign of Γ(y) (y not a pole).
double GammaSign(double y) {
    if (y > 0) return 1.0;
    // Γ changes sign at each pole: y = -0.5 gives f = 1 and a negative sign, y = -1.5 gives f = 2
    // and a positive one.
    const double f = -std::floor(y);
    return std::fmod(f, 2.0) == 1.0 ? -1.0 : 1.0;
}

// ln|Γ(y)| without the missing-value checks (y not a pole).
double LogAbsGamma(double y) {
    if (y > 0) return LogGammaPositive(y);
    // Reflection, |Γ(y)| = π / (|sin(π y)| Γ(1 - y)). At a pole s would be 0, which is why callers
    // must exclude poles first.
    const double s = std::fabs(SinPi(y));
    return std::log(kPi / s) - LogGammaPositive(1.0 - y);
}

}  // namespace

namespace numeric_detail {

double Log1pMinusX(double t) {
    // Outside this range log1p(t) and t differ enough to be subtracted directly. Inside it |r| <=
    // 1/3, so each power of r^2 shrinks the terms at least ninefold.
    if (t < -0.5 || t > 1.0) return std::log1p(t) - t;
    // log1p(t) = 2 atanh(r), r = t / (2 + t); log1p(t) - t = -r t + 2 (r^3/3 + r^5/5 + ...)
    const double r = t / (2.0 + t);
    const double r2 = r * r;
    double term = r * r2;
    double sum = 0.0;
    for (int k = 3; k < 200; k += 2) {
        const double add = term / k;
        sum += add;
        // The comparison includes equality so that t = 0, where both sides are 0, leaves at once.
        if (std::fabs(add) <= 1e-17 * std::fabs(sum)) break;
        term *= r2;
    }
    return -r * t + 2.0 * sum;
}

double StirlingError(double z) {
    // The same correction serves lnΓ(z + 1), because adding log z to the formula for lnΓ(z) only
    // turns (z - 0.5) log z into (z + 0.5) log z.
    if (z >= 15.0) return StirlingSeries(z);
    return LogGammaPositive(z + 1.0) - ((z + 0.5) * std::log(z) - z + kLnSqrt2Pi);
}

// k log(k/mu) + mu - k, the deviance term of the Poisson kernel.
static double Deviance(double k, double mu) {
    // With k = mu (1 + t) the deviance is mu ((log1p(t) - t) + t log1p(t)), which avoids
    // subtracting nearly equal numbers when k is close to mu. For k = 110 and mu = 100, t = 0.1
    // and the result is about 0.484.
    const double t = (k - mu) / mu;
    if (t >= -0.5 && t <= 3.0) return mu * (Log1pMinusX(t) + t * std::log1p(t));
    return k * std::log(k / mu) + mu - k;
}

double LogPoissonKernel(double k, double mu) {
    // The zero cases come first because log(0) times k = 0 would give a NaN.
    if (mu == 0.0) return k == 0.0 ? 0.0 : -std::numeric_limits<double>::infinity();
    if (k == 0.0) return -mu;
    // For small k the three terms are moderate and can be combined directly. For larger k they
    // grow and nearly cancel, so the return below uses the Stirling error and the deviance, which
    // are both small near k = mu.
    if (k < 15.0) return k * std::log(mu) - mu - LogGammaPositive(k + 1.0);
    return -StirlingError(k) - 0.5 * (kLn2Pi + std::log(k)) - Deviance(k, mu);
}

double LogGammaPrefix(double a, double x) {
    if (x == 0.0) return -std::numeric_limits<double>::infinity();
    // The kernel divides by Γ(a + 1) = a Γ(a), so adding log(a) restores the division by Γ(a).
    return LogPoissonKernel(a, x) + std::log(a);
}

double LogBetaPrefix(double a, double b, double x, double y) {
    if (a >= 15.0 && b >= 15.0) {
        const double s = a + b;
        // d is the distance of x s from a, and equals b - y s because x + y = 1. Computing it from
        // the smaller of x and y keeps the digits of that value. For a = 20, b = 30, x = 0.5 it is
        // 5.
        const double d = (x <= 0.5) ? x * s - a : b - y * s;
        // x s / a = 1 + d/a and y s / b = 1 - d/b. The linear parts, a (d/a) and b (-d/b), cancel
        // exactly, so Log1pMinusX may be used for both logs.
        return a * Log1pMinusX(d / a) + b * Log1pMinusX(-d / b) +
               0.5 * (std::log(a) + std::log(b) - std::log(s) - kLn2Pi) - StirlingSeries(a) -
               StirlingSeries(b) + StirlingSeries(s);
    }
    // The log of a value near 1 is taken from its small complement, which still holds the digits
    // that rounding next to 1 has removed.
    const double lx = (x < 0.5) ? std::log(x) : std::log1p(-y);
    const double ly = (y < 0.5) ? std::log(y) : std::log1p(-x);
    return a * lx + b * ly - LogBeta(a, b);
}

// Computes whichever of P and Q its expansion gives directly, the series P for x < a + 1 and the
// continued fraction Q otherwise, and takes the other as the complement to 1.
double IncompleteGammaPQ(double a, double x, bool upper) {
    if (x <= 0.0) return upper ? 1.0 : 0.0;
    if (!std::isfinite(x)) return upper ? 0.0 : 1.0;
    // A high limit, because the number of steps grows with a when x is close to a.
    constexpr int kMaxIter = 2000000;
    if (x < a + 1.0) {
        // Series for P.
        double term = 1.0, sum = 1.0;
        for (int n = 1; n < kMaxIter; ++n) {
            // x < a + 1 makes every factor less than 1, so the positive terms fall from the start
            // and the stopping test is sound.
            term *= x / (a + n);
            sum += term;
            if (term <= sum * 1e-17) break;
        }
        const double p = std::exp(LogGammaPrefix(a, x)) * sum / a;
        if (!upper) return p;
        // When P is above one half, 1 - P loses leading digits, so small a gets its own expansion
        // of Q.
        if (a < 1.0 && p > 0.5) {
            // Q for small a without the cancellation of 1 - P:
            // Γ(a) Q = (Γ(1+a) - 1 - (x^a - 1)) / a - x^a Σ_{n>=1} (-x)^n / (n! (a + n)).
            const double g1 = std::expm1(LogGamma1p(a));
            const double lx = std::log(x);
            const double pm1 = std::expm1(a * lx);
            double t = 1.0, s = 0.0;
            for (int n = 1; n < 1000; ++n) {
                t *= -x / n;
                const double add = t / (a + n);
                s += add;
                if (std::fabs(add) <= 1e-17 * std::fabs(s)) break;
            }
            const double upperGamma = (g1 - pm1) / a - std::exp(a * lx) * s;
            return upperGamma / std::exp(LogGammaPositive(a));
        }
        return 1.0 - p;
    }
    // Continued fraction for Q (modified Lentz).
    double b = x + 1.0 - a;
    // x >= a + 1 on this path makes the starting b at least 2, so the first 1 / b needs no guard.
    double c = 1.0 / kTiny;
    double d = 1.0 / b;
    double h = d;
    for (int i = 1; i < kMaxIter; ++i) {
        // This numerator becomes 0 at i = a when a is an integer, so the fraction is then finite.
        const double an = -i * (i - a);
        b += 2.0;
        d = an * d + b;
        if (std::fabs(d) < kTiny) d = kTiny;
        c = b + an / c;
        if (std::fabs(c) < kTiny) c = kTiny;
        d = 1.0 / d;
        const double del = d * c;
        h *= del;
        // 1e-16 is below the gap between 1 and its neighbouring doubles, so the loop ends when del
        // is exactly 1 or the limit is reached.
        if (std::fabs(del - 1.0) < 1e-16) break;
    }
    const double q = std::exp(LogGammaPrefix(a, x)) * h;
    return upper ? q : 1.0 - q;
}

// Continued fraction of I(x; a, b) without the prefix, for x below the mean.
static double BetaContinuedFraction(double a, double b, double x) {
    const double qab = a + b, qap = a + 1.0, qam = a - 1.0;
    double c = 1.0;
    // The first coefficient, -(a + b) x / (a + 1), is already used here. Each pass of the loop
    // then applies an even and an odd coefficient, and only the odd one is tested for convergence.
    double d = 1.0 - qab * x / qap;
    if (std::fabs(d) < kTiny) d = kTiny;
    d = 1.0 / d;
    double h = d;
    for (int m = 1; m < 2000000; ++m) {
        const int m2 = 2 * m;
        double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
        d = 1.0 + aa * d;
        if (std::fabs(d) < kTiny) d = kTiny;
        c = 1.0 + aa / c;
        if (std::fabs(c) < kTiny) c = kTiny;
        d = 1.0 / d;
        h *= d * c;
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
        d = 1.0 + aa * d;
        if (std::fabs(d) < kTiny) d = kTiny;
        c = 1.0 + aa / c;
        if (std::fabs(c) < kTiny) c = kTiny;
        d = 1.0 / d;
        const double del = d * c;
        h *= del;
        if (std::fabs(del - 1.0) < 1e-16) break;
    }
    return h;
}

// I_z(p, q) by the series z^p (1-z)^q / (p B(p, q)) Σ (p+q)_n / (p+1)_n z^n, whose
// terms are all positive.
static double BetaPowerSeries(double p, double q, double z, double w) {
    double term = 1.0, sum = 1.0;
    for (int n = 0; n < 1000000; ++n) {
        // For large q the first ratios can exceed 1 and the terms grow, so the stopping test also
        // asks for ratio < 1. With p = 1, q = 300, z = 0.05 the first ratio is about 7.5, and it
        // falls below 1 at n = 14.
        const double ratio = (p + q + n) * z / (p + 1.0 + n);
        term *= ratio;
        sum += term;
        if (ratio < 1.0 && term < 1e-17 * sum) break;
    }
    return std::exp(LogBetaPrefix(p, q, z, w)) * sum / p;
}

double IncompleteBetaXY(double a, double b, double x, double y, bool complement) {
    if (x <= 0.0) return complement ? 1.0 : 0.0;
    if (y <= 0.0) return complement ? 0.0 : 1.0;
    // Near either end the power series of that end converges in a few dozen terms and is
    // more accurate than the continued fraction (which loses digits when one parameter
    // is large and the other small).
    if (x < 0.1 && x * (a + b) < 40.0) {
        const double lower = BetaPowerSeries(a, b, x, y);
        return complement ? 1.0 - lower : lower;
    }
    if (y < 0.1 && y * (a + b) < 40.0) {
        // Uses I(x; a, b) = 1 - I(y; b, a): the series in y gives the upper part directly.
        const double upper = BetaPowerSeries(b, a, y, x);
        return complement ? upper : 1.0 - upper;
    }
    // The fraction converges fast below this point, so larger x is mirrored. For a = 2, b = 3, x =
    // 0.6 the bound is 3/7, and the result becomes 1 - I(0.4; 3, 2) = 1 - 0.1792 = 0.8208.
    if (x > (a + 1.0) / (a + b + 2.0)) {
        std::swap(a, b);
        std::swap(x, y);
        complement = !complement;
    }
    const double lower = std::exp(LogBetaPrefix(a, b, x, y)) * BetaContinuedFraction(a, b, x) / a;
    return complement ? 1.0 - lower : lower;
}

}  // namespace numeric_detail

double LogGamma(double x) {
    if (!IsValidValue(x)) return MissingValue;
    if (x <= 0.0 && IsIntegral(x)) return MissingValue;
    return Checked(LogAbsGamma(x));
}

double GammaFunction(double x) {
    if (!IsValidValue(x)) return MissingValue;
    if (x <= 0.0 && IsIntegral(x)) return MissingValue;
    if (x < 0.0) {
        // Reflection: Γ(x) = π / (sin(π x) Γ(1 - x)).
        const double g = GammaFunction(1.0 - x);
        if (!IsValidValue(g)) {
            // Γ(1 - x) overflows: the result underflows towards zero.
            return 0.0 * SinPi(x);
        }
        return Checked(kPi / (SinPi(x) * g));
    }
    if (x <= 22.0 && IsIntegral(x)) {
        double f = 1.0;
        // Stops before x, since Γ(x) = (x - 1)!: x = 5 gives 2 * 3 * 4 = 24. Up to 21! the
        // products are exact in a double.
        for (int i = 2; i < static_cast<int>(x); ++i) f *= i;
        return f;
    }
    if (x < 1.0) return Checked(std::exp(LogGammaPositive(x + 1.0)) / x);
    if (x <= 20.0) {
        double product = 1.0;
        // Exponentiating a large log would magnify its rounding error, so x is first brought into
        // [1, 2). For x = 3.5 the product is 2.5 * 1.5 = 3.75 and the log is taken at 1.5.
        while (x >= 2.0) {
            x -= 1.0;
            product *= x;
        }
        return product * std::exp(LogGammaPositive(x));
    }
    if (x > 171.7) return MissingValue;
    // p is the square root of x^(x - 0.5). The full power overflows near x = 171, about 1e380, so
    // one factor p is multiplied by exp(-x) before the two halves meet.
    const double p = std::pow(x, 0.5 * x - 0.25);
    return Checked(2.50662827463100050241576528481104525 * p * (p * std::exp(-x)) *
                   std::exp(StirlingSeries(x)));
}

double Factorial(double x) {
    if (!IsValidValue(x)) return MissingValue;
    const double g = GammaFunction(x + 1.0);
    if (!IsValidValue(g)) return MissingValue;
    // The bound is 2^53, above which doubles have no fractional part left to round.
    if (IsIntegral(x) && std::fabs(g) < 9007199254740992.0) return std::floor(g + 0.5);
    return g;
}

namespace {
// Binomial coefficient as a sign and a log magnitude; false when missing.
bool BinomialParts(double n, double k, double* logValue, double* sign, bool* exact,
                   double* exactValue) {
    *exact = false;
    if (!IsValidValue(n) || !IsValidValue(k) || k < 0.0) return false;
    const double m = n - k;
    if (m < 0.0 && IsIntegral(m)) return false;
    if (IsIntegral(n) && IsIntegral(k) && n >= 0.0) {
        // C(n, k) = C(n, n - k), so the shorter product is taken.
        const double kk = std::min(k, m);
        if (kk <= 1000.0) {
            double c = 1.0;
            const double base = n - kk;
            // After step i, c is C(base + i, i), an integer, so multiplying before dividing leaves
            // no fraction. For n = 5, k = 3: kk = 2, base = 3, and c goes 4, then 4 * 5 / 2 = 10.
            for (int i = 1; i <= static_cast<int>(kk); ++i) c = c * (base + i) / i;
            // A product that overflows falls through to the logarithmic form, where the magnitude
            // is still representable.
            if (std::isfinite(c)) {
                *exact = true;
                *exactValue = c;
                *sign = 1.0;
                *logValue = std::log(c);
                return true;
            }
        }
    }
    // Reached with a fractional k. With an integral k the test on m has already returned.
    if (n + 1.0 <= 0.0 && IsIntegral(n + 1.0)) return false;  // Γ(n + 1) has a pole
    if (m + 1.0 > 0.0 && n + 1.0 > 0.0) {
        // 1 / ((n + 1) B(k + 1, n - k + 1))
        *logValue = -std::log(n + 1.0) - LogBeta(k + 1.0, m + 1.0);
        *sign = 1.0;
    } else {
        *logValue = LogAbsGamma(n + 1.0) - LogAbsGamma(k + 1.0) - LogAbsGamma(m + 1.0);
        *sign = GammaSign(n + 1.0) * GammaSign(m + 1.0);
    }
    return IsValidValue(*logValue);
}
}  // namespace

double BinomialCoefficient(double n, double k) {
    double logValue, sign, exactValue;
    bool exact;
    // exactValue is set only when exact is true, so it must not be read otherwise.
    if (!BinomialParts(n, k, &logValue, &sign, &exact, &exactValue)) return MissingValue;
    double value = exact ? exactValue : sign * std::exp(logValue);
    // Adding 0.1 before cutting off lifts a value just under an integer: 9.9999999 and 10.0000001
    // both give 10.
    if (IsIntegral(n) && IsIntegral(k) && std::fabs(value) < 1e9) value = std::trunc(value + 0.1);
    return Checked(value);
}

double LogBinomialCoefficient(double n, double k) {
    double logValue, sign, exactValue;
    bool exact;
    if (!BinomialParts(n, k, &logValue, &sign, &exact, &exactValue)) return MissingValue;
    if (sign <= 0.0) return MissingValue;
    return Checked(logValue);
}

double LogBeta(double a, double b) {
    if (!IsValidValue(a) || !IsValidValue(b) || a <= 0.0 || b <= 0.0) return MissingValue;
    // The formulas are symmetric in a and b, so sorting leaves three cases: both below 15, both at
    // least 15, or only the larger one in Stirling's range.
    const double lo = std::min(a, b), hi = std::max(a, b);
    double r;
    if (hi < 15.0) {
        r = LogGammaPositive(a) + LogGammaPositive(b) - LogGammaPositive(a + b);
    } else if (lo >= 15.0) {
        const double s = a + b;
        // Stirling's formula for all three gammas, with the linear terms -a - b + s cancelled by
        // hand. Subtracting the three large logs would lose those digits.
        r = (lo - 0.5) * std::log(lo / s) + (hi - 0.5) * std::log1p(-lo / s) -
            0.5 * std::log(s) + kLnSqrt2Pi + StirlingSeries(lo) + StirlingSeries(hi) -
            StirlingSeries(s);
    } else {
        const double s = hi + lo;
        r = LogGammaPositive(lo) + (hi - 0.5) * std::log1p(-lo / s) - lo * std::log(s) + lo +
            StirlingSeries(hi) - StirlingSeries(s);
    }
    return Checked(r);
}

double Digamma(double x) {
    if (!IsValidValue(x) || x <= 0.0) return MissingValue;
    double acc = 0.0;
    // ψ(x) = ψ(x + 1) - 1/x raises x to where the asymptotic series is accurate. x = 1 takes 29
    // steps.
    while (x < 30.0) {
        acc -= 1.0 / x;
        x += 1.0;
    }
    const double r = 1.0 / x, r2 = r * r;
    const double series =
        r2 * (1.0 / 12 - r2 * (1.0 / 120 - r2 * (1.0 / 252 - r2 * (1.0 / 240 -
        r2 * (1.0 / 132 - r2 * (691.0 / 32760 - r2 * (1.0 / 12)))))));
    return acc + std::log(x) - 0.5 * r - series;
}

double Trigamma(double x) {
    if (!IsValidValue(x) || x <= 0.0) return MissingValue;
    double acc = 0.0;
    // The same shift as in Digamma, with ψ'(x) = ψ'(x + 1) + 1/x^2.
    while (x < 30.0) {
        acc += 1.0 / (x * x);
        x += 1.0;
    }
    const double r = 1.0 / x, r2 = r * r;
    const double series = r * r2 * (1.0 / 6 - r2 * (1.0 / 30 - r2 * (1.0 / 42 - r2 * (1.0 / 30 -
                          r2 * (5.0 / 66 - r2 * (691.0 / 2730 - r2 * (7.0 / 6)))))));
    return acc + r + 0.5 * r2 + series;
}

double IncompleteGamma(double a, double x) {
    if (!IsValidValue(a) || !IsValidValue(x) || a <= 0.0) return MissingValue;
    return Checked(numeric_detail::IncompleteGammaPQ(a, x, false));
}

double IncompleteGammaUpper(double a, double x) {
    if (!IsValidValue(a) || !IsValidValue(x) || a <= 0.0) return MissingValue;
    return Checked(numeric_detail::IncompleteGammaPQ(a, x, true));
}

double IncompleteBeta(double a, double b, double x) {
    if (!IsValidValue(a) || !IsValidValue(b) || !IsValidValue(x) || a <= 0.0 || b <= 0.0)
        return MissingValue;
    if (x <= 0.0) return 0.0;
    if (x >= 1.0) return 1.0;
    return Checked(numeric_detail::IncompleteBetaXY(a, b, x, 1.0 - x, false));
}

// ---------------------------------------------------------------------------------------
// Bessel J

namespace {

// Hankel's asymptotic expansion for |x| >= 25, orders 0 and 1.
double BesselJAsymptotic(int n, double x) {
    const double mu = 4.0 * n * n;
    double p = 1.0, q = 0.0;
    double term = 1.0;
    double last = std::numeric_limits<double>::infinity();
    for (int k = 1; k < 200; ++k) {
        const double odd = 2.0 * k - 1.0;
        // Builds each term from the one before, so term k holds the product of all (mu - odd^2)
        // factors over k! (8x)^k.
        term *= (mu - odd * odd) / (k * 8.0 * x);
        if (std::fabs(term) >= last) break;  // the asymptotic series starts to diverge
        last = std::fabs(term);
        // k odd contributes to Q with sign (-1)^((k-1)/2), k even to P with sign (-1)^(k/2)
        if (k % 2 == 1) {
            q += ((k / 2) % 2 == 0 ? 1.0 : -1.0) * term;
        } else {
            p += ((k / 2) % 2 == 0 ? 1.0 : -1.0) * term;
        }
        if (std::fabs(term) < 1e-17) break;
    }
    const double s = std::sin(x), c = std::cos(x);
    const double r = 0.70710678118654752440084436210484903;
    double cosChi, sinChi;
    // The sine and cosine of x - π/4 or x - 3π/4 are expanded by the addition formulas, which
    // avoids the rounding of the shifted angle.
    if (n == 0) {
        cosChi = (c + s) * r;
        sinChi = (s - c) * r;
    } else {
        cosChi = (s - c) * r;
        sinChi = -(s + c) * r;
    }
    return std::sqrt(2.0 / (kPi * x)) * (p * cosChi - q * sinChi);
}

// Power series, |x| <= 1.
double BesselJSeries(std::int64_t n, double x) {
    const double h = 0.5 * x;
    // (x/2)^n / n! goes through logs because for high orders the power and the factorial would
    // leave the range of a double separately. x must be positive.
    const double lead = std::exp(n * std::log(h) - LogGammaPositive(n + 1.0));
    const double h2 = h * h;
    double term = 1.0, sum = 1.0;
    for (int k = 1; k < 100; ++k) {
        term *= -h2 / (k * static_cast<double>(n + k));
        sum += term;
        if (std::fabs(term) < 1e-17 * std::fabs(sum)) break;
    }
    return lead * sum;
}

// Miller's downward recurrence normalised by J0 + 2 Σ J_2k = 1, x > 0.
double BesselJMiller(std::int64_t n, double x) {
    const double top = std::max(static_cast<double>(n), x);
    // Starts far enough above both n and x for the true J_m to be negligible, so the arbitrary
    // start values 0 and 1 do no harm. For n = 3, x = 10 it is 68.
    std::int64_t m = static_cast<std::int64_t>(top + 30.0 + std::sqrt(80.0 * top));
    if (m % 2) ++m;
    double jp = 0.0, j = 1.0, ans = 0.0, sum = 0.0;
    const double twoOverX = 2.0 / x;
    for (std::int64_t k = m; k > 0; --k) {
        const double jm = k * twoOverX * j - jp;
        jp = j;
        j = jm;
        // The four values share one unknown factor, so they must be scaled together or the final
        // ratio would be wrong.
        if (std::fabs(j) > 1e250) {
            j *= 1e-250;
            jp *= 1e-250;
            ans *= 1e-250;
            sum *= 1e-250;
        }
        if (k - 1 == n) ans = j;
        if ((k - 1) % 2 == 0 && k - 1 > 0) sum += j;
    }
    // j is now J_0 up to the common factor.
    sum = 2.0 * sum + j;
    if (n == 0) ans = j;
    return ans / sum;
}

double BesselJNonNegative(std::int64_t n, double x) {
    if (x == 0.0) return n == 0 ? 1.0 : 0.0;
    if (x <= 1.0) return BesselJSeries(n, x);
    if (x < 25.0) return BesselJMiller(n, x);
    const double j0 = BesselJAsymptotic(0, x);
    if (n == 0) return j0;
    const double j1 = BesselJAsymptotic(1, x);
    if (n == 1) return j1;
    // Upward recurrence is stable while the order stays below x. Beyond that errors grow, so
    // higher orders use the downward recurrence.
    if (static_cast<double>(n) < x) {
        double jm = j0, jc = j1;
        for (std::int64_t k = 1; k < n; ++k) {
            const double jn = 2.0 * k / x * jc - jm;
            jm = jc;
            jc = jn;
        }
        return jc;
    }
    return BesselJMiller(n, x);
}

}  // namespace

double BesselJ(std::int64_t order, double x) {
    if (!IsValidValue(x)) return MissingValue;
    double sign = 1.0;
    if (order < 0) {
        order = -order;
        if (order % 2) sign = -sign;
    }
    // J_n(-x) = (-1)^n J_n(x), so for an odd order a negative order and a negative x cancel each
    // other's sign.
    if (x < 0.0) {
        x = -x;
        if (order % 2) sign = -sign;
    }
    // The recurrences take a number of steps that grows with the order, so this bounds the running
    // time.
    if (order > 100000000) return MissingValue;
    return Checked(sign * BesselJNonNegative(order, x));
}

double LogLogisticCdf(double x) {
    if (!IsValidValue(x) || x <= -400.0) return MissingValue;
    if (x >= 400.0) return 0.0;
    // log1p keeps the tail: at x = 40, exp(-x) is about 4e-18 and 1 + exp(-x) would round to 1,
    // giving 0.
    return -std::log1p(std::exp(-x));
}

double Logistic(double x, double b) {
    if (!IsValidValue(x) || !IsValidValue(b)) return MissingValue;
    // These cutoffs apply whatever b is, and keep exp(-x) from overflowing below.
    if (x > 400.0) return 1.0;
    if (x < -400.0) return 0.0;
    return Checked(1.0 / (1.0 + b * std::exp(-x)));
}
