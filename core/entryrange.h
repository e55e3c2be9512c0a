// Entry ranges: the entries an instruction works over, their defaults, masks of excluded
// entries, skip lists, and evaluation of compiled code over a range.
//
// An instruction resolves its range in steps: ends from its parameters (kNotGiven when
// absent); TrimRangeToSeries for each series and lag; the SMPL mask (BuildSmplMask);
// MaskMissingEntries for each series and lag; SPREAD and WEIGHT values; ApplyRangeDefaults;
// and finally ResolveRangeNonEmpty's errors for empty and reversed ranges.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/entryarray.h"
#include "core/series.h"

struct EntryRange {
    Entry start = kNotGiven;
    Entry end = kNotGiven;
    // Excluded entries have 0; no mask means every entry is usable. Entries outside the
    // mask's own span count as usable.
    EntryArray<std::int32_t> mask;
    EntryArray<double> spread;   // rows are divided by the square root of these
    EntryArray<double> weight;   // also the weights of log-likelihood terms
    bool resolveAgainstSeries = false;  // an end was taken from a series
    bool startDefaulted = false;
    bool endDefaulted = false;
};

// The default range set by SMPL, with its skip list (permanent, zero-terminated; null when
// nothing is excluded) and two further words.
struct SmplRangeRecord {
    Entry start = kNotGiven;
    Entry end = kNotGiven;
    Entry* skipList = nullptr;
    std::int64_t extra[2] = {0, 0};
};
// The workspace keeps the record, whether it is in force, and the workspace length (also
// the default length; kNotGiven while unset): TheWorkspace().sample, sampleInForce and
// defaultLength (core/state.h).

// Clears the SMPL range, its flag and the default length (part of the workspace reset). The
// skip list is dropped, not freed: the reset frees all unlocked permanent memory.
void ResetSampleState();

// Narrows the range to the entries where the series at t - lag can be used. Ends not given
// take the series' valid range shifted by the lag, or the SMPL range's ends while SMPL is in
// force (those are not narrowed further); ends taken from series move inward to max(start, first + lag) and min(end, last + lag), so the result of
// several calls does not depend on their order. A series without data empties the range;
// the constant series leaves it as it is. Error 506 for a null or freed series.
bool TrimRangeToSeries(EntryRange& range, const SERIES* series, Entry lag);
// A start not given takes the SMPL start (1 without SMPL), an end not given the SMPL end
// (the default length without SMPL). Error 513 when no end results. The first end resolved
// becomes the default length when none is set. Records which ends were defaulted.
bool ApplyRangeDefaults(EntryRange& range);
// The same for a bare pair of ends, without errors (an end that cannot be found stays
// kNotGiven).
void ApplyRangeDefaultsPair(Entry& start, Entry& end);
// Ends not given take the complex series' written range. Error 506 for a null or freed series.
bool ApplyComplexRangeDefaults(EntryRange& range, const ComplexSeries* series);

// Gives the range a temporary mask over its entries, all set (kept and widened when it has
// one). Error 511 for a reversed range.
bool AllocRangeMask(EntryRange& range);
bool RangeEntryUsable(const EntryRange& range, Entry entry);
// The usable entries: end - start + 1 without a mask, else those whose mask is set.
Entry CountRangeEntries(const EntryRange& range);

// Defaults for the ends, then error 510 for an empty range or one with no usable entry
// (naming the given start, else entry 1), 511 for a reversed one whose ends were both given.
void CompleteSeriesRange(EntryRange& range, bool startGiven, bool endGiven);
// ApplyRangeDefaults, then 511 (start, end) for a reversed range whose ends were both given,
// and 510 (start) for an empty one or one without a usable entry.
bool ResolveRangeNonEmpty(EntryRange& range);

// With code: evaluates it at every entry of the range (CurrentEntry set, then restored) and
// clears the mask where the value is 0, missing or not given. Without code: applies the SMPL
// skip list when SMPL is in force and has one, else leaves the mask as it is.
bool BuildSmplMask(EntryRange& range, const void* code);
// Clears the mask where the series at t - lag is missing, outside its data or (panel) in
// another individual. Error 506 for a null or freed series.
bool MaskMissingEntries(EntryRange& range, const SERIES* series, Entry lag);
// Check kinds of EvaluateOverRange.
inline constexpr int kCheckNone = 0;
inline constexpr int kCheckMissing = 1;
inline constexpr int kCheckNegative = 2;     // missing or negative
inline constexpr int kCheckNotPositive = 3;  // missing or not positive
// The values of compiled code at every entry of the range, in a temporary array; the
// check kind clears the mask where a value fails. Empty when there is no code, or when the
// evaluation at the range start yields no value. CurrentEntry is restored afterwards.
EntryArray<double> EvaluateOverRange(EntryRange& range, const void* code, int check);

// The entries whose mask is 0, as a permanent zero-terminated skip list: +e one entry,
// +e followed by -m the run e..m. Null when no entry is excluded.
Entry* MaskToSkipList(const EntryRange& range);
// Clears the mask at the entries of a skip list that lie in the range, creating the mask
// (all set) when needed.
bool ApplySkipList(EntryRange& range, const Entry* skipList);
