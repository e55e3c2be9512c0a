// Sorting and searching of fixed-size items.
#pragma once
#include <cstddef>
#include <cstdint>

// Compares two items; only the sign of the answer counts.
using ItemCompare = int (*)(const void* a, const void* b, void* user);

// Sorts items in place in increasing order (not stable). Sorts of more than 1000 items
// report progress through the progress hook.
void HeapSortItems(void* items, std::int64_t count, std::size_t itemSize, ItemCompare compare, void* user);
// The insertion position of key in sorted items: the first item not below it.
std::int64_t BinarySearchItems(const void* items, std::int64_t count, std::size_t itemSize, const void* key,
                               ItemCompare compare, void* user);
