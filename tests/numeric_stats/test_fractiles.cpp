// Sorting of valid values, fractiles, ranks, row sorting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/missing.h"
#include "numeric/fractiles.h"

namespace {

// Checks sorting by pointer and the statistics that build on it. SortValidValues leaves the data
// in place and returns pointers into it, valid values first, so the fractile, weight and rank
// functions take that pointer array together with the valid count, and the data must outlive the
// pointers. The routines that work without a prior sort are held to the same results as the sorted
// path. Ranges are given by their first and last entry, both included.
const double NA = MissingValue;

TEST(SortValidValues, ValidThenMissingThenMaskOff) {
    // Entries 1..6 (index 0 unused), mask off at entry 6.
    const double values[] = {0, 3, NA, 1, 3, 2, 5};
    // The mask is indexed by entry number like the values, so its first element is unused too.
    const std::int32_t mask[] = {1, 1, 1, 1, 1, 1, 0};
    std::int64_t maskOn = -1, valid = -1;
    const auto p = SortValidValues(values, 1, 6, mask, true, &maskOn, &valid);
    // Five entries pass the mask, and entry 2 is missing, which leaves four valid.
    EXPECT_EQ(maskOn, 5);
    EXPECT_EQ(valid, 4);
    ASSERT_EQ(p.size(), 6u);
    // Subtracting the start of the array turns each pointer back into its entry number.
    const std::vector<std::ptrdiff_t> entries = {p[0] - values, p[1] - values, p[2] - values,
                                                 p[3] - values, p[4] - values, p[5] - values};
    EXPECT_EQ(entries, (std::vector<std::ptrdiff_t>{3, 5, 1, 4, 2, 6}));
    // Descending: equal values still in entry order.
    const auto d = SortValidValues(values, 1, 6, mask, false, nullptr, nullptr);
    // Reversing the ascending result would put entry 4 before entry 1, so descending order needs
    // its own tie rule.
    EXPECT_EQ(d[0] - values, 1);  // 3 (entry 1)
    EXPECT_EQ(d[1] - values, 4);  // 3 (entry 4)
    EXPECT_EQ(*d[3], 1.0);
    // No mask, work values 0..n-1.
    const double work[] = {2, NA, -1};
    std::int64_t v = 0;
    const auto w = SortValidValues(work, 0, 2, nullptr, true, nullptr, &v);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(*w[0], -1.0);
    EXPECT_TRUE(IsMissingValue(*w[2]));
    // Empty range.
    EXPECT_TRUE(SortValidValues(work, 2, 1, nullptr, true, nullptr, &v).empty());
    EXPECT_EQ(v, 0);
}

TEST(Fractiles, PositionRuleAndEdges) {
    const double s[] = {1, 2, 3, 4};
    const double* p[] = {&s[0], &s[1], &s[2], &s[3]};
    // The position is q times (n - 1): 0.5 * 3 = 1.5, halfway between the sorted values 2 and 3.
    // Likewise 0.25 gives position 0.75 and the value 1.75.
    EXPECT_EQ(FractileSorted(p, 4, 0.5), 2.5);
    EXPECT_EQ(FractileSorted(p, 4, 0.0), 1.0);
    EXPECT_EQ(FractileSorted(p, 4, 1.0), 4.0);
    EXPECT_NEAR(FractileSorted(p, 4, 0.25), 1.75, 1e-9);
    EXPECT_NEAR(FractileSorted(p, 4, 1.0 / 3.0), 2.0, 1e-9);  // position 1 exactly: no interpolation
    EXPECT_TRUE(IsMissingValue(FractileSorted(p, 0, 0.5)));
    EXPECT_TRUE(IsMissingValue(FractileSorted(p, 4, NA)));
    // Selection gives the same numbers as sorting.
    const double byEntry[] = {0, 4, NA, 1, 3, 2};
    const std::int32_t mask[] = {1, 1, 1, 1, 1, 1};
    // Entries 1 to 5 hold 4, missing, 1, 3 and 2, so their valid values match the sorted array s.
    for (double q : {0.0, 0.1, 0.5, 0.75, 1.0})
        EXPECT_EQ(FractileOfRange(byEntry, nullptr, 1, 5, mask, q), FractileSorted(p, 4, q)) << q;
    // The range holds only entry 2, which is missing, so no value is left to select.
    EXPECT_TRUE(IsMissingValue(FractileOfRange(byEntry, nullptr, 2, 2, nullptr, 0.5)));
}

// Selection gives, bit for bit, the fractiles of the stable sort: for ties, for zeros of
// both signs (the sort keeps them in entry order, so the sign shown is that of the zero
// at the rank), for one and two values and for a fraction that is missing.
TEST(Fractiles, SelectionGivesTheFractilesOfTheSort) {
    // The fractions are deliberately out of order and one is missing: each result must land in the
    // slot of its own fraction.
    const std::vector<double> q = {0.0, 1.0, 0.01, 0.99, 0.05, 0.95, 0.10, 0.90, 0.25, 0.75, 0.5, 0.3333, MissingValue};
    std::vector<double> large;
    // 7919 and 1013 have no common factor, so the 1001 values are all different, in scrambled
    // order, and lie between -500 and 512.
    for (int i = 0; i < 1001; ++i) large.push_back(std::fmod(i * 7919.0, 1013.0) - 500.0);
    const std::vector<std::vector<double>> cases = {
        {5.0},
        {2.0, -1.0},
        {3.0, 1.0, 2.0, 2.0, 2.0, 5.0, 1.0},
        {0.0, -0.0, 1.0, -1.0, -0.0, 0.0, 0.0, -2.0},
        {-0.0, 0.0, -0.0, 0.0},
        large,
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const std::vector<double>& x = cases[c];
        const auto v = static_cast<std::int64_t>(x.size());
        std::int64_t valid = 0;
        const auto sorted = SortValidValues(x.data(), 0, v - 1, nullptr, true, nullptr, &valid);
        std::vector<double> out(q.size());
        SelectFractiles(x.data(), v, q.data(), q.size(), out.data());
        for (std::size_t i = 0; i < q.size(); ++i) {
            const double want = FractileSorted(sorted.data(), valid, q[i]);
            // Equality treats 0.0 and -0.0 as the same, so the sign has to be compared separately.
            EXPECT_EQ(std::signbit(out[i]), std::signbit(want)) << "case " << c << " q " << q[i];
            if (IsValidValue(want)) EXPECT_EQ(out[i], want) << "case " << c << " q " << q[i];
            else EXPECT_FALSE(IsValidValue(out[i])) << "case " << c << " q " << q[i];
        }
    }
}

TEST(Fractiles, NistMedianOfMichelson) {
    // The NIST univariate data set Michelso: 100 values; the median from a full sort.
    const std::string path = std::string(VOSK_NIST_DATA) + "/univ/Michelso.txt";
    std::ifstream in(path);
    ASSERT_TRUE(in) << "NIST data not found at " << path;
    std::vector<double> values;
    std::string line;
    bool data = false;
    while (std::getline(in, line)) {
        // Everything up to and including the line with "Data:" is header text and is skipped.
        if (line.find("Data:") != std::string::npos) {
            data = true;
            continue;
        }
        if (!data) continue;
        std::istringstream ss(line);
        double v;
        // Takes the first number on a line; a blank line yields none and is passed over.
        if (ss >> v) values.push_back(v);
    }
    ASSERT_EQ(values.size(), 100u);
    std::int64_t valid = 0;
    const auto p = SortValidValues(values.data(), 0, 99, nullptr, true, nullptr, &valid);
    std::vector<double> sorted(values);
    std::sort(sorted.begin(), sorted.end());
    // With 100 values the median sits at position 49.5, the mean of the sorted elements 49 and 50.
    EXPECT_EQ(FractileSorted(p.data(), valid, 0.5), 0.5 * (sorted[49] + sorted[50]));
    EXPECT_EQ(FractileOfRange(values.data(), nullptr, 0, 99, nullptr, 0.5), 0.5 * (sorted[49] + sorted[50]));
}

TEST(WeightedFractiles, SharesAndSearch) {
    const double values[] = {5, 1, 3, 2};
    const double weights[] = {1, 1, 2, 4};
    std::int64_t v = 0;
    const auto p = SortValidValues(values, 0, 3, nullptr, true, nullptr, &v);  // 1 2 3 5
    std::vector<double> shares(4);
    // The weights stay in entry order while the shares follow the sorted order: 1, 2, 3 and 5
    // carry 1, 4, 2 and 1 of a total of 8.
    CumulativeWeightShares(p.data(), values, weights, shares.data(), v);
    EXPECT_NEAR(shares[0], 1.0 / 8, 1e-15);  // weight of 1
    EXPECT_NEAR(shares[1], 5.0 / 8, 1e-15);  // + weight of 2
    // The last share must be exactly 1, so that a fraction of 1.0 still finds a value.
    EXPECT_EQ(shares[3], 1.0);
    EXPECT_EQ(WeightedFractileSorted(p.data(), shares.data(), v, 0.1), 1.0);
    EXPECT_EQ(WeightedFractileSorted(p.data(), shares.data(), v, 0.5), 2.0);
    // A fraction equal to a share selects that share's own value. There is no interpolation: 0.7
    // lies between 5/8 and 7/8 and gives 3.
    EXPECT_EQ(WeightedFractileSorted(p.data(), shares.data(), v, 0.625), 2.0);
    EXPECT_EQ(WeightedFractileSorted(p.data(), shares.data(), v, 0.7), 3.0);
    EXPECT_EQ(WeightedFractileSorted(p.data(), shares.data(), v, 1.0), 5.0);
    EXPECT_TRUE(IsMissingValue(WeightedFractileSorted(p.data(), shares.data(), 0, 0.5)));
}

TEST(MidRanks, TiesShareTheMeanPosition) {
    const double values[] = {5, 1, 5, NA};
    std::int64_t v = 0;
    const auto p = SortValidValues(values, 0, 3, nullptr, true, nullptr, &v);
    double ranks[4] = {0, 0, 0, 0};
    AssignMidRanks(p.data(), ranks, values, 4, v);
    // The two fives take positions 2 and 3 and share the mean 2.5; ranks are stored by entry, not
    // in sorted order.
    EXPECT_EQ(ranks[0], 2.5);
    EXPECT_EQ(ranks[1], 1.0);
    EXPECT_EQ(ranks[2], 2.5);
    EXPECT_TRUE(IsMissingValue(ranks[3]));
}

TEST(SortRows, KeysInOrderWithDirectionAndSkips) {
    // 4 x 2, column-major: column 1 = (1, 2, 3, 4), column 2 = (7, 5, 7, 5).
    const double data[] = {1, 2, 3, 4, 7, 5, 7, 5};
    // Keys are column numbers from 1, a minus sign means descending, and column 3 is skipped
    // because there are only two.
    const std::int64_t keys[] = {2, -1, 3};
    // Rows count from 0: column 2 puts rows 1 and 3 (value 5) first, then column 1 descending
    // places 3 before 1 and 2 before 0.
    EXPECT_EQ(SortRowsByKeys(data, 4, 2, 3, keys), (std::vector<std::int64_t>{3, 1, 2, 0}));
    const std::int64_t none[] = {5};
    // With no usable key the rows keep their original order.
    EXPECT_EQ(SortRowsByKeys(data, 4, 2, 1, none), (std::vector<std::int64_t>{0, 1, 2, 3}));
    // Missing values compare equal: the sort still terminates and keeps the valid order.
    const double withNa[] = {3, NA, 1, 2};
    const std::int64_t k1[] = {1};
    const auto order = SortRowsByKeys(withNa, 4, 1, 1, k1);
    ASSERT_EQ(order.size(), 4u);
    // Only a complete set of rows is required here, each appearing once; the exact order is left
    // open.
    std::vector<bool> seen(4, false);
    for (auto r : order) seen[r] = true;
    EXPECT_EQ(seen, std::vector<bool>(4, true));
}

TEST(RobustScale, MedianAbsoluteValue) {
    const double values[] = {-3, 1, NA, 2, -10};
    // The absolute valid values 1, 2, 3 and 10 have the median 2.5. No centre is subtracted first,
    // and the factor equals 1 / 0.6745.
    EXPECT_NEAR(RobustScaleMad(values, nullptr, 0, 4, nullptr), 2.5 * 1.4825796886582654, 1e-15);
    std::vector<double> scratch(5);
    // Uses a buffer supplied by the caller and only entries 0 and 1, whose absolute values 3 and 1
    // have the median 2.
    EXPECT_NEAR(RobustScaleMad(values, scratch.data(), 0, 1, nullptr), 2.0 * 1.4825796886582654, 1e-15);
}

}  // namespace
