// CMOM: the cross-product matrix of a list of variables (series with lags, the constant
// included) over a range, raw, centred or as correlations. Unless MATRIX names an array of
// the user's, the result is the cross-moment store %CMOM, with its variables and sample,
// from which LINREG(CMOM) estimates later.
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/entryrange.h"
#include "core/equation.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_2xx.h"
#include "core/messages_4xx.h"
#include "core/messages_5xx.h"
#include "core/messages_14xx.h"
#include "core/missing.h"
#include "core/model.h"
#include "core/series.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/optiongroups.h"
#include "language/variables.h"
#include "language/view.h"
#include "numeric/cholesky.h"
#include "regression/cmomstore.h"
#include "regression/covariance.h"
#include "regression/optiongroups.h"
#include "regression/workarea.h"
#include "regression/i_instruments.h"
#include "regression/regresults.h"
#include "regression/regterms.h"
#include "regression/termlabels.h"
#include "tsstats/registration.h"

namespace {

// The options CMOM and MCOV share.
constexpr OptionDescriptor kSharedOwnOptions[] = {
    {"ENTRIES", OptionKind::Integer, 0, nullptr, 0},
    {"EQUATION", OptionKind::Object, kTypeEquation, nullptr, 0},
    {"LASTREG", OptionKind::Switch, 0, nullptr, 0},
    {"DEPVAR", OptionKind::Switch, 0, nullptr, 1},
    {"MATRIX", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
    {"PRINT", OptionKind::Switch, 0, nullptr, 0},
    {"CENTER", OptionKind::Switch, 0, nullptr, 0},
    {"MODEL", OptionKind::Object, kTypeModel, nullptr, 0},
};
// VariableList and SampleRange serve both instructions with slots computed from kOptions. That
// works only while these options stand first, and in the same order, in both tables.
constexpr auto kSharedOptions = JoinOptions(kSharedOwnOptions, kSampleGroup, kInstrumentSwitchGroup);
constexpr OptionDescriptor kCmomOwnOptions[] = {
    {"CORR", OptionKind::Switch, 0, nullptr, 0},
    {"SETUP", OptionKind::Switch, 0, nullptr, 0},
    {"ZXMATRIX", OptionKind::Object, kTypeRectReal, nullptr, 0},
};
// CMOM's own options must follow the shared ones; placed before them, they would shift the shared
// slots away from those of MCOV.
constexpr auto kOptions = JoinOptions(kSharedOptions, kCmomOwnOptions);
// The slots of the shared options, the same in both instructions' arrays.
constexpr SampleSlots kSample = SampleOptionSlots(kOptions);
constexpr InstrumentSlots kInstruments = InstrumentOptionSlots(kOptions);
constexpr auto kOptEnt = OptionIndex(kOptions, "ENTRIES");
constexpr auto kOptEquation = OptionIndex(kOptions, "EQUATION");
constexpr auto kOptLast = OptionIndex(kOptions, "LASTREG");
constexpr auto kOptDep = OptionIndex(kOptions, "DEPVAR");
constexpr auto kOptMatrix = OptionIndex(kOptions, "MATRIX");
constexpr auto kOptPrint = OptionIndex(kOptions, "PRINT");
constexpr auto kOptCenter = OptionIndex(kOptions, "CENTER");
constexpr auto kOptModel = OptionIndex(kOptions, "MODEL");
// From here on the slots belong to CMOM alone. In MCOV's table the same positions hold its own
// options, so InstrMcov must not read these.
constexpr auto kOptCorr = OptionIndex(kOptions, "CORR");
constexpr auto kOptSetup = OptionIndex(kOptions, "SETUP");
constexpr auto kOptZxm = OptionIndex(kOptions, "ZXMATRIX");

// Reads a list of terms from a card. The main list passes ENTRIES as the expected count, and the
// second list of ZXMATRIX passes 0.
std::vector<RegressorTerm> CardTerms(const InstructionView& p, int expected) {
    const std::span<const Word> card = p.RegressorCard(expected, true);
    return RegressorListTerms(card.data(), static_cast<std::int64_t>(card.size()));
}

// The variable list: the last regression's regressors, the instruments, the distinct terms
// of a model's equations (each equation's dependent variable before its terms when DEPVAR
// is on), an equation's terms or the card, with the dependent variable last where there
// is one and DEPVAR is on.
std::vector<RegressorTerm> VariableList(const InstructionView& p) {
    // The sources are tried in a fixed order and the first one present wins. LASTREG therefore
    // comes before the instruments, which lets InstrCmom use both switches together for ZXMATRIX.
    // DEPVAR has no effect on instruments or on a card.
    std::vector<RegressorTerm> terms;
    const bool dep = p.Switch(kOptDep);
    if (p.Switch(kOptLast)) {
        terms = LastRegressionTerms(dep);
    } else if (p.Switch(kInstruments.instruments)) {
        // The count is tested before the instrument terms are touched, and they are copied into a
        // list of the caller's own.
        const std::int64_t k = InstrumentCount();
        if (k <= 0) RaiseErrorHere(Msg::NoInstrumentsHaveBeenSet);
        terms.assign(InstrumentTerms(), InstrumentTerms() + k);
    } else if (auto* model = p.GivenObject<MODEL>(kOptModel)) {
        terms = ModelTerms(model, dep);
    } else if (auto* equation = p.GivenObject<EQUATION>(kOptEquation)) {
        terms = EquationTermsWithDependent(equation, dep);
    } else {
        terms = CardTerms(p, static_cast<int>(p.OptionInteger(kOptEnt)));
    }
    // Each term needs a series before the range is trimmed to it and its data are looked up.
    for (const RegressorTerm& t : terms)
        if (!t.series) RaiseErrorHere(Msg::SeriesNotDefined, "(none)", "CMOM", std::int64_t{0}, std::int64_t{0});
    return terms;
}

// The range of parameters 1 and 2 trimmed to the variables (and the extra terms), with
// the SMPL mask and their missing values masked; errors 510 and 511.
EntryRange SampleRange(const InstructionView& p, const std::vector<RegressorTerm>& terms,
                       const std::vector<RegressorTerm>& extra) {
    // Works in two passes: the first, with false, settles the ends of the range, and the second,
    // with true, follows once the range is complete and SMPL has been applied. MCOV passes its
    // residual series as the extra terms; CMOM passes none.
    EntryRange range;
    p.RangeParameters(1, range);
    // Which ends the user gave must be noted now, because after the trimming a limit that was
    // filled in looks the same as one that was typed.
    const bool startGiven = range.start != kNotGiven, endGiven = range.end != kNotGiven;
    TrimOrMaskRangeToTerms(range, terms, false);
    TrimOrMaskRangeToTerms(range, extra, false);
    CompleteSeriesRange(range, startGiven, endGiven);
    if (!ApplySmplOption(p, kSample, range)) AbandonInstruction();
    TrimOrMaskRangeToTerms(range, terms, true);
    TrimOrMaskRangeToTerms(range, extra, true);
    return range;
}

// Builds the variable list, the sample and the store entry, then takes one of three routes: SETUP
// stops before any sums, ZXMATRIX forms products between two lists, and otherwise the symmetric
// matrix is accumulated. Every route finishes by recording the sample with KeepCmomSample.
void InstrCmom() {
    const InstructionView p;
    std::vector<RegressorTerm> terms = VariableList(p);
    const auto k = static_cast<std::int64_t>(terms.size());
    if (k == 0) RaiseErrorHere(Msg::RequiresParameter, "CMOM", "variables");

    MATRIX* target = p.GivenObject<MATRIX>(kOptMatrix);
    CmomStore& store = TheCmomStore();
    // The list and the range are settled before the store is changed, so an error in either leaves
    // the previous contents in place. The check for usable entries further down comes after the
    // store has been altered.
    EntryRange range = SampleRange(p, terms, {});

    // The store's variables and sample; the matrix itself only without MATRIX.
    store.defined = true;
    // True only for raw products accumulated in the store's own matrix. It is cleared again for
    // SETUP, for ZXMATRIX, and for centred or correlation results.
    store.kept = !target;
    store.terms = terms;
    store.means.assign(static_cast<std::size_t>(k), 0.0);
    // Both destinations hold the lower triangle packed by rows, with element (i, j), j <= i, at i
    // * (i + 1) / 2 + j. For k = 3 that is 6 numbers, with (2, 1) at position 4.
    double* matrix = target ? static_cast<double*>(DimensionArray(target, k, k)) : PrepareCmomMatrix(k);
    if (target) SetScalarVariable("%NCMOM", k);
    // SETUP provides the dimensioned matrix, the variables and the sample, but accumulates
    // nothing, so the result is not marked as kept.
    if (p.Switch(kOptSetup)) {
        store.kept = false;
        KeepCmomSample(range);
        return;
    }

    std::vector<RegressorTerm> second;
    MATRIX* zxm = p.GivenObject<MATRIX>(kOptZxm);
    if (zxm) {
        // With both switches on, VariableList has already taken the regressors of the last
        // regression, and the instruments become the second list. In any other combination the
        // second list comes from a card.
        if (p.Switch(kInstruments.instruments) && p.Switch(kOptLast)) {
            const std::int64_t c = InstrumentCount();
            if (c <= 0) RaiseErrorHere(Msg::NoInstrumentsHaveBeenSet);
            second.assign(InstrumentTerms(), InstrumentTerms() + c);
        } else {
            second = CardTerms(p, 0);
        }
        // SampleRange ran before the second list was known, so the range has to be trimmed and
        // masked again for its terms.
        TrimOrMaskRangeToTerms(range, second, false);
        TrimOrMaskRangeToTerms(range, second, true);
    }
    ApplySpreadAndWeight(p, kSample, range);
    // Counted after all trimming and masking, so a sample left with no usable entry raises an
    // error instead of giving a matrix of zeros.
    if (CountRangeEntries(range) <= 0) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);

    std::vector<ColumnData> columns(static_cast<std::size_t>(k));
    ResolveTermDataPointers(terms.data(), k, columns.data(), {}, {});
    const RegressorSource source = MakeColumnSource(columns.data(), k, range);
    std::vector<double> row(static_cast<std::size_t>(k));
    if (zxm) {
        const auto c = static_cast<std::int64_t>(second.size());
        std::vector<ColumnData> zColumns(static_cast<std::size_t>(c));
        ResolveTermDataPointers(second.data(), c, zColumns.data(), {}, {});
        const RegressorSource zSource = MakeColumnSource(zColumns.data(), c, range);
        // At least one element, so that there is storage to point to even when the second list is
        // empty.
        std::vector<double> zRow(static_cast<std::size_t>(c > 0 ? c : 1));
        // The result is rectangular, with a row for each variable of the main list and a column
        // for each of the second.
        auto* out = static_cast<double*>(DimensionArray(zxm, k, c));
        const std::int64_t used = AccumulateCrossProductsOfTwo(out, source, k, row.data(), zSource, c, zRow.data(), range);
        SetScalarVariable("%NOBS", used);
        // The packed matrix is not filled on this route, so the store must not be marked as
        // holding a result.
        store.kept = false;
        KeepCmomSample(range);
        return;
    }
    const bool corr = p.Switch(kOptCorr);
    // Correlations are formed from products about the means, so CORR centres even when CENTER is
    // off.
    const bool centre = corr || p.Switch(kOptCenter);
    const std::int64_t used = AccumulateCrossProducts(matrix, store.means.data(), source, k, row.data(), range,
                                                      centre ? kCrossCentre : 0);
    store.observations = used;
    if (corr) {
        // The scale factors are all taken from the diagonal first, because the loop that applies
        // them overwrites the diagonal as well.
        std::vector<double> scale(static_cast<std::size_t>(k), 0.0);
        for (std::int64_t i = 0; i < k; ++i) {
            const double c = matrix[i * (i + 1) / 2 + i];
            // A variable without variation, such as the constant, gets scale 0. Its row and
            // column, diagonal included, become zero and there is no division by zero. Otherwise,
            // diagonals 4 and 9 with a product of 3 give 3 * 1/2 * 1/3 = 0.5.
            scale[static_cast<std::size_t>(i)] = c > 0.0 ? 1.0 / std::sqrt(c) : 0.0;
        }
        for (std::int64_t i = 0; i < k; ++i)
            for (std::int64_t j = 0; j <= i; ++j) matrix[i * (i + 1) / 2 + j] *= scale[static_cast<std::size_t>(i)] * scale[static_cast<std::size_t>(j)];
    }
    if (centre) store.kept = false;
    if (p.Switch(kOptPrint)) {
        char* labels = MakeTermLabels(terms.data(), k, nullptr);
        ShowCovarianceMatrix(corr ? "Correlation Matrix" : "Cross-Product Matrix", labels, matrix, k, false);
    }
    SetScalarVariable("%NOBS", used);
    // The means are in the order of store.terms, one row for each variable.
    SetMatrixVariable("%MEANV", k, 1, store.means.data());
    KeepCmomSample(range);
}

// MCOV shares the first options of CMOM (same slots), with DEPVAR off by default.
constexpr OptionDescriptor kMcovOwnOptions[] = {
    {"SQUARE", OptionKind::Switch, 0, nullptr, 1},
    {"RMATRIX", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"MEANS", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"OPGSTAT", OptionKind::Object, kTypeReal, nullptr, 0},
    {"ZUMEAN", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    // Accepted for programs written for other forms of the instruction; not used.
    {"MASK", OptionKind::Object, kTypeRectReal, nullptr, 0},
};
// MCOV's lag window: Bartlett when none is given; ZUDEP on; CENTER is the shared one.
constexpr auto kMcovCovarianceGroup =
    WithOptionDefault(WithOptionDefault(WithoutOptions(kCovarianceGroup, {"ROBUST", "CENTER"}), "LWINDOW", kWindowBartlett),
                      "ZUDEP", 1);
// Only the default of DEPVAR is changed in the shared block, not its position, so the shared slots
// remain valid. CENTER was removed from the covariance group because the shared options already
// contain one.
constexpr auto kMcovOptions =
    JoinOptions(WithOptionDefault(kSharedOptions, "DEPVAR", 0), kMcovOwnOptions, kMcovCovarianceGroup);
// Computed from the complete table, since the covariance options come after both the shared
// options and MCOV's own.
constexpr CovarianceSlots kCovariance = CovarianceOptionSlots(kMcovOptions);
constexpr auto kOptSquare = OptionIndex(kMcovOptions, "SQUARE");
constexpr auto kOptRmatrix = OptionIndex(kMcovOptions, "RMATRIX");
constexpr auto kOptMeans = OptionIndex(kMcovOptions, "MEANS");
constexpr auto kOptOpg = OptionIndex(kMcovOptions, "OPGSTAT");
constexpr auto kOptZumean = OptionIndex(kMcovOptions, "ZUMEAN");

// MCOV: the matrix covariogram of the variables and residual series u: with SQUARE the
// lag-window sum of the products of the scores u_t x_t (for several residual series the
// scores u_t (x) x_t), without it the sum of u_t x_t x_t'.
void InstrMcov() {
    // The matrix takes one of two routes. NOSQUARE adds up the products directly, while SQUARE
    // hands the scores to the covariance accumulators and then repacks their result. The outputs
    // MEANS, RMATRIX and OPGSTAT and the input ZUMEAN are handled only on the SQUARE route.
    const InstructionView p;
    std::vector<RegressorTerm> terms = VariableList(p);
    const auto k = static_cast<std::int64_t>(terms.size());
    if (k == 0) RaiseErrorHere(Msg::RequiresParameter, "MCOV", "variables");
    const std::vector<SERIES*> residualSeries = p.SeriesListParameters(3, "MCOV");
    if (residualSeries.empty()) RaiseErrorHere(Msg::RequiresParameter, "MCOV", "residuals");
    const auto m = static_cast<std::int64_t>(residualSeries.size());
    // There is one score for each pair of residual series and variable: 3 variables and 2 residual
    // series give d = 6 and 21 packed elements.
    const std::int64_t d = m > 1 ? k * m : k;
    const bool square = p.Switch(kOptSquare);
    // Without SQUARE only products within a single entry are summed, so there is nothing for a lag
    // count to act on.
    if (!square && p.OptionGiven(kCovariance.lags)) RaiseErrorHere(Msg::OptionsCannotBeUsedTogether, "LAGS", "NOSQUARE");

    std::vector<RegressorTerm> residualTerms;
    // As terms with lag 0, the residuals go through the same trimming and masking as the
    // variables, so an entry missing in any residual series drops out of the sample.
    for (SERIES* u : residualSeries) residualTerms.push_back({u, 0});
    EntryRange range = SampleRange(p, terms, residualTerms);
    ApplySpreadAndWeight(p, kSample, range);
    const EntryArray<double> clusters = ClusterValues(p, kCovariance, range);
    if (CountRangeEntries(range) <= 0) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);

    CmomStore& store = TheCmomStore();
    MATRIX* target = p.GivenObject<MATRIX>(kOptMatrix);
    store.defined = true;
    // The result is not a cross-product matrix of the listed variables, so it is not marked as
    // kept even when it is written to the store's matrix.
    store.kept = false;
    store.terms.clear();
    // The list is repeated for each residual series so that the labels match the rows: variables
    // x1, x2 with two residual series give x1, x2, x1, x2. This is the order a * k + i used for
    // the score columns below.
    for (std::int64_t i = 0; i < (m > 1 ? m : 1); ++i) store.terms.insert(store.terms.end(), terms.begin(), terms.end());
    store.means.assign(static_cast<std::size_t>(d), 0.0);
    double* matrix = target ? static_cast<double*>(DimensionArray(target, d, d)) : PrepareCmomMatrix(d);
    if (target) SetScalarVariable("%NCMOM", d);

    std::vector<ColumnData> columns(static_cast<std::size_t>(k));
    ResolveTermDataPointers(terms.data(), k, columns.data(), {}, {});
    std::vector<ColumnData> uColumns(static_cast<std::size_t>(m));
    ResolveTermDataPointers(residualTerms.data(), m, uColumns.data(), {}, {});
    // A copy of the first residual series, used by the NOSQUARE sum and by SQUARE when there is
    // only one series.
    EntryArray<double> u = NewTempEntryArray<double>(range.start, range.end);
    for (Entry t = range.start; t <= range.end; ++t) u[t] = uColumns[0].At(t);
    std::int64_t used = 0;
    if (!square) {
        // Sum of u_t x_t x_t' for the first residual series.
        const std::int64_t packed = k * (k + 1) / 2;
        for (std::int64_t e = 0; e < packed; ++e) matrix[e] = 0.0;
        for (Entry t = range.start; t <= range.end; ++t) {
            if (!RangeEntryUsable(range, t)) continue;
            ++used;
            // u enters once, not squared. An entry with u = 2 and x = (1, 3) adds 2, 6 and 18 to
            // the packed elements (0, 0), (1, 0) and (1, 1).
            for (std::int64_t i = 0; i < k; ++i)
                for (std::int64_t j = 0; j <= i; ++j) matrix[i * (i + 1) / 2 + j] += u[t] * columns[static_cast<std::size_t>(i)].At(t) * columns[static_cast<std::size_t>(j)].At(t);
        }
    } else {
        RegressionWork work;
        RegressionWork::Init(work, d, d);
        CovarianceOptions options;
        ReadCovarianceOptions(p, kCovariance, clusters, range, options);
        // Of the variants that can be read from the options only clustering is respected;
        // everything else is replaced by the calculation from scores.
        if (!(options.variant & kVariantClustered)) options.variant = kVariantScores;
        // The work area points to a local object, so options must stay in scope until the
        // accumulation is done.
        work.options = &options;
        EntryArray<double> residuals;
        // With one series the variables and residuals are passed separately. With several, the
        // columns already contain the products with the residuals, so residuals stays empty and
        // they are not multiplied in twice.
        if (m == 1) {
            for (std::int64_t i = 0; i < k; ++i) work.columns[i] = columns[static_cast<std::size_t>(i)];
            residuals = u;
        } else {
            // The scores u_i,t x_t of every residual series, series by series.
            for (std::int64_t a = 0; a < m; ++a)
                for (std::int64_t i = 0; i < k; ++i) {
                    // Each score needs an array of its own, because all d columns are in use
                    // together during the accumulation. Entries that are not usable are set to 0,
                    // not computed from missing data.
                    EntryArray<double> g = NewTempEntryArray<double>(range.start, range.end);
                    for (Entry t = range.start; t <= range.end; ++t)
                        g[t] = RangeEntryUsable(range, t) ? uColumns[static_cast<std::size_t>(a)].At(t) * columns[static_cast<std::size_t>(i)].At(t) : 0.0;
                    work.columns[a * k + i] = ColumnData();
                    work.columns[a * k + i].values = g;
                }
        }
        // Built only now because the columns of the work area must be complete first.
        work.source = MakeColumnSource(work.columns, d, range);
        MATRIX* meansOut = p.GivenObject<MATRIX>(kOptMeans);
        const bool centre = p.Switch(kOptCenter);
        // The mean scores are requested only when CENTER, MEANS or OPGSTAT needs them; otherwise
        // store.means keeps its zeros.
        if (centre || meansOut || p.OptionGiven(kOptOpg)) work.meanScore = store.means.data();
        if (MATRIX* zum = p.GivenObject<MATRIX>(kOptZumean)) work.centring = static_cast<double*>(MATRIX::CheckedData(zum, d, 0));
        const int flags = centre ? kCovSubtractMean : 0;
        used = (options.variant & kVariantClustered) ? AccumulateClusteredCovariance(work.S, residuals, work, flags, range)
                                                     : AccumulateRobustCovariance(work.S, residuals, work, flags, range);
        // Tells the two layouts of work.S apart: a packed lower triangle for clustered or
        // symmetric results, a full d by d array otherwise.
        const bool packed = (options.variant & kVariantClustered) || options.symmetric;
        // A full result need not be symmetric, so each element is averaged with its mirror image:
        // 2 and 4 give 3. The packed form is copied as it stands.
        for (std::int64_t i = 0; i < d; ++i)
            for (std::int64_t j = 0; j <= i; ++j)
                matrix[i * (i + 1) / 2 + j] = packed ? work.S[i * (i + 1) / 2 + j] : 0.5 * (work.S[i + j * d] + work.S[j + i * d]);
        // This has to follow the accumulation, which receives store.means as the place for the
        // mean scores.
        if (meansOut) std::memcpy(DimensionArray(meansOut, d, 1), store.means.data(), static_cast<std::size_t>(d) * sizeof(double));
        // Expands the packed triangle into a full matrix stored by columns. For d = 3, element (0,
        // 2) goes to position 6 and is read from its mirror (2, 0) at packed position 3.
        if (MATRIX* rma = p.GivenObject<MATRIX>(kOptRmatrix)) {
            auto* out = static_cast<double*>(DimensionArray(rma, d, d));
            for (std::int64_t i = 0; i < d; ++i)
                for (std::int64_t j = 0; j < d; ++j) out[j * d + i] = matrix[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i];
        }
        if (p.OptionGiven(kOptOpg)) {
            // n^2 m' S^-1 m with m the mean score.
            std::vector<double> inverse(matrix, matrix + d * (d + 1) / 2);
            // The inversion works on a copy, since matrix is itself a result and is still needed
            // for PRINT.
            FactorInvertPacked(inverse.data(), static_cast<long>(d), kCholInverse, nullptr, nullptr);
            // The mean score times the number of entries is the summed score s, so the statistic
            // equals s' S^-1 s. The index expression reads the upper half of the packed inverse
            // through its mirror element.
            double q = 0.0;
            for (std::int64_t i = 0; i < d; ++i)
                for (std::int64_t j = 0; j < d; ++j)
                    q += store.means[static_cast<std::size_t>(i)] * inverse[static_cast<std::size_t>(i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i)] * store.means[static_cast<std::size_t>(j)];
            const char* name = p.OptionObjectName(kOptOpg);
            if (name && *name) SetScalarVariable(name, static_cast<double>(used) * static_cast<double>(used) * q);
        }
    }
    // Both routes meet here: used is the count from the direct sum or from the accumulator, and it
    // is stored and also published as %NOBS.
    store.observations = used;
    if (p.Switch(kOptPrint)) {
        char* labels = MakeTermLabels(store.terms.data(), d, nullptr);
        ShowCovarianceMatrix("Matrix Covariogram", labels, matrix, d, false);
    }
    SetScalarVariable("%NOBS", used);
    KeepCmomSample(range);
}

}  // namespace

// Each handler is paired with its own table, since beyond the shared options the same slot number
// means something different in CMOM and MCOV. The static table keeps the returned span valid.
std::span<const InstructionRecord> CmomInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("CMOM", kOptions, "CMOM(options) start end", InstrCmom),
        MakeInstructionRecord("MCOV", kMcovOptions, "MCOV(options) start end residuals", InstrMcov),
    };
    return kRecords;
}
