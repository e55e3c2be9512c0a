// RESTRICT and MRESTRICT: the Wald test of linear restrictions R b = r on the last
// regression, the restricted coefficients b* = b + V R' (R V R')^-1 (r - R b) and their
// covariance V* = V - V R' (R V R')^-1 R V, the replacement of the last regression by
// them, and the re-estimation of a linear regression under the restrictions.
#include "regression/registration.h"

#include <cstring>
#include <vector>

#include "core/entryrange.h"
#include "core/equation.h"
#include "core/errors.h"
#include "core/frml.h"
#include "core/matrix.h"
#include "core/messages_4xx.h"
#include "core/messages_5xx.h"
#include "core/messages_14xx.h"
#include "core/messages_15xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "language/cards.h"
#include "language/instable.h"
#include "language/variables.h"
#include "language/view.h"
#include "numeric/cholesky.h"
#include "numeric/machine.h"
#include "regression/coeftests.h"
#include "regression/encoding.h"
#include "regression/regout.h"
#include "regression/regresults.h"
#include "regression/regterms.h"
#include "regression/termlabels.h"
#include "sources/himemory/himemory.h"

namespace {

// One table serves both instructions, since they differ just in how the restrictions are supplied.
constexpr OptionDescriptor kOptions[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
    {"SCALE", OptionKind::Switch, 0, nullptr, 1},
    {"FORM", OptionKind::Choice, 0, "F CHI", 0},
    {"COEFFS", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"COVMAT", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
    {"REPLACE", OptionKind::Switch, 0, nullptr, 0},
    {"CREATE", OptionKind::Switch, 0, nullptr, 0},
    {"DEFINE", OptionKind::Object, kTypeEquation, nullptr, 0},
    {"VCV", OptionKind::Switch, 0, nullptr, 0},
    {"FRML", OptionKind::Object, kTypeFrml, nullptr, 0},
    {"UNRAVEL", OptionKind::Switch, 0, nullptr, 0},
    {"VECTOR", OptionKind::Switch, 0, nullptr, 0},
};
constexpr auto kOptPrint = OptionIndex(kOptions, "PRINT");
constexpr auto kOptTitle = OptionIndex(kOptions, "TITLE");
constexpr auto kOptScale = OptionIndex(kOptions, "SCALE");
constexpr auto kOptForm = OptionIndex(kOptions, "FORM");
constexpr auto kOptCoeffs = OptionIndex(kOptions, "COEFFS");
constexpr auto kOptCovmat = OptionIndex(kOptions, "COVMAT");
constexpr auto kOptReplace = OptionIndex(kOptions, "REPLACE");
constexpr auto kOptCreate = OptionIndex(kOptions, "CREATE");
constexpr auto kOptDefine = OptionIndex(kOptions, "DEFINE");
constexpr auto kOptVcv = OptionIndex(kOptions, "VCV");
constexpr auto kOptFrml = OptionIndex(kOptions, "FRML");
constexpr auto kOptUnr = OptionIndex(kOptions, "UNRAVEL");
constexpr auto kOptVector = OptionIndex(kOptions, "VECTOR");

// The restrictions: q rows of nreg weights (row i at i * nreg) and q right-hand sides.
struct Restrictions {
    std::int64_t q = 0;
    std::int64_t nreg = 0;
    // Rows follow one another without gaps: with nreg = 3, the weight of the third coefficient in
    // the second restriction is at 1 * 3 + 2 = 5.
    std::vector<double> R;
    std::vector<double> r;
};

// The coefficient table of the restricted coefficients, without re-estimating.
void ShowRestrictedCoefficients(const double* coefficients) {
    RegResults& last = LastRegression();
    auto report = std::make_unique<REGOUT>(1);
    REGOUT::AddHeader(*report, last, 1, "Linear Model", "Restricted Regression");
    REGOUT::AddDependentVariableLine(*report, last, false);
    CoefficientTableSpec spec = ResultsCoefficientTable(last, 1);
    // Points the table at the caller's array instead of the stored coefficients, so it shows the
    // restricted values even when the last regression is not being replaced. The array must
    // outlive this call.
    spec.coefficients = coefficients;
    spec.standardErrors = nullptr;  // the stored ones stay those of the regression
    REGOUT::AddCoefficientTable(*report, spec);
    ShowReport(std::move(report));
}

// Re-estimates the (now restricted) last linear regression: residuals from the restricted
// coefficients over its range, degrees of freedom raised by the rank of the restrictions,
// the full report, and the results published as the new last regression.
void Reestimate(const InstructionView& p, std::int64_t rank, bool fForm, int residualParameter) {
    // Works on its own record, taken after the caller has written the restricted coefficients and
    // covariance into the last regression. Called before that step, it would compute residuals
    // from the unrestricted values.
    RegResults r = CopyLastRecord();
    RegResults::LoadLast(r);
    EntryRange& range = r.range;
    // Since range refers to r.range, this clears the record itself. The entries are then selected
    // through the saved mask, and the residuals are formed without weights or spread.
    range.mask = {};
    range.spread = {};
    range.weight = {};
    if (!ApplySkipList(range, LastRegression().savedMask)) AbandonInstruction();
    const std::int64_t n = r.regressors;
    if (range.end < range.start) RaiseErrorHere(Msg::RangeToRunsBackwards, range.start, range.end);
    if (!SeriesEnsureRange(r.dependent, range, "Using")) AbandonInstruction();
    r.statisticForm = fForm ? 1 : 2;

    // This is raw memory, so each element is constructed in place before the term pointers are
    // resolved into it. At least one element is requested, even with no regressors.
    auto* columns = static_cast<ColumnData*>(MemAllocTemp(n > 0 ? n : 1, static_cast<std::int64_t>(sizeof(ColumnData))));
    for (std::int64_t i = 0; i < n; ++i) new (columns + i) ColumnData();
    ResolveTermDataPointers(r.terms, n, columns, {}, {});
    r.columns = columns;
    r.source = MakeColumnSource(columns, n, range);
    EntryArray<double> y = NewTempEntryArray<double>(range.start, range.end);
    EntryArray<double> residuals = NewTempEntryArray<double>(range.start, range.end);
    for (Entry t = range.start; t <= range.end; ++t) {
        // An entry that is unusable or lacks a dependent value is marked missing. The residuals
        // begin as missing as well, so entries for which none is computed stay that way.
        y[t] = RangeEntryUsable(range, t) && !r.dependent->IsMissingAt(t, 0) ? *SeriesEntryAddress(r.dependent, t)
                                                                             : MissingValue;
        residuals[t] = MissingValue;
    }
    r.dependentData = y;
    std::vector<double> row(static_cast<std::size_t>(n + 1), 0.0);
    // The columns of r.source and r.coefficients must describe the same terms here, which is why
    // any restatement in underlying terms has to wait until the residuals exist.
    ComputeResiduals(residuals, y, r.source, r.coefficients, n, row.data(), range);
    r.rankAdjustment -= rank;
    r.freeParameters = n - r.rankAdjustment + r.concentrated;

    const int print = p.Switch(kOptPrint) ? 1 : 0;
    auto report = std::make_unique<REGOUT>(print);
    REGOUT::AddHeader(*report, r, print, "Linear Model", "Restricted Regression");
    REGOUT::AddStandardStatistics(*report, r, residuals, y,
                                  kStatDependent | kStatResidualSums | kStatObservations | kStatFit |
                                      kStatDurbinWatson);
    // Changes r before the coefficient table, the reserved variables and the stored outputs are
    // produced, so those three agree on the terms they use.
    if (p.Switch(kOptUnr)) RestateInUnderlyingTerms(r);
    REGOUT::AddCoefficientTable(*report, ResultsCoefficientTable(r, print));
    if (print) ShowReport(std::move(report));
    // Publishing and storing do not depend on PRINT, which governs just the display.
    RegResults::SetReservedVariables(r, p.Switch(kOptVcv), kPublishStandard);
    StoreLinearOutputs(r, residuals, p.OutputObject<EQUATION>(kOptDefine, kTypeEquation), p.OutputObject<FRML>(kOptFrml, kTypeFrml),
                       p.SeriesNamed(residualParameter, true, "Regression"),
                       p.SeriesNamed(residualParameter + 1, true, "Regression"));
}

// Common end of both instructions. It computes everything from the unrestricted b and V, stores or
// installs what the options ask for, prints the test, and may go on to a new report. For example,
// with b = (1, 2), V = (2, 1; 1, 2) and the restriction b1 + b2 = 1: W = (3, 3), A = 6, d = -2 and
// the statistic is 4 / 6. The restricted coefficients are (0, 1), which add to 1 as required.
void ApplyLinearRestrictions(const InstructionView& p, const Restrictions& c, int residualParameter) {
    RegResults& last = LastRegression();
    if (last.flags == 0) RaiseErrorHere(Msg::NoLastRegression);
    CoefficientTest test = BeginCoefficientTest(false, p.OptionInteger(kOptForm), p.Switch(kOptScale),
                                                p.Switch(kOptPrint));
    const std::int64_t n = c.nreg, q = c.q;
    test.index.assign(static_cast<std::size_t>(q), 0);
    const bool create = p.Switch(kOptCreate);
    // CREATE implies REPLACE, because the re-estimation reads the restricted values from the last
    // regression.
    const bool replace = create || p.Switch(kOptReplace);
    // PRINT is on by default, so the coefficient table appears just when the option was written
    // out. CREATE is left out because it makes a report of its own.
    const bool showCoefficients = !create && p.Switch(kOptPrint) && p.OptionGiven(kOptPrint);
    // The wants are nested: replacing needs the covariance, and wanting the covariance brings in
    // the coefficients. This guarantees that bStar and vStar are filled when they are copied over
    // the last regression.
    const bool wantCovariance = replace || p.OptionGiven(kOptCovmat);
    const bool wantCoefficients = wantCovariance || p.OptionGiven(kOptCoeffs) || p.Switch(kOptVector) || showCoefficients;

    // W = V R' (n x q, column i for restriction i), A = R V R', d = r - R b.
    const double* V = last.covariance;
    const double* b = last.coefficients;
    std::vector<double> W(static_cast<std::size_t>(n * q), 0.0), A(static_cast<std::size_t>(PackedSize(q) + 1), 0.0);
    std::vector<double> d(static_cast<std::size_t>(q), 0.0);
    // Reads a symmetric matrix kept as its lower triangle, row after row; element (2, 1) is at 3 +
    // 1 = 4, and (1, 2) is sent to the same place.
    auto v = [V](std::int64_t i, std::int64_t j) { return i >= j ? V[PackedSize(i) + j] : V[PackedSize(j) + i]; };
    // Column k of W is completed before row k of A, which is built from it. Stopping at l = k is
    // enough, since A is symmetric and is packed like V.
    for (std::int64_t k = 0; k < q; ++k) {
        const double* Rk = c.R.data() + k * n;
        double rb = 0.0;
        for (std::int64_t i = 0; i < n; ++i) {
            rb += Rk[i] * b[i];
            double s = 0.0;
            for (std::int64_t j = 0; j < n; ++j) s += v(i, j) * Rk[j];
            W[static_cast<std::size_t>(k * n + i)] = s;
        }
        d[static_cast<std::size_t>(k)] = c.r[static_cast<std::size_t>(k)] - rb;
        for (std::int64_t l = 0; l <= k; ++l) {
            double s = 0.0;
            for (std::int64_t i = 0; i < n; ++i) s += c.R[static_cast<std::size_t>(l * n + i)] * W[static_cast<std::size_t>(k * n + i)];
            A[static_cast<std::size_t>(PackedSize(k) + l)] = s;
        }
    }
    // The inverse replaces A in place, so a() below reads elements of the inverse. The rank is
    // kept apart from q because restrictions that repeat one another count once.
    test.rank = FactorInvertPacked(A.data(), static_cast<long>(q), kCholInverse, nullptr, nullptr);
    auto a = [&A](std::int64_t i, std::int64_t j) { return i >= j ? A[static_cast<std::size_t>(PackedSize(i) + j)] : A[static_cast<std::size_t>(PackedSize(j) + i)]; };
    // The quadratic form d' A^-1 d. It is left undivided here; the form of the test and its
    // degrees of freedom travel in test.
    double statistic = 0.0;
    for (std::int64_t i = 0; i < q; ++i)
        for (std::int64_t j = 0; j < q; ++j) statistic += d[static_cast<std::size_t>(i)] * a(i, j) * d[static_cast<std::size_t>(j)];

    // M = W A^-1; b* = b + M d; V* = V - M W'.
    std::vector<double> M(static_cast<std::size_t>(n * q), 0.0), bStar, vStar;
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t k = 0; k < q; ++k) {
            double s = 0.0;
            for (std::int64_t l = 0; l < q; ++l) s += W[static_cast<std::size_t>(l * n + i)] * a(l, k);
            M[static_cast<std::size_t>(k * n + i)] = s;
        }
    if (wantCoefficients) {
        // Starts from the unrestricted coefficients and adds a correction per restriction: 1 + 0.5
        // * (-2) = 0 and 2 + 0.5 * (-2) = 1 in the example.
        bStar.assign(b, b + n);
        for (std::int64_t i = 0; i < n; ++i)
            for (std::int64_t k = 0; k < q; ++k) bStar[static_cast<std::size_t>(i)] += M[static_cast<std::size_t>(k * n + i)] * d[static_cast<std::size_t>(k)];
    }
    if (wantCovariance) {
        // Just the lower triangle is held and updated. The example gives 2 - 0.5 * 3 = 0.5 on the
        // diagonal and 1 - 1.5 = -0.5 off it, so the restricted sum b1 + b2 has variance zero.
        vStar.assign(V, V + PackedSize(n));
        for (std::int64_t i = 0; i < n; ++i)
            for (std::int64_t j = 0; j <= i; ++j)
                for (std::int64_t k = 0; k < q; ++k)
                    vStar[static_cast<std::size_t>(PackedSize(i) + j)] -=
                        M[static_cast<std::size_t>(k * n + i)] * W[static_cast<std::size_t>(k * n + j)];
    }
    // Restated in other terms (UNRAVEL), the coefficients and covariance would not fit
    // the arrays: they are left as they were.
    const bool unravel = p.Switch(kOptUnr) && create;
    if (p.OptionGiven(kOptCoeffs) && !bStar.empty() && !unravel) p.StoreArrayOption(kOptCoeffs, n, 1, bStar.data());
    if (p.OptionGiven(kOptCovmat) && !vStar.empty() && !unravel) p.StoreArrayOption(kOptCovmat, n, n, vStar.data());
    if (replace) {
        // From here on b and V show the restricted values too. This must come after the statistic,
        // M and both starred arrays, and before the re-estimation, which copies the last
        // regression.
        std::memcpy(last.coefficients, bStar.data(), static_cast<std::size_t>(n) * sizeof(double));
        std::memcpy(last.covariance, vStar.data(), static_cast<std::size_t>(PackedSize(n)) * sizeof(double));
    }

    PrintTestStatistic(test, p.OptionGiven(kOptTitle) ? p.OptionText(kOptTitle) : nullptr, statistic,
                       q == 1 && d[0] < 0.0 ? -1 : 1);
    if (showCoefficients && (last.flags & kResultTestable)) ShowRestrictedCoefficients(bStar.data());
    // Comes last because it builds a full new result from the values just installed. It receives
    // the rank found by the factorization, not q.
    if (create && (last.flags & kResultProjectable)) Reestimate(p, test.rank, test.fForm, residualParameter);
}

// Run before any array is sized by q. A result of at least 1 also makes the first elements of the
// restriction arrays valid to read.
std::int64_t RestrictionCount(const InstructionView& p, const char* instruction) {
    if (!p.ParameterGiven(1)) RaiseErrorHere(Msg::RequiresParameter, instruction, "restrictions");
    const std::int64_t q = p.ParameterInteger(1);
    // No restriction, or a negative count, has nothing to test.
    if (q < 1) RaiseErrorHere(Msg::OutsideBounds, "restrictions", q, std::int64_t{1}, std::int64_t{1000000});
    return q;
}

// Each restriction takes two supplementary cards: the coefficient numbers, then their weights
// followed by the right-hand side. The cards 2 3 and 1 -1 0 state that the second and third
// coefficients are equal; with three regressors the row becomes (0, 1, -1).
void InstrRestrict() {
    const InstructionView p;
    Restrictions c;
    c.q = RestrictionCount(p, "RESTRICT");
    // Checked here as well as in the shared routine, because the number of regressors is needed to
    // size the rows.
    if (LastRegression().flags == 0) RaiseErrorHere(Msg::NoLastRegression);
    c.nreg = LastRegression().regressors;
    c.R.assign(static_cast<std::size_t>(c.q * c.nreg), 0.0);
    c.r.assign(static_cast<std::size_t>(c.q), 0.0);
    for (std::int64_t i = 0; i < c.q; ++i) {
        int count = 0;
        const auto* numbers = static_cast<const std::int64_t*>(ReadSupplementaryCard(kTypeInteger, 0, &count, true));
        // The numbers are copied before the second card is read, so they do not depend on the
        // first card's buffer staying intact.
        std::vector<std::int64_t> listed(numbers, numbers + count);
        int weightCount = 0;
        const auto* weights = static_cast<const double*>(ReadSupplementaryCard(kTypeReal, count + 1, &weightCount, false));
        // The numbers count from 1 and become subscripts below, so they are checked before
        // anything is written.
        for (const std::int64_t k : listed)
            if (k < 1 || k > c.nreg) RaiseErrorHere(Msg::CoefficientNumberOutside1, k, c.nreg);
        // Assigns instead of adding: if a coefficient is listed twice in a restriction, the later
        // weight stands.
        for (int j = 0; j < count; ++j) c.R[static_cast<std::size_t>(i * c.nreg + listed[static_cast<std::size_t>(j)] - 1)] = weights[j];
        c.r[static_cast<std::size_t>(i)] = weights[count];
    }
    // The 2 is the parameter holding the residuals; the coefficient series follows it. MRESTRICT
    // passes 4, since R and r come first.
    ApplyLinearRestrictions(p, c, 2);
}

void InstrMrestrict() {
    const InstructionView p;
    Restrictions c;
    c.q = RestrictionCount(p, "MRESTRICT");
    if (!p.ParameterGiven(2)) RaiseErrorHere(Msg::RequiresParameter, "MRESTRICT", "R Matrix");
    if (LastRegression().flags == 0) RaiseErrorHere(Msg::NoLastRegression);
    c.nreg = LastRegression().regressors;
    // The data must match q by nreg. A vector is accepted too, which suits a single restriction or
    // a single regressor.
    auto* R = static_cast<const double*>(
        MATRIX::CheckedData(p.ArrayParameter(2, {kTypeRectReal, kTypeVectorReal}), c.q, c.nreg));
    if (!R) AbandonInstruction();
    // R is column-major q x nreg; the restrictions are kept row by row.
    c.R.assign(static_cast<std::size_t>(c.q * c.nreg), 0.0);
    // Reorders from columns to rows. With q = 2 and nreg = 3, the first restriction's second
    // weight moves from 1 * 2 + 0 = 2 to 0 * 3 + 1 = 1.
    for (std::int64_t i = 0; i < c.q; ++i)
        for (std::int64_t j = 0; j < c.nreg; ++j)
            c.R[static_cast<std::size_t>(i * c.nreg + j)] = R[j * c.q + i];
    // Leaving out the r parameter tests R b = 0.
    c.r.assign(static_cast<std::size_t>(c.q), 0.0);
    if (p.ParameterGiven(3)) {
        auto* r = static_cast<const double*>(
            MATRIX::CheckedData(p.ArrayParameter(3, {kTypeVectorReal, kTypeRectReal}), c.q, 1));
        if (!r) AbandonInstruction();
        c.r.assign(r, r + c.q);
    }
    ApplyLinearRestrictions(p, c, 4);
}

}  // namespace

// The usage texts differ because the residual and coefficient parameters sit at different
// positions in the two instructions.
std::span<const InstructionRecord> RestrictInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("RESTRICT", kOptions, "RESTRICT(options) restrictions residuals coeffs", InstrRestrict),
        MakeInstructionRecord("MRESTRICT", kOptions, "MRESTRICT(options) restrictions R r residuals coeffs",
                              InstrMrestrict),
    };
    return kRecords;
}
