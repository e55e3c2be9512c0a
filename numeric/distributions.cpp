// Probability distributions. See distributions.h for the contracts.
#include "numeric/distributions.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/missing.h"
#include "numeric/specfun.h"

namespace {

using namespace numeric_detail;

constexpr double kPi = 3.14159265358979323846264338327950288;
constexpr double kInvSqrt2Pi = 0.398942280401432677939946059934381868;
constexpr double kSqrt2Pi = 2.50662827463100050241576528481104525;
constexpr double kInf = std::numeric_limits<double>::infinity();
// Stands in for a zero denominator in the MillsTail recurrence and seeds its running product,
// which could never leave zero if it started there.
constexpr double kTiny = 1e-300;

inline bool Valid(double x) { return IsValidValue(x); }
// Last step of most public functions: a result that IsValidValue rejects leaves as MissingValue,
// so callers need to test for one marker only.
inline double Checked(double v) { return IsValidValue(v) ? v : MissingValue; }

// exp(-x²/2) without the rounding error of x² for large |x|.
double ExpHalfSquare(double x) {
    x = std::fabs(x);
    if (x < 5.0) return std::exp(-0.5 * x * x);
    // hi is x cut down to a multiple of 1/16, so its square has few digits to round, and del
    // recovers x² - hi² by factoring. For x = 6.1, hi = 6.0625 and del = 0.0375 * 12.1625 =
    // 0.45609, and 36.75391 + 0.45609 gives back 37.21.
    const double hi = std::trunc(x * 16.0) / 16.0;
    const double del = (x - hi) * (x + hi);
    return std::exp(-0.5 * hi * hi) * std::exp(-0.5 * del);
}

// c(t) = 1/(t + 2/(t + 3/(t + ...))), so that φ(t)/(1 - Φ(t)) = t + c(t); t > 0.
double MillsTail(double t) {
    // Modified Lentz evaluation of the continued fraction: c and d carry the ratios of successive
    // numerators and denominators, and f is multiplied by c * d. In the first pass d becomes 1/t
    // and c about 1e300, so f turns into 1/t, the first convergent.
    double f = kTiny, c = f, d = 0.0;
    for (int n = 1; n < 5000; ++n) {
        const double an = (n == 1) ? 1.0 : static_cast<double>(n);
        d = t + an * d;
        if (std::fabs(d) < kTiny) d = kTiny;
        c = t + an / c;
        if (std::fabs(c) < kTiny) c = kTiny;
        d = 1.0 / d;
        const double del = c * d;
        f *= del;
        // Doubles next to 1 differ from it by more than 1e-16, so this stops only when the factor
        // has become exactly 1 and f can no longer change.
        if (std::fabs(del - 1.0) < 1e-16) break;
    }
    return f;
}

// Φ(-|x|).
double NormalSmallTail(double x) {
    const double t = std::fabs(x);
    // The constant is 1/√2, since Φ(-t) = erfc(t/√2)/2. Beyond 5 the tail is the density divided
    // by t + c(t), which needs no subtraction and so keeps its relative accuracy.
    if (t <= 5.0) return 0.5 * std::erfc(t * 0.70710678118654752440084436210484903);
    return kInvSqrt2Pi * ExpHalfSquare(t) / (t + MillsTail(t));
}

double NormalLower(double x) {
    const double s = NormalSmallTail(x);
    return x < 0 ? s : 1.0 - s;
}

// Finds x > 0 where a distribution reaches a lower target p and an upper target q
// (p + q = 1). eval(x, lower, upper, density) gives the distribution at x. The smaller
// target is matched on the log scale, so that tiny probabilities are met to full
// relative accuracy; the search runs in log x by Newton steps kept inside a bracket.
template <class Eval>
double SolvePositive(double p, double q, double start, Eval eval) {
    // The caller passes both targets because one cannot always be rebuilt from the other: with q =
    // 1e-20, p rounds to 1 and only q still tells where the answer lies.
    const bool useLower = p <= q;
    const double logTarget = std::log(useLower ? p : q);
    // The sign is arranged so that g rises with w whichever tail is matched: negative means x is
    // still too small, positive too large. The slope is the derivative in w = log x, which brings
    // in the factor x.
    auto g = [&](double w, double* slope) {
        const double x = std::exp(w);
        double lo, up, dens;
        eval(x, &lo, &up, &dens);
        if (useLower) {
            *slope = x * dens / lo;
            return std::log(lo) - logTarget;
        }
        *slope = x * dens / up;
        return logTarget - std::log(up);
    };
    // An unusable starting value is replaced by 1, that is w = 0. The bracket search below makes
    // the result independent of a good start, at the cost of more evaluations.
    if (!(start > 0.0) || !std::isfinite(start)) start = 1.0;
    double w = std::log(start), slope;
    double v = g(w, &slope);
    if (std::isnan(v)) return MissingValue;
    double wlo = -kInf, whi = kInf;
    double step = 0.5;
    // Walks right with steps 0.5, 1, 2, ... until g changes sign. wlo trails one position behind,
    // so that the root lies between wlo and whi when the loop ends.
    if (v < 0) {
        wlo = w;
        for (;;) {
            if (w >= 709.78) return MissingValue;  // beyond the largest double
            w = std::min(w + step, 709.78);
            step *= 2.0;
            v = g(w, &slope);
            if (std::isnan(v)) return MissingValue;
            if (v >= 0) break;
            wlo = w;
        }
        whi = w;
    } else if (v > 0) {
        whi = w;
        for (;;) {
            // exp(-744.4) is about the smallest positive double. If g is still positive there, the
            // root is below anything representable and 0 is the answer.
            if (w <= -744.4) return 0.0;
            w = std::max(w - step, -744.4);
            step *= 2.0;
            v = g(w, &slope);
            if (std::isnan(v)) return MissingValue;
            if (v <= 0) break;
            whi = w;
        }
        wlo = w;
    }
    if (v == 0) return std::exp(w);
    // Set when a step failed to halve |g|. The next step then bisects, so a Newton iteration that
    // creeps along one side of the bracket cannot stall.
    bool bisectNext = false;
    for (int iter = 0; iter < 300; ++iter) {
        double wn = w - v / slope;
        // A zero or negative slope, a non-finite step and a step that leaves the bracket all fall
        // back to the midpoint, so wlo and whi keep enclosing the root.
        if (bisectNext || !(slope > 0) || !std::isfinite(wn) || !(wn > wlo && wn < whi))
            wn = 0.5 * (wlo + whi);
        double sn;
        const double vn = g(wn, &sn);
        if (std::isnan(vn)) return MissingValue;
        bisectNext = std::fabs(vn) > 0.5 * std::fabs(v);
        if (vn < 0) wlo = wn;
        else if (vn > 0) whi = wn;
        else return std::exp(wn);
        const double change = std::fabs(wn - w);
        w = wn;
        v = vn;
        slope = sn;
        // An absolute change in w is a relative change in x, so this asks for about full double
        // precision in x. If 300 passes run out, the latest w is still returned.
        if (change < 2e-16 * std::max(1.0, std::fabs(w)) || whi - wlo < 2e-16 * std::max(1.0, std::fabs(w)))
            break;
    }
    return std::exp(w);
}

// Lower and upper tails of the Student t's |T| (two-tailed) at t >= 0.
void TTwoTailed(double t, double nu, double* lower, double* upper) {
    double x, y;
    // Above 1e150 the square of t comes close to the overflow limit, so x is formed from logs or
    // by two divisions instead.
    if (t > 1e150) {
        const double logX = std::log(nu) - 2.0 * std::log(t);
        if (logX < -700.0) {
            // x = ν/(ν + t²) underflows: the leading term of the series, whose relative
            // correction is of order x.
            const double a = 0.5 * nu;
            *upper = std::exp(a * logX - std::log(a) - LogBeta(a, 0.5));
            *lower = 1.0;
            return;
        }
        x = (nu / t) / t;  // t² would overflow
        y = 1.0;
    } else {
        // x and y = 1 - x are computed separately, so neither loses digits when the other is near
        // 1. With t = 2 and ν = 4 both are 0.5. The two calls then take the upper and lower tail
        // directly, not one as the complement of the other.
        const double t2 = t * t, s = nu + t2;
        x = nu / s;
        y = t2 / s;
    }
    *upper = IncompleteBetaXY(0.5 * nu, 0.5, x, y, false);
    *lower = IncompleteBetaXY(0.5 * nu, 0.5, x, y, true);
}

double LogTDensity(double x, double nu) {
    const double r = x * x / nu;
    // Once x² / ν overflows, the 1 in log(1 + r) no longer matters, and log r is built from the
    // logs of x and ν. The density then stays finite in logs for huge x.
    const double l = std::isfinite(r) ? std::log1p(r) : 2.0 * std::log(std::fabs(x)) - std::log(nu);
    return -LogBeta(0.5 * nu, 0.5) - 0.5 * std::log(nu) - 0.5 * (nu + 1.0) * l;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Normal

double NormalDensity(double x) {
    if (!Valid(x)) return MissingValue;
    return kInvSqrt2Pi * ExpHalfSquare(x);
}

// Either output pointer may be null. tail is the smaller of the two tails whatever the sign of x:
// at x = 1.96 lower is 0.975 and tail 0.025, at x = -1.96 both are 0.025.
void NormalCdf(double x, double* lower, double* tail) {
    if (!Valid(x)) {
        if (lower) *lower = MissingValue;
        if (tail) *tail = MissingValue;
        return;
    }
    const double s = NormalSmallTail(x);
    if (lower) *lower = x < 0 ? s : 1.0 - s;
    if (tail) *tail = s;
}

void NormalTailSeries(double x, double* distribution, double* tail, double* hazard) {
    if (!Valid(x)) {
        if (distribution) *distribution = MissingValue;
        if (tail) *tail = MissingValue;
        if (hazard) *hazard = MissingValue;
        return;
    }
    double dist, small, haz;
    // hazard is φ(x)/Φ(x). Far to the left both parts underflow, at x = -40 to 0/0, so the ratio
    // comes straight from the continued fraction and the distribution is derived from it.
    if (x < -5.0) {
        const double t = -x;
        haz = t + MillsTail(t);
        dist = kInvSqrt2Pi * ExpHalfSquare(t) / haz;
        small = dist;
    } else {
        dist = NormalLower(x);
        small = NormalSmallTail(x);
        haz = kInvSqrt2Pi * ExpHalfSquare(x) / dist;
    }
    if (distribution) *distribution = dist;
    if (tail) *tail = small;
    if (hazard) *hazard = haz;
}

namespace numeric_detail {

double InverseNormalFull(double p) {
    if (!Valid(p) || !(p > 0.0) || !(p < 1.0)) return MissingValue;
    // 1 - p is exact for p in (0.5, 1), so the reflection costs nothing. It recurses once at most
    // and leaves only the side x <= 0, where the distribution function is a small tail.
    if (p > 0.5) return -InverseNormalFull(1.0 - p);
    // Rational starting value (relative error about 1e-9), then Halley steps on the
    // accurate distribution function.
    static constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,
                                   -2.759285104469687e+02, 1.383577518672690e+02,
                                   -3.066479806614716e+01, 2.506628277459239e+00};
    static constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02,
                                   -1.556989798598866e+02, 6.680131188771972e+01,
                                   -1.328068155288572e+01};
    static constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01,
                                   -2.400758277161838e+00, -2.549732539343734e+00,
                                   4.374664141464968e+00, 2.938163982698783e+00};
    static constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01,
                                   2.445134137142996e+00, 3.754408661907416e+00};
    double x;
    // Two rational fits: in the tail a function of sqrt(-2 log p), in the centre an odd function
    // of p - 0.5, which gives exactly 0 at p = 0.5.
    if (p < 0.02425) {
        const double q = std::sqrt(-2.0 * std::log(p));
        x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
    } else {
        const double q = p - 0.5, r = q * q;
        x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
            (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1.0);
    }
    for (int i = 0; i < 4; ++i) {
        // x <= 0 here: Φ(x) is the small tail, computed to full relative accuracy.
        const double e = NormalSmallTail(x) * (x <= 0 ? 1.0 : -1.0) + (x <= 0 ? 0.0 : 1.0) - p;
        const double u = e / (kInvSqrt2Pi * ExpHalfSquare(x));
        // Halley's correction for the normal distribution: because φ'(x) = -x φ(x), the
        // second-order term needs only x and the Newton step u.
        const double dx = u / (1.0 + 0.5 * x * u);
        x -= dx;
        // The comparison has to be <= and not <: for p = 0.5 both dx and x are 0, and this lets
        // the loop end at once.
        if (std::fabs(dx) <= 1e-16 * std::fabs(x)) break;
    }
    return x;
}

// Uses the symmetry of the normal distribution instead of 1 - q, so an upper probability such as
// 1e-20 still gives its quantile although 1 - q would round to 1.
double InverseNormalUpper(double q) { return -InverseNormalFull(q); }

double InverseIncompleteGamma(double a, double p, double q) {
    // p and q are the lower and upper probability and should sum to 1. No lower mass puts the
    // quantile at 0; no upper mass puts it at infinity, reported as MissingValue.
    if (p <= 0.0) return 0.0;
    if (q <= 0.0) return MissingValue;
    // Start from the Wilson-Hilferty approximation (or the small-x expansion).
    const double z = (p <= q) ? InverseNormalFull(p) : -InverseNormalFull(q);
    const double h = 1.0 / (9.0 * a);
    // The cube root of X/a is nearly normal with mean 1 - h and variance h. For a = 1 and p = 0.5,
    // h = 1/9 and the start is (8/9)³ = 0.702 against the true 0.693. The floor of 1e-3 before
    // cubing keeps the start positive.
    double start = a * std::pow(std::max(1e-3, 1.0 - h + z * std::sqrt(h)), 3.0);
    if (p < 0.05 || start < 0.5 * a * 1e-3) {
        // Inverts the leading term P(a, x) ≈ x^a / Γ(a + 1). The normal approximation is poor near
        // zero, above all for small a, so the smaller of the two starts is taken.
        const double small = std::exp((std::log(p) + LogGamma(a + 1.0)) / a);
        if (small < start) start = small;
    }
    return SolvePositive(p, q, start, [a](double x, double* lo, double* up, double* dens) {
        *lo = IncompleteGammaPQ(a, x, false);
        *up = IncompleteGammaPQ(a, x, true);
        *dens = std::exp(LogGammaPrefix(a, x)) / x;
    });
}

}  // namespace numeric_detail

double InverseNormal(double p) {
    // Stricter than InverseNormalFull, which goes on below 1e-16. Code in this file that needs
    // extreme tails calls the full version.
    if (!Valid(p) || !(p > 1e-16) || !(p < 1.0)) return MissingValue;
    return InverseNormalFull(p);
}

// The 20-point Gauss-Legendre rule on [-1, 1], by Newton's method on P_20.
struct GaussLegendre20 {
    double nodes[20];
    double weights[20];
};
static GaussLegendre20 MakeGaussLegendre20() {
    GaussLegendre20 rule{};
    const int n = 20;
    for (int i = 0; i < n; ++i) {
        // Classical first guess for the i-th root of P_20. The nodes come out in descending order,
        // from near 1 to near -1.
        double z = std::cos(kPi * (i + 0.75) / (n + 0.5));
        double pp = 0;
        for (int it = 0; it < 100; ++it) {
            double p1 = 1.0, p2 = 0.0;
            // Three-term Legendre recurrence: after the loop p1 is P_20(z) and p2 is P_19(z), the
            // pair from which the derivative pp is formed.
            for (int j = 0; j < n; ++j) {
                const double p3 = p2;
                p2 = p1;
                p1 = ((2.0 * j + 1.0) * z * p2 - j * p3) / (j + 1.0);
            }
            pp = n * (z * p1 - p2) / (z * z - 1.0);
            const double z1 = z;
            z = z1 - p1 / pp;
            if (std::fabs(z - z1) < 1e-16) break;
        }
        rule.nodes[i] = z;
        rule.weights[i] = 2.0 / ((1.0 - z * z) * pp * pp);
    }
    return rule;
}

// Upper-right probability P(X > h, Y > k) by the method of Drezner and Wesolowsky with
// Genz's refinements: a Gauss-Legendre integral over the arcsine of the correlation for
// |r| < 0.925, and the expansion around r = ±1 with its correction integral beyond.
static double BivariateUpper(double h, double k, double r) {
    // Built once, on the first call, under the thread-safe initialisation of local statics, and
    // only read afterwards.
    static const GaussLegendre20 rule = MakeGaussLegendre20();
    const double* nodes = rule.nodes;
    const double* weights = rule.weights;
    double hk = h * k;
    double bvn = 0.0;
    if (std::fabs(r) < 0.925) {
        const double hs = 0.5 * (h * h + k * k);
        const double asr = std::asin(r);
        for (int i = 0; i < 20; ++i) {
            // Maps a node from [-1, 1] to an angle between 0 and asin(r); sn is the correlation at
            // that angle.
            const double sn = std::sin(0.5 * asr * (nodes[i] + 1.0));
            bvn += weights[i] * std::exp((sn * hk - hs) / (1.0 - sn * sn));
        }
        // Adds the correlation's contribution to the product for independent variables. For h = k
        // = 0 and r = 0.5 the integrand is 1 and the weights sum to 2, giving 0.5236 / 6.2832 =
        // 0.0833, plus 0.25, which is the exact 1/3.
        bvn = bvn * 0.5 * asr / (2.0 * kPi) + NormalLower(-h) * NormalLower(-k);
        return bvn;
    }
    // Negating Y turns a correlation near -1 into one near +1, so one expansion serves both ends.
    // The last branch of the function converts the result back.
    if (r < 0) {
        k = -k;
        hk = -hk;
    }
    // At r = ±1 the divisor below would be zero. The block is skipped, bvn stays 0 and the
    // limiting terms that follow are already the exact answer.
    if (std::fabs(r) < 1.0) {
        const double as = (1.0 - r) * (1.0 + r);
        double a = std::sqrt(as);
        const double bs = (h - k) * (h - k);
        const double c = (4.0 - hk) / 8.0;
        const double d = (12.0 - hk) / 16.0;
        bvn = a * std::exp(-(bs / as + hk) / 2.0) *
              (1.0 - c * (bs - as) * (1.0 - d * bs / 5.0) / 3.0 + c * d * as * as / 5.0);
        // As hk falls, exp(-hk / 2) grows while the normal tail beside it shrinks. The term is
        // left out at or below -160 rather than formed as huge times tiny.
        if (hk > -160.0) {
            const double b = std::sqrt(bs);
            bvn -= std::exp(-hk / 2.0) * kSqrt2Pi * NormalLower(-b / a) * b *
                   (1.0 - c * bs * (1.0 - d * bs / 5.0) / 3.0);
        }
        a /= 2.0;
        for (int i = 0; i < 20; ++i) {
            // a has just been halved, so a * (node + 1) sweeps from 0 to the full sqrt(1 - r²).
            // The subtracted polynomial is the part already integrated in closed form above; the
            // quadrature handles only the remainder.
            const double xs = std::pow(a * (nodes[i] + 1.0), 2);
            const double rs = std::sqrt(1.0 - xs);
            bvn += a * weights[i] * std::exp(-(bs / xs + hk) / 2.0) *
                   (std::exp(-hk * (1.0 - rs) / (2.0 * (1.0 + rs))) / rs -
                    (1.0 + c * xs * (1.0 + d * xs)));
        }
        bvn = -bvn / (2.0 * kPi);
    }
    if (r > 0) {
        bvn += NormalLower(-std::max(h, k));
    } else {
        bvn = -bvn;
        // k carries the flipped sign here. For r = -1 the event is h < X < k, empty unless k > h.
        if (k > h) {
            // Both forms equal Φ(k) - Φ(h). For h >= 0 the upper tails are subtracted instead, as
            // two values close to 1 would cancel.
            if (h < 0) bvn += NormalLower(k) - NormalLower(h);
            else bvn += NormalLower(-h) - NormalLower(-k);
        }
    }
    return std::max(0.0, std::min(1.0, bvn));
}

double BivariateNormalCdf(double x, double y, double rho) {
    if (!Valid(x) || !Valid(y) || !Valid(rho) || rho < -1.0 || rho > 1.0) return MissingValue;
    // The helper gives upper-right probabilities. Changing the sign of both variables leaves their
    // correlation alone and turns P(X <= x, Y <= y) into that form.
    return Checked(BivariateUpper(-x, -y, rho));
}

void MillsRatio(const double* x, double* ratio, double* derivative) {
    if (x == nullptr || !Valid(*x)) {
        if (ratio) *ratio = MissingValue;
        if (derivative) *derivative = MissingValue;
        return;
    }
    const double v = *x;
    double lambda, plusX;
    if (v < -5.0) {
        const double t = -v;
        plusX = MillsTail(t);  // λ + x exactly, without cancellation
        lambda = t + plusX;
    } else {
        // λ = φ(x)/Φ(x), with derivative -λ(λ + x). At x = 0 this gives λ = 0.3989 / 0.5 = 0.7979
        // and a derivative of -0.6366.
        lambda = kInvSqrt2Pi * ExpHalfSquare(v) / NormalLower(v);
        plusX = lambda + v;
    }
    if (ratio) *ratio = lambda;
    if (derivative) *derivative = -plusX * lambda;
}

// ---------------------------------------------------------------------------------------
// t

double TDensity(double x, double degrees) {
    if (!Valid(x) || !Valid(degrees) || degrees <= 0.0) return MissingValue;
    return Checked(std::exp(LogTDensity(x, degrees)));
}

// Two-tailed: the sign of x is dropped and the result is P(|T| > |x|), for example 0.116 for x =
// ±2 with 4 degrees.
double TTail(double x, double degrees) {
    if (!Valid(x) || !Valid(degrees) || degrees <= 0.0) return MissingValue;
    double lo, up;
    TTwoTailed(std::fabs(x), degrees, &lo, &up);
    return Checked(up);
}

double InverseTTail(double p, double degrees) {
    if (!Valid(p) || !Valid(degrees) || degrees <= 0.0 || !(p > 0.0) || p > 1.0)
        return MissingValue;
    // The solver works in log x and cannot land on 0, so the quantile for the whole mass is
    // answered here.
    if (p == 1.0) return 0.0;
    const double nu = degrees;
    // Starts at the two-sided normal quantile, 1.96 for p = 0.05. The floor keeps it positive when
    // p is close to 1.
    const double start = std::max(1e-3, -InverseNormalFull(0.5 * p));
    // p is the upper target, as in TTail. The variable solved for is |T|, whose density is twice
    // that of T, hence the factor 2.
    return Checked(SolvePositive(1.0 - p, p, start, [nu](double t, double* lo, double* up, double* dens) {
        TTwoTailed(t, nu, lo, up);
        *dens = 2.0 * std::exp(LogTDensity(t, nu));
    }));
}

// Lenth's algorithm for the non-central t distribution function.
static double NoncentralTCore(double t, double df, double delta) {
    bool negdel;
    double tt, del;
    // The series holds for t >= 0 only. Negative t uses P(T <= t; δ) = 1 - P(T <= -t; -δ), and
    // negdel remembers to take the complement on each way out.
    if (t >= 0) {
        negdel = false;
        tt = t;
        del = delta;
    } else {
        negdel = true;
        tt = -t;
        del = -delta;
    }
    // The second limit corresponds to exp(-δ²/2) = 2^-1021. Past it the first series weight would
    // underflow and every later weight, being a multiple of it, would be lost too.
    if (df > 4e5 || del * del > 2.0 * 0.69314718055994530942 * 1021.0) {
        // Asymptotic normal form for very large degrees or non-centrality.
        const double s = 1.0 / (4.0 * df);
        const double z = (tt * (1.0 - s) - del) / std::sqrt(1.0 + tt * tt * 2.0 * s);
        const double lower = NormalLower(z);
        return negdel ? 1.0 - lower : lower;
    }
    const double t2 = tt * tt;
    double tnc = 0.0;
    // t = 0 skips both branches, which leaves tnc at 0 and the result at Φ(-del), the mass below
    // zero.
    if (t2 > 0 && std::isfinite(t2)) {
        const double x = t2 / (t2 + df), omx = df / (t2 + df);
        const double lambda = del * del;
        double p = 0.5 * std::exp(-0.5 * lambda);
        double q = std::sqrt(2.0 / kPi) * p * del;
        double s = 0.5 - p;
        // s is the weight not yet summed. For small λ, 0.5 - p cancels, so the same quantity is
        // formed with expm1.
        if (s < 1e-7) s = -0.5 * std::expm1(-0.5 * lambda);
        double a = 0.5;
        const double b = 0.5 * df;
        const double logRxb = b * std::log(omx);
        const double rxb = std::exp(logRxb);
        const double albeta = LogBeta(0.5, b);
        double xodd = IncompleteBetaXY(a, b, x, omx, false);
        double godd = 2.0 * rxb * std::exp(a * std::log(x) - albeta);
        const double bx = b * x;
        // xeven is 1 - omx^b. When b * x is below the double rounding unit, the leading term b * x
        // is used directly.
        double xeven = (bx < 2.2e-16) ? bx : -std::expm1(logRxb);
        double geven = bx * rxb;
        tnc = p * xodd + q * xeven;
        // Each pass lowers the two incomplete beta values by godd and geven instead of evaluating
        // them afresh, then updates these decrements and the weights p and q. The increments must
        // be subtracted before they are rescaled for the next pass.
        for (int it = 1; it <= 200000; ++it) {
            a += 1.0;
            xodd -= godd;
            xeven -= geven;
            godd *= x * (a + b - 1.0) / a;
            geven *= x * (a + b - 0.5) / (a + 0.5);
            p *= lambda / (2.0 * it);
            q *= lambda / (2.0 * it + 1.0);
            tnc += p * xodd + q * xeven;
            s -= p;
            if (s < -1e-10) break;
            if (s <= 0 && it > 1) break;
            // The beta values only shrink from term to term, so the weight left times the next one
            // bounds what is still missing from the sum.
            const double errbd = 2.0 * s * (xodd - godd);
            if (std::fabs(errbd) < 1e-15 && it > 1) break;
        }
    } else if (!std::isfinite(t2)) {
        return negdel ? 0.0 : 1.0;
    }
    tnc += NormalSmallTail(del) * (del >= 0 ? 1.0 : -1.0) + (del >= 0 ? 0.0 : 1.0);  // Φ(-del)
    if (negdel) return std::max(0.0, 1.0 - tnc);
    return std::min(1.0, tnc);
}

double NoncentralTCdf(double x, double degrees, double noncentrality) {
    if (!Valid(x) || !Valid(degrees) || !Valid(noncentrality) || degrees <= 0.0) return MissingValue;
    if (noncentrality == 0.0) {
        double lo, up;
        TTwoTailed(std::fabs(x), degrees, &lo, &up);
        return x >= 0 ? 1.0 - 0.5 * up : 0.5 * up;
    }
    return Checked(NoncentralTCore(x, degrees, noncentrality));
}

double NoncentralTLogDensity(double x, double degrees, double noncentrality) {
    if (!Valid(x) || !Valid(degrees) || !Valid(noncentrality) || degrees <= 0.0) return MissingValue;
    const double nu = degrees, d = noncentrality;
    if (d == 0.0) return Checked(LogTDensity(x, nu));
    const double s = nu + x * x;
    const double y = x * d * std::sqrt(2.0 / s);
    const double base = -LogBeta(0.5 * nu, 0.5) - 0.5 * std::log(nu) -
                        0.5 * (nu + 1.0) * std::log1p(x * x / nu) - 0.5 * d * d;
    if (x == 0.0) return Checked(base);
    if (y > -2.0) {
        // f = base · Σ_j Γ((ν+j+1)/2) / (Γ((ν+1)/2) j!) y^j, summed in logs around the largest term.
        const double a = 0.5 * (nu + 1.0);
        const double ly = std::log(std::fabs(y));
        auto logTerm = [&](int j) {
            // The term for j = 0 is 1 by definition and must not go through LogGamma(0), which is
            // infinite.
            if (j == 0) return 0.0;
            // LogGamma(j/2) - LogBeta(a, j/2) equals log Γ(a + j/2) - log Γ(a), written so as to
            // avoid the difference of two large logs when ν is large.
            return LogGamma(0.5 * j) - LogBeta(a, 0.5 * j) - LogGamma(j + 1.0) + j * ly;
        };
        // Find the largest term, then sum outward from it.
        double maxLog = 0.0;
        int jmax = 0;
        for (int j = 1; j < 10000000; ++j) {
            const double lt = logTerm(j);
            if (lt > maxLog) {
                maxLog = lt;
                jmax = j;
            } else if (lt < maxLog - 40.0 && j > jmax + 2) {
                break;
            }
        }
        const double sgn = y < 0 ? -1.0 : 1.0;
        double sum = 0.0;
        for (int j = jmax; j >= 0; --j) {
            const double lt = logTerm(j) - maxLog;
            // Odd powers of a negative y are negative. The log terms hold magnitudes only, so the
            // sign is put back here.
            sum += ((j % 2 && sgn < 0) ? -1.0 : 1.0) * std::exp(lt);
            if (lt < -40.0) break;
        }
        for (int j = jmax + 1;; ++j) {
            const double lt = logTerm(j) - maxLog;
            sum += ((j % 2 && sgn < 0) ? -1.0 : 1.0) * std::exp(lt);
            if (lt < -40.0) break;
        }
        if (!(sum > 0)) return MissingValue;
        return Checked(base + maxLog + std::log(sum));
    }
    // Strongly negative x·δ: the series alternates; use the difference of distribution functions.
    const double f1 = NoncentralTCore(x * std::sqrt((nu + 2.0) / nu), nu + 2.0, d);
    const double f0 = NoncentralTCore(x, nu, d);
    const double dens = nu / x * (f1 - f0);
    // If the two values cancel completely no logarithm exists, and the result is missing.
    if (!(dens > 0)) return MissingValue;
    return Checked(std::log(dens));
}

// ---------------------------------------------------------------------------------------
// Chi-square

double ChiSquareTail(double x, double degrees) {
    if (!Valid(x) || !Valid(degrees) || x < 0.0 || degrees <= 0.0) return MissingValue;
    // Half a chi-square is a gamma variable with shape degrees/2. With 2 degrees and x = 2 this is
    // exp(-1) = 0.368.
    return Checked(IncompleteGammaPQ(0.5 * degrees, 0.5 * x, true));
}

double ChiSquareDensity(double x, double degrees) {
    if (!Valid(x) || !Valid(degrees) || x <= 0.0 || degrees <= 0.0) return MissingValue;
    // Dividing by x, not x / 2, already includes the factor for the change of variable: 2 degrees
    // and x = 2 give 0.368 / 2 = 0.184.
    return Checked(std::exp(LogGammaPrefix(0.5 * degrees, 0.5 * x)) / x);
}

double InverseChiSquare(double p, double degrees) {
    if (!Valid(p) || !Valid(degrees) || degrees <= 0.0 || !(p > 0.0) || p > 1.0) return MissingValue;
    if (p == 1.0) return 0.0;
    // p is an upper-tail probability, so it goes in as the second target: p = 0.05 with 1 degree
    // gives 3.84. InverseNoncentralChiSquare takes a lower probability instead.
    return Checked(2.0 * InverseIncompleteGamma(0.5 * degrees, 1.0 - p, p));
}

namespace {

struct NcChi {
    double lower, upper, density;
};

// Poisson mixture of central chi-squares, summed outward from the Poisson mode until
// the neglected weight cannot change any of the three sums.
NcChi NoncentralChiCore(double x, double nu, double lambda) {
    const double a = 0.5 * nu, z = 0.5 * x, mu = 0.5 * lambda;
    NcChi r{0.0, 0.0, 0.0};
    // Adds the j-th mixture term to all three sums and hands back its weight and tails, from which
    // the loops bound what they leave out.
    auto add = [&](double j, double* w, double* pj, double* qj) {
        *w = std::exp(LogPoissonKernel(j, mu));
        *pj = IncompleteGammaPQ(a + j, z, false);
        *qj = IncompleteGammaPQ(a + j, z, true);
        const double dj = std::exp(LogGammaPrefix(a + j, z)) / x;
        r.lower += *w * *pj;
        r.upper += *w * *qj;
        r.density += *w * dj;
    };
    const double eps = 1e-17;
    const double j0 = std::floor(mu);
    // Bound on any component's density for the downward loop. With 1 degree the density is
    // unbounded near 0, so the value of the lowest component is taken when it exceeds 0.5.
    const double densityBound = std::max(0.5, std::exp(LogGammaPrefix(a, z)) / x);
    double w, pj, qj;
    // upward from the mode
    for (double j = j0; j < j0 + 1e7; j += 1.0) {
        add(j, &w, &pj, &qj);
        // Only past the mean do the weights shrink by at least mu / (j + 1) per step, and a
        // geometric series then bounds the rest. The lower tail also falls as j grows, so pj
        // covers all later terms.
        if (j + 1.0 > mu) {
            const double ratio = mu / (j + 1.0);
            const double tailW = w * ratio / (1.0 - ratio);
            if (tailW <= eps * r.upper && tailW * pj <= eps * r.lower &&
                tailW * 0.5 <= eps * r.density)
                break;
        }
    }
    // downward from the mode
    for (double j = j0 - 1.0; j >= 0.0; j -= 1.0) {
        add(j, &w, &pj, &qj);
        // Going down, the weight shrinks by j / mu and it is the upper tail that falls, so the
        // roles of pj and qj are swapped against the upward loop.
        const double ratio = j / mu;
        const double tailW = (ratio < 1.0) ? w * ratio / (1.0 - ratio) : kInf;
        if (tailW <= eps * r.lower && tailW * qj <= eps * r.upper &&
            tailW * densityBound <= eps * r.density)
            break;
    }
    return r;
}

}  // namespace

NoncentralChiSquareValues NoncentralChiSquareWithDensity(double x, std::int64_t degrees, double noncentrality) {
    if (!Valid(x) || !Valid(noncentrality) || x < 0.0 || noncentrality < 0.0 || degrees < 1)
        return {MissingValue, MissingValue};
    const double nu = static_cast<double>(degrees);
    // At 0 the density has a limit that depends on the degrees: infinite for 1, reported as
    // missing, exp(-λ/2)/2 for 2, and 0 above.
    if (x == 0.0)
        return {0.0, degrees == 2 ? 0.5 * std::exp(-0.5 * noncentrality) : (degrees == 1 ? MissingValue : 0.0)};
    if (noncentrality == 0.0) return {Checked(IncompleteGammaPQ(0.5 * nu, 0.5 * x, false)), ChiSquareDensity(x, nu)};
    const NcChi r = NoncentralChiCore(x, nu, noncentrality);
    return {Checked(std::min(1.0, r.lower)), Checked(r.density)};
}

double NoncentralChiSquare(double x, std::int64_t degrees, double noncentrality) {
    return NoncentralChiSquareWithDensity(x, degrees, noncentrality).distribution;
}

double NoncentralChiSquareTail(double x, std::int64_t degrees, double noncentrality) {
    if (!Valid(x) || !Valid(noncentrality) || x < 0.0 || noncentrality < 0.0 || degrees < 1)
        return MissingValue;
    if (x == 0.0) return 1.0;
    const double nu = static_cast<double>(degrees);
    if (noncentrality == 0.0) return Checked(IncompleteGammaPQ(0.5 * nu, 0.5 * x, true));
    // Takes the separately summed upper tail; 1 minus the lower sum would lose a small probability
    // to rounding.
    return Checked(std::min(1.0, NoncentralChiCore(x, nu, noncentrality).upper));
}

double InverseNoncentralChiSquare(double p, std::int64_t degrees, double noncentrality) {
    if (!Valid(p) || !Valid(noncentrality) || !(p >= 0.0) || !(p < 1.0) || noncentrality < 0.0 ||
        degrees < 1)
        return MissingValue;
    if (p == 0.0) return 0.0;
    const double nu = static_cast<double>(degrees), lambda = noncentrality;
    if (lambda == 0.0) return Checked(2.0 * InverseIncompleteGamma(0.5 * nu, p, 1.0 - p));
    // Moments of the distribution give a normal starting value. With 2 degrees and λ = 3 the mean
    // is 5 and sd is 4, so p = 0.975 starts near 12.8. The floor of a tenth of the mean keeps
    // small p from starting below zero.
    const double mean = nu + lambda, sd = std::sqrt(2.0 * (nu + 2.0 * lambda));
    const double start = std::max(0.1 * mean, mean + sd * InverseNormalFull(std::max(p, 1e-300)));
    return Checked(SolvePositive(p, 1.0 - p, start, [nu, lambda](double x, double* lo, double* up, double* dens) {
        const NcChi r = NoncentralChiCore(x, nu, lambda);
        *lo = r.lower;
        *up = r.upper;
        *dens = r.density;
    }));
}

// ---------------------------------------------------------------------------------------
// F

namespace {
void FTails(double f, double d1, double d2, double* lower, double* upper, double* density) {
    const double s = d1 * f + d2;
    // x and y sum to 1 and are formed without subtraction; with f = 1 and equal degrees both are
    // 0.5. The density pointer may be null when only the tails are wanted.
    const double x = d2 / s, y = d1 * f / s;
    *upper = IncompleteBetaXY(0.5 * d2, 0.5 * d1, x, y, false);
    *lower = IncompleteBetaXY(0.5 * d2, 0.5 * d1, x, y, true);
    if (density) *density = std::exp(LogBetaPrefix(0.5 * d1, 0.5 * d2, y, x)) / f;
}
}  // namespace

double FTail(double f, double numerator, double denominator) {
    if (!Valid(f) || !Valid(numerator) || !Valid(denominator) || f < 0.0 || numerator <= 0.0 ||
        denominator <= 0.0)
        return MissingValue;
    if (f == 0.0) return 1.0;
    double lo, up;
    FTails(f, numerator, denominator, &lo, &up, nullptr);
    return Checked(up);
}

double InverseFTail(double p, double numerator, double denominator) {
    if (!Valid(p) || !Valid(numerator) || !Valid(denominator) || numerator <= 0.0 ||
        denominator <= 0.0 || !(p > 0.0) || p > 1.0)
        return MissingValue;
    if (p == 1.0) return 0.0;
    const double d1 = numerator, d2 = denominator;
    // Starts from 1, where F ratios typically lie; the doubling steps of the solver reach distant
    // quantiles quickly.
    return Checked(SolvePositive(1.0 - p, p, 1.0, [d1, d2](double f, double* lo, double* up, double* dens) {
        FTails(f, d1, d2, lo, up, dens);
    }));
}

// ---------------------------------------------------------------------------------------
// Counts

double PoissonCdf(double mean, double count) {
    if (!Valid(mean) || !Valid(count) || mean < 0.0 || count < 0.0) return MissingValue;
    // Uses P(N <= k) = Q(k + 1, mean): count 0 with mean 2 gives exp(-2) = 0.135. A fractional
    // count is not rounded but goes into the gamma function as it is.
    return Checked(IncompleteGammaPQ(count + 1.0, mean, true));
}

double LogPoissonProbability(double mean, double k) {
    if (!Valid(mean) || !Valid(k) || mean < 0.0 || k < 0.0) return MissingValue;
    return Checked(LogPoissonKernel(k, mean));
}

double PoissonProbability(double mean, double k) {
    if (!Valid(mean) || !Valid(k) || mean < 0.0 || k < 0.0) return MissingValue;
    return Checked(std::exp(LogPoissonKernel(k, mean)));
}

double LogNegBinomial(double x, double r, double p) {
    if (!Valid(x) || !Valid(r) || !Valid(p) || x < 0.0 || r < 0.0 || !(p > 0.0) || !(p < 1.0))
        return MissingValue;
    // With r = 0 all mass sits at x = 0. Elsewhere the log would be minus infinity and is reported
    // as missing, while NegBinomialProbability returns 0 there.
    if (r == 0.0) return x == 0.0 ? 0.0 : MissingValue;
    // 1 / ((x + r) * B(x + 1, r)) is the binomial coefficient for real r. At x = 0 the first two
    // terms cancel and r * log(p) remains.
    return Checked(-std::log(x + r) - LogBeta(x + 1.0, r) + x * std::log1p(-p) + r * std::log(p));
}

double NegBinomialProbability(double x, double r, double p) {
    if (!Valid(x) || !Valid(r) || !Valid(p) || x < 0.0 || r < 0.0 || !(p > 0.0) || !(p < 1.0))
        return MissingValue;
    if (r == 0.0) return x == 0.0 ? 1.0 : 0.0;
    return Checked(std::exp(LogNegBinomial(x, r, p)));
}

// ---------------------------------------------------------------------------------------
// Log densities

double LogBetaDensity(double x, double a, double b) {
    if (!Valid(x) || !Valid(a) || !Valid(b) || !(x > 0.0) || !(x < 1.0) || a <= 0.0 || b <= 0.0)
        return MissingValue;
    return Checked((a - 1.0) * std::log(x) + (b - 1.0) * std::log1p(-x) - LogBeta(a, b));
}

double LogGammaDensity(double x, double shape, double scale) {
    if (!Valid(x) || !Valid(shape) || !Valid(scale) || x <= 0.0 || shape <= 0.0 || scale <= 0.0)
        return MissingValue;
    return Checked((shape - 1.0) * std::log(x) - shape * std::log(scale) - x / scale - LogGamma(shape));
}

double LogDirichletDensity(const double* x, const double* shapes, std::int64_t count) {
    if (x == nullptr || shapes == nullptr || count < 1) return MissingValue;
    double sumX = 0.0, sumD = 0.0, acc = 0.0;
    for (std::int64_t i = 0; i < count; ++i) {
        if (!Valid(x[i]) || !Valid(shapes[i]) || x[i] <= 0.0 || shapes[i] <= 0.0) return MissingValue;
        sumX += x[i];
        sumD += shapes[i];
        acc += (shapes[i] - 1.0) * std::log(x[i]) - LogGamma(shapes[i]);
    }
    // The components must already sum to 1 within 1e-12; they are not rescaled here.
    if (std::fabs(sumX - 1.0) > 1e-12) return MissingValue;
    return Checked(LogGamma(sumD) + acc);
}

// ---------------------------------------------------------------------------------------
// Generalized error distribution

namespace {
// ν = 2/c and log λ, λ the scale giving unit variance.
void GedParameters(double c, double* nu, double* logLambda) {
    *nu = 2.0 / c;
    *logLambda = 0.5 * (-(2.0 / *nu) * 0.69314718055994530942 + LogGamma(1.0 / *nu) - LogGamma(3.0 / *nu));
}
}  // namespace

double GedCdf(double x, double shape) {
    if (!Valid(x) || !Valid(shape) || shape <= 0.0) return MissingValue;
    if (x == 0.0) return 0.5;
    double nu, logLambda;
    GedParameters(shape, &nu, &logLambda);
    // For shape 1, ν is 2 and λ is 1, so w = x²/2 and q is the two-tailed normal probability. The
    // power is taken in logs, which is why x = 0 returns earlier.
    const double w = 0.5 * std::exp(nu * (std::log(std::fabs(x)) - logLambda));
    const double q = IncompleteGammaPQ(1.0 / nu, w, true);
    return Checked(x > 0 ? 1.0 - 0.5 * q : 0.5 * q);
}

double InverseGed(double p, double shape) {
    if (!Valid(p) || !Valid(shape) || shape <= 0.0 || !(p > 0.0) || !(p < 1.0)) return MissingValue;
    if (p == 0.5) return 0.0;
    double nu, logLambda;
    GedParameters(shape, &nu, &logLambda);
    // upper and lower are the probabilities of |X| beyond and within the quantile: p = 0.975 gives
    // 0.05 and 0.95. lower comes from the distance to 0.5, so it stays accurate for p near the
    // median.
    const double upper = 2.0 * std::min(p, 1.0 - p);
    const double lower = p < 0.5 ? 2.0 * (0.5 - p) : 2.0 * (p - 0.5);
    const double w = InverseIncompleteGamma(1.0 / nu, lower, upper);
    if (!Valid(w)) return MissingValue;
    // Undoes w = (|x| / λ)^ν / 2 from GedCdf; the sign follows from the side of the median on
    // which p lies.
    const double ax = std::exp(logLambda + std::log(2.0 * w) / nu);
    return Checked(p < 0.5 ? -ax : ax);
}

// ---------------------------------------------------------------------------------------
// Generalized Pareto and generalized extreme value

double GenParetoCdf(double x, double k, double mu, double sigma) {
    if (!Valid(x) || !Valid(k) || !Valid(mu) || !Valid(sigma) || sigma <= 0.0) return MissingValue;
    if (x <= mu) return 0.0;
    const double z = (x - mu) / sigma;
    if (k == 0.0) return Checked(-std::expm1(-z));
    // Reached only for k > 0, where the support ends at mu + sigma / k and everything beyond has
    // probability 1.
    if (1.0 - k * z <= 0.0) return 1.0;
    // Equals 1 - (1 - k z)^(1/k), for example 0.75 for k = 0.5 and z = 1. log1p and expm1 keep the
    // digits when k or z is small.
    return Checked(-std::expm1(std::log1p(-k * z) / k));
}

double LogGenParetoDensity(double x, double k, double mu, double sigma) {
    if (!Valid(x) || !Valid(k) || !Valid(mu) || !Valid(sigma) || sigma <= 0.0 || x <= mu)
        return MissingValue;
    const double z = (x - mu) / sigma;
    if (k == 0.0) return Checked(-std::log(sigma) - z);
    if (1.0 - k * z <= 0.0) return MissingValue;
    return Checked((1.0 / k - 1.0) * std::log1p(-k * z) - std::log(sigma));
}

double InverseGenPareto(double p, double k, double mu, double sigma) {
    if (!Valid(p) || !Valid(k) || !Valid(mu) || !Valid(sigma) || !(p >= 0.0) || !(p < 1.0))
        return MissingValue;
    if (k == 0.0) return Checked(mu - sigma * std::log1p(-p));
    // Inverse of the formula in GenParetoCdf: p = 0.75 and k = 0.5 give (1 - p)^k = 0.5 and so z =
    // 0.5 / 0.5 = 1. k = 0 needs its own branch because of the division.
    return Checked(mu - sigma * std::expm1(k * std::log1p(-p)) / k);
}

double GevCdf(double x, double k, double mu, double sigma) {
    if (!Valid(x) || !Valid(k) || !Valid(mu) || !Valid(sigma) || sigma <= 0.0) return MissingValue;
    const double z = (x - mu) / sigma;
    if (k == 0.0) return Checked(std::exp(-std::exp(-z)));
    // The sign of k decides which end is bounded: for k > 0 x lies above the upper end, for k < 0
    // below the lower one.
    if (1.0 - k * z <= 0.0) return k > 0.0 ? 1.0 : 0.0;
    return Checked(std::exp(-std::exp(std::log1p(-k * z) / k)));
}

double LogGevDensity(double x, double k, double mu, double sigma) {
    if (!Valid(x) || !Valid(k) || !Valid(mu) || !Valid(sigma) || sigma <= 0.0) return MissingValue;
    const double z = (x - mu) / sigma;
    if (k == 0.0) return Checked(-z - std::exp(-z) - std::log(sigma));
    if (1.0 - k * z <= 0.0) return MissingValue;
    const double l = std::log1p(-k * z);
    return Checked((1.0 / k - 1.0) * l - std::exp(l / k) - std::log(sigma));
}

double InverseGev(double p, double k, double mu, double sigma) {
    if (!Valid(p) || !Valid(k) || !Valid(mu) || !Valid(sigma) || !(p > 0.0) || p > 1.0)
        return MissingValue;
    // The upper end of the support is finite only for k > 0; otherwise the quantile is infinite
    // and reported as missing.
    if (p == 1.0) return k > 0.0 ? Checked(mu + sigma / k) : MissingValue;
    const double m = -std::log(p);
    if (k == 0.0) return Checked(mu - sigma * std::log(m));
    return Checked(mu - sigma * std::expm1(k * std::log(m)) / k);
}

// ---------------------------------------------------------------------------------------

double OutlierCriticalValue(double n) {
    if (!Valid(n) || n < 1.0) return MissingValue;
    // Splits a two-sided 5% level evenly over n tests: 1.96 for n = 1, about 2.81 for n = 10.
    return Checked(InverseNormalUpper(0.025 / n));
}

std::int64_t FrequencyDomainSize(std::int64_t n, std::int64_t periodsPerYear) {
    const bool monthly = periodsPerYear == 12;
    const double m = monthly ? n / 3.0 : static_cast<double>(n);
    if (!(m > 1.0)) return monthly ? 3 : 1;
    // Adding just under 1 before floor rounds up to the next power of two while an exact power
    // stays put. n = 100 gives 128; monthly data use n / 3 = 33.3 and give 3 * 64 = 192.
    int c = static_cast<int>(std::floor(std::log2(m) + 0.999999));
    // With c at most 60 even 3 * 2^60 fits in a signed 64-bit integer.
    c = std::clamp(c, 0, 60);
    const std::int64_t size = std::int64_t{1} << c;
    return monthly ? 3 * size : size;
}
