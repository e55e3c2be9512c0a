// The series transformations entry by entry: ACCUMULATE, LOG, EXP, SQRT, MOVE, the
// two-series arithmetic ADD, SUBTRACT, MULTIPLY and DIVIDE, SAMPLE (every n-th entry),
// ORDER (sort, rank or index), CLEAR, and MAKE (series with lags into a data matrix).
//
// The one-series forms take: source, start, end, target (the source when left out), new
// start of the target; the arithmetic takes two sources first. Entries where the SMPL mask
// is off are left unwritten. Infinities and not-a-numbers count as missing values, so a
// logarithm of a non-positive value, an overflowing exponential or a division by zero
// leave a missing value.
#include "tsstats/registration.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "core/calendar.h"
#include "core/entryrange.h"
#include "core/equation.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_4xx.h"
#include "core/messages_5xx.h"
#include "core/messages_14xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "eval/evaluator.h"
#include "language/instable.h"
#include "language/optiongroups.h"
#include "language/symbols.h"
#include "language/variables.h"
#include "language/view.h"
#include "regression/regresults.h"
#include "regression/regterms.h"
#include "tsstats/seriesjob.h"
#include "tsstats/statcommon.h"

namespace {


// ACCUMULATE has no options beyond its own, so its table is used unjoined.
constexpr OptionDescriptor kAccOptions[] = {{"STANDARDIZE", OptionKind::Switch, 0, nullptr, 0}};
constexpr auto kAccStandardize = OptionIndex(kAccOptions, "STANDARDIZE");
constexpr OptionDescriptor kSampleOwnOptions[] = {
    {"INTERVAL", OptionKind::Integer, 0, nullptr, 1},
};
constexpr auto kSampleOptions = JoinOptions(kSampleOwnOptions, kSmplGroup);
constexpr SampleSlots kSampleSample = SampleOptionSlots(kSampleOptions);
constexpr auto kSampleInterval = OptionIndex(kSampleOptions, "INTERVAL");
constexpr OptionDescriptor kOrderOwnOptions[] = {
    {"DECREASING", OptionKind::Switch, 0, nullptr, 0},
    {"RANKS", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"ALL", OptionKind::Switch, 0, nullptr, 0},
    {"INDEX", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
};
// As with the other joined tables here, positions are looked up in the joined table, because that
// is the one registered with the instruction and used to read its options.
constexpr auto kOrderOptions = JoinOptions(kOrderOwnOptions, kSmplGroup);
constexpr SampleSlots kOrderSample = SampleOptionSlots(kOrderOptions);
constexpr auto kOrderDecreasing = OptionIndex(kOrderOptions, "DECREASING");
constexpr auto kOrderRanks = OptionIndex(kOrderOptions, "RANKS");
constexpr auto kOrderAll = OptionIndex(kOrderOptions, "ALL");
constexpr auto kOrderIndex = OptionIndex(kOrderOptions, "INDEX");
constexpr OptionDescriptor kMakeOwnOptions[] = {
    {"ENTRIES", OptionKind::Integer, 0, nullptr, 0},
    {"MULTIPLY", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"EQUATION", OptionKind::Object, kTypeEquation, nullptr, 0},
    {"SCALE", OptionKind::Real, 0, nullptr, 0},
    {"TRANSPOSE", OptionKind::Switch, 0, nullptr, 0},
    {"LASTREG", OptionKind::Switch, 0, nullptr, 0},
    {"DEPVAR", OptionKind::Switch, 0, nullptr, 0},
    {"PANEL", OptionKind::Switch, 0, nullptr, 0},
};
constexpr auto kMakeOptions = JoinOptions(kMakeOwnOptions, kSmplGroup, kSpreadGroup);
constexpr SampleSlots kMakeSample = SampleOptionSlots(kMakeOptions);
constexpr auto kMakeEntries = OptionIndex(kMakeOptions, "ENTRIES");
constexpr auto kMakeMultiply = OptionIndex(kMakeOptions, "MULTIPLY");
constexpr auto kMakeEquation = OptionIndex(kMakeOptions, "EQUATION");
constexpr auto kMakeScale = OptionIndex(kMakeOptions, "SCALE");
constexpr auto kMakeTranspose = OptionIndex(kMakeOptions, "TRANSPOSE");
constexpr auto kMakeLastreg = OptionIndex(kMakeOptions, "LASTREG");
constexpr auto kMakeDepvar = OptionIndex(kMakeOptions, "DEPVAR");
constexpr auto kMakePanel = OptionIndex(kMakeOptions, "PANEL");

constexpr OptionDescriptor kClearOptions[] = {
    {"ALL", OptionKind::Switch, 0, nullptr, 0},
    {"ZEROS", OptionKind::Switch, 0, nullptr, 0},
    {"LENGTH", OptionKind::Integer, 0, nullptr, 0},
};
constexpr auto kClearAll = OptionIndex(kClearOptions, "ALL");
constexpr auto kClearZeros = OptionIndex(kClearOptions, "ZEROS");
constexpr auto kClearLength = OptionIndex(kClearOptions, "LENGTH");

// Turns infinities and not-a-numbers into the missing value, so later tests need only
// IsValidValue; exp(1000) overflows to infinity and ends up missing.
double Valid(double v) { return std::isfinite(v) && IsValidValue(v) ? v : MissingValue; }

// The one-series transforms: f of the source value at each entry the mask allows.
template <class F>
void OneSeries(F f) {
    // The body shared by LOG, EXP, SQRT and MOVE: f sees valid values only, and what it returns
    // passes through Valid before it is stored.
    const InstructionView p;
    const SeriesJob job = ResolveSeriesJob(p, 0, 0, true);
    SERIES* target = p.ParameterGiven(4) ? p.SeriesNamed(4, true, "Writing") : job.source;
    const EntryRange& r = job.range;
    // Results are gathered here before any is written, because the target may be the source at a
    // shifted position. Moving entries 1 to 10 of a series to start at its own entry 2 would
    // otherwise copy the first value into all the others.
    EntryArray<double> work = NewTempEntryArray<double>(r.start, r.end);
    const EntryArray<double>& x = job.source->Storage();
    for (Entry t = r.start; t <= r.end; ++t) {
        // The pointer is null where the series has no storage, and such an entry counts as
        // missing.
        const double* v = x.at(t);
        work[t] = v && IsValidValue(*v) ? Valid(f(*v)) : MissingValue;
    }
    // Entries are computed whether or not the mask allows them; the mask takes effect in this
    // write, which also applies the shift.
    WriteShiftedMasked(target, r, job.offset, work);
}

void InstrLog() { OneSeries([](double v) { return v > 0.0 ? std::log(v) : MissingValue; }); }
void InstrExp() { OneSeries([](double v) { return std::exp(v); }); }
void InstrSqrt() { OneSeries([](double v) { return v >= 0.0 ? std::sqrt(v) : MissingValue; }); }
void InstrMove() { OneSeries([](double v) { return v; }); }

// Keeps a running sum over the usable valid entries. A gap gets a missing value but does not
// restart the sum: 1, missing, 2 gives 1, missing, 3.
void InstrAccumulate() {
    const InstructionView p;
    const SeriesJob job = ResolveSeriesJob(p, 0, 0, true);
    SERIES* target = p.ParameterGiven(4) ? p.SeriesNamed(4, true, "Writing") : job.source;
    const EntryRange& r = job.range;
    EntryArray<double> work = NewTempEntryArray<double>(r.start, r.end);
    const EntryArray<double>& x = job.source->Storage();
    double sum = 0.0;
    for (Entry t = r.start; t <= r.end; ++t) {
        work[t] = MissingValue;
        // A masked entry must not add to the sum, so the mask is tested here and not only when
        // writing.
        if (!RangeEntryUsable(r, t)) continue;
        const double* v = x.at(t);
        if (!v || !IsValidValue(*v)) continue;
        sum += *v;
        work[t] = sum;
    }
    // Divides by the final total, so the last valid entry becomes 1: values 1, 1, 2 accumulate to
    // 1, 2, 4 and then become 0.25, 0.5, 1. A total of zero leaves the sums as they are.
    if (p.Switch(kAccStandardize) && sum != 0.0)
        for (Entry t = r.start; t <= r.end; ++t)
            if (IsValidValue(work[t])) work[t] /= sum;
    WriteShiftedMasked(target, r, job.offset, work);
}

// ADD, SUBTRACT, MULTIPLY, DIVIDE: parameters first, second, start, end, target, new start.
template <class F>
void TwoSeries(F f) {
    // The body shared by the four arithmetic instructions; f is called only where both series have
    // a valid value.
    const InstructionView p;
    SERIES* a = p.SeriesNamed(1, false, "Using");
    SERIES* b = p.SeriesNamed(2, false, "Using");
    if (!a || !b) RaiseErrorHere(Msg::RequiresParameter, p.Usage(), "series");
    EntryRange r;
    p.RangeParameters(3, r);
    // Noted before trimming, which can fill in the bounds; CompleteSeriesRange needs to know which
    // of them the user gave.
    const bool startGiven = r.start != kNotGiven, endGiven = r.end != kNotGiven;
    // Trimming to both series in turn confines a range left open to the entries they have in
    // common.
    if (!TrimRangeToSeries(r, a, 0) || !TrimRangeToSeries(r, b, 0)) AbandonInstruction();
    if (!BuildSmplMask(r, nullptr)) AbandonInstruction();
    CompleteSeriesRange(r, startGiven, endGiven);
    // A plain copy of the bounds, without the mask, for checking that the series cover the range.
    EntryRange read;
    read.start = r.start;
    read.end = r.end;
    if (!SeriesEnsureRange(a, read, "Using") || !SeriesEnsureRange(b, read, "Using")) AbandonInstruction();
    SERIES* target = p.ParameterGiven(5) ? p.SeriesNamed(5, true, "Writing") : a;
    const Entry newStart = p.ParameterGiven(6) ? p.EntryParameter(6) : kNotGiven;
    // The shift from reading to writing position: reading from entry 5 with a new start of 1 gives
    // -4.
    const Entry offset = newStart != kNotGiven ? newStart - r.start : 0;
    // As in the one-series forms, a separate work array lets the target be one of the two sources.
    EntryArray<double> work = NewTempEntryArray<double>(r.start, r.end);
    for (Entry t = r.start; t <= r.end; ++t) {
        const double* u = a->Storage().at(t);
        const double* v = b->Storage().at(t);
        work[t] = u && v && IsValidValue(*u) && IsValidValue(*v) ? Valid(f(*u, *v)) : MissingValue;
    }
    WriteShiftedMasked(target, r, offset, work);
}

void InstrAdd() { TwoSeries([](double u, double v) { return u + v; }); }
void InstrSubtract() { TwoSeries([](double u, double v) { return u - v; }); }
void InstrMultiply() { TwoSeries([](double u, double v) { return u * v; }); }
// The test on the divisor makes 0 / 0 and u / 0 missing without relying on the floating-point
// result.
void InstrDivide() { TwoSeries([](double u, double v) { return v != 0.0 ? u / v : MissingValue; }); }

// The range of SAMPLE and ORDER: trimmed to the series, mask from the SMPL option.
EntryRange MaskedRange(const InstructionView& p, SERIES* series, CodeOption smplOption) {
    // Reads start and end from parameters 2 and 3. The bounds are trimmed, masked and completed,
    // and the series is then checked over the final range; the returned range still carries its
    // mask.
    EntryRange r;
    p.RangeParameters(2, r);
    // Must be read before the trimming changes the bounds.
    const bool startGiven = r.start != kNotGiven, endGiven = r.end != kNotGiven;
    if (!TrimRangeToSeries(r, series, 0)) AbandonInstruction();
    ExpressionCode* smpl = p.GivenCode(smplOption);
    if (!BuildSmplMask(r, smpl)) AbandonInstruction();
    CompleteSeriesRange(r, startGiven, endGiven);
    EntryRange read;
    read.start = r.start;
    read.end = r.end;
    if (!SeriesEnsureRange(series, read, "Using")) AbandonInstruction();
    return r;
}

// Takes every d-th entry of the range and packs the values one after another from the new start.
void InstrSample() {
    const InstructionView p;
    SERIES* source = p.SeriesNamed(1, false, "Using");
    if (!source) RaiseErrorHere(Msg::RequiresParameter, p.Usage(), "series");
    const EntryRange r = MaskedRange(p, source, kSampleSample.smpl);
    // Raised to at least 1, since a step of zero would never leave the loop below.
    const std::int64_t d = std::max<std::int64_t>(p.OptionInteger(kSampleInterval), 1);
    const Entry first = p.ParameterGiven(5) ? p.EntryParameter(5) : r.start;
    SERIES* target = p.ParameterGiven(4) ? p.SeriesNamed(4, true, "Writing") : source;
    // Collected in full before the target is prepared, because the target defaults to the source.
    std::vector<double> values;
    // The step runs over entry numbers, not over usable entries. For 1 to 10 with interval 3 it
    // visits 1, 4, 7 and 10; if the mask drops 4, the values of 7 and 10 move up one place and no
    // gap remains.
    for (Entry t = r.start; t <= r.end; t += d) {
        if (!RangeEntryUsable(r, t)) continue;
        const double* v = source->Storage().at(t);
        // Only the mask removes an entry; a missing value is carried along and counted in %NOBS.
        values.push_back(v ? *v : MissingValue);
    }
    EntryRange out;
    out.start = first;
    // Room for every visited entry, as if none were masked: (10 - 1) / 3 = 3 gives four places
    // starting at first. The loop below fills only as many as were collected.
    out.end = first + (r.end - r.start) / d;
    EntryArray<double> y = PrepareSeriesForWriting(target, out);
    if (y.empty()) AbandonInstruction();
    for (std::size_t k = 0; k < values.size(); ++k) y[first + static_cast<Entry>(k)] = values[k];
    SetScalarVariable("%NOBS", static_cast<std::int64_t>(values.size()));
}

// Sorts entry numbers rather than values. The one order found from the key then serves for ranks,
// for an index, or for rearranging the key together with other series.
void InstrOrder() {
    const InstructionView p;
    SERIES* key = p.SeriesNamed(1, false, "Using");
    if (!key) RaiseErrorHere(Msg::RequiresParameter, p.Usage(), "series");
    const EntryRange r = MaskedRange(p, key, kOrderSample.smpl);
    const bool decreasing = p.Switch(kOrderDecreasing);
    // The entries: valid values sorted (ties in entry order), then missing ones, then
    // those the mask leaves out.
    std::vector<Entry> sorted, missing, excluded;
    for (Entry t = r.start; t <= r.end; ++t) {
        if (!RangeEntryUsable(r, t)) {
            excluded.push_back(t);
            continue;
        }
        const double* v = key->Storage().at(t);
        (v && IsValidValue(*v) ? sorted : missing).push_back(t);
    }
    // Dereferences without a test, so it may be called only for entries in sorted, whose values
    // were found to be present above.
    auto value = [&](Entry t) { return *key->Storage().at(t); };
    // Both directions use a strict comparison, so ties keep their entry order when decreasing too;
    // sorting upward and reversing would turn them round.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](Entry a, Entry b) { return decreasing ? value(a) > value(b) : value(a) < value(b); });
    // Missing values count as observations here; only masked entries are left out.
    SetScalarVariable("%NOBS", static_cast<std::int64_t>(sorted.size() + missing.size()));
    SERIES* ranks = p.OutputSeriesOption(kOrderRanks);
    SERIES* index = p.OutputSeriesOption(kOrderIndex);
    EntryRange all;
    all.start = r.start;
    all.end = r.end;
    // With RANKS or INDEX no series is rearranged: the results go to the named outputs and the
    // instruction ends there.
    if (ranks || index) {
        if (ranks) {
            EntryArray<double> y = PrepareSeriesForWriting(ranks, all);
            if (y.empty()) AbandonInstruction();
            // Entries that are missing or masked never appear in sorted, so this is the value they
            // keep.
            for (Entry t = r.start; t <= r.end; ++t) y[t] = MissingValue;
            // Ties share the mean of their positions.
            for (std::size_t i = 0; i < sorted.size();) {
                // Widens i to j over a run of equal values; the next run then begins at j + 1.
                std::size_t j = i;
                while (j + 1 < sorted.size() && value(sorted[j + 1]) == value(sorted[i])) ++j;
                // The mean of zero-based positions i and j, plus 1 to count from one. For 10, 20,
                // 20, 30 the tied pair has i = 1 and j = 2, so the ranks are 1, 2.5, 2.5, 4.
                const double rank = 0.5 * static_cast<double>(i + j) + 1.0;
                for (std::size_t k = i; k <= j; ++k) y[sorted[k]] = rank;
                i = j + 1;
            }
        }
        if (index) {
            EntryArray<double> y = PrepareSeriesForWriting(index, all);
            if (y.empty()) AbandonInstruction();
            // Place k of the output holds the entry number of the k-th value in sorted order.
            // Values 30, 10, 20 at entries 5 to 7 give 6, 7, 5. Missing values come last and
            // masked entries are not listed.
            std::vector<Entry> order = sorted;
            order.insert(order.end(), missing.begin(), missing.end());
            for (std::size_t k = 0; k < order.size(); ++k) y[r.start + static_cast<Entry>(k)] = static_cast<double>(order[k]);
        }
        return;
    }
    // The three lists together hold every entry of the range exactly once, so writing the values
    // back in this order loses none. Masked entries move to the end of the range.
    std::vector<Entry> order = sorted;
    order.insert(order.end(), missing.begin(), missing.end());
    order.insert(order.end(), excluded.begin(), excluded.end());
    std::vector<SERIES*> series = {key};
    if (p.Switch(kOrderAll)) {
        for (Entry n = 0; SERIES* s = NthUserSeries(n); ++n)
            if (s != key) series.push_back(s);
    } else {
        // A series named twice, or the key named again, must enter once only: a second pass would
        // apply the permutation to values already rearranged.
        for (SERIES* s : p.SeriesListParameters(4, "Using"))
            if (s && std::find(series.begin(), series.end(), s) == series.end()) series.push_back(s);
    }
    for (SERIES* s : series) {
        // The values are read in their new order into a copy first, since reading and writing
        // share the same storage.
        std::vector<double> old(order.size());
        for (std::size_t k = 0; k < order.size(); ++k) {
            const double* v = s->Storage().at(order[k]);
            old[k] = v ? *v : MissingValue;
        }
        EntryArray<double> y = PrepareSeriesForWriting(s, all);
        if (y.empty()) AbandonInstruction();
        for (std::size_t k = 0; k < order.size(); ++k) y[r.start + static_cast<Entry>(k)] = old[k];
    }
}

// Works out a range for each series separately, then either writes zeros over it or clears the
// series.
void InstrClear() {
    const InstructionView p;
    std::vector<SERIES*> series;
    if (p.Switch(kClearAll)) {
        for (Entry n = 0; SERIES* s = NthUserSeries(n); ++n) series.push_back(s);
    } else {
        // A name not yet known becomes a series (to be filled with zeros, or left empty).
        for (int i = 1; i <= p.ParameterCount(); ++i) series.push_back(p.SeriesNamed(i, true, "Writing"));
    }
    const std::int64_t length = p.OptionInteger(kClearLength);
    for (SERIES* s : series) {
        if (!s) continue;
        EntryRange r;
        // LENGTH, when at least 1, sets the range from entry 1. Otherwise a series with data uses
        // its own extent, and one without falls through to the defaults.
        if (length >= 1) {
            r.start = 1;
            r.end = length;
        } else if (s->HasStorage()) {
            SeriesDefinedRange(s, r.start, r.end);
            // Storage without any defined entry is treated like no storage, so that the defaults
            // below apply.
            if (r.start == kEmpty) r.start = r.end = kNotGiven;
        }
        if (r.start == kNotGiven && !ApplyRangeDefaults(r)) AbandonInstruction();
        if (r.end < r.start) continue;
        if (p.Switch(kClearZeros)) {
            EntryArray<double> y = PrepareSeriesForWriting(s, r);
            if (y.empty()) AbandonInstruction();
            for (Entry t = r.start; t <= r.end; ++t) y[t] = 0.0;
        } else {
            // The range is secured before clearing, so a series that had no storage passes through
            // the same steps as one that had.
            if (!SeriesEnsureRange(s, r, "Writing")) AbandonInstruction();
            s->Clear();
        }
    }
}

// MAKE: series (with lags) at the entries of a range into the columns of a matrix, each
// row scaled by a multiplier. With PANEL on a panel calendar the matrix holds one row per
// period and, for each variable, one column per individual that the range touches; an
// entry left out by the mask leaves a missing value in its place, so that every entry
// has its own element whatever the mask removes.
void InstrMake() {
    const InstructionView p;
    // Each term is a series with its lag and becomes a column, or a block of columns with PANEL.
    // The terms come from the last regression, from an equation or from the regressor list, tried
    // in that order.
    std::vector<RegressorTerm> terms;
    SERIES* dependent = nullptr;
    if (p.Switch(kMakeLastreg)) {
        RegResults& last = LastRegression();
        if (!last.terms || last.regressors <= 0) RaiseErrorHere(Msg::NoLastRegression);
        // Copied, so that appending the dependent variable below leaves the stored regression
        // unchanged.
        terms.assign(last.terms, last.terms + last.regressors);
        dependent = last.dependent;
    } else if (auto* eq = p.GivenObject<EQUATION>(kMakeEquation)) {
        if (!EQUATION::CheckDefined(eq, false)) AbandonInstruction();
        for (std::int64_t k = 0; k < eq->termCount; ++k)
            terms.push_back({IsConstantTerm(eq->terms[k].ref) ? ConstantSeries() : eq->terms[k].ref.series, eq->terms[k].lag});
        dependent = eq->dependent;
    } else {
        const std::span<const Word> card = p.RegressorCard(static_cast<int>(p.OptionInteger(kMakeEntries)), false);
        terms = RegressorListTerms(card.data(), static_cast<std::int64_t>(card.size()));
    }
    // The dependent variable goes last, unlagged. A regressor list sets none, so DEPVAR has no
    // effect there.
    if (p.Switch(kMakeDepvar) && dependent) terms.push_back({dependent, 0});
    // A constant has no data, so it neither limits the range nor causes entries to be dropped.
    auto isConstant = [](const RegressorTerm& term) { return !term.series || SeriesNumberOf(term.series) == kSeriesConstant; };

    EntryRange r;
    p.RangeParameters(2, r);
    const bool startGiven = r.start != kNotGiven, endGiven = r.end != kNotGiven;
    // The lag takes part in the trimming: a series that begins at entry 1 and is used with lag 2
    // has its first value at entry 3.
    for (const RegressorTerm& term : terms)
        if (!isConstant(term) && !TrimRangeToSeries(r, term.series, term.lag)) AbandonInstruction();
    ExpressionCode* smpl = p.GivenCode(kMakeSample.smpl);
    if (!BuildSmplMask(r, smpl)) AbandonInstruction();
    CompleteSeriesRange(r, startGiven, endGiven);
    // An entry is dropped as soon as one term is missing there, so each row is complete across all
    // columns.
    for (const RegressorTerm& term : terms) {
        if (isConstant(term)) continue;
        if (!MaskMissingEntries(r, term.series, term.lag)) AbandonInstruction();
    }
    // The row multipliers.
    if (!AllocRangeMask(r)) AbandonInstruction();
    EntryArray<double> multiplier = NewTempEntryArray<double>(r.start, r.end);
    // Stays null when SCALE is not given, and the multiplier is then 1.
    const double* scale = p.OptionGiven(kMakeScale) ? p.OptionReal(kMakeScale) : nullptr;
    ExpressionCode* spread = p.GivenCode(kMakeSample.spread);
    ExpressionCode* multiply = p.GivenCode(kMakeMultiply);
    for (Entry t = r.start; t <= r.end; ++t) {
        multiplier[t] = scale && IsValidValue(*scale) ? *scale : 1.0;
        // Expressions are evaluated only at entries still usable; without SPREAD or MULTIPLY the
        // scale stands.
        if (!RangeEntryUsable(r, t) || (!spread && !multiply)) continue;
        double v = MissingValue;
        if (!EvaluateRealAtEntry(spread ? spread : multiply, t, &v)) v = MissingValue;
        // SPREAD is proportional to a variance, so the row is multiplied by one over its root: 4
        // gives 0.5. A value that is missing or not positive drops the entry. SPREAD takes
        // precedence over MULTIPLY, and either one replaces SCALE.
        if (spread) {
            if (!IsValidValue(v) || v <= 0.0) r.mask[t] = 0;
            else multiplier[t] = 1.0 / std::sqrt(v);
        } else {
            if (!IsValidValue(v)) r.mask[t] = 0;
            else multiplier[t] = v;
        }
    }
    // Counted only now, because the multipliers may have dropped entries; n fixes the matrix
    // dimension and must match the fill loop.
    const Entry n = CountRangeEntries(r);
    if (n <= 0) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, r.start);
    const auto k = static_cast<std::int64_t>(terms.size());
    MATRIX* matrix = nullptr;
    if (p.ParameterType(1) == kTypeLabel && !LookupSymbol(p.ParameterWord(1).c_str())) {
        // A new name becomes a global rectangular array.
        matrix = static_cast<MATRIX*>(CreateObjectOfType(kTypeRectReal, kPoolPermanent));
        DeclareSymbol(p.ParameterWord(1).c_str(), kSymbolVariable, kTypeRectReal, matrix, kScopeGlobal);
    } else {
        matrix = p.ArrayParameter(1, {kTypeRectReal});
    }
    if (!matrix) RaiseErrorHere(Msg::RequiresParameter, "MAKE", "matrix");
    // The matrix element for a term at entry t: a constant gives the multiplier itself, a series
    // its value at t - lag times the multiplier.
    auto value = [&](const RegressorTerm& term, Entry t) {
        if (isConstant(term)) return multiplier[t];
        const double* v = term.series->Storage().at(t - term.lag);
        return v && IsValidValue(*v) ? *v * multiplier[t] : MissingValue;
    };
    // On a calendar that is not a panel the option is ignored and the ordinary layout is used.
    const bool panel = p.Switch(kMakePanel) && IsPanel(TheWorkspace().calendar) && TheWorkspace().calendar.entriesPerIndividual > 0;
    if (panel) {
        const Entry P = TheWorkspace().calendar.entriesPerIndividual;
        // Individuals are counted from zero. With P = 10 and entries 15 to 32, the first is 14 /
        // 10 = 1 and the last 31 / 10 = 3, so the range touches 3.
        const Entry firstIndividual = (r.start - 1) / P, individuals = (r.end - 1) / P - firstIndividual + 1;
        // There are always P rows, even when the range covers only part of an individual.
        auto* data = static_cast<double*>(DimensionArray(matrix, P, k * individuals));
        if (!data) AbandonInstruction();
        // Elements outside the range or masked are not visited by the loop, so they must be
        // missing beforehand.
        std::fill(data, data + P * k * individuals, MissingValue);
        for (Entry t = r.start; t <= r.end; ++t) {
            if (!RangeEntryUsable(r, t)) continue;
            // The period gives the row and the individual the column within each variable's block.
            // With P = 10, 3 individuals, the first being 1, entry 23 for the second variable has
            // row 2 and individual 1, so column 1 * 3 + 1 = 4 and element 42.
            const Entry row = (t - 1) % P, individual = (t - 1) / P - firstIndividual;
            for (std::int64_t j = 0; j < k; ++j)
                data[(j * individuals + individual) * P + row] = value(terms[static_cast<std::size_t>(j)], t);
        }
    } else {
        const bool transpose = p.Switch(kMakeTranspose);
        auto* data = static_cast<double*>(transpose ? DimensionArray(matrix, k, n) : DimensionArray(matrix, n, k));
        if (!data) AbandonInstruction();
        // Counts usable entries only, so the rows close up over dropped ones; it ends at n because
        // the mask has not changed since the count.
        Entry i = 0;
        for (Entry t = r.start; t <= r.end; ++t) {
            if (!RangeEntryUsable(r, t)) continue;
            for (std::int64_t j = 0; j < k; ++j) {
                const double v = value(terms[static_cast<std::size_t>(j)], t);
                // Storage is column-major in both cases: transposed, each entry is a column of k
                // elements; otherwise each term is a column of n.
                if (transpose) data[i * k + j] = v;
                else data[j * n + i] = v;
            }
            ++i;
        }
    }
    // The counts into the integer variables of parameters 4 and 5 (made when new).
    for (auto [i, count] : {std::pair{4, static_cast<std::int64_t>(n)}, std::pair{5, k}}) {
        // A count is stored only where the parameter is a name; anything else is passed over.
        if (p.ParameterType(i) != kTypeLabel) continue;
        const std::string name = p.ParameterWord(i);
        if (!LookupSymbol(name.c_str()))
            DeclareSymbol(name.c_str(), kSymbolVariable, kTypeInteger, CreateObjectOfType(kTypeInteger, kPoolPermanent), kScopeGlobal);
        SetScalarVariable(name.c_str(), count);
    }
    // Set whether or not parameters 4 and 5 were used. With PANEL, %NVAR is still the number of
    // terms, not of matrix columns.
    SetScalarVariable("%NVAR", k);
    SetScalarVariable("%NOBS", static_cast<std::int64_t>(n));
}

}  // namespace

std::span<const InstructionRecord> TransformInstructionRecords() {
    // The usage text given here is what p.Usage() supplies to the messages about a missing
    // parameter. Instructions registered without an option table take parameters only.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("ACCUMULATE", kAccOptions, "ACCUMULATE(options) series start end target newstart", InstrAccumulate),
        MakeInstructionRecord("LOG", "LOG series start end target newstart", InstrLog),
        MakeInstructionRecord("EXP", "EXP series start end target newstart", InstrExp),
        MakeInstructionRecord("SQRT", "SQRT series start end target newstart", InstrSqrt),
        MakeInstructionRecord("MOVE", "MOVE series start end target newstart", InstrMove),
        MakeInstructionRecord("SAMPLE", kSampleOptions, "SAMPLE(options) series start end target newstart", InstrSample),
        MakeInstructionRecord("ORDER", kOrderOptions, "ORDER(options) key start end series ...", InstrOrder),
        MakeInstructionRecord("ADD", "ADD first second start end target newstart", InstrAdd),
        MakeInstructionRecord("SUBTRACT", "SUBTRACT first second start end target newstart", InstrSubtract),
        MakeInstructionRecord("MULTIPLY", "MULTIPLY first second start end target newstart", InstrMultiply),
        MakeInstructionRecord("DIVIDE", "DIVIDE first second start end target newstart", InstrDivide),
        MakeInstructionRecord("CLEAR", kClearOptions, "CLEAR(options) series ...", InstrClear),
        MakeInstructionRecord("MAKE", kMakeOptions, "MAKE(options) matrix start end nobs nvar", InstrMake),
    };
    return kRecords;
}
