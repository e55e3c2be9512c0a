// DDV: models of a discrete dependent series by maximum likelihood with Newton-Raphson
// steps: binary and ordered choice with a probit, logit or extreme-value link, multinomial
// logit, conditional logit and Poisson count regression. The report adds the
// likelihood-ratio test against the model with intercepts only ("Log Likelihood(Base)").
#include "nonlinear/registration.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/datelabels.h"
#include "core/entryrange.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_5xx.h"
#include "core/messages_14xx.h"
#include "core/messages_19xx.h"
#include "core/messages_20xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "language/instable.h"
#include "language/variables.h"
#include "language/view.h"
#include "nonlinear/ddvmodels.h"
#include "nonlinear/indexmodel.h"
#include "nonlinear/limdep.h"
#include "numeric/distributions.h"
#include "numeric/matops.h"
#include "numeric/specfun.h"
#include "regression/covariance.h"
#include "regression/regout.h"
#include "regression/regresults.h"
#include "regression/termlabels.h"

namespace {

const char kUsage[] = "DDV(options) depvar start end residuals";

// InstrDdv uses the DIST and TYPE choices as numbers counted from 1 in the order of these words,
// so reordering a list also means changing the code that tests those numbers.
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
    {"LIK", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
};
constexpr auto kOptions = JoinOptions(kLikelihoodOptions, kOwnOptions, kSpreadWeightGroup);
// The slots are found by option name at compile time, so adding or moving descriptors in the
// joined table needs no change here.
constexpr auto kOptDist = OptionIndex(kOptions, "DIST");
constexpr auto kOptType = OptionIndex(kOptions, "TYPE");
constexpr auto kOptGresids = OptionIndex(kOptions, "GRESIDS");
constexpr auto kOptCut = OptionIndex(kOptions, "CUT");
constexpr auto kOptIndiv = OptionIndex(kOptions, "INDIV");
constexpr auto kOptModes = OptionIndex(kOptions, "MODES");
constexpr auto kOptTitle = OptionIndex(kOptions, "TITLE");
constexpr auto kOptCoeffs = OptionIndex(kOptions, "COEFFS");
constexpr auto kOptEquation = OptionIndex(kOptions, "EQUATION");
constexpr SampleSlots kSample = SampleOptionSlots(kOptions);

// These values must match the word order of the TYPE option, because InstrDdv takes the option's
// integer directly as the type.
enum { kBinary = 1, kOrdered = 2, kMultinomial = 3, kConditional = 4, kCount = 5 };

// Outcome minus the normal probability of outcome 1, with y already coded 0 or 1: at a = 0 the
// residual is 0.5 for y = 1 and -0.5 for y = 0.
double ProbitResidual(double a, double y, IndexModelContext&) {
    double lower = 0.0;
    NormalCdf(a, &lower, nullptr);
    return y - lower;
}

// The same residual with the logistic probability; a very negative index makes the exponential
// infinite and the probability 0, so the result is then y itself.
double LogitResidual(double a, double y, IndexModelContext&) {
    return y - 1.0 / (1.0 + std::exp(-a));
}

// Extreme value: P(y = 1) = 1 - exp(-e^a).
double ExtremeTerm(double a, double y, IndexModelContext& c) {
    const double ez = std::exp(a);
    // expm1 keeps the digits that 1 - exp(-ez) would lose for a small ez: at a = -40 the plain
    // difference rounds to 0 and its logarithm is minus infinity, while this form gives about -40.
    const double term = y != 0.0 ? std::log(-std::expm1(-ez)) : -ez;
    // An index extreme enough to make the logarithm or the exponential infinite gives a missing
    // value rather than an infinite term in the likelihood.
    return std::isfinite(term) ? c.weight * term : MissingValue;
}
// out[0] is the first derivative of the log probability with respect to the index and out[1] is
// minus the second, so a concave term gives a positive out[1]. The weight is not applied here,
// unlike in ExtremeTerm.
void ExtremeDerivatives(double a, double y, IndexModelContext&, double* out) {
    const double ez = std::exp(a);
    if (y == 0.0) {
        out[0] = -ez;
        out[1] = ez;
    } else {
        const double E = std::exp(-ez), oneMinus = -std::expm1(-ez);
        const double f = E * ez / oneMinus;
        out[0] = f;
        // Since f = E ez / (1 - E), its derivative is f (1 - ez) - f^2; this is that expression
        // with the sign turned. At a = 0, ez is 1, the first part vanishes and out[1] is f^2,
        // about 0.339.
        out[1] = (ez - 1.0) * E * ez / oneMinus + f * f;
    }
    out[2] = out[3] = out[4] = 0.0;
}
// The residual against the probability of outcome 1 of this model's own link.
double ExtremeResidual(double a, double y, IndexModelContext&) {
    // y - (1 - exp(-e^a)) written with expm1, which stays accurate when the probability is tiny.
    // At a = 0 the probability is about 0.632, so y = 1 leaves about 0.368.
    return y + std::expm1(-std::exp(a));
}

// Poisson: the log y! term is left to the statistics.
double PoissonTerm(double a, double y, IndexModelContext& c) {
    const double term = y * a - std::exp(a);
    // exp(a) overflows for an index above about 709; the term is then missing instead of minus
    // infinity.
    return std::isfinite(term) ? c.weight * term : MissingValue;
}
// Same sign convention as ExtremeDerivatives: out[1] is minus the second derivative, which for
// Poisson is the mean itself and does not depend on y.
void PoissonDerivatives(double a, double y, IndexModelContext&, double* out) {
    const double mu = std::exp(a);
    out[0] = y - mu;
    out[1] = mu;
    out[2] = out[3] = out[4] = 0.0;
}
double PoissonResidual(double a, double y, IndexModelContext&) {
    return y - std::exp(a);
}

// One distinct outcome found in the sample. Entries are matched by exact equality of value, and
// after sorting the position in the vector serves as the outcome code of the ordered and
// multinomial models.
struct Category {
    double value;
    double count;  // weighted
};

// The weight is 1 without a weight series and also at entries the series does not cover, so the
// weighted sums reduce to plain counts when SPREAD is absent.
double WeightAt(const EntryRange& range, Entry t) {
    return !range.weight.empty() && range.weight.contains(t) ? range.weight[t] : 1.0;
}

// The likelihood statistics of the choice models: the log likelihood and the average
// likelihood; with categories (m > 0) the base model of the categories' shares, the
// pseudo-R^2 and the likelihood-ratio test with df degrees of freedom.
void ChoiceStatistics(REGOUT& report, double L, const std::vector<Category>& categories, std::int64_t m, double N,
                      double usable, std::int64_t df) {
    REGOUT::AddStatLine(report, "Log Likelihood", L, kPictureLogLikelihood);
    // The geometric mean of the likelihood per unit of weight: L = -50 with N = 100 gives
    // exp(-0.5), about 0.607. N is the sum of weights, whereas usable, needed further down, is a
    // number of observations.
    REGOUT::AddStatLine(report, "Average Likelihood", std::exp(L / N), kPictureSignificance);
    if (m <= 0) {
        // No base model: nothing of an earlier test is left standing.
        SetScalarVariable("%RSQUARED", MissingValue);
        SetScalarVariable("%CDSTAT", MissingValue);
        SetScalarVariable("%SIGNIF", MissingValue);
        SetScalarVariable("%NDFTEST", MissingValue);
        return;
    }
    // The best a model of constant shares can do: counts 30 and 70 with N = 100 give 30 log 0.3 +
    // 70 log 0.7, about -61.09. A category with total weight 0 is skipped because 0 times log 0
    // would turn the sum into NaN.
    double L0 = 0.0;
    for (const Category& k : categories)
        if (k.count > 0.0) L0 += k.count * std::log(k.count / N);
    // L = 0 means that the observed outcomes have probability 1; the pseudo-R^2 is then set to 1,
    // as L0 / L would divide by zero. With L0 = -61.09, L = -50 and 100 observations, the ratio
    // 1.222 to the power -1.222 is about 0.783, so the result is about 0.217.
    const double pseudo = L == 0.0 ? 1.0 : 1.0 - std::pow(L0 / L, 2.0 * L0 / usable);
    const double lr = 2.0 * (L - L0);
    const double signif = ChiSquareTail(lr, static_cast<double>(df));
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
        // LogGamma(y + 1) is log y!, the part PoissonTerm leaves out because it does not depend on
        // the coefficients. It must carry the same weight as the term it completes.
        logFactorials += w * LogGamma(y + 1.0);
        sw += w;
        swy += w * y;
        swy2 += w * y * y;
        sse += w * (y - mu) * (y - mu);
        pearson += w * (y - mu) * (y - mu) / mu;
    }
    const double logl = L - logFactorials;
    // The denominator is the weighted sum of squares about the mean, from the running sums: counts
    // 1, 2, 3 with weight 1 give 14 - 36 / 3 = 2. InstrDdv has already refused a sample with a
    // single distinct value, for which this would be 0.
    const double r2 = 1.0 - sse / (swy2 - swy * swy / sw);
    const double variance = pearson / (sw - static_cast<double>(n - 1));
    REGOUT::AddStatLine(report, "R^2", r2, kPictureRSquared);
    REGOUT::AddStatLine(report, "Standardized Variance", variance, kPictureRSquared);
    REGOUT::AddStatLine(report, "Log Likelihood", logl, kPictureLogLikelihood);
    SetScalarVariable("%RSQUARED", r2);
    SetScalarVariable("%SEESQ", variance);
    if (n - 1 > 0) {
        // The constant-only model has the weighted mean count as its mean, so its likelihood
        // follows from the sums without another pass. Counts 1, 2, 3 give 6 log 2 - 6 - log 12,
        // about -4.33. Both likelihoods include the log y! terms, which therefore cancel in the
        // test.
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

// The value whose category an entry falls in, or false when the entry does not count.
bool CategoryValue(int type, double y, const SERIES* modes, Entry t, double* value) {
    // Binary outcomes fall into two categories whatever their size, so 3 and -1 both count as 1,
    // while these types keep the distinct values apart.
    if (type == kCount || type == kOrdered || type == kMultinomial) {
        *value = y;
    } else if (type == kConditional && modes) {
        // With MODES, the base model rests on the shares of the chosen modes, so the rows of
        // alternatives not chosen are left out of the counts.
        if (y == 0.0) return false;
        *value = *SeriesEntryAddress(modes, t);
    } else {
        *value = y != 0.0 ? 1.0 : 0.0;
    }
    return true;
}

// A series option that must name an existing series over the range; its missing entries
// leave the sample.
SERIES* RequiredSeries(const InstructionView& p, ObjectOption slot, const char* option, EntryRange& range) {
    // Masking changes the range's usable entries, so this has to run before InstrDdv checks that
    // there are any and before it counts the categories.
    auto* series = p.GivenObject<SERIES>(slot);
    if (!series) RaiseErrorHere(Msg::SeriesNotDefined, option, "Using", range.start, range.end);
    if (!SeriesEnsureRange(series, range, "Using") || !MaskMissingEntries(range, series, 0)) AbandonInstruction();
    return series;
}

// The observation lines of conditional logit, counted in choice sets.
void ConditionalObservationLines(REGOUT& report, RegResults& r, const DdvContext& c) {
    // The counts come from the context, so this must follow the estimation. They are stored before
    // the noPrint test because r needs them even when no lines are written. A set without a chosen
    // alternative counts as skipped: 50 seen and 48 chosen give 48 usable and 2 skipped.
    r.usable = c.setsChosen;
    r.weightSum = c.chosenWeight;
    r.degreesOfFreedom = c.setsChosen - r.regressors;
    r.missing = c.setsSeen - c.setsChosen;
    if (r.noPrint) return;
    char line[256];
    if (DescribeWorkspace(r.range, line, sizeof line)) REGOUT::AddLine(report, line, 0);
    REGOUT::AddCountLine(report, "Usable Observations", r.usable);
    REGOUT::AddCountLine(report, "Degrees of Freedom", r.degreesOfFreedom);
    if (r.missing > 0) REGOUT::AddCountLine(report, "Skipped/Missing", r.missing);
}

// The robust covariance of conditional logit, H^-1 S H^-1 with S from the scores of the
// choice sets summed within the clusters (each set its own cluster without CLUSTER);
// error 1954 when a set lies in more than one cluster.
void ConditionalRobustCovariance(RegResults& r, DdvContext& c, const EntryArray<double>& clusters) {
    const std::int64_t n = c.n;
    // S is the packed lower triangle of a symmetric n by n matrix: 6 elements for n = 3.
    std::vector<double> S(static_cast<std::size_t>(n * (n + 1) / 2));
    if (!ConditionalScoreMiddle(c, clusters, S.data())) RaiseErrorHere(Msg::DdvChoiceSetLiesInMore);
    SetCovarianceOptions(r.covOptions, nullptr, 0, nullptr, nullptr, clusters, r.range);
    // Overwrites the covariance in r with the sandwich; the inverse Hessian is read from the
    // optimiser state, so the estimation must have finished.
    MulPackedSandwich(S.data(), c.state.hinv, r.covariance, static_cast<long>(n));
}

// Multinomial logit: one coefficient table per category after the base, each with the
// block of the covariance that belongs to it.
void MultinomialTables(REGOUT& report, RegResults& r, std::int64_t n, std::int64_t m) {
    std::vector<double> block(static_cast<std::size_t>(n * (n + 1) / 2));
    for (std::int64_t k = 0; k + 1 < m; ++k) {
        for (std::int64_t i = 0; i < n; ++i)
            for (std::int64_t j = 0; j <= i; ++j) {
                // Element (i, j) of category k's block sits at (kn + i, kn + j) of the full
                // matrix. With n = 2, k = 1, i = 1, j = 0 that is row 3, column 2, packed position
                // 8, which goes to position 1 of the block. Since j <= i, the source stays in the
                // stored lower triangle.
                const std::int64_t I = k * n + i, J = k * n + j;
                block[static_cast<std::size_t>(i * (i + 1) / 2 + j)] = r.covariance[I * (I + 1) / 2 + J];
            }
        // The regressors' labels over each block.
        if (k > 0) std::memcpy(r.labels + k * n * kTermLabelBytes, r.labels, static_cast<std::size_t>(n * kTermLabelBytes));
        AddLimdepCoefficientTable(report, r, k * n, n, block.data());
    }
}

void InstrDdv() {
    const InstructionView p;
    // An option value that is not positive falls back to the default, here binary and below
    // probit, so the later indexing by dist - 1 does not start below 0.
    const int type = p.OptionInteger(kOptType) > 0 ? static_cast<int>(p.OptionInteger(kOptType)) : kBinary;
    const int dist = p.OptionInteger(kOptDist) > 0 ? static_cast<int>(p.OptionInteger(kOptDist)) : kDdvProbit;
    const bool binaryOrCount = type == kBinary || type == kCount;
    // The residuals parameter is checked before any data are read, so an unsuitable request stops
    // without an estimation.
    if (!binaryOrCount && p.ParameterGiven(4)) RaiseErrorHere(Msg::DdvResidualsDefinedForBinary);
    const LimdepOptionSlots slots{kOptEquation};
    if (type == kConditional &&
        LagWindowGiven(p, kLikelihoodCovariance))
        RaiseErrorHere(Msg::DdvHasNoLagWindowCovariance);

    RegResults r;
    r.logLikelihood = MissingValue;
    SERIES* dependent = ReadLimdepRegressors(p, slots, r, 0, "DDV");
    const std::int64_t n = r.regressors;
    EntryArray<double> clusters = SetUpLimdepRange(p, r, dependent);
    EntryRange& range = r.range;
    // INDIV is required for conditional logit because it identifies the choice set of a row; MODES
    // is optional and only makes a base model possible.
    SERIES* sets = type == kConditional ? RequiredSeries(p, kOptIndiv, "INDIV", range) : nullptr;
    SERIES* modes = type == kConditional && p.OptionGiven(kOptModes) ? RequiredSeries(p, kOptModes, "MODES", range)
                                                                     : nullptr;
    // SPREAD is taken but not used.
    if (ExpressionCode* code = p.GivenCode(kSample.weight)) range.weight = EvaluateOverRange(range, code, kCheckNegative);
    RequireUsableEntries(range);

    // The categories (sorted by value) and their weighted counts over the usable entries.
    DdvContext c;
    c.range = &range;
    const EntryArray<double> y = DependentValues(dependent, range);
    std::vector<Category> categories;
    // N sums the weights and usable counts the entries; they differ once SPREAD is given, and the
    // statistics need both.
    double N = 0.0, usable = 0.0;
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t)) continue;
        const double w = WeightAt(range, t);
        N += w;
        usable += 1.0;
        double value = 0.0;
        if (!CategoryValue(type, y[t], modes, t, &value)) continue;
        // A linear search suffices for a few categories, but its cost grows with the number of
        // distinct values, which for counts can be large.
        auto k = std::find_if(categories.begin(), categories.end(), [&](const Category& x) { return x.value == value; });
        if (k == categories.end()) categories.push_back({value, w});
        else k->count += w;
    }
    // The sort fixes the codes assigned below: values 2, 5 and 9 become 0, 1 and 2 whatever order
    // they appear in, which is the order an ordered model depends on.
    std::sort(categories.begin(), categories.end(), [](const Category& a, const Category& b) { return a.value < b.value; });
    // With a single category nothing separates the outcomes, so the instruction stops here. For
    // conditional logit with MODES the categories are the chosen modes, so at least two different
    // modes must have been chosen.
    if (categories.size() < 2) {
        char name[64];
        dependent->LabelText(name, sizeof name);
        name[16] = 0;
        RaiseErrorHere(Msg::OutcomeAtEveryUsableEntry, name, categories.empty() || categories[0].value == 0.0 ? "Zero" : "NonZero");
    }
    const auto m = static_cast<std::int64_t>(categories.size());

    // The coded outcome: the count itself, chosen or not, or the category's index.
    c.outcome = NewTempEntryArray<double>(range.start, range.end);
    // Unusable entries get 0 before their dependent value is looked at, so a missing or negative
    // value outside the sample raises no error.
    for (Entry t = range.start; t <= range.end; ++t) {
        double value = 0.0;
        if (!RangeEntryUsable(range, t)) c.outcome[t] = 0.0;
        else if (type == kCount) {
            // A negative count has no Poisson probability: the likelihood would be missing
            // and the search would wander off.
            if (y[t] < 0.0) {
                char name[64];
                dependent->LabelText(name, sizeof name);
                RaiseErrorHere(Msg::DdvCountNegativeAtEntry, name, static_cast<long>(t));
            }
            c.outcome[t] = y[t];
        }
        else if (type == kConditional) c.outcome[t] = y[t] != 0.0 ? 1.0 : 0.0;
        else if (CategoryValue(type, y[t], modes, t, &value))
            c.outcome[t] = static_cast<double>(
                std::find_if(categories.begin(), categories.end(), [&](const Category& x) { return x.value == value; }) -
                categories.begin());
    }

    // The parameters beyond the n index coefficients.
    const std::int64_t extra = type == kOrdered ? m - 1 : type == kMultinomial ? n * (m - 2) : 0;
    // An ordered model adds m - 1 cut points and a multinomial one n coefficients for each
    // category beyond the second. The old terms pointer is taken before the allocation because the
    // n terms are copied into r.terms afterwards.
    if (extra > 0) {
        const RegressorTerm* terms = r.terms;
        RegResults::AllocateTemp(r, extra);
        std::copy(terms, terms + n, r.terms);
    }
    // For n = 3 and m = 4, an ordered model has 3 + 3 = 6 parameters and a multinomial one 3 * 3 =
    // 9; binary, conditional and count models have just the n coefficients.
    const std::int64_t np = type == kMultinomial ? n * (m - 1) : n + extra;

    SERIES* gresids = p.GivenObject<SERIES>(kOptGresids);
    c.residuals = GeneralizedResidualTarget(gresids, range);

    const char* title = "Poisson Regression";
    // The starting values are zeros unless SetUpOrderedModel, which receives this array, changes
    // them. The vector must outlive EstimateIndexModel, since shape.start points into it.
    std::vector<double> start(static_cast<std::size_t>(np), 0.0);
    c.n = n;
    c.source = TermSource(r);
    c.scaleFixed = 1;
    // This chain installs the likelihood functions the estimation calls. DIST matters for ordered
    // and binary models; the count, multinomial and conditional branches do not look at it.
    if (type == kCount) {
        c.term = PoissonTerm;
        c.derivatives = PoissonDerivatives;
        c.residual = PoissonResidual;
    } else if (type == kOrdered) {
        static const char* const kTitles[] = {"Ordered Probit", "Ordered Logit", "Ordered Extreme Value"};
        title = kTitles[dist - 1];
        c.nParams = np;
        SetUpOrderedModel(c, dist, m, start.data());
    } else if (type == kMultinomial) {
        title = "Multinomial Logit";
        SetUpMultinomialModel(c, m);
    } else if (type == kConditional) {
        title = "Conditional Logit";
        EntryArray<double> identifiers = DependentValues(sets, range);
        SetUpConditionalModel(c, identifiers);
    } else if (dist == kDdvLogit) {
        title = "Binary Logit";
        c.term = BinaryChoiceTerm;
        c.derivatives = BinaryChoiceDerivatives;
        c.residual = LogitResidual;
    } else if (dist == kDdvExtreme) {
        title = "Binary-Extreme Value";
        c.term = ExtremeTerm;
        c.derivatives = ExtremeDerivatives;
        c.residual = ExtremeResidual;
    } else {
        title = "Binary Probit";
        // BinaryChoiceTerm and BinaryChoiceDerivatives serve both links, and this flag selects the
        // normal one; the logit branch leaves it alone.
        c.probit = 1;
        c.term = BinaryChoiceTerm;
        c.derivatives = BinaryChoiceDerivatives;
        c.residual = ProbitResidual;
    }
    bool robust = false;
    IndexModelShape shape;
    shape.parameters = np;
    shape.initial = type == kMultinomial ? np : n;
    shape.start = start.data();
    // Conditional logit needs its scores summed over choice sets rather than entries, so its
    // robust covariance is computed by ConditionalRobustCovariance after the estimation.
    shape.ownRobust = type == kConditional;
    // f is minus the log likelihood at the estimates, hence the sign changes below. The
    // coefficients, c.state and robust are read after this call, so the steps that use them cannot
    // be moved above it.
    const double f = EstimateIndexModel(c, r, p, clusters, &robust, shape);
    const OptimizerState& s = c.state;
    if (robust && type == kConditional) ConditionalRobustCovariance(r, c, clusters);

    if (SERIES* target = binaryOrCount ? p.SeriesNamed(4, true, "Regression") : nullptr) {
        EntryArray<double> out = PrepareSeriesForWriting(target, range);
        if (out.empty()) AbandonInstruction();
        // This runs with the residual function chosen above and the final coefficients; the entry
        // condition leaves target null for types other than binary and count.
        IndexFittedPass(out, r.coefficients, c);
    }
    // Conditional logit has no generalized residuals.
    if (type == kConditional && gresids)
        for (Entry t = range.start; t <= range.end; ++t)
            if (c.residuals.contains(t)) c.residuals[t] = MissingValue;

    MakeTermLabels(r.terms, n, r.labels);
    // The cut points follow the n regressors in the coefficient vector, so Cut(1) goes to label
    // slot n. With m = 4 the labels are Cut(1) to Cut(3); for other types the loop does not run.
    for (std::int64_t k = 1; type == kOrdered && k < m; ++k)
        std::snprintf(r.labels + (n + k - 1) * kTermLabelBytes, kTermLabelBytes, "Cut(%ld)", static_cast<long>(k));
    SetLikelihoodResults(r, np, -f);
    r.residualVariance = 0.0;
    r.weightSum = N;

    const int print = p.Switch(kOptPri) ? 1 : 0;
    // An empty TITLE text counts as not given and the model's own title is shown.
    const char* shown = p.OptionGiven(kOptTitle) && p.OptionText(kOptTitle) && *p.OptionText(kOptTitle)
                            ? p.OptionText(kOptTitle)
                            : title;
    auto report = BeginLimdepReport(r, print, shown, s, robust, type != kConditional);
    double logl = -f;
    if (type == kCount) {
        // The estimation's value lacks the log y! terms, so the results stored above are replaced
        // with the complete likelihood; otherwise r and the report would disagree.
        logl = PoissonStatistics(*report, -f, c, r.coefficients, n);
        r.logLikelihood = logl;
        r.functionValue = -logl;
    } else if (type == kConditional) {
        ConditionalObservationLines(*report, r, c);
        // Without MODES there are no shares to compare with, and m = 0 makes ChoiceStatistics skip
        // the test. The weight and number of the chosen sets stand in for N and usable, which also
        // include the rows not chosen.
        ChoiceStatistics(*report, -f, categories, modes ? m : 0, c.chosenWeight, static_cast<double>(c.setsChosen), n);
    } else {
        // The base model has the m - 1 cut points of an ordered model, the intercept of a
        // binary one, and one intercept per category after the first of a multinomial one,
        // whose test then excludes the n - 1 other regressors of each of those categories.
        const std::int64_t df = type == kOrdered ? n : type == kMultinomial ? (n - 1) * (m - 1) : n - 1;
        // With n = 3 and m = 4 the test has 3 degrees of freedom for an ordered model and 2 * 3 =
        // 6 for a multinomial one; a binary model with n = 3 has 2.
        ChoiceStatistics(*report, -f, categories, m, N, usable, df);
    }
    // MultinomialTables has already written the coefficients by category, so the report is shown
    // directly instead of going through the single table of np parameters.
    if (type == kMultinomial) {
        MultinomialTables(*report, r, n, m);
        ShowLimdepReport(std::move(report));
    } else {
        FinishLimdepReport(std::move(report), r, np);
    }

    RegResults::SetReservedVariables(r, p.Switch(kOptVcv), 0x65);
    PublishConvergence(s);
    // logl is published here rather than -f so that a count model reports the likelihood with its
    // log y! terms.
    SetScalarVariable("%FUNCVAL", logl);
    SetScalarVariable("%LOGL", logl);
    // The multinomial coefficients lie in runs of n per category after the base, m - 1 runs in
    // all; the cut points of an ordered model start right after its n index coefficients.
    if (type == kMultinomial && p.OptionGiven(kOptCoeffs)) p.StoreArrayOption(kOptCoeffs, n, m - 1, r.coefficients);
    if (type == kOrdered && p.OptionGiven(kOptCut)) p.StoreArrayOption(kOptCut, m - 1, 1, r.coefficients + n);
}

}  // namespace

std::span<const InstructionRecord> DdvInstructionRecords() {
    // The table is static because the returned span refers to it after the function has ended.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("DDV", kOptions, kUsage, InstrDdv),
    };
    return kRecords;
}
