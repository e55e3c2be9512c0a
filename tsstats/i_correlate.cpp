// CORRELATE: autocorrelations (or autocovariances) of one series with partial and inverse
// autocorrelations, Bartlett standard errors and Ljung-Box Q statistics; CROSS: the
// cross-correlations of two series over a range of leads and lags.
//
// Lag k of CROSS pairs the first series at entry s with the second at entry s - k, so a
// positive lag means the second series leads.
#include "tsstats/registration.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/datelabels.h"
#include "core/errors.h"
#include "core/messages_5xx.h"
#include "core/messages_12xx.h"
#include "core/messages_14xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "language/instable.h"
#include "language/variables.h"
#include "language/view.h"
#include "regression/report.h"
#include "sources/category/numformat.h"
#include "sources/formatio/printf.h"
#include "tsstats/autocorr.h"
#include "tsstats/statcommon.h"
#include "tsstats/statsums.h"

namespace {

using namespace tsstats;

// Two instruction bodies share a small set of report helpers. Each reads its options and series,
// computes lag values into arrays from LagOutput, which are either the user's output series or
// temporary storage, and then sets the reserved variables and the Ljung-Box rows. Only after that
// does it decide whether a report is wanted, so numeric results do not depend on printing. The
// report is built from the top down: title rows, correlation blocks, then the Q table. That order
// matters because the helpers append after the last used row and the body's number format is
// applied to a row range measured before the Q table starts.
constexpr OptionDescriptor kCorrelateOptions[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
    {"WINDOW", OptionKind::Text, 0, nullptr, 0},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
    {"NUMBER", OptionKind::Integer, 0, nullptr, 0, AtLeast(1)},
    {"RESULTS", OptionKind::Object, kTypeSeriesReal, nullptr, 0, {}, "CORRS"},  // CORRS=series names it too
    {"PARTIALS", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"INVERSE", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"STDERRS", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"COVARIANCES", OptionKind::Switch, 0, nullptr, 0},
    {"CENTER", OptionKind::Switch, 0, nullptr, 1},
    {"METHOD", OptionKind::Choice, 0, "YULE BURG", 2},
    {"QSTATS", OptionKind::Switch, 0, nullptr, 0},
    {"SPAN", OptionKind::Integer, 0, nullptr, 0},
    {"DFC", OptionKind::Integer, 0, nullptr, 0},
    {"PICTURE", OptionKind::Text, 0, nullptr, 0},
    {"ORGANIZATION", OptionKind::Choice, 0, "ROWS COLUMNS", 0},
};
// Positions are looked up by name from the table at compile time, so rows of the table can be
// reordered without touching the instruction body. A renamed option has to be renamed here as
// well.
constexpr auto kCorPrint = OptionIndex(kCorrelateOptions, "PRINT");
constexpr auto kCorWindow = OptionIndex(kCorrelateOptions, "WINDOW");
constexpr auto kCorTitle = OptionIndex(kCorrelateOptions, "TITLE");
constexpr auto kCorNumber = OptionIndex(kCorrelateOptions, "NUMBER");
constexpr auto kCorResults = OptionIndex(kCorrelateOptions, "RESULTS");
constexpr auto kCorPartials = OptionIndex(kCorrelateOptions, "PARTIALS");
constexpr auto kCorInverse = OptionIndex(kCorrelateOptions, "INVERSE");
constexpr auto kCorStderrs = OptionIndex(kCorrelateOptions, "STDERRS");
constexpr auto kCorCovariances = OptionIndex(kCorrelateOptions, "COVARIANCES");
constexpr auto kCorCenter = OptionIndex(kCorrelateOptions, "CENTER");
constexpr auto kCorMethod = OptionIndex(kCorrelateOptions, "METHOD");
constexpr auto kCorQstats = OptionIndex(kCorrelateOptions, "QSTATS");
constexpr auto kCorSpan = OptionIndex(kCorrelateOptions, "SPAN");
constexpr auto kCorDfc = OptionIndex(kCorrelateOptions, "DFC");
constexpr auto kCorPicture = OptionIndex(kCorrelateOptions, "PICTURE");
constexpr auto kCorOrganization = OptionIndex(kCorrelateOptions, "ORGANIZATION");

// FROM and TO carry the default 0, which is also a valid lag. The instruction therefore asks
// whether they were given instead of testing their value.
constexpr OptionDescriptor kCrossOptions[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
    {"WINDOW", OptionKind::Text, 0, nullptr, 0},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
    {"RESULTS", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"COVARIANCES", OptionKind::Switch, 0, nullptr, 0},
    {"CENTER", OptionKind::Switch, 0, nullptr, 1},
    {"QSTATS", OptionKind::Switch, 0, nullptr, 0},
    {"SPAN", OptionKind::Integer, 0, nullptr, 0},
    {"DFC", OptionKind::Integer, 0, nullptr, 0},
    {"PICTURE", OptionKind::Text, 0, nullptr, 0},
    {"ORGANIZATION", OptionKind::Choice, 0, "ROWS COLUMNS", 0},
    {"FROM", OptionKind::Integer, 0, nullptr, 0},
    {"TO", OptionKind::Integer, 0, nullptr, 0},
};
constexpr auto kCrsPrint = OptionIndex(kCrossOptions, "PRINT");
constexpr auto kCrsWindow = OptionIndex(kCrossOptions, "WINDOW");
constexpr auto kCrsTitle = OptionIndex(kCrossOptions, "TITLE");
constexpr auto kCrsResults = OptionIndex(kCrossOptions, "RESULTS");
constexpr auto kCrsCovariances = OptionIndex(kCrossOptions, "COVARIANCES");
constexpr auto kCrsCenter = OptionIndex(kCrossOptions, "CENTER");
constexpr auto kCrsQstats = OptionIndex(kCrossOptions, "QSTATS");
constexpr auto kCrsSpan = OptionIndex(kCrossOptions, "SPAN");
constexpr auto kCrsDfc = OptionIndex(kCrossOptions, "DFC");
constexpr auto kCrsPicture = OptionIndex(kCrossOptions, "PICTURE");
constexpr auto kCrsOrganization = OptionIndex(kCrossOptions, "ORGANIZATION");
constexpr auto kCrsFrom = OptionIndex(kCrossOptions, "FROM");
constexpr auto kCrsTo = OptionIndex(kCrossOptions, "TO");

constexpr std::int64_t kSpanLeft = kCellLeft | kCellSpan;

// The default number of lags for n entries.
std::int64_t DefaultLags(std::int64_t n) {
    // The two rules meet at the switch: n = 64 gives 64 / 4 = 16, and n = 65 gives floor(2 * 8.06)
    // = 16. Larger ranges then grow with the square root, for example 20 lags for n = 100. Integer
    // division makes the result 0 for n below 4, which leaves lag 0 alone.
    return n < 65 ? n / 4 : static_cast<std::int64_t>(std::floor(2.0 * std::sqrt(static_cast<double>(n))));
}

// Values for lags 0..count-1 into a series (entries 1..count), or a temporary array.
double* LagOutput(SERIES* series, std::int64_t count) {
    // The returned pointer addresses entry 1, so index 0 of the array is the first entry of the
    // series. A caller that stores lag k at index k therefore finds it at entry k + 1. If the
    // series cannot be prepared the instruction is abandoned here, so callers need no null check
    // for this case.
    if (series) {
        EntryRange span;
        span.start = 1;
        span.end = count;
        EntryArray<double> out = PrepareSeriesForWriting(series, span);
        if (out.empty()) AbandonInstruction();
        return out.at(1);
    }
    // Without a series the values go to the pool for temporaries, cleared first. Callers do not
    // free the array, and they can use the result in the same way in both cases.
    auto* work = static_cast<double*>(MemAlloc(kPoolCurrentTemp, count, sizeof(double)));
    for (std::int64_t i = 0; i < count; ++i) work[i] = 0.0;
    return work;
}

// The title row and the workspace description; returns the next row.
std::int64_t AddTitleRows(SPREADREPORT& report, const char* title, const EntryRange& range) {
    // The return value depends on whether the range can be described: row 2 follows a title and a
    // description, row 1 follows a title alone. Column blocks must start at the returned row so
    // that no blank or overwritten line appears.
    report.SetTitle(title);
    report.PutTextSpan(0, 0, kReportLast, kSpanLeft, title);
    char described[160];
    if (!DescribeWorkspace(range, described, sizeof described)) return 1;
    report.PutTextSpan(1, 0, kReportLast, kSpanLeft, described);
    return 2;
}

// One statistic of lags first..last (values[k] the value of lag k) into the report, in a
// column of its own or as rows of ten lags; returns the next free row.
std::int64_t AddCorrelationBlock(SPREADREPORT& report, const double* values, std::int64_t first, std::int64_t last,
                                 std::int64_t row, std::int64_t column, bool byColumns, const char* header,
                                 const char* title) {
    // In column form the block in column 1 also writes the lag numbers into column 0. Further
    // blocks rely on those labels, so they must be given the same starting row and the same first
    // and last lag.
    if (byColumns) {
        if (column == 1) report.PutText(row, 0, kCellCentre, "Lag");
        report.PutText(row, column, kCellCentre, header);
        ++row;
        for (std::int64_t k = first; k <= last; ++k, ++row) {
            if (column == 1) report.PutInteger(row, 0, kCellRight, k);
            report.PutReal(row, column, kCellRight, values[k]);
        }
        return row;
    }
    // Row form ignores the row and column passed in and appends after whatever the report already
    // holds, so successive blocks stack by themselves.
    row = report.RowsUsed();
    report.PutTextSpan(row++, 0, kReportLast, kSpanLeft, title ? title : "");
    // Each line of ten lags takes two report rows, the lag numbers above and the values below.
    // Lags 1 to 24 give lines starting at 1, 11 and 21, the last with four cells. Because cells
    // are placed at j - k, a negative first lag works too: -8 to 8 gives -8 to 1 and then 2 to 8.
    for (std::int64_t k = first; k <= last; k += 10, row += 2) {
        for (std::int64_t j = k; j <= last && j < k + 10; ++j) {
            report.PutInteger(row, j - k, kCellCentre, j);
            report.PutReal(row + 1, j - k, kCellRight, values[j]);
        }
    }
    return row;
}

// The number format of the table body: the picture when it is a valid one, else a common
// format of the values in width 8.
void BodyFormat(const char* picture, const double* values, std::int64_t count, char (&format)[64]) {
    // The picture is copied because the conversion works on the caller's buffer. If it is
    // rejected, control falls through and the common format replaces the copy.
    if (picture) {
        BufPrintf(format, sizeof format, "%s", picture);
        if (PictureToNumberFormat(format)) return;
    }
    CommonNumberFormat(values, nullptr, 1, count, 8, format);
}

// The header rows of the Q table; returns the first row for its lines.
std::int64_t AddQHeader(SPREADREPORT& report, const char* lagsHeader) {
    // The table begins at the first unused row, so this must be called after the correlation
    // blocks are in place and after the caller has noted where the body ends.
    std::int64_t row = report.RowsUsed();
    report.PutTextSpan(row++, 0, kReportLast, kSpanLeft, "Ljung-Box Q-Statistics");
    report.PutText(row, 0, kCellRight, lagsHeader);
    report.PutText(row, 1, kCellRight, "Statistic");
    report.PutText(row, 2, kCellRight, "Signif Lvl");
    return row + 1;
}

// The statistic and its significance are each published under two names, one specific to Q and one
// shared with other tests. The degrees of freedom must arrive with the DFC correction already
// subtracted.
void SetQVariables(double q, double signif, std::int64_t degrees) {
    SetScalarVariable("%QSTAT", q);
    SetScalarVariable("%CDSTAT", q);
    SetScalarVariable("%QSIGNIF", signif);
    SetScalarVariable("%SIGNIF", signif);
    SetScalarVariable("%NDFQ", degrees);
}

// Takes ownership of the report, formats it and hands it on for display. A negative bodyEnd or
// qFirst means that part is absent. The row count test also covers a Q table that has a header but
// no lines, where the format range would start beyond the last row.
void FinishReport(std::unique_ptr<SPREADREPORT> report, std::int64_t bodyEnd, const char* format, std::int64_t qFirst,
                  const char* window) {
    if (bodyEnd >= 0) report->SetPicture(0, bodyEnd, 0, kReportLast, format);
    if (qFirst >= 0 && report->RowsUsed() > qFirst) {
        report->SetPicture(qFirst, kReportLast, 1, 1, "%10.3lg");
        report->SetPicture(qFirst, kReportLast, 2, 2, "%8.6lf");
    }
    ShowReport(std::move(report), window);
}

// Works in a fixed order: choose the number of lags m, obtain the output arrays, compute, derive
// standard errors and Q statistics from the normalised correlations, then report. The arrays hold
// m + 1 values with lag k at index k, and a null pacf, iacf or stderrs means that statistic was
// not requested.
void InstrCorrelate() {
    const InstructionView p;
    SERIES* series = p.SeriesNamed(1, false, "Using");
    if (!series) RaiseErrorHere(Msg::NoSeriesGiven);
    const EntryRange range = SeriesStatRange(p, 2, {series}, nullptr);
    const std::int64_t n = range.end - range.start + 1;
    const std::int64_t number = p.OptionInteger(kCorNumber);
    // A requested number is cut to n - 1, the longest lag at which a pair of entries is left. With
    // n = 20, NUMBER=50 gives 19 lags and no NUMBER gives the default of 5.
    const std::int64_t m = number >= 1 ? (number < n - 1 ? number : n - 1) : DefaultLags(n);
    const bool covariances = p.Switch(kCorCovariances);

    // The RESULTS option takes precedence; the fourth parameter is looked at when the option names
    // no series.
    SERIES* results = p.OutputSeriesOption(kCorResults);
    if (!results) results = p.SeriesNamed(4, true, "Using");
    SERIES* partialSeries = p.OutputSeriesOption(kCorPartials);
    SERIES* inverseSeries = p.OutputSeriesOption(kCorInverse);
    SERIES* stderrSeries = p.OutputSeriesOption(kCorStderrs);
    double* acf = LagOutput(results, m + 1);
    double* pacf = partialSeries ? LagOutput(partialSeries, m + 1) : nullptr;
    double* iacf = inverseSeries ? LagOutput(inverseSeries, m + 1) : nullptr;
    double* stderrs = stderrSeries ? LagOutput(stderrSeries, m + 1) : nullptr;

    const EntryArray<double> x = SeriesValues(series, range.start, range.end);
    const int lags = static_cast<int>(m);
    std::int64_t nobs = 0;
    // Choice 1 is YULE. The table's default is 2, so BURG is used unless the user asks otherwise.
    // Both routines take the same arguments and report the number of observations through nobs,
    // which the standard errors and Q statistics need below.
    const int ok = p.OptionInteger(kCorMethod) == 1
                       ? ComputeAutocorrelations(x, range, lags, p.Switch(kCorCenter), acf, pacf, iacf, covariances, &nobs)
                       : BurgAutocorrelations(x, range, lags, p.Switch(kCorCenter), acf, pacf, iacf, covariances, &nobs);
    if (!ok) RaiseErrorHere(Msg::ValuesHaveNoVariation);
    // For correlations lag 0 is set to exactly 1, which also makes the division by acf[0] below
    // leave the other lags unchanged.
    if (!covariances) acf[0] = 1.0;
    SetScalarVariable("%NOBS", nobs);
    // The standard errors and Q statistics need correlations even when covariances were requested,
    // so r is a normalised copy and acf keeps its own scale. Covariances 4, 2, 1 become 1, 0.5,
    // 0.25.
    std::vector<double> r(static_cast<std::size_t>(m) + 1);
    for (std::int64_t k = 0; k <= m; ++k) r[static_cast<std::size_t>(k)] = acf[k] / acf[0];
    if (stderrs) {
        // The error at lag k uses the squared correlations of lags 1 to k - 1, so sum must be
        // updated after the value is stored. With nobs = 100 and r[1] = 0.5, lag 1 gets sqrt(1 /
        // 100) = 0.1 and lag 2 gets sqrt(1.5 / 100), about 0.122.
        stderrs[0] = 0.0;
        double sum = 0.0;
        for (std::int64_t k = 1; k <= m; ++k) {
            stderrs[k] = std::sqrt((1.0 + 2.0 * sum) / static_cast<double>(nobs));
            sum += r[static_cast<std::size_t>(k)] * r[static_cast<std::size_t>(k)];
        }
    }

    const bool qstats = p.Switch(kCorQstats);
    const std::int64_t dfc = p.OptionInteger(kCorDfc);
    // Without a positive SPAN the step is m, which gives a single test over the whole set of lags.
    const std::int64_t span = p.OptionInteger(kCorSpan) >= 1 ? p.OptionInteger(kCorSpan) : m;
    struct QRow {
        std::int64_t lags;
        double q, signif;
    };
    std::vector<QRow> qrows;
    if (qstats && span >= 1) {
        // Tests are cumulative from lag 1 up to each multiple of span. With m = 24 and span = 10
        // there are rows for 10 and 20, and none for 24.
        for (std::int64_t j = span; j <= m; j += span) {
            QRow row{j, MissingValue, MissingValue};
            // The Ljung-Box terms divide by nobs minus the lag, so a row whose last lag reaches
            // nobs keeps both values missing.
            if (j < nobs) row.q = LjungBoxQ(r.data(), 1, static_cast<int>(j), nobs, dfc, &row.signif);
            qrows.push_back(row);
        }
        // The published values belong to the longest test. With a last row at 20 lags and DFC=2
        // the degrees are 18. If span exceeds m there is no row, and the variables keep what they
        // held before.
        if (!qrows.empty()) SetQVariables(qrows.back().q, qrows.back().signif, qrows.back().lags - dfc);
    }

    const char* window = p.GivenText(kCorWindow);
    // Output series and reserved variables are complete by now. A WINDOW option brings up the
    // report even when printing is switched off.
    if (!p.Switch(kCorPrint) && !window) return;
    auto owned = std::make_unique<SPREADREPORT_TEMP>();
    SPREADREPORT& report = *owned;
    char title[200], name[64];
    if (const char* t = p.GivenText(kCorTitle))
        BufPrintf(title, sizeof title, "%s", t);
    else
        BufPrintf(title, sizeof title, "Correlations of Series %s", SeriesLabel(series, name, sizeof name));
    std::int64_t row = AddTitleRows(report, title, range);
    const std::int64_t organization = p.OptionInteger(kCorOrganization);
    // An explicit ORGANIZATION decides the layout; otherwise a window gets columns and ordinary
    // output gets rows.
    const bool byColumns = organization == 2 || (organization == 0 && window);
    // Lag 0 is shown for covariances, where it is the variance. For correlations it would be a
    // constant 1.
    const std::int64_t first = covariances ? 0 : 1;
    const char* longTitle = covariances ? "Autocovariances" : "Autocorrelations";
    char partialTitle[64], inverseTitle[64];
    BufPrintf(partialTitle, sizeof partialTitle, "Partial %s", longTitle);
    BufPrintf(inverseTitle, sizeof inverseTitle, "Inverse %s", longTitle);
    // The column number advances only for blocks that are present, so the table has no gaps:
    // without partials, the inverse autocorrelations move to column 2.
    std::int64_t column = 1;
    std::int64_t next = AddCorrelationBlock(report, acf, first, m, row, column++, byColumns, "ACF", longTitle);
    if (pacf) next = AddCorrelationBlock(report, pacf, first, m, row, column++, byColumns, "PACF", partialTitle);
    if (iacf) next = AddCorrelationBlock(report, iacf, first, m, row, column++, byColumns, "IACF", inverseTitle);
    // Standard errors appear in the column layout alone; in row form they go just to their series.
    if (stderrs && byColumns) next = AddCorrelationBlock(report, stderrs, first, m, row, column++, byColumns, "StdErrs", nullptr);
    row = next;
    char format[64];
    BodyFormat(p.GivenText(kCorPicture), acf, m + 1, format);
    // Measured before the Q header is added, so that the body format does not spread over the Q
    // table.
    const std::int64_t bodyEnd = report.RowsUsed() - 1;
    std::int64_t qFirst = -1;
    if (qstats) {
        qFirst = AddQHeader(report, "Lags");
        for (std::size_t i = 0; i < qrows.size(); ++i) {
            const std::int64_t at = qFirst + static_cast<std::int64_t>(i);
            report.PutInteger(at, 0, kCellRight, qrows[i].lags);
            report.PutReal(at, 1, kCellRight, qrows[i].q);
            // The significance cell stays blank when the correction uses up all degrees of
            // freedom. With DFC=2 that affects the rows for 1 and 2 lags.
            if (qrows[i].lags - dfc > 0) report.PutReal(at, 2, kCellRight, qrows[i].signif);
        }
    }
    FinishReport(std::move(owned), bodyEnd, format, qFirst, window);
}

// Reduces both series to deviation arrays over the range, then forms each lag by summing products
// of shifted entries. The lag values are held twice: out is packed from the first requested lag
// for the user's series, and c is indexed by the lag itself for the Q sums and the report.
void InstrCross() {
    const InstructionView p;
    SERIES* first = p.SeriesNamed(1, false, "Using");
    SERIES* second = p.SeriesNamed(2, false, "Using");
    if (!first || !second) RaiseErrorHere(Msg::NoSeriesGiven);
    const EntryRange range = SeriesStatRange(p, 3, {first, second}, nullptr);
    const std::int64_t n = range.end - range.start + 1;
    const EntryArray<double> x = SeriesValues(first, range.start, range.end);
    const EntryArray<double> y = SeriesValues(second, range.start, range.end);
    // Each mean comes from the usable entries of its own series, and a series without any stops
    // the instruction before it can enter the sums.
    const WeightedMoments mx = WeightedPowerSums(x, range, 1), my = WeightedPowerSums(y, range, 1);
    if (mx.count == 0 || my.count == 0) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    const bool centre = p.Switch(kCrsCenter);
    // Deviations over every entry of the range: entries the mask leaves out count as zero,
    // like missing values, so the products and the means see the same observations.
    std::vector<double> dx(static_cast<std::size_t>(n), 0.0), dy(static_cast<std::size_t>(n), 0.0);
    double sxx = 0.0, syy = 0.0;
    for (std::int64_t t = 0; t < n; ++t) {
        const Entry e = range.start + t;
        if (!RangeEntryUsable(range, e)) continue;
        if (IsValidValue(x[e])) dx[static_cast<std::size_t>(t)] = x[e] - (centre ? mx.mean : 0.0);
        if (IsValidValue(y[e])) dy[static_cast<std::size_t>(t)] = y[e] - (centre ? my.mean : 0.0);
        sxx += dx[static_cast<std::size_t>(t)] * dx[static_cast<std::size_t>(t)];
        syy += dy[static_cast<std::size_t>(t)] * dy[static_cast<std::size_t>(t)];
    }
    const std::int64_t nobs = CountRangeEntries(range);
    SetScalarVariable("%NOBS", nobs);
    const bool covariances = p.Switch(kCrsCovariances);
    // Covariances divide by the full range length n at every lag, not by the number of pairs.
    // Correlations divide by sqrt(sxx * syy), where n cancels. For deviations -1, 0, 1 in both
    // series sxx = syy = 2, so lag 0 gives 2 / 2 = 1 and lag 2 gives -1 / 2 = -0.5.
    double scale = 1.0 / static_cast<double>(n);
    if (!covariances) {
        // The product is zero if either series has no variation, so one test covers both and
        // prevents a division by zero.
        if (sxx * syy == 0.0) RaiseErrorHere(Msg::ValuesHaveNoVariation);
        scale = 1.0 / std::sqrt(sxx * syy);
    }
    const std::int64_t defaultLags = DefaultLags(n);
    // A positional parameter outranks the option, and the option outranks the default. The two
    // ends are settled independently of each other.
    std::int64_t from = p.ParameterGiven(5) ? p.ParameterInteger(5)
                        : p.OptionGiven(kCrsFrom) ? p.OptionInteger(kCrsFrom)
                                                  : -defaultLags;
    std::int64_t to = p.ParameterGiven(6) ? p.ParameterInteger(6)
                      : p.OptionGiven(kCrsTo) ? p.OptionInteger(kCrsTo)
                                              : defaultLags;
    // Reversed limits are accepted; after the swap count is at least 1.
    if (to < from) std::swap(from, to);
    const std::int64_t count = to - from + 1;
    // Entry 1 of the output holds lag from, not lag 0. With -8 to 8 there are 17 entries and lag 0
    // is entry 9.
    SERIES* results = p.OutputSeriesOption(kCrsResults);
    if (!results) results = p.SeriesNamed(7, true, "Using");
    double* out = LagOutput(results, count);
    // Every lag from..to and lag 0, so that c[k] addresses lag k for the Q sums.
    const std::int64_t low = from < 0 ? from : 0, high = to > 0 ? to : 0;
    std::vector<double> lagValues(static_cast<std::size_t>(high - low + 1), 0.0);
    // The pointer is moved so that negative subscripts are valid: with low = -8, c[-8] is the
    // first element. It points into lagValues, which must not be resized while c is in use. Lags
    // between 0 and the requested range are not computed and stay zero.
    double* c = lagValues.data() - low;
    // A positive k shifts the first series forward and a negative k shifts the second, so t stays
    // inside both arrays. When the absolute lag is n or more the inner loop does not run and the
    // value is zero.
    for (std::int64_t k = from; k <= to; ++k) {
        double s = 0.0;
        const std::int64_t ak = std::llabs(k);
        for (std::int64_t t = 0; t + ak < n; ++t)
            s += dx[static_cast<std::size_t>(t + (k > 0 ? k : 0))] * dy[static_cast<std::size_t>(t + (k < 0 ? -k : 0))];
        c[k] = scale * s;
        out[k - from] = c[k];
    }

    struct QRow {
        std::int64_t lo, hi;
        double q, signif;
    };
    std::vector<QRow> qrows;
    const std::int64_t dfc = p.OptionInteger(kCrsDfc);
    // Appends one test over lags lo to hi. With checkLast set, the row keeps missing values unless
    // hi is below nobs.
    auto addRow = [&](std::int64_t lo, std::int64_t hi, bool checkLast) {
        QRow row{lo, hi, MissingValue, MissingValue};
        if (!checkLast || hi < nobs)
            row.q = LjungBoxQ(c, static_cast<int>(lo), static_cast<int>(hi), nobs, dfc, &row.signif);
        qrows.push_back(row);
    };
    if (p.Switch(kCrsQstats)) {
        // M is the largest distance from lag 0 in the requested range, for example 8 for -8 to 4.
        // The floor of 1 matters because M serves as the default span: with from = to = 0 the loop
        // step would otherwise be zero and the loop would not end.
        std::int64_t M = -from > to ? -from : to;
        if (M < 1) M = 1;
        const std::int64_t span = p.OptionInteger(kCrsSpan) >= 1 ? p.OptionInteger(kCrsSpan) : M;
        for (std::int64_t j = span; j <= M; j += span) {
            // The symmetric window -j to j is clipped to the requested lags. For -8 to 4 with a
            // span of 4, the first turn covers -4 to 4 and the second -8 to 4.
            const std::int64_t lo = -j > from ? -j : from, hi = j < to ? j : to;
            // A window around lag 0 gives three rows: positive lags, negative lags and the whole.
            // For -4 to 4 these are 1 to 4, -4 to -1 and -4 to 4. The whole window must be added
            // last because the reserved variables are taken from the back of the list, and later
            // turns overwrite them.
            if (lo <= 0 && hi >= 1) addRow(1, hi, true);
            if (lo <= -1 && hi >= 0) addRow(lo, -1, false);
            addRow(lo, hi, true);
            SetQVariables(qrows.back().q, qrows.back().signif, (hi - lo + 1) - dfc);
        }
    }

    const char* window = p.GivenText(kCrsWindow);
    if (!p.Switch(kCrsPrint) && !window) return;
    auto owned = std::make_unique<SPREADREPORT_TEMP>();
    SPREADREPORT& report = *owned;
    char title[240], name1[64], name2[64];
    if (const char* t = p.GivenText(kCrsTitle))
        BufPrintf(title, sizeof title, "%s", t);
    else
        BufPrintf(title, sizeof title, "Cross %s of Series %s and %s", covariances ? "Covariances" : "Correlations",
                  SeriesLabel(first, name1, sizeof name1), SeriesLabel(second, name2, sizeof name2));
    const std::int64_t row = AddTitleRows(report, title, range);
    const std::int64_t organization = p.OptionInteger(kCrsOrganization);
    const bool byColumns = organization == 2 || (organization == 0 && window);
    // The block subscripts its values by lag, so it needs c; the format search below needs a plain
    // array starting at index 0 and takes out.
    AddCorrelationBlock(report, c, from, to, row, 1, byColumns, "Cross ACF", nullptr);
    char format[64];
    BodyFormat(p.GivenText(kCrsPicture), out, count, format);
    const std::int64_t bodyEnd = report.RowsUsed() - 1;
    std::int64_t qFirst = -1;
    if (p.Switch(kCrsQstats)) {
        qFirst = AddQHeader(report, "Lag Range");
        report.SetCurrentRow(qFirst);
        for (const QRow& q : qrows) {
            const std::int64_t at = report.CurrentRow();
            // The casts match the %ld conversions on platforms where a 64-bit integer is not a
            // long.
            report.PutFormattedText(at, 0, 0, kCellRight, "%ld to %ld", static_cast<long>(q.lo), static_cast<long>(q.hi));
            report.PutReal(at, 1, kCellRight, q.q);
            report.PutReal(at, 2, kCellRight, q.signif);
            report.AdvanceRow();
        }
    }
    FinishReport(std::move(owned), bodyEnd, format, qFirst, window);
}

}  // namespace

// The table has static storage, so the returned span remains valid after the call. The syntax
// strings list the parameters in the order the bodies read them by number; in CROSS, for instance,
// from, to and results are parameters 5, 6 and 7.
std::span<const InstructionRecord> CorrelateInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("CORRELATE", kCorrelateOptions, "CORRELATE(options) series start end corrs", InstrCorrelate),
        MakeInstructionRecord("CROSS", kCrossOptions, "CROSS(options) series1 series2 start end from to results",
                              InstrCross),
    };
    return kRecords;
}
