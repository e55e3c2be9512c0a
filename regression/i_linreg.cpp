// LINREG: least squares, weighted least squares, instrumental variables and linear GMM,
// with plain, robust, lag-window or clustered coefficient covariances; LINREG(CREATE)
// makes a result from given coefficients. The regressors come from the supplementary
// card, an equation or the last regression.
//
// Least squares (with or without SPREAD and WEIGHT) is solved in extended precision by
// the cross-product kernel, so that ill-conditioned designs keep their digits; a singular
// design zeroes the deficient coefficients and its rank enters the degrees of freedom.
#include "regression/registration.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/entryrange.h"
#include "core/equation.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_3xx.h"
#include "core/messages_5xx.h"
#include "core/messages_6xx.h"
#include "core/messages_8xx.h"
#include "core/messages_14xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "eval/evaluator.h"
#include "eval/hooks.h"
#include "language/cards.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/optiongroups.h"
#include "language/params.h"
#include "language/view.h"
#include "language/variables.h"
#include "numeric/cholesky.h"
#include "numeric/machine.h"
#include "numeric/matops.h"
#include "regression/cmomstore.h"
#include "regression/covariance.h"
#include "regression/encoding.h"
#include "regression/i_instruments.h"
#include "regression/lastreg_equation.h"
#include "regression/optiongroups.h"
#include "regression/regout.h"
#include "regression/regresults.h"
#include "regression/regterms.h"
#include "regression/termlabels.h"
#include "regression/workarea.h"
#include "sources/formatio/printf.h"
#include "sources/himemory/himemory.h"

namespace {

// Estimates a linear regression, or builds one from given coefficients, in stages that share one
// LinregRun. InstrLinreg reads the terms, fixes the entry range and mask, loads the data, then
// calls either CreateLinregResult or EstimateLinreg, and finally reports and publishes. The order
// matters: the range is trimmed to the terms, the arrays are sized by the range, and the report
// needs the residuals, rank and covariance left by the solve. The last functions lend the last
// regression, regressor lists and instruments to the expression evaluator through hooks.
const char kUsage[] = "LINREG(options) depvar start end residuals coeffs";


constexpr OptionDescriptor kOwnOptions[] = {
    {"ENT", OptionKind::Integer, 0, nullptr, 0},
    {"EQUATION", OptionKind::Object, kTypeEquation, nullptr, 0},
    {"LAS", OptionKind::Switch, 0, nullptr, 0},
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
    {"VCV", OptionKind::Switch, 0, nullptr, 0},
    {"DFC", OptionKind::Integer, 0, nullptr, 0},
    {"DEFINE", OptionKind::Object, kTypeEquation, nullptr, 0},
    {"FRML", OptionKind::Object, kTypeFrml, nullptr, 0},
    {"UNR", OptionKind::Switch, 0, nullptr, 0},
    {"CMO", OptionKind::Switch, 0, nullptr, 0},
    {"CREATE", OptionKind::Switch, 0, nullptr, 0},
    {"SCALE", OptionKind::Switch, 0, nullptr, 1},
    {"COE", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"COV", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
    {"RES", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"REG", OptionKind::Integer, 0, nullptr, 0},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
    {"WINDOW", OptionKind::Text, 0, nullptr, 0},
    {"OPTIMALWEIGHTS", OptionKind::Switch, 0, nullptr, 0},
    {"FOR", OptionKind::Choice, 0, "F CHI", 0},
    {"ZUM", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"UPD", OptionKind::Choice, 0, "NON ONC CON", 0},
    {"JRO", OptionKind::Choice, 0, "STA DIS", 0},
    {"ITERS", OptionKind::Integer, 0, nullptr, 0},
    {"TRA", OptionKind::Switch, 0, nullptr, 0},
    {"CVC", OptionKind::Real, 0, nullptr, 0},
    {"LIK", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
};
// The shared groups are joined to the instruction's own options in one table, with the default of
// ZUDEP set to 1 for this instruction.
constexpr auto kOptions = JoinOptions(kOwnOptions, kSampleGroup, kInstrumentGroup,
                                      WithOptionDefault(kLinearCovarianceGroup, "ZUDEP", 1));
constexpr SampleSlots kSample = SampleOptionSlots(kOptions);
constexpr InstrumentSlots kInstruments = InstrumentOptionSlots(kOptions);
constexpr CovarianceSlots kCovariance = CovarianceOptionSlots(kOptions);
// Positions are looked up by name in the joined table, not in kOwnOptions, because the instruction
// view is indexed by the joined one.
constexpr auto kOptEnt = OptionIndex(kOptions, "ENT");
constexpr auto kOptEquation = OptionIndex(kOptions, "EQUATION");
constexpr auto kOptLast = OptionIndex(kOptions, "LAS");
constexpr auto kOptPrint = OptionIndex(kOptions, "PRINT");
constexpr auto kOptVcv = OptionIndex(kOptions, "VCV");
constexpr auto kOptDfc = OptionIndex(kOptions, "DFC");
constexpr auto kOptDefine = OptionIndex(kOptions, "DEFINE");
constexpr auto kOptFrml = OptionIndex(kOptions, "FRML");
constexpr auto kOptUnr = OptionIndex(kOptions, "UNR");
constexpr auto kOptCmom = OptionIndex(kOptions, "CMO");
constexpr auto kOptCreate = OptionIndex(kOptions, "CREATE");
constexpr auto kOptScale = OptionIndex(kOptions, "SCALE");
constexpr auto kOptCoeffs = OptionIndex(kOptions, "COE");
constexpr auto kOptCov = OptionIndex(kOptions, "COV");
constexpr auto kOptRes = OptionIndex(kOptions, "RES");
constexpr auto kOptReg = OptionIndex(kOptions, "REG");
constexpr auto kOptTitle = OptionIndex(kOptions, "TITLE");
constexpr auto kOptWindow = OptionIndex(kOptions, "WINDOW");
constexpr auto kOptOptimal = OptionIndex(kOptions, "OPTIMALWEIGHTS");
constexpr auto kOptForm = OptionIndex(kOptions, "FOR");
constexpr auto kOptZum = OptionIndex(kOptions, "ZUM");
constexpr auto kOptUpdate = OptionIndex(kOptions, "UPD");
constexpr auto kOptJrobust = OptionIndex(kOptions, "JRO");
constexpr auto kOptIters = OptionIndex(kOptions, "ITERS");
constexpr auto kOptTrace = OptionIndex(kOptions, "TRA");

template <class T>
T* TempArray(std::int64_t n) {
    // A count of zero or less still gets one element, so a model with no regressors has real
    // pointers to work with. The memory is only zeroed and no constructor runs.
    void* p = MemAllocTemp(n > 0 ? n : 1, static_cast<std::int64_t>(sizeof(T)));
    std::memset(p, 0, static_cast<std::size_t>((n > 0 ? n : 1) * static_cast<std::int64_t>(sizeof(T))));
    return static_cast<T*>(p);
}

// Masks the entries where a term cannot be read (no data, outside its range, missing, or
// in another individual of a panel).
void MaskTerms(EntryRange& range, const RegressorTerm* terms, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) {
        if (!terms[i].series) RaiseErrorHere(Msg::SeriesNotDefined, "(none)", "Regression", range.start, range.end);
        // A constant series has a value at each entry, so it can mask nothing.
        if (terms[i].series->constant) continue;
        if (!MaskMissingEntries(range, terms[i].series, terms[i].lag)) AbandonInstruction();
    }
}

void TrimToTerms(EntryRange& range, const RegressorTerm* terms, std::int64_t n) {
    // Each term works on the range left by the one before, so the order of the terms does not
    // widen it again.
    for (std::int64_t i = 0; i < n; ++i) {
        if (!terms[i].series) RaiseErrorHere(Msg::SeriesNotDefined, "(none)", "Regression", range.start, range.end);
        if (!TrimRangeToSeries(range, terms[i].series, terms[i].lag)) AbandonInstruction();
    }
}

// The packed symmetric part of the work area's middle matrix.
const double* PackedMiddle(RegressionWork& w, double* out) {
    // Clustered and symmetric middle matrices are already packed, and then w.S itself is returned
    // and out stays untouched. Callers must use the returned pointer, not out.
    const bool packed = (w.options->variant & kVariantClustered) || w.options->symmetric;
    if (packed) return w.S;
    const std::int64_t n = w.n;
    // The full n by n matrix is averaged with its transpose into a row-wise lower triangle.
    // Elements 4 at (1,0) and 2 at (0,1) become 3 at index PackedSize(1) + 0 = 1. The buffer needs
    // PackedSize(n) elements.
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j <= i; ++j) out[PackedSize(i) + j] = 0.5 * (w.S[i + j * n] + w.S[j + i * n]);
    return out;
}

void PrintTrace(std::int64_t pass, const double* b, std::int64_t n) {
    OutputPrintf("\nLinear GMM Estimation, Iteration %ld\n", static_cast<long>(pass));
    OutputPrintf("New Coefficients:\n");
    for (std::int64_t i = 0; i < n; ++i) OutputPrintf("%15.8lg", b[i]);
    OutputPrintf("\n");
}

// What the stages of one LINREG share.
struct LinregRun {
    bool create = false;
    bool useInstruments = false;
    bool last = false;
    bool fromCmom = false;
    EQUATION* equation = nullptr;
    RegResults r;
    SERIES* dependent = nullptr;
    // Points at the workspace's own list, which the run neither copies nor frees.
    const RegressorTerm* instruments = nullptr;
    // Number of regressors.
    std::int64_t n = 0;
    // Number of instruments, 0 when the regression does not use them.
    std::int64_t k = 0;
    EntryArray<double> clusters;
    EntryArray<double> y;
    // Scratch space for one observation, n + 1 values long.
    double* row = nullptr;
    // Form of the test statistics, 1 or 2. The options choose it first, and EstimateLinreg can
    // still force it to 2.
    int form = 2;
    EntryArray<double> residuals;
    // Packed n by n matrix left by the solve, or the given covariance under CREATE. A zero on its
    // diagonal marks a coefficient dropped from a singular fit.
    double* A = nullptr;
    std::int64_t rank = 0;
    bool robust = false;
    RegressionWork work;
    // Value of the instrument criterion at the final residuals, published as %UZWZU.
    double uzwzu = 0.0;
    // How the weights are updated: 1 keeps the starting weights, other values recompute them from
    // residuals between passes.
    int mode = 1;
};

// The regressors (from the last regression, an equation or the supplementary card) and
// the dependent variable.
void ReadLinregTerms(const InstructionView& p, LinregRun& run) {
    RegResults& r = run.r;
    // The last regression takes precedence over EQUATION, and the supplementary card is read only
    // when neither is given.
    if (run.last) {
        if (!(LastRegression().flags & kResultLinear)) RaiseErrorHere(Msg::NoLastRegression);
        r = CopyLastRecord();
        RegResults::LoadLast(r);
        // A dependent variable named on the instruction replaces the one remembered with the last
        // regression. The equation branch follows the same rule, while the card branch has no
        // fallback.
        run.dependent = p.ParameterGiven(1) ? p.SeriesNamed(1, false, "Regression") : LastRegression().dependent;
    } else if (run.equation) {
        const std::int64_t n = EquationTermCount(run.equation);
        if (n < 0) RaiseErrorHere(Msg::EquationNotDefined, EquationName(run.equation));
        // The count is stored before the allocation, which receives the record and not n. The
        // terms are then written into the arrays it made.
        r.regressors = n;
        RegResults::AllocateTemp(r, 0);
        std::vector<SERIES*> series(static_cast<std::size_t>(n));
        std::vector<std::int64_t> lags(static_cast<std::size_t>(n));
        EquationTermsAsSeries(run.equation, series.data(), lags.data());
        for (std::int64_t i = 0; i < n; ++i) r.terms[i] = {series[static_cast<std::size_t>(i)], lags[static_cast<std::size_t>(i)]};
        run.dependent = p.ParameterGiven(1) ? p.SeriesNamed(1, false, "Regression") : EquationDependent(run.equation);
    } else {
        const std::span<const Word> card = p.RegressorCard(static_cast<int>(p.OptionInteger(kOptEnt)), true);
        const std::int64_t* items = card.data();
        const int count = static_cast<int>(card.size());
        const std::int64_t n = CountRegressorList(items, count);
        // Only a negative count abandons the instruction. Zero goes on as a model without
        // regressors.
        if (n < 0) AbandonInstruction();
        r.regressors = n;
        RegResults::AllocateTemp(r, 0);
        ExpandRegressorList(r.terms, items, count);
        run.dependent = p.SeriesNamed(1, false, "Regression");
    }
    // An equation may have no dependent variable of its own, so this is checked after all three
    // sources.
    if (!run.dependent) {
        RaiseSyntaxError(Msg::SyntaxError, kUsage);
        throw VoskInterrupt{303};
    }
    r.dependent = run.dependent;
    run.n = r.regressors;
    run.instruments = InstrumentTerms();
    run.k = run.useInstruments ? InstrumentCount() : 0;
    if (run.useInstruments && run.k == 0) RaiseErrorHere(Msg::NoInstrumentsHaveBeenSet);
    run.fromCmom = p.Switch(kOptCmom);
    // The stored cross products must be both defined and kept, since the sample and the solve are
    // taken from them.
    if (run.fromCmom && !(TheCmomStore().defined && TheCmomStore().kept)) RaiseErrorHere(Msg::NoCrossProductMatrixHasBeen);
}

// The entry range and the observation mask.
void SetLinregRange(const InstructionView& p, LinregRun& run) {
    EntryRange& range = run.r.range;
    // With CMO the start and end parameters and the sample options are not read here, as the
    // coefficients must belong to the sample behind the cross products.
    if (run.fromCmom) {
        // The sample, SPREAD and WEIGHT the cross products were formed with.
        range = CmomSampleRange();
    } else {
        p.RangeParameters(2, range);
        // Noted before trimming and defaults fill in the ends, after which a given end could not
        // be told from a derived one.
        const bool startGiven = range.start != kNotGiven, endGiven = range.end != kNotGiven;
        // The ends are narrowed to the dependent variable, the regressors and the instruments
        // before defaults are applied, so an end left open comes from the data they share.
        if (!TrimRangeToSeries(range, run.dependent, 0)) AbandonInstruction();
        TrimToTerms(range, run.r.terms, run.n);
        if (run.useInstruments) TrimToTerms(range, run.instruments, run.k);
        if (!ApplyRangeDefaults(range)) AbandonInstruction();
        if (range.start == kEmpty || range.end == kEmpty) RaiseErrorHere(Msg::SeriesHaveNoEntryInCommon);
        if (range.end < range.start) {
            // Only a user who gave both ends can have written them backwards. Otherwise the data
            // left nothing between them, and the other message is raised.
            if (startGiven && endGiven) RaiseErrorHere(Msg::RangeToRunsBackwards, range.start, range.end);
            RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
        }
        // Reusing the last regression also reuses its skipped entries, unless a start or end is
        // given on this instruction.
        if (run.last && LastRegression().savedMask && !p.ParameterGiven(2) && !p.ParameterGiven(3))
            ApplySkipList(range, LastRegression().savedMask);
        // From here the ends stay and single entries are masked out: first by the sample option,
        // then for missing values in the dependent variable, regressors and instruments, and last
        // by SPREAD and WEIGHT.
        if (!ApplySmplOption(p, kSample, range)) AbandonInstruction();
        if (!MaskMissingEntries(range, run.dependent, 0)) AbandonInstruction();
        MaskTerms(range, run.r.terms, run.n);
        if (run.useInstruments) MaskTerms(range, run.instruments, run.k);
        ApplySpreadAndWeight(p, kSample, range, kCheckMissing);
    }
    run.clusters = ClusterValues(p, kCovariance, range);
    // Counted after the masks above, which can remove each entry of a range whose ends are valid.
    if (CountRangeEntries(range) <= 0) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
}

// The regressors' columns and the dependent values over the range.
void LoadLinregData(LinregRun& run) {
    RegResults& r = run.r;
    const EntryRange& range = r.range;
    const std::int64_t n = run.n;
    ColumnData* columns = TempArray<ColumnData>(n);
    // TempArray only zeroes bytes, so each ColumnData is constructed in place before the term
    // pointers are resolved into it.
    for (std::int64_t i = 0; i < n; ++i) new (columns + i) ColumnData();
    ResolveTermDataPointers(r.terms, n, columns, {}, {});
    r.columns = columns;
    r.source = MakeColumnSource(columns, n, range);
    EntryArray<double> y = NewTempEntryArray<double>(range.start, range.end);
    // When the series can give its values as one block, they are read from it directly. The block
    // begins at range.start, so with a start of 5 entry 7 is block[2].
    if (const double* block = SeriesStoredBlock(run.dependent, range.start, range.end)) {
        for (Entry t = range.start; t <= range.end; ++t) {
            const double v = block[t - range.start];
            y[t] = IsValidValue(v) ? v : MissingValue;
        }
    } else {
        // Without such a block each entry is tested for missing before its address is used. Both
        // paths leave the same marker, MissingValue, in y.
        for (Entry t = range.start; t <= range.end; ++t)
            y[t] = run.dependent->IsMissingAt(t, 0) ? MissingValue : *SeriesEntryAddress(run.dependent, t);
    }
    r.dependentData = y;
    run.y = y;
    run.row = TempArray<double>(n + 1);
}

// LINREG(CREATE): a result from given coefficients.
void CreateLinregResult(const InstructionView& p, LinregRun& run) {
    RegResults& r = run.r;
    const EntryRange& range = r.range;
    const std::int64_t n = run.n;
    const RegResults& s = LastRegression();
    MATRIX* coe = p.GivenObject<MATRIX>(kOptCoeffs);
    MATRIX* cov = p.GivenObject<MATRIX>(kOptCov);
    // The last regression can supply whichever of COE and COV is left out, but only if it has the
    // same number of regressors, because n coefficients and a packed n by n matrix are copied from
    // it.
    const bool sameCount = (s.flags != 0) && s.regressors == n;
    if (!sameCount && (!coe || !cov)) RaiseErrorHere(Msg::NeedsBothCoeffsAndCovmatOptions, "LINREG(CREATE)");
    if (coe) {
        std::int64_t rows = 0, cols = 0;
        auto* data = static_cast<double*>(MATRIX::DataAndSize(coe, &rows, &cols));
        if (!data) AbandonInstruction();
        // The array must be a row or a column of n values. For n = 4, sizes 4 by 1 and 1 by 4
        // pass, while 2 by 2 has the right product and fails the second test. A column count of 0
        // is treated as 1.
        if (rows * (cols > 0 ? cols : 1) != n || (cols > 1 && rows > 1)) RaiseErrorHere(Msg::ArrayShouldHaveDimensions, n, std::int64_t{1}, rows, cols);
        std::memcpy(r.coefficients, data, static_cast<std::size_t>(n) * sizeof(double));
    } else {
        std::memcpy(r.coefficients, s.coefficients, static_cast<std::size_t>(n) * sizeof(double));
    }
    if (cov) {
        auto* data = static_cast<double*>(MATRIX::CheckedData(cov, n, n));
        if (!data) AbandonInstruction();
        std::memcpy(run.A, data, static_cast<std::size_t>(PackedSize(n)) * sizeof(double));
    } else {
        std::memcpy(run.A, s.covariance, static_cast<std::size_t>(PackedSize(n)) * sizeof(double));
    }
    // Residuals given by RES are taken as they are, with masked or missing entries set to
    // MissingValue. Without RES they are computed from the data and the coefficients.
    if (SERIES* res = p.GivenObject<SERIES>(kOptRes)) {
        if (!SeriesEnsureRange(res, range, "Using")) AbandonInstruction();
        for (Entry t = range.start; t <= range.end; ++t)
            run.residuals[t] = RangeEntryUsable(range, t) && !res->IsMissingAt(t, 0) ? *SeriesEntryAddress(res, t) : MissingValue;
    } else {
        ComputeResiduals(run.residuals, run.y, r.source, r.coefficients, n, run.row, range);
    }
    // The given coefficients count as full rank, and jKind 0 records that there is no J statistic.
    run.rank = n;
    r.jKind = 0;
    std::memcpy(r.covariance, run.A, static_cast<std::size_t>(PackedSize(n)) * sizeof(double));
}

// The J statistic of the overidentifying restrictions.
void LinregJStatistic(LinregRun& run, int jMethod, std::int64_t wRank) {
    RegResults& r = run.r;
    RegressionWork& work = run.work;
    const EntryRange& range = r.range;
    // Taken first, with the weights the estimation used. Later calls change the work area, but
    // run.uzwzu keeps this value.
    run.uzwzu = RegressionWork::MomentCriterion(run.residuals, range, work);
    // Rank of the weight matrix less the rank of the fit. Five independent instruments and three
    // independent regressors give 2, and an exactly identified model gives 0.
    r.jDegrees = static_cast<double>(wRank - run.rank);
    if (jMethod == 1 || jMethod == 2) {
        // Without robust errors the covariance is a plain copy of A, so no middle matrix exists
        // yet for the final residuals. It is formed here, together with the products of
        // instruments and regressors.
        if (!run.robust) {
            RegressionWork::MiddleMatrix(run.residuals, work, range);
            AccumulateCrossProductsOfTwo(work.ZX, work.source, work.n, work.row, r.source, run.n, run.row, range);
            // Called for what it leaves in the work area, which the J calculations below read. Its
            // return value is not needed.
            RegressionWork::MomentCriterion(run.residuals, range, work);
        }
        if (jMethod == 1) {
            r.jStatistic = RegressionWork::JStatistic(work);
            r.jKind = 1;
        } else {
            // Method 2 keeps the criterion itself as the statistic and adjusts the significance
            // level, whereas method 1 computes a different statistic from the work area.
            r.jStatistic = run.uzwzu;
            r.jSignificance = RegressionWork::JSignificance(work, run.uzwzu);
            r.jKind = 2;
        }
    } else {
        r.jStatistic = run.uzwzu;
        // With no robust method the statistic is the criterion, and the negative kind records
        // which statistic form it belongs to.
        r.jKind = run.form == 2 ? -1 : -2;
    }
}

// Least squares, instrumental variables or linear GMM: the passes, the final covariance
// and the J statistics.
void EstimateLinreg(const InstructionView& p, LinregRun& run) {
    RegResults& r = run.r;
    RegressionWork& work = run.work;
    const EntryRange& range = r.range;
    const std::int64_t n = run.n, k = run.k;
    const bool useInstruments = run.useInstruments;

    // Set-up.
    ReadCovarianceOptions(p, kCovariance, run.clusters, range, r.covOptions);
    MATRIX* wma = p.GivenObject<MATRIX>(kInstruments.wmatrix);
    std::int64_t wRank = 0;
    if (useInstruments) {
        // The coefficients are not identified with fewer instruments than regressors: three
        // regressors and two instruments stop here.
        if (k < n) RaiseErrorHere(Msg::RegressorsButOnlyInstruments, n, k);
        RegressionWork::Init(work, k, n);
        ResolveTermDataPointers(run.instruments, k, work.columns, {}, {});
        RegressionWork::InvertCrossProducts(work, nullptr, nullptr, range);
        // A user's weight matrix is loaded after the default weights are formed, and wRank is read
        // after both so that it describes the weights in use.
        if (LoadWeightMatrix(p, kInstruments, work, k)) run.form = 2;
        wRank = work.rank;
        // The mean buffer is set only under CENTER.
        if (p.Switch(kCovariance.center)) work.meanScore = TempArray<double>(k);
        if (MATRIX* zum = p.GivenObject<MATRIX>(kOptZum)) {
            auto* data = static_cast<double*>(MATRIX::CheckedData(zum, k, 0));
            if (!data) AbandonInstruction();
            work.centring = data;
        }
    } else {
        // Without instruments the regressors take their place in the work area, so the sandwich
        // covariance can use the same structure with n columns.
        RegressionWork::Init(work, n, n);
        ResolveTermDataPointers(r.terms, n, work.columns, {}, {});
        work.source = MakeColumnSource(work.columns, n, range);
    }
    // The work area points into the record, so run.r must stay in place while work is in use.
    // PackedMiddle reads the variant and symmetry through this pointer.
    work.options = &r.covOptions;
    // UPD decides if given. Otherwise a user's weight matrix holds the weights fixed, even with
    // OPTIMALWEIGHTS, which gives 3 only when no matrix is supplied.
    int mode = p.OptionGiven(kOptUpdate) && p.OptionInteger(kOptUpdate) > 0 ? static_cast<int>(p.OptionInteger(kOptUpdate))
               : wma                                               ? 1
               : p.Switch(kOptOptimal)                             ? 3
                                                                   : 1;
    // Least squares has no instrument weights to update.
    if (!useInstruments) mode = 1;
    run.mode = mode;
    // User lag weights ask for a lag window as much as LAGS or LWINDOW do.
    run.robust = p.Switch(kCovariance.robust) ||
                 (mode == 1 && (LagWindowGiven(p, kCovariance) || p.OptionGiven(kCovariance.cluster)));
    // Robust errors, updated weights and a user's weight matrix each force form 2, whatever FOR or
    // SCALE asked for.
    if (run.robust) run.form = 2;
    else if (mode != 1 || wma) run.form = 2;
    // An explicit JRO choice wins. Without one, robust errors select method 1 and other cases use
    // 0, the plain criterion.
    const int jMethod = p.OptionGiven(kOptJrobust) && p.OptionInteger(kOptJrobust) > 0 ? static_cast<int>(p.OptionInteger(kOptJrobust))
                                                                                 : (run.robust ? 1 : 0);
    // Updating weights needs residuals first, so an extra pass 0 solves with the starting weights.
    // Mode 1 runs pass 1 only, mode 2 runs passes 0 and 1, and mode 3 with ITERS 5 runs 0 to 5,
    // six solves.
    const std::int64_t firstPass = useInstruments && mode != 1 ? 0 : 1;
    const std::int64_t lastPass = mode == 3 ? (p.OptionInteger(kOptIters) > 1 ? p.OptionInteger(kOptIters) : 1) : 1;
    double* gradient = TempArray<double>(n);
    // Sized for the larger of the two counts: k = 4 and n = 3 need PackedSize(4) = 10 values.
    double* packedS = TempArray<double>(PackedSize(k > n ? k : n));

    // The passes.
    for (std::int64_t pass = firstPass; pass <= lastPass; ++pass) {
        if (useInstruments) {
            // The new weights are the inverse of the middle matrix at the previous pass's
            // residuals. Pass 0 skips this because no residuals exist yet.
            if (pass > 0 && mode != 1) {
                RegressionWork::MiddleMatrix(run.residuals, work, range);
                const double* S = PackedMiddle(work, packedS);
                std::memcpy(work.W, S, static_cast<std::size_t>(PackedSize(k)) * sizeof(double));
                // The inversion works in place, so W holds the middle matrix only between the copy
                // and this call.
                FactorInvertPacked(work.W, static_cast<long>(k), kCholInverse, nullptr, nullptr);
            }
            run.rank = InstrumentLeastSquaresStep(run.A, gradient, r.coefficients, nullptr, r.source, run.y, n, run.row, range, work);
        } else if (run.fromCmom) {
            run.rank = CmomLeastSquares(run.A, gradient, r.coefficients, r.terms, n, run.dependent);
            // Cross products alone give coefficients but no residuals, so these are computed from
            // the loaded data.
            ComputeResiduals(run.residuals, run.y, r.source, r.coefficients, n, run.row, range);
        } else {
            std::int64_t deficient = 0;
            // This solver fills the residuals itself, which is why the call after the branches
            // recomputes them only for instruments.
            run.rank = SolveLeastSquaresExtended(run.A, gradient, r.coefficients, nullptr, r.source, run.y, n, run.row, range,
                                                 &deficient, run.residuals);
        }
        if (useInstruments) ComputeResiduals(run.residuals, run.y, r.source, r.coefficients, n, run.row, range);
        if (p.Switch(kOptTrace)) PrintTrace(pass, r.coefficients, n);
    }

    // The final covariance.
    work.A = run.A;
    if (run.robust) {
        // Both calls use the residuals of the last pass, so they have to follow the loop.
        if (useInstruments) RegressionWork::InstrumentSandwichCovariance(r.covariance, run.residuals, r.source, range, work, true);
        else RegressionWork::SandwichCovariance(r.covariance, run.residuals, nullptr, range, work);
    } else {
        std::memcpy(r.covariance, run.A, static_cast<std::size_t>(PackedSize(n)) * sizeof(double));
    }

    if (useInstruments) LinregJStatistic(run, jMethod, wRank);
    else r.jKind = 0;
}

// The result's counts and the report.
void ReportLinreg(const InstructionView& p, LinregRun& run) {
    RegResults& r = run.r;
    const std::int64_t n = run.n;
    const bool create = run.create, useInstruments = run.useInstruments;
    MakeTermLabels(r.terms, n, r.labels);
    // Each coefficient of a singular fit that the inversion zeroed is named.
    if (!create && run.rank < n)
        for (std::int64_t i = 0; i < n; ++i)
            if (run.A[i * (i + 3) / 2] == 0.0) ReportWarning(Msg::RegressorZeroOrLinearCombination, r.labels + i * kTermLabelBytes);
    r.flags = kResultLinearFamily;
    r.leastSquares = (!create && !useInstruments) ? 1 : 0;
    r.hasCovariance = 1;
    r.dfCorrection = p.OptionInteger(kOptDfc);
    r.rankAdjustment = run.rank - n - (create ? p.OptionInteger(kOptReg) : 0);
    r.freeParameters = n - r.rankAdjustment + r.concentrated;
    r.logLikelihood = MissingValue;

    // TITLE overrides the label. Otherwise the first case that fits names the method, so updated
    // weights turn an instrumental variables fit into GMM.
    const char* method = p.OptionGiven(kOptTitle) && p.OptionText(kOptTitle)
                             ? p.OptionText(kOptTitle)
                         : create ? "User"
                         : useInstruments && run.mode != 1 ? "GMM"
                         : useInstruments        ? "Instrumental Variables"
                         : !r.range.spread.empty() ? "Weighted Least Squares"
                                                 : "Least Squares";
    // A report window of its own is asked for by WINDOW, also under NOPRINT.
    const char* window = p.GivenText(kOptWindow);
    const int print = p.Switch(kOptPrint) || window ? 1 : 0;
    // The report is built and filled with print 0 as well, and is handed over for display only
    // when print is 1.
    auto report = std::make_unique<REGOUT>(print);
    REGOUT::AddHeader(*report, r, print, "Linear Regression", method);
    if (run.robust) REGOUT::AddStdErrorNote(*report, r);
    // One pass over the residuals the solve left gives the sums, Durbin-Watson and the
    // first sums of the Q statistic.
    ResidualScan scan;
    REGOUT::AddStandardStatistics(*report, r, run.residuals, run.y,
                                  kStatDependent | kStatResidualSums | kStatObservations | kStatFit |
                                      kStatLogLikelihood | kStatJ | kStatDurbinWatson,
                                  &scan);
    // This has to follow AddStandardStatistics, which fills the scan it reuses. Panel data skip
    // the Q statistic.
    if (!IsPanel(TheWorkspace().calendar)) REGOUT::AddLjungBoxQ(*report, r, run.residuals, r.range, 0, r.usable, &scan);
    // The coefficients of encoded regressors in their underlying terms.
    if (p.Switch(kOptUnr)) RestateInUnderlyingTerms(r);
    REGOUT::AddCoefficientTable(*report, ResultsCoefficientTable(r, print));
    if (print) ShowReport(std::move(report), window);
}

// The reserved variables and the outputs the instruction names.
void PublishLinreg(const InstructionView& p, LinregRun& run) {
    RegResults& r = run.r;
    RegResults::SetReservedVariables(r, p.Switch(kOptVcv), kPublishStandard);
    // CREATE runs no solve with instruments, so it has neither a criterion nor weights to publish.
    // After updated passes, W holds the weights of the last one.
    if (run.useInstruments && !run.create) {
        SetScalarVariable("%UZWZU", run.uzwzu);
        SetShapedMatrixVariable("%WMATRIX", run.k, run.k, run.work.W);
    }
    // Without DEFINE, an equation named by EQUATION is itself the target of the results.
    EQUATION* target = p.OptionGiven(kOptDefine) ? p.OutputObject<EQUATION>(kOptDefine, kTypeEquation) : run.equation;
    StoreLinearOutputs(r, run.residuals, target, p.OutputObject<FRML>(kOptFrml, kTypeFrml), p.SeriesNamed(4, true, "Regression"),
                       p.SeriesNamed(5, true, "Regression"));
}

void InstrLinreg() {
    const InstructionView p;
    LinregRun run;
    run.create = p.Switch(kOptCreate);
    run.useInstruments = p.Switch(kInstruments.instruments);
    run.last = p.Switch(kOptLast);
    run.equation = p.GivenObject<EQUATION>(kOptEquation);
    run.r.logLikelihood = MissingValue;

    // The terms come first because the range is trimmed to them, and the data come last because
    // the range sizes their arrays.
    ReadLinregTerms(p, run);
    SetLinregRange(p, run);
    LoadLinregData(run);

    // The statistic form.
    run.form = p.OptionGiven(kOptForm) && p.OptionInteger(kOptForm) > 0 ? static_cast<int>(p.OptionInteger(kOptForm))
                                                                  : (p.Switch(kOptScale) ? 1 : 2);
    run.r.concentrated = run.form == 1 ? 1 : 0;
    const EntryRange& range = run.r.range;
    run.residuals = NewTempEntryArray<double>(range.start, range.end);
    // Entries start as missing so that those outside the mask cannot pass for zero residuals.
    for (Entry t = range.start; t <= range.end; ++t) run.residuals[t] = MissingValue;
    run.A = TempArray<double>(PackedSize(run.n));
    run.rank = run.n;

    if (run.create) CreateLinregResult(p, run);
    else EstimateLinreg(p, run);
    // Copied only now, because EstimateLinreg may have changed the form.
    run.r.statisticForm = run.form;

    ReportLinreg(p, run);
    PublishLinreg(p, run);
}

// Equation 0 of the equation functions: the last linear regression.
const EQUATION* LastRegressionEquation() {
    const RegResults& r = LastRegression();
    // A null result tells the evaluator that there is no linear regression to refer to.
    if (!(r.flags & kResultLinear)) return nullptr;
    // The equation lives in the current temporary pool, so callers must not keep it past that
    // pool's life.
    EQUATION* equation = NewEQUATION(kPoolCurrentTemp);
    RegResults::DefineEquation(r, equation, EntryArray<double>{});
    return equation;
}

// Regressor lists of expressions, expanded as the cards of the instructions are.
std::int64_t ExpandListOfExpression(const std::int64_t* items, std::int64_t count, std::int64_t* series,
                                    std::int64_t* lags) {
    const std::int64_t n = CountRegressorList(items, count);
    // With either output array null only the count is returned, so a caller can size the arrays
    // and call again. Zero and negative counts are passed back unchanged.
    if (n <= 0 || !series || !lags) return n;
    std::vector<RegressorTerm> terms(static_cast<std::size_t>(n));
    ExpandRegressorList(terms.data(), items, count);
    for (std::int64_t k = 0; k < n; ++k) {
        // A term without a series has no number to give, so a fixed negative value takes its
        // place.
        series[k] = terms[static_cast<std::size_t>(k)].series ? terms[static_cast<std::size_t>(k)].series->number : -32765;
        lags[k] = terms[static_cast<std::size_t>(k)].lag;
    }
    return n;
}

// The instruments for the instrument functions of expressions.
const EQUATION* InstrumentEquation() {
    const std::int64_t n = InstrumentCount();
    // No instruments gives null, not an equation of size zero.
    if (n <= 0) return nullptr;
    EQUATION* equation = NewEQUATION(kPoolCurrentTemp);
    EQUATION::SetSize(equation, n);
    const RegressorTerm* terms = InstrumentTerms();
    for (std::int64_t k = 0; k < n; ++k) {
        // The terms are copied into the temporary equation, so replacing the instrument list later
        // does not change it, although both refer to the same series.
        equation->terms[k].ref = TermRef::Series(terms[k].series);
        equation->terms[k].lag = terms[k].lag;
    }
    return equation;
}

}  // namespace

std::span<const InstructionRecord> LinregInstructionRecords() {
    // The table is static because the returned span only points at it.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("LINREG", kOptions, kUsage, InstrLinreg),
    };
    return kRecords;
}

void RegisterRegressionHooks() {
    // The evaluator reaches these functions only through the pointers set here, as they are local
    // to the unnamed namespace. Registration must therefore come before expressions that need
    // them.
    EvalHooks& h = EvaluatorHooks();
    h.lastRegressionEquation = LastRegressionEquation;
    h.expandRegressorList = ExpandListOfExpression;
    h.instrumentEquation = InstrumentEquation;
}
