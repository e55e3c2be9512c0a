// Growable buffers in a memory pool.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sources/himemory/himemory.h"

// The capacity a buffer of capacity c and growth step s takes to hold n elements: twice n
// once the buffer has grown well past its step, else the step more (at least n).
std::int64_t GrowthRule(std::int64_t capacity, std::int64_t step, std::int64_t n);

// A typed growable buffer whose block comes from one pool. The elements are plain bytes:
// the buffer never runs constructors or destructors of what it holds.
class EMemoryHandle {
public:
    EMemoryHandle(PoolCode pool, std::int64_t elementSize, std::int64_t step = 100);
    ~EMemoryHandle();
    EMemoryHandle(const EMemoryHandle&) = delete;
    EMemoryHandle& operator=(const EMemoryHandle&) = delete;

    void* Data() const { return data_; }
    template <class T>
    T* As() const {
        return static_cast<T*>(data_);
    }
    std::int64_t Count() const { return count_; }
    std::int64_t Capacity() const { return capacity_; }
    std::int64_t ElementSize() const { return elementSize_; }
    std::int64_t Step() const { return step_; }
    PoolCode Pool() const { return pool_; }

    void SetStep(std::int64_t step) { step_ = step > 0 ? step : 1; }
    // Bytes copied per element by AppendElement (at most the element size).
    void SetCopyBytes(std::int64_t bytes);
    // Setting the count to 0 empties the buffer; a larger count reserves room for it.
    void SetCount(std::int64_t count);

    // Makes room for n elements by the growth rule, keeping the contents.
    void* Reserve(std::int64_t n);
    // Appends one 8-byte element (a buffer of element size 8).
    void AppendValue(std::uint64_t bits);
    void AppendValue(double value);
    // Copies one element of the handle's copy size.
    void AppendElement(const void* source);
    // Appends n 8-byte words.
    void AppendWords(std::int64_t n, const std::uint64_t* words);
    // Appends n bytes; the count grows by the elements they fill, rounded up.
    void AppendBytes(const void* data, std::int64_t n);
    // Appends a text with its terminating zero.
    void AppendText(const char* text);
    // Empties the buffer, then appends n bytes.
    void AssignBytes(const void* data, std::int64_t n);
    // Moves the elements from index on up by one place (the element at index is left as it was).
    void OpenGap(std::int64_t index);

    // A new buffer in the given pool with the same element size, count and contents.
    EMemoryHandle* Clone(PoolCode pool) const;

private:
    void Grow(std::int64_t capacity);

    PoolCode pool_;
    void* data_ = nullptr;
    std::int64_t capacity_ = 0;
    std::int64_t elementSize_;
    std::int64_t copyBytes_;
    std::int64_t count_ = 0;
    std::int64_t step_;
};

EMemoryHandle* EMemoryHandleCreate(PoolCode pool, std::int64_t elementSize, std::int64_t step = 100);
EMemoryHandle* EMemoryHandleClone(const EMemoryHandle& source, PoolCode pool);
// Destroys a handle made by EMemoryHandleCreate or EMemoryHandleClone.
void EMemoryHandleDestroy(EMemoryHandle* handle);

// Buffers of a fixed pool.
class EPermHandle : public EMemoryHandle {
public:
    explicit EPermHandle(std::int64_t elementSize, std::int64_t step = 100)
        : EMemoryHandle(kPoolPermanent, elementSize, step) {}
};
class ELockedHandle : public EMemoryHandle {
public:
    explicit ELockedHandle(std::int64_t elementSize, std::int64_t step = 100)
        : EMemoryHandle(kPoolLocked, elementSize, step) {}
};
class ETempHandle : public EMemoryHandle {
public:
    explicit ETempHandle(std::int64_t elementSize, std::int64_t step = 100)
        : EMemoryHandle(kPoolCurrentTemp, elementSize, step) {}
};

// A new block of newCount elements from the pool with the old contents copied; the old
// block is released (freed when permanent, left to its level when temporary).
void* ObjResizeBlock(PoolCode pool, std::int64_t oldCount, std::int64_t newCount, std::int64_t size,
                     void* block);

// Copies n 8-byte values.
void VecCopy(const double* source, double* destination, std::int64_t n);
