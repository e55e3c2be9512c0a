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

void InstrNlsystem() {
    const InstructionView p;
    const bool iv = p.Switch(kInstruments.instruments);
    const std::int64_t m = iv ? InstrumentCount() : 0;
    if (iv && m == 0) RaiseErrorHere(Msg::NoInstrumentsHaveBeenSet);
    const RegressorTerm* instruments = iv ? InstrumentTerms() : nullptr;
    NlsystemContext c;
    c.gmm = iv;
    EntryRange& range = c.range;
    range.start = p.EntryParameter(1);
    range.end = p.EntryParameter(2);
    std::vector<FRML*> formulas;
    MODEL* model = p.GivenObject<MODEL>(kOptModel);
    if (p.OptionGiven(kOptModel) && !model) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    if (model) {
        // The members of the model, each a formula.
        for (std::int64_t i = 0; i < MODEL::Size(model); ++i) {
            const ModelMember& member = model->members[i];
            if (!member.Formula()) RaiseErrorHere(Msg::NlsystemTakesFormulas, EquationName(member.Equation()));
            formulas.push_back(member.Formula());
        }
        if (formulas.empty()) RaiseErrorHere(Msg::RequiresParameter, "NLSYSTEM", "formula list or MODEL option");
    } else if (p.OptionGiven(kOptFrml)) {
        c.vector = p.OptionCode(kOptFrml);
    } else {
        for (int i = 3; i <= p.ParameterCount(); ++i) {
            FRML* f = p.ParameterObject<FRML>(i);
            if (!f) p.BadInput();
            formulas.push_back(f);
        }
        if (formulas.empty()) RaiseErrorHere(Msg::RequiresParameter, "NLSYSTEM", "formula list or MODEL option");
    }
    for (FRML* f : formulas) {
        c.codes.push_back(reinterpret_cast<ExpressionCode*>(FRML::Code(f)));
        if (f->dependent) {
            if (!TrimRangeToSeries(range, f->dependent, 0) || !SeriesEnsureRange(f->dependent, range, "Using"))
                AbandonInstruction();
        }
    }
    for (std::int64_t j = 0; j < m; ++j) {
        if (!instruments[j].series) RaiseErrorHere(Msg::SeriesNotDefined, "(none)", "Using", range.start, range.end);
        if (!TrimRangeToSeries(range, instruments[j].series, instruments[j].lag)) AbandonInstruction();
    }
    if (!ApplyRangeDefaults(range)) AbandonInstruction();
    PARMSET* set = p.GivenObject<PARMSET>(kOptParmset);
    if (p.OptionGiven(kOptParmset) && !set) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    ParameterSetInUse use;
    BindParameterSet(set, use);
    c.use = &use;
    const std::int64_t k = use.n;
    if (!ApplySmplOption(p, kSample, range)) AbandonInstruction();
    for (std::int64_t j = 0; j < m; ++j)
        if (!instruments[j].series->constant && !MaskMissingEntries(range, instruments[j].series, instruments[j].lag))
            AbandonInstruction();
    if (!ResolveRangeNonEmpty(range)) AbandonInstruction();
    if (c.vector) {
        std::vector<double> first;
        // The number of equations: the length of the vector formula at the range start.
        const Entry saved = CurrentEntry;
        CurrentEntry = range.start;
        Word type = 0;
        SetParameterValues(use.startValues.data(), use);
        EvaluateExpression(&type, c.vector);
        CurrentEntry = saved;
        auto* array = reinterpret_cast<MATRIX*>(ResultEntry().value);
        if (!array) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        std::int64_t rows = 0, columns = 0;
        if (!MATRIX::DataAndSize(array, &rows, &columns)) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, "FRML");
        c.neq = rows * std::max<std::int64_t>(columns, 1);
    } else {
        c.neq = static_cast<std::int64_t>(formulas.size());
    }
    const std::int64_t neq = c.neq;
    for (std::int64_t e = 0; e < neq; ++e) {
        EntryArray<double> y;
        if (e < static_cast<std::int64_t>(formulas.size()) && formulas[At(e)]->dependent) {
            y = NewTempEntryArray<double>(range.start, range.end);
            for (Entry t = range.start; t <= range.end; ++t) {
                const double* v = SeriesEntryAddress(formulas[At(e)]->dependent, t);
                y[t] = v && IsValidValue(*v) ? *v : MissingValue;
            }
        }
        c.dependent.push_back(y);
        c.residuals.push_back(NewTempEntryArray<double>(range.start, range.end));
    }
    c.startup = p.GivenCode(kOptStartup);
    c.onlyif = p.GivenCode(kOptOnlyif);
    c.reject = p.GivenCode(kOptReject);
    c.jacobian = p.GivenCode(kOptJacobian);
    ExpressionCode* estimate = p.GivenCode(kOptEstimate);

    // Entries where a residual is missing at the start values leave the estimation.
    if (estimate) {
        double ignored = 0.0;
        EvaluateRealAtEntry(estimate, range.start, &ignored);
    }
    if (!SystemResiduals(use.startValues.data(), c.residuals, c)) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    if (!AllocRangeMask(range)) AbandonInstruction();
    for (Entry t = range.start; t <= range.end; ++t)
        for (std::int64_t e = 0; e < neq; ++e)
            if (RangeEntryUsable(range, t) && !IsValidValue(c.residuals[At(e)][t])) range.mask[t] = 0;
    // CLUSTER drops the entries where it is missing; the covariance options serve the
    // moment covariance and the robust covariance.
    RegResults r;
    const EntryArray<double> clusters = ClusterValues(p, kCovariance, range);
    if (!ResolveRangeNonEmpty(range)) AbandonInstruction();
    const std::int64_t usable = CountRangeEntries(range);
    ReadCovarianceOptions(p, kCovariance, clusters, range, r.covOptions);

    // System GMM: the instrument weight W_z, the moments, the form of their covariance and
    // of the weight, and the update rule (1 never, 2 once, 3 every iteration).
    SystemWork system;
    SystemWork::Init(system, neq, k);
    std::vector<ColumnData> instrumentColumns(At(m));
    RegressionWork momentWork;
    std::int64_t o = 0, weightRank = 0;
    int update = 3;
    MATRIX* swMatrix = iv ? p.GivenObject<MATRIX>(kInstruments.sw) : nullptr;
    MATRIX* iswMatrix = iv ? p.GivenObject<MATRIX>(kInstruments.isw) : nullptr;
    if (iv) {
        ResolveTermDataPointers(instruments, m, instrumentColumns.data(), {}, {});
        system.instruments = instrumentColumns.data();
        RegressionWork zw;
        RegressionWork::Init(zw, m, k);
        ResolveTermDataPointers(instruments, m, zw.columns, {}, {});
        MATRIX* wma = p.GivenObject<MATRIX>(kInstruments.wmatrix);
        MATRIX* iwm = p.GivenObject<MATRIX>(kInstruments.iwmatrix);
        if ((p.OptionGiven(kInstruments.wmatrix) && !wma) || (p.OptionGiven(kInstruments.iwmatrix) && !iwm))
            RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, p.OptionObjectName(wma || p.OptionGiven(kInstruments.iwmatrix) ? kInstruments.iwmatrix
                                                                                               : kInstruments.wmatrix));
        if (!RegressionWork::InvertCrossProducts(zw, wma, iwm, range)) AbandonInstruction();
        c.instrumentWeight.assign(zw.W, zw.W + PackedSize(m));
        const double* mask = nullptr;
        if (p.OptionGiven(kInstruments.mask)) {
            MATRIX* maskMatrix = p.OptionObject<MATRIX>(kInstruments.mask);
            if (!maskMatrix) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, p.OptionObjectName(kInstruments.mask));
            mask = static_cast<const double*>(MATRIX::CheckedData(maskMatrix, m, neq));
            if (!mask) AbandonInstruction();
        }
        SystemWork::SelectMoments(system, m, mask);
        o = static_cast<std::int64_t>(system.pairs.size());
        weightRank = o;
        if (p.OptionGiven(kOptZumean)) {
            MATRIX* zum = p.OptionObject<MATRIX>(kOptZumean);
            if (!zum) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, p.OptionObjectName(kOptZumean));
            c.zumean = static_cast<const double*>(MATRIX::CheckedData(zum, o, 1));
            if (!c.zumean) AbandonInstruction();
        }
        c.center = p.Switch(kCovariance.center);
        c.form = r.covOptions.variant == kVariantClustered ? kSystemClustered : kSystemScoreProducts;
        if (c.form == kSystemScoreProducts && !p.Switch(kCovariance.zudep) && !c.center && !c.zumean && !mask)
            c.form = kSystemLagWindow;
        c.factored = c.form == kSystemLagWindow && r.covOptions.lags == 0;
        if (swMatrix || iswMatrix || p.OptionGiven(kInstruments.sw) || p.OptionGiven(kInstruments.isw)) {
            const ObjectOption which = p.OptionGiven(kInstruments.isw) ? kInstruments.isw : kInstruments.sw;
            if (!(iswMatrix ? iswMatrix : swMatrix)) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, p.OptionObjectName(which));
            const auto* data = static_cast<const double*>(MATRIX::CheckedData(iswMatrix ? iswMatrix : swMatrix, o, o));
            if (!data) AbandonInstruction();
            c.W.assign(data, data + PackedSize(o));
            if (iswMatrix) {
                long pivot = 0;
                weightRank = FactorInvertPacked(c.W.data(), static_cast<long>(o), kCholInverse, nullptr, nullptr, &pivot);
                if (weightRank < o) ReportWarning(Msg::CrossProductMatrixSingular, pivot);
            }
            c.factored = false;
            c.haveWeight = true;
        } else if (!c.factored && usable < o) {
            RaiseErrorHere(Msg::MomentsButOnlyUsableEntries, "NLSYSTEM", o, usable);
        } else if (c.factored && iwm) {
            weightRank = zw.rank * neq;
        }
        update = static_cast<int>(p.OptionInteger(kOptUpdate));
        if (update <= 0) update = c.haveWeight ? 1 : (p.Switch(kOptSecond) || (c.factored && p.OptionGiven(kOptCv))) ? 2 : 3;
        RegressionWork::InitRowSource(momentWork, o, SystemWork::MomentRow, &system, range, &r.covOptions);
        momentWork.centring = const_cast<double*>(c.zumean);
        if (c.center) momentWork.meanScore = static_cast<double*>(MemAllocTemp(o > 0 ? o : 1, sizeof(double)));
        c.system = &system;
        c.momentWork = &momentWork;
    }
    // Sigma enters the weight (and is re-estimated) except in the unfactored GMM forms.
    const bool sigmaWeighted = !iv || c.factored;

    // Sigma: CV, fixed, or the identity re-estimated after every iteration.
    std::vector<double> sigma(At(PackedSize(neq)), 0.0);
    for (std::int64_t i = 0; i < neq; ++i) sigma[At(PackedSize(i) + i)] = 1.0;
    MATRIX* cv = p.GivenObject<MATRIX>(kOptCv);
    if (p.OptionGiven(kOptCv) && !cv) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, p.OptionObjectName(kOptCv));
    if (cv) {
        const auto* data = static_cast<const double*>(MATRIX::CheckedData(cv, neq, neq));
        if (!data) AbandonInstruction();
        std::memcpy(sigma.data(), data, At(PackedSize(neq)) * sizeof(double));
    }

    OptimizerState s;
    std::vector<double> points;
    StartOptimizerRun(s, k, points, use.startValues.data());
    AllocOptimizerWork(s, k, false);
    ReadOptimizerOptions(p, kOptimizer, s);
    const ObjectiveFn objective = iv ? GmmObjective : SumObjective;
    s.objective = objective;
    s.halfGradient = 1;
    double value = MissingValue;
    // With constraints in the parameter set the step is the penalty step with multiplier
    // estimates on the same Gauss-Newton matrix.
    const bool restricted = HasConstraints(use);
    for (std::int64_t i = update == 2 ? 1 : 0; i <= s.iterLimit; ++i) {
        c.weight = sigma;
        long pivot = 0;
        if (FactorInvertPacked(c.weight.data(), static_cast<long>(neq), kCholInverse, nullptr, nullptr, &pivot) < neq)
            RaiseErrorHere(Msg::CovarianceMatrixOfEquationsSingular, "NLSYSTEM", static_cast<std::int64_t>(pivot));
        std::memcpy(s.x, s.xNew, At(k) * sizeof(double));
        if (estimate) {
            double ignored = 0.0;
            EvaluateRealAtEntry(estimate, range.start, &ignored);
        }
        c.update = update == 3 || (update == 2 && i == 1);
        c.iteration = i;
        if (iv) GmmNormalEquations(s.xNew, s, c);
        else NormalEquations(s.xNew, s, c);
        FactorInvertPacked(s.hinv, static_cast<long>(k), kCholInverse, nullptr, nullptr);
        value = objective(s.xNew, &c);
        ++s.functionCalls;
        const double old = value;
        std::memcpy(s.xPrev, s.xNew, At(k) * sizeof(double));
        std::memcpy(s.gradPrev, s.gradient, At(k) * sizeof(double));
        s.itersDone = i;
        s.iteration = i;
        if (restricted) RestrictedStep(value, objective, s, use, &c);
        else BfgsStep(value, objective, s, &c);
        SetParameterValues(s.xNew, use);
        ReadParameterValues(s.xNew, use);
        if (s.printIterations) {
            if (restricted) ReportRestrictedIteration(use, s);
            else ReportOptimizerIteration(s, old, value);
        }
        if ((s.status == kConverged && i >= 1) || s.status == kStalled) break;
        if (!cv && sigmaWeighted) sigma = ResidualCovariance(s.xNew, c);
        s.status = kRunning;
    }

    // Results. With instruments the step products are formed once more at the estimates
    // with the last weight, so that G = Z'D, the inverse of G'WG and the criterion are
    // those of the estimates.
    std::int64_t coefficientRank = k;
    if (iv) {
        c.update = false;
        GmmNormalEquations(s.xNew, s, c);
        coefficientRank = FactorInvertPacked(s.hinv, static_cast<long>(k), kCholInverse, nullptr, nullptr);
        value = GmmObjective(s.xNew, &c);
    }
    PrepareParameterResults(r, use);
    std::memcpy(r.coefficients, s.xNew, At(k) * sizeof(double));
    if (restricted) {
        CheckConstraintsMet(use, s);
        RestrictedCovariance(r.covariance, use, s);
    } else {
        std::memcpy(r.covariance, s.hinv, At(PackedSize(k)) * sizeof(double));
    }
    r.hasCovariance = 1;
    const bool robust = p.Switch(kCovariance.robust) ||
                        (!iv && (p.OptionGiven(kCovariance.lags) || p.OptionGiven(kCovariance.window) ||
                                 p.OptionGiven(kCovariance.cluster) || p.OptionGiven(kCovariance.form)));
    // With instruments: the moment covariance at the estimates for ROBUST (P'SP with
    // P = W G B) and the robust forms of J.
    const int jrobust = iv ? static_cast<int>(p.OptionInteger(kOptJrobust)) : 0;
    std::vector<double> S;
    if (iv && (robust || jrobust > 0)) {
        system.residuals = c.residuals.data();
        S = SystemWork::MomentCovariance(system, momentWork, c.form, c.center, range);
    }
    if (iv && robust) SystemWork::CoefficientCovariance(c.WG, s.hinv, S, o, k, r.covariance);
    // The derivatives at the estimates, for ROBUST without instruments and DERIVES.
    MATRIX* derives = p.GivenObject<MATRIX>(kOptDerives);
    if ((robust && !iv) || derives) {
        std::vector<EntryArray<double>> u;
        const Derivatives d = ResidualDerivatives(s.xNew, k, c, u);
        if (robust && !iv) {
            // B S B with S the covariance of the scores D_t' W u_t (W the weight of the last
            // iteration) by the variant the options select: lag-window sums, or clusters.
            system.V2 = c.weight;
            system.residuals = u.data();
            DerivativeContext dc{&d, neq};
            system.derivativeRow = DerivativeRow;
            system.derivativeData = &dc;
            EntryRange plain = range;
            plain.spread = {};
            plain.weight = {};
            SystemWork::EquationCovariance(system, &r.covOptions, plain, s.hinv, r.covariance);
        }
        // DERIVES: a series per equation and parameter, equation e of parameter q at
        // e + q * (number of equations).
        if (derives) {
            SERIES** each = ArrayElementPointers(derives, neq * k, 1);
            if (!each) AbandonInstruction();
            for (std::int64_t e = 0; e < neq; ++e)
                for (std::int64_t q = 0; q < k; ++q) {
                    SERIES* target = each[e + q * neq];
                    if (!target) continue;
                    EntryArray<double> out = PrepareSeriesForWriting(target, range);
                    for (Entry t = range.start; out && t <= range.end; ++t)
                        out[t] = RangeEntryUsable(range, t) ? d[At(q)][At(e)][t] : MissingValue;
                }
        }
    }
    r.range = range;
    r.usable = usable;
    r.functionValue = value;
    // The J statistic: the criterion at the estimates with the rank of the system weight
    // less that of G'WG as its degrees of freedom; JROBUST with the moment covariance at
    // the estimates, the statistic with the inverse of G'WG, the distribution with the
    // coefficient covariance (the robust one with ROBUST).
    if (iv) {
        r.jStatistic = value;
        r.jDegrees = static_cast<double>(std::max<std::int64_t>(weightRank - coefficientRank, 0));
        r.jKind = -1;
        if (jrobust == 1) {
            r.jStatistic = SystemWork::RobustJ(1, c.W, c.ZD, s.hinv, S, c.Zu.data(), o, k, value);
            r.jKind = 1;
        } else if (jrobust == 2) {
            r.jSignificance = SystemWork::RobustJ(2, c.W, c.ZD, r.covariance, S, c.Zu.data(), o, k, value);
            r.jKind = 2;
        }
        if (p.OptionGiven(kInstruments.swout))
            if (auto* swo = p.OptionObject<MATRIX>(kInstruments.swout)) MATRIX::DimensionAndCopy(swo, o, o, c.W.data());
    }
    SetParameterValues(s.xNew, use);
    // With JACOBIAN the residuals kept and Sigma are those of the formulas, unscaled.
    c.raw = true;
    const std::vector<double> finalSigma = ResidualCovariance(s.xNew, c);
    NonlinearReport spec;
    std::string title = "Non-Linear System Estimation";
    if (iv) {
        title = update == 1                    ? "GMM-Input Weight Matrix"
                : update == 2                  ? "GMM-Single Weight Matrix"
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
    spec.robustNote = robust;
    spec.value = value;
    spec.jSpecification = iv;
    EquationStatistics perEquation{&formulas, &c};
    spec.extraStatistics = AddEquationStatistics;
    spec.extraData = &perEquation;
    ShowNonlinearReport(r, s, spec);
    RegResults::SetReservedVariables(r, p.Switch(kOptimizer.vcv), 0x65);
    PublishOptimizerResults(s, use, value);
    SetScalarVariable("%UZWZU", value);
    if (MATRIX* resids = p.GivenObject<MATRIX>(kOptResids)) {
        SERIES** each = ArrayElementPointers(resids, neq, 1);
        for (std::int64_t e = 0; e < neq; ++e) {
            EntryArray<double> out = PrepareSeriesForWriting(each[e], range);
            for (Entry t = range.start; out && t <= range.end; ++t)
                out[t] = RangeEntryUsable(range, t) ? c.residuals[At(e)][t] : MissingValue;
        }
    }
    if (p.OptionGiven(kOptCvout))
        if (auto* cvo = p.OptionObject<MATRIX>(kOptCvout)) MATRIX::DimensionAndCopy(cvo, neq, neq, finalSigma.data());
    if (p.Switch(kOptSigma) && p.Switch(kOptimizer.print)) {
        std::vector<char> names(At(neq * kTermLabelBytes), 0);
        for (std::int64_t e = 0; e < neq; ++e) {
            char* label = names.data() + e * kTermLabelBytes;
            SERIES* dep = e < static_cast<std::int64_t>(formulas.size()) ? formulas[At(e)]->dependent : nullptr;
            if (dep) dep->LabelText(label, kTermLabelBytes);
            else std::snprintf(label, kTermLabelBytes, "Residual(%d)", static_cast<int>(e + 1));
        }
        std::vector<double> shown = finalSigma;
        ShowCovarianceMatrix("Covariance\\Correlation Matrix of Residuals", names.data(), shown.data(), neq, true);
    }
    std::vector<double> published = finalSigma;
    SetSigmaAndLogDet(published.data(), neq);
}

}  // namespace

std::span<const InstructionRecord> NlsystemInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("NLSYSTEM", kOptions, kUsage, InstrNlsystem),
    };
    return kRecords;
}
