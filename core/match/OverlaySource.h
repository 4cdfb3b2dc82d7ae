#pragma once

#include "core/gel/GelImageSource.h"

// OverlaySource: two gel images drawn as one, for comparing a pair of gels:
// with the difference flag the views draw how far the two differ, else the
// first in blue and the second in red. It is as large as the smaller of the
// two in each direction; access brackets both (first, then second). The
// drawing itself belongs to the views, which read the two sources through
// First() and Second().
class OverlaySource {
public:
    OverlaySource(Gel& first, Gel& second, bool difference)
        : first_(first), second_(second), difference_(difference)
    {
    }

    int GetWidth() const;
    int GetHeight() const;
    // Both sources are accessed; true when both have pixels.
    bool BeginAccess();
    void EndAccess();
    bool IsDifference() const { return difference_; }

    GelImageSource& First() { return first_; }
    GelImageSource& Second() { return second_; }

private:
    GelImageSource first_;
    GelImageSource second_;
    bool difference_;
};
