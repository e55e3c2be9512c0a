// The quick views: their statistics tables against values computed with R
// (quickstats/quickstats.R from quickstats/series.txt), and the rules of their graphs.
#include <QTest>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "core/missing.h"
#include "regression/report.h"
#include "windows/quickviews.h"

namespace {

// Reads one series per line, its name followed by its values. The map hands the series out in
// order of name, not of the file, so the tests match rows by name. A file that does not open gives
// an empty map.
std::map<std::string, std::vector<double>> FixtureSeries() {
    std::map<std::string, std::vector<double>> out;
    std::ifstream in(VOSK_QUICK_FIXTURES "/series.txt");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string name, word;
        words >> name;
        auto& values = out[name];
        while (words >> word) values.push_back(word == "NA" ? MissingValue : std::stod(word));
    }
    return out;
}

// A word that is neither NA nor a number makes stod throw, which ends the test instead of
// comparing a wrong value.
double Number(const std::string& word) { return word == "NA" ? MissingValue : std::stod(word); }

// The expected lines: kind ("D" or "S"), series, then the rest of the line.
std::vector<std::vector<std::string>> Expected(const std::string& kind) {
    std::vector<std::vector<std::string>> out;
    std::ifstream in(VOSK_QUICK_FIXTURES "/expected.txt");
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string w; words >> w;) fields.push_back(w);
        // Comments and blank lines need no test of their own, since only lines whose first word is
        // the kind are kept, in the order of the file.
        if (!fields.empty() && fields[0] == kind) out.push_back(fields);
    }
    return out;
}

// An expected NA must be matched by a missing value. Otherwise the tolerance is relative for
// numbers above 1 in size and absolute below: 2500 allows 2.5e-8, while 0.001 allows 1e-11.
void ExpectValue(double got, double want, const std::string& what) {
    if (IsMissingValue(want)) {
        EXPECT_TRUE(IsMissingValue(got)) << what << " is " << got;
        return;
    }
    ASSERT_TRUE(IsValidValue(got)) << what;
    EXPECT_NEAR(got, want, 1e-11 * std::max(1.0, std::fabs(want))) << what;
}

// Counts are stored as integers and statistics as reals, so both are brought to double. A cell
// that is not there reads as the missing value.
double CellNumber(const SPREADREPORT& r, std::int64_t row, std::int64_t column) {
    ReportCell c;
    if (!r.GetCell(row, column, c)) return MissingValue;
    return c.kind == kCellInteger ? static_cast<double>(c.integer) : c.real;
}

// Gives an empty string for a cell that is absent or holds no text, which the callers treat as
// having no label.
std::string CellText(const SPREADREPORT& r, std::int64_t row, std::int64_t column) {
    ReportCell c;
    return r.GetCell(row, column, c) && c.kind == kCellText ? std::string(c.text) : std::string();
}

}  // namespace

// One row per series with a valid value, in order: the all-missing series has none, and
// a single value has a "Std Error" (the standard deviation) of 0.
TEST(QuickStatistics, DescriptiveStatisticsAgreeWithR) {
    const auto fixtures = FixtureSeries();
    std::vector<QuickSeries> selected;
    for (const auto& [name, values] : fixtures) selected.push_back({name, values, {}});
    const QuickReport report = DescriptiveStatisticsReport(selected);
    ASSERT_TRUE(report);
    EXPECT_STREQ(report->Title(), "Descriptive Statistics");
    const std::vector<std::string> headers = {"Series", "Obs", "Mean", "Std Error", "Minimum", "Maximum"};
    for (std::size_t c = 0; c < headers.size(); ++c)
        EXPECT_STREQ(report->Attributes(static_cast<std::int64_t>(c))->header, headers[c].c_str());
    // The report's rows are indexed by their series name, because the expected file may list the
    // series in another order.
    std::map<std::string, std::int64_t> rows;
    for (std::int64_t row = 0; row < report->CurrentRow(); ++row) rows[CellText(*report, row, 0)] = row;
    const auto expected = Expected("D");
    EXPECT_EQ(rows.size(), expected.size());
    EXPECT_EQ(rows.count("NONE"), 0u);
    for (const auto& e : expected) {
        ASSERT_EQ(rows.count(e[1]), 1u) << e[1];
        // The expected line starts with the kind and the name, so the value for column c is field
        // c + 1: Obs, column 1, is e[2] and Maximum, column 5, is e[6].
        for (int c = 1; c <= 5; ++c) ExpectValue(CellNumber(*report, rows[e[1]], c), Number(e[c + 1]), e[1] + " " + headers[c]);
    }
    // No series selected gives no report at all, rather than one without rows.
    EXPECT_EQ(DescriptiveStatisticsReport({}), nullptr);
}

// Each series' table: n = 3 shows Skewness but no Kurtosis or Jarque-Bera; a constant
// series (also of values with no exact binary form) shows t and its significance as NA
// and no moments beyond; Missing counts the NAs inside the range; one value has no
// variance.
TEST(QuickStatistics, SeriesStatisticsAgreeWithR) {
    const auto fixtures = FixtureSeries();
    std::map<std::string, std::vector<std::vector<std::string>>> expected;
    for (const auto& e : Expected("S")) expected[e[1]].push_back(e);
    for (const auto& [name, values] : fixtures) {
        // The range is inclusive and counts from 0, so its last entry is the size less one.
        const QuickReport report = SeriesStatisticsReport(name.c_str(), values.data(), 0, static_cast<Entry>(values.size()) - 1);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->Title(), "Statistics: " + name);
        EXPECT_EQ(CellText(*report, 0, 0), "Statistics: " + name);
        // Every label of the table, with its value beside it.
        std::map<std::string, double> shown;
        // Row 0 holds the title, so the labels start in row 1. They stand in two pairs of columns
        // side by side: labels in 0 and 3, their values in 1 and 4.
        for (std::int64_t row = 1; row < report->CurrentRow(); ++row)
            for (const int column : {0, 3}) {
                const std::string label = CellText(*report, row, column);
                if (!label.empty()) shown[label] = CellNumber(*report, row, column + 1);
            }
        std::size_t labels = 0;
        for (const auto& e : expected[name]) {
            std::string label;
            // A label can be several words, so it is everything between the series name and the
            // last field: a line "S X Std Error 0.5" gives the label "Std Error" and the value
            // 0.5.
            for (std::size_t i = 2; i + 1 < e.size(); ++i) label += (i > 2 ? " " : "") + e[i];
            ASSERT_EQ(shown.count(label), 1u) << name << ": " << label;
            ExpectValue(shown[label], Number(e.back()), name + " " + label);
            ++labels;
        }
        // Every expected label was found above, so equal counts mean that the table shows no
        // further ones. This is how a statistic that should be left out, such as Kurtosis for
        // three values, is caught.
        EXPECT_EQ(shown.size(), labels) << name << ": rows that R has not";
    }
}

// ---- the quick graphs ----

#include "core/dates.h"
#include "core/uicallbacks.h"
#include "tests/graphics/trace_fixture.h"
#include "tests/common/calendars.h"
#include "tests/common/golden.h"

namespace {

// At namespace scope because the callback is a plain function with no object to keep its texts in.
// SetUp empties it for each test.
std::vector<std::string> gAlerts;
void CollectAlert(const char* text) { gAlerts.emplace_back(text); }

class QuickGraphs : public testing::Test {
protected:
    void SetUp() override {
        UICallbacks().Alert = CollectAlert;
        gAlerts.clear();
    }
    // The callbacks are global, so the collector is taken out again for tests outside this
    // fixture.
    void TearDown() override { ResetUICallbacks(); }
};

// A calendar of seven-day steps. It is fixed by the day number of its first date in base; the
// start fields repeat that date, with the month in startPeriod.
CalendarInfo Weekly(int year, int month, int day) {
    CalendarInfo c;
    c.type = kCalEveryNDays;
    c.frequency = 7;
    c.base = static_cast<std::int32_t>(DayNumber(year, month, day));
    c.startYear = static_cast<std::int16_t>(year);
    c.startPeriod = static_cast<std::int16_t>(month);
    c.startDay = static_cast<std::int16_t>(day);
    return c;
}

// Values that go up by one, so that a value tells its own position: Ramp(3) is 1, 2, 3 and Ramp(6,
// 10) is 10 to 15.
std::vector<double> Ramp(int n, double start = 1) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(start + i);
    return v;
}

std::vector<double> AcfFixture() {
    std::ifstream in(VOSK_QUICK_FIXTURES "/acf_series.txt");
    std::vector<double> v;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        for (double x; words >> x;) v.push_back(x);
    }
    return v;
}

}  // namespace

TEST_F(QuickGraphs, AutocorrelationsAndTheirBandsAgreeWithR) {
    const std::vector<double> x = AcfFixture();
    ASSERT_EQ(x.size(), 100u);
    CorrelationPanels c;
    ASSERT_TRUE(CorrelationPanelsOf(x.data(), 0, 99, c));
    std::ifstream in(VOSK_QUICK_FIXTURES "/acf_expected.txt");
    // The expected file opens with a word and the number of lags; the word is read only to get
    // past it.
    std::string word;
    int lags = 0;
    in >> word >> lags;
    ASSERT_EQ(lags, 16);
    // Lag 0 is included, so 16 lags make 17 values, and the index is the lag itself.
    ASSERT_EQ(c.r.size(), 17u);
    EXPECT_EQ(c.n, 100);
    for (int k = 0; k <= lags; ++k) {
        // Set anew for each row: at the end of the file nothing is stored, and -1 then fails the
        // check against k.
        int lag = -1;
        double r = 0, p = 0, band = 0;
        in >> lag >> r >> p >> band;
        ASSERT_EQ(lag, k);
        EXPECT_NEAR(c.r[static_cast<std::size_t>(k)], r, 1e-12) << "r at lag " << k;
        EXPECT_NEAR(c.p[static_cast<std::size_t>(k)], p, 1e-10) << "p at lag " << k;
        EXPECT_NEAR(c.band[static_cast<std::size_t>(k)], band, 1e-12) << "band at lag " << k;
    }
    // At the first lag the band is two over the square root of the number of values, here 2 / 10 =
    // 0.2.
    EXPECT_DOUBLE_EQ(c.band[1], 2 / std::sqrt(100.0));
    // No valid value: no graph, and the alert says why.
    const std::vector<double> none(10, MissingValue);
    EXPECT_FALSE(AutocorrelationGraph(none.data(), 0, 9, "NONE").picture);
    EXPECT_EQ(gAlerts, std::vector<std::string>{"No Data"});
}

TEST_F(QuickGraphs, LagBinAndMarginRules) {
    // The pairs sit at the edges of the rule: five entries still give no lag and six give one,
    // while 200 and 250 both give 30.
    const std::pair<Entry, int> lags[] = {{100, 16}, {200, 30}, {250, 30}, {5, 0}, {6, 1}, {0, 0}};
    for (const auto& [entries, expected] : lags) EXPECT_EQ(AutocorrelationLags(entries), expected) << entries;
    const std::pair<Entry, int> bins[] = {{10, 6}, {25, 6}, {26, 6}, {100, 11}, {1000, 37}};
    for (const auto& [entries, expected] : bins) EXPECT_EQ(HistogramFewestIntervals(entries), expected) << entries;
    // Written as fractions so that the comparison is to the last digits. From the table, four and
    // six plots have a margin of one over six times their number, 1/24 and 1/36, while one and
    // three follow another form, about 0.389 and 0.076.
    const std::pair<std::size_t, double> margins[] = {
        {1, (1 - 2.0 / 9) / 2}, {3, (1.0 / 3 - 2.0 / 11) / 2}, {4, 1.0 / 24}, {6, 1.0 / 36}};
    for (const auto& [count, expected] : margins) EXPECT_DOUBLE_EQ(BoxPlotMargin(count), expected) << count;
}

// The histogram's intervals: k to 3k/2 of them are asked for (fewer when the ends round to
// a coarser tick unit), and their counts add up to the valid values.
TEST_F(QuickGraphs, HistogramIntervalsCoverTheValidValues) {
    struct Case {
        int entries;
        int fewest;
    };
    for (const Case c : {Case{10, 6}, Case{100, 11}, Case{31, 6}}) {
        std::vector<double> v;
        std::int64_t valid = 0;
        for (int i = 0; i < c.entries; ++i) {
            // Every seventh value, starting at index 3, is missing: one of 10, four of 31 and 14
            // of 100, which leaves 9, 27 and 86 valid values to be counted.
            v.push_back(i % 7 == 3 ? MissingValue : std::sin(1.3 * i) * 10);
            valid += i % 7 != 3;
        }
        AxisScale bins;
        std::vector<std::int64_t> counts;
        ASSERT_TRUE(FrequencyBinsOf(v.data(), 0, c.entries - 1, bins, counts));
        EXPECT_GE(bins.intervals, 1) << c.entries;
        // Integer division: a fewest of 6 allows up to 9 intervals and 11 allows up to 16.
        EXPECT_LE(bins.intervals, c.fewest * 3 / 2) << c.entries;
        // The start value is a 64-bit zero because accumulate adds in the type of its start value.
        EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), std::int64_t{0}), valid) << c.entries;
        const QuickGraph g = FrequencyPlot(v.data(), 0, c.entries - 1, "S");
        ASSERT_TRUE(g.picture) << c.entries;
        EXPECT_EQ(g.title, "Frequency Plot: S");
    }
    const std::vector<double> none(4, MissingValue);
    EXPECT_FALSE(FrequencyPlot(none.data(), 0, 3, "NONE").picture);
    // A single entry also shows that none of the graphs drawn above raised an alert.
    EXPECT_EQ(gAlerts, std::vector<std::string>{"No Data"});
}

// At most nine series; a monthly and a weekly series do not share a graph, a monthly and
// a quarterly one do, each value at its own date on the first series' calendar.
TEST_F(QuickGraphs, TimeGraphsTakeNineSeriesOnTheFirstCalendar) {
    std::vector<QuickSeries> nine;
    for (int i = 0; i < 9; ++i) nine.push_back({"S" + std::to_string(i + 1), Ramp(8, i), PeriodsPerYear(4, 2000, 1)});
    const QuickGraph g = TimeSeriesGraph(nine);
    ASSERT_TRUE(g.picture);
    // With several series the title names the last one and adds two dots; a single series is named
    // alone.
    EXPECT_EQ(g.title, "Time:S9..");
    std::vector<QuickSeries> ten = nine;
    ten.push_back({"S10", Ramp(8), PeriodsPerYear(4, 2000, 1)});
    EXPECT_FALSE(TimeSeriesGraph(ten).picture);
    EXPECT_EQ(gAlerts, std::vector<std::string>{"Sorry.  I Can Graph At Most 9"});
    // Emptied so that the count after the monthly and weekly pair covers only what follows.
    gAlerts.clear();
    EXPECT_EQ(TimeSeriesGraph({nine[0]}).title, "Time:S1");

    const QuickSeries monthly{"M", Ramp(12, 100), PeriodsPerYear(12, 2000, 1)};
    const QuickSeries weekly{"W", Ramp(10), Weekly(2000, 1, 3)};
    CommonCalendar common;
    // The function returns its reason as text, and an empty text means success. The refusal
    // reaches the user once: one alert is counted after both calls.
    EXPECT_NE(PutOnFirstCalendar({monthly, weekly}, common), "");
    EXPECT_FALSE(TimeSeriesGraph({monthly, weekly}).picture);
    ASSERT_EQ(gAlerts.size(), 1u);

    struct Case {
        std::vector<QuickSeries> series;
        // The number of entries from the earliest start to the latest end. In the first case the
        // months end in 2000:6, but the third quarterly value stands in month 10, so the span is
        // 10.
        Entry span;
        int startYear, startPeriod;
        std::vector<std::vector<double>> values;  // NA as the missing value
    };
    const double NA = MissingValue;
    // The direction decides where a value lands. A quarterly value goes to the first month of its
    // quarter, so 2000:2 is month 4. On a quarterly calendar, the value of the quarter's last
    // month is kept: the months from 1999:10 hold 10 to 15, so 1999:4 gets December's 12 and
    // 2000:1 gets March's 15.
    const Case cases[] = {
        // A quarterly series from 2000:2 on a monthly calendar: its values in months 4, 7, 10.
        {{{"M", Ramp(6, 100), PeriodsPerYear(12, 2000, 1)}, {"Q", Ramp(3), PeriodsPerYear(4, 2000, 2)}},
         10, 2000, 1,
         {{100, 101, 102, 103, 104, 105, NA, NA, NA, NA}, {NA, NA, NA, 1, NA, NA, 2, NA, NA, 3}}},
        // A monthly series that starts before the first one moves the common start back.
        {{{"Q", Ramp(2), PeriodsPerYear(4, 2000, 1)}, {"M", Ramp(6, 10), PeriodsPerYear(12, 1999, 10)}},
         3, 1999, 4,
         {{NA, 1, 2}, {12, 15, NA}}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(PutOnFirstCalendar(c.series, common), "");
        EXPECT_EQ(common.span, c.span);
        EXPECT_EQ(common.calendar.startYear, c.startYear);
        EXPECT_EQ(common.calendar.startPeriod, c.startPeriod);
        ASSERT_EQ(common.values.size(), c.values.size());
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            ASSERT_EQ(common.values[i].size(), c.values[i].size()) << i;
            for (std::size_t t = 0; t < c.values[i].size(); ++t) {
                // Missing cells are checked by IsMissingValue and the others by exact equality, as
                // values are moved to their dates without arithmetic.
                if (IsMissingValue(c.values[i][t]))
                    EXPECT_TRUE(IsMissingValue(common.values[i][t])) << i << "," << t;
                else
                    EXPECT_EQ(common.values[i][t], c.values[i][t]) << i << "," << t;
            }
        }
        EXPECT_TRUE(TimeSeriesGraph(c.series).picture);
    }
}

// One picture of each kind, played on the tracing device, against its golden trace
// (VOSK_UPDATE_GOLDEN=1 rewrites them after a change that was looked at).
TEST_F(QuickGraphs, EachKindDrawsItsGoldenPicture) {
    const std::vector<double> acf = AcfFixture();
    // The third value is missing, so the pictures also record how a gap is drawn. The series graph
    // below starts at index 2, on that gap.
    const std::vector<double> values = {3.5, 1.25, MissingValue, 4.75, 2.0, 6.5, 5.25, 0.5, 3.0, 2.75, 4.0, 1.5};
    const CalendarInfo quarterly = PeriodsPerYear(4, 2001, 3);
    struct Case {
        // Also the name of the golden trace file, so renaming a case means renaming its file.
        const char* name;
        QuickGraph graph;
        const char* title;
    };
    Case cases[] = {
        {"autocorrelations", AutocorrelationGraph(acf.data(), 0, 99, "X"), "Autocorrelations of X"},
        {"frequency", FrequencyPlot(values.data(), 0, 11, "Y"), "Frequency Plot: Y"},
        {"boxplots", BoxPlots({{"Y", values, quarterly}, {"Ramp", Ramp(9), quarterly}, {"Short", {2, 8}, quarterly}}),
         "Box Plot"},
        {"time", TimeSeriesGraph({{"Y", values, quarterly}, {"M", Ramp(20, -3), PeriodsPerYear(12, 2001, 5)}}), "Time:M.."},
        {"series", SeriesGraph("Y", values.data(), 2, 9, quarterly), "Graph: Y"},
    };
    for (Case& c : cases) {
        ASSERT_TRUE(c.graph.picture) << c.name;
        EXPECT_EQ(c.graph.title, c.title);
        FixedTrace device;
        // The device is given a plain pointer while the Case keeps the picture, so the table has
        // to outlive the device, which ends with each pass of the loop.
        device.Attach(c.graph.picture.get());
        device.Play(0);
        testsupport::ExpectGoldenFile(std::string(VOSK_QUICK_GOLDEN "/") + c.name + ".trace", device.Log());
    }
    // The graphs are built after SetUp has installed the collector, so this covers both building
    // and playing them.
    EXPECT_TRUE(gAlerts.empty());
}
