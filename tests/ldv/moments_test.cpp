// Series moments over an entry range: weights, masks, missing values, raw and central.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/missing.h"
#include "regression/moments.h"

namespace {

// Checks the moment routines on short vectors whose answers can be worked out by hand. A test
// builds a range numbered from 1, may attach a weight or mask array to it, and passes it with the
// data to SeriesPowerSums, SumWeightsOverRange or SeriesMinMax. The returned count is checked
// apart from out[0], because it counts entries while out[0] holds the sum of their weights.
EntryArray<double> View(std::vector<double>& v) { return EntryArray<double>(v.data(), 1, static_cast<Entry>(v.size())); }

EntryRange RangeOf(Entry start, Entry end) {
    EntryRange r;
    r.start = start;
    r.end = end;
    return r;
}

TEST(SeriesMoments, PowerSumsWeightedCentralAndRaw) {
    std::vector<double> x{1, 2, 3}, w{1, 1, 2};
    EntryRange range = RangeOf(1, 3);
    range.weight = View(w);
    double out[4];
    // Three entries count but their weights add to 4, and that total is the divisor: the mean is
    // (1 + 2 + 2*3) / 4.
    EXPECT_EQ(SeriesPowerSums(View(x), range, 3, true, out), 3);
    EXPECT_DOUBLE_EQ(out[0], 4.0);
    EXPECT_DOUBLE_EQ(out[1], 9.0 / 4.0);
    // Deviations -5/4, -1/4, 3/4 with weights 1, 1, 2.
    EXPECT_DOUBLE_EQ(out[2], (25.0 / 16 + 1.0 / 16 + 2 * 9.0 / 16) / 4);
    EXPECT_DOUBLE_EQ(out[3], (-125.0 / 64 - 1.0 / 64 + 2 * 27.0 / 64) / 4);
    EXPECT_EQ(SeriesPowerSums(View(x), range, 2, false, out), 3);
    EXPECT_DOUBLE_EQ(out[2], (1 + 4 + 2 * 9) / 4.0);
    // Order 1: the total weight and the mean only.
    double two[2];
    EXPECT_EQ(SeriesPowerSums(View(x), range, 1, true, two), 3);
    EXPECT_DOUBLE_EQ(two[1], 9.0 / 4.0);
    // Negative weights enter with their sign.
    std::vector<double> neg{1, -1, 1};
    range.weight = View(neg);
    // The total weight is 1 - 1 + 1 = 1 and the weighted sum 1 - 2 + 3 = 2, so the mean is 2.
    EXPECT_EQ(SeriesPowerSums(View(x), range, 1, true, two), 3);
    EXPECT_DOUBLE_EQ(two[0], 1.0);
    EXPECT_DOUBLE_EQ(two[1], 2.0);
}

TEST(SeriesMoments, MaskAndMissingValuesDoNotCount) {
    std::vector<double> x{4, MissingValue, 10, 7};
    std::vector<std::int32_t> mask{1, 1, 1, 0};
    EntryRange range = RangeOf(1, 4);
    range.mask = EntryArray<std::int32_t>(mask.data(), 1, 4);
    double out[3];
    // The mask drops the 7 and entry 2 is missing, which leaves 4 and 10: mean 7, squared
    // deviations 9 and 9.
    EXPECT_EQ(SeriesPowerSums(View(x), range, 2, true, out), 2);
    EXPECT_DOUBLE_EQ(out[1], 7.0);
    EXPECT_DOUBLE_EQ(out[2], 9.0);
    double sums[3];
    EXPECT_EQ(SumWeightsOverRange(View(x), range, sums), 2);
    EXPECT_DOUBLE_EQ(sums[1], 2.0);
    EXPECT_DOUBLE_EQ(sums[2], 2.0);
    double lo = 0, hi = 0;
    ASSERT_TRUE(SeriesMinMax(View(x), range, &lo, &hi));
    EXPECT_EQ(lo, 4.0);
    EXPECT_EQ(hi, 10.0);
}

TEST(SeriesMoments, NothingCounts) {
    std::vector<double> x{MissingValue, MissingValue};
    EntryRange range = RangeOf(1, 2);
    double out[3] = {5, 5, 5};
    EXPECT_EQ(SeriesPowerSums(View(x), range, 2, true, out), 0);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1], 0.0);
    // Sentinels: when no entry counts, SeriesMinMax returns false and must leave both outputs as
    // they were.
    double lo = -3, hi = 3;
    EXPECT_FALSE(SeriesMinMax(View(x), range, &lo, &hi));
    EXPECT_EQ(lo, -3.0);
    EXPECT_EQ(hi, 3.0);
}

}  // namespace
