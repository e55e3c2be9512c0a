/*
 * Keeps plain-byte elements in one pool block that is replaced by a larger one when it is full.
 * Appending goes through Reserve, which asks GrowthRule for the new capacity and lets
 * ObjResizeBlock allocate, copy and release. A pointer taken from the buffer is therefore stale
 * after a call that grows it.
 */
#include "sources/himemory/memhandle.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/errors.h"

std::int64_t GrowthRule(std::int64_t capacity, std::int64_t step, std::int64_t n) {
    if (n <= capacity) return capacity;
    // Doubling starts once capacity exceeds four steps. With step 100, capacity 400 and n 401 give
    // 500, while capacity 500 and n 501 give 1002.
    if (5 * step < capacity + step) return 2 * n;
    return std::max(n, capacity + step);
}

namespace {

void ReleaseBlock(PoolCode pool, void* block) {
    if (pool == kPoolPermanent || pool == kPoolLocked) MemFreePerm(block);
    // Temporary blocks go with their level.
}

}  // namespace

// Code 0 is turned into the level number now, so a buffer made at level 2 still grows in level 2
// while deeper levels are open; otherwise popping one could free its block.
EMemoryHandle::EMemoryHandle(PoolCode pool, std::int64_t elementSize, std::int64_t step)
    : pool_(pool == kPoolCurrentTemp ? MemTempLevel() : pool),
      elementSize_(elementSize > 0 ? elementSize : 1),
      copyBytes_(elementSize_),
      step_(step > 0 ? step : 1) {}

EMemoryHandle::~EMemoryHandle() {
    ReleaseBlock(pool_, data_);
}

void EMemoryHandle::SetCopyBytes(std::int64_t bytes) {
    copyBytes_ = std::clamp<std::int64_t>(bytes, 0, elementSize_);
}

void EMemoryHandle::Grow(std::int64_t capacity) {
    data_ = ObjResizeBlock(pool_, count_, capacity, elementSize_, data_);
    capacity_ = capacity;
}

void* EMemoryHandle::Reserve(std::int64_t n) {
    if (n > capacity_) Grow(GrowthRule(capacity_, step_, n));
    return data_;
}

void EMemoryHandle::SetCount(std::int64_t count) {
    if (count < 0) count = 0;
    // Shrinking keeps the block and its capacity; elements added here are not initialised.
    Reserve(count);
    count_ = count;
}

void EMemoryHandle::AppendValue(std::uint64_t bits) {
    AppendBytes(&bits, sizeof bits);
}

void EMemoryHandle::AppendValue(double value) {
    AppendBytes(&value, sizeof value);
}

void EMemoryHandle::AppendElement(const void* source) {
    // The source must lie outside the buffer, since growing may free the old block before the
    // copy.
    Reserve(count_ + 1);
    char* slot = static_cast<char*>(data_) + count_ * elementSize_;
    std::memcpy(slot, source, static_cast<std::size_t>(copyBytes_));
    ++count_;
}

void EMemoryHandle::AppendWords(std::int64_t n, const std::uint64_t* words) {
    AppendBytes(words, n * 8);
}

void EMemoryHandle::AppendBytes(const void* data, std::int64_t n) {
    if (n <= 0) return;
    // The bytes start a new element; the last one they reach counts as filled.
    const std::int64_t needed = count_ + (n + elementSize_ - 1) / elementSize_;
    Reserve(needed);
    // Element size 8, count 2 and n 12 give needed = 2 + 19 / 8 = 4; the last four bytes of the
    // final element are not written.
    std::memcpy(static_cast<char*>(data_) + count_ * elementSize_, data, static_cast<std::size_t>(n));
    count_ = needed;
}

void EMemoryHandle::AppendText(const char* text) {
    AppendBytes(text, static_cast<std::int64_t>(std::strlen(text)) + 1);
}

void EMemoryHandle::AssignBytes(const void* data, std::int64_t n) {
    SetCount(0);
    AppendBytes(data, n);
}

// With count 5 and index 2, elements 2 to 4 move to 3 to 5 and the count becomes 6. An index equal
// to the count moves nothing but still adds an element; one out of range is ignored.
void EMemoryHandle::OpenGap(std::int64_t index) {
    if (index < 0 || index > count_) return;
    Reserve(count_ + 1);
    char* base = static_cast<char*>(data_);
    std::memmove(base + (index + 1) * elementSize_, base + index * elementSize_,
                 static_cast<std::size_t>((count_ - index) * elementSize_));
    ++count_;
}

EMemoryHandle* EMemoryHandle::Clone(PoolCode pool) const {
    EMemoryHandle* copy = EMemoryHandleCreate(pool, elementSize_, step_);
    copy->copyBytes_ = copyBytes_;
    copy->Reserve(count_);
    if (count_ > 0) std::memcpy(copy->data_, data_, static_cast<std::size_t>(count_ * elementSize_));
    copy->count_ = count_;
    return copy;
}

EMemoryHandle* EMemoryHandleCreate(PoolCode pool, std::int64_t elementSize, std::int64_t step) {
    // The handle record itself lives in the same pool as its block.
    void* place = MemAlloc(pool, 1, sizeof(EMemoryHandle));
    return new (place) EMemoryHandle(pool, elementSize, step);
}

void EMemoryHandleDestroy(EMemoryHandle* handle) {
    if (!handle) return;
    // Read first, because the record's members are gone after the destructor.
    const PoolCode pool = handle->Pool();
    handle->~EMemoryHandle();
    ReleaseBlock(pool, handle);
}

EMemoryHandle* EMemoryHandleClone(const EMemoryHandle& source, PoolCode pool) {
    return source.Clone(pool);
}

void* ObjResizeBlock(PoolCode pool, std::int64_t oldCount, std::int64_t newCount, std::int64_t size,
                     void* block) {
    // The old block is released after the copy, so both take up memory for a while.
    void* fresh = MemAlloc(pool, newCount, size);
    if (!fresh) return block;
    if (block && oldCount > 0)
        std::memcpy(fresh, block, static_cast<std::size_t>(std::min(oldCount, newCount) * size));
    ReleaseBlock(pool, block);
    return fresh;
}

void VecCopy(const double* source, double* destination, std::int64_t n) {
    if (n > 0 && source != destination)
        std::memmove(destination, source, static_cast<std::size_t>(n) * sizeof(double));
}
