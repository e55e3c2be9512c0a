// The results record, its publication and the last-regression store.
#include "regression/regresults.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/missing.h"
#include "core/series.h"
#include "core/state.h"
#include "core/workspace.h"
#include "language/symbols.h"
#include "language/variables.h"
#include "numeric/machine.h"
#include "regression/lastreg_equation.h"
#include "regression/termlabels.h"
#include "sources/himemory/himemory.h"

namespace {

// The last-regression store, the workspace's.
RegResults& Store() {
    return TheWorkspace().stores.Get<RegResults>();
}

// A count of zero or less still gets a block of one element, so an empty regression has non-null
// arrays. The block is filled with zero bytes without running constructors, so T must be a type
// that is usable that way. The memory is temporary and must not be kept in the store.
template <class T>
T* TempArray(std::int64_t n) {
    void* p = MemAllocTemp(n > 0 ? n : 1, static_cast<std::int64_t>(sizeof(T)));
    std::memset(p, 0, static_cast<std::size_t>((n > 0 ? n : 1) * static_cast<std::int64_t>(sizeof(T))));
    return static_cast<T*>(p);
}
// Works as TempArray does, but in the permanent pool: the block outlives the instruction and its
// owner has to release it with MemFreePerm.
template <class T>
T* PermArray(std::int64_t n) {
    void* p = MemAllocPerm(n > 0 ? n : 1, static_cast<std::int64_t>(sizeof(T)));
    std::memset(p, 0, static_cast<std::size_t>((n > 0 ? n : 1) * static_cast<std::int64_t>(sizeof(T))));
    return static_cast<T*>(p);
}

// Copies the seven arrays of a record into another's (both sized for at least N).
void CopyArrays(RegResults& to, const RegResults& from, std::int64_t N) {
    // An empty record may have null arrays, and memcpy must not be given null pointers even for
    // zero bytes.
    if (N <= 0) return;
    std::memcpy(to.labels, from.labels, static_cast<std::size_t>(N * kTermLabelBytes));
    // The covariance is a packed triangle, so PackedSize(N) values are copied, not N x N.
    std::memcpy(to.covariance, from.covariance, static_cast<std::size_t>(PackedSize(N)) * sizeof(double));
    std::memcpy(to.coefficients, from.coefficients, static_cast<std::size_t>(N) * sizeof(double));
    std::memcpy(to.coefficientPointers, from.coefficientPointers, static_cast<std::size_t>(N) * sizeof(double*));
    std::memcpy(to.terms, from.terms, static_cast<std::size_t>(N) * sizeof(RegressorTerm));
    std::memcpy(to.tstats, from.tstats, static_cast<std::size_t>(N) * sizeof(double));
    std::memcpy(to.stderrs, from.stderrs, static_cast<std::size_t>(N) * sizeof(double));
}

// Drops every pointer of a record copy that would outlive the instruction's memory.
void DropTemporaryPointers(RegResults& r) {
    r.source = RegressorSource();
    r.columns = nullptr;
    r.row = nullptr;
    r.second = nullptr;
    r.dependentData = EntryArray<double>();
    r.range.mask = EntryArray<std::int32_t>();
    r.range.spread = EntryArray<double>();
    r.range.weight = EntryArray<double>();
    r.covOptions.clusters = EntryArray<double>();
    r.covOptions.clusterIndex = nullptr;
    r.covOptions.weights = nullptr;
    r.covOptions.membership = GroupExclusion();
    r.savedResiduals = EntryArray<double>();
}

// The permanent arrays of the last-regression store and their capacity.
struct StoreArrays {
    char* labels = nullptr;
    double* covariance = nullptr;
    double* coefficients = nullptr;
    double** coefficientPointers = nullptr;
    RegressorTerm* terms = nullptr;
    double* tstats = nullptr;
    double* stderrs = nullptr;
    std::int64_t capacity = 0;
};

// The values are matched to the fields of StoreArrays by position, so both orders must change
// together. Only pointers are copied: the result refers to the same blocks as the record does.
StoreArrays ArraysOf(const RegResults& s) {
    return {s.labels, s.covariance, s.coefficients, s.coefficientPointers, s.terms, s.tstats, s.stderrs, s.capacity};
}

// Frees the blocks but leaves the pointers in r as they were, so every caller must overwrite or
// reset them afterwards.
void FreeSavedEquation(const RegResults& r) {
    if (r.savedEquationTerms) MemFreePerm(r.savedEquationTerms);
    if (r.savedEquationCoefficients) MemFreePerm(r.savedEquationCoefficients);
}

// Takes the pointers by value, so the record they came from still holds the old addresses until
// its caller replaces them.
void FreeArrays(const StoreArrays& a) {
    MemFreePerm(a.labels);
    MemFreePerm(a.covariance);
    MemFreePerm(a.coefficients);
    MemFreePerm(a.coefficientPointers);
    MemFreePerm(a.terms);
    MemFreePerm(a.tstats);
    MemFreePerm(a.stderrs);
}

}  // namespace

// A variance of 0.04 beside a coefficient of 5 gives 0.2. A variance of 4e-26 beside a coefficient
// of 1 gives a root of 2e-13, which is below 1e-12 times the coefficient, so the result is 0. A
// negative variance, which rounding can leave, also gives 0 and never reaches the square root.
double CoefficientStdError(double variance, double coefficient) {
    if (!IsValidValue(variance) || !IsValidValue(coefficient)) return MissingValue;
    const double se = variance > 0 ? std::sqrt(variance) : 0.0;
    if (!IsValidValue(se)) return MissingValue;
    return (variance > 0 && se > 1e-12 * std::fabs(coefficient)) ? se : 0.0;
}

// A coefficient of 5 with a standard error of 0.2 gives 25.
double CoefficientTStat(double coefficient, double stdError) {
    if (!IsValidValue(coefficient) || !IsValidValue(stdError)) return MissingValue;
    // No standard error (a dropped coefficient, an exact fit): no statistic.
    if (stdError == 0.0) return MissingValue;
    // A nonzero error from CoefficientStdError keeps the ratio below 1e12 in size. Other callers
    // may pass a tiny error whose quotient overflows, and that becomes missing.
    const double t = coefficient / stdError;
    return IsValidValue(t) ? t : MissingValue;
}

// The reference is to the live record, so a later SaveAsLast changes what the caller sees through
// it.
RegResults& LastRegression() { return Store(); }

// Assigns a default record and frees nothing: the pointers to permanent blocks are simply
// forgotten. That is why ReleaseLastRegression frees the arrays and the saved equation before it
// calls this.
void ResetLastRegression() {
    RegResults& s = Store();
    s = RegResults();
}

void ReleaseLastRegression() {
    // SetReservedVariables fills these four variables from the store's arrays, so they are emptied
    // while those arrays still exist.
    for (const char* name : {"%BETA", "%XX", "%BETASYS", "%XXSYS"}) EmptyMatrixVariable(name);
    // SaveAsLast installs the seven arrays as one set, so a non-null labels pointer stands for all
    // of them.
    if (Store().labels) FreeArrays(ArraysOf(Store()));
    FreeSavedEquation(Store());
    ResetLastRegression();
}

// The array pointers and the capacity are cleared so that the copy cannot write into or claim the
// store's permanent blocks. Scalars, options and the range ends carry over. The saved equation
// pointers still refer to the store's own blocks until LoadLast replaces them with temporary
// copies.
RegResults CopyLastRecord() {
    RegResults r = Store();
    r.labels = nullptr;
    r.covariance = nullptr;
    r.coefficients = nullptr;
    r.coefficientPointers = nullptr;
    r.terms = nullptr;
    r.tstats = nullptr;
    r.stderrs = nullptr;
    r.capacity = 0;
    return r;
}

// With 3 regressors and extraCount 2, total becomes 5 and the labels take 165 bytes. It also
// clears leastSquares and savedEquationCount, so a caller that wants to keep those values must set
// them after this call, as LoadLast does.
int RegResults::AllocateTemp(RegResults& r, std::int64_t extraCount) {
    r.extra = extraCount;
    r.total = r.regressors + extraCount;
    const std::int64_t N = r.total;
    r.labels = TempArray<char>(N * kTermLabelBytes);
    r.covariance = TempArray<double>(PackedSize(N));
    r.coefficients = TempArray<double>(N);
    r.stderrs = TempArray<double>(N);
    r.tstats = TempArray<double>(N);
    r.coefficientPointers = TempArray<double*>(N);
    r.terms = TempArray<RegressorTerm>(N);
    // The two work rows are one longer than the coefficient arrays.
    r.row = TempArray<double>(N + 1);
    r.second = TempArray<double>(N + 1);
    r.allocation[0] = 1;
    r.allocation[1] = 0;
    r.leastSquares = 0;
    r.savedEquationCount = 0;
    return 0;
}

// Covers only the regressors: the extra coefficients behind them keep the zeros that AllocateTemp
// gave their errors and t-statistics.
void RegResults::SetStdErrorsAndTStats(RegResults& r) {
    const std::int64_t n = r.regressors;
    for (std::int64_t i = 0; i < n; ++i) {
        // Row i of the packed triangle starts at PackedSize(i), so adding i reaches the diagonal.
        // For i = 2 the row starts at 3 and the variance is element 5.
        double v = r.covariance[PackedSize(i) + i];
        // In form 1 the stored matrix lacks the residual variance: a diagonal of 0.01 with a
        // residual variance of 4 gives 0.04. In other forms the diagonal is already the variance.
        if (r.statisticForm == 1) v *= r.residualVariance;
        r.stderrs[i] = CoefficientStdError(v, r.coefficients[i]);
        r.tstats[i] = CoefficientTStat(r.coefficients[i], r.stderrs[i]);
    }
    SetShapedMatrixVariable("%STDERRS", n, 1, r.stderrs);
    SetShapedMatrixVariable("%TSTATS", n, 1, r.tstats);
}

// The order of the steps matters. Standard errors are computed before the save so that the store's
// copies hold them, and the save precedes the coefficients and the mask because both of those work
// on the store. kPublishStandard, 111, is the sum of all six flags (64 + 32 + 8 + 4 + 2 + 1).
void RegResults::SetReservedVariables(RegResults& r, bool showCovariance, int flags) {
    if (showCovariance && r.hasCovariance) ShowCoefficientCovariance(r);
    if ((flags & kPublishStdErrors) && r.hasCovariance) SetStdErrorsAndTStats(r);
    if (flags & kPublishSaveLast) SaveAsLast(r);
    // These values come from the store, not from r, so without kPublishSaveLast they describe the
    // regression saved earlier. With 4 regressors and 2 extra coefficients %BETA is 4 x 1 and
    // %BETASYS 6 x 1. %XX can use the same packed array as %XXSYS because the leading 4 x 4 block
    // comes first in it.
    if (flags & kPublishCoefficients) {
        const RegResults& s = Store();
        SetMatrixVariable("%BETA", s.regressors, 1, s.coefficients);
        SetShapedMatrixVariable("%BETASYS", s.total, 1, s.coefficients);
        if (s.hasCovariance) {
            SetShapedMatrixVariable("%XX", s.regressors, s.regressors, s.covariance);
            SetShapedMatrixVariable("%XXSYS", s.total, s.total, s.covariance);
        } else {
            SetShapedMatrixVariable("%XX", 0, 0, s.covariance);
            SetShapedMatrixVariable("%XXSYS", 0, 0, s.covariance);
        }
    }
    // The store owns its skip list, and SaveAsLast carries the old one over so that it can be
    // freed here. The new list is built from r.range because the store's own range has lost its
    // mask.
    if (flags & kPublishMask) {
        RegResults& s = Store();
        if (s.savedMask) MemFreePerm(s.savedMask);
        s.savedMask = MaskToSkipList(r.range);
    }
    // These two are set whatever the flags.
    SetScalarVariable("%NREG", r.regressors);
    SetScalarVariable("%NFREE", r.freeParameters);
    if (flags & kPublishVariance) {
        SetScalarVariable("%SEESQ", r.residualVariance);
        SetScalarVariable("%SIGMASQ", r.sigmaSquared);
        SetScalarVariable("%RSS", r.rss);
        SetScalarVariable("%SSERROR", r.rss);
        SetScalarVariable("%NDF", r.degreesOfFreedom);
    }
    if (flags & kPublishCounts) {
        SetScalarVariable("%NOBS", r.usable);
        SetScalarVariable("%NMISS", r.missing);
    }
}

// The whole record is assigned to the store, then every pointer is put right: temporary ones are
// cleared, the arrays are replaced by the permanent set, and the mask and saved equation are taken
// from the old store where needed.
void RegResults::SaveAsLast(const RegResults& r) {
    RegResults& s = Store();
    const std::int64_t N = r.total;
    // The store keeps its arrays while they are large enough. New ones are all allocated
    // before the store changes, so that running out of memory on any of them leaves the
    // store as it was.
    StoreArrays arrays = ArraysOf(s);
    // A store with capacity 5 keeps its arrays for a regression of 3 and makes new ones of 8 for a
    // regression of 8.
    if (s.capacity < N || !s.labels) {
        // Sized by what this regression holds; a smaller one later reuses the arrays.
        const std::int64_t cap = N > 0 ? N : 1;
        StoreArrays fresh;
        try {
            fresh.labels = PermArray<char>(cap * kTermLabelBytes);
            fresh.covariance = PermArray<double>(PackedSize(cap));
            fresh.coefficients = PermArray<double>(cap);
            fresh.coefficientPointers = PermArray<double*>(cap);
            fresh.terms = PermArray<RegressorTerm>(cap);
            fresh.tstats = PermArray<double>(cap);
            fresh.stderrs = PermArray<double>(cap);
        } catch (...) {
            FreeArrays(fresh);
            throw;
        }
        fresh.capacity = cap;
        if (s.labels) FreeArrays(arrays);
        arrays = fresh;
    }
    // The assignment below overwrites the store's only pointers to its mask and saved equation, so
    // they are held here until ownership is settled.
    const RegResults old = s;
    s = r;
    DropTemporaryPointers(s);
    s.savedMask = old.savedMask;
    s.labels = arrays.labels;
    s.covariance = arrays.covariance;
    s.coefficients = arrays.coefficients;
    s.coefficientPointers = arrays.coefficientPointers;
    s.terms = arrays.terms;
    s.tstats = arrays.tstats;
    s.stderrs = arrays.stderrs;
    s.capacity = arrays.capacity;
    // The coefficient pointers of a temporary record point into its own arrays; the
    // store's copy would dangle, so it starts out empty.
    if (r.flags >= 2 && r.labels) {
        CopyArrays(s, r, N);
        for (std::int64_t i = 0; i < N; ++i) s.coefficientPointers[i] = nullptr;
    }
    // Saved equation terms stay with the store only when they are its own permanent copies
    // (a record loaded from the store carries temporary copies of them). A record without
    // any is a new estimation: the equation of an earlier one no longer describes it.
    if (!r.savedEquationTerms) {
        FreeSavedEquation(old);
        s.savedEquationTerms = nullptr;
        s.savedEquationCoefficients = nullptr;
        s.savedEquationCount = 0;
    } else if (r.savedEquationTerms != old.savedEquationTerms) {
        s.savedEquationTerms = old.savedEquationTerms;
        s.savedEquationCoefficients = old.savedEquationCoefficients;
        s.savedEquationCount = old.savedEquationCount;
    }
}

// Call it after SaveAsLast, which discards the saved equation when the new record has none. Both
// copies are complete before the old ones are freed, so a failed allocation leaves the store
// unchanged. With n of zero or less the saved equation is just removed.
void SaveLastRegressionTerms(const RegressorTerm* terms, const double* coefficients, std::int64_t n) {
    RegResults& s = Store();
    RegressorTerm* newTerms = nullptr;
    double* newCoefficients = nullptr;
    if (n > 0) {
        newTerms = PermArray<RegressorTerm>(n);
        try {
            newCoefficients = PermArray<double>(n);
        } catch (...) {
            MemFreePerm(newTerms);
            throw;
        }
        std::memcpy(newTerms, terms, static_cast<std::size_t>(n) * sizeof(RegressorTerm));
        std::memcpy(newCoefficients, coefficients, static_cast<std::size_t>(n) * sizeof(double));
    }
    FreeSavedEquation(s);
    s.savedEquationTerms = newTerms;
    s.savedEquationCoefficients = newCoefficients;
    s.savedEquationCount = n > 0 ? n : 0;
}

// The regressor count must be set before AllocateTemp, which derives the total from it, and
// leastSquares and the equation count after it, since it clears them. The coefficient pointers
// come across as null where SaveAsLast emptied them.
void RegResults::LoadLast(RegResults& r) {
    const RegResults& s = Store();
    r.regressors = s.regressors;
    AllocateTemp(r, s.extra);
    r.leastSquares = s.leastSquares;
    r.savedEquationCount = s.savedEquationCount;
    CopyArrays(r, s, s.total);
    // These temporary copies replace the store's own pointers in r. SaveAsLast sees that the
    // addresses differ and keeps the permanent blocks instead.
    if (s.savedEquationCount > 0 && s.savedEquationTerms) {
        r.savedEquationTerms = TempArray<RegressorTerm>(s.savedEquationCount);
        r.savedEquationCoefficients = TempArray<double>(s.savedEquationCount);
        std::memcpy(r.savedEquationTerms, s.savedEquationTerms,
                    static_cast<std::size_t>(s.savedEquationCount) * sizeof(RegressorTerm));
        std::memcpy(r.savedEquationCoefficients, s.savedEquationCoefficients,
                    static_cast<std::size_t>(s.savedEquationCount) * sizeof(double));
    }
}

// Passes the residual variance as a scale only in form 1, the same rule that SetStdErrorsAndTStats
// follows.
void RegResults::ShowCoefficientCovariance(RegResults& r) {
    ShowCovarianceOfCoefficients(r.labels, r.covariance, r.regressors,
                                 r.statisticForm == 1 ? &r.residualVariance : nullptr);
}

void RegResults::DefineEquation(const RegResults& r, EQUATION* equation, const EntryArray<double>& residuals) {
    if (!equation) return;
    const std::int64_t n = r.regressors;
    SERIES** series = TempArray<SERIES*>(n);
    Entry* lags = TempArray<Entry>(n);
    for (std::int64_t i = 0; i < n; ++i) {
        series[i] = r.terms[i].series;
        lags[i] = r.terms[i].lag;
    }
    const double* values = nullptr;
    // Only a pointer to the first entry is handed on, so the residuals must cover both ends of the
    // range; otherwise the equation is defined with a null pointer for them.
    if (!residuals.empty() && residuals.contains(r.range.start) && residuals.contains(r.range.end))
        values = residuals.at(r.range.start);
    DefineEquationFromParts(equation, n, series, lags, r.coefficients, r.dependent, values, r.range.start,
                            r.range.end, r.residualVariance);
}

void StoreResiduals(const EntryArray<double>& residuals, const EntryRange& range, SERIES* target,
                    const SERIES* dependent) {
    auto write = [&](SERIES* s) {
        if (!s) return;
        s->Clear();
        EntryArray<double> out = PrepareSeriesForWriting(s, range);
        if (out.empty()) return;
        for (Entry t = range.start; t <= range.end; ++t) {
            // An entry for which the residuals have no element is written as missing.
            const double* v = residuals.at(t);
            out[t] = v ? *v : MissingValue;
        }
    };
    SymbolEntry* e = LookupSymbol("%RESIDS");
    if (e) {
        auto* resids = static_cast<SERIES*>(e->value);
        if (!resids) {
            // The series is made on first use and in the permanent pool, because the symbol keeps
            // pointing to it after the instruction ends.
            resids = NewSeriesObject(kPoolPermanent);
            if (resids) {
                resids->SetName("%RESIDS");
                e->value = resids;
            }
        }
        write(resids);
    }
    if (target) {
        write(target);
        char label[40];
        target->LabelText(label, sizeof label);
        if (dependent && (label[0] == 0 || std::strncmp(label, "No Label", 8) == 0)) {
            char dep[40], name[64];
            dependent->LabelText(dep, sizeof dep);
            // Both cuts keep names to 16 characters: "GDP" gives "R_GDP", while a 16-character
            // label loses its last two characters to the prefix.
            dep[16] = 0;
            std::snprintf(name, sizeof name, "R_%s", dep);
            name[16] = 0;
            target->SetName(name);
        }
    }
}

void StoreLinearOutputs(const RegResults& r, const EntryArray<double>& residuals, EQUATION* equation,
                        FRML* formula, SERIES* residualTarget, SERIES* coefficientTarget) {
    const std::int64_t n = r.regressors;
    if (equation) RegResults::DefineEquation(r, equation, residuals);
    if (formula) {
        std::vector<SERIES*> series(static_cast<std::size_t>(n));
        std::vector<std::int64_t> lagList(static_cast<std::size_t>(n));
        for (std::int64_t i = 0; i < n; ++i) {
            series[static_cast<std::size_t>(i)] = r.terms[i].series;
            lagList[static_cast<std::size_t>(i)] = r.terms[i].lag;
        }
        DefineLinearFormula(formula, n, series.data(), lagList.data(), r.coefficients, r.dependent,
                            r.residualVariance);
    }
    StoreResiduals(residuals, r.range, residualTarget, r.dependent);
    if (coefficientTarget) {
        EntryRange span;
        span.start = 1;
        // With no regressors the span is still the single entry 1, so the range handed on is never
        // reversed.
        span.end = n > 0 ? n : 1;
        EntryArray<double> out = PrepareSeriesForWriting(coefficientTarget, span);
        if (!out.empty())
            for (std::int64_t i = 0; i < n; ++i) out[i + 1] = r.coefficients[i];
    }
}
