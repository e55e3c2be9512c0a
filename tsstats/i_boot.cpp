// BOOT: entry numbers drawn at random into a series (plain draws with or without
// replacement, overlapping, non-overlapping and stationary blocks, whole panel
// individuals), for resampling by subscript. DUMMY: event regressors (additive outlier,
// level shift, temporary change, a window of entries or a ramp).
#include "tsstats/registration.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/calendar.h"
#include "core/dates.h"
#include "core/entryrange.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_2xx.h"
#include "core/messages_4xx.h"
#include "core/messages_5xx.h"
#include "core/messages_6xx.h"
#include "core/messages_15xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/state.h"
#include "language/instable.h"
#include "language/view.h"
#include "numeric/random.h"

namespace {

// The order of the words under METHOD matters: the choice arrives in InstrBoot as a number counted
// from 1 and is compared with the Method values, so a word added or moved here needs the same
// change in that enum. The default of 1 selects OVERLAP.
constexpr OptionDescriptor kBootOptions[] = {
    {"REPLACE", OptionKind::Switch, 0, nullptr, 0},
    {"BLOCK", OptionKind::Real, 0, nullptr, 0},
    {"METHOD", OptionKind::Choice, 0, "OVERLAP NOOVERLAP STATIONARY", 1},
    {"GEOMETRIC", OptionKind::Real, 0, nullptr, 0},
    {"PANEL", OptionKind::Switch, 0, nullptr, 0},
};
// Slots are looked up by option name at compile time, so rows of the table can be moved without
// touching these constants.
constexpr auto kBootReplace = OptionIndex(kBootOptions, "REPLACE");
constexpr auto kBootBlock = OptionIndex(kBootOptions, "BLOCK");
constexpr auto kBootMethod = OptionIndex(kBootOptions, "METHOD");
constexpr auto kBootPanel = OptionIndex(kBootOptions, "PANEL");

constexpr OptionDescriptor kDummyOptions[] = {
    {"EASTER", OptionKind::Integer, 0, nullptr, 0},
    {"THANKSGIVING", OptionKind::Integer, 0, nullptr, 0},
    {"LABOR", OptionKind::Integer, 0, nullptr, 0},
    {"AO", OptionKind::Integer, 0, nullptr, 0},
    {"LS", OptionKind::Integer, 0, nullptr, 0},
    {"TC", OptionKind::Integer, 0, nullptr, 0},
    {"FROM", OptionKind::Integer, 0, nullptr, 0},
    {"TO", OptionKind::Integer, 0, nullptr, 0},
    {"DFROM", OptionKind::Object, kTypeVectorInteger, nullptr, 0},
    {"DTO", OptionKind::Object, kTypeVectorInteger, nullptr, 0},
    {"WFROM", OptionKind::Integer, 0, nullptr, 0},
    {"WTO", OptionKind::Integer, 0, nullptr, 0},
    {"RATE", OptionKind::Real, 0, nullptr, 0},
    {"RAMP", OptionKind::Switch, 0, nullptr, 0},
};
// InstrDummy and DateWindow read their options only through these slots, which are tied to
// kDummyOptions; they are meaningless against the table of another instruction.
constexpr auto kDumAo = OptionIndex(kDummyOptions, "AO");
constexpr auto kDumLs = OptionIndex(kDummyOptions, "LS");
constexpr auto kDumTc = OptionIndex(kDummyOptions, "TC");
constexpr auto kDumFrom = OptionIndex(kDummyOptions, "FROM");
constexpr auto kDumTo = OptionIndex(kDummyOptions, "TO");
constexpr auto kDumDfrom = OptionIndex(kDummyOptions, "DFROM");
constexpr auto kDumDto = OptionIndex(kDummyOptions, "DTO");
constexpr auto kDumWfrom = OptionIndex(kDummyOptions, "WFROM");
constexpr auto kDumWto = OptionIndex(kDummyOptions, "WTO");
constexpr auto kDumRate = OptionIndex(kDummyOptions, "RATE");
constexpr auto kDumRamp = OptionIndex(kDummyOptions, "RAMP");

// Numbered from 1 to match the position of each word in the METHOD option.
enum Method { kOverlap = 1, kNoOverlap, kStationary };

// Fills the index series with entry numbers. After the range checks exactly one scheme runs, tried
// in this order: whole individuals (PANEL), single draws (no usable BLOCK), stationary blocks,
// then blocks of fixed length. Each writes every entry from r.start to r.end.
void InstrBoot() {
    const InstructionView p;
    SERIES* index = p.ParameterGiven(1) ? p.SeriesNamed(1, true, "Writing") : nullptr;
    if (!index) RaiseErrorHere(Msg::RequiresParameter, "BOOT", "INDEX array");
    EntryRange r;
    p.RangeParameters(2, r);
    if (!ApplyRangeDefaults(r)) AbandonInstruction();
    if (r.end < r.start) RaiseErrorHere(Msg::RangeToRunsBackwards, r.start, r.end);
    // Without parameters 4 and 5 the draws come from the range being filled, so filling 1 to 100
    // resamples entries 1 to 100.
    const Entry lo = p.ParameterGiven(4) ? p.EntryParameter(4) : r.start;
    const Entry hi = p.ParameterGiven(5) ? p.EntryParameter(5) : r.end;
    if (hi < lo) RaiseErrorHere(Msg::RangeToRunsBackwards, lo, hi);
    // The entries drawn are entries of the workspace (or of the range filled, when that
    // runs past it): subscripts beyond them would refer to nothing.
    const Entry length = TheWorkspace().defaultLength.load();
    // A workspace without a default length counts as 0, which leaves r.end as the limit. With
    // length 100 and a range ending at 120, the limit is 120.
    const Entry last = std::max(length != kNotGiven ? length : Entry{0}, r.end);
    if (lo < 1 || lo > last) RaiseErrorHere(Msg::OutsideBounds, "Lowest entry", lo, Entry{1}, last);
    if (hi > last) RaiseErrorHere(Msg::OutsideBounds, "Highest entry", hi, Entry{1}, last);
    // The range and bounds checks stand before this call, so a rejected range never gets as far as
    // preparing the series. The BLOCK checks further down come after it.
    EntryArray<double> out = PrepareSeriesForWriting(index, r);
    if (out.empty()) AbandonInstruction();
    const Entry n = r.end - r.start + 1;
    const bool replace = p.Switch(kBootReplace);
    const double* block = p.OptionGiven(kBootBlock) ? p.OptionReal(kBootBlock) : nullptr;
    // A missing value for BLOCK counts as no BLOCK at all, which leads to single draws or, under
    // PANEL, to the need for a panel calendar.
    if (block && !IsValidValue(*block)) block = nullptr;
    std::vector<std::int64_t> draws;
    // A panel calendar takes precedence over BLOCK for the size of an individual. The lowest and
    // highest entries are checked above but do not steer this scheme, which draws among the
    // individuals that the filled range touches.
    if (p.Switch(kBootPanel)) {
        Entry B = 0;
        if (IsPanel(TheWorkspace().calendar) && TheWorkspace().calendar.entriesPerIndividual > 0) {
            B = TheWorkspace().calendar.entriesPerIndividual;
        } else if (block) {
            // The cast drops the fraction before the test: 4.9 gives 4, while 0.5 gives 0 and is
            // refused. The test also protects the divisions by B below.
            B = static_cast<Entry>(*block);
            if (B < 1) RaiseErrorHere(Msg::IntegerValueNotAllowed, "BLOCK", static_cast<long>(B), ">0");
        } else {
            RaiseErrorHere(Msg::Needs, "BOOT", "BLOCK or panel CALENDAR");
        }
        // Individuals are numbered from 0, hence the shift by one entry. With B = 10, the range 11
        // to 30 touches individuals 1 and 2; one that is only partly covered still gets a draw.
        const Entry g0 = (r.start - 1) / B, g1 = (r.end - 1) / B;
        draws.resize(static_cast<std::size_t>(g1 - g0 + 1));
        // There are as many draws as individuals to draw from, so without replacement the result
        // is a reshuffling of the individuals.
        if (!RandomIntegers(draws.data(), g1 - g0 + 1, g0, g1, replace)) AbandonInstruction();
        // An entry keeps its position inside the individual and only the individual changes. With
        // B = 10, a range starting at 1 and a draw of 0 for individual 1, entry 13 becomes 0 * 10
        // + 12 % 10 + 1 = 3.
        for (Entry t = r.start; t <= r.end; ++t)
            out[t] = static_cast<double>(draws[static_cast<std::size_t>((t - 1) / B - g0)] * B + (t - 1) % B + 1);
        return;
    }
    // Single draws: REPLACE decides whether an entry can come up twice, and METHOD is not
    // consulted.
    if (!block) {
        draws.resize(static_cast<std::size_t>(n));
        // Without replacement there must be as many entries to draw from as to fill.
        if (!replace && hi - lo + 1 < n) RaiseErrorHere(Msg::IntegerValueNotAllowed, "BOOT range", static_cast<long>(hi - lo + 1), "at least the entries to fill");
        if (!RandomIntegers(draws.data(), n, lo, hi, replace)) AbandonInstruction();
        for (Entry t = r.start; t <= r.end; ++t) out[t] = static_cast<double>(draws[static_cast<std::size_t>(t - r.start)]);
        return;
    }
    const int method = p.OptionInteger(kBootMethod) > 0 ? static_cast<int>(p.OptionInteger(kBootMethod)) : kOverlap;
    // BLOCK is the mean block length here and keeps its fraction. A new block starts with
    // probability 1/m at each entry, so m = 10 restarts when the uniform is below 0.1. With m at 1
    // or less every entry is a fresh draw.
    if (method == kStationary) {
        const double m = *block;
        const Entry e = hi - lo + 1;
        Entry j = lo + static_cast<Entry>(RandomUniform() * static_cast<double>(e));
        for (Entry t = r.start; t <= r.end; ++t) {
            // The test for j > hi also forces a restart, so a block reaching the highest entry
            // jumps to a random start instead of wrapping round to the lowest. The uniform for the
            // restart test is drawn at every entry, a second one only on a restart; changing this
            // order changes the series that a given seed produces.
            if (RandomUniform() * m < 1.0 || j > hi) j = lo + static_cast<Entry>(RandomUniform() * static_cast<double>(e));
            out[t] = static_cast<double>(j);
            ++j;
        }
        return;
    }
    const Entry b = static_cast<Entry>(*block);
    // A block longer than the entries drawn from would leave no starting position for the draws
    // below.
    if (b < 1 || b > hi - lo + 1) RaiseErrorHere(Msg::IntegerValueNotAllowed, "BLOCK", static_cast<long>(b), "between 1 and the entries drawn from");
    // Rounds n / b up so that the blocks cover the range: n = 10 and b = 4 give 9 / 4 + 1 = 3
    // blocks.
    const Entry k = (n - 1) / b + 1;
    std::vector<Entry> starts(static_cast<std::size_t>(k));
    for (Entry& s : starts) {
        // With lo = 1, hi = 10 and b = 4, non-overlapping blocks start at 1 or 5, since 10 / 4
        // gives 2 whole blocks, and entries 9 and 10 are not drawn. Overlapping blocks have 10 - 4
        // - 1 + 2 = 7 starts, 1 to 7. Starts are independent of each other, so a block can repeat.
        const double u = RandomUniform();
        s = method == kNoOverlap ? lo + b * static_cast<Entry>(u * static_cast<double>((hi - lo + 1) / b))
                                 : lo + static_cast<Entry>(u * static_cast<double>(hi - b - lo + 2));
    }
    // Entry i takes position i % b in block i / b: with b = 4, i = 5 gives starts[1] + 1. The last
    // block is cut short when n is not a multiple of b.
    for (Entry i = 0; i < n; ++i) out[r.start + i] = static_cast<double>(i % b + starts[static_cast<std::size_t>(i / b)]);
}

// A date of a window: (month, day), or (month, n, weekday) for the n-th weekday of the
// month. False for a vector of another length. 615 and 601 for no vector or no values.
struct WindowDate {
    std::int64_t month = 0, day = 0, n = 0, weekday = 0;
    // Chooses which fields count: n and weekday when true, day when false.
    bool nth = false;
    // The date is resolved year by year because an n-th weekday falls on a different day each
    // year, and because DateWindow may need the two ends in different years.
    std::int64_t DayIn(std::int64_t year) const {
        const std::int64_t d = nth ? NthWeekdayOfMonth(year, month, static_cast<Weekday>(weekday), static_cast<int>(n)) : day;
        return DayNumber(year, month, d);
    }
};

bool ReadWindowDate(MATRIX* v, WindowDate& out) {
    if (!v) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    if (!v->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, v->Name());
    const std::int64_t count = MATRIX::ElementCount(v);
    // The cast relies on DFROM and DTO being declared as integer vectors in kDummyOptions.
    const auto* e = static_cast<const std::int64_t*>(v->data);
    if (count == 2) {
        out.month = e[0];
        out.day = e[1];
        return true;
    }
    if (count == 3) {
        out.month = e[0];
        out.n = e[1];
        out.weekday = e[2];
        out.nth = true;
        // On a weekday outside 1 to 7 the fields are already filled when false is returned, so a
        // caller must not use them.
        return out.weekday >= 1 && out.weekday <= 7;
    }
    return false;
}

// Each entry gets the share of the window's days (from DFROM less WFROM days to DTO less
// WTO days) that fall in the days it covers; a window whose end month comes before its
// start month runs across the new year. False when a date vector has another length.
bool DateWindow(const InstructionView& p, const EntryRange& r, EntryArray<double>& out) {
    WindowDate from, to;
    if (!ReadWindowDate(p.OptionObject<MATRIX>(kDumDfrom), from) || !ReadWindowDate(p.OptionObject<MATRIX>(kDumDto), to))
        return false;
    // An offset that is absent or has no value counts as 0 days.
    auto offset = [&](NumberOption k) { return p.OptionGiven(k) && p.OptionInteger(k) != kIntegerNotGiven ? p.OptionInteger(k) : 0; };
    const std::int64_t wfrom = offset(kDumWfrom), wto = offset(kDumWto);
    for (Entry t = r.start; t <= r.end; ++t) {
        CalendarDate date, next;
        EntryToDate(t, TheWorkspace().calendar, date);
        EntryToDate(t + 1, TheWorkspace().calendar, next);
        // The entry covers days c to d, where d is the day before the next entry begins; this is
        // why the date of t + 1 is needed even for the last entry.
        const std::int64_t c = date.dayNumber, d = next.dayNumber - 1;
        std::int64_t year = 0;
        int month = 0, day = 0;
        DateFromDayNumber(c, year, month, day);
        std::int64_t startYear = year, endYear = year;
        // For a window from December to January, a December entry looks at the window ending next
        // year, and a January entry at the one that began last year. Only the months are compared.
        if (to.month < from.month) {
            if (month < from.month)
                startYear = year - 1;
            else
                endYear = year + 1;
        }
        const std::int64_t v = from.DayIn(startYear) - wfrom, a = to.DayIn(endYear) - wto;
        // The window must overlap the entry and not be empty, which also keeps the divisor
        // positive. For 29 March to 5 April, 8 days, monthly entries get 3/8 in March and 5/8 in
        // April. Entries without overlap keep the zero set by InstrDummy.
        if (d >= v && a >= c && a >= v)
            out[t] = static_cast<double>(std::min(a, d) - std::max(c, v) + 1) / static_cast<double>(a - v + 1);
    }
    return true;
}

// Starts from a series of zeros, adds the date window if there is one, and then applies at most
// one event, the first given of AO, LS, TC and RAMP, with the plain FROM to TO window last. An
// event is written over the date window where they meet.
void InstrDummy() {
    const InstructionView p;
    SERIES* target = p.ParameterGiven(1) ? p.SeriesNamed(1, true, "Writing") : nullptr;
    EntryRange r;
    p.RangeParameters(2, r);
    if (!ApplyRangeDefaults(r)) AbandonInstruction();
    if (r.end < r.start) RaiseErrorHere(Msg::RangeToRunsBackwards, r.start, r.end);
    EntryArray<double> out = target ? PrepareSeriesForWriting(target, r) : EntryArray<double>{};
    if (out.empty()) {
        ReportWarning(Msg::RequiresParameter, "DUMMY", "series");
        return;
    }
    // The branches below write only the entries an event affects and rely on the others being
    // zero.
    for (Entry t = r.start; t <= r.end; ++t) out[t] = 0.0;
    const bool window = p.OptionGiven(kDumDfrom) && p.OptionGiven(kDumDto);
    if (window && !DateWindow(p, r, out)) return;
    if (p.OptionGiven(kDumDfrom) != p.OptionGiven(kDumDto)) return;
    auto given = [&](NumberOption k) { return p.OptionGiven(k) && p.OptionInteger(k) != kIntegerNotGiven; };
    // f is never before r.start and g never after r.end, but f can lie beyond r.end and g before
    // r.start, so the loops below carry their own bounds.
    const Entry f = given(kDumFrom) && p.OptionInteger(kDumFrom) >= r.start ? p.OptionInteger(kDumFrom) : r.start;
    const Entry g = given(kDumTo) && p.OptionInteger(kDumTo) <= r.end ? p.OptionInteger(kDumTo) : r.end;
    if (given(kDumAo)) {
        const Entry ao = p.OptionInteger(kDumAo);
        if (ao >= r.start && ao <= r.end) out[ao] = 1.0;
    } else if (given(kDumLs)) {
        const Entry ls = p.OptionInteger(kDumLs);
        const bool bounded = given(kDumFrom) || given(kDumTo);
        // The bound is FROM when it lies past the start, otherwise TO. For range 1 to 10 and LS =
        // 5, TO = 8 marks entries 5 to 7, FROM = 3 marks 3 and 4, and no bound marks 5 to 10.
        const Entry e = f > r.start ? f : g > r.start ? g : r.start;
        // -1 over the half-open span between the break and the bound; with no bound given
        // the span runs to the end of the range, the last entry included.
        const Entry a = std::min(ls, e), b = std::max(ls, e) + (bounded || e != r.end ? 0 : 1);
        for (Entry t = std::max(a, r.start); t < b && t <= r.end; ++t) out[t] = -1.0;
    } else if (given(kDumTc)) {
        const Entry tc = p.OptionInteger(kDumTc);
        // The decay is 0.7 for twelve periods a year and is rescaled for other frequencies, so
        // quarterly data get 0.7 to the power 3, or 0.343. A valid RATE overrides this, and other
        // kinds of calendar keep 0.7.
        double rate = 0.7;
        if (p.OptionGiven(kDumRate) && p.OptionReal(kDumRate) && IsValidValue(*p.OptionReal(kDumRate))) {
            rate = *p.OptionReal(kDumRate);
        } else if (TheWorkspace().calendar.type == kCalPeriodsPerYear && TheWorkspace().calendar.frequency > 0) {
            rate = std::pow(0.7, 12.0 / TheWorkspace().calendar.frequency);
        }
        // The effect is 1 at tc and then shrinks: 1, 0.7, 0.49 and so on at rate 0.7. A tc before
        // the range leaves zeros, with no tail carried into it.
        if (tc >= r.start && tc <= r.end)
            for (Entry t = tc; t <= r.end; ++t) out[t] = std::pow(rate, static_cast<double>(t - tc));
    } else if (p.Switch(kDumRamp)) {
        // With f = 3 and g = 7 the ramp is -4 up to entry 3, then -3, -2, -1 at entries 4 to 6,
        // and the zeros from entry 7 on are those set at the beginning.
        for (Entry t = r.start; t <= std::min(f, r.end); ++t) out[t] = static_cast<double>(f - g);
        for (Entry t = f + 1; t < g && t <= r.end; ++t) out[t] = static_cast<double>(t - g);
    } else if (!window || given(kDumFrom) || given(kDumTo)) {
        // Without FROM, TO or a date window this marks the whole range. After a date window it
        // runs only if FROM or TO is given, as it would otherwise overwrite the shares.
        for (Entry t = f; t <= g; ++t) out[t] = 1.0;
    }
}

}  // namespace

// The table is static, so the returned span stays valid after the call. Each record must pair a
// handler with the option table from which its slots were computed.
std::span<const InstructionRecord> BootInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("BOOT", kBootOptions, "BOOT(options) index start end lowest highest", InstrBoot),
        MakeInstructionRecord("DUMMY", kDummyOptions, "DUMMY(options) series start end", InstrDummy),
    };
    return kRecords;
}
