// The serial-correlation kernels on small series whose results follow by hand: lags
// without pairs, lag 0 alone, autocovariance divisors, the order-1 inverse
// autocovariances, Burg on a constant series and the denominators of Ljung-Box Q; and the
// vector builds of the lag sums and the block path, which must give the very doubles of the
// plain loops.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/missing.h"
#include "core/processor.h"
#include "numeric/distributions.h"
#include "sources/himemory/himemory.h"
#include "tests/common/interpreter.h"
#include "tsstats/autocorr.h"
#include "tsstats/lagsums.h"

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

// Burg's recursion written plainly: each lag's sums over the prediction errors, then the
// errors updated in a pass of their own.
std::vector<double> PlainBurgPartials(const std::vector<double>& d, int m) {
    std::vector<double> f = d, b(d.begin() + 1, d.end()), out(static_cast<std::size_t>(m) + 1, 0.0);
    std::size_t L = b.size();
    for (int j = 1; j <= m; ++j) {
        double num = 0.0, den = 0.0;
        for (std::size_t t = 0; t < L; ++t) {
            num += f[t] * b[t];
            den += f[t] * f[t] + b[t] * b[t];
        }
        const double kappa = den > 0.0 ? 2.0 * num / den : 0.0;
        out[static_cast<std::size_t>(j)] = kappa;
        for (std::size_t t = 0; t + 1 < L; ++t) {
            const double ft = f[t], bt1 = b[t + 1], ft1 = f[t + 1];
            f[t] = ft - kappa * b[t];
            b[t] = bt1 - kappa * ft1;
        }
        if (L > 0) --L;
    }
    return out;
}

// A series with missing values read straight as one block and entry by entry (a mask that
// keeps every entry): Burg and Yule give the same doubles both ways, and Burg's partials
// are those of the plain recursion over the deviations from the mean.
TEST_F(Autocorrelations, BlockAndEntryPathsGiveTheSameDoubles) {
    std::mt19937_64 draw(7);
    std::normal_distribution<double> normal(50.0, 3.0);
    std::vector<double> x(301);
    for (double& v : x) v = normal(draw);
    x[17] = x[200] = MissingValue;
    std::vector<std::int32_t> keep(x.size(), 1);
    EntryRange block = Range(1, static_cast<Entry>(x.size())), entries = block;
    entries.mask = EntryArray<std::int32_t>(keep.data(), 1, static_cast<Entry>(keep.size()));
    const int m = 6;
    for (const bool burg : {false, true}) {
        std::vector<double> r1(m + 1), p1(m + 1), i1(m + 1), r2(m + 1), p2(m + 1), i2(m + 1);
        std::int64_t u1 = 0, u2 = 0;
        auto run = burg ? BurgAutocorrelations : ComputeAutocorrelations;
        ASSERT_EQ(run(View(x), block, m, true, r1.data(), p1.data(), i1.data(), false, &u1), 1);
        ASSERT_EQ(run(View(x), entries, m, true, r2.data(), p2.data(), i2.data(), false, &u2), 1);
        EXPECT_EQ(u1, 299);
        EXPECT_EQ(u2, 299);
        EXPECT_EQ(r1, r2) << burg;
        EXPECT_EQ(p1, p2) << burg;
        EXPECT_EQ(i1, i2) << burg;
        if (!burg) continue;
        double sum = 0.0;
        for (double v : x)
            if (IsValidValue(v)) sum += v;
        double mean = sum / 299, correction = 0.0;
        for (double v : x)
            if (IsValidValue(v)) correction += v - mean;
        mean += correction / 299;
        std::vector<double> d(x.size(), 0.0);
        for (std::size_t t = 0; t < x.size(); ++t)
            if (IsValidValue(x[t])) d[t] = x[t] - mean;
        const std::vector<double> plain = PlainBurgPartials(d, m);
        for (int k = 1; k <= m; ++k) EXPECT_EQ(p1[static_cast<std::size_t>(k)], plain[static_cast<std::size_t>(k)]) << k;
    }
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

// Values of very different sizes and both signs: every change in the order of additions
// shows in the last bits.
std::vector<double> RoughValues(std::size_t n, unsigned seed, double level = 0.0) {
    std::mt19937_64 draw(seed);
    std::normal_distribution<double> z;
    std::vector<double> v(n);
    for (double& x : v) x = level + (z(draw) < 0 ? -1.0 : 1.0) * std::exp(4.0 * z(draw));
    return v;
}

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(LagSums, EveryBuildGivesThePlainLoopsDoubles) {
    struct Case {
        std::size_t n;
        int m;
    };
    // Lags with and without pairs, one lag, fewer values than lags, and block splits on
    // either side of the vector widths.
    const Case cases[] = {{0, 3}, {1, 0}, {2, 5}, {7, 1}, {7, 6}, {40, 17}, {41, 36}, {1000, 36},
                          {1000, 37}, {1000, 48}, {333, 49}, {200, 100}};
    std::vector<LagSumsFunction> builds = {PortableLagSums, LagProductSums};
    if (WideLagSumsBuilt && ProcessorHasAvx2()) builds.push_back(WideLagSumsBuilt);
    for (const Case& c : cases) {
        const std::vector<double> d = RoughValues(c.n, static_cast<unsigned>(c.n * 100 + c.m));
        std::vector<double> want(static_cast<std::size_t>(c.m) + 1);
        for (int k = 0; k <= c.m; ++k) {
            double s = 0.0;
            for (std::size_t t = 0; t + static_cast<std::size_t>(k) < c.n; ++t) s += d[t] * d[t + static_cast<std::size_t>(k)];
            want[static_cast<std::size_t>(k)] = s;
        }
        for (std::size_t b = 0; b < builds.size(); ++b) {
            std::vector<double> got(want.size() + 1, -7.0);
            builds[b](d.data(), static_cast<std::int64_t>(c.n), c.m, got.data());
            for (int k = 0; k <= c.m; ++k)
                EXPECT_TRUE(SameBits(got[static_cast<std::size_t>(k)], want[static_cast<std::size_t>(k)]))
                    << "build " << b << " n " << c.n << " lag " << k;
            EXPECT_EQ(got.back(), -7.0) << "nothing written past lag m";
        }
    }
}

TEST_F(Autocorrelations, ABlockWithoutMaskGivesWhatTheEntryLoopGives) {
    // The same range read as one block (no mask) and entry by entry (a mask keeping every
    // entry): every output the same double, with missing values, a high level, a constant.
    struct Case {
        std::vector<double> x;
        int m;
    };
    std::vector<double> gaps = RoughValues(300, 7);
    gaps[0] = gaps[17] = gaps[299] = MissingValue;
    const Case cases[] = {{RoughValues(1000, 1), 36}, {RoughValues(500, 2, 1e8), 22}, {gaps, 17},
                          {std::vector<double>(12, 2.5), 3}, {RoughValues(5, 3), 9}};
    for (const Case& c : cases) {
        std::vector<double> x = c.x;
        const Entry n = static_cast<Entry>(x.size());
        EntryRange masked = Range(1, n);
        ASSERT_TRUE(AllocRangeMask(masked));
        const std::size_t size = static_cast<std::size_t>(c.m) + 1;
        for (const bool covariances : {false, true}) {
            std::vector<double> r1(size), p1(size), q1(size), r2(size), p2(size), q2(size);
            std::int64_t used1 = 0, used2 = 0;
            const int ok1 = ComputeAutocorrelations(View(x), Range(1, n), c.m, true, r1.data(), p1.data(), q1.data(),
                                                    covariances, &used1);
            const int ok2 = ComputeAutocorrelations(View(x), masked, c.m, true, r2.data(), p2.data(), q2.data(),
                                                    covariances, &used2);
            EXPECT_EQ(ok1, ok2);
            EXPECT_EQ(used1, used2);
            for (std::size_t k = 0; k < size; ++k) {
                EXPECT_TRUE(SameBits(r1[k], r2[k])) << "n " << n << " lag " << k;
                if (ok1) {
                    EXPECT_TRUE(SameBits(p1[k], p2[k]) && SameBits(q1[k], q2[k])) << "n " << n << " lag " << k;
                }
            }
            if (covariances) continue;
            // Handed the count and the sum, the block routine gives them too.
            std::int64_t count = 0;
            double sum = 0.0;
            for (const double v : x) {
                if (!IsValidValue(v)) continue;
                ++count;
                sum += v;
            }
            std::vector<double> r3(size, -9);
            EXPECT_EQ(BlockAutocorrelations(x.data(), n, count, sum, c.m, r3.data()), ok1);
            for (std::size_t k = 0; k < size; ++k) EXPECT_TRUE(SameBits(r3[k], r1[k])) << "n " << n << " lag " << k;
        }
    }
}

}  // namespace
