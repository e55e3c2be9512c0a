/*
 * Prepares the inputs of a linear estimator in steps that build on each other. LoadRegressors
 * settles the terms and the dependent series; ResolveLinearRange then narrows the entry range
 * until the entries left can be used with all of them. The range, with its mask, spread and
 * weight, is the state the later steps share: the dependent values, the column source and the
 * cross products are all taken over it. Working arrays come from temporary memory, and unusable
 * input ends the instruction through an error or AbandonInstruction.
 */
#include "regression/linearsetup.h"

#include <cstring>
#include <new>
#include <vector>

#include "core/equation.h"
#include "core/errors.h"
#include "core/messages_4xx.h"
#include "core/messages_5xx.h"
#include "core/messages_14xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "numeric/cholesky.h"
#include "regression/lastreg_equation.h"
#include "regression/regterms.h"
#include "regression/report.h"
#include "sources/himemory/himemory.h"

SERIES* LoadRegressors(const InstructionView& p, const RegressorOptions& options, RegResults& r,
                       const char* instruction) {
    EQUATION* equation = p.GivenObject<EQUATION>(options.equation);
    SERIES* dependent = nullptr;
    SERIES* given = p.ParameterGiven(1) ? p.SeriesNamed(1, false, "Regression") : nullptr;
    // The sources are tried in a fixed order: the last regression wins over an equation, and the
    // card is read only when neither is asked for. In the first two cases a dependent series given
    // as parameter 1 replaces the one the source holds.
    if (p.Switch(options.last)) {
        if (!(LastRegression().flags & kResultLinear)) RaiseErrorHere(Msg::NoLastRegression);
        r = CopyLastRecord();
        RegResults::LoadLast(r);
        dependent = given ? given : LastRegression().dependent;
    } else if (equation) {
        const std::vector<RegressorTerm> terms = EquationRegressorTerms(equation);
        r.regressors = static_cast<std::int64_t>(terms.size());
        RegResults::AllocateTemp(r, 0);
        for (std::size_t i = 0; i < terms.size(); ++i) r.terms[i] = terms[i];
        dependent = given ? given : EquationDependent(equation);
    } else {
        const int limit = static_cast<int>(p.OptionInteger(options.entries));
        const std::span<const Word> card = p.RegressorCard(limit, true);
        // The card is walked twice: the count is needed to allocate r.terms before the list can be
        // expanded into it. A negative count abandons the instruction before anything is
        // allocated.
        const std::int64_t n = CountRegressorList(card.data(), static_cast<std::int64_t>(card.size()));
        if (n < 0) AbandonInstruction();
        r.regressors = n;
        RegResults::AllocateTemp(r, 0);
        ExpandRegressorList(r.terms, card.data(), static_cast<std::int64_t>(card.size()));
        dependent = given;
    }
    if (!dependent) RaiseErrorHere(Msg::RequiresParameter, instruction, "depvar");
    r.dependent = dependent;
    // The likelihood starts as missing, so a value copied from the last regression's record cannot
    // pass for the new one.
    r.logLikelihood = MissingValue;
    return dependent;
}

RangeValues ResolveLinearRange(const InstructionView& p, int first, EntryRange& range, SERIES* dependent,
                               const RegressorTerm* terms, std::int64_t n, const SampleSlots& sample,
                               const RangeCodes& codes) {
    p.RangeParameters(first, range);
    if (!dependent) RaiseErrorHere(Msg::SeriesNotDefined, "(none)", "Regression", range.start, range.end);
    // Trimming works on the range's ends and comes before the masking steps, so that those run
    // over the shortened range. Each term is trimmed with its own lag, the dependent series with
    // lag 0.
    if (!TrimRangeToSeries(range, dependent, 0)) AbandonInstruction();
    for (std::int64_t i = 0; i < n; ++i) {
        if (!terms[i].series) RaiseErrorHere(Msg::SeriesNotDefined, "(none)", "Regression", range.start, range.end);
        if (!TrimRangeToSeries(range, terms[i].series, terms[i].lag)) AbandonInstruction();
    }
    // The last regression's skipped entries apply only when the user typed neither end of the
    // range, and only once both ends are known and in order.
    if (codes.skipList && !p.ParameterGiven(first) && !p.ParameterGiven(first + 1) && range.start != kNotGiven &&
        range.end != kNotGiven && range.start <= range.end && !ApplySkipList(range, codes.skipList))
        AbandonInstruction();
    if (!ApplySmplOption(p, sample, range)) AbandonInstruction();
    if (!MaskMissingEntries(range, dependent, 0)) AbandonInstruction();
    // Constant terms are passed over here, having no entries of their own that could be missing.
    for (std::int64_t i = 0; i < n; ++i)
        if (!terms[i].series->constant && !MaskMissingEntries(range, terms[i].series, terms[i].lag))
            AbandonInstruction();
    RangeValues values;
    // These expressions are evaluated after the series have been masked, and each may drop further
    // entries: a spread of 0 removes its entry, while a weight of 0 is kept.
    if (ExpressionCode* spread = p.GivenCode(sample.spread)) range.spread = EvaluateOverRange(range, spread, kCheckNotPositive);
    if (codes.order) values.order = EvaluateOverRange(range, codes.order, kCheckMissing);
    if (ExpressionCode* weight = p.GivenCode(sample.weight)) range.weight = EvaluateOverRange(range, weight, kCheckNegative);
    if (codes.cluster) values.clusters = EvaluateOverRange(range, codes.cluster, kCheckMissing);
    // The check for an empty range comes last because every step above can remove entries.
    if (!ResolveRangeNonEmpty(range)) AbandonInstruction();
    return values;
}

EntryArray<double> DependentOverRange(SERIES* dependent, const EntryRange& range) {
    EntryArray<double> y = NewTempEntryArray<double>(range.start, range.end);
    // Missing entries keep their place in the array, so y is indexed by the same entry numbers as
    // the range.
    for (Entry t = range.start; t <= range.end; ++t)
        y[t] = dependent->IsMissingAt(t, 0) ? MissingValue : *SeriesEntryAddress(dependent, t);
    return y;
}

RegressorSource TermColumnSource(const RegressorTerm* terms, std::int64_t n, const EntryRange& range) {
    auto* columns = static_cast<ColumnData*>(MemAllocTemp(n > 0 ? n : 1, static_cast<std::int64_t>(sizeof(ColumnData))));
    // The records are constructed in place because the pool hands out raw memory;
    // ResolveTermDataPointers then fills them from the terms.
    for (std::int64_t i = 0; i < n; ++i) new (columns + i) ColumnData();
    ResolveTermDataPointers(terms, n, columns, {}, {});
    return MakeColumnSource(columns, n, range);
}

double* TempDoubles(std::int64_t n) {
    const std::int64_t size = n > 0 ? n : 1;
    void* block = MemAllocTemp(size, static_cast<std::int64_t>(sizeof(double)));
    std::memset(block, 0, static_cast<std::size_t>(size) * sizeof(double));
    return static_cast<double*>(block);
}

// The report is owned by this call, so when print is 0 it is destroyed unshown on return.
void FinishReport(std::unique_ptr<SPREADREPORT> report, int print) {
    if (print) ShowReport(std::move(report));
}

std::int64_t InverseCrossProducts(double* inverse, const RegressorSource& source, std::int64_t n,
                                  const EntryRange& range) {
    double* row = TempDoubles(n);
    // The cross products are accumulated into inverse, which is then factored and inverted in
    // place, so the caller needs only one packed array. The row buffer holds one entry's
    // regressors, and the count returned comes from the accumulation.
    const std::int64_t used = AccumulateCrossProducts(inverse, nullptr, source, n, row, range, 0);
    FactorInvertPacked(inverse, static_cast<long>(n), kCholInverse, nullptr, nullptr);
    return used;
}
