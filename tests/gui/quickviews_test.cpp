// The quick views: their statistics tables against values computed with R
// (quickstats/quickstats.R from quickstats/series.txt), and the rules of their graphs.
#include <QTest>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/missing.h"
#include "regression/report.h"
#include "windows/quickviews.h"

namespace {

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

double Number(const std::string& word) { return word == "NA" ? MissingValue : std::stod(word); }

// The expected lines: kind ("D" or "S"), series, then the rest of the line.
std::vector<std::vector<std::string>> Expected(const std::string& kind) {
    std::vector<std::vector<std::string>> out;
    std::ifstream in(VOSK_QUICK_FIXTURES "/expected.txt");
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string w; words >> w;) fields.push_back(w);
        if (!fields.empty() && fields[0] == kind) out.push_back(fields);
    }
    return out;
}

void ExpectValue(double got, double want, const std::string& what) {
    if (IsMissingValue(want)) {
        EXPECT_TRUE(IsMissingValue(got)) << what << " is " << got;
        return;
    }
    ASSERT_TRUE(IsValidValue(got)) << what;
    EXPECT_NEAR(got, want, 1e-11 * std::max(1.0, std::fabs(want))) << what;
}

double CellNumber(const SPREADREPORT& r, std::int64_t row, std::int64_t column) {
    ReportCell c;
    if (!r.GetCell(row, column, c)) return MissingValue;
    return c.kind == kCellInteger ? static_cast<double>(c.integer) : c.real;
}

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
    std::map<std::string, std::int64_t> rows;
    for (std::int64_t row = 0; row < report->CurrentRow(); ++row) rows[CellText(*report, row, 0)] = row;
    const auto expected = Expected("D");
    EXPECT_EQ(rows.size(), expected.size());
    EXPECT_EQ(rows.count("NONE"), 0u);
    for (const auto& e : expected) {
        ASSERT_EQ(rows.count(e[1]), 1u) << e[1];
        for (int c = 1; c <= 5; ++c) ExpectValue(CellNumber(*report, rows[e[1]], c), Number(e[c + 1]), e[1] + " " + headers[c]);
    }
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
        const QuickReport report = SeriesStatisticsReport(name.c_str(), values.data(), 0, static_cast<Entry>(values.size()) - 1);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->Title(), "Statistics: " + name);
        EXPECT_EQ(CellText(*report, 0, 0), "Statistics: " + name);
        // Every label of the table, with its value beside it.
        std::map<std::string, double> shown;
        for (std::int64_t row = 1; row < report->CurrentRow(); ++row)
            for (const int column : {0, 3}) {
                const std::string label = CellText(*report, row, column);
                if (!label.empty()) shown[label] = CellNumber(*report, row, column + 1);
            }
        std::size_t labels = 0;
        for (const auto& e : expected[name]) {
            std::string label;
            for (std::size_t i = 2; i + 1 < e.size(); ++i) label += (i > 2 ? " " : "") + e[i];
            ASSERT_EQ(shown.count(label), 1u) << name << ": " << label;
            ExpectValue(shown[label], Number(e.back()), name + " " + label);
            ++labels;
        }
        EXPECT_EQ(shown.size(), labels) << name << ": rows that R has not";
    }
}
