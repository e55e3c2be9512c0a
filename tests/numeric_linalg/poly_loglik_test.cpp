// Polynomial roots, power-series division and the Gaussian log likelihoods.
#include <cmath>

#include <gtest/gtest.h>

#include "core/missing.h"
#include "numeric/loglik.h"
#include "numeric/poly.h"
#include "reference.h"

// Tests polynomial roots, power-series division and Gaussian, GED and t log densities against
// closed forms, back-substitution and numerical integration. A polynomial is passed as a
// coefficient pointer with the constant term first, an optional complex array and the degree;
// roots go to the separate output argument or, when that is null, to the array in the polynomial.
// Covariance matrices are packed lower triangles, so {2, 0.5, 1} is [[2, 0.5], [0.5, 1]]. Unusable
// input is reported through missing values, which the tests detect with IsValidValue.
TEST(PolynomialRoots, ClosedFormsInDecreasingModulus) {
    Complex roots[4];
    const double p1[] = {1, 0, 1};  // 1 + x^2
    EXPECT_EQ(PolynomialRoots({p1, nullptr, 2}, roots), 2);
    EXPECT_EQ(roots[0].real(), 0.0);
    // The roots i and -i have equal modulus, so their order is left open: the first may have
    // either sign and the second must be its conjugate.
    EXPECT_NEAR(std::fabs(roots[0].imag()), 1.0, 1e-15);
    EXPECT_NEAR(roots[1].imag(), -roots[0].imag(), 1e-15);
    const double p2[] = {1, -1.5, 0.5};  // roots 1 and 2
    EXPECT_EQ(PolynomialRoots({p2, nullptr, 2}, roots), 2);
    EXPECT_EQ(roots[0], Complex(2, 0));
    EXPECT_EQ(roots[1], Complex(1, 0));
    // (x - 3)(x + 0.5)(x - 1)(x - 0.25): real roots, imaginary parts cleaned to 0.
    // (x^2 - 2.5x - 1.5)(x^2 - 1.25x + 0.25)
    const double q[] = {-1.5 * 0.25, -1.5 * -1.25 + -2.5 * 0.25, -1.5 + 3.125 + 0.25, -2.5 - 1.25, 1};
    EXPECT_EQ(PolynomialRoots({q, nullptr, 4}, roots), 4);
    // The order is by modulus, not by value, so -0.5 stands between 1 and 0.25.
    const double want[] = {3, 1, -0.5, 0.25};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(roots[i].real(), want[i], 1e-13);
        EXPECT_EQ(roots[i].imag(), 0.0);
    }
}

TEST(PolynomialRoots, RandomPolynomialsRootsAnnihilate) {
    ref::Rng rng;
    for (long n : {1L, 3L, 8L, 15L}) {
        auto c = rng.Vector(n + 1);
        std::vector<Complex> roots(n), work(n + 1);
        // With a null output argument the n roots are placed in work, the array carried by the
        // polynomial itself.
        EXPECT_EQ(PolynomialRoots({c.data(), work.data(), n}, nullptr), n);
        for (long k = 0; k < n; ++k) roots[k] = work[k];
        for (long k = 0; k < n; ++k) {
            Complex v = 0;
            double scale = 0;
            // Horner's rule from the leading coefficient down. scale runs the same recursion on
            // absolute values, giving the sum of |c_i| |r|^i, which measures how much cancellation
            // the value v has been through.
            for (long i = n; i >= 0; --i) {
                v = v * roots[k] + c[i];
                scale = scale * std::abs(roots[k]) + std::fabs(c[i]);
            }
            // The residual is judged against scale because a fixed bound would be too strict for
            // roots of large modulus at degree 15.
            EXPECT_LT(std::abs(v), 1e-12 * scale) << "root " << k;
            // The first root has no predecessor. The small slack lets conjugate roots, equal in
            // modulus, differ by rounding.
            if (k) {
                EXPECT_GE(std::abs(roots[k - 1]), std::abs(roots[k]) * (1 - 1e-15));
            }
        }
    }
}

TEST(PolynomialRoots, DegenerateInputsStayInsideTheArrays) {
    // The slots start with valid numbers, so an unused slot that was left untouched would be
    // noticed below.
    Complex roots[3] = {{5, 5}, {5, 5}, {5, 5}};
    const double lead0[] = {2, -1, 0, 0};  // degree 3 with zero leading terms: root 2 only
    // The zero leading terms reduce this to 2 - x. The return value counts the one root found, and
    // the two slots left over from the stated degree 3 are set to missing.
    EXPECT_EQ(PolynomialRoots({lead0, nullptr, 3}, roots), 1);
    EXPECT_NEAR(roots[0].real(), 2.0, 1e-15);
    EXPECT_FALSE(IsValidValue(roots[1].real()));
    EXPECT_FALSE(IsValidValue(roots[2].real()));
    const double missing[] = {1, MissingValue, 1};
    // One missing coefficient means no roots: the count is 0 and the 2 left in roots[0] by the
    // previous call is replaced by missing.
    EXPECT_EQ(PolynomialRoots({missing, nullptr, 2}, roots), 0);
    EXPECT_FALSE(IsValidValue(roots[0].real()));
    const double constant[] = {3};
    EXPECT_EQ(PolynomialRoots({constant, nullptr, 0}, roots), 0);
    // Degree -1 stands for a polynomial without coefficients, so null pointers are acceptable
    // here.
    EXPECT_EQ(PolynomialRoots({nullptr, nullptr, -1}, roots), 0);
}

TEST(PowerSeries, DivisionCases) {
    const double one[] = {1}, b[] = {1, -0.5};
    PowerSeries r;
    // 1 / (1 - 0.5x) = 1 + 0.5x + 0.25x^2 + ... The return value is the degree of the result, one
    // less than the number of coefficients.
    EXPECT_EQ(PowerSeriesDivide(r, {one, nullptr, 0}, {b, nullptr, 1}, 3), 3);
    EXPECT_EQ(r.coefficients, (std::vector<double>{1, 0.5, 0.25, 0.125}));
    // A requested degree of 0 does not mean a constant. The result has the denominator's degree
    // less the numerator's: 1 - 0 = 1 here.
    EXPECT_EQ(PowerSeriesDivide(r, {one, nullptr, 0}, {b, nullptr, 1}, 0), 1);
    EXPECT_EQ(r.coefficients, (std::vector<double>{1, 0.5}));
    const double a3[] = {1, 2, 3, 4};
    // By the same rule 1 - 3 = -2: a negative degree is returned and the coefficients of the
    // earlier call are cleared.
    EXPECT_EQ(PowerSeriesDivide(r, {a3, nullptr, 3}, {b, nullptr, 1}, 0), -2);
    EXPECT_TRUE(r.coefficients.empty());
    // (1 + 2x + 3x^2) / (1 + x): exact check by multiplying back.
    const double num[] = {1, 2, 3}, den[] = {1, 1};
    EXPECT_EQ(PowerSeriesDivide(r, {num, nullptr, 2}, {den, nullptr, 1}, 5), 5);
    for (int i = 0; i <= 5; ++i) {
        // Multiplying by 1 + x adds neighbouring coefficients. The quotient is 1, 1, 2, -2, 2, -2,
        // so the sums are 1, 2, 3 and then zeros.
        const double back = r.coefficients[i] + (i ? r.coefficients[i - 1] : 0.0);
        EXPECT_DOUBLE_EQ(back, i <= 2 ? num[i] : 0.0);
    }
    const double zero0[] = {0, 1};
    // A zero constant term in the denominator leaves no power series. The requested degree is
    // still returned, so failure shows in the missing coefficients and not in the return value.
    EXPECT_EQ(PowerSeriesDivide(r, {one, nullptr, 0}, {zero0, nullptr, 1}, 2), 2);
    for (double v : r.coefficients) EXPECT_FALSE(IsValidValue(v));
}

TEST(LogLikelihood, ScalarAndBivariateValues) {
    // Half of log(2 pi), the constant that a normal log density subtracts once per dimension.
    const double c = 0.9189385332046728;
    const double v[2] = {2.0, 0.5}, u[2] = {1.0, -1.0};
    EXPECT_NEAR(LogDensityDiagonal(v, u, 2), -2 * c - 0.5 * (0.5 + std::log(2.0) + 2 + std::log(0.5)), 1e-15);
    // N(0, S) at u for S = [[2, 0.5], [0.5, 1]] against the closed form.
    const double S[3] = {2, 0.5, 1};
    // The inverse of a 2 x 2 matrix written out: det = 1.75 and q = (1 + 1 + 2) / 1.75.
    const double det = 2 - 0.25, q = (1 * 1 - 2 * 0.5 * 1 * -1 + 2 * 1) / det;
    EXPECT_NEAR(LogNormalDensity(S, u, 2), -2 * c - 0.5 * (std::log(det) + q), 1e-14);
    // The GED with shape 1 is the normal, in one and in two dimensions.
    EXPECT_NEAR(LogGedDensity(S, u, 2, 1.0), LogNormalDensity(S, u, 2), 1e-13);
    EXPECT_NEAR(LogGedDensity(v, u, 1, 1.0), -c - 0.5 * (0.5 + std::log(2.0)), 1e-14);
    // Concentrated and full likelihoods: with M = S the trace is n.
    EXPECT_NEAR(LogLikelihoodNormalCv(S, S, 2, 10), LogLikelihoodNormalConc(S, 2, 10), 1e-12);
    // For 10 observations in 2 dimensions: -(10 / 2) (2 log(2 pi) + log det + 2), where the last 2
    // is the trace term.
    EXPECT_NEAR(LogLikelihoodNormalConc(S, 2, 10), -10 * 2 * c - 5 * (2 + std::log(det)), 1e-12);
    // The t density with a large nu approaches the normal.
    EXPECT_NEAR(LogTDensity(S, u, 2, 1e7), LogNormalDensity(S, u, 2), 1e-5);
    // Scalar t with nu = -3: the standard t_3 density at 1 (scale 1): 2/(pi*sqrt(3)*(4/3)^2).
    const double one = 1.0, s1 = 1.0;
    EXPECT_NEAR(LogTDensity(&s1, &one, 1, -3), std::log(2.0 / (M_PI * std::sqrt(3.0)) * std::pow(0.75, 2)), 1e-13);
}

TEST(LogLikelihood, ScalarGedAgainstIntegratedDensity) {
    // The density integrates to 1 and has variance h for shapes other than 1.
    for (double shape : {0.5, 1.5, 1.9}) {
        SCOPED_TRACE(shape);
        const double h = 2.0;
        double mass = 0, var = 0;
        const double step = 1e-3;
        for (double x = -60; x <= 60; x += step) {
            // The density is centred at 0, so summing x^2 f gives the variance directly.
            const double f = std::exp(LogGedDensity(&h, &x, 1, shape));
            mass += f * step;
            var += x * x * f * step;
        }
        EXPECT_NEAR(mass, 1.0, 1e-4);
        EXPECT_NEAR(var, h, 1e-3);
    }
}

TEST(LogLikelihood, BadVariancesGiveMissing) {
    const double u[2] = {1, 1};
    for (double bad : {0.0, -1.0, MissingValue}) {
        SCOPED_TRACE(bad);
        // The first variance is valid, so a single bad element has to make the whole sum missing.
        const double v[2] = {1.0, bad};
        EXPECT_FALSE(IsValidValue(LogDensityDiagonal(v, u, 2)));
        const double s[1] = {bad};
        EXPECT_FALSE(IsValidValue(LogNormalDensity(s, u, 1)));
        EXPECT_FALSE(IsValidValue(LogLikelihoodNormalCv(s, s, 1, 10)));
        EXPECT_FALSE(IsValidValue(LogLikelihoodNormalConc(s, 1, 10)));
        EXPECT_FALSE(IsValidValue(LogGedDensity(s, u, 1, 1.5)));
        EXPECT_FALSE(IsValidValue(LogTDensity(s, u, 1, 5)));
    }
    // Both variances are positive but the determinant is 1 * 1 - 1 * 1 = 0, so checking the
    // diagonal alone would not catch this matrix.
    const double singular[3] = {1, 1, 1};
    EXPECT_FALSE(IsValidValue(LogNormalDensity(singular, u, 2)));
    EXPECT_FALSE(IsValidValue(LogLikelihoodNormalConc(singular, 2, 10)));
    const double s1 = 1.0;
    EXPECT_FALSE(IsValidValue(LogTDensity(&s1, u, 1, 1.5)));  // (nu - 2)/nu < 0
    EXPECT_FALSE(IsValidValue(LogGedDensity(&s1, u, 1, 0.0)));
}

TEST(LogLikelihood, BivariateTAgainstStandardForm) {
    // For nu >= 0 the scale S is the covariance: the standard t with shape g S, g = (nu-2)/nu.
    const double S[3] = {2, 0.5, 1}, u[2] = {0.7, -1.2};
    for (double nu : {3.0, 5.0, 30.0}) {
        SCOPED_TRACE(nu);
        // A t variable has covariance nu / (nu - 2) times its shape matrix, so the covariance S is
        // scaled down by g: 1/3 at nu = 3 and 0.6 at nu = 5. This needs nu > 2.
        const double g = (nu - 2) / nu;
        const double a = g * 2, b = g * 0.5, d = g * 1, det = a * d - b * b;
        const double q = (d * u[0] * u[0] - 2 * b * u[0] * u[1] + a * u[1] * u[1]) / det;
        const double want = std::lgamma((nu + 2) / 2) - std::lgamma(nu / 2) - std::log(nu * M_PI) -
                            0.5 * std::log(det) - (nu + 2) / 2 * std::log1p(q / nu);
        EXPECT_NEAR(LogTDensity(S, u, 2, nu), want, 1e-13);
        // A negative nu takes S itself as the shape.
        const double q1 = (1 * u[0] * u[0] - 2 * 0.5 * u[0] * u[1] + 2 * u[1] * u[1]) / 1.75;
        const double want1 = std::lgamma((nu + 2) / 2) - std::lgamma(nu / 2) - std::log(nu * M_PI) -
                             0.5 * std::log(1.75) - (nu + 2) / 2 * std::log1p(q1 / nu);
        // The sign just selects the meaning of S; the degrees of freedom are the absolute value.
        // The determinant is then that of S, 1.75, with no factor g.
        EXPECT_NEAR(LogTDensity(S, u, 2, -nu), want1, 1e-13);
    }
}

TEST(LogLikelihood, BivariateGedIsADensityWithCovarianceH) {
    // Integrated on a grid: total mass 1 and second moments equal to H.
    const double H[3] = {1.5, 0.4, 0.8};
    for (double shape : {0.7, 1.5}) {
        SCOPED_TRACE(shape);
        const double step = 0.05, limit = 14;
        double mass = 0, m11 = 0, m12 = 0, m22 = 0;
        for (double x = -limit; x <= limit; x += step)
            for (double y = -limit; y <= limit; y += step) {
                const double u[2] = {x, y};
                // The cell area step * step is included here, so the plain sums below approximate
                // the integrals for the mass and the second moments.
                const double f = std::exp(LogGedDensity(H, u, 2, shape)) * step * step;
                mass += f;
                m11 += x * x * f;
                m12 += x * y * f;
                m22 += y * y * f;
            }
        EXPECT_NEAR(mass, 1.0, 1e-4);
        EXPECT_NEAR(m11, H[0], 1e-3);
        EXPECT_NEAR(m12, H[1], 1e-3);
        EXPECT_NEAR(m22, H[2], 1e-3);
    }
}
