#include "tsstats/statcommon.h"

#include <string>

#include "core/errors.h"
#include "core/messages_5xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/seriestable.h"

namespace tsstats {

void ResolveStatRange(EntryRange& range, ExpressionCode* smpl, Entry givenStart, bool endGiven) {
    if (range.start == kEmpty || range.end == kEmpty)
        RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, givenStart != kNotGiven ? givenStart : Entry{1});
    if (!BuildSmplMask(range, smpl)) AbandonInstruction();
    if (!ApplyRangeDefaults(range)) AbandonInstruction();
    if (range.end < range.start) {
        if (givenStart != kNotGiven && endGiven) RaiseErrorHere(Msg::RangeToRunsBackwards, range.start, range.end);
        RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    }
    if (CountRangeEntries(range) <= 0) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
}

EntryRange SeriesStatRange(const InstructionView& p, int first, std::initializer_list<SERIES*> series,
                           ExpressionCode* smpl) {
    EntryRange range;
    p.RangeParameters(first, range);
    const Entry givenStart = range.start;
    const bool endGiven = range.end != kNotGiven;
    for (SERIES* s : series)
        if (!TrimRangeToSeries(range, s, 0)) AbandonInstruction();
    ResolveStatRange(range, smpl, givenStart, endGiven);
    for (SERIES* s : series)
        if (!SeriesEnsureRange(s, range, "Using")) AbandonInstruction();
    return range;
}

EntryArray<double> SeriesValues(const SERIES* series, Entry first, Entry last) {
    EntryArray<double> out = NewTempEntryArray<double>(first, last);
    for (Entry t = first; t <= last; ++t) {
        const double* v = series->IsMissingAt(t, 0) ? nullptr : SeriesEntryAddress(series, t);
        out[t] = v && IsValidValue(*v) ? *v : MissingValue;
    }
    return out;
}

const char* SeriesLabel(const SERIES* series, char* buffer, std::size_t capacity) {
    return series->LabelText(buffer, capacity);
}

}  // namespace tsstats
