#include "graphics/graph_instruction.h"

#include "core/entryrange.h"
#include "core/errors.h"
#include "eval/fn_objects.h"
#include "graphics/graph_page.h"
#include "graphics/picture_code.h"
#include "graphics/transform.h"
#include "language/view.h"

GraphMainBlockState GraphMainBlock;

const char* GraphOptionText(const InstructionView& p, int k) { return p.OptionGiven(k) ? p.OptionText(k) : nullptr; }
const double* GraphOptionReal(const InstructionView& p, int k) { return p.OptionGiven(k) ? p.OptionReal(k) : nullptr; }

void ResolveGraphRange(const InstructionView& p, int smplOption, bool any, Entry& first, Entry& last,
                       std::vector<std::int32_t>& mask) {
    EntryRange range;
    if (any) range.start = first, range.end = last;
    BuildSmplMask(range, p.OptionGiven(smplOption) ? p.OptionCode(smplOption) : nullptr);
    ResolveRangeNonEmpty(range);
    if (!any) RaiseError(510, range.start);
    first = range.start;
    last = range.end;
    mask.clear();
    if (range.mask) {
        mask.resize(static_cast<std::size_t>(last - first + 1), 1);
        for (Entry t = first; t <= last; ++t) mask[static_cast<std::size_t>(t - first)] = RangeEntryUsable(range, t) ? 1 : 0;
    }
}

GraphRecorder& StartGraphPage(const InstructionView& p, int widthOption, int heightOption, int windowOption,
                              int headerOption, int footerOption, std::int64_t row, std::int64_t column) {
    if (GraphRecorder* page = CurrentGraphPage()) {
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
