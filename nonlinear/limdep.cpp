/*
 * Carries a limited dependent variable estimation from the instruction's parameters to its report.
 * ReadLimdepRegressors fills the result record with the terms, SetUpLimdepRange turns them into a
 * masked range, and EstimateIndexModel runs the Newton driver and stores coefficients and
 * covariance for the report functions. The record and the model context are shared throughout: the
 * range must be settled before values or sources are built on it, and the robust covariance reads
 * the inverse Hessian and scores left by the last derivative pass. Bad input ends the instruction
 * through an error or AbandonInstruction, not a return code.
 */
#include "nonlinear/limdep.h"

#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "core/entryrange.h"
#include "core/errors.h"
#include "core/messages_4xx.h"
#include "core/messages_5xx.h"
#include "core/messages_8xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "numeric/distributions.h"
#include "language/variables.h"
#include "numeric/matops.h"
#include "regression/covariance.h"
#include "regression/lastreg_equation.h"
#include "regression/regterms.h"
#include "regression/workarea.h"
#include "sources/himemory/himemory.h"

namespace {

// Runs before the range is trimmed, since trimming and masking take each term's series.
void CheckTerms(const EntryRange& range, const RegressorTerm* terms, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i)
        if (!terms[i].series) RaiseErrorHere(Msg::SeriesNotDefined, "(none)", "Regression", range.start, range.end);
}

}  // namespace

// Regressors come from an equation if that option is given, otherwise from the list on the
// supplementary card. In both cases r.regressors is set before AllocateTemp, and the terms are
// written only after it. extra is passed to the allocation for callers with parameters beyond the
// regressors.
SERIES* ReadLimdepRegressors(const InstructionView& p, const LimdepOptionSlots& slots, RegResults& r,
                             std::int64_t extra, const char* who) {
    SERIES* dependent = nullptr;
    if (auto* equation = p.GivenObject<EQUATION>(slots.equation)) {
        const std::int64_t n = EquationTermCount(equation);
        if (n < 0) RaiseErrorHere(Msg::EquationNotDefined, EquationName(equation));
        r.regressors = n;
        RegResults::AllocateTemp(r, extra);
        std::vector<SERIES*> series(static_cast<std::size_t>(n));
        std::vector<std::int64_t> lags(static_cast<std::size_t>(n));
        EquationTermsAsSeries(equation, series.data(), lags.data());
        for (std::int64_t i = 0; i < n; ++i)
            r.terms[i] = {series[static_cast<std::size_t>(i)], lags[static_cast<std::size_t>(i)]};
        // A dependent variable named on the instruction takes precedence over the equation's own.
        dependent = p.ParameterGiven(1) ? p.SeriesNamed(1, false, "Regression")
                                        : EquationDependent(equation);
    } else {
        const std::span<const Word> card = p.RegressorCard(static_cast<int>(p.OptionInteger(kOptEnt)), true);
        const std::int64_t* items = card.data();
        const int count = static_cast<int>(card.size());
        const std::int64_t n = CountRegressorList(items, count);
        if (n < 0) AbandonInstruction();
        r.regressors = n;
        RegResults::AllocateTemp(r, extra);
        ExpandRegressorList(r.terms, items, count);
        dependent = p.SeriesNamed(1, false, "Regression");
    }
    if (!dependent) RaiseErrorHere(Msg::RequiresParameter, who, "depvar");
    r.dependent = dependent;
    return dependent;
}

// Narrows the requested range to entries where the dependent variable and all lagged regressors
// exist, then applies the sample option and masks missing values inside it. The order matters: the
// mask covers the final bounds, and usable entries are counted only after all masking. Returns the
// cluster values, empty when none apply.
EntryArray<double> SetUpLimdepRange(const InstructionView& p, RegResults& r, SERIES* dependent) {
    EntryRange& range = r.range;
    const std::int64_t n = r.regressors;
    p.RangeParameters(2, range);
    // Recorded now because the range is changed below; the error choice further down needs to know
    // what the user typed.
    const bool startGiven = range.start != kNotGiven, endGiven = range.end != kNotGiven;
    CheckTerms(range, r.terms, n);
    if (!TrimRangeToSeries(range, dependent, 0)) AbandonInstruction();
    for (std::int64_t i = 0; i < n; ++i)
        if (!TrimRangeToSeries(range, r.terms[i].series, r.terms[i].lag)) AbandonInstruction();
    if (!ApplyRangeDefaults(range)) AbandonInstruction();
    if (range.start == kEmpty || range.end == kEmpty) RaiseErrorHere(Msg::SeriesHaveNoEntryInCommon);
    if (range.end < range.start) {
        // Entries 50 to 40 typed by the user are a backwards range. If only 50 was typed and the
        // data end at 40, the same reversed bounds mean that nothing usable follows the start.
        if (startGiven && endGiven) RaiseErrorHere(Msg::RangeToRunsBackwards, range.start, range.end);
        RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    }
    if (!ApplySmplOption(p, kLikelihoodSample, range)) AbandonInstruction();
    if (!MaskMissingEntries(range, dependent, 0)) AbandonInstruction();
    for (std::int64_t i = 0; i < n; ++i) {
        if (r.terms[i].series->constant) continue;
        if (!MaskMissingEntries(range, r.terms[i].series, r.terms[i].lag)) AbandonInstruction();
    }
    RequireUsableEntries(range);
    return ClusterValues(p, kLikelihoodCovariance, range);
}

void RequireUsableEntries(const EntryRange& range) {
    if (CountRangeEntries(range) < 1) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
}

// Copies the outcomes into an array indexed by entry, with missing entries normalised to
// MissingValue; the series address is read only for entries that are present.
EntryArray<double> DependentValues(SERIES* dependent, const EntryRange& range) {
    EntryArray<double> y = NewTempEntryArray<double>(range.start, range.end);
    for (Entry t = range.start; t <= range.end; ++t)
        y[t] = dependent->IsMissingAt(t, 0) ? MissingValue : *SeriesEntryAddress(dependent, t);
    return y;
}

RegressorSource TermSource(const RegResults& r) {
    const std::int64_t n = r.regressors;
    // At least one column is requested, so a model without regressors still gets a valid block.
    // The memory is raw, hence the placement construction below.
    auto* columns = static_cast<ColumnData*>(MemAllocTemp(n > 0 ? n : 1, static_cast<std::int64_t>(sizeof(ColumnData))));
    for (std::int64_t i = 0; i < n; ++i) new (columns + i) ColumnData();
    ResolveTermDataPointers(r.terms, n, columns, {}, {});
    return MakeColumnSource(columns, n, r.range);
}

// Forms the sandwich from the inverse Hessian and the per-entry scores. It therefore has to run
// after RunIndexNewton, while the context still holds the estimates and residuals. The matrix
// covers all np parameters, not just the n regressors.
void LimdepRobustCovariance(double* cov, IndexModelContext& c, RegResults& r, const InstructionView& p,
                            const EntryArray<double>& clusters) {
    const std::int64_t np = c.nParams;
    ReadCovarianceOptions(p, kLikelihoodCovariance, clusters, r.range, r.covOptions);
    RegressionWork work;
    RegressionWork::Init(work, np, np);
    ResolveTermDataPointers(r.terms, c.n, work.columns, {}, {});
    // Parameters beyond the regressors have no series to point at. Marking their columns constant
    // gives the source something to deliver, and the score callback replaces the value, as
    // IndexScoreRow does for a free scale.
    for (std::int64_t j = c.n; j < np; ++j) work.columns[j].constant = true;
    work.source = MakeIndexScoreSource(c, work.columns);
    work.options = &r.covOptions;
    work.A = c.state.hinv;
    RegressionWork::SandwichCovariance(cov, EntryArray<double>{}, nullptr, r.range, work);
}

// A lag window or clusters imply a robust covariance even when the switch itself is off.
bool RobustRequested(const InstructionView& p, const EntryArray<double>& clusters) {
    return p.Switch(kLikelihoodCovariance.robust) || LagWindowGiven(p, kLikelihoodCovariance) || !clusters.empty();
}

// The report is built even when print is 0; ShowLimdepReport later decides whether it appears. The
// caller owns it and may add lines before handing it over.
std::unique_ptr<REGOUT> BeginLimdepReport(RegResults& r, int print, const char* title, const OptimizerState& s, bool robust,
                          bool observationLines) {
    auto report = std::make_unique<REGOUT>(print);
    REGOUT::AddHeader(*report, r, print, title, "Newton-Raphson");
    OptimizerRecord rec;
    rec.status = s.status;
    rec.iterations = s.itersDone;
    rec.criterion = s.criterion;
    rec.limit = s.cvCrit;
    rec.subiterationIndicator = s.lastStep == 0.0 ? 0 : 1;
    REGOUT::AddConvergenceLines(*report, r, rec);
    if (robust && print) REGOUT::AddStdErrorNote(*report, r);
    REGOUT::AddDependentVariableLine(*report, r, false);
    if (observationLines) REGOUT::AddObservationLines(*report, r, false);
    return report;
}

// Reports the parameters first to first + count - 1, so a model can split its estimates over
// several tables. The coefficients, standard errors and fixed-width labels are shifted by first,
// but the covariance is used as given and must already belong to that block.
void AddLimdepCoefficientTable(REGOUT& report, RegResults& r, std::int64_t first, std::int64_t count,
                               const double* covariance) {
    CoefficientTableSpec spec;
    spec.coefficients = r.coefficients + first;
    spec.covariance = covariance;
    spec.standardErrors = r.stderrs + first;
    spec.labels = r.labels + first * kTermLabelBytes;
    spec.dependent = r.dependent;
    spec.count = count;
    spec.degreesOfFreedom = r.degreesOfFreedom;
    spec.statisticForm = 2;
    REGOUT::AddCoefficientTable(report, spec);
}

void ShowLimdepReport(std::unique_ptr<REGOUT> report) {
    if (report->print) ShowReport(std::move(report));
}

void FinishLimdepReport(std::unique_ptr<REGOUT> report, RegResults& r, std::int64_t count) {
    AddLimdepCoefficientTable(*report, r, 0, count, r.covariance);
    ShowLimdepReport(std::move(report));
}

// Both criterion variables receive the value reached, not the limit in s.cvCrit. A run that
// stalled or hit its iteration limit sets %CONVERGED to 0.
void PublishConvergence(const OptimizerState& s) {
    SetScalarVariable("%CONVCRIT", s.criterion);
    SetScalarVariable("%CVCRIT", s.criterion);
    SetScalarVariable("%ITERS", static_cast<std::int64_t>(s.itersDone));
    SetScalarVariable("%CONVERGED", s.status == kConverged ? 1 : 0);
}

void StoreCoefficientSeries(SERIES* target, const double* coefficients, std::int64_t n) {
    if (!target) return;
    EntryRange span;
    span.start = 1;
    // With no coefficients the span is still one entry long, and nothing is written to it.
    span.end = n > 0 ? n : 1;
    EntryArray<double> out = PrepareSeriesForWriting(target, span);
    if (!out.empty())
        for (std::int64_t i = 0; i < n; ++i) out[i + 1] = coefficients[i];
}

constexpr double kInvSqrt2Pi = 0.3989422804014327;

double BinaryChoiceTerm(double a, double outcome, IndexModelContext& c) {
    // Both distributions are symmetric about 0, so the probability of the observed outcome is F(a)
    // for a nonzero outcome and F(-a) for zero. One signed index then serves both cases.
    const double s = outcome != 0.0 ? a : -a;
    double term;
    if (c.probit) {
        double lower = 0.0;
        // This far into the lower tail the series is used in place of the ordinary distribution
        // function. The derivatives switch at the same point, keeping value and slope consistent.
        if (s < -5.0) NormalTailSeries(s, &lower, nullptr, nullptr);
        else NormalCdf(s, &lower, nullptr);
        term = std::log(lower);
    } else {
        // log of 1/(1 + e^-s), in the form that does not overflow.
        term = s > 0.0 ? -std::log1p(std::exp(-s)) : s - std::log1p(std::exp(s));
    }
    return std::isfinite(term) ? c.weight * term : MissingValue;
}

// Works on the signed index s, where lambda is the derivative of log F(s). The chain rule gives q
// times lambda for the slope; the curvature needs no sign because q squared is 1. For a logit at a
// = 0, lambda is 0.5, so out[0] is 0.5 or -0.5 by outcome and out[1] is 0.25.
void BinaryChoiceDerivatives(double a, double outcome, IndexModelContext& c, double* out) {
    const double q = outcome != 0.0 ? 1.0 : -1.0;
    const double s = q * a;
    double lambda, w;
    if (c.probit) {
        if (s >= -5.0) {
            double lower = 0.0;
            NormalCdf(s, &lower, nullptr);
            lambda = kInvSqrt2Pi * std::exp(-0.5 * s * s) / lower;
        } else {
            NormalTailSeries(s, nullptr, nullptr, &lambda);
        }
        w = lambda * (lambda + s);
    } else {
        // This is 1 - F(s). For large s the exponential becomes infinite and lambda goes to 0
        // without an invalid operation.
        lambda = 1.0 / (1.0 + std::exp(s));
        w = lambda * (1.0 - lambda);
    }
    out[0] = q * lambda;
    out[1] = w;
    out[2] = out[3] = out[4] = 0.0;
}

// Takes the log likelihood in its natural sign, whereas EstimateIndexModel returns its negative,
// so the caller has to flip the sign.
void SetLikelihoodResults(RegResults& r, std::int64_t count, double logLikelihood) {
    r.flags = 31;
    r.statisticForm = 2;
    r.hasCovariance = 1;
    r.dfCorrection = 0;
    r.rankAdjustment = 0;
    r.freeParameters = count;
    r.logLikelihood = logLikelihood;
    r.functionValue = -logLikelihood;
}

// Supplies the array that derivative passes write residuals to, so it must be in the context
// before estimation. Without a usable target series a temporary array takes its place. In a real
// series the masked entries are set to missing here because the passes never touch them.
EntryArray<double> GeneralizedResidualTarget(SERIES* target, const EntryRange& range) {
    EntryArray<double> out = target ? PrepareSeriesForWriting(target, range) : EntryArray<double>{};
    if (out.empty()) {
        out = NewTempEntryArray<double>(range.start, range.end);
        for (Entry t = range.start; t <= range.end; ++t) out[t] = 0.0;
    } else {
        for (Entry t = range.start; t <= range.end; ++t)
            if (out.contains(t) && !RangeEntryUsable(range, t)) out[t] = MissingValue;
    }
    return out;
}

double EstimateIndexModel(IndexModelContext& c, RegResults& r, const InstructionView& p,
                          const EntryArray<double>& clusters, bool* robust, const IndexModelShape& shape) {
    const std::int64_t n = c.n;
    const std::int64_t np = shape.parameters > 0 ? shape.parameters : n;
    StartIndexModel(c, np, p.GivenReal(kOptCvcrit), p.OptionInteger(kOptIte), p.OptionInteger(kOptSub),
                    p.Switch(kOptTra));
    OptimizerState& s = c.state;
    // Start values are layered: StartIndexModel zeroes the vector, the model's own values replace
    // all np of them, and the user's INI vector then overrides the leading ones. By default INI
    // reaches only the n regressors, leaving a scale parameter at the model's value.
    if (shape.start) std::memcpy(s.xNew, shape.start, static_cast<std::size_t>(np) * sizeof(double));
    CopyStartValues(p.GivenObject<MATRIX>(kOptIni), s.xNew, shape.initial > 0 ? shape.initial : n);
    const double f = RunIndexNewton(c);
    std::memcpy(r.coefficients, s.xNew, static_cast<std::size_t>(np) * sizeof(double));
    *robust = RobustRequested(p, clusters);
    // When the shape declares its own robust handling, the inverse Hessian is stored even though
    // *robust is true, and the caller must compute the robust matrix. The copy takes the packed
    // triangle, 6 values for 3 parameters.
    if (*robust && !shape.ownRobust) LimdepRobustCovariance(r.covariance, c, r, p, clusters);
    else std::memcpy(r.covariance, s.hinv, static_cast<std::size_t>(np * (np + 1) / 2) * sizeof(double));
    return f;
}
