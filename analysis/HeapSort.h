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
    // Sifts `value` down from `root` within [0, end): the item moving down
    // is held aside and the larger children move up into the gap it leaves,
    // which makes the comparisons and ends in the arrangement that swapping
    // it down step by step gives. The larger child is picked without a
    // branch: which child it is, is a coin toss the processor cannot guess.
    const auto siftDown = [&items, &before](T value, std::size_t root, std::size_t end) {
        for (;;) {
            std::size_t child = 2 * root + 1;
            if (child >= end)
                break;
            if (child + 1 < end)
                child += before(items[child], items[child + 1]) ? 1 : 0;
            if (!before(value, items[child]))
                break;
            items[root] = std::move(items[child]);
            root = child;
        }
        items[root] = std::move(value);
    };
    for (std::size_t i = n / 2; i-- > 0;)
        siftDown(std::move(items[i]), i, n);
    // The root swapped with the last item of the heap, which then sinks.
    for (std::size_t end = n - 1; end > 0; --end) {
        T last = std::move(items[end]);
        items[end] = std::move(items[0]);
        siftDown(std::move(last), 0, end);
    }
}
