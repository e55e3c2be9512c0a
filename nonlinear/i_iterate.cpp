// ITERATE: re-estimates a linear equation by least squares over its own terms. Without
// moving-average terms (terms on %MVGAVGE, the equation's own lagged residuals) this is
// ordinary least squares; with them the residuals are a recursion in the coefficients and
// Gauss-Newton iterations with exact recursive derivatives find the minimum of their sum
// of squares, started from the equation's coefficients.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/entryrange.h"
#include "core/equation.h"
#include "core/errors.h"
#include "core/frml.h"
#include "core/matrix.h"
#include "core/messages_4xx.h"
#include "core/messages_5xx.h"
#include "core/messages_6xx.h"
#include "core/messages_8xx.h"
#include "core/messages_14xx.h"
#include "core/messages_19xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/state.h"
#include "language/instable.h"
#include "language/variables.h"
#include "language/view.h"
#include "nonlinear/derivative.h"
#include "nonlinear/nlresults.h"
#include "nonlinear/optimizer.h"
#include "nonlinear/optiongroups.h"
#include "nonlinear/registration.h"
#include "numeric/cholesky.h"
#include "regression/regout.h"
#include "regression/regresults.h"
#include "regression/regterms.h"
#include "regression/report.h"
#include "regression/termlabels.h"

namespace {

const char kUsage[] = "ITERATE(options) equation start end resids coeffs";

constexpr OptionDescriptor kOwnOptions[] = {
    {"DFC", OptionKind::Integer, 0, nullptr, 0},
    {"START", OptionKind::Integer, 0, nullptr, 0},
    {"DERIVES", OptionKind::Object, kTypeVectorSeries, nullptr, 0},
};
constexpr auto kOptions = JoinOptions(kOwnOptions, WithOptionName(kOptimizerNoPreliminaryGroup, "ITERATIONS", "ITERS"));
constexpr OptimizerSlots kOptimizer = OptimizerOptionSlots(kOptions);
constexpr auto kOptDfc = OptionIndex(kOptions, "DFC");
constexpr auto kOptStart = OptionIndex(kOptions, "START");
constexpr auto kOptDerives = OptionIndex(kOptions, "DERIVES");

constexpr double kBlowUp = 1e100;

struct IterateContext {
    EntryRange range;
    std::vector<ColumnData> columns;  // the ordinary terms
    ColumnData dependent;
    std::vector<Entry> maLags;
    std::int64_t ordinary = 0;
    EntryArray<double> e;  // the residual recursion, zero before the start
    std::vector<EntryArray<double>> derivatives;
};

double OrdinaryPart(const IterateContext& c, const double* b, Entry t) {
    double v = 0.0;
    for (std::int64_t j = 0; j < c.ordinary; ++j) v += b[j] * c.columns[static_cast<std::size_t>(j)].At(t);
    return v;
}

int IterateResiduals(const double* b, const EntryArray<double>& residuals, const EntryRange& range, void* context) {
    auto& c = *static_cast<IterateContext*>(context);
    const double* theta = b + c.ordinary;
    for (Entry t = c.range.start; t <= c.range.end; ++t) {
        double v = c.dependent.At(t) - OrdinaryPart(c, b, t);
        for (std::size_t l = 0; l < c.maLags.size(); ++l) v -= theta[l] * c.e[t - c.maLags[l]];
        if (!(std::fabs(v) <= kBlowUp)) return 0;
        c.e[t] = v;
    }
    for (Entry t = range.start; t <= range.end; ++t)
        if (double* out = residuals.at(t)) *out = c.e[t];
    return 1;
}

// d_t = -(regressor p at t) - sum theta_l d_{t-l}: the exact derivative of the residual
// recursion at the current residuals.
void IterateDerivative(const double* b, const EntryArray<double>& derivative, std::int64_t p,
                       const EntryArray<double>&, const EntryRange& range, void* context) {
    auto& c = *static_cast<IterateContext*>(context);
    const double* theta = b + c.ordinary;
    EntryArray<double>& d = c.derivatives[static_cast<std::size_t>(p)];
    for (Entry t = c.range.start; t <= c.range.end; ++t) {
        double v = p < c.ordinary ? -c.columns[static_cast<std::size_t>(p)].At(t)
                                  : -c.e[t - c.maLags[static_cast<std::size_t>(p - c.ordinary)]];
        for (std::size_t l = 0; l < c.maLags.size(); ++l) v -= theta[l] * d[t - c.maLags[l]];
        d[t] = v;
    }
    for (Entry t = range.start; t <= range.end; ++t)
        if (double* out = derivative.at(t)) *out = d[t];
}

EQUATION* EquationOf(const InstructionView& p) {
    if (!p.ParameterGiven(1)) RaiseErrorHere(Msg::RequiresParameter, "ITERATE", "equation");
    if (p.ParameterType(1) == kTypeEquation) return p.ParameterObject<EQUATION>(1);
    EQUATION* e = EquationByNumber(p.ParameterInteger(1));
    if (!e) RaiseErrorHere(Msg::EquationNotDefined, std::to_string(p.ParameterInteger(1)).c_str());
    return e;
}

std::string Name16(const EQUATION* q) {
    std::string name = q->Name() ? q->Name() : "";
    return name.substr(0, 16);
}

void InstrIterate() {
    const InstructionView p;
    EQUATION* q = EquationOf(p);
    if (q->termCount < 0) RaiseErrorHere(Msg::EquationNotDefined, Name16(q).c_str());
    const std::int64_t k = q->termCount;
    SERIES* dependent = q->dependent;
    if (!dependent) RaiseErrorHere(Msg::SeriesNotDefined, "(none)", "ITERATE", 0L, 0L);

    // The terms: the moving-average terms are the last ones.
    std::vector<RegressorTerm> terms;
    IterateContext c;
    for (std::int64_t i = 0; i < k; ++i) {
        const EquationTerm& term = q->terms[i];
        if (IsMvgAvgeTerm(term.ref)) {
            c.maLags.push_back(term.lag);
            continue;
        }
        if (!c.maLags.empty() || term.ref.kind != TermRef::kSeries || !term.ref.series)
            RaiseErrorHere(Msg::IterateEquationNeedsMovingAverageTerms, Name16(q).c_str());
        terms.push_back({term.ref.series, term.lag});
    }
    c.ordinary = static_cast<std::int64_t>(terms.size());
    Entry q0 = 0;
    for (Entry lag : c.maLags) {
        if (lag < 1) RaiseErrorHere(Msg::IterateEquationNeedsMovingAverageTerms, Name16(q).c_str());
        q0 = std::max(q0, lag);
    }
    const bool movingAverage = !c.maLags.empty();

    EntryRange& range = c.range;
    p.RangeParameters(2, range);
    const bool startGiven = range.start != kNotGiven;
    const std::int64_t start = p.OptionInteger(kOptStart);
    if (start != 0 && start != kIntegerNotGiven) range.start = start;
    if (!TrimRangeToSeries(range, dependent, 0)) AbandonInstruction();
    for (const RegressorTerm& t : terms)
        if (!TrimRangeToSeries(range, t.series, t.lag)) AbandonInstruction();
    if (!ResolveRangeNonEmpty(range) || !BuildSmplMask(range, nullptr) || !MaskMissingEntries(range, dependent, 0))
        AbandonInstruction();
    for (const RegressorTerm& t : terms)
        if (!MaskMissingEntries(range, t.series, t.lag)) AbandonInstruction();
    if (CountRangeEntries(range) < 1) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    if (movingAverage && CountRangeEntries(range) != range.end - range.start + 1)
        RaiseErrorHere(Msg::NeedsSampleWithoutGaps, "ITERATE");
    (void)startGiven;

    c.columns.resize(terms.size());
    if (!terms.empty()) ResolveTermDataPointers(terms.data(), c.ordinary, c.columns.data(), {}, {});
    const RegressorTerm self{dependent, 0};
    ResolveTermDataPointers(&self, 1, &c.dependent, {}, {});

    RegResults r;
    r.regressors = k;
    r.flags = 15;
    RegResults::AllocateTemp(r, 0);
    r.range = range;
    r.dependent = dependent;
    r.dependentData = NewTempEntryArray<double>(range.start, range.end);
    for (Entry t = range.start; t <= range.end; ++t) r.dependentData[t] = c.dependent.At(t);
    std::vector<RegressorTerm> allTerms = terms;
    for (std::int64_t i = c.ordinary; i < k; ++i) allTerms.push_back({q->terms[i].ref.series, q->terms[i].lag});
    for (std::int64_t i = 0; i < k; ++i) r.terms[i] = allTerms[static_cast<std::size_t>(i)];
    if (k > 0) MakeTermLabels(allTerms.data(), k, r.labels);

    EntryArray<double> residuals = NewTempEntryArray<double>(range.start, range.end);
    OptimizerState s;
    std::vector<double> points;
    if (!movingAverage) {
        // Ordinary least squares over the usable entries.
        const auto P = static_cast<std::size_t>(k * (k + 1) / 2);
        std::vector<double> xx(P, 0.0), xy(static_cast<std::size_t>(k), 0.0), row(static_cast<std::size_t>(k));
        for (Entry t = range.start; t <= range.end; ++t) {
            if (!RangeEntryUsable(range, t)) continue;
            for (std::int64_t i = 0; i < k; ++i) row[static_cast<std::size_t>(i)] = c.columns[static_cast<std::size_t>(i)].At(t);
            const double y = c.dependent.At(t);
            for (std::int64_t i = 0; i < k; ++i) {
                xy[static_cast<std::size_t>(i)] += row[static_cast<std::size_t>(i)] * y;
                for (std::int64_t j = 0; j <= i; ++j) xx[static_cast<std::size_t>(i * (i + 1) / 2 + j)] += row[static_cast<std::size_t>(i)] * row[static_cast<std::size_t>(j)];
            }
        }
        if (k > 0) FactorInvertPacked(xx.data(), static_cast<long>(k), kCholInverse, nullptr, nullptr);
        for (std::int64_t i = 0; i < k; ++i) {
            double v = 0.0;
            for (std::int64_t j = 0; j < k; ++j) {
                const std::int64_t a = std::max(i, j), b = std::min(i, j);
                v += xx[static_cast<std::size_t>(a * (a + 1) / 2 + b)] * xy[static_cast<std::size_t>(j)];
            }
            r.coefficients[i] = v;
        }
        std::copy(xx.begin(), xx.end(), r.covariance);
        for (Entry t = range.start; t <= range.end; ++t)
            residuals[t] = RangeEntryUsable(range, t) ? c.dependent.At(t) - OrdinaryPart(c, r.coefficients, t) : MissingValue;
    } else {
        if (!EQUATION::CheckDefined(q, true)) AbandonInstruction();
        c.e = NewTempEntryArray<double>(range.start - 2 * q0, range.end);
        for (Entry t = c.e.first(); t <= c.e.last(); ++t) c.e[t] = 0.0;
        for (std::int64_t i = 0; i < k; ++i) {
            EntryArray<double> d = NewTempEntryArray<double>(range.start - q0, range.end);
            for (Entry t = d.first(); t <= d.last(); ++t) d[t] = 0.0;
            c.derivatives.push_back(d);
        }
        std::vector<double> startValues(q->Coefficients(), q->Coefficients() + k);
        StartOptimizerRun(s, k, points, startValues.data());
        ReadOptimizerOptions(p, kOptimizer, s);
        AllocOptimizerWork(s, k, false);
        AllocLeastSquaresWork(s, range, false);
        s.residualFn = IterateResiduals;
        s.derivativeFn = IterateDerivative;
        RunGaussNewton(s, &c);
        // The covariance at the estimates themselves.
        double value = MissingValue;
        EvaluateGaussNewtonSystem(value, s, &c);
        std::copy(s.xNew, s.xNew + k, r.coefficients);
        std::copy(s.hinv, s.hinv + k * (k + 1) / 2, r.covariance);
        if (!IterateResiduals(r.coefficients, residuals, range, &c))
            for (Entry t = range.start; t <= range.end; ++t) residuals[t] = MissingValue;
    }
    r.hasCovariance = 1;
    r.statisticForm = 1;
    r.leastSquares = 1;
    r.concentrated = 1;
    r.dfCorrection = p.OptionInteger(kOptDfc) == kIntegerNotGiven ? 0 : p.OptionInteger(kOptDfc);
    r.freeParameters = k;
    r.logLikelihood = MissingValue;

    const int print = p.Switch(kOptimizer.print) ? 1 : 0;
    auto report = std::make_unique<REGOUT>(print);
    REGOUT::AddHeader(*report, r, print, "ITERATE Equation", movingAverage ? "Nonlinear Least Squares" : "Linear Least Squares");
    if (movingAverage) REGOUT::AddConvergenceLines(*report, r, ConvergenceRecord(s));
    REGOUT::AddStandardStatistics(*report, r, residuals, r.dependentData,
                                  kStatDependent | kStatObservations | kStatResidualSums | kStatFit | kStatDurbinWatson |
                                      kStatLogLikelihood);
    std::int64_t arma = static_cast<std::int64_t>(c.maLags.size());
    for (const RegressorTerm& t : terms)
        if (t.series == dependent && t.lag > 0) ++arma;
    if (!IsPanel(TheWorkspace().calendar)) REGOUT::AddLjungBoxQ(*report, r, residuals, range, arma, range.end - range.start + 1);
    REGOUT::AddCoefficientTable(*report, ResultsCoefficientTable(r, print));
    if (print) ShowReport(std::move(report));
    RegResults::SetReservedVariables(r, p.Switch(kOptimizer.vcv), 0x77);
    if (movingAverage) {
        SetScalarVariable("%CONVCRIT", s.criterion);
        SetScalarVariable("%CVCRIT", s.criterion);
        SetScalarVariable("%ITERS", s.itersDone);
        SetScalarVariable("%CONVERGED", s.status == kConverged ? 1 : 0);
    }

    // The equation takes the estimates, the residuals as its own series and %SEESQ.
    std::copy(r.coefficients, r.coefficients + k, q->Coefficients());
    std::vector<double> own(static_cast<std::size_t>(range.end - range.start + 1));
    for (Entry t = range.start; t <= range.end; ++t) own[static_cast<std::size_t>(t - range.start)] = residuals[t];
    Univariate::SetSeries(q, own.data(), range.start, range.end);
    q->variance = r.residualVariance;
    if (q->formula) {
        FRML::BuildLinear(q->formula, k, q->terms, q->Coefficients());
        q->formula->dependent = dependent;
    }
    StoreResiduals(residuals, range, p.ParameterGiven(4) ? p.SeriesNamed(4, true, "Writing") : nullptr, dependent);
    if (SERIES* target = p.ParameterGiven(5) ? p.SeriesNamed(5, true, "Writing") : nullptr) {
        EntryRange span;
        span.start = 1;
        span.end = std::max<std::int64_t>(k, 1);
        EntryArray<double> out = PrepareSeriesForWriting(target, span);
        for (std::int64_t i = 0; i < k && !out.empty(); ++i) out[i + 1] = r.coefficients[i];
    }
    if (movingAverage && p.OptionGiven(kOptDerives)) {
        auto* target = p.OptionObject<MATRIX>(kOptDerives);
        if (!target) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        SERIES** series = ArrayElementPointers(target, k, 1);
        for (std::int64_t i = 0; i < k && series; ++i) {
            if (!series[i]) continue;
            EntryArray<double> out = PrepareSeriesForWriting(series[i], range);
            for (Entry t = range.start; t <= range.end && !out.empty(); ++t) out[t] = c.derivatives[static_cast<std::size_t>(i)][t];
        }
    }
}

}  // namespace

std::span<const InstructionRecord> IterateInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("ITERATE", kOptions, kUsage, InstrIterate),
    };
    return kRecords;
}
