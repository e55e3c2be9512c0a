// RLS: recursive least squares. The regression is fitted to an initial stretch of usable
// entries, then the others are added one at a time (in entry order, or in the order of
// the ORDER values) by the recursive updates of the coefficients and of the inverse of
// the cross products, optionally discounting the past by DISCOUNT. It writes the recursive
// residuals and the histories of the coefficients, their standard errors, the residual
// standard error, the degrees of freedom, the CUSUM and the cumulated squares, and reports
// the final coefficients as a regression.
#include "regression/registration.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_19xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "language/instable.h"
#include "language/optiongroups.h"
#include "language/view.h"
#include "numeric/cholesky.h"
#include "numeric/machine.h"
#include "regression/linearsetup.h"
#include "regression/regout.h"
#include "regression/regresults.h"
#include "regression/termlabels.h"

namespace {

const char kUsage[] = "RLS(options) depvar start end residuals";

// SIGHISTORY and CSUMS each carry a second spelling, SIGHIST and CSUM.
constexpr OptionDescriptor kOwnOptions[] = {
    {"ENT", OptionKind::Integer, 0, nullptr, 0},
    {"EQUATION", OptionKind::Object, kTypeEquation, nullptr, 0},
    {"LASTREG", OptionKind::Switch, 0, nullptr, 0},
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
    {"VCV", OptionKind::Switch, 0, nullptr, 0},
    {"ORDER", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"INDEX", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"COHISTORY", OptionKind::Object, kTypeVectorSeries, nullptr, 0},
    {"SEHISTORY", OptionKind::Object, kTypeVectorSeries, nullptr, 0},
    {"SIGHISTORY", OptionKind::Object, kTypeSeriesReal, nullptr, 0, {}, "SIGHIST"},
    {"CSUMS", OptionKind::Object, kTypeSeriesReal, nullptr, 0, {}, "CSUM"},
    {"CSQUARED", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"DFHISTORY", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
    {"CONDITION", OptionKind::Integer, 0, nullptr, 0},
    {"DISCOUNT", OptionKind::Real, 0, nullptr, 0},
    {"LIKELIHOOD", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
};
constexpr auto kOptions = JoinOptions(kOwnOptions, kSampleGroup);
constexpr SampleSlots kSample = SampleOptionSlots(kOptions);
constexpr auto kOptEnt = OptionIndex(kOptions, "ENT");
constexpr auto kOptEquation = OptionIndex(kOptions, "EQUATION");
constexpr auto kOptLast = OptionIndex(kOptions, "LASTREG");
constexpr auto kOptPrint = OptionIndex(kOptions, "PRINT");
constexpr auto kOptVcv = OptionIndex(kOptions, "VCV");
constexpr auto kOptOrder = OptionIndex(kOptions, "ORDER");
constexpr auto kOptIndex = OptionIndex(kOptions, "INDEX");
constexpr auto kOptCoHistory = OptionIndex(kOptions, "COHISTORY");
constexpr auto kOptSeHistory = OptionIndex(kOptions, "SEHISTORY");
constexpr auto kOptSigma = OptionIndex(kOptions, "SIGHISTORY");
constexpr auto kOptCusum = OptionIndex(kOptions, "CSUMS");
constexpr auto kOptCusumSq = OptionIndex(kOptions, "CSQUARED");
constexpr auto kOptDf = OptionIndex(kOptions, "DFHISTORY");
constexpr auto kOptTitle = OptionIndex(kOptions, "TITLE");
constexpr auto kOptCondition = OptionIndex(kOptions, "CONDITION");
constexpr auto kOptDiscount = OptionIndex(kOptions, "DISCOUNT");

// Sends both halves of a symmetric matrix to the stored lower triangle. It returns a reference, so
// an update through it should visit just j <= i; a full double loop would change each off-diagonal
// element twice.
double& At(double* packed, std::int64_t i, std::int64_t j) {
    return i >= j ? packed[PackedSize(i) + j] : packed[PackedSize(j) + i];
}

// The series an instruction writes its histories into, each prepared over the range.
struct Histories {
    // An empty array stands for a history that was not requested, which lets the recursion record
    // its state without testing any options.
    std::vector<EntryArray<double>> coefficients, stdErrors;
    EntryArray<double> sigma, cusum, cusumSquares, df;

    static EntryArray<double> Prepare(SERIES* s, const EntryRange& range) {
        // A null series is a normal case and gives an empty array. A series that was requested but
        // cannot be prepared ends the instruction, so the two are not confused.
        if (!s) return {};
        EntryArray<double> out = PrepareSeriesForWriting(s, range);
        if (out.empty()) AbandonInstruction();
        return out;
    }
    static std::vector<EntryArray<double>> PrepareVector(MATRIX* array, std::int64_t n, const EntryRange& range) {
        std::vector<EntryArray<double>> out;
        if (!array) return out;
        SERIES** series = ArrayElementPointers(array, n, 1);
        if (!series) AbandonInstruction();
        // The arrays follow coefficient order, which Record relies on when it pairs position j
        // with b[j] and the jth diagonal element of P.
        for (std::int64_t j = 0; j < n; ++j) out.push_back(Prepare(series[j], range));
        return out;
    }
    static void Put(const EntryArray<double>& a, Entry t, double v) {
        if (!a.empty()) a[t] = v;
    }
    // The state after a step at entry t.
    void Record(Entry t, const double* b, const double* P, std::int64_t n, double variance, double sum,
                double squares, double degrees) const {
        for (std::size_t j = 0; j < coefficients.size(); ++j) Put(coefficients[j], t, b[j]);
        for (std::size_t j = 0; j < stdErrors.size() && static_cast<std::int64_t>(j) < n; ++j) {
            const auto k = static_cast<std::int64_t>(j);
            // P is the inverse of the cross products without the residual variance, so the
            // variance is multiplied in here. While that variance is still zero the standard
            // errors come out as zero.
            Put(stdErrors[j], t, std::sqrt(variance * P[PackedSize(k) + k]));
        }
        Put(sigma, t, std::sqrt(variance));
        Put(cusum, t, sum);
        Put(cusumSquares, t, squares);
        Put(df, t, degrees);
    }
};

// Fixes the processing order, fits the first m entries directly, then updates b, P and the running
// sums for one entry at a time. Each step depends on the state left by the one before it, so the
// later entries cannot be handled out of order. What remains in b and P at the end is reported as
// an ordinary regression.
void InstrRls() {
    const InstructionView p;
    RegResults r;
    SERIES* dependent = LoadRegressors(p, {kOptEnt, kOptEquation, kOptLast}, r, "RLS");
    const std::int64_t n = r.regressors;

    // The range; SPREAD serves the recursion and stays out of the summary statistics.
    EntryRange& range = r.range;
    RangeCodes codes;
    codes.order = p.GivenCode(kOptOrder);
    // With LASTREG, the entries skipped by the previous regression are passed on to the resolution
    // of this range.
    if (p.Switch(kOptLast)) codes.skipList = LastRegression().savedMask;
    const RangeValues values = ResolveLinearRange(p, 2, range, dependent, r.terms, n, kSample, codes);
    const EntryArray<double> spread = range.spread;
    range.spread = {};

    double lambda = 1.0;
    if (const double* d = p.GivenReal(kOptDiscount)) {
        // The negated test rejects NaN along with zero and negative values. Without the option
        // lambda stays 1 and no discounting takes place.
        if (!(*d > 0.0)) RaiseErrorHere(Msg::DiscountFactorMustBeAbove0, *d);
        lambda = *d;
    }

    // The processing order: the usable entries, sorted by ORDER when it is given, then the
    // others. Ties keep entry order.
    std::vector<Entry> order;
    for (Entry t = range.start; t <= range.end; ++t)
        if (RangeEntryUsable(range, t)) order.push_back(t);
    // Counted before the unusable entries are appended, so the first usable positions of order are
    // exactly the ones to process. With entry 3 of 1 to 4 unusable and ORDER values 5, 1 and 3 for
    // the rest, order becomes 2, 4, 1 and then 3.
    const std::size_t usable = order.size();
    // Sorting at this point keeps unusable entries out of the comparisons, where they may have no
    // proper ORDER value.
    if (!values.order.empty())
        std::stable_sort(order.begin(), order.end(),
                         [&](Entry a, Entry b) { return values.order[a] < values.order[b]; });
    for (Entry t = range.start; t <= range.end; ++t)
        if (!RangeEntryUsable(range, t)) order.push_back(t);
    if (SERIES* index = p.OutputSeriesOption(kOptIndex)) {
        const EntryArray<double> out = Histories::Prepare(index, range);
        // Writes the entry processed kth at the kth place of the range, not at the entry itself.
        // In the example the series starts 2, 4, 1, and its fourth place is not written.
        for (std::size_t k = 0; k < usable; ++k) out[range.start + static_cast<Entry>(k)] = static_cast<double>(order[k]);
    }
    if (static_cast<std::int64_t>(usable) < n) RaiseErrorHere(Msg::UsableEntriesTooFewForRegressors, "RLS", static_cast<std::int64_t>(usable), n);

    const std::int64_t given = p.OptionGiven(kOptCondition) ? p.OptionInteger(kOptCondition) : 0;
    // The initial stretch has at least n entries, because fewer cannot determine the coefficients,
    // and at most the usable ones. With n = 3 and 10 usable entries, CONDITION values of 2, 6 and
    // 40 give 3, 6 and 10. In the last case the recursion has no steps.
    const std::int64_t m = given >= n ? std::min<std::int64_t>(given, static_cast<std::int64_t>(usable)) : n;

    Histories h;
    h.coefficients = Histories::PrepareVector(p.GivenObject<MATRIX>(kOptCoHistory), n, range);
    h.stdErrors = Histories::PrepareVector(p.GivenObject<MATRIX>(kOptSeHistory), n, range);
    h.sigma = Histories::Prepare(p.OutputSeriesOption(kOptSigma), range);
    h.cusum = Histories::Prepare(p.OutputSeriesOption(kOptCusum), range);
    h.cusumSquares = Histories::Prepare(p.OutputSeriesOption(kOptCusumSq), range);
    h.df = Histories::Prepare(p.OutputSeriesOption(kOptDf), range);

    const RegressorSource source = TermColumnSource(r.terms, n, range);
    const EntryArray<double> y = DependentOverRange(dependent, range);
    EntryArray<double> residuals = NewTempEntryArray<double>(range.start, range.end);
    for (Entry t = range.start; t <= range.end; ++t) residuals[t] = MissingValue;
    auto variance = [&](Entry t) { return spread.empty() ? 1.0 : spread[t]; };

    // The initial fit on the first m usable entries of the order.
    double* x = TempDoubles(n);
    double* P = TempDoubles(PackedSize(n));
    double* xy = TempDoubles(n);
    double* v = TempDoubles(n);
    // An alias of the record's coefficients: each update goes straight into r, and no copy is
    // needed at the end.
    double* b = r.coefficients;
    double yy = 0.0;
    for (std::int64_t k = 0; k < m; ++k) {
        const Entry t = order[static_cast<std::size_t>(k)];
        source.FillRow(t, x);
        // Entries are weighted by the inverse of their SPREAD value, or equally without one.
        // DISCOUNT plays no part in this initial fit.
        const double w = 1.0 / variance(t);
        for (std::int64_t i = 0; i < n; ++i) {
            for (std::int64_t j = 0; j <= i; ++j) P[PackedSize(i) + j] += w * x[i] * x[j];
            xy[i] += w * x[i] * y[t];
        }
        yy += w * y[t] * y[t];
    }
    // Turns the cross products in P into their inverse, in place. From here on P is updated as an
    // inverse and the cross products are not formed again.
    FactorInvertPacked(P, static_cast<long>(n), kCholInverse, nullptr, nullptr);
    for (std::int64_t i = 0; i < n; ++i) {
        b[i] = 0.0;
        for (std::int64_t j = 0; j < n; ++j) b[i] += At(P, i, j) * xy[j];
    }
    const std::int64_t d0 = m - n;
    double rss = 0.0, sigma2 = 0.0;
    // With m = n the fit is exact and no degrees of freedom remain, so both values stay at exactly
    // zero instead of a rounding error divided by zero.
    if (d0 >= 1) {
        rss = yy;
        for (std::int64_t i = 0; i < n; ++i) rss -= b[i] * xy[i];
        sigma2 = rss / static_cast<double>(d0);
    }
    for (std::int64_t k = 0; k < m; ++k) {
        const Entry t = order[static_cast<std::size_t>(k)];
        // These are residuals from the one initial fit, not one-step predictions, and their
        // squares add to the starting rss. With an exact fit they would hold no information, so
        // they are left missing.
        if (d0 > 0) {
            source.FillRow(t, x);
            double fit = 0.0;
            for (std::int64_t i = 0; i < n; ++i) fit += x[i] * b[i];
            residuals[t] = (y[t] - fit) / std::sqrt(variance(t));
        }
        // The initial entries share one state, because no separate estimates exist within the
        // stretch. The CUSUM begins at zero.
        h.Record(t, b, P, n, sigma2, 0.0, rss, d0 > 0 ? static_cast<double>(d0) : MissingValue);
    }
    // Unusable entries met while walking the initial stretch in entry order.
    if (values.order.empty() && m > 0)
        for (Entry t = range.start; t < order[static_cast<std::size_t>(m - 1)]; ++t)
            if (!RangeEntryUsable(range, t)) Histories::Put(h.df, t, MissingValue);

    // The recursion over the later usable entries.
    double cusum = 0.0;
    // Continues from the spare degrees of the initial fit. It is raised before sigma2 is computed,
    // so the divisor is at least 1 even when it begins at zero.
    std::int64_t d = d0;
    for (std::size_t k = static_cast<std::size_t>(m); k < usable; ++k) {
        const Entry t = order[k];
        source.FillRow(t, x);
        // Dividing the inverse by lambda is the same as multiplying the past cross products by it.
        // It must precede the new entry, which enters at full weight.
        if (lambda != 1.0)
            for (std::int64_t i = 0; i < PackedSize(n); ++i) P[i] /= lambda;
        // Both v = P x and the prediction error e use the state before this entry, and delta
        // becomes the variance of that error in units of the residual variance. All three must be
        // complete before P or b changes.
        double delta = variance(t), e = y[t];
        for (std::int64_t i = 0; i < n; ++i) {
            v[i] = 0.0;
            for (std::int64_t j = 0; j < n; ++j) v[i] += At(P, i, j) * x[j];
            delta += x[i] * v[i];
            e -= x[i] * b[i];
        }
        // A rank-one update replaces a new inversion. With one regressor x = 1, P = 1, b = 2 and y
        // = 5, v = 1, delta = 2 and e = 3. P becomes 1 - 1 / 2 = 0.5 and b becomes 2 + 3 / 2 =
        // 3.5, the mean of 2 and 5.
        const double g = 1.0 / delta;
        for (std::int64_t i = 0; i < n; ++i) {
            for (std::int64_t j = 0; j <= i; ++j) P[PackedSize(i) + j] -= g * v[i] * v[j];
            b[i] += g * e * v[i];
        }
        // Scaling by the root of delta puts the recursive residuals on a common variance. Without
        // discounting the square is also the exact rise in rss: in the example 9 / 2 = 4.5, the
        // squared deviations of 2 and 5 from 3.5.
        const double w = e / std::sqrt(delta);
        residuals[t] = w;
        cusum += w;
        rss += w * w;
        ++d;
        sigma2 = rss / static_cast<double>(d);
        // Recorded after the update, so the histories at t include entry t, while the residual at
        // t was predicted without it.
        h.Record(t, b, P, n, sigma2, cusum, rss, static_cast<double>(d));
    }

    // The final coefficients as a regression.
    for (std::int64_t i = 0; i < PackedSize(n); ++i) r.covariance[i] = P[i];
    MakeTermLabels(r.terms, n, r.labels);
    r.flags = kResultLinearFamily;
    r.leastSquares = 1;
    r.statisticForm = 1;
    r.concentrated = 1;
    r.hasCovariance = 1;
    r.dfCorrection = 0;
    r.rankAdjustment = 0;
    // The n coefficients plus the one counted in concentrated.
    r.freeParameters = n + 1;
    r.jDegrees = 0;
    r.jKind = 0;
    r.logLikelihood = MissingValue;

    const int print = p.Switch(kOptPrint) ? 1 : 0;
    // A TITLE that was given but has no text also falls back to the standard heading.
    const char* method = p.OptionGiven(kOptTitle) && p.OptionText(kOptTitle) ? p.OptionText(kOptTitle)
                                                                               : "Recursive Least Squares";
    auto report = std::make_unique<REGOUT>(print);
    REGOUT::AddHeader(*report, r, print, "Linear Regression", method);
    REGOUT::AddDependentVariableLine(*report, r, false);
    // Runs before the dependent sums are reset, so that the values computed below are the ones the
    // observation and fit lines read.
    ComputeResidualSums(r, residuals, y);
    // The dependent sums cover every usable entry, including those of the initial stretch
    // that have no recursive residual.
    r.dependentSum = r.dependentSumSquares = 0.0;
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t)) continue;
        // Observations are scaled by the root of their weight, so the plain sum takes f * y and
        // the sum of squares takes weight * y * y.
        const double f = range.weight.empty() ? 1.0 : std::sqrt(range.weight[t]);
        r.dependentSum += f * y[t];
        r.dependentSumSquares += f * f * y[t] * y[t];
    }
    REGOUT::AddObservationLines(*report, r, false);
    REGOUT::AddFitStatistics(*report, r);
    REGOUT::AddStandardStatistics(*report, r, residuals, y, kStatLogLikelihood | kStatDurbinWatson);
    REGOUT::AddCoefficientTable(*report, ResultsCoefficientTable(r, print));
    FinishReport(std::move(report), print);

    RegResults::SetReservedVariables(r, p.Switch(kOptVcv), kPublishStandard);
    // Of the outputs this routine can store, just the residuals are passed on, to the series in
    // parameter 4; RLS has no equation, formula or coefficient series to fill.
    StoreLinearOutputs(r, residuals, nullptr, nullptr, p.SeriesNamed(4, true, "Regression"), nullptr);
}

}  // namespace

// The span refers to a static table, so callers may keep it after the return.
std::span<const InstructionRecord> RlsInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("RLS", kOptions, kUsage, InstrRls),
    };
    return kRecords;
}
