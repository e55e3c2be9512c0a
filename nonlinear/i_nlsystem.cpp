// NLSYSTEM: the free parameters of a system of formulas by multivariate nonlinear least
// squares, the residual covariance re-estimated after every iteration (the iterated form
// converges to the Gaussian maximum-likelihood estimate). Each iteration forms the
// Gauss-Newton approximation D'WD and the half gradient D'Wu from the derivatives of the
// residuals (W the inverse residual covariance) and searches along the direction. ROBUST
// replaces the covariance by the sandwich of the scores D_t'W u_t; DERIVES keeps the
// derivatives; JACOBIAN scales the residuals so that the iterations reach the maximum of
// the likelihood with the log Jacobian; MODEL takes the formulas from a model. With
// INSTRUMENTS it is system GMM on the moments u_t (x) z_t (those MASK
// keeps): the criterion g'Wg with g their sums, the steps from D'Z W Z'D and D'Z W Z'u,
// W given (SW, ISW), the factored Sigma^-1 (x) W_z of three-stage least squares, or the
// inverse of the moment covariance estimated once or at every iteration.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/entryrange.h"
#include "core/errors.h"
#include "core/frml.h"
#include "core/matrix.h"
#include "core/messages_4xx.h"
#include "core/messages_5xx.h"
#include "core/messages_6xx.h"
#include "core/messages_9xx.h"
#include "core/messages_14xx.h"
#include "core/messages_19xx.h"
#include "core/missing.h"
#include "core/model.h"
#include "core/series.h"
#include "eval/evaluator.h"
#include "language/instable.h"
#include "language/optiongroups.h"
#include "language/variables.h"
#include "language/view.h"
#include "nonlinear/derivative.h"
#include "nonlinear/nlresults.h"
#include "nonlinear/optimizer.h"
#include "nonlinear/optiongroups.h"
#include "nonlinear/parmsets.h"
#include "nonlinear/registration.h"
#include "numeric/cholesky.h"
#include "numeric/distributions.h"
#include "numeric/machine.h"
#include "regression/covariance.h"
#include "regression/i_instruments.h"
#include "regression/lastreg_equation.h"
#include "regression/linearsetup.h"
#include "regression/optiongroups.h"
#include "regression/regout.h"
#include "regression/regresults.h"
#include "regression/regterms.h"
#include "regression/sysarea.h"
#include "regression/termlabels.h"
#include "regression/workarea.h"
#include "sources/himemory/himemory.h"

namespace {

const char kUsage[] = "NLSYSTEM(options) start end formulas";

constexpr OptionDescriptor kOwnOptions[] = {
    {"MODEL", OptionKind::Object, kTypeModel, nullptr, 0},
    {"FRML", OptionKind::Expression, kTypeVectorReal, nullptr, 0},
    {"JACOBIAN", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"SV", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"CV", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
    {"STARTUP", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"REJECT", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"ONLYIF", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"ESTIMATE", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"PARMSET", OptionKind::Object, kTypeParmset, nullptr, 0},
    {"SECOND", OptionKind::Switch, 0, nullptr, 0},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
    {"SIGMA", OptionKind::Switch, 0, nullptr, 0},
    {"CVOUT", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
    {"RESIDS", OptionKind::Object, kTypeVectorSeries, nullptr, 0},
    {"DERIVES", OptionKind::Object, kTypeVectorSeries, nullptr, 0},
    {"DFC", OptionKind::Integer, 0, nullptr, 0},
    {"ZUMEAN", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"UPDATE", OptionKind::Choice, 0, "NONE ONCE CONTINUOUS", 0},
    {"JROBUST", OptionKind::Choice, 0, "STATISTIC DISTRIBUTION", 0},
};
constexpr auto kOptions =
    JoinOptions(kOwnOptions, kOptimizerNoPreliminaryGroup, kSmplGroup, kCovarianceGroup, kSystemInstrumentGroup);
constexpr OptimizerSlots kOptimizer = OptimizerOptionSlots(kOptions);
constexpr SampleSlots kSample = SampleOptionSlots(kOptions);
constexpr CovarianceSlots kCovariance = CovarianceOptionSlots(kOptions);
constexpr InstrumentSlots kInstruments = InstrumentOptionSlots(kOptions);
constexpr auto kOptModel = OptionIndex(kOptions, "MODEL");
constexpr auto kOptFrml = OptionIndex(kOptions, "FRML");
constexpr auto kOptJacobian = OptionIndex(kOptions, "JACOBIAN");
constexpr auto kOptCv = OptionIndex(kOptions, "CV");
constexpr auto kOptStartup = OptionIndex(kOptions, "STARTUP");
constexpr auto kOptReject = OptionIndex(kOptions, "REJECT");
constexpr auto kOptOnlyif = OptionIndex(kOptions, "ONLYIF");
constexpr auto kOptEstimate = OptionIndex(kOptions, "ESTIMATE");
constexpr auto kOptParmset = OptionIndex(kOptions, "PARMSET");
constexpr auto kOptTitle = OptionIndex(kOptions, "TITLE");
constexpr auto kOptSigma = OptionIndex(kOptions, "SIGMA");
constexpr auto kOptCvout = OptionIndex(kOptions, "CVOUT");
constexpr auto kOptResids = OptionIndex(kOptions, "RESIDS");
constexpr auto kOptDerives = OptionIndex(kOptions, "DERIVES");
constexpr auto kOptSecond = OptionIndex(kOptions, "SECOND");
constexpr auto kOptZumean = OptionIndex(kOptions, "ZUMEAN");
constexpr auto kOptUpdate = OptionIndex(kOptions, "UPDATE");
constexpr auto kOptJrobust = OptionIndex(kOptions, "JROBUST");

// Central differences of this fraction of the parameter (this much for a parameter at 0),
// as NLLS takes them.
constexpr double kDerivativeStep = 1e-5;

std::size_t At(std::int64_t i) { return static_cast<std::size_t>(i); }
double SymAt(const std::vector<double>& S, std::int64_t i, std::int64_t j) {
    return i >= j ? S[At(PackedSize(i) + j)] : S[At(PackedSize(j) + i)];
}

struct NlsystemContext {
    std::int64_t neq = 0;
    std::vector<ExpressionCode*> codes;  // one per equation, or the vector formula alone
    ExpressionCode* vector = nullptr;
    std::vector<EntryArray<double>> dependent;  // empty arrays for formulas without one
    ParameterSetInUse* use = nullptr;
    EntryRange range;
    ExpressionCode* startup = nullptr;
    ExpressionCode* onlyif = nullptr;
    ExpressionCode* reject = nullptr;
    // JACOBIAN: the residuals are scaled by exp(-S / (a n)), S the sum of log |J_t| over
    // the a entries, unless raw residuals are asked for.
    ExpressionCode* jacobian = nullptr;
    bool raw = false;
    std::vector<double> weight;  // W_Sigma, packed
    std::vector<EntryArray<double>> residuals;

    // System GMM: the moments (pairs and instruments) and their covariance, the
    // instrument weight W_z, the system weight W over the o moments, the factored form
    // (W = W_Sigma (x) W_z), whether this iteration re-estimates W, the expected moments
    // (ZUMEAN), and the sums Z'u (o) and Z'D (o x k) of the last step.
    bool gmm = false;
    bool factored = false;
    bool update = false;
    bool haveWeight = false;
    bool center = false;
    int form = 0;
    std::int64_t iteration = 0;
    SystemWork* system = nullptr;
    RegressionWork* momentWork = nullptr;
    std::vector<double> instrumentWeight;
    std::vector<double> W;
    const double* zumean = nullptr;
    std::vector<double> Zu, ZD, WG;
};

bool Truth(ExpressionCode* code, Entry at, bool& value) {
    double v = 0.0;
    if (!EvaluateRealAtEntry(code, at, &v) || !IsValidValue(v)) return false;
    value = v != 0.0;
    return true;
}

// Element e of the vector formula at t into values; error 605 when the formula gives
// fewer elements than equations at an entry.
void EvaluateVector(NlsystemContext& c, Entry t, std::vector<double>& values) {
    const Entry saved = CurrentEntry;
    CurrentEntry = t;
    Word type = 0;
    EvaluateExpression(&type, c.vector);
    CurrentEntry = saved;
    ValueStackEntry& result = ResultEntry();
    auto* array = reinterpret_cast<MATRIX*>(result.value);
    if (!array) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    std::int64_t rows = 0, columns = 0;
    const auto* data = static_cast<const double*>(MATRIX::DataAndSize(array, &rows, &columns));
    if (!data) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, "FRML");
    if (rows * std::max<std::int64_t>(columns, 1) < c.neq) RaiseErrorHere(Msg::ArrayShouldHaveDimensions, c.neq, std::int64_t{1}, rows, columns);
    for (std::int64_t e = 0; e < c.neq; ++e) values[At(e)] = data[e];
}

// The residuals of every equation at the point; 0 for an unusable point.
int SystemResiduals(const double* point, std::vector<EntryArray<double>>& out, NlsystemContext& c) {
    SetParameterValues(point, *c.use);
    MemLevelScope level;
    const EntryRange& range = c.range;
    bool truth = false;
    if (c.onlyif && (!Truth(c.onlyif, range.start, truth) || !truth)) return 0;
    if (c.startup) {
        double ignored = 0.0;
        EvaluateRealAtEntry(c.startup, range.start, &ignored);
    }
    if (c.reject && Truth(c.reject, range.start, truth) && truth) return 0;
    std::vector<double> values(At(c.neq));
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t)) continue;
        if (c.vector) {
            EvaluateVector(c, t, values);
            for (std::int64_t e = 0; e < c.neq; ++e) out[At(e)][t] = values[At(e)];
            continue;
        }
        for (std::int64_t e = 0; e < c.neq; ++e) {
            double f = MissingValue;
            const bool ok = EvaluateRealAtEntry(c.codes[At(e)], t, &f) && IsValidValue(f);
            const EntryArray<double>& y = c.dependent[At(e)];
            if (!ok || (y && !IsValidValue(y[t]))) {
                out[At(e)][t] = MissingValue;
                continue;
            }
            out[At(e)][t] = y ? y[t] - f : f;
        }
    }
    if (!c.jacobian) return 1;
    // A Jacobian that is missing or zero at an entry leaves its log undefined: the point
    // is unusable.
    double S = 0.0;
    std::int64_t a = 0;
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t)) continue;
        double j = MissingValue;
        if (!EvaluateRealAtEntry(c.jacobian, t, &j) || !IsValidValue(j) || j == 0.0) return 0;
        S += std::log(std::fabs(j));
        ++a;
    }
    if (c.raw || a == 0) return 1;
    const double scale = std::exp(-S / (static_cast<double>(a) * static_cast<double>(c.neq)));
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t)) continue;
        for (std::int64_t e = 0; e < c.neq; ++e)
            if (IsValidValue(out[At(e)][t])) out[At(e)][t] *= scale;
    }
    return 1;
}

// sum over the usable entries of u_t' W u_t; missing for an unusable point or residual.
double SumObjective(const double* point, void* context) {
    auto& c = *static_cast<NlsystemContext*>(context);
    if (!SystemResiduals(point, c.residuals, c)) return MissingValue;
    double sum = 0.0;
    for (Entry t = c.range.start; t <= c.range.end; ++t) {
        if (!RangeEntryUsable(c.range, t)) continue;
        for (std::int64_t i = 0; i < c.neq; ++i) {
            const double ui = c.residuals[At(i)][t];
            if (!IsValidValue(ui)) return MissingValue;
            for (std::int64_t j = 0; j < c.neq; ++j) sum += ui * SymAt(c.weight, i, j) * c.residuals[At(j)][t];
        }
    }
    return sum;
}

using Derivatives = std::vector<std::vector<EntryArray<double>>>;  // [parameter][equation]

// The residuals u at the point and their derivatives with respect to each of the k
// parameters by central differences.
Derivatives ResidualDerivatives(const double* point, std::int64_t k, NlsystemContext& c,
                                std::vector<EntryArray<double>>& u) {
    const std::int64_t neq = c.neq;
    const EntryRange& range = c.range;
    auto fresh = [&] {
        std::vector<EntryArray<double>> v;
        for (std::int64_t e = 0; e < neq; ++e) v.push_back(NewTempEntryArray<double>(range.start, range.end));
        return v;
    };
    std::vector<EntryArray<double>> below = fresh(), above = fresh();
    u = fresh();
    SystemResiduals(point, u, c);
    Derivatives d;
    std::vector<double> x(point, point + k);
    for (std::int64_t q = 0; q < k; ++q) {
        const double h = point[q] != 0.0 ? kDerivativeStep * std::fabs(point[q]) : kDerivativeStep;
        x[At(q)] = point[q] - h;
        const double low = x[At(q)];
        SystemResiduals(x.data(), below, c);
        x[At(q)] = point[q] + h;
        const double step = x[At(q)] - low;
        std::vector<EntryArray<double>> dq = fresh();
        SystemResiduals(x.data(), above, c);
        for (std::int64_t e = 0; e < neq; ++e)
            for (Entry t = range.start; t <= range.end; ++t)
                dq[At(e)][t] = RangeEntryUsable(range, t) ? (above[At(e)][t] - below[At(e)][t]) / step : MissingValue;
        d.push_back(dq);
        x[At(q)] = point[q];
    }
    SetParameterValues(point, *c.use);
    return d;
}

// The derivatives of the residuals at an entry, for the scores of the robust covariance.
struct DerivativeContext {
    const Derivatives* d = nullptr;
    std::int64_t neq = 0;
};

void DerivativeRow(Entry t, double* D, const void* data) {
    const auto& c = *static_cast<const DerivativeContext*>(data);
    for (std::size_t a = 0; a < c.d->size(); ++a)
        for (std::int64_t i = 0; i < c.neq; ++i) D[i + static_cast<std::int64_t>(a) * c.neq] = (*c.d)[a][At(i)][t];
}

// hinv := D'W D and gradient := D'W u at the point, D the derivatives of the residuals.
void NormalEquations(const double* point, OptimizerState& s, NlsystemContext& c) {
    const std::int64_t k = s.n, neq = c.neq;
    const EntryRange& range = c.range;
    std::vector<EntryArray<double>> u;
    const Derivatives d = ResidualDerivatives(point, k, c, u);
    std::fill(s.hinv, s.hinv + PackedSize(k), 0.0);
    std::fill(s.gradient, s.gradient + k, 0.0);
    std::vector<double> wd(At(neq));
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t)) continue;
        for (std::int64_t a = 0; a < k; ++a) {
            // (W D_a) at t.
            for (std::int64_t i = 0; i < neq; ++i) {
                double v = 0.0;
                for (std::int64_t j = 0; j < neq; ++j) v += SymAt(c.weight, i, j) * d[At(a)][At(j)][t];
                wd[At(i)] = v;
            }
            for (std::int64_t i = 0; i < neq; ++i) s.gradient[a] += wd[At(i)] * u[At(i)][t];
            for (std::int64_t b = 0; b <= a; ++b)
                for (std::int64_t i = 0; i < neq; ++i) s.hinv[PackedSize(a) + b] += wd[At(i)] * d[At(b)][At(i)][t];
        }
    }
}

// Z'u over the usable entries (less their count times ZUMEAN) and, with derivatives,
// Z'D; false when a residual is missing.
bool MomentSums(NlsystemContext& c, const std::vector<EntryArray<double>>& u, const Derivatives* d, std::int64_t k) {
    const std::vector<MomentPair>& pairs = c.system->pairs;
    const auto o = static_cast<std::int64_t>(pairs.size());
    c.Zu.assign(At(o), 0.0);
    if (d) c.ZD.assign(At(o * k), 0.0);
    std::int64_t N = 0;
    for (Entry t = c.range.start; t <= c.range.end; ++t) {
        if (!RangeEntryUsable(c.range, t)) continue;
        ++N;
        for (std::int64_t q = 0; q < o; ++q) {
            const MomentPair& pair = pairs[At(q)];
            const double z = c.system->instruments[pair.instrument].At(t);
            const double ue = u[At(pair.equation)][t];
            if (!IsValidValue(ue)) return false;
            c.Zu[At(q)] += z * ue;
            for (std::int64_t a = 0; d && a < k; ++a) c.ZD[At(q + a * o)] += z * (*d)[At(a)][At(pair.equation)][t];
        }
    }
    if (c.zumean)
        for (std::int64_t q = 0; q < o; ++q) c.Zu[At(q)] -= static_cast<double>(N) * c.zumean[q];
    return true;
}

// The GMM criterion g'Wg at the point; missing for an unusable point or residual.
double GmmObjective(const double* point, void* context) {
    auto& c = *static_cast<NlsystemContext*>(context);
    if (!SystemResiduals(point, c.residuals, c) || !MomentSums(c, c.residuals, nullptr, 0)) return MissingValue;
    return SystemWork::MomentCriterion(c.W, c.Zu.data(), static_cast<std::int64_t>(c.Zu.size()));
}

// The system weight of the step: the factored W_Sigma (x) W_z; the inverse of the moment
// covariance at the residuals u when this iteration re-estimates it (after the first);
// else the weight already held, or I (x) W_z before there is one.
void StepWeight(NlsystemContext& c, const std::vector<EntryArray<double>>& u) {
    if (c.factored) {
        c.W = SystemWork::KroneckerOnMoments(*c.system, c.weight, c.instrumentWeight);
    } else if (c.update && c.iteration > 0) {
        c.system->residuals = u.data();
        c.W = SystemWork::MomentCovariance(*c.system, *c.momentWork, c.form, c.center, c.range);
        const auto o = static_cast<long>(c.system->pairs.size());
        long pivot = 0;
        if (FactorInvertPacked(c.W.data(), o, kCholInverse, nullptr, nullptr, &pivot) < o) ReportWarning(Msg::CrossProductMatrixSingular, pivot);
    } else if (!c.haveWeight) {
        std::vector<double> identity(At(PackedSize(c.neq)), 0.0);
        for (std::int64_t i = 0; i < c.neq; ++i) identity[At(PackedSize(i) + i)] = 1.0;
        c.W = SystemWork::KroneckerOnMoments(*c.system, identity, c.instrumentWeight);
    }
    c.haveWeight = true;
}

// hinv := (Z'D)'W(Z'D) and gradient := (Z'D)'W Z'u at the point.
void GmmNormalEquations(const double* point, OptimizerState& s, NlsystemContext& c) {
    const std::int64_t k = s.n;
    std::vector<EntryArray<double>> u;
    const Derivatives d = ResidualDerivatives(point, k, c, u);
    StepWeight(c, u);
    MomentSums(c, u, &d, k);
    const auto o = static_cast<std::int64_t>(c.Zu.size());
    c.WG.assign(At(o * k), 0.0);
    SystemWork::WeightedStepProducts(c.W, c.ZD, c.Zu.data(), o, k, s.hinv, s.gradient, c.WG.data());
}

// Sigma = U'U / N over the usable entries, from the residuals at the point.
std::vector<double> ResidualCovariance(const double* point, NlsystemContext& c) {
    SystemResiduals(point, c.residuals, c);
    std::vector<double> sigma(At(PackedSize(c.neq)), 0.0);
    std::int64_t N = 0;
    for (Entry t = c.range.start; t <= c.range.end; ++t) {
        if (!RangeEntryUsable(c.range, t)) continue;
        ++N;
        for (std::int64_t i = 0; i < c.neq; ++i)
            for (std::int64_t j = 0; j <= i; ++j)
                sigma[At(PackedSize(i) + j)] += c.residuals[At(i)][t] * c.residuals[At(j)][t];
    }
    for (double& v : sigma) v /= static_cast<double>(N > 0 ? N : 1);
    return sigma;
}

// The statistics block of each equation with a dependent variable: its dependent variable
// line, residual sums, fit statistics and Durbin-Watson, from its residuals at the
// estimates. The degrees of freedom are the equation's usable entries (the coefficients
// are those of the whole system). The system's own results stay as they are.
struct EquationStatistics {
    const std::vector<FRML*>* formulas = nullptr;
    const NlsystemContext* context = nullptr;
};

void AddEquationStatistics(SPREADREPORT& report, RegResults& r, const void* data) {
    const auto& what = *static_cast<const EquationStatistics*>(data);
    const std::vector<FRML*>& formulas = *what.formulas;
    for (std::int64_t e = 0; e < what.context->neq && e < static_cast<std::int64_t>(formulas.size()); ++e) {
        SERIES* dependent = formulas[At(e)]->dependent;
        if (!dependent) continue;
        RegResults equation = r;
        equation.dependent = dependent;
        equation.dfCorrection = -r.regressors;
        equation.rankAdjustment = 0;
        equation.leastSquares = 1;
        equation.logLikelihood = MissingValue;
        REGOUT::AddStandardStatistics(report, equation, what.context->residuals[At(e)], what.context->dependent[At(e)],
                                      kStatDependent | kStatResidualSums | kStatFit | kStatDurbinWatson | kStatCompact);
    }
}

// What the stages of one NLSYSTEM share.
struct NlsystemRun {
    bool iv = false;
    std::int64_t m = 0;  // instruments
    const RegressorTerm* instruments = nullptr;
    NlsystemContext c;  // c.range is the range and its mask
    std::vector<FRML*> formulas;
    MODEL* model = nullptr;
    ParameterSetInUse use;
    std::int64_t k = 0;    // free parameters
    std::int64_t neq = 0;  // equations
    ExpressionCode* estimate = nullptr;
    RegResults r;
    EntryArray<double> clusters;
    std::int64_t usable = 0;
    // System GMM: the moments and their covariance, the rank of the system weight and the
    // update rule (1 never, 2 once, 3 every iteration).
    SystemWork system;
    std::vector<ColumnData> instrumentColumns;
    RegressionWork momentWork;
    std::int64_t o = 0, weightRank = 0;
    int update = 3;
    MATRIX* swMatrix = nullptr;
    MATRIX* iswMatrix = nullptr;
    // Sigma and the iterations.
    bool sigmaWeighted = false;
    std::vector<double> sigma;
    MATRIX* cv = nullptr;
    OptimizerState s;
    std::vector<double> points;
    ObjectiveFn objective = nullptr;
    double value = MissingValue;
    bool restricted = false;
    // The results.
    std::int64_t coefficientRank = 0;
    bool robust = false;
    int jrobust = 0;
    std::vector<double> S;  // the moment covariance at the estimates
    MATRIX* derives = nullptr;
    std::vector<double> finalSigma;
};

// The range from the parameters, the formulas (the members of MODEL, the vector formula FRML or
// the parameters) and the range trimmed to their dependent variables and the instruments.
void ReadNlsystemFormulas(const InstructionView& p, NlsystemRun& run) {
    NlsystemContext& c = run.c;
    EntryRange& range = c.range;
    range.start = p.EntryParameter(1);
    range.end = p.EntryParameter(2);
    run.model = p.GivenObject<MODEL>(kOptModel);
    if (p.OptionGiven(kOptModel) && !run.model) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    if (run.model) {
        // The members of the model, each a formula.
        for (std::int64_t i = 0; i < MODEL::Size(run.model); ++i) {
            const ModelMember& member = run.model->members[i];
            if (!member.Formula()) RaiseErrorHere(Msg::NlsystemTakesFormulas, EquationName(member.Equation()));
            run.formulas.push_back(member.Formula());
        }
        if (run.formulas.empty()) RaiseErrorHere(Msg::RequiresParameter, "NLSYSTEM", "formula list or MODEL option");
    } else if (p.OptionGiven(kOptFrml)) {
        c.vector = p.OptionCode(kOptFrml);
    } else {
        for (int i = 3; i <= p.ParameterCount(); ++i) {
            FRML* f = p.ParameterObject<FRML>(i);
            if (!f) p.BadInput();
            run.formulas.push_back(f);
        }
        if (run.formulas.empty()) RaiseErrorHere(Msg::RequiresParameter, "NLSYSTEM", "formula list or MODEL option");
    }
    for (FRML* f : run.formulas) {
        c.codes.push_back(reinterpret_cast<ExpressionCode*>(FRML::Code(f)));
        if (f->dependent) {
            if (!TrimRangeToSeries(range, f->dependent, 0) || !SeriesEnsureRange(f->dependent, range, "Using"))
                AbandonInstruction();
        }
    }
    for (std::int64_t j = 0; j < run.m; ++j) {
        if (!run.instruments[j].series) RaiseErrorHere(Msg::SeriesNotDefined, "(none)", "Using", range.start, range.end);
        if (!TrimRangeToSeries(range, run.instruments[j].series, run.instruments[j].lag)) AbandonInstruction();
    }
    if (!ApplyRangeDefaults(range)) AbandonInstruction();
}

// SMPL and the instruments' missing entries.
void MaskNlsystemRange(const InstructionView& p, NlsystemRun& run) {
    EntryRange& range = run.c.range;
    if (!ApplySmplOption(p, kSample, range)) AbandonInstruction();
    for (std::int64_t j = 0; j < run.m; ++j)
        if (!run.instruments[j].series->constant && !MaskMissingEntries(range, run.instruments[j].series, run.instruments[j].lag))
            AbandonInstruction();
    if (!ResolveRangeNonEmpty(range)) AbandonInstruction();
}

// The number of equations and the values of their dependent variables.
void CountNlsystemEquations(NlsystemRun& run) {
    EntryRange& range = run.c.range;
    NlsystemContext& c = run.c;
    if (c.vector) {
        std::vector<double> first;
        // The number of equations: the length of the vector formula at the range start.
        const Entry saved = CurrentEntry;
        CurrentEntry = range.start;
        Word type = 0;
        SetParameterValues(run.use.startValues.data(), run.use);
        EvaluateExpression(&type, c.vector);
        CurrentEntry = saved;
        auto* array = reinterpret_cast<MATRIX*>(ResultEntry().value);
        if (!array) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        std::int64_t rows = 0, columns = 0;
        if (!MATRIX::DataAndSize(array, &rows, &columns)) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, "FRML");
        c.neq = rows * std::max<std::int64_t>(columns, 1);
    } else {
        c.neq = static_cast<std::int64_t>(run.formulas.size());
    }
    run.neq = c.neq;
    for (std::int64_t e = 0; e < run.neq; ++e) {
        EntryArray<double> y;
        if (e < static_cast<std::int64_t>(run.formulas.size()) && run.formulas[At(e)]->dependent) {
            y = NewTempEntryArray<double>(range.start, range.end);
            for (Entry t = range.start; t <= range.end; ++t) {
                const double* v = SeriesEntryAddress(run.formulas[At(e)]->dependent, t);
                y[t] = v && IsValidValue(*v) ? *v : MissingValue;
            }
        }
        c.dependent.push_back(y);
        c.residuals.push_back(NewTempEntryArray<double>(range.start, range.end));
    }
}

// Entries where a residual is missing at the start values leave the estimation.
void DropUnusableAtStart(const InstructionView& p, NlsystemRun& run) {
    EntryRange& range = run.c.range;
    NlsystemContext& c = run.c;
    if (run.estimate) {
        double ignored = 0.0;
        EvaluateRealAtEntry(run.estimate, range.start, &ignored);
    }
    if (!SystemResiduals(run.use.startValues.data(), c.residuals, c)) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    if (!AllocRangeMask(range)) AbandonInstruction();
    for (Entry t = range.start; t <= range.end; ++t)
        for (std::int64_t e = 0; e < run.neq; ++e)
            if (RangeEntryUsable(range, t) && !IsValidValue(c.residuals[At(e)][t])) range.mask[t] = 0;
    // CLUSTER drops the entries where it is missing; the covariance options serve the
    // moment covariance and the robust covariance.
    run.clusters = ClusterValues(p, kCovariance, range);
    if (!ResolveRangeNonEmpty(range)) AbandonInstruction();
    run.usable = CountRangeEntries(range);
    ReadCovarianceOptions(p, kCovariance, run.clusters, range, run.r.covOptions);
}

// System GMM: the instrument weight W_z, the moments, the form of their covariance and
// of the weight, and the update rule (1 never, 2 once, 3 every iteration).
void SetUpSystemGmm(const InstructionView& p, NlsystemRun& run) {
    EntryRange& range = run.c.range;
    NlsystemContext& c = run.c;
    SystemWork::Init(run.system, run.neq, run.k);
    run.instrumentColumns.resize(At(run.m));
    run.update = 3;
    run.swMatrix = run.iv ? p.GivenObject<MATRIX>(kInstruments.sw) : nullptr;
    run.iswMatrix = run.iv ? p.GivenObject<MATRIX>(kInstruments.isw) : nullptr;
    if (run.iv) {
        ResolveTermDataPointers(run.instruments, run.m, run.instrumentColumns.data(), {}, {});
        run.system.instruments = run.instrumentColumns.data();
        RegressionWork zw;
        RegressionWork::Init(zw, run.m, run.k);
        ResolveTermDataPointers(run.instruments, run.m, zw.columns, {}, {});
        MATRIX* wma = p.GivenObject<MATRIX>(kInstruments.wmatrix);
        MATRIX* iwm = p.GivenObject<MATRIX>(kInstruments.iwmatrix);
        if ((p.OptionGiven(kInstruments.wmatrix) && !wma) || (p.OptionGiven(kInstruments.iwmatrix) && !iwm))
            RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, p.OptionObjectName(wma || p.OptionGiven(kInstruments.iwmatrix) ? kInstruments.iwmatrix
                                                                                               : kInstruments.wmatrix));
        if (!RegressionWork::InvertCrossProducts(zw, wma, iwm, range)) AbandonInstruction();
        c.instrumentWeight.assign(zw.W, zw.W + PackedSize(run.m));
        const double* mask = nullptr;
        if (p.OptionGiven(kInstruments.mask)) {
            MATRIX* maskMatrix = p.OptionObject<MATRIX>(kInstruments.mask);
            if (!maskMatrix) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, p.OptionObjectName(kInstruments.mask));
            mask = static_cast<const double*>(MATRIX::CheckedData(maskMatrix, run.m, run.neq));
            if (!mask) AbandonInstruction();
        }
        SystemWork::SelectMoments(run.system, run.m, mask);
        run.o = static_cast<std::int64_t>(run.system.pairs.size());
        run.weightRank = run.o;
        if (p.OptionGiven(kOptZumean)) {
            MATRIX* zum = p.OptionObject<MATRIX>(kOptZumean);
            if (!zum) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, p.OptionObjectName(kOptZumean));
            c.zumean = static_cast<const double*>(MATRIX::CheckedData(zum, run.o, 1));
            if (!c.zumean) AbandonInstruction();
        }
        c.center = p.Switch(kCovariance.center);
        c.form = run.r.covOptions.variant == kVariantClustered ? kSystemClustered : kSystemScoreProducts;
        if (c.form == kSystemScoreProducts && !p.Switch(kCovariance.zudep) && !c.center && !c.zumean && !mask)
            c.form = kSystemLagWindow;
        c.factored = c.form == kSystemLagWindow && run.r.covOptions.lags == 0;
        if (run.swMatrix || run.iswMatrix || p.OptionGiven(kInstruments.sw) || p.OptionGiven(kInstruments.isw)) {
            const ObjectOption which = p.OptionGiven(kInstruments.isw) ? kInstruments.isw : kInstruments.sw;
            if (!(run.iswMatrix ? run.iswMatrix : run.swMatrix)) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, p.OptionObjectName(which));
            const auto* data = static_cast<const double*>(MATRIX::CheckedData(run.iswMatrix ? run.iswMatrix : run.swMatrix, run.o, run.o));
            if (!data) AbandonInstruction();
            c.W.assign(data, data + PackedSize(run.o));
            if (run.iswMatrix) {
                long pivot = 0;
                run.weightRank = FactorInvertPacked(c.W.data(), static_cast<long>(run.o), kCholInverse, nullptr, nullptr, &pivot);
                if (run.weightRank < run.o) ReportWarning(Msg::CrossProductMatrixSingular, pivot);
            }
            c.factored = false;
            c.haveWeight = true;
        } else if (!c.factored && run.usable < run.o) {
            RaiseErrorHere(Msg::MomentsButOnlyUsableEntries, "NLSYSTEM", run.o, run.usable);
        } else if (c.factored && iwm) {
            run.weightRank = zw.rank * run.neq;
        }
        run.update = static_cast<int>(p.OptionInteger(kOptUpdate));
        if (run.update <= 0) run.update = c.haveWeight ? 1 : (p.Switch(kOptSecond) || (c.factored && p.OptionGiven(kOptCv))) ? 2 : 3;
        RegressionWork::InitRowSource(run.momentWork, run.o, SystemWork::MomentRow, &run.system, range, &run.r.covOptions);
        run.momentWork.centring = const_cast<double*>(c.zumean);
        if (c.center) run.momentWork.meanScore = static_cast<double*>(MemAllocTemp(run.o > 0 ? run.o : 1, sizeof(double)));
        c.system = &run.system;
        c.momentWork = &run.momentWork;
    }
}

// Sigma: CV, fixed, or the identity re-estimated after every iteration; it enters the
// weight except in the unfactored GMM forms.
void NlsystemSigma(const InstructionView& p, NlsystemRun& run) {
    NlsystemContext& c = run.c;
    run.sigmaWeighted = !run.iv || c.factored;
    run.sigma.assign(At(PackedSize(run.neq)), 0.0);
    for (std::int64_t i = 0; i < run.neq; ++i) run.sigma[At(PackedSize(i) + i)] = 1.0;
    run.cv = p.GivenObject<MATRIX>(kOptCv);
    if (p.OptionGiven(kOptCv) && !run.cv) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, p.OptionObjectName(kOptCv));
    if (run.cv) {
        const auto* data = static_cast<const double*>(MATRIX::CheckedData(run.cv, run.neq, run.neq));
        if (!data) AbandonInstruction();
        std::memcpy(run.sigma.data(), data, At(PackedSize(run.neq)) * sizeof(double));
    }
}

// The iterations: Gauss-Newton steps with the weight of Sigma (re-estimated after each) or of
// the moments.
void IterateNlsystem(const InstructionView& p, NlsystemRun& run) {
    EntryRange& range = run.c.range;
    NlsystemContext& c = run.c;
    OptimizerState& s = run.s;
    StartOptimizerRun(s, run.k, run.points, run.use.startValues.data());
    AllocOptimizerWork(s, run.k, false);
    ReadOptimizerOptions(p, kOptimizer, s);
    run.objective = run.iv ? GmmObjective : SumObjective;
    s.objective = run.objective;
    s.halfGradient = 1;
    run.value = MissingValue;
    // With constraints in the parameter set the step is the penalty step with multiplier
    // estimates on the same Gauss-Newton matrix.
    run.restricted = HasConstraints(run.use);
    for (std::int64_t i = run.update == 2 ? 1 : 0; i <= s.iterLimit; ++i) {
        c.weight = run.sigma;
        long pivot = 0;
        if (FactorInvertPacked(c.weight.data(), static_cast<long>(run.neq), kCholInverse, nullptr, nullptr, &pivot) < run.neq)
            RaiseErrorHere(Msg::CovarianceMatrixOfEquationsSingular, "NLSYSTEM", static_cast<std::int64_t>(pivot));
        std::memcpy(s.x, s.xNew, At(run.k) * sizeof(double));
        if (run.estimate) {
            double ignored = 0.0;
            EvaluateRealAtEntry(run.estimate, range.start, &ignored);
        }
        c.update = run.update == 3 || (run.update == 2 && i == 1);
        c.iteration = i;
        if (run.iv) GmmNormalEquations(s.xNew, s, c);
        else NormalEquations(s.xNew, s, c);
        FactorInvertPacked(s.hinv, static_cast<long>(run.k), kCholInverse, nullptr, nullptr);
        run.value = run.objective(s.xNew, &c);
        ++s.functionCalls;
        const double old = run.value;
        std::memcpy(s.xPrev, s.xNew, At(run.k) * sizeof(double));
        std::memcpy(s.gradPrev, s.gradient, At(run.k) * sizeof(double));
        s.itersDone = i;
        s.iteration = i;
        if (run.restricted) RestrictedStep(run.value, run.objective, s, run.use, &c);
        else BfgsStep(run.value, run.objective, s, &c);
        SetParameterValues(s.xNew, run.use);
        ReadParameterValues(s.xNew, run.use);
        if (s.printIterations) {
            if (run.restricted) ReportRestrictedIteration(run.use, s);
            else ReportOptimizerIteration(s, old, run.value);
        }
        if ((s.status == kConverged && i >= 1) || s.status == kStalled) break;
        if (!run.cv && run.sigmaWeighted) run.sigma = ResidualCovariance(s.xNew, c);
        s.status = kRunning;
    }
}

// The estimates and their covariance. With instruments the step products are formed once
// more at the estimates with the last weight, so that G = Z'D, the inverse of G'WG and the
// criterion are those of the estimates.
void NlsystemCovariance(const InstructionView& p, NlsystemRun& run) {
    EntryRange& range = run.c.range;
    NlsystemContext& c = run.c;
    OptimizerState& s = run.s;
    run.coefficientRank = run.k;
    if (run.iv) {
        c.update = false;
        GmmNormalEquations(s.xNew, s, c);
        run.coefficientRank = FactorInvertPacked(s.hinv, static_cast<long>(run.k), kCholInverse, nullptr, nullptr);
        run.value = GmmObjective(s.xNew, &c);
    }
    PrepareParameterResults(run.r, run.use);
    std::memcpy(run.r.coefficients, s.xNew, At(run.k) * sizeof(double));
    if (run.restricted) {
        CheckConstraintsMet(run.use, s);
        RestrictedCovariance(run.r.covariance, run.use, s);
    } else {
        std::memcpy(run.r.covariance, s.hinv, At(PackedSize(run.k)) * sizeof(double));
    }
    run.r.hasCovariance = 1;
    run.robust = p.Switch(kCovariance.robust) ||
                        (!run.iv && (p.OptionGiven(kCovariance.lags) || p.OptionGiven(kCovariance.window) ||
                                 p.OptionGiven(kCovariance.cluster) || p.OptionGiven(kCovariance.form)));
    // With instruments: the moment covariance at the estimates for ROBUST (P'SP with
    // P = W G B) and the robust forms of J.
    run.jrobust = run.iv ? static_cast<int>(p.OptionInteger(kOptJrobust)) : 0;
    if (run.iv && (run.robust || run.jrobust > 0)) {
        run.system.residuals = c.residuals.data();
        run.S = SystemWork::MomentCovariance(run.system, run.momentWork, c.form, c.center, range);
    }
    if (run.iv && run.robust) SystemWork::CoefficientCovariance(c.WG, s.hinv, run.S, run.o, run.k, run.r.covariance);
}

// The derivatives at the estimates, for ROBUST without instruments and DERIVES.
void NlsystemDerivatives(const InstructionView& p, NlsystemRun& run) {
    EntryRange& range = run.c.range;
    NlsystemContext& c = run.c;
    OptimizerState& s = run.s;
    run.derives = p.GivenObject<MATRIX>(kOptDerives);
    if ((run.robust && !run.iv) || run.derives) {
        std::vector<EntryArray<double>> u;
        const Derivatives d = ResidualDerivatives(s.xNew, run.k, c, u);
        if (run.robust && !run.iv) {
            // B S B with S the covariance of the scores D_t' W u_t (W the weight of the last
            // iteration) by the variant the options select: lag-window sums, or clusters.
            run.system.V2 = c.weight;
            run.system.residuals = u.data();
            DerivativeContext dc{&d, run.neq};
            run.system.derivativeRow = DerivativeRow;
            run.system.derivativeData = &dc;
            EntryRange plain = range;
            plain.spread = {};
            plain.weight = {};
            SystemWork::EquationCovariance(run.system, &run.r.covOptions, plain, s.hinv, run.r.covariance);
        }
        // DERIVES: a series per equation and parameter, equation e of parameter q at
        // e + q * (number of equations).
        if (run.derives) {
            SERIES** each = ArrayElementPointers(run.derives, run.neq * run.k, 1);
            if (!each) AbandonInstruction();
            for (std::int64_t e = 0; e < run.neq; ++e)
                for (std::int64_t q = 0; q < run.k; ++q) {
                    SERIES* target = each[e + q * run.neq];
                    if (!target) continue;
                    EntryArray<double> out = PrepareSeriesForWriting(target, range);
                    for (Entry t = range.start; out && t <= range.end; ++t)
                        out[t] = RangeEntryUsable(range, t) ? d[At(q)][At(e)][t] : MissingValue;
                }
        }
    }
}

// The results' range and counts, and J with instruments.
void NlsystemJStatistic(const InstructionView& p, NlsystemRun& run) {
    EntryRange& range = run.c.range;
    NlsystemContext& c = run.c;
    OptimizerState& s = run.s;
    run.r.range = range;
    run.r.usable = run.usable;
    run.r.functionValue = run.value;
    // The J statistic: the criterion at the estimates with the rank of the system weight
    // less that of G'WG as its degrees of freedom; JROBUST with the moment covariance at
    // the estimates, the statistic with the inverse of G'WG, the distribution with the
    // coefficient covariance (the robust one with ROBUST).
    if (run.iv) {
        run.r.jStatistic = run.value;
        run.r.jDegrees = static_cast<double>(std::max<std::int64_t>(run.weightRank - run.coefficientRank, 0));
        run.r.jKind = -1;
        if (run.jrobust == 1) {
            run.r.jStatistic = SystemWork::RobustJ(1, c.W, c.ZD, s.hinv, run.S, c.Zu.data(), run.o, run.k, run.value);
            run.r.jKind = 1;
        } else if (run.jrobust == 2) {
            run.r.jSignificance = SystemWork::RobustJ(2, c.W, c.ZD, run.r.covariance, run.S, c.Zu.data(), run.o, run.k, run.value);
            run.r.jKind = 2;
        }
        if (p.OptionGiven(kInstruments.swout))
            if (auto* swo = p.OptionObject<MATRIX>(kInstruments.swout)) MATRIX::DimensionAndCopy(swo, run.o, run.o, c.W.data());
    }
}

// Sigma at the estimates, the report, the reserved variables and %UZWZU.
void ReportNlsystem(const InstructionView& p, NlsystemRun& run) {
    NlsystemContext& c = run.c;
    OptimizerState& s = run.s;
    SetParameterValues(s.xNew, run.use);
    // With JACOBIAN the residuals kept and Sigma are those of the formulas, unscaled.
    c.raw = true;
    run.finalSigma = ResidualCovariance(s.xNew, c);
    NonlinearReport spec;
    std::string title = "Non-Linear System Estimation";
    if (run.iv) {
        title = run.update == 1            ? "GMM-Input Weight Matrix"
                : run.update == 2              ? "GMM-Single Weight Matrix"
                : c.factored                   ? "GMM-Factored Weight Matrix"
                : c.form == kSystemLagWindow   ? "GMM-No ZU Dependence"
                : c.form == kSystemClustered   ? "GMM-Grouped Weight Matrix"
                                               : "GMM-Continuously Updated Weight Matrix";
        if (c.center) title += " with Centering";
    }
    spec.title = p.OptionGiven(kOptTitle) && p.OptionText(kOptTitle) && *p.OptionText(kOptTitle) ? p.OptionText(kOptTitle)
                                                                                                   : title.c_str();
    spec.method = nullptr;
    spec.print = p.Switch(kOptimizer.print);
    spec.observations = true;
    spec.standardErrors = true;
    spec.robustNote = run.robust;
    spec.value = run.value;
    spec.jSpecification = run.iv;
    EquationStatistics perEquation{&run.formulas, &c};
    spec.extraStatistics = AddEquationStatistics;
    spec.extraData = &perEquation;
    ShowNonlinearReport(run.r, s, spec);
    RegResults::SetReservedVariables(run.r, p.Switch(kOptimizer.vcv), 0x65);
    PublishOptimizerResults(s, run.use, run.value);
    SetScalarVariable("%UZWZU", run.value);
}

// RESIDS, CVOUT, SIGMA and the reserved Sigma.
void PublishNlsystem(const InstructionView& p, NlsystemRun& run) {
    EntryRange& range = run.c.range;
    NlsystemContext& c = run.c;
    if (MATRIX* resids = p.GivenObject<MATRIX>(kOptResids)) {
        SERIES** each = ArrayElementPointers(resids, run.neq, 1);
        for (std::int64_t e = 0; e < run.neq; ++e) {
            EntryArray<double> out = PrepareSeriesForWriting(each[e], range);
            for (Entry t = range.start; out && t <= range.end; ++t)
                out[t] = RangeEntryUsable(range, t) ? c.residuals[At(e)][t] : MissingValue;
        }
    }
    if (p.OptionGiven(kOptCvout))
        if (auto* cvo = p.OptionObject<MATRIX>(kOptCvout)) MATRIX::DimensionAndCopy(cvo, run.neq, run.neq, run.finalSigma.data());
    if (p.Switch(kOptSigma) && p.Switch(kOptimizer.print)) {
        std::vector<char> names(At(run.neq * kTermLabelBytes), 0);
        for (std::int64_t e = 0; e < run.neq; ++e) {
            char* label = names.data() + e * kTermLabelBytes;
            SERIES* dep = e < static_cast<std::int64_t>(run.formulas.size()) ? run.formulas[At(e)]->dependent : nullptr;
            if (dep) dep->LabelText(label, kTermLabelBytes);
            else std::snprintf(label, kTermLabelBytes, "Residual(%d)", static_cast<int>(e + 1));
        }
        std::vector<double> shown = run.finalSigma;
        ShowCovarianceMatrix("Covariance\\Correlation Matrix of Residuals", names.data(), shown.data(), run.neq, true);
    }
    std::vector<double> published = run.finalSigma;
    SetSigmaAndLogDet(published.data(), run.neq);
}

void InstrNlsystem() {
    const InstructionView p;
    NlsystemRun run;
    NlsystemContext& c = run.c;
    run.iv = p.Switch(kInstruments.instruments);
    run.m = run.iv ? InstrumentCount() : 0;
    if (run.iv && run.m == 0) RaiseErrorHere(Msg::NoInstrumentsHaveBeenSet);
    run.instruments = run.iv ? InstrumentTerms() : nullptr;
    c.gmm = run.iv;
    ReadNlsystemFormulas(p, run);
    BindParameterSetOption(p, kOptParmset, run.use);
    c.use = &run.use;
    run.k = run.use.n;
    MaskNlsystemRange(p, run);
    CountNlsystemEquations(run);
    c.startup = p.GivenCode(kOptStartup);
    c.onlyif = p.GivenCode(kOptOnlyif);
    c.reject = p.GivenCode(kOptReject);
    c.jacobian = p.GivenCode(kOptJacobian);
    run.estimate = p.GivenCode(kOptEstimate);
    DropUnusableAtStart(p, run);
    SetUpSystemGmm(p, run);
    NlsystemSigma(p, run);
    IterateNlsystem(p, run);
    NlsystemCovariance(p, run);
    NlsystemDerivatives(p, run);
    NlsystemJStatistic(p, run);
    ReportNlsystem(p, run);
    PublishNlsystem(p, run);
}

}  // namespace

std::span<const InstructionRecord> NlsystemInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("NLSYSTEM", kOptions, kUsage, InstrNlsystem),
    };
    return kRecords;
}
