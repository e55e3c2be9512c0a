// RREG: least absolute deviations and quantile regression. The coefficients minimise the
// sum of the check function of the residuals (QuantileSimplex); their covariance is the
// asymptotic tau (1 - tau) / f^2 (X'X)^-1, with f a Gaussian-kernel estimate of the
// density of the residuals at their tau quantile.
#include "regression/registration.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/errors.h"
#include "core/messages_19xx.h"
#include "core/messages_2xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "language/instable.h"
#include "language/optiongroups.h"
#include "language/variables.h"
#include "language/view.h"
#include "numeric/fractiles.h"
#include "regression/linearsetup.h"
#include "regression/regout.h"
#include "regression/regresults.h"
#include "regression/rreg.h"
#include "regression/termlabels.h"
#include "sources/formatio/printf.h"

namespace {

// Fits a linear model at one quantile and reports it through the same result record and report
// steps as other linear regressions. The usable entries are packed into one dense block, the
// simplex routine solves for coefficients and residuals on it, and the residuals are then spread
// back over the full range. The sorted residuals supply a bandwidth, the bandwidth a density, and
// the density the scale of the covariance. That scale travels in the result record apart from the
// unscaled inverse cross products, so it must be in place before the coefficient table is built.
const char kUsage[] = "RREG(options) depvar start end residuals";

constexpr OptionDescriptor kOwnOptions[] = {
    {"ENT", OptionKind::Integer, 0, nullptr, 0},
    {"EQUATION", OptionKind::Object, kTypeEquation, nullptr, 0},
    {"LASTREG", OptionKind::Switch, 0, nullptr, 0},
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
    {"VCV", OptionKind::Switch, 0, nullptr, 0},
    {"METHOD", OptionKind::Choice, 0, "LAD QUANTILE", 1},
    {"QUANTILE", OptionKind::Real, 0, nullptr, 0},
    {"BANDWIDTH", OptionKind::Real, 0, nullptr, 0},
    {"XXSCALE", OptionKind::Real, 0, nullptr, 0},
    {"DEFINE", OptionKind::Object, kTypeEquation, nullptr, 0},
    {"FRML", OptionKind::Object, kTypeFrml, nullptr, 0},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
    {"ITERATIONS", OptionKind::Integer, 0, nullptr, 0},
};
// The option indices below are looked up by name in this joined table, so they must be used with
// it and not with kOwnOptions alone.
constexpr auto kOptions = JoinOptions(kOwnOptions, kSampleGroup);
constexpr SampleSlots kSample = SampleOptionSlots(kOptions);
constexpr auto kOptEnt = OptionIndex(kOptions, "ENT");
constexpr auto kOptEquation = OptionIndex(kOptions, "EQUATION");
constexpr auto kOptLast = OptionIndex(kOptions, "LASTREG");
constexpr auto kOptPrint = OptionIndex(kOptions, "PRINT");
constexpr auto kOptVcv = OptionIndex(kOptions, "VCV");
constexpr auto kOptMethod = OptionIndex(kOptions, "METHOD");
constexpr auto kOptQuantile = OptionIndex(kOptions, "QUANTILE");
constexpr auto kOptBandwidth = OptionIndex(kOptions, "BANDWIDTH");
constexpr auto kOptScale = OptionIndex(kOptions, "XXSCALE");
constexpr auto kOptDefine = OptionIndex(kOptions, "DEFINE");
constexpr auto kOptFrml = OptionIndex(kOptions, "FRML");
constexpr auto kOptTitle = OptionIndex(kOptions, "TITLE");
constexpr auto kOptIterations = OptionIndex(kOptions, "ITERATIONS");

// METHOD counts its choices from 1 in the order of its list, so LAD is 1 and QUANTILE is 2.
constexpr int kMethodLad = 1;

// The kernel bandwidth of the residuals' density: a third of a power of the count times
// the interquartile range, else a share of the 1-99 range, else 1.
double Bandwidth(const std::vector<const double*>& sorted, std::int64_t m) {
    // The factor is m^(-1/3), so the window narrows slowly: 1000 residuals give 0.1.
    const double scale = std::pow(static_cast<double>(m), -1.0 / 3.0);
    const double q01 = FractileSorted(sorted.data(), m, 0.01), q25 = FractileSorted(sorted.data(), m, 0.25);
    const double q75 = FractileSorted(sorted.data(), m, 0.75), q99 = FractileSorted(sorted.data(), m, 0.99);
    // With m = 1000 and quartiles at -1 and 1 this gives 0.1 * 2 * 0.5 = 0.1. The test is needed
    // because a fit with many equal residuals can have both quartiles on the same value, which
    // would make the width 0.
    if (q75 > q25) return scale * (q75 - q25) * 0.5;
    if (q99 > q01) return scale * (q99 - q01) * 0.03125;
    // Residuals without spread still need a positive width, since KernelDensity divides by it.
    return 1.0;
}

// The Gaussian-kernel density of the residuals at q.
double KernelDensity(const std::vector<double>& e, double q, double h) {
    double sum = 0.0;
    for (double v : e) {
        const double z = (v - q) / h;
        sum += std::exp(-0.5 * z * z);
    }
    // The last factor is the square root of 2 pi, so each kernel integrates to 1. A single
    // residual lying exactly at q with h = 1 gives about 0.399.
    return sum / (static_cast<double>(e.size()) * h * 2.5066282746310007);
}

void InstrRreg() {
    const InstructionView p;
    RegResults r;
    SERIES* dependent = LoadRegressors(p, {kOptEnt, kOptEquation, kOptLast}, r, "RREG");
    const std::int64_t k = r.regressors;

    // A reference into the result record: the range resolved below is the one the report and the
    // outputs later read from r.
    EntryRange& range = r.range;
    RangeCodes codes;
    if (p.Switch(kOptLast)) codes.skipList = LastRegression().savedMask;
    ResolveLinearRange(p, 2, range, dependent, r.terms, k, kSample, codes);
    if (!SeriesEnsureRange(dependent, range, "Using")) AbandonInstruction();

    const bool lad = p.OptionInteger(kOptMethod) <= kMethodLad;
    double tau = 0.5;
    if (!lad) {
        // Without QUANTILE the method keeps tau at 0.5.
        if (const double* q = p.GivenReal(kOptQuantile)) tau = *q;
        // Written as a negated test so that a NaN is refused along with 0 and 1. At either end tau
        // (1 - tau) would be 0 and so would the covariance.
        if (!(tau > 0.0 && tau < 1.0)) RaiseErrorHere(Msg::QuantileMustLieStrictlyBetween0, tau);
    } else if (p.OptionGiven(kOptQuantile)) {
        // The least absolute deviations fit is the median's: a quantile asked for there
        // would be dropped without a word.
        ReportWarning(Msg::OptionUsedOnly, "QUANTILE", "METHOD=QUANTILE");
    }
    QuantileProgress progress;
    const std::int64_t ite = p.OptionInteger(kOptIterations);
    // ITERATIONS of 0 means the default, which grows with the model: 10 regressors give 100 and 30
    // give 150.
    progress.limit = ite != 0 ? ite : std::max<std::int64_t>(100, 5 * k);

    // The data block of the usable entries: the regressors, then the dependent values.
    const RegressorSource source = TermColumnSource(r.terms, k, range);
    const EntryArray<double> y = DependentOverRange(dependent, range);
    // Maps row i of the compact block to its entry in the range; the same list later puts the
    // residuals back in place.
    std::vector<Entry> entries;
    for (Entry t = range.start; t <= range.end; ++t)
        if (RangeEntryUsable(range, t)) entries.push_back(t);
    const auto n = static_cast<std::int64_t>(entries.size());
    if (n < k) RaiseErrorHere(Msg::UsableEntriesTooFewForRegressors, "RREG", n, k);
    // Stored by columns, element (i, j) at i + j * n. With n = 50 and k = 3 the dependent values
    // fill positions 150 to 199.
    std::vector<double> block(static_cast<std::size_t>(n * (k + 1)));
    std::vector<double> row(static_cast<std::size_t>(k > 0 ? k : 1));
    for (std::int64_t i = 0; i < n; ++i) {
        const Entry t = entries[static_cast<std::size_t>(i)];
        source.FillRow(t, row.data());
        for (std::int64_t j = 0; j < k; ++j) block[static_cast<std::size_t>(i + j * n)] = row[static_cast<std::size_t>(j)];
        block[static_cast<std::size_t>(i + k * n)] = y[t];
    }
    const QuantileFit fit = QuantileSimplex(block.data(), n, k, tau, progress);

    // At tau = 0.5 the check function is half the absolute value, so doubling gives the sum of
    // absolute residuals: 2 and -4 score 1 + 2 = 3, reported as 6. METHOD=QUANTILE reports the
    // check sum itself, even at 0.5.
    r.functionValue = lad ? 2.0 * fit.objective : fit.objective;
    for (std::int64_t j = 0; j < k; ++j) r.coefficients[j] = fit.coefficients[static_cast<std::size_t>(j)];
    EntryArray<double> residuals = NewTempEntryArray<double>(range.start, range.end);
    // Entries left out of the fit must read as missing, so the whole range is filled before the
    // fitted rows overwrite theirs.
    for (Entry t = range.start; t <= range.end; ++t) residuals[t] = MissingValue;
    for (std::int64_t i = 0; i < n; ++i) residuals[entries[static_cast<std::size_t>(i)]] = fit.residuals[static_cast<std::size_t>(i)];

    // The density of the residuals at their tau quantile, and the covariance scale.
    std::int64_t m = 0;
    const std::vector<const double*> sorted =
        SortValidValues(fit.residuals.data(), 0, n - 1, nullptr, true, nullptr, &m);
    double h = Bandwidth(sorted, m);
    if (const double* b = p.GivenReal(kOptBandwidth)) {
        // A zero or negative width, or a NaN, would spoil the division in the kernel.
        if (!(*b > 0.0)) RaiseErrorHere(Msg::BandwidthMustBeAbove0, *b);
        h = *b;
    }
    const double f = KernelDensity(fit.residuals, FractileSorted(sorted.data(), m, tau), h);
    const double* xxs = p.GivenReal(kOptScale);
    // XXSCALE replaces the whole factor, and the density then has no effect on it. Otherwise tau =
    // 0.5 and f = 0.4 give 0.25 / 0.16 = 1.5625.
    const double scale = xxs ? *xxs : tau * (1.0 - tau) / (f * f);
    // Only the inverse cross products are stored here; the scale is kept apart in
    // residualVariance.
    InverseCrossProducts(r.covariance, source, k, range);
    MakeTermLabels(r.terms, k, r.labels);

    r.flags = kResultLinearFamily;
    r.statisticForm = 1;
    r.hasCovariance = 1;
    r.leastSquares = 0;
    r.logLikelihood = MissingValue;
    // The estimated scale counts as one more parameter; a scale given by XXSCALE does not.
    r.freeParameters = xxs ? k : k + 1;
    r.dfCorrection = 0;
    r.rankAdjustment = 0;

    const int print = p.Switch(kOptPrint) ? 1 : 0;
    char label[64];
    // May point into label, which therefore has to live until the header has been added.
    const char* method = label;
    if (p.OptionGiven(kOptTitle) && p.OptionText(kOptTitle)) method = p.OptionText(kOptTitle);
    else if (lad) method = "Least Absolute Deviations";
    else BufPrintf(label, sizeof label, "Quantile(%lg) Regression", tau);
    auto report = std::make_unique<REGOUT>(print);
    REGOUT::AddHeader(*report, r, print, "Linear Model", method);
    OptimizerRecord record;
    record.status = progress.status;
    record.iterations = progress.iterations;
    record.criterion = progress.criterion;
    record.limit = 0.0;
    if (print) REGOUT::AddConvergenceLines(*report, r, record);
    REGOUT::AddStandardStatistics(*report, r, residuals, y,
                                  kStatDependent | kStatResidualSums | kStatObservations | kStatFunctionValue |
                                      kStatDurbinWatson);
    // Set after the standard statistics and before the coefficient table, so that the table and
    // the stored outputs work with the quantile scale whatever the field held before.
    r.residualVariance = scale;
    REGOUT::AddCoefficientTable(*report, ResultsCoefficientTable(r, print));
    FinishReport(std::move(report), print);

    RegResults::SetReservedVariables(r, p.Switch(kOptVcv), 0x6D);
    // DEFINE takes precedence; without it, an equation named by EQUATION as the source of the
    // regressors also receives the estimates.
    EQUATION* target = p.OptionGiven(kOptDefine) ? p.OutputObject<EQUATION>(kOptDefine, kTypeEquation)
                                                 : p.GivenObject<EQUATION>(kOptEquation);
    StoreLinearOutputs(r, residuals, target, p.OutputObject<FRML>(kOptFrml, kTypeFrml), p.SeriesNamed(4, true, "Regression"),
                       nullptr);
    // Holds the width actually used, whether computed or given by BANDWIDTH.
    SetScalarVariable("%EBW", h);
}

}  // namespace

std::span<const InstructionRecord> RregInstructionRecords() {
    // Static storage keeps the returned span valid after the function has ended.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("RREG", kOptions, kUsage, InstrRreg),
    };
    return kRecords;
}
