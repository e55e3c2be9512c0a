/*
 * Sorts raw byte items with an in-place heap sort and finds positions in sorted ones by bisection.
 * Both know an item only by its size and the caller's compare, so a search needs items ordered the
 * way its own compare orders them.
 */
#include "core/sort.h"

#include <cstring>

#include "core/hooks.h"

namespace {

constexpr std::int64_t kProgressThreshold = 1000;
constexpr std::size_t kSwapChunk = 256;

// An item of 600 bytes is swapped in pieces of 256, 256 and 88, without allocating.
void SwapItems(char* a, char* b, std::size_t size) {
    char tmp[kSwapChunk];
    while (size > 0) {
        const std::size_t n = size < kSwapChunk ? size : kSwapChunk;
        std::memcpy(tmp, a, n);
        std::memcpy(a, b, n);
        std::memcpy(b, tmp, n);
        a += n;
        b += n;
        size -= n;
    }
}

}  // namespace

void HeapSortItems(void* items, std::int64_t count, std::size_t itemSize, ItemCompare compare, void* user) {
    if (count < 2 || itemSize == 0) return;
    char* base = static_cast<char*>(items);
    auto at = [&](std::int64_t i) { return base + static_cast<std::size_t>(i) * itemSize; };
    // Moves the larger child up until no child exceeds its parent; end is exclusive.
    auto siftDown = [&](std::int64_t root, std::int64_t end) {
        for (;;) {
            std::int64_t child = 2 * root + 1;
            if (child >= end) return;
            if (child + 1 < end && compare(at(child + 1), at(child), user) > 0) ++child;
            if (compare(at(child), at(root), user) <= 0) return;
            SwapItems(at(root), at(child), itemSize);
            root = child;
        }
    };
    const bool progress = count > kProgressThreshold;
    // Starts at the last item with a child: of 5 items, index 1.
    for (std::int64_t i = count / 2 - 1; i >= 0; --i) siftDown(i, count);
    for (std::int64_t end = count - 1; end > 0; --end) {
        SwapItems(at(0), at(end), itemSize);
        siftDown(0, end);
        // With 3000 items this reports 952 and 1976; the call after the loop reports 3000.
        if (progress && (end & 1023) == 0) Hooks().progressStep(count - end, count);
    }
    if (progress) Hooks().progressStep(count, count);
}

std::int64_t BinarySearchItems(const void* items, std::int64_t count, std::size_t itemSize, const void* key,
                               ItemCompare compare, void* user) {
    const char* base = static_cast<const char*>(items);
    // Items before lo are below key and those from hi on are not, so among equal items the first
    // is found.
    std::int64_t lo = 0, hi = count;
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (compare(base + static_cast<std::size_t>(mid) * itemSize, key, user) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}
