// STWISE: stepwise regression. Candidates of the supplementary card enter and leave the
// regression by F tests on the change of the residual sum of squares (stepwise, forward,
// backward or general-to-specific), then the regression on the chosen candidates is
// estimated and reported like LINREG's, optionally with a robust covariance.
//
// Selection works on one cross-product matrix of the dependent series and every
// candidate, formed once: putting a candidate in or taking it out is a sweep on its pivot,
// after which the top-left element is the residual sum of squares of the current model.
#include "regression/registration.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/linalg_small.h"
#include "core/messages_4xx.h"
#include "core/messages_19xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "language/instable.h"
#include "language/optiongroups.h"
#include "language/variables.h"
#include "language/view.h"
#include "numeric/distributions.h"
#include "regression/linearsetup.h"
#include "regression/optiongroups.h"
#include "regression/regout.h"
#include "regression/regresults.h"
#include "regression/regterms.h"
#include "regression/termlabels.h"
#include "regression/workarea.h"
#include "sources/formatio/printf.h"

namespace {

const char kUsage[] = "STWISE(options) depvar start end residuals coeffs";

constexpr OptionDescriptor kOwnOptions[] = {
    {"ENT", OptionKind::Integer, 0, nullptr, 0},
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
    {"VCV", OptionKind::Switch, 0, nullptr, 0},
    {"DFC", OptionKind::Integer, 0, nullptr, 0},
    {"DEFINE", OptionKind::Object, kTypeEquation, nullptr, 0},
    {"FRML", OptionKind::Object, kTypeFrml, nullptr, 0},
    {"FORCE", OptionKind::Integer, 0, nullptr, 0},
    {"SLENTER", OptionKind::Real, 0, nullptr, 0},
    {"SLSTAY", OptionKind::Real, 0, nullptr, 0},
    {"METHOD", OptionKind::Choice, 0, "STEPWISE FORWARD BACKWARD GTO", 1},
    {"UNRAVEL", OptionKind::Switch, 0, nullptr, 0},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
};
constexpr auto kOptions = JoinOptions(kOwnOptions, kSampleGroup, kLinearRobustGroup);
constexpr SampleSlots kSample = SampleOptionSlots(kOptions);
constexpr CovarianceSlots kCovariance = CovarianceOptionSlots(kOptions);
constexpr auto kOptEnt = OptionIndex(kOptions, "ENT");
constexpr auto kOptPrint = OptionIndex(kOptions, "PRINT");
constexpr auto kOptVcv = OptionIndex(kOptions, "VCV");
constexpr auto kOptDfc = OptionIndex(kOptions, "DFC");
constexpr auto kOptDefine = OptionIndex(kOptions, "DEFINE");
constexpr auto kOptFrml = OptionIndex(kOptions, "FRML");
constexpr auto kOptForce = OptionIndex(kOptions, "FORCE");
constexpr auto kOptEnter = OptionIndex(kOptions, "SLENTER");
constexpr auto kOptStay = OptionIndex(kOptions, "SLSTAY");
constexpr auto kOptMethod = OptionIndex(kOptions, "METHOD");
constexpr auto kOptTitle = OptionIndex(kOptions, "TITLE");

enum Method { kStepwise = 1, kForward = 2, kBackward = 3, kGeneralToSpecific = 4 };

// The selection state: the swept cross-product matrix of the dependent series (index 0)
// and the candidates (1 .. n-1).
struct Selection {
    std::vector<double> A, work;
    std::vector<int> included;
    std::vector<double> diagonal;  // of the cross products before any sweep
    double total = 0.0;            // the dependent series' sum of squares
    std::int64_t n = 0;
    std::int64_t m = 0;  // usable observations less DFC
    std::int64_t k = 0;  // included candidates
    std::int64_t forced = 0;
    double enter = 0.2, stay = 0.2;
    const char* labels = nullptr;
    bool print = true;

    // The residual sum of squares; one within rounding of 0 next to the dependent series'
    // sum of squares is a perfect fit.
    double Rss(const std::vector<double>& a) const { return a[0] <= 1e-13 * total ? 0.0 : a[0]; }
    // A candidate that the included ones explain to within rounding has nothing to add.
    bool Collinear(std::int64_t i) const {
        return A[static_cast<std::size_t>(i * n + i)] <= 1e-11 * diagonal[static_cast<std::size_t>(i)];
    }
    // The residual sum of squares with candidate i swept in or out of the current model.
    double Trial(std::int64_t i) {
        work = A;
        SweepPivot(work.data(), n, i);
        return work[0];
    }
    void Switch(std::int64_t i, bool in, double p) {
        SweepPivot(A.data(), n, i);
        included[static_cast<std::size_t>(i)] = in ? 1 : 0;
        k += in ? 1 : -1;
        if (print) OutputPrintf(" Stepping %3.3s with P=%9.6lf Variable %s\n", in ? "In" : "Out", p, labels + i * kTermLabelBytes);
    }

    // Adds the excluded candidate that lowers the residual sum of squares most when its
    // F test is significant at the entry level; true when one entered.
    bool Forward() {
        const double R = Rss(A);
        std::int64_t best = -1;
        double reduction = 0.0;
        for (std::int64_t i = 1; i < n; ++i) {
            if (included[static_cast<std::size_t>(i)] || Collinear(i)) continue;
            const double r = R - Trial(i);
            if (r > reduction) {
                reduction = r;
                best = i;
            }
        }
        const std::int64_t d = m - k - 1;
        if (best < 0 || d <= 0) return false;
        const double x = R / reduction - 1.0;
        const double p = x > 1e-12 ? FTail(static_cast<double>(d) / x, 1.0, static_cast<double>(d)) : (R > 0 ? 0.0 : 1.0);
        if (!(p < enter)) return false;
        Switch(best, true, p);
        return true;
    }

    // Removes, one at a time, the unforced candidate whose removal raises the residual sum
    // of squares least while its F test is not significant at the stay level.
    void Backward() {
        std::int64_t c = m - k;
        for (std::int64_t round = 0; round < n; ++round) {
            const double R = Rss(A);
            std::int64_t best = -1;
            double increase = 0.0;
            for (std::int64_t i = forced + 1; i < n; ++i) {
                if (!included[static_cast<std::size_t>(i)]) continue;
                const double inc = Trial(i) - A[0];
                if (best < 0 || inc < increase || increase == 0.0) {
                    best = i;
                    increase = inc;
                }
            }
            if (best < 0 || c <= 0) return;
            const double p = R == 0.0 ? 0.0 : FTail(static_cast<double>(c) * increase / R, 1.0, static_cast<double>(c));
            if (p < stay) return;
            Switch(best, false, p);
            ++c;
        }
    }

    // Drops candidates from the end of the list until one is significant at the stay level.
    void GeneralToSpecific() {
        std::int64_t d = m - k;
        for (std::int64_t i = n - 1; i > forced && d > 0; --i) {
            const double R = Rss(A);
            const double p = R == 0.0 ? 0.0 : FTail((Trial(i) - A[0]) / R * static_cast<double>(d), 1.0, static_cast<double>(d));
            if (p < stay) return;
            Switch(i, false, p);
            ++d;
        }
    }
};

void InstrStwise() {
    const InstructionView p;
    SERIES* dependent = p.ParameterGiven(1) ? p.SeriesNamed(1, false, "Regression") : nullptr;
    const std::span<const Word> card = p.RegressorCard(static_cast<int>(p.OptionInteger(kOptEnt)), true);
    if (!dependent) RaiseErrorHere(Msg::RequiresParameter, "STWISE", "depvar");
    const std::vector<RegressorTerm> candidates = RegressorListTerms(card.data(), static_cast<std::int64_t>(card.size()));

    // Term 0 is the dependent series; the candidates follow in card order.
    const std::int64_t n = static_cast<std::int64_t>(candidates.size()) + 1;
    std::vector<RegressorTerm> terms{{dependent, 0}};
    terms.insert(terms.end(), candidates.begin(), candidates.end());

    RegResults r;
    r.logLikelihood = MissingValue;
    EntryRange& range = r.range;
    RangeCodes codes;
    codes.cluster = p.GivenCode(kCovariance.cluster);
    const RangeValues values = ResolveLinearRange(p, 2, range, dependent, terms.data() + 1, n - 1, kSample, codes);

    Selection s;
    s.n = n;
    s.labels = MakeTermLabels(terms.data(), n, nullptr);
    s.print = p.Switch(kOptPrint);
    {
        const RegressorSource all = TermColumnSource(terms.data(), n, range);
        std::vector<double> packed(static_cast<std::size_t>(n * (n + 1) / 2));
        std::vector<double> row(static_cast<std::size_t>(n));
        s.m = AccumulateCrossProducts(packed.data(), nullptr, all, n, row.data(), range, 0) - p.OptionInteger(kOptDfc);
        s.A.resize(static_cast<std::size_t>(n * n));
        PackedToFull(packed.data(), s.A.data(), n);
        for (std::int64_t i = 0; i < n; ++i) s.diagonal.push_back(s.A[static_cast<std::size_t>(i * n + i)]);
        s.total = s.A[0];
    }
    const int method = p.OptionInteger(kOptMethod) > 0 ? static_cast<int>(p.OptionInteger(kOptMethod)) : kStepwise;
    if (const double* v = p.GivenReal(kOptEnter)) s.enter = *v;
    if (const double* v = p.GivenReal(kOptStay)) s.stay = *v;
    if (method == kStepwise && s.stay < s.enter) s.stay = s.enter;
    s.forced = p.OptionInteger(kOptForce) > 0 ? std::min(p.OptionInteger(kOptForce), n - 1) : 0;
    s.included.assign(static_cast<std::size_t>(n), 0);
    for (std::int64_t i = 1; i < n; ++i) {
        if (i <= s.forced || method == kBackward || method == kGeneralToSpecific) {
            SweepPivot(s.A.data(), n, i);
            s.included[static_cast<std::size_t>(i)] = 1;
            ++s.k;
        }
    }
    if (s.k >= s.m) RaiseErrorHere(Msg::UsableEntriesTooFewForRegressors, "STWISE", s.m, s.k);

    // The selection. Every round of the stepwise method adds a candidate; the bound on the
    // rounds keeps a candidate that goes in and out in turn from looping for ever.
    if (method == kGeneralToSpecific) {
        s.GeneralToSpecific();
    } else {
        for (std::int64_t round = 0; round < 4 * n; ++round) {
            if (method != kBackward && !s.Forward()) break;
            if (method != kForward) s.Backward();
            if (method == kBackward) break;
        }
    }

    // The final regression on the chosen candidates, in card order.
    r.dependent = dependent;
    r.regressors = s.k;
    RegResults::AllocateTemp(r, 0);
    for (std::int64_t i = 1, j = 0; i < n; ++i)
        if (s.included[static_cast<std::size_t>(i)]) r.terms[j++] = terms[static_cast<std::size_t>(i)];
    const std::int64_t k = s.k;
    const RegressorSource source = TermColumnSource(r.terms, k, range);
    const EntryArray<double> y = DependentOverRange(dependent, range);
    EntryArray<double> residuals = NewTempEntryArray<double>(range.start, range.end);
    for (Entry t = range.start; t <= range.end; ++t) residuals[t] = RangeEntryUsable(range, t) ? y[t] : MissingValue;
    double* A = TempDoubles(k * (k + 1) / 2);
    if (k > 0) {
        double* gradient = TempDoubles(k);
        double* row = TempDoubles(k);
        std::int64_t deficient = 0;
        SolveLeastSquaresExtended(A, gradient, r.coefficients, nullptr, source, y, k, row, range, &deficient, residuals);
    }
    const bool robust = p.Switch(kCovariance.robust);
    if (robust && k > 0) {
        ReadCovarianceOptions(p, kCovariance, values.clusters, range, r.covOptions);
        RegressionWork work;
        RegressionWork::Init(work, k, k);
        ResolveTermDataPointers(r.terms, k, work.columns, {}, {});
        work.source = MakeColumnSource(work.columns, k, range);
        work.options = &r.covOptions;
        work.A = A;
        RegressionWork::SandwichCovariance(r.covariance, residuals, nullptr, range, work);
    } else {
        std::memcpy(r.covariance, A, static_cast<std::size_t>(k * (k + 1) / 2) * sizeof(double));
    }
    MakeTermLabels(r.terms, k, r.labels);
    r.flags = kResultLinearFamily;
    r.statisticForm = robust ? 2 : 1;
    r.leastSquares = 1;
    r.hasCovariance = 1;
    r.dfCorrection = p.OptionInteger(kOptDfc);
    r.rankAdjustment = 0;
    r.freeParameters = k + 1;

    const int print = p.Switch(kOptPrint) ? 1 : 0;
    const char* title = p.OptionGiven(kOptTitle) && p.OptionText(kOptTitle) ? p.OptionText(kOptTitle)
                                                                              : "Stepwise Regression";
    auto report = std::make_unique<REGOUT>(print);
    REGOUT::AddHeader(*report, r, print, title, nullptr);
    REGOUT::AddStandardStatistics(*report, r, residuals, y, kStatDependent | kStatResidualSums | kStatObservations | kStatFit);
    // No likelihood is reported for a model chosen by testing.
    r.logLikelihood = MissingValue;
    SetScalarVariable("%LOGL", MissingValue);
    REGOUT::AddDurbinWatson(*report, r, residuals);
    REGOUT::AddCoefficientTable(*report, ResultsCoefficientTable(r, print));
    FinishReport(std::move(report), print);

    RegResults::SetReservedVariables(r, p.Switch(kOptVcv), 0x6F);
    StoreLinearOutputs(r, residuals, p.OutputObject<EQUATION>(kOptDefine, kTypeEquation), p.OutputObject<FRML>(kOptFrml, kTypeFrml),
                       p.SeriesNamed(4, true, "Regression"), p.SeriesNamed(5, true, "Regression"));
}

}  // namespace

std::span<const InstructionRecord> StwiseInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("STWISE", kOptions, kUsage, InstrStwise),
    };
    return kRecords;
}
