/*
 * Narrows the instruction's range step by step, abandoning the instruction at the first step that
 * fails, and derives the panel dimensions from what remains; PanelSeriesValues then copies a
 * series over such a range.
 */
#include "regression/panelrange.h"

#include "core/errors.h"
#include "core/messages_5xx.h"
#include "core/missing.h"
#include "core/series.h"

void PreparePanelRange(const InstructionView& p, int firstRangeParameter, SERIES* series, const PanelRangeSlots& slots,
                       const char* instruction, EntryRange& range, PanelWork& work, EntryArray<double>& groupKeys) {
    p.RangeParameters(firstRangeParameter, range);
    if (series && !TrimRangeToSeries(range, series, 0)) AbandonInstruction();
    if (!ResolveRangeNonEmpty(range)) AbandonInstruction();
    if (!BuildSmplMask(range, p.GivenCode(slots.smpl))) AbandonInstruction();
    if (series && !MaskMissingEntries(range, series, 0)) AbandonInstruction();
    // Evaluated after the SMPL and missing-value masks are in place, so it sees the reduced range.
    if (p.OptionGiven(slots.group)) groupKeys = EvaluateOverRange(range, p.OptionCode(slots.group), kCheckMissing);
    // Any choice other than 2 is taken as organised by individuals.
    const int organise = p.OptionInteger(slots.organization) == 2 ? kOrganiseTime : kOrganiseIndividuals;
    if (!SetupPanelDimensions(range, work, groupKeys, {}, p.OptionInteger(slots.block), p.OptionGiven(slots.block),
                              organise, instruction))
        AbandonInstruction();
    if (CountRangeEntries(range) <= 0) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
}

EntryArray<double> PanelSeriesValues(SERIES* series, const EntryRange& range) {
    EntryArray<double> y = NewTempEntryArray<double>(range.start, range.end);
    for (Entry t = range.start; t <= range.end; ++t) {
        // A null address gives a missing value, just as a masked entry does.
        const double* v = RangeEntryUsable(range, t) ? SeriesEntryAddress(series, t) : nullptr;
        y[t] = v ? *v : MissingValue;
    }
    return y;
}
