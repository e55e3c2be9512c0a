/*
 * Estimates an error-correction system by least squares with one regressor set for all equations.
 * BuildVecmDesign lays out the columns, narrows the range to entries where they can be read, and
 * inverts X'X once; FitVecmEquation then needs only its own X'y, taken over that same range.
 * RewriteVecmEquation turns a system equation into its differenced form, column by column in the
 * design's order. PublishVecmMatrices reads the loadings back from the system's equations, so
 * these must already hold their fitted coefficients. Both the fit and the published matrices rely
 * on the column order: lagged differences, deterministic terms, then error-correction terms.
 */
#include "tsmodels/vecm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/equation.h"
#include "core/errors.h"
#include "core/messages_5xx.h"
#include "core/model.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "language/variables.h"
#include "numeric/cholesky.h"
#include "numeric/machine.h"
#include "regression/regterms.h"

namespace {

// A null series stands for the constant and reads as 1 at any entry; an entry without storage
// reads as missing, so callers test the value, not the address.
double At(const SERIES* s, Entry t) {
    if (!s) return 1.0;
    const double* v = SeriesEntryAddress(s, t);
    return v ? *v : MissingValue;
}

// One regressor at entry t. A lagged difference with lag 1 at t = 10 is x[9] - x[8]. One missing
// ingredient makes the whole value missing rather than a partial sum.
double ColumnValue(const VecmDesign::Column& c, Entry t) {
    switch (c.kind) {
        case 1: {
            const double a = At(c.series, t - c.lag), b = At(c.series, t - c.lag - 1);
            return IsValidValue(a) && IsValidValue(b) ? a - b : MissingValue;
        }
        case 2: {
            double sum = 0.0;
            const double* w = c.relation->Coefficients();
            for (std::int64_t k = 0; k < c.relation->termCount; ++k) {
                const EquationTerm& term = c.relation->terms[k];
                // The extra -1 puts the whole relation one entry back: a term without a lag is
                // read at t - 1, a term with lag 2 at t - 3.
                const double v = IsConstantTerm(term.ref) ? 1.0 : At(term.ref.series, t - term.lag - 1);
                if (!IsValidValue(v)) return MissingValue;
                sum += w[k] * v;
            }
            return sum;
        }
        default:
            return At(c.series, t - c.lag);
    }
}

// The constant (null) has no bounds, so it leaves the range alone. A failed trim abandons the
// instruction, so a return means the range was adjusted.
void Trim(EntryRange& range, const SERIES* s, Entry lag) {
    if (s && !TrimRangeToSeries(range, s, lag)) AbandonInstruction();
}
void Mask(EntryRange& range, const SERIES* s, Entry lag) {
    if (s && !MaskMissingEntries(range, s, lag)) AbandonInstruction();
}

}  // namespace

VecmDesign BuildVecmDesign(const SystemDefinition& s, EntryRange& range, const void* smpl) {
    VecmDesign d;
    const std::int64_t L = static_cast<std::int64_t>(s.lags.size());
    const std::int64_t nv = static_cast<std::int64_t>(s.variables.size());
    auto label = [&d](const char* text) {
        const std::size_t at = d.labels.size();
        // The new bytes are zero and at most kTermLabelBytes - 1 are copied, so a label cut short
        // still ends in a zero byte.
        d.labels.resize(at + kTermLabelBytes, 0);
        std::memcpy(&d.labels[at], text, strnlen(text, kTermLabelBytes - 1));
    };
    char text[128], name[64];
    // L lags in levels become L - 1 lagged differences: three lags give D{1} and D{2} for each
    // variable, one lag gives none. Only the number of lags counts here, not the values in s.lags.
    for (std::int64_t v = 0; v < nv; ++v)
        for (std::int64_t j = 1; j <= L - 1; ++j) {
            VecmDesign::Column c;
            c.kind = 1;
            c.series = s.variables[static_cast<std::size_t>(v)];
            c.lag = j;
            c.variable = v;
            d.columns.push_back(c);
            c.series->LabelText(name, sizeof name);
            name[16] = 0;
            std::snprintf(text, sizeof text, "D_%s{%ld}", name, static_cast<long>(j));
            label(text);
        }
    std::vector<RegressorTerm> det(static_cast<std::size_t>(s.deterministicTermCount));
    if (s.deterministicTermCount > 0)
        ExpandRegressorList(det.data(), s.deterministicList.data(), static_cast<std::int64_t>(s.deterministicList.size()));
    for (const RegressorTerm& t : det) {
        VecmDesign::Column c;
        c.kind = 3;
        // Both ways of marking the constant end as a null series, which At reads as 1 and the
        // range steps skip.
        c.series = t.series && t.series->number != kSeriesConstant && !t.series->constant ? t.series : nullptr;
        c.lag = t.lag;
        d.columns.push_back(c);
        if (c.series) c.series->LabelText(name, sizeof name);
        else std::snprintf(name, sizeof name, "Constant");
        name[16] = 0;
        if (t.lag != 0) std::snprintf(text, sizeof text, "%s{%ld}", name, static_cast<long>(t.lag));
        else std::snprintf(text, sizeof text, "%s", name);
        label(text);
    }
    // These columns must stay last: PublishVecmMatrices finds the loadings by counting back from
    // the end of the coefficients.
    for (std::size_t r = 0; r < s.ectEquations.size(); ++r) {
        d.relations.push_back(MODEL::SubstituteEquation(s.model, s.ectEquations[r]));
        VecmDesign::Column c;
        c.kind = 2;
        c.relation = d.relations.back();
        c.lag = 1;
        d.columns.push_back(c);
        std::snprintf(text, sizeof text, "EC%ld{1}", static_cast<long>(r + 1));
        label(text);
    }

    // The range: every series at every lag the columns and the differences read.
    const Entry givenStart = range.start;
    const bool bothGiven = range.start != kNotGiven && range.end != kNotGiven;
    // Trimming and masking walk the same series and lags. Kind 1 needs no visit of its own: its
    // deepest read, the difference at lag L - 1, reaches back L entries, which the loop over the
    // variables covers. Relation terms get one lag more, as in ColumnValue.
    auto each = [&](auto&& f) {
        for (const VecmDesign::Column& c : d.columns) {
            if (c.kind == 3) f(c.series, c.lag);
            if (c.kind == 2)
                for (std::int64_t k = 0; k < c.relation->termCount; ++k)
                    if (!IsConstantTerm(c.relation->terms[k].ref)) f(c.relation->terms[k].ref.series, c.relation->terms[k].lag + 1);
        }
        for (SERIES* v : s.variables)
            for (Entry lag = 0; lag <= L; ++lag) f(v, lag);
    };
    each([&](const SERIES* series, Entry lag) { Trim(range, series, lag); });
    if (!ApplyRangeDefaults(range)) AbandonInstruction();
    // The empty markers are tested before the two ends are compared, since they are not real entry
    // numbers.
    if (range.start == kEmpty || range.end == kEmpty) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, givenStart != kNotGiven ? givenStart : Entry{1});
    if (range.end < range.start) {
        if (bothGiven) RaiseErrorHere(Msg::RangeToRunsBackwards, range.start, range.end);
        RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    }
    if (!BuildSmplMask(range, smpl)) AbandonInstruction();
    // Trimming settles only the ends; gaps inside the range are excluded here. The sums below skip
    // the excluded entries and test no single value for being missing.
    each([&](const SERIES* series, Entry lag) { Mask(range, series, lag); });
    if (CountRangeEntries(range) <= 0) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);

    // X'X once for all equations.
    const std::int64_t e = static_cast<std::int64_t>(d.columns.size());
    // Lower triangle packed by rows: 3 columns take 6 values.
    d.P.assign(static_cast<std::size_t>(e * (e + 1) / 2), 0.0);
    std::vector<double> x(static_cast<std::size_t>(e));
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t)) continue;
        for (std::int64_t k = 0; k < e; ++k) x[static_cast<std::size_t>(k)] = ColumnValue(d.columns[static_cast<std::size_t>(k)], t);
        for (std::int64_t a = 0; a < e; ++a)
            for (std::int64_t b = 0; b <= a; ++b) d.P[SymmetricIndex(a, b)] += x[static_cast<std::size_t>(a)] * x[static_cast<std::size_t>(b)];
    }
    // The inversion works in place, so the cross products are copied first to serve as its
    // reference. Without columns the rank is 0 and nothing is inverted.
    std::vector<double> reference = d.P;
    d.rank = e > 0 ? FactorInvertPacked(d.P.data(), static_cast<long>(e), kCholInverse, nullptr, reference.data()) : 0;
    return d;
}

// Computes b = P X'y in one pass over the entries and the residuals in a second, once b is
// complete. P and the rank are copied from the design, so the range must be the one
// BuildVecmDesign settled.
EquationFit FitVecmEquation(const SystemDefinition& s, const VecmDesign& d, std::int64_t i, const EntryRange& range) {
    const SERIES* y = s.variables[static_cast<std::size_t>(i)];
    const std::int64_t e = static_cast<std::int64_t>(d.columns.size());
    EquationFit fit;
    fit.P = d.P;
    fit.rank = d.rank;
    fit.residuals = NewTempEntryArray<double>(range.start, range.end);
    fit.dependent = NewTempEntryArray<double>(range.start, range.end);
    std::vector<double> xy(static_cast<std::size_t>(e), 0.0), x(static_cast<std::size_t>(e));
    auto difference = [&](Entry t) {
        const double a = At(y, t), b = At(y, t - 1);
        return IsValidValue(a) && IsValidValue(b) ? a - b : MissingValue;
    };
    for (Entry t = range.start; t <= range.end; ++t) {
        fit.dependent[t] = RangeEntryUsable(range, t) ? difference(t) : MissingValue;
        if (!RangeEntryUsable(range, t)) continue;
        for (std::int64_t k = 0; k < e; ++k) xy[static_cast<std::size_t>(k)] += ColumnValue(d.columns[static_cast<std::size_t>(k)], t) * fit.dependent[t];
    }
    fit.b.assign(static_cast<std::size_t>(e), 0.0);
    for (std::int64_t a = 0; a < e; ++a)
        for (std::int64_t b = 0; b < e; ++b) fit.b[static_cast<std::size_t>(a)] += d.P[SymmetricIndex(a, b)] * xy[static_cast<std::size_t>(b)];
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t)) {
            fit.residuals[t] = MissingValue;
            continue;
        }
        double r = fit.dependent[t];
        for (std::int64_t k = 0; k < e; ++k) r -= fit.b[static_cast<std::size_t>(k)] * ColumnValue(d.columns[static_cast<std::size_t>(k)], t);
        fit.residuals[t] = r;
    }
    return fit;
}

// Replaces the terms and the dependent variable; coefficients are not written here. The size is
// set first because the loop writes into the terms.
void RewriteVecmEquation(const SystemDefinition& s, const VecmDesign& d, std::int64_t i) {
    EQUATION* q = s.equations[static_cast<std::size_t>(i)];
    const std::int64_t e = static_cast<std::int64_t>(d.columns.size());
    EQUATION::SetSize(q, e);
    std::int64_t c = 0;
    for (std::int64_t k = 0; k < e; ++k) {
        const VecmDesign::Column& col = d.columns[static_cast<std::size_t>(k)];
        EquationTerm& term = q->terms[k];
        // Codes count from 1 while col.variable counts from 0: the first variable's difference is
        // DiffOfMember(1). Error-correction terms are numbered in column order, matching
        // d.relations.
        if (col.kind == 1) term = {TermRef::DiffOfMember(col.variable + 1), col.lag};
        else if (col.kind == 2) term = {TermRef::ECTerm(++c), 1};
        else term = {TermRef::Series(col.series ? col.series : ConstantSeries()), col.lag};
    }
    q->dependent = s.variables[static_cast<std::size_t>(i)];
}

void PublishVecmMatrices(const SystemDefinition& s, const VecmDesign& d) {
    const std::int64_t nv = static_cast<std::int64_t>(s.variables.size());
    const std::int64_t nc = static_cast<std::int64_t>(d.relations.size());
    const std::int64_t e = static_cast<std::int64_t>(d.columns.size());
    // A (nv x nc), column by column; B (nv x nc): relation c's coefficients on variable v.
    std::vector<double> A(static_cast<std::size_t>(nv * nc), 0.0), B(static_cast<std::size_t>(nv * nc), 0.0);
    // With 7 columns and 2 relations, coefficients 5 and 6 of equation i (from 0) fill row i of A.
    for (std::int64_t i = 0; i < nv; ++i)
        for (std::int64_t c = 0; c < nc; ++c)
            A[static_cast<std::size_t>(i + c * nv)] = s.equations[static_cast<std::size_t>(i)]->Coefficients()[e - nc + c];
    // Coefficients are added up, so a variable entering a relation at two lags with 1 and -0.25
    // gets 0.75 in B. Terms that match no system variable, such as a constant, are left out.
    for (std::int64_t c = 0; c < nc; ++c) {
        const EQUATION* r = d.relations[static_cast<std::size_t>(c)];
        for (std::int64_t k = 0; k < r->termCount; ++k)
            for (std::int64_t v = 0; v < nv; ++v)
                if (r->terms[k].ref.kind == TermRef::kSeries && r->terms[k].ref.series == s.variables[static_cast<std::size_t>(v)])
                    B[static_cast<std::size_t>(v + c * nv)] += r->Coefficients()[k];
    }
    // pi = A B'. With two variables, one relation, A = (-0.2, 0.1) and B = (1, -0.5), the rows of
    // pi are (-0.2, 0.1) and (0.1, -0.05).
    std::vector<double> pi(static_cast<std::size_t>(nv * nv), 0.0);
    for (std::int64_t a = 0; a < nv; ++a)
        for (std::int64_t b = 0; b < nv; ++b)
            for (std::int64_t c = 0; c < nc; ++c)
                pi[static_cast<std::size_t>(a + b * nv)] += A[static_cast<std::size_t>(a + c * nv)] * B[static_cast<std::size_t>(b + c * nv)];
    SetShapedMatrixVariable("%VECMALPHA", nv, nc, A.data());
    SetShapedMatrixVariable("%VECMPI", nv, nv, pi.data());
}
