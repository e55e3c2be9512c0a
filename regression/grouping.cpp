/*
 * Sorts entries into groups, either by the values of a key series or by arithmetic on the entry
 * number, and lets a caller find an entry's group or walk through a group. Key groups live in an
 * index of records in ascending key order, searched through GROUPSEARCH. The grouping classes and
 * the PanelWork callbacks offer the same three steps: group of an entry, first entry, next entry.
 * Some walks keep their position in the shared object, so the first-entry call must precede the
 * next-entry calls, and overlapping walks can disturb each other.
 */
#include "regression/grouping.h"

#include "core/calendar.h"
#include "core/errors.h"
#include "core/messages_2xx.h"
#include "core/messages_15xx.h"
#include "core/missing.h"
#include "core/state.h"

GroupIndex* NewGroupIndex() { return EMemoryHandleCreate(kPoolCurrentTemp, sizeof(GroupRecord), 1); }

namespace {

// Inserting can move the records, so the pointer is fetched again for the result and callers must
// drop any they held before.
GroupRecord* InsertRecord(GroupIndex* index, std::int64_t at, const GroupRecord& record) {
    const std::int64_t n = index->Count();
    if (at >= n) {
        index->AppendBytes(&record, sizeof record);
    } else {
        index->OpenGap(at);
        GroupRecords(index)[at] = record;
    }
    return GroupRecords(index) + at;
}

inline bool MaskSet(const EntryRange& range, Entry t) {
    const std::int32_t* m = range.mask.at(t);
    // An entry with no mask value counts as included.
    return !m || *m != 0;
}

// Adds one entry with key v to the index (the shared insertion of the index builders).
struct IndexBuilder {
    GroupIndex* index = NewGroupIndex();
    // Position of the record last touched, so a run of equal keys is counted without a search.
    std::int64_t lastHit = -1;
    double largest = 0.0;
    // Entries must come in ascending order, because last is simply overwritten. Keys 2, 1, 2 at
    // entries 1 to 3 give key 1 with count 1 and span 2 to 2, then key 2 with count 2 and span 1
    // to 3.
    void Add(double v, Entry t) {
        GroupRecord fresh{v, 1, 0, t, t, nullptr};
        const std::int64_t n = index->Count();
        if (n == 0) {
            InsertRecord(index, 0, fresh);
            lastHit = 0;
            largest = v;
            return;
        }
        GroupRecord* r = GroupRecords(index);
        if (lastHit >= 0 && r[lastHit].key == v) {
            ++r[lastHit].count;
            r[lastHit].last = t;
            return;
        }
        // A new largest key belongs at the end, so ascending data never need the scan below.
        if (v > largest) {
            InsertRecord(index, n, fresh);
            lastHit = n;
            largest = v;
            return;
        }
        for (std::int64_t i = 0; i < n; ++i) {
            if (r[i].key == v) {
                ++r[i].count;
                r[i].last = t;
                lastHit = i;
                return;
            }
            if (r[i].key > v) {
                InsertRecord(index, i, fresh);
                lastHit = i;
                return;
            }
        }
    }
};

}  // namespace

GroupIndex* BuildGroupIndex(const EntryArray<double>& keys, const EntryRange& range) {
    IndexBuilder b;
    if (range.start == kNotGiven || range.end == kNotGiven) return b.index;
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!MaskSet(range, t)) continue;
        const double* v = keys.at(t);
        // An entry without a key is not dropped but filed under MissingValue; callers that do not
        // want such a group mask it out first.
        b.Add(v ? *v : MissingValue, t);
    }
    return b.index;
}

GROUPSEARCH::GROUPSEARCH() : index_(NewGroupIndex()) {}

GROUPSEARCH::GROUPSEARCH(GroupIndex* index) : index_(index), hasRecords_(GroupCount(index) > 0) { Prepare(); }

// Clears the hit counts, so they cover only searches made through this object. The largest key is
// read from the last record, which relies on the index being in ascending order.
void GROUPSEARCH::Prepare() {
    cachedGroup_ = -1;
    first_ = GroupRecords(index_);
    for (std::int64_t i = 0; i < GroupCount(index_); ++i) first_[i].hits = 0;
    if (hasRecords_) largestKey_ = first_[GroupCount(index_) - 1].key;
}

std::int64_t GROUPSEARCH::Add(double key) {
    const std::int64_t n = index_->Count();
    // Only a key is known here, so the entry span stays 0 and the record cannot be used for
    // walking entries.
    GroupRecord fresh{key, 1, 0, 0, 0, nullptr};
    if (hasRecords_ && hit_ && key == lastKey_) {
        ++hit_->count;
    } else if (!hasRecords_ || key > largestKey_) {
        hit_ = InsertRecord(index_, n, fresh);
        largestKey_ = key;
        hasRecords_ = true;
    } else {
        GroupRecord* r = GroupRecords(index_);
        hit_ = nullptr;
        for (std::int64_t i = 0; i < n; ++i) {
            if (r[i].key == key) {
                hit_ = r + i;
                ++hit_->count;
                break;
            }
            if (r[i].key > key) {
                hit_ = InsertRecord(index_, i, fresh);
                break;
            }
        }
    }
    cachedGroup_ = -1;  // positions may have moved
    first_ = GroupRecords(index_);
    lastKey_ = key;
    return hit_->count;
}

// The last group found is tried first, which makes runs of one key cheap; otherwise the records
// are scanned. Each success adds to the group's hits, and an unknown key gives -1 and leaves the
// remembered group alone.
std::int64_t GROUPSEARCH::Find(double key) {
    GroupRecord* r = GroupRecords(index_);
    if (cachedGroup_ != -1 && key == lastKey_) {
        ++r[cachedGroup_].hits;
        return cachedGroup_;
    }
    for (std::int64_t i = 0; i < GroupCount(index_); ++i)
        if (r[i].key == key) {
            cachedGroup_ = i;
            lastKey_ = key;
            ++r[i].hits;
            return i;
        }
    return -1;
}

// Nonzero means leave the entry out. A missing mask value lets the entry in, but a missing key
// keeps it out, and keys must match exactly.
int IsOutsideGroup(Entry entry, void* exclusion) {
    const auto* x = static_cast<const GroupExclusion*>(exclusion);
    if (x->mask) {
        const std::int32_t* m = x->mask->at(entry);
        if (m && *m == 0) return 1;
    }
    if (x->keys) {
        const double* v = x->keys.at(entry);
        if (!v || *v != x->currentKey) return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------

STDINDIVGROUPING::STDINDIVGROUPING(std::int64_t p, Entry rangeEnd)
    : period(p > 0 ? p : 1), individuals((rangeEnd - 1) / (p > 0 ? p : 1) + 1) {
    // Individuals are counted from entry 1, not from the start of the range, and a partial last
    // one counts: period 10 and range end 25 give 3.
    groupCount = individuals;
}
// Entries start at 1 and groups at 0: with period 10, entry 10 is in group 0 and entry 11 in group
// 1.
std::int64_t STDINDIVGROUPING::GroupOfEntry(Entry t) { return FloorDiv(t - 1, period); }
Entry STDINDIVGROUPING::FirstEntryOfGroup(std::int64_t g) {
    // NextEntryInGroup stops at this end, so it follows whichever group was started last.
    end = (g + 1) * period;
    return g * period + 1;
}
Entry STDINDIVGROUPING::NextEntryInGroup(Entry t) { return t < end ? t + 1 : kGroupEnd; }

STDTIMEGROUPING::STDTIMEGROUPING(std::int64_t p) : period(p > 0 ? p : 1) { groupCount = period; }
std::int64_t STDTIMEGROUPING::GroupOfEntry(Entry t) { return FloorMod(t - 1, period); }
Entry STDTIMEGROUPING::FirstEntryOfGroup(std::int64_t g) { return g + 1; }
// There is no end test here, so the caller has to stop at the end of its range.
Entry STDTIMEGROUPING::NextEntryInGroup(Entry t) { return t + period; }

STDBLOCKGROUPING::STDBLOCKGROUPING(std::int64_t l, Entry rangeEnd, bool whole)
    : length(l > 0 ? l : 1), blocks((rangeEnd - 1) / (l > 0 ? l : 1) + 1), wholeBlocks(whole) {
    groupCount = wholeBlocks ? blocks : length;
}
std::int64_t STDBLOCKGROUPING::GroupOfEntry(Entry t) {
    // With length 4, entry 7 is in group 1 when whole blocks are the groups, and in group 2 when
    // positions within a block are.
    return wholeBlocks ? FloorDiv(t - 1, length) : FloorMod(t - 1, length);
}
Entry STDBLOCKGROUPING::FirstEntryOfGroup(std::int64_t g) {
    if (!wholeBlocks) return g + 1;
    end = (g + 1) * length;
    return g * length + 1;
}
Entry STDBLOCKGROUPING::NextEntryInGroup(Entry t) {
    if (!wholeBlocks) return t + length;
    return t < end ? t + 1 : kGroupEnd;
}

STDRANDOMGROUPING::STDRANDOMGROUPING(const EntryRange& range, const EntryArray<double>& k)
    : keys(k), index(BuildGroupIndex(k, range)), search(new GROUPSEARCH(index)) {
    groupCount = GroupCount(index);
}
std::int64_t STDRANDOMGROUPING::GroupOfEntry(Entry t) {
    const double* v = keys.at(t);
    // A missing key belongs to no group, and Find likewise gives -1 for a key that is not in the
    // index.
    if (!v || !IsValidValue(*v)) return -1;
    return search->Find(*v);
}
Entry STDRANDOMGROUPING::FirstEntryOfGroup(std::int64_t g) {
    if (g < 0 || g >= GroupCount(index)) return kGroupEnd;
    current = GroupRecords(index) + g;
    return current->first;
}
Entry STDRANDOMGROUPING::NextEntryInGroup(Entry t) {
    if (!current) return kGroupEnd;
    // Entries of a group need not be adjacent, so the scan compares every key up to the group's
    // last entry.
    for (Entry e = t + 1; e <= current->last; ++e) {
        const double* v = keys.at(e);
        if (v && *v == current->key) return e;
    }
    return kGroupEnd;
}

// ---------------------------------------------------------------------------------------
// The dimension callbacks of the panel work record.

namespace {
std::int64_t IndividualGroup(Entry t, PanelWork& w) { return FloorDiv(t - 1, w.length); }
Entry IndividualFirst(std::int64_t g, PanelWork& w) {
    // IndividualNext relies on this value, which the work record shares among all walks using this
    // callback.
    w.groupEnd = w.length * (g + 1);
    return g * w.length + 1;
}
Entry IndividualNext(Entry t, PanelWork& w) { return t < w.groupEnd ? t + 1 : kGroupEnd; }
std::int64_t TimeGroup(Entry t, PanelWork& w) { return FloorMod(t - 1, w.length); }
Entry TimeFirst(std::int64_t g, PanelWork&) { return g + 1; }
Entry TimeNext(Entry t, PanelWork& w) { return t + w.length; }
std::int64_t NoGroup(Entry, PanelWork&) { return -1; }

// The callback signature has no argument for the dimension, so it is fixed as a template parameter
// and each dimension gets its own function.
template <int D>
std::int64_t SeriesGroup(Entry t, PanelWork& w) {
    const double* v = w.dim[D].keys.at(t);
    if (!v || !IsValidValue(*v)) return -1;
    return w.dim[D].search->Find(*v);
}
template <int D>
Entry SeriesFirst(std::int64_t g, PanelWork& w) {
    PanelDimension& d = w.dim[D];
    if (g < 0 || g >= GroupCount(d.index)) return kGroupEnd;
    d.current = GroupRecords(d.index) + g;
    return d.current->first;
}
template <int D>
Entry SeriesNext(Entry t, PanelWork& w) {
    PanelDimension& d = w.dim[D];
    if (!d.current) return kGroupEnd;
    for (Entry e = t + 1; e <= d.current->last; ++e) {
        const double* v = d.keys.at(e);
        if (v && *v == d.current->key) return e;
    }
    return kGroupEnd;
}

// The dimension's keys must already be set, as the index is built from them here. Until a
// first-entry call sets current, SeriesNext reports the end of the group.
template <int D>
void InstallSeriesDimension(const EntryRange& range, PanelWork& work) {
    PanelDimension& d = work.dim[D];
    d.index = BuildGroupIndex(d.keys, range);
    d.search = new GROUPSEARCH(d.index);
    d.current = nullptr;
    work.groupOfEntry[D] = SeriesGroup<D>;
    work.firstEntry[D] = SeriesFirst<D>;
    work.nextEntry[D] = SeriesNext<D>;
}
}  // namespace

// This also switches the period dimension off, so SetPeriodsFromSeries has to be called after it;
// in the other order its callbacks would be lost.
int SetIndividualsFromSeries(const EntryRange& range, PanelWork& work) {
    InstallSeriesDimension<0>(range, work);
    work.NI = GroupCount(work.dim[0].index);
    work.NT = 0;
    work.groupOfEntry[1] = NoGroup;
    work.firstEntry[1] = nullptr;
    work.nextEntry[1] = nullptr;
    return 1;
}

int SetPeriodsFromSeries(const EntryRange& range, PanelWork& work) {
    InstallSeriesDimension<1>(range, work);
    work.NT = GroupCount(work.dim[1].index);
    return 1;
}

GroupIndex* BuildDimensionGroupIndex(const EntryRange& range, PanelWork& work, int effects) {
    IndexBuilder b;
    const GroupOfEntryFn f = work.groupOfEntry[effects == 2 ? 1 : 0];
    if (range.start == kNotGiven || range.end == kNotGiven) return b.index;
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!MaskSet(range, t)) continue;
        const std::int64_t g = f ? f(t, work) : -1;
        // Keys are group numbers plus one, which leaves 0 for entries without a group: group 0 is
        // filed under 1, and -1 under 0.
        b.Add(g < 0 ? 0.0 : static_cast<double>(g + 1), t);
    }
    return b.index;
}

namespace {
// Clears the range mask where the values are missing.
void MaskMissingKeys(EntryRange& range, const EntryArray<double>& keys) {
    // The mask has to exist before single entries can be cleared in it.
    AllocRangeMask(range);
    for (Entry t = range.start; t <= range.end; ++t) {
        const double* v = keys.at(t);
        if (!v || !IsValidValue(*v))
            if (std::int32_t* m = range.mask.at(t)) *m = 0;
    }
}
}  // namespace

// Key series take precedence over BLOCK, and BLOCK over a panel calendar. With none of them it
// raises an error and returns false.
bool SetupPanelDimensions(EntryRange& range, PanelWork& work, const EntryArray<double>& groupKeys,
                          const EntryArray<double>& byKeys, std::int64_t block, bool blockGiven,
                          int organise, const char* instruction) {
    if (groupKeys) {
        // Both masks are applied before either index is built, so missing keys form no group and
        // the two dimensions cover the same entries.
        MaskMissingKeys(range, groupKeys);
        if (byKeys) MaskMissingKeys(range, byKeys);
        work.dim[0].keys = groupKeys;
        SetIndividualsFromSeries(range, work);
        if (byKeys) {
            work.dim[1].keys = byKeys;
            SetPeriodsFromSeries(range, work);
        }
        return true;
    }
    // A partly filled last block counts: range end 10 with length 4 gives 3.
    auto blocksOf = [&](std::int64_t length) { return (range.end - 1) / length + 1; };
    if (blockGiven) {
        if (block < 1) {
            RaiseError(Msg::IntegerValueNotAllowed, "BLOCK", static_cast<long>(block), ">0");
            return false;
        }
        work.length = block;
        work.blocks = blocksOf(block);
        // Here an individual is a position within the block. With block 4 and range end 12 there
        // are 4 individuals over 3 periods, and entries 1, 5 and 9 belong to the first.
        if (organise == kOrganiseTime) {
            work.NI = block;
            work.NT = work.blocks;
            work.groupOfEntry[0] = TimeGroup;
            work.firstEntry[0] = TimeFirst;
            work.nextEntry[0] = TimeNext;
            work.groupOfEntry[1] = IndividualGroup;
            work.firstEntry[1] = IndividualFirst;
            work.nextEntry[1] = IndividualNext;
            work.wholeBlocks = 0;
            return true;
        }
    } else if (IsPanel(TheWorkspace().calendar)) {
        work.length = TheWorkspace().calendar.entriesPerIndividual > 0 ? TheWorkspace().calendar.entriesPerIndividual : 1;
        work.blocks = blocksOf(work.length);
    } else {
        RaiseError(Msg::Needs, instruction, "BLOCK or GROUP or panel CALENDAR");
        return false;
    }
    // In the usual layout each individual is one run of consecutive entries, so the callbacks are
    // the reverse of the time-organised case.
    work.NI = work.blocks;
    work.NT = work.length;
    work.groupOfEntry[0] = IndividualGroup;
    work.firstEntry[0] = IndividualFirst;
    work.nextEntry[0] = IndividualNext;
    work.groupOfEntry[1] = TimeGroup;
    work.firstEntry[1] = TimeFirst;
    work.nextEntry[1] = TimeNext;
    work.wholeBlocks = 1;
    return true;
}
