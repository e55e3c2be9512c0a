// PFORM: builds a series laid out as a panel (individual by individual, each one's periods
// consecutive) by stacking series that each hold one individual or one period, by
// transposing blocks, by repeating one series over a panel calendar, or from identifier
// series of the individual and the period. %NOBS and %NGROUP receive the periods per
// individual and the individuals.
#include <algorithm>
#include <vector>

#include "core/calendar.h"
#include "core/entryrange.h"
#include "core/errors.h"
#include "core/messages_2xx.h"
#include "core/messages_5xx.h"
#include "core/messages_7xx.h"
#include "core/messages_15xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "language/instable.h"
#include "language/variables.h"
#include "language/view.h"
#include "regression/grouping.h"
#include "regression/registration.h"
#include "regression/regterms.h"

namespace {

// Writes one target series in panel order from one or more input series. InstrPform reads the
// series list, chooses a mode from the options and settles the input range B to E; each mode then
// works out the panel size, has Target create an all-missing output of that size, fills the cells
// it has data for and passes the two dimensions to Publish. Identifier mode needs two passes over
// the range, one to collect the codes and one to place the values, because group numbers are final
// only when all codes are known.
const char kUsage[] = "PFORM(options) target start end";

constexpr OptionDescriptor kOptions[] = {
    {"TRANSPOSE", OptionKind::Switch, 0, nullptr, 0},
    {"BLOCK", OptionKind::Integer, 0, nullptr, 0},
    {"INDIV", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"TIME", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"INPUT", OptionKind::Choice, 0, "INDIVIDUAL TIME", 0},
    {"REPEAT", OptionKind::Switch, 0, nullptr, 0},
};
constexpr auto kOptTranspose = OptionIndex(kOptions, "TRANSPOSE");
constexpr auto kOptBlock = OptionIndex(kOptions, "BLOCK");
constexpr auto kOptIndiv = OptionIndex(kOptions, "INDIV");
constexpr auto kOptTime = OptionIndex(kOptions, "TIME");
constexpr auto kOptInput = OptionIndex(kOptions, "INPUT");
constexpr auto kOptRepeat = OptionIndex(kOptions, "REPEAT");

// The value of a series at an entry, missing outside its data.
double ValueOf(const SERIES* s, Entry t) {
    // Entries count from 1, so lower ones are answered before the series is asked for an address.
    // Any value that is not valid comes back as MissingValue.
    if (t < 1) return MissingValue;
    const double* v = SeriesEntryAddress(s, t);
    return v && IsValidValue(*v) ? *v : MissingValue;
}

// Opens the target over first to last and sets every entry to missing, so a mode may write just
// the cells it has data for and the gaps stay missing. If the series cannot be prepared, the
// instruction is abandoned.
EntryArray<double> Target(SERIES* target, Entry first, Entry last) {
    EntryRange r;
    r.start = first;
    r.end = last;
    EntryArray<double> out = PrepareSeriesForWriting(target, r);
    if (!out) AbandonInstruction();
    for (Entry t = first; t <= last; ++t) out[t] = MissingValue;
    return out;
}

// Periods come first in the argument order, individuals second.
void Publish(std::int64_t periods, std::int64_t individuals) {
    SetScalarVariable("%NOBS", periods);
    SetScalarVariable("%NGROUP", individuals);
}

// The group number of the code at t in a searcher over a finished index, or -1.
std::int64_t Code(GROUPSEARCH& search, const SERIES* ids, Entry t) {
    const double v = ValueOf(ids, t);
    return IsValidValue(v) ? search.Find(v) : -1;
}

// Stacking is the default mode; TRANSPOSE, REPEAT and the identifier options are tried in that
// order, so an earlier one wins when several are given. They work on exactly one input series.
void InstrPform() {
    const InstructionView p;
    SERIES* target = p.SeriesNamed(1, true, "PFORM");
    if (!target) p.BadInput();
    const std::span<const Word> card = p.RegressorCard(0, true);
    const std::int64_t u = CountRegressorList(card.data(), static_cast<std::int64_t>(card.size()));
    if (u < 0) AbandonInstruction();
    std::vector<RegressorTerm> terms(static_cast<std::size_t>(u));
    ExpandRegressorList(terms.data(), card.data(), static_cast<std::int64_t>(card.size()));
    std::vector<SERIES*> series;
    for (const RegressorTerm& t : terms) {
        if (!t.series) RaiseErrorHere(Msg::SeriesNotDefined, "(none)", "PFORM", std::int64_t{1}, std::int64_t{1});
        series.push_back(t.series);
    }
    const bool transpose = p.Switch(kOptTranspose), repeat = p.Switch(kOptRepeat);
    SERIES* indivIds = p.GivenObject<SERIES>(kOptIndiv);
    SERIES* timeIds = p.GivenObject<SERIES>(kOptTime);
    // An identifier option that names no existing series is an error; otherwise the null pointer
    // would read as the option being absent and select another mode.
    if (p.OptionGiven(kOptIndiv) && !indivIds) RaiseErrorHere(Msg::SeriesNotDefined, p.OptionObjectName(kOptIndiv), "PFORM", std::int64_t{1}, std::int64_t{1});
    if (p.OptionGiven(kOptTime) && !timeIds) RaiseErrorHere(Msg::SeriesNotDefined, p.OptionObjectName(kOptTime), "PFORM", std::int64_t{1}, std::int64_t{1});
    const bool stacking = !transpose && !repeat && !indivIds && !timeIds;
    if (!stacking && u != 1) RaiseErrorHere(Msg::CardShouldHoldEntries, std::int64_t{1}, u);
    const bool byTime = p.OptionInteger(kOptInput) == 2;

    // The input range: the parameters, else the span of the series' data.
    Entry B = p.EntryParameter(2), E = p.EntryParameter(3);
    // Only the end that was not given is filled in, from the union of the data spans. Series with
    // data over 5 to 20 and 1 to 18 give the range 1 to 20; a series without data has no say.
    if (B == kNotGiven || E == kNotGiven) {
        Entry lo = kNotGiven, hi = kNotGiven;
        for (SERIES* s : series) {
            Entry first = kEmpty, last = kEmpty;
            SeriesDefinedRange(s, first, last);
            if (first == kEmpty) continue;
            lo = lo == kNotGiven ? first : std::min(lo, first);
            hi = hi == kNotGiven ? last : std::max(hi, last);
        }
        if (B == kNotGiven) B = lo;
        if (E == kNotGiven) E = hi;
    }
    // Still unset here means that no series had any data to take a range from.
    if (B == kNotGiven || E == kNotGiven) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, std::int64_t{1});
    if (E < B) RaiseErrorHere(Msg::RangeToRunsBackwards, B, E);
    const std::int64_t T = E - B + 1;

    if (stacking) {
        // Each series holds one individual with T periods, or, with INPUT=TIME, one period with T
        // individuals. The output has u*T entries either way.
        const std::int64_t individuals = byTime ? T : u, periods = byTime ? u : T;
        EntryArray<double> out = Target(target, 1, u * T);
        for (std::int64_t s = 0; s < u; ++s) {
            Entry first = kEmpty, last = kEmpty;
            SeriesDefinedRange(series[static_cast<std::size_t>(s)], first, last);
            // A series without data is skipped but keeps its place, so its cells stay missing and
            // the others do not move up.
            if (first == kEmpty) continue;
            for (Entry t = std::max(B, first); t <= std::min(E, last); ++t) {
                // Individual t - B comes first under INPUT=TIME and series s is its period: with
                // three series and B = 1, entry 2 of the first goes to 1*3 + 0 + 1 = 4. Otherwise
                // series follow one another: with T = 10, entry 1 of the second goes to 11.
                const Entry to = byTime ? (t - B) * u + s + 1 : s * T + (t - B) + 1;
                out[to] = ValueOf(series[static_cast<std::size_t>(s)], t);
            }
        }
        Publish(periods, individuals);
        return;
    }
    const SERIES* in = series[0];
    if (transpose) {
        const std::int64_t F = p.OptionInteger(kOptBlock);
        if (F < 1) RaiseErrorHere(Msg::IntegerValueNotAllowed, "BLOCK", F, ">0");
        // Moves the start back to the beginning of the block that holds B, so that the position
        // within a block is meaningful. With F = 4, B = 6 and E = 14, R is 4, G is 5 and S is 3
        // blocks, and the output covers entries 5 to 16.
        const Entry R = F * ((B - 1) / F), G = R + 1;
        const std::int64_t S = (E - G) / F + 1;
        EntryArray<double> out = Target(target, G, R + F * S);
        for (std::int64_t q = 0; q < F; ++q)
            for (std::int64_t j = 0; j < S; ++j) {
                // Position q of block j becomes period j of individual q. In the example above q =
                // 1 and j = 2 read entry 14 and write entry 10, while entries 15 and 16 lie beyond
                // E and give missing values.
                const Entry from = G + j * F + q;
                out[G + q * S + j] = from >= B && from <= E ? ValueOf(in, from) : MissingValue;
            }
        Publish(S, F);
        return;
    }
    if (repeat) {
        if (!IsPanel(TheWorkspace().calendar)) RaiseErrorHere(Msg::Needs, "PFORM(REPEAT)", "panel-dated CALENDAR");
        const std::int64_t P = TheWorkspace().calendar.entriesPerIndividual > 0 ? TheWorkspace().calendar.entriesPerIndividual : 1;
        const Entry length = TheWorkspace().defaultLength.load();
        // Rounds the default length up to whole individuals: length 25 with 10 periods gives 24/10
        // + 1 = 3. An unset length counts as one individual.
        const std::int64_t I = (length != kNotGiven && length > 0 ? length - 1 : 0) / P + 1;
        EntryArray<double> out = Target(target, 1, I * P);
        for (std::int64_t h = 0; h < I; ++h)
            for (std::int64_t o = 1; o <= P; ++o) {
                // With INPUT=TIME the input is indexed by period and every individual gets the
                // same run of values; otherwise it is indexed by individual and its one value
                // fills all periods of that individual.
                const Entry from = byTime ? o : h + 1;
                out[h * P + o] = from >= B && from <= E ? ValueOf(in, from) : MissingValue;
            }
        Publish(P, I);
        return;
    }
    // Identifier mode: individuals and periods numbered in ascending order of their codes,
    // or in order of appearance when a code series is absent.
    GROUPSEARCH individualsSearch, periodsSearch;
    // The largest numbers that Add returns. d serves as the period count when TIME is absent, e as
    // the count of individuals when INDIV is absent.
    std::int64_t d = 1, e = 1;
    for (Entry t = B; t <= E; ++t) {
        if (indivIds) {
            const double v = ValueOf(indivIds, t);
            if (IsValidValue(v)) d = std::max(d, individualsSearch.Add(v));
        }
        if (timeIds) {
            const double v = ValueOf(timeIds, t);
            if (IsValidValue(v)) e = std::max(e, periodsSearch.Add(v));
        }
    }
    const std::int64_t individuals = indivIds ? GroupCount(individualsSearch.Index()) : e;
    const std::int64_t periods = timeIds ? GroupCount(periodsSearch.Index()) : d;
    // New searchers over the completed indexes, because the numbers follow the sorted codes and
    // would shift while codes were still being added.
    GROUPSEARCH findIndividual(individualsSearch.Index()), findPeriod(periodsSearch.Index());
    std::vector<std::int64_t> hitsOfIndividual(static_cast<std::size_t>(std::max<std::int64_t>(individuals, 1)), 0);
    std::vector<std::int64_t> hitsOfPeriod(static_cast<std::size_t>(std::max<std::int64_t>(periods, 1)), 0);
    // At least one entry is created even if no valid code was found.
    EntryArray<double> out = Target(target, 1, std::max<std::int64_t>(individuals * periods, 1));
    for (Entry t = B; t <= E; ++t) {
        std::int64_t i = -1, q = -1;
        if (indivIds) {
            i = Code(findIndividual, indivIds, t);
            // An entry without a valid code has no cell in the panel and is left out.
            if (i < 0) continue;
        }
        if (timeIds) {
            q = Code(findPeriod, timeIds, t);
            if (q < 0) continue;
        } else {
            // Without TIME the period is the number of earlier entries of that individual.
            // Individual codes 7, 7, 3 number 3 as 0 and 7 as 1, with two periods; the three
            // entries go to cells 3, 4 and 1, and cell 2 stays missing. INDIV is present here, or
            // stacking would have run, so i is valid.
            q = hitsOfIndividual[static_cast<std::size_t>(i)]++;
        }
        if (!indivIds) i = hitsOfPeriod[static_cast<std::size_t>(q)]++;
        else if (timeIds) ++hitsOfIndividual[static_cast<std::size_t>(i)];
        if (i >= individuals || q >= periods) continue;
        const double* v = SeriesEntryAddress(in, t);
        // When both identifiers are given and two entries share a pair of codes, the later one
        // overwrites the earlier.
        out[1 + q + i * periods] = v ? *v : MissingValue;
    }
    Publish(periods, individuals);
}

}  // namespace

std::span<const InstructionRecord> PanelFormInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("PFORM", kOptions, kUsage, InstrPform),
    };
    return kRecords;
}
