// The serial-correlation kernels on small series whose results follow by hand: lags
// without pairs, lag 0 alone, autocovariance divisors, the order-1 inverse
// autocovariances, Burg on a constant series and the denominators of Ljung-Box Q.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/missing.h"
#include "numeric/distributions.h"
#include "sources/himemory/himemory.h"
#include "tests/common/interpreter.h"
#include "tsstats/autocorr.h"

namespace {

class Autocorrelations : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::StartInterpreter(); }
    EntryArray<double> View(std::vector<double>& v) { return EntryArray<double>(v.data(), 1, static_cast<Entry>(v.size())); }
    EntryRange Range(Entry a, Entry b) {
        EntryRange r;
        r.start = a;
        r.end = b;
        return r;
    }
};

TEST_F(Autocorrelations, LagsBeyondTheDataAreZeroAndLagZeroStandsAlone) {
    std::vector<double> x = {1, 3, 2};
    std::vector<double> r(6, -9);
    std::int64_t used = 0;
    ASSERT_EQ(ComputeAutocorrelations(View(x), Range(1, 3), 5, true, r.data(), nullptr, nullptr, false, &used), 1);
    // Deviations -1, 1, 0: sum of squares 2, lag-1 products -1, lag 2 products 0.
    EXPECT_EQ(used, 3);
    EXPECT_DOUBLE_EQ(r[1], -0.5);
    for (int k = 2; k <= 5; ++k) EXPECT_EQ(r[k], 0.0) << k;

    std::vector<double> only(1, -9), partial(1, -9), inverse(1, -9);
    ASSERT_EQ(ComputeAutocorrelations(View(x), Range(1, 3), 0, true, only.data(), partial.data(), inverse.data(), true,
                                      &used),
              1);
    EXPECT_DOUBLE_EQ(only[0], 2.0 / 3.0) << "the variance with the usable count as divisor";
    EXPECT_EQ(partial[0], 1.0);
}

TEST_F(Autocorrelations, MissingPlacesAreZeroDeviationsAndTheDivisorIsTheUsableCount) {
    std::vector<double> x = {2, MissingValue, 4, 0, 4};
    std::vector<double> r(3);
    std::int64_t used = 0;
    // Mean 2.5 over four values; deviations -0.5, 0, 1.5, -2.5, 1.5; S = 11.
    ASSERT_EQ(ComputeAutocorrelations(View(x), Range(1, 5), 2, true, r.data(), nullptr, nullptr, true, &used), 1);
    EXPECT_EQ(used, 4);
    EXPECT_DOUBLE_EQ(r[0], 11.0 / 4);
    EXPECT_DOUBLE_EQ(r[1], (1.5 * -2.5 + -2.5 * 1.5) / 4);
    EXPECT_DOUBLE_EQ(r[2], (-0.5 * 1.5 + 1.5 * 1.5) / 4);
}

TEST_F(Autocorrelations, OrderOneInverseAutocovariances) {
    std::vector<double> x = {1, 2, 4, 3, 5, 4, 6};
    std::vector<double> r(2), inverse(2);
    std::int64_t used = 0;
    ASSERT_EQ(ComputeAutocorrelations(View(x), Range(1, 7), 1, true, r.data(), nullptr, inverse.data(), true, &used), 1);
    const double c0 = r[0], r1 = r[1] / r[0];
    EXPECT_NEAR(inverse[0], (1 + r1 * r1) / (c0 * (1 - r1 * r1)), 1e-14);
    EXPECT_NEAR(inverse[1], -r1 / (c0 * (1 - r1 * r1)), 1e-14);
}

TEST_F(Autocorrelations, ConstantSeries) {
    std::vector<double> x(8, 3.5);
    std::vector<double> r(4, -9), p(4, -9), q(4, -9);
    std::int64_t used = 0;
    EXPECT_EQ(ComputeAutocorrelations(View(x), Range(1, 8), 3, true, r.data(), p.data(), q.data(), false, &used), 0);
    EXPECT_EQ(r, (std::vector<double>{1, 0, 0, 0}));
    EXPECT_EQ(p[0], -9) << "optional outputs untouched";
    EXPECT_EQ(BurgAutocorrelations(View(x), Range(1, 8), 3, true, r.data(), p.data(), q.data(), true, &used), 0);
    EXPECT_EQ(p, (std::vector<double>{1, 0, 0, 0}));
    EXPECT_EQ(q, (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(used, 8);
}

TEST_F(Autocorrelations, BurgWithoutCentringUsesTheRawMeanSquare) {
    std::vector<double> x = {1, -1, 2, -2};
    std::vector<double> r(2), p(2);
    std::int64_t used = 0;
    ASSERT_EQ(BurgAutocorrelations(View(x), Range(1, 4), 1, false, r.data(), p.data(), nullptr, false, &used), 1);
    EXPECT_DOUBLE_EQ(r[0], 2.5) << "raw mean square, left in lag 0";
    // 2 (1*-1 + -1*2 + 2*-2) / (1 + 1 + 4 + 1 + 4 + 4)
    EXPECT_DOUBLE_EQ(p[1], 2.0 * -7 / 15);
    EXPECT_DOUBLE_EQ(r[1], p[1]);
}

TEST_F(Autocorrelations, LjungBoxDenominatorsAndDegrees) {
    std::vector<double> c = {0.1, 0.2, 0.3, 0.4, 0.3, 0.2, 0.1};  // lags -3..3
    const double* lag0 = c.data() + 3;
    const double n = 20;
    const double expected =
        n * (n + 2) * (0.01 / 17 + 0.04 / 18 + 0.09 / 19 + 0.16 / 20 + 0.09 / 19 + 0.04 / 18 + 0.01 / 17);
    double signif = -1;
    EXPECT_NEAR(LjungBoxQ(lag0, -3, 3, 20, 2, &signif), expected, 1e-12);
    EXPECT_NEAR(signif, ChiSquareTail(expected, 5), 1e-15);
    LjungBoxQ(lag0, 1, 3, 20, 3, &signif);
    EXPECT_EQ(signif, 0.0) << "no degrees of freedom left";
}

}  // namespace
