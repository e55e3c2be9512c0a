// Panel grouping: how entries are assigned to groups along a dimension (individuals or
// periods), how the entries of a group are visited, and the index of the distinct values
// of a key series (individual, cluster or period codes) with counts and entry spans.
//
// Entries are 1-based; group numbers are 0-based; kGroupEnd marks the end of a group and
// -1 as a group number means the entry belongs to no group.
#pragma once
#include <cstdint>

#include "core/entryrange.h"
#include "core/objects.h"
#include "sources/himemory/memhandle.h"

inline constexpr std::int64_t kGroupEnd = 2147483647;

struct GroupRecord {
    double key = 0.0;
    std::int64_t count = 0;
    std::int64_t hits = 0;
    Entry first = 0;
    Entry last = 0;
    void* spare = nullptr;
};

// A group index: records sorted by key, strictly ascending, in a temporary buffer that
// grows one record at a time. The group number is the position.
using GroupIndex = EMemoryHandle;
inline GroupRecord* GroupRecords(const GroupIndex* index) { return index->As<GroupRecord>(); }
inline std::int64_t GroupCount(const GroupIndex* index) { return index ? index->Count() : 0; }
GroupIndex* NewGroupIndex();

// The index of the keys at the entries of the range whose mask is set (all without a
// mask). The caller has cleared the mask where a key is missing.
GroupIndex* BuildGroupIndex(const EntryArray<double>& keys, const EntryRange& range);

// Finds or adds key values in a group index, with a one-record cache.
class GROUPSEARCH : public ETempObject {
public:
    GROUPSEARCH();                               // over a new, empty index
    explicit GROUPSEARCH(GroupIndex* index);     // over an existing one, prepared for Find
    // The count of the key after adding one occurrence.
    std::int64_t Add(double key);
    // The group number of the key (its record's hits incremented), or -1.
    std::int64_t Find(double key);
    // Cache cleared, hit counters zeroed.
    void Prepare();
    GroupIndex* Index() const { return index_; }

private:
    GroupIndex* index_;
    GroupRecord* first_ = nullptr;
    double lastKey_ = 0.0;
    double largestKey_ = 0.0;
    std::int64_t cachedGroup_ = -1;
    GroupRecord* hit_ = nullptr;
    bool hasRecords_ = false;
};

// The membership record of the clustered covariance: skip an entry whose mask is 0, or
// whose key differs from the current key.
struct GroupExclusion {
    const EntryArray<std::int32_t>* mask = nullptr;
    EntryArray<double> keys;
    double currentKey = 0.0;
};
int IsOutsideGroup(Entry entry, void* exclusion);

// One object a dimension.
class PANELGROUPING {
public:
    virtual ~PANELGROUPING() = default;
    virtual std::int64_t GroupOfEntry(Entry t) = 0;
    virtual Entry FirstEntryOfGroup(std::int64_t g) = 0;
    virtual Entry NextEntryInGroup(Entry t) = 0;
    std::int64_t groupCount = 0;
};

class STDINDIVGROUPING final : public PANELGROUPING {
public:
    STDINDIVGROUPING(std::int64_t period, Entry rangeEnd);
    std::int64_t GroupOfEntry(Entry t) override;
    Entry FirstEntryOfGroup(std::int64_t g) override;
    Entry NextEntryInGroup(Entry t) override;
    std::int64_t period;
    std::int64_t individuals;
    Entry end = 0;
};

class STDTIMEGROUPING final : public PANELGROUPING {
public:
    explicit STDTIMEGROUPING(std::int64_t period);
    std::int64_t GroupOfEntry(Entry t) override;
    Entry FirstEntryOfGroup(std::int64_t g) override;
    Entry NextEntryInGroup(Entry t) override;  // never kGroupEnd: callers stop at their range end
    std::int64_t period;
};

class STDBLOCKGROUPING final : public PANELGROUPING {
public:
    STDBLOCKGROUPING(std::int64_t length, Entry rangeEnd, bool wholeBlocks);
    std::int64_t GroupOfEntry(Entry t) override;
    Entry FirstEntryOfGroup(std::int64_t g) override;
    Entry NextEntryInGroup(Entry t) override;
    std::int64_t length;
    std::int64_t blocks;
    bool wholeBlocks;
    Entry end = 0;
};

class STDRANDOMGROUPING final : public PANELGROUPING {
public:
    STDRANDOMGROUPING(const EntryRange& range, const EntryArray<double>& keys);
    std::int64_t GroupOfEntry(Entry t) override;
    Entry FirstEntryOfGroup(std::int64_t g) override;
    Entry NextEntryInGroup(Entry t) override;
    EntryArray<double> keys;
    GroupIndex* index;
    GROUPSEARCH* search;
    GroupRecord* current = nullptr;
};

class STDDUMMYGROUPING final : public PANELGROUPING {
public:
    std::int64_t GroupOfEntry(Entry) override { return -1; }
    Entry FirstEntryOfGroup(std::int64_t) override { return kGroupEnd; }
    Entry NextEntryInGroup(Entry) override { return kGroupEnd; }
};

// The dimension part of the panel work record.
struct PanelWork;
using GroupOfEntryFn = std::int64_t (*)(Entry t, PanelWork& work);
using FirstEntryFn = Entry (*)(std::int64_t g, PanelWork& work);
using NextEntryFn = Entry (*)(Entry t, PanelWork& work);

struct PanelDimension {
    EntryArray<double> keys;
    GroupIndex* index = nullptr;
    GROUPSEARCH* search = nullptr;
    GroupRecord* current = nullptr;
};

struct PanelWork {
    int wholeBlocks = 0;
    std::int64_t length = 0;      // period or block length
    std::int64_t blocks = 0;      // individuals or blocks
    std::int64_t NI = 0;
    std::int64_t NT = 0;
    std::int64_t usedGroups1 = 0;
    std::int64_t usedGroups2 = 0;
    PanelDimension dim[2];
    GroupOfEntryFn groupOfEntry[2] = {nullptr, nullptr};
    FirstEntryFn firstEntry[2] = {nullptr, nullptr};
    NextEntryFn nextEntry[2] = {nullptr, nullptr};
    Entry groupEnd = 0;
};

int SetIndividualsFromSeries(const EntryRange& range, PanelWork& work);
int SetPeriodsFromSeries(const EntryRange& range, PanelWork& work);
// The index of the groups present over the range, keyed by group number + 1 (0 for an
// entry in no group), along dimension 2 for effects code 2, else dimension 1.
GroupIndex* BuildDimensionGroupIndex(const EntryRange& range, PanelWork& work, int effects);

// ORG choices.
inline constexpr int kOrganiseIndividuals = 1;
inline constexpr int kOrganiseTime = 2;
// The dimension set-up shared by the panel instructions: groups from GRO values (and BY
// values for dimension 2; either may be empty), else blocks of length `block` (0 when not
// given) organised by ORG, else the panel calendar. Errors 1502 for a block below 1 and
// 210 (instruction name) when no grouping is possible. GRO and BY values must be missing
// where the range mask should be cleared: the mask (created when needed) is cleared there.
bool SetupPanelDimensions(EntryRange& range, PanelWork& work, const EntryArray<double>& groupKeys,
                          const EntryArray<double>& byKeys, std::int64_t block, bool blockGiven,
                          int organise, const char* instruction);
