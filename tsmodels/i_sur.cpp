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
#include "core/messages_4xx.h"
#include "core/messages_5xx.h"
#include "core/messages_6xx.h"
#include "core/messages_7xx.h"
#include "core/messages_13xx.h"
#include "core/messages_14xx.h"
#include "core/messages_15xx.h"
#include "core/messages_19xx.h"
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

// What the stages of one SUR share.
struct SurRun {
    bool iv = false;
    MODEL* model = nullptr;
    std::int64_t n = 0;  // equations
    std::vector<Slot> slots;
    std::vector<RegressorTerm> set;  // the term set: every dependent variable and term once
    std::int64_t K = 0, smallest = 0, largest = 0;
    RegResults r;  // r.range is the range and its mask
    const RegressorTerm* instruments = nullptr;
    std::int64_t m = 0;  // instruments
    bool fromCmom = false;
    EntryArray<double> clusters;
    std::int64_t usable = 0;
    std::int64_t F = 0;  // free coefficients
    MATRIX* cvMatrix = nullptr;
    // The data of the term set and the system work area on its cross products.
    std::int64_t V = 0;
    ColumnData* columns = nullptr;
    SystemWork system;
    std::vector<double> row;
    RegressorSource termSource;
    // Instruments: A = (Z'Z)^-1 (or the given weight), Z'X, the kept moments and their
    // stacked Z'X_i (G) and Z'y_i (Zy).
    std::vector<double> A, ZX;
    std::int64_t instrumentRank = 0;
    MATRIX* maskMatrix = nullptr;
    std::int64_t M = 0;
    std::vector<double> G, Zy;
    // The form of the step and of the moment covariance.
    bool center = false;
    const double* zum = nullptr;
    int variant = 0;
    bool givenWeight = false;
    bool gmm = false;
    std::vector<double> W;
    std::int64_t momentRank = 0;
    int update = 0;  // 1 never, 2 once, 3 every pass
    std::vector<ColumnData> instrumentColumns;
    RegressionWork momentWork;
    bool haveResiduals = false, haveWeight = false;
    std::vector<double> ZyTarget, WG;
    // The passes.
    std::vector<EntryArray<double>> residualViews;
    std::vector<double> sigma;
    double criterion = 0.0;
    std::int64_t limit = 0;
    bool create = false;
    std::vector<double> b, previous, H, g, inverse;
    std::int64_t pass = 0, T = 0, counter = 0;
    bool ran = false;
    // The covariance, J and the report.
    std::vector<double> coefficientInverse, finalWeight, S;
    bool robustIv = false, robust = false;
    double J = 0.0, jSignificance = 0.0;
    std::int64_t jDegrees = 0;
    int print = 0;
};

// The moment covariance at the residuals of the last pass.
std::vector<double> SurMomentCovariance(SurRun& run) {
    return SystemWork::MomentCovariance(run.system, run.momentWork, run.variant, run.center, run.r.range);
}

// The equations and the term set: the members of MODEL, or one card each; each dependent
// variable, then its terms.
void ReadSurEquations(const InstructionView& p, SurRun& run) {
    run.model = p.GivenObject<MODEL>(kOptModel);
    if (p.OptionGiven(kOptModel) && !run.model) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    if (!run.model && !p.ParameterGiven(1)) RaiseErrorHere(Msg::RequiresParameter, "SUR", "equations");
    run.n = run.model ? MODEL::Size(run.model) : p.ParameterInteger(1);
    if (run.n < 1) RaiseErrorHere(Msg::IntegerValueNotAllowed, "equations", run.n, ">0");

    run.slots.resize(At(run.n));
    MATRIX* resids = p.GivenObject<MATRIX>(kOptResids);
    SERIES** residSeries = resids ? ArrayElementPointers(resids, run.n, 1) : nullptr;
    for (std::int64_t i = 0; i < run.n; ++i) {
        Word values[3] = {0, 0, 0};
        TypeCode types[3] = {0, 0, 0};
        Slot& s = run.slots[At(i)];
        if (run.model) {
            s.equation = run.model->members[i].Equation();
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
        s.dependentVariable = TermIndex(run.set, s.dependent, 0);
        for (std::int64_t j = 0; j < k; ++j) {
            s.terms.push_back({series[At(j)], lags[At(j)]});
            s.variables.push_back(TermIndex(run.set, series[At(j)], lags[At(j)]));
        }
        s.residualSeries = residSeries ? residSeries[i] : (types[1] ? reinterpret_cast<SERIES*>(values[1]) : nullptr);
        s.coefficientSeries = types[2] ? reinterpret_cast<SERIES*>(values[2]) : nullptr;
        run.K += k;
        run.smallest = i == 0 ? k : std::min(run.smallest, k);
        run.largest = std::max(run.largest, k);
    }
}

// The range and its mask: the terms and instruments, SMPL, SPREAD and WEIGHT, or the sample
// of the stored cross products.
void SurRange(const InstructionView& p, SurRun& run) {
    EntryRange& range = run.r.range;
    p.RangeParameters(2, range);
    run.instruments = run.iv ? InstrumentTerms() : nullptr;
    run.m = run.iv ? InstrumentCount() : 0;
    auto forEachSeries = [&](auto&& f) {
        for (const RegressorTerm& t : run.set) f(t);
        for (std::int64_t j = 0; j < run.m; ++j) f(run.instruments[j]);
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
    run.fromCmom = p.Switch(kOptCmoment) && !run.iv && !p.Switch(kOptCreate);
    if (run.fromCmom) {
        if (!(TheCmomStore().defined && TheCmomStore().kept)) RaiseErrorHere(Msg::NoCrossProductMatrixHasBeen);
        range = CmomSampleRange();
    }
    run.clusters = ClusterValues(p, kCovariance, range);
    run.usable = CountRangeEntries(range);
    if (run.usable <= 0) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
}

// Coefficient sharing: the positions listed after the marker (or by EQUATIONS), or the
// first positions of the shortest equation; then the free-coefficient index of every term.
void ShareSurCoefficients(const InstructionView& p, SurRun& run) {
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
            for (std::int64_t q = 1; q <= run.smallest; ++q) shared.push_back(q);
        }
    }
    std::vector<std::int64_t> sharedIndex(At(run.largest + 1), -1);
    {
        std::vector<std::int64_t> sorted = shared;
        std::sort(sorted.begin(), sorted.end());
        std::int64_t next = 0;
        for (std::int64_t q : sorted)
            if (q >= 1 && q <= run.largest && sharedIndex[At(q)] < 0) sharedIndex[At(q)] = next++;
    }
    run.F = static_cast<std::int64_t>(shared.size());
    for (Slot& s : run.slots)
        for (std::size_t j = 0; j < s.terms.size(); ++j) {
            const std::int64_t q = static_cast<std::int64_t>(j) + 1;
            s.free.push_back(sharing && sharedIndex[At(q)] >= 0 ? sharedIndex[At(q)] : run.F++);
        }
}

// Set-up only: the counts of the system, and no coefficient or covariance published, as
// nothing is estimated.
void PublishSurSetup(SurRun& run) {
    EntryRange& range = run.r.range;
    SetScalarVariable("%NREG", run.K);
    SetScalarVariable("%NFREE", run.F + (run.cvMatrix ? 0 : run.n * (run.n + 1) / 2));
    SetScalarVariable("%NOBS", run.usable);
    SetScalarVariable("%NMISS", range.end - range.start + 1 - run.usable);
    SetShapedMatrixVariable("%BETA", 0, 0, nullptr);
    SetShapedMatrixVariable("%XX", 0, 0, nullptr);
}

// The data and the cross products of the term set.
void SurCrossProducts(SurRun& run) {
    EntryRange& range = run.r.range;
    run.V = static_cast<std::int64_t>(run.set.size());
    run.columns = static_cast<ColumnData*>(MemAllocTemp(run.V, sizeof(ColumnData)));
    for (std::int64_t v = 0; v < run.V; ++v) new (run.columns + v) ColumnData();
    ResolveTermDataPointers(run.set.data(), run.V, run.columns, {}, {});
    SystemWork::Init(run.system, run.n, run.F);
    run.system.variables = run.V;
    run.system.moments.assign(At(PackedSize(run.V)), 0.0);
    run.row.resize(At(std::max(run.V, run.m) + 1));
    run.termSource = MakeColumnSource(run.columns, run.V, range);
    if (run.fromCmom) {
        const CmomStore& store = TheCmomStore();
        std::vector<std::int64_t> index(At(run.V));
        std::int64_t count = 0;
        for (std::int64_t v = 0; v < run.V; ++v) {
            if (ExtractCrossProductRow(store.matrix, store.terms.data(), store.d, run.row.data(), index.data(), count, true,
                                       run.set[At(v)].series, run.set[At(v)].lag) < 0)
                RaiseErrorHere(Msg::NotAmongSeriesOfCrossProduct, MakeTermLabels(&run.set[At(v)], 1, nullptr));
            for (std::int64_t j = 0; j <= v; ++j) run.system.moments[At(PackedSize(v) + j)] = run.row[At(j)];
        }
    } else {
        AccumulateCrossProducts(run.system.moments.data(), nullptr, run.termSource, run.V, run.row.data(), range, 0);
    }
    for (const Slot& s : run.slots) {
        SystemEquation e;
        e.variables = s.variables;
        e.coefficients = s.free;
        e.dependent = s.dependentVariable;
        run.system.equations.push_back(e);
    }
}

// Instruments: A = (Z'Z)^-1 and Z'X of every term, and the moments of the instrument forms.
void SurInstrumentMoments(const InstructionView& p, SurRun& run) {
    EntryRange& range = run.r.range;
    run.instrumentRank = run.m;
    if (run.iv) {
        ColumnData* z = static_cast<ColumnData*>(MemAllocTemp(run.m, sizeof(ColumnData)));
        for (std::int64_t j = 0; j < run.m; ++j) new (z + j) ColumnData();
        ResolveTermDataPointers(run.instruments, run.m, z, {}, {});
        const RegressorSource zSource = MakeColumnSource(z, run.m, range);
        run.A.assign(At(PackedSize(run.m)), 0.0);
        AccumulateCrossProducts(run.A.data(), nullptr, zSource, run.m, run.row.data(), range, 0);
        long pivot = 0;
        if (FactorInvertPacked(run.A.data(), static_cast<long>(run.m), kCholInverse, nullptr, nullptr, &pivot) < run.m)
            ReportWarning(Msg::CrossProductMatrixSingular, pivot);
        // A given instrument weight: IWMATRIX inverted, or WMATRIX as it is.
        MATRIX* iwm = p.GivenObject<MATRIX>(kInstruments.iwmatrix);
        MATRIX* wma = p.GivenObject<MATRIX>(kInstruments.wmatrix);
        if (iwm || wma) {
            const auto* data = static_cast<const double*>(MATRIX::CheckedData(iwm ? iwm : wma, run.m, run.m));
            if (!data) AbandonInstruction();
            std::memcpy(run.A.data(), data, At(PackedSize(run.m)) * sizeof(double));
            if (iwm) {
                long pivot = 0;
                run.instrumentRank = FactorInvertPacked(run.A.data(), static_cast<long>(run.m), kCholInverse, nullptr, nullptr, &pivot);
                if (run.instrumentRank < run.m) ReportWarning(Msg::CrossProductMatrixSingular, pivot);
            }
        }
        run.ZX.assign(At(run.m * run.V), 0.0);
        std::vector<double> rowX(At(run.V + 1));
        AccumulateCrossProductsOfTwo(run.ZX.data(), zSource, run.m, run.row.data(), run.termSource, run.V, rowX.data(), range);
    }
    // Z'X_i (m x F) and Z'y_i of an equation.
    auto instrumentBlocks = [&](const Slot& s, std::vector<double>& zx, std::vector<double>& zy) {
        zx.assign(At(run.m * run.F), 0.0);
        zy.assign(At(run.m), 0.0);
        for (std::int64_t rz = 0; rz < run.m; ++rz) {
            for (std::size_t j = 0; j < s.variables.size(); ++j) zx[At(rz + s.free[j] * run.m)] += run.ZX[At(rz + s.variables[j] * run.m)];
            zy[At(rz)] = run.ZX[At(rz + s.dependentVariable * run.m)];
        }
    };

    // The moments of the instrument forms: every (equation, instrument) pair, or those
    // MASK marks (an instruments x equations matrix); G the stacked Z'X_i and Zy the
    // stacked Z'y_i over the kept moments.
    run.maskMatrix = run.iv ? p.GivenObject<MATRIX>(kInstruments.mask) : nullptr;
    if (run.iv) {
        const double* mask = nullptr;
        if (p.OptionGiven(kInstruments.mask)) {
            if (!run.maskMatrix) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, p.OptionObjectName(kInstruments.mask));
            mask = static_cast<const double*>(MATRIX::CheckedData(run.maskMatrix, run.m, run.n));
            if (!mask) AbandonInstruction();
        }
        SystemWork::SelectMoments(run.system, run.m, mask);
    }
    const std::vector<MomentPair>& pairs = run.system.pairs;
    run.M = static_cast<std::int64_t>(pairs.size());
    run.G.assign(At(run.M * run.F), 0.0);
    run.Zy.assign(At(run.M), 0.0);
    for (std::int64_t i = 0; i < run.n && run.iv; ++i) {
        std::vector<double> zxi, zyi;
        instrumentBlocks(run.slots[At(i)], zxi, zyi);
        for (std::int64_t q = 0; q < run.M; ++q) {
            if (pairs[At(q)].equation != i) continue;
            const std::int64_t j = pairs[At(q)].instrument;
            for (std::int64_t f = 0; f < run.F; ++f) run.G[At(q + f * run.M)] = zxi[At(j + f * run.m)];
            run.Zy[At(q)] = zyi[At(j)];
        }
    }
}

// The covariance options, and with instruments the form of the step: three-stage least
// squares (the Kronecker weight) unless the moment covariance has lags or clusters, or
// ZUDEP, CENTER, ZUMEAN, MASK or a given system weight ask for general weights.
void SurWeightForm(const InstructionView& p, SurRun& run) {
    EntryRange& range = run.r.range;
    ReadCovarianceOptions(p, kCovariance, run.clusters, range, run.r.covOptions);
    run.center = p.Switch(kCovariance.center);
    MATRIX* zumMatrix = run.iv ? p.GivenObject<MATRIX>(kOptZumean) : nullptr;
    if (run.iv && p.OptionGiven(kOptZumean)) {
        if (!zumMatrix) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, p.OptionObjectName(kOptZumean));
        run.zum = static_cast<const double*>(MATRIX::CheckedData(zumMatrix, run.M, 1));
        if (!run.zum) AbandonInstruction();
    }
    MATRIX* swMatrix = run.iv ? p.GivenObject<MATRIX>(kInstruments.sw) : nullptr;
    MATRIX* iswMatrix = run.iv ? p.GivenObject<MATRIX>(kInstruments.isw) : nullptr;
    run.variant = run.r.covOptions.variant == kVariantClustered ? kVariantClustered : kVariantScores;
    if (run.variant == kVariantScores && !p.Switch(kCovariance.zudep) && !run.center && !run.zum && !run.maskMatrix) run.variant = 2;
    run.givenWeight = swMatrix || iswMatrix;
    run.gmm = run.iv && (!(run.variant == 2 && run.r.covOptions.lags == 0) || run.givenWeight);
    run.momentRank = run.M;
    if (run.givenWeight) {
        const auto* data = static_cast<const double*>(MATRIX::CheckedData(iswMatrix ? iswMatrix : swMatrix, run.M, run.M));
        if (!data) AbandonInstruction();
        run.W.assign(data, data + PackedSize(run.M));
        if (iswMatrix) run.momentRank = FactorInvertPacked(run.W.data(), static_cast<long>(run.M), kCholInverse, nullptr, nullptr);
    } else if (run.gmm && run.usable < run.M) {
        RaiseErrorHere(Msg::MomentsButOnlyUsableEntries, "SUR", run.M, run.usable);
    }
    if (run.iv && !run.gmm && p.OptionGiven(kInstruments.iwmatrix)) run.momentRank = run.n * run.instrumentRank;
    run.update = static_cast<int>(p.OptionInteger(kOptUpdate));  // 1 never, 2 once, 3 every pass
    if (run.update <= 0) run.update = run.givenWeight ? 1 : (!run.gmm && run.cvMatrix) ? 2 : 3;
    // The moment covariance works on rows of moments.
    run.instrumentColumns.resize(At(run.m));
    if (run.iv) ResolveTermDataPointers(run.instruments, run.m, run.instrumentColumns.data(), {}, {});
    run.system.instruments = run.instrumentColumns.data();
    if (run.iv) {
        RegressionWork::InitRowSource(run.momentWork, run.M, SystemWork::MomentRow, &run.system, range, &run.r.covOptions);
        run.momentWork.centring = const_cast<double*>(run.zum);
        if (run.center) run.momentWork.meanScore = static_cast<double*>(MemAllocTemp(run.M > 0 ? run.M : 1, sizeof(double)));
    }
    run.haveWeight = run.givenWeight;
    // The GMM step fits the moment sums to their expected values: Z'y less the entry count
    // times ZUMEAN.
    run.ZyTarget = run.Zy;
    for (std::int64_t q = 0; run.zum && q < run.M; ++q) run.ZyTarget[At(q)] -= static_cast<double>(run.usable) * run.zum[q];
    run.WG.assign(At(run.M * run.F), 0.0);
}

// Residual targets, seen by the work area; Sigma (identity, or CV), the convergence rule and,
// for CREATE, the coefficients of the last regression.
void SurStartValues(const InstructionView& p, SurRun& run) {
    EntryRange& range = run.r.range;
    for (Slot& s : run.slots) {
        s.residuals = NewTempEntryArray<double>(range.start, range.end);
        s.coefficients.assign(s.terms.size(), 0.0);
        run.residualViews.push_back(s.residuals);
    }
    run.system.residuals = run.residualViews.data();
    // Sigma: identity, or CV.
    run.sigma.assign(At(PackedSize(run.n)), 0.0);
    for (std::int64_t i = 0; i < run.n; ++i) run.sigma[At(PackedSize(i) + i)] = 1.0;
    if (run.cvMatrix) {
        const auto* data = static_cast<const double*>(MATRIX::CheckedData(run.cvMatrix, run.n, run.n));
        if (!data) AbandonInstruction();
        std::memcpy(run.sigma.data(), data, At(PackedSize(run.n)) * sizeof(double));
    }
    const double* cvcrit = p.OptionGiven(kOptCvcrit) ? p.OptionReal(kOptCvcrit) : nullptr;
    run.criterion = cvcrit && IsValidValue(*cvcrit) ? *cvcrit
                             : PanelSearch().convergenceCriterion ? PanelSearch().convergenceCriterion()
                                                                  : 1e-5;
    run.limit = p.OptionInteger(kOptIterations);
    run.create = p.Switch(kOptCreate);
    run.b.assign(At(run.F), 0.0);
    run.previous.assign(At(run.F), 0.0);
    run.H.assign(At(PackedSize(run.F)), 0.0);
    run.g.assign(At(run.F), 0.0);
    run.inverse.resize(At(PackedSize(run.n)));
    if (run.create) {
        const RegResults& last = LastRegression();
        if (!(last.flags & kResultCoefficients)) RaiseErrorHere(Msg::NoLastRegression);
        if (last.regressors != run.F) RaiseErrorHere(Msg::NeedsBothCoeffsAndCovmatOptions, "SUR(CREATE)");
        std::memcpy(run.b.data(), last.coefficients, At(run.F) * sizeof(double));
        if (last.hasCovariance) std::memcpy(run.H.data(), last.covariance, At(PackedSize(run.F)) * sizeof(double));
    }
}

// The residuals at the coefficients b and their averaged cross products into Sigma.
void SurResiduals(SurRun& run) {
    EntryRange& range = run.r.range;
    std::vector<ColumnData> residualColumns(At(run.n));
    for (std::int64_t i = 0; i < run.n; ++i) {
        Slot& s = run.slots[At(i)];
        for (std::size_t j = 0; j < s.terms.size(); ++j) s.coefficients[j] = run.b[At(s.free[j])];
        for (Entry t = range.start; t <= range.end; ++t) {
            if (!RangeEntryUsable(range, t)) {
                s.residuals[t] = MissingValue;
                continue;
            }
            double v = run.columns[s.dependentVariable].At(t);
            for (std::size_t j = 0; j < s.terms.size(); ++j) v -= s.coefficients[j] * run.columns[s.variables[j]].At(t);
            s.residuals[t] = v;
        }
        residualColumns[At(i)].values = s.residuals;
    }
    // The averaged cross products of the residuals (SPREAD and WEIGHT as everywhere).
    const RegressorSource rs = MakeColumnSource(residualColumns.data(), run.n, range);
    std::vector<double> rrow(At(run.n + 1));
    run.T = AccumulateCrossProducts(run.sigma.data(), nullptr, rs, run.n, rrow.data(), range, kCrossAverage);
}

// The passes: GLS, three-stage least squares or system GMM steps until the coefficients
// settle, the iteration limit, or once only for CREATE.
void IterateSur(const InstructionView& p, SurRun& run) {
    EntryRange& range = run.r.range;
    run.pass = run.cvMatrix ? 1 : 0;
    while (run.create || run.pass <= run.limit) {
        run.ran = true;
        if (!run.create) {
            run.inverse = run.sigma;
            long pivot = 0;
            if (FactorInvertPacked(run.inverse.data(), static_cast<long>(run.n), kCholInverse, nullptr, nullptr, &pivot) < run.n)
                RaiseErrorHere(Msg::CovarianceMatrixOfEquationsSingular, "SUR", static_cast<std::int64_t>(pivot));
            run.system.V2 = run.inverse;
            if (!run.iv) {
                SystemWork::GlsNormalEquations(run.system, run.H.data(), run.g.data());
            } else if (run.gmm) {
                // System GMM: W from the moment covariance of the last residuals when the
                // update rule asks for it, else the Kronecker weight of the first pass.
                const bool recompute = run.update == 3 || (run.update == 2 && run.pass == 1);
                if (recompute && run.pass >= 1 && run.haveResiduals) {
                    run.W = SurMomentCovariance(run);
                    long weightPivot = 0;
                    if (FactorInvertPacked(run.W.data(), static_cast<long>(run.M), kCholInverse, nullptr, nullptr, &weightPivot) < run.M)
                        ReportWarning(Msg::CrossProductMatrixSingular, weightPivot);
                    run.haveWeight = true;
                } else if (!run.haveWeight) {
                    run.W = SystemWork::KroneckerOnMoments(run.system, run.inverse, run.A);
                    run.haveWeight = true;
                }
                SystemWork::WeightedStepProducts(run.W, run.G, run.ZyTarget.data(), run.M, run.F, run.H.data(), run.g.data(), run.WG.data());
            } else {
                // Three-stage least squares: sum over equation pairs of s^ik (Z'X_i)' A (Z'X_k).
                SystemWork::BlockwiseStepProducts(run.system, run.A, run.G, run.Zy.data(), run.F, run.H.data(), run.g.data());
            }
            long stepPivot = 0;
            if (FactorInvertPacked(run.H.data(), static_cast<long>(run.F), kCholInverse, nullptr, nullptr, &stepPivot) < run.F)
                RaiseErrorHere(Msg::MomentMatrixOfSystemSingular, "SUR", static_cast<std::int64_t>(stepPivot));
            MulPackedVec(run.H.data(), run.g.data(), run.b.data(), static_cast<long>(run.F));
        }
        SurResiduals(run);
        run.haveResiduals = true;
        if (run.create) break;
        if (p.Switch(kOptTrace)) PrintPass(run.pass, run.b);
        if (run.pass >= 2) {
            double change = 0.0;
            for (std::int64_t j = 0; j < run.F; ++j) {
                const double d = std::fabs(run.b[At(j)] - run.previous[At(j)]);
                change = std::fmax(change, std::fabs(run.previous[At(j)]) >= 1.0 ? d / std::fabs(run.previous[At(j)]) : d);
            }
            if (change < run.criterion) break;
        }
        run.previous = run.b;
        ++run.pass;
    }
    run.counter = run.pass;
    if (!run.ran) {
        for (Slot& s : run.slots)
            for (Entry t = range.start; t <= range.end; ++t) s.residuals[t] = MissingValue;
    }
}

// The weight of the last step (the Kronecker weight in three-stage least squares) and
// the moment covariance at the final residuals, for the robust covariance and J.
void SurCovariance(const InstructionView& p, SurRun& run) {
    EntryRange& range = run.r.range;
    run.coefficientInverse = run.H;
    if (run.iv && run.ran) {
        run.finalWeight = run.gmm ? run.W : SystemWork::KroneckerOnMoments(run.system, run.inverse, run.A);
        if (!run.gmm) MulPackedMat(run.finalWeight.data(), run.G.data(), run.WG.data(), static_cast<long>(run.M), static_cast<long>(run.F));
        if (p.Switch(kCovariance.robust)) run.S = SurMomentCovariance(run);
    }
    // With instruments and ROBUST: P'SP with P = W G H^-1.
    run.robustIv = run.iv && run.ran && !run.create && p.Switch(kCovariance.robust);
    if (run.robustIv) SystemWork::CoefficientCovariance(run.WG, run.coefficientInverse.data(), run.S, run.M, run.F, run.H.data());
    // Without instruments: the sandwich of the GLS inverse with the covariance of the
    // scores, by the variant the options select (score products, lag window, clusters).
    run.robust = !run.iv && run.ran && !run.create &&
                        (p.Switch(kCovariance.robust) || p.GivenReal(kCovariance.lags) || p.OptionGiven(kCovariance.window) ||
                         p.OptionGiven(kCovariance.cluster));
    if (run.robust) {
        DerivativeContext dc{&run.slots, run.columns, run.n, run.F};
        run.system.derivativeRow = DerivativeRow;
        run.system.derivativeData = &dc;
        SystemWork::EquationCovariance(run.system, &run.r.covOptions, range, run.H.data(), run.H.data());
    }
}

// The J statistic: g'Wg with g the sums of the moments at the final residuals (less
// the entry count times ZUMEAN) and W the weight of the last step.
void SurJStatistic(const InstructionView& p, SurRun& run) {
    if (run.iv && run.ran) {
        std::vector<double> gsum(At(run.M));
        for (std::int64_t q = 0; q < run.M; ++q) {
            double v = run.Zy[At(q)];
            for (std::int64_t f = 0; f < run.F; ++f) v -= run.G[At(q + f * run.M)] * run.b[At(f)];
            gsum[At(q)] = v - (run.zum ? static_cast<double>(run.usable) * run.zum[q] : 0.0);
        }
        run.J = SystemWork::MomentCriterion(run.finalWeight, gsum.data(), run.M);
        run.jDegrees = run.momentRank - run.F;
        run.jSignificance = run.jDegrees > 0 ? ChiSquareTail(run.J, static_cast<double>(run.jDegrees)) : 0.0;
        // JROBUST: the moment covariance at the final residuals and the inverse of G'WG of
        // the last step; OPTIMALWEIGHTS hands the distribution the coefficient covariance
        // the run formed instead (the robust one with ROBUST).
        const int jrobust = static_cast<int>(p.OptionInteger(kOptJrobust));
        if (jrobust > 0 && run.jDegrees > 0) {
            if (run.S.empty()) run.S = SurMomentCovariance(run);
            if (jrobust == 1) {
                run.J = SystemWork::RobustJ(1, run.finalWeight, run.G, run.coefficientInverse.data(), run.S, gsum.data(), run.M, run.F, run.J);
                run.jSignificance = ChiSquareTail(run.J, static_cast<double>(run.jDegrees));
            } else {
                const double* A = p.Switch(kOptOptimal) ? run.H.data() : run.coefficientInverse.data();
                run.jSignificance = SystemWork::RobustJ(2, run.finalWeight, run.G, A, run.S, gsum.data(), run.M, run.F, run.J);
            }
        }
        if (p.OptionGiven(kInstruments.swout))
            if (auto* swo = p.OptionObject<MATRIX>(kInstruments.swout)) MATRIX::DimensionAndCopy(swo, run.M, run.M, run.finalWeight.data());
    }
}

// The results record of the system.
void FillSurResults(const InstructionView& p, SurRun& run) {
    run.r.regressors = run.F;
    RegResults::AllocateTemp(run.r, 0);
    std::memcpy(run.r.coefficients, run.b.data(), At(run.F) * sizeof(double));
    std::memcpy(run.r.covariance, run.H.data(), At(PackedSize(run.F)) * sizeof(double));
    std::vector<char> labels(At(std::max<std::int64_t>(run.K, 1) * kTermLabelBytes), 0);
    std::vector<RegressorTerm> allTerms;
    for (const Slot& s : run.slots) allTerms.insert(allTerms.end(), s.terms.begin(), s.terms.end());
    MakeTermLabels(allTerms.data(), run.K, labels.data());
    {
        std::int64_t c = 0;
        for (const Slot& s : run.slots)
            for (std::int64_t f : s.free) {
                std::memcpy(run.r.labels + f * kTermLabelBytes, labels.data() + c * kTermLabelBytes, kTermLabelBytes);
                ++c;
            }
        for (std::int64_t j = 0; j < run.F; ++j) run.r.terms[j] = allTerms[0];
        c = 0;
        for (const Slot& s : run.slots)
            for (std::int64_t f : s.free) run.r.terms[f] = allTerms[At(c++)];
    }
    run.r.flags = kResultLinearFamily;
    run.r.hasCovariance = 1;
    run.r.statisticForm = 2;
    run.r.dfCorrection = p.OptionInteger(kOptDfc);
    run.r.dependent = run.slots[0].dependent;
    run.system.V1 = run.sigma;
    run.system.count = run.T;
    run.system.fixedCovariance = run.cvMatrix ? static_cast<const double*>(MATRIX::CheckedData(run.cvMatrix, run.n, run.n)) : nullptr;
    const double logL = run.iv || !run.ran ? MissingValue : SystemWork::LogLikelihood(run.system);
    run.r.logLikelihood = logL;
    run.r.jStatistic = run.J;
    run.r.jDegrees = static_cast<double>(run.jDegrees);
    run.r.jKind = run.iv && run.jDegrees > 0 ? 2 : 0;
    run.r.jSignificance = run.jSignificance;
}

// An equation's block of the report, its coefficient and residual series and the equation
// defined from its estimates.
void ReportSurEquation(SurRun& run, REGOUT& report, std::int64_t i, double* coeData, std::vector<double>& stderrs) {
    EntryRange& range = run.r.range;
    Slot& s = run.slots[At(i)];
    const std::int64_t k = static_cast<std::int64_t>(s.terms.size());
    report.AdvanceRow();
    RegResults e = run.r;
    e.dependent = s.dependent;
    e.regressors = k;
    e.rankAdjustment = -k;
    EntryArray<double> y = NewTempEntryArray<double>(range.start, range.end);
    for (Entry t = range.start; t <= range.end; ++t) y[t] = RangeEntryUsable(range, t) ? run.columns[s.dependentVariable].At(t) : MissingValue;
    REGOUT::AddStandardStatistics(report, e, s.residuals, y,
                                  kStatDependent | kStatResidualSums | kStatFit | kStatDurbinWatson | kStatCompact);
    CoefficientTableSpec spec;
    spec.coefficients = s.coefficients.data();
    spec.covariance = run.r.covariance;
    spec.standardErrors = stderrs.data();
    spec.indexMap = s.free.data();
    std::vector<char> own(At(std::max<std::int64_t>(k, 1) * kTermLabelBytes), 0);
    MakeTermLabels(s.terms.data(), k, own.data());
    spec.labels = own.data();
    spec.dependent = s.dependent;
    spec.count = k;
    spec.degreesOfFreedom = e.degreesOfFreedom;
    spec.statisticForm = 2;
    spec.printFlag = run.print;
    REGOUT::AddCoefficientTable(report, spec);
    if (s.coefficientSeries) {
        EntryRange cr;
        cr.start = 1;
        cr.end = k;
        EntryArray<double> out = PrepareSeriesForWriting(s.coefficientSeries, cr);
        for (std::int64_t j = 0; out && j < k; ++j) out[j + 1] = s.coefficients[At(j)];
    }
    for (std::int64_t j = 0; coeData && j < k; ++j) coeData[j + i * run.largest] = s.coefficients[At(j)];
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

// The report: the system's header and statistics, then every equation.
void ReportSur(const InstructionView& p, SurRun& run) {
    EntryRange& range = run.r.range;
    run.print = p.Switch(kOptPrint) ? 1 : 0;
    auto report = std::make_unique<REGOUT>(run.print);
    const char* title = p.OptionGiven(kOptTitle) && p.OptionText(kOptTitle) && *p.OptionText(kOptTitle)
                            ? p.OptionText(kOptTitle)
                            : "Linear Systems";
    REGOUT::AddHeader(*report, run.r, run.print, title, run.iv ? "System Instrumental Variables" : "Seemingly Unrelated Regressions");
    if (run.robust || run.robustIv) REGOUT::AddStdErrorNote(*report, run.r);
    if (run.print && run.counter > 1 && !run.create) REGOUT::AddCountLine(*report, "Iterations Taken", run.counter);
    run.r.usable = run.usable;
    run.r.missing = range.end - range.start + 1 - run.usable;
    REGOUT::AddStandardStatistics(*report, run.r, EntryArray<double>{}, EntryArray<double>{},
                                  kStatObservations | kStatCompact | kStatJ | kStatLogLikelihood);
    MATRIX* coe = p.GivenObject<MATRIX>(kOptCoeffs);
    double* coeData = coe ? static_cast<double*>(DimensionArray(coe, run.largest, run.n)) : nullptr;
    if (coeData) std::fill(coeData, coeData + run.largest * run.n, 0.0);
    std::vector<double> stderrs(At(run.K));
    for (std::int64_t i = 0; i < run.n; ++i) ReportSurEquation(run, *report, i, coeData, stderrs);
    if (run.print) ShowReport(std::move(report));
}

// VCV, SIGMA, CVOUT, the reserved variables and the model's covariance and range.
void PublishSur(const InstructionView& p, SurRun& run) {
    EntryRange& range = run.r.range;
    if (p.Switch(kOptVcv)) ShowCovarianceOfCoefficients(run.r.labels, run.r.covariance, run.F, nullptr);
    if (p.Switch(kOptSigma) && run.print) {
        std::vector<char> names(At(run.n * kTermLabelBytes), 0);
        for (std::int64_t i = 0; i < run.n; ++i)
            std::snprintf(names.data() + i * kTermLabelBytes, kTermLabelBytes, "%.16s", EquationName(run.slots[At(i)].equation));
        std::vector<double> shown = run.sigma;
        ShowCovarianceMatrix("Covariance\\Correlation Matrix of Residuals", names.data(), shown.data(), run.n, true);
    }
    if (p.OptionGiven(kOptCvout))
        if (auto* cvo = p.OptionObject<MATRIX>(kOptCvout)) MATRIX::DimensionAndCopy(cvo, run.n, run.n, run.sigma.data());
    run.r.freeParameters = run.F + (run.cvMatrix ? 0 : run.n * (run.n + 1) / 2);
    run.r.rankAdjustment = 0;
    run.r.degreesOfFreedom = run.usable - run.F - run.r.dfCorrection;
    RegResults::SetReservedVariables(run.r, false, kPublishCoefficients | kPublishCounts | kPublishMask |
                                                   kPublishStdErrors | kPublishSaveLast);
    std::vector<double> published = run.sigma;
    SetSigmaAndLogDet(published.data(), run.n);
    SetScalarVariable("%NVAR", run.n);
    // The model keeps the residual covariance and the estimation range.
    if (run.model) {
        MODEL::SetCovarianceFrom(run.model, run.sigma.data(), run.n);
        run.model->rangeStart = range.start;
        run.model->rangeEnd = range.end;
    }
}

void InstrSur() {
    const InstructionView p;
    SurRun run;
    run.iv = p.Switch(kInstruments.instruments);
    if (run.iv && InstrumentCount() == 0) RaiseErrorHere(Msg::NoInstrumentsHaveBeenSet);
    ReadSurEquations(p, run);
    SurRange(p, run);
    ShareSurCoefficients(p, run);
    run.cvMatrix = p.GivenObject<MATRIX>(kOptCv);
    if (p.OptionGiven(kOptCv) && !run.cvMatrix) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, p.OptionObjectName(kOptCv));
    if (p.Switch(kOptSetup)) {
        PublishSurSetup(run);
        return;
    }
    SurCrossProducts(run);
    SurInstrumentMoments(p, run);
    SurWeightForm(p, run);
    SurStartValues(p, run);
    IterateSur(p, run);
    SurCovariance(p, run);
    SurJStatistic(p, run);
    FillSurResults(p, run);
    ReportSur(p, run);
    PublishSur(p, run);
}

}  // namespace

std::span<const InstructionRecord> SurInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("SUR", kOptions, kUsage, InstrSur),
    };
    return kRecords;
}
