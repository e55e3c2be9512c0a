// The statistics tables of the quick views.
#include <cmath>

#include "core/missing.h"
#include "numeric/distributions.h"
#include "regression/moments.h"
#include "regression/report.h"
#include "windows/quickviews.h"

// Builds the statistics tables of the quick views as spread reports, which the caller owns through
// QuickReport and which are freed here by DeleteSpreadReport. Both tables draw on MomentsOf, which
// yields the count, mean, central moments and extremes of the valid values. The moments are
// divided by n, so each table rescales them to sample estimates itself. Rows are written at the
// current row, and a row is finished only by AdvanceRow, so cells must be filled before it is
// called.
void ReportDeleter::operator()(SPREADREPORT* report) const { DeleteSpreadReport(report); }

namespace {

// The count, mean and central moments m2..m4 (each divided by the count) of the valid
// values of first..last, with their extremes.
struct Moments {
    std::int64_t n = 0;
    double mean = 0, m2 = 0, m3 = 0, m4 = 0;
    double low = MissingValue, high = MissingValue;
};

// An order of 2 is enough for mean and variance and leaves m3 and m4 at 0. Without a valid value n
// is 0 and the extremes stay missing, so callers test n before dividing by it.
Moments MomentsOf(const double* values, Entry first, Entry last, int order) {
    Moments m;
    if (!values || last < first) return m;
    const EntryArray<double> data(const_cast<double*>(values) + first, first, last);
    EntryRange range;
    range.start = first;
    range.end = last;
    double out[5] = {};
    m.n = SeriesPowerSums(data, range, order, true, out);
    if (m.n == 0) return m;
    // The sums are indexed by power: out[1] is the mean and out[2] to out[4] are the central
    // moments.
    m.mean = out[1];
    m.m2 = out[2];
    if (order >= 4) m.m3 = out[3], m.m4 = out[4];
    SeriesMinMax(data, range, &m.low, &m.high);
    // Equal values have no spread, also where their mean is not exactly one of them
    // (seven times 0.1): rounding would otherwise leave a tiny deviation to divide by.
    if (m.low == m.high) {
        m.mean = m.low;
        m.m2 = m.m3 = m.m4 = 0;
    }
    return m;
}

double TwoNormalTails(double z) {
    double lower = 0, tail = 0;
    NormalCdf(std::fabs(z), &lower, &tail);
    return 2 * tail;
}

}  // namespace

QuickReport DescriptiveStatisticsReport(const std::vector<QuickSeries>& series) {
    if (series.empty()) return nullptr;
    QuickReport report(NewSpreadReport(kPoolLocked));
    report->SetTitle("Descriptive Statistics");
    report->EnsureSize(static_cast<std::int64_t>(series.size()), 6);
    const struct {
        int width;
        char content;
        const char* header;
    } columns[] = {{16, 'N', "Series"},  {7, '0', "Obs"},      {13, '0', "Mean"},
                   {13, '0', "Std Error"}, {13, '0', "Minimum"}, {13, '0', "Maximum"}};
    for (int c = 0; c < 6; ++c) report->DefineColumn(c, columns[c].width, columns[c].content, columns[c].header, kCellCentre);
    for (const QuickSeries& s : series) {
        const Moments m = MomentsOf(s.values.data(), 0, static_cast<Entry>(s.values.size()) - 1, 2);
        // Skipped before anything is written, so such a series leaves no blank row.
        if (m.n == 0) continue;
        const auto row = kReportCurrentRow;
        report->PutText(row, 0, kCellLeft, s.name.c_str());
        report->PutInteger(row, 1, kCellRight, m.n);
        report->PutReal(row, 2, kCellRight, m.mean);
        // The column's name says standard error; it holds the standard deviation.
        const double n = static_cast<double>(m.n);
        // Turns the moment over n into the sample variance over n - 1: for 1, 2, 3 the moment is
        // 2/3, and 3 * (2/3) / 2 = 1. A single value shows 0.
        report->PutReal(row, 3, kCellRight, m.m2 >= 0 && m.n > 1 ? std::sqrt(n * m.m2 / (n - 1)) : 0.0);
        report->PutReal(row, 4, kCellRight, m.low);
        report->PutReal(row, 5, kCellRight, m.high);
        report->AdvanceRow();
    }
    return report;
}

// Undefined results are written as the missing value, so the upper rows appear for every input;
// only the skewness, kurtosis and Jarque-Bera rows are left out when they cannot be computed.
QuickReport SeriesStatisticsReport(const char* name, const double* values, Entry first, Entry last) {
    const Moments m = MomentsOf(values, first, last, 4);
    const double n = static_cast<double>(m.n);
    // Undefined for fewer than two values.
    const double var = m.n > 1 ? m.m2 * n / (n - 1) : MissingValue;
    const double sd = IsValidValue(var) ? std::sqrt(var) : MissingValue;
    // False for equal values as well as for too few of them; everything that divides by sd depends
    // on it.
    const bool spread = IsValidValue(sd) && sd > 0;

    QuickReport report(NewSpreadReport(kPoolLocked));
    report->SetTitle((std::string("Statistics: ") + (name ? name : "")).substr(0, 255).c_str());
    SPREADREPORT& r = *report;
    const auto row = kReportCurrentRow;
    // Writes two label and value pairs in columns 0, 1, 3 and 4; column 2 stays empty as the gap
    // between them.
    auto pair = [&](const char* left, double a, const char* right, double b) {
        r.PutText(row, 0, kCellLeft, left);
        r.PutReal(row, 1, kCellRight, a);
        r.PutText(row, 3, kCellLeft, right);
        r.PutReal(row, 4, kCellRight, b);
        r.AdvanceRow();
    };
    r.PutText(row, 0, kCellLeft | kCellSpan, r.Title());
    r.AdvanceRow();
    r.PutText(row, 0, kCellLeft, "Observations");
    r.PutInteger(row, 1, kCellRight, m.n);
    r.PutText(row, 3, kCellLeft, "Missing");
    r.PutInteger(row, 4, kCellRight, last >= first ? (last - first + 1) - m.n : 0);
    r.AdvanceRow();
    pair("Sample Mean", m.n > 0 ? m.mean : MissingValue, "Variance", var);
    pair("Standard Error", sd, "SE of Sample Mean", m.n > 0 && IsValidValue(sd) ? sd / std::sqrt(n) : MissingValue);
    // For 1, 2, 3 this is sqrt(3) * 2 / 1, about 3.46, tested with 2 degrees of freedom.
    const double t = spread ? std::sqrt(n) * m.mean / sd : MissingValue;
    pair("t-Statistic (Mean=0)", t, "Signif Level (Mean=0)", spread ? TTail(t, n - 1) : MissingValue);
    if (m.n >= 3 && spread) {
        // Corrects for small samples and needs n >= 3 for the factor n - 2. For 1, 2, 6 the third
        // moment is 6 and a is 4.5, so the skewness is 27 / 7^1.5, about 1.46.
        const double a = n * n / ((n - 2) * (n - 1));
        const double skew = m.m3 * a / (sd * sd * sd);
        pair("Skewness", skew, "Signif Level (Sk=0)", TwoNormalTails(std::sqrt(n / (6 * a)) * skew));
        if (m.n >= 4) {
            // The factor n - 3 is why four values are needed. For 1, 2, 3, 4 the bracket below is
            // -1.25 and b is 16 / 6, which gives an excess kurtosis of -1.2.
            const double b = n * n / ((n - 3) * (n - 2) * (n - 1));
            const double kurt = (m.m4 * (n + 1) - 3 * (n - 1) * m.m2 * m.m2) * b / (sd * sd * sd * sd);
            pair("Kurtosis (excess)", kurt, "Signif Level (Ku=0)", TwoNormalTails(std::sqrt(n / (24 * b * (n + 1))) * kurt));
            // Uses the corrected skewness and kurtosis from above; the two squared terms account
            // for the 2 degrees of freedom.
            const double jb = n * (skew * skew / 6 + kurt * kurt / 24);
            pair("Jarque-Bera", jb, "Signif Level (JB=0)", ChiSquareTail(jb, 2));
        }
    }
    r.AdvanceRow();
    r.PutText(row, 0, kCellLeft, "Minimum");
    r.PutReal(row, 1, kCellRight, m.low);
    r.AdvanceRow();
    r.PutText(row, 0, kCellLeft, "Maximum");
    r.PutReal(row, 1, kCellRight, m.high);
    r.AdvanceRow();
    // The widths are fitted after the last cell is written, so that they take in the whole table.
    r.FitColumnWidths(kReportAllColumns);
    r.SetMinColumnWidth(2, 2, 2);
    return report;
}
