// X11: seasonal adjustment of a monthly or quarterly series by the X-11 method, in the
// multiplicative, additive, pseudo-additive or log-additive decomposition, with optional
// trading-day and holiday regression, prior factors and leads from an extension series.
// Stores the seasonally adjusted series (D11), the combined factors (D16) and the
// trend-cycle (D12) over the range.
//
// Parameters: series, start, end, adjusted series, factors.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/calendar.h"
#include "core/entryrange.h"
#include "core/errors.h"
#include "core/messages_2xx.h"
#include "core/messages_4xx.h"
#include "core/messages_15xx.h"
#include "core/messages_19xx.h"
#include "core/messages_31xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/state.h"
#include "language/instable.h"
#include "language/view.h"
#include "sources/category/numformat.h"
#include "tsstats/registration.h"
#include "tsstats/seriesjob.h"
#include "tsstats/x11.h"

namespace {

// An option row gives the name, kind, object type, choice words and default. A chosen word is read
// as its position counted from 1, so LOGADD under MODE is 4, and the order of the words matters to
// the code below. AtLeast(0) sets a lower bound for LEADS, and a trailing string is another
// accepted spelling, such as LOWER for LOW.
constexpr OptionDescriptor kX11Options[] = {
    {"MODE", OptionKind::Choice, 0, "MULT ADDITIVE PSEUDOADD LOGADD", 1},
    {"PRINT", OptionKind::Choice, 0, "NONE SHORT STANDARD LONG FULL", 1},
    {"DEC", OptionKind::Integer, 0, nullptr, -1},
    {"FACTORS", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"ADJUSTED", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"EXTENSION", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"PREFACTORS", OptionKind::Object, kTypeSeriesReal, nullptr, 0, {}, "PREFACTOR"},
    {"LEADS", OptionKind::Integer, 0, nullptr, 0, AtLeast(0)},
    {"LAG", OptionKind::Integer, 0, nullptr, 0},
    {"GRADUATE", OptionKind::Switch, 0, nullptr, 1},
    {"LOW", OptionKind::Real, 0, nullptr, 0, {}, "LOWER"},
    {"UPP", OptionKind::Real, 0, nullptr, 0, {}, "UPPER"},
    {"TRADEDAY", OptionKind::Choice, 0, "NONE COMPUTE APPLY SIGNIFICANT PRINT", 1},
    {"TDS", OptionKind::Real, 0, nullptr, 0},
    {"DAY", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"EQU", OptionKind::Object, kTypeEquation, nullptr, 0},
    {"EASTER", OptionKind::Integer, 0, nullptr, 0},
    {"LABORDAY", OptionKind::Integer, 0, nullptr, 0},
    {"THANKSGIVING", OptionKind::Integer, 0, nullptr, 0},
    {"CRI", OptionKind::Real, 0, nullptr, 0, {}, "CRITICAL"},
    {"MUL", OptionKind::Switch, 0, nullptr, 0},
    {"TC", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
};
// Positions are looked up by name at compile time, so rows of the table can be moved or inserted
// without renumbering these constants.
constexpr auto kOptMode = OptionIndex(kX11Options, "MODE");
constexpr auto kOptPrint = OptionIndex(kX11Options, "PRINT");
constexpr auto kOptDec = OptionIndex(kX11Options, "DEC");
constexpr auto kOptFactors = OptionIndex(kX11Options, "FACTORS");
constexpr auto kOptAdjusted = OptionIndex(kX11Options, "ADJUSTED");
constexpr auto kOptExtension = OptionIndex(kX11Options, "EXTENSION");
constexpr auto kOptPrefactors = OptionIndex(kX11Options, "PREFACTORS");
constexpr auto kOptLeads = OptionIndex(kX11Options, "LEADS");
constexpr auto kOptGraduate = OptionIndex(kX11Options, "GRADUATE");
constexpr auto kOptLow = OptionIndex(kX11Options, "LOW");
constexpr auto kOptUpp = OptionIndex(kX11Options, "UPP");
constexpr auto kOptTradeday = OptionIndex(kX11Options, "TRADEDAY");
constexpr auto kOptTds = OptionIndex(kX11Options, "TDS");
constexpr auto kOptEaster = OptionIndex(kX11Options, "EASTER");
constexpr auto kOptLabor = OptionIndex(kX11Options, "LABORDAY");
constexpr auto kOptThanks = OptionIndex(kX11Options, "THANKSGIVING");
constexpr auto kOptCri = OptionIndex(kX11Options, "CRI");
constexpr auto kOptMul = OptionIndex(kX11Options, "MUL");
constexpr auto kOptTc = OptionIndex(kX11Options, "TC");

// Positions of COMPUTE, APPLY and SIGNIFICANT among the TRADEDAY words, counted from 1 with NONE
// first. Reordering those words without changing these numbers would select the wrong treatment.
constexpr int kTradeCompute = 2, kTradeApply = 3, kTradeSignificant = 4;

// Reads entries first..last of a series into o from index at on; error 3102 at a missing value.
void ReadValues(const SERIES* series, Entry first, Entry last, std::vector<double>& o, long at) {
    // The vector is written by plain indexing and is not grown here, so it must already hold at +
    // (last - first + 1) elements. Entries 121 to 132 read with at = 120 fill o[120] to o[131].
    for (Entry t = first; t <= last; ++t, ++at) {
        const double* v = SeriesEntryAddress(series, t);
        // An entry with no address counts as missing, the same as a stored missing value.
        if (!v || !IsValidValue(*v)) RaiseErrorHere(Msg::X11CannotAdjustSeriesWithMissing, static_cast<long>(t));
        o[at] = *v;
    }
}

// The number format of the tables ("%8.2lf"), from DEC or from the range of the data, and
// the format of their totals with the same decimals.
void SetNumberFormats(x11::Run& run, std::int64_t decimals, const SERIES* series, const EntryRange& range) {
    const int width = run.P == 12 ? 8 : 11;
    char format[40];
    // A negative count, the default of DEC, means the decimals are taken from the data instead.
    // DEC=2 gives %8.2lf for monthly data and %11.2lf for quarterly data.
    if (decimals >= 0) {
        std::snprintf(format, sizeof format, "%%%d.%dlf", width, static_cast<int>(decimals));
    } else {
        double lo = 0.0, hi = 0.0;
        bool any = false;
        for (Entry t = range.start; t <= range.end; ++t) {
            const double* v = RangeEntryUsable(range, t) ? SeriesEntryAddress(series, t) : nullptr;
            if (!v || !IsValidValue(*v)) continue;
            // The first valid value seeds both bounds. Without the flag the starting zeros would
            // take part, and data between 100 and 120 would appear to span 0 to 120.
            lo = any ? std::min(lo, *v) : *v;
            hi = any ? std::max(hi, *v) : *v;
            any = true;
        }
        CommonNumberFormatOf(width, format, 4, -hi, hi, lo, -lo);
    }
    run.numberFormat = format;
    // The decimals are recovered from the finished format text: in %8.2lf the digits after the
    // point read as 2, which gives %14.2lf for the totals.
    const char* point = std::strchr(format, '.');
    char total[40];
    if (point)
        std::snprintf(total, sizeof total, "%%14.%dlf", std::atoi(point + 1));
    else
        std::snprintf(total, sizeof total, "%%14lf");
    run.totalFormat = total;
}

// A null target means that this result was not asked for. The values are counted from 0 at
// range.start, so elements beyond the length of the range are not stored.
void StoreResult(SERIES* target, const EntryRange& range, const std::vector<double>& values) {
    if (!target) return;
    EntryRange out;
    out.start = range.start;
    out.end = range.end;
    EntryArray<double> data = PrepareSeriesForWriting(target, out);
    if (data.empty()) AbandonInstruction();
    for (Entry t = range.start; t <= range.end; ++t) data[t] = values[t - range.start];
}

// The order is range, options, calendar, run.Prepare, data, prior factors, logs, passes and
// finally the stores. The output series are looked up after X11Passes, so an error in the options
// or the input data leaves them as they were.
void InstrX11() {
    const InstructionView p;
    SERIES* series = p.SeriesNamed(1, false, "Using");
    if (!series) RaiseErrorHere(Msg::RequiresParameter, p.Usage(), "series");
    EntryRange range;
    p.RangeParameters(2, range);
    // Noted before the range is trimmed, because afterwards a bound filled in from the series
    // could not be told from one the user gave.
    const bool startGiven = range.start != kNotGiven, endGiven = range.end != kNotGiven;
    if (!TrimRangeToSeries(range, series, 0)) AbandonInstruction();
    if (!BuildSmplMask(range, nullptr)) AbandonInstruction();
    CompleteSeriesRange(range, startGiven, endGiven);
    if (!SeriesEnsureRange(series, range, "Using")) AbandonInstruction();

    x11::Run run;
    // MUL, when given, overrides MODE: on is multiplicative, off is additive. Otherwise the choice
    // number is used directly as the mode, so the x11 mode constants must keep the order of the
    // MODE words.
    run.mode = p.OptionGiven(kOptMul) ? (p.Switch(kOptMul) ? x11::kMultiplicative : x11::kAdditive)
                                      : static_cast<int>(std::clamp<std::int64_t>(p.OptionInteger(kOptMode), 1, 4));
    if (run.mode == x11::kPseudoAdditive && p.OptionGiven(kOptPrefactors)) RaiseErrorHere(Msg::OptionsCannotBeUsedTogether, "MODE=PSEUDOADD", "PREFACTORS");
    run.graduate = p.Switch(kOptGraduate);
    run.lower = p.GivenReal(kOptLow, 1.5);
    run.upper = p.GivenReal(kOptUpp, 2.5);
    // The comparison is negated so that a NaN is rejected too.
    if (!(run.lower > 0.0)) RaiseErrorHere(Msg::RealValueNotAllowed, "LOW", run.lower, "positive");
    // The defaults take part in this test, so LOW=3 alone fails against the default UPP of 2.5.
    if (!(run.upper > run.lower)) RaiseErrorHere(Msg::RealValueNotAllowed, "UPP", run.upper, "above LOW");
    run.critical = p.GivenReal(kOptCri, MissingValue);
    run.easter = p.OptionInteger(kOptEaster);
    run.laborDay = p.OptionInteger(kOptLabor);
    run.thanksgiving = p.OptionInteger(kOptThanks);
    if (run.easter < 0 || run.easter > 25) RaiseErrorHere(Msg::RealValueNotAllowed, "EASTER", static_cast<double>(run.easter), "from 0 to 25");
    if (run.laborDay < 0) RaiseErrorHere(Msg::RealValueNotAllowed, "LABORDAY", static_cast<double>(run.laborDay), "0 or more");
    // Negative values are accepted here, unlike for EASTER and LABORDAY, so the bound is on the
    // absolute value.
    if (std::llabs(run.thanksgiving) > 28)
        RaiseErrorHere(Msg::RealValueNotAllowed, "THANKSGIVING", static_cast<double>(run.thanksgiving), "from -28 to 28");
    if (run.laborDay > 28) RaiseErrorHere(Msg::RealValueNotAllowed, "LABORDAY", static_cast<double>(run.laborDay), "at most 28");
    run.tradingSigma = p.GivenReal(kOptTds, 2.5);
    const std::int64_t trade = p.OptionInteger(kOptTradeday);
    run.tradingDay = trade == kTradeCompute || trade == kTradeApply || trade == kTradeSignificant;

    const CalendarInfo& cal = TheWorkspace().calendar;
    if (cal.panelKind != kPanelNone || cal.type != kCalPeriodsPerYear || (cal.frequency != 4 && cal.frequency != 12))
        RaiseErrorHere(Msg::X11NeedsMonthlyOrQuarterlyCalendar);
    if (cal.frequency == 4 && (run.tradingDay || run.easter || run.laborDay || run.thanksgiving)) RaiseErrorHere(Msg::X11BuildsTradingDayAndHoliday);

    const std::int64_t leads = std::max<std::int64_t>(p.OptionInteger(kOptLeads), 0);
    SERIES* extension = p.OptionGiven(kOptExtension) ? p.SeriesOption(kOptExtension, false) : nullptr;
    if (leads > 0 && !extension) RaiseErrorHere(Msg::Needs, "X11 with LEADS", "EXTENSION");
    const long length = static_cast<long>(range.end - range.start + 1);
    const long P = cal.frequency;
    // Five full years are needed, 60 months or 20 quarters, and the leads count towards them: 54
    // months with 6 leads just pass.
    if (length + leads < 5 * P) RaiseErrorHere(Msg::X11NeedsAtLeastEntries, 5 * P, static_cast<long>(length + leads));
    // Must precede ReadValues, which stores into run.O by index and relies on room for length +
    // leads values.
    run.Prepare(cal, range.start, length, static_cast<long>(leads));

    ReadValues(series, range.start, range.end, run.O, 0);
    if (leads > 0) {
        EntryRange ahead;
        ahead.start = range.end + 1;
        ahead.end = range.end + leads;
        if (!SeriesEnsureRange(extension, ahead, "Using")) AbandonInstruction();
        ReadValues(extension, ahead.start, ahead.end, run.O, length);
    }
    // One zero or negative value, leads included, rules out ratios and logs and switches the run
    // to additive. This has to come before the tests of run.mode below: after the switch, prior
    // factors of any sign are accepted and no logs are taken.
    if (run.mode != x11::kAdditive &&
        std::any_of(run.O.begin(), run.O.begin() + run.nw, [](double v) { return !(v > 0.0); })) {
        run.mode = x11::kAdditive;
        ReportWarning(Msg::SeriesHasZeroOrNegativeValues);
    }
    const std::int64_t decimals = p.OptionInteger(kOptDec);
    if (decimals > 10) RaiseErrorHere(Msg::RealValueNotAllowed, "DEC", static_cast<double>(decimals), "at most 10");
    SetNumberFormats(run, decimals, series, range);

    if (SERIES* prior = p.OptionGiven(kOptPrefactors) ? p.SeriesOption(kOptPrefactors, false) : nullptr) {
        EntryRange work;
        // The prior factors must cover the whole working span of run.nw entries from the start of
        // the range, not just the range itself.
        work.start = range.start;
        work.end = range.start + run.nw - 1;
        if (!SeriesEnsureRange(prior, work, "Using")) AbandonInstruction();
        ReadValues(prior, work.start, work.end, run.PF, 0);
        if (run.mode != x11::kAdditive)
            for (long t = 0; t < run.nw; ++t)
                if (!(run.PF[t] > 0.0)) RaiseErrorHere(Msg::RealValueNotAllowed, "PREFACTORS", run.PF[t], "positive");
        run.hasPrior = true;
    }
    run.printLevel = static_cast<int>(std::clamp<std::int64_t>(p.OptionInteger(kOptPrint), 1, 5));
    // The data and the prior factors go to logs together so that they stay on one scale. Both are
    // positive here, thanks to the switch to additive above and the check on PREFACTORS.
    if (run.mode == x11::kLogAdditive)
        for (long t = 0; t < run.nw; ++t) {
            run.O[t] = std::log(run.O[t]);
            if (run.hasPrior) run.PF[t] = std::log(run.PF[t]);
        }
    x11::X11Passes(run);

    // The ADJUSTED option takes precedence over parameter 4. With neither, the null pointer makes
    // StoreResult skip the series.
    SERIES* adjusted = p.OptionGiven(kOptAdjusted) ? p.OutputSeriesOption(kOptAdjusted)
                       : p.ParameterGiven(4)       ? p.SeriesNamed(4, true, "Writing")
                                                   : nullptr;
    SERIES* factors = p.OptionGiven(kOptFactors) ? p.OutputSeriesOption(kOptFactors)
                      : p.ParameterGiven(5)      ? p.SeriesNamed(5, true, "Writing")
                                                 : nullptr;
    StoreResult(adjusted, range, run.SA);
    StoreResult(factors, range, run.CF);
    StoreResult(p.OutputSeriesOption(kOptTc), range, run.TC);
    // Reached only after the stores have succeeded, so a failed run leaves the settings of the
    // previous one in place.
    x11::LastSettings kept;
    kept.graduate = run.graduate;
    kept.lower = run.lower;
    kept.upper = run.upper;
    // COMPUTE turns on run.tradingDay but is not recorded as applied.
    kept.tradingDayApplied = trade == kTradeApply || trade == kTradeSignificant;
    kept.easter = run.easter;
    kept.laborDay = run.laborDay;
    kept.thanksgiving = run.thanksgiving;
    x11::RememberRunSettings(kept);
}

}  // namespace

namespace x11 {
// Returns a copy, so changes made by a caller do not reach the stored settings.
LastSettings LastRunSettings() { return TheSession().stores.Get<LastSettings>(); }

// The session store finds the object by its type, so a new run overwrites the settings of the one
// before.
void RememberRunSettings(const LastSettings& settings) { TheSession().stores.Get<LastSettings>() = settings; }
}  // namespace x11

std::span<const InstructionRecord> X11InstructionRecords() {
    // Static storage keeps the records alive after the return, since the span handed out merely
    // points at them.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("X11", kX11Options, "X11(options) series start end adjusted factors", InstrX11),
    };
    return kRecords;
}
