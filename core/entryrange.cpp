/*
 * Settles which entries a range covers and which of them are usable. Ends that were not given are
 * filled from series, from the sample in force or from the workspace's default length, and a mask
 * allocated on first need marks excluded entries with 0. The functions that test values or
 * conditions only ever clear mask elements, so their exclusions add up in whatever order they run.
 * Series should trim a range before ApplyRangeDefaults does, since afterwards they can only narrow
 * the ends it filled in. The sample, the default length and CurrentEntry are shared state; the
 * loops that move CurrentEntry restore it on exit.
 */
#include "core/entryrange.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "core/calendar.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/messages_5xx.h"
#include "core/missing.h"
#include "core/state.h"


namespace {

bool IsMarker(Entry e) {
    return e == kNotGiven || e == kEmpty;
}

// Gives ends not given their defaults; false after a returned error.
bool EnsureEnds(EntryRange& range) {
    // Called only when an end is missing, because ApplyRangeDefaults also records the end as the
    // workspace's default length, and a fully given range should not do that from here.
    if (range.start == kNotGiven || range.end == kNotGiven) return ApplyRangeDefaults(range);
    return true;
}

// The marker tests are needed besides the comparison: kEmpty is just a large negative number, so a
// range from kEmpty to 10 would look like 32776 entries.
bool HasEntries(const EntryRange& range) {
    return !IsMarker(range.start) && !IsMarker(range.end) && range.end >= range.start;
}

// Puts CurrentEntry back however the loop that moved it ends.
class CurrentEntryScope {
public:
    CurrentEntryScope() : saved_(CurrentEntry) {}
    ~CurrentEntryScope() { CurrentEntry = saved_; }
    // Not copyable, since a second object would write the saved entry back a second time.
    CurrentEntryScope(const CurrentEntryScope&) = delete;
    CurrentEntryScope& operator=(const CurrentEntryScope&) = delete;

private:
    Entry saved_;
};

const char* LabelOf(const EObject* s) {
    return s ? s->Name() : "(none)";
}

// The entry must lie within the range and the range must hold entries, which callers check with
// HasEntries. AllocRangeMask succeeds without making a mask when an end is a marker, and the write
// below would then have no element to go to.
bool ExcludeEntry(EntryRange& range, Entry e) {
    if (!range.mask.contains(e) && !AllocRangeMask(range)) return false;
    range.mask[e] = 0;
    return true;
}

}  // namespace

void ResetSampleState() {
    TheWorkspace().sample = SmplRangeRecord{};
    TheWorkspace().sampleInForce = 0;
    // With the length unset, the next range that ApplyRangeDefaults resolves supplies it again.
    TheWorkspace().defaultLength = kNotGiven;
}

// Fits ends that were not given to the entries where the series, read at the given lag, has
// values. Called for several series in turn, it leaves their common part: 1 to 100 and then 5 to
// 120 give 5 to 100. Ends that the caller gave stay as they are, except that a series without
// values makes the whole range empty.
bool TrimRangeToSeries(EntryRange& range, const SERIES* series, Entry lag) {
    if (!series || series->freed) {
        RaiseError(Msg::SeriesNotDefined, LabelOf(series), "Using", range.start, range.end);
        return false;
    }
    // A constant does not limit the range, so the ends stay open for other series or the defaults.
    if (series->constant || series->number == kSeriesConstant) return true;
    Entry first, last;
    SeriesDefinedRange(series, first, last);
    if (first == kEmpty) {
        range.start = range.end = kEmpty;
        return true;
    }
    // Once empty, a range stays empty whatever later series hold.
    if (range.start == kEmpty || range.end == kEmpty) return true;
    if (TheWorkspace().sampleInForce) {
        // Under SMPL the ends not given are the sample's, whatever the series holds.
        if (range.start == kNotGiven && TheWorkspace().sample.start != kNotGiven) {
            range.start = TheWorkspace().sample.start;
            range.startDefaulted = true;
        }
        if (range.end == kNotGiven && TheWorkspace().sample.end != kNotGiven) {
            range.end = TheWorkspace().sample.end;
            range.endDefaulted = true;
        }
        return true;
    }
    // Entry t reads the series at t - lag, so its defined range moves up by the lag: 1 to 100 with
    // lag 1 serves entries 2 to 101.
    const Entry lo = AddEntries(first, lag), hi = AddEntries(last, lag);
    if (range.start == kNotGiven) {
        range.start = lo;
        range.startDefaulted = range.resolveAgainstSeries = true;
    } else if (range.startDefaulted) {
        // An end that was filled in earlier may only shrink here; an end that was given has the
        // flag unset and is left alone.
        range.start = std::max(range.start, lo);
    }
    if (range.end == kNotGiven) {
        range.end = hi;
        range.endDefaulted = range.resolveAgainstSeries = true;
    } else if (range.endDefaulted) {
        range.end = std::min(range.end, hi);
    }
    return true;
}

// Start falls back to the sample's start and then to 1; end falls back to the sample's end and
// then to the default length, and it is an error if neither is set. The flags record which ends
// were filled in, and both trimming and the choice of error message depend on them. An end marked
// kEmpty counts as given and passes through.
bool ApplyRangeDefaults(EntryRange& range) {
    const bool smpl = TheWorkspace().sampleInForce != 0;
    if (range.start == kNotGiven) {
        range.start = (smpl && TheWorkspace().sample.start != kNotGiven) ? TheWorkspace().sample.start : 1;
        range.startDefaulted = true;
    }
    if (range.end == kNotGiven) {
        const Entry end = (smpl && TheWorkspace().sample.end != kNotGiven) ? TheWorkspace().sample.end : TheWorkspace().defaultLength.load();
        if (end == kNotGiven) {
            RaiseError(Msg::NoEndCanBeFound);
            return false;
        }
        range.end = end;
        range.endDefaulted = true;
    }
    // The first real end to be resolved becomes the default length for later ranges. The exchange
    // succeeds only while the length is still unset, so a later or concurrent call cannot replace
    // it. An empty marker must not be stored, or later ranges would inherit it.
    if (!IsMarker(range.end)) {
        Entry unset = kNotGiven;
        TheWorkspace().defaultLength.compare_exchange_strong(unset, range.end);
    }
    return true;
}

// Unlike ApplyRangeDefaults it raises no error and records nothing, so end can still be kNotGiven
// afterwards and the caller has to check.
void ApplyRangeDefaultsPair(Entry& start, Entry& end) {
    const bool smpl = TheWorkspace().sampleInForce != 0;
    if (start == kNotGiven) start = (smpl && TheWorkspace().sample.start != kNotGiven) ? TheWorkspace().sample.start : 1;
    if (end == kNotGiven) end = (smpl && TheWorkspace().sample.end != kNotGiven) ? TheWorkspace().sample.end : TheWorkspace().defaultLength.load();
}

bool ApplyComplexRangeDefaults(EntryRange& range, const ComplexSeries* series) {
    if (!series || series->freed) {
        RaiseError(Msg::SeriesNotDefined, LabelOf(series), "Using", range.start, range.end);
        return false;
    }
    // Both bounds at 0 mean nothing has been written, and missing ends then become kEmpty. The
    // sample and the default length play no part for complex series.
    const bool written = series->writtenFirst != 0 || series->writtenLast != 0;
    if (range.start == kNotGiven) {
        range.start = written ? series->writtenFirst : kEmpty;
        range.startDefaulted = true;
    }
    if (range.end == kNotGiven) {
        range.end = written ? series->writtenLast : kEmpty;
        range.endDefaulted = true;
    }
    return true;
}

// Makes the mask cover the whole range and keeps exclusions already made. Returns true without a
// mask when an end is a marker, so success alone does not mean that there is one.
bool AllocRangeMask(EntryRange& range) {
    if (!EnsureEnds(range)) return false;
    if (IsMarker(range.start) || IsMarker(range.end)) return true;
    if (range.end < range.start) {
        RaiseError(Msg::RangeToRunsBackwards, range.start, range.end);
        return false;
    }
    if (range.mask.contains(range.start) && range.mask.contains(range.end)) return true;
    // The new mask spans the old one and the range together. An old mask over 5 to 10 and a range
    // of 1 to 20 give 1 to 20, with 5 to 10 copied and the others set to 1, usable.
    const Entry first = range.mask.empty() ? range.start : std::min(range.start, range.mask.first());
    const Entry last = range.mask.empty() ? range.end : std::max(range.end, range.mask.last());
    EntryArray<std::int32_t> mask = NewTempEntryArray<std::int32_t>(first, last);
    if (mask.empty()) return false;
    for (Entry e = first; e <= last; ++e) {
        const std::int32_t* old = range.mask.at(e);
        mask[e] = old ? *old : 1;
    }
    range.mask = mask;
    return true;
}

// Entries that the mask does not cover count as usable, and so does everything when there is no
// mask.
bool RangeEntryUsable(const EntryRange& range, Entry entry) {
    const std::int32_t* m = range.mask.at(entry);
    return !m || *m != 0;
}

Entry CountRangeEntries(const EntryRange& range) {
    if (!HasEntries(range)) return 0;
    if (range.mask.empty()) return range.end - range.start + 1;
    Entry n = 0;
    for (Entry e = range.start; e <= range.end; ++e) n += RangeEntryUsable(range, e) ? 1 : 0;
    return n;
}

bool ResolveRangeNonEmpty(EntryRange& range) {
    if (!ApplyRangeDefaults(range)) return false;
    if (IsMarker(range.start) || IsMarker(range.end)) {
        // An end taken from series that hold no value: there is no entry to name.
        RaiseError(Msg::RangeHoldsNoUsableEntry);
        return false;
    }
    if (range.end < range.start) {
        // A backwards range is reported as such only when both ends were given. If either was
        // filled in, the caller never wrote that pair of ends, so the message speaks of a range
        // without usable entries.
        if (!range.startDefaulted && !range.endDefaulted)
            RaiseError(Msg::RangeToRunsBackwards, range.start, range.end);
        else
            RaiseError(Msg::RangeStartingAtHoldsNoUsable, range.start);
        return false;
    }
    if (CountRangeEntries(range) == 0) {
        RaiseError(Msg::RangeStartingAtHoldsNoUsable, range.start);
        return false;
    }
    return true;
}

// Without a condition, the skip list of the sample in force applies, if there is one. With a
// condition, an entry stays only when it evaluates to a valid value other than 0.
bool BuildSmplMask(EntryRange& range, const void* code) {
    if (!code) {
        if (TheWorkspace().sampleInForce && TheWorkspace().sample.skipList) return ApplySkipList(range, TheWorkspace().sample.skipList);
        return true;
    }
    if (!EnsureEnds(range)) return false;
    if (!HasEntries(range)) return true;
    if (!AllocRangeMask(range)) return false;
    CurrentEntryScope scope;
    for (Entry t = range.start; t <= range.end; ++t) {
        CurrentEntry = t;
        double v = MissingValue;
        const bool ok = Hooks().evaluate(code, t, &v);
        // A failed evaluation excludes the entry and the loop goes on. Nothing is ever set back to
        // 1, so earlier exclusions hold.
        if (!ok || !IsValidValue(v) || v == 0) range.mask[t] = 0;
    }
    return true;
}

bool MaskMissingEntries(EntryRange& range, const SERIES* series, Entry lag) {
    if (!series || series->freed) {
        RaiseError(Msg::SeriesNotDefined, LabelOf(series), "Using", range.start, range.end);
        return false;
    }
    if (series->constant || series->number == kSeriesConstant) return true;
    if (!EnsureEnds(range)) return false;
    if (!HasEntries(range)) return true;
    // A block in storage that no lag takes across individuals is read directly.
    const Entry first = SubtractEntries(range.start, lag), last = SubtractEntries(range.end, lag);
    // The length check catches a clamp in SubtractEntries that shortened the span. Otherwise
    // block[i] belongs to entry range.start + i: with start 11 and lag 1, block[0] is the value at
    // entry 10.
    const double* block = (lag == 0 || !IsPanel(TheWorkspace().calendar)) && last - first == range.end - range.start
                              ? SeriesStoredBlock(series, first, last)
                              : nullptr;
    if (block) {
        const Entry count = range.end - range.start + 1;
        // Whether any value is invalid, first, in a loop without exits over the upper
        // halves of the values (sign, exponent and the top of the fraction), which
        // vectorises: a value is invalid when its exponent bits are all set.
        std::uint32_t invalid = 0;
        const auto* bytes = reinterpret_cast<const unsigned char*>(block);
        for (Entry i = 0; i < count; ++i) {
            std::uint32_t upper;
            // The upper half sits at byte 4 on little-endian machines and at byte 0 on big-endian
            // ones; memcpy reads it without breaking the aliasing rules.
            std::memcpy(&upper, bytes + i * 8 + (std::endian::native == std::endian::little ? 4 : 0), 4);
            // 1.0 has the upper half 0x3FF00000 and passes; an infinity or NaN has all the bits of
            // 0x7FF00000 set.
            invalid |= (upper & 0x7FF00000u) == 0x7FF00000u ? 1u : 0u;
        }
        for (Entry i = 0; invalid && i < count; ++i)
            if (!IsValidValue(block[i]) && !ExcludeEntry(range, range.start + i)) return false;
        return true;
    }
    for (Entry t = range.start; t <= range.end; ++t)
        if (series->IsMissingAt(t, lag) && !ExcludeEntry(range, t)) return false;
    return true;
}

// Returns the values for start to end in a temporary array, and excludes entries that fail the
// check. The result is empty when there is no code, when the range holds no entries, and on
// failure.
EntryArray<double> EvaluateOverRange(EntryRange& range, const void* code, int check) {
    if (!code) return {};
    if (!EnsureEnds(range)) return {};
    if (!HasEntries(range)) return {};
    EntryArray<double> values = NewTempEntryArray<double>(range.start, range.end);
    if (values.empty()) return {};
    CurrentEntryScope scope;
    for (Entry t = range.start; t <= range.end; ++t) {
        CurrentEntry = t;
        double v = MissingValue;
        const bool ok = Hooks().evaluate(code, t, &v);
        // A failure at the first entry gives up the whole evaluation; a later one only leaves a
        // missing value in its place.
        if (!ok && t == range.start) return {};
        if (!ok) v = MissingValue;
        values[t] = v;
        bool fails = false;
        switch (check) {
        // Validity is tested before the sign, because a comparison with a NaN is false and would
        // let it through. Excluded entries still keep their value in the array.
        case kCheckMissing: fails = !IsValidValue(v); break;
        case kCheckNegative: fails = !IsValidValue(v) || v < 0; break;
        case kCheckNotPositive: fails = !IsValidValue(v) || v <= 0; break;
        default: break;
        }
        if (fails && !ExcludeEntry(range, t)) return {};
    }
    return values;
}

// Writes the excluded entries as a list ending in 0: a positive word is an entry, and a negative
// word extends the run from the word before it through that entry. Excluding 3 and 7 to 9 gives 3,
// 7, -9, 0. The form relies on entries counting from 1. A null result means that nothing is
// excluded or that the allocation failed.
Entry* MaskToSkipList(const EntryRange& range) {
    if (range.mask.empty() || !HasEntries(range)) return nullptr;
    // Only the overlap needs scanning, as entries outside the mask are usable.
    const Entry lo = std::max(range.start, range.mask.first());
    const Entry hi = std::min(range.end, range.mask.last());
    // First pass counts the words, the second writes them.
    std::int64_t words = 0;
    for (int pass = 0; pass < 2; ++pass) {
        Entry* list = nullptr;
        if (pass == 1) {
            if (words == 0) return nullptr;
            // One word more than counted, for the closing 0. Unlike the mask, which comes from the
            // temporary pool, the list is allocated with MemAllocPerm.
            list = static_cast<Entry*>(MemAllocPerm(words + 1, sizeof(Entry)));
            if (!list) return nullptr;
        }
        std::int64_t n = 0;
        for (Entry e = lo; e <= hi; ++e) {
            if (range.mask[e] != 0) continue;
            Entry m = e;
            while (m + 1 <= hi && range.mask[m + 1] == 0) ++m;
            if (list) list[n] = e;
            ++n;
            if (m > e) {
                if (list) list[n] = -m;
                ++n;
            }
            e = m;
        }
        if (list) {
            list[n] = 0;
            return list;
        }
        words = n;
    }
    return nullptr;
}

// Reads the form that MaskToSkipList writes and adds its exclusions to the range's mask, ignoring
// entries outside the range.
bool ApplySkipList(EntryRange& range, const Entry* skipList) {
    if (!skipList) return true;
    if (!EnsureEnds(range)) return false;
    if (!HasEntries(range)) return true;
    Entry previous = 0;
    for (const Entry* p = skipList; *p != 0; ++p) {
        if (*p > 0) {
            if (*p >= range.start && *p <= range.end && !ExcludeEntry(range, *p)) return false;
            // Kept even when the entry lies outside the range, because a run may reach into it:
            // for the range 8 to 20 the words 7, -9 exclude 8 and 9.
            previous = *p;
            continue;
        }
        // The smallest 64-bit value has no positive counterpart, so it is read as a run without an
        // upper end.
        const Entry m = *p == std::numeric_limits<Entry>::min() ? std::numeric_limits<Entry>::max() : -*p;
        const Entry from = std::max(previous + 1, range.start), to = std::min(m, range.end);
        for (Entry e = from; e <= to; ++e)
            if (!ExcludeEntry(range, e)) return false;
        previous = m;
    }
    return true;
}

// Reports an unusable range through RaiseErrorHere instead of a return value. startGiven and
// endGiven say what the caller wrote and only choose the message.
void CompleteSeriesRange(EntryRange& range, bool startGiven, bool endGiven) {
    if (!ApplyRangeDefaults(range)) AbandonInstruction();
    // The start is named only if it was given and is a real entry; otherwise the message names
    // entry 1, so a marker value is not shown.
    if (range.start == kEmpty || range.end == kEmpty)
        RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, startGiven && range.start != kEmpty ? range.start : Entry{1});
    if (range.end < range.start) {
        if (startGiven && endGiven) RaiseErrorHere(Msg::RangeToRunsBackwards, range.start, range.end);
        RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    }
    if (CountRangeEntries(range) <= 0) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
}
