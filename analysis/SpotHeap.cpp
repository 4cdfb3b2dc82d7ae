/*
 * Out-of-line half of a bounded min-heap. Push in the header first refuses what a full heap need
 * not keep, and PushKept relies on that: it reads the root of a full heap without testing for
 * emptiness.
 */
#include "analysis/SpotHeap.h"

#include <algorithm>
#include <utility>

void SpotHeap::Init(int capacity)
{
    capacity_ = std::max(capacity, 0);
    entries_.clear();
    entries_.reserve(static_cast<std::size_t>(capacity_));
}

void SpotHeap::PushKept(const Entry& entry)
{
    if (entries_.size() >= static_cast<std::size_t>(capacity_)) {
        // With a single entry front and back coincide; the pop empties the heap and SiftDown(0)
        // returns at once.
        entries_.front() = entries_.back();
        entries_.pop_back();
        SiftDown(0);
    }
    entries_.push_back(entry);
    SiftUp(entries_.size() - 1);
}

void SpotHeap::SiftUp(std::size_t at)
{
    while (at > 0) {
        const std::size_t parent = (at - 1) / 2;
        // A NaN key compares false, so it stops the climb.
        if (!(entries_[at].key <= entries_[parent].key))
            return;
        std::swap(entries_[at], entries_[parent]);
        at = parent;
    }
}

void SpotHeap::SiftDown(std::size_t at)
{
    const std::size_t n = entries_.size();
    for (;;) {
        const std::size_t left = 2 * at + 1;
        if (left >= n)
            return;
        std::size_t child = left;
        const std::size_t right = left + 1;
        if (right < n && entries_[right].key <= entries_[left].key)
            child = right;
        if (!(entries_[child].key <= entries_[at].key))
            return;
        std::swap(entries_[at], entries_[child]);
        at = child;
    }
}
