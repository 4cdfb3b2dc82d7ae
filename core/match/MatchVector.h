#pragma once

#include "core/base/DynArray.h"

#include <cstdint>

struct Spot;

// MatchVector: one pairing of a spot of a pair match's second gel (gel 1)
// with a spot of its first gel (gel 0). Note the order: the spot of gel 1
// comes first. The spots are entries of the gels' spot lists, not owned;
// when a list's array moves, the lists rebase these pointers.
struct MatchVector {
    enum Kind : uint8_t {
        kSecondary = 0,
        kPrimary = 1,
        kHand = 2,
    };

    Spot* spot1 = nullptr;  // spot of gel 1
    Spot* spot0 = nullptr;  // spot of gel 0
    // Scratch of the matching computations (conflict counts, cell links);
    // stored as 0 and carrying no meaning between computations.
    int32_t spare = 0;
    uint8_t kind = kSecondary;
};

// The vectors of a pair match. Appending is Resize(Count() + 1, vector).
class MatchVectorArray : public DynArray<MatchVector> {
public:
    void Resize(int32_t n, const MatchVector& fill = MatchVector{}) { SetSize(n, fill); }
    // Drops the vectors and holds n zero vectors (capacity = count = n).
    void Reset(int32_t n) { Reallocate(n); }
    void Assign(const MatchVectorArray& other) { DynArray<MatchVector>::operator=(other); }
};
