/*
 * Turns an instruction's parameters into a source series, a checked entry range and an output
 * shift, and copies finished work arrays into output series. A caller resolves the job first,
 * computes into a work array indexed by the source's entries, then writes it out, the shift being
 * applied only at that last step. Failures end the instruction instead of returning a status.
 */
#include "tsstats/seriesjob.h"

#include "core/errors.h"
#include "core/messages_4xx.h"
#include "core/series.h"

SeriesJob ResolveSeriesJob(const InstructionView& p, Entry highest, Entry lowest, bool narrow) {
    SeriesJob job;
    job.source = p.SeriesNamed(1, false, "Using");
    if (!job.source) RaiseErrorHere(Msg::RequiresParameter, p.Usage(), "series");
    EntryRange& range = job.range;
    p.RangeParameters(2, range);
    // Noted before the trims below, which may fill in or move the ends; the defaults still need to
    // know what was written.
    const bool startGiven = range.start != kNotGiven, endGiven = range.end != kNotGiven;
    const Entry trimHigh = narrow ? highest : 0, trimLow = narrow ? lowest : 0;
    // One trim for each extreme lag, so that the earliest and the latest read both fall on data.
    if (!TrimRangeToSeries(range, job.source, trimLow) || !TrimRangeToSeries(range, job.source, trimHigh))
        AbandonInstruction();
    if (!BuildSmplMask(range, nullptr)) AbandonInstruction();
    CompleteSeriesRange(range, startGiven, endGiven);
    EntryRange read;
    // With highest 4, lowest -1 and a range of 10 to 50, the reads span 6 to 51.
    read.start = narrow ? AddEntries(range.start, -highest) : range.start;
    read.end = narrow ? AddEntries(range.end, -lowest) : range.end;
    if (!SeriesEnsureRange(job.source, read, "Using")) AbandonInstruction();
    const Entry newStart = p.ParameterGiven(5) ? p.EntryParameter(5) : kNotGiven;
    // A range starting at 10 with new start 1 gives offset -9, so entry 10 lands in entry 1.
    job.offset = newStart != kNotGiven ? newStart - range.start : 0;
    return job;
}

void WriteShifted(SERIES* target, const SeriesJob& job, const EntryArray<double>& work) {
    if (!target) return;
    EntryRange out;
    out.start = job.range.start + job.offset;
    out.end = job.range.end + job.offset;
    EntryArray<double> values = PrepareSeriesForWriting(target, out);
    if (values.empty()) AbandonInstruction();
    for (Entry t = job.range.start; t <= job.range.end; ++t) values[t + job.offset] = work[t];
}

void WriteShiftedMasked(SERIES* target, const EntryRange& range, Entry offset, const EntryArray<double>& work) {
    EntryRange out;
    out.start = range.start + offset;
    out.end = range.end + offset;
    EntryArray<double> values = PrepareSeriesForWriting(target, out);
    if (values.empty()) AbandonInstruction();
    // An entry the mask excludes is not assigned, so it keeps what the prepared series holds
    // there.
    for (Entry t = range.start; t <= range.end; ++t)
        if (RangeEntryUsable(range, t)) values[t + offset] = work[t];
}

// WriteShifted copies entries without looking at the mask, so one the caller never fills is
// written as 0.
EntryArray<double> ZeroedWork(const EntryRange& range) {
    EntryArray<double> work = NewTempEntryArray<double>(range.start, range.end);
    for (Entry t = range.start; t <= range.end; ++t) work[t] = 0.0;
    return work;
}
