// Steps that the graph instructions share: reading their text and real options, resolving
// the graph range with its sample mask, and starting the graph page.
#pragma once
#include <cstdint>
#include <vector>

#include "core/entryarray.h"

class GraphRecorder;
class InstructionView;

// An option's text or value, null when not given.
const char* GraphOptionText(const InstructionView& p, int k);
const double* GraphOptionReal(const InstructionView& p, int k);

// The graph range over the series' ranges (any: one of them was not empty) with the SMPL
// option's mask: 510, 511 and 513 as for every range. The mask is by offset from first,
// empty when every entry is kept.
void ResolveGraphRange(const InstructionView& p, int smplOption, bool any, Entry& first, Entry& last,
                       std::vector<std::int32_t>& mask);

// Starts the graph page of an instruction: its size from the WIDTH and HEIGHT options or
// the settings, the title from WINDOW, HEADER or FOOTER, the pane and the inset frame.
GraphRecorder& StartGraphPage(const InstructionView& p, int widthOption, int heightOption, int windowOption,
                              int headerOption, int footerOption);
