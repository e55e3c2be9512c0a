/*
 * Takes a graph instruction from its cards and options to an open page and closes it again. Each
 * series read widens one graph range, held by the caller in first, last and any; ResolveGraphRange
 * then applies the sample option, so it belongs after the last series. StartGraphPage moves to a
 * pane of the page still open or begins a new page, and EndGraphInstruction finishes the page or
 * leaves it open for the next instruction.
 */
#include "graphics/graph_instruction.h"

#include <algorithm>

#include "core/entryrange.h"
#include "core/series.h"
#include "language/cards.h"
#include "core/errors.h"
#include "core/messages_5xx.h"
#include "core/state.h"
#include "eval/fn_objects.h"
#include "graphics/graph_page.h"
#include "graphics/picture_code.h"
#include "graphics/transform.h"
#include "language/view.h"

GraphMainBlockState& GraphMainBlock() {
    return TheSession().stores.Get<GraphMainBlockState>();
}

GraphCardSeries ReadGraphSeriesCard(int card, Entry& first, Entry& last, bool& any) {
    const TypeCode templ[] = {kTypeSeriesReal, kTypeInteger, kTypeInteger, kTypeInteger, 0};
    Word values[4] = {};
    TypeCode types[4] = {};
    ReadSupplementaryCardEntry(card, templ, values, types);
    SERIES* series = reinterpret_cast<SERIES*>(values[0]);
    EntryRange range;
    if (types[1]) range.start = values[1];
    if (types[2]) range.end = values[2];
    // Only the ends as written on the card are compared, before GraphSeriesOver trims them, so a
    // range that trimming leaves empty does not raise this error.
    if (types[1] && types[2] && range.start > range.end) RaiseError(Msg::RangeToRunsBackwards, range.start, range.end);
    GraphCardSeries out = GraphSeriesOver(series, range, first, last, any);
    out.style = types[3] ? static_cast<int>(values[3]) : 0;
    return out;
}

GraphCardSeries GraphSeriesOver(SERIES* series, EntryRange range, Entry& first, Entry& last, bool& any) {
    GraphCardSeries out;
    TrimRangeToSeries(range, series, 0);
    char label[64];
    out.label = series ? series->LabelText(label, sizeof label) : "";
    out.record.series = series;
    // Returning here leaves first, last and any untouched, so a series with nothing to show does
    // not widen the graph range.
    if (range.start == kNotGiven || range.end == kNotGiven || range.start > range.end) return out;
    SeriesEnsureRange(series, range, "Using");
    out.record.first = range.start;
    out.record.last = range.end;
    // Until any is set, the old first and last are ignored. Series over 5 to 20 and then 1 to 10
    // give 1 to 20.
    first = any ? std::min(first, range.start) : range.start;
    last = any ? std::max(last, range.end) : range.end;
    any = true;
    return out;
}

const char* GraphOptionText(const InstructionView& p, TextOption k) {
    return p.OptionGiven(k) ? p.OptionText(k) : nullptr;
}
const double* GraphOptionReal(const InstructionView& p, RealOption k) {
    return p.OptionGiven(k) ? p.OptionReal(k) : nullptr;
}

void ResolveGraphRange(const InstructionView& p, CodeOption smplOption, bool any, Entry& first, Entry& last,
                       std::vector<std::int32_t>& mask) {
    EntryRange range;
    if (any) range.start = first, range.end = last;
    BuildSmplMask(range, p.GivenCode(smplOption));
    ResolveRangeNonEmpty(range);
    if (!any) RaiseError(Msg::RangeStartingAtHoldsNoUsable, range.start);
    first = range.start;
    last = range.end;
    mask.clear();
    if (range.mask) {
        mask.resize(static_cast<std::size_t>(last - first + 1), 1);
        // With first 5 and last 8 the mask has four elements, and entry 7 is at index 2.
        for (Entry t = first; t <= last; ++t) mask[static_cast<std::size_t>(t - first)] = RangeEntryUsable(range, t) ? 1 : 0;
    }
}

GraphRecorder& StartGraphPage(const InstructionView& p, RealOption widthOption, RealOption heightOption,
                              TextOption windowOption, TextOption headerOption, TextOption footerOption, std::int64_t row,
                              std::int64_t column) {
    if (GraphRecorder* page = CurrentGraphPage()) {
        // On an open page the size and title options are not read; they count only for the
        // instruction that starts the page.
        page->EmitByte(kOpPop);
        page->EmitNextPane(row, column);
        EmitInsetFrame(*page);
        return *page;
    }
    const auto& settings = GraphSettings();
    const double* wid = GraphOptionReal(p, widthOption);
    const double* hei = GraphOptionReal(p, heightOption);
    const char* title = GraphOptionText(p, windowOption);
    if (!title) title = GraphOptionText(p, headerOption);
    if (!title) title = GraphOptionText(p, footerOption);
    // The settings are divided by 720 and the options are not: a setting of 7200 gives 10.0, the
    // same as an option of 10.
    GraphRecorder& r = NewGraphPage(wid ? *wid : settings[9] / 720.0, hei ? *hei : settings[10] / 720.0,
                                    static_cast<int>(settings[11]), title ? title : "");
    r.EmitNextPane(row, column);
    EmitInsetFrame(r);
    return r;
}

void EndGraphInstruction() {
    GraphRecorder* page = CurrentGraphPage();
    if (page && page->PaneLevel() < 0) FinishGraph();
}
