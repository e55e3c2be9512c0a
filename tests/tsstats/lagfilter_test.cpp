// Lag filters: the builders against published weights and their defining properties, the
// appliers at the ends of the data, and the Hodrick-Prescott trend and fractional
// differences against statsmodels and R (lagfilter_reference.py, lagfilter_reference.R).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/missing.h"
#include "tsstats/lagfilter.h"

namespace {

using Values = std::vector<double>;

Values Reference(const std::string& name) {
    std::ifstream in(std::string(VOSK_TSSTATS_DATA) + "/lagfilter_reference.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string key, word;
        s >> key;
        if (key != name) continue;
        Values v;
        while (s >> word) v.push_back(word == "NA" ? MissingValue : std::stod(word));
        return v;
    }
    ADD_FAILURE() << name;
    return {};
}

// An entry array over 1..n holding the values.
struct Series {
    Values data;
    EntryArray<double> Array() { return EntryArray<double>(data.data(), 1, static_cast<Entry>(data.size())); }
};

EntryRange Range(Entry start, Entry end) {
    EntryRange r;
    r.start = start;
    r.end = end;
    return r;
}

// The published Henderson averages (half from the centre outwards, five decimals).
TEST(LagFilterBuilders, HendersonWeightsMatchPublishedTables) {
    const std::map<int, Values> tables = {
        {9, {0.33114, 0.26656, 0.11847, -0.00987, -0.04072}},
        {13, {0.24006, 0.21434, 0.14736, 0.06549, 0.00000, -0.02786, -0.01935}},
        {23, {0.14406, 0.13832, 0.12195, 0.09740, 0.06830, 0.03893, 0.01343, -0.00495, -0.01453, -0.01569, -0.01092,
              -0.00428}},
    };
    for (const auto& [n, half] : tables) {
        SCOPED_TRACE(n);
        const LagFilter f = HendersonWeights(n);
        ASSERT_EQ(f.Count(), n);
        EXPECT_EQ(f.lowestLag, -(n - 1) / 2);
        EXPECT_EQ(f.highestLag, (n - 1) / 2);
        double sum = 0.0;
        for (std::int64_t i = 0; i < n; ++i) {
            const Entry lag = f.lags[static_cast<std::size_t>(i)];
            EXPECT_NEAR(f.weights[static_cast<std::size_t>(i)], half[static_cast<std::size_t>(std::abs(lag))], 5e-6) << lag;
            sum += f.weights[static_cast<std::size_t>(i)];
        }
        EXPECT_NEAR(sum, 1.0, 1e-12);
    }
}

TEST(LagFilterBuilders, TermsOfDifferenceAndAverageFilters) {
    struct Case {
        const char* what;
        LagFilter filter;
        std::vector<Entry> lags;
        Values weights;
    };
    const Case cases[] = {
        {"(1-L)(1-L^12)", BuildDifferenceFilter(1, 1, 12), {0, 12, 1, 13}, {1, -1, -1, 1}},
        {"(1-L)^2", BuildDifferenceFilter(2, 0, 4), {0, 1, 2}, {1, -2, 1}},
        {"none", BuildDifferenceFilter(0, 0, 4), {0}, {1}},
        {"2x4", CentredMovingAverage(4, 1), {-2, -1, 0, 1, 2}, {0.125, 0.25, 0.25, 0.25, 0.125}},
        {"3x3", CentredMovingAverage(3, 3), {-2, -1, 0, 1, 2}, {1.0 / 9, 2.0 / 9, 3.0 / 9, 2.0 / 9, 1.0 / 9}},
        {"one-sided", OneSidedAverage(3), {0, 1, 2}, {1.0 / 3, 1.0 / 3, 1.0 / 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.filter.lags, c.lags);
        ASSERT_EQ(c.filter.weights.size(), c.weights.size());
        for (std::size_t i = 0; i < c.weights.size(); ++i) EXPECT_NEAR(c.filter.weights[i], c.weights[i], 1e-15);
    }
    const LagFilter d = BuildDifferenceFilter(1, 1, 12);
    EXPECT_EQ(d.lowestLag, 0);
    EXPECT_EQ(d.highestLag, 13);
    // Spencer's averages keep a constant (and, being cubic-preserving, a line).
    for (int n : {15, 21}) {
        const LagFilter s = SpencerWeights(n);
        Series x{Values(60)};
        for (std::size_t i = 0; i < x.data.size(); ++i) x.data[i] = 3.0 + 0.5 * static_cast<double>(i);
        Series y{Values(60, 0.0)};
        ApplyLagFilter(x.Array(), y.Array(), Range(11, 50), s, nullptr);
        for (Entry t = 11; t <= 50; ++t) EXPECT_NEAR(y.data[static_cast<std::size_t>(t - 1)], x.data[static_cast<std::size_t>(t - 1)], 1e-12) << n;
    }
}

// The 2 x 12 centred average against R's stats::filter.
TEST(LagFilterAppliers, CentredTwelveMonthAverageMatchesR) {
    Series x{Reference("x")};
    const Values want = Reference("ma2x12");
    Series y{Values(x.data.size(), 0.0)};
    const LagFilter f = CentredMovingAverage(12, 1);
    ApplyLagFilter(x.Array(), y.Array(), Range(7, 114), f, nullptr);
    for (Entry t = 7; t <= 114; ++t) EXPECT_NEAR(y.data[static_cast<std::size_t>(t - 1)], want[static_cast<std::size_t>(t - 1)], 1e-10) << t;
}

// A centred three-term average at the first entry of the range, by the treatment of the
// term that falls outside it.
TEST(LagFilterAppliers, EndsOfTheRangeByMode) {
    Series x{{4.0, 7.0, 1.0, 2.0}};
    LagFilter f;
    f.Add(-1, 1.0 / 3);
    f.Add(0, 1.0 / 3);
    f.Add(1, 1.0 / 3);
    struct Case {
        MissingTermMode mode;
        double first;
    };
    for (const Case c : {Case{MissingTermMode::Drop, (4.0 + 7.0) / 3}, Case{MissingTermMode::Rescale, (4.0 + 7.0) / 2},
                         Case{MissingTermMode::Nearest, 2.0 / 3 * 4.0 + 7.0 / 3}}) {
        Series y{Values(4, 0.0)};
        ApplyFilterWithMissing(x.Array(), y.Array(), Range(1, 4), f, nullptr, c.mode, 3.5);
        EXPECT_NEAR(y.data[0], c.first, 1e-14) << static_cast<int>(c.mode);
        EXPECT_NEAR(y.data[1], 4.0, 1e-14);
    }
    // Minimum-revision weights still sum to one: a constant is kept at the ends.
    Series flat{{5.0, 5.0, 5.0, 5.0}};
    Series y{Values(4, 0.0)};
    ApplyFilterWithMissing(flat.Array(), y.Array(), Range(1, 4), f, nullptr, MissingTermMode::MinimumRevision, 3.5);
    for (double v : y.data) EXPECT_NEAR(v, 5.0, 1e-12);
    // The strict applier gives a missing value wherever a term is missing.
    Series gap{{1.0, MissingValue, 3.0, 4.0}};
    ApplyLagFilter(gap.Array(), y.Array(), Range(2, 3), f, nullptr);
    EXPECT_FALSE(IsValidValue(y.data[1]));
    EXPECT_FALSE(IsValidValue(y.data[2]));
}

// A lag into the previous individual of a panel gives a missing value.
TEST(LagFilterAppliers, PanelLagsStayInTheirIndividual) {
    CalendarInfo panel;
    panel.panelKind = kPanelIndividuals;
    panel.entriesPerIndividual = 4;
    Series x{Values(12)};
    for (std::size_t i = 0; i < 12; ++i) x.data[i] = static_cast<double>(i + 1);
    Series y{Values(12, 0.0)};
    ApplyLagFilter(x.Array(), y.Array(), Range(2, 12), BuildDifferenceFilter(1, 0, 1), &panel);
    for (Entry t = 2; t <= 12; ++t) {
        const double v = y.data[static_cast<std::size_t>(t - 1)];
        if ((t - 1) % 4 == 0) EXPECT_FALSE(IsValidValue(v)) << t;
        else EXPECT_EQ(v, 1.0) << t;
    }
}

TEST(LagFilterSmoothers, HodrickPrescottTrendMatchesStatsmodels) {
    Series x{Reference("x")};
    const Values want = Reference("hp1600");
    Series y{Values(x.data.size(), 0.0)};
    ASSERT_TRUE(HodrickPrescottFilter(x.Array(), y.Array(), Range(1, 120), 1600.0));
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(y.data[i], want[i], 1e-7 * std::fabs(want[i])) << i;
}

// (1 - L)^0.5 through the FFT against the direct sum of the fractional weights, on a
// series with a level (the weights must not wrap around from the end of the data to its
// start), and with a presample of pad values.
TEST(LagFilterSmoothers, FractionalDifferenceMatchesTheWeightRecursion) {
    Series x{Reference("x")};
    x.data.resize(100);
    const Values want = Reference("frac05");
    Series y{Values(100, 0.0)};
    FractionalDifference(x.Array(), y.Array(), Range(1, 100), 0.5, 0.0);
    for (std::size_t i = 0; i < 100; ++i) EXPECT_NEAR(y.data[i], want[i], 1e-9 * std::fabs(want[i])) << i;
    // A pad of c before the range is the same as c subtracted from the data: (1 - L)^d
    // annihilates a constant.
    Series shifted{x.data};
    for (double& v : shifted.data) v -= 7.0;
    Series z{Values(100, 0.0)};
    FractionalDifference(x.Array(), y.Array(), Range(1, 100), 0.5, 7.0);
    FractionalDifference(shifted.Array(), z.Array(), Range(1, 100), 0.5, 0.0);
    for (std::size_t i = 0; i < 100; ++i) EXPECT_NEAR(y.data[i], z.data[i], 1e-9) << i;
    // Order 0 copies.
    FractionalDifference(x.Array(), y.Array(), Range(1, 100), 0.0, 0.0);
    EXPECT_EQ(y.data, x.data);
}

}  // namespace
