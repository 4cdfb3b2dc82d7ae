#pragma once

#include <cstdint>
#include <utility>

// Sorts values[0 .. count) in place by heap sort, so that afterwards
// precedes(values[i + 1], values[i]) is false for every i: with
// precedes = "less than" the result ascends. The order of equal values is not
// kept. Heap sort needs no memory beyond the array and never degrades
// (n log n comparisons at worst); fewer than two values are left alone.
//
// A comparison that is "greater than or equal" instead of "less than" gives
// the descending order the median shift of a pair match uses.
template <class T, class Precedes>
void HeapSortWithCompare(T* values, int32_t count, Precedes precedes)
{
    if (values == nullptr || count < 2)
        return;
    // Moves the value at `root` down until neither child of it should come
    // after it; the heap is values[0 .. end).
    const auto siftDown = [&](int32_t root, int32_t end) {
        T value = std::move(values[root]);
        for (;;) {
            // 64-bit so that 2 * root + 1 cannot overflow for huge arrays.
            int64_t child = 2 * static_cast<int64_t>(root) + 1;
            if (child >= end)
                break;
            if (child + 1 < end && precedes(values[child], values[child + 1]))
                ++child;
            if (!precedes(value, values[child]))
                break;
            values[root] = std::move(values[child]);
            root = static_cast<int32_t>(child);
        }
        values[root] = std::move(value);
    };
    for (int32_t root = count / 2 - 1; root >= 0; --root)
        siftDown(root, count);
    for (int32_t end = count - 1; end > 0; --end) {
        std::swap(values[0], values[end]);
        siftDown(0, end);
    }
}
