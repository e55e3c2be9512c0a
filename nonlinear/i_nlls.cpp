// NLLS: estimates the free parameters of a formula by nonlinear least squares. The residual
// of an entry is the dependent variable less the formula (the formula itself when there is
// no dependent variable); Gauss-Newton minimises their sum of squares, with derivatives by
// forward differences. SPREAD divides each residual by the square root of its variance;
// JAC and SV turn the criterion into a concentrated likelihood with a Jacobian or variance
// term. A parameter set with constraints is estimated by the restricted iteration.
#include "nonlinear/registration.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/entryrange.h"
#include "core/errors.h"
#include "core/frml.h"
#include "core/missing.h"
#include "core/series.h"
#include "eval/evaluator.h"
#include "language/instable.h"
#include "language/optiongroups.h"
#include "language/variables.h"
#include "language/view.h"
#include "nonlinear/derivative.h"
#include "nonlinear/limdep.h"
#include "nonlinear/nlresults.h"
#include "nonlinear/optiongroups.h"
#include "nonlinear/parmsets.h"
#include "nonlinear/search.h"
#include "core/matrix.h"
#include "core/messages_2xx.h"
#include "core/messages_5xx.h"
#include "core/messages_6xx.h"
#include "core/messages_14xx.h"
#include "numeric/cholesky.h"
#include "numeric/matops.h"
#include "regression/covariance.h"
#include "regression/i_instruments.h"
#include "regression/optiongroups.h"
#include "regression/regout.h"
#include "regression/regterms.h"
#include "regression/workarea.h"
#include "regression/regresults.h"
#include "regression/report.h"
#include "sources/himemory/himemory.h"

namespace {

constexpr OptionDescriptor kOwnOptions[] = {
    {"FRML", OptionKind::Object, kTypeFrml, nullptr, 0},
    {"JAC", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"SV", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"STA", OptionKind::Expression, 0, nullptr, 0},
    {"REJ", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"ONL", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"EST", OptionKind::Expression, 0, nullptr, 0},
    {"METHOD", OptionKind::Choice, 0, "GAUSS SIMPLEX GENETIC EVALUATE", 1},
    {"PMETHOD", OptionKind::Choice, 0, "GAUSS SIMPLEX GENETIC", 2},
    {"PARMSET", OptionKind::Object, kTypeParmset, nullptr, 0},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
    {"DFC", OptionKind::Integer, 0, nullptr, 0},
    {"OPTIMALWEIGHTS", OptionKind::Switch, 0, nullptr, 0},
    {"JROBUST", OptionKind::Choice, 0, "STATISTIC DISTRIBUTION", 0},
    {"ZUMEAN", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"DERIVES", OptionKind::Object, kTypeVectorSeries, nullptr, 0},
};
constexpr auto kOptions =
    JoinOptions(kOwnOptions, kOptimizerGroup, kSampleGroup, WithoutOptions(kCovarianceGroup, {"ZUDEP"}), kInstrumentGroup);
constexpr OptimizerSlots kOptimizer = OptimizerOptionSlots(kOptions);
constexpr SampleSlots kSample = SampleOptionSlots(kOptions);
constexpr CovarianceSlots kCovariance = CovarianceOptionSlots(kOptions);
constexpr InstrumentSlots kInstruments = InstrumentOptionSlots(kOptions);
constexpr auto kOptFrml = OptionIndex(kOptions, "FRML");
constexpr auto kOptJac = OptionIndex(kOptions, "JAC");
constexpr auto kOptSv = OptionIndex(kOptions, "SV");
constexpr auto kOptSta = OptionIndex(kOptions, "STA");
constexpr auto kOptRej = OptionIndex(kOptions, "REJ");
constexpr auto kOptOnl = OptionIndex(kOptions, "ONL");
constexpr auto kOptEst = OptionIndex(kOptions, "EST");
constexpr auto kOptMethod = OptionIndex(kOptions, "METHOD");
constexpr auto kOptPmethod = OptionIndex(kOptions, "PMETHOD");
constexpr auto kOptParmset = OptionIndex(kOptions, "PARMSET");
constexpr auto kOptTitle = OptionIndex(kOptions, "TITLE");
constexpr auto kOptDfc = OptionIndex(kOptions, "DFC");
constexpr auto kOptOptimal = OptionIndex(kOptions, "OPTIMALWEIGHTS");
constexpr auto kOptJrobust = OptionIndex(kOptions, "JROBUST");
constexpr auto kOptZum = OptionIndex(kOptions, "ZUMEAN");
constexpr auto kOptDerives = OptionIndex(kOptions, "DERIVES");

const char kUsage[] = "NLLS(FRML=formula,options) depvar start end resids coeffs";

enum Method { kGauss = 1, kSimplex = 2, kGenetic = 3, kEvaluate = 4 };

// The derivatives are central differences with a step of this fraction of the parameter
// (this much itself for a parameter at zero). A step of fixed size would be large beside a
// parameter of 1e-4, and one-sided differences are biased by the curvature: either leaves
// the derivatives wrong in their third to fifth digit, so that the iterations stop short of
// the minimum and the standard errors are off.
constexpr double kDerivativeStep = 1e-5;
// A formula value beyond this is taken as an unusable point.
constexpr double kLargestValue = 1e100;

struct NllsContext {
    ExpressionCode* formula = nullptr;
    ExpressionCode* onl = nullptr;
    ExpressionCode* sta = nullptr;
    ExpressionCode* rej = nullptr;
    ExpressionCode* jac = nullptr;
    ExpressionCode* sv = nullptr;
    bool hasDependent = false;
    EntryArray<double> dependent;
    EntryArray<double> variances;  // SPREAD values, or the SV values of the last evaluation
    ParameterSetInUse* use = nullptr;
    OptimizerState* state = nullptr;
    double logSum = 0.0;     // sum of the Jacobian and variance log terms
    std::int64_t count = 0;  // entries of the last evaluation
    bool raw = false;        // residuals unscaled
    std::int64_t rank = 0;   // of the derivatives in the last normal equations
    RegressionWork* moments = nullptr;  // the instruments, with instrumental variables
    bool updateWeights = false;         // W from the moments after every iteration
    bool allowMissing = false;
};

bool Truth(ExpressionCode* code, Entry at, bool& value) {
    double v = 0.0;
    if (!EvaluateRealAtEntry(code, at, &v) || !IsValidValue(v)) return false;
    value = v != 0.0;
    return true;
}

// The residuals of the point over the range; 0 for an unusable point.
int NllsResiduals(const double* point, const EntryArray<double>& u, const EntryRange& range, void* context) {
    auto& c = *static_cast<NllsContext*>(context);
    SetParameterValues(point, *c.use);
    MemLevelScope level;
    bool truth = false;
    // The admission and rejection tests look at the first entry only.
    if (c.onl && (!Truth(c.onl, range.start, truth) || !truth)) return 0;
    if (c.sta) {
        double ignored = 0.0;
        EvaluateRealAtEntry(c.sta, range.start, &ignored);
    }
    if (c.rej && Truth(c.rej, range.start, truth) && truth) return 0;
    double logSum = 0.0;
    std::int64_t count = 0;
    const bool scaled = c.jac || c.sv || !c.variances.empty();
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t)) continue;
        double f = MissingValue;
        const bool ok = EvaluateRealAtEntry(c.formula, t, &f) && IsValidValue(f);
        const double y = c.hasDependent ? c.dependent[t] : 0.0;
        if (!ok || !IsValidValue(y)) {
            if (!c.allowMissing) return 0;
            u[t] = MissingValue;
            continue;
        }
        if (std::fabs(f) > kLargestValue) return 0;
        double e = c.hasDependent ? y - f : f;
        ++count;
        if (c.jac) {
            double j = MissingValue;
            if (!EvaluateRealAtEntry(c.jac, t, &j) || !IsValidValue(j) || j == 0.0) return 0;
            logSum += std::log(std::fabs(j));
        }
        if (c.sv) {
            double v = MissingValue;
            if (!EvaluateRealAtEntry(c.sv, t, &v) || !IsValidValue(v) || v <= 0.0) return 0;
            c.variances[t] = v;
        }
        if (!c.variances.empty()) {
            const double v = c.variances[t];
            logSum -= 0.5 * std::log(v);
            if (!c.raw) e /= std::sqrt(v);
        }
        u[t] = e;
    }
    c.logSum = logSum;
    c.count = count;
    // The scale that makes the sum of squares minimal where the concentrated likelihood
    // with the log terms is maximal.
    if (scaled && !c.raw && count > 0) {
        const double factor = std::exp(-logSum / static_cast<double>(count));
        for (Entry t = range.start; t <= range.end; ++t)
            if (RangeEntryUsable(range, t) && IsValidValue(u[t])) u[t] *= factor;
    }
    return 1;
}

// The derivative of each residual with respect to parameter i.
void NllsDerivative(const double* point, const EntryArray<double>& d, std::int64_t i, const EntryArray<double>&,
                    const EntryRange& range, void* context) {
    auto& c = *static_cast<NllsContext*>(context);
    const auto k = static_cast<std::size_t>(i);
    const double h = point[i] != 0.0 ? kDerivativeStep * std::fabs(point[i]) : kDerivativeStep;
    std::vector<double> x(point, point + c.use->n);
    EntryArray<double> below = NewTempEntryArray<double>(range.start, range.end);
    x[k] = point[i] - h;
    const double low = x[k];
    int ok = NllsResiduals(x.data(), below, range, context);
    x[k] = point[i] + h;
    const double step = x[k] - low;  // the step as represented
    ok = ok && NllsResiduals(x.data(), d, range, context);
    for (Entry t = range.start; t <= range.end; ++t) {
        if (ok && RangeEntryUsable(range, t) && IsValidValue(d[t]) && IsValidValue(below[t]))
            d[t] = (d[t] - below[t]) / step;
        else
            d[t] = MissingValue;
    }
    SetParameterValues(point, *c.use);
}

// The standard normal equations, keeping their rank.
std::int64_t NllsNormalEquations(double* hinv, double* gradient, double* direction, double* diagonal,
                                 const RegressorSource& rows, const EntryArray<double>& residuals, std::int64_t n,
                                 double* row, const EntryRange& range, void* arg) {
    auto& c = *static_cast<NllsContext*>(arg);
    c.rank = StandardNormalEquations(hinv, gradient, direction, diagonal, rows, residuals, n, row, range, nullptr);
    return c.rank;
}

// The normal equations of the moment criterion (e'Z W Z'e): D'Z W Z'D inverted, its
// gradient D'Z W Z'e and the step.
std::int64_t GmmNormalEquations(double* hinv, double* gradient, double* direction, double* diagonal,
                                const RegressorSource& rows, const EntryArray<double>& residuals, std::int64_t n,
                                double* row, const EntryRange& range, void* arg) {
    auto& c = *static_cast<NllsContext*>(arg);
    c.rank = InstrumentLeastSquaresStep(hinv, gradient, direction, diagonal, rows, residuals, n, row, range, *c.moments);
    return c.rank;
}

// D'Z W Z'D from the moments the normal equations have just formed.
void GmmNormalMatrix(double* matrix, const RegressorSource&, std::int64_t n, double*, const EntryRange&, void* arg) {
    auto& c = *static_cast<NllsContext*>(arg);
    PackedCrossProduct(c.moments->ZX, c.moments->WZX, matrix, c.moments->n, n);
}

double GmmCriterion(const EntryArray<double>& residuals, const EntryRange& range, void* arg) {
    auto& c = *static_cast<NllsContext*>(arg);
    const double value = RegressionWork::MomentCriterion(residuals, range, *c.moments);
    return IsValidValue(value) ? value : MissingValue;
}

void GmmGradient(double* gradient, const RegressorSource& rows, const EntryArray<double>& residuals, std::int64_t n,
                 double* row, const EntryRange& range, void* context) {
    auto& c = *static_cast<NllsContext*>(context);
    InstrumentGradient(gradient, rows, residuals, n, row, range, *c.moments);
}

// W := S^-1, S the covariance of the moment terms z_t e_t at the point.
void UpdateWeights(const double* point, NllsContext& c) {
    OptimizerState& s = *c.state;
    if (!NllsResiduals(point, s.residuals, s.sumRange, &c)) return;
    RegressionWork& w = *c.moments;
    RegressionWork::MiddleMatrix(s.residuals, w, s.sumRange);
    const std::int64_t m = w.n;
    std::memcpy(w.W, w.S, static_cast<std::size_t>(m * (m + 1) / 2) * sizeof(double));
    FactorInvertPacked(w.W, static_cast<long>(m), kCholInverse, nullptr, nullptr);
    SetParameterValues(point, *c.use);
}

// The sandwich B S B around B = (D'D)^-1, S the covariance of the scores d_t e_t; with
// instruments A' S A, A = W Z'D B and S that of the moments z_t e_t. The residuals and
// derivatives are those of the last evaluation, at the estimates; the likelihood scale
// they carry cancels.
void RobustCovariance(double* covariance, NllsContext& c, RegressionWork* moments, CovarianceOptions& options) {
    OptimizerState& s = *c.state;
    const std::int64_t n = s.n;
    std::vector<double> B(covariance, covariance + n * (n + 1) / 2);
    if (moments) {
        moments->A = B.data();
        RegressionWork::InstrumentSandwichCovariance(covariance, s.residuals, s.rowSource, s.sumRange, *moments, true);
        return;
    }
    RegressionWork scores;
    RegressionWork::Init(scores, n, n);
    scores.source = s.rowSource;
    scores.options = &options;
    scores.A = B.data();
    RegressionWork::SandwichCovariance(covariance, s.residuals, nullptr, s.sumRange, scores);
}

// The criterion at the point (the sum of squares, or the moment criterion with
// instruments) for the searches and the restricted step; missing for an unusable point.
double CriterionObjective(const double* point, void* context) {
    auto& c = *static_cast<NllsContext*>(context);
    OptimizerState& s = *c.state;
    if (!NllsResiduals(point, s.residuals, s.sumRange, context)) return MissingValue;
    return s.sumSquaresFn(s.residuals, s.sumRange, s.sumSquaresArg);
}

// The criterion at the point and its gradient 2 D'e, for the restricted iteration.
double CriterionAndGradient(const double* point, OptimizerState& s, void* context) {
    if (!s.residualFn(point, s.residuals, s.sumRange, context)) return MissingValue;
    const double value = s.sumSquaresFn(s.residuals, s.sumRange, s.sumSquaresArg);
    for (std::int64_t i = 0; i < s.n; ++i) s.derivativeFn(point, s.derivSeries[i], i, s.residuals, s.sumRange, context);
    s.gradientOnlyFn(s.gradient, s.rowSource, s.residuals, s.n, s.rowWork, s.sumRange, context);
    for (std::int64_t i = 0; i < s.n; ++i) s.gradient[i] *= 2.0;
    return value;
}

void Copy(double* to, const double* from, std::int64_t n) {
    std::memcpy(to, from, static_cast<std::size_t>(n) * sizeof(double));
}

// The Gauss-Newton iterations (restricted ones when the set has constraints).
void RunGauss(NllsContext& c, ExpressionCode* est) {
    OptimizerState& s = *c.state;
    ParameterSetInUse& use = *c.use;
    const std::int64_t n = s.n;
    const bool restricted = HasConstraints(use);
    for (std::int64_t j = 1; j <= s.iterLimit; ++j) {
        Copy(s.x, s.xNew, n);
        Copy(s.xAfter, s.xNew, n);
        s.itersDone = j;
        s.iteration = j;
        if (est) {
            MemLevelScope level;
            double ignored = 0.0;
            EvaluateRealAtEntry(est, s.sumRange.start, &ignored);
        }
        double value = MissingValue;
        if (restricted && j > 1) {
            value = CriterionAndGradient(s.xNew, s, &c);
            ++s.functionCalls;
            SetParameterValues(s.xNew, use);
            ReadParameterValues(s.xNew, use);
            RestrictedBfgsUpdate(s, use);
        } else {
            EvaluateGaussNewtonSystem(value, s, &c);
        }
        Copy(s.xPrev, s.xNew, n);
        Copy(s.gradPrev, s.gradient, n);
        if (restricted) {
            RestrictedStep(value, CriterionObjective, s, use, &c);
            SetParameterValues(s.xNew, use);
            if (s.printIterations) ReportRestrictedIteration(use, s);
        } else {
            GaussNewtonStep(value, s, &c);
        }
        if (s.status != kRunning) break;
        if (c.updateWeights) UpdateWeights(s.xNew, c);
    }
    // Where the derivatives are linearly dependent the step leaves out the directions they
    // cannot tell apart: the point stops moving without being a minimum, so that is a
    // stall, not convergence.
    if (!restricted && s.status == kConverged && c.rank < n) s.status = kStalled;
}

void RunMethod(int method, NllsContext& c, ExpressionCode* est) {
    OptimizerState& s = *c.state;
    switch (method) {
        case kSimplex:
            RunSimplexFromPoint(s, CriterionObjective, &c);
            break;
        case kGenetic:
            RunGeneticFromPoint(s, CriterionObjective, &c);
            break;
        case kGauss:
            RunGauss(c, est);
            break;
        default:
            break;
    }
    SetParameterValues(s.xNew, *c.use);
}

FRML* FormulaOption(const InstructionView& p) {
    FRML* formula = p.GivenObject<FRML>(kOptFrml);
    if (!formula) RaiseErrorHere(Msg::Needs, "NLLS", "FRML");
    return formula;
}

// 510 for an empty range or one without a usable entry, 511 for a reversed one whose
// ends were both given.
void CheckRange(const EntryRange& range, bool startGiven, bool endGiven) {
    if (range.start == kEmpty || range.end == kEmpty) RaiseErrorHere(Msg::SeriesHaveNoEntryInCommon);
    if (range.end < range.start) {
        if (startGiven && endGiven) RaiseErrorHere(Msg::RangeToRunsBackwards, range.start, range.end);
        RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    }
    if (CountRangeEntries(range) < 1) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
}

// What the stages of one NLLS share.
struct NllsRun {
    FRML* formula = nullptr;
    NllsContext c;
    bool instrumental = false;
    std::int64_t m = 0;
    const RegressorTerm* instruments = nullptr;
    EntryRange range;
    bool startGiven = false, endGiven = false;
    SERIES* dependent = nullptr;
    ParameterSetInUse use;
    std::int64_t n = 0;
    bool weighted = false;
    EntryArray<double> clusters;
    ExpressionCode* est = nullptr;
    OptimizerState s;
    std::vector<double> points;
    RegressionWork moments;
    CovarianceOptions covOptions;
    bool robust = false;
    std::int64_t wRank = 0;
    int method = kGauss;
    bool gauss = true;
    RegResults r;
    std::vector<double> bread;  // (D'D)^-1 or (D'Z W Z'D)^-1 at the estimates
    EntryArray<double> residuals;
    bool finalOk = false;
    double criterion = MissingValue;
};

// The range, trimmed to the dependent variable when there is one, and to the instruments.
void TrimNllsRange(const InstructionView& p, NllsRun& run) {
    EntryRange& range = run.range;
    range.start = p.EntryParameter(2);
    range.end = p.EntryParameter(3);
    run.startGiven = range.start != kNotGiven;
    run.endGiven = range.end != kNotGiven;
    run.dependent = p.ParameterGiven(1) ? p.SeriesNamed(1, false, "Using") : run.formula->dependent;
    if (run.dependent) {
        if (!TrimRangeToSeries(range, run.dependent, 0)) AbandonInstruction();
        if (!SeriesEnsureRange(run.dependent, range, "Using")) AbandonInstruction();
    }
    for (std::int64_t i = 0; i < run.m; ++i) {
        if (!run.instruments[i].series) RaiseErrorHere(Msg::SeriesNotDefined, "(none)", "Using", range.start, range.end);
        if (!TrimRangeToSeries(range, run.instruments[i].series, run.instruments[i].lag)) AbandonInstruction();
    }
    if (!ApplyRangeDefaults(range)) AbandonInstruction();
    CheckRange(range, run.startGiven, run.endGiven);
}

// The observation mask: SMPL, SPREAD, WEIGHT and the instruments' missing entries.
void MaskNllsRange(const InstructionView& p, NllsRun& run) {
    EntryRange& range = run.range;
    if (!ApplySmplOption(p, kSample, range)) AbandonInstruction();
    if (ExpressionCode* spread = p.GivenCode(kSample.spread)) {
        run.c.variances = EvaluateOverRange(range, spread, kCheckNotPositive);
        if (run.c.variances.empty()) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    }
    run.weighted = p.OptionGiven(kSample.weight) && p.OptionCode(kSample.weight);
    // WEIGHT only drops entries where it is missing or negative.
    if (run.weighted) EvaluateOverRange(range, p.OptionCode(kSample.weight), kCheckNegative);
    run.clusters = ClusterValues(p, kCovariance, range);
    for (std::int64_t i = 0; i < run.m; ++i)
        if (!run.instruments[i].series->constant &&
            !MaskMissingEntries(range, run.instruments[i].series, run.instruments[i].lag))
            AbandonInstruction();
    CheckRange(range, run.startGiven, run.endGiven);
}

// The first evaluation: entries where the residual is missing at the start values leave
// the estimation.
void DropUnusableAtStart(NllsRun& run) {
    EntryRange& range = run.range;
    NllsContext& c = run.c;
    EntryArray<double> u = NewTempEntryArray<double>(range.start, range.end);
    c.allowMissing = true;
    if (!NllsResiduals(run.use.startValues.data(), u, range, &c)) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    c.allowMissing = false;
    if (!AllocRangeMask(range)) AbandonInstruction();
    for (Entry t = range.start; t <= range.end; ++t)
        if (RangeEntryUsable(range, t) && !IsValidValue(u[t])) range.mask[t] = 0;
    if (CountRangeEntries(range) < 1) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    if (!run.startGiven)
        while (!RangeEntryUsable(range, range.start)) ++range.start;
    if (!run.endGiven)
        while (!RangeEntryUsable(range, range.end)) --range.end;
    CheckRange(range, run.startGiven, run.endGiven);
}

// The optimizer, and with instruments the moments and their weights.
void SetUpNllsEstimation(const InstructionView& p, NllsRun& run) {
    OptimizerState& s = run.s;
    NllsContext& c = run.c;
    const std::int64_t n = run.n, m = run.m;
    StartOptimizerRun(s, n, run.points, run.use.startValues.data());
    c.state = &s;
    ReadOptimizerOptions(p, kOptimizer, s);
    s.objective = CriterionObjective;
    AllocOptimizerWork(s, n, false);
    AllocLeastSquaresWork(s, run.range, false);
    s.residualFn = NllsResiduals;
    s.derivativeFn = NllsDerivative;
    s.normalEqFn = NllsNormalEquations;
    s.sumSquaresArg = &c;
    ReadCovarianceOptions(p, kCovariance, run.clusters, run.range, run.covOptions);
    run.robust = p.Switch(kCovariance.robust);
    if (run.instrumental) {
        RegressionWork& moments = run.moments;
        if (n > m) RaiseErrorHere(Msg::RegressorsButOnlyInstruments, n, m);
        RegressionWork::Init(moments, m, n);
        ResolveTermDataPointers(run.instruments, m, moments.columns, {}, {});
        RegressionWork::InvertCrossProducts(moments, nullptr, nullptr, run.range);
        const bool weightsGiven = LoadWeightMatrix(p, kInstruments, moments, m);
        moments.options = &run.covOptions;
        // The mean of the moment terms is formed with the covariance of the moments; the
        // covariance is not centred by it.
        if (p.Switch(kCovariance.center))
            moments.meanScore = static_cast<double*>(MemAllocTemp(m > 0 ? m : 1, sizeof(double)));
        run.wRank = moments.rank;
        c.moments = &moments;
        c.updateWeights = p.Switch(kOptOptimal);
        // Moments with a given mean: their weights are re-estimated unless they were given.
        if (MATRIX* zum = p.GivenObject<MATRIX>(kOptZum)) {
            auto* data = static_cast<double*>(MATRIX::CheckedData(zum, m, 0));
            if (!data) AbandonInstruction();
            moments.centring = data;
            c.updateWeights = !weightsGiven;
        }
        s.normalEqFn = GmmNormalEquations;
        s.normalMatrixFn = GmmNormalMatrix;
        s.sumSquaresFn = GmmCriterion;
        s.gradientOnlyFn = GmmGradient;
    }
}

// The coefficients' covariance after a Gauss-Newton run.
void NllsCovariance(NllsRun& run) {
    RegResults& r = run.r;
    OptimizerState& s = run.s;
    NllsContext& c = run.c;
    const std::int64_t packed = run.n * (run.n + 1) / 2;
    if (HasConstraints(run.use)) {
        CheckConstraintsMet(run.use, s);
        RestrictedCovariance(r.covariance, run.use, s);
    } else {
        // (D'D)^-1 at the estimates themselves: the last iteration left it at the point
        // before, and the Marquardt form leaves a damped inverse.
        double value = MissingValue;
        EvaluateGaussNewtonSystem(value, s, &c);
        Copy(r.covariance, s.hinv, packed);
        run.bread.assign(s.hinv, s.hinv + packed);
        if (run.robust) RobustCovariance(r.covariance, c, run.instrumental ? &run.moments : nullptr, run.covOptions);
        // The residuals the iterations saw carry the likelihood's scale exp(-S/N); the
        // covariance is that of the coefficients, so the scale comes out again.
        if (!run.robust && (c.jac || c.sv || !c.variances.empty()) && c.count > 0) {
            const double scale = std::exp(-2.0 * c.logSum / static_cast<double>(c.count));
            for (std::int64_t i = 0; i < packed; ++i) r.covariance[i] *= scale;
        }
    }
}

// DERIVES: the derivatives of the residuals in each parameter from the last Gauss-Newton
// evaluation, over the range.
void WriteNllsDerivatives(const InstructionView& p, NllsRun& run) {
    if (!(run.gauss && p.OptionGiven(kOptDerives) && run.s.derivSeries)) return;
    MATRIX* target = p.OptionObject<MATRIX>(kOptDerives);
    if (!target) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    SERIES** series = ArrayElementPointers(target, run.n, 1);
    for (std::int64_t i = 0; i < run.n; ++i) {
        if (!series[i]) continue;
        EntryArray<double> out = PrepareSeriesForWriting(series[i], run.range);
        if (out.empty()) AbandonInstruction();
        const EntryArray<double>& d = run.s.derivSeries[i];
        for (Entry t = run.range.start; t <= run.range.end; ++t) out[t] = d.contains(t) ? d[t] : MissingValue;
    }
}

// The residuals at the estimates and the result's counts and likelihood.
void FillNllsResults(const InstructionView& p, NllsRun& run) {
    RegResults& r = run.r;
    NllsContext& c = run.c;
    const EntryRange& range = run.range;
    // The reported residuals are the plain differences at the estimates.
    run.residuals = NewTempEntryArray<double>(range.start, range.end);
    EntryArray<double>& residuals = run.residuals;
    c.raw = true;
    run.finalOk = NllsResiduals(run.s.xNew, residuals, range, &c) != 0;
    SetParameterValues(run.s.xNew, run.use);

    // Estimated weights make the covariance that of the coefficients as it stands.
    r.statisticForm = c.updateWeights || (run.robust && run.gauss) ? 2 : 1;
    r.covOptions = run.covOptions;
    r.leastSquares = run.instrumental ? 0 : 1;
    r.concentrated = 1;
    r.hasCovariance = run.gauss ? 1 : 0;
    r.dfCorrection = p.OptionInteger(kOptDfc);
    r.freeParameters = run.n;
    r.logLikelihood = MissingValue;
    if (c.jac || c.sv || !c.variances.empty() || run.weighted) {
        if (run.finalOk && c.count > 0) {
            double q = 0.0;
            for (Entry t = range.start; t <= range.end; ++t) {
                if (!RangeEntryUsable(range, t) || !IsValidValue(residuals[t])) continue;
                const double v = c.variances.empty() ? 1.0 : c.variances[t];
                q += residuals[t] * residuals[t] / v;
            }
            const double N = static_cast<double>(c.count);
            r.logLikelihood = c.logSum - N / 2.0 * (std::log(q / N) + 1.0 + 1.8378770664093456);
        }
    }
    r.dependentData = c.hasDependent ? c.dependent : EntryArray<double>{};
}

// The moment criterion at the estimates and the J statistic of the overidentifying
// restrictions (divided by the residual variance unless the weights were estimated).
void NllsJStatistic(const InstructionView& p, NllsRun& run) {
    RegResults& r = run.r;
    RegressionWork& moments = run.moments;
    const EntryRange& range = run.range;
    run.criterion = RegressionWork::MomentCriterion(run.residuals, range, moments);
    r.jStatistic = run.criterion;
    r.jDegrees = static_cast<double>(run.wRank > run.n ? run.wRank - run.n : 0);
    r.jKind = r.statisticForm == 2 ? -1 : -2;
    // The robust forms need the covariance S of the moments and B at the estimates:
    // without ROBUST they are formed here, so that the statistic never reads values
    // this run did not form.
    const int jro = static_cast<int>(p.OptionInteger(kOptJrobust));
    if (jro > 0 && !run.bread.empty()) {
        if (!run.robust) RegressionWork::MiddleMatrix(run.residuals, moments, range);
        moments.A = run.bread.data();
        RegressionWork::MomentCriterion(run.residuals, range, moments);
        if (jro == 1) {
            r.jStatistic = RegressionWork::JStatistic(moments);
            r.jKind = 1;
        } else {
            r.jSignificance = RegressionWork::JSignificance(moments, run.criterion);
            r.jKind = 2;
        }
    }
}

void ReportNlls(const InstructionView& p, NllsRun& run) {
    RegResults& r = run.r;
    const OptimizerState& s = run.s;
    const int method = run.method;
    const char* title = p.OptionGiven(kOptTitle) && p.OptionText(kOptTitle) ? p.OptionText(kOptTitle)
                             : run.instrumental ? "Nonlinear Instrumental Variables"
                                                : "Nonlinear Least Squares";
    const char* methodText = method == kSimplex ? "Simplex"
                             : method == kGenetic ? "Genetic"
                             : HasConstraints(run.use) ? "BFGS Restricted"
                                                       : "Gauss-Newton";
    const int print = p.Switch(kOptimizer.print) && method != kEvaluate ? 1 : 0;
    auto report = std::make_unique<REGOUT>(print);
    REGOUT::AddHeader(*report, r, print, title, methodText);
    if (method != kEvaluate) {
        OptimizerRecord record;
        record.status = s.status;
        record.iterations = s.itersDone;
        record.criterion = s.criterion;
        record.limit = s.cvCrit;
        record.subiterationIndicator = s.bestStep == 0.0 ? 0 : 1;
        REGOUT::AddConvergenceLines(*report, r, record);
    }
    if (run.robust && run.gauss && print) REGOUT::AddStdErrorNote(*report, r);
    REGOUT::AddStandardStatistics(*report, r, run.residuals, r.dependentData,
                                  run.dependent || !run.instrumental
                                      ? kStatDependent | kStatObservations | kStatResidualSums | kStatFit |
                                            kStatLogLikelihood | kStatJ | kStatDurbinWatson
                                      : kStatObservations | kStatResidualSums | kStatJ);
    CoefficientTableSpec table;
    table.coefficients = r.coefficients;
    table.covariance = r.covariance;
    table.standardErrors = r.stderrs;
    table.scale = r.residualVariance;
    table.labels = r.labels;
    table.dependent = run.dependent;
    table.count = run.n;
    table.degreesOfFreedom = r.degreesOfFreedom;
    table.statisticForm = r.statisticForm;
    table.printFlag = print;
    table.hasStandardErrors = run.gauss ? 1 : 0;
    REGOUT::AddCoefficientTable(*report, table);
    if (print) ShowReport(std::move(report));
}

// The reserved variables, the residual and coefficient series, and the formula's own
// series and variance.
void PublishNlls(const InstructionView& p, NllsRun& run) {
    RegResults& r = run.r;
    const bool gauss = run.gauss;
    const std::int64_t n = run.n;
    const EntryRange& range = run.range;
    RegResults::SetReservedVariables(r, p.Switch(kOptimizer.vcv) && gauss,
                                     kPublishCoefficients | kPublishCounts | kPublishSaveLast |
                                         (gauss ? kPublishVariance | kPublishStdErrors : 0));
    PublishOptimizerResults(run.s, run.use, run.instrumental ? run.criterion : r.rss);
    if (run.instrumental) {
        SetScalarVariable("%UZWZU", run.criterion);
        SetShapedMatrixVariable("%WMATRIX", run.m, run.m, run.moments.W);
    }
    StoreResiduals(run.residuals, range, p.ParameterGiven(4) ? p.SeriesNamed(4, true, "Writing") : nullptr, run.dependent);
    if (SERIES* coefficients = p.ParameterGiven(5) ? p.SeriesNamed(5, true, "Writing") : nullptr) {
        EntryRange span;
        span.start = 1;
        span.end = n;
        EntryArray<double> out = PrepareSeriesForWriting(coefficients, span);
        if (!out.empty())
            for (std::int64_t i = 0; i < n; ++i) out[i + 1] = r.coefficients[i];
    }
    // The formula's own series holds the residuals, its variance the residual variance.
    Univariate::SetSeries(run.formula, nullptr, 0, 0);
    std::vector<double> own(static_cast<std::size_t>(range.end - range.start + 1));
    for (Entry t = range.start; t <= range.end; ++t)
        own[static_cast<std::size_t>(t - range.start)] = RangeEntryUsable(range, t) ? run.residuals[t] : MissingValue;
    Univariate::SetSeries(run.formula, own.data(), range.start, range.end);
    run.formula->variance = r.residualVariance;
}

void InstrNlls() {
    const InstructionView p;
    NllsRun run;
    run.formula = FormulaOption(p);
    NllsContext& c = run.c;
    c.formula = reinterpret_cast<ExpressionCode*>(FRML::Code(run.formula));

    run.instrumental = p.Switch(kInstruments.instruments);
    run.m = run.instrumental ? InstrumentCount() : 0;
    if (run.instrumental && run.m == 0) RaiseErrorHere(Msg::NoInstrumentsHaveBeenSet);
    run.instruments = InstrumentTerms();

    TrimNllsRange(p, run);

    BindParameterSetOption(p, kOptParmset, run.use);
    c.use = &run.use;
    run.n = run.use.n;

    MaskNllsRange(p, run);

    c.jac = p.GivenCode(kOptJac);
    c.sv = p.GivenCode(kOptSv);
    c.sta = p.GivenCode(kOptSta);
    c.rej = p.GivenCode(kOptRej);
    c.onl = p.GivenCode(kOptOnl);
    run.est = p.GivenCode(kOptEst);
    if (c.sv) {
        c.variances = NewTempEntryArray<double>(run.range.start, run.range.end);
        for (Entry t = run.range.start; t <= run.range.end; ++t) c.variances[t] = 0.0;
    }
    if (run.dependent) {
        c.hasDependent = true;
        c.dependent = DependentValues(run.dependent, run.range);
    }

    DropUnusableAtStart(run);
    SetUpNllsEstimation(p, run);

    run.method = p.OptionInteger(kOptMethod) > 0 ? static_cast<int>(p.OptionInteger(kOptMethod)) : kGauss;
    const int pmethod = p.OptionInteger(kOptPmethod) > 0 ? static_cast<int>(p.OptionInteger(kOptPmethod)) : kSimplex;
    const std::int64_t piters = PreliminaryIterations(p, kOptimizer);
    if (piters > 0) {
        run.s.iterLimit = piters;
        RunMethod(pmethod, c, run.est);
        // The main pass judges its own convergence.
        run.s.status = kRunning;
    }
    run.s.iterLimit = IterationLimit(p, kOptimizer);
    RunMethod(run.method, c, run.est);

    RegResults& r = run.r;
    PrepareParameterResults(r, run.use);
    Copy(r.coefficients, run.s.xNew, run.n);
    r.range = run.range;
    // The sums of the report divide each residual by its variance.
    r.range.spread = c.variances;
    r.range.weight = {};
    r.dependent = run.dependent;
    run.gauss = run.method == kGauss;
    if (run.gauss) NllsCovariance(run);
    WriteNllsDerivatives(p, run);
    FillNllsResults(p, run);
    if (run.instrumental && run.finalOk) NllsJStatistic(p, run);

    ReportNlls(p, run);
    PublishNlls(p, run);
}

}  // namespace

std::span<const InstructionRecord> NllsInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("NLLS", kOptions, kUsage, InstrNlls),
    };
    return kRecords;
}
