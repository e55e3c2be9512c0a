// PRB and LGT: binary probit and logit by maximum likelihood with Newton-Raphson steps.
// The dependent series is read as an outcome, 1 where it is non-zero and 0 where it is
// zero; the probability of outcome 1 is the normal (PRB) or logistic (LGT) distribution
// function of the index x'b. The covariance is the inverse Hessian at the estimates, or
// the sandwich H^-1 S H^-1 from the score rows with ROBUST, a lag window or CLUSTER.
#include "nonlinear/registration.h"

#include <cmath>
#include <cstring>

#include "core/entryrange.h"
#include "core/errors.h"
#include "core/messages_14xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/view.h"
#include "language/variables.h"
#include "nonlinear/indexmodel.h"
#include "nonlinear/limdep.h"
#include "numeric/distributions.h"
#include "regression/regout.h"
#include "regression/regresults.h"
#include "regression/termlabels.h"
#include "sources/himemory/himemory.h"

namespace {

const char kUsageProbit[] = "PRB(options) depvar start end fitted coeffs";
const char kUsageLogit[] = "LGT(options) depvar start end fitted coeffs";

constexpr OptionDescriptor kOwnOptions[] = {
    {"EQUATION", OptionKind::Object, kTypeEquation, nullptr, 0},
    {"LIK", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
};
constexpr auto kOptions = JoinOptions(kLikelihoodOptions, kOwnOptions);
constexpr auto kOptEquation = OptionIndex(kOptions, "EQUATION");


// The probability of the outcome that occurred, from the signed index s = q a.
double OutcomeProbability(double s, bool probit) {
    if (probit) {
        double lower = 0.0;
        NormalCdf(s, &lower, nullptr);
        return lower;
    }
    return 1.0 / (1.0 + std::exp(-s));
}

double SignedIndex(double a, double outcome) { return outcome != 0.0 ? a : -a; }

struct BinaryFit {
    double logl = 0.0;
    std::int64_t correct = 0;
    double averageLikelihood = 0.0;
    double pseudoR2 = 0.0;
};

// The final pass at the estimates: the probabilities of the outcomes that occurred (into
// the fitted series when one is given), cases correct, the log likelihood and the
// pseudo-R-squared against the constant-only model.
BinaryFit BinaryFitStatistics(IndexModelContext& c, const double* b, std::int64_t usable, std::int64_t ones,
                              EntryArray<double> fitted) {
    BinaryFit fit;
    const EntryRange& range = *c.range;
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t) || !c.source.FetchRow(t, c.row)) continue;
        double a = 0.0;
        for (std::int64_t j = 0; j < c.n; ++j) a += c.row[j] * b[j];
        const double p = OutcomeProbability(SignedIndex(a, c.outcome[t]), c.probit != 0);
        fit.logl += std::log(p);
        if (p >= 0.5) ++fit.correct;
        if (!fitted.empty() && fitted.contains(t)) fitted[t] = p;
    }
    const double nu = static_cast<double>(usable), n1 = static_cast<double>(ones);
    const double pbar = n1 / nu;
    const double l0 = (nu - n1) * std::log(1.0 - pbar) + n1 * std::log(pbar);
    fit.pseudoR2 = 1.0 - std::pow(l0 / fit.logl, 2.0 * l0 / nu);
    fit.averageLikelihood = std::exp(fit.logl / nu);
    return fit;
}

void InstrProbitLogit(int link) {
    const InstructionView p;
    const bool probit = link == 0;
    const LimdepOptionSlots slots{kOptEquation};

    RegResults r;
    r.logLikelihood = MissingValue;
    SERIES* dependent = ReadLimdepRegressors(p, slots, r, 0, "Lgt/Prbit");
    const std::int64_t n = r.regressors;
    EntryArray<double> clusters = SetUpLimdepRange(p, r, dependent);
    EntryRange& range = r.range;
    RequireUsableEntries(range);

    // The outcome indicator and the counts of the usable entries.
    IndexModelContext c;
    c.range = &range;
    c.outcome = NewTempEntryArray<double>(range.start, range.end);
    c.residuals = NewTempEntryArray<double>(range.start, range.end);
    std::int64_t usable = 0, ones = 0;
    for (Entry t = range.start; t <= range.end; ++t) {
        const double* v = dependent->IsMissingAt(t, 0) ? nullptr : SeriesEntryAddress(dependent, t);
        c.outcome[t] = (v && IsValidValue(*v) && *v != 0.0) ? 1.0 : 0.0;
        c.residuals[t] = 0.0;
        if (!RangeEntryUsable(range, t)) continue;
        ++usable;
        if (c.outcome[t] != 0.0) ++ones;
    }
    if (ones == 0 || ones == usable) {
        char name[64];
        dependent->LabelText(name, sizeof name);
        name[16] = 0;
        RaiseErrorHere(Msg::OutcomeAtEveryUsableEntry, name, ones == 0 ? "Zero" : "NonZero");
    }

    // The likelihood's source and the optimiser state.
    c.source = TermSource(r);
    c.n = n;
    c.probit = probit ? 1 : 0;
    c.scaleFixed = 1;
    c.term = BinaryChoiceTerm;
    c.derivatives = BinaryChoiceDerivatives;
    bool robust = false;
    const double f = EstimateIndexModel(c, r, p, clusters, &robust);
    const OptimizerState& s = c.state;

    // The fitted probabilities and the statistics.
    EntryArray<double> fitted;
    if (SERIES* target = p.SeriesNamed(4, true, "Regression")) {
        fitted = PrepareSeriesForWriting(target, range);
        if (!fitted.empty())
            for (Entry t = range.start; t <= range.end; ++t)
                if (fitted.contains(t) && !RangeEntryUsable(range, t)) fitted[t] = MissingValue;
    }
    const BinaryFit fit = BinaryFitStatistics(c, r.coefficients, usable, ones, fitted);
    (void)f;

    MakeTermLabels(r.terms, n, r.labels);
    SetLikelihoodResults(r, n, fit.logl);
    r.residualVariance = 1.0;

    const int print = p.Switch(kOptPri) ? 1 : 0;
    auto report = BeginLimdepReport(r, print, probit ? "Probit" : "Logit", s, robust);
    REGOUT::AddCountLine(*report, "Cases Correct", fit.correct);
    REGOUT::AddStatLine(*report, "Log Likelihood", fit.logl, kPictureLogLikelihood);
    REGOUT::AddStatLine(*report, "Average Likelihood", fit.averageLikelihood, kPictureSignificance);
    REGOUT::AddStatLine(*report, "Pseudo-R^2", fit.pseudoR2, kPictureRSquared);
    FinishLimdepReport(std::move(report), r, n);

    SetScalarVariable("%LOGL", fit.logl);
    SetScalarVariable("%NCORRECT", fit.correct);
    SetScalarVariable("%RSQUARED", fit.pseudoR2);
    RegResults::SetReservedVariables(r, p.Switch(kOptVcv), 0x65);
    PublishConvergence(s);
    StoreCoefficientSeries(p.SeriesNamed(5, true, "Regression"), r.coefficients, n);
}

void InstrProbit() { InstrProbitLogit(0); }
void InstrLogit() { InstrProbitLogit(1); }

}  // namespace

std::span<const InstructionRecord> BinaryChoiceInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("PRB", kOptions, kUsageProbit, InstrProbit),
        MakeInstructionRecord("LGT", kOptions, kUsageLogit, InstrLogit),
    };
    return kRecords;
}
