// KALMAN: the recursive least-squares update of an estimated system by one entry (the
// next after the estimation range, one before it, one chosen, or one taken out), the
// coefficients being the state and (X'X)^-1 its covariance, with the variances
// concentrated out unless V gives them for the step or KFSET made them known (then each
// covariance is in the scale of its equation's variance and the tests are chi-squared);
// TVARYING's arrays let the coefficients drift as random walks between entries.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/datelabels.h"
#include "core/equation.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_2xx.h"
#include "core/messages_11xx.h"
#include "core/messages_19xx.h"
#include "core/model.h"
#include "core/series.h"
#include "language/instable.h"
#include "language/view.h"
#include "numeric/machine.h"
#include "regression/regout.h"
#include "regression/report.h"
#include "tsmodels/forecast_driver.h"
#include "tsmodels/registration.h"
#include "tsmodels/var_system.h"

using namespace tsmodels;

namespace {

constexpr OptionDescriptor kKalmanOptions[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 0},
    {"FTESTS", OptionKind::Switch, 0, nullptr, 0},
    {"BACKWARDS", OptionKind::Switch, 0, nullptr, 0},
    {"RTYPE", OptionKind::Choice, 0, "ALL CURRENT ONESTEP RECURSIVE", 1},
    {"START", OptionKind::Integer, 0, nullptr, kIntegerNotGiven},
    {"DROP", OptionKind::Integer, 0, nullptr, kIntegerNotGiven},
    {"ADD", OptionKind::Integer, 0, nullptr, kIntegerNotGiven},
    {"CHANGE", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"TEMPORARY", OptionKind::Switch, 0, nullptr, 0},
    {"RESIDS", OptionKind::Object, kTypeVectorSeries, nullptr, 0},
    {"COEFFS", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"DISCOUNT", OptionKind::Real, 0, nullptr, 0},
    {"COH", OptionKind::Object, kTypeVectorSeries, nullptr, 0},
    {"X", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"Y", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"V", OptionKind::Object, kTypeVectorReal, nullptr, 0},
};
constexpr auto kOptPrint = OptionIndex(kKalmanOptions, "PRINT");
constexpr auto kOptFtests = OptionIndex(kKalmanOptions, "FTESTS");
constexpr auto kOptBack = OptionIndex(kKalmanOptions, "BACKWARDS");
constexpr auto kOptRtype = OptionIndex(kKalmanOptions, "RTYPE");
constexpr auto kOptStart = OptionIndex(kKalmanOptions, "START");
constexpr auto kOptDrop = OptionIndex(kKalmanOptions, "DROP");
constexpr auto kOptAdd = OptionIndex(kKalmanOptions, "ADD");
constexpr auto kOptChange = OptionIndex(kKalmanOptions, "CHANGE");
constexpr auto kOptTemp = OptionIndex(kKalmanOptions, "TEMPORARY");
constexpr auto kOptResids = OptionIndex(kKalmanOptions, "RESIDS");
constexpr auto kOptCoeffs = OptionIndex(kKalmanOptions, "COEFFS");
constexpr auto kOptDiscount = OptionIndex(kKalmanOptions, "DISCOUNT");
constexpr auto kOptCoh = OptionIndex(kKalmanOptions, "COH");
constexpr auto kOptX = OptionIndex(kKalmanOptions, "X");
constexpr auto kOptY = OptionIndex(kKalmanOptions, "Y");
constexpr auto kOptV = OptionIndex(kKalmanOptions, "V");

enum { kResidAll = 1, kResidCurrent = 2, kResidOneStep = 3, kResidRecursive = 4 };

// The equation's regressors at the entry; false when one of them has no value.
bool Regressors(const EQUATION* q, Entry t, std::vector<double>& x) {
    x.assign(static_cast<std::size_t>(q->termCount), 0.0);
    for (std::int64_t k = 0; k < q->termCount; ++k) {
        const EquationTerm& term = q->terms[k];
        if (IsConstantTerm(term.ref)) {
            x[static_cast<std::size_t>(k)] = 1.0;
            continue;
        }
        const double* v = SeriesEntryAddress(term.ref.series, t - term.lag);
        if (!v || !IsValidValue(*v)) return false;
        x[static_cast<std::size_t>(k)] = *v;
    }
    return true;
}

// The covariance part of one update: P = P + M (the coefficient drift, when given);
// P = P / discount; w = P x and e = s2 + x'w (s2 - x'w when dropping), s2 the equation's
// variance for the entry (1 when the variances are concentrated out); P = P - w w'/e
// (adding) or P + w w'/e (dropping) when e > 0.
struct CovarianceStep {
    std::vector<double> w;
    double e = 0.0;
};

CovarianceStep UpdateCovariance(std::vector<double>& P, const double* drift, const std::vector<double>& x, double variance,
                                double discount, bool dropping, bool valid) {
    const std::int64_t n = static_cast<std::int64_t>(x.size());
    CovarianceStep step;
    if (drift)
        for (std::size_t k = 0; k < P.size(); ++k) P[k] += drift[k];
    if (discount != 1.0)
        for (double& v : P) v /= discount;
    if (!valid) return step;
    step.w.assign(static_cast<std::size_t>(n), 0.0);
    double c = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        for (std::int64_t j = 0; j < n; ++j) step.w[static_cast<std::size_t>(i)] += P[SymmetricIndex(i, j)] * x[static_cast<std::size_t>(j)];
        c += x[static_cast<std::size_t>(i)] * step.w[static_cast<std::size_t>(i)];
    }
    step.e = dropping ? variance - c : variance + c;
    if (step.e > 0.0) {
        const double sign = dropping ? 1.0 : -1.0;
        for (std::int64_t i = 0; i < n; ++i)
            for (std::int64_t j = 0; j <= i; ++j)
                P[SymmetricIndex(i, j)] += sign * step.w[static_cast<std::size_t>(i)] * step.w[static_cast<std::size_t>(j)] / step.e;
    }
    return step;
}

void InstrKalman() {
    const InstructionView p;
    SystemDefinition& s = TheSystem();
    if (s.stage != 3 || s.equations.empty()) RaiseErrorHere(Msg::NoCompleteSystemToEstimate);
    if (s.kalmanState == 0) RaiseErrorHere(Msg::CannotUpdateSystemTakenFromModel, "KALMAN");
    const Entry drop = OptionEntry(p, kOptDrop), add = OptionEntry(p, kOptAdd), start = OptionEntry(p, kOptStart);
    if (s.kalmanState == 1 && start == kNotGiven && add == kNotGiven) RaiseErrorHere(Msg::SystemHasNotBeenEstimated);
    if (drop != kNotGiven && add != kNotGiven) RaiseErrorHere(Msg::OptionsCannotBeUsedTogether, "DROP", "ADD");
    const std::int64_t neq = static_cast<std::int64_t>(s.equations.size());
    SERIES* residualTarget = p.SeriesNamed(1, true, "Writing");
    SERIES* coefficientTarget = p.SeriesNamed(2, true, "Writing");
    if ((residualTarget || coefficientTarget) && neq > 1) RaiseErrorHere(Msg::SystemOfEquationsWritesResidualsOnly, static_cast<long>(neq));
    SERIES** residSeries = ResultArray(p.ExistingObject<MATRIX>(kOptResids), neq, 1);
    const bool print = p.Switch(kOptPrint) || (p.ParameterGiven(3) && p.ParameterInteger(3) != 0);
    const bool fTests = (p.Switch(kOptFtests) || (p.ParameterGiven(4) && p.ParameterInteger(4) != 0)) && s.isVar;
    const int rtype = static_cast<int>(p.OptionInteger(kOptRtype));
    const bool temporary = p.Switch(kOptTemp);
    const double discount = p.OptionGiven(kOptDiscount) && p.OptionReal(kOptDiscount) ? *p.OptionReal(kOptDiscount) : 1.0;

    // The entry and the new range.
    Entry first = s.rangeStart, last = s.rangeEnd;
    Entry t;
    bool dropping = false;
    if (drop != kNotGiven) {
        if (drop < first || drop > last) RaiseErrorHere(Msg::EntryToDropLiesOutsideEstimation, static_cast<long>(drop), static_cast<long>(first));
        t = drop;
        dropping = true;
    } else if (add != kNotGiven) {
        t = add;
    } else if (start != kNotGiven) {
        t = start;
        s.kalmanState = 1;
    } else if (p.Switch(kOptBack)) {
        t = first - 1;
        first = t;
    } else {
        t = last + 1;
    }
    if (s.kalmanState == 1) first = last = t;
    if (!dropping) last = std::max(last, t);
    if (dropping && t == first) first = t + 1;
    if (first < 1) RaiseRangeBeforeFirstEntry("Using", first, last, "KALMAN");
    EntryRange range;
    range.start = first;
    range.end = last;

    // Values given for the update in place of the data: the regressors (as many as the
    // longest equation has terms) and the dependent value of each equation.
    std::int64_t maxTerms = 0;
    for (const EQUATION* q : s.equations) maxTerms = std::max(maxTerms, q->termCount);
    const double* givenX = p.OptionGiven(kOptX) ? static_cast<const double*>(MATRIX::CheckedData(p.ExistingObject<MATRIX>(kOptX), maxTerms, 1)) : nullptr;
    const double* givenY = p.OptionGiven(kOptY) ? static_cast<const double*>(MATRIX::CheckedData(p.ExistingObject<MATRIX>(kOptY), neq, 1)) : nullptr;
    const double* givenV = p.OptionGiven(kOptV) ? static_cast<const double*>(MATRIX::CheckedData(p.ExistingObject<MATRIX>(kOptV), neq, 1)) : nullptr;
    if (givenV)
        for (std::int64_t i = 0; i < neq; ++i)
            if (!IsValidValue(givenV[i]) || givenV[i] < 0.0) RaiseErrorHere(Msg::ElementOfVNotVariance, static_cast<long>(i + 1));
    if ((givenX != nullptr) != (givenY != nullptr)) RaiseErrorHere(Msg::Needs, "KALMAN", givenX ? "Y with X" : "X with Y");
    MATRIX* coh = p.OptionGiven(kOptCoh) ? p.ExistingObject<MATRIX>(kOptCoh) : nullptr;
    if (coh && neq > 1) {
        ReportWarning(Msg::CohKeepsHistoryOfSystem, static_cast<long>(neq));
        coh = nullptr;
    }

    auto report = std::make_unique<REGOUT>(print || fTests);
    // The covariances as the KFSET arrays hold them now (the program may have set them),
    // else as the last estimation or step left them; TEMPORARY works on these copies.
    std::vector<std::vector<double>> covariances = s.covariances;
    if (covariances.size() < s.kfset.size()) covariances.resize(s.kfset.size());
    for (std::size_t i = 0; i < s.kfset.size() && i < s.equations.size(); ++i)
        if (s.kfset[i]) {
            const std::int64_t n = s.equations[i]->termCount;
            const auto* data = static_cast<const double*>(MATRIX::CheckedData(s.kfset[i], n, n));
            covariances[i].assign(data, data + n * (n + 1) / 2);
        }
    for (std::size_t i = 0; i < covariances.size() && i < s.equations.size(); ++i) {
        const std::int64_t n = s.equations[i]->termCount;
        if (covariances[i].size() != static_cast<std::size_t>(n * (n + 1) / 2)) RaiseErrorHere(Msg::KalmanHasNoCoefficientCovariance);
    }
    if (covariances.empty()) RaiseErrorHere(Msg::KalmanHasNoCoefficientCovariance);
    double* likelihood =
        s.likelihood ? static_cast<double*>(MATRIX::CheckedData(s.likelihood, 2, neq)) : nullptr;
    CovarianceStep shared;
    MATRIX* change = p.ExistingObject<MATRIX>(kOptChange);
    const bool known = KnownVariances(s);
    // Given regressors are no entry: a variance series is then read as 1.
    const Entry varianceEntry = givenX && add == kNotGiven ? kNotGiven : t;
    for (std::int64_t i = 0; i < neq; ++i) {
        EQUATION* q = s.equations[static_cast<std::size_t>(i)];
        const std::int64_t n = q->termCount;
        // Each equation has its own covariance, or (a vector autoregression without a
        // prior) all share one, updated once with the first equation, whose gain
        // direction serves every equation.
        const bool sharedCovariance = covariances.size() < static_cast<std::size_t>(neq);
        std::vector<double>& P = covariances[std::min(static_cast<std::size_t>(i), covariances.size() - 1)];
        std::vector<double> x;
        bool valid = false;
        const double* yv = nullptr;
        if (givenX) {
            x.assign(givenX, givenX + n);
            valid = std::all_of(x.begin(), x.end(), [](double v) { return IsValidValue(v); });
            yv = givenY + i;
        } else {
            valid = Regressors(q, t, x);
            yv = SeriesEntryAddress(q->dependent, t);
        }
        const bool update = valid && yv && IsValidValue(*yv);
        // The drift of this covariance (not with given regressors, which are no entry).
        const double* drift = nullptr;
        if (!givenX && (!sharedCovariance || i == 0) && static_cast<std::size_t>(i) < s.drift.size() && s.drift[static_cast<std::size_t>(i)])
            drift = static_cast<const double*>(MATRIX::CheckedData(s.drift[static_cast<std::size_t>(i)], n, n));
        const double variance = givenV ? givenV[i] : known ? KnownVariance(s, i, varianceEntry) : 1.0;
        CovarianceStep step = (sharedCovariance && i > 0) ? shared : UpdateCovariance(P, drift, x, variance, discount, dropping, valid);
        if (i == 0) shared = step;
        std::vector<double> b(q->Coefficients(), q->Coefficients() + n), delta(static_cast<std::size_t>(n), 0.0);
        double v = MissingValue;
        if (update) {
            v = *yv;
            for (std::int64_t k = 0; k < n; ++k) v -= x[static_cast<std::size_t>(k)] * b[static_cast<std::size_t>(k)];
            double gain = step.e > 0.0 ? v / step.e : 0.0;
            if (dropping) gain = -gain;
            for (std::int64_t k = 0; k < n; ++k) {
                delta[static_cast<std::size_t>(k)] = gain * step.w[static_cast<std::size_t>(k)];
                b[static_cast<std::size_t>(k)] += delta[static_cast<std::size_t>(k)];
            }
        }
        if (change) MATRIX::DimensionAndCopy(change, n, 1, delta.data());
        if (likelihood && update && !temporary && step.e > 0.0) {
            likelihood[2 * i] += std::log(step.e);
            likelihood[2 * i + 1] += v * v / step.e;
        }

        // The per-entry residual of the step, or the residuals over the whole range.
        SERIES* target = residSeries ? residSeries[i] : residualTarget;
        if (rtype != kResidAll && target && !dropping) {
            double value = MissingValue;
            if (update) {
                if (rtype == kResidCurrent) {
                    value = *yv;
                    for (std::int64_t k = 0; k < n; ++k) value -= x[static_cast<std::size_t>(k)] * b[static_cast<std::size_t>(k)];
                } else {
                    value = rtype == kResidOneStep ? v : (step.e > 0.0 ? v / std::sqrt(step.e) : MissingValue);
                }
            }
            EntryRange at;
            at.start = at.end = t;
            EntryArray<double> out = PrepareSeriesForWriting(target, at);
            if (out.empty()) AbandonInstruction();
            out[t] = value;
        }
        EquationFit fit;
        fit.P = P;
        fit.b = b;
        fit.rank = static_cast<long>(n);
        fit.residuals = NewTempEntryArray<double>(first, last);
        fit.dependent = NewTempEntryArray<double>(first, last);
        for (Entry u = first; u <= last; ++u) {
            const double* y = SeriesEntryAddress(q->dependent, u);
            fit.dependent[u] = y ? *y : MissingValue;
            std::vector<double> xu;
            double e = MissingValue;
            if (y && IsValidValue(*y) && Regressors(q, u, xu)) {
                e = *y;
                for (std::int64_t k = 0; k < n; ++k) e -= xu[static_cast<std::size_t>(k)] * b[static_cast<std::size_t>(k)];
            }
            fit.residuals[u] = e;
        }
        const std::vector<double> kept(q->Coefficients(), q->Coefficients() + n);
        const double keptVariance = q->variance;
        ReportSystemEquation(*report, s, i, fit, range, 0, print, fTests, "Kalman Filter", nullptr, known ? 2 : 1);
        if (rtype == kResidAll && target) StoreResiduals(fit.residuals, range, target, q->dependent);
        if (coefficientTarget) StoreCoefficientSeries(coefficientTarget, b);
        if (coh) StoreCoefficientHistory(coh, b, t);
        if (temporary) {
            // Nothing of a temporary step is kept in the equation but its residuals.
            std::copy(kept.begin(), kept.end(), q->Coefficients());
            q->variance = keptVariance;
        }
    }
    if (print || fTests) ShowReport(std::move(report));
    PublishSystemCoefficients(s, p.ExistingObject<MATRIX>(kOptCoeffs));
    if (!temporary) {
        s.covariances = covariances;
        ShowCovariances(s);
        s.rangeStart = first;
        s.rangeEnd = last;
        s.kalmanState = 2;
        if (s.model) {
            s.model->rangeStart = first;
            s.model->rangeEnd = last;
        }
    }
}

}  // namespace

std::span<const InstructionRecord> KalmanInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("KALMAN", kKalmanOptions, "KALMAN(options) residuals coefficients print tests", InstrKalman),
    };
    return kRecords;
}
