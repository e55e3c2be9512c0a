/*
 * Connects the script's probability and special functions to the numerical library. Routines that
 * take only real arguments are handed, directly or inside a lambda, to Real2 or to Library1
 * through Library4; a lambda steps in where the library wants another argument order, tail or
 * scale. Functions with an integer or array argument fetch their arguments by position and finish
 * with ReturnReal; the leading number in those calls is the argument count, which has to agree
 * throughout one function. The two log t densities first test for arrays and then take the
 * multivariate route instead.
 */
#include "eval/fn_distrib.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/errors.h"
#include "core/messages_6xx.h"
#include "eval/fn_multivariate.h"
#include "eval/fn_support.h"
#include "numeric/distributions.h"
#include "numeric/imhof.h"
#include "numeric/loglik.h"
#include "numeric/specfun.h"

using namespace builtin;

namespace {

constexpr double kLogSqrt2Pi = 0.9189385332046728;

// log Φ(z) without underflow: through the hazard φ/Φ in the lower tail, log1p of the
// upper tail above 0.
double LogNormalCdf(double z) {
    // At z = -40 the density is exp(-800) up to a constant, which is 0 in double precision, so the
    // log of Φ could not be taken directly. Since the hazard is φ/Φ, log Φ is log φ minus the log
    // of the hazard, and both of those stay finite.
    if (z < -5.0) {
        double hazard = 0.0;
        NormalTailSeries(z, nullptr, nullptr, &hazard);
        return -0.5 * z * z - kLogSqrt2Pi - std::log(hazard);
    }
    double lower = 0.0, tail = 0.0;
    NormalCdf(z, &lower, &tail);
    // For large z the lower value rounds to 1 and its log to 0. At z = 10 the tail is about
    // 7.6e-24, and log1p keeps it, giving -7.6e-24.
    return z <= 0.0 ? std::log(lower) : std::log1p(-tail);
}

// The log t density of one value, the degrees as LogTDensity takes them.
double LogTDensityOne(double variance, double u, double degrees) {
    // A missing variance or value is answered here without a library call; otherwise the two
    // scalars go by address as arrays of length one.
    if (!IsValidValue(variance) || !IsValidValue(u)) return MissingValue;
    return LogTDensity(&variance, &u, 1, degrees);
}

// The degrees of a non-central chi-square, an INTEGER argument.
std::int64_t Degrees(int n) {
    // Position 1 is the second argument; the callers pass n = 3 and have the degrees in the
    // middle.
    return IntArg(n, 1);
}

}  // namespace

// A variance of zero or below gives the missing value instead of reaching the log. With variance 4
// and u = 2 the result is -0.9189 - 0.5 (1.3863 + 1) = -2.1121.
void BuiltinLogDensity(const BuiltinRecord&) {
    Real2([](double v, double u) { return v > 0.0 ? -kLogSqrt2Pi - 0.5 * (std::log(v) + u * u / v) : MissingValue; });
}
void BuiltinCdf(const BuiltinRecord&) {
    Library1([](double x) {
        double lower = 0.0;
        NormalCdf(x, &lower, nullptr);
        return lower;
    });
}
// Standardises x first: variance 4 with x = -20 gives z = -10, which LogNormalCdf takes through
// its hazard branch.
void BuiltinLogCdf(const BuiltinRecord&) {
    Real2([](double variance, double x) { return LogNormalCdf(x / std::sqrt(variance)); });
}
// Doubles the tail itself, since 1 minus the lower value would lose its digits at large z. z =
// 1.96 gives about 0.05.
void BuiltinZTest(const BuiltinRecord&) {
    Library1([](double z) {
        double tail = 0.0;
        NormalCdf(z, nullptr, &tail);
        return 2.0 * tail;
    });
}
void BuiltinBiCdf(const BuiltinRecord&) { Library3(BivariateNormalCdf); }
void BuiltinInvNormal(const BuiltinRecord&) { Library1(InverseNormal); }
// MillsRatio has two outputs and takes null for the one not wanted: the ratio is asked for here,
// the derivative in BuiltinDMills.
void BuiltinMills(const BuiltinRecord&) {
    Library1([](double x) {
        double ratio = 0.0;
        MillsRatio(&x, &ratio, nullptr);
        return ratio;
    });
}
void BuiltinDMills(const BuiltinRecord&) {
    Library1([](double x) {
        double derivative = 0.0;
        MillsRatio(&x, nullptr, &derivative);
        return derivative;
    });
}

void BuiltinTDensity(const BuiltinRecord&) { Library2(TDensity); }
// TTail is two-tailed, so half of it lies beyond x on x's own side: that half is the answer below
// 0, and its complement from 0 upwards.
void BuiltinTCdf(const BuiltinRecord&) {
    Library2([](double x, double degrees) {
        const double t = TTail(x, degrees);
        if (!IsValidValue(t)) return MissingValue;
        return x >= 0.0 ? 1.0 - 0.5 * t : 0.5 * t;
    });
}
namespace {

// With arrays (a covariance matrix and a vector), the multivariate density; both names
// compute the same there.
bool MultivariateT(const BuiltinRecord& self) {
    // The first of the three arguments alone decides, by whether its kind lies from kKindVector to
    // kKindPacked. On true the work is already done by LogTDensityOfArrays, so the caller must not
    // go on to Library3.
    const int kind = KindOf(static_cast<TypeCode>(builtin::Arg(3, 0).type));
    if (kind < kKindVector || kind > kKindPacked) return false;
    LogTDensityOfArrays(self);
    return true;
}

}  // namespace

// The degrees keep their sign on the scalar route, so a negative value selects the standard form
// here too.
void BuiltinLogTDensity(const BuiltinRecord& self) {
    if (!MultivariateT(self)) Library3(LogTDensityOne);
}
// Taking fabs before the minus sends degrees of 5 and of -5 both as -5, so the standard form holds
// whichever sign the script gives.
void BuiltinLogTDensityStd(const BuiltinRecord& self) {
    if (MultivariateT(self)) return;
    // The variance is that of the underlying normal: the library's standard form.
    Library3([](double variance, double u, double degrees) { return LogTDensityOne(variance, u, -std::fabs(degrees)); });
}
void BuiltinTTest(const BuiltinRecord&) { Library2(TTail); }
void BuiltinInvTTest(const BuiltinRecord&) { Library2(InverseTTail); }
// Uses the symmetry of the t to work from the two-tailed inverse. p = 0.975 asks for 2 (1 - 0.975)
// = 0.05 and returns the positive critical value; p = 0.025 also asks for 0.05 and returns it
// negated. At 0 and 1 the quantile is infinite, so those ends are missing.
void BuiltinInvTCdf(const BuiltinRecord&) {
    Library2([](double p, double degrees) {
        if (!(p > 0.0 && p < 1.0)) return MissingValue;
        if (p > 0.5) return InverseTTail(2.0 * (1.0 - p), degrees);
        const double t = InverseTTail(2.0 * p, degrees);
        // Subtracting from 0.0 turns a t of 0 into +0, where a plain minus would give -0.
        return IsValidValue(t) ? 0.0 - t : t;
    });
}
// The library works in logs; a missing log is passed on as missing and not put through exp.
void BuiltinTDensityNc(const BuiltinRecord&) {
    Library3([](double x, double degrees, double nc) {
        const double log = NoncentralTLogDensity(x, degrees, nc);
        return IsValidValue(log) ? std::exp(log) : MissingValue;
    });
}
void BuiltinTCdfNc(const BuiltinRecord&) { Library3(NoncentralTCdf); }

void BuiltinChiSqr(const BuiltinRecord&) { Library2(ChiSquareTail); }
// The degrees are read as an integer, so the arguments are fetched one by one and not through
// Library3.
void BuiltinChiSqrNc(const BuiltinRecord&) {
    ReturnReal(3, NoncentralChiSquare(RealArg(3, 0), Degrees(3), RealArg(3, 2)));
}
void BuiltinChiSqrDensity(const BuiltinRecord&) { Library2(ChiSquareDensity); }
void BuiltinChiSqrNcDensity(const BuiltinRecord&) {
    ReturnReal(3, NoncentralChiSquareWithDensity(RealArg(3, 0), Degrees(3), RealArg(3, 2)).density);
}
void BuiltinInvChiSqr(const BuiltinRecord&) { Library2(InverseChiSquare); }
void BuiltinInvChiSqrNc(const BuiltinRecord&) {
    ReturnReal(3, InverseNoncentralChiSquare(RealArg(3, 0), Degrees(3), RealArg(3, 2)));
}
void BuiltinFTest(const BuiltinRecord&) { Library3(FTail); }
void BuiltinInvFTest(const BuiltinRecord&) { Library3(InverseFTail); }

// A count of 2.7 is passed on as 2, and one of -0.5 as -1.
void BuiltinPoisson(const BuiltinRecord&) {
    // X takes whole values: P(X <= count) is that of the whole part of the count.
    Library2([](double mean, double count) { return PoissonCdf(mean, std::floor(count)); });
}
void BuiltinPoissonK(const BuiltinRecord&) { Library2(PoissonProbability); }
void BuiltinLogPoissonK(const BuiltinRecord&) { Library2(LogPoissonProbability); }
void BuiltinNegBin(const BuiltinRecord&) { Library3(NegBinomialProbability); }
void BuiltinLogNegBin(const BuiltinRecord&) { Library3(LogNegBinomial); }
void BuiltinFactorial(const BuiltinRecord&) {
    ReturnReal(1, Factorial(static_cast<double>(IntArg(1, 0))));
}
void BuiltinBinomial(const BuiltinRecord&) { Library2(BinomialCoefficient); }

void BuiltinGamma(const BuiltinRecord&) { Library1(GammaFunction); }
void BuiltinLnGamma(const BuiltinRecord&) { Library1(LogGamma); }
void BuiltinDigamma(const BuiltinRecord&) { Library1(Digamma); }
void BuiltinTrigamma(const BuiltinRecord&) { Library1(Trigamma); }
void BuiltinLnBeta(const BuiltinRecord&) { Library2(LogBeta); }
// The script gives x first and the library takes it last, so the lambda reorders them;
// BuiltinGammaInc does the same.
void BuiltinBetaInc(const BuiltinRecord&) {
    Library3([](double x, double a, double b) { return IncompleteBeta(a, b, x); });
}
void BuiltinLogBetaDensity(const BuiltinRecord&) { Library3(LogBetaDensity); }
void BuiltinLogDirichlet(const BuiltinRecord&) {
    const ValueDescriptor x = RealArrayArg(2, 0), d = RealArrayArg(2, 1);
    // Rows and columns must both agree, so a 1 x 3 against a 3 x 1 array is an error. After this
    // check one length serves for both vectors.
    if (x.rows != d.rows || x.columns != d.columns)
        RaiseErrorHere(Msg::ArrayHasDimensions, "%LOGDIRICHLET", static_cast<long>(d.rows), static_cast<long>(d.columns),
                       static_cast<long>(x.rows), static_cast<long>(x.columns));
    const std::vector<double> values = RealElements(x), shapes = RealElements(d);
    ReturnReal(2, LogDirichletDensity(values.data(), shapes.data(), static_cast<std::int64_t>(values.size())));
}
void BuiltinGammaInc(const BuiltinRecord&) {
    Library2([](double x, double a) { return IncompleteGamma(a, x); });
}
void BuiltinLogGammaDensity(const BuiltinRecord&) { Library3(LogGammaDensity); }
void BuiltinBesselJ(const BuiltinRecord&) {
    ReturnReal(2, BesselJ(IntArg(2, 0), RealArg(2, 1)));
}
void BuiltinLnLogistic(const BuiltinRecord&) { Library1(LogLogisticCdf); }
void BuiltinLogistic(const BuiltinRecord&) { Library2(Logistic); }

void BuiltinGedCdf(const BuiltinRecord&) { Library2(GedCdf); }
void BuiltinInvGed(const BuiltinRecord&) { Library2(InverseGed); }
void BuiltinGpCdf(const BuiltinRecord&) { Library4(GenParetoCdf); }
void BuiltinLogGpDensity(const BuiltinRecord&) { Library4(LogGenParetoDensity); }
void BuiltinInvGp(const BuiltinRecord&) { Library4(InverseGenPareto); }
void BuiltinGevCdf(const BuiltinRecord&) { Library4(GevCdf); }
void BuiltinLogGevDensity(const BuiltinRecord&) { Library4(LogGevDensity); }
void BuiltinInvGev(const BuiltinRecord&) { Library4(InverseGev); }

void BuiltinQFormPdf(const BuiltinRecord& self) {
    const ValueDescriptor a = RealArrayArg(2, 0);
    if (a.rows != a.columns) RaiseErrorHere(Msg::ArgumentLiesOutsideValues, self.name);
    std::vector<double> packed;
    packed.reserve(static_cast<std::size_t>(a.rows * (a.rows + 1) / 2));
    // Packs the lower triangle row by row, (0,0), (1,0), (1,1), (2,0) and so on, which makes 3 * 4
    // / 2 = 6 values for a 3 x 3 matrix. Elements above the diagonal have no effect on the result.
    for (std::int64_t i = 0; i < a.rows; ++i)
        for (std::int64_t j = 0; j <= i; ++j) packed.push_back(*ViewElement(a, i, j));
    ReturnReal(2, QuadFormDistribution(packed.data(), a.rows, RealArg(2, 1)));
}
void BuiltinQFormDPdf(const BuiltinRecord&) {
    // The array holds just the diagonal, so its element count is the order of the form.
    const std::vector<double> d = RealElements(RealArrayArg(2, 0));
    const double x = RealArg(2, 1);
    ReturnReal(2, IsValidValue(x) ? QuadFormDiagonalDistribution(d.data(), static_cast<std::int64_t>(d.size()), x)
                                  : MissingValue);
}
void BuiltinNyblomTest(const BuiltinRecord&) {
    ReturnReal(2, NyblomTail(RealArg(2, 0), IntArg(2, 1)));
}
