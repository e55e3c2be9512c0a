/*
 * Turns coded integer lists of series, lags in braces and TO ranges into (series, lag) terms, and
 * provides the operations that work on such terms. WalkList is the single parser: it validates a
 * list and reports terms through a callback, so counting and expansion cannot disagree. The array
 * form needs storage sized by a prior count, while RegressorListTerms walks once to validate and
 * again to build. Terms can also be taken from the last regression, a model or an equation, and
 * then serve to build data columns, form cross products or restrict a range.
 */
#include "regression/regterms.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/equation.h"
#include "core/errors.h"
#include "core/messages_1xx.h"
#include "core/messages_5xx.h"
#include "core/messages_14xx.h"
#include "core/model.h"
#include "core/termacc.h"
#include "core/seriestable.h"
#include "regression/lastreg_equation.h"
#include "regression/regresults.h"

namespace {

// The state of the one pass over a list that both counting and expansion make.
enum class ToState { kNone, kAfterItem, kAfterTo };
// An opening brace is accepted only in kAfterSeries, so neither a range of series nor a closed
// brace group can be followed by one.
enum class BraceState { kOutside, kAfterSeries, kInside };

// A lag range written lo TO hi inside braces with the values 1 and 0 is empty: lag lists
// written as {1 TO L} then give nothing for L = 0. Outside braces 1 TO 0 is the series 0
// and 1 like any other range (counting and expansion agree on this).
inline bool EmptyLagRange(std::int64_t from, std::int64_t to, bool inside) {
    // The order counts: {1 TO 0} is empty, but {0 TO 1} gives lags 0 and 1, and {3 TO 1} gives
    // lags 1, 2 and 3.
    return inside && from == 1 && to == 0;
}

// Walks the list, validating it and reporting every term through emit(series number, lag);
// emit(kNotGiven, 0) takes back the term reported last (the start of a lag range). A
// series is reported when it is known not to be followed by braces. Returns false after
// an error that returned.
template <class Emit>
bool WalkList(const std::int64_t* items, std::int64_t count, Emit emit, WorkSeriesFn special = nullptr) {
    // A number of the table, or of a work series the caller allows.
    auto known = [special](std::int64_t item) {
        // The caller's function is asked only about negative numbers, and the table is tried when
        // it does not know them.
        return (special && item < 0 && special(item)) || SeriesByNumber(item) != nullptr;
    };
    ToState to = ToState::kNone;
    BraceState brace = BraceState::kOutside;
    std::int64_t previous = 0;
    std::int64_t currentSeries = 0;
    bool seriesPending = false;  // a series whose lag-0 term waits for a possible "{"
    auto flushSeries = [&]() {
        if (seriesPending) emit(currentSeries, 0);
        seriesPending = false;
    };
    for (std::int64_t i = 0; i < count; ++i) {
        // Items are narrowed to 32 bits before they are compared with the brace and TO codes.
        const std::int64_t item = static_cast<std::int32_t>(items[i]);
        if (item == kListOpenBrace) {
            if (to == ToState::kAfterTo) return RaiseError(Msg::ToInListNotFinished), false;
            if (brace != BraceState::kAfterSeries) return RaiseError(Msg::OutOfPlaceInList, "{"), false;
            seriesPending = false;  // the series is replaced by its lags
            brace = BraceState::kInside;
            // No number has been read inside the braces yet, so a TO directly after "{" is
            // refused.
            to = ToState::kNone;
            continue;
        }
        if (item == kListCloseBrace) {
            if (to == ToState::kAfterTo) return RaiseError(Msg::ToInListNotFinished), false;
            if (brace != BraceState::kInside) return RaiseError(Msg::OutOfPlaceInList, "}"), false;
            brace = BraceState::kOutside;
            to = ToState::kNone;
            continue;
        }
        if (item == kListTo) {
            if (to != ToState::kAfterItem) return RaiseError(Msg::ToInListNotFinished), false;
            to = ToState::kAfterTo;
            continue;
        }
        const bool inside = brace == BraceState::kInside;
        if (to == ToState::kAfterTo) {
            // The range previous .. item, ascending; previous was already emitted alone,
            // so it is taken back and the whole range written.
            const std::int64_t lo = std::min(previous, item), hi = std::max(previous, item);
            // Series 5 TO 3 reports 3, 4, 5. The start is still pending and has not been reported,
            // so clearing the flag is enough to avoid a duplicate. Only the two ends are checked
            // with known, not the numbers between them.
            if (!inside) {
                if (!known(item) && BreakFlag.load() != 0) return false;
                seriesPending = false;  // the start, not yet written, is part of the range
                for (std::int64_t s = lo; s <= hi; ++s) emit(s, 0);
                brace = BraceState::kOutside;  // a range is no series a brace may follow
            } else {
                // For X {1 TO 3}, lag 1 was reported when it was read; it is taken back here and
                // lags 1, 2 and 3 follow, so a running count goes 1, 0, 3. For {1 TO 0} only the
                // taking back happens and nothing remains.
                emit(kNotGiven, 0);
                if (!EmptyLagRange(previous, item, true))
                    for (std::int64_t l = lo; l <= hi; ++l) emit(currentSeries, l);
            }
            // A finished range cannot be the start of another, so 1 TO 3 TO 5 is refused.
            to = ToState::kNone;
            previous = item;
            continue;
        }
        if (inside) {
            emit(currentSeries, item);
        } else {
            // The item just read is not a brace, so the series before it is now known to stand at
            // lag 0.
            flushSeries();
            if (!known(item)) {
                // An unknown number ends the walk only when the break flag is set; otherwise it is
                // treated as a series like any other.
                if (BreakFlag.load() != 0) return false;
            }
            currentSeries = item;
            seriesPending = true;
            brace = BraceState::kAfterSeries;
        }
        previous = item;
        to = ToState::kAfterItem;
    }
    if (to == ToState::kAfterTo) return RaiseError(Msg::ToInListNotFinished), false;
    if (brace == BraceState::kInside) return RaiseError(Msg::ListEndsInsideBraces), false;
    // The last series has no item after it to settle it, so it is reported here.
    flushSeries();
    return true;
}

}  // namespace

// Follows the walker's take-backs by counting down, so the result equals the number of terms an
// expansion leaves. An invalid list gives -1, an empty one 0.
std::int64_t CountRegressorList(const std::int64_t* items, std::int64_t count) {
    std::int64_t n = 0;
    const bool ok = WalkList(items, count, [&](std::int64_t series, Entry) {
        if (series == kNotGiven) --n;
        else ++n;
    });
    return ok ? n : -1;
}

namespace {
// Expansion shared by the array and buffer forms.
void ExpandInto(std::vector<RegressorTerm>& out, const std::int64_t* items, std::int64_t count,
                WorkSeriesFn special = nullptr) {
    // The walker's result is not passed on: after an error, out keeps the terms reported up to
    // that point. Callers that must tell a bad list from a short one have to count or validate
    // first.
    WalkList(
        items, count,
        [&](std::int64_t series, Entry lag) {
            if (series == kNotGiven) {
                if (!out.empty()) out.pop_back();
                return;
            }
            SERIES* work = special && series < 0 ? special(series) : nullptr;
            out.push_back({work ? work : SeriesByNumber(series), lag});
        },
        special);
}
}  // namespace

// The caller provides room for as many terms as CountRegressorList returns for the same items;
// nothing here checks the size.
void ExpandRegressorList(RegressorTerm* terms, const std::int64_t* items, std::int64_t count) {
    std::vector<RegressorTerm> out;
    ExpandInto(out, items, count);
    std::copy(out.begin(), out.end(), terms);
}

void AppendRegressorList(EMemoryHandle* buffer, const std::int64_t* items, std::int64_t count) {
    std::vector<RegressorTerm> out;
    ExpandInto(out, items, count);
    AppendTerms(buffer, out.data(), static_cast<std::int64_t>(out.size()));
}

EMemoryHandle* NewTermBuffer() {
    EMemoryHandle* h = EMemoryHandleCreate(kPoolCurrentTemp, sizeof(RegressorTerm), 25);
    h->Reserve(25);
    return h;
}

void AppendTerm(EMemoryHandle* buffer, SERIES* series, Entry lag) {
    const RegressorTerm t{series, lag};
    buffer->AppendBytes(&t, sizeof t);
}

void AppendTerms(EMemoryHandle* buffer, const RegressorTerm* terms, std::int64_t n) {
    if (n > 0) buffer->AppendBytes(terms, n * static_cast<std::int64_t>(sizeof(RegressorTerm)));
}

// Terms are equal when both the series pointer and the lag match: (X, 1) added twice is kept once,
// while (X, 2) is a new term. The search is linear, and order of first appearance is kept.
void AddTermToSet(EMemoryHandle* set, SERIES* series, Entry lag) {
    const RegressorTerm* t = TermsOf(set);
    for (std::int64_t i = 0; i < set->Count(); ++i)
        if (t[i].series == series && t[i].lag == lag) return;
    AppendTerm(set, series, lag);
}

RegressorTerm* MakeLagZeroTerms(SERIES* const* series, std::int64_t n) {
    auto* terms = static_cast<RegressorTerm*>(MemAllocTemp(n > 0 ? n : 1, sizeof(RegressorTerm)));
    for (std::int64_t i = 0; i < n; ++i) terms[i] = {series[i], 0};
    return terms;
}

// A null series counts as the constant. The two special series numbers take their values from the
// arrays passed in, because those belong to the estimation under way; other series use their own
// storage.
void ResolveTermDataPointers(const RegressorTerm* terms, std::int64_t n, ColumnData* out,
                             const EntryArray<double>& movingAverage, const EntryArray<double>& variance) {
    for (std::int64_t i = 0; i < n; ++i) {
        ColumnData& c = out[i];
        c = ColumnData();
        c.lag = terms[i].lag;
        const SERIES* s = terms[i].series;
        const Entry number = s ? s->number : kSeriesConstant;
        if (!s || s->constant || number == kSeriesConstant) c.constant = true;
        else if (number == kSeriesMvgAvge) c.values = movingAverage;
        else if (number == kSeriesGarchV) c.values = variance;
        else c.values = s->Storage();
    }
}

std::int64_t CrossProductsOfTerms(double* packed, const RegressorTerm* terms, std::int64_t n,
                                  const EntryRange& range, double* means) {
    std::vector<ColumnData> columns(static_cast<std::size_t>(n));
    // No moving average or variance arrays exist here, so terms on those two special series get
    // empty value arrays.
    ResolveTermDataPointers(terms, n, columns.data(), {}, {});
    // The weights are dropped for this sum only: the caller's range keeps them.
    EntryRange unweighted = range;
    unweighted.weight = EntryArray<double>();
    RegressorSource source = MakeColumnSource(columns.data(), n, unweighted);
    // The source points at the mask of the local range copy, so that copy must live until the
    // accumulation is done.
    source.exclusionData = const_cast<EntryArray<std::int32_t>*>(&unweighted.mask);
    std::vector<double> row(static_cast<std::size_t>(n) + 1);
    // Centring is requested only when the caller supplies an array for the means; averaging
    // applies either way.
    return AccumulateCrossProducts(packed, means, source, n, row.data(), unweighted,
                                   means ? kCrossCentre | kCrossAverage : kCrossAverage);
}

// Looks the term up among the stored ones and fills row with its products against every term in
// the index list. With append the term joins the list first, so the row ends with its own diagonal
// element. A term that is not found returns -1 and leaves the list and row unchanged.
int ExtractCrossProductRow(const double* stored, const RegressorTerm* storedTerms, std::int64_t storedCount,
                           double* row, std::int64_t* indexList, std::int64_t& indexCount, bool append,
                           const SERIES* series, Entry lag) {
    std::int64_t i = -1;
    for (std::int64_t k = 0; k < storedCount; ++k)
        if (storedTerms[k].series == series && storedTerms[k].lag == lag) {
            i = k;
            break;
        }
    if (i < 0) return -1;
    if (append) indexList[indexCount++] = i;
    for (std::int64_t c = 0; c < indexCount; ++c) {
        const std::int64_t j = indexList[c];
        // Only the lower triangle is stored, so the larger index selects the row: i = 1 with j = 3
        // reads element 3 * 4 / 2 + 1 = 7, as does the reverse pair.
        row[c] = i >= j ? stored[i * (i + 1) / 2 + j] : stored[j * (j + 1) / 2 + i];
    }
    return 0;
}

std::vector<RegressorTerm> RegressorListTerms(const std::int64_t* items, std::int64_t count) {
    return RegressorListTerms(items, count, nullptr);
}

std::vector<RegressorTerm> RegressorListTerms(const std::int64_t* items, std::int64_t count, WorkSeriesFn special) {
    // A first walk with a callback that does nothing finds errors before any term is built.
    if (!WalkList(items, count, [](std::int64_t, Entry) {}, special)) AbandonInstruction();
    std::vector<RegressorTerm> terms;
    ExpandInto(terms, items, count, special);
    return terms;
}

// Returns a copy, so the terms stay valid when a later estimation replaces the store's arrays.
// Coefficients beyond the regressors are left out, and the dependent series, if wanted and
// present, comes last at lag 0.
std::vector<RegressorTerm> LastRegressionTerms(bool withDependent) {
    const RegResults& last = LastRegression();
    if (!(last.flags & kResultCoefficients) || !last.terms || last.regressors <= 0) RaiseErrorHere(Msg::NoLastRegression);
    std::vector<RegressorTerm> terms(last.terms, last.terms + last.regressors);
    if (withDependent && last.dependent) terms.push_back({last.dependent, 0});
    return terms;
}

// The gathered terms sit in an accumulator outside this function, so they are copied out right
// after the count is obtained. A term that does not refer to a series gets a null series pointer.
std::vector<RegressorTerm> ModelTerms(const MODEL* model, bool withDependents) {
    const std::int64_t count = MODEL::AccumulateTerms(model, withDependents);
    const AccumulatedTerm* gathered = TermAccumulatorTerms();
    std::vector<RegressorTerm> terms;
    for (std::int64_t i = 0; i < count; ++i) {
        const EquationTerm& e = gathered[i].term;
        terms.push_back({e.ref.kind == TermRef::kSeries ? e.ref.series : nullptr, e.lag});
    }
    return terms;
}

std::vector<RegressorTerm> EquationTermsWithDependent(const EQUATION* equation, bool withDependent) {
    std::vector<RegressorTerm> terms = EquationRegressorTerms(equation);
    if (SERIES* y = EquationDependent(equation); withDependent && y) terms.push_back({y, 0});
    return terms;
}

// Each term works on the range the previous ones left, so the final range suits all of them. The
// constant restricts nothing and is skipped. On failure the instruction is abandoned with the
// range already changed by the earlier terms.
void TrimOrMaskRangeToTerms(EntryRange& range, const std::vector<RegressorTerm>& terms, bool mask) {
    for (const RegressorTerm& t : terms) {
        if (t.series->constant) continue;
        if (!(mask ? MaskMissingEntries(range, t.series, t.lag) : TrimRangeToSeries(range, t.series, t.lag)))
            AbandonInstruction();
    }
}
