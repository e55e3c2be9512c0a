/*
 * Settles the entry range of a statistics instruction and copies series values into plain arrays.
 * The range is read, trimmed to every series in turn, resolved with mask and defaults, and only
 * then checked against each series. The value copy has a fast path for series held in storage and
 * an entry-by-entry path for the rest; both give missing values the same mark.
 */
#include "tsstats/statcommon.h"

#include <algorithm>
#include <string>

#include "core/errors.h"
#include "core/messages_5xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/seriestable.h"

namespace tsstats {

void ResolveStatRange(EntryRange& range, ExpressionCode* smpl, Entry givenStart, bool endGiven) {
    // Tested before the defaults are applied. No start is left to report, so the message names the
    // one written, or entry 1.
    if (range.start == kEmpty || range.end == kEmpty)
        RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, givenStart != kNotGiven ? givenStart : Entry{1});
    if (!BuildSmplMask(range, smpl)) AbandonInstruction();
    if (!ApplyRangeDefaults(range)) AbandonInstruction();
    if (range.end < range.start) {
        // A start of 20 with a written end of 10 is the user's reversal; if that end came from
        // trimming or defaults, the range merely holds nothing usable.
        if (givenStart != kNotGiven && endGiven) RaiseErrorHere(Msg::RangeToRunsBackwards, range.start, range.end);
        RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    }
    if (CountRangeEntries(range) <= 0) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
}

EntryRange SeriesStatRange(const InstructionView& p, int first, std::initializer_list<SERIES*> series,
                           ExpressionCode* smpl) {
    EntryRange range;
    p.RangeParameters(first, range);
    // Kept before the loop, since trimming can move the start and a message should name the one
    // the user wrote.
    const Entry givenStart = range.start;
    const bool endGiven = range.end != kNotGiven;
    for (SERIES* s : series)
        if (!TrimRangeToSeries(range, s, 0)) AbandonInstruction();
    ResolveStatRange(range, smpl, givenStart, endGiven);
    // A second pass, because the mask and defaults may have changed the ends since the trims.
    for (SERIES* s : series)
        if (!SeriesEnsureRange(s, range, "Using")) AbandonInstruction();
    return range;
}

EntryArray<double> SeriesValues(const SERIES* series, Entry first, Entry last) {
    EntryArray<double> out = NewTempEntryArray<double>(first, last);
    // A series held in its own storage: the written entries in one loop, missing before
    // and after them.
    if (!series->constant && series->number != kSeriesConstant && !series->elementCallback && !series->freed &&
        !PanelLagGuard && series->HasWritten()) {
        const EntryArray<double>& storage = series->Storage();
        const Entry from = std::max(first, series->writtenFirst), to = std::min(last, series->writtenLast);
        // The loop below walks raw pointers, so both ends of the overlap must lie in storage. An
        // empty overlap needs no storage and becomes all missing.
        if (from > to || (storage.contains(from) && storage.contains(to))) {
            // For entries 1 to 10 with 3 to 8 written, this fills 1 and 2, and the last loop 9 and
            // 10. The cap at last + 1 stops it inside the array when the written part begins
            // later.
            for (Entry t = first; t < std::min(from, last + 1); ++t) out[t] = MissingValue;
            if (from <= to) {
                const double* v = storage.at(from);
                double* o = out.at(from);
                for (Entry k = 0; k <= to - from; ++k) o[k] = IsValidValue(v[k]) ? v[k] : MissingValue;
            }
            for (Entry t = std::max(to + 1, first); t <= last; ++t) out[t] = MissingValue;
            return out;
        }
    }
    for (Entry t = first; t <= last; ++t) {
        // The missing test comes first, so an address is asked for only where the series reports a
        // value; a null address also counts as missing.
        const double* v = series->IsMissingAt(t, 0) ? nullptr : SeriesEntryAddress(series, t);
        out[t] = v && IsValidValue(*v) ? *v : MissingValue;
    }
    return out;
}

const char* SeriesLabel(const SERIES* series, char* buffer, std::size_t capacity) {
    return series->LabelText(buffer, capacity);
}

}  // namespace tsstats
