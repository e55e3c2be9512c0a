// ESTIMATE: least squares of every equation of the defined system over one common range,
// one estimation block per equation (with the block-exclusion F-tests of a vector
// autoregression), the covariance of the residuals across equations and the log
// likelihood.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/calendar.h"
#include "core/entryrange.h"
#include "core/equation.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_5xx.h"
#include "core/messages_6xx.h"
#include "core/messages_11xx.h"
#include "core/model.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "language/instable.h"
#include "language/optiongroups.h"
#include "language/variables.h"
#include "language/view.h"
#include "numeric/cholesky.h"
#include "numeric/distributions.h"
#include "numeric/machine.h"
#include "numeric/matops.h"
#include "regression/regout.h"
#include "regression/regresults.h"
#include "regression/report.h"
#include "regression/termlabels.h"
#include "tsmodels/forecast_driver.h"
#include "tsmodels/registration.h"
#include "tsmodels/var_prior.h"
#include "tsmodels/var_system.h"
#include "tsmodels/vecm.h"

using namespace tsmodels;

namespace {

constexpr OptionDescriptor kEstimateOwnOptions[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
    {"FTESTS", OptionKind::Switch, 0, nullptr, 1},
    {"DFC", OptionKind::Integer, 0, nullptr, 0},
    {"CVOUT", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
    {"SIGMA", OptionKind::Switch, 0, nullptr, 0},
    {"RESIDS", OptionKind::Object, kTypeVectorSeries, nullptr, 0},
    {"COEFFS", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"OLS", OptionKind::Switch, 0, nullptr, 0},
    {"CMOM", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
    {"DUMMY", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"COH", OptionKind::Object, kTypeVectorSeries, nullptr, 0},
    {"MODEL", OptionKind::Object, kTypeModel, nullptr, 0},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
};
// The sample options follow the instruction's own, and the slots below are found in the joined
// table. Looking one up in the shorter table would miss the sample group.
constexpr auto kEstimateOptions = JoinOptions(kEstimateOwnOptions, kSampleGroup);
constexpr SampleSlots kEstimateSample = SampleOptionSlots(kEstimateOptions);
constexpr auto kOptPrint = OptionIndex(kEstimateOptions, "PRINT");
constexpr auto kOptFtests = OptionIndex(kEstimateOptions, "FTESTS");
constexpr auto kOptDfc = OptionIndex(kEstimateOptions, "DFC");
constexpr auto kOptCvout = OptionIndex(kEstimateOptions, "CVOUT");
constexpr auto kOptSigma = OptionIndex(kEstimateOptions, "SIGMA");
constexpr auto kOptResids = OptionIndex(kEstimateOptions, "RESIDS");
constexpr auto kOptCoeffs = OptionIndex(kEstimateOptions, "COEFFS");
constexpr auto kOptModel = OptionIndex(kEstimateOptions, "MODEL");
constexpr auto kOptOls = OptionIndex(kEstimateOptions, "OLS");
constexpr auto kOptCmom = OptionIndex(kEstimateOptions, "CMOM");
constexpr auto kOptDummy = OptionIndex(kEstimateOptions, "DUMMY");
constexpr auto kOptCoh = OptionIndex(kEstimateOptions, "COH");

// The result can be null, so callers test it before reading or turn it into a missing value.
const double* ValueAt(const SERIES* s, Entry t) {
    return SeriesEntryAddress(s, t);
}

// Whether two equations have the same regressors, term by term (series and constants).
bool SameRegressors(const EQUATION* a, const EQUATION* b) {
    // The order of the terms counts, since a shared X'X is read by position. The lag of a constant
    // is ignored. A term that is not a series makes the answer false even when both equations have
    // it, so comparing an equation with itself can fail.
    if (a->termCount != b->termCount) return false;
    for (std::int64_t k = 0; k < a->termCount; ++k) {
        const EquationTerm& x = a->terms[k];
        const EquationTerm& y = b->terms[k];
        if (x.ref.kind != TermRef::kSeries || y.ref.kind != TermRef::kSeries) return false;
        if (IsConstantTerm(x.ref) || IsConstantTerm(y.ref)) {
            if (!IsConstantTerm(x.ref) || !IsConstantTerm(y.ref)) return false;
        } else if (!(x.ref == y.ref) || x.lag != y.lag) {
            return false;
        }
    }
    return true;
}

// The range every equation can use: narrowed to the dependent variables and the terms,
// the SMPL mask, the entries where any of them is missing, SPREAD and WEIGHT. (An
// equation with the first one's regressors narrows it by its dependent variable alone.)
EntryRange SystemRange(const InstructionView& p, const std::vector<EQUATION*>& equations) {
    EntryRange range;
    p.RangeParameters(1, range);
    // Noted before the trimming fills in or moves the bounds, because the error messages depend on
    // what the user gave.
    const bool startGiven = range.start != kNotGiven, endGiven = range.end != kNotGiven;
    for (const EQUATION* q : equations) {
        if (!TrimRangeToSeries(range, q->dependent, 0)) AbandonInstruction();
        // The first equation has already narrowed the range by these terms, so repeating them
        // would change nothing.
        if (q != equations.front() && SameRegressors(q, equations.front())) continue;
        for (std::int64_t k = 0; k < q->termCount; ++k)
            if (q->terms[k].ref.kind == TermRef::kSeries && !IsConstantTerm(q->terms[k].ref))
                if (!TrimRangeToSeries(range, q->terms[k].ref.series, q->terms[k].lag)) AbandonInstruction();
    }
    if (!ApplyRangeDefaults(range)) AbandonInstruction();
    if (range.start == kEmpty || range.end == kEmpty) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, startGiven ? range.start : Entry{1});
    // Two given bounds in the wrong order are reported as such; otherwise it is the data that left
    // nothing between the bounds.
    if (range.end < range.start) {
        if (startGiven && endGiven) RaiseErrorHere(Msg::RangeToRunsBackwards, range.start, range.end);
        RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    }
    // The sample mask goes in first and the missing entries are then taken out of it.
    if (!ApplySmplOption(p, kEstimateSample, range)) AbandonInstruction();
    for (const EQUATION* q : equations) {
        if (!MaskMissingEntries(range, q->dependent, 0)) AbandonInstruction();
        if (q != equations.front() && SameRegressors(q, equations.front())) continue;
        for (std::int64_t k = 0; k < q->termCount; ++k)
            if (q->terms[k].ref.kind == TermRef::kSeries && !IsConstantTerm(q->terms[k].ref))
                if (!MaskMissingEntries(range, q->terms[k].ref.series, q->terms[k].lag)) AbandonInstruction();
    }
    ApplySpreadAndWeight(p, kEstimateSample, range);
    // The bounds may be in order and still enclose nothing, once the masks have removed their
    // entries.
    if (CountRangeEntries(range) <= 0) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    return range;
}

// The weight of an entry's row in the sums: WEIGHT over SPREAD (1 without them).
double RowWeight(const EntryRange& range, Entry t) {
    // A weight of 2 with a spread of 4 gives 0.5. An entry outside either array takes 1 for that
    // part.
    double w = 1.0;
    if (!range.spread.empty() && range.spread.contains(t)) w /= range.spread[t];
    if (!range.weight.empty() && range.weight.contains(t)) w *= range.weight[t];
    return w;
}

}  // namespace

namespace {

// The value of a term at an entry: 1 for the constant, missing where the series has none.
double TermValue(const EquationTerm& term, Entry t) {
    // A positive lag looks back: lag 2 at entry 10 reads entry 8. The constant is answered first,
    // so no series is read for it.
    if (IsConstantTerm(term.ref)) return 1.0;
    const double* v = ValueAt(term.ref.series, t - term.lag);
    return v ? *v : MissingValue;
}

// P = (X'WX)^-1 from the packed sums in fit.P (rank-deficient pivots zeroed), the
// coefficients P X'Wy, and the residuals at the usable entries.
void SolveEquation(const EQUATION* q, const EntryRange& range, const std::vector<double>& xy, EquationFit& fit) {
    const std::int64_t n = q->termCount;
    // The factorisation works in place on fit.P, so the original sums are copied for it to refer
    // to.
    std::vector<double> reference = fit.P;
    fit.rank = n > 0 ? FactorInvertPacked(fit.P.data(), static_cast<long>(n), kCholInverse, nullptr, reference.data()) : 0;
    // Starts at zero and gathers P times X'Wy. SymmetricIndex is called with i and j in either
    // order, as the packed form stores one triangle.
    fit.b.assign(static_cast<std::size_t>(n), 0.0);
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j < n; ++j) fit.b[static_cast<std::size_t>(i)] += fit.P[SymmetricIndex(i, j)] * xy[static_cast<std::size_t>(j)];
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t)) {
            // Entries left out are marked missing so that the array keeps the positions of the
            // whole range.
            fit.residuals[t] = MissingValue;
            continue;
        }
        // The residual is in the units of the data; the weights affect the coefficients but are
        // not applied here.
        double e = fit.dependent[t];
        for (std::int64_t k = 0; k < n; ++k) e -= fit.b[static_cast<std::size_t>(k)] * TermValue(q->terms[k], t);
        fit.residuals[t] = e;
    }
}

// P holds one triangle, n(n + 1) / 2 values or 6 for three terms, zeroed so that sums can be added
// to it. The dependent variable is copied for the whole range, missing where it has no value; the
// residuals are filled later by SolveEquation.
EquationFit NewFit(const EQUATION* q, const EntryRange& range) {
    const std::int64_t n = q->termCount;
    EquationFit fit;
    fit.P.assign(static_cast<std::size_t>(n * (n + 1) / 2), 0.0);
    fit.residuals = NewTempEntryArray<double>(range.start, range.end);
    fit.dependent = NewTempEntryArray<double>(range.start, range.end);
    for (Entry t = range.start; t <= range.end; ++t) {
        const double* y = ValueAt(q->dependent, t);
        fit.dependent[t] = y ? *y : MissingValue;
    }
    return fit;
}

// The cross products of a system of listed equations (SYSTEM(CMOM)): every distinct series
// at its lag, terms and dependent variables alike, once in one packed matrix summed over
// the range, from which each equation's X'WX and X'Wy are read. Each element is the same
// sum, in the same order, as an equation's own, so the estimates are the same.
struct CrossMoments {
    // A term's place here is also its row and column in sums.
    std::vector<EquationTerm> terms;
    std::vector<double> sums;
    // Returns the number of terms when the term is absent, which is how the accumulation tells a
    // new term from a known one. Constants match each other whatever their lag.
    std::size_t Index(const EquationTerm& term) const {
        for (std::size_t k = 0; k < terms.size(); ++k)
            if (IsConstantTerm(term.ref) ? IsConstantTerm(terms[k].ref)
                                         : !IsConstantTerm(terms[k].ref) && terms[k].ref == term.ref && terms[k].lag == term.lag)
                return k;
        return terms.size();
    }
};

CrossMoments AccumulateCrossMoments(const std::vector<EQUATION*>& equations, const EntryRange& range) {
    CrossMoments m;
    auto add = [&](const EquationTerm& term) {
        // Keeps the list free of duplicates. Two equations with the same three regressors and
        // different dependent variables give 5 terms and 15 sums, instead of separate sums for
        // each equation.
        if (m.Index(term) == m.terms.size()) m.terms.push_back(term);
    };
    for (const EQUATION* q : equations) {
        for (std::int64_t k = 0; k < q->termCount; ++k) add(q->terms[k]);
        // The dependent variable enters as a term with lag 0, so it shares a place with the same
        // series used unlagged as a regressor elsewhere.
        add({TermRef::Series(q->dependent), 0});
    }
    const std::size_t n = m.terms.size();
    m.sums.assign(n * (n + 1) / 2, 0.0);
    std::vector<double> x(n);
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t)) continue;
        for (std::size_t k = 0; k < n; ++k) x[k] = TermValue(m.terms[k], t);
        const double w = RowWeight(range, t);
        // The pointer runs through the packed triangle row by row, so the two loops must keep the
        // order of SymmetricIndex for j <= i.
        double* out = m.sums.data();
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j <= i; ++j) *out++ += w * (x[i] * x[j]);
    }
    return m;
}

// The moments must come from a list that contains this equation and from the same range. Otherwise
// Index returns the size of the list and the reads below go past the sums.
EquationFit FitFromMoments(const EQUATION* q, const CrossMoments& m, const EntryRange& range) {
    const std::int64_t n = q->termCount;
    EquationFit fit = NewFit(q, range);
    std::vector<std::size_t> at(static_cast<std::size_t>(n));
    for (std::int64_t k = 0; k < n; ++k) at[static_cast<std::size_t>(k)] = m.Index(q->terms[k]);
    const std::size_t y = m.Index({TermRef::Series(q->dependent), 0});
    std::vector<double> xy(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        // The equation's terms may be scattered and in another order in the common matrix, so each
        // sum is fetched through the two positions. SymmetricIndex accepts them either way round.
        const std::size_t a = at[static_cast<std::size_t>(i)];
        xy[static_cast<std::size_t>(i)] = m.sums[SymmetricIndex(static_cast<std::int64_t>(a), static_cast<std::int64_t>(y))];
        for (std::int64_t j = 0; j <= i; ++j)
            fit.P[SymmetricIndex(i, j)] = m.sums[SymmetricIndex(static_cast<std::int64_t>(a), static_cast<std::int64_t>(at[static_cast<std::size_t>(j)]))];
    }
    SolveEquation(q, range, xy, fit);
    return fit;
}

}  // namespace

// The path without sharing: it passes over the data once for this equation alone, forms the
// weighted sums and leaves the inversion, the coefficients and the residuals to SolveEquation.
EquationFit FitEquation(const EQUATION* q, const EntryRange& range) {
    const std::int64_t n = q->termCount;
    EquationFit fit = NewFit(q, range);
    std::vector<double> xy(static_cast<std::size_t>(n), 0.0), x(static_cast<std::size_t>(n));
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t)) continue;
        for (std::int64_t k = 0; k < n; ++k) x[static_cast<std::size_t>(k)] = TermValue(q->terms[k], t);
        const double w = RowWeight(range, t), y = fit.dependent[t];
        for (std::int64_t i = 0; i < n; ++i) {
            xy[static_cast<std::size_t>(i)] += w * (x[static_cast<std::size_t>(i)] * y);
            // Fills the triangle j <= i; the other half follows by symmetry.
            for (std::int64_t j = 0; j <= i; ++j) fit.P[SymmetricIndex(i, j)] += w * (x[static_cast<std::size_t>(i)] * x[static_cast<std::size_t>(j)]);
        }
    }
    SolveEquation(q, range, xy, fit);
    return fit;
}

namespace {

// The rows of the regressors of a vector autoregression (the same in every equation) at
// the usable entries, formed once, with X'WX accumulated and inverted once.
struct SharedDesign {
    // The usable entries in ascending order. Row r of X and w[r] belong to entries[r], so the
    // three must be filled from the same list.
    std::vector<Entry> entries;
    // Value k of row r is at r * n + k.
    std::vector<double> X;  // row by row
    std::vector<double> w;
    // Kept because the inversion overwrites P. The mixed estimation and the residual scales both
    // start again from these sums.
    std::vector<double> XtX;  // packed, before the inversion
    std::vector<double> P;
    std::int64_t n = 0;
    long rank = 0;
};

// out[j] += a[0] x0[j], then a[1] x1[j], a[2] x2[j] and a[3] x3[j], over count values.
void AddFourRows(double* __restrict out, const double* a, const double* __restrict x0, const double* __restrict x1,
                 const double* __restrict x2, const double* __restrict x3, std::size_t count) {
    // The four products are added one after another, in the order of the rows, so the rounding is
    // the same as when the rows are added singly. The output must not overlap the rows, as
    // __restrict promises.
    const double a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
    for (std::size_t j = 0; j < count; ++j) {
        double v = out[j];
        v += a0 * x0[j];
        v += a1 * x1[j];
        v += a2 * x2[j];
        v += a3 * x3[j];
        out[j] = v;
    }
}

// Works in three stages: it lists the usable entries with their weights, fills X by columns, then
// forms and inverts X'WX. The equation passed stands for the whole system, so its regressors must
// be those of the others.
SharedDesign BuildSharedDesign(const EQUATION* q, const EntryRange& range) {
    SharedDesign d;
    d.n = q->termCount;
    const std::size_t n = static_cast<std::size_t>(d.n);
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t)) continue;
        d.entries.push_back(t);
        d.w.push_back(RowWeight(range, t));
    }
    // Column by column: the term's values straight from the series' storage when it holds
    // the whole lagged range (no panel individuals to keep apart), else entry by entry.
    const std::size_t rows = d.entries.size();
    d.X.resize(rows * n);
    const bool direct = !IsPanel(TheWorkspace().calendar);
    for (std::size_t k = 0; k < n; ++k) {
        const EquationTerm& term = q->terms[k];
        // Points at the term's value in the first row; successive rows are n values apart.
        double* column = d.X.data() + k;
        if (IsConstantTerm(term.ref)) {
            for (std::size_t r = 0; r < rows; ++r) column[r * n] = 1.0;
            continue;
        }
        // The block starts at the series' value for range.start - lag, so the offset t -
        // range.start below lands on entry t - lag. A null block sends the loop to the lookup by
        // entry.
        const double* block =
            direct ? SeriesStoredBlock(term.ref.series, SubtractEntries(range.start, term.lag), SubtractEntries(range.end, term.lag))
                   : nullptr;
        for (std::size_t r = 0; r < rows; ++r) {
            const Entry t = d.entries[r];
            const double* v = block ? block + (t - range.start) : ValueAt(term.ref.series, t - term.lag);
            column[r * n] = v ? *v : MissingValue;
        }
    }
    // X'WX packed, each element summed over the rows in their order; four rows at a time
    // pass over the sums once.
    d.P.assign(n * (n + 1) / 2, 0.0);
    std::size_t r = 0;
    // With 10 rows, two rounds take rows 0 to 7 and the loop after this one takes rows 8 and 9.
    for (; r + 4 <= rows; r += 4) {
        const double* x0 = &d.X[r * n];
        const double* x1 = x0 + n;
        const double* x2 = x1 + n;
        const double* x3 = x2 + n;
        double* out = d.P.data();
        for (std::size_t i = 0; i < n; ++i) {
            const double a[4] = {d.w[r] * x0[i], d.w[r + 1] * x1[i], d.w[r + 2] * x2[i], d.w[r + 3] * x3[i]};
            // Row i of the triangle has i + 1 elements, which sets both the length of the sum and
            // the step of the output pointer.
            AddFourRows(out, a, x0, x1, x2, x3, i + 1);
            out += i + 1;
        }
    }
    // The remaining rows, up to three, go in one by one with the same products.
    for (; r < rows; ++r) {
        const double* x = &d.X[r * n];
        const double w = d.w[r];
        double* out = d.P.data();
        for (std::size_t i = 0; i < n; ++i) {
            const double wx = w * x[i];
            for (std::size_t j = 0; j <= i; ++j) *out++ += wx * x[j];
        }
    }
    // Must come before the inversion, which turns P into its inverse and uses this copy as its
    // reference.
    d.XtX = d.P;
    d.rank = n > 0 ? FactorInvertPacked(d.P.data(), static_cast<long>(n), kCholInverse, nullptr, d.XtX.data()) : 0;
    return d;
}

// Whether every equation has the first one's regressors: they can then share one design,
// with the same sums in the same order as each equation's own.
bool IdenticalRegressors(const std::vector<EQUATION*>& equations) {
    // The first equation is compared with itself too, which matters: a system whose equation has a
    // term that is not a series is kept off the shared path. The list must not be empty.
    for (const EQUATION* q : equations)
        if (!SameRegressors(q, equations.front())) return false;
    return true;
}

// The fit of one equation on the shared rows with the inverse P and its rank; prior, when
// given, is added to X'y at position priorAt (the dummy observation of a prior).
EquationFit FitWithDesign(const EQUATION* q, const SharedDesign& d, const EntryRange& range, const std::vector<double>& P,
                          long rank, std::int64_t priorAt = -1, double prior = 0.0) {
    const std::size_t n = static_cast<std::size_t>(d.n);
    EquationFit fit;
    // The fit gets its own copy of the inverse. The caller may multiply it by an equation's
    // variance, and the shared one has to stay unscaled for the next equation.
    fit.P = P;
    fit.rank = rank;
    fit.residuals = NewTempEntryArray<double>(range.start, range.end);
    fit.dependent = NewTempEntryArray<double>(range.start, range.end);
    for (Entry t = range.start; t <= range.end; ++t) {
        const double* y = ValueAt(q->dependent, t);
        fit.dependent[t] = y ? *y : MissingValue;
        // The residuals begin as missing over the whole range; just the usable rows are filled in
        // below.
        fit.residuals[t] = MissingValue;
    }
    std::vector<double> xy(n, 0.0);
    for (std::size_t r = 0; r < d.entries.size(); ++r) {
        // The weight is applied to the dependent variable once per row, and the product then
        // serves all the terms.
        const double wy = d.w[r] * fit.dependent[d.entries[r]];
        const double* x = &d.X[r * n];
        for (std::size_t k = 0; k < n; ++k) xy[k] += x[k] * wy;
    }
    // The default position -1 means no prior. The matching addition to X'X has to be in P already.
    if (priorAt >= 0 && priorAt < d.n) xy[static_cast<std::size_t>(priorAt)] += prior;
    fit.b.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            fit.b[i] += fit.P[SymmetricIndex(static_cast<std::int64_t>(i), static_cast<std::int64_t>(j))] * xy[j];
    // The residuals, each summed over the terms in their order; four rows at a time keep
    // four sums going.
    const double* b = fit.b.data();
    std::size_t r = 0;
    // Each of the four rows keeps its own running residual, so the subtractions in a row happen in
    // the order of the terms just as in the loop for the remaining rows.
    for (; r + 4 <= d.entries.size(); r += 4) {
        const double* x0 = &d.X[r * n];
        const double* x1 = x0 + n;
        const double* x2 = x1 + n;
        const double* x3 = x2 + n;
        double e0 = fit.dependent[d.entries[r]], e1 = fit.dependent[d.entries[r + 1]];
        double e2 = fit.dependent[d.entries[r + 2]], e3 = fit.dependent[d.entries[r + 3]];
        for (std::size_t k = 0; k < n; ++k) {
            e0 -= b[k] * x0[k];
            e1 -= b[k] * x1[k];
            e2 -= b[k] * x2[k];
            e3 -= b[k] * x3[k];
        }
        fit.residuals[d.entries[r]] = e0;
        fit.residuals[d.entries[r + 1]] = e1;
        fit.residuals[d.entries[r + 2]] = e2;
        fit.residuals[d.entries[r + 3]] = e3;
    }
    for (; r < d.entries.size(); ++r) {
        const double* x = &d.X[r * n];
        double e = fit.dependent[d.entries[r]];
        for (std::size_t k = 0; k < n; ++k) e -= b[k] * x[k];
        fit.residuals[d.entries[r]] = e;
    }
    return fit;
}

// The residual scale of each variable: the standard error (RSS over T under the root) of
// the least-squares regression of the variable on its own listed lags and the
// deterministic terms, from the shared rows.
std::vector<double> ResidualScales(const SystemDefinition& s, const SharedDesign& d) {
    // The columns of the design are laid out as the L lags of variable 0, then of variable 1 and
    // so on, with the deterministic terms last from nv * L.
    const auto nv = static_cast<std::int64_t>(s.variables.size()), L = static_cast<std::int64_t>(s.lags.size());
    const std::size_t n = static_cast<std::size_t>(d.n), rows = d.entries.size();
    std::vector<double> scale(static_cast<std::size_t>(nv), 1.0);
    for (std::int64_t v = 0; v < nv; ++v) {
        std::vector<std::int64_t> columns;
        // With two variables, three lags and a constant, variable 1 uses columns 3, 4 and 5 for
        // its lags and column 6 for the constant.
        for (std::int64_t k = 0; k < L; ++k) columns.push_back(v * L + k);
        for (std::int64_t k = nv * L; k < d.n; ++k) columns.push_back(k);
        const auto m = static_cast<std::int64_t>(columns.size());
        // The sums for the chosen columns are picked out of the full X'WX, so just the products
        // with the dependent variable need another pass over the rows.
        std::vector<double> A(static_cast<std::size_t>(m * (m + 1) / 2)), xy(static_cast<std::size_t>(m), 0.0), y(rows);
        for (std::int64_t a = 0; a < m; ++a)
            for (std::int64_t b = 0; b <= a; ++b) A[SymmetricIndex(a, b)] = d.XtX[SymmetricIndex(columns[static_cast<std::size_t>(a)], columns[static_cast<std::size_t>(b)])];
        for (std::size_t r = 0; r < rows; ++r) {
            const double* value = ValueAt(s.variables[static_cast<std::size_t>(v)], d.entries[r]);
            y[r] = value ? *value : MissingValue;
            for (std::int64_t a = 0; a < m; ++a) xy[static_cast<std::size_t>(a)] += d.w[r] * d.X[r * n + static_cast<std::size_t>(columns[static_cast<std::size_t>(a)])] * y[r];
        }
        std::vector<double> reference = A;
        if (m > 0) FactorInvertPacked(A.data(), static_cast<long>(m), kCholInverse, nullptr, reference.data());
        std::vector<double> b(static_cast<std::size_t>(m), 0.0);
        for (std::int64_t a = 0; a < m; ++a)
            for (std::int64_t c = 0; c < m; ++c) b[static_cast<std::size_t>(a)] += A[SymmetricIndex(a, c)] * xy[static_cast<std::size_t>(c)];
        double rss = 0.0;
        for (std::size_t r = 0; r < rows; ++r) {
            double e = y[r];
            for (std::int64_t a = 0; a < m; ++a) e -= b[static_cast<std::size_t>(a)] * d.X[r * n + static_cast<std::size_t>(columns[static_cast<std::size_t>(a)])];
            rss += d.w[r] * e * e;
        }
        // Divides by the number of rows, not by the degrees of freedom. With no rows the scale is
        // 1, which leaves the weights as they are.
        scale[static_cast<std::size_t>(v)] = rows > 0 ? std::sqrt(rss / static_cast<double>(rows)) : 1.0;
    }
    return scale;
}

// The dummy-observation weights of the prior, (n + 1) x equations, scaled by the
// residual scales unless a full matrix is to be used as given.
std::vector<double> MixedWeights(const SystemDefinition& s, const SharedDesign& d) {
    // One row for each regressor and a last one for the right-hand side of the dummy observation
    // on the own first lag.
    const std::int64_t rows = d.n + 1, neq = static_cast<std::int64_t>(s.equations.size());
    // A matrix given in full must match the design exactly, because FitMixed reads it by position.
    if (s.priorType == kPriorFull && (s.fullRows != rows || s.fullColumns != neq))
        RaiseErrorHere(Msg::ArrayShouldHaveDimensions, static_cast<long>(rows), static_cast<long>(neq), static_cast<long>(s.fullRows),
                       static_cast<long>(s.fullColumns));
    std::vector<double> weights = PriorDummyWeights(s);
    // The scaling needs a regression for each variable, so it is done here once for the system and
    // not once per equation.
    if (s.priorType != kPriorFull || s.priorScale) ScalePriorWeights(s, ResidualScales(s, d), weights);
    return weights;
}

// Mixed estimation of equation i: b = (X'X + D'D)^-1 (X'y + D'd), D the diagonal of the
// equation's dummy weights and d zero but for the own first lag's right-hand side. The
// degrees of freedom count only the coefficients without a prior.
EquationFit FitMixed(const SystemDefinition& s, const SharedDesign& d, const std::vector<double>& weights, std::int64_t i,
                     const EntryRange& range) {
    const std::int64_t n = d.n, L = static_cast<std::int64_t>(s.lags.size());
    // The weights are stored by columns of n + 1 values, one column for each equation; column[n]
    // is the right-hand side.
    const double* column = &weights[static_cast<std::size_t>(i * (n + 1))];
    std::vector<double> P = d.XtX;
    // A dummy observation with weight 2 adds 4 to its diagonal element, and a weight of 0 leaves
    // the coefficient without a prior. The additions go to a copy, since the weights differ
    // between equations.
    for (std::int64_t j = 0; j < n; ++j) P[SymmetricIndex(j, j)] += column[j] * column[j];
    std::vector<double> reference = P;
    const long rank = n > 0 ? FactorInvertPacked(P.data(), static_cast<long>(n), kCholInverse, nullptr, reference.data()) : 0;
    // The first lag of the equation's own variable, given the column layout by variable. Without
    // lags there is none, and -1 turns the addition to X'y off.
    const std::int64_t own = L > 0 ? i * L : -1;
    EquationFit fit = FitWithDesign(s.equations[static_cast<std::size_t>(i)], d, range, P, rank, own,
                                    own >= 0 ? column[own] * column[n] : 0.0);
    // Done after the coefficients are computed. The reduced rank is what the report uses for the
    // degrees of freedom; the inverse itself keeps its full rank.
    fit.rank = std::min<long>(static_cast<long>(s.deterministicTermCount), rank);
    return fit;
}

// "F-Tests, Dependent Variable ...": for every variable of the system, all its lags in the
// equation excluded together; with known variances (testMode 2) the statistics are
// chi-squared.
void AddBlockFTests(SPREADREPORT& report, const SystemDefinition& s, const RegResults& r, const EquationFit& fit,
                    int testMode) {
    const std::int64_t L = static_cast<std::int64_t>(s.lags.size());
    char line[kReportTextMax + 1], name[64];
    r.dependent->LabelText(name, sizeof name);
    // Cuts the label to 16 characters so that it fits the line and the table column.
    name[16] = 0;
    std::snprintf(line, sizeof line, "F-Tests, Dependent Variable %s", name);
    REGOUT::AddLine(report, line, 0);
    const double s2 = r.residualVariance;
    // An F statistic divides by the residual variance, so that form is given up when the variance
    // is zero or missing. The chi-squared form does not use it.
    if (testMode != 1) REGOUT::AddLine(report, " Note: Statistics are Chi-Squared, Not F", 0);
    else if (!IsValidValue(s2) || s2 == 0.0) {
        REGOUT::AddLine(report, "Variance is Zero. Tests Can't be Done", 0);
        return;
    }
    std::int64_t row = report.CurrentRow();
    report.PutText(row, 1, kCellRight, "Variable");
    report.PutText(row, 2, kCellRight, "F-Statistic");
    report.PutText(row, 3, kCellRight, "Signif");
    ++row;
    for (std::size_t j = 0; j < s.variables.size(); ++j) {
        // The lags of variable j lie together, starting at j * L. With four lags, variable 2 has
        // coefficients 8 to 11.
        const std::int64_t first = static_cast<std::int64_t>(j) * L;
        std::vector<double> V(static_cast<std::size_t>(L * (L + 1) / 2)), b(static_cast<std::size_t>(L));
        for (std::int64_t a = 0; a < L; ++a) {
            b[static_cast<std::size_t>(a)] = fit.b[static_cast<std::size_t>(first + a)];
            for (std::int64_t c = 0; c <= a; ++c) V[SymmetricIndex(a, c)] = fit.P[SymmetricIndex(first + a, first + c)];
        }
        // V is the block of (X'X)^-1 for these lags, and its inverse is the middle matrix of the
        // quadratic form in their coefficients.
        FactorInvertPacked(V.data(), static_cast<long>(L), kCholInverse, nullptr, nullptr);
        const double q = QuadFormPacked(V.data(), b.data(), static_cast<long>(L));
        // With q = 24, four lags and a variance of 2, F is 24 / 8 = 3. In the other mode the
        // variance is already inside fit.P, so q is the statistic itself.
        const double F = testMode == 1 ? q / (static_cast<double>(L) * s2) : q;
        s.variables[j]->LabelText(name, sizeof name);
        name[16] = 0;
        report.PutText(row, 1, kCellRight, name);
        report.PutReal(row, 2, kCellRight, F);
        report.PutReal(row, 3, kCellRight,
                       testMode == 1 ? FTail(F, static_cast<double>(L), static_cast<double>(r.degreesOfFreedom))
                                     : ChiSquareTail(q, static_cast<double>(L)));
        report.SetPicture(row, row, 2, 2, "%12.4lg");
        report.SetPicture(row, row, 3, 3, "%10.7lf");
        ++row;
    }
    // Leaves a blank row between this table and what follows.
    report.SetCurrentRow(row + 1);
}

}  // namespace

// Turns a fit into a RegResults, adds its block to the report and then stores the estimates in the
// equation, where PublishSystemCoefficients later reads them. Call it in the order of the
// equations: the report's heading is written with equation 0.
RegResults ReportSystemEquation(SPREADREPORT& report, const SystemDefinition& s, std::int64_t i, const EquationFit& fit,
                                const EntryRange& range, std::int64_t dfc, bool print, bool fTests, const char* method,
                                const char* labels, int testMode) {
    EQUATION* q = s.equations[static_cast<std::size_t>(i)];
    const std::int64_t n = q->termCount;
    RegResults r;
    r.regressors = n;
    RegResults::AllocateTemp(r, 0);
    r.range = range;
    r.dependent = q->dependent;
    r.dfCorrection = dfc;
    // Zero at full rank and negative otherwise: five terms with rank 4 give -1. Under a prior the
    // rank counts just the deterministic terms.
    r.rankAdjustment = fit.rank - n;
    r.statisticForm = testMode == 1 ? 1 : 2;
    r.flags = kResultLinearFamily;
    r.leastSquares = 1;
    r.hasCovariance = 1;
    r.freeParameters = fit.rank;
    r.logLikelihood = MissingValue;
    for (std::int64_t k = 0; k < n; ++k) {
        const TermRef& ref = q->terms[k].ref;
        // A term that is not a series gets a null pointer here, and a constant is represented by
        // the constant series.
        r.terms[k] = {ref.kind != TermRef::kSeries ? nullptr : IsConstantTerm(ref) ? ConstantSeries() : ref.series,
                      q->terms[k].lag};
        r.coefficients[k] = fit.b[static_cast<std::size_t>(k)];
    }
    std::memcpy(r.covariance, fit.P.data(), fit.P.size() * sizeof(double));
    // Ready-made labels hold n cells of kTermLabelBytes each; without them they are made from the
    // terms.
    if (labels) std::memcpy(r.labels, labels, static_cast<std::size_t>(n * kTermLabelBytes));
    else MakeTermLabels(r.terms, n, r.labels);
    if (i == 0) {
        REGOUT::AddHeader(report, r, print || fTests ? 1 : 0, "VAR/System", method);
        REGOUT::AddObservationLines(report, r, true);
    }
    // Supplies the sum of squares, the usable count and the degrees of freedom, so it must come
    // before the variance and the statistics below.
    ComputeResidualSums(r, fit.residuals, fit.dependent);
    // With known variances no degrees of freedom are taken off for the coefficients.
    if (testMode != 1) r.degreesOfFreedom = r.usable;
    // More coefficients than observations would make the count negative; it is held at 0 and the
    // variance is then reported as 0.
    if (r.degreesOfFreedom < 0) r.degreesOfFreedom = 0;
    r.residualVariance = r.degreesOfFreedom > 0 ? r.rss / static_cast<double>(r.degreesOfFreedom) : 0.0;
    // Set just while the lines are added and cleared again afterwards, so the returned results do
    // not carry the switch.
    r.noPrint = print ? 0 : 1;
    REGOUT::AddDependentVariableLine(report, r, true);
    REGOUT::AddFitStatistics(report, r);
    REGOUT::AddDurbinWatson(report, r, fit.residuals);
    REGOUT::AddCoefficientTable(report, ResultsCoefficientTable(r, print ? 1 : 0));
    r.noPrint = 0;
    // Comes after the variance is computed, since the F form divides by it.
    if (fTests && !s.lags.empty()) AddBlockFTests(report, s, r, fit, testMode);

    // The equation takes the estimates, its variance and its residuals.
    std::memcpy(q->Coefficients(), fit.b.data(), static_cast<std::size_t>(n) * sizeof(double));
    // Taken from the residuals even when the covariance in the fit was scaled by a known variance.
    q->variance = r.residualVariance;
    Univariate::SetSeries(q, fit.residuals.storage(), range.start, range.end);
    return r;
}

// Writes a single entry, t, in one series per coefficient, so estimates made over different ranges
// build up a history in the same series.
void StoreCoefficientHistory(MATRIX* history, const std::vector<double>& b, Entry t) {
    SERIES** series = ResultArray(history, static_cast<std::int64_t>(b.size()), 1);
    EntryRange at;
    at.start = at.end = t;
    for (std::size_t k = 0; k < b.size(); ++k) {
        EntryArray<double> out = PrepareSeriesForWriting(series[k], at);
        if (out.empty()) AbandonInstruction();
        out[t] = b[k];
    }
}

// Coefficient k goes to entry k + 1, since entries count from 1.
void StoreCoefficientSeries(SERIES* target, const std::vector<double>& b) {
    EntryRange c;
    c.start = 1;
    c.end = static_cast<Entry>(b.size());
    EntryArray<double> out = PrepareSeriesForWriting(target, c);
    if (out.empty()) AbandonInstruction();
    for (std::size_t k = 0; k < b.size(); ++k) out[static_cast<Entry>(k) + 1] = b[k];
}

// Reads the coefficients from the equations, so all of them must have been estimated and stored
// first. A null coe skips the table but still sets the two variables.
void PublishSystemCoefficients(const SystemDefinition& s, MATRIX* coe) {
    const std::vector<EQUATION*>& equations = s.equations;
    const std::int64_t neq = static_cast<std::int64_t>(equations.size());
    std::int64_t maxTerms = 0;
    for (const EQUATION* q : equations) maxTerms = std::max(maxTerms, q->termCount);
    std::vector<double> lagSums(static_cast<std::size_t>(neq * neq), 0.0), betaSys;
    for (std::int64_t i = 0; i < neq; ++i) {
        const EQUATION* q = equations[static_cast<std::size_t>(i)];
        // Each row starts as a row of the identity and has the coefficients on the system's
        // dependent variables taken off. An equation with 0.5 and 0.2 on its own lags ends with
        // 0.3 on the diagonal.
        lagSums[static_cast<std::size_t>(i + i * neq)] = 1.0;
        for (std::int64_t k = 0; k < q->termCount; ++k) {
            // Stacks the coefficients equation by equation, in the order of their terms.
            betaSys.push_back(q->Coefficients()[k]);
            for (std::int64_t m = 0; m < neq; ++m)
                if (q->terms[k].ref.kind == TermRef::kSeries && q->terms[k].ref.series == equations[static_cast<std::size_t>(m)]->dependent)
                    lagSums[static_cast<std::size_t>(i + m * neq)] -= q->Coefficients()[k];
        }
    }
    SetShapedMatrixVariable("%VARLAGSUMS", neq, neq, lagSums.data());
    SetShapedMatrixVariable("%BETASYS", static_cast<std::int64_t>(betaSys.size()), 1, betaSys.data());
    if (coe) {
        // One column per equation, as long as the longest equation; shorter ones are filled out
        // with zeros.
        std::vector<double> table(static_cast<std::size_t>(maxTerms * neq), 0.0);
        for (std::int64_t i = 0; i < neq; ++i)
            for (std::int64_t k = 0; k < equations[static_cast<std::size_t>(i)]->termCount; ++k)
                table[static_cast<std::size_t>(k + i * maxTerms)] = equations[static_cast<std::size_t>(i)]->Coefficients()[k];
        MATRIX::DimensionAndCopy(coe, maxTerms, neq, table.data());
    }
}

namespace {

void InstrEstimate() {
    const InstructionView p;
    // A model given by option is turned into the current system first, because everything below
    // works on TheSystem.
    if (MODEL* model = p.ExistingObject<MODEL>(kOptModel)) SystemFromModel(model);
    SystemDefinition& s = TheSystem();
    if (s.stage != 3 || s.equations.empty()) RaiseErrorHere(Msg::NoCompleteSystemToEstimate);
    const std::vector<EQUATION*>& equations = s.equations;
    const std::int64_t neq = static_cast<std::int64_t>(equations.size());
    for (EQUATION* q : equations) EQUATION::CheckDefined(q, false);

    // Outputs go only to series the program names: a series parameter serves a
    // one-equation system; a system of several equations names its residual series with
    // RESIDS.
    SERIES* residualTarget = p.SeriesNamed(3, true, "Writing");
    SERIES* coefficientTarget = p.SeriesNamed(4, true, "Writing");
    // A single series cannot hold the results of several equations, so the system is refused
    // before anything is estimated.
    if ((residualTarget || coefficientTarget) && neq > 1) RaiseErrorHere(Msg::SystemOfEquationsWritesResidualsOnly, static_cast<long>(neq));
    SERIES** residSeries = ResultArray(p.ExistingObject<MATRIX>(kOptResids), neq, 1);

    VecmDesign vecm;
    EntryRange range;
    // The error-correction design sets the range itself while it is built. The other systems get
    // theirs from the dependent variables and the terms.
    if (s.ectFlag) {
        p.RangeParameters(1, range);
        vecm = BuildVecmDesign(s, range, p.GivenCode(kEstimateSample.smpl));
    } else {
        range = SystemRange(p, equations);
    }
    // Counts the entries left by the masks, not the length of the range.
    const std::int64_t T = CountRangeEntries(range);
    const bool print = p.Switch(kOptPrint);
    // The F-tests are on by default but go with the printed output. Without printing they appear
    // just when FTESTS was given explicitly.
    const bool fTests = s.isVar && !s.ectFlag && p.Switch(kOptFtests) && (p.OptionGiven(kOptFtests) || print);

    std::int64_t maxTerms = 0, totalTerms = 0;
    for (EQUATION* q : equations) {
        maxTerms = std::max(maxTerms, q->termCount);
        totalTerms += q->termCount;
    }
    SetScalarVariable("%NREGSYSTEM", totalTerms);

    auto report = std::make_unique<REGOUT>(print || fTests);
    // The residuals of all the equations are kept until the loop ends, for the covariance across
    // them.
    std::vector<EntryArray<double>> residuals(static_cast<std::size_t>(neq));
    RegResults last;
    SharedDesign shared;
    s.covariances.clear();
    // Under a prior a vector autoregression is estimated by mixed estimation, unless OLS.
    const bool mixed = s.isVar && !s.ectFlag && s.priorType != kPriorNone && !p.Switch(kOptOls);
    // The error-correction path always reports with the variances concentrated out.
    const bool known = KnownVariances(s) && !s.ectFlag;
    // Filled with the first equation when estimation is mixed, one column for each equation.
    std::vector<double> weights;
    // A system of listed equations under SYSTEM(CMOM) reads every equation's sums from one
    // cross-product matrix.
    CrossMoments moments;
    // Stays empty in the other cases; the choice of the fit below tests exactly that.
    if (!s.isVar && !s.ectFlag && s.crossMomentSwitch) moments = AccumulateCrossMoments(equations, range);
    // A vector autoregression, and any other system whose equations have the same
    // regressors (a model of them too), forms X'X once and inverts it once for all.
    const bool shareDesign = !s.ectFlag && (s.isVar || (!s.crossMomentSwitch && IdenticalRegressors(equations)));
    std::vector<char> sharedLabels;
    MATRIX* coh = p.OptionGiven(kOptCoh) ? p.ExistingObject<MATRIX>(kOptCoh) : nullptr;
    // A history has one series per coefficient of one equation, so with more equations the option
    // is dropped with a warning and the estimation goes on.
    if (coh && neq > 1) {
        ReportWarning(Msg::CohKeepsHistoryOfSystem, static_cast<long>(neq));
        coh = nullptr;
    }
    for (std::int64_t i = 0; i < neq; ++i) {
        EQUATION* q = equations[static_cast<std::size_t>(i)];
        // The design and the prior's weights are made with the first equation and serve the rest.
        if (shareDesign && i == 0) {
            shared = BuildSharedDesign(q, range);
            if (mixed) {
                weights = MixedWeights(s, shared);
                const std::int64_t n = shared.n;
                // CMOM and DUMMY are written under mixed estimation alone. CMOM gets X'WX without
                // the prior's contribution.
                if (MATRIX* cmom = OutputArrayOption(p, kOptCmom, kTypeSymmetricReal)) MATRIX::DimensionAndCopy(cmom, n, n, shared.XtX.data());
                if (MATRIX* dummy = OutputArrayOption(p, kOptDummy, kTypeRectReal)) MATRIX::DimensionAndCopy(dummy, n + 1, neq, weights.data());
            }
        }
        // The order of the tests matters. A mixed system also shares its design, so it must be
        // recognised before the plain shared fit; the cross moments come last because they are
        // made just for systems of listed equations.
        EquationFit fit = s.ectFlag ? FitVecmEquation(s, vecm, i, range)
                          : mixed   ? FitMixed(s, shared, weights, i, range)
                          : shareDesign ? FitWithDesign(q, shared, range, shared.P, shared.rank)
                          : moments.terms.empty() ? FitEquation(q, range)
                                                  : FitFromMoments(q, moments, range);
        // Comes before the report, which takes the number of terms and their series from the
        // equation itself.
        if (s.ectFlag) RewriteVecmEquation(s, vecm, i);
        // With known variances each equation's covariance is its variance (at the
        // range's end for a variance series) times (X'X)^-1, and so is what KALMAN updates.
        if (known)
            for (double& v : fit.P) v *= KnownVariance(s, i, range.end);
        // When one covariance serves all the equations, just the first is stored.
        if (!SharesOneCovariance(s) || i == 0) s.covariances.push_back(fit.P);
        // Equations of one design have the first one's term labels.
        const char* labels = s.ectFlag ? vecm.labels.data() : shareDesign && i > 0 ? sharedLabels.data() : nullptr;
        RegResults r = ReportSystemEquation(*report, s, i, fit, range, p.OptionInteger(kOptDfc), print, fTests,
                                            s.ectFlag ? "Cointegrated Least Squares" : mixed ? "Mixed Estimation" : "Least Squares",
                                            labels, known ? 2 : 1);
        // Copied out of the first result so that later equations can reuse the labels without
        // making them again.
        if (shareDesign && i == 0) sharedLabels.assign(r.labels, r.labels + q->termCount * kTermLabelBytes);
        if (coh && !s.ectFlag) StoreCoefficientHistory(coh, fit.b, range.end);
        const std::int64_t n = q->termCount;
        // The series named in RESIDS take precedence over the series parameter.
        SERIES* target = residSeries ? residSeries[i] : residualTarget;
        if (target) StoreResiduals(fit.residuals, range, target, q->dependent);
        if (coefficientTarget) StoreCoefficientSeries(coefficientTarget, fit.b);
        residuals[static_cast<std::size_t>(i)] = fit.residuals;
        // %XX and the saved results describe the last equation of the system.
        if (i == neq - 1) {
            SetShapedMatrixVariable("%XX", n, n, fit.P.data());
            last = r;
        }
    }
    // The report passes to ShowReport after the loop, so nothing can be added to it from here on.
    if (print || fTests) ShowReport(std::move(report));
    // Moves a waiting Kalman state on once estimates and covariances exist; other states are left
    // alone.
    if (s.kalmanState == 1) s.kalmanState = 2;
    s.rangeStart = range.start;
    s.rangeEnd = range.end;

    // The coefficient outputs.
    SetScalarVariable("%NVAR", neq);
    SetScalarVariable("%NOBS", T);
    PublishSystemCoefficients(s, p.ExistingObject<MATRIX>(kOptCoeffs));
    if (!s.ectFlag) ShowCovariances(s);
    if (s.ectFlag) PublishVecmMatrices(s, vecm);
    RegResults::SaveAsLast(last);
    SetScalarVariable("%NREG", last.regressors);
    // Coefficients plus the distinct elements of the residual covariance: two equations of five
    // terms give 10 + 3 = 13.
    SetScalarVariable("%NFREE", totalTerms + neq * (neq + 1) / 2);
    if (s.model) {
        s.model->rangeStart = range.start;
        s.model->rangeEnd = range.end;
    }

    // The covariance of the residuals across equations, divided by the sum of the weights
    // (T without WEIGHT), and the log likelihood.
    std::vector<double> sigma(static_cast<std::size_t>(neq * (neq + 1) / 2), 0.0);
    double weightSum = 0.0;
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t)) continue;
        const double w = RowWeight(range, t);
        // The divisor sums WEIGHT alone, while the products also carry the division by SPREAD.
        // Without WEIGHT each usable entry counts 1 and the sum is T.
        const double wt = !range.weight.empty() && range.weight.contains(t) ? range.weight[t] : 1.0;
        weightSum += wt;
        for (std::int64_t i = 0; i < neq; ++i)
            for (std::int64_t j = 0; j <= i; ++j)
                sigma[SymmetricIndex(i, j)] += w * residuals[static_cast<std::size_t>(i)][t] * residuals[static_cast<std::size_t>(j)][t];
    }
    // Turns the weighted sums into averages, with no correction for the coefficients.
    for (double& v : sigma) v /= weightSum;
    if (p.Switch(kOptSigma)) {
        // Zero-filled cells of fixed width. At most kTermLabelBytes - 1 characters are copied into
        // each, so a terminating zero remains.
        std::vector<char> labels(static_cast<std::size_t>(neq * kTermLabelBytes), 0);
        for (std::int64_t i = 0; i < neq; ++i) {
            char name[64];
            equations[static_cast<std::size_t>(i)]->dependent->LabelText(name, sizeof name);
            name[16] = 0;
            std::memcpy(&labels[static_cast<std::size_t>(i * kTermLabelBytes)], name, strnlen(name, kTermLabelBytes - 1));
        }
        // The display gets its own copy through a writable pointer, which keeps sigma intact for
        // the outputs and the determinant below.
        std::vector<double> shown = sigma;
        ShowCovarianceMatrix("Covariance\\Correlation Matrix of Residuals", labels.data(), shown.data(), neq, true);
    }
    if (MATRIX* cvo = p.ExistingObject<MATRIX>(kOptCvout)) MATRIX::DimensionAndCopy(cvo, neq, neq, sigma.data());
    if (s.model) MODEL::SetCovarianceFrom(s.model, sigma.data(), neq);
    // Gives the log determinant for the likelihood. If it is not a valid value, %LOGL is set to
    // missing.
    const double logDet = SetSigmaAndLogDet(sigma.data(), neq);
    const double n = static_cast<double>(neq), t = static_cast<double>(T);
    // The n beside logDet is the trace term, which equals the number of equations when sigma is
    // the average of these same residual products. With n = 2, T = 100 and logDet = -3 the second
    // part is -50 * (2 - 3) = 50.
    SetScalarVariable("%LOGL", IsValidValue(logDet) ? -n * t * 0.9189385332046728 - 0.5 * t * (n + logDet) : MissingValue);
}

}  // namespace

std::span<const InstructionRecord> EstimateInstructionRecords() {
    // Static, so the span returned to the caller refers to storage that outlives the call.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("ESTIMATE", kEstimateOptions, "ESTIMATE(options) start end", InstrEstimate),
    };
    return kRecords;
}
