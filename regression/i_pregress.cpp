// PREGRESS: linear regression on panel data by fixed effects, random effects, first
// differences, between or pooled least squares, each with an instrumental-variables form;
// given or estimated variance components for random effects, the Hausman test, robust
// and clustered covariances, and the estimated effects as series.
#include "regression/registration.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/entryrange.h"
#include "core/equation.h"
#include "core/errors.h"
#include "core/messages_2xx.h"
#include "core/messages_3xx.h"
#include "core/messages_5xx.h"
#include "core/messages_8xx.h"
#include "core/messages_14xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "language/cards.h"
#include "language/instable.h"
#include "language/optiongroups.h"
#include "language/variables.h"
#include "language/view.h"
#include "regression/covariance.h"
#include "regression/i_instruments.h"
#include "regression/lastreg_equation.h"
#include "regression/optiongroups.h"
#include "regression/panelfit.h"
#include "regression/regout.h"
#include "regression/regresults.h"
#include "regression/regterms.h"
#include "regression/termlabels.h"
#include "regression/workarea.h"
#include "sources/himemory/himemory.h"

namespace {

// Fits one panel regression and publishes its results. InstrPregress gathers regressors, dependent
// variable and instruments into a single list of columns, narrows the range until every needed
// value is present, and fills a PanelModel that the chosen estimator reads and updates.
// Coefficients and inverse are then copied to RegResults, which the report, the reserved variables
// and the stored equation draw on. The order matters: the masks must be complete before the range
// is copied to the model, and the fit must be done before PanelRobustCovariance replaces the
// covariance.
const char kUsage[] = "PREGRESS(options) depvar start end residuals coeffs";

constexpr OptionDescriptor kOwnOptions[] = {
    {"ENT", OptionKind::Integer, 0, nullptr, 0},
    {"EQUATION", OptionKind::Object, kTypeEquation, nullptr, 0},
    {"LAS", OptionKind::Switch, 0, nullptr, 0},
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
    {"VCV", OptionKind::Switch, 0, nullptr, 0},
    {"DEFINE", OptionKind::Object, kTypeEquation, nullptr, 0},
    {"FRML", OptionKind::Object, kTypeFrml, nullptr, 0},
    {"BLOCK", OptionKind::Integer, 0, nullptr, 0},
    {"ORGANIZATION", OptionKind::Choice, 0, "INDIVIDUAL TIME", 0},
    {"GROUP", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"EFFECTS", OptionKind::Choice, 0, "INDIV TIME BOTH", 0},
    {"METHOD", OptionKind::Choice, 0, "FIXED RANDOM FD SUR BETWEEN POOLED", 0},
    {"VRANDOM", OptionKind::Real, 0, nullptr, 0},
    {"VINDIV", OptionKind::Real, 0, nullptr, 0},
    {"VTIME", OptionKind::Real, 0, nullptr, 0},
    {"VCOMP", OptionKind::Choice, 0, "WK FB WH SA ML GRE WOO NER", 0},
    {"CORRECTION", OptionKind::Choice, 0, "FULL DEGREES NONE", 0},
    {"UNRAVEL", OptionKind::Switch, 0, nullptr, 0},
    {"DFC", OptionKind::Integer, 0, nullptr, 0},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
    {"INDIV", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"TIME", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"ITERATIONS", OptionKind::Integer, 0, nullptr, 1},
    {"CVCRIT", OptionKind::Real, 0, nullptr, 0},
    {"HAUSMAN", OptionKind::Switch, 0, nullptr, 0},
    {"ABSORB", OptionKind::Choice, 0, "INDIVIDUAL TIME BOTH", 0},
    {"BY", OptionKind::Expression, kTypeReal, nullptr, 0},
};
// Takes the usual covariance options except three, then adds the sample and instrument groups; the
// slot constants below find their positions by name in this joined table.
constexpr auto kOptions = JoinOptions(kOwnOptions, kSmplGroup,
                                      WithoutOptions(kLinearCovarianceGroup, {"DAMP", "ZUDEP", "CENTER"}),
                                      kInstrumentSwitchGroup);
constexpr SampleSlots kSample = SampleOptionSlots(kOptions);
constexpr CovarianceSlots kCovariance = CovarianceOptionSlots(kOptions);
constexpr InstrumentSlots kInstruments = InstrumentOptionSlots(kOptions);
constexpr auto kOptEnt = OptionIndex(kOptions, "ENT");
constexpr auto kOptEquation = OptionIndex(kOptions, "EQUATION");
constexpr auto kOptPrint = OptionIndex(kOptions, "PRINT");
constexpr auto kOptVcv = OptionIndex(kOptions, "VCV");
constexpr auto kOptDefine = OptionIndex(kOptions, "DEFINE");
constexpr auto kOptFrml = OptionIndex(kOptions, "FRML");
constexpr auto kOptBlock = OptionIndex(kOptions, "BLOCK");
constexpr auto kOptOrganization = OptionIndex(kOptions, "ORGANIZATION");
constexpr auto kOptGroup = OptionIndex(kOptions, "GROUP");
constexpr auto kOptEffects = OptionIndex(kOptions, "EFFECTS");
constexpr auto kOptMethod = OptionIndex(kOptions, "METHOD");
constexpr auto kOptVrandom = OptionIndex(kOptions, "VRANDOM");
constexpr auto kOptVindiv = OptionIndex(kOptions, "VINDIV");
constexpr auto kOptVtime = OptionIndex(kOptions, "VTIME");
constexpr auto kOptVcomp = OptionIndex(kOptions, "VCOMP");
constexpr auto kOptCorrection = OptionIndex(kOptions, "CORRECTION");
constexpr auto kOptDfc = OptionIndex(kOptions, "DFC");
constexpr auto kOptTitle = OptionIndex(kOptions, "TITLE");
constexpr auto kOptIndiv = OptionIndex(kOptions, "INDIV");
constexpr auto kOptTime = OptionIndex(kOptions, "TIME");
constexpr auto kOptIterations = OptionIndex(kOptions, "ITERATIONS");
constexpr auto kOptCvcrit = OptionIndex(kOptions, "CVCRIT");
constexpr auto kOptHausman = OptionIndex(kOptions, "HAUSMAN");
constexpr auto kOptBy = OptionIndex(kOptions, "BY");

std::size_t At(std::int64_t i) { return static_cast<std::size_t>(i); }

// Masks every entry at which some term is missing, changing the caller's range. A differenced fit
// also reads the entry before, so a term at lag 0 is checked at lags 0 and 1. Constant series are
// skipped, as they have a value everywhere.
void CheckTerms(EntryRange& range, const RegressorTerm* terms, std::int64_t n, bool differenced) {
    for (std::int64_t i = 0; i < n; ++i) {
        if (!terms[i].series) RaiseErrorHere(Msg::SeriesNotDefined, "(none)", "Regression", range.start, range.end);
        if (terms[i].series->constant) continue;
        if (!MaskMissingEntries(range, terms[i].series, terms[i].lag)) AbandonInstruction();
        if (differenced && !MaskMissingEntries(range, terms[i].series, terms[i].lag + 1)) AbandonInstruction();
    }
}

// Report heading and statistics of one estimator, in a least-squares and an instrumental-variables
// version.
struct MethodInfo {
    const char* name;
    const char* nameIV;
    int flags;
    int flagsIV;
};
constexpr int kFlagsFull = kStatDependent | kStatObservations | kStatResidualSums | kStatFit | kStatLogLikelihood;
// With instruments the J statistic takes the place of the log likelihood.
constexpr int kFlagsFullIV = kStatDependent | kStatObservations | kStatResidualSums | kStatFit | kStatJ;
constexpr int kFlagsShort = kStatDependent | kStatObservations | kStatLogLikelihood;
// Indexed by the METHOD number, which starts at 1 in the order of the option's word list; the
// blank first row fills position 0. A new method has to be added at the same position in both.
const MethodInfo kMethods[] = {
    {"", "", 0, 0},
    {"Fixed Effects", "Fixed Effects-IV", kFlagsFull, kFlagsFullIV},
    {"Random Effects", "Random Effects-IV", kFlagsFull, kFlagsFullIV},
    {"First Difference", "First Difference-IV", kFlagsFull, kFlagsFullIV},
    {"Cross Individual SUR", "Cross Individual SUR", kFlagsShort, kFlagsShort},
    {"Between", "Between-IV", kFlagsShort, kStatDependent | kStatObservations | kStatJ},
    {"Pooled Sample", "Pooled Sample-IV", kFlagsFull, kFlagsFullIV},
};

// Robust covariance of the final fit from its row source (transformed, differenced or
// raw columns), the residuals and the covariance options.
void PanelRobustCovariance(PanelModel& m, RegResults& r, bool random) {
    RegressionWork work;
    ColumnData* cols = m.columns;
    // finalSource names the columns of the last fit: 1 the transformed ones, 2 differences of the
    // raw ones, otherwise the raw ones. The covariance must use the same rows as the coefficients.
    if (m.finalSource == 1) {
        cols = static_cast<ColumnData*>(MemAllocTemp(m.kc, sizeof(ColumnData)));
        // The memory is raw, so each descriptor is constructed in place before its values are set.
        for (std::int64_t c = 0; c < m.kc; ++c) {
            new (cols + c) ColumnData();
            cols[c].values = m.transformed[At(c)];
        }
    }
    const bool differenced = m.finalSource == 2;
    // A copy, so the model's inverse is not exposed to changes through work.A. It has to live
    // until the covariance call returns, because work keeps only a pointer to it.
    std::vector<double> A = m.inverse;
    work.options = &r.covOptions;
    // Without instruments the regressors are on both sides of the sandwich, so the first k columns
    // suffice.
    if (m.instruments.empty()) {
        RegressionWork::Init(work, m.k, m.k);
        for (std::int64_t c = 0; c < m.k; ++c) work.columns[c] = cols[c];
        work.source = PanelColumnSource(m, work.columns, m.k, differenced);
        work.options = &r.covOptions;
        work.A = A.data();
        RegressionWork::SandwichCovariance(r.covariance, m.residuals, nullptr, m.range, work);
    } else {
        // With instruments the work area is sized for j instruments and k regressors. The
        // instrument numbers index the shared column list, while the regressors are read through
        // their own source, sourceX.
        const std::int64_t j = static_cast<std::int64_t>(m.instruments.size());
        RegressionWork::Init(work, j, m.k);
        for (std::int64_t i = 0; i < j; ++i) work.columns[i] = cols[m.instruments[At(i)]];
        RegressionWork::InvertCrossProducts(work, nullptr, nullptr, m.range);
        if (differenced) work.source.element = PanelColumnSource(m, work.columns, j, true).element;
        work.options = &r.covOptions;
        work.A = A.data();
        const RegressorSource sourceX = PanelColumnSource(m, cols, m.k, differenced);
        RegressionWork::InstrumentSandwichCovariance(r.covariance, m.residuals, sourceX, m.range, work, true);
    }
    // The inverse of random effects carries the variance of eta and stands on both sides of the
    // sandwich, so the factor enters squared. sigmaEta is itself a variance: at 2, every element
    // of the packed triangle is divided by 4.
    if (random) {
        const double s2 = m.sigmaEta * m.sigmaEta;
        for (std::int64_t i = 0; i < m.k * (m.k + 1) / 2; ++i) r.covariance[i] /= s2;
    }
}

// Numbered steps lead from the terms to the output. The model m belongs to the estimators and r to
// the reporting; they meet after the switch, where coefficients, covariance and likelihood move
// from m to r.
void InstrPregress() {
    const InstructionView p;
    const bool iv = p.Switch(kInstruments.instruments);
    EQUATION* equation = p.GivenObject<EQUATION>(kOptEquation);
    const int method = p.OptionInteger(kOptMethod) > 0 ? static_cast<int>(p.OptionInteger(kOptMethod)) : kPanelFixed;
    const int kind = p.OptionInteger(kOptEffects) > 0 ? static_cast<int>(p.OptionInteger(kOptEffects)) : kEffectsIndividual;
    if (iv && InstrumentCount() == 0) RaiseErrorHere(Msg::NoInstrumentsHaveBeenSet);

    // 1. Terms: the regressors, the dependent variable, then the instruments not among them.
    RegResults r;
    // Stays missing unless an estimator with a likelihood sets it later.
    r.logLikelihood = MissingValue;
    SERIES* dependent = nullptr;
    std::vector<RegressorTerm> terms;
    if (equation) {
        const std::int64_t n = EquationTermCount(equation);
        if (n < 0) RaiseErrorHere(Msg::EquationNotDefined, EquationName(equation));
        std::vector<SERIES*> series(At(n));
        std::vector<std::int64_t> lags(At(n));
        EquationTermsAsSeries(equation, series.data(), lags.data());
        for (std::int64_t i = 0; i < n; ++i) terms.push_back({series[At(i)], lags[At(i)]});
        // A dependent variable given as a parameter overrides the one in the equation.
        dependent = p.ParameterGiven(1) ? p.SeriesNamed(1, false, "Regression") : EquationDependent(equation);
    } else {
        const std::span<const Word> card = p.RegressorCard(static_cast<int>(p.OptionInteger(kOptEnt)), true);
        const std::int64_t n = CountRegressorList(card.data(), static_cast<std::int64_t>(card.size()));
        if (n < 0) AbandonInstruction();
        terms.resize(At(n));
        ExpandRegressorList(terms.data(), card.data(), static_cast<std::int64_t>(card.size()));
        dependent = p.SeriesNamed(1, false, "Regression");
    }
    if (!dependent) {
        RaiseSyntaxError(Msg::SyntaxError, kUsage);
        throw VoskInterrupt{303};
    }
    const std::int64_t k = static_cast<std::int64_t>(terms.size());
    // The count has to be in r before AllocateTemp, which gets no other size for the coefficient,
    // covariance and term arrays.
    r.regressors = k;
    RegResults::AllocateTemp(r, 0);
    // Copied before the dependent variable is appended, so r.terms holds regressors alone.
    std::copy(terms.begin(), terms.end(), r.terms);
    r.dependent = dependent;
    // The dependent variable is always column k, right after the regressors 0 to k - 1; the code
    // below and the effects at the end rely on that position.
    terms.push_back({dependent, 0});
    PanelModel m;
    m.kind = kind;
    m.k = k;
    if (iv) {
        const RegressorTerm* inst = InstrumentTerms();
        for (std::int64_t i = 0; i < InstrumentCount(); ++i) {
            // An instrument that is also a regressor, with the same series and lag, shares its
            // column. With regressors x1 and x2, the dependent variable in column 2 and
            // instruments x1 and z, the instrument columns are 0 and 3, and there are four columns
            // in all.
            std::int64_t column = -1;
            for (std::int64_t c = 0; c < static_cast<std::int64_t>(terms.size()); ++c)
                if (terms[At(c)].series == inst[i].series && terms[At(c)].lag == inst[i].lag) column = c;
            if (column == k) column = -1;  // the dependent variable is no instrument
            if (column < 0) {
                column = static_cast<std::int64_t>(terms.size());
                terms.push_back(inst[i]);
            }
            m.instruments.push_back(column);
        }
        // Fewer instruments than regressors cannot identify the coefficients, so the run stops
        // before any data are read.
        if (static_cast<std::int64_t>(m.instruments.size()) < k)
            RaiseErrorHere(Msg::RegressorsButOnlyInstruments, k, static_cast<std::int64_t>(m.instruments.size()));
    }
    m.kc = static_cast<std::int64_t>(terms.size());

    // 2. Range and mask.
    EntryRange& range = r.range;
    p.RangeParameters(2, range);
    // Instruments trim the range as well, since the loop covers all columns and not just the
    // regressors.
    for (const RegressorTerm& t : terms) {
        if (!t.series) RaiseErrorHere(Msg::SeriesNotDefined, "(none)", "Regression", range.start, range.end);
        if (!TrimRangeToSeries(range, t.series, t.lag)) AbandonInstruction();
    }
    if (!ResolveRangeNonEmpty(range)) AbandonInstruction();
    if (!ApplySmplOption(p, kSample, range)) AbandonInstruction();
    CheckTerms(range, terms.data(), m.kc, method == kPanelFirstDifference);

    // 3. Panel dimensions.
    EntryArray<double> groupKeys, byKeys;
    // GROUP and BY are evaluated over the range, so it has to be resolved by now.
    if (ExpressionCode* code = p.GivenCode(kOptGroup)) groupKeys = EvaluateOverRange(range, code, kCheckMissing);
    if (ExpressionCode* code = p.GivenCode(kOptBy)) byKeys = EvaluateOverRange(range, code, kCheckMissing);
    const int organise = p.OptionInteger(kOptOrganization) == 2 ? kOrganiseTime : kOrganiseIndividuals;
    if (!SetupPanelDimensions(range, m.dims, groupKeys, byKeys, p.OptionInteger(kOptBlock), p.OptionGiven(kOptBlock),
                              organise, "PREGRESS"))
        AbandonInstruction();
    if (kind != kEffectsIndividual && m.dims.NT <= 0)
        RaiseErrorHere(Msg::Needs, "PREGRESS(EFFECTS=TIME or BOTH)", "periods (BY with GROUP, BLOCK or a panel CALENDAR)");
    if (method == kPanelFirstDifference) {
        // A first difference never spans two individuals.
        AllocRangeMask(range);
        // The first entry of each individual has no predecessor of its own and is dropped: with
        // blocks of ten starting at entry 1, that is entries 1, 11, 21 and so on. Missing
        // predecessors were already masked by CheckTerms through the extra lag.
        for (Entry t = range.start; t <= range.end; ++t)
            if (RangeEntryUsable(range, t) &&
                (t - 1 < range.start || PanelGroupOf(m.dims, 1, t - 1) != PanelGroupOf(m.dims, 1, t)))
                range.mask[t] = 0;
    }
    const EntryArray<double> clusters = ClusterValues(p, kCovariance, range);
    // Counted after the last mask, so a sample emptied by missing values or by differencing is
    // caught here and not inside an estimator.
    if (CountRangeEntries(range) <= 0) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    // The estimators work from this copy; a mask change made to range after this line would not be
    // meant for them.
    m.range = range;

    // 4. Data.
    m.columns = static_cast<ColumnData*>(MemAllocTemp(m.kc, sizeof(ColumnData)));
    for (std::int64_t c = 0; c < m.kc; ++c) new (m.columns + c) ColumnData();
    ResolveTermDataPointers(terms.data(), m.kc, m.columns, {}, {});
    // The model's source spans all columns, dependent variable and instruments included, while
    // r.source below is limited to the k regressors.
    m.raw = MakeColumnSource(m.columns, m.kc, range);
    r.columns = m.columns;
    r.source = MakeColumnSource(m.columns, k, range);
    m.residuals = NewTempEntryArray<double>(range.start, range.end);
    m.dependent = NewTempEntryArray<double>(range.start, range.end);
    EntryArray<double> y = NewTempEntryArray<double>(range.start, range.end);
    // Copies the dependent column so that its group means can be taken; the between estimator's
    // degrees of freedom use those counts later.
    for (Entry t = range.start; t <= range.end; ++t) y[t] = m.columns[k].At(t);
    PanelGroupMeans(y, m.dims, range, m.dependentMeans);
    std::vector<double> row(At(m.kc + 1));
    m.n = 0;
    {
        std::vector<double> xx(At(m.kc * (m.kc + 1) / 2));
        m.n = AccumulateCrossProducts(xx.data(), nullptr, m.raw, m.kc, row.data(), range, 0);
        // In a triangle packed by rows, the leading k by k block is simply its first k(k+1)/2
        // elements. With k = 2, the first three are the cross products of the two regressors.
        m.reference.assign(xx.begin(), xx.begin() + static_cast<std::ptrdiff_t>(k * (k + 1) / 2));
    }
    // Allocated for all columns, so the same filter can later give the effects of the dependent
    // variable and of each regressor.
    EffectsFilterAllocate(m.filter, m.kc, m.dims, kind, EntryArray<double>{}, 0);

    ReadCovarianceOptions(p, kCovariance, clusters, range, r.covOptions);
    // Any one of ROBUST, a window, lags or clusters asks for the sandwich form.
    const bool robust = p.Switch(kCovariance.robust) || p.OptionGiven(kCovariance.window) || p.GivenReal(kCovariance.lags) ||
                        p.OptionGiven(kCovariance.cluster);

    // 5. The estimator.
    const bool hausmanWanted = p.Switch(kOptHausman);
    bool hausman = false;
    switch (method) {
        case kPanelFixed:
            FitWithEffectsFilter(m, 1);
            ComputePanelResiduals(m);
            break;
        case kPanelRandom: {
            const double* vrandom = p.GivenReal(kOptVrandom);
            const int vco = p.OptionInteger(kOptVcomp) > 0 ? static_cast<int>(p.OptionInteger(kOptVcomp)) : 1;
            const int cor = p.OptionInteger(kOptCorrection) > 0 ? static_cast<int>(p.OptionInteger(kOptCorrection)) : 1;
            // The given components count only when VRANDOM is among them and CheckGivenComponents
            // accepts them; otherwise they are estimated by the VCOMP method.
            const bool given = vrandom && CheckGivenComponents(m, vrandom, p.GivenReal(kOptVindiv), p.GivenReal(kOptVtime));
            const auto vcoMethod = static_cast<ComponentMethod>(vco);
            if (!given) EstimateVarianceComponents(m, vcoMethod, static_cast<ComponentCorrection>(cor));
            // The test comes on request, and by default with estimated components unless the
            // method is WH or WOO.
            hausman = hausmanWanted ||
                      (!given && vcoMethod != ComponentMethod::WH && vcoMethod != ComponentMethod::WOO);
            // The contrast needs a fixed-effects fit, which some component methods have already
            // made. If not, it is run here, before FitRandomEffects, so that the random-effects
            // results are the ones left in the model. m.extra is put back because it belongs to
            // the component estimation and counts in the free parameters.
            if (hausman && !m.haveFixed) {
                const std::int64_t extra = m.extra;
                FitWithEffectsFilter(m, 1);
                m.extra = extra;
            }
            FitRandomEffects(m);
            if (hausman) HausmanContrast(m);
            SetScalarVariable("%VRANDOM", m.sigmaEta);
            SetScalarVariable("%VTIME", m.sigmaLambda);
            SetScalarVariable("%VINDIV", m.sigmaMu);
            break;
        }
        case kPanelFirstDifference:
            FitDifferencedOrPooled(m, true);
            break;
        case kPanelBetween:
            // Averages over time are compared unless EFFECTS=TIME, which uses one mean per period;
            // BOTH is treated as individuals.
            FitBetween(m, kind == kEffectsTime ? 2 : 1);
            break;
        case kPanelSur: {
            const SurResult sur = FitCrossIndividualSur(m, p.OptionInteger(kOptIterations), p.GivenReal(kOptCvcrit));
            // The SUR fit may work on a range of its own in m, so the result range is brought into
            // line before anything is reported or stored.
            range = m.range;
            SetShapedMatrixVariable("%SIGMA", sur.individuals, sur.individuals, sur.sigma.data());
            SetScalarVariable("%LOGDET", sur.logDet);
            break;
        }
        default:
            FitDifferencedOrPooled(m, false);
            break;
    }
    std::memcpy(r.coefficients, m.b.data(), At(k) * sizeof(double));
    std::memcpy(r.covariance, m.inverse.data(), m.inverse.size() * sizeof(double));
    // Unscaled covariances: the GLS inverse of random effects, and any robust form.
    const bool unscaled = method == kPanelRandom || method == kPanelSur || robust;
    r.statisticForm = unscaled ? 2 : 1;
    // Comes after the copy above, as it overwrites r.covariance while still reading the model's
    // inverse.
    if (robust) PanelRobustCovariance(m, r, method == kPanelRandom);
    if (iv) {
        r.jStatistic = m.criterion;
        r.jDegrees = static_cast<double>(m.criterionDegrees);
        // With as many instruments as needed and no more, the degrees are 0 and the J statistic is
        // marked as absent.
        r.jKind = m.criterionDegrees != 0 ? -1 : 0;
    }
    r.logLikelihood = method == kPanelRandom || method == kPanelSur ? m.logLikelihood : MissingValue;

    // 6. Results and output. The between estimator's residual degrees of freedom count
    // groups, not entries.
    std::int64_t absorbed = m.absorbed;
    // With 200 entries in 20 individuals, 180 are counted as absorbed; at rank 3 that leaves 200 -
    // 3 - 180 = 17 degrees of freedom, which is 20 groups less 3.
    if (method == kPanelBetween) absorbed = m.n - m.dependentMeans.withData[kind == kEffectsTime ? 1 : 0];
    MakeTermLabels(r.terms, k, r.labels);
    r.flags = kResultLinearFamily;
    r.leastSquares = 0;
    r.hasCovariance = 1;
    r.dfCorrection = p.OptionInteger(kOptDfc);
    // The correction to the k regressors: k plus this adjustment equals rank plus absorbed
    // effects. Collinear regressors lower it, absorbed effects raise it.
    r.rankAdjustment = m.rank + absorbed - k;
    // Also counts m.extra, the parameters estimated beyond coefficients and effects.
    r.freeParameters = m.rank + m.extra + absorbed;
    const MethodInfo& info = kMethods[method];
    // TITLE replaces the method name only when it holds some text; an empty one falls back to the
    // table.
    const char* name = p.OptionGiven(kOptTitle) && p.OptionText(kOptTitle) && *p.OptionText(kOptTitle)
                           ? p.OptionText(kOptTitle)
                           : (iv ? info.nameIV : info.name);
    const int print = p.Switch(kOptPrint) ? 1 : 0;
    auto report = std::make_unique<REGOUT>(print);
    REGOUT::AddHeader(*report, r, print, "Panel Regression", name);
    if (robust) REGOUT::AddStdErrorNote(*report, r);
    // Residual sums are requested for every method, including those whose flags omit them.
    REGOUT::AddStandardStatistics(*report, r, m.residuals, m.dependent, (iv ? info.flagsIV : info.flags) | kStatResidualSums);
    SetScalarVariable("%NGROUP", m.dims.NI);
    if (method == kPanelRandom && print) {
        // The components are held as variances, so the square root is printed, while %VRANDOM,
        // %VINDIV and %VTIME receive the variances.
        REGOUT::AddStatLine(*report, "S.D. (eta_it)", std::sqrt(m.sigmaEta), 0);
        if (kind != kEffectsTime) REGOUT::AddStatLine(*report, "S.D. (mu_i)", std::sqrt(m.sigmaMu), 0);
        if (kind != kEffectsIndividual) REGOUT::AddStatLine(*report, "S.D. (lambda_t)", std::sqrt(m.sigmaLambda), 0);
    }
    if (hausman && m.hausmanDegrees > 0) REGOUT::AddHausmanTest(*report, m.hausman, m.hausmanDegrees);
    REGOUT::AddCoefficientTable(*report, ResultsCoefficientTable(r, print));
    if (print) ShowReport(std::move(report));
    RegResults::SetReservedVariables(r, p.Switch(kOptVcv), kPublishStandard);
    // Without DEFINE the results go back into the equation that was estimated, if there was one.
    EQUATION* target = p.OptionGiven(kOptDefine) ? p.OutputObject<EQUATION>(kOptDefine, kTypeEquation) : equation;
    StoreLinearOutputs(r, m.residuals, target, p.OutputObject<FRML>(kOptFrml, kTypeFrml),
                       p.SeriesNamed(4, true, "Regression"), p.SeriesNamed(5, true, "Regression"));

    // 7. The estimated effects, at every entry of the range.
    if (method == kPanelFixed || method == kPanelRandom) {
        const EffectsFilter& f = m.filter;
        // An estimated effect is the dependent variable's effect less the coefficients times those
        // of the regressors. With an effect of 10 in column k and one regressor with coefficient 2
        // and effect 3, it is 10 - 2*3 = 4. This works because the filter was allocated for all
        // columns.
        auto effect = [&](std::int64_t e) {
            double v = f.Effect(k, e);
            for (std::int64_t j = 0; j < k; ++j) v -= m.b[At(j)] * f.Effect(j, e);
            return v;
        };
        // Written only when the model has individual effects; under EFFECTS=TIME the option is
        // passed over. The TIME series below mirrors this.
        if (SERIES* s = kind != kEffectsTime ? p.OutputSeriesOption(kOptIndiv) : nullptr) {
            EntryArray<double> out = PrepareSeriesForWriting(s, range);
            for (Entry t = range.start; out && t <= range.end; ++t) {
                const std::int64_t g = f.IndividualEffect(t);
                // Effect numbers run from 0 to f.m - 1; an entry whose number falls outside gets a
                // missing value.
                out[t] = g >= 0 && g < f.m ? effect(g) : MissingValue;
            }
        }
        if (SERIES* s = kind != kEffectsIndividual ? p.OutputSeriesOption(kOptTime) : nullptr) {
            EntryArray<double> out = PrepareSeriesForWriting(s, range);
            for (Entry t = range.start; out && t <= range.end; ++t) {
                const std::int64_t e = f.TimeEffect(t);
                out[t] = e >= 0 && e < f.m ? effect(e) : MissingValue;
            }
        }
    }
}

}  // namespace

// The span points into a static table and so remains valid for the caller.
std::span<const InstructionRecord> PanelRegressionInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("PREGRESS", kOptions, kUsage, InstrPregress),
    };
    return kRecords;
}
