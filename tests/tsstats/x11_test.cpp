// X-11 seasonal adjustment: the Henderson and Musgrave weights against the published
// tables and against the solution of the revision problem that defines them (R,
// x11_reference.R), the seasonal moving averages, the decomposition of synthetic series in
// every mode, the seasonality tests against R's anova and kruskal.test, the extreme-value
// weights of planted irregulars, the calendar regressors against Python's calendar and
// dateutil (x11_calendar.py), a planted trading-day effect, and the tables each print
// level shows.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/missing.h"
#include "tsstats/x11.h"
#include "tests/common/calendars.h"
#include "tests/common/reference_files.h"
#include "tests/common/captured_output.h"

namespace {

using Values = std::vector<double>;

const std::map<std::string, Values>& RReference() {
    static const std::map<std::string, Values> values =
        testsupport::ReadReferenceValues(std::string(VOSK_TSSTATS_DATA) + "/x11_reference.txt");
    return values;
}
const Values& Ref(const std::string& name) {
    static const Values none;
    const auto it = RReference().find(name);
    EXPECT_NE(it, RReference().end()) << name;
    return it == RReference().end() ? none : it->second;
}

// The lines of x11_calendar.txt that begin with the key, split into numbers.
std::vector<Values> CalendarLines(const std::string& key) {
    std::vector<Values> out;
    std::ifstream in(std::string(VOSK_TSSTATS_DATA) + "/x11_calendar.txt");
    std::string line, word;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        s >> word;
        if (word != key) continue;
        Values v;
        double x;
        while (s >> x) v.push_back(x);
        out.push_back(v);
    }
    EXPECT_FALSE(out.empty()) << key;
    return out;
}

x11::Run MakeRun(int p, int year, int period, long length, int mode = x11::kMultiplicative) {
    x11::Run run;
    run.mode = mode;
    run.critical = MissingValue;
    run.Prepare(PeriodsPerYear(p, year, period), 1, length, 0);
    return run;
}

double RowSum(const Values& v) {
    double s = 0.0;
    for (double x : v) s += x;
    return s;
}

TEST(X11Filters, HendersonWeightsMatchPublishedTables) {
    // Published Henderson weights (half of each symmetric filter, outermost first).
    const std::map<int, Values> symmetric = {
        {5, {-0.07343, 0.29371, 0.55944}},
        {7, {-0.05874, 0.05874, 0.29371, 0.41259}},
        {9, {-0.04072, -0.00987, 0.11847, 0.26656, 0.33114}},
        {13, {-0.01935, -0.02786, 0.00000, 0.06549, 0.14736, 0.21434, 0.24006}},
        {23, {-0.00428, -0.01092, -0.01569, -0.01453, -0.00495, 0.01343, 0.03893, 0.06830, 0.09740, 0.12195,
              0.13832, 0.14406}},
    };
    for (const auto& [n, half] : symmetric) {
        const Values w = x11::HendersonSymmetric(n);
        ASSERT_EQ(w.size(), static_cast<std::size_t>(n));
        for (std::size_t k = 0; k < half.size(); ++k) {
            EXPECT_NEAR(w[k], half[k], 5e-6) << n << " weight " << k;
            EXPECT_NEAR(w[w.size() - 1 - k], half[k], 5e-6) << n << " weight " << k << " from the end";
        }
        EXPECT_NEAR(RowSum(w), 1.0, 1e-14) << n;
    }
    // Published Musgrave end weights of the 13-term filter for I/C = 3.5, oldest value
    // first, the last weight on the point being estimated's newest neighbour.
    const std::vector<Values> ends13 = {
        {-0.09186, -0.05811, 0.01202, 0.11977, 0.24390, 0.35315, 0.42113},
        {-0.04271, -0.03863, 0.00182, 0.07990, 0.17436, 0.25392, 0.29223, 0.27910},
        {-0.01603, -0.02487, 0.00267, 0.06784, 0.14939, 0.21605, 0.24144, 0.21540, 0.14810},
        {-0.00813, -0.02019, 0.00413, 0.06608, 0.14441, 0.20784, 0.23002, 0.20076, 0.13024, 0.04483},
        {-0.01099, -0.02204, 0.00330, 0.06626, 0.14559, 0.21004, 0.23324, 0.20498, 0.13547, 0.05108, -0.01694},
        {-0.01643, -0.02577, 0.00127, 0.06594, 0.14698, 0.21314, 0.23803, 0.21149, 0.14368, 0.06099, -0.00532,
         -0.03401},
    };
    const x11::EndFilter f = x11::HendersonFilter(13, 3.5);
    ASSERT_EQ(f.endRows.size(), ends13.size());
    for (std::size_t i = 0; i < ends13.size(); ++i) {
        const Values& row = f.endRows[i];  // weight k on the value k places in from the end
        ASSERT_EQ(row.size(), ends13[i].size()) << "row " << i;
        for (std::size_t k = 0; k < row.size(); ++k)
            EXPECT_NEAR(row[k], ends13[i][row.size() - 1 - k], 5e-6) << "row " << i << " weight " << k;
    }
}

TEST(X11Filters, EndRowsSolveTheRevisionProblem) {
    const struct {
        int n;
        double ratio;
        int firstLength;  // length of end row 0
    } cases[] = {{13, 3.5, 7}, {9, 1.0, 5}, {23, 4.5, 12}, {5, 0.001, 3}, {7, 4.5, 3}};
    for (const auto& c : cases) {
        const x11::EndFilter f = x11::HendersonFilter(c.n, c.ratio);
        ASSERT_EQ(f.endRows.size(), static_cast<std::size_t>((c.n - 1) / 2)) << c.n;
        for (std::size_t i = 0; i < f.endRows.size(); ++i) {
            const int m = c.firstLength + static_cast<int>(i);
            const Values& expected = Ref("musgrave." + std::to_string(c.n) + "." + std::to_string(m));
            const Values& row = f.endRows[i];
            ASSERT_EQ(row.size(), expected.size()) << c.n << " row " << i;
            for (std::size_t k = 0; k < row.size(); ++k)
                EXPECT_NEAR(row[k], expected[row.size() - 1 - k], 1e-10) << c.n << " row " << i << " weight " << k;
            EXPECT_NEAR(RowSum(row), 1.0, 1e-13) << c.n << " row " << i;
        }
    }
}

TEST(X11Filters, SeasonalAveragesReachInwardFromEachEnd) {
    // Every row of the seasonal tables sums to 1; applied to five values the rows reach in
    // from the nearer end, and the five-value 3x5 form averages the middle value's five.
    const x11::EndFilter filters[] = {x11::SeasonalFilter3x3(), x11::SeasonalFilter3x5(), x11::SeasonalFilter3x5Short()};
    for (const x11::EndFilter& f : filters) {
        EXPECT_NEAR(RowSum(f.central), 1.0, 1e-15);
        for (const Values& row : f.endRows) EXPECT_NEAR(RowSum(row), 1.0, 1e-15);
    }
    const double x[5] = {1, 2, 3, 4, 8};
    const struct {
        const x11::EndFilter& f;
        double expected[5];
    } cases[] = {
        {filters[0], {(11 + 22 + 15) / 27.0, (7 + 20 + 21 + 12) / 27.0, (1 + 4 + 9 + 8 + 8) / 9.0,
                      (56 + 40 + 21 + 6) / 27.0, (88 + 44 + 15) / 27.0}},
        {filters[2], {(17 + 34 + 51 + 36) / 60.0, (15 + 30 + 45 + 44 + 32) / 60.0, 18 / 5.0,
                      (120 + 60 + 45 + 22 + 4) / 60.0, (136 + 68 + 51 + 18) / 60.0}},
    };
    for (const auto& c : cases) {
        double y[5];
        x11::ApplyEndFilter(c.f, x, y, 5, false);
        for (int i = 0; i < 5; ++i) EXPECT_NEAR(y[i], c.expected[i], 1e-14) << i;
    }
}

TEST(X11Filters, ShortSpansGetStablePeriodMeans) {
    // Four years: each period's factor is its mean, less the mean of the twelve.
    x11::Run run = MakeRun(12, 1990, 1, 48, x11::kAdditive);
    Values si(48), sf(48, 0.0);
    double means[12] = {}, grand = 0.0;
    for (long t = 0; t < 48; ++t) {
        si[t] = std::sin(0.5 * t) + 0.1 * (t % 7);
        means[t % 12] += si[t] / 4.0;
    }
    for (double m : means) grand += m / 12.0;
    x11::SeasonalFactors(run, si, sf, 0, 47, true);
    for (long t = 0; t < 48; ++t) EXPECT_NEAR(sf[t], means[t % 12] - grand, 1e-13) << t;
}

// A trend and a fixed seasonal pattern, without noise, over ten years.
struct Synthetic {
    int mode;
    Values trend, pattern, data;
};

Synthetic MakeSynthetic(int mode, int p) {
    Synthetic s{mode, {}, {}, {}};
    const long n = 10L * p;
    const bool additive = mode == x11::kAdditive;
    for (long t = 0; t < n; ++t) {
        const double phase = 2.0 * M_PI * static_cast<double>(t % p) / p;
        const double trend = 100.0 + 0.3 * t;
        const double pattern = additive ? 8.0 * std::sin(phase) + 2.0 * std::cos(2.0 * phase)
                                        : 1.0 + 0.08 * std::sin(phase) + 0.02 * std::cos(2.0 * phase);
        s.trend.push_back(trend);
        s.pattern.push_back(pattern);
        s.data.push_back(additive ? trend + pattern : trend * pattern);
    }
    return s;
}

TEST(X11Decomposition, TrendTimesPatternIsRecoveredInEveryMode) {
    const struct {
        int mode, p;
    } cases[] = {{x11::kMultiplicative, 12}, {x11::kAdditive, 12}, {x11::kLogAdditive, 12},
                 {x11::kPseudoAdditive, 12}, {x11::kMultiplicative, 4}};
    for (const auto& c : cases) {
        const Synthetic s = MakeSynthetic(c.mode, c.p);
        const long n = static_cast<long>(s.data.size());
        x11::Run run = MakeRun(c.p, 1990, 1, n, c.mode);
        for (long t = 0; t < n; ++t) run.O[t] = c.mode == x11::kLogAdditive ? std::log(s.data[t]) : s.data[t];
        x11::X11Passes(run);
        const bool additive = c.mode == x11::kAdditive;
        // The additive pattern is in units of the series (about 100): its tolerance too.
        // Log-additive factors have a geometric mean of 1 over the year.
        const double tolerance = additive ? 0.1 : 1e-3;
        double level = 1.0;
        if (c.mode == x11::kLogAdditive) {
            double logs = 0.0;
            for (long t = 0; t < c.p; ++t) logs += std::log(s.pattern[t]) / c.p;
            level = std::exp(logs);
        }
        for (long t = 2L * c.p; t < n - 2L * c.p; ++t) {
            EXPECT_NEAR(run.SF[t], s.pattern[t] / level, tolerance) << "D10, mode " << c.mode << " entry " << t;
            EXPECT_NEAR(run.CF[t], s.pattern[t] / level, tolerance) << "D16, mode " << c.mode << " entry " << t;
        }
        for (long t = 0; t < n; ++t) {
            EXPECT_NEAR(run.SA[t] / s.trend[t], 1.0, 5e-3) << "D11, mode " << c.mode << " entry " << t;
            EXPECT_NEAR(run.TC[t] / s.trend[t], 1.0, 5e-3) << "D12, mode " << c.mode << " entry " << t;
        }
        EXPECT_EQ(run.mode, additive ? x11::kAdditive : c.mode == x11::kPseudoAdditive ? x11::kPseudoAdditive
                                                                                         : x11::kMultiplicative);
    }
}

void ExpectVarianceTest(const x11::VarianceTest& v, const Values& r, const char* what) {
    ASSERT_TRUE(v.computed) << what;
    ASSERT_EQ(r.size(), 4u) << what;
    EXPECT_NEAR(v.between, r[0], 1e-12 * (1 + r[0])) << what;
    EXPECT_NEAR(v.residual, r[1], 1e-12 * (1 + r[1])) << what;
    EXPECT_NEAR(v.f, r[2], 1e-9 * r[2]) << what;
    EXPECT_NEAR(v.signif, r[3], 1e-9 * r[3] + 1e-15) << what;
}

TEST(X11Tests, SeasonalityTestsMatchR) {
    const Values& si = Ref("si");
    const long n = static_cast<long>(si.size());
    x11::Run run = MakeRun(12, 1990, 1, n);
    ExpectVarianceTest(x11::StableSeasonality(run, si, 0, n - 1, false), Ref("stable"), "stable");
    ExpectVarianceTest(x11::StableSeasonality(run, si, 0, n - 1, true), Ref("stable.diff"), "stable, differenced");
    ExpectVarianceTest(x11::MovingSeasonality(run, si, 0, n - 1), Ref("moving"), "moving");
    const x11::KruskalWallis kw = x11::KruskalWallisTest(run, si, 0, n - 1);
    ASSERT_TRUE(kw.computed);
    EXPECT_EQ(kw.df, 11);
    EXPECT_NEAR(kw.h, Ref("kw")[0], 1e-10);
    EXPECT_NEAR(kw.signif, Ref("kw")[1], 1e-9 * Ref("kw")[1]);

    // Moving seasonality takes the complete calendar years only: a range from March of the
    // first year to October of the last gives the same test as the seven years between.
    x11::Run shifted = MakeRun(12, 1990, 1, n);
    const x11::VarianceTest inner = x11::MovingSeasonality(shifted, si, 2, n - 3);
    ASSERT_TRUE(inner.computed);
    EXPECT_EQ(inner.dfBetween, 6);
    EXPECT_EQ(inner.dfResidual, 6 * 11);
}

TEST(X11ExtremeWeights, PlantedIrregularsGetGraduatedWeights) {
    // Five years (one sigma window): 58 irregulars of +-d around 1, one planted at 3 sigma
    // and one at 2 sigma of the second round (whose sigma leaves out the first). Limits
    // 1.5 and 2.5: weights 0 and (2.5 - 2) / (2.5 - 1.5) = 0.5, all others 1.
    const double d = 0.01, base = 58 * d * d;
    const double b2 = 4.0 * base / 55.0;  // b^2 = 4 (base + b^2) / 59
    const double sigma2 = std::sqrt((base + b2) / 59.0);
    x11::Run run = MakeRun(12, 1990, 1, 60);
    Values ir(60), wt(60);
    for (long t = 0; t < 60; ++t) ir[t] = 1.0 + (t % 2 ? d : -d);
    ir[17] = 1.0 + 3.0 * sigma2;
    ir[40] = 1.0 - std::sqrt(b2);
    x11::ExtremeWeights(run, ir, wt, 0, 59);
    for (long t = 0; t < 60; ++t) {
        const double expected = t == 17 ? 0.0 : t == 40 ? 0.5 : 1.0;
        EXPECT_NEAR(wt[t], expected, 1e-12) << t;
    }
    run.graduate = false;
    x11::ExtremeWeights(run, ir, wt, 0, 59);
    for (long t = 0; t < 60; ++t) EXPECT_EQ(wt[t], 1.0) << t;
}

TEST(X11ExtremeWeights, LongSpansUseMovingFiveYearWindows) {
    // Ten years of +-d, and years 1-3 four times as noisy: a 2.2 d value in year 9 is
    // graduated by the sigma of the last five years, where the same value in year 1 is not.
    x11::Run run = MakeRun(12, 1990, 1, 120);
    Values ir(120), wt(120);
    const double d = 0.01;
    for (long t = 0; t < 120; ++t) ir[t] = 1.0 + (t % 2 ? 1 : -1) * (t < 36 ? 4 * d : d);
    ir[12] = 1.0 + 2.2 * d;
    ir[110] = 1.0 + 2.2 * d;
    x11::ExtremeWeights(run, ir, wt, 0, 119);
    EXPECT_EQ(wt[12], 1.0);
    const double f = 2.2 / std::sqrt((59.0 + 2.2 * 2.2) / 60.0);
    EXPECT_NEAR(wt[110], (2.5 - f) / (2.5 - 1.5), 1e-12);
}

TEST(X11Calendar, TradingDayCountsMatchPythonCalendar) {
    const std::vector<Values> lines = CalendarLines("td");
    x11::Run run = MakeRun(12, 1996, 1, static_cast<long>(lines.size()));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Values& v = lines[i];
        ASSERT_EQ(v.size(), 10u);
        EXPECT_EQ(run.Year(static_cast<long>(i)), static_cast<std::int64_t>(v[0]));
        EXPECT_EQ(run.Period(static_cast<long>(i)), static_cast<int>(v[1]));
        std::int64_t counts[7];
        EXPECT_EQ(x11::DayCounts(run, static_cast<long>(i), counts), static_cast<std::int64_t>(v[9])) << v[0] << ":" << v[1];
        for (int d = 0; d < 7; ++d) EXPECT_EQ(counts[d], static_cast<std::int64_t>(v[2 + d])) << v[0] << ":" << v[1] << " day " << d;
    }
}

TEST(X11Calendar, EasterWindowsMatchDateutil) {
    // Mean shares of February, March and April for the window lengths of the fixture.
    const std::map<int, Values> shares = {{1, {0.0, 0.2350, 0.7650}},
                                          {8, {0.0, 0.3534, 0.6466}},
                                          {21, {0.0, 0.5717, 0.4283}},
                                          {25, {0.0026, 0.6328, 0.3646}}};
    for (const Values& v : CalendarLines("easter")) {
        const int year = static_cast<int>(v[0]), n = static_cast<int>(v[1]);
        const x11::Run run = MakeRun(12, year, 2, 3);
        for (int m = 0; m < 3; ++m)
            EXPECT_NEAR(x11::EasterRegressor(run, m, n), v[2 + m] / n - shares.at(n)[m], 1e-12)
                << year << " window " << n << " month " << m + 2;
    }
    // Easter on 24 March 1940 with a 21-day window: the whole window in March.
    const x11::Run run = MakeRun(12, 1940, 3, 2);
    EXPECT_NEAR(x11::EasterRegressor(run, 0, 21), 1.0 - 0.5717, 1e-12);
    EXPECT_NEAR(x11::EasterRegressor(run, 1, 21), -0.4283, 1e-12);
}

TEST(X11Calendar, HolidaySharesMatchPython) {
    const struct {
        const char* key;
        const char* meanKey;
        double (*share)(std::int64_t, std::int64_t);
        double (*regressor)(const x11::Run&, long, std::int64_t);
        int month, companion;
    } cases[] = {{"labor", "labormean", x11::LaborDayShare, x11::LaborDayRegressor, 9, 8},
                 {"thanks", "thanksmean", x11::ThanksgivingShare, x11::ThanksgivingRegressor, 11, 12}};
    for (const auto& c : cases) {
        std::map<int, double> means;
        for (const Values& v : CalendarLines(c.meanKey)) means[static_cast<int>(v[0])] = v[1];
        for (const Values& v : CalendarLines(c.key)) {
            const int year = static_cast<int>(v[0]), n = static_cast<int>(v[1]);
            EXPECT_NEAR(c.share(year, n), v[2], 1e-15) << c.key << " " << year << " " << n;
            EXPECT_GE(c.share(year, n), 0.0);
            const x11::Run run = MakeRun(12, year, 1, 12);
            EXPECT_NEAR(c.regressor(run, c.month - 1, n), v[2] - means.at(n), 1e-12) << c.key << " " << year;
            EXPECT_NEAR(c.regressor(run, c.companion - 1, n), means.at(n) - v[2], 1e-12) << c.key << " " << year;
        }
    }
}

TEST(X11TradingDay, PlantedDayOfWeekEffectIsEstimated) {
    // Trend x pattern x a trading-day factor (m + sum of b_d (N_d - N_7)) / o: the factors
    // of the regression (C16) reproduce the planted ones, which reach 1% (February) and
    // 0.3% (a month with one more Saturday than Sunday).
    const double b[6] = {0.02, 0.01, 0.0, -0.01, 0.03, -0.04};
    const Synthetic s = MakeSynthetic(x11::kMultiplicative, 12);
    const long n = static_cast<long>(s.data.size());
    x11::Run run = MakeRun(12, 1995, 1, n);
    run.tradingDay = true;
    Values planted(static_cast<std::size_t>(n));
    for (long t = 0; t < n; ++t) {
        std::int64_t counts[7];
        const double m = static_cast<double>(x11::DayCounts(run, t, counts)), o = m >= 30 ? m : 28.25;
        double f = 0.0;
        for (int d = 0; d < 6; ++d) f += b[d] * static_cast<double>(counts[d] - counts[6]);
        planted[t] = (m + f) / o;
        run.O[t] = s.data[t] * planted[t];
    }
    x11::X11Passes(run);
    for (long t = 0; t < n; ++t) EXPECT_NEAR(run.TDF[t], planted[t], 5e-4) << t;
}

using testsupport::CapturedOutput;

TEST(X11Tables, PrintLevelsShowTheirTables) {
    const struct {
        int level;
        bool tradingDay;
        std::set<std::string> tables;
        int tests;  // printed seasonality tests: stable (B and D8), Kruskal-Wallis, moving, residual
    } cases[] = {
        {x11::kPrintNone, true, {}, 0},
        {x11::kPrintShort, false, {"B1", "C17", "D8", "D9", "D10", "D11"}, 5},
        {x11::kPrintShort, true, {"B1", "C16", "C17", "D8", "D9", "D10", "D11"}, 5},
        {x11::kPrintStandard, true, {"B1", "C14", "C16", "C17", "D8", "D9", "D10", "D11", "D12", "D13"}, 5},
    };
    const Synthetic s = MakeSynthetic(x11::kMultiplicative, 12);
    for (const auto& c : cases) {
        x11::Run run = MakeRun(12, 1990, 1, static_cast<long>(s.data.size()));
        run.O = s.data;
        run.O.resize(static_cast<std::size_t>(run.nx), 0.0);
        run.printLevel = c.level;
        run.tradingDay = c.tradingDay;
        CapturedOutput out;
        x11::X11Passes(run);
        const std::string text = out.Text();
        std::set<std::string> tables;
        const std::regex title(R"(^([BCD][0-9]+)\. )");
        std::istringstream lines(text);
        std::string line;
        int tests = 0;
        while (std::getline(lines, line)) {
            std::smatch m;
            if (std::regex_search(line, m, title)) tables.insert(m[1]);
            if (line.find("Seasonality Test") != std::string::npos || line.rfind("KW Statistic", 0) == 0) ++tests;
        }
        EXPECT_EQ(tables, c.tables) << "level " << c.level;
        EXPECT_EQ(tests, c.tests) << "level " << c.level;
    }
    // FULL shows every table of the catalogue that a run with trading days reaches.
    x11::Run run = MakeRun(12, 1990, 1, static_cast<long>(s.data.size()));
    run.O = s.data;
    run.O.resize(static_cast<std::size_t>(run.nx), 0.0);
    run.printLevel = x11::kPrintFull;
    run.tradingDay = true;
    CapturedOutput out;
    x11::X11Passes(run);
    const std::string text = out.Text();
    for (const char* t : {"B1.", "B3.", "B4.", "B9.", "B14.", "B16.", "B20.", "C1.", "C20.", "D1.", "D7.", "D16."})
        EXPECT_NE(("\n" + text).find(std::string("\n") + t), std::string::npos) << t;
    EXPECT_EQ(text.find("\nC8."), std::string::npos);
}

}  // namespace
