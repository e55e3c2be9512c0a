// The range and dimensions of the panel series instructions (PANEL, PSTATS): the range
// from two parameters trimmed to the series, the SMPL option's mask and the entries where
// the series is unusable masked; the dimensions from GROUP, BLOCK with ORGANIZATION, or
// the panel calendar; and the series' values over the range (missing where masked).
#pragma once
#include "core/entryrange.h"
#include "language/view.h"
#include "regression/grouping.h"

struct PanelRangeSlots {
    CodeOption smpl;
    CodeOption group;
    IntegerOption block;
    ChoiceOption organization;
};

// series may be null (the range then comes from SMPL or the workspace). groupKeys
// receives the GROUP values (empty without the option). Errors 510, 511, 513, 210, 1502.
void PreparePanelRange(const InstructionView& p, int firstRangeParameter, SERIES* series, const PanelRangeSlots& slots,
                       const char* instruction, EntryRange& range, PanelWork& work, EntryArray<double>& groupKeys);
EntryArray<double> PanelSeriesValues(SERIES* series, const EntryRange& range);
