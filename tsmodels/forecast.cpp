// The forecast engine: the range, the binding of equations and models, the links of the
// terms to their data, and the solution of linear and formula models.
#include "tsmodels/forecast.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/datelabels.h"
#include "core/errors.h"
#include "core/frml.h"
#include "core/matrix.h"
#include "core/messages_4xx.h"
#include "core/messages_5xx.h"
#include "core/messages_9xx.h"
#include "core/messages_11xx.h"
#include "core/messages_13xx.h"
#include "core/messages_15xx.h"
#include "core/model.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "eval/evaluator.h"
#include "language/cards.h"
#include "language/variables.h"
#include "language/view.h"
#include "numeric/cholesky.h"
#include "regression/regresults.h"
#include "sources/formatio/printf.h"

namespace {

// Both ends are included: first 101 and last 104 give four zeros. With last below first the loop
// writes nothing.
EntryArray<double> ZeroedArray(Entry first, Entry last) {
    EntryArray<double> a = NewTempEntryArray<double>(first, last);
    for (Entry t = first; t <= last; ++t) a[t] = 0.0;
    return a;
}

EntryRange RangeOf(Entry start, Entry end) {
    EntryRange r;
    r.start = start;
    r.end = end;
    return r;
}

// Turns a refused range into an abandoned instruction, so the callers below need not test a
// result.
void EnsureOrAbandon(SERIES* series, Entry start, Entry end, const char* purpose) {
    if (!SeriesEnsureRange(series, RangeOf(start, end), purpose)) AbandonInstruction();
}

// A backwards range gives an empty array without touching the series. For a proper range an empty
// array means that the preparation failed, and the instruction is abandoned; callers therefore
// have to see to it themselves that an empty range makes sense for them.
EntryArray<double> WriteOrAbandon(SERIES* series, Entry start, Entry end) {
    if (end < start) return {};
    EntryArray<double> data = PrepareSeriesForWriting(series, RangeOf(start, end));
    if (data.empty()) AbandonInstruction();
    return data;
}

// The clean-up mechanism takes a plain function and an untyped pointer, so this casts the pointer
// back to the engine that SolveSimultaneous registered.
void RestoreDependentsCleanUp(void* engine) { static_cast<ForecastEngine*>(engine)->RestoreDependents(); }

// sums[j] = the sum from 0 over k < K, in that order, of c[k width + j] x[k], j < width.
void SumColumns(double* __restrict sums, const double* __restrict c, const double* __restrict x, std::size_t K,
                std::size_t width) {
    // The sums are cleared first, so K = 0 gives zeros. Running over k on the outside adds the
    // terms of each column in the order of k, the same order as a plain sum over one equation's
    // terms, and reads c from front to back.
    for (std::size_t j = 0; j < width; ++j) sums[j] = 0.0;
    for (std::size_t k = 0; k < K; ++k)
        for (std::size_t j = 0; j < width; ++j) sums[j] += c[k * width + j] * x[k];
}
// The same for a width of 8, the sums held in registers.
void SumColumns8(double* __restrict sums, const double* __restrict c, const double* __restrict x, std::size_t K) {
    // The local array cannot overlap c or x, and it is copied out once after the last term.
    double acc[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    for (std::size_t k = 0; k < K; ++k)
        for (std::size_t j = 0; j < 8; ++j) acc[j] += c[k * 8 + j] * x[k];
    for (std::size_t j = 0; j < 8; ++j) sums[j] = acc[j];
}

}  // namespace

// An option can be absent, or present with the integer that stands for no value. Both come back as
// kNotGiven, so that SetRange has a single case to test.
Entry OptionEntry(const InstructionView& p, IntegerOption option) {
    if (!p.OptionGiven(option)) return kNotGiven;
    const std::int64_t v = p.OptionInteger(option);
    return v == kIntegerNotGiven ? kNotGiven : v;
}

ForecastEngine::ForecastEngine() = default;

ForecastEngine::~ForecastEngine() {
    // An error that unwound the solution has already restored the series through the
    // clean-up; anything else (a C++ exception) restores them here.
    if (dependentsDirty_) RestoreDependents();
}

// Gives at most 16 characters and a closing zero. The buffer starts as zeros, so a slot with no
// dependent gives an empty label; BindEquation relies on this, as it takes the label before it
// checks the dependent.
void ForecastEngine::DependentLabel(const EquationSlot& slot, char (&out)[17]) {
    char buffer[64] = {};
    if (slot.dependent) slot.dependent->LabelText(buffer, sizeof buffer);
    std::memcpy(out, buffer, 16);
    out[16] = 0;
}

// ---- Range

void CheckForecastSteps(const char* what, Entry steps) {
    // Tests the upper bound alone. A negative count passes here, which is why SetRange checks for
    // a backwards range before it calls this.
    if (steps > kMaxForecastSteps) RaiseErrorHere(Msg::OutsideBounds, what, steps, Entry{0}, kMaxForecastSteps);
}

// Settles the range in layers. The first source that applies (the sample in force, the default
// range, the last regression) gives the defaults, the explicit start and end replace them, and a
// step count then replaces the end.
void ForecastEngine::SetRange(const char* instruction, int mode, Entry stepsValue, Entry from, Entry to) {
    Entry start = kNotGiven, end = kNotGiven;
    if (TheWorkspace().sampleInForce.load()) {
        start = TheWorkspace().sample.start;
        end = TheWorkspace().sample.end;
    } else if (defaultRange) {
        start = defaultRange->start;
        end = defaultRange->end;
    } else if (LastRegression().flags != 0 && LastRegression().range.end != kNotGiven) {
        // The regression supplies just a start, the entry after its last one. The end stays open
        // and has to come from an explicit end or a step count, or the check below raises an
        // error.
        start = LastRegression().range.end + 1;
    }
    if (from != kNotGiven) start = from;
    if (to != kNotGiven) end = to;
    // Set after the explicit end, so a step count prevails over it. A start of 101 with 12 steps
    // ends at 112, not 113, because the start itself is the first step.
    if (stepsValue != kNotGiven && start != kNotGiven) end = AddEntries(start, stepsValue - 1);
    if (start == kNotGiven) RaiseErrorHere(Msg::RequiresParameter, instruction, "FROM option or start parameter");
    if (end == kNotGiven) RaiseErrorHere(Msg::RequiresParameter, instruction, "TO or STEPS option or steps parameter");
    forecastStart = start;
    workRange = EntryRange();
    workRange.end = end;
    // Counted from the forecast start and not from the work start, which mode 3 moves to entry 1.
    // With start 101 and end 112 in mode 3, steps is 12 while the work range covers 1 to 112.
    steps = end - start + 1;
    workRange.start = mode == 3 ? 1 : start;
    // An end one entry before the start gives steps = 0 and is accepted; the methods below then
    // skip their work by testing steps. An end two or more entries before the start is an error.
    if (steps < 0) RaiseErrorHere(Msg::RangeToRunsBackwards, static_cast<long>(workRange.start), static_cast<long>(end));
    CheckForecastSteps(stepsValue != kNotGiven ? "STEPS" : "Steps to the end", steps);
    skip = 0;
}

// ---- Binding

void ForecastEngine::BindEquation(EquationSlot& slot, EQUATION* equation) {
    // Has to come first: the lines below read the equation's terms, coefficients and variance.
    EQUATION::CheckDefined(equation, true);
    slot.equation = equation;
    slot.formula = nullptr;
    slot.formulaCode = nullptr;
    slot.residualSeries = equation->ownSeries;
    slot.terms = equation->terms;
    slot.coefficients = equation->Coefficients();
    slot.termCount = equation->termCount;
    slot.identity = equation->identity != 0;
    slot.dependent = equation->dependent;
    slot.shocks = {};
    slot.variance = equation->variance;
    // One fresh link per term, in the order of the terms. SetTermPointers later fills links[k]
    // from terms[k], so the two must keep the same length; a negative count is treated as none.
    slot.links.assign(static_cast<std::size_t>(std::max<std::int64_t>(slot.termCount, 0)), TermLink{});
    DependentLabel(slot, slot.name);
    if (!slot.dependent) RaiseErrorHere(Msg::HasNoDependentVariable, equation->Name());
}

// Each card holds an equation, a series for the results, the entry where the results start, and a
// fourth field whose meaning depends on the mode: a series for the errors in kSteps, otherwise a
// column number counted from 1.
void ForecastEngine::ReadCards(const TypeCode* templ, CardMode mode, Entry start) {
    slots.assign(static_cast<std::size_t>(equationCount), EquationSlot{});
    struct Card {
        Word values[4];
        TypeCode types[4];
    };
    // All the cards are read and checked for an equation before the first is bound, so a card
    // without one stops the instruction before any result series is cleared or widened.
    std::vector<Card> cards(static_cast<std::size_t>(equationCount));
    for (std::int64_t i = 0; i < equationCount; ++i) {
        Card& c = cards[static_cast<std::size_t>(i)];
        std::fill(std::begin(c.values), std::end(c.values), 0);
        std::fill(std::begin(c.types), std::end(c.types), TypeCode{0});
        ReadSupplementaryCardEntry(static_cast<int>(i), templ, c.values, c.types);
        if (c.types[0] == 0 || c.values[0] == 0) RaiseErrorHere(Msg::SupplementaryCardGivesNoEquation);
    }
    // The codes are 0 for linear equations, 1 for formulas and 2 for a mixture. Cards carry
    // equations and no formulas, so the kind is 0 from the outset and Solve takes the linear path.
    modelKind = 0;
    for (std::int64_t i = 0; i < equationCount; ++i) {
        const Card& c = cards[static_cast<std::size_t>(i)];
        EquationSlot& slot = slots[static_cast<std::size_t>(i)];
        BindEquation(slot, reinterpret_cast<EQUATION*>(c.values[0]));
        slot.cardSeries = c.types[1] ? reinterpret_cast<SERIES*>(c.values[1]) : nullptr;
        // The work start is the default, the start argument replaces it, and a start on the card
        // itself replaces both.
        Entry resultStart = workRange.start;
        if (start != kNotGiven && start != workRange.start) resultStart = start;
        if (c.types[2] == kTypeInteger && c.values[2] != kIntegerNotGiven) resultStart = c.values[2];
        const Entry span = workRange.end - workRange.start;
        const Entry resultEnd = AddEntries(resultStart, span);
        // The shift from a forecast entry to the entry that receives its result. With work range
        // 101 to 112 and a card start of 1, the span is 11, the results occupy 1 to 12 and the
        // offset is -100, so entry 101 is stored at 1.
        slot.resultOffset = resultStart - workRange.start;
        if (slot.cardSeries && steps > 0) {
            // Clearing comes before the widening below, so that nothing from the series' earlier
            // contents remains around the new results in these two modes.
            if (mode == CardMode::kImpulse || mode == CardMode::kErrors) slot.cardSeries->Clear();
            WriteOrAbandon(slot.cardSeries, resultStart, resultEnd);
            slot.resultTarget = slot.cardSeries;
        }
        if (mode == CardMode::kSteps && c.types[3] && c.values[3] && steps > 0) {
            slot.errorTarget = reinterpret_cast<SERIES*>(c.values[3]);
            WriteOrAbandon(slot.errorTarget, resultStart, resultEnd);
        }
        // The equation's own position unless the card names a column. Cards count from 1 and the
        // engine from 0, so a 3 on the card becomes 2; a zero or an absent value keeps the
        // default.
        slot.covColumn = i;
        if (mode != CardMode::kSteps && c.types[3] == kTypeInteger && c.values[3] != 0 &&
            c.values[3] != kIntegerNotGiven)
            slot.covColumn = c.values[3] - 1;
    }
}

// Binds each member of a model to a slot, works out from the members whether the model is linear,
// and prepares the saved values, forecasts and starting guesses that SolveSimultaneous uses.
void ForecastEngine::BindModel(bool membersReceive) {
    // An error-correction model is solved in levels.
    MODEL* m = model->errorCorrection ? MODEL::SubstitutedCopy(model) : model;
    if (m->firstDifferences) RaiseErrorHere(Msg::CannotBeComputedForNonlinearModel, "A forecast of a model of first differences");
    equationCount = MODEL::Size(m);
    slots.assign(static_cast<std::size_t>(equationCount), EquationSlot{});
    // No member seen yet. The first one turns -1 into 0 (equation) or 1 (formula), and a member of
    // the other sort then makes it 2, which stays.
    modelKind = -1;
    const Entry a = workRange.start, b = workRange.end;
    for (std::int64_t i = 0; i < equationCount; ++i) {
        const ModelMember& member = m->members[i];
        EquationSlot& slot = slots[static_cast<std::size_t>(i)];
        if (member.isFormula) {
            FRML* f = member.Formula();
            slot.formula = f;
            slot.formulaCode = reinterpret_cast<ExpressionCode*>(FRML::Code(f));
            slot.identity = f->identity != 0;
            slot.dependent = f->dependent;
            slot.variance = f->variance;
            DependentLabel(slot, slot.name);
            modelKind = modelKind == -1 ? 1 : modelKind == 0 ? 2 : modelKind;
        } else {
            BindEquation(slot, member.Equation());
            modelKind = modelKind == -1 ? 0 : modelKind == 1 ? 2 : modelKind;
        }
        if (!slot.dependent) RaiseErrorHere(Msg::HasNoDependentVariable, member.object ? member.object->Name() : "");
        if (steps > 0) {
            // RestoreDependents skips a slot whose saved values are empty, and SolveSimultaneous
            // writes into both arrays without a test, so they have to cover the whole work range.
            slot.savedActuals = ZeroedArray(a, b);
            slot.forecasts = ZeroedArray(a, b);
        }
        slot.covColumn = i;
        slot.shocks = {};
        slot.naReported = false;

        // The guess: the value at the work start, else the nearest defined value.
        Entry first, last;
        SeriesDefinedRange(slot.dependent, first, last);
        double guess = MissingValue;
        if (first != kEmpty) {
            // The work start moved to the nearer end of the defined range. With data on 1 to 100
            // and a work start of 101, the guess is the value at 100; with data from 120 it is the
            // one at 120.
            Entry at = a;
            if (first >= a) at = first;
            else if (last < a) at = last;
            const double* v = SeriesEntryAddress(slot.dependent, at);
            if (v) guess = *v;
        }
        // Reached by a series with no defined range, by an entry without storage and by a missing
        // value at the chosen entry. The iteration needs a number to start from, so all three use
        // zero.
        if (!IsValidValue(guess)) {
            guess = 0.0;
            if (trace && (modelKind == 1 || modelKind == 2)) {
                char label[17];
                DependentLabel(slot, label);
                OutputPrintf("No obvious guess value for series %s. Using 0\n", label);
            }
        }
        slot.resultOffset = 0;
        if (member.extra && membersReceive && steps > 0) {
            WriteOrAbandon(member.extra, a, b);
            slot.resultTarget = member.extra;
        }
        slot.errorTarget = nullptr;
        if (steps > 0) {
            EnsureOrAbandon(slot.dependent, a, b, "Using");
            // The whole range gets the guess, but in a full solution just the first entry starts
            // from it: SolveSimultaneous overwrites each later entry with the solution of the one
            // before.
            for (Entry t = a; t <= b; ++t) slot.forecasts[t] = guess;
        }
    }
}

// Numbers the series that the model determines. LinkTerms and SetTermPointers then tell a series
// of the model from an outside one by its equationIndex alone.
void ForecastEngine::AssignEquations() {
    // Every series this run can read starts unmarked.
    for (EquationSlot& slot : slots) {
        // The series read by the terms are reset as well as the dependents: a number left there by
        // an earlier model would make an outside series look like one that this model solves for.
        if (slot.dependent) slot.dependent->equationIndex = -1;
        for (std::int64_t k = 0; k < slot.termCount; ++k)
            if (slot.terms[k].ref.kind == TermRef::kSeries && slot.terms[k].ref.series)
                slot.terms[k].ref.series->equationIndex = -1;
    }
    shockCount = 0;
    identityCount = 0;
    for (std::int64_t i = 0; i < equationCount; ++i) {
        EquationSlot& slot = slots[static_cast<std::size_t>(i)];
        SERIES* d = slot.dependent;
        // An index already set means that an earlier slot has the same dependent. The message
        // counts equations from 1, hence the additions.
        if (d->equationIndex >= 0) {
            char label[17];
            DependentLabel(slot, label);
            RaiseErrorHere(Msg::EquationsBothDetermineSeries, static_cast<long>(d->equationIndex + 1), static_cast<long>(i + 1), label);
        }
        // shockCount is the position after the last equation that is not an identity, and not a
        // tally. With an identity in the middle of three equations it is 3 and identityCount is 1,
        // which AllocateShocks detects because 3 + 1 exceeds 3.
        if (slot.identity) ++identityCount;
        else shockCount = i + 1;
        d->equationIndex = static_cast<std::int32_t>(i);
        slot.maxLag = 0;
        slot.maxMaLag = 0;
    }
}

// ---- Links

void ForecastEngine::LinkTerms(LinkMode mode) {
    // An empty block to begin with. It grows downwards to the first equation that reads the
    // current value of a later one. If, of equations 0 to 3, equation 1 reads the current value of
    // 3, then 0 is solved alone and 1 to 3 are solved together.
    blockStart = equationCount;
    for (std::int64_t i = 0; i < equationCount; ++i) {
        EquationSlot& slot = slots[static_cast<std::size_t>(i)];
        if (slot.formulaCode) continue;
        for (std::int64_t k = 0; k < slot.termCount; ++k) {
            const EquationTerm& term = slot.terms[k];
            if (IsMvgAvgeTerm(term.ref)) {
                if (!slot.residualSeries) RaiseErrorHere(Msg::EquationHasMovingAverageTerms, slot.equation->Name());
                // The longest lag decides how far before the work range AllocateStorage starts
                // this slot's shocks.
                slot.maxMaLag = std::max(slot.maxMaLag, term.lag);
                continue;
            }
            if (IsConstantTerm(term.ref)) continue;
            SERIES* s = term.ref.kind == TermRef::kSeries ? term.ref.series : nullptr;
            if (!s) RaiseErrorHere(Msg::EquationHasMovingAverageTerms, slot.equation->Name());
            const std::int64_t e = s->equationIndex;
            // A series that the model does not determine. Its data must cover the work range
            // shifted by the lag: 101 to 112 at lag 2 needs 99 to 110. Responses read no outside
            // series, so they ask for no data.
            if (e < 0) {
                if (mode != LinkMode::kResponse && steps > 0)
                    EnsureOrAbandon(s, SubtractEntries(workRange.start, term.lag), SubtractEntries(workRange.end, term.lag),
                                    "Using");
                continue;
            }
            EquationSlot& target = slots[static_cast<std::size_t>(e)];
            // Recorded on the equation being read, not on the one reading: it is the target's
            // forecast array that has to reach back this far.
            target.maxLag = std::max(target.maxLag, term.lag);
            // A current value from an earlier equation needs no block, because SolveLinear has
            // stored it by the time this equation is computed.
            if (term.lag == 0 && e > i) blockStart = std::min(blockStart, i);
        }
    }
    // Has to follow the loop, since blockStart can still fall until the last term has been seen.
    BuildBlockInverse();
}

// Writes the block as (I - B) y = w, with B the coefficients on current values inside the block
// and w the rest of each equation, and keeps the inverse of I - B. For y1 = 0.5 y2 + w1 and y2 =
// w2 the inverse has rows (1, 0.5) and (0, 1), so w = (2, 4) gives y = (4, 4).
void ForecastEngine::BuildBlockInverse() {
    blockSize = 0;
    blockInverse.clear();
    blockWork.clear();
    // Models with formulas are iterated instead, so for them the block stays empty.
    if (modelKind != 0) return;
    blockSize = equationCount - blockStart;
    if (blockSize == 0) return;
    const std::int64_t m = blockSize;
    // Column-major for the inversion; read back row by row.
    std::vector<double> M(static_cast<std::size_t>(m * m), 0.0);
    for (std::int64_t r = 0; r < m; ++r) {
        const EquationSlot& slot = slots[static_cast<std::size_t>(blockStart + r)];
        M[static_cast<std::size_t>(r + r * m)] = 1.0;
        if (slot.formulaCode) continue;
        for (std::int64_t k = 0; k < slot.termCount; ++k) {
            const EquationTerm& term = slot.terms[k];
            if (term.lag != 0 || term.ref.kind != TermRef::kSeries || !term.ref.series) continue;
            const std::int64_t e = term.ref.series->equationIndex;
            // Covers outside series, whose index is -1, and equations solved before the block.
            // Their values belong to the right-hand side, where LinearValue adds them.
            if (e < blockStart) continue;
            // Subtracted rather than assigned, so a series that appears twice among the terms
            // contributes the sum of its coefficients.
            M[static_cast<std::size_t>(r + (e - blockStart) * m)] -= slot.coefficients[k];
        }
    }
    std::vector<long> pivots(static_cast<std::size_t>(m));
    std::vector<double> work(static_cast<std::size_t>(2 * m));
    if (InvertGaussJordan(M.data(), static_cast<long>(m), pivots.data(), work.data(), nullptr) != 0)
        RaiseErrorHere(Msg::SimultaneousBlockOfModelCannotBe);
    // Stored by rows because SolveLinear forms each result from one row of the inverse.
    blockInverse.assign(static_cast<std::size_t>(m * m), 0.0);
    for (std::int64_t r = 0; r < m; ++r)
        for (std::int64_t c = 0; c < m; ++c)
            blockInverse[static_cast<std::size_t>(r * m + c)] = M[static_cast<std::size_t>(r + c * m)];
    blockWork.assign(static_cast<std::size_t>(m), 0.0);
}

// Gives the linear equations arrays that begin before the work range, so that lagged shocks and
// lagged forecasts are read by the same indexing as current ones. It needs the longest lags that
// LinkTerms has found.
void ForecastEngine::AllocateStorage(LinkMode mode) {
    const Entry a = workRange.start, b = workRange.end;
    for (EquationSlot& slot : slots) {
        if (slot.formulaCode) continue;
        if (slot.maxMaLag > 0) {
            const Entry first = a - slot.maxMaLag;
            // An array that already covers the entries is kept and merely cleared; otherwise a new
            // one is made. A work start of 101 with a longest lag of 2 needs entries from 99.
            if (slot.shocks.empty() || slot.shocks.first() > first || slot.shocks.last() < b)
                slot.shocks = NewTempEntryArray<double>(first, std::max(b, first));
            for (Entry t = slot.shocks.first(); t <= slot.shocks.last(); ++t) slot.shocks[t] = 0.0;
            // Shocks before the range are the equation's recorded residuals. A response starts
            // from rest, so there they stay zero.
            if (mode != LinkMode::kResponse) {
                EnsureOrAbandon(slot.residualSeries, first, a - 1, "Using");
                for (Entry t = first; t < a; ++t) {
                    const double* v = SeriesEntryAddress(slot.residualSeries, t);
                    // An entry without storage becomes missing and not zero, so a forecast that
                    // depends on an unknown residual comes out missing too.
                    slot.shocks[t] = v ? *v : MissingValue;
                }
            }
        }
        if (modelKind == 0) {
            const Entry first = a - slot.maxLag;
            // The larger of the two ends keeps at least one entry in the array when there are no
            // steps and no lags: then the first entry is a while b is a - 1.
            slot.forecasts = ZeroedArray(first, std::max(b, first));
            if (mode != LinkMode::kResponse && slot.maxLag > 0) {
                EnsureOrAbandon(slot.dependent, first, a - 1, "Using");
                // The entries before the range hold actual values, so the first forecasts read
                // their lags from data and later ones read earlier forecasts, with no separate
                // case.
                for (Entry t = first; t < a; ++t) slot.forecasts[t] = Actual(slot, t);
            }
        }
    }
}

// Decides where each term gets its value. Links hold slot numbers instead of array addresses, so
// an array replaced afterwards is still found. It relies on the equation indices and on the
// blockStart that LinkTerms set.
void ForecastEngine::SetTermPointers(LinkMode mode) {
    for (std::int64_t i = 0; i < equationCount; ++i) {
        EquationSlot& slot = slots[static_cast<std::size_t>(i)];
        if (slot.formulaCode) continue;
        for (std::int64_t k = 0; k < slot.termCount; ++k) {
            const EquationTerm& term = slot.terms[k];
            TermLink& link = slot.links[static_cast<std::size_t>(k)];
            link = TermLink{};
            link.lag = term.lag;
            link.coefficient = slot.coefficients[k];
            if (IsMvgAvgeTerm(term.ref)) {
                // Moving average terms read the shocks of their own equation, hence its own slot
                // number.
                link.kind = TermLink::kShocks;
                link.slot = i;
                continue;
            }
            if (IsConstantTerm(term.ref)) {
                // Responses are deviations from a path without shocks, in which a constant
                // cancels.
                link.kind = mode == LinkMode::kResponse ? TermLink::kOut : TermLink::kConstant;
                continue;
            }
            SERIES* s = term.ref.series;
            const std::int64_t e = s->equationIndex;
            // In an iterated model even the model's own series are read from the series
            // themselves, because SolveSimultaneous writes its trial values there.
            if (e < 0 || modelKind != 0) {
                if (mode != LinkMode::kResponse) {
                    link.kind = TermLink::kSeries;
                    link.series = s;
                }
                continue;
            }
            // A current value from inside the block gets no source here: its coefficient enters
            // the matrix in BuildBlockInverse, and giving it a source too would count it twice.
            if (term.lag > 0 || e < blockStart) {
                // A static forecast takes its lags from the actual data, so an error at one entry
                // is not carried to the next. Otherwise the forecasts feed later ones.
                if (mode == LinkMode::kStatic) {
                    link.kind = TermLink::kSeries;
                    link.series = s;
                } else {
                    link.kind = TermLink::kForecasts;
                    link.slot = e;
                }
            }
        }
    }
}

void ForecastEngine::AllocateShocks() {
    // The sum exceeds the number of equations when an identity stands before an equation that
    // carries a shock. Slots below shockCount would then include an identity.
    if (equationCount < shockCount + identityCount) RaiseErrorHere(Msg::IdentityStandsBeforeEquationThatCarries);
    for (std::int64_t i = 0; i < shockCount; ++i) {
        EquationSlot& slot = slots[static_cast<std::size_t>(i)];
        // A slot with moving average terms already has a longer array, which reaches back before
        // the range, and must keep it.
        if (slot.shocks.empty() && steps > 0) slot.shocks = ZeroedArray(workRange.start, workRange.end);
    }
}

// Anything absent or unusable falls back to a default: 50 sweeps and a criterion of 1e-5, which is
// never let below kMinCvCrit.
void ForecastEngine::SetSolver(std::int64_t iterations, const double* criterion, const double* damping) {
    iters = iterations == kIntegerNotGiven || iterations < 1 ? 50 : iterations;
    cvCrit = criterion && IsValidValue(*criterion) ? *criterion : 1e-5;
    if (cvCrit <= kMinCvCrit) cvCrit = kMinCvCrit;
    dampOn = false;
    damp = 1.0;
    if (damping) {
        const double d = *damping;
        // A missing or too small factor is raised to kMinDamp, a factor from there to 1 is used as
        // given, and one above 1 leaves damping off.
        if (!IsValidValue(d) || d < kMinDamp) {
            dampOn = true;
            damp = kMinDamp;
        } else if (d <= 1.0) {
            dampOn = true;
            damp = d;
        }
    }
}

// ---- Solution

double ForecastEngine::Actual(const EquationSlot& slot, Entry t) const {
    const double* v = slot.dependent ? SeriesEntryAddress(slot.dependent, t) : nullptr;
    return v ? *v : MissingValue;
}

// A positive lag reads backwards: at t = 101, lag 2 reads entry 99. Series and forecasts outside
// their storage give a missing value, whereas a shock outside its array counts as zero and so
// leaves the sum unchanged.
double ForecastEngine::TermValue(const EquationSlot& slot, const TermLink& link, Entry t) const {
    const Entry at = t - link.lag;
    switch (link.kind) {
        case TermLink::kConstant:
            return 1.0;
        case TermLink::kSeries: {
            const double* v = SeriesEntryAddress(link.series, at);
            return v ? *v : MissingValue;
        }
        case TermLink::kForecasts: {
            const double* v = slots[static_cast<std::size_t>(link.slot)].forecasts.at(at);
            return v ? *v : MissingValue;
        }
        case TermLink::kShocks: {
            const double* v = slot.shocks.at(at);
            return v ? *v : 0.0;
        }
        case TermLink::kOut:
            break;
    }
    return 0.0;
}

double ForecastEngine::LinearValue(const EquationSlot& slot, Entry t) const {
    double sum = 0.0;
    for (const TermLink& link : slot.links) {
        // Skipped ahead of the validity test, so a missing coefficient on a term that takes no
        // part does not spoil the sum.
        if (link.kind == TermLink::kOut) continue;
        const double v = TermValue(slot, link, t);
        // One missing value or coefficient makes the whole sum missing; it must not enter the
        // arithmetic as if it were a number.
        if (!IsValidValue(v) || !IsValidValue(link.coefficient)) return MissingValue;
        sum += link.coefficient * v;
    }
    return sum;
}

// The storage is looked up again at the start of each solution, so that the arrays used are those
// the series hold at that moment and not those from the time of binding.
void ForecastEngine::RefreshTargets() {
    for (EquationSlot& slot : slots) {
        slot.resultData = slot.resultTarget ? slot.resultTarget->Storage() : EntryArray<double>();
        slot.errorData = slot.errorTarget ? slot.errorTarget->Storage() : EntryArray<double>();
    }
}

void ForecastEngine::Solve() {
    // With no steps nothing is solved, and the two convergence variables keep their earlier
    // values.
    if (steps <= 0) return;
    RefreshTargets();
    if (modelKind != 0) {
        SolveSimultaneous();
        return;
    }
    SolveLinear();
}

// Returns false when the model does not fit this form. All the tests come before the first
// forecast is written, so SolveLinear can then start from unchanged arrays.
bool ForecastEngine::SolveRecursion() {
    // Each term as the array it reads, the offset from the entry to its index there, and
    // its coefficient; a constant reads a 1.
    struct Reader {
        const double* values;
        Entry offset;
        double coefficient;
        Entry lag;
    };
    // The address also serves as a mark: a reader that points here is a constant and is not
    // indexed by the entry.
    static const double kOne = 1.0;
    // The test for no slots also protects the use of readers[0] further down.
    if (blockSize != 0 || slots.empty()) return false;
    const Entry a = workRange.start, b = workRange.end;
    std::vector<std::vector<Reader>> readers(slots.size());
    for (std::size_t j = 0; j < slots.size(); ++j) {
        const EquationSlot& slot = slots[j];
        if (slot.formulaCode || slot.errorData || (staticMode && slot.shocks)) return false;
        for (const TermLink& link : slot.links) {
            if (link.kind == TermLink::kOut) continue;
            if (!IsValidValue(link.coefficient)) return false;
            if (link.kind == TermLink::kConstant) {
                readers[j].push_back({&kOne, 0, link.coefficient, 0});
                continue;
            }
            if (link.kind != TermLink::kForecasts) return false;
            const EntryArray<double>& source = slots[static_cast<std::size_t>(link.slot)].forecasts;
            // Checking the first and last entry that will be read covers those between, so the
            // loops below can index the storage without a test.
            if (!source.contains(a - link.lag) || !source.contains(b - link.lag)) return false;
            // Entry t - lag lies at t - lag - first in the storage. For an array starting at 99
            // and lag 2 the offset is -101, so t = 101 reads position 0.
            readers[j].push_back({source.storage(), -link.lag - source.first(), link.coefficient, link.lag});
        }
    }
    // The value is stored at once, so later entries can read it as a lag. A missing shock makes
    // the forecast missing.
    auto finish = [](EquationSlot& slot, Entry t, double v) {
        if (slot.shocks && IsValidValue(v)) {
            const double shock = slot.shocks[t];
            v = IsValidValue(shock) ? v + shock : MissingValue;
        }
        slot.forecasts[t] = v;
    };
    // Equations that read the same lagged terms in the same order (a vector
    // autoregression): the values once per entry and the sums of all the equations side
    // by side, each over its terms in their order.
    const std::size_t J = slots.size(), K = readers[0].size();
    // Besides equal sources this requires a lag of at least 1 for whatever is not a constant. The
    // shared path reads all the values of an entry before it writes a forecast there, so a current
    // value would be read too early.
    bool common = true;
    for (std::size_t j = 0; j < J && common; ++j) {
        common = readers[j].size() == K;
        for (std::size_t k = 0; k < K && common; ++k)
            common = readers[j][k].values == readers[0][k].values && readers[j][k].offset == readers[0][k].offset &&
                     (readers[j][k].values == &kOne || readers[j][k].lag >= 1);
    }
    if (common) {
        // Up to 8 equations as a block of 8 (the others' coefficients 0), so that the
        // inner loop has a fixed length.
        const std::size_t width = J <= 8 ? 8 : J;
        // The coefficients of one term lie side by side across the equations, the layout that
        // SumColumns expects.
        std::vector<double> coefficients(K * width, 0.0), x(K), sums(width);
        for (std::size_t k = 0; k < K; ++k)
            for (std::size_t j = 0; j < J; ++j) coefficients[k * width + j] = readers[j][k].coefficient;
        for (Entry t = a; t <= b; ++t) {
            bool valid = true;
            for (std::size_t k = 0; k < K; ++k) {
                const Reader& r = readers[0][k];
                x[k] = r.values == &kOne ? 1.0 : r.values[t + r.offset];
                // The equations share their terms, so one missing value makes the forecasts of all
                // of them missing at this entry.
                valid = valid && IsValidValue(x[k]);
            }
            if (width == 8) SumColumns8(sums.data(), coefficients.data(), x.data(), K);
            else SumColumns(sums.data(), coefficients.data(), x.data(), K, width);
            for (std::size_t j = 0; j < J; ++j) finish(slots[j], t, valid ? sums[j] : MissingValue);
        }
        return true;
    }
    // Here equations may differ in their terms and may read current values of earlier equations,
    // so each result is stored before the next equation is computed.
    for (Entry t = a; t <= b; ++t) {
        for (std::size_t j = 0; j < J; ++j) {
            double sum = 0.0;
            bool valid = true;
            for (const Reader& r : readers[j]) {
                const double v = r.values == &kOne ? 1.0 : r.values[t + r.offset];
                valid = valid && IsValidValue(v);
                sum += r.coefficient * v;
            }
            finish(slots[j], t, valid ? sum : MissingValue);
        }
    }
    return true;
}

void ForecastEngine::SolveLinear() {
    // A model of linear equations that read only lagged values of its own series and
    // constants (a vector autoregression) runs as that recursion, term arrays read directly.
    if (SolveRecursion()) return;
    auto finish = [this](EquationSlot& slot, Entry t, double v) {
        slot.forecasts[t] = v;
        // The actual value is looked up just where an error is wanted; elsewhere the error is
        // missing and is not used.
        const double actual = (slot.errorData || (staticMode && slot.shocks)) ? Actual(slot, t) : MissingValue;
        const double error = IsValidValue(actual) && IsValidValue(v) ? actual - v : MissingValue;
        if (slot.errorData) {
            // The offset moves the error to the entry the card asked for, and an entry outside the
            // array is passed over.
            if (double* e = slot.errorData.at(t + slot.resultOffset)) *e = error;
        }
        // In a static forecast the error just found, actual minus forecast, replaces the shock at
        // this entry, and moving average terms read it at later entries.
        if (staticMode && slot.shocks) slot.shocks[t] = error;
    };
    for (Entry t = workRange.start; t <= workRange.end; ++t) {
        for (std::int64_t j = 0; j < equationCount; ++j) {
            EquationSlot& slot = slots[static_cast<std::size_t>(j)];
            double v = LinearValue(slot, t);
            // The shock is added to the right-hand side before the block is solved, so a shock to
            // one equation of the block also reaches the others through the inverse.
            if (slot.shocks && IsValidValue(v)) {
                const double shock = slot.shocks[t];
                v = IsValidValue(shock) ? v + shock : MissingValue;
            }
            // Equations before the block are final and stored immediately, since the block may
            // read them. Those of the block just leave their right-hand sides in blockWork.
            if (j < blockStart) finish(slot, t, v);
            else blockWork[static_cast<std::size_t>(j - blockStart)] = v;
        }
        for (std::int64_t r = 0; r < blockSize; ++r) {
            double g = 0.0;
            for (std::int64_t k = 0; k < blockSize; ++k) {
                const double w = blockWork[static_cast<std::size_t>(k)];
                const double inv = blockInverse[static_cast<std::size_t>(r * blockSize + k)];
                // Skipping a zero weight before the validity test confines a missing right-hand
                // side to the equations that depend on it: the row (1, 0) still gives a value when
                // the second right-hand side is missing.
                if (inv == 0.0) continue;
                if (!IsValidValue(w)) {
                    g = MissingValue;
                    break;
                }
                g += inv * w;
            }
            finish(slots[static_cast<std::size_t>(blockStart + r)], t, g);
        }
    }
}

void ForecastEngine::RestoreDependents() {
    if (!dependentsDirty_) return;
    // Cleared first, so that the further calls, from the clean-up entry or the destructor, find
    // nothing to do.
    dependentsDirty_ = false;
    const Entry a = workRange.start, b = workRange.end;
    for (EquationSlot& slot : slots) {
        if (!slot.dependent || slot.savedActuals.empty()) continue;
        const EntryArray<double>& data = slot.dependent->Storage();
        for (Entry t = a; t <= b; ++t)
            if (data.contains(t)) data[t] = slot.savedActuals[t];
    }
    // The written ranges go back to what they were before the solution widened them.
    for (const WrittenRange& w : savedWritten_) {
        SERIES* s = w.series;
        // The workspace keeps a total of written entries, which must change with the range. Going
        // back from 1 to 112 to 1 to 100 lowers it by 12; only numbered series of real values are
        // counted.
        const std::int64_t before = s->HasWritten() ? s->writtenLast - s->writtenFirst + 1 : 0;
        s->writtenFirst = w.first;
        s->writtenLast = w.last;
        const std::int64_t after = s->HasWritten() ? s->writtenLast - s->writtenFirst + 1 : 0;
        if (s->elementType == kElementReal && s->number > 0) TheWorkspace().series.writtenEntries += after - before;
    }
    savedWritten_.clear();
}

void ForecastEngine::SolveSimultaneous() {
    const Entry a = workRange.start, b = workRange.end;
    // The trial values are written straight into the dependent series so that the
    // formulas read them; the actual values are saved first and put back at the end, or
    // by the clean-up when an error or a break stops the solution half way.
    std::vector<EntryArray<double>> data(slots.size());
    // The written ranges have to be recorded before WriteOrAbandon below widens them, with one
    // record per series.
    savedWritten_.clear();
    for (EquationSlot& slot : slots) {
        SERIES* d = slot.dependent;
        const bool seen = std::any_of(savedWritten_.begin(), savedWritten_.end(),
                                      [d](const WrittenRange& w) { return w.series == d; });
        if (!seen) savedWritten_.push_back({d, d->writtenFirst, d->writtenLast});
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        EquationSlot& slot = slots[i];
        // The actual values, read before any series is widened for writing.
        for (Entry t = a; t <= b; ++t) slot.savedActuals[t] = Actual(slot, t);
    }
    for (std::size_t i = 0; i < slots.size(); ++i) data[i] = WriteOrAbandon(slots[i].dependent, a, b);
    // From here the dependents can hold trial values. The flag and the clean-up entry are both
    // needed: the entry makes the call when an error unwinds, and the flag tells RestoreDependents
    // that there is something to put back.
    dependentsDirty_ = true;
    CleanupEntry restore(RestoreDependentsCleanUp, this);
    // The loop changes both globals, so they are kept here and put back after the last entry.
    const std::int32_t savedGuard = PanelLagGuard;
    const Entry savedEntry = CurrentEntry;
    PanelLagGuard = 1;

    double criterion = 0.0;
    for (Entry t = a; t <= b; ++t) {
        PollUserBreak();
        CurrentEntry = t;
        // The sweeps start from the guess of BindModel at the first entry and from the previous
        // entry's solution afterwards.
        for (std::size_t i = 0; i < slots.size(); ++i) data[i][t] = slots[i].forecasts[t];
        double d = 0.0;
        // Each new value goes into its series at once, so equations later in the same sweep
        // already use it. The order of the equations therefore affects how many sweeps are needed.
        for (std::int64_t sweep = 1; sweep <= iters; ++sweep) {
            d = 0.0;
            for (std::size_t i = 0; i < slots.size(); ++i) {
                EquationSlot& slot = slots[i];
                const double old = data[i][t];
                double value = MissingValue;
                if (slot.formulaCode) {
                    if (!EvaluateRealAtEntry(slot.formulaCode, t, &value)) value = MissingValue;
                    // Set again so that the next formula starts from this entry whatever the
                    // evaluation has left there.
                    CurrentEntry = t;
                } else {
                    value = LinearValue(slot, t);
                }
                if (!IsValidValue(value)) {
                    // Reported once per equation, or a missing value would print a line in each
                    // sweep and at each entry.
                    if (!slot.naReported) {
                        char label[17], date[kDateLabelBytes];
                        DependentLabel(slot, label);
                        OutputPrintf("Forecast for %s solves to NA at %s, on iteration %ld\n", label,
                                     FormatEntryDate(t, TheWorkspace().calendar, date, 1), static_cast<long>(sweep));
                        slot.naReported = true;
                    }
                } else if (std::fabs(value) > 1e100) {
                    // Stops a runaway iteration before it overflows; the clean-up entry then puts
                    // the actual values back.
                    RaiseErrorHere(Msg::ModelSolutionDiverges);
                }
                if (slot.shocks && IsValidValue(value)) {
                    const double shock = slot.shocks[t];
                    value = IsValidValue(shock) ? value + shock : MissingValue;
                }
                if (IsValidValue(value) && IsValidValue(old)) {
                    // A relative change between 0 and 1. Going from 100 to 102 gives 2 / 202,
                    // about 0.0099, which the default criterion of 1e-5 does not accept. The floor
                    // of 1e-8 avoids a division by zero when both values are zero.
                    const double change = std::fabs(value - old) / std::max(std::fabs(value) + std::fabs(old), 1e-8);
                    d = std::max(d, change);
                    // Damping follows the measurement, so a small factor cannot make the change
                    // look converged. With a factor of 0.5 a move from 100 to 102 stores 101, but
                    // d still reflects the full step.
                    if (dampOn) value = old + damp * (value - old);
                }
                data[i][t] = value;
            }
            if (d < cvCrit) break;
        }
        // Keeps the worst final change over the entries, so one entry that fails to settle is
        // enough for the warning.
        criterion = std::max(criterion, d);
        for (std::size_t i = 0; i < slots.size(); ++i) {
            EquationSlot& slot = slots[i];
            slot.forecasts[t] = data[i][t];
            if (staticMode) {
                if (slot.shocks) {
                    const double actual = slot.savedActuals[t], f = data[i][t];
                    slot.shocks[t] = IsValidValue(actual) && IsValidValue(f) ? actual - f : MissingValue;
                }
                // Putting the actual value back before the next entry makes its lags read data,
                // which is what a static solution means. Otherwise the forecast stays in the
                // series and the next entry reads that.
                data[i][t] = slot.savedActuals[t];
            }
            if (slot.errorData) {
                // The error uses the saved value, because in a dynamic solution the series now
                // holds the forecast.
                const double actual = slot.savedActuals[t], f = slot.forecasts[t];
                if (double* e = slot.errorData.at(t + slot.resultOffset))
                    *e = IsValidValue(actual) && IsValidValue(f) ? actual - f : MissingValue;
            }
            // Replaces the guess at the next entry with this solution, usually a closer start when
            // the series moves smoothly.
            if (t < b) slot.forecasts[t + 1] = slot.forecasts[t];
        }
    }
    PanelLagGuard = savedGuard;
    CurrentEntry = savedEntry;
    // The series are put back before the warning and the variables below, so that these are issued
    // with the actual data in place.
    RestoreDependents();
    if (criterion > cvCrit) ReportWarning(Msg::ModelSolutionDidNotConverge, static_cast<long>(iters), criterion);
    // Makes the worst final change available to the user, beside a flag that is 1 when it lies
    // below the criterion.
    SetScalarVariable("%CVCRIT", criterion);
    SetScalarVariable("%CONVERGED", criterion < cvCrit ? 1 : 0);
}
