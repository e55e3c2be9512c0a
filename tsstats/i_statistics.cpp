// STATISTICS: the moments, tests and percentiles of one series; EXTREMUM: a series'
// extreme values with their entries.
//
// Moments are weighted when WEIGHT is given; the effective number of observations
// (sum w)^2 / sum w^2 then takes the place of the count in every small-sample correction.
#include "tsstats/registration.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/calendar.h"
#include "core/datelabels.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_5xx.h"
#include "core/messages_12xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "core/workspace.h"
#include "language/instable.h"
#include "language/optiongroups.h"
#include "language/variables.h"
#include "language/view.h"
#include "numeric/distributions.h"
#include "numeric/fractiles.h"
#include "regression/report.h"
#include "sources/category/numformat.h"
#include "sources/formatio/printf.h"
#include "tsstats/statcommon.h"
#include "tsstats/statsums.h"

namespace {

using namespace tsstats;

// These options belong to STATISTICS alone. The shared SMPL and weight options are joined on
// below, and each position is looked up by name in the joined table, so entries can be reordered
// without renumbering anything.
constexpr OptionDescriptor kStaOwnOptions[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
    {"WINDOW", OptionKind::Text, 0, nullptr, 0},
    {"MOMENTS", OptionKind::Switch, 0, nullptr, 1},
    {"FRACTILES", OptionKind::Switch, 0, nullptr, 0},
};
constexpr auto kStaOptions = JoinOptions(kStaOwnOptions, kSmplGroup, kWeightGroup);
constexpr SampleSlots kStaSample = SampleOptionSlots(kStaOptions);
constexpr auto kStaPrint = OptionIndex(kStaOptions, "PRINT");
constexpr auto kStaWindow = OptionIndex(kStaOptions, "WINDOW");
constexpr auto kStaMoments = OptionIndex(kStaOptions, "MOMENTS");
constexpr auto kStaFractiles = OptionIndex(kStaOptions, "FRACTILES");

// One fractile: the fraction between 0 and 1, the label printed in the report and the variable
// that receives the value.
struct Percentile {
    double fraction;
    const char* label;
    const char* variable;
};
// The order is the print order: two neighbours share a report row, low fraction left and high
// fraction right. The median must stay last, because %MEDIAN is read from the last element.
constexpr Percentile kPercentiles[] = {
    {0.0, "Minimum", "%MINIMUM"}, {1.0, "Maximum", "%MAXIMUM"}, {0.01, "01-%ile", "%FRACT01"},
    {0.99, "99-%ile", "%FRACT99"}, {0.05, "05-%ile", "%FRACT05"}, {0.95, "95-%ile", "%FRACT95"},
    {0.10, "10-%ile", "%FRACT10"}, {0.90, "90-%ile", "%FRACT90"}, {0.25, "25-%ile", "%FRACT25"},
    {0.75, "75-%ile", "%FRACT75"}, {0.5, "Median ", "%FRACT50"},
};

// The two-sided significance of a standard normal statistic. Doubling the upper tail of |z| keeps
// precision for large z, where 1 minus the lower probability would round to zero; z = 1.96 or
// -1.96 both give about 0.05.
double TwoSidedNormal(double z) {
    double lower = 0.0, tail = 0.0;
    NormalCdf(std::fabs(z), &lower, &tail);
    return 2.0 * tail;
}

// The value goes into the cell right of its label. Callers use columns 0 and 3, which leaves
// column 2 as the gap between the two halves of the report.
void PutLabelValue(SPREADREPORT& report, std::int64_t row, int column, const char* label, double value) {
    report.PutText(row, column, kCellLeft, label);
    report.PutReal(row, column + 1, kCellRight, value);
}

// Computes everything and sets the variables first, then builds the report only if it is wanted.
// The range carries the mask and the weights, so the sums and the fractile filter work from the
// same choice of entries.
void InstrStatistics() {
    const InstructionView p;
    SERIES* series = p.SeriesNamed(1, false, "Using");
    if (!series) RaiseErrorHere(Msg::NoSeriesGiven);
    EntryRange range = SeriesStatRange(p, 2, {series}, p.GivenCode(kStaSample.smpl));
    // Must come before the sums and the fractiles, since both take the weights from the range.
    ApplySpreadAndWeight(p, kStaSample, range);
    const EntryArray<double> x = SeriesValues(series, range.start, range.end);
    const bool moments = p.Switch(kStaMoments), fractiles = p.Switch(kStaFractiles);

    // Without MOMENTS only the first power is asked for: the count and the weight sum are needed
    // in every case, the higher powers only for variance, skewness and kurtosis.
    const WeightedMoments m = WeightedPowerSums(x, range, moments ? 4 : 1);
    // Weights that drop every entry, or weigh all of them at zero, leave no statistics.
    if (m.count == 0 || !(m.weightSum > 0.0)) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    // With weights 1, 1 and 2 this is 4*4 / 6 = 2.67, so it need not be whole; the limits below
    // therefore compare it as a real number.
    const double ne = m.effectiveCount;
    SetScalarVariable("%NOBS", m.count);
    // Counts both masked and missing entries: a range of 100 entries with 97 used gives 3.
    SetScalarVariable("%NMISS", (range.end - range.start + 1) - m.count);

    // A statistic that cannot be computed stays missing, and the report uses that to leave out the
    // skewness and kurtosis rows.
    double variance = 0.0, sd = 0.0, t = MissingValue, tSignif = MissingValue;
    double skew = MissingValue, skewSignif = MissingValue, kurt = MissingValue, kurtSignif = MissingValue;
    double jb = MissingValue, jbSignif = MissingValue;
    if (moments) {
        // m2 is already an average, so ne / (ne - 1) turns it into the unbiased variance: for 1,
        // 2, 3 it is 2/3 * 3/2 = 1. With ne at or below 1 the variance is set to 0, and the sd > 0
        // tests then skip the statistics that divide by it.
        variance = ne > 1 ? m.m2 * ne / (ne - 1) : 0.0;
        sd = std::sqrt(variance);
        SetScalarVariable("%MEAN", m.mean);
        SetScalarVariable("%VARIANCE", variance);
        if (sd > 0) {
            // The mean over its standard error, sd / sqrt(ne). For 1, 2, 3 this is sqrt(3) * 2 / 1
            // = 3.46 with 2 degrees of freedom.
            t = std::sqrt(ne) * m.mean / sd;
            tSignif = TTail(t, ne - 1);
        }
        SetScalarVariable("%CDSTAT", t);
        SetScalarVariable("%SIGNIF", tSignif);
        // At ne = 2 the divisor (ne - 1)(ne - 2) would be zero, and a constant series has no
        // spread to scale by.
        if (ne >= 3 && sd > 0) {
            const double a = (ne - 1) * (ne - 2);
            // Skewness with the small-sample correction. For 0, 0, 3 the variance is 3 and m3 is
            // 2, so the result is 2 * 9 / 2 / 5.196 = 1.73.
            skew = m.m3 * ne * ne / a / (sd * sd * sd);
            // The divisor is the large-sample standard error, which approaches sqrt(6 / ne) as ne
            // grows.
            skewSignif = TwoSidedNormal(skew / std::sqrt(6 * ne / a));
            SetScalarVariable("%SKEWNESS", skew);
        }
        if (ne >= 4 && sd > 0) {
            const double a = (ne - 1) * (ne - 2) * (ne - 3);
            // Excess kurtosis: the subtracted term removes the normal distribution's share, so 0
            // is the normal case. For -1, -1, 1, 1 both m2 and m4 are 1 and the variance is 4/3,
            // which gives (5 - 9) * 16 / 6 / (16/9) = -6.
            kurt = ((ne + 1) * m.m4 - 3 * (ne - 1) * m.m2 * m.m2) * ne * ne / a / (variance * variance);
            kurtSignif = TwoSidedNormal(kurt / std::sqrt(24 * ne * (ne + 1) / a));
            SetScalarVariable("%KURTOSIS", kurt);
            // The skewness is valid here, because ne >= 4 with sd > 0 implies the condition it was
            // computed under. With ne = 100, kurtosis 1 and skewness 0.5 the statistic is 100 *
            // (1/24 + 0.25/6) = 8.33, tested against chi-square with 2 degrees of freedom.
            jb = ne * (kurt * kurt / 24 + skew * skew / 6);
            jbSignif = ChiSquareTail(jb, 2);
            SetScalarVariable("%JBSTAT", jb);
            SetScalarVariable("%JBSIGNIF", jbSignif);
        }
    }
    // Filled only under FRACTILES; the report reads it under the same switch.
    double percentile[std::size(kPercentiles)];
    if (fractiles) {
        std::vector<double> valid;
        // The fractiles are unweighted: an entry needs a valid weight to take part, but the size
        // of that weight plays no role.
        for (Entry e = range.start; e <= range.end; ++e)
            if (RangeEntryUsable(range, e) && IsValidValue(x[e]) && (range.weight.empty() || IsValidValue(range.weight[e])))
                valid.push_back(x[e]);
        double fractions[std::size(kPercentiles)];
        for (std::size_t i = 0; i < std::size(kPercentiles); ++i) fractions[i] = kPercentiles[i].fraction;
        // Works on the collected copy, so the series itself keeps its order whatever the selection
        // does to the array.
        SelectFractiles(valid.data(), static_cast<std::int64_t>(valid.size()), fractions, std::size(kPercentiles),
                        percentile);
        for (std::size_t i = 0; i < std::size(kPercentiles); ++i) SetScalarVariable(kPercentiles[i].variable, percentile[i]);
        SetScalarVariable("%MEDIAN", percentile[std::size(kPercentiles) - 1]);
    }

    const char* window = p.GivenText(kStaWindow);
    // WINDOW asks for a report even when PRINT is off. The variables have all been set by now, so
    // returning here loses only the output.
    if (!p.Switch(kStaPrint) && !window) return;
    SPREADREPORT_TEMP report;
    char name[64], title[160];
    if (window)
        BufPrintf(title, sizeof title, "%s", window);
    else
        BufPrintf(title, sizeof title, "Statistics on Series %.16s", SeriesLabel(series, name, sizeof name));
    report.SetTitle(title);
    std::int64_t row = 0;
    report.PutTextSpan(row++, 0, 4, kCellLeft | kCellSpan, title);
    char described[160];
    if (DescribeWorkspace(range, described, sizeof described)) report.PutTextSpan(row++, 0, 4, kCellLeft | kCellSpan, described);
    report.PutText(row, 0, kCellLeft, "Observations");
    report.PutInteger(row, 1, kCellRight, m.count);
    if (m.count < range.end - range.start + 1) {
        report.PutText(row, 3, kCellLeft, "Skipped/Missing");
        report.PutInteger(row, 4, kCellRight, (range.end - range.start + 1) - m.count);
    }
    ++row;
    if (moments) {
        PutLabelValue(report, row, 0, "Sample Mean", m.mean);
        PutLabelValue(report, row++, 3, "Variance", variance);
        PutLabelValue(report, row, 0, "Standard Error", sd);
        PutLabelValue(report, row++, 3, "SE of Sample Mean", ne > 0 ? sd / std::sqrt(ne) : MissingValue);
        PutLabelValue(report, row, 0, "t-Statistic (Mean=0)", t);
        PutLabelValue(report, row++, 3, "Signif Level (Mean=0)", tSignif);
        // The row number advances only inside the test, so a statistic that was not computed
        // leaves no empty row.
        if (IsValidValue(skew)) {
            PutLabelValue(report, row, 0, "Skewness", skew);
            PutLabelValue(report, row++, 3, "Signif Level (Sk=0)", skewSignif);
        }
        if (IsValidValue(kurt)) {
            PutLabelValue(report, row, 0, "Kurtosis (excess)", kurt);
            PutLabelValue(report, row++, 3, "Signif Level (Ku=0)", kurtSignif);
            PutLabelValue(report, row, 0, "Jarque-Bera", jb);
            PutLabelValue(report, row++, 3, "Signif Level (JB=0)", jbSignif);
        }
        ++row;
    }
    if (fractiles) {
        // Eleven percentiles take six rows; the last holds the median alone, which is why the
        // right half is guarded.
        for (std::size_t i = 0; i < std::size(kPercentiles); i += 2, ++row) {
            PutLabelValue(report, row, 0, kPercentiles[i].label, percentile[i]);
            if (i + 1 < std::size(kPercentiles)) PutLabelValue(report, row, 3, kPercentiles[i + 1].label, percentile[i + 1]);
        }
    }
    report.SetCurrentRow(row);
    report.FitColumnWidths(kReportAllColumns);
    // Minimum widths are applied after the fit so that short contents cannot shrink the layout: 1
    // and 4 are the value columns, 2 the gap and 3 the right-hand labels.
    report.SetMinColumnWidth(1, 1, 13);
    report.SetMinColumnWidth(4, 4, 13);
    report.SetMinColumnWidth(2, 2, 4);
    report.SetMinColumnWidth(3, 3, 12);
    ShowReport(report, window);
}

// EXTREMUM joins the SMPL group but no weight group, as a weight would not change which value is
// largest.
constexpr OptionDescriptor kExtremumOwnOptions[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
};
constexpr auto kExtremumOptions = JoinOptions(kExtremumOwnOptions, kSmplGroup);
constexpr SampleSlots kExtremumSample = SampleOptionSlots(kExtremumOptions);
constexpr auto kExtPrint = OptionIndex(kExtremumOptions, "PRINT");

// Gives an empty string when the calendar is neither dated nor a panel, so callers can print the
// result without a test. The buffer needs room for at least the terminator.
const char* EntryDateText(Entry e, char* buffer, std::size_t capacity) {
    buffer[0] = '\0';
    if (!IsDated(TheWorkspace().calendar) && !IsPanel(TheWorkspace().calendar)) return buffer;
    return FormatEntryDate(e, TheWorkspace().calendar, buffer, capacity, 1);
}

// Finds both extremes in one pass and remembers their entries rather than their values; the values
// are read back from the series afterwards.
void InstrExtremum() {
    const InstructionView p;
    SERIES* series = p.SeriesNamed(1, false, "Using");
    if (!series) RaiseErrorHere(Msg::NoSeriesGiven);
    const EntryRange range = SeriesStatRange(p, 2, {series}, p.GivenCode(kExtremumSample.smpl));
    const EntryArray<double> x = SeriesValues(series, range.start, range.end);
    // Entries are numbered from 1, so 0 can stand for no valid value found yet.
    Entry maxEntry = 0, minEntry = 0;
    for (Entry e = range.start; e <= range.end; ++e) {
        if (!RangeEntryUsable(range, e) || !IsValidValue(x[e])) continue;
        // The first valid entry starts both extremes. After that one value cannot be above the
        // maximum and below the minimum at once, so the else branches lose nothing. The strict
        // comparisons keep the earliest of equal values: 3, 5, 5, 1 gives the maximum at the
        // second entry.
        if (maxEntry == 0) {
            maxEntry = minEntry = e;
        } else if (x[e] > x[maxEntry]) {
            maxEntry = e;
        } else if (x[e] < x[minEntry]) {
            minEntry = e;
        }
    }
    if (maxEntry == 0) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    SetScalarVariable("%MAXENT", maxEntry);
    SetScalarVariable("%MAXIMUM", x[maxEntry]);
    SetScalarVariable("%MINENT", minEntry);
    SetScalarVariable("%MINIMUM", x[minEntry]);
    if (!p.Switch(kExtPrint)) return;
    char name[64], described[160], format[32], date[64];
    OutputPrintf("Extreme Values of Series %s\n", SeriesLabel(series, name, sizeof name));
    if (DescribeWorkspace(range, described, sizeof described)) OutputPrintf("%s\n", described);
    // One format made from both extremes, so that the two lines show the same number of decimals.
    NumberFormatForTable(13, format, 2, x[minEntry], x[maxEntry]);
    char value[64], line[256];
    BufPrintf(value, sizeof value, format, x[minEntry]);
    BufPrintf(line, sizeof line, "Minimum Value is %s at %s  Entry %ld\n", value,
              EntryDateText(minEntry, date, sizeof date), static_cast<long>(minEntry));
    OutputPrintf("%s", line);
    BufPrintf(value, sizeof value, format, x[maxEntry]);
    BufPrintf(line, sizeof line, "Maximum Value is %s at %s  Entry %ld\n\n", value,
              EntryDateText(maxEntry, date, sizeof date), static_cast<long>(maxEntry));
    OutputPrintf("%s", line);
}

constexpr OptionDescriptor kTableOwnOptions[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
    {"WINDOW", OptionKind::Text, 0, nullptr, 0},
    {"MATRIX", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"PICTURE", OptionKind::Text, 0, nullptr, 0},
};
constexpr auto kTableOptions = JoinOptions(kTableOwnOptions, kSmplGroup, kWeightGroup);
constexpr SampleSlots kTableSample = SampleOptionSlots(kTableOptions);
constexpr auto kTabPrint = OptionIndex(kTableOptions, "PRINT");
constexpr auto kTabTitle = OptionIndex(kTableOptions, "TITLE");
constexpr auto kTabWindow = OptionIndex(kTableOptions, "WINDOW");
constexpr auto kTabMatrix = OptionIndex(kTableOptions, "MATRIX");
constexpr auto kTabPicture = OptionIndex(kTableOptions, "PICTURE");

// The statistics of one series. The initial state, count 0 and the rest missing, is also the final
// state of a series without data.
struct TableRow {
    std::int64_t count = 0;
    double mean = MissingValue, sd = MissingValue, minimum = MissingValue, maximum = MissingValue;
};

// Gathers one row per series first, then delivers the rows to the matrix, the variables and the
// report in turn.
void InstrTable() {
    const InstructionView p;
    EntryRange given;
    p.RangeParameters(1, given);
    std::vector<SERIES*> list;
    // The range takes parameters 1 and 2, so the series begin at 3.
    for (int i = 3; i <= p.ParameterCount(); ++i)
        if (SERIES* s = p.SeriesNamed(i, false, "Using")) list.push_back(s);
    if (list.empty()) {
        SERIES** all = nullptr;
        const std::int64_t count = ResolveSeriesList(0, nullptr, all);
        for (std::int64_t i = 0; i < count; ++i) list.push_back(all[i]);
    }
    std::vector<TableRow> rows(list.size());
    double overallMin = MissingValue, overallMax = MissingValue;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Each series starts from the range as given; trimming a shared copy would let a short
        // series cut the range of those after it.
        EntryRange range = given;
        if (!TrimRangeToSeries(range, list[i], 0)) AbandonInstruction();
        ApplyRangeDefaultsPair(range.start, range.end);
        // A series with no usable range is skipped but keeps its place, because rows and list are
        // matched by index.
        if (range.start == kEmpty || range.end == kEmpty || range.start == kNotGiven || range.end == kNotGiven ||
            range.end < range.start)
            continue;
        if (!ApplySmplOption(p, kTableSample, range)) AbandonInstruction();
        if (!SeriesEnsureRange(list[i], range, "Using")) AbandonInstruction();
        ApplySpreadAndWeight(p, kTableSample, range);
        const EntryArray<double> x = SeriesValues(list[i], range.start, range.end);
        const WeightedMoments m = WeightedPowerSums(x, range, 2);
        TableRow& row = rows[i];
        row.count = m.count;
        if (m.count == 0) continue;
        row.mean = m.mean;
        // A single observation gets 0 rather than a division by zero.
        row.sd = m.m2 >= 0 && m.effectiveCount > 1 ? std::sqrt(m.m2 * m.effectiveCount / (m.effectiveCount - 1)) : 0.0;
        for (Entry e = range.start; e <= range.end; ++e) {
            if (!RangeEntryUsable(range, e) || !IsValidValue(x[e])) continue;
            if (!IsValidValue(row.minimum) || x[e] < row.minimum) row.minimum = x[e];
            if (!IsValidValue(row.maximum) || x[e] > row.maximum) row.maximum = x[e];
        }
        // An unset overall value is missing, so it must be tested before it is compared.
        if (!IsValidValue(overallMin) || row.minimum < overallMin) overallMin = row.minimum;
        if (!IsValidValue(overallMax) || row.maximum > overallMax) overallMax = row.maximum;
    }
    // Filled ahead of the print test, so the matrix is available without any output.
    if (MATRIX* matrix = p.GivenObject<MATRIX>(kTabMatrix)) {
        const std::int64_t n = static_cast<std::int64_t>(list.size());
        auto* data = static_cast<double*>(DimensionArray(matrix, n, 5));
        // Column-major; a series without data in the range has only its count.
        for (std::int64_t i = 0; i < n; ++i) {
            const TableRow& row = rows[static_cast<std::size_t>(i)];
            // This is the column order of the matrix. With 3 series, the mean of the second goes
            // to data[1 + 1 * 3], which is element 4.
            const double values[5] = {static_cast<double>(row.count), row.mean, row.sd, row.minimum, row.maximum};
            for (int j = 0; j < 5; ++j) data[i + j * n] = values[j];
        }
    }
    SetScalarVariable("%MAXIMUM", overallMax);
    SetScalarVariable("%MINIMUM", overallMin);

    const char* title = p.GivenText(kTabTitle);
    const char* window = p.GivenText(kTabWindow);
    const bool print = p.Switch(kTabPrint);
    if (!print && !window) return;
    char format[64] = "";
    int width = 0;
    if (const char* picture = p.GivenText(kTabPicture)) {
        BufPrintf(format, sizeof format, "%s", picture);
        // A picture that cannot be converted leaves the width at 0, which selects the automatic
        // format below.
        if (!PictureToNumberFormat(format, &width)) width = 0;
    }
    // One format that shows every statistic of the table: formats made for the extremes
    // alone would round the means and standard deviations of whole-numbered data.
    if (width <= 0) {
        std::vector<double> shown;
        for (const TableRow& row : rows)
            if (row.count > 0) shown.insert(shown.end(), {row.mean, row.sd, row.minimum, row.maximum});
        CommonNumberFormat(shown.data(), nullptr, 1, static_cast<std::int64_t>(shown.size()), 13, format);
    }
    // Held by a unique_ptr because ShowReport takes it over; the reference must not be used after
    // that call.
    auto owned = std::make_unique<SPREADREPORT_TEMP>();
    SPREADREPORT& report = *owned;
    const char* reportTitle = title ? title : window ? window : "Table of Statistics";
    report.SetTitle(reportTitle);
    report.DefineColumn(0, 16, 'N', "Series", kCellLeft);
    report.DefineColumn(1, 7, '0', "Obs", kCellRight);
    const char* headers[] = {"Mean", "Std Error", "Minimum", "Maximum"};
    for (int j = 0; j < 4; ++j) report.DefineColumn(2 + j, 13, '0', headers[j], kCellRight);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::int64_t r = static_cast<std::int64_t>(i);
        char name[64];
        report.PutText(r, 0, kCellLeft, SeriesLabel(list[i], name, sizeof name));
        report.PutInteger(r, 1, kCellRight, rows[i].count);
        if (rows[i].count == 0) continue;
        const double values[4] = {rows[i].mean, rows[i].sd, rows[i].minimum, rows[i].maximum};
        for (int j = 0; j < 4; ++j) report.PutReal(r, 2 + j, kCellRight, values[j]);
    }
    // The format covers the four statistics columns, 2 to 5; names and counts keep their own.
    if (!list.empty()) report.SetPicture(0, kReportLast, 2, 5, format);
    if (print && title && !window) OutputPrintf("%s\n", title);
    ShowReport(std::move(owned), window);
}

}  // namespace

std::span<const InstructionRecord> StatisticsInstructionRecords() {
    // Static storage keeps the returned span valid after the function ends.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("STATISTICS", kStaOptions, "STATISTICS(options) series start end", InstrStatistics),
        MakeInstructionRecord("TABLE", kTableOptions, "TABLE(options) start end series ...", InstrTable),
        MakeInstructionRecord("EXTREMUM", kExtremumOptions, "EXTREMUM(options) series start end", InstrExtremum),
    };
    return kRecords;
}
