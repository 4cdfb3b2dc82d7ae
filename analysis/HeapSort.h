#pragma once

#include <cstddef>
#include <span>
#include <utility>

// HeapSort: sorts in place, ascending in the order of `before`, where
// before(x, y) is true when x may stand before y. A max-heap is built from the
// middle down, then the root is swapped to the end one item at a time. The
// sort is not stable: callers that need a fixed order among equal keys break
// ties in their comparison, and the exact permutation of equal items is part
// of what some results depend on, so it must stay this algorithm. Unlike
// std::sort it stays inside the array for any comparison, even one that is
// not a strict weak order (such as "less or equal", or one that meets NaN).
template <class T, class Before>
void HeapSort(std::span<T> items, Before before)
{
    const std::size_t n = items.size();
    if (n < 2)
        return;
    const auto siftDown = [&](std::size_t root, std::size_t end) {
        for (;;) {
            std::size_t child = 2 * root + 1;
            if (child >= end)
                return;
            if (child + 1 < end && before(items[child], items[child + 1]))
                ++child;
            if (!before(items[root], items[child]))
                return;
            std::swap(items[root], items[child]);
            root = child;
        }
    };
    for (std::size_t i = n / 2; i-- > 0;)
        siftDown(i, n);
    for (std::size_t end = n - 1; end > 0; --end) {
        std::swap(items[0], items[end]);
        siftDown(0, end);
    }
}
