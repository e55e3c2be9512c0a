// UNITS and ZEROS fill a series with 1 or 0 over a range; SEASONAL makes a seasonal dummy.
// Entries that the SMPL skip list drops keep what they held.
#include <cstdint>

#include "core/calendar.h"
#include "core/entryrange.h"
#include "core/errors.h"
#include "core/messages_4xx.h"
#include "core/messages_12xx.h"
#include "core/messages_15xx.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "instructions/registration.h"
#include "language/instable.h"
#include "language/view.h"

namespace {

constexpr OptionDescriptor kSeasonalOptions[] = {
    {"CENTERED", OptionKind::Switch, 0, nullptr, 0},
    {"SPAN", OptionKind::Integer, 0, nullptr, 0},
    {"PERIOD", OptionKind::Integer, 0, nullptr, 0},
};
constexpr auto kOptCentered = OptionIndex(kSeasonalOptions, "CENTERED");
constexpr auto kOptSpan = OptionIndex(kSeasonalOptions, "SPAN");
constexpr auto kOptPeriod = OptionIndex(kSeasonalOptions, "PERIOD");

// The series of parameter 1: a series, or a new name that becomes one.
SERIES* TargetSeries(const InstructionView& p) {
    // An existing real series is taken as it is; only a label-type parameter goes on to the
    // identifier lookup, and anything else ends in BadInput, which is relied on not to return
    // because no value follows it.
    if (SERIES* s = p.RealSeriesParameter(1)) return s;
    if (p.ParameterType(1) == kTypeLabel)
        if (SERIES* s = LookupIdentifier(p.ParameterWord(1).c_str())) return s;
    p.BadInput();
}

// The values over the range, with the SMPL skip list as its mask; empty (after warning
// 403) when the series cannot be written.
EntryArray<double> PrepareRange(SERIES* series, EntryRange& range, const char* instruction) {
    // Open bounds are settled first, because both the preparation of the series and the mask work
    // on the final range.
    ApplyRangeDefaults(range);
    EntryArray<double> data = PrepareSeriesForWriting(series, range);
    if (!data) {
        ReportWarning(Msg::RequiresParameter, instruction, "series");
        return data;
    }
    // With no expression passed, only the skip list in force can drop entries.
    BuildSmplMask(range, nullptr);
    return data;
}

// Shared by UNITS and ZEROS, which differ only in the value and in the name shown in the warning.
// Both bounds are inclusive, and a range whose end lies before its start writes nothing.
void FillConstant(double value, const char* instruction) {
    const InstructionView p;
    SERIES* series = TargetSeries(p);
    EntryRange range;
    p.RangeParameters(2, range);
    EntryArray<double> data = PrepareRange(series, range, instruction);
    if (!data) return;
    for (Entry e = range.start; e <= range.end; ++e)
        if (RangeEntryUsable(range, e)) data[e] = value;
}

void InstrUnits() { FillConstant(1.0, "UNITS"); }
void InstrZeros() { FillConstant(0.0, "ZEROS"); }

void InstrSeasonal() {
    const InstructionView p;
    SERIES* series = TargetSeries(p);
    EntryRange range;
    p.RangeParameters(2, range);
    const CalendarInfo& c = TheWorkspace().calendar;
    std::int64_t span = 0;
    // The SPAN option wins over parameter 4; with neither, the calendar's frequency is the span,
    // and a calendar of another type brings a warning but does not stop the instruction.
    if (p.OptionGiven(kOptSpan) || p.ParameterGiven(4)) {
        span = p.OptionGiven(kOptSpan) ? p.OptionInteger(kOptSpan) : p.ParameterInteger(4);
        if (span < 1) RaiseErrorHere(Msg::OutsideBounds, "seasonal", static_cast<long>(span), 2L, 32767L);
    } else {
        if (c.type != kCalPeriodsPerYear) ReportWarning(Msg::CalendarNotOneOfPeriodsYear);
        span = CalendarFrequency(c);
    }
    // Without a period the dummy falls on the last entry of each cycle: a span of 4 gives 1 at
    // entries 4, 8, 12.
    std::int64_t offset = span;
    if (p.OptionGiven(kOptPeriod)) {
        offset = p.OptionInteger(kOptPeriod);
        // PERIOD counts calendar periods, so it is turned into an entry position: with data
        // starting in period 3, PERIOD=1 and span 4, the offset becomes -1. Parameter 5 is already
        // a position and gets no such shift.
        if (c.type == kCalPeriodsPerYear) offset = offset - c.startPeriod + 1;
    } else if (p.ParameterGiven(5)) {
        offset = p.ParameterInteger(5);
    }
    --offset;
    const bool panel = IsPanel(c) && c.entriesPerIndividual > 0;
    if (panel) offset %= c.entriesPerIndividual;
    // With only the series given, a whole cycle more is filled after the default range.
    const bool onlySeries = p.ParameterCount() <= 1;
    if (!panel && onlySeries) {
        // The end must be known before it can be extended: an end of 100 with span 4 becomes 103.
        ApplyRangeDefaults(range);
        range.end += span - 1;
    }
    EntryArray<double> data = PrepareRange(series, range, "SEASONAL");
    if (!data) return;
    // The second remainder brings a negative offset into 0..span-1: -2 with span 4 gives 2, so the
    // ones fall on entries 3, 7, 11.
    const std::int64_t g = ((offset % span) + span) % span;
    // Subtracting 1/span makes each full cycle sum to zero: for span 4 the values are 0.75 and
    // three times -0.25.
    const double centre = p.Switch(kOptCentered) ? 1.0 / static_cast<double>(span) : 0.0;
    for (Entry e = range.start; e <= range.end; ++e) {
        if (!RangeEntryUsable(range, e)) continue;
        // In a panel the count restarts at 1 for each individual: with 10 entries each, entry 11
        // counts as 1.
        const std::int64_t o = panel ? (e - 1) % c.entriesPerIndividual + 1 : e;
        const std::int64_t k = o - g - 1;
        data[e] = ((k % span) == 0 ? 1.0 : 0.0) - centre;
    }
}

}  // namespace

std::span<const InstructionRecord> DummyInstructionRecords() {
    // Static storage keeps the records alive behind the returned span.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("UNITS", "UNITS series start end", InstrUnits),
        MakeInstructionRecord("ZEROS", "ZEROS series start end", InstrZeros),
        MakeInstructionRecord("SEASONAL", kSeasonalOptions, "SEASONAL(CENTERED,SPAN=n,PERIOD=p) series start end span period",
                              InstrSeasonal),
    };
    return kRecords;
}
