// What the instructions that turn one series into others over a range share: the source
// (parameter 1), the range (parameters 2 and 3, narrowed to the entries whose reads reach
// into the source's data, with the SMPL mask and the defaults), the new start of the
// outputs (parameter 5), and the copy of a work array into an output shifted to it.
#pragma once
#include "core/entryarray.h"
#include "core/entryrange.h"
#include "language/view.h"

class SERIES;

struct SeriesJob {
    SERIES* source = nullptr;
    EntryRange range;
    Entry offset = 0;  // new start - start
};

// Output entry t reads the source from t - highest to t - lowest; with narrow the range is
// trimmed to where those reads have data, else the source must only cover the range.
// Errors 403 (no source), 510 and 511 (empty or reversed ranges), and the series errors
// of SeriesEnsureRange.
SeriesJob ResolveSeriesJob(const InstructionView& p, Entry highest, Entry lowest, bool narrow);

// Copies work[start..end] into the series from entry start + offset on.
void WriteShifted(SERIES* target, const SeriesJob& job, const EntryArray<double>& work);

// The same, only at the entries the range's mask allows.
void WriteShiftedMasked(SERIES* target, const EntryRange& range, Entry offset, const EntryArray<double>& work);

// A work array over the job's range, zeroed.
EntryArray<double> ZeroedWork(const EntryRange& range);
