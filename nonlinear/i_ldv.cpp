// LDV: linear regression y* = x'b + sigma e with standard normal e by maximum likelihood,
// when y is censored at limits, truncated at limits, or known only to lie between two
// limits (interval regression); with neither censoring nor truncation it is least squares
// by maximum likelihood. The likelihood is maximised in g = b/sigma and h = 1/sigma, in
// which it is concave; the estimates and their covariance are then taken back to b and
// sigma.
//
// A value at or beyond a censoring limit is a censored observation: data coded below a
// lower limit (or above an upper one) carry only the information that they lie there.
#include "nonlinear/registration.h"

#include <cmath>
#include <cstring>

#include "core/entryrange.h"
#include "core/errors.h"
#include "core/messages_15xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/view.h"
#include "language/variables.h"
#include "nonlinear/indexmodel.h"
#include "nonlinear/limdep.h"
#include "numeric/distributions.h"
#include "numeric/matops.h"
#include "regression/moments.h"
#include "regression/regout.h"
#include "regression/regresults.h"
#include "regression/termlabels.h"
#include "sources/formatio/printf.h"
#include "sources/himemory/himemory.h"

namespace {

const char kUsage[] = "LDV(options) depvar start end residuals coeffs";

constexpr OptionDescriptor kOwnOptions[] = {
    {"UPPER", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"LOWER", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"TRUNCATE", OptionKind::Choice, 0, "NEITHER LOWER UPPER BOTH", 1},
    {"CENSOR", OptionKind::Choice, 0, "NEITHER LOWER UPPER BOTH", 1},
    {"INTERVAL", OptionKind::Switch, 0, nullptr, 0},
    {"SIGMA", OptionKind::Real, 0, nullptr, 0},
    {"GRESIDS", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
    {"EQUATION", OptionKind::Object, kTypeEquation, nullptr, 0},
    {"LIK", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
};
constexpr auto kOptions = JoinOptions(kLikelihoodOptions, kOwnOptions, kSpreadWeightGroup);
constexpr auto kOptUpper = OptionIndex(kOptions, "UPPER");
constexpr auto kOptLower = OptionIndex(kOptions, "LOWER");
constexpr auto kOptTruncate = OptionIndex(kOptions, "TRUNCATE");
constexpr auto kOptCensor = OptionIndex(kOptions, "CENSOR");
constexpr auto kOptInterval = OptionIndex(kOptions, "INTERVAL");
constexpr auto kOptSigma = OptionIndex(kOptions, "SIGMA");
constexpr auto kOptGresids = OptionIndex(kOptions, "GRESIDS");
constexpr auto kOptTitle = OptionIndex(kOptions, "TITLE");
constexpr auto kOptEquation = OptionIndex(kOptions, "EQUATION");
constexpr SampleSlots kSample = SampleOptionSlots(kOptions);

constexpr int kSideLower = 2;
constexpr int kSideUpper = 3;
constexpr int kSideBoth = 4;
constexpr double kInvSqrt2Pi = 0.3989422804014327;

bool UpperSelected(int code) { return code == kSideUpper || code == kSideBoth; }
bool LowerSelected(int code) { return code == kSideLower || code == kSideBoth; }

double Density(double u) { return kInvSqrt2Pi * std::exp(-0.5 * u * u); }

double LogCdf(double u) {
    double lower = 0.0;
    if (u < -5.0) NormalTailSeries(u, &lower, nullptr, nullptr);
    else NormalCdf(u, &lower, nullptr);
    return std::log(lower);
}

// phi(u)/Phi(u), from the asymptotic series in the far lower tail.
double Hazard(double u) {
    if (u < -5.0) {
        double hazard = 0.0;
        NormalTailSeries(u, nullptr, nullptr, &hazard);
        return hazard;
    }
    double lower = 0.0;
    NormalCdf(u, &lower, nullptr);
    return Density(u) / lower;
}

void PrepareLimits(Entry t, const double* b, IndexModelContext& c) {
    if (!c.scaleFixed) c.h = b[c.n];
    c.upperNow = (!c.upper.empty() && c.upper.contains(t)) ? c.upper[t] : MissingValue;
    c.lowerNow = (!c.lower.empty() && c.lower.contains(t)) ? c.lower[t] : MissingValue;
}

double Finite(double x) { return std::isfinite(x) ? x : MissingValue; }

// The sides of the censored model at this entry: +1 censored above, -1 below, 0 not.
int CensoredSide(double y, const IndexModelContext& c) {
    if (UpperSelected(c.censoring) && IsValidValue(c.upperNow) && y >= c.upperNow) return 1;
    if (LowerSelected(c.censoring) && IsValidValue(c.lowerNow) && y <= c.lowerNow) return -1;
    return 0;
}

double NormalLogDensity(double a, double y, double h) {
    const double e = h * y - a;
    return std::log(kInvSqrt2Pi * h) - 0.5 * e * e;
}

double CensoredTerm(double a, double y, IndexModelContext& c) {
    if (!(c.h > 0.0)) return MissingValue;
    double l;
    switch (CensoredSide(y, c)) {
        case 1: l = LogCdf(a - c.h * c.upperNow); break;
        case -1: l = LogCdf(c.h * c.lowerNow - a); break;
        default: l = NormalLogDensity(a, y, c.h);
    }
    return Finite(c.weight * l);
}

// The probability of the interval between the limits that apply at this entry, and the
// quantities its derivatives need. An absent side has its limit taken as 0 and its
// density terms 0.
struct Interval {
    double P = 1.0;
    double U = 0.0, L = 0.0;
    double phiU = 0.0, phiL = 0.0;
    double dphiU = 0.0, dphiL = 0.0;  // phi'(u) = -u phi(u)
};

// One side of an interval at limit: u = h limit - a, its density terms, the distribution
// value and the area above u.
struct Side {
    double limit = 0.0, phi = 0.0, dphi = 0.0, cdf = 0.0, above = 0.0;
};

Side SideAt(double limit, double a, double h) {
    Side side;
    side.limit = limit;
    const double u = h * limit - a;
    double tail = 0.0;
    NormalCdf(u, &side.cdf, &tail);
    side.phi = Density(u);
    side.dphi = -u * side.phi;
    side.above = u < 0.0 ? 1.0 - tail : tail;
    return side;
}

Interval IntervalAt(double a, const IndexModelContext& c, bool upperSide, bool lowerSide) {
    // An absent upper side lies at +infinity (all area below it), an absent lower one at
    // -infinity (all area above it).
    Side upper{0.0, 0.0, 0.0, 1.0, 0.0}, lower{0.0, 0.0, 0.0, 0.0, 1.0};
    if (upperSide && IsValidValue(c.upperNow)) upper = SideAt(c.upperNow, a, c.h);
    if (lowerSide && IsValidValue(c.lowerNow)) lower = SideAt(c.lowerNow, a, c.h);
    Interval v;
    v.U = upper.limit;
    v.L = lower.limit;
    v.phiU = upper.phi;
    v.phiL = lower.phi;
    v.dphiU = upper.dphi;
    v.dphiL = lower.dphi;
    v.P = upper.cdf - lower.cdf;
    // Both limits far in the upper tail: the difference of the areas above them keeps the
    // digits that the difference of the distribution values lost.
    if (v.P == 0.0) v.P = lower.above - upper.above;
    return v;
}

double TruncatedTerm(double a, double y, IndexModelContext& c) {
    if (!(c.h > 0.0)) return MissingValue;
    const Interval v = IntervalAt(a, c, UpperSelected(c.truncation), LowerSelected(c.truncation));
    if (!(v.P > 0.0)) return MissingValue;
    return Finite(c.weight * (NormalLogDensity(a, y, c.h) - std::log(v.P)));
}

double IntervalTerm(double a, double, IndexModelContext& c) {
    if (!(c.h > 0.0)) return MissingValue;
    if (!IsValidValue(c.upperNow) && !IsValidValue(c.lowerNow)) return 0.0;
    const Interval v = IntervalAt(a, c, true, true);
    if (!(v.P > 0.0)) return MissingValue;
    return Finite(c.weight * std::log(v.P));
}

void UncensoredDerivatives(double a, double y, double h, double* out) {
    const double e = h * y - a;
    out[0] = e;
    out[1] = 1.0;
    out[2] = 1.0 / h - y * e;
    out[3] = -y;
    out[4] = 1.0 / (h * h) + y * y;
}

void CensoredDerivatives(double a, double y, IndexModelContext& c, double* out) {
    const int side = CensoredSide(y, c);
    if (side == 0) {
        UncensoredDerivatives(a, y, c.h, out);
        return;
    }
    if (side > 0) {
        const double U = c.upperNow, u = a - c.h * U;
        const double lambda = Hazard(u), e = -lambda * (lambda + u);
        out[0] = lambda;
        out[1] = -e;
        out[2] = -U * lambda;
        out[3] = U * e;
        out[4] = -U * U * e;
    } else {
        const double L = c.lowerNow, v = c.h * L - a;
        const double lambda = Hazard(v), e = -lambda * (lambda + v);
        out[0] = -lambda;
        out[1] = -e;
        out[2] = L * lambda;
        out[3] = L * e;
        out[4] = -L * L * e;
    }
}

void TruncatedDerivatives(double a, double y, IndexModelContext& c, double* out) {
    const Interval v = IntervalAt(a, c, UpperSelected(c.truncation), LowerSelected(c.truncation));
    const double h = c.h, e = h * y - a;
    const double r = (v.phiU - v.phiL) / v.P, s = (v.U * v.phiU - v.L * v.phiL) / v.P;
    out[0] = e + r;
    out[1] = 1.0 + (v.dphiU - v.dphiL) / v.P - r * r;
    out[2] = 1.0 / h - y * e - s;
    out[3] = -y - (v.U * v.dphiU - v.L * v.dphiL) / v.P + r * s;
    out[4] = 1.0 / (h * h) + y * y + (v.U * v.U * v.dphiU - v.L * v.L * v.dphiL) / v.P - s * s;
}

void IntervalDerivatives(double a, double, IndexModelContext& c, double* out) {
    if (!IsValidValue(c.upperNow) && !IsValidValue(c.lowerNow)) {
        for (int k = 0; k < 5; ++k) out[k] = 0.0;
        return;
    }
    const Interval v = IntervalAt(a, c, true, true);
    const double r = (v.phiU - v.phiL) / v.P, s = (v.U * v.phiU - v.L * v.phiL) / v.P;
    out[0] = -r;
    out[1] = r * r - (v.dphiU - v.dphiL) / v.P;
    out[2] = s;
    out[3] = (v.U * v.dphiU - v.L * v.dphiL) / v.P - r * s;
    out[4] = s * s - (v.U * v.U * v.dphiU - v.L * v.L * v.dphiL) / v.P;
}

// The model title from the choice of model.
void ModelTitle(char* title, std::size_t size, bool interval, int truncation, int censoring) {
    static const char* const kWords[] = {"", "", "Below", "Above", "Above and Below"};
    if (interval) BufPrintf(title, size, "ML-Interval Regression");
    else if (truncation > 1) BufPrintf(title, size, "ML-Truncated %s", kWords[truncation]);
    else if (censoring > 1) BufPrintf(title, size, "ML-Censored %s", kWords[censoring]);
    else BufPrintf(title, size, "ML-Least Squares");
}

// Evaluates a limit expression over the range; missing values mean no limit there.
EntryArray<double> LimitValues(EntryRange& range, const void* code) {
    if (!code) return {};
    return EvaluateOverRange(range, code, kCheckNone);
}

void InstrLdv() {
    const InstructionView p;
    const LimdepOptionSlots slots{kOptEquation};
    RegResults r;
    r.logLikelihood = MissingValue;
    SERIES* dependent = ReadLimdepRegressors(p, slots, r, 1, "LDV");
    const std::int64_t n = r.regressors;
    EntryArray<double> clusters = SetUpLimdepRange(p, r, dependent);
    EntryRange& range = r.range;
    // SPREAD is taken but not used.
    if (ExpressionCode* code = p.GivenCode(kSample.weight)) range.weight = EvaluateOverRange(range, code, kCheckNegative);
    RequireUsableEntries(range);

    const bool interval = p.Switch(kOptInterval);
    const int truncation = p.OptionInteger(kOptTruncate) > 0 ? static_cast<int>(p.OptionInteger(kOptTruncate)) : 1;
    const int censoring = p.OptionInteger(kOptCensor) > 0 ? static_cast<int>(p.OptionInteger(kOptCensor)) : 1;
    const double* fixedSigma = p.GivenReal(kOptSigma);
    if (fixedSigma && !(*fixedSigma > 0.0)) RaiseErrorHere(Msg::RealValueNotAllowed, "SIGMA", *fixedSigma, ">0");

    IndexModelContext c;
    c.range = &range;
    c.outcome = DependentValues(dependent, range);
    c.upper = LimitValues(range, p.GivenCode(kOptUpper));
    c.lower = LimitValues(range, p.GivenCode(kOptLower));
    c.truncation = interval ? 1 : truncation;
    c.censoring = (interval || truncation > 1) ? 1 : censoring;
    if (interval) {
        c.term = IntervalTerm;
        c.derivatives = IntervalDerivatives;
    } else if (truncation > 1) {
        c.term = TruncatedTerm;
        c.derivatives = TruncatedDerivatives;
    } else {
        c.term = CensoredTerm;
        c.derivatives = CensoredDerivatives;
    }
    c.prepare = PrepareLimits;
    c.n = n;
    c.scaleFixed = fixedSigma ? 1 : 0;
    const std::int64_t np = n + (fixedSigma ? 0 : 1);

    SERIES* gresids = p.GivenObject<SERIES>(kOptGresids);
    c.residuals = GeneralizedResidualTarget(gresids, range);
    c.scaleScore = NewTempEntryArray<double>(range.start, range.end);
    for (Entry t = range.start; t <= range.end; ++t) c.scaleScore[t] = 0.0;

    c.source = TermSource(r);

    StartIndexModel(c, np, p.GivenReal(kOptCvcrit), p.OptionInteger(kOptIte), p.OptionInteger(kOptSub), p.Switch(kOptTra));
    OptimizerState& s = c.state;
    CopyStartValues(p.GivenObject<MATRIX>(kOptIni), s.xNew, n);
    if (fixedSigma) {
        c.h = 1.0 / *fixedSigma;
    } else {
        // h starts at the inverse of the (weighted) standard deviation of the dependent series.
        double moments[3];
        SeriesPowerSums(c.outcome, range, 2, true, moments);
        s.xNew[n] = moments[2] > 0.0 ? 1.0 / std::sqrt(moments[2]) : 1.0;
        c.h = s.xNew[n];
    }

    const double f = RunIndexNewton(c);

    // The covariance of (g, h), robust when asked.
    const bool robust = RobustRequested(p, clusters);
    auto* V = static_cast<double*>(MemAllocTemp(np * (np + 1) / 2 + 1, static_cast<std::int64_t>(sizeof(double))));
    if (robust) LimdepRobustCovariance(V, c, r, p, clusters);
    else std::memcpy(V, s.hinv, static_cast<std::size_t>(np * (np + 1) / 2) * sizeof(double));

    // Back to (b, sigma): b = g/h, sigma = 1/h, covariance J V J'.
    const double h = c.h;
    auto* J = static_cast<double*>(MemAllocTemp(np * np, static_cast<std::int64_t>(sizeof(double))));
    std::memset(J, 0, static_cast<std::size_t>(np * np) * sizeof(double));
    for (std::int64_t j = 0; j < n; ++j) {
        r.coefficients[j] = s.xNew[j] / h;
        J[j + j * np] = 1.0 / h;
        if (!fixedSigma) J[j + n * np] = -s.xNew[j] / (h * h);
    }
    if (!fixedSigma) J[n + n * np] = -1.0 / (h * h);
    auto* W = static_cast<double*>(MemAllocTemp(np * (np + 1) / 2 + 1, static_cast<std::int64_t>(sizeof(double))));
    PackedASAt(V, J, W, nullptr, static_cast<long>(np), static_cast<long>(np));
    std::memset(r.covariance, 0, static_cast<std::size_t>((n + 1) * (n + 2) / 2) * sizeof(double));
    std::memcpy(r.covariance, W, static_cast<std::size_t>(np * (np + 1) / 2) * sizeof(double));
    r.coefficients[n] = 1.0 / h;

    MakeTermLabels(r.terms, n, r.labels);
    std::memset(r.labels + n * kTermLabelBytes, 0, static_cast<std::size_t>(kTermLabelBytes));
    std::strcpy(r.labels + n * kTermLabelBytes, "SIGMA");
    r.flags = 31;
    r.statisticForm = 2;
    r.hasCovariance = 1;
    r.freeParameters = np;
    r.logLikelihood = IsValidValue(f) ? -f : MissingValue;
    r.functionValue = f;
    r.residualVariance = r.sigmaSquared = 1.0 / (h * h);

    char title[256];
    if (p.OptionGiven(kOptTitle) && p.OptionText(kOptTitle))
        BufPrintf(title, sizeof title, "%s", p.OptionText(kOptTitle));
    else ModelTitle(title, sizeof title, interval, truncation, censoring);
    const int print = p.Switch(kOptPri) ? 1 : 0;
    auto report = BeginLimdepReport(r, print, title, s, robust);
    if (IsValidValue(r.logLikelihood))
        REGOUT::AddStatLine(*report, "Log Likelihood", r.logLikelihood, kPictureLogLikelihood);
    // The table has no SIGMA row when sigma was fixed.
    FinishLimdepReport(std::move(report), r, fixedSigma ? n : n + 1);

    SetScalarVariable("%LOGL", r.logLikelihood);
    RegResults::SetReservedVariables(r, p.Switch(kOptVcv), 0x65);
    PublishConvergence(s);
    SetScalarVariable("%SEESQ", r.residualVariance);
    SetScalarVariable("%SIGMASQ", r.residualVariance);
    SetScalarVariable("%FUNCVAL", f);

    // Parameter 4: the residuals y - x'b at the estimates.
    if (SERIES* target = p.SeriesNamed(4, true, "Regression")) {
        EntryArray<double> out = PrepareSeriesForWriting(target, range);
        if (!out.empty()) {
            for (Entry t = range.start; t <= range.end; ++t) {
                if (!out.contains(t)) continue;
                out[t] = MissingValue;
                if (!RangeEntryUsable(range, t) || !c.source.FetchRow(t, c.row)) continue;
                double fit = 0.0;
                for (std::int64_t j = 0; j < n; ++j) fit += c.row[j] * r.coefficients[j];
                if (IsValidValue(c.outcome[t])) out[t] = c.outcome[t] - fit;
            }
        }
    }
    StoreCoefficientSeries(p.SeriesNamed(5, true, "Regression"), r.coefficients, n);
}

}  // namespace

std::span<const InstructionRecord> LdvInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("LDV", kOptions, kUsage, InstrLdv),
    };
    return kRecords;
}
