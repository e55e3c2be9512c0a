// The panel statistics and the effects filter: balance decided by counting entries, the
// filter's diffuse steps sweeping out fixed effects in either direction, the uncentred
// sums of squares and the equal-variance statistic.
#include <gtest/gtest.h>

#include <cmath>

#include "core/missing.h"
#include "regression/grouping.h"
#include "regression/panelstats.h"
#include "sources/himemory/himemory.h"
#include "tests/regression/fixture.h"

using namespace regtest;

namespace {

class PanelStats : public testing::Test {
protected:
    void SetUp() override { MemPushTemp(); }
    void TearDown() override { MemPopTemp(); }
};

// Individuals and periods from GRO and BY codes.
PanelWork Coded(EntryRange& range, const std::vector<double>& groups, const std::vector<double>& periods) {
    PanelWork w;
    EXPECT_TRUE(SetupPanelDimensions(range, w, View(groups), View(periods), 0, false, kOrganiseIndividuals, "PANEL"));
    return w;
}

TEST_F(PanelStats, BalanceIsDecidedByCounting) {
    struct Case {
        const char* what;
        std::vector<double> groups, periods;
        bool balanced;
    } cases[] = {
        // The same periods in another order: a sum of 1/(period + pi) taken in entry
        // order differs in its last bit between the two individuals.
        {"same periods, other order", {1, 1, 1, 1, 2, 2, 2, 2}, {1, 2, 3, 4, 4, 1, 3, 2}, true},
        {"same counts, other periods", {1, 1, 1, 2, 2, 2, 3, 3}, {1, 2, 3, 1, 2, 4, 1, 2}, false},
        {"an individual cut short", {1, 1, 1, 2, 2, 3, 3, 3}, {1, 2, 3, 1, 2, 1, 2, 3}, false},
        // An individual whose codes are all missing has no entries and does not count.
        {"an empty individual", {1, 1, 1, MissingValue, MissingValue, 3, 3, 3}, {1, 2, 3, 1, 2, 1, 2, 3}, true},
    };
    for (const Case& c : cases) {
        EntryRange range = Range(1, 8);
        PanelWork w = Coded(range, c.groups, c.periods);
        const std::vector<double> x = {1, 2, 3, 4, 5, 6, 7, 8};
        PanelMeans means;
        PanelGroupMeans(View(x), w, range, means);
        EXPECT_EQ(means.balanced, c.balanced) << c.what;
    }
}

TEST_F(PanelStats, DiffuseFilterSweepsOutFixedEffectsInEitherDirection) {
    // Three individuals of four periods (blocks of 4); two columns.
    const std::vector<double> x = {1, 2, 3, 6, 5, 5, 4, 7, 2, 4, 6, 8};
    const std::vector<double> z = {0.5, -1, 2, 1, 3, 0, 1, 2, -2, 1, 0, 4};
    EntryRange range = Range(1, 12);
    PanelWork w;
    ASSERT_TRUE(SetupPanelDimensions(range, w, {}, {}, 4, true, kOrganiseIndividuals, "PANEL"));
    PanelMeans means;
    PanelGroupMeans(View(x), w, range, means);
    const GroupSumsOfSquares ss = PanelSumsOfSquares(View(x), 1, w, means, range, kSumsBetween | kSumsWithin, 0);

    // One column with an output array: 0 at each individual's first entry, and the sum of
    // squares of the outputs is the within sum of squares.
    std::vector<double> out(12, -1.0);
    EffectsFilter f;
    EffectsFilterAllocate(f, 1, w, kEffectsIndividual, View(out), 0);
    std::vector<ColumnData> one = Columns({&x}, false);
    f.source = MakeColumnSource(one.data(), 1, range);
    EffectsFilterInit(f, 1.0, MissingValue, MissingValue);
    EffectsFilterRun(f, range);
    EXPECT_EQ(f.diffuseSteps, 3);
    double sum = 0;
    for (int t = 0; t < 12; ++t) {
        if (t % 4 == 0) {
            EXPECT_EQ(out[static_cast<std::size_t>(t)], 0.0) << t;
        }
        sum += out[static_cast<std::size_t>(t)] * out[static_cast<std::size_t>(t)];
    }
    EXPECT_NEAR(sum, ss.withinSS, 1e-12);
    EXPECT_NEAR(f.Effect(0, 1), 5.25, 1e-12);  // the final estimate is the group mean

    // Two columns: the cross products are the within cross products, forward or backward.
    std::vector<ColumnData> two = Columns({&x, &z}, false);
    std::vector<double> products[2];
    for (int backward = 0; backward < 2; ++backward) {
        EffectsFilter g;
        EffectsFilterAllocate(g, 2, w, kEffectsIndividual, {}, backward);
        g.source = MakeColumnSource(two.data(), 2, range);
        EffectsFilterInit(g, 1.0, MissingValue, MissingValue);
        EffectsFilterRun(g, range);
        products[backward] = g.crossProducts;
    }
    double xz = 0;
    for (int t = 0; t < 12; ++t) {
        const int g = t / 4;
        double mx = 0, mz = 0;
        for (int s = 0; s < 4; ++s) {
            mx += x[static_cast<std::size_t>(4 * g + s)] / 4;
            mz += z[static_cast<std::size_t>(4 * g + s)] / 4;
        }
        xz += (x[static_cast<std::size_t>(t)] - mx) * (z[static_cast<std::size_t>(t)] - mz);
    }
    for (int b = 0; b < 2; ++b) {
        EXPECT_NEAR(products[b][0], ss.withinSS, 1e-12) << b;
        EXPECT_NEAR(products[b][1], xz, 1e-12) << b;
    }

    // A random effect of variance 0 leaves the data as they are, scaled by the
    // measurement variance.
    EffectsFilter r;
    EffectsFilterAllocate(r, 1, w, kEffectsIndividual, {}, 0);
    r.source = MakeColumnSource(one.data(), 1, range);
    EffectsFilterInit(r, 2.0, 0.0, MissingValue);
    EffectsFilterRun(r, range);
    EXPECT_EQ(r.diffuseSteps, 0);
    double xx = 0;
    for (double v : x) xx += v * v;
    EXPECT_NEAR(r.crossProducts[0], xx / 2.0, 1e-12);
    // A measurement variance of 0 has no likelihood: the run stops instead of dividing by 0.
    EffectsFilterInit(r, 0.0, 0.0, MissingValue);
    EffectsFilterRun(r, range);
    EXPECT_TRUE(r.failed);
}

TEST_F(PanelStats, SumsOfSquaresAndGroupVariances) {
    const std::vector<double> x = {1, 2, 3, 6, 5, 5, 5, 5, 2, 4, 6, 8};
    EntryRange range = Range(1, 12);
    PanelWork w;
    ASSERT_TRUE(SetupPanelDimensions(range, w, {}, {}, 4, true, kOrganiseIndividuals, "PSTATS"));
    PanelMeans means;
    PanelGroupMeans(View(x), w, range, means);
    EXPECT_DOUBLE_EQ(means.grandMean, 52.0 / 12.0);
    // Uncentred between part: the total is the sum of squares about 0.
    const GroupSumsOfSquares s = PanelSumsOfSquares(View(x), 1, w, means, range, kSumsBetween | kSumsWithin, 0);
    EXPECT_DOUBLE_EQ(s.totalSS, 270.0);
    EXPECT_EQ(s.totalDF, 12.0);
    EXPECT_EQ(s.betweenDF, 2.0);
    EXPECT_EQ(s.withinDF, 9.0);
    // The constant second individual is left out of the equal-variance statistic.
    double statistic = 0;
    std::int64_t degrees = 0;
    const std::vector<double> v = PanelGroupVariances(View(x), 1, w, means, range, &statistic, &degrees);
    EXPECT_EQ(v, (std::vector<double>{3.5, 0.0, 5.0}));
    EXPECT_EQ(degrees, 1);
    // 8 log(T/8) - 4 log 3.5 - 4 log 5, T the squares of groups 1 and 3 about the grand mean
    EXPECT_NEAR(statistic, 1.9845664798723295, 1e-12);
}

}  // namespace
