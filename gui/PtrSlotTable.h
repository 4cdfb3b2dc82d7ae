#pragma once

#include <array>
#include <cstddef>

// A fixed table of 32 pointer slots; a pointer is in one slot or in none.
// Not owning. When every slot is taken, a further pointer is not stored.
class PtrSlotTable {
public:
    static constexpr std::size_t kSlots = 32;

    // Stores the pointer in the lowest free slot unless it is already there;
    // returns its slot, or -1 when the table is full (or for null).
    int FindOrAdd(const void* p);
    bool Contains(const void* p) const;
    void Clear();
    const void* At(std::size_t slot) const { return slots_[slot]; }

private:
    std::array<const void*, kSlots> slots_{};
};
