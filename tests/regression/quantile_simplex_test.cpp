// The quantile simplex on small problems whose minimisers are known by hand.
#include <gtest/gtest.h>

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
