// Entry numbers and arrays indexed by entry.
//
// Entries count from 1 and are 64-bit everywhere. Arrays "indexed by entry" are views that
// know the entries they cover, so no code ever forms a pointer outside a block by
// subtracting the first entry from its address.
#pragma once
#include <cstdint>

#include "core/errors.h"
#include "sources/himemory/himemory.h"

using Entry = std::int64_t;
// An end of a range that was not given, and the mark of an empty range.
inline constexpr Entry kNotGiven = -32766;
inline constexpr Entry kEmpty = -32765;

template <class T>
class EntryArray {
public:
    EntryArray() = default;
    // A view of storage that holds last - first + 1 elements, the first for entry first.
    EntryArray(T* storage, Entry first, Entry last) : base_(storage), first_(first), last_(last) {
        if (!storage || last < first) *this = EntryArray();
    }

    bool empty() const { return base_ == nullptr; }
    explicit operator bool() const { return base_ != nullptr; }
    Entry first() const { return first_; }
    Entry last() const { return last_; }
    Entry size() const { return base_ ? last_ - first_ + 1 : 0; }
    bool contains(Entry e) const { return base_ && e >= first_ && e <= last_; }
    // The element of an entry, or null outside the view.
    T* at(Entry e) const { return contains(e) ? base_ + (e - first_) : nullptr; }
    // The element of an entry that the caller knows to be inside (checked in debug builds).
    T& operator[](Entry e) const {
#ifndef NDEBUG
        VOSK_ASSERT(contains(e));
#endif
        return base_[e - first_];
    }
    T* storage() const { return base_; }

private:
    T* base_ = nullptr;
    Entry first_ = 0;
    Entry last_ = -1;
};

// A new array over first..last in the given pool (contents not set); empty when last < first.
template <class T>
EntryArray<T> NewEntryArray(PoolCode pool, Entry first, Entry last) {
    if (last < first) return {};
    void* block = MemAlloc(pool, last - first + 1, static_cast<std::int64_t>(sizeof(T)));
    return EntryArray<T>(static_cast<T*>(block), first, last);
}
template <class T>
EntryArray<T> NewTempEntryArray(Entry first, Entry last) {
    return NewEntryArray<T>(kPoolCurrentTemp, first, last);
}

// Entries beyond this bound never name real data; arithmetic on entries from user input
// clamps them first, so it cannot overflow.
inline constexpr Entry kEntryLimit = Entry{1} << 62;
constexpr Entry ClampEntry(Entry e) {
    return e < -kEntryLimit ? -kEntryLimit : e > kEntryLimit ? kEntryLimit : e;
}
// Entry plus or minus a lag, clamped.
constexpr Entry AddEntries(Entry a, Entry b) {
    return ClampEntry(ClampEntry(a) + ClampEntry(b));
}
constexpr Entry SubtractEntries(Entry a, Entry b) {
    return ClampEntry(ClampEntry(a) - ClampEntry(b));
}

// Division and remainder rounding toward minus infinity, for entries before the start.
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
constexpr std::int64_t FloorMod(std::int64_t a, std::int64_t b) {
    return a - FloorDiv(a, b) * b;
}
constexpr std::int64_t CeilDiv(std::int64_t a, std::int64_t b) {
    return -FloorDiv(-a, b);
}
