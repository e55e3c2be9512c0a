// Behaviour around the values: agreement of related functions, inverses, edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/missing.h"
#include "numeric/distributions.h"
#include "numeric/imhof.h"
#include "numeric/specfun.h"

namespace {

// Checks distribution and special functions against each other, against closed forms and against
// numerical derivatives or integrals, so that few expected values need to be typed in. Inverses
// are tested by feeding their result back into the forward function. Arguments outside a
// function's domain are expected to give the missing value, not an infinity or a plausible number.
// The tests share no state and can run in any order.
TEST(Normal, TailSeriesAgreesWithDistributionFunction) {
    for (double x : {-5.01, -6.0, -12.0, -37.0}) {
        double dist, tail, hazard, lower, small;
        NormalTailSeries(x, &dist, &tail, &hazard);
        NormalCdf(x, &lower, &small);
        // Compared as a ratio, because at x = -37 the probability is near 6e-300 and an absolute
        // tolerance would accept even zero.
        EXPECT_NEAR(dist / lower, 1.0, 1e-14) << x;
        EXPECT_EQ(dist, tail);
        EXPECT_NEAR(hazard, NormalDensity(x) / lower, 1e-13 * hazard) << x;
        double upperOfMinus;
        // The upper tail must be computed directly: at x = -12, one minus the lower value would
        // round to 0. The null pointer skips the lower output.
        NormalCdf(-x, nullptr, &upperOfMinus);  // 1 - Φ(6) as a tail
        EXPECT_NEAR(upperOfMinus / tail, 1.0, 1e-15);
    }
    // Far below the doubles the hazard is still finite (≈ -x).
    double dist, tail, hazard;
    NormalTailSeries(-1e5, &dist, &tail, &hazard);
    // The probability underflows to zero here, so the hazard cannot come from dividing the density
    // by it.
    EXPECT_EQ(dist, 0.0);
    EXPECT_NEAR(hazard, 1e5, 1e-4);
}

TEST(Normal, InverseRoundTripsAndEdges) {
    for (double p : {2e-16, 1e-9, 0.01, 0.4, 0.5, 0.77, 1 - 1e-10}) {
        double lower;
        NormalCdf(InverseNormal(p), &lower, nullptr);
        EXPECT_NEAR(lower / p, 1.0, 2e-14) << p;
    }
    // The smallest accepted probability lies between this value and the 2e-16 that passes above.
    EXPECT_TRUE(IsMissingValue(InverseNormal(1e-16)));
    EXPECT_TRUE(IsMissingValue(InverseNormal(MissingValue)));
    double lo = 0, tail = 0;
    // Both outputs start at 0, so the check shows that missing was written to each.
    NormalCdf(MissingValue, &lo, &tail);
    EXPECT_TRUE(IsMissingValue(lo) && IsMissingValue(tail));
    // With one observation the critical value is the usual two-sided 5% normal value, the 0.975
    // quantile.
    EXPECT_NEAR(OutlierCriticalValue(1), 1.959963984540054, 1e-14);
}

TEST(Normal, MillsRatioOutputsAreOptionalAndMissingSafe) {
    double r = 0, d = 0;
    const double x = 0.0;
    MillsRatio(&x, &r, nullptr);
    // At x = 0 the density 0.39894 is divided by a tail of 0.5, which doubles it.
    EXPECT_NEAR(r, 2.0 * 0.3989422804014327, 1e-15);
    MillsRatio(nullptr, &r, &d);
    EXPECT_TRUE(IsMissingValue(r) && IsMissingValue(d));
}

TEST(InverseFunctions, RoundTripDownToTinyProbabilities) {
    for (double p : {0.9, 0.05, 1e-8, 1e-200}) {
        for (double nu : {1.0, 4.5, 30.0}) {
            // The ratio keeps the check meaningful down to p = 1e-200, where every absolute
            // difference would look like zero.
            EXPECT_NEAR(TTail(InverseTTail(p, nu), nu) / p, 1.0, 1e-12) << p << " " << nu;
            EXPECT_NEAR(ChiSquareTail(InverseChiSquare(p, nu), nu) / p, 1.0, 1e-12) << p << " " << nu;
            EXPECT_NEAR(FTail(InverseFTail(p, nu, 7.0), nu, 7.0) / p, 1.0, 1e-12) << p << " " << nu;
        }
    }
    for (double p : {0.001, 0.3, 0.5, 0.8}) {
        // These two invert lower-tail distribution functions, and with p no smaller than 0.001 an
        // absolute tolerance is enough.
        EXPECT_NEAR(GedCdf(InverseGed(p, 1.3), 1.3), p, 1e-14);
        EXPECT_NEAR(NoncentralChiSquare(InverseNoncentralChiSquare(p, 4, 3.0), 4, 3.0), p, 1e-12);
    }
}

// The upper-tail inverses: p = 1 is the value 0; p = 0 would be infinite and is missing.
TEST(InverseFunctions, EdgesGiveZeroOrMissingNeverAWrongNumber) {
    // One edge case: value is computed when the table is built, and expected is read only if
    // missing is false.
    struct Case {
        double value;
        bool missing;
        double expected;
    };
    const Case cases[] = {
        {InverseTTail(1.0, 5), false, 0.0},       {InverseTTail(0.0, 5), true, 0},
        {InverseTTail(-1e-3, 5), true, 0},        {InverseTTail(0.5, 0), true, 0},
        {InverseTTail(MissingValue, 5), true, 0}, {InverseChiSquare(1.0, 3), false, 0.0},
        {InverseChiSquare(0.0, 3), true, 0},      {InverseChiSquare(0.5, -1), true, 0},
        {InverseFTail(1.0, 3, 4), false, 0.0},    {InverseFTail(0.0, 3, 4), true, 0},
        {InverseFTail(1.2, 3, 4), true, 0},       {InverseGed(0.5, 2), false, 0.0},
        {InverseGed(0.0, 2), true, 0},            {InverseGed(0.3, 0), true, 0},
    };
    for (const Case& c : cases) {
        if (c.missing) EXPECT_TRUE(IsMissingValue(c.value)) << c.value;
        else EXPECT_EQ(c.value, c.expected);
    }
    // Just below 1 the critical values are small positive numbers, not missing.
    const double t = InverseTTail(0.999999999997, 10);
    EXPECT_GT(t, 0.0);
    // TTail is two-sided, so a probability just below 1 belongs to a t just above 0.
    EXPECT_NEAR(TTail(t, 10), 0.999999999997, 1e-15);
    // Tiny probabilities give the large critical values.
    const double big = InverseTTail(3e-12, 10);
    EXPECT_GT(big, 30.0);
    EXPECT_NEAR(TTail(big, 10) / 3e-12, 1.0, 1e-12);
}

TEST(Counts, IntegralResultsAreExact) {
    EXPECT_EQ(Factorial(10), 3628800.0);
    // 20! has enough factors of two to fit a double exactly, so equality can be demanded.
    EXPECT_EQ(Factorial(20), 2432902008176640000.0);
    EXPECT_EQ(BinomialCoefficient(30, 15), 155117520.0);
    EXPECT_EQ(BinomialCoefficient(52, 5), 2598960.0);
    EXPECT_TRUE(IsMissingValue(LogBinomialCoefficient(-2.5, 3)));  // negative coefficient
    // The product (-2.5)(-3.5)(-4.5) / 6 is -6.5625: the coefficient exists, but its logarithm
    // does not.
    EXPECT_LT(BinomialCoefficient(-2.5, 3), 0.0);
    // The mean comes first and the count second: for mean 2 and count 1 the sum is 3 exp(-2).
    EXPECT_NEAR(PoissonCdf(2, 1), 0.40600584970983811, 1e-15);
    EXPECT_NEAR(PoissonProbability(3, 2) + PoissonProbability(3, 1) + PoissonProbability(3, 0),
                PoissonCdf(3, 2), 1e-15);
    EXPECT_EQ(PoissonProbability(0, 2), 0.0);
    // A probability of exactly zero has no finite logarithm, so the log form reports missing.
    EXPECT_TRUE(IsMissingValue(LogPoissonProbability(0, 2)));
    // Three failures before the second success: 4 orders, times 0.6 cubed, times 0.4 squared.
    EXPECT_NEAR(NegBinomialProbability(3, 2, 0.4), 4 * 0.6 * 0.6 * 0.6 * 0.16, 1e-15);
}

TEST(SpecialFunctions, GammaSignsAndPoles) {
    // The sign changes from one interval between poles to the next: these are -2 and 4/3 times the
    // square root of pi.
    EXPECT_NEAR(GammaFunction(-0.5), -3.5449077018110321, 1e-14);
    EXPECT_NEAR(GammaFunction(-1.5), 2.3632718012073548, 1e-14);
    EXPECT_TRUE(IsMissingValue(GammaFunction(0)));
    EXPECT_TRUE(IsMissingValue(LogGamma(-3)));
    EXPECT_NEAR(LogGamma(0.5), 0.5 * std::log(3.14159265358979323846), 1e-15);
    EXPECT_EQ(IncompleteGamma(2, 0), 0.0);
    // Both functions are normalised by the full gamma function, so the two parts add up to 1.
    EXPECT_NEAR(IncompleteGamma(2, 5) + IncompleteGammaUpper(2, 5), 1.0, 1e-15);
    EXPECT_EQ(BesselJ(3, 0.0), 0.0);
}

TEST(NoncentralChiSquare, DensityComesWithTheDistributionFunction) {
    const NoncentralChiSquareValues v = NoncentralChiSquareWithDensity(3.0, 2, 1.0);
    EXPECT_EQ(v.distribution, NoncentralChiSquare(3.0, 2, 1.0));
    const double h = 1e-5;
    // A central difference has an error of order h squared, about 1e-10 here, while a much smaller
    // h would let rounding dominate.
    const double numeric = (NoncentralChiSquare(3.0 + h, 2, 1.0) - NoncentralChiSquare(3.0 - h, 2, 1.0)) / (2 * h);
    EXPECT_NEAR(v.density, numeric, 1e-9);
    const NoncentralChiSquareValues outside = NoncentralChiSquareWithDensity(-1.0, 2, 1.0);
    EXPECT_TRUE(IsMissingValue(outside.distribution));
    EXPECT_TRUE(IsMissingValue(outside.density));
    const NoncentralChiSquareValues zero = NoncentralChiSquareWithDensity(0.0, 2, 1.0);
    EXPECT_EQ(zero.distribution, 0.0);
    // Zero still belongs to the domain, unlike -1 above: with 2 degrees of freedom the density
    // there is 0.5 exp(-1/2), not zero.
    EXPECT_NEAR(zero.density, 0.5 * std::exp(-0.5), 1e-15);
    // Without non-centrality the density is the central one.
    EXPECT_EQ(NoncentralChiSquareWithDensity(3.0, 4, 0.0).density, ChiSquareDensity(3.0, 4.0));
}

TEST(NoncentralT, ReducesToCentralAndIntegratesToDistribution) {
    // TTail covers both sides, so half of it is the upper tail for a positive argument.
    EXPECT_NEAR(NoncentralTCdf(1.3, 7, 0), 1 - 0.5 * TTail(1.3, 7), 1e-15);
    EXPECT_NEAR(std::exp(NoncentralTLogDensity(0.4, 7, 0)), TDensity(0.4, 7), 1e-15);
    // Trapezoid integral of the density against the distribution function.
    const double nu = 6, d = 1.2;
    double integral = 0;
    const int n = 4000;
    const double a = -1.0, b = 3.0, h = (b - a) / n;
    for (int i = 0; i <= n; ++i) {
        // The end points count half in the trapezoid rule; the step is 4 / 4000 = 0.001.
        const double w = (i == 0 || i == n) ? 0.5 : 1.0;
        integral += w * std::exp(NoncentralTLogDensity(a + i * h, nu, d));
    }
    integral *= h;
    EXPECT_NEAR(integral, NoncentralTCdf(b, nu, d) - NoncentralTCdf(a, nu, d), 1e-6);
    EXPECT_TRUE(IsMissingValue(NoncentralTCdf(1, 0, 1)));
}

TEST(Dirichlet, DensityDomain) {
    const double x[] = {0.2, 0.3, 0.5}, d[] = {2, 3, 4};
    const double expected = std::lgamma(9.0) - std::lgamma(2.0) - std::lgamma(3.0) - std::lgamma(4.0) +
                            std::log(0.2) + 2 * std::log(0.3) + 3 * std::log(0.5);
    // The parameters sum to 9 and the exponents are each one less than the parameter, giving 1, 2
    // and 3.
    EXPECT_NEAR(LogDirichletDensity(x, d, 3), expected, 1e-13);
    const double bad[] = {0.2, 0.3, 0.6};
    // The components add up to 1.1, so the point is not on the simplex.
    EXPECT_TRUE(IsMissingValue(LogDirichletDensity(bad, d, 3)));
    const double zero[] = {0.0, 0.5, 0.5};
    // A component of exactly zero is rejected even though the three add up to 1.
    EXPECT_TRUE(IsMissingValue(LogDirichletDensity(zero, d, 3)));
}

TEST(QuadraticForms, MatrixFormMatchesChiSquareAndDiagonal) {
    // A = 2 I_2: e'Ae = 2 χ²_2, P(<= x) = 1 - exp(-x/4).
    const double twoI[] = {2, 0, 2};
    // The looser tolerance of 2e-4 sets the accuracy asked of the general matrix routine for two
    // equal eigenvalues.
    for (double x : {1.0, 4.0, 9.0})
        EXPECT_NEAR(QuadFormDistribution(twoI, 2, x), 1 - std::exp(-x / 4), 2e-4) << x;
    // A non-diagonal matrix with eigenvalues 3 and 1 against its diagonal form.
    const double a[] = {2, 1, 2};
    // The packed triangle {2, 1, 2} is the matrix with 2 on the diagonal and 1 beside it, whose
    // eigenvalues are 2 + 1 and 2 - 1.
    const double d[] = {3, 1};
    EXPECT_NEAR(QuadFormDistribution(a, 2, 5.0), QuadFormDiagonalDistribution(d, 2, 5.0), 1e-6);
    EXPECT_TRUE(IsMissingValue(QuadFormDistribution(a, 2, MissingValue)));
    // One non-zero eigenvalue: a scaled chi-square with one degree of freedom, exactly.
    const double single[3] = {2.0, 0.0, 0.0};  // packed diag(2, 0)
    // 2 χ²_1 <= 3 is the same event as χ²_1 <= 1.5.
    EXPECT_NEAR(QuadFormDistribution(single, 2, 3.0), 1.0 - ChiSquareTail(1.5, 1.0), 1e-14);
    const double negative[1] = {-0.5};
    // Dividing by a negative eigenvalue turns the inequality round: -0.5 χ² <= -1 means χ² >= 2,
    // an upper tail.
    EXPECT_NEAR(QuadFormDiagonalDistribution(negative, 1, -1.0), ChiSquareTail(2.0, 1.0), 1e-14);
    EXPECT_EQ(QuadFormDiagonalDistribution(negative, 1, 0.5), 1.0);
    const double zeros[2] = {0.0, 0.0};
    // With only zero eigenvalues the form is always 0, which is never at or below -0.1.
    EXPECT_EQ(QuadFormDiagonalDistribution(zeros, 2, -0.1), 0.0);
    // The term 0.5 log 3 is half the sum of the logs of the eigenvalues 3 and 1; the whole comes
    // to about 1842.8.
    EXPECT_NEAR(QuadFormDiagonalLimit(d, 2),
                std::exp(-(std::log(3.14159265358979323846) + 0.5 * std::log(3.0) + std::log(1e-4))) + 5.0,
                1e-9);
}

TEST(Nyblom, MoreComponentsShiftTheDistribution) {
    // Published (simulated, three-digit) 5% critical values of the Nyblom-Hansen
    // statistic for 1, 2 and 3 components.
    EXPECT_NEAR(NyblomTail(0.470, 1), 0.05, 0.004);
    EXPECT_NEAR(NyblomTail(0.749, 2), 0.05, 0.004);
    EXPECT_NEAR(NyblomTail(1.01, 3), 0.05, 0.004);
    // At the same statistic, more components must leave more probability in the tail.
    EXPECT_GT(NyblomTail(0.749, 3), NyblomTail(0.749, 2));
    EXPECT_EQ(NyblomTail(0.0, 2), 1.0);
    EXPECT_TRUE(IsMissingValue(NyblomTail(0.5, 0)));
}

TEST(FrequencySize, PowersOfTwoAndTheMonthlyForm) {
    EXPECT_EQ(FrequencyDomainSize(100, 1), 128);
    // A size that is already a power of two is kept, while 129 moves up to 256.
    EXPECT_EQ(FrequencyDomainSize(128, 4), 128);
    EXPECT_EQ(FrequencyDomainSize(129, 1), 256);
    EXPECT_EQ(FrequencyDomainSize(100, 12), 3 * 64);  // 100/3 = 33.3 -> 64
    EXPECT_EQ(FrequencyDomainSize(0, 1), 1);
}

}  // namespace
