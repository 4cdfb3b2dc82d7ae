#pragma once

#include <cstdint>
#include <vector>

// SpotHeap: the neighbour pattern of a spot, a bounded min-heap that keeps
// the `capacity` entries of largest key seen (the root holds the smallest
// kept key). Each entry carries a copy of the neighbour's position and
// normalized intensity, so that a pattern can be compared with another gel
// without its own gel at hand.
//
// Order rules (they decide between equal keys): an entry sifts up while its
// key is not larger than its parent's; sifting down exchanges an entry with
// its child of smaller key as long as that key is not larger than the
// entry's, taking the right child when both children's keys are equal. A
// full heap drops a new key not larger than the root's; a larger one
// replaces the root (the last entry moves to the root and sifts down, then
// the new entry is pushed). A capacity below 1 keeps nothing.
class SpotHeap {
public:
    struct Entry {
        int32_t spot = -1;  // list index of the neighbour
        float key = 0.0f;
        float x = 0.0f;
        float y = 0.0f;
        float intensity = 0.0f;
    };

    explicit SpotHeap(int capacity = 0) { Init(capacity); }

    // Empties the heap and sets its capacity (negative counts as 0).
    void Init(int capacity);
    void Clear() { entries_.clear(); }
    void Push(const Entry& entry)
    {
        // Most neighbours of a full pattern are refused here; inline.
        if (entries_.size() >= static_cast<std::size_t>(capacity_) &&
            (capacity_ <= 0 || !(entry.key > entries_.front().key)))
            return;
        PushKept(entry);
    }

    int Count() const { return static_cast<int>(entries_.size()); }
    int Capacity() const { return capacity_; }
    // The entries in heap-array order (the root first).
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    void PushKept(const Entry& entry);
    void SiftUp(std::size_t at);
    void SiftDown(std::size_t at);

    int capacity_ = 0;
    std::vector<Entry> entries_;
};
