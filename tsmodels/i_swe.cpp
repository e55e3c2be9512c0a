// SWEEP: multivariate least squares of a set of target variables on common regressors,
// over the whole range or separately within the groups of entries that share a value of
// a grouping expression, by sweeping the regressor pivots of the joint cross-product
// matrix. The group results are pooled: averaged coefficients, a pooled residual
// covariance, the coefficient covariance and the Gaussian log likelihood. Nothing is
// printed; the results are reserved variables, the last regression and output arrays.
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/entryrange.h"
#include "core/equation.h"
#include "core/errors.h"
#include "core/linalg_small.h"
#include "core/matrix.h"
#include "core/messages_4xx.h"
#include "core/messages_5xx.h"
#include "core/messages_14xx.h"
#include "core/missing.h"
#include "core/model.h"
#include "core/series.h"
#include "language/instable.h"
#include "language/optiongroups.h"
#include "language/variables.h"
#include "language/view.h"
#include "numeric/cholesky.h"
#include "numeric/machine.h"
#include "regression/grouping.h"
#include "regression/i_instruments.h"
#include "regression/optiongroups.h"
#include "regression/regresults.h"
#include "regression/regterms.h"
#include "regression/termlabels.h"
#include "sources/linreg/linreg.h"
#include "tsmodels/registration.h"

namespace {

// Choice options number their words from 1, in the order of the quoted list, and the constants
// kFitted, kHeterogeneous and kSimple depend on that order. Changing the order of the words means
// changing those constants too.
constexpr OptionDescriptor kSweepOwnOptions[] = {
    {"ENTRIES", OptionKind::Integer, 0, nullptr, 0},
    {"EQUATION", OptionKind::Object, kTypeEquation, nullptr, 0},
    {"LASTREG", OptionKind::Switch, 0, nullptr, 0},
    {"DEPVAR", OptionKind::Switch, 0, nullptr, 1},
    {"COEFFS", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"MODEL", OptionKind::Object, kTypeModel, nullptr, 0},
    {"CVOUT", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
    {"GROUP", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"SERIES", OptionKind::Object, kTypeVectorSeries, nullptr, 0},
    {"PRJ", OptionKind::Choice, 0, "RESIDUALS FITTED", 1},
    {"VARIANCE", OptionKind::Choice, 0, "HOMOGENEOUS HETEROGENEOUS", 1},
    {"AVERAGE", OptionKind::Choice, 0, "COUNT SIMPLE PRECISION", 1},
};
// The instruction's own options come first, then the shared sample and instrument groups. The
// slots and indices below are looked up by name in the joined table at compile time, so rows can
// move without any number being edited.
constexpr auto kSweepOptions = JoinOptions(kSweepOwnOptions, kSampleGroup, kInstrumentSwitchGroup);
constexpr SampleSlots kSample = SampleOptionSlots(kSweepOptions);
constexpr InstrumentSlots kInstruments = InstrumentOptionSlots(kSweepOptions);
constexpr auto kOptEnt = OptionIndex(kSweepOptions, "ENTRIES");
constexpr auto kOptEquation = OptionIndex(kSweepOptions, "EQUATION");
constexpr auto kOptLast = OptionIndex(kSweepOptions, "LASTREG");
constexpr auto kOptDep = OptionIndex(kSweepOptions, "DEPVAR");
constexpr auto kOptCoeffs = OptionIndex(kSweepOptions, "COEFFS");
constexpr auto kOptModel = OptionIndex(kSweepOptions, "MODEL");
constexpr auto kOptCvout = OptionIndex(kSweepOptions, "CVOUT");
constexpr auto kOptGroup = OptionIndex(kSweepOptions, "GROUP");
constexpr auto kOptSeries = OptionIndex(kSweepOptions, "SERIES");
constexpr auto kOptPrj = OptionIndex(kSweepOptions, "PRJ");
constexpr auto kOptVariance = OptionIndex(kSweepOptions, "VARIANCE");
constexpr auto kOptAverage = OptionIndex(kSweepOptions, "AVERAGE");

constexpr int kFitted = 2, kHeterogeneous = 2, kSimple = 2;
// 1 + log(2 pi), and its half.
constexpr double kLogTwoPiPlusOne = 2.8378770664093453;
// The homogeneous likelihood multiplies this half by b times N, while the heterogeneous one uses
// the full constant inside a bracket that is halved as a whole.
constexpr double kHalfLogTwoPiPlusOne = 1.4189385332046727;

std::vector<RegressorTerm> CardTerms(const InstructionView& p, int expected) {
    const std::span<const Word> card = p.RegressorCard(expected, true);
    return RegressorListTerms(card.data(), static_cast<std::int64_t>(card.size()));
}

// The targets: the last regression's regressors, a model's distinct terms, an equation's
// terms or the first card, each with the dependent variables when DEPVAR is on.
std::vector<RegressorTerm> TargetTerms(const InstructionView& p) {
    // The sources are tried in a fixed order and the first one present wins: LASTREG, then MODEL,
    // then EQUATION. Only when all three are absent is a card read, with ENTRIES as its expected
    // count.
    const bool dep = p.Switch(kOptDep);
    std::vector<RegressorTerm> terms;
    if (p.Switch(kOptLast))
        terms = LastRegressionTerms(dep);
    else if (MODEL* model = p.GivenObject<MODEL>(kOptModel))
        terms = ModelTerms(model, dep);
    else if (auto* equation = p.GivenObject<EQUATION>(kOptEquation))
        terms = EquationTermsWithDependent(equation, dep);
    else
        terms = CardTerms(p, static_cast<int>(p.OptionInteger(kOptEnt)));
    return terms;
}

// Every term names a series (error 506), then as TrimOrMaskRangeToTerms.
void TrimAndMask(EntryRange& range, const std::vector<RegressorTerm>& terms, bool mask) {
    // This loop runs before any range work, so the trimming call only ever sees terms with a
    // series behind them.
    for (const RegressorTerm& t : terms)
        if (!t.series) RaiseErrorHere(Msg::SeriesNotDefined, "(none)", "SWEEP", std::int64_t{0}, std::int64_t{0});
    TrimOrMaskRangeToTerms(range, terms, mask);
}

// out (packed, order m*n) += scale * A (packed, order m) kron B (packed, order n).
void AddKronecker(std::vector<double>& out, const double* a, std::int64_t m, const double* b, std::int64_t n,
                  double scale) {
    // Only the lower triangle is stored, so an index pair above the diagonal is swapped. This is
    // needed even though the outer loops keep j <= i: with n = 3, i = 3 and j = 2 give the
    // remainders 0 and 2, which lie above the diagonal of B.
    auto at = [](const double* s, std::int64_t i, std::int64_t j) { return i >= j ? s[PackedIndex(i, j)] : s[PackedIndex(j, i)]; };
    for (std::int64_t i = 0; i < m * n; ++i)
        for (std::int64_t j = 0; j <= i; ++j)
            out[static_cast<std::size_t>(PackedIndex(i, j))] += scale * at(a, i / n, j / n) * at(b, i % n, j % n);
}

// The matrix is taken by value, so the factorization works on a copy and the caller's S or sigma
// keeps its contents.
double LogDeterminant(std::vector<double> packed, std::int64_t n) {
    double logDet = 0.0;
    FactorInvertPacked(packed.data(), static_cast<long>(n), kCholFactor, &logDet, nullptr);
    return logDet;
}

// Runs the whole instruction: it collects the terms, settles the usable entries, regresses all
// targets on all regressors within each group, adds weighted group results into running sums, then
// divides by the total weight G and publishes the results.
void InstrSweep() {
    const InstructionView p;
    // Targets are read before regressors because both may come from cards, and the first card
    // belongs to the targets.
    const std::vector<RegressorTerm> targets = TargetTerms(p);
    std::vector<RegressorTerm> regressors;
    if (p.Switch(kInstruments.instruments)) {
        const std::int64_t k = InstrumentCount();
        if (k <= 0) RaiseErrorHere(Msg::NoInstrumentsHaveBeenSet);
        regressors.assign(InstrumentTerms(), InstrumentTerms() + k);
    } else {
        regressors = CardTerms(p, 0);
    }
    // From here on b is the number of targets and c the number of regressors; every array size and
    // index below is built from these two.
    const auto b = static_cast<std::int64_t>(targets.size()), c = static_cast<std::int64_t>(regressors.size());
    if (b == 0) RaiseErrorHere(Msg::RequiresParameter, "SWEEP", "target variables");
    if (c == 0) RaiseErrorHere(Msg::RequiresParameter, "SWEEP", "regressors");

    EntryRange range;
    p.RangeParameters(1, range);
    // Noted before trimming, which takes the range by reference, so that CompleteSeriesRange still
    // learns which ends the user supplied.
    const bool startGiven = range.start != kNotGiven, endGiven = range.end != kNotGiven;
    TrimAndMask(range, targets, false);
    TrimAndMask(range, regressors, false);
    CompleteSeriesRange(range, startGiven, endGiven);
    if (!ApplySmplOption(p, kSample, range)) AbandonInstruction();
    // The earlier passes only trimmed the ends; now that the range is complete and SMPL applied,
    // the same checks run again with masking on. GROUP is evaluated between the two masking
    // passes, over entries already masked for the targets but not yet for the regressors.
    TrimAndMask(range, targets, true);
    EntryArray<double> groups;
    if (ExpressionCode* code = p.GivenCode(kOptGroup)) groups = EvaluateOverRange(range, code, kCheckMissing);
    TrimAndMask(range, regressors, true);
    ApplySpreadAndWeight(p, kSample, range);
    if (CountRangeEntries(range) < 1) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);

    SERIES** outputs = ArrayElementPointers(p.GivenObject<MATRIX>(kOptSeries), b, 1);
    std::vector<EntryArray<double>> outputData;
    if (outputs)
        for (std::int64_t j = 0; j < b; ++j) {
            // Each output series is prepared once over the full range, before the group loop,
            // because every group later writes just its own entries into the same arrays.
            outputData.push_back(PrepareSeriesForWriting(outputs[j], range));
            if (outputData.back().empty()) AbandonInstruction();
        }

    // The group values in increasing order; one group of every usable entry without GROUP.
    std::vector<double> keys;
    if (groups) {
        GroupIndex* index = BuildGroupIndex(groups, range);
        const GroupRecord* records = GroupRecords(index);
        for (std::int64_t g = 0; g < GroupCount(index); ++g) keys.push_back(records[g].key);
        SetScalarVariable("%NGROUP", static_cast<std::int64_t>(keys.size()));
    }
    const std::size_t groupCount = groups ? keys.size() : 1;

    // Targets take columns 0 to b - 1 and regressors b to n - 1. The pivots, the block offsets and
    // the column lookups below all rely on this order; with b = 2 and c = 3 the pivots are 2, 3
    // and 4.
    const std::int64_t n = b + c;
    std::vector<RegressorTerm> all = targets;
    all.insert(all.end(), regressors.begin(), regressors.end());
    std::vector<ColumnData> columns(static_cast<std::size_t>(n));
    ResolveTermDataPointers(all.data(), n, columns.data(), {}, {});
    std::vector<double> row(static_cast<std::size_t>(n));
    std::vector<double> packed(static_cast<std::size_t>(PackedSize(n))), full(static_cast<std::size_t>(n * n));
    std::vector<double> coefficients(static_cast<std::size_t>(b * c), 0.0), groupB(static_cast<std::size_t>(b * c));
    std::vector<double> sigma(static_cast<std::size_t>(PackedSize(b)), 0.0), S(static_cast<std::size_t>(PackedSize(b)));
    std::vector<double> inverse(static_cast<std::size_t>(PackedSize(c)));
    std::vector<double> inverseSum(static_cast<std::size_t>(PackedSize(c)), 0.0);
    std::vector<double> covariance(static_cast<std::size_t>(PackedSize(b * c)), 0.0);
    const bool heterogeneous = p.OptionInteger(kOptVariance) == kHeterogeneous;
    const bool simple = p.OptionInteger(kOptAverage) == kSimple;
    const bool fitted = p.OptionInteger(kOptPrj) == kFitted;
    // G gathers the total weight of the groups: the number of observations under COUNT, the number
    // of contributing groups under SIMPLE.
    double G = 0.0, logL = 0.0;
    std::int64_t N = 0, freeParameters = 0, systemRegressors = 0;

    for (std::size_t g = 0; g < groupCount; ++g) {
        // The group's entries: those of the range whose group value is the group's.
        EntryRange member = range;
        if (groups) {
            // The copy gets a mask of its own, so the shared range keeps its full mask for the
            // groups still to come and for the saved results.
            member.mask = NewTempEntryArray<std::int32_t>(range.start, range.end);
            for (Entry t = range.start; t <= range.end; ++t)
                member.mask[t] = RangeEntryUsable(range, t) && groups[t] == keys[g] ? 1 : 0;
        }
        const RegressorSource source = MakeColumnSource(columns.data(), n, member);
        const std::int64_t T = AccumulateCrossProducts(packed.data(), nullptr, source, n, row.data(), member, 0);
        // A group without observations adds nothing to any sum, and skipping it keeps T out of the
        // divisions and the logarithm below.
        if (T <= 0) continue;
        PackedToFull(packed.data(), full.data(), n);
        // Sweeping only the regressor pivots leaves three results in one matrix: residual cross
        // products in the target block, the coefficients in the off-diagonal block, and the
        // inverse of X'X in the regressor block. All pivots must be done before the blocks are
        // extracted.
        for (std::int64_t k = b; k < n; ++k) SweepPivot(full.data(), n, k);
        SweptCoefficients(full.data(), b, c, groupB.data());
        // S stays a raw sum, not divided by T; the weights below do that scaling. The last
        // argument is the offset of the block, 0 for targets here and b for regressors on the next
        // line.
        FullToPacked(full.data(), S.data(), b, n, 0);
        FullToPacked(full.data(), inverse.data(), c, n, b);

        if (outputs) {
            for (Entry t = member.start; t <= member.end; ++t) {
                // The fetch serves as the test of whether the entry belongs to this group; the fit
                // itself is computed from the columns. Entries that fail are left for other groups
                // or stay as they were prepared.
                if (!source.FetchRow(t, row.data())) continue;
                for (std::int64_t j = 0; j < b; ++j) {
                    double fit = 0.0;
                    for (std::int64_t k = 0; k < c; ++k) fit += groupB[static_cast<std::size_t>(k + j * c)] * columns[static_cast<std::size_t>(b + k)].At(t);
                    outputData[static_cast<std::size_t>(j)][t] = fitted ? fit : columns[static_cast<std::size_t>(j)].At(t) - fit;
                }
            }
        }
        // u weights S and v weights the coefficients. COUNT gives u = 1 and v = T, SIMPLE gives u
        // = 1/T and v = 1. For groups of 10 and 30 entries with slopes 1 and 2, COUNT averages to
        // (10 + 60) / 40 = 1.75 and SIMPLE to 3 / 2 = 1.5.
        const double u = simple ? 1.0 / static_cast<double>(T) : 1.0, v = u * static_cast<double>(T);
        for (std::size_t i = 0; i < sigma.size(); ++i) sigma[i] += u * S[i];
        for (std::size_t i = 0; i < coefficients.size(); ++i) coefficients[i] += v * groupB[i];
        if (heterogeneous) {
            // The group's coefficient covariance is (S / T) kron inverse, and weighting the
            // coefficients by v multiplies it by v squared, hence v * v / T on the raw S.
            AddKronecker(covariance, S.data(), b, inverse.data(), c, v * v / static_cast<double>(T));
            // The log determinant of S / T equals that of S less b log T, which is why log T is
            // taken from the constant instead of scaling S first.
            logL += -0.5 * static_cast<double>(T) *
                    (static_cast<double>(b) * (kLogTwoPiPlusOne - std::log(static_cast<double>(T))) + LogDeterminant(S, b));
            // Here every group estimates its own covariance matrix, so its b(b + 1)/2 parameters
            // count once per group; the homogeneous case adds them once after the loop. Two groups
            // with b = 2 and c = 3 give 18 against 15.
            freeParameters += b * (b + 1) / 2;
        } else {
            // The common sigma is not known until all groups are in, so only the weighted inverses
            // are summed now and the Kronecker product waits until after the loop.
            for (std::size_t i = 0; i < inverseSum.size(); ++i) inverseSum[i] += v * v * inverse[i];
        }
        N += T;
        freeParameters += b * c;
        systemRegressors += b * c;
        G += simple ? 1.0 : static_cast<double>(T);
    }
    // G stays zero when no group contributed, so this also guards the divisions that follow.
    if (G < 1.0) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);

    // Under COUNT this gives the summed S over N, under SIMPLE the plain mean of the groups' S /
    // T. It has to precede the homogeneous branch, which uses the finished sigma for both the
    // covariance and the likelihood.
    for (double& s : sigma) s /= G;
    for (double& x : coefficients) x /= G;
    SetMatrixVariable("%SIGMA", b, b, sigma.data());
    if (MATRIX* cv = p.GivenObject<MATRIX>(kOptCvout)) {
        auto* data = static_cast<double*>(DimensionArray(cv, b, b));
        std::copy(sigma.begin(), sigma.end(), data);
    }
    if (MATRIX* coe = p.GivenObject<MATRIX>(kOptCoeffs)) {
        // The coefficients are stored target by target, so a straight copy into a c by b array
        // puts one target in each column.
        auto* data = static_cast<double*>(DimensionArray(coe, c, b));
        std::copy(coefficients.begin(), coefficients.end(), data);
    }
    if (!heterogeneous) {
        AddKronecker(covariance, sigma.data(), b, inverseSum.data(), c, 1.0);
        logL = -0.5 * static_cast<double>(N) * LogDeterminant(sigma, b) -
               static_cast<double>(b) * static_cast<double>(N) * kHalfLogTwoPiPlusOne;
        freeParameters += b * (b + 1) / 2;
    }
    // The coefficients were divided by G, so their covariance is divided by its square. This comes
    // last because both variance cases leave their sums in the same array.
    for (double& x : covariance) x /= G * G;

    RegResults r;
    // The system is saved as one regression with b * c stacked coefficients. The count is set
    // before the allocation, since the copies below need arrays of that size.
    r.regressors = b * c;
    RegResults::AllocateTemp(r, 0);
    std::copy(coefficients.begin(), coefficients.end(), r.coefficients);
    std::copy(covariance.begin(), covariance.end(), r.covariance);
    // The regressor list is repeated for each target, in the same order as the stacked
    // coefficients, so that terms and labels line up with them.
    for (std::int64_t j = 0; j < b; ++j)
        for (std::int64_t k = 0; k < c; ++k) r.terms[k + j * c] = regressors[static_cast<std::size_t>(k)];
    MakeTermLabels(r.terms, r.regressors, r.labels);
    r.flags = kResultLinearFamily;
    r.hasCovariance = 1;
    r.statisticForm = 2;
    r.usable = N;
    r.range = range;
    r.freeParameters = freeParameters;
    r.logLikelihood = logL;
    // One series is recorded as dependent although there may be several targets; the last target
    // fills the place.
    r.dependent = targets.back().series;
    // This replaces the last regression, which is harmless to LASTREG in the same instruction
    // because the targets were read at the start.
    RegResults::SaveAsLast(r);
    SetShapedMatrixVariable("%BETA", r.regressors, 1, r.coefficients);
    SetShapedMatrixVariable("%BETASYS", r.regressors, 1, r.coefficients);
    SetShapedMatrixVariable("%XX", r.regressors, r.regressors, r.covariance);
    SetShapedMatrixVariable("%XXSYS", r.regressors, r.regressors, r.covariance);
    SetScalarVariable("%NFREE", freeParameters);
    SetScalarVariable("%NOBS", N);
    // Counts the entries between the range ends that no regression used: a range from 1 to 50 with
    // 46 observations gives 4.
    SetScalarVariable("%NMISS", static_cast<std::int64_t>(range.end - range.start + 1) - N);
    // Counts coefficients over all contributing groups, whereas %NREG is the number of regressors
    // in one equation. Two groups with b = 2 and c = 3 give 12 here and 3 there.
    SetScalarVariable("%NREGSYSTEM", systemRegressors);
    SetScalarVariable("%NREG", c);
    SetScalarVariable("%NVAR", b);
    SetScalarVariable("%LOGL", logL);
}

}  // namespace

std::span<const InstructionRecord> SweepInstructionRecords() {
    // Static storage keeps the table alive after the return, as the span only points at it.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("SWEEP", kSweepOptions, "SWEEP(options) start end", InstrSweep),
    };
    return kRecords;
}
