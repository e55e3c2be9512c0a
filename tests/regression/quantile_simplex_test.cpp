// The quantile simplex on small problems whose minimisers are known by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "regression/rreg.h"

namespace {

// Data blocks: the regressor columns, then y (column-major, n rows).
std::vector<double> Block(const std::vector<std::vector<double>>& columns) {
    std::vector<double> out;
    for (const auto& c : columns) out.insert(out.end(), c.begin(), c.end());
    return out;
}

TEST(QuantileSimplex, ConstantAloneGivesTheSampleQuantile) {
    const std::vector<double> y = {4.0, -1.0, 7.5, 2.0, 3.0, 10.0, 0.5};
    // Sorted: -1 0.5 2 3 4 7.5 10; the tau quantile is the order statistic that leaves at
    // most tau n below it and (1 - tau) n above it.
    const struct {
        double tau;
        double quantile;
    } cases[] = {{0.5, 3.0}, {0.2, 0.5}, {0.8, 7.5}, {0.05, -1.0}, {0.95, 10.0}};
    const std::vector<double> data = Block({std::vector<double>(y.size(), 1.0), y});
    for (const auto& c : cases) {
        QuantileProgress progress;
        const QuantileFit fit = QuantileSimplex(data.data(), static_cast<std::int64_t>(y.size()), 1, c.tau, progress);
        EXPECT_EQ(progress.status, 1) << c.tau;
        EXPECT_DOUBLE_EQ(fit.coefficients[0], c.quantile) << c.tau;
        double check = 0.0;
        for (double v : y) check += v >= c.quantile ? c.tau * (v - c.quantile) : (c.tau - 1.0) * (v - c.quantile);
        EXPECT_NEAR(fit.objective, check, 1e-12) << c.tau;
    }
}

TEST(QuantileSimplex, ExactLineIsFoundDespiteOneOutlier) {
    // y = 1 + 2x at every point but one: the median line passes through the others.
    const std::vector<double> x = {0, 1, 2, 3, 4, 5, 6};
    const std::vector<double> y = {1, 3, 5, 40, 9, 11, 13};
    const std::vector<double> data = Block({std::vector<double>(7, 1.0), x, y});
    QuantileProgress progress;
    const QuantileFit fit = QuantileSimplex(data.data(), 7, 2, 0.5, progress);
    EXPECT_EQ(progress.status, 1);
    EXPECT_NEAR(fit.coefficients[0], 1.0, 1e-12);
    EXPECT_NEAR(fit.coefficients[1], 2.0, 1e-12);
    EXPECT_NEAR(fit.objective, 0.5 * 33.0, 1e-12);
    EXPECT_NEAR(fit.residuals[3], 33.0, 1e-12);
}

TEST(QuantileSimplex, IterationLimitBelowOneReturnsTheStartingBasis) {
    const std::vector<double> x = {0, 1, 2, 3, 4};
    const std::vector<double> y = {2, 1, 4, 3, 6};
    const std::vector<double> data = Block({std::vector<double>(5, 1.0), x, y});
    for (std::int64_t limit : {0, -3}) {
        QuantileProgress progress;
        progress.limit = limit;
        const QuantileFit fit = QuantileSimplex(data.data(), 5, 2, 0.5, progress);
        EXPECT_EQ(progress.status, 0);
        EXPECT_EQ(progress.iterations, 0);
        // The first two observations make the starting basis: the line through them.
        EXPECT_NEAR(fit.coefficients[0], 2.0, 1e-12);
        EXPECT_NEAR(fit.coefficients[1], -1.0, 1e-12);
    }
}

// The selection finds the row the sorted scan finds: random columns (with zeros, repeated
// ratios and signs of both kinds), the same weights everywhere so that the running sums hit
// the threshold exactly, a column of zeros and a single row, at three quantiles.
TEST(QuantileStepRow, ChoosesTheRowOfTheSortedScan) {
    std::uint64_t seed = 2024;
    auto uniform = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(seed >> 11) / 9007199254740992.0;
    };
    struct Case {
        const char* name;
        std::vector<double> s, r;
    };
    std::vector<Case> cases;
    for (const std::int64_t n : {7, 40, 1000, 20000}) {
        Case c{"random", {}, {}};
        for (std::int64_t i = 0; i < n; ++i) {
            const double u = uniform();
            c.s.push_back(u < 0.1 ? 0.0 : 4.0 * uniform() - 2.0);
            // Every fifth residual makes its ratio one of a few values, so ratios repeat.
            c.r.push_back(i % 5 == 0 ? c.s.back() * static_cast<double>(i % 3) : 6.0 * uniform() - 3.0);
        }
        cases.push_back(c);
        Case equal{"equal weights", std::vector<double>(static_cast<std::size_t>(n), 1.0), c.r};
        for (std::int64_t i = 0; i < n; i += 2) equal.s[static_cast<std::size_t>(i)] = -1.0;
        cases.push_back(equal);
    }
    cases.push_back({"zeros", std::vector<double>(50, 0.0), std::vector<double>(50, 1.0)});
    cases.push_back({"one row", {0.5}, {2.0}});
    std::vector<QuantileStepCandidate> work;
    for (const Case& c : cases)
        for (const double tau : {0.5, 0.25, 0.9}) {
            const auto n = static_cast<std::int64_t>(c.s.size());
            EXPECT_EQ(QuantileStepRow(c.s.data(), c.r.data(), n, tau, work), SortedStepRow(c.s.data(), c.r.data(), n, tau))
                << c.name << " n = " << n << " tau = " << tau;
        }
}

TEST(TableauPivot, ZeroPivotChangesNothing) {
    // 3 rows x 2 columns, column-major.
    std::vector<double> t = {2.0, 0.0, 4.0, 1.0, 3.0, 5.0};
    const std::vector<double> before = t;
    EXPECT_FALSE(TableauPivot(t.data(), 3, 2, 0, 1));
    EXPECT_EQ(t, before);
    EXPECT_TRUE(TableauPivot(t.data(), 3, 2, 0, 0));
    // Row 0 becomes the unit row; the pivot column holds the multipliers; the other
    // column loses the pivot row's multiple.
    EXPECT_EQ(t, (std::vector<double>{1.0, 0.0, 2.0, 0.0, 3.0, 3.0}));
}

}  // namespace
