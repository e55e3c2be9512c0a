// Steps that the graph instructions share: reading their text and real options, resolving
// the graph range with its sample mask, and starting the graph page.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/entryarray.h"
#include "core/entryrange.h"
#include "graphics/compose.h"
#include "graphics/transform.h"
#include "language/instable.h"

class GraphRecorder;
class InstructionView;
class SERIES;

// The maps and range of the latest graph's main block, for texts placed at its values.
struct GraphMainBlockState {
    bool valid = false;
    bool xy = false;
    AxisMap map, xMap;
    Entry first = 0, last = -1;
};
// The main block of the last graph, the session's (core/state.h).
GraphMainBlockState& GraphMainBlock();

// The series of supplementary card i (fields: series, start, end, style), its range
// narrowed to the series and its storage made to cover it; 511 for a range given
// backwards. The graph range (first, last; any once one series was not empty) widens to it.
struct GraphCardSeries {
    GraphSeriesRecord record;
    int style = 0;  // 0 when the card gives none
    std::string label;
};
GraphCardSeries ReadGraphSeriesCard(int card, Entry& first, Entry& last, bool& any);
// The same for a series over the given range (ends may be not given); 506 for no series.
GraphCardSeries GraphSeriesOver(SERIES* series, EntryRange range, Entry& first, Entry& last, bool& any);

// An option's text or value, null when not given.
const char* GraphOptionText(const InstructionView& p, TextOption k);
const double* GraphOptionReal(const InstructionView& p, RealOption k);

// The graph range over the series' ranges (any: one of them was not empty) with the SMPL
// option's mask: 510, 511 and 513 as for every range. The mask is by offset from first,
// empty when every entry is kept.
void ResolveGraphRange(const InstructionView& p, CodeOption smplOption, bool any, Entry& first, Entry& last,
                       std::vector<std::int32_t>& mask);

// Starts the graph of an instruction: inside the open multi-pane page (back to the page's
// frame), else on a new page of the size of the WIDTH and HEIGHT options or the settings,
// titled by WINDOW, HEADER or FOOTER; then the next pane (row and column above 0 choose
// it) and the inset frame.
GraphRecorder& StartGraphPage(const InstructionView& p, RealOption widthOption, RealOption heightOption,
                              TextOption windowOption, TextOption headerOption, TextOption footerOption, std::int64_t row,
                              std::int64_t column);
// Ends the graph of an instruction: the page is finished unless a multi-pane page is open.
void EndGraphInstruction();
