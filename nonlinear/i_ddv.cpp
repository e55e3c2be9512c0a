// DDV: models of a discrete dependent series by maximum likelihood with Newton-Raphson
// steps: binary choice with a probit, logit or extreme-value link, and Poisson count
// regression. The report adds the likelihood-ratio test against the model with
// intercepts only ("Log Likelihood(Base)").
//
// The ordered, multinomial and conditional models are refused (619) until they are built.
#include "nonlinear/registration.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/entryrange.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/missing.h"
#include "core/series.h"
#include "language/instable.h"
#include "language/variables.h"
#include "language/view.h"
#include "nonlinear/indexmodel.h"
#include "nonlinear/limdep.h"
#include "numeric/distributions.h"
#include "numeric/specfun.h"
#include "regression/regout.h"
#include "regression/regresults.h"
#include "regression/termlabels.h"

namespace {

const char kUsage[] = "DDV(options) depvar start end residuals";

enum {
    kOptDist = kLikelihoodOptionCount, kOptType, kOptGresids, kOptCut, kOptIndiv, kOptModes, kOptTitle, kOptCoeffs,
    kOptEquation, kOptCluster, kOptWeight, kOptSpread, kOptLik, kOptionCount
};
constexpr OptionDescriptor kOwnOptions[] = {
    {"DIST", OptionKind::Choice, 0, "PROBIT LOGIT EXTREME", 1},
    {"TYPE", OptionKind::Choice, 0, "BINARY ORDERED MULTINOMIAL CONDITIONAL COUNT", 1},
    {"GRESIDS", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"CUT", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"INDIV", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"MODES", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
    {"COEFFS", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"EQUATION", OptionKind::Object, kTypeEquation, nullptr, 0},
    {"CLUSTER", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"WEIGHT", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"SPREAD", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"LIK", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
};
constexpr auto kOptions = LikelihoodOptions(kOwnOptions);
static_assert(kOptions.size() == kOptionCount);

enum { kProbit = 1, kLogit = 2, kExtreme = 3 };
enum { kBinary = 1, kOrdered = 2, kMultinomial = 3, kConditional = 4, kCount = 5 };

double ProbitResidual(double a, double y, IndexModelContext&) {
    double lower = 0.0;
    NormalCdf(a, &lower, nullptr);
    return y - lower;
}

double LogitResidual(double a, double y, IndexModelContext&) {
    return y - 1.0 / (1.0 + std::exp(-a));
}

// Extreme value: P(y = 1) = 1 - exp(-e^a).
double ExtremeTerm(double a, double y, IndexModelContext& c) {
    const double ez = std::exp(a);
    const double term = y != 0.0 ? std::log(-std::expm1(-ez)) : -ez;
    return std::isfinite(term) ? c.weight * term : MissingValue;
}
void ExtremeDerivatives(double a, double y, IndexModelContext&, double* out) {
    const double ez = std::exp(a);
    if (y == 0.0) {
        out[0] = -ez;
        out[1] = ez;
    } else {
        const double E = std::exp(-ez), oneMinus = -std::expm1(-ez);
        const double f = E * ez / oneMinus;
        out[0] = f;
        out[1] = (ez - 1.0) * E * ez / oneMinus + f * f;
    }
    out[2] = out[3] = out[4] = 0.0;
}
// The residual against the probability of outcome 1 of this model's own link.
double ExtremeResidual(double a, double y, IndexModelContext&) {
    return y + std::expm1(-std::exp(a));
}

// Poisson: the log y! term is left to the statistics.
double PoissonTerm(double a, double y, IndexModelContext& c) {
    const double term = y * a - std::exp(a);
    return std::isfinite(term) ? c.weight * term : MissingValue;
}
void PoissonDerivatives(double a, double y, IndexModelContext&, double* out) {
    const double mu = std::exp(a);
    out[0] = y - mu;
    out[1] = mu;
    out[2] = out[3] = out[4] = 0.0;
}
double PoissonResidual(double a, double y, IndexModelContext&) {
    return y - std::exp(a);
}

struct Category {
    double value;
    double count;  // weighted
};

double WeightAt(const EntryRange& range, Entry t) {
    return !range.weight.empty() && range.weight.contains(t) ? range.weight[t] : 1.0;
}

// The lines and reserved variables of the binary models' likelihood statistics.
void ChoiceStatistics(REGOUT& report, double L, const std::vector<Category>& categories, double N, double usable,
                      std::int64_t n) {
    double L0 = 0.0;
    for (const Category& k : categories)
        if (k.count > 0.0) L0 += k.count * std::log(k.count / N);
    const double pseudo = L == 0.0 ? 1.0 : 1.0 - std::pow(L0 / L, 2.0 * L0 / usable);
    const double lr = 2.0 * (L - L0);
    const std::int64_t df = n - 1;
    const double signif = ChiSquareTail(lr, static_cast<double>(df));
    REGOUT::AddStatLine(report, "Log Likelihood", L, kPictureLogLikelihood);
    REGOUT::AddStatLine(report, "Average Likelihood", std::exp(L / N), kPictureSignificance);
    REGOUT::AddStatLine(report, "Pseudo-R^2", pseudo, kPictureRSquared);
    REGOUT::AddStatLine(report, "Log Likelihood(Base)", L0, kPictureLogLikelihood);
    char label[48];
    std::snprintf(label, sizeof label, "LR Test of Coefficients(%ld)", static_cast<long>(df));
    REGOUT::AddStatLine(report, label, lr, kPictureLogLikelihood);
    REGOUT::AddStatLine(report, "Significance Level of LR", signif, kPictureSignificance);
    SetScalarVariable("%RSQUARED", pseudo);
    SetScalarVariable("%CDSTAT", lr);
    SetScalarVariable("%SIGNIF", signif);
    SetScalarVariable("%NDFTEST", df);
}

// The Poisson statistics at the estimates; returns the log likelihood with the log y!
// terms.
double PoissonStatistics(REGOUT& report, double L, IndexModelContext& c, const double* b, std::int64_t n) {
    const EntryRange& range = *c.range;
    double logFactorials = 0.0, sw = 0.0, swy = 0.0, swy2 = 0.0, sse = 0.0, pearson = 0.0;
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t) || !c.source.FetchRow(t, c.row)) continue;
        double a = 0.0;
        for (std::int64_t j = 0; j < n; ++j) a += c.row[j] * b[j];
        const double y = c.outcome[t], w = WeightAt(range, t), mu = std::exp(a);
        logFactorials += w * LogGamma(y + 1.0);
        sw += w;
        swy += w * y;
        swy2 += w * y * y;
        sse += w * (y - mu) * (y - mu);
        pearson += w * (y - mu) * (y - mu) / mu;
    }
    const double logl = L - logFactorials;
    const double r2 = 1.0 - sse / (swy2 - swy * swy / sw);
    const double variance = pearson / (sw - static_cast<double>(n - 1));
    REGOUT::AddStatLine(report, "R^2", r2, kPictureRSquared);
    REGOUT::AddStatLine(report, "Standardized Variance", variance, kPictureRSquared);
    REGOUT::AddStatLine(report, "Log Likelihood", logl, kPictureLogLikelihood);
    SetScalarVariable("%RSQUARED", r2);
    SetScalarVariable("%SEESQ", variance);
    if (n - 1 > 0) {
        const double L0 = swy * std::log(swy / sw) - swy - logFactorials;
        const double lr = 2.0 * (logl - L0);
        const double signif = ChiSquareTail(lr, static_cast<double>(n - 1));
        REGOUT::AddStatLine(report, "Log Likelihood(Base)", L0, kPictureLogLikelihood);
        char label[48];
        std::snprintf(label, sizeof label, "LR Test (%ld)", static_cast<long>(n - 1));
        REGOUT::AddStatLine(report, label, lr, kPictureLogLikelihood);
        REGOUT::AddStatLine(report, "Significance Level of LR", signif, kPictureSignificance);
        SetScalarVariable("%CDSTAT", lr);
        SetScalarVariable("%SIGNIF", signif);
        SetScalarVariable("%NDFTEST", n - 1);
    } else {
        // No base model to test against: nothing of an earlier test is left standing.
        SetScalarVariable("%CDSTAT", MissingValue);
        SetScalarVariable("%SIGNIF", MissingValue);
    }
    return logl;
}

void InstrDdv() {
    const InstructionView p;
    const int type = p.OptionInteger(kOptType) > 0 ? static_cast<int>(p.OptionInteger(kOptType)) : kBinary;
    const int dist = p.OptionInteger(kOptDist) > 0 ? static_cast<int>(p.OptionInteger(kOptDist)) : kProbit;
    if (type == kOrdered) RaiseErrorHere(619, "DDV(TYPE=ORDERED)");
    if (type == kMultinomial) RaiseErrorHere(619, "DDV(TYPE=MULTINOMIAL)");
    if (type == kConditional) RaiseErrorHere(619, "DDV(TYPE=CONDITIONAL)");
    const LimdepOptionSlots slots{kOptEnt, kOptEquation, kOptSmpl, kOptCluster};

    RegResults r;
    r.logLikelihood = MissingValue;
    SERIES* dependent = ReadLimdepRegressors(p, slots, r, 0, "DDV");
    const std::int64_t n = r.regressors;
    EntryArray<double> clusters = SetUpLimdepRange(p, slots, r, dependent);
    EntryRange& range = r.range;
    if (ExpressionCode* code = LimdepOptionCode(p, kOptWeight)) range.weight = EvaluateOverRange(range, code, kCheckNegative);
    RequireUsableEntries(range);

    // The coded outcomes and the weighted counts of the categories over the usable entries.
    IndexModelContext c;
    c.range = &range;
    c.outcome = NewTempEntryArray<double>(range.start, range.end);
    std::vector<Category> categories;
    double N = 0.0, usable = 0.0;
    for (Entry t = range.start; t <= range.end; ++t) {
        const double* v = dependent->IsMissingAt(t, 0) ? nullptr : SeriesEntryAddress(dependent, t);
        const double y = v && IsValidValue(*v) ? *v : 0.0;
        c.outcome[t] = type == kCount ? y : (y != 0.0 ? 1.0 : 0.0);
        if (!RangeEntryUsable(range, t)) continue;
        const double w = WeightAt(range, t);
        auto k = std::find_if(categories.begin(), categories.end(), [&](const Category& x) { return x.value == c.outcome[t]; });
        if (k == categories.end()) categories.push_back({c.outcome[t], w});
        else k->count += w;
        N += w;
        usable += 1.0;
    }
    if (categories.size() < 2) {
        char name[64];
        dependent->LabelText(name, sizeof name);
        name[16] = 0;
        RaiseErrorHere(1415, name, categories.empty() || categories[0].value == 0.0 ? "Zero" : "NonZero");
    }

    // The generalized residuals go to GRESIDS when it is given.
    SERIES* gresids = LimdepOptionObject<SERIES>(p, kOptGresids);
    c.residuals = GeneralizedResidualTarget(gresids, range);

    const char* title = "Poisson Regression";
    if (type == kCount) {
        c.term = PoissonTerm;
        c.derivatives = PoissonDerivatives;
        c.residual = PoissonResidual;
    } else if (dist == kLogit) {
        title = "Binary Logit";
        c.term = BinaryChoiceTerm;
        c.derivatives = BinaryChoiceDerivatives;
        c.residual = LogitResidual;
    } else if (dist == kExtreme) {
        title = "Binary-Extreme Value";
        c.term = ExtremeTerm;
        c.derivatives = ExtremeDerivatives;
        c.residual = ExtremeResidual;
    } else {
        title = "Binary Probit";
        c.probit = 1;
        c.term = BinaryChoiceTerm;
        c.derivatives = BinaryChoiceDerivatives;
        c.residual = ProbitResidual;
    }
    c.source = TermSource(r);
    c.n = n;
    c.scaleFixed = 1;
    bool robust = false;
    const double f = EstimateIndexModel(c, r, p, clusters, &robust);
    const OptimizerState& s = c.state;

    if (SERIES* target = p.SeriesNamed(4, true, "Regression")) {
        EntryArray<double> out = PrepareSeriesForWriting(target, range);
        if (out.empty()) AbandonInstruction();
        IndexFittedPass(out, r.coefficients, c);
    }

    MakeTermLabels(r.terms, n, r.labels);
    SetLikelihoodResults(r, n, -f);
    r.residualVariance = 0.0;
    r.weightSum = N;

    const int print = p.Switch(kOptPri) ? 1 : 0;
    const char* shown = p.OptionGiven(kOptTitle) && p.OptionText(kOptTitle) && *p.OptionText(kOptTitle)
                            ? p.OptionText(kOptTitle)
                            : title;
    REGOUT* report = BeginLimdepReport(r, print, shown, s, robust);
    double logl = -f;
    if (type == kCount) {
        logl = PoissonStatistics(*report, -f, c, r.coefficients, n);
        r.logLikelihood = logl;
        r.functionValue = -logl;
    } else {
        ChoiceStatistics(*report, -f, categories, N, usable, n);
    }
    FinishLimdepReport(report, r, n);

    RegResults::SetReservedVariables(r, p.Switch(kOptVcv), 0x65);
    PublishConvergence(s);
    SetScalarVariable("%FUNCVAL", logl);
    SetScalarVariable("%LOGL", logl);
}

}  // namespace

std::span<const InstructionRecord> DdvInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("DDV", kOptions, kUsage, InstrDdv),
    };
    return kRecords;
}
