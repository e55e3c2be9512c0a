/*
 * Keeps one cross-product matrix in the workspace with the sample behind it, and solves
 * regressions from it. PrepareCmomMatrix supplies zeroed storage and publishes it as %CMOM; the
 * store's terms and its kept flag are set by the callers, the flag before KeepCmomSample runs.
 * CmomSampleRange later turns the saved vectors back into a range, while CmomLeastSquares picks
 * the rows it needs out of the matrix. Symmetric matrices are packed lower triangles, with element
 * (i, j), j <= i, at i(i+1)/2 + j.
 */
#include "regression/cmomstore.h"

#include "core/errors.h"
#include "core/messages_14xx.h"
#include "core/state.h"
#include "language/variables.h"
#include "numeric/cholesky.h"
#include "regression/regterms.h"
#include "regression/termlabels.h"
#include "sources/himemory/himemory.h"

CmomStore& TheCmomStore() {
    return TheWorkspace().stores.Get<CmomStore>();
}

double* PrepareCmomMatrix(std::int64_t d) {
    CmomStore& s = TheCmomStore();
    const std::int64_t packed = d * (d + 1) / 2;
    // A d of 3 needs 6 values, and a later d of 2 reuses that block. Growing drops the old
    // contents, which the zeroing below would wipe anyway.
    if (packed > s.capacity || !s.matrix) {
        if (s.matrix) MemFreePerm(s.matrix);
        s.matrix = static_cast<double*>(MemAllocPerm(packed > 0 ? packed : 1, sizeof(double)));
        s.capacity = packed;
    }
    for (std::int64_t k = 0; k < packed; ++k) s.matrix[k] = 0.0;
    s.d = d;
    // Bound after any reallocation, so that %CMOM refers to the current block.
    BindMatrixVariable("%CMOM", d, d, s.matrix, kPoolPermanent);
    SetScalarVariable("%NCMOM", d);
    return s.matrix;
}

void KeepCmomSample(const EntryRange& range) {
    CmomStore& s = TheCmomStore();
    s.start = range.start;
    s.end = range.end;
    s.used.clear();
    s.spread.clear();
    s.weight.clear();
    // Without kept only the ends are stored; CmomSampleRange reads one used value for each entry
    // between them, so it needs a sample saved with kept set.
    if (!s.kept) return;
    for (Entry t = range.start; t <= range.end; ++t) {
        s.used.push_back(RangeEntryUsable(range, t) ? 1 : 0);
        // An entry the series does not cover counts as 1.0, which keeps the vector aligned with t
        // - start.
        if (!range.spread.empty()) s.spread.push_back(range.spread.contains(t) ? range.spread[t] : 1.0);
        if (!range.weight.empty()) s.weight.push_back(range.weight.contains(t) ? range.weight[t] : 1.0);
    }
}

EntryRange CmomSampleRange() {
    const CmomStore& s = TheCmomStore();
    EntryRange range;
    range.start = s.start;
    range.end = s.end;
    AllocRangeMask(range);
    for (Entry t = s.start; t <= s.end; ++t) range.mask[t] = s.used[static_cast<std::size_t>(t - s.start)];
    if (!s.spread.empty()) {
        range.spread = NewTempEntryArray<double>(s.start, s.end);
        for (Entry t = s.start; t <= s.end; ++t) range.spread[t] = s.spread[static_cast<std::size_t>(t - s.start)];
    }
    if (!s.weight.empty()) {
        range.weight = NewTempEntryArray<double>(s.start, s.end);
        for (Entry t = s.start; t <= s.end; ++t) range.weight[t] = s.weight[static_cast<std::size_t>(t - s.start)];
    }
    return range;
}

void ResetCmomStore() { TheCmomStore() = CmomStore(); }

void ReleaseCmomStore() {
    // The variable lets go of the matrix before its memory is freed.
    EmptyMatrixVariable("%CMOM");
    SetScalarVariable("%NCMOM", 0);
    if (TheCmomStore().matrix) MemFreePerm(TheCmomStore().matrix);
    ResetCmomStore();
}

std::int64_t CmomLeastSquares(double* inverse, double* xy, double* b, const RegressorTerm* terms, std::int64_t n,
                              const SERIES* dependent) {
    const CmomStore& s = TheCmomStore();
    std::vector<std::int64_t> index(static_cast<std::size_t>(n + 1));
    std::vector<double> row(static_cast<std::size_t>(n + 1));
    std::int64_t count = 0;
    auto missing = [](const RegressorTerm& term) {
        const char* label = MakeTermLabels(&term, 1, nullptr);
        RaiseErrorHere(Msg::NotAmongSeriesOfCrossProduct, label);
    };
    for (std::int64_t i = 0; i < n; ++i) {
        if (ExtractCrossProductRow(s.matrix, s.terms.data(), s.d, row.data(), index.data(), count, true, terms[i].series,
                                   terms[i].lag) < 0)
            missing(terms[i]);
        // Only the part up to the diagonal is stored: i = 2 fills elements 3, 4 and 5.
        for (std::int64_t j = 0; j <= i; ++j) inverse[i * (i + 1) / 2 + j] = row[static_cast<std::size_t>(j)];
    }
    const RegressorTerm y{const_cast<SERIES*>(dependent), 0};
    if (ExtractCrossProductRow(s.matrix, s.terms.data(), s.d, row.data(), index.data(), count, false, dependent, 0) < 0)
        missing(y);
    for (std::int64_t i = 0; i < n; ++i) xy[i] = row[static_cast<std::size_t>(i)];
    // Until here inverse holds X'X; the factorization replaces it in place.
    const std::int64_t rank = FactorInvertPacked(inverse, static_cast<long>(n), kCholInverse, nullptr, nullptr);
    for (std::int64_t i = 0; i < n; ++i) {
        double v = 0.0;
        // Elements above the diagonal come from their mirror image: (0, 2) is read at 2*3/2 + 0 =
        // 3.
        for (std::int64_t j = 0; j < n; ++j) v += inverse[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i] * xy[j];
        b[i] = v;
    }
    return rank;
}
