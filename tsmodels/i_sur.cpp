// SUR: a system of linear equations estimated jointly. Seemingly unrelated regressions by
// feasible GLS (two-step by default, iterated with ITERS), coefficients shared across
// equations, a fixed residual covariance (CV), and with INSTRUMENTS three-stage least
// squares or linear system GMM (a moment covariance robust to heteroskedasticity, serial
// correlation or clusters, a selection of moments by MASK, given weight matrices); SET
// prepares the system only and CREATE takes the coefficients of the last regression. The normal equations come from cross products of all the system's terms
// formed once before the passes, on the system work area.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/entryrange.h"
#include "core/equation.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/missing.h"
#include "core/model.h"
#include "core/series.h"
#include "language/cards.h"
#include "language/instable.h"
#include "language/optiongroups.h"
#include "language/variables.h"
#include "language/view.h"
#include "numeric/cholesky.h"
#include "numeric/distributions.h"
#include "numeric/machine.h"
#include "numeric/matops.h"
#include "regression/cmomstore.h"
#include "regression/i_instruments.h"
#include "regression/lastreg_equation.h"
#include "regression/linearsetup.h"
#include "regression/optiongroups.h"
#include "regression/panelfit.h"
#include "regression/regout.h"
#include "regression/regresults.h"
#include "regression/regterms.h"
#include "regression/covariance.h"
#include "regression/workarea.h"
#include "regression/sysarea.h"
#include "regression/termlabels.h"
#include "sources/formatio/printf.h"
#include "sources/himemory/himemory.h"
#include "tsmodels/registration.h"

namespace {

const char kUsage[] = "SUR(options) equations start end marker positions";

constexpr OptionDescriptor kOwnOptions[] = {
    {"MODEL", OptionKind::Object, kTypeModel, nullptr, 0},
    {"CV", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
    {"ITERATIONS", OptionKind::Integer, 0, nullptr, 1},
    {"TRACE", OptionKind::Switch, 0, nullptr, 0},
    {"CVCRIT", OptionKind::Real, 0, nullptr, 0},
    {"OPTIMALWEIGHTS", OptionKind::Switch, 0, nullptr, 0},
    {"SECOND", OptionKind::Switch, 0, nullptr, 0},
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
    {"VCV", OptionKind::Switch, 0, nullptr, 0},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
    {"SIGMA", OptionKind::Switch, 0, nullptr, 1},
    {"CVOUT", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
    {"RESIDS", OptionKind::Object, kTypeVectorSeries, nullptr, 0},
    {"COEFFS", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"DFC", OptionKind::Integer, 0, nullptr, 0},
    {"CMOMENT", OptionKind::Switch, 0, nullptr, 0},
    {"SETUP", OptionKind::Switch, 0, nullptr, 0},
    {"CREATE", OptionKind::Switch, 0, nullptr, 0},
    {"UNRAVEL", OptionKind::Switch, 0, nullptr, 0},
    {"ZUMEAN", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"UPDATE", OptionKind::Choice, 0, "NONE ONCE CONTINUOUS", 0},
    {"JROBUST", OptionKind::Choice, 0, "STATISTIC DISTRIBUTION", 0},
    {"EQUATIONS", OptionKind::Object, kTypeVectorInteger, nullptr, 0},
};
constexpr auto kOptions = JoinOptions(kOwnOptions, kSampleGroup, kCovarianceGroup, kSystemInstrumentGroup);
constexpr SampleSlots kSample = SampleOptionSlots(kOptions);
constexpr CovarianceSlots kCovariance = CovarianceOptionSlots(kOptions);
constexpr InstrumentSlots kInstruments = InstrumentOptionSlots(kOptions);
constexpr auto kOptModel = OptionIndex(kOptions, "MODEL");
constexpr auto kOptCv = OptionIndex(kOptions, "CV");
constexpr auto kOptIterations = OptionIndex(kOptions, "ITERATIONS");
constexpr auto kOptTrace = OptionIndex(kOptions, "TRACE");
constexpr auto kOptCvcrit = OptionIndex(kOptions, "CVCRIT");
constexpr auto kOptPrint = OptionIndex(kOptions, "PRINT");
constexpr auto kOptVcv = OptionIndex(kOptions, "VCV");
constexpr auto kOptTitle = OptionIndex(kOptions, "TITLE");
constexpr auto kOptSigma = OptionIndex(kOptions, "SIGMA");
constexpr auto kOptCvout = OptionIndex(kOptions, "CVOUT");
constexpr auto kOptResids = OptionIndex(kOptions, "RESIDS");
constexpr auto kOptCoeffs = OptionIndex(kOptions, "COEFFS");
constexpr auto kOptDfc = OptionIndex(kOptions, "DFC");
constexpr auto kOptSetup = OptionIndex(kOptions, "SETUP");
constexpr auto kOptCreate = OptionIndex(kOptions, "CREATE");
constexpr auto kOptEquations = OptionIndex(kOptions, "EQUATIONS");
constexpr auto kOptCmoment = OptionIndex(kOptions, "CMOMENT");
constexpr auto kOptZumean = OptionIndex(kOptions, "ZUMEAN");
constexpr auto kOptUpdate = OptionIndex(kOptions, "UPDATE");
constexpr auto kOptJrobust = OptionIndex(kOptions, "JROBUST");
constexpr auto kOptOptimal = OptionIndex(kOptions, "OPTIMALWEIGHTS");

constexpr TypeCode kCard[] = {kTypeEquation, kTypeSeriesToWrite, kTypeSeriesToWrite, 0};

std::size_t At(std::int64_t i) { return static_cast<std::size_t>(i); }
struct Slot {
    EQUATION* equation = nullptr;
    SERIES* dependent = nullptr;
    SERIES* residualSeries = nullptr;
    SERIES* coefficientSeries = nullptr;
    std::vector<RegressorTerm> terms;
    std::vector<std::int64_t> variables;  // term-set index of each term
    std::vector<std::int64_t> free;       // free-coefficient index of each term
    std::int64_t dependentVariable = 0;
    EntryArray<double> residuals;
    std::vector<double> coefficients;
};

std::int64_t TermIndex(std::vector<RegressorTerm>& set, SERIES* series, Entry lag) {
    for (std::size_t i = 0; i < set.size(); ++i)
        if (set[i].series == series && set[i].lag == lag) return static_cast<std::int64_t>(i);
    set.push_back({series, lag});
    return static_cast<std::int64_t>(set.size()) - 1;
}

// The derivatives of the residuals at an entry for the scores of the robust covariance:
// minus each regressor at its free index.
struct DerivativeContext {
    const std::vector<Slot>* slots = nullptr;
    const ColumnData* columns = nullptr;
    std::int64_t n = 0;
    std::int64_t F = 0;
};

void DerivativeRow(Entry t, double* D, const void* data) {
    const auto& c = *static_cast<const DerivativeContext*>(data);
    std::fill(D, D + c.n * c.F, 0.0);
    for (std::int64_t i = 0; i < c.n; ++i) {
        const Slot& s = (*c.slots)[At(i)];
        for (std::size_t j = 0; j < s.terms.size(); ++j) D[i + s.free[j] * c.n] -= c.columns[s.variables[j]].At(t);
    }
}

void PrintPass(std::int64_t pass, const std::vector<double>& b) {
    OutputPrintf("\nLinear Systems Estimation, Iteration %ld\n", static_cast<long>(pass));
    OutputPrintf("New Coefficients:\n");
    for (std::size_t j = 0; j < b.size(); ++j) OutputPrintf("%14.6lg%s", b[j], (j + 1) % 5 == 0 ? "\n" : " ");
    OutputPrintf("\n");
}

void InstrSur() {
    const InstructionView p;
    const bool iv = p.Switch(kInstruments.instruments);
    if (iv && InstrumentCount() == 0) RaiseErrorHere(Msg::NoInstrumentsHaveBeenSet);
    // The equations: the members of MODEL, or one card each.
    MODEL* model = p.GivenObject<MODEL>(kOptModel);
    if (p.OptionGiven(kOptModel) && !model) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    if (!model && !p.ParameterGiven(1)) RaiseErrorHere(Msg::RequiresParameter, "SUR", "equations");
    const std::int64_t n = model ? MODEL::Size(model) : p.ParameterInteger(1);
    if (n < 1) RaiseErrorHere(Msg::IntegerValueNotAllowed, "equations", n, ">0");

    // The equations and the term set: each dependent variable, then its terms.
    std::vector<Slot> slots(At(n));
    std::vector<RegressorTerm> set;
    std::int64_t K = 0, smallest = 0, largest = 0;
    MATRIX* resids = p.GivenObject<MATRIX>(kOptResids);
    SERIES** residSeries = resids ? ArrayElementPointers(resids, n, 1) : nullptr;
    for (std::int64_t i = 0; i < n; ++i) {
        Word values[3] = {0, 0, 0};
        TypeCode types[3] = {0, 0, 0};
        Slot& s = slots[At(i)];
        if (model) {
            s.equation = model->members[i].Equation();
            if (!s.equation) RaiseErrorHere(Msg::NeedsModelOfLinearEquations, "SUR");
        } else {
            ReadSupplementaryCardEntry(static_cast<int>(i), kCard, values, types);
            s.equation = types[0] ? reinterpret_cast<EQUATION*>(values[0]) : nullptr;
            if (!s.equation) RaiseErrorHere(Msg::CardNeedsAsItem, "equation", std::int64_t{1});
        }
        EQUATION::CheckDefined(s.equation, false);
        const std::int64_t k = EquationTermCount(s.equation);
        std::vector<SERIES*> series(At(k));
        std::vector<std::int64_t> lags(At(k));
        EquationTermsAsSeries(s.equation, series.data(), lags.data());
        s.dependent = EquationDependent(s.equation);
        if (!s.dependent) RaiseErrorHere(Msg::SeriesNotDefined, EquationName(s.equation), "SUR", std::int64_t{1}, std::int64_t{1});
        s.dependentVariable = TermIndex(set, s.dependent, 0);
        for (std::int64_t j = 0; j < k; ++j) {
            s.terms.push_back({series[At(j)], lags[At(j)]});
            s.variables.push_back(TermIndex(set, series[At(j)], lags[At(j)]));
        }
        s.residualSeries = residSeries ? residSeries[i] : (types[1] ? reinterpret_cast<SERIES*>(values[1]) : nullptr);
        s.coefficientSeries = types[2] ? reinterpret_cast<SERIES*>(values[2]) : nullptr;
        K += k;
        smallest = i == 0 ? k : std::min(smallest, k);
        largest = std::max(largest, k);
    }

    // The range and its mask.
    RegResults r;
    EntryRange& range = r.range;
    p.RangeParameters(2, range);
    const RegressorTerm* instruments = iv ? InstrumentTerms() : nullptr;
    const std::int64_t m = iv ? InstrumentCount() : 0;
    auto forEachSeries = [&](auto&& f) {
        for (const RegressorTerm& t : set) f(t);
        for (std::int64_t j = 0; j < m; ++j) f(instruments[j]);
    };
    forEachSeries([&](const RegressorTerm& t) {
        if (!t.series) RaiseErrorHere(Msg::SeriesNotDefined, "(none)", "SUR", range.start, range.end);
        if (!TrimRangeToSeries(range, t.series, t.lag)) AbandonInstruction();
    });
    if (!ResolveRangeNonEmpty(range)) AbandonInstruction();
    if (!ApplySmplOption(p, kSample, range)) AbandonInstruction();
    ApplySpreadAndWeight(p, kSample, range);
    forEachSeries([&](const RegressorTerm& t) {
        if (!t.series->constant && !MaskMissingEntries(range, t.series, t.lag)) AbandonInstruction();
    });
    // CMOMENT: the cross products come from the stored matrix, over the sample (mask,
    // SPREAD and WEIGHT) it was formed on.
    const bool fromCmom = p.Switch(kOptCmoment) && !iv && !p.Switch(kOptCreate);
    if (fromCmom) {
        if (!(TheCmomStore().defined && TheCmomStore().kept)) RaiseErrorHere(Msg::NoCrossProductMatrixHasBeen);
        range = CmomSampleRange();
    }
    const EntryArray<double> clusters = ClusterValues(p, kCovariance, range);
    const std::int64_t usable = CountRangeEntries(range);
    if (usable <= 0) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);

    // Coefficient sharing: the positions listed after the marker (or by EQUATIONS), or the
    // first positions of the shortest equation.
    const bool sharing = p.ParameterGiven(4) || p.OptionGiven(kOptEquations);
    std::vector<std::int64_t> shared;  // 1-based positions, in increasing order
    if (sharing) {
        if (p.ParameterGiven(5)) {
            for (int i = 5; i <= p.ParameterCount(); ++i)
                if (p.ParameterGiven(i)) shared.push_back(p.ParameterInteger(i));
        } else if (p.OptionGiven(kOptEquations)) {
            auto* list = p.OptionObject<MATRIX>(kOptEquations);
            std::int64_t rows = 0, columns = 0;
            const auto* data = list ? static_cast<const std::int64_t*>(MATRIX::DataAndSize(list, &rows, &columns)) : nullptr;
            if (!data) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, p.OptionObjectName(kOptEquations));
            shared.assign(data, data + rows * std::max<std::int64_t>(columns, 1));
        } else {
            for (std::int64_t q = 1; q <= smallest; ++q) shared.push_back(q);
        }
    }
    std::vector<std::int64_t> sharedIndex(At(largest + 1), -1);
    {
        std::vector<std::int64_t> sorted = shared;
        std::sort(sorted.begin(), sorted.end());
        std::int64_t next = 0;
        for (std::int64_t q : sorted)
            if (q >= 1 && q <= largest && sharedIndex[At(q)] < 0) sharedIndex[At(q)] = next++;
    }
    std::int64_t F = static_cast<std::int64_t>(shared.size());
    for (Slot& s : slots)
        for (std::size_t j = 0; j < s.terms.size(); ++j) {
            const std::int64_t q = static_cast<std::int64_t>(j) + 1;
            s.free.push_back(sharing && sharedIndex[At(q)] >= 0 ? sharedIndex[At(q)] : F++);
        }

    // Set-up only: the counts of the system, and no coefficient or covariance published,
    // as nothing is estimated.
    MATRIX* cvMatrix = p.GivenObject<MATRIX>(kOptCv);
    if (p.OptionGiven(kOptCv) && !cvMatrix) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, p.OptionObjectName(kOptCv));
    if (p.Switch(kOptSetup)) {
        SetScalarVariable("%NREG", K);
        SetScalarVariable("%NFREE", F + (cvMatrix ? 0 : n * (n + 1) / 2));
        SetScalarVariable("%NOBS", usable);
        SetScalarVariable("%NMISS", range.end - range.start + 1 - usable);
        SetShapedMatrixVariable("%BETA", 0, 0, nullptr);
        SetShapedMatrixVariable("%XX", 0, 0, nullptr);
        return;
    }

    // The data and the cross products of the term set.
    const std::int64_t V = static_cast<std::int64_t>(set.size());
    ColumnData* columns = static_cast<ColumnData*>(MemAllocTemp(V, sizeof(ColumnData)));
    for (std::int64_t v = 0; v < V; ++v) new (columns + v) ColumnData();
    ResolveTermDataPointers(set.data(), V, columns, {}, {});
    SystemWork system;
    SystemWork::Init(system, n, F);
    system.variables = V;
    system.moments.assign(At(PackedSize(V)), 0.0);
    std::vector<double> row(At(std::max(V, m) + 1));
    const RegressorSource termSource = MakeColumnSource(columns, V, range);
    if (fromCmom) {
        const CmomStore& store = TheCmomStore();
        std::vector<std::int64_t> index(At(V));
        std::int64_t count = 0;
        for (std::int64_t v = 0; v < V; ++v) {
            if (ExtractCrossProductRow(store.matrix, store.terms.data(), store.d, row.data(), index.data(), count, true,
                                       set[At(v)].series, set[At(v)].lag) < 0)
                RaiseErrorHere(Msg::NotAmongSeriesOfCrossProduct, MakeTermLabels(&set[At(v)], 1, nullptr));
            for (std::int64_t j = 0; j <= v; ++j) system.moments[At(PackedSize(v) + j)] = row[At(j)];
        }
    } else {
        AccumulateCrossProducts(system.moments.data(), nullptr, termSource, V, row.data(), range, 0);
    }
    for (const Slot& s : slots) {
        SystemEquation e;
        e.variables = s.variables;
        e.coefficients = s.free;
        e.dependent = s.dependentVariable;
        system.equations.push_back(e);
    }
    // Instruments: A = (Z'Z)^-1 and Z'X of every term.
    std::vector<double> A, ZX;
    std::int64_t instrumentRank = m;
    if (iv) {
        ColumnData* z = static_cast<ColumnData*>(MemAllocTemp(m, sizeof(ColumnData)));
        for (std::int64_t j = 0; j < m; ++j) new (z + j) ColumnData();
        ResolveTermDataPointers(instruments, m, z, {}, {});
        const RegressorSource zSource = MakeColumnSource(z, m, range);
        A.assign(At(PackedSize(m)), 0.0);
        AccumulateCrossProducts(A.data(), nullptr, zSource, m, row.data(), range, 0);
        long pivot = 0;
        if (FactorInvertPacked(A.data(), static_cast<long>(m), kCholInverse, nullptr, nullptr, &pivot) < m)
            ReportWarning(Msg::CrossProductMatrixSingular, pivot);
        // A given instrument weight: IWMATRIX inverted, or WMATRIX as it is.
        MATRIX* iwm = p.GivenObject<MATRIX>(kInstruments.iwmatrix);
        MATRIX* wma = p.GivenObject<MATRIX>(kInstruments.wmatrix);
        if (iwm || wma) {
            const auto* data = static_cast<const double*>(MATRIX::CheckedData(iwm ? iwm : wma, m, m));
            if (!data) AbandonInstruction();
            std::memcpy(A.data(), data, At(PackedSize(m)) * sizeof(double));
            if (iwm) {
                long pivot = 0;
                instrumentRank = FactorInvertPacked(A.data(), static_cast<long>(m), kCholInverse, nullptr, nullptr, &pivot);
                if (instrumentRank < m) ReportWarning(Msg::CrossProductMatrixSingular, pivot);
            }
        }
        ZX.assign(At(m * V), 0.0);
        std::vector<double> rowX(At(V + 1));
        AccumulateCrossProductsOfTwo(ZX.data(), zSource, m, row.data(), termSource, V, rowX.data(), range);
    }
    // Z'X_i (m x F) and Z'y_i of an equation.
    auto instrumentBlocks = [&](const Slot& s, std::vector<double>& zx, std::vector<double>& zy) {
        zx.assign(At(m * F), 0.0);
        zy.assign(At(m), 0.0);
        for (std::int64_t rz = 0; rz < m; ++rz) {
            for (std::size_t j = 0; j < s.variables.size(); ++j) zx[At(rz + s.free[j] * m)] += ZX[At(rz + s.variables[j] * m)];
            zy[At(rz)] = ZX[At(rz + s.dependentVariable * m)];
        }
    };

    // The moments of the instrument forms: every (equation, instrument) pair, or those
    // MASK marks (an instruments x equations matrix); G the stacked Z'X_i and Zy the
    // stacked Z'y_i over the kept moments.
    MATRIX* maskMatrix = iv ? p.GivenObject<MATRIX>(kInstruments.mask) : nullptr;
    if (iv) {
        const double* mask = nullptr;
        if (p.OptionGiven(kInstruments.mask)) {
            if (!maskMatrix) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, p.OptionObjectName(kInstruments.mask));
            mask = static_cast<const double*>(MATRIX::CheckedData(maskMatrix, m, n));
            if (!mask) AbandonInstruction();
        }
        SystemWork::SelectMoments(system, m, mask);
    }
    const std::vector<MomentPair>& pairs = system.pairs;
    const auto M = static_cast<std::int64_t>(pairs.size());
    std::vector<double> G(At(M * F), 0.0), Zy(At(M), 0.0);
    for (std::int64_t i = 0; i < n && iv; ++i) {
        std::vector<double> zxi, zyi;
        instrumentBlocks(slots[At(i)], zxi, zyi);
        for (std::int64_t q = 0; q < M; ++q) {
            if (pairs[At(q)].equation != i) continue;
            const std::int64_t j = pairs[At(q)].instrument;
            for (std::int64_t f = 0; f < F; ++f) G[At(q + f * M)] = zxi[At(j + f * m)];
            Zy[At(q)] = zyi[At(j)];
        }
    }

    // The covariance options, and with instruments the form of the step: three-stage least
    // squares (the Kronecker weight) unless the moment covariance has lags or clusters, or
    // ZUDEP, CENTER, ZUMEAN, MASK or a given system weight ask for general weights.
    ReadCovarianceOptions(p, kCovariance, clusters, range, r.covOptions);
    const bool center = p.Switch(kCovariance.center);
    MATRIX* zumMatrix = iv ? p.GivenObject<MATRIX>(kOptZumean) : nullptr;
    const double* zum = nullptr;
    if (iv && p.OptionGiven(kOptZumean)) {
        if (!zumMatrix) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, p.OptionObjectName(kOptZumean));
        zum = static_cast<const double*>(MATRIX::CheckedData(zumMatrix, M, 1));
        if (!zum) AbandonInstruction();
    }
    MATRIX* swMatrix = iv ? p.GivenObject<MATRIX>(kInstruments.sw) : nullptr;
    MATRIX* iswMatrix = iv ? p.GivenObject<MATRIX>(kInstruments.isw) : nullptr;
    int variant = r.covOptions.variant == kVariantClustered ? kVariantClustered : kVariantScores;
    if (variant == kVariantScores && !p.Switch(kCovariance.zudep) && !center && !zum && !maskMatrix) variant = 2;
    const bool givenWeight = swMatrix || iswMatrix;
    const bool gmm = iv && (!(variant == 2 && r.covOptions.lags == 0) || givenWeight);
    std::vector<double> W;
    std::int64_t momentRank = M;
    if (givenWeight) {
        const auto* data = static_cast<const double*>(MATRIX::CheckedData(iswMatrix ? iswMatrix : swMatrix, M, M));
        if (!data) AbandonInstruction();
        W.assign(data, data + PackedSize(M));
        if (iswMatrix) momentRank = FactorInvertPacked(W.data(), static_cast<long>(M), kCholInverse, nullptr, nullptr);
    } else if (gmm && usable < M) {
        RaiseErrorHere(Msg::MomentsButOnlyUsableEntries, "SUR", M, usable);
    }
    if (iv && !gmm && p.OptionGiven(kInstruments.iwmatrix)) momentRank = n * instrumentRank;
    int update = static_cast<int>(p.OptionInteger(kOptUpdate));  // 1 never, 2 once, 3 every pass
    if (update <= 0) update = givenWeight ? 1 : (!gmm && cvMatrix) ? 2 : 3;
    // The moment covariance works on rows of moments.
    std::vector<ColumnData> instrumentColumns(At(m));
    if (iv) ResolveTermDataPointers(instruments, m, instrumentColumns.data(), {}, {});
    system.instruments = instrumentColumns.data();
    RegressionWork momentWork;
    if (iv) {
        RegressionWork::InitRowSource(momentWork, M, SystemWork::MomentRow, &system, range, &r.covOptions);
        momentWork.centring = const_cast<double*>(zum);
        if (center) momentWork.meanScore = static_cast<double*>(MemAllocTemp(M > 0 ? M : 1, sizeof(double)));
    }
    auto momentCovariance = [&]() { return SystemWork::MomentCovariance(system, momentWork, variant, center, range); };
    bool haveResiduals = false, haveWeight = givenWeight;
    // The GMM step fits the moment sums to their expected values: Z'y less the entry count
    // times ZUMEAN.
    std::vector<double> ZyTarget = Zy;
    for (std::int64_t q = 0; zum && q < M; ++q) ZyTarget[At(q)] -= static_cast<double>(usable) * zum[q];
    std::vector<double> WG(At(M * F), 0.0);

    // Residual targets, seen by the work area.
    std::vector<EntryArray<double>> residualViews;
    for (Slot& s : slots) {
        s.residuals = NewTempEntryArray<double>(range.start, range.end);
        s.coefficients.assign(s.terms.size(), 0.0);
        residualViews.push_back(s.residuals);
    }
    system.residuals = residualViews.data();
    // Sigma: identity, or CV.
    std::vector<double> sigma(At(PackedSize(n)), 0.0);
    for (std::int64_t i = 0; i < n; ++i) sigma[At(PackedSize(i) + i)] = 1.0;
    if (cvMatrix) {
        const auto* data = static_cast<const double*>(MATRIX::CheckedData(cvMatrix, n, n));
        if (!data) AbandonInstruction();
        std::memcpy(sigma.data(), data, At(PackedSize(n)) * sizeof(double));
    }
    const double* cvcrit = p.OptionGiven(kOptCvcrit) ? p.OptionReal(kOptCvcrit) : nullptr;
    const double criterion = cvcrit && IsValidValue(*cvcrit) ? *cvcrit
                             : PanelSearch().convergenceCriterion ? PanelSearch().convergenceCriterion()
                                                                  : 1e-5;
    const std::int64_t limit = p.OptionInteger(kOptIterations);
    const bool create = p.Switch(kOptCreate);
    std::vector<double> b(At(F), 0.0), previous(At(F), 0.0), H(At(PackedSize(F)), 0.0), g(At(F), 0.0), inverse(At(PackedSize(n)));
    if (create) {
        const RegResults& last = LastRegression();
        if (!(last.flags & kResultCoefficients)) RaiseErrorHere(Msg::NoLastRegression);
        if (last.regressors != F) RaiseErrorHere(Msg::NeedsBothCoeffsAndCovmatOptions, "SUR(CREATE)");
        std::memcpy(b.data(), last.coefficients, At(F) * sizeof(double));
        if (last.hasCovariance) std::memcpy(H.data(), last.covariance, At(PackedSize(F)) * sizeof(double));
    }
    std::int64_t pass = cvMatrix ? 1 : 0, T = 0;
    bool ran = false;
    auto computeResiduals = [&]() {
        std::vector<ColumnData> residualColumns(At(n));
        for (std::int64_t i = 0; i < n; ++i) {
            Slot& s = slots[At(i)];
            for (std::size_t j = 0; j < s.terms.size(); ++j) s.coefficients[j] = b[At(s.free[j])];
            for (Entry t = range.start; t <= range.end; ++t) {
                if (!RangeEntryUsable(range, t)) {
                    s.residuals[t] = MissingValue;
                    continue;
                }
                double v = columns[s.dependentVariable].At(t);
                for (std::size_t j = 0; j < s.terms.size(); ++j) v -= s.coefficients[j] * columns[s.variables[j]].At(t);
                s.residuals[t] = v;
            }
            residualColumns[At(i)].values = s.residuals;
        }
        // The averaged cross products of the residuals (SPREAD and WEIGHT as everywhere).
        const RegressorSource rs = MakeColumnSource(residualColumns.data(), n, range);
        std::vector<double> rrow(At(n + 1));
        T = AccumulateCrossProducts(sigma.data(), nullptr, rs, n, rrow.data(), range, kCrossAverage);
    };
    while (create || pass <= limit) {
        ran = true;
        if (!create) {
            inverse = sigma;
            long pivot = 0;
            if (FactorInvertPacked(inverse.data(), static_cast<long>(n), kCholInverse, nullptr, nullptr, &pivot) < n)
                RaiseErrorHere(Msg::CovarianceMatrixOfEquationsSingular, "SUR", static_cast<std::int64_t>(pivot));
            system.V2 = inverse;
            if (!iv) {
                SystemWork::GlsNormalEquations(system, H.data(), g.data());
            } else if (gmm) {
                // System GMM: W from the moment covariance of the last residuals when the
                // update rule asks for it, else the Kronecker weight of the first pass.
                const bool recompute = update == 3 || (update == 2 && pass == 1);
                if (recompute && pass >= 1 && haveResiduals) {
                    W = momentCovariance();
                    long weightPivot = 0;
                    if (FactorInvertPacked(W.data(), static_cast<long>(M), kCholInverse, nullptr, nullptr, &weightPivot) < M)
                        ReportWarning(Msg::CrossProductMatrixSingular, weightPivot);
                    haveWeight = true;
                } else if (!haveWeight) {
                    W = SystemWork::KroneckerOnMoments(system, inverse, A);
                    haveWeight = true;
                }
                SystemWork::WeightedStepProducts(W, G, ZyTarget.data(), M, F, H.data(), g.data(), WG.data());
            } else {
                // Three-stage least squares: sum over equation pairs of s^ik (Z'X_i)' A (Z'X_k).
                SystemWork::BlockwiseStepProducts(system, A, G, Zy.data(), F, H.data(), g.data());
            }
            long stepPivot = 0;
            if (FactorInvertPacked(H.data(), static_cast<long>(F), kCholInverse, nullptr, nullptr, &stepPivot) < F)
                RaiseErrorHere(Msg::MomentMatrixOfSystemSingular, "SUR", static_cast<std::int64_t>(stepPivot));
            MulPackedVec(H.data(), g.data(), b.data(), static_cast<long>(F));
        }
        computeResiduals();
        haveResiduals = true;
        if (create) break;
        if (p.Switch(kOptTrace)) PrintPass(pass, b);
        if (pass >= 2) {
            double change = 0.0;
            for (std::int64_t j = 0; j < F; ++j) {
                const double d = std::fabs(b[At(j)] - previous[At(j)]);
                change = std::fmax(change, std::fabs(previous[At(j)]) >= 1.0 ? d / std::fabs(previous[At(j)]) : d);
            }
            if (change < criterion) break;
        }
        previous = b;
        ++pass;
    }
    const std::int64_t counter = pass;
    if (!ran) {
        for (Slot& s : slots)
            for (Entry t = range.start; t <= range.end; ++t) s.residuals[t] = MissingValue;
    }

    // The weight of the last step (the Kronecker weight in three-stage least squares) and
    // the moment covariance at the final residuals, for the robust covariance and J.
    const std::vector<double> coefficientInverse = H;
    std::vector<double> finalWeight, S;
    if (iv && ran) {
        finalWeight = gmm ? W : SystemWork::KroneckerOnMoments(system, inverse, A);
        if (!gmm) MulPackedMat(finalWeight.data(), G.data(), WG.data(), static_cast<long>(M), static_cast<long>(F));
        if (p.Switch(kCovariance.robust)) S = momentCovariance();
    }
    // With instruments and ROBUST: P'SP with P = W G H^-1.
    const bool robustIv = iv && ran && !create && p.Switch(kCovariance.robust);
    if (robustIv) SystemWork::CoefficientCovariance(WG, coefficientInverse.data(), S, M, F, H.data());
    // Without instruments: the sandwich of the GLS inverse with the covariance of the
    // scores, by the variant the options select (score products, lag window, clusters).
    const bool robust = !iv && ran && !create &&
                        (p.Switch(kCovariance.robust) || p.GivenReal(kCovariance.lags) || p.OptionGiven(kCovariance.window) ||
                         p.OptionGiven(kCovariance.cluster));
    if (robust) {
        DerivativeContext dc{&slots, columns, n, F};
        system.derivativeRow = DerivativeRow;
        system.derivativeData = &dc;
        SystemWork::EquationCovariance(system, &r.covOptions, range, H.data(), H.data());
    }

    // The J statistic: g'Wg with g the sums of the moments at the final residuals (less
    // the entry count times ZUMEAN) and W the weight of the last step.
    double J = 0.0, jSignificance = 0.0;
    std::int64_t jDegrees = 0;
    if (iv && ran) {
        std::vector<double> gsum(At(M));
        for (std::int64_t q = 0; q < M; ++q) {
            double v = Zy[At(q)];
            for (std::int64_t f = 0; f < F; ++f) v -= G[At(q + f * M)] * b[At(f)];
            gsum[At(q)] = v - (zum ? static_cast<double>(usable) * zum[q] : 0.0);
        }
        J = SystemWork::MomentCriterion(finalWeight, gsum.data(), M);
        jDegrees = momentRank - F;
        jSignificance = jDegrees > 0 ? ChiSquareTail(J, static_cast<double>(jDegrees)) : 0.0;
        // JROBUST: the moment covariance at the final residuals and the inverse of G'WG of
        // the last step; OPTIMALWEIGHTS hands the distribution the coefficient covariance
        // the run formed instead (the robust one with ROBUST).
        const int jrobust = static_cast<int>(p.OptionInteger(kOptJrobust));
        if (jrobust > 0 && jDegrees > 0) {
            if (S.empty()) S = momentCovariance();
            if (jrobust == 1) {
                J = SystemWork::RobustJ(1, finalWeight, G, coefficientInverse.data(), S, gsum.data(), M, F, J);
                jSignificance = ChiSquareTail(J, static_cast<double>(jDegrees));
            } else {
                const double* A = p.Switch(kOptOptimal) ? H.data() : coefficientInverse.data();
                jSignificance = SystemWork::RobustJ(2, finalWeight, G, A, S, gsum.data(), M, F, J);
            }
        }
        if (p.OptionGiven(kInstruments.swout))
            if (auto* swo = p.OptionObject<MATRIX>(kInstruments.swout)) MATRIX::DimensionAndCopy(swo, M, M, finalWeight.data());
    }

    // The results record of the system.
    r.regressors = F;
    RegResults::AllocateTemp(r, 0);
    std::memcpy(r.coefficients, b.data(), At(F) * sizeof(double));
    std::memcpy(r.covariance, H.data(), At(PackedSize(F)) * sizeof(double));
    std::vector<char> labels(At(std::max<std::int64_t>(K, 1) * kTermLabelBytes), 0);
    std::vector<RegressorTerm> allTerms;
    for (const Slot& s : slots) allTerms.insert(allTerms.end(), s.terms.begin(), s.terms.end());
    MakeTermLabels(allTerms.data(), K, labels.data());
    {
        std::int64_t c = 0;
        for (const Slot& s : slots)
            for (std::int64_t f : s.free) {
                std::memcpy(r.labels + f * kTermLabelBytes, labels.data() + c * kTermLabelBytes, kTermLabelBytes);
                ++c;
            }
        for (std::int64_t j = 0; j < F; ++j) r.terms[j] = allTerms[0];
        c = 0;
        for (const Slot& s : slots)
            for (std::int64_t f : s.free) r.terms[f] = allTerms[At(c++)];
    }
    r.flags = kResultLinearFamily;
    r.hasCovariance = 1;
    r.statisticForm = 2;
    r.dfCorrection = p.OptionInteger(kOptDfc);
    r.dependent = slots[0].dependent;
    system.V1 = sigma;
    system.count = T;
    system.fixedCovariance = cvMatrix ? static_cast<const double*>(MATRIX::CheckedData(cvMatrix, n, n)) : nullptr;
    const double logL = iv || !ran ? MissingValue : SystemWork::LogLikelihood(system);
    r.logLikelihood = logL;
    r.jStatistic = J;
    r.jDegrees = static_cast<double>(jDegrees);
    r.jKind = iv && jDegrees > 0 ? 2 : 0;
    r.jSignificance = jSignificance;

    const int print = p.Switch(kOptPrint) ? 1 : 0;
    auto report = std::make_unique<REGOUT>(print);
    const char* title = p.OptionGiven(kOptTitle) && p.OptionText(kOptTitle) && *p.OptionText(kOptTitle)
                            ? p.OptionText(kOptTitle)
                            : "Linear Systems";
    REGOUT::AddHeader(*report, r, print, title, iv ? "System Instrumental Variables" : "Seemingly Unrelated Regressions");
    if (robust || robustIv) REGOUT::AddStdErrorNote(*report, r);
    if (print && counter > 1 && !create) REGOUT::AddCountLine(*report, "Iterations Taken", counter);
    r.usable = usable;
    r.missing = range.end - range.start + 1 - usable;
    REGOUT::AddStandardStatistics(*report, r, EntryArray<double>{}, EntryArray<double>{},
                                  kStatObservations | kStatCompact | kStatJ | kStatLogLikelihood);
    MATRIX* coe = p.GivenObject<MATRIX>(kOptCoeffs);
    double* coeData = coe ? static_cast<double*>(DimensionArray(coe, largest, n)) : nullptr;
    if (coeData) std::fill(coeData, coeData + largest * n, 0.0);
    std::vector<double> stderrs(At(K));
    for (std::int64_t i = 0; i < n; ++i) {
        Slot& s = slots[At(i)];
        const std::int64_t k = static_cast<std::int64_t>(s.terms.size());
        report->AdvanceRow();
        RegResults e = r;
        e.dependent = s.dependent;
        e.regressors = k;
        e.rankAdjustment = -k;
        EntryArray<double> y = NewTempEntryArray<double>(range.start, range.end);
        for (Entry t = range.start; t <= range.end; ++t) y[t] = RangeEntryUsable(range, t) ? columns[s.dependentVariable].At(t) : MissingValue;
        REGOUT::AddStandardStatistics(*report, e, s.residuals, y,
                                      kStatDependent | kStatResidualSums | kStatFit | kStatDurbinWatson | kStatCompact);
        CoefficientTableSpec spec;
        spec.coefficients = s.coefficients.data();
        spec.covariance = r.covariance;
        spec.standardErrors = stderrs.data();
        spec.indexMap = s.free.data();
        std::vector<char> own(At(std::max<std::int64_t>(k, 1) * kTermLabelBytes), 0);
        MakeTermLabels(s.terms.data(), k, own.data());
        spec.labels = own.data();
        spec.dependent = s.dependent;
        spec.count = k;
        spec.degreesOfFreedom = e.degreesOfFreedom;
        spec.statisticForm = 2;
        spec.printFlag = print;
        REGOUT::AddCoefficientTable(*report, spec);
        if (s.coefficientSeries) {
            EntryRange cr;
            cr.start = 1;
            cr.end = k;
            EntryArray<double> out = PrepareSeriesForWriting(s.coefficientSeries, cr);
            for (std::int64_t j = 0; out && j < k; ++j) out[j + 1] = s.coefficients[At(j)];
        }
        for (std::int64_t j = 0; coeData && j < k; ++j) coeData[j + i * largest] = s.coefficients[At(j)];
        if (s.residualSeries) {
            EntryArray<double> out = PrepareSeriesForWriting(s.residualSeries, range);
            for (Entry t = range.start; out && t <= range.end; ++t) out[t] = s.residuals[t];
        }
        std::vector<SERIES*> series;
        std::vector<std::int64_t> lags;
        for (const RegressorTerm& t : s.terms) {
            series.push_back(t.series);
            lags.push_back(t.lag);
        }
        DefineEquationFromParts(s.equation, k, series.data(), lags.data(), s.coefficients.data(), s.dependent,
                                s.residuals.at(range.start), range.start, range.end, e.residualVariance);
    }
    if (print) ShowReport(std::move(report));
    if (p.Switch(kOptVcv)) ShowCovarianceOfCoefficients(r.labels, r.covariance, F, nullptr);
    if (p.Switch(kOptSigma) && print) {
        std::vector<char> names(At(n * kTermLabelBytes), 0);
        for (std::int64_t i = 0; i < n; ++i)
            std::snprintf(names.data() + i * kTermLabelBytes, kTermLabelBytes, "%.16s", EquationName(slots[At(i)].equation));
        std::vector<double> shown = sigma;
        ShowCovarianceMatrix("Covariance\\Correlation Matrix of Residuals", names.data(), shown.data(), n, true);
    }
    if (p.OptionGiven(kOptCvout))
        if (auto* cvo = p.OptionObject<MATRIX>(kOptCvout)) MATRIX::DimensionAndCopy(cvo, n, n, sigma.data());
    r.freeParameters = F + (cvMatrix ? 0 : n * (n + 1) / 2);
    r.rankAdjustment = 0;
    r.degreesOfFreedom = usable - F - r.dfCorrection;
    RegResults::SetReservedVariables(r, false, kPublishCoefficients | kPublishCounts | kPublishMask |
                                                   kPublishStdErrors | kPublishSaveLast);
    std::vector<double> published = sigma;
    SetSigmaAndLogDet(published.data(), n);
    SetScalarVariable("%NVAR", n);
    // The model keeps the residual covariance and the estimation range.
    if (model) {
        MODEL::SetCovarianceFrom(model, sigma.data(), n);
        model->rangeStart = range.start;
        model->rangeEnd = range.end;
    }
}

}  // namespace

std::span<const InstructionRecord> SurInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("SUR", kOptions, kUsage, InstrSur),
    };
    return kRecords;
}
